// The INIFile benchmark: for INI files of 1 KB, 100 KB and 1 MB, the median
// time of readINI of the file's last key and of writeINI of a new value in
// the middle of the file. The files live in a temporary folder ($TMPDIR, or
// /tmp); the writes include the flush to disk that an atomic replace needs.
//
// Beside them: "readValue", the rules alone on bytes already in memory;
// "file write", the same bytes written atomically by QSaveFile (temporary
// file, flush to disk, rename); and "target", one read plus one file write
// (readINI + file write), which a writeINI should not exceed.

#include "platform/INIFile.h"

#include "Timing.h"

#include <QFile>
#include <QSaveFile>
#include <QStorageInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

using Clock = BenchClock;


struct Sample {
    QByteArray data;
    QString lastSection, lastKey, lastValue;
    QString middleSection, middleKey;
};

// A VarnFile-like INI file of about `size` bytes: sections of ten keys.
Sample makeFile(qsizetype size)
{
    Sample s;
    s.data.reserve(size + 256);
    int sections = 0;
    while (s.data.size() < size) {
        s.data += "[Section" + QByteArray::number(sections) + "]\r\n";
        for (int k = 0; k < 10 && s.data.size() < size; ++k) {
            const QByteArray value = "C:\\Games\\Title " + QByteArray::number(sections) + "\\bin\\game"
                                     + QByteArray::number(k) + ".exe";
            s.data += "Key" + QByteArray::number(k) + "=" + value + "\r\n";
            s.lastSection = QStringLiteral("Section%1").arg(sections);
            s.lastKey = QStringLiteral("Key%1").arg(k);
            s.lastValue = QString::fromLatin1(value);
        }
        ++sections;
    }
    s.middleSection = QStringLiteral("Section%1").arg(sections / 2);
    s.middleKey = QStringLiteral("Key5");
    return s;
}

bool put(const QString &path, const QByteArray &data)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(data) == data.size();
}

struct Writes {
    double write = 0, plainWrite = 0; // medians, ms
    bool ok = true;
};

// Writing a new value in the middle, and, turn about with it so both meet
// the same disk, the baseline: the same bytes written atomically by
// QSaveFile (temporary file, flush to disk, rename).
Writes timeWrites(const QString &path, const Sample &s, int count)
{
    const QString other = path + QStringLiteral(".plain");
    int rc = 0;
    std::vector<double> writes, plainWrites;
    for (int i = -3; i < count; ++i) {
        auto t0 = Clock::now();
        rc |= INIFile::writeINI(path, s.middleSection, s.middleKey,
                                QStringLiteral("D:\\New Value %1\\game.exe").arg(i % 2 ? 1111 : 2222)).code();
        const double w = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        t0 = Clock::now();
        QSaveFile out(other);
        if (out.open(QIODevice::WriteOnly)) {
            out.write(s.data);
            out.commit();
        }
        const double p = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        if (i >= 0) { // after the warm-up
            writes.push_back(w);
            plainWrites.push_back(p);
        }
    }
    Writes result;
    result.write = median(writes);
    result.plainWrite = median(plainWrites);
    result.ok = rc == 0 && !INIFile::readINI(path, s.middleSection, s.middleKey).isEmpty();
    return result;
}

} // namespace

int benchIni()
{
    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    const QStorageInfo storage(dir.path());
    std::printf("folder %s (%s on %s); medians, writes flushed to disk\n\n",
                qPrintable(dir.path()), storage.fileSystemType().constData(),
                storage.device().constData());
    std::printf("%-7s | %18s | %11s | %11s | %11s | %11s\n", "file", "readINI     MB/s",
                "readValue", "writeINI", "file write", "target");
    std::printf("--------+--------------------+-------------+-------------+-------------+------------\n");

    struct Size {
        const char *label;
        qsizetype bytes;
        int reads, writes;
    };
    const Size sizes[] = {
        {"1 KB", 1024, 2001, 101},
        {"100 KB", 100 * 1024, 1001, 51},
        {"1 MB", 1024 * 1024, 201, 31},
    };
    int failures = 0;
    for (const Size &size : sizes) {
        const Sample s = makeFile(size.bytes);
        const QString path = dir.filePath(QStringLiteral("bench-%1.ini").arg(size.bytes));
        if (!put(path, s.data))
            return 1;

        // Reading the last key.
        QString got;
        const double read = medianTime<std::milli>(size.reads, [&](int) {
            got = INIFile::readINI(path, s.lastSection, s.lastKey, QStringLiteral("missing"));
        });
        if (got != s.lastValue) {
            std::fprintf(stderr, "read gave \"%s\"\n", qPrintable(got));
            ++failures;
        }
        const double parse = medianTime<std::milli>(size.reads, [&](int) {
            got = INIFile::readValue(s.data, s.lastSection, s.lastKey, QStringLiteral("missing"));
        });

        const Writes w = timeWrites(path, s, size.writes);
        if (!w.ok) {
            std::fprintf(stderr, "write failed\n");
            ++failures;
        }
        const double write = w.write, plainWrite = w.plainWrite;

        const double mbps = double(s.data.size()) / (1024.0 * 1024.0) / (read / 1000.0);
        std::printf("%-7s | %8.3f ms %6.0f | %8.3f ms | %8.3f ms | %8.3f ms | %8.3f ms\n", size.label,
                    read, mbps, parse, write, plainWrite, read + plainWrite);
        std::fflush(stdout);
    }
    return failures == 0 ? 0 : 1;
}
