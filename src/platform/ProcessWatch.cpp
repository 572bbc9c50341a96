#include "platform/ProcessWatch.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <utility>

#ifdef Q_OS_LINUX
#include <cerrno>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace ProcessWatch {

#ifdef Q_OS_LINUX

namespace {

// What /proc/<pid>/stat says about one process.
struct Stat {
    qint64 pid = 0;
    qint64 ppid = 0;
    qint64 group = 0;
    qint64 session = 0;
    quint64 startTime = 0;
    char state = '?';
    uid_t uid = 0;

    // A process that has exited but waits to be reaped runs no more.
    bool ended() const { return state == 'Z' || state == 'X' || state == 'x'; }
};

QByteArray procPath(qint64 pid, const char *entry)
{
    return "/proc/" + QByteArray::number(pid) + '/' + entry;
}

// /proc files report no size, so they are read until the end, up to a bound
// that keeps a huge command line from costing anything.
QByteArray readProcFile(const QByteArray &path, qsizetype limit = 64 * 1024)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    QByteArray data;
    char buffer[4096];
    while (data.size() < limit) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        data.append(buffer, static_cast<qsizetype>(got));
    }
    ::close(fd);
    return data.left(limit);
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

bool readStat(qint64 pid, Stat &out)
{
    struct stat info;
    if (::stat(procPath(pid, "").constData(), &info) != 0)
        return false;
    const QByteArray text = readProcFile(procPath(pid, "stat"), 4096);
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

// Every process of the current user that has not ended, by pid.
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

QList<QByteArray> commandLine(qint64 pid)
{
    QByteArray data = readProcFile(procPath(pid, "cmdline"));
    // Wine pads the rewritten command line with empty arguments.
    while (data.endsWith('\0'))
        data.chop(1);
    if (data.isEmpty())
        return {};
    return data.split('\0');
}

// The file a process runs; the kernel marks a file deleted (or replaced by
// a new one under the same name) with a suffix.
QByteArray executableOf(qint64 pid)
{
    QByteArray link = readLink(procPath(pid, "exe"));
    static const QByteArray deleted = QByteArrayLiteral(" (deleted)");
    if (link.endsWith(deleted))
        link.chop(deleted.size());
    return link;
}

QString fileNameOf(const QString &path)
{
    const qsizetype slash = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(slash + 1);
}

// The names a file can have on disk: its resolved path, and where it no
// longer exists, its resolved folder with its name.
QStringList diskPathsOf(const QString &file)
{
    const QFileInfo info(file);
    QStringList paths;
    const QString canonical = info.canonicalFilePath();
    if (!canonical.isEmpty())
        paths << canonical;
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    if (!folder.isEmpty())
        paths << QDir(folder).filePath(info.fileName());
    paths << QDir::cleanPath(info.absoluteFilePath());
    paths.removeDuplicates();
    return paths;
}

bool startsWithMagic(const QString &file, const QByteArray &magic)
{
    QFile in(file);
    return in.open(QIODevice::ReadOnly) && in.read(magic.size()) == magic;
}

bool isWindowsProgram(const QString &program)
{
    QFile in(program);
    if (in.open(QIODevice::ReadOnly))
        return in.read(2) == QByteArrayLiteral("MZ");
    const QString name = fileNameOf(program);
    return name.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive)
        || name.endsWith(QLatin1String(".com"), Qt::CaseInsensitive);
}

// The interpreter named on a script's first line, as the file the kernel
// then runs: "#!/bin/sh" may be dash, and "#!/usr/bin/env bash" is the
// bash that env finds.
QString interpreterOf(const QString &script)
{
    QFile in(script);
    if (!in.open(QIODevice::ReadOnly))
        return {};
    const QByteArray line = in.readLine(512).trimmed();
    if (!line.startsWith("#!"))
        return {};
    const QList<QByteArray> words = line.mid(2).simplified().split(' ');
    if (words.isEmpty() || words.first().isEmpty())
        return {};
    QString interpreter = QFile::decodeName(words.first());
    if (fileNameOf(interpreter) == QLatin1String("env")) {
        interpreter.clear();
        for (qsizetype i = 1; i < words.size() && interpreter.isEmpty(); ++i) {
            if (!words[i].startsWith('-') && !words[i].contains('='))
                interpreter = QStandardPaths::findExecutable(QFile::decodeName(words[i]));
        }
    }
    const QString resolved = QFileInfo(interpreter).canonicalFilePath();
    return resolved.isEmpty() ? interpreter : resolved;
}

// One variable of the environment a process started with; null when it
// has none of that name (or its environment cannot be read).
QByteArray environmentValue(qint64 pid, const QByteArray &name)
{
    const QByteArray environment = readProcFile(procPath(pid, "environ"), 1024 * 1024);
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

bool carriesMark(qint64 pid, const Mark &mark)
{
    if (mark.isEmpty())
        return false;
    const QByteArray value = environmentValue(pid, mark.name.toUtf8());
    return !value.isNull() && value == mark.value.toUtf8();
}

// Wine runs every Windows program in its loader ("wine", "wine64"), which
// may hand over to its preloader ("wine-preloader", "wine64-preloader"),
// whatever build it comes from.
bool runsWineLoader(qint64 pid)
{
    static const QRegularExpression loader(QStringLiteral("^wine(64)?(-preloader)?$"));
    return loader.match(fileNameOf(QFile::decodeName(executableOf(pid)))).hasMatch();
}

// Wine's own default when WINEPREFIX is not set.
QString defaultPrefix(const QString &home)
{
    return QDir(home).filePath(QStringLiteral(".wine"));
}

// A folder as one name for comparing: links resolved where it exists.
QString folderKey(const QString &folder)
{
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(folder) : canonical;
}

// The prefix a Wine process runs in, as Wine finds it.
QString prefixOf(qint64 pid)
{
    const QByteArray prefix = environmentValue(pid, "WINEPREFIX");
    if (!prefix.isEmpty())
        return QFile::decodeName(prefix);
    const QByteArray home = environmentValue(pid, "HOME");
    return defaultPrefix(home.isEmpty() ? QDir::homePath() : QFile::decodeName(home));
}

bool samePath(const QStringList &candidates, const QStringList &paths, Qt::CaseSensitivity cs)
{
    for (const QString &a : candidates) {
        for (const QString &b : paths) {
            if (a.compare(b, cs) == 0)
                return true;
        }
    }
    return false;
}

class Matcher {
public:
    explicit Matcher(const Target &target)
    {
        if (target.program.isEmpty())
            return;
        m_paths = diskPathsOf(target.program);
        m_name = QFileInfo(target.program).fileName();
        if (isWindowsProgram(target.program)) {
            m_kind = Kind::Windows;
            QString prefix = target.winePrefix;
            if (prefix.isEmpty()) {
                const QString absolute = QFileInfo(target.program).absoluteFilePath();
                const qsizetype at = absolute.indexOf(QLatin1String("/drive_c/"));
                if (at > 0)
                    prefix = absolute.left(at);
            }
            // Where the launch's Wine, which inherits our environment, runs it.
            if (prefix.isEmpty())
                prefix = qEnvironmentVariableIsEmpty("WINEPREFIX") ? defaultPrefix(QDir::homePath())
                                                                   : qEnvironmentVariable("WINEPREFIX");
            m_prefix = prefix;
            m_prefixKey = folderKey(prefix);
            m_comm = QFile::encodeName(m_name).left(15);
        } else if (startsWithMagic(target.program, QByteArrayLiteral("#!"))) {
            m_kind = Kind::Script;
            m_interpreter = interpreterOf(target.program);
        } else {
            m_kind = Kind::Native;
        }
    }

    bool matches(qint64 pid) const
    {
        switch (m_kind) {
        case Kind::None:
            return false;
        case Kind::Native:
            return matchesExecutable(pid);
        case Kind::Script:
            return matchesScript(pid);
        case Kind::Windows:
            return matchesWindows(pid);
        }
        return false;
    }

private:
    enum class Kind { None, Native, Script, Windows };

    bool matchesExecutable(qint64 pid) const
    {
        const QByteArray exe = executableOf(pid);
        return !exe.isEmpty() && m_paths.contains(QFile::decodeName(exe));
    }

    // The system runs "script args" as "interpreter [option] script args";
    // a script named later, or after -c, is only an argument.
    bool matchesScript(qint64 pid) const
    {
        if (m_interpreter.isEmpty() || QFile::decodeName(executableOf(pid)) != m_interpreter)
            return false;
        const QList<QByteArray> argv = commandLine(pid);
        const QString cwd = QFile::decodeName(readLink(procPath(pid, "cwd")));
        qsizetype at = 1;
        if (argv.size() > 2 && argv[1].startsWith('-')) {
            const bool command = !argv[1].startsWith("--") && argv[1].contains('c');
            if (command)
                return false;
            at = 2;
        }
        if (at < argv.size()) {
            const QString argument = QFile::decodeName(argv[at]);
            if (fileNameOf(argument) != m_name)
                return false;
            const QString path = QDir::isAbsolutePath(argument) || cwd.isEmpty()
                                     ? argument : QDir(cwd).filePath(argument);
            return samePath(diskPathsOf(path), m_paths, Qt::CaseSensitive);
        }
        return false;
    }

    bool matchesWindows(qint64 pid) const
    {
        // Anything can take a Windows program's name; only Wine runs one,
        // and only in its own prefix.
        if (!runsWineLoader(pid) || folderKey(prefixOf(pid)) != m_prefixKey)
            return false;
        const QList<QByteArray> argv = commandLine(pid);
        const QString first = argv.isEmpty() ? QString() : QString::fromUtf8(argv.first());
        const QString name = fileNameOf(first);
        if (name.compare(m_name, Qt::CaseInsensitive) == 0) {
            const QString unixPath = unixPathOf(first);
            // A path Wine gives but we cannot follow says nothing against it.
            return unixPath.isEmpty()
                || samePath(diskPathsOf(unixPath) << QDir::cleanPath(unixPath), m_paths,
                            Qt::CaseInsensitive);
        }
        // The first argument names another program: not ours.
        if (name.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive)
            || name.endsWith(QLatin1String(".com"), Qt::CaseInsensitive))
            return false;
        QByteArray comm = readProcFile(procPath(pid, "comm"), 64);
        if (comm.endsWith('\n'))
            comm.chop(1);
        return !comm.isEmpty() && comm.compare(m_comm, Qt::CaseInsensitive) == 0;
    }

    // The Unix file a path in a Wine process's command line names, or empty
    // when it cannot be told.
    QString unixPathOf(QString path) const
    {
        if (path.startsWith(QLatin1Char('/')))
            return path;
        for (const QLatin1String device : {QLatin1String("\\\\?\\"), QLatin1String("\\??\\")}) {
            if (path.startsWith(device))
                path = path.mid(device.size());
        }
        // Wine's name for a Unix path outside every drive.
        if (path.startsWith(QLatin1String("unix\\"), Qt::CaseInsensitive))
            return QDir::cleanPath(path.mid(4).replace(QLatin1Char('\\'), QLatin1Char('/')));
        const bool drive = path.size() >= 3 && path.at(0).isLetter() && path.at(0).unicode() < 128
                           && path.at(1) == QLatin1Char(':')
                           && (path.at(2) == QLatin1Char('\\') || path.at(2) == QLatin1Char('/'));
        if (!drive || m_prefix.isEmpty())
            return {};
        const QString device = QDir(m_prefix).filePath(QStringLiteral("dosdevices/")
                                                       + path.at(0).toLower() + QLatin1Char(':'));
        const QString root = QFileInfo(device).canonicalFilePath();
        if (root.isEmpty())
            return {};
        return QDir::cleanPath(root + QLatin1Char('/') + path.mid(3).replace(QLatin1Char('\\'), QLatin1Char('/')));
    }

    Kind m_kind = Kind::None;
    QStringList m_paths;
    QString m_name;
    QString m_prefix;
    QString m_prefixKey;
    QString m_interpreter;
    QByteArray m_comm;
};

ProcessRef refOf(const Stat &stat)
{
    return {stat.pid, stat.startTime, stat.session, stat.group};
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

enum class Sent { Yes, Gone, Refused };

// Signals `process` only if it is still the process that was seen: through
// a process descriptor, which cannot be redirected to a newer process once
// the start time has been checked; without one, with the check just before.
Sent sendSignal(qint64 pid, quint64 startTime, int signal)
{
    Stat now;
    const int fd = openPidfd(pid);
    if (fd < 0 && errno == ESRCH)
        return Sent::Gone;
    if (!readStat(pid, now) || now.startTime != startTime || now.ended()) {
        if (fd >= 0)
            ::close(fd);
        return Sent::Gone;
    }
    int rc = -1;
#ifdef SYS_pidfd_send_signal
    if (fd >= 0) {
        rc = static_cast<int>(::syscall(SYS_pidfd_send_signal, fd, signal, nullptr, 0));
        if (rc != 0 && errno == ENOSYS)
            rc = ::kill(static_cast<pid_t>(pid), signal);
    } else
#endif
    {
        rc = ::kill(static_cast<pid_t>(pid), signal);
    }
    const int error = errno;
    if (fd >= 0)
        ::close(fd);
    if (rc == 0)
        return Sent::Yes;
    return error == ESRCH ? Sent::Gone : Sent::Refused;
}

// Wine's own processes of a prefix, which no trainer owns.
bool isWinePrefixProcess(qint64 pid)
{
    if (fileNameOf(QFile::decodeName(executableOf(pid))).startsWith(QLatin1String("wineserver")))
        return true;
    const QList<QByteArray> argv = commandLine(pid);
    if (argv.isEmpty())
        return false;
    const QString first = QString::fromUtf8(argv.first()).replace(QLatin1Char('/'), QLatin1Char('\\'));
    return first.startsWith(QLatin1String("c:\\windows\\"), Qt::CaseInsensitive)
        || fileNameOf(first).startsWith(QLatin1String("wineserver"));
}

// A session or process group is the root's own when the root leads it, or
// when its leader is gone: a number in use as a session or group is never
// handed to a new process, so a live leader that is not the root means the
// root only joined it.
bool ownedBy(const QHash<qint64, Stat> &processes, const ProcessRef &root, qint64 id, qint64 Stat::*field)
{
    const auto leader = processes.constFind(id);
    if (leader == processes.cend() || (*leader).*field != id)
        return true;
    return leader->pid == root.pid && leader->startTime == root.startTime;
}

// Everything that belongs to one root, found anew at each look and never
// forgotten, so that orphans a dying member leaves stay members.
class Tree {
public:
    explicit Tree(const ProcessRef &root, Mark mark = {}) : m_mark(std::move(mark))
    {
        const QHash<qint64, Stat> processes = userProcesses();
        const qint64 self = ::getpid();
        // This program and its ancestors are never ended.
        for (qint64 pid = self; pid > 0 && !m_protected.contains(pid);) {
            m_protected.insert(pid);
            const auto at = processes.constFind(pid);
            pid = at == processes.cend() ? 0 : at->ppid;
        }
        m_protected.insert(1);
        const pid_t ownSession = ::getsid(0);
        const pid_t ownGroup = ::getpgrp();
        if (root.session > 0 && root.session != ownSession
            && ownedBy(processes, root, root.session, &Stat::session))
            m_session = root.session;
        if (root.group > 0 && root.group != ownGroup && ownedBy(processes, root, root.group, &Stat::group))
            m_group = root.group;
        const auto at = processes.constFind(root.pid);
        if (at != processes.cend() && at->startTime == root.startTime && !m_protected.contains(root.pid)
            && !isWinePrefixProcess(root.pid))
            m_members.insert(root.pid, root.startTime);
        grow(processes);
    }

    // Looks again; returns the members that run now.
    QList<Stat> running()
    {
        const QHash<qint64, Stat> processes = userProcesses();
        grow(processes);
        QList<Stat> alive;
        for (auto it = m_members.cbegin(); it != m_members.cend(); ++it) {
            const auto at = processes.constFind(it.key());
            if (at != processes.cend() && at->startTime == it.value())
                alive.append(*at);
        }
        return alive;
    }

private:
    void grow(const QHash<qint64, Stat> &processes)
    {
        for (bool changed = true; changed;) {
            changed = false;
            for (const Stat &p : processes) {
                if (m_members.contains(p.pid) || m_protected.contains(p.pid) || m_excluded.contains(p.pid))
                    continue;
                const auto parent = m_members.constFind(p.ppid);
                const bool child = parent != m_members.cend() && processes.contains(p.ppid)
                                   && processes.value(p.ppid).startTime == parent.value()
                                   && p.startTime >= parent.value();
                const bool sibling = (m_session > 0 && p.session == m_session)
                                     || (m_group > 0 && p.group == m_group);
                if (!child && !sibling && !marked(p))
                    continue;
                if (isWinePrefixProcess(p.pid)) {
                    m_excluded.insert(p.pid);
                    continue;
                }
                m_members.insert(p.pid, p.startTime);
                changed = true;
            }
        }
    }

    // A process's environment stays what it started with: one look each.
    bool marked(const Stat &p)
    {
        if (m_mark.isEmpty() || m_unmarked.value(p.pid) == p.startTime + 1)
            return false;
        if (carriesMark(p.pid, m_mark))
            return true;
        m_unmarked.insert(p.pid, p.startTime + 1);
        return false;
    }

    Mark m_mark;
    QHash<qint64, quint64> m_members;
    QHash<qint64, quint64> m_unmarked; // start time + 1, so 0 is none
    QSet<qint64> m_protected;
    QSet<qint64> m_excluded;
    qint64 m_session = 0;
    qint64 m_group = 0;
};

// The processes a launch started for one program: the one it started and
// its descendants by parent links, and every process with its mark; never
// this program nor Wine's own processes of a prefix, which the program may
// have started but which belong to the prefix.
QList<Stat> startedFamily(const QHash<qint64, Stat> &processes, const Target &target)
{
    const qint64 self = ::getpid();
    QHash<qint64, quint64> family;
    QSet<qint64> refused;
    const auto take = [&](const Stat &p) {
        if (p.pid == self || isWinePrefixProcess(p.pid)) {
            refused.insert(p.pid);
            return false;
        }
        family.insert(p.pid, p.startTime);
        return true;
    };
    for (const Stat &p : processes) {
        if ((p.pid == target.started.pid && p.startTime == target.started.startTime)
            || carriesMark(p.pid, target.mark))
            take(p);
    }
    for (bool grew = true; grew;) {
        grew = false;
        for (const Stat &p : processes) {
            if (family.contains(p.pid) || refused.contains(p.pid))
                continue;
            const auto parent = family.constFind(p.ppid);
            if (parent != family.cend() && p.startTime >= parent.value() && take(p))
                grew = true;
        }
    }
    QList<Stat> found;
    for (auto it = family.cbegin(); it != family.cend(); ++it)
        found.append(processes.value(it.key()));
    return found;
}

void appendOnce(QList<qint64> &list, qint64 pid)
{
    if (!list.contains(pid))
        list.append(pid);
}

} // namespace

bool isSupported()
{
    return true;
}

ProcessRef processRef(qint64 pid)
{
    Stat stat;
    if (pid <= 0 || !readStat(pid, stat) || stat.ended())
        return {};
    return refOf(stat);
}

bool isRunning(const ProcessRef &process)
{
    Stat stat;
    return process.isValid() && readStat(process.pid, stat) && !stat.ended()
           && stat.startTime == process.startTime;
}

QList<ProcessRef> findProcesses(const Target &target)
{
    const QHash<qint64, Stat> processes = userProcesses();
    QList<Stat> found;
    if (target.started.isValid() || !target.mark.isEmpty()) {
        found = startedFamily(processes, target);
    } else {
        const Matcher matcher(target);
        const qint64 self = ::getpid();
        for (const Stat &stat : processes) {
            if (stat.pid != self && matcher.matches(stat.pid))
                found.append(stat);
        }
    }
    std::sort(found.begin(), found.end(), [](const Stat &a, const Stat &b) {
        return a.startTime != b.startTime ? a.startTime < b.startTime : a.pid < b.pid;
    });
    QList<ProcessRef> refs;
    for (const Stat &stat : std::as_const(found))
        refs.append(refOf(stat));
    return refs;
}

EndResult endTree(const ProcessRef &root, std::chrono::milliseconds grace, const Mark &mark)
{
    using namespace std::chrono_literals;
    constexpr auto step = 50ms;
    EndResult result;
    Tree tree(root, mark);

    const auto ask = [&result](const QList<Stat> &members) {
        for (const Stat &p : members) {
            if (result.asked.contains(p.pid))
                continue;
            switch (sendSignal(p.pid, p.startTime, SIGTERM)) {
            case Sent::Yes:
                result.asked.append(p.pid);
                sendSignal(p.pid, p.startTime, SIGCONT);
                break;
            case Sent::Refused:
                appendOnce(result.remaining, p.pid);
                break;
            case Sent::Gone:
                break;
            }
        }
    };

    QElapsedTimer clock;
    clock.start();
    QList<Stat> alive = tree.running();
    ask(alive);
    while (!alive.isEmpty() && clock.elapsed() < grace.count()) {
        QThread::msleep(static_cast<unsigned long>(step.count()));
        alive = tree.running();
        // Children started while the request is handled are asked too.
        ask(alive);
    }

    // Stopped first, so that no member forks a new one between the look
    // and the kill; a few rounds catch what forked before it stopped.
    for (int round = 0; round < 5 && !alive.isEmpty(); ++round) {
        for (const Stat &p : std::as_const(alive))
            sendSignal(p.pid, p.startTime, SIGSTOP);
        alive = tree.running();
        for (const Stat &p : std::as_const(alive)) {
            switch (sendSignal(p.pid, p.startTime, SIGKILL)) {
            case Sent::Yes:
                appendOnce(result.forced, p.pid);
                break;
            case Sent::Refused:
                appendOnce(result.remaining, p.pid);
                break;
            case Sent::Gone:
                break;
            }
        }
        alive = tree.running();
    }
    // A killed process may take a moment to leave the kernel.
    QElapsedTimer last;
    last.start();
    while (!alive.isEmpty() && last.elapsed() < std::chrono::milliseconds(2s).count()) {
        QThread::msleep(static_cast<unsigned long>(step.count()));
        alive = tree.running();
    }
    for (const Stat &p : std::as_const(alive))
        appendOnce(result.remaining, p.pid);
    // A refusal that ended anyway is no failure.
    result.remaining.removeIf([&alive](qint64 pid) {
        return std::none_of(alive.cbegin(), alive.cend(), [pid](const Stat &p) { return p.pid == pid; });
    });
    return result;
}

#else // not Linux: nothing is found, watched or ended.

namespace {
int openPidfd(qint64)
{
    return -1;
}
} // namespace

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

QList<ProcessRef> findProcesses(const Target &)
{
    return {};
}

EndResult endTree(const ProcessRef &, std::chrono::milliseconds, const Mark &)
{
    return {};
}

#endif

Waiter::Waiter(Target target, std::chrono::milliseconds limit, QObject *parent)
    : QObject(parent), m_target(std::move(target)), m_limit(limit), m_timer(new QTimer(this))
{
    qRegisterMetaType<ProcessRef>();
    m_timer->setInterval(defaultPollInterval);
    connect(m_timer, &QTimer::timeout, this, &Waiter::look);
}

void Waiter::setPollInterval(std::chrono::milliseconds interval)
{
    m_timer->setInterval(interval);
}

void Waiter::start()
{
    m_running = true;
    m_clock.start();
    m_timer->start();
    QMetaObject::invokeMethod(this, &Waiter::look, Qt::QueuedConnection);
}

void Waiter::stop()
{
    m_running = false;
    m_timer->stop();
}

void Waiter::look()
{
    if (!m_running)
        return;
    const QList<ProcessRef> found = findProcesses(m_target);
    if (!found.isEmpty()) {
        stop();
        emit appeared(found.first());
    } else if (m_clock.elapsed() >= m_limit.count()) {
        stop();
        emit timedOut();
    }
}

ExitWatcher::ExitWatcher(ProcessRef process, QObject *parent, Method method)
    : QObject(parent), m_process(process), m_wanted(method)
{
}

ExitWatcher::~ExitWatcher()
{
#ifdef Q_OS_LINUX
    if (m_pidfd >= 0)
        ::close(m_pidfd);
#endif
}

void ExitWatcher::setPollInterval(std::chrono::milliseconds interval)
{
    m_pollInterval = interval;
    if (m_timer)
        m_timer->setInterval(interval);
}

void ExitWatcher::start()
{
    if (m_done || m_notifier || m_timer)
        return;
    if (m_wanted == Method::Automatic && m_process.isValid())
        m_pidfd = openPidfd(m_process.pid);
    if (m_pidfd >= 0) {
        // The descriptor turns readable when the process exits, for any
        // process, child of ours or not.
        m_usedMethod = Method::Automatic;
        m_notifier = new QSocketNotifier(static_cast<qintptr>(m_pidfd), QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &ExitWatcher::finish);
    } else {
        m_usedMethod = Method::Polling;
        m_timer = new QTimer(this);
        m_timer->setInterval(m_pollInterval);
        connect(m_timer, &QTimer::timeout, this, &ExitWatcher::check);
        m_timer->start();
    }
    // The number may already belong to a newer process, or the process may
    // have ended before it was watched.
    QMetaObject::invokeMethod(this, &ExitWatcher::check, Qt::QueuedConnection);
}

void ExitWatcher::check()
{
    if (!isRunning(m_process))
        finish();
}

void ExitWatcher::finish()
{
    if (m_done)
        return;
    m_done = true;
    if (m_notifier)
        m_notifier->setEnabled(false);
    if (m_timer)
        m_timer->stop();
    emit ended();
}

} // namespace ProcessWatch
