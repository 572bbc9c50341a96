// A launch starts the game, then the trainer, running the events that
// wait as each start is made, and takes no second launch meanwhile.
// The stand-ins: support/LaunchTestStandIns.h.

#include "document/SFile.h"
#include "support/LaunchTestStandIns.h"
#include "support/StandIn.h"

#include <QCoreApplication>
#include <QDir>
#include <QObject>
#include <QtTest/QtTest>

using namespace LaunchTest;

class TestLaunchOrder : public QObject, private LaunchStandIns {
    Q_OBJECT

private:
    // The pair of a row saved: its trainer and game (only written where it
    // exists) with their switches and which starts first; their paths, none
    // for one that could not be written.
    std::pair<QString, QString> savePair(bool gameExists, const QString &gameSwitch, const QString &trainerSwitch,
                                         bool trainerLaunchesGame, bool launchGameFirst)
    {
        const QString game = gameExists
                                 ? writeProgram(QStringLiteral("Games/Racing Game/Racing Game.sh"), "game")
                                 : at(QStringLiteral("Games/Racing Game/Racing Game.sh"));
        const QString trainer =
            writeProgram(QStringLiteral("Trainers/Racing Trainer/Trainer 1.sh"), "trainer");
        SFile::setGamePath(game);
        SFile::setGameSwitch(gameSwitch);
        SFile::setTrainerPath(trainer);
        SFile::setTrainerSwitch(trainerSwitch);
        SFile::setTrainerLaunchesGame(trainerLaunchesGame);
        SFile::setLaunchGameFirst(launchGameFirst);
        makeSaved();
        return {game, trainer};
    }

    // Each program started once, in its folder, with its switch alone.
    void checkStarts(const QString &game, const QString &gameSwitch, const QString &trainer,
                     const QString &trainerSwitch, bool trainerLaunchesGame)
    {
        QTRY_VERIFY_WITH_TIMEOUT(hasRecord(QStringLiteral("trainer")), kStartTimeout);
        const QString prefix = QString::fromLocal8Bit(m_winePrefix);
        QCOMPARE(record(QStringLiteral("trainer")),
                 expected(folderOf(trainer), prefix,
                          trainerSwitch.isEmpty() ? QStringList() : QStringList{trainerSwitch}));
        QStringList started{QStringLiteral("trainer")};
        if (!trainerLaunchesGame) {
            QTRY_VERIFY_WITH_TIMEOUT(hasRecord(QStringLiteral("game")), kStartTimeout);
            QCOMPARE(record(QStringLiteral("game")),
                     expected(folderOf(game), prefix,
                              gameSwitch.isEmpty() ? QStringList() : QStringList{gameSwitch}));
            started.prepend(QStringLiteral("game"));
        }
        QTRY_COMPARE_WITH_TIMEOUT(starts().size(), started.size(), kStartTimeout);
        QCOMPARE(starts(), started);
    }

private slots:
    void initTestCase() { startTestCase(); }

    void init() { startTest(); }

    void cleanup() { endTest(); }

    void launch_data()
    {
        QTest::addColumn<bool>("trainerLaunchesGame");
        QTest::addColumn<bool>("launchGameFirst");
        QTest::addColumn<bool>("gameExists");
        QTest::addColumn<QString>("gameSwitch");
        QTest::addColumn<QString>("trainerSwitch");

        QTest::newRow("game then trainer") << false << false << true << "-windowed" << "-speed 2";
        QTest::newRow("LaunchGameFirst changes nothing")
            << false << true << true << "" << "--hook \"Racing Game\"";
        QTest::newRow("quotes and spaces stay one argument")
            << false << false << true << "  -name \"Ann Lee\" 'x'  \"" << "a\"b";
        QTest::newRow("trainer launches a missing game")
            << true << false << false << "-unused" << "-start \"the game\"";
        QTest::newRow("trainer launches game, LaunchGameFirst")
            << true << true << true << "-unused" << "";
    }

    void launch()
    {
        QFETCH(bool, trainerLaunchesGame);
        QFETCH(bool, launchGameFirst);
        QFETCH(bool, gameExists);
        QFETCH(QString, gameSwitch);
        QFETCH(QString, trainerSwitch);

        const auto [game, trainer] =
            savePair(gameExists, gameSwitch, trainerSwitch, trainerLaunchesGame, launchGameFirst);
        QVERIFY(!game.isEmpty() && !trainer.isEmpty());

        // Two events wait when the launch begins; the first queues a third
        // while it runs. Each notes where the launch stood: which folder
        // was current (each start makes its program's folder current first)
        // and whether the program that must already have started did.
        const QString gameFolder = folderOf(game);
        const QString trainerFolder = folderOf(trainer);
        const QString firstStarted = trainerLaunchesGame ? QStringLiteral("trainer")
                                                         : QStringLiteral("game");
        QStringList ran;
        bool trainerBeforeItsStart = false;
        bool waitedInVain = false; // once is enough to fail, and a wait is long
        const auto note = [&](const QString &event, const QString &mustHaveStarted) {
            const QString current = canonical(QDir::currentPath());
            const QString at = current == gameFolder      ? QStringLiteral("game")
                               : current == trainerFolder ? QStringLiteral("trainer")
                                                          : current;
            // Waiting without running events: an event run before the start
            // it follows would wait in vain, the launcher being held here.
            const bool started = waitedInVain ? hasRecord(mustHaveStarted)
                                              : waitWithoutEvents(mustHaveStarted);
            waitedInVain = waitedInVain || !started;
            if (at == QLatin1String("game") && hasRecord(QStringLiteral("trainer")))
                trainerBeforeItsStart = true;
            ran << event + QStringLiteral(" after ") + at
                       + (started ? QString() : QStringLiteral(", before ") + mustHaveStarted);
        };
        QObject events; // what is still queued when the test ends goes with it
        duringLaunch(
            [&] {
                note(QStringLiteral("first"), firstStarted);
                duringLaunch([&] { note(QStringLiteral("third"), QStringLiteral("trainer")); },
                             &events);
            },
            &events);
        duringLaunch([&] { note(QStringLiteral("second"), firstStarted); }, &events);

        const SFile::Launched launched = SFile::launchFile();
        QCOMPARE(int(launched.result), int(SFile::LaunchResult::Ok));

        // Everything waiting runs once the first start is made, in the order
        // it was queued; what those events queue waits for the next pump,
        // the one after the trainer's start. Only the trainer starting, that
        // pump is the first, and the third event waits for the caller.
        if (trainerLaunchesGame) {
            QCOMPARE(ran, QStringList({"first after trainer", "second after trainer"}));
            QCoreApplication::processEvents();
            QCOMPARE(ran, QStringList({"first after trainer", "second after trainer",
                                       "third after trainer"}));
        } else {
            QCOMPARE(ran, QStringList({"first after game", "second after game",
                                       "third after trainer"}));
            QVERIFY(!trainerBeforeItsStart);
        }
        QCOMPARE(canonical(QDir::currentPath()), trainerFolder);

        checkStarts(game, gameSwitch, trainer, trainerSwitch, trainerLaunchesGame);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(launched.program, QString());
    }

    void secondLaunchDuringLaunchIsIgnored()
    {
        const QString game = writeProgram(QStringLiteral("Games/Racing.sh"), "game");
        const QString trainer = writeProgram(QStringLiteral("Trainers/Trainer.sh"), "trainer");
        QVERIFY(!game.isEmpty() && !trainer.isEmpty());
        SFile::setGamePath(game);
        SFile::setTrainerPath(trainer);
        makeSaved();
        int second = -1;
        duringLaunch([&second] { second = int(SFile::launchFile().result); });

        QCOMPARE(int(SFile::launchFile().result), int(SFile::LaunchResult::Ok));

        QCOMPARE(second, int(SFile::LaunchResult::Busy));
        QTRY_COMPARE_WITH_TIMEOUT(starts().size(), 2, kStartTimeout);
        QCOMPARE(starts(), QStringList({"game", "trainer"}));

        // The next click, after the launch, is a launch again.
        QCOMPARE(int(SFile::launchFile().result), int(SFile::LaunchResult::Ok));
        QTRY_COMPARE_WITH_TIMEOUT(starts().size(), 4, kStartTimeout);
    }
};

QTEST_GUILESS_MAIN(TestLaunchOrder)
#include "test_launch_order.moc"
