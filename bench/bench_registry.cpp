// The registry benchmark: Registry::getRegValue of the hide-extensions
// setting (what a window title with an extension asks) from a Wine
// user.reg of 1, 5 and 10 MB (WineRegistryFile.h). Per size:
//   parse        readWineValue on the bytes already in memory
//   first read   getRegValue after the file changed: stat, read, parse
//   cached       getRegValue again with the file unchanged
// Medians of many runs; the file lives in a temporary Wine prefix.

#include "document/Registry.h"

#include "Timing.h"
#include "WineRegistryFile.h"

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#endif

namespace {

const char *const kAdvanced = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Advanced";

bool put(const QString &path, const QByteArray &data)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(data) == data.size();
}

// A new modification time, so that the next question reads the file again.
void touch(const QString &path, int n)
{
#ifdef Q_OS_UNIX
    const struct timespec times[2] = {{1700000000 + n, 0}, {1700000000 + n, 0}};
    ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0);
#else
    Q_UNUSED(path) Q_UNUSED(n)
#endif
}

int measure(const QTemporaryDir &prefix, const char *name, qsizetype size)
{
    const QString file = prefix.filePath(QStringLiteral("user.reg"));
    const QByteArray data = WineRegistryFile::userReg(size);
    if (!put(file, data)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
        return 1;
    }
    const QString key = QString::fromLatin1(kAdvanced);
    const QString value = QStringLiteral("HideFileExt");
    bool ok = true;
    const auto check = [&ok](const QString &text) { ok = ok && text == QLatin1String("1"); };

    const double parse = medianTime<std::micro>(21, [&](int) {
        const auto v = Registry::readWineValue(data, key, value);
        ok = ok && v && v->type == 4;
    });
    const double first = medianTime<std::micro>(21, [&](int i) {
        touch(file, i);
        check(Registry::getRegValue(Registry::HKEY_CURRENT_USER, key, value));
    });
    const double cached = medianTime<std::micro>(1001, [&](int) {
        check(Registry::getRegValue(Registry::HKEY_CURRENT_USER, key, value));
    });
    const double mb = double(data.size()) / (1024.0 * 1024.0);
    std::printf("%-8s | %5.1f MB | %8.2f ms %6.0f MB/s | %8.2f ms | %8.1f us\n", name, mb,
                parse / 1000.0, mb / (parse / 1e6), first / 1000.0, cached);
    std::fflush(stdout);
    if (!ok) {
        std::fprintf(stderr, "%s: the setting did not read as 1\n", name);
        return 1;
    }
    return 0;
}

} // namespace

int benchRegistry()
{
    QTemporaryDir prefix;
    if (!prefix.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    qputenv("WINEPREFIX", QFile::encodeName(prefix.path()));
    std::printf("%-8s | %8s | %22s | %11s | %11s\n", "user.reg", "size", "parse", "first read",
                "cached");
    std::printf("---------+----------+------------------------+-------------+------------\n");
    int failures = 0;
    failures += measure(prefix, "1 MB", 1024 * 1024);
    failures += measure(prefix, "5 MB", 5 * 1024 * 1024);
    failures += measure(prefix, "10 MB", 10 * 1024 * 1024);
    return failures == 0 ? 0 : 1;
}
