#include "platform/ProgramMatch.h"

#include "platform/Process.h"
#include "platform/WineProcess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <algorithm>
#include <utility>

#ifdef Q_OS_LINUX
#include <unistd.h>
#endif

#ifdef Q_OS_LINUX

using ProcFs::fileNameOf;
using ProcFs::Stat;
using ProcessWatch::Target;

namespace ProgramMatch {

namespace {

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

// The program looked for is a Windows one by its file's header, or by its
// name when the file cannot be read (Wine may still run it from elsewhere).
bool isWindowsProgram(const QString &program)
{
    return Process::hasWindowsHeader(program).value_or(Process::hasWindowsProgramName(program));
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
                interpreter = Process::findExecutable(QFile::decodeName(words[i]));
        }
    }
    const QString resolved = QFileInfo(interpreter).canonicalFilePath();
    return resolved.isEmpty() ? interpreter : resolved;
}

// A folder as one name for comparing: links resolved where it exists.
QString folderKey(const QString &folder)
{
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(folder) : canonical;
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

} // namespace

Matcher::Matcher(const Target &target)
{
    if (target.program.isEmpty())
        return;
    m_paths = diskPathsOf(target.program);
    m_name = QFileInfo(target.program).fileName();
    if (isWindowsProgram(target.program)) {
        takeWindowsProgram(target);
    } else if (startsWithMagic(target.program, QByteArrayLiteral("#!"))) {
        m_kind = Kind::Script;
        m_interpreter = interpreterOf(target.program);
    } else {
        m_kind = Kind::Native;
    }
}

void Matcher::takeWindowsProgram(const Target &target)
{
    m_kind = Kind::Windows;
    QString prefix = target.winePrefix;
    if (prefix.isEmpty())
        prefix = Process::winePrefixOf(QFileInfo(target.program).absoluteFilePath());
    // Where the launch's Wine, which inherits our environment, runs it.
    if (prefix.isEmpty())
        prefix = qEnvironmentVariableIsEmpty("WINEPREFIX") ? WineProcess::defaultPrefix(QDir::homePath())
                                                           : qEnvironmentVariable("WINEPREFIX");
    m_prefix = prefix;
    m_prefixKey = folderKey(prefix);
    m_comm = QFile::encodeName(m_name).left(15);
}

bool Matcher::matches(qint64 pid) const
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

bool Matcher::matchesExecutable(qint64 pid) const
{
    const QByteArray exe = ProcFs::executableOf(pid);
    return !exe.isEmpty() && m_paths.contains(QFile::decodeName(exe));
}

// The system runs "script args" as "interpreter [option] script args";
// a script named later, or after -c, is only an argument.
bool Matcher::matchesScript(qint64 pid) const
{
    if (m_interpreter.isEmpty() || QFile::decodeName(ProcFs::executableOf(pid)) != m_interpreter)
        return false;
    const QList<QByteArray> argv = ProcFs::commandLine(pid);
    const QString cwd = QFile::decodeName(ProcFs::currentFolderOf(pid));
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

bool Matcher::matchesWindows(qint64 pid) const
{
    // Anything can take a Windows program's name; only Wine runs one,
    // and only in its own prefix.
    if (!WineProcess::runsWineLoader(pid) || folderKey(WineProcess::prefixOf(pid)) != m_prefixKey)
        return false;
    const QList<QByteArray> argv = ProcFs::commandLine(pid);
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
    if (Process::hasWindowsProgramName(name))
        return false;
    const QByteArray comm = ProcFs::nameOf(pid);
    return !comm.isEmpty() && comm.compare(m_comm, Qt::CaseInsensitive) == 0;
}

// The Unix file a path in a Wine process's command line names, or empty
// when it cannot be told.
QString Matcher::unixPathOf(QString path) const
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

QList<Stat> startedFamily(const QHash<qint64, Stat> &processes, const Target &target)
{
    const qint64 self = ::getpid();
    QHash<qint64, quint64> family;
    QSet<qint64> refused;
    const auto take = [&](const Stat &p) {
        if (p.pid == self || WineProcess::isPrefixProcess(p.pid)) {
            refused.insert(p.pid);
            return false;
        }
        family.insert(p.pid, p.startTime);
        return true;
    };
    for (const Stat &p : processes) {
        if ((p.pid == target.started.pid && p.startTime == target.started.startTime)
            || ProcFs::carriesMark(p.pid, target.mark))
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

} // namespace ProgramMatch

namespace ProcessWatch {

QList<ProcessRef> findProcesses(const Target &target)
{
    const QHash<qint64, Stat> processes = ProcFs::userProcesses();
    QList<Stat> found;
    if (target.started.isValid() || !target.mark.isEmpty()) {
        found = ProgramMatch::startedFamily(processes, target);
    } else {
        const ProgramMatch::Matcher matcher(target);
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
        refs.append(ProcFs::refOf(stat));
    return refs;
}

} // namespace ProcessWatch

#else // not Linux: nothing is found.

namespace ProcessWatch {

QList<ProcessRef> findProcesses(const Target &)
{
    return {};
}

} // namespace ProcessWatch

#endif
