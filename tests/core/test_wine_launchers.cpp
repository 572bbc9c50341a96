// A launcher's game and its trainer under the real Wine, through the
// launch command: a Steam game whose Proton build is a stand-in running
// Debian's Wine, started by a stand-in Steam; a Lutris game as Lutris's
// installer writes it, started by a stand-in Lutris.
// The prefix, the probe and the stand-ins: support/WineTestPrefix.h.

#include "document/SFile.h"
#include "support/DocumentFields.h"
#include "support/StandIn.h"
#include "support/WineTestPrefix.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest/QtTest>

using namespace WineTest;

class TestWineLaunchers : public QObject, private WinePrefix {
    Q_OBJECT

private slots:
    void initTestCase() { makePrefix(); }

    void cleanupTestCase() { endPrefix(); }

    // A Steam game on a Proton build: Steam starts it with
    // "<proton> waitforexitandrun <game>" and its compatibility data; the
    // trainer joins through the plan, "<proton> runinprefix <trainer>".
    // The build here is a stand-in that gives Proton's verbs their meaning
    // with Debian's Wine: waitforexitandrun sets the prefix up (wineboot
    // when there is none) and waits for what still runs in it, runinprefix
    // runs in it as it is.
    void steamGameAndTrainerMeet()
    {
        clearRecords();
        const QString steam = m_home + QStringLiteral("/.local/share/Steam");
        const QString compatData = steam + QStringLiteral("/steamapps/compatdata/480");
        const QString tool = steam + QStringLiteral("/compatibilitytools.d/Probe-Proton");
        const QString gameFolder = steam + QStringLiteral("/steamapps/common/Probe Game");
        const QString game = gameFolder + QStringLiteral("/game.exe");
        QVERIFY(copyProbe(m_probe, game));
        QVERIFY(copyPrefix(compatData + QStringLiteral("/pfx")));

        QVERIFY(writeSteamFiles(steam));
        const QString standIns = freshStandInRecords();
        QVERIFY(!standIns.isEmpty());
        QVERIFY(writeProbeProton(tool, compatData, standIns));
        // Steam starts a game in its folder, through its compatibility tool.
        QVERIFY(writeFile(at(QStringLiteral("bin/steam")),
                          "#!/bin/sh\n"
                          "[ \"$1\" = -applaunch ] && [ \"$2\" = 480 ] || exit 1\n"
                          "shift 2\n"
                          "cd " + quoted(gameFolder) + " || exit 1\n"
                          "export STEAM_COMPAT_DATA_PATH=" + quoted(compatData) + "\n"
                          "export STEAM_COMPAT_CLIENT_INSTALL_PATH=" + quoted(steam) + "\n"
                          "export SteamAppId=480 SteamGameId=480\n"
                          "exec " + quoted(tool + QStringLiteral("/proton")) + " waitforexitandrun "
                              + quoted(game) + " \"$@\"\n",
                          true));

        const QString trainer = at(QStringLiteral("Steam trainer/trainer.exe"));
        QVERIFY(QFileInfo::exists(trainer) || copyProbe(m_probe, trainer));
        const QString file = saveLaunch(QStringLiteral("Steam Game"), game, trainer);
        QVERIFY(!file.isEmpty());
        const CommandRun run = launchCommand(file);
        QVERIFY2(run.finished && run.exitCode == 0, qPrintable(run.err));
        checkTrainerChangedGame(compatData + QStringLiteral("/pfx"));
        // Each start of the build: its verb and the compatibility data it ran in.
        QStringList verbs;
        for (const StandIn::Start &start : StandIn::starts(standIns, QStringLiteral("proton")))
            verbs << start.arguments.value(0) + u' ' + start.environment.value(QStringLiteral("STEAM_COMPAT_DATA_PATH"));
        QCOMPARE(verbs, (QStringList{QStringLiteral("waitforexitandrun ") + compatData,
                                     QStringLiteral("runinprefix ") + compatData}));
    }

    // A game a Lutris installer set up: its configuration as Lutris writes
    // it (lutris/installer/installer.py, get_game_config: the installer's
    // game, system and runner maps, the whole script and its variables,
    // sorted by PyYAML) and its row in pga.db (lutris/database/schema.py).
    // Lutris starts it as its Wine runner does (lutris/runners/wine.py,
    // play: the configured Wine, "system" being the one on the PATH, in
    // the game's prefix, from the program's folder), the trainer through
    // the plan.
    void lutrisInstalledGameAndTrainerMeet()
    {
        clearRecords();
        const QString gameDir = m_home + QStringLiteral("/Games/probe-game");
        const QString game = gameDir + QStringLiteral("/drive_c/Games/Probe Game/game.exe");
        QVERIFY(copyPrefix(gameDir));
        QVERIFY(copyProbe(m_probe, game));
        const QByteArray gameBytes = QFile::encodeName(game);
        const QByteArray dirBytes = QFile::encodeName(gameDir);
        QVERIFY(writeFile(m_home + QStringLiteral("/.config/lutris/games/probe-game-standard-1700000000.yml"),
                          "game:\n"
                          "  arch: win64\n"
                          "  exe: " + gameBytes + "\n"
                          "  prefix: " + dirBytes + "\n"
                          "game_slug: probe-game\n"
                          "name: Probe Game\n"
                          "requires: null\n"
                          "script:\n"
                          "  files:\n"
                          "  - setup: N/A:Select the setup file\n"
                          "  game:\n"
                          "    arch: win64\n"
                          "    exe: $GAMEDIR/drive_c/Games/Probe Game/game.exe\n"
                          "    prefix: $GAMEDIR\n"
                          "  installer:\n"
                          "  - task:\n"
                          "      arch: win64\n"
                          "      name: create_prefix\n"
                          "      prefix: $GAMEDIR\n"
                          "  - task:\n"
                          "      executable: setup\n"
                          "      name: wineexec\n"
                          "      prefix: $GAMEDIR\n"
                          "  system: {}\n"
                          "  wine:\n"
                          "    version: system\n"
                          "slug: probe-game-standard\n"
                          "system: {}\n"
                          "variables: {}\n"
                          "version: Standard\n"
                          "wine:\n"
                          "  version: system\n"
                          "year: 2024\n"));
        QVERIFY(writeLutrisDatabase(m_home + QStringLiteral("/.local/share/lutris/pga.db"), gameDir));
        // Lutris finds the game by its id (the form its own shortcuts use)
        // or by its slug, and runs it; for anything else it has no game
        // (lutris/gui/application.py, rungameid and rungame).
        const QString standIns = freshStandInRecords();
        QVERIFY(!standIns.isEmpty());
        QVERIFY(writeFile(at(QStringLiteral("bin/lutris")),
                          StandIn::script(standIns,
                          "case $1 in\n"
                          "lutris:rungameid/3|lutris:rungame/probe-game) ;;\n"
                          "*) echo \"No game found for $1\" >&2; exit 1 ;;\n"
                          "esac\n"
                          "cd " + quoted(QFileInfo(game).path()) + " || exit 1\n"
                          "export WINEPREFIX=" + quoted(gameDir) + " WINEARCH=win64\n"
                          "exec " + quoted(m_wine) + " " + quoted(game) + "\n"),
                          true));

        const QString trainer = at(QStringLiteral("Lutris trainer/trainer.exe"));
        QVERIFY(QFileInfo::exists(trainer) || copyProbe(m_probe, trainer));
        const QString file = saveLaunch(QStringLiteral("Lutris Game"), game, trainer);
        QVERIFY(!file.isEmpty());
        const CommandRun run = launchCommand(file);
        QVERIFY2(run.finished && run.exitCode == 0, qPrintable(run.err));
        checkTrainerChangedGame(gameDir);
        // Lutris was asked once, for the game by its id in pga.db.
        const QList<StandIn::Start> lutris = StandIn::starts(standIns, QStringLiteral("lutris"));
        QCOMPARE(lutris.size(), 1);
        QCOMPARE(lutris.first().arguments, QStringList{QStringLiteral("lutris:rungameid/3")});
    }

private:
    // Steam's files for the Probe Game (app 480) in `steam`, as Steam
    // writes them.
    static bool writeSteamFiles(const QString &steam)
    {
        return writeFile(steam + QStringLiteral("/steamapps/libraryfolders.vdf"),
                         "\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t" + quotedVdf(steam)
                             + "\n\t\t\"label\"\t\t\"\"\n\t\t\"contentid\"\t\t\"6017386412874563170\"\n"
                               "\t\t\"totalsize\"\t\t\"0\"\n\t\t\"apps\"\n\t\t{\n\t\t\t\"480\"\t\t"
                               "\"1048576\"\n\t\t}\n\t}\n}\n")
            && writeFile(steam + QStringLiteral("/steamapps/appmanifest_480.acf"),
                         "\"AppState\"\n{\n\t\"appid\"\t\t\"480\"\n\t\"universe\"\t\t\"1\"\n"
                         "\t\"name\"\t\t\"Probe Game\"\n\t\"StateFlags\"\t\t\"4\"\n"
                         "\t\"installdir\"\t\t\"Probe Game\"\n\t\"LastUpdated\"\t\t\"1700000000\"\n"
                         "\t\"SizeOnDisk\"\t\t\"1048576\"\n\t\"buildid\"\t\t\"1\"\n"
                         "\t\"UserConfig\"\n\t{\n\t\t\"language\"\t\t\"english\"\n\t}\n}\n")
            && writeFile(steam + QStringLiteral("/config/config.vdf"),
                         "\"InstallConfigStore\"\n{\n\t\"Software\"\n\t{\n\t\t\"Valve\"\n\t\t{\n"
                         "\t\t\t\"Steam\"\n\t\t\t{\n\t\t\t\t\"CompatToolMapping\"\n\t\t\t\t{\n"
                         "\t\t\t\t\t\"480\"\n\t\t\t\t\t{\n\t\t\t\t\t\t\"name\"\t\t\"Probe-Proton\"\n"
                         "\t\t\t\t\t\t\"config\"\t\t\"\"\n\t\t\t\t\t\t\"priority\"\t\t\"250\"\n"
                         "\t\t\t\t\t}\n\t\t\t\t}\n\t\t\t}\n\t\t}\n\t}\n}\n");
    }

    // The Probe-Proton build in `tool` as a custom Proton build ships it,
    // its compatibility data as Proton leaves it after a run (version,
    // config_info), and its "proton": a stand-in recording into `standIns`.
    bool writeProbeProton(const QString &tool, const QString &compatData, const QString &standIns)
    {
        const QByteArray wine = quoted(m_wine);
        return writeFile(tool + QStringLiteral("/compatibilitytool.vdf"),
                         "\"compatibilitytools\"\n{\n  \"compat_tools\"\n  {\n    \"Probe-Proton\"\n"
                         "    {\n      \"install_path\" \".\"\n      \"display_name\" \"Probe Proton\"\n"
                         "      \"from_oslist\"  \"windows\"\n      \"to_oslist\"    \"linux\"\n    }\n  }\n}\n")
            && writeFile(tool + QStringLiteral("/toolmanifest.vdf"),
                         "\"manifest\"\n{\n  \"version\" \"2\"\n  \"commandline\" \"/proton %verb%\"\n}\n")
            && writeFile(compatData + QStringLiteral("/version"), "9.0-203\n")
            && writeFile(compatData + QStringLiteral("/config_info"),
                         "9.0-203\n" + QFile::encodeName(tool) + "/files/share/fonts/\n"
                             + QFile::encodeName(tool) + "/files/lib/\n" + QFile::encodeName(tool)
                             + "/files/lib64/\n")
            && writeFile(tool + QStringLiteral("/proton"),
                         StandIn::script(standIns,
                                         "[ -n \"$STEAM_COMPAT_DATA_PATH\" ] || { echo 'No compat data path?' >&2; exit 1; }\n"
                                         "export WINEPREFIX=\"$STEAM_COMPAT_DATA_PATH/pfx\"\n"
                                         "verb=$1; shift\n"
                                         "case $verb in\n"
                                         "waitforexitandrun|run)\n"
                                         "  [ -f \"$WINEPREFIX/system.reg\" ] || " + wine + " wineboot --init || exit 1\n"
                                         "  [ \"$verb\" = run ] || " + quoted(m_wineserver) + " -w\n"
                                         "  exec " + wine + " \"$@\" ;;\n"
                                         "runinprefix) exec " + wine + " \"$@\" ;;\n"
                                         "*) echo 'Need a verb.' >&2; exit 1 ;;\n"
                                         "esac\n"),
                         true);
    }

    // A folder of their own for the stand-ins' records, beside the probe's.
    QString freshStandInRecords()
    {
        const QString records = m_records + QStringLiteral("/stand-ins");
        if (!QDir(records).removeRecursively() || !QDir().mkpath(records))
            return QString();
        return records;
    }
};

QTEST_GUILESS_MAIN(TestWineLaunchers)
#include "test_wine_launchers.moc"
