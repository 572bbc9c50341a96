// The open benchmark: SFile::openFile of VarnFiles of 50 MB, the target
// being under a second for each. The document's own sections come at the
// very end, so every value read crosses the whole file. The shapes:
//   notes        somebody's notes in sections of ten lines of ~100 bytes
//   short lines  lines of one character
//   blank lines  line ends only
//   headers      one short section header after another
//   big section  short lines inside the [Game] section, before its keys
//
// Printed per shape: the first open (the file was just written, so it is
// in the page cache either way), the median and the slowest of nine more.

#include "document/SFile.h"

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

const char *const kHeader = "[General]\r\nVHF.Version=1.0\r\n";
const char *const kBody = "[Trainer]\r\nTrainerLaunchesGame=false\r\nPath=/t/trainer.exe\r\n"
                          "Switch=-t\r\n[Game]\r\nLaunchGameFirst=true\r\nPath=/g/game.exe\r\n"
                          "Switch=-g\r\n";

constexpr qsizetype kSize = 50 * 1024 * 1024;

QByteArray filled(const QByteArray &unit)
{
    QByteArray data;
    data.reserve(kSize + 4096);
    data += kHeader;
    while (data.size() < kSize)
        data += unit;
    return data + kBody;
}

QByteArray bigSection()
{
    QByteArray data;
    data.reserve(kSize + 4096);
    data += kHeader;
    data += "[Game]\n";
    while (data.size() < kSize)
        data += "x\n";
    return data + "LaunchGameFirst=true\nPath=/g/game.exe\nSwitch=-g\n"
                  "[Trainer]\nTrainerLaunchesGame=false\nPath=/t/trainer.exe\nSwitch=-t\n";
}

QByteArray notes()
{
    QByteArray data;
    data.reserve(kSize + 4096);
    data += kHeader;
    const QByteArray line = "Line=C:\\Games\\Some Title\\Saves\\slot.dat ; notes about the run "
                            "that went on for a while\r\n";
    for (int section = 0; data.size() < kSize; ++section) {
        data += "[Notes " + QByteArray::number(section) + "]\r\n";
        for (int i = 0; i < 10; ++i)
            data += line;
    }
    return data + kBody;
}

double openMs(const QString &path, bool &ok)
{
    SFile::resetFile();
    const auto t0 = Clock::now();
    const SFile::OpenResult result = SFile::openFile(path).result;
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    ok = result == SFile::OpenResult::Ok && SFile::getGamePath() == QLatin1String("/g/game.exe")
         && SFile::getTrainerSwitch() == QLatin1String("-t") && SFile::getLaunchGameFirst();
    return ms;
}

// One shape: 0 when every open gave the document's values.
int measure(const QTemporaryDir &dir, const char *name, const QByteArray &data)
{
    const QString path = dir.filePath(QStringLiteral("Big.vhf"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
            || file.write(data) != data.size()) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    bool ok = true;
    const double first = openMs(path, ok);
    bool allOk = ok;
    std::vector<double> times;
    for (int i = 0; i < 9; ++i) {
        times.push_back(openMs(path, ok));
        allOk = allOk && ok;
    }
    std::sort(times.begin(), times.end());
    const double median = times[times.size() / 2];
    const double mb = double(data.size()) / (1024.0 * 1024.0);
    std::printf("%-12s | %5.1f MB | %8.1f ms | %8.1f ms %6.0f | %8.1f ms | %s\n", name, mb, first,
                median, mb / (median / 1000.0), times.back(),
                std::max(first, times.back()) < 1000.0 ? "met" : "MISSED");
    std::fflush(stdout);
    if (!allOk) {
        std::fprintf(stderr, "%s: the open did not give the document's values\n", name);
        return 1;
    }
    return 0;
}

} // namespace

int benchOpen()
{
    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    std::printf("%-12s | %8s | %11s | %17s | %11s | under 1 s\n", "shape", "size", "first open",
                "median     MB/s", "slowest");
    std::printf("-------------+----------+-------------+-------------------+-------------+----------\n");
    int failures = 0;
    failures += measure(dir, "notes", notes());
    failures += measure(dir, "short lines", filled("x\r\n"));
    failures += measure(dir, "blank lines", filled("\n"));
    failures += measure(dir, "headers", filled("[s]\n"));
    failures += measure(dir, "big section", bigSection());
    return failures == 0 ? 0 : 1;
}
