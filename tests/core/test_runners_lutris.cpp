// How a Lutris game and its trainer start: the game by Lutris, the
// trainer in its prefix with its Wine or Proton build, from small Lutris
// trees under a temporary home and stand-ins for lutris, umu-run and wine.

#include "support/RunnerTable.h"

#include <QtTest/QtTest>

using namespace RunnerTable;

namespace {

// A game as a Lutris installer leaves it: its YAML holding kInstalledWitcher, the program under
// drive_c, and the lutris-7.2-x86_64 Wine build. The user.reg makes Games/the-witcher the prefix
// the rows expect. There is no database; rows that want one add it.
Tree lutrisInstalledGame()
{
    return {
        file(".config/lutris/games/the-witcher-enhanced-edition-gog-1700000001.yml", kInstalledWitcher),
        windowsProgram("Games/the-witcher/drive_c/GOG Games/The Witcher/System/witcher.exe"),
        file("Games/the-witcher/user.reg", "WINE REGISTRY Version 2\n"),
        standIn(".local/share/lutris/runners/wine/lutris-7.2-x86_64/bin/wine"),
    };
}

// Lutris' database listing `games`, as Lutris writes it.
QString lutrisDatabase(const QList<LutrisGameRow> &games)
{
    // The path is fixed at Lutris' own pga.db, so the rows only list the games.
    return lutrisDatabaseAt(".local/share/lutris/pga.db", games);
}

// The defaults describe the first install, and the two-installs row passes the second install's
// folder and YAML name. Listed first and second in a database, they are expected to start as
// rungameid/1 and rungameid/2.
LutrisGameRow installedWitcherRow(const char *folder = "@/Games/the-witcher",
                                  const char *configpath = "the-witcher-enhanced-edition-gog-1700000001")
{
    return {"The Witcher: Enhanced Edition", "the-witcher-enhanced-edition", "the-witcher-enhanced-edition-gog",
            "wine", folder, configpath, 1, "gog", "1207658924"};
}

// Lutris itself, installed as Debian's package puts it; its version tells
// which build a game without one runs with.
QString installedLutris(const char *version)
{
    // Writes only a docstring and the version line. installedLutris("0.5.22") yields __version__ =
    // "0.5.22", which the unversioned rows change to change the build that is picked.
    return file("system/usr/lib/python3/dist-packages/lutris/__init__.py",
                QByteArray("\"\"\"Main Lutris package\"\"\"\n\n__version__ = \"") + version + "\"\n");
}

// A game a user added to Lutris by hand: its program and a Wine build,
// no prefix.
Tree lutrisManualGame(const char *program)
{
    // For "Games/loose/Loose.exe" the YAML reads game: exe: @/Games/loose/Loose.exe with wine
    // version lutris-7.2-x86_64 and no prefix key. Its database row leaves the installer slug and
    // the folder empty and ends after the YAML name.
    return {
        file(".config/lutris/games/manual-1700000004.yml",
             QByteArray(QByteArray("game:\n  exe: @/") + program + "\nwine:\n  version: lutris-7.2-x86_64\n")
                 .constData()),
        windowsProgram(program),
        standIn(".local/share/lutris/runners/wine/lutris-7.2-x86_64/bin/wine"),
        lutrisDatabase({{"Manual", "manual", "", "wine", "", "manual-1700000004"}}),
    };
}

// A game whose configuration names no Wine version.
Tree lutrisUnversionedGame()
{
    // The YAML names a program and a prefix but has no wine section, and no Wine build is in this
    // tree. The build used therefore comes only from what each row adds: installedLutris and
    // builds under Lutris' runners or Steam's folders.
    return {
        file(".config/lutris/games/unversioned-1700000007.yml",
             "game:\n  exe: @/Games/unversioned/u.exe\n  prefix: @/Games/unversioned/pfx\nsystem: {}\n"),
        windowsProgram("Games/unversioned/u.exe"),
        folder("Games/unversioned/pfx/drive_c"),
        lutrisDatabase({{"Unversioned", "unversioned", "unversioned-wine", "wine", "@/Games/unversioned",
                         "unversioned-1700000007"}}),
    };
}

} // namespace

// QtTest calls init and cleanup around every row of launch_data, so each row runs inside its own
// setUp and tearDown.
class TestRunnersLutris : public QObject, public Home {
    Q_OBJECT

private slots:
    void initTestCase() { setUpCase(); }
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    void launch_data()
    {
        addLaunchColumns();

        // Shared by the rows built on lutrisGame, whose expected lines put the game's folder at
        // @/Games/witcher and its prefix at @/Games/witcher/pfx.
        const QString witcher = QStringLiteral("@/Games/witcher/witcher.exe");

        // With no database the game is started by its slug, lutris:rungame/the-witcher, from its
        // own folder. The trainer runs with the lutris-7.2-x86_64 Wine in @/Games/witcher/pfx.
        QTest::newRow("Lutris game: Lutris starts it, the trainer runs in its prefix with its Wine")
            << lutrisGame() + trainer
                   + Tree{standIn(".local/share/lutris/runners/wine/lutris-7.2-x86_64/bin/wine"),
                          standIn("bin/lutris")}
            << witcher << "" << trainerExe << automatic
            << QStringList{QStringLiteral("bin/lutris [lutris:rungame/the-witcher] | cwd=@/Games/witcher"),
                           QStringLiteral(".local/share/lutris/runners/wine/lutris-7.2-x86_64/bin/wine "
                                          "[@/Trainers/trainer.exe] | cwd=@/Trainers | "
                                          "WINEPREFIX=@/Games/witcher/pfx")}
            << QString()
            << QStringList{QStringLiteral("Lutris game \"the-witcher\": started by Lutris"),
                           QStringLiteral("in the prefix @/Games/witcher/pfx with lutris-7.2-x86_64")};
        // With -skipmovie the lutris program is not used at all. The same Wine build first runs
        // witcher.exe with the switch in the prefix, then the trainer.
        QTest::newRow("Lutris game with a switch: started as Lutris would, with it")
            << lutrisGame() + trainer
                   + Tree{standIn(".local/share/lutris/runners/wine/lutris-7.2-x86_64/bin/wine"),
                          standIn("bin/lutris")}
            << witcher << "-skipmovie" << trainerExe << automatic
            << QStringList{QStringLiteral(".local/share/lutris/runners/wine/lutris-7.2-x86_64/bin/wine "
                                          "[@/Games/witcher/witcher.exe] [-skipmovie] | cwd=@/Games/witcher | "
                                          "WINEPREFIX=@/Games/witcher/pfx"),
                           QStringLiteral(".local/share/lutris/runners/wine/lutris-7.2-x86_64/bin/wine "
                                          "[@/Trainers/trainer.exe] | cwd=@/Trainers | "
                                          "WINEPREFIX=@/Games/witcher/pfx")}
            << QString() << QStringList();
        // No Wine build is in the tree, so nothing starts. The refusal names the build and the
        // full path of its wine program.
        QTest::newRow("Lutris game whose Wine build is gone")
            << lutrisGame() + trainer + Tree{standIn("bin/lutris")} << witcher << "" << trainerExe
            << automatic << QStringList()
            << "The Wine build \"lutris-7.2-x86_64\" for \"the-witcher\" is missing "
               "(@/.local/share/lutris/runners/wine/lutris-7.2-x86_64/bin/wine). Install it again, "
               "or choose another under Launch Settings, then launch again."
            << QStringList();
        // For a Proton build, umu-run runs the trainer. WINEPREFIX points at the pfx folder
        // itself, and PROTONPATH at the build's folder, not at its proton script.
        QTest::newRow("Lutris game on a Proton build, through umu")
            << lutrisGame("GE-Proton8-26") + trainer
                   + Tree{standIn(".local/share/lutris/runners/wine/GE-Proton8-26/proton"),
                          standIn("bin/lutris"), standIn("bin/umu-run")}
            << witcher << "" << trainerExe << automatic
            << QStringList{QStringLiteral("bin/lutris [lutris:rungame/the-witcher] | cwd=@/Games/witcher"),
                           QStringLiteral("bin/umu-run [@/Trainers/trainer.exe] | cwd=@/Trainers | "
                                          "WINEPREFIX=@/Games/witcher/pfx | "
                                          "PROTONPATH=@/.local/share/lutris/runners/wine/GE-Proton8-26 | "
                                          "GAMEID=umu-default | PROTON_VERB=runinprefix")}
            << QString() << QStringList();
        // Without umu-run the trainer goes through files/bin/wine inside the Proton build, in the
        // same prefix.
        QTest::newRow("Lutris game on a Proton build, no umu: the build's own Wine")
            << lutrisGame("GE-Proton8-26") + trainer
                   + Tree{standIn(".local/share/lutris/runners/wine/GE-Proton8-26/proton"),
                          standIn(".local/share/lutris/runners/wine/GE-Proton8-26/files/bin/wine"),
                          standIn("bin/lutris")}
            << witcher << "" << trainerExe << automatic
            << QStringList{QStringLiteral("bin/lutris [lutris:rungame/the-witcher] | cwd=@/Games/witcher"),
                           QStringLiteral(".local/share/lutris/runners/wine/GE-Proton8-26/files/bin/wine "
                                          "[@/Trainers/trainer.exe] | cwd=@/Trainers | "
                                          "WINEPREFIX=@/Games/witcher/pfx")}
            << QString() << QStringList();

        // With no database the game is started by the YAML's slug, the-witcher-enhanced-edition.
        // The prefix is the folder that holds user.reg and drive_c.
        QTest::newRow("Lutris game made by an installer, no database: still a Wine game")
            << lutrisInstalledGame() + trainer + Tree{standIn("bin/lutris")}
            << "@/Games/the-witcher/drive_c/GOG Games/The Witcher/System/witcher.exe" << ""
            << trainerExe << automatic
            << QStringList{QStringLiteral("bin/lutris [lutris:rungame/the-witcher-enhanced-edition] | "
                                          "cwd=@/Games/the-witcher/drive_c/GOG Games/The Witcher/System"),
                           QStringLiteral(".local/share/lutris/runners/wine/lutris-7.2-x86_64/bin/wine "
                                          "[@/Trainers/trainer.exe] | cwd=@/Trainers | "
                                          "WINEPREFIX=@/Games/the-witcher")}
            << QString() << QStringList();

        const QString witcherExe =
            QStringLiteral("@/Games/the-witcher/drive_c/GOG Games/The Witcher/System/witcher.exe");
        // Ends at WINEPREFIX= so that each row appends its own prefix.
        const QString lutrisTrainer =
            QStringLiteral(".local/share/lutris/runners/wine/lutris-7.2-x86_64/bin/wine "
                           "[@/Trainers/trainer.exe] | cwd=@/Trainers | WINEPREFIX=");
        // A database row makes the game start by its id, 1, and the description uses the
        // database's name rather than the slug.
        QTest::newRow("Lutris game in its database: started by its id, named as Lutris names it")
            << lutrisInstalledGame() + trainer + Tree{lutrisDatabase({installedWitcherRow()}), standIn("bin/lutris")}
            << witcherExe << "" << trainerExe << automatic
            << QStringList{QStringLiteral("bin/lutris [lutris:rungameid/1] | "
                                          "cwd=@/Games/the-witcher/drive_c/GOG Games/The Witcher/System"),
                           lutrisTrainer + "@/Games/the-witcher"}
            << QString()
            << QStringList{QStringLiteral("Lutris game \"The Witcher: Enhanced Edition\": started by Lutris"),
                           QStringLiteral("in the prefix @/Games/the-witcher with lutris-7.2-x86_64")};
        // replace changes every occurrence of the folder in the YAML, so the second install's
        // program and prefix both point at witcher-again. Launched by that program, the row
        // expects id 2 and WINEPREFIX=@/Games/witcher-again, not the first install's values.
        QTest::newRow("two installs of one Lutris game: the second by its own id, in its own prefix")
            << lutrisInstalledGame() + trainer
                   + Tree{file(".config/lutris/games/the-witcher-enhanced-edition-gog-1700000050.yml",
                               QByteArray(kInstalledWitcher)
                                   .replace("@/Games/the-witcher", "@/Games/witcher-again")
                                   .constData()),
                          windowsProgram("Games/witcher-again/drive_c/GOG Games/The Witcher/System/witcher.exe"),
                          folder("Games/witcher-again/drive_c"),
                          lutrisDatabase({installedWitcherRow(),
                                          installedWitcherRow("@/Games/witcher-again",
                                                              "the-witcher-enhanced-edition-gog-1700000050")}),
                          standIn("bin/lutris")}
            << "@/Games/witcher-again/drive_c/GOG Games/The Witcher/System/witcher.exe" << "" << trainerExe
            << automatic
            << QStringList{QStringLiteral("bin/lutris [lutris:rungameid/2] | "
                                          "cwd=@/Games/witcher-again/drive_c/GOG Games/The Witcher/System"),
                           lutrisTrainer + "@/Games/witcher-again"}
            << QString() << QStringList();
        // The database gives the runner as linux, although the YAML keeps a wine section and the
        // pfx folder exists. So the trainer runs with bin/wine from the PATH and no WINEPREFIX.
        QTest::newRow("Lutris game whose runner is Linux in its database: no prefix from its Wine section")
            << Tree{file(".config/lutris/games/shovel-knight-1700000003.yml",
                         "game:\n  exe: @/Games/shovel-knight/ShovelKnight\n  prefix: @/Games/shovel-knight/pfx\n"
                         "wine:\n  version: lutris-7.2-x86_64\n"),
                    standIn("Games/shovel-knight/ShovelKnight"), folder("Games/shovel-knight/pfx/drive_c"),
                    lutrisDatabase({{"Shovel Knight", "shovel-knight", "shovel-knight-linux", "linux",
                                     "@/Games/shovel-knight", "shovel-knight-1700000003"}}),
                    standIn("bin/lutris"), standIn("bin/wine")}
                   + trainer
            << "@/Games/shovel-knight/ShovelKnight" << "" << trainerExe << automatic
            << QStringList{QStringLiteral("bin/lutris [lutris:rungameid/1] | cwd=@/Games/shovel-knight"),
                           QStringLiteral("bin/wine [@/Trainers/trainer.exe] | cwd=@/Trainers")}
            << QString() << QStringList();
        // The YAML names no prefix and none sits near the program, but ~/.wine/drive_c exists. The
        // trainer runs in @/.wine, and the description says so and why.
        QTest::newRow("Lutris game with no prefix: the trainer in Wine's default, named so")
            << lutrisManualGame("Games/loose/Loose.exe") + trainer
                   + Tree{folder(".wine/drive_c"), standIn("bin/lutris")}
            << "@/Games/loose/Loose.exe" << "" << trainerExe << automatic
            << QStringList{QStringLiteral("bin/lutris [lutris:rungameid/1] | cwd=@/Games/loose"),
                           lutrisTrainer + "@/.wine"}
            << QString()
            << QStringList{QStringLiteral("Lutris game \"Manual\": started by Lutris"),
                           QStringLiteral("in Wine's default prefix @/.wine with lutris-7.2-x86_64 (the game's "
                                          "launcher names no prefix)")};
        // Games/manual/pfx, holding drive_c and user.reg, sits beside the program's bin folder.
        // The trainer uses it rather than Wine's default.
        QTest::newRow("Lutris game with no prefix: the one Lutris finds above its program")
            << lutrisManualGame("Games/manual/bin/Game.exe") + trainer
                   + Tree{folder("Games/manual/pfx/drive_c"), file("Games/manual/pfx/user.reg"),
                          standIn("bin/lutris")}
            << "@/Games/manual/bin/Game.exe" << "" << trainerExe << automatic
            << QStringList{QStringLiteral("bin/lutris [lutris:rungameid/1] | cwd=@/Games/manual/bin"),
                           lutrisTrainer + "@/Games/manual/pfx"}
            << QString() << QStringList();
        // Lutris 0.5.12: of the two runner builds, wine-ge-8-26-x86_64 is chosen over
        // lutris-7.2-x86_64. The GE-Proton9-20 in Steam's folder and umu-run are left unused.
        QTest::newRow("Lutris 0.5.12, game without a version: its newest build of its own")
            << lutrisUnversionedGame() + trainer
                   + Tree{installedLutris("0.5.12"), standIn(".local/share/lutris/runners/wine/lutris-7.2-x86_64/bin/wine"),
                          standIn(".local/share/lutris/runners/wine/wine-ge-8-26-x86_64/bin/wine"),
                          standIn(".local/share/Steam/compatibilitytools.d/GE-Proton9-20/proton"),
                          standIn("bin/lutris"), standIn("bin/umu-run")}
            << "@/Games/unversioned/u.exe" << "" << trainerExe << automatic
            << QStringList{QStringLiteral("bin/lutris [lutris:rungameid/1] | cwd=@/Games/unversioned"),
                           QStringLiteral(".local/share/lutris/runners/wine/wine-ge-8-26-x86_64/bin/wine "
                                          "[@/Trainers/trainer.exe] | cwd=@/Trainers | "
                                          "WINEPREFIX=@/Games/unversioned/pfx")}
            << QString() << QStringList();
        // Lutris 0.5.22: GE-Proton9-20 is expected over GE-Proton9-4, which needs a comparison by
        // number, since as plain text "9-4" sorts after "9-20". The trainer goes through umu-run,
        // and the wine-ge runner build is left unused.
        QTest::newRow("Lutris 0.5.22, game without a version: umu's newest GE-Proton")
            << lutrisUnversionedGame() + trainer
                   + Tree{installedLutris("0.5.22"), standIn(".local/share/lutris/runners/wine/wine-ge-8-26-x86_64/bin/wine"),
                          standIn(".local/share/Steam/compatibilitytools.d/GE-Proton9-4/proton"),
                          standIn(".local/share/Steam/compatibilitytools.d/GE-Proton9-20/proton"),
                          standIn("bin/lutris"), standIn("bin/umu-run")}
            << "@/Games/unversioned/u.exe" << "" << trainerExe << automatic
            << QStringList{QStringLiteral("bin/lutris [lutris:rungameid/1] | cwd=@/Games/unversioned"),
                           QStringLiteral("bin/umu-run [@/Trainers/trainer.exe] | cwd=@/Trainers | "
                                          "WINEPREFIX=@/Games/unversioned/pfx | "
                                          "PROTONPATH=@/.local/share/Steam/compatibilitytools.d/GE-Proton9-20 | "
                                          "GAMEID=umu-default | PROTON_VERB=runinprefix")}
            << QString()
            << QStringList{QStringLiteral("Lutris game \"Unversioned\": started by Lutris"),
                           QStringLiteral("in the prefix @/Games/unversioned/pfx with GE-Proton9-20")};
        // Proton-tkg-9 exists only in ~/.steam/root/compatibilitytools.d, and umu-run still gets
        // PROTONPATH there.
        QTest::newRow("Lutris game on a Proton build in ~/.steam/root/compatibilitytools.d")
            << lutrisGame("Proton-tkg-9") + trainer
                   + Tree{installedLutris("0.5.19"), standIn(".steam/root/compatibilitytools.d/Proton-tkg-9/proton"),
                          standIn("bin/lutris"), standIn("bin/umu-run")}
            << witcher << "" << trainerExe << automatic
            << QStringList{QStringLiteral("bin/lutris [lutris:rungame/the-witcher] | cwd=@/Games/witcher"),
                           QStringLiteral("bin/umu-run [@/Trainers/trainer.exe] | cwd=@/Trainers | "
                                          "WINEPREFIX=@/Games/witcher/pfx | "
                                          "PROTONPATH=@/.steam/root/compatibilitytools.d/Proton-tkg-9 | "
                                          "GAMEID=umu-default | PROTON_VERB=runinprefix")}
            << QString() << QStringList();
        // Version 0.5.22 with umu-run but no GE-Proton anywhere: nothing starts, and the refusal
        // asks for one start from Lutris first.
        QTest::newRow("Lutris 0.5.22, no GE-Proton fetched yet: refused")
            << lutrisUnversionedGame() + trainer + Tree{installedLutris("0.5.22"), standIn("bin/lutris"), standIn("bin/umu-run")}
            << "@/Games/unversioned/u.exe" << "" << trainerExe << automatic << QStringList()
            << "Lutris runs \"Unversioned\" with the newest GE-Proton, which umu fetches when the game first "
               "starts and which is not there yet. Start \"Unversioned\" once from Lutris, then launch again."
            << QStringList();
        // pga.db is made a folder, so reading it fails with EISDIR, shown as "Is a directory".
        // Instead of falling back to the slug as the no-database row does, the launch is refused
        // with the file and the game named.
        QTest::newRow("Lutris' database cannot be read: refused, naming it")
            << lutrisInstalledGame() + trainer + Tree{folder(".local/share/lutris/pga.db"), standIn("bin/lutris")}
            << witcherExe << "" << trainerExe << automatic << QStringList()
            << "Lutris' file @/.local/share/lutris/pga.db cannot be read (Is a directory), so how Lutris runs "
               "\"The Witcher: Enhanced Edition\" is not known. Make the file readable, then launch again."
            << QStringList();
    }

    // checkLaunch reads the current row's data, so this one slot runs every row above.
    void launch() { checkLaunch(); }
};

// The moc include after the macro is required because the Q_OBJECT class is declared in this .cpp.
QTEST_GUILESS_MAIN(TestRunnersLutris)
#include "test_runners_lutris.moc"
