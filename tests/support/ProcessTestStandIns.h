#pragma once

// Finding, watching and ending real processes. Stand-in games and trainers
// are copies of sleep and small bash scripts, started detached the way a
// launcher starts them, so none of them is the test's child. A Windows
// program under Wine is a process that runs Wine's loader, whose first
// argument Wine has rewritten to the program's Windows path, with the
// prefix in its environment: a copy of sleep named as the loader, started
// with `exec -a` and WINEPREFIX, gives a stand-in the same (test_wine sees
// the real Wine's). Impostors are what a user's other programs could be:
// anything named like the game, Wine in another prefix, a script that
// names the game as an argument.
//
// ProcessStandIns is the fixture: a folder of stand-ins, the processes
// started from it, and their end after each test.
//
// Timing: every wait below is a bound against a hang, never the thing
// under test. A shared 2-core CI machine may take seconds to start a shell,
// so the bounds are tens of seconds; what is asserted is which processes
// run, were asked to end or were ended forcibly, and, for the grace period,
// only the lower bound that the code itself guarantees.

#include "platform/ProcessWatch.h"

#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest/QtTest>
#include <algorithm>
#include <csignal>
#include <functional>
#include <sys/types.h>
#include <unistd.h>

namespace ProcessTest {

using ProcessWatch::ProcessRef;
using ProcessWatch::Target;

inline const int kStartTimeout = 30000;
inline const int kEndTimeout = 30000;

// An independent look at /proc: the state and start time of `pid`, or
// nothing when it has gone (a zombie counts as gone).
inline bool alive(const ProcessRef &process)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(process.pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    return fields.size() > 19 && fields[0] != "Z" && fields[0] != "X"
           && fields[19].toULongLong() == process.startTime;
}

inline QByteArray exeOf(qint64 pid)
{
    return QFile::encodeName(QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget());
}

inline QByteArray firstArgumentOf(qint64 pid)
{
    QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (!cmdline.open(QIODevice::ReadOnly))
        return {};
    const QByteArray text = cmdline.readAll();
    return text.left(text.indexOf('\0'));
}

inline bool copyFile(const QString &from, const QString &to)
{
    return QDir().mkpath(QFileInfo(to).absolutePath()) && QFile::copy(from, to);
}

inline QString sleepBinary()
{
    return QFileInfo(QStandardPaths::findExecutable(QStringLiteral("sleep"))).canonicalFilePath();
}

class ProcessStandIns {
protected:
    QTemporaryDir m_root;
    QList<ProcessRef> m_started;
    QString m_bash;

    QString at(const QString &relative) const { return m_root.filePath(relative); }

    Target program(const QString &relative) const
    {
        Target target;
        target.program = at(relative);
        return target;
    }

    // Starts `program` detached, with `argv0` as its first argument when
    // given (as Wine shows a Windows program), and waits until it runs the
    // program rather than the shell that sets argv0.
    ProcessRef start(const QString &program, const QStringList &arguments = {}, const QString &argv0 = {},
                     const QList<QPair<QString, QString>> &variables = {})
    {
        QProcess process;
        if (!variables.isEmpty()) {
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            for (const auto &[name, value] : variables) {
                if (value.isNull())
                    environment.remove(name);
                else
                    environment.insert(name, value);
            }
            process.setProcessEnvironment(environment);
        }
        // The stand-ins must not hold the test's output open after it ends.
        process.setStandardInputFile(QProcess::nullDevice());
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(QProcess::nullDevice());
        process.setWorkingDirectory(m_root.path());
        if (argv0.isEmpty()) {
            process.setProgram(program);
            process.setArguments(arguments);
        } else {
            process.setProgram(m_bash);
            process.setArguments(QStringList{QStringLiteral("-c"), QStringLiteral("exec -a \"$0\" \"$@\""), argv0,
                                             program}
                                 + arguments);
        }
        qint64 pid = 0;
        if (!process.startDetached(&pid))
            return {};
        // Until the stand-in runs what it stands for, it is the shell that
        // sets its first argument, or env looking for an interpreter.
        const QByteArray env = QFile::encodeName(
            QFileInfo(QStandardPaths::findExecutable(QStringLiteral("env"))).canonicalFilePath());
        (void)QTest::qWaitFor(
            [&] { return argv0.isEmpty() ? exeOf(pid) != env : firstArgumentOf(pid) == argv0.toUtf8(); },
            kStartTimeout);
        const ProcessRef ref = ProcessWatch::processRef(pid);
        m_started.append(ref);
        return ref;
    }

    // A file Wine would run: only its first two bytes matter here.
    void makeWindowsProgram(const QString &relative)
    {
        QVERIFY(writeFile(at(relative), QByteArrayLiteral("MZ stand-in")));
    }

    // The lines "name pid" a trainer script writes, once it says "ready".
    QHash<QString, ProcessRef> readPids(const QString &file)
    {
        QHash<QString, ProcessRef> pids;
        QByteArray text;
        (void)QTest::qWaitFor(
            [&] {
                QFile in(file);
                if (in.open(QIODevice::ReadOnly))
                    text = in.readAll();
                return text.contains("ready\n");
            },
            kStartTimeout);
        for (const QByteArray &line : text.split('\n')) {
            const QList<QByteArray> words = line.split(' ');
            if (words.size() != 2)
                continue;
            // A child may still be between fork and exec: wait until it runs
            // what it was started for.
            const qint64 pid = words[1].toLongLong();
            (void)QTest::qWaitFor([&] { return exeOf(pid) != QFile::encodeName(m_bash); }, kStartTimeout);
            const ProcessRef ref = ProcessWatch::processRef(pid);
            pids.insert(QString::fromUtf8(words[0]), ref);
            m_started.append(ref);
        }
        return pids;
    }

    static bool waitUntil(const std::function<bool()> &condition, int timeout = kEndTimeout)
    {
        return QTest::qWaitFor(condition, timeout);
    }

    // The stand-ins every test may start: programs, scripts, Wine's loader
    // and the prefixes it runs in.
    void prepare()
    {
        QVERIFY(m_root.isValid());
        m_bash = QFileInfo(QStandardPaths::findExecutable(QStringLiteral("bash"))).canonicalFilePath();
        QVERIFY2(!m_bash.isEmpty(), "bash is needed to start the stand-ins");
        QVERIFY(!sleepBinary().isEmpty());
        QVERIFY(ProcessWatch::isSupported());

        // A Wine prefix as far as process names go: its drives; another
        // prefix, and the first one again through a link.
        QVERIFY(QDir().mkpath(at(QStringLiteral("pfx/dosdevices"))));
        QVERIFY(QFile::link(QStringLiteral("../drive_c"), at(QStringLiteral("pfx/dosdevices/c:"))));
        QVERIFY(QFile::link(QStringLiteral("/"), at(QStringLiteral("pfx/dosdevices/z:"))));
        QVERIFY(QDir().mkpath(at(QStringLiteral("otherpfx/dosdevices"))));
        QVERIFY(QFile::link(at(QStringLiteral("pfx")), at(QStringLiteral("pfx-link"))));
        makeWindowsProgram(QStringLiteral("pfx/drive_c/Games/game.exe"));
        makeWindowsProgram(QStringLiteral("pfx/drive_c/Other/game.exe"));
        // A Steam game: its files outside the prefix it runs in.
        makeWindowsProgram(QStringLiteral("steamapps/common/Game/game.exe"));
        // Wine's loader as far as the process list goes; and a Linux program
        // that merely bears a Windows program's name.
        QVERIFY(copyFile(sleepBinary(), at(QStringLiteral("wine/wine64-preloader"))));
        QVERIFY(copyFile(sleepBinary(), at(QStringLiteral("bin/game.exe"))));

        for (const QString &folder : {QStringLiteral("native"), QStringLiteral("other"),
                                      QStringLiteral("deleted"), QStringLiteral("replaced")})
            QVERIFY(copyFile(sleepBinary(), at(folder + QLatin1String("/game"))));
        QVERIFY(writeFile(at(QStringLiteral("script/game.sh")), "#!/bin/sh\nsleep 300\n", true));
        QVERIFY(writeFile(at(QStringLiteral("script/env-game.sh")), "#!/usr/bin/env bash\nsleep 300\n", true));
        QVERIFY(writeFile(at(QStringLiteral("script/option-game.sh")), "#!/bin/sh -e\nsleep 300\n", true));
        QVERIFY(writeFile(at(QStringLiteral("script/other.sh")), "#!/bin/sh\nsleep 300\n", true));
    }

    // Ends whatever the last test started, and whatever that started.
    void endStarted()
    {
        const qint64 ownSession = ::getsid(0);
        QList<ProcessRef> doomed;
        for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            const ProcessRef process = ProcessWatch::processRef(entry.toLongLong());
            if (!process.isValid() || process.session == ownSession)
                continue;
            if (std::any_of(m_started.cbegin(), m_started.cend(), [&](const ProcessRef &started) {
                    return started == process || (started.isValid() && started.session == process.session);
                }))
                doomed.append(process);
        }
        for (const ProcessRef &process : std::as_const(m_started)) {
            if (process.isValid() && !doomed.contains(process))
                doomed.append(process);
        }
        for (const ProcessRef &process : std::as_const(doomed)) {
            if (alive(process))
                ::kill(static_cast<pid_t>(process.pid), SIGKILL);
        }
        QVERIFY(waitUntil([&] { return std::none_of(doomed.cbegin(), doomed.cend(), alive); }));
        m_started.clear();
    }
};

} // namespace ProcessTest
