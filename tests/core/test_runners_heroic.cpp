// How a Heroic game and its trainer start: the game by Heroic, the
// trainer in its prefix with its Wine build, or through umu or Proton as
// Heroic calls them, from small Heroic trees under a temporary home.

#include "support/RunnerTable.h"

#include <QtTest/QtTest>

using namespace RunnerTable;

// QtTest calls init before and cleanup after every row of a data-driven slot, so setUp and
// tearDown wrap each row, and setUpCase runs once before the first.
class TestRunnersHeroic : public QObject, public Home {
    Q_OBJECT

private slots:
    void initTestCase() { setUpCase(); }
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    void launch_data()
    {
        // Declares the values each newRow below gives, in the order the rows use: the tree, the
        // game's program, its switch, the trainer, the launch settings, the expected commands, the
        // expected refusal and the expected description lines.
        addLaunchColumns();

        QTest::newRow("Heroic game: Heroic starts it, the trainer runs in its prefix with its Wine")
            << heroicGame() + trainer + Tree{standIn("bin/heroic")} << quail << "" << trainerExe
            << automatic
            << QStringList{QStringLiteral("bin/heroic [heroic://launch/Quail] [--no-gui] | "
                                          "cwd=@/Games/Heroic/Quail"),
                           QStringLiteral(".config/heroic/tools/wine/Wine-GE-8/bin/wine "
                                          "[@/Trainers/trainer.exe] | cwd=@/Trainers | "
                                          "WINEPREFIX=@/Games/Heroic/Prefixes/Quail")}
            << QString()
            << QStringList{QStringLiteral("Heroic game \"Quail Game\": started by Heroic"),
                           QStringLiteral("in the prefix @/Games/Heroic/Prefixes/Quail with Wine-GE-8")};

        // Heroic runs a Proton build through umu-run, else its own umu, else
        // the build's "proton" script with the winePrefix as Proton's
        // compatibility data (src/backend/launcher.ts, runWineCommand).
        const QString protonGE = QStringLiteral("@/.config/heroic/tools/proton/GE-Proton9-1");
        // With no umu-run on the PATH and no umu of Heroic's in the tree, the trainer takes the
        // heroicProtonTrainer form. The description names the prefix as quailData plus /pfx, while
        // the umu rows below pass quailData itself as WINEPREFIX.
        QTest::newRow("Heroic game on Proton, no umu: the trainer through Proton as Heroic calls it")
            << heroicProtonGame() + trainer << quail << "" << trainerExe << automatic
            << QStringList{heroicGameRun, heroicProtonTrainer} << QString()
            << QStringList{QStringLiteral("Heroic game \"Quail Game\": started by Heroic"),
                           QStringLiteral("in the prefix ") + quailData
                               + QStringLiteral("/pfx with GE-Proton9-1")};
        // Only Heroic's umu_run.py is added. It runs the trainer with PROTONPATH at GE-Proton9-1
        // and the runinprefix verb, while the game is still started the heroicGameRun way.
        QTest::newRow("Heroic game on Proton: Heroic's own umu")
            << heroicProtonGame() + trainer
                   + Tree{standIn(".config/heroic/tools/runtimes/umu/umu_run.py")}
            << quail << "" << trainerExe << automatic
            << QStringList{heroicGameRun,
                           QStringLiteral(".config/heroic/tools/runtimes/umu/umu_run.py "
                                          "[@/Trainers/trainer.exe] | cwd=@/Trainers | WINEPREFIX=")
                               + quailData + QStringLiteral(" | PROTONPATH=") + protonGE
                               + QStringLiteral(" | GAMEID=umu-default | PROTON_VERB=runinprefix")}
            << QString() << QStringList();
        // heroicProtonGame(true) turns umu off for the game, and both umu programs are in the
        // tree. The trainer line still matches the no-umu row, so the game's setting outranks what
        // is installed.
        QTest::newRow("Heroic game on Proton, umu turned off in its settings: Proton itself")
            << heroicProtonGame(true) + trainer
                   + Tree{standIn(".config/heroic/tools/runtimes/umu/umu_run.py"),
                          standIn("bin/umu-run")}
            << quail << "" << trainerExe << automatic
            << QStringList{heroicGameRun, heroicProtonTrainer} << QString() << QStringList();
        // A switch makes umu-run start the game itself, listed first, with waitforexitandrun from
        // the game's folder. The trainer follows with runinprefix, both lines carry
        // UMU_CONTAINER_NSENTER=1, and this tree has no heroic program at all.
        QTest::newRow("Heroic game on Proton with a switch: umu-run runs both, the game first")
            << heroicProtonGame() + trainer + Tree{standIn("bin/umu-run")} << quail << "-dx11"
            << trainerExe << automatic
            << QStringList{QStringLiteral("bin/umu-run [@/Games/Heroic/Quail/quail.exe] [-dx11] | "
                                          "cwd=@/Games/Heroic/Quail | WINEPREFIX=")
                               + quailData + QStringLiteral(" | PROTONPATH=") + protonGE
                               + QStringLiteral(" | GAMEID=umu-default | PROTON_VERB=waitforexitandrun"
                                                " | UMU_CONTAINER_NSENTER=1"),
                           QStringLiteral("bin/umu-run [@/Trainers/trainer.exe] | cwd=@/Trainers | "
                                          "WINEPREFIX=")
                               + quailData + QStringLiteral(" | PROTONPATH=") + protonGE
                               + QStringLiteral(" | GAMEID=umu-default | PROTON_VERB=runinprefix"
                                                " | UMU_CONTAINER_NSENTER=1")}
            << QString() << QStringList();
        {
            // Dropping every entry whose path contains /pfx/ leaves the Proton prefix unmade. The
            // added Prefixes/default/Quail Game folder must not be used as a Wine prefix in its
            // place, and the row expects no command, only the refusal.
            Tree neverRan = heroicProtonGame();
            neverRan.removeIf(
                [](const QString &line) { return LauncherTree::pathOf(line).contains(QLatin1String("/pfx/")); });
            QTest::newRow("Heroic game on Proton that never ran: no pfx, no plain Wine on its folder")
                << neverRan + trainer + Tree{folder("Games/Heroic/Prefixes/default/Quail Game")}
                << quail << "" << trainerExe << automatic << QStringList()
                << QStringLiteral("The prefix ") + quailData
                       + QStringLiteral("/pfx of \"Quail Game\" does not exist. Start \"Quail Game\" "
                                        "once from its launcher so that it makes the prefix, or "
                                        "choose another under Launch Settings, then launch again.")
                << QStringList();
        }
        // Root reads a file whatever its permissions; a read error it cannot
        // get past stands for them (test_heroic has the permissions).
        Tree unreadable = heroicProtonGame();
        // Removing the GamesConfig entries makes room for Quail.json as a link to /proc/self/mem.
        // Reading that file from its start fails with EIO, the "Input/output error" quoted in the
        // expected refusal.
        unreadable.removeIf(
            [](const QString &line) { return LauncherTree::pathOf(line).contains(QLatin1String("GamesConfig")); });
        QTest::newRow("Heroic game whose settings cannot be read: refused, naming the file")
            << unreadable + trainer
                   + Tree{linkTo(".config/heroic/GamesConfig/Quail.json", "/proc/self/mem")}
            << quail << "" << trainerExe << automatic << QStringList()
            << QStringLiteral("Heroic's file @/.config/heroic/GamesConfig/Quail.json cannot be read "
                              "(Input/output error), so it is not known how \"Quail Game\" starts. "
                              "Make it readable (for example with chmod u+r), then launch again.")
            << QStringList();
    }

    // checkLaunch reads the current row's data, so this one slot runs every row of launch_data.
    void launch() { checkLaunch(); }
};

// QTEST_GUILESS_MAIN builds main around a QCoreApplication, so no display is needed; the moc
// include after it is required because the Q_OBJECT class is declared in this .cpp.
QTEST_GUILESS_MAIN(TestRunnersHeroic)
#include "test_runners_heroic.moc"
