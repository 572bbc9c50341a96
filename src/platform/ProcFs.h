#pragma once

#include "platform/ProcessWatch.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

// What /proc tells about the current user's processes (Linux only; nothing
// here is defined elsewhere). Internal to ProcessWatch: its matching and its
// process trees both start from here.
namespace ProcFs {

// What /proc/<pid>/stat says about one process, with its owner.
struct Stat {
    qint64 pid = 0;
    qint64 ppid = 0;
    qint64 group = 0;
    qint64 session = 0;
    quint64 startTime = 0;
    char state = '?';
    uint uid = 0;

    // A process that has exited but waits to be reaped runs no more.
    bool ended() const { return state == 'Z' || state == 'X' || state == 'x'; }
};

// False when there is no such process or its stat cannot be read.
bool readStat(qint64 pid, Stat &out);
// Every process of the current user that has not ended, by pid.
QHash<qint64, Stat> userProcesses();
// The process as a ProcessRef: pinned by its start time.
ProcessWatch::ProcessRef refOf(const Stat &stat);

// Its arguments, without the empty ones Wine pads a rewritten line with.
QList<QByteArray> commandLine(qint64 pid);
// The file it runs, without the kernel's mark for a deleted or replaced one.
QByteArray executableOf(qint64 pid);
// Its current folder; empty when it cannot be read.
QByteArray currentFolderOf(qint64 pid);
// Its name as the kernel keeps it (its program's file name, cut to 15 bytes).
QByteArray nameOf(qint64 pid);
// One variable of the environment it started with; null when it has none
// of that name (or its environment cannot be read).
QByteArray environmentValue(qint64 pid, const QByteArray &name);
// Whether it started with `mark` in its environment.
bool carriesMark(qint64 pid, const ProcessWatch::Mark &mark);

// A process descriptor for `pid` (pidfd_open), or -1 with errno.
int openPidfd(qint64 pid);

// The last part of a Unix or a Windows path (after the last '/' or '\').
QString fileNameOf(const QString &path);

} // namespace ProcFs
