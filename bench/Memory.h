#pragma once

// The process's memory, as the benchmarks measure it: from
// /proc/self/status, with the peak started anew before each case.

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <QtGlobal>

namespace BenchMemory {

// A figure of /proc/self/status in KB: "VmRSS" (resident memory now) or
// "VmHWM" (its peak since the last reset); -1 where the system does not say.
inline qint64 statusKb(const char *key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix = QByteArray(key) + ':';
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

inline qint64 peakKb() { return statusKb("VmHWM"); }
inline qint64 residentKb() { return statusKb("VmRSS"); }

// Makes the peak the memory in use now: Linux 4.0 and later forget it when
// told "5" (Documentation/filesystems/proc.rst).
inline bool resetPeak()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
}

} // namespace BenchMemory
