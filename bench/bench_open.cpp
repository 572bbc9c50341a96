// The open benchmark: SFile::openFile of VarnFiles of 50 MB, the target
// being under a second for each. The document's own sections come at the
// very end, so every value read crosses the whole file. The shapes:
//   notes        somebody's notes in sections of ten lines of ~100 bytes
//   short lines  lines of one character
//   blank lines  line ends only
//   headers      one short section header after another
//   big section  short lines inside the [Game] section, before its keys
//
// Printed per shape, beside the open, where its time goes:
//   read         the file read once: its size taken, a buffer of that size
//                not filled first, one unbuffered read into it
//   2 MB pages   the same into a buffer asked for 2 MB pages (Linux's
//                madvise MADV_HUGEPAGE; "-" elsewhere): a fresh 4 KB page
//                costs a fault, 12,800 of them for 50 MB
//   parse        the seven values found in the bytes already in memory
//                (INIFile::readValues), what the INI rules add
// An open is one read plus one parse. The first open follows the write of
// the file (so it is in the page cache); the other figures are medians of
// nine runs, and the slowest of those opens.
#include "document/SFile.h"
#include "platform/INIFile.h"

#include "Timing.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#ifdef Q_OS_LINUX
#include <sys/mman.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

using Clock = BenchClock;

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

template <typename F>
double timeMs(F &&f)
{
    const auto t0 = Clock::now();
    f();
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}


// Asks for 2 MB pages for as much of the buffer as they can cover; true
// when the system took the advice.
bool adviseLargePages(QByteArray &data)
{
#if defined(Q_OS_LINUX) && defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t large = 2 * 1024 * 1024;
    const auto begin = reinterpret_cast<std::uintptr_t>(data.data());
    const std::uintptr_t from = (begin + large - 1) & ~(large - 1);
    const std::uintptr_t to = (begin + std::uintptr_t(data.size())) & ~(large - 1);
    return to > from && ::madvise(reinterpret_cast<void *>(from), to - from, MADV_HUGEPAGE) == 0;
#else
    Q_UNUSED(data);
    return false;
#endif
}

// The file read once, as cheaply as it can be: its size taken, a buffer of
// that size left unfilled (with 2 MB pages when `largePages`), one
// unbuffered read into it.
QByteArray readOnce(const QString &path, bool largePages, bool &advised)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return {};
    QByteArray data(file.size(), Qt::Uninitialized);
    advised = largePages && adviseLargePages(data);
    qsizetype got = 0;
    while (got < data.size()) {
        const qint64 r = file.read(data.data() + got, data.size() - got);
        if (r <= 0)
            break;
        got += qsizetype(r);
    }
    data.resize(got);
    return data;
}

// The seven values openFile reads, in its order.
QStringList parse(const QByteArray &data)
{
    const auto lookup = [](const char *section, const char *key) {
        return INIFile::Lookup{QLatin1String(section), QLatin1String(key), QString()};
    };
    return INIFile::readValues(data, {lookup("General", "VHF.Version"),
                                      lookup("Trainer", "TrainerLaunchesGame"),
                                      lookup("Game", "LaunchGameFirst"), lookup("Game", "Path"),
                                      lookup("Game", "Switch"), lookup("Trainer", "Path"),
                                      lookup("Trainer", "Switch")});
}

bool opened(const QString &path)
{
    SFile::resetFile();
    const SFile::OpenResult result = SFile::openFile(path).result;
    return result == SFile::OpenResult::Ok && SFile::getGamePath() == QLatin1String("/g/game.exe")
           && SFile::getTrainerSwitch() == QLatin1String("-t") && SFile::getLaunchGameFirst();
}

// One shape: 0 when every read, parse and open gave the document's values.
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
    const double first = timeMs([&] { ok = opened(path) && ok; });
    std::vector<double> reads, largeReads, parses, opens;
    const QStringList expected = {QStringLiteral("1.0"),         QStringLiteral("false"),
                                  QStringLiteral("true"),        QStringLiteral("/g/game.exe"),
                                  QStringLiteral("-g"),          QStringLiteral("/t/trainer.exe"),
                                  QStringLiteral("-t")};
    bool advised = true, unused = false;
    for (int i = 0; i < 9; ++i) {
        reads.push_back(timeMs([&] { ok = readOnce(path, false, unused) == data && ok; }));
        largeReads.push_back(timeMs([&] {
            bool taken = false;
            ok = readOnce(path, true, taken) == data && ok;
            advised = advised && taken;
        }));
        parses.push_back(timeMs([&] { ok = parse(data) == expected && ok; }));
        opens.push_back(timeMs([&] { ok = opened(path) && ok; }));
    }
    const double open = median(opens);
    const double mb = double(data.size()) / (1024.0 * 1024.0);
    const double slowest = std::max(first, *std::max_element(opens.begin(), opens.end()));
    char large[32] = "         -   ";
    if (advised)
        std::snprintf(large, sizeof large, "%8.1f ms", median(largeReads));
    std::printf("%-12s | %5.1f MB | %8.1f ms | %s | %8.1f ms | %8.1f ms | %8.1f ms %6.0f | %8.1f ms | %s\n",
                name, mb, median(reads), large, median(parses), first, open, mb / (open / 1000.0),
                slowest, slowest < 1000.0 ? "met" : "MISSED");
    std::fflush(stdout);
    if (!ok) {
        std::fprintf(stderr, "%s: a read, parse or open did not give the document's values\n", name);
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
    std::printf("%-12s | %8s | %11s | %11s | %11s | %11s | %18s | %11s | under 1 s\n", "shape",
                "size", "read", "2 MB pages", "parse", "first open", "open       MB/s", "slowest");
    std::printf("-------------+----------+-------------+-------------+-------------+-------------"
                "+--------------------+-------------+----------\n");
    int failures = 0;
    failures += measure(dir, "notes", notes());
    failures += measure(dir, "short lines", filled("x\r\n"));
    failures += measure(dir, "blank lines", filled("\n"));
    failures += measure(dir, "headers", filled("[s]\n"));
    failures += measure(dir, "big section", bigSection());
    return failures == 0 ? 0 : 1;
}
