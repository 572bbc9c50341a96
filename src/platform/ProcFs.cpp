#include "platform/ProcFs.h"

#include "platform/DiskFile.h"

#include <QFile>
#include <algorithm>

#ifdef Q_OS_LINUX
#include <cerrno>
#include <dirent.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace ProcFs {

QString fileNameOf(const QString &path)
{
    const qsizetype slash = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(slash + 1);
}

#ifdef Q_OS_LINUX

namespace {

// The kernel gives a program at most 6 MiB of arguments and environment
// together (a quarter of its stack limit, and never more than that), so
// this bound refuses nothing a process started with; past it, a process
// that rewrote its own would only cost memory, and reads as unreadable.
constexpr qint64 kArgumentsLimit = qint64(6) << 20;
// A stat line is some fifty numbers and a name of at most 15 bytes.
constexpr qint64 kStatLimit = 4096;
constexpr qint64 kNameLimit = 64;

QByteArray procPath(qint64 pid, const char *entry)
{
    return "/proc/" + QByteArray::number(pid) + '/' + entry;
}

// /proc files report a size of 0; DiskFile's reader takes them all the
// same, reading until the end, and refuses one past `limit`: such a file
// reads as empty, like one that cannot be read.
QByteArray readEntry(qint64 pid, const char *entry, qint64 limit)
{
    Result<QByteArray> read = DiskFile::readFile(QFile::decodeName(procPath(pid, entry)), nullptr, limit);
    return read.ok() ? std::move(read).value() : QByteArray();
}

QByteArray readLink(const QByteArray &path)
{
    QByteArray target(4096, Qt::Uninitialized);
    const ssize_t size = ::readlink(path.constData(), target.data(), static_cast<size_t>(target.size()));
    if (size <= 0 || size >= target.size())
        return {};
    target.truncate(static_cast<qsizetype>(size));
    return target;
}

QList<qint64> allPids()
{
    QList<qint64> pids;
    DIR *dir = ::opendir("/proc");
    if (!dir)
        return pids;
    while (const dirent *entry = ::readdir(dir)) {
        bool ok = false;
        const qint64 pid = QByteArray(entry->d_name).toLongLong(&ok);
        if (ok && pid > 0)
            pids.append(pid);
    }
    ::closedir(dir);
    return pids;
}

} // namespace

bool readStat(qint64 pid, Stat &out)
{
    struct stat info;
    if (::stat(procPath(pid, "").constData(), &info) != 0)
        return false;
    const QByteArray text = readEntry(pid, "stat", kStatLimit);
    // The name in parentheses may hold spaces and ')' itself: the fields
    // start after the last ')'.
    const qsizetype close = text.lastIndexOf(')');
    if (close < 0)
        return false;
    const QList<QByteArray> fields = text.mid(close + 2).split(' ');
    // fields[0] is the state, field 3 of the file; the start time is field 22.
    if (fields.size() < 20 || fields[0].isEmpty())
        return false;
    bool ok[5];
    out.pid = pid;
    out.state = fields[0].at(0);
    out.ppid = fields[1].toLongLong(&ok[0]);
    out.group = fields[2].toLongLong(&ok[1]);
    out.session = fields[3].toLongLong(&ok[2]);
    out.startTime = fields[19].toULongLong(&ok[3]);
    ok[4] = true;
    out.uid = info.st_uid;
    return std::all_of(std::begin(ok), std::end(ok), [](bool b) { return b; });
}

QHash<qint64, Stat> userProcesses()
{
    const uid_t me = ::geteuid();
    QHash<qint64, Stat> processes;
    for (const qint64 pid : allPids()) {
        Stat stat;
        if (readStat(pid, stat) && stat.uid == me && !stat.ended())
            processes.insert(pid, stat);
    }
    return processes;
}

ProcessWatch::ProcessRef refOf(const Stat &stat)
{
    return {stat.pid, stat.startTime, stat.session, stat.group};
}

QList<QByteArray> commandLine(qint64 pid)
{
    QByteArray data = readEntry(pid, "cmdline", kArgumentsLimit);
    // Wine pads the rewritten command line with empty arguments.
    while (data.endsWith('\0'))
        data.chop(1);
    if (data.isEmpty())
        return {};
    return data.split('\0');
}

// The kernel marks a file deleted (or replaced by a new one under the same
// name) with a suffix.
QByteArray executableOf(qint64 pid)
{
    QByteArray link = readLink(procPath(pid, "exe"));
    static const QByteArray deleted = QByteArrayLiteral(" (deleted)");
    if (link.endsWith(deleted))
        link.chop(deleted.size());
    return link;
}

QByteArray currentFolderOf(qint64 pid)
{
    return readLink(procPath(pid, "cwd"));
}

QByteArray nameOf(qint64 pid)
{
    QByteArray comm = readEntry(pid, "comm", kNameLimit);
    if (comm.endsWith('\n'))
        comm.chop(1);
    return comm;
}

QByteArray environmentValue(qint64 pid, const QByteArray &name)
{
    const QByteArray environment = readEntry(pid, "environ", kArgumentsLimit);
    const QByteArray wanted = name + '=';
    for (qsizetype at = 0; at < environment.size();) {
        qsizetype end = environment.indexOf('\0', at);
        if (end < 0)
            end = environment.size();
        if (end - at >= wanted.size() && environment.mid(at, wanted.size()) == wanted)
            return environment.mid(at + wanted.size(), end - at - wanted.size());
        at = end + 1;
    }
    return {};
}

bool carriesMark(qint64 pid, const ProcessWatch::Mark &mark)
{
    if (mark.isEmpty())
        return false;
    const QByteArray value = environmentValue(pid, mark.name.toUtf8());
    return !value.isNull() && value == mark.value.toUtf8();
}

int openPidfd(qint64 pid)
{
#ifdef SYS_pidfd_open
    return static_cast<int>(::syscall(SYS_pidfd_open, static_cast<pid_t>(pid), 0));
#else
    Q_UNUSED(pid);
    errno = ENOSYS;
    return -1;
#endif
}

#else // not Linux: there is no /proc to read.

int openPidfd(qint64)
{
    return -1;
}

#endif

} // namespace ProcFs

namespace ProcessWatch {

#ifdef Q_OS_LINUX

bool isSupported()
{
    return true;
}

ProcessRef processRef(qint64 pid)
{
    ProcFs::Stat stat;
    if (pid <= 0 || !ProcFs::readStat(pid, stat) || stat.ended())
        return {};
    return ProcFs::refOf(stat);
}

bool isRunning(const ProcessRef &process)
{
    ProcFs::Stat stat;
    return process.isValid() && ProcFs::readStat(process.pid, stat) && !stat.ended()
           && stat.startTime == process.startTime;
}

#else // not Linux: nothing is found, watched or ended.

bool isSupported()
{
    return false;
}

ProcessRef processRef(qint64)
{
    return {};
}

bool isRunning(const ProcessRef &)
{
    return false;
}

#endif

} // namespace ProcessWatch
