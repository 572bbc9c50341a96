// Ending a trainer with everything it started, and nothing else.
// The stand-ins and how they are timed: support/ProcessTestStandIns.h.

#include "platform/ProcessWatch.h"

#include "support/ProcessTestStandIns.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QtTest/QtTest>
#include <csignal>
#include <grp.h>
#include <sys/types.h>
#include <unistd.h>

using ProcessWatch::ProcessRef;
using ProcessWatch::Target;
using namespace ProcessTest;
using namespace std::chrono_literals;

class TestProcessWatchEnd : public QObject, private ProcessStandIns {
    Q_OBJECT

private slots:
    void initTestCase() { prepare(); }

    void cleanup() { endStarted(); }

    // The whole close-with-the-game path: the trainer waits for the game,
    // watches it, and is ended with all its children when the game ends;
    // Wine's processes of the prefix and everything unrelated stay.
    void trainerEndsWithItsChildrenAfterTheGame()
    {
        const QString records = at(QStringLiteral("records-polite"));
        QVERIFY(QDir().mkpath(records));
        // Stands for a wineserver that ran before the trainer, and for a
        // program the trainer has nothing to do with.
        const ProcessRef wineserver = start(sleepBinary(), {QStringLiteral("300")}, QStringLiteral("wineserver"));
        const ProcessRef unrelated = start(sleepBinary(), {QStringLiteral("300")});

        // A trainer that notes the polite request and leaves; its children
        // as Linux and Wine leave them: a plain child; one orphaned by a
        // subshell that exited, as Wine's double fork leaves a Windows
        // program's child; the prefix's explorer.exe and a wineserver, which
        // it may have started first but which belong to the prefix; and an
        // orphan in a process group of its own, found through the session.
        const QByteArray trainer =
            "#!/bin/bash\n"
            "rec=\"$1\"\n"
            "trap 'echo asked >> \"$rec/trainer-term\"; exit 0' TERM\n"
            "sleep 300 & echo \"child $!\" >> \"$rec/pids\"\n"
            "(sleep 300 & echo \"orphan $!\" >> \"$rec/pids\")\n"
            "(set -m; sleep 300 & echo \"regrouped $!\" >> \"$rec/pids\")\n"
            "(exec -a 'C:\\Trainer\\helper.exe' sleep 300 & echo \"helper $!\" >> \"$rec/pids\")\n"
            "(exec -a 'C:\\windows\\system32\\explorer.exe' sleep 300 & echo \"explorer $!\" >> \"$rec/pids\")\n"
            "(exec -a wineserver sleep 300 & echo \"ownserver $!\" >> \"$rec/pids\")\n"
            "echo ready >> \"$rec/pids\"\n"
            "while :; do sleep 0.05; done\n";
        QVERIFY(writeFile(at(QStringLiteral("trainer.sh")), trainer, true));

        const QString cue = at(QStringLiteral("game-ends"));
        QVERIFY(writeFile(at(QStringLiteral("game.sh")),
                          "#!/bin/bash\nwhile [ ! -e \"$1\" ]; do sleep 0.05; done\n", true));

        ProcessWatch::Waiter waiter(program(QStringLiteral("game.sh")), 60s);
        QSignalSpy appeared(&waiter, &ProcessWatch::Waiter::appeared);
        waiter.start();
        const ProcessRef gameProcess = start(at(QStringLiteral("game.sh")), {cue});
        QVERIFY(appeared.wait(kStartTimeout));
        QCOMPARE(appeared.first().first().value<ProcessRef>(), gameProcess);

        const ProcessRef trainerProcess = start(at(QStringLiteral("trainer.sh")), {records});
        const QHash<QString, ProcessRef> pids = readPids(records + QLatin1String("/pids"));
        QCOMPARE(pids.size(), 6);
        QVERIFY(pids[QStringLiteral("regrouped")].group != trainerProcess.group);

        ProcessWatch::ExitWatcher watcher(gameProcess);
        QSignalSpy ended(&watcher, &ProcessWatch::ExitWatcher::ended);
        watcher.start();
        QVERIFY(writeFile(cue, ""));
        QVERIFY(ended.wait(kEndTimeout));

        const ProcessWatch::EndResult result = ProcessWatch::endTree(trainerProcess, 20s);
        QVERIFY(result.ok());
        QVERIFY(result.forced.isEmpty());
        QVERIFY(QFile::exists(records + QLatin1String("/trainer-term")));
        for (const ProcessRef &gone : {trainerProcess, pids[QStringLiteral("child")], pids[QStringLiteral("orphan")],
                                       pids[QStringLiteral("regrouped")], pids[QStringLiteral("helper")]}) {
            QVERIFY2(result.asked.contains(gone.pid), qPrintable(QString::number(gone.pid)));
            QVERIFY(!alive(gone));
        }
        for (const ProcessRef &kept : {pids[QStringLiteral("explorer")], pids[QStringLiteral("ownserver")],
                                       wineserver, unrelated}) {
            QVERIFY(!result.asked.contains(kept.pid));
            QVERIFY(alive(kept));
        }
    }

    void trainerIgnoringTheRequestIsEndedAfterTheGrace()
    {
        const QString records = at(QStringLiteral("records-stubborn"));
        QVERIFY(QDir().mkpath(records));
        // An ignored signal stays ignored in children, so both refuse.
        QVERIFY(writeFile(at(QStringLiteral("stubborn.sh")),
                          "#!/bin/bash\n"
                          "trap '' TERM\n"
                          "sleep 300 & echo \"child $!\" >> \"$1/pids\"\n"
                          "echo ready >> \"$1/pids\"\n"
                          "while :; do sleep 0.05; done\n",
                          true));
        const ProcessRef unrelated = start(sleepBinary(), {QStringLiteral("300")});
        const ProcessRef trainer = start(at(QStringLiteral("stubborn.sh")), {records});
        const ProcessRef child = readPids(records + QLatin1String("/pids")).value(QStringLiteral("child"));
        QVERIFY(child.isValid());

        const auto grace = 1500ms;
        QElapsedTimer clock;
        clock.start();
        const ProcessWatch::EndResult result = ProcessWatch::endTree(trainer, grace);
        QVERIFY(clock.elapsed() >= grace.count());
        QVERIFY(result.ok());
        QVERIFY(result.asked.contains(trainer.pid));
        QVERIFY(result.forced.contains(trainer.pid));
        QVERIFY(result.forced.contains(child.pid));
        QVERIFY(!alive(trainer));
        QVERIFY(!alive(child));
        QVERIFY(alive(unrelated));
    }

    // A trainer that runs as our own child, in our session and group: only
    // its descendants are its own, never the session's other members, and
    // never this program.
    void trainerInOurSessionTakesOnlyItsDescendants()
    {
        QProcess siblingProcess;
        siblingProcess.start(sleepBinary(), {QStringLiteral("300")});
        QVERIFY(siblingProcess.waitForStarted(kStartTimeout));
        const ProcessRef sibling = ProcessWatch::processRef(siblingProcess.processId());
        QCOMPARE(sibling.session, static_cast<qint64>(::getsid(0)));
        QProcess trainer;
        trainer.start(m_bash, {QStringLiteral("-c"), QStringLiteral("sleep 300 & echo $!; wait")});
        QVERIFY(trainer.waitForReadyRead(kStartTimeout));
        const ProcessRef child = ProcessWatch::processRef(trainer.readAllStandardOutput().trimmed().toLongLong());
        QVERIFY(child.isValid());
        const ProcessRef root = ProcessWatch::processRef(trainer.processId());
        QCOMPARE(root.session, static_cast<qint64>(::getsid(0)));

        const ProcessWatch::EndResult result = ProcessWatch::endTree(root, 20s);
        QVERIFY(result.ok());
        QCOMPARE(result.asked.size(), 2);
        QVERIFY(trainer.waitForFinished(kEndTimeout));
        QVERIFY(waitUntil([&] { return !alive(child); }));
        QVERIFY(alive(sibling));
        siblingProcess.kill();
        siblingProcess.waitForFinished(kEndTimeout);
    }

    void staleRootEndsNothing()
    {
        const ProcessRef running = start(sleepBinary(), {QStringLiteral("300")});
        const ProcessRef stale{running.pid, running.startTime + 1, 0, 0};
        const ProcessWatch::EndResult result = ProcessWatch::endTree(stale, 1s);
        QVERIFY(result.asked.isEmpty());
        QVERIFY(result.forced.isEmpty());
        QVERIFY(alive(running));
    }

    // A trainer's child that detached with setsid has neither a parent link
    // nor the session to show that it is the trainer's: the mark on the
    // trainer's start does. A process with another launch's mark stays.
    void endTreeTakesWhatTheTrainerDetached()
    {
        const QString records = at(QStringLiteral("records-detached"));
        QVERIFY(QDir().mkpath(records));
        QVERIFY(writeFile(at(QStringLiteral("detaching.sh")),
                          "#!/bin/bash\n"
                          "(setsid sleep 300 </dev/null >/dev/null 2>&1 & echo \"detached $!\" >> \"$1/pids\")\n"
                          "echo ready >> \"$1/pids\"\n"
                          "while :; do sleep 0.05; done\n",
                          true));
        const ProcessWatch::Mark mark{QStringLiteral("VHOLT_LAUNCH"), QStringLiteral("test/trainer")};
        const ProcessRef otherLaunch = start(sleepBinary(), {QStringLiteral("300")}, {},
                                             {{mark.name, QStringLiteral("other/trainer")}});
        const ProcessRef trainer = start(at(QStringLiteral("detaching.sh")), {records}, {}, {{mark.name, mark.value}});
        const qint64 detachedPid = readPids(records + QLatin1String("/pids")).value(QStringLiteral("detached")).pid;
        QVERIFY(waitUntil([&] { return exeOf(detachedPid) == QFile::encodeName(sleepBinary()); }));
        const ProcessRef detached = ProcessWatch::processRef(detachedPid);
        QVERIFY(detached.isValid());
        QVERIFY(detached.session != trainer.session);

        const ProcessWatch::EndResult result = ProcessWatch::endTree(trainer, 20s, mark);
        QVERIFY(result.ok());
        QVERIFY(result.asked.contains(detached.pid));
        QVERIFY(waitUntil([&] { return !alive(detached) && !alive(trainer); }));
        QVERIFY(alive(otherLaunch));
    }

    // Another user's processes are never the game nor the trainer's, mark
    // and all. Run as root, the test starts one as "nobody"; without root
    // it cannot make one.
    void anotherUsersProcessIsNeverOurs()
    {
        if (::geteuid() != 0)
            QSKIP("starting a process as another user needs root");
        const ProcessWatch::Mark mark{QStringLiteral("VHOLT_LAUNCH"), QStringLiteral("test/trainer")};
        QProcess other;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(mark.name, mark.value);
        other.setProcessEnvironment(environment);
        other.setChildProcessModifier([] {
            const gid_t nobody = 65534;
            if (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0)
                ::_exit(127);
        });
        other.start(QStringLiteral("/bin/sleep"), {QStringLiteral("300")});
        QVERIFY(other.waitForStarted(kStartTimeout));
        const ProcessRef stranger = ProcessWatch::processRef(other.processId());
        QVERIFY(waitUntil([&] {
            QFile status(QStringLiteral("/proc/%1/status").arg(stranger.pid));
            return status.open(QIODevice::ReadOnly) && status.readAll().contains("\nUid:\t65534");
        }));

        Target marked;
        marked.mark = mark;
        QVERIFY(!ProcessWatch::findProcesses(marked).contains(stranger));
        const ProcessRef trainer = start(sleepBinary(), {QStringLiteral("300")}, {}, {{mark.name, mark.value}});
        const ProcessWatch::EndResult result = ProcessWatch::endTree(trainer, 5s, mark);
        QVERIFY(result.asked.contains(trainer.pid));
        QVERIFY(!result.asked.contains(stranger.pid));
        QVERIFY(alive(stranger));
        other.kill();
        other.waitForFinished(kEndTimeout);
    }
};

QTEST_GUILESS_MAIN(TestProcessWatchEnd)
#include "test_processwatch_end.moc"
