// Waiting for the game to start and watching it end.
// The stand-ins and how they are timed: support/ProcessTestStandIns.h.

#include "platform/ProcessWatch.h"

#include "support/ProcessTestStandIns.h"
#include "support/TestFiles.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QtTest/QtTest>

using ProcessWatch::ProcessRef;
using ProcessWatch::Target;
using namespace ProcessTest;
using namespace std::chrono_literals;

class TestProcessWatchWait : public QObject, private ProcessStandIns {
    Q_OBJECT

private slots:
    void initTestCase() { prepare(); }

    // QtTest calls cleanup after each slot, even after a failed check, so endStarted() keeps a
    // game started by one test from being seen by the next.
    void cleanup() { endStarted(); }

    void waiterSeesAGameThatStartsLater()
    {
        // The 60 s limit lies far beyond the waits below, so a timedOut here could only be an
        // early give-up, which the last check rules out.
        ProcessWatch::Waiter waiter(program(QStringLiteral("native/game")), 60s);
        QSignalSpy appeared(&waiter, &ProcessWatch::Waiter::appeared);
        QSignalSpy timedOut(&waiter, &ProcessWatch::Waiter::timedOut);
        waiter.start();
        // A few looks find nothing before the game starts.
        QTest::qWait(1000);
        QCOMPARE(appeared.count(), 0);
        // The game starts only after the waiter has looked for a second without finding it, so
        // this covers a target that appears after start().
        const ProcessRef game = start(at(QStringLiteral("native/game")), {QStringLiteral("300")});
        QVERIFY(game.isValid());
        QVERIFY(appeared.wait(kStartTimeout));
        QCOMPARE(appeared.count(), 1);
        // The signal's first argument must be the very ProcessRef that start() returned for the
        // game.
        QCOMPARE(appeared.first().first().value<ProcessRef>(), game);
        QCOMPARE(timedOut.count(), 0);
    }

    void waiterSeesARunningGameFromTheEventLoop()
    {
        const ProcessRef game = start(at(QStringLiteral("native/game")), {QStringLiteral("300")});
        ProcessWatch::Waiter waiter(program(QStringLiteral("native/game")), 60s);
        QSignalSpy appeared(&waiter, &ProcessWatch::Waiter::appeared);
        waiter.start();
        // The game already runs, yet appeared is not sent inside start(): the count is 0 right
        // after it and rises only in the event loop that wait() spins.
        QCOMPARE(appeared.count(), 0);
        QVERIFY(appeared.wait(kStartTimeout));
        QCOMPARE(appeared.first().first().value<ProcessRef>(), game);
    }

    void waiterGivesUpAfterTheLimit()
    {
        const auto limit = 1500ms;
        ProcessWatch::Waiter waiter(program(QStringLiteral("native/game")), limit);
        QSignalSpy appeared(&waiter, &ProcessWatch::Waiter::appeared);
        QSignalSpy timedOut(&waiter, &ProcessWatch::Waiter::timedOut);
        QElapsedTimer clock;
        clock.start();
        waiter.start();
        QVERIFY(timedOut.wait(kEndTimeout));
        // The give-up must not come early: on the test's own clock, started before waiter.start(),
        // at least the 1500 ms limit has passed.
        QVERIFY(clock.elapsed() >= limit.count());
        QCOMPARE(appeared.count(), 0);
        // It looks no more once it has given up.
        start(at(QStringLiteral("native/game")), {QStringLiteral("300")});
        // A game started after the give-up is not reported: 600 ms later appeared is still 0, and
        // timedOut has fired only once.
        QTest::qWait(600);
        QCOMPARE(appeared.count(), 0);
        QCOMPARE(timedOut.count(), 1);
    }

    void exitWatcherSeesTheEnd_data()
    {
        QTest::addColumn<bool>("polling");
        QTest::newRow("process descriptor") << false;
        QTest::newRow("polling") << true;
    }

    void exitWatcherSeesTheEnd()
    {
        QFETCH(bool, polling);
        const auto method = polling ? ProcessWatch::ExitWatcher::Method::Polling
                                    : ProcessWatch::ExitWatcher::Method::Automatic;
        const QString cue = at(QStringLiteral("cue"));
        // A cue left by an earlier row would end the script at once, so it is removed before the
        // script starts.
        QFile::remove(cue);
        // The script loops until the file named by its first argument exists, so creating the cue
        // decides when the game ends.
        QVERIFY(writeFile(at(QStringLiteral("cued.sh")),
                          "#!/bin/bash\nwhile [ ! -e \"$1\" ]; do sleep 0.05; done\n", true));
        const ProcessRef game = start(at(QStringLiteral("cued.sh")), {cue});
        QVERIFY(game.isValid());

        ProcessWatch::ExitWatcher watcher(game, nullptr, method);
        QSignalSpy ended(&watcher, &ProcessWatch::ExitWatcher::ended);
        watcher.start();
        // method() must report the method asked for, Automatic included, once start() has run.
        QCOMPARE(watcher.method(), method);
        // A fixed wait: nothing ends while the game runs.
        QTest::qWait(600);
        QCOMPARE(ended.count(), 0);
        QVERIFY(alive(game));

        // Creating the cue ends the script's loop; ended must follow within kEndTimeout, with the
        // process gone.
        QVERIFY(writeFile(cue, ""));
        QVERIFY(ended.wait(kEndTimeout));
        QVERIFY(!alive(game));
        // A fixed wait: the end is told once.
        QTest::qWait(300);
        QCOMPARE(ended.count(), 1);
    }

    void exitWatcherTakesANewerProcessForTheEnd()
    {
        const ProcessRef running = start(at(QStringLiteral("native/game")), {QStringLiteral("300")});
        // The same number, but not the process that was seen.
        ProcessRef stale = running;
        // Lowering the start time by one keeps the process number but names a process that started
        // before the one running. The watcher must take that as ended while the running process
        // stays alive.
        stale.startTime -= 1;
        ProcessWatch::ExitWatcher watcher(stale);
        QSignalSpy ended(&watcher, &ProcessWatch::ExitWatcher::ended);
        watcher.start();
        QCOMPARE(ended.count(), 0); // from the event loop, never inside start()
        QVERIFY(ended.wait(kEndTimeout));
        QVERIFY(alive(running));
    }
};

QTEST_GUILESS_MAIN(TestProcessWatchWait)
#include "test_processwatch_wait.moc"
