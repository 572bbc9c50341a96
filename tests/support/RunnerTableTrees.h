#pragma once

// Small Steam, Lutris and Heroic trees as each launcher writes its files,
// for the runner tests: LauncherTree's lines, written under a temporary
// home by RunnerTable::Home ("@" is the home in contents).

#include "runners/Runner.h"
#include "support/LauncherTree.h"
#include "support/LutrisDatabase.h"
#include "support/LutrisFiles.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace RunnerTable {

using LauncherTree::Tree;

// A file holding `contents`, byte for byte but "@" for the home.
inline QString file(const char *path, const QByteArray &contents)
{
    return QString::fromUtf8(path) + QLatin1String(":: ") + QString::fromLatin1(contents);
}
inline QString file(const char *path, const char *contents = "")
{
    return file(path, QByteArray(contents));
}
// A stand-in program that records each of its starts.
inline QString standIn(const char *path)
{
    return QString::fromUtf8(path) + QLatin1String(" *");
}
inline QString folder(const char *path)
{
    return QString::fromUtf8(path) + u'/';
}
// A file that exists and fails to read.
inline QString unreadable(const char *path)
{
    return QString::fromUtf8(path) + QLatin1String(" !");
}

// A Proton build's "proton" script: a stand-in that carries the lines of
// the real script that tell its version apart. Every build sets esync,
// fsync and large addresses for its games; only 6.3-4 and later know the
// verb that joins a running prefix.
inline QString proton(const char *path, bool joinVerb = true)
{
    QString lines = QStringLiteral("    if sys.argv[1] == \"run\":\n"
                                   "    elif sys.argv[1] == \"waitforexitandrun\":\n");
    if (joinVerb)
        lines += QLatin1String("    elif sys.argv[1] == \"runinprefix\":\n");
    lines += QLatin1String("            self.env[\"WINEESYNC\"] = \"1\"\n"
                           "            self.env[\"WINEFSYNC\"] = \"1\"\n"
                           "            self.env[\"WINE_LARGE_ADDRESS_AWARE\"] = \"1\"\n");
    return standIn(path) + u' ' + lines;
}
// A Windows program: what Wine and Proton are for.
inline QString windowsProgram(const char *path)
{
    return file(path, "MZ\x90\0 not really a program");
}
// One whose headers say what it runs on, as a linker writes them: its
// bytes as they are.
inline QString windowsProgram(const char *path, const QByteArray &image)
{
    return QString::fromUtf8(path) + QLatin1String("::: ") + QString::fromLatin1(image);
}
// A symbolic link; a relative target is below the home.
inline QString linkTo(const char *path, const char *target)
{
    return QString::fromUtf8(path) + QLatin1String(" -> ") + QString::fromUtf8(target);
}

// Lutris' database, pga.db at `path`, listing `games`. It is written with
// QtSql, which most users of LauncherTree do not link, so LauncherTree has
// no line for it: RunnerTable::Home writes this line itself,
// "<path> [lutris games]" and then a game a line, its fields
// tab-separated in LutrisGameRow's order, and hands LauncherTree the rest.
inline const QString kLutrisGames = QStringLiteral(" [lutris games]");
inline QString lutrisDatabaseAt(const char *path, const QList<LutrisGameRow> &games)
{
    QString line = QString::fromUtf8(path) + kLutrisGames;
    for (const LutrisGameRow &game : games)
        line += u'\n'
                + QStringList{game.name, game.slug, game.installerSlug, game.runner, game.directory,
                              game.configpath, QString::number(game.installed), game.service, game.serviceId}
                      .join(u'\t');
    return line;
}
// The path and games of such a line; none for any other line.
inline std::optional<std::pair<QString, QList<LutrisGameRow>>> lutrisDatabaseOf(const QString &line)
{
    QStringList lines = line.split(u'\n');
    if (!lines.first().endsWith(kLutrisGames) || !LauncherTree::parse(lines.first()).kind.isEmpty())
        return std::nullopt;
    const QString path = lines.takeFirst().chopped(kLutrisGames.size());
    QList<LutrisGameRow> games;
    for (const QString &text : lines) {
        const QStringList f = text.split(u'\t');
        if (f.size() != 9)
            return std::nullopt;
        games << LutrisGameRow{f[0], f[1], f[2], f[3], f[4], f[5], f[6].toInt(), f[7], f[8]};
    }
    return std::pair{path, games};
}

const char *const kSteam = ".local/share/Steam";

// Steam's and Proton's files as they write them ("@" in contents is the
// home).

// An appmanifest; StateFlags 4 is "fully installed", 1 "uninstalled".
inline QByteArray appManifest(const char *appId, const char *name, const char *installDir,
                       int stateFlags = 4)
{
    return QByteArray("\"AppState\"\n{\n\t\"appid\"\t\t\"") + appId
           + "\"\n\t\"universe\"\t\t\"1\"\n\t\"LauncherPath\"\t\t\"@/.local/share/Steam/ubuntu12_32/steam\"\n"
             "\t\"name\"\t\t\"" + name + "\"\n\t\"StateFlags\"\t\t\"" + QByteArray::number(stateFlags)
           + "\"\n\t\"installdir\"\t\t\"" + installDir
           + "\"\n\t\"LastUpdated\"\t\t\"1700000000\"\n\t\"SizeOnDisk\"\t\t\"12345678\"\n"
             "\t\"buildid\"\t\t\"12345678\"\n\t\"InstalledDepots\"\n\t{\n\t\t\"621\"\n\t\t{\n"
             "\t\t\t\"manifest\"\t\t\"1234567890123456789\"\n\t\t\t\"size\"\t\t\"12345678\"\n\t\t}\n\t}\n"
             "\t\"UserConfig\"\n\t{\n\t\t\"language\"\t\t\"english\"\n\t}\n}\n";
}

// config/config.vdf with the compatibility tool chosen per game ("<appid>=<tool>";
// "0" is the tool for all other titles) among a few other settings.
inline QByteArray steamConfig(const QStringList &choices)
{
    QByteArray out = "\"InstallConfigStore\"\n{\n\t\"Software\"\n\t{\n\t\t\"Valve\"\n\t\t{\n\t\t\t\"Steam\"\n\t\t\t{\n"
                     "\t\t\t\t\"AutoUpdateWindowEnabled\"\t\t\"0\"\n\t\t\t\t\"CompatToolMapping\"\n\t\t\t\t{\n";
    for (const QString &choice : choices) {
        const QByteArray appId = choice.section(u'=', 0, 0).toUtf8();
        out += "\t\t\t\t\t\"" + appId + "\"\n\t\t\t\t\t{\n\t\t\t\t\t\t\"name\"\t\t\""
               + choice.section(u'=', 1).toUtf8() + "\"\n\t\t\t\t\t\t\"config\"\t\t\"\"\n"
               "\t\t\t\t\t\t\"priority\"\t\t\"" + (appId == "0" ? "75" : "250") + "\"\n\t\t\t\t\t}\n";
    }
    out += "\t\t\t\t}\n\t\t\t\t\"ShaderCacheManager\"\n\t\t\t\t{\n\t\t\t\t\t\"HasCurrentBucket\"\t\t\"1\"\n"
           "\t\t\t\t}\n\t\t\t}\n\t\t}\n\t}\n}\n";
    return out;
}

inline Tree steamGame(const QStringList &choices = {QStringLiteral("620=proton_9")})
{
    return {
        file(".local/share/Steam/steamapps/appmanifest_620.acf",
             appManifest("620", "Portal 2", "Portal 2")),
        windowsProgram(".local/share/Steam/steamapps/common/Portal 2/portal2.exe"),
        file(".local/share/Steam/config/config.vdf", steamConfig(choices)),
    };
}

inline Tree protonNine()
{
    return {
        file(".local/share/Steam/steamapps/appmanifest_2805730.acf",
             appManifest("2805730", "Proton 9.0", "Proton 9.0")),
        proton(".local/share/Steam/steamapps/common/Proton 9.0/proton"),
    };
}

inline Tree steamPrefix()
{
    return {folder(".local/share/Steam/steamapps/compatdata/620/pfx/drive_c")};
}

inline Tree lutrisGame(const char *version = "lutris-7.2-x86_64")
{
    return {
        file(".config/lutris/games/the-witcher-1700000001.yml",
             QByteArray(QByteArray("game:\n  exe: @/Games/witcher/witcher.exe\n"
                                   "  prefix: @/Games/witcher/pfx\nwine:\n  version: ")
                        + version + "\n")
                 .constData()),
        windowsProgram("Games/witcher/witcher.exe"),
        folder("Games/witcher/pfx/drive_c"),
    };
}

// legendary's list of installed games, one game as legendary writes it
// (legendary/models/game.py, InstalledGame). (No two slashes in a row in
// the source: moc would take them for a comment.)
const char *const kLegendaryInstalled = R"({
    "Quail": {
        "app_name": "Quail",
        "base_urls": ["https:/)" "/epicgames-download1.akamaized.net/Builds/Org/o-quail/default" R"("],
        "can_run_offline": true,
        "egl_guid": "",
        "executable": "quail.exe",
        "install_path": "@/Games/Heroic/Quail",
        "install_size": 1073741824,
        "install_tags": [],
        "is_dlc": false,
        "launch_parameters": "",
        "manifest_path": null,
        "needs_verification": false,
        "platform": "Windows",
        "prereq_info": null,
        "requires_ot": false,
        "save_path": null,
        "title": "Quail Game",
        "uninstaller": null,
        "version": "1.0.2"
    }
})";

// A game's settings as Heroic writes GamesConfig/<app>.json: the game's
// settings under its app name, `wineVersion` as Heroic lists builds
// (src/backend/utils/compatibility_layers.ts: a Wine build with its lib
// folders and wineserver, a Proton build by its "proton" script).
inline QByteArray heroicSettings(const char *prefix, const char *build, bool umuDisabled = false)
{
    return QByteArray(R"({
    "Quail": {
        "autoInstallDxvk": true,
        "autoInstallDxvkNvapi": false,
        "autoInstallVkd3d": true,
        "battlEyeRuntime": true,
        "disableUMU": )") + (umuDisabled ? "true" : "false") + R"(,
        "eacRuntime": true,
        "enableEsync": true,
        "enableFsync": true,
        "enviromentOptions": [],
        "language": "",
        "nvidiaPrime": false,
        "preferSystemLibs": false,
        "showFps": false,
        "useGameMode": false,
        "winePrefix": ")" + prefix + R"(",
        "wineVersion": )" + build + R"(,
        "wrapperOptions": []
    },
    "version": "v0",
    "explicit": true
})";
}

const char *const kHeroicWineGE =
    R"({"bin": "@/.config/heroic/tools/wine/Wine-GE-8/bin/wine", "name": "Wine-GE-8", "type": "wine",
        "lib": "@/.config/heroic/tools/wine/Wine-GE-8/lib64", "lib32": "@/.config/heroic/tools/wine/Wine-GE-8/lib",
        "wineserver": "@/.config/heroic/tools/wine/Wine-GE-8/bin/wineserver"})";
const char *const kHeroicProtonGE =
    R"({"bin": "@/.config/heroic/tools/proton/GE-Proton9-1/proton", "name": "GE-Proton9-1", "type": "proton"})";

inline Tree heroicGame()
{
    return {
        file(".config/heroic/legendaryConfig/legendary/installed.json", kLegendaryInstalled),
        file(".config/heroic/GamesConfig/Quail.json",
             heroicSettings("@/Games/Heroic/Prefixes/Quail", kHeroicWineGE).constData()),
        windowsProgram("Games/Heroic/Quail/quail.exe"),
        folder("Games/Heroic/Prefixes/Quail/drive_c"),
        standIn(".config/heroic/tools/wine/Wine-GE-8/bin/wine"),
    };
}

// A Heroic game on a Proton build that has run once: Proton made its
// prefix in pfx/ of the game's winePrefix.
inline Tree heroicProtonGame(bool umuDisabled = false)
{
    return {
        file(".config/heroic/legendaryConfig/legendary/installed.json", kLegendaryInstalled),
        file(".config/heroic/GamesConfig/Quail.json",
             heroicSettings("@/Games/Heroic/Prefixes/default/Quail Game", kHeroicProtonGE,
                            umuDisabled)
                 .constData()),
        windowsProgram("Games/Heroic/Quail/quail.exe"),
        folder("Games/Heroic/Prefixes/default/Quail Game/pfx/drive_c"),
        file("Games/Heroic/Prefixes/default/Quail Game/version", "9.0-203\n"),
        proton(".config/heroic/tools/proton/GE-Proton9-1/proton"),
        standIn(".config/heroic/tools/proton/GE-Proton9-1/files/bin/wine"),
        standIn("bin/heroic"),
    };
}

inline Runner::Choice choice(Runner::Method method, const char *program = "", const char *prefix = "",
                      const char *appId = "")
{
    return {method, QString::fromUtf8(program), QString::fromUtf8(prefix),
            QString::fromUtf8(appId)};
}

// What the launch tables share: the trainer beside each game, the launch
// settings left as they come, the programs of steamGame() and heroicGame(),
// and how the trainer of steamGame() starts with protonNine() in
// steamPrefix().
inline const Tree trainer{windowsProgram("Trainers/trainer.exe")};
inline const QString trainerExe = QStringLiteral("@/Trainers/trainer.exe");
inline const Runner::Settings automatic{};
inline const QString portal = QStringLiteral("@/.local/share/Steam/steamapps/common/Portal 2/portal2.exe");
inline const QString quail = QStringLiteral("@/Games/Heroic/Quail/quail.exe");
inline const QString protonTrainer =
    QStringLiteral(".local/share/Steam/steamapps/common/Proton 9.0/proton [runinprefix] "
                   "[@/Trainers/trainer.exe] | cwd=@/Trainers | "
                   "STEAM_COMPAT_DATA_PATH=@/.local/share/Steam/steamapps/compatdata/620 | "
                   "STEAM_COMPAT_CLIENT_INSTALL_PATH=@/.local/share/Steam");

// What a Heroic game on Proton notes when Heroic starts it, and its
// trainer through the build's "proton" script in the game's prefix.
inline const QString heroicGameRun =
    QStringLiteral("bin/heroic [heroic://launch/Quail] [--no-gui] | cwd=@/Games/Heroic/Quail");
inline const QString quailData = QStringLiteral("@/Games/Heroic/Prefixes/default/Quail Game");
inline const QString heroicProtonTrainer =
    QStringLiteral(".config/heroic/tools/proton/GE-Proton9-1/proton [runinprefix] "
                   "[@/Trainers/trainer.exe] | cwd=@/Trainers | STEAM_COMPAT_DATA_PATH=")
    + quailData + QStringLiteral(" | STEAM_COMPAT_CLIENT_INSTALL_PATH=@/.steam/steam");

} // namespace RunnerTable
