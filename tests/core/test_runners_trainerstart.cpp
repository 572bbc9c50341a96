// When the trainer starts: right after a game started here, once a
// launcher's game runs, or alone when the trainer starts the game itself.

#include "support/RunnerTable.h"

#include <QtTest/QtTest>

using namespace RunnerTable;

class TestRunnersTrainerStart : public QObject, public Home {
    Q_OBJECT

private slots:
    void initTestCase() { setUpCase(); }
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    // A game that a launcher starts is only asked for: unless the user
    // chose otherwise, the trainer waits until it runs, which the launch
    // command does. A game started here gets its trainer right after it.
    void trainerStartFollowsTheLauncher_data()
    {
        QTest::addColumn<Tree>("tree");
        QTest::addColumn<QString>("game");
        QTest::addColumn<int>("chosen");
        QTest::addColumn<int>("launcher");
        QTest::addColumn<int>("resolved");
        const int automatic = int(Runner::TrainerStart::Automatic);
        const int withGame = int(Runner::TrainerStart::WithGame);
        const int whenRunning = int(Runner::TrainerStart::WhenRunning);
        const Tree steam = steamGame() + protonNine() + steamPrefix() + trainer + Tree{standIn("bin/steam")};
        QTest::newRow("Steam game") << steam << portal << automatic << int(Runner::Launcher::Steam) << whenRunning;
        QTest::newRow("Steam game, right after it as chosen") << steam << portal << withGame
                                                              << int(Runner::Launcher::Steam) << withGame;
        QTest::newRow("Lutris game")
            << lutrisGame() + trainer
                   + Tree{standIn(".local/share/lutris/runners/wine/lutris-7.2-x86_64/bin/wine"), standIn("bin/lutris")}
            << QStringLiteral("@/Games/witcher/witcher.exe") << automatic << int(Runner::Launcher::Lutris)
            << whenRunning;
        QTest::newRow("Heroic game") << heroicGame() + trainer + Tree{standIn("bin/heroic")}
                                     << QStringLiteral("@/Games/Heroic/Quail/quail.exe") << automatic
                                     << int(Runner::Launcher::Heroic) << whenRunning;
        QTest::newRow("game in a plain prefix")
            << Tree{windowsProgram("Wine/racing/drive_c/Games/Racing/racing.exe"), standIn("bin/wine")} + trainer
            << QStringLiteral("@/Wine/racing/drive_c/Games/Racing/racing.exe") << automatic
            << int(Runner::Launcher::None) << withGame;
        QTest::newRow("Linux game") << Tree{standIn("Games/native/run.sh"), standIn("bin/wine")} + trainer
                                    << QStringLiteral("@/Games/native/run.sh") << automatic
                                    << int(Runner::Launcher::None) << withGame;
    }

    void trainerStartFollowsTheLauncher()
    {
        QFETCH(Tree, tree);
        QFETCH(QString, game);
        QFETCH(int, chosen);
        QFETCH(int, launcher);
        QFETCH(int, resolved);
        QVERIFY(build(tree));
        SFile::setGamePath(QString(game).replace(u'@', home()));
        SFile::setTrainerPath(QString(trainerExe).replace(u'@', home()));
        Runner::Settings settings;
        settings.trainerStart = Runner::TrainerStart(chosen);
        const Runner::Plan plan = SFile::planLaunch(settings);
        QVERIFY(!plan.refusal);
        QCOMPARE(int(plan.launcher), launcher);
        QCOMPARE(int(plan.trainerStart), resolved);
        // A start that waits is the launch command's.
        QCOMPARE(settings.needsWatch(plan.trainerStart), resolved != int(Runner::TrainerStart::WithGame));
    }

    // When the trainer starts the game, only the trainer runs, still in
    // its game's prefix: found from the game's path though the game is
    // not started.
    void trainerStartsTheGame()
    {
        QVERIFY(build(steamGame() + protonNine() + steamPrefix()
                      + trainer + Tree{standIn("bin/steam")}));
        SFile::setGamePath(QString(portal).replace(u'@', home()));
        SFile::setTrainerPath(QString(trainerExe).replace(u'@', home()));
        SFile::setTrainerSwitch(QStringLiteral("-attach"));
        SFile::setTrainerLaunchesGame(true);
        SFile::setFileName(m_home->filePath(QStringLiteral("pair.vhf")));
        SFile::setFileFlag(SFile::False, m_window);

        QCOMPARE(int(SFile::launchFile().result), int(SFile::LaunchResult::Ok));
        QTRY_COMPARE_WITH_TIMEOUT(records().size(), 1, kStartTimeout);
        // A fixed wait: the game does not follow the trainer.
        QTest::qWait(300);
        QCOMPARE(records(),
                 QStringList{QStringLiteral(
                     ".local/share/Steam/steamapps/common/Proton 9.0/proton [runinprefix] "
                     "[@/Trainers/trainer.exe] [-attach] | cwd=@/Trainers | "
                     "STEAM_COMPAT_DATA_PATH=@/.local/share/Steam/steamapps/compatdata/620 | "
                     "STEAM_COMPAT_CLIENT_INSTALL_PATH=@/.local/share/Steam")});
    }
};

QTEST_GUILESS_MAIN(TestRunnersTrainerStart)
#include "test_runners_trainerstart.moc"
