// How each program of a launch starts, where its game lives: small Steam,
// Lutris and Heroic trees under a temporary home, and stand-ins for steam,
// flatpak, lutris, heroic, umu-run, proton and wine that note what they
// were given (arguments, working folder, the variables that matter). The
// launch is the document's own, so the checks and refusals are the ones a
// user meets.

#include "document/SFile.h"
#include "runners/Lutris.h"
#include "support/LutrisDatabase.h"
#include "support/LutrisFiles.h"
#include "support/PEImage.h"
#include "platform/INIFile.h"
#include "support/ScriptedDialogs.h"
#include "support/StandIn.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest/QtTest>

namespace {

const int kStartTimeout = 60000; // a loaded machine may be slow to start a shell

// One file of a tree: "path" (below the home, "@" is the home in contents),
// its contents, whether it is a stand-in program (contents: lines the
// stand-in carries as comments), for a link what it points to, and whether
// its bytes are taken as they are (no "@" for the home).
struct Entry {
    // Relative to the home. A trailing / makes build() create a folder and nothing else.
    QString path;
    QByteArray contents;
    bool standIn = false;
    // When not empty, build() makes path a symbolic link to this target instead of writing a file.
    QString linkTo;
    // Set for bytes that must reach the disk untouched, such as a program image, where an @ byte
    // would otherwise become the home's path.
    bool raw = false;
    // When not empty, build() writes the Lutris database at path and ignores every other field.
    QList<LutrisGameRow> lutrisGames{}; // a Lutris database with these games
};
using Tree = QList<Entry>;

// Aggregate initialisation leaves the fields not named at their defaults: raw false and no
// database.
Entry file(const char *path, const char *contents = "")
{
    return {QString::fromUtf8(path), QByteArray(contents), false, {}};
}
Entry file(const char *path, const QByteArray &contents)
{
    return {QString::fromUtf8(path), contents, false, {}};
}
Entry standIn(const char *path)
{
    return {QString::fromUtf8(path), QByteArray(), true, {}};
}
// The trailing / is what marks the entry as a folder for build().
Entry folder(const char *path)
{
    return {QString::fromUtf8(path) + u'/', QByteArray(), false, {}};
}
// A file that exists and fails to read: reading the start of one's own
// memory file gives EIO, whoever runs the test.
Entry unreadable(const char *path)
{
    return {QString::fromUtf8(path), QByteArray(), false, QStringLiteral("/proc/self/mem")};
}

// A Proton build's "proton" script: a stand-in that carries the lines of
// the real script that tell its version apart. Every build sets esync,
// fsync and large addresses for its games; only 6.3-4 and later know the
// verb that joins a running prefix.
Entry proton(const char *path, bool joinVerb = true)
{
    // Every build gets the run and waitforexitandrun branches. joinVerb false leaves out
    // runinprefix, as the rows for 6.3-3 and older need.
    QByteArray lines = "    if sys.argv[1] == \"run\":\n"
                       "    elif sys.argv[1] == \"waitforexitandrun\":\n";
    if (joinVerb)
        lines += "    elif sys.argv[1] == \"runinprefix\":\n";
    lines += "            self.env[\"WINEESYNC\"] = \"1\"\n"
             "            self.env[\"WINEFSYNC\"] = \"1\"\n"
             "            self.env[\"WINE_LARGE_ADDRESS_AWARE\"] = \"1\"\n";
    // standIn is true, so build() writes these lines as comments of a recording script that also
    // sits at the proton path.
    return {QString::fromUtf8(path), lines, true, {}};
}
// A Windows program: what Wine and Proton are for.
Entry windowsProgram(const char *path)
{
    return file(path, "MZ\x90\0 not really a program");
}
// One whose headers say what it runs on, as a linker writes them.
Entry windowsProgram(const char *path, const QByteArray &image)
{
    // raw is true, so the image goes to disk byte for byte with no @ replaced.
    return {QString::fromUtf8(path), image, false, {}, true};
}
Entry linkTo(const char *path, const char *target)
{
    return {QString::fromUtf8(path), QByteArray(), false, QString::fromUtf8(target)};
}

const char *const kSteam = ".local/share/Steam";

// Steam's and Proton's files as they write them ("@" in contents is the
// home).

// An appmanifest; StateFlags 4 is "fully installed", 1 "uninstalled".
QByteArray appManifest(const char *appId, const char *name, const char *installDir,
                       int stateFlags = 4)
{
    // stateFlags goes in as a number. The LauncherPath holds @, which build() turns into the home
    // like any other @ in the file.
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
QByteArray steamConfig(const QStringList &choices)
{
    // Each "appid=tool" choice becomes one CompatToolMapping entry. For "620=proton_9" the key is
    // 620 and the name proton_9, since section(u'=', 1) keeps everything after the first =. The
    // entry for 0 gets priority 75 and every other entry 250.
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

// compatibilitytool.vdf as GE-Proton ships it in its folder.
QByteArray compatibilityTool(const char *internal, const char *display, const char *installPath = ".")
{
    // installPath stays "." for a tool in its own subfolder. The row with a manifest placed
    // directly in compatibilitytools.d passes an absolute path containing @.
    return QByteArray("\"compatibilitytools\"\n{\n  \"compat_tools\"\n  {\n    \"") + internal
           + "\" // Internal name of this tool\n    {\n"
             "      // Can register this tool with Steam in two ways:\n"
             "      //\n"
             "      // - The tool can be placed as a subdirectory in compatibilitytools.d, in which case this\n"
             "      //   should be '.'\n"
             "      //\n"
             "      // - This manifest can be placed directly in compatibilitytools.d, in which case this should\n"
             "      //   be the relative or absolute path to the tool's dist directory.\n"
             "      \"install_path\" \"" + installPath + "\"\n\n"
             "      // For this template, we're going to substitute the display_name key in here, e.g.:\n"
             "      \"display_name\" \"" + display + "\"\n\n"
             "      \"from_oslist\"  \"windows\"\n      \"to_oslist\"    \"linux\"\n    }\n  }\n}\n";
}

Tree geProton()
{
    return {file(".local/share/Steam/compatibilitytools.d/GE-Proton9-20/compatibilitytool.vdf",
                 compatibilityTool("GE-Proton9-20", "GE-Proton9-20")),
            proton(".local/share/Steam/compatibilitytools.d/GE-Proton9-20/proton")};
}

// compatdata/<appid>/config_info as Proton 9 writes it after a run with the
// build in `build` (below the home): its version, then its own folders.
QByteArray configInfo(const char *version, const char *build)
{
    // For build ".local/share/Steam/compatibilitytools.d/GE-Proton9-20", files is
    // "@/.local/share/Steam/compatibilitytools.d/GE-Proton9-20/files/". The next lines therefore
    // name its share/fonts/, lib/ and lib64/ folders, and build() turns @ into the home.
    const QByteArray files = QByteArray("@/") + build + "/files/";
    return QByteArray(version) + "\n" + files + "share/fonts/\n" + files + "lib/\n" + files
           + "lib64/\n@/.local/share/Steam/\n1700000000.0\n1700000000.0\n1700000000.0\n" + files
           + "share/default_pfx/\n1700000000.0\nFalse\nTrue\n\nTrue\nFalse";
}

// userdata/<user>/config/shortcuts.vdf, binary KeyValues byte by byte as
// the Steam client writes one non-Steam game: its id (a signed 32-bit
// number with the top bit set), name, quoted program and start folder, the
// flags, an empty tag list; then the ends of the entry, the list and the
// file.
QByteArray shortcutsVdf(qint32 appId, const QByteArray &name, const QByteArray &exe,
                        const QByteArray &startDir)
{
    // A string field: type byte 1, the key, a NUL, the value and another NUL.
    const auto text = [](const char *key, const QByteArray &value) -> QByteArray {
        return '\x01' + QByteArray(key) + '\0' + value + '\0';
    };
    // An integer field: type byte 2, the key and a NUL, then four bytes, lowest first.
    const auto number = [](const char *key, qint32 value) -> QByteArray {
        QByteArray out = '\x02' + QByteArray(key) + '\0';
        // The cast keeps the bit pattern: -1706287523 becomes 2588679773 (0x9A4C1E5D) and is
        // written 5D 1E 4C 9A.
        const quint32 bits = quint32(value);
        for (int i = 0; i < 4; ++i)
            out += char((bits >> (8 * i)) & 0xff);
        return out;
    };
    // Type byte 0 opens a map: first "shortcuts", then the entry "0" for the first game. The
    // explicit lengths 11 and 3 keep the NULs, where a plain C string would stop at the first one.
    QByteArray out = QByteArray("\0shortcuts\0", 11) + QByteArray("\0" "0" "\0", 3);
    // Each 08 byte closes one map. The first closes the empty tags map just opened; the other
    // three close what the existing comment lists.
    out += number("appid", appId) + text("AppName", name) + text("Exe", '"' + exe + '"')
           + text("StartDir", '"' + startDir + '"') + text("icon", "") + text("ShortcutPath", "")
           + text("LaunchOptions", "") + number("IsHidden", 0) + number("AllowDesktopConfig", 1)
           + number("AllowOverlay", 1) + number("OpenVR", 0) + number("Devkit", 0)
           + text("DevkitGameID", "") + number("DevkitOverrideAppID", 0)
           + number("LastPlayTime", 1700000000) + text("FlatpakAppID", "")
           + QByteArray("\0tags\0", 6) + "\x08" "\x08" "\x08" "\x08";
    return out;
}

// steamapps/libraryfolders.vdf listing the Steam folder's own library and
// `library`; `old`: as Steam clients before 2021 wrote it, the path alone.
QByteArray libraryFolders(const char *root, const char *library, bool old = false)
{
    // old gives the bare number-to-path pair under LibraryFolders, with no apps list.
    if (old)
        return QByteArray("\"LibraryFolders\"\n{\n\t\"TimeNextStatsReport\"\t\t\"1700000000\"\n"
                          "\t\"ContentStatsID\"\t\t\"-1234567890123456789\"\n\t\"1\"\t\t\"")
               + library + "\"\n}\n";
    const auto entry = [](int n, const char *path, const char *apps) -> QByteArray {
        return "\t\"" + QByteArray::number(n) + "\"\n\t{\n\t\t\"path\"\t\t\"" + path
               + "\"\n\t\t\"label\"\t\t\"\"\n\t\t\"contentid\"\t\t\"1234567890123456789\"\n"
                 "\t\t\"totalsize\"\t\t\"0\"\n\t\t\"update_clean_bytes_tally\"\t\t\"0\"\n"
                 "\t\t\"time_last_update_verified\"\t\t\"0\"\n\t\t\"apps\"\n\t\t{\n" + apps + "\t\t}\n\t}\n";
    };
    // Entry 0 is root with app 2805730, the app of protonNine(); entry 1 is library with app 620,
    // the game.
    return "\"libraryfolders\"\n{\n" + entry(0, root, "\t\t\t\"2805730\"\t\t\"1234\"\n")
           + entry(1, library, "\t\t\t\"620\"\t\t\"12345678\"\n") + "}\n";
}

// By default, app 620 is mapped to the tool proton_9, which the rows pair with protonNine().
Tree steamGame(const QStringList &choices = {QStringLiteral("620=proton_9")})
{
    return {
        file(".local/share/Steam/steamapps/appmanifest_620.acf",
             appManifest("620", "Portal 2", "Portal 2")),
        windowsProgram(".local/share/Steam/steamapps/common/Portal 2/portal2.exe"),
        file(".local/share/Steam/config/config.vdf", steamConfig(choices)),
    };
}

// Proton 9.0 installed as app 2805730, its script knowing the join verb.
Tree protonNine()
{
    return {
        file(".local/share/Steam/steamapps/appmanifest_2805730.acf",
             appManifest("2805730", "Proton 9.0", "Proton 9.0")),
        proton(".local/share/Steam/steamapps/common/Proton 9.0/proton"),
    };
}

// Only drive_c is made; its presence is the prefix that the "never ran" rows leave out.
Tree steamPrefix()
{
    return {folder(".local/share/Steam/steamapps/compatdata/620/pfx/drive_c")};
}

// version lands under wine: version. A Proton build's name there makes the rows in which the
// trainer goes through umu or the build's own Wine.
Tree lutrisGame(const char *version = "lutris-7.2-x86_64")
{
    // The yml names the program and prefix with @ for the home. Its file name is
    // the-witcher-1700000001.yml, and with no database the rows expect lutris:rungame/the-witcher.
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
Entry lutrisDatabase(const QList<LutrisGameRow> &games)
{
    // Only lutrisGames is filled, so build() writes the database and nothing else for this entry.
    return {QStringLiteral(".local/share/lutris/pga.db"), QByteArray(), false, {}, false, games};
}

// The defaults describe the first install; the two-installs row passes the second install's folder
// and config name.
LutrisGameRow installedWitcherRow(const char *folder = "@/Games/the-witcher",
                                  const char *configpath = "the-witcher-enhanced-edition-gog-1700000001")
{
    return {"The Witcher: Enhanced Edition", "the-witcher-enhanced-edition", "the-witcher-enhanced-edition-gog",
            "wine", folder, configpath, 1, "gog", "1207658924"};
}

// Lutris itself, installed as Debian's package puts it; its version tells
// which build a game without one runs with.
Entry installedLutris(const char *version)
{
    // Written under system/, the root that init() gives Lutris::Testing::setSystemRoot, so a
    // Lutris version is found only in rows that add this entry.
    return {QStringLiteral("system/usr/lib/python3/dist-packages/lutris/__init__.py"),
            QByteArray("\"\"\"Main Lutris package\"\"\"\n\n__version__ = \"") + version + "\"\n", false, {}};
}

// A game a user added to Lutris by hand: its program and a Wine build,
// no prefix.
Tree lutrisManualGame(const char *program)
{
    // The database row names the same config as the yml, so rows using this game expect a start by
    // database id.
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
    // "system: {}" stands where a wine section would be, so no build is named. The installed
    // Lutris version then decides the build (the 0.5.12 and 0.5.22 rows).
    return {
        file(".config/lutris/games/unversioned-1700000007.yml",
             "game:\n  exe: @/Games/unversioned/u.exe\n  prefix: @/Games/unversioned/pfx\nsystem: {}\n"),
        windowsProgram("Games/unversioned/u.exe"),
        folder("Games/unversioned/pfx/drive_c"),
        lutrisDatabase({{"Unversioned", "unversioned", "unversioned-wine", "wine", "@/Games/unversioned",
                         "unversioned-1700000007"}}),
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
QByteArray heroicSettings(const char *prefix, const char *build, bool umuDisabled = false)
{
    // build is pasted in unquoted, so it must be a JSON object such as kHeroicWineGE. umuDisabled
    // writes true or false into disableUMU.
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

Tree heroicGame()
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
Tree heroicProtonGame(bool umuDisabled = false)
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

// Empty strings by default; launch() later turns @ in program and prefix into the home.
Runner::Choice choice(Runner::Method method, const char *program = "", const char *prefix = "",
                      const char *appId = "")
{
    return {method, QString::fromUtf8(program), QString::fromUtf8(prefix),
            QString::fromUtf8(appId)};
}

} // namespace

// Lets Tree and Runner::Settings be table columns and be read back with QFETCH.
Q_DECLARE_METATYPE(Tree)
Q_DECLARE_METATYPE(Runner::Settings)

class TestRunners : public QObject {
    Q_OBJECT

private:
    // Made fresh in init() and deleted in cleanup(), so each row starts from an empty home.
    QTemporaryDir *m_home = nullptr;
    QString m_records;
    // PATH and HOME as the test process had them, put back in cleanup().
    QByteArray m_path, m_homeVariable;
    // The dialogs shown by the code under test land here; cleanup() fails a row that left any
    // message.
    ScriptedDialogs m_dialogs;
    TitleRecorder m_window;

    QString home() const { return m_home->path(); }

    // A stand-in that records its starts under its own path below the home,
    // carrying `comments` as lines of its text.
    bool writeStandIn(const QString &path, const QByteArray &comments)
    {
        QByteArray lines;
        for (const QByteArray &line : comments.split('\n'))
            if (!line.isEmpty())
                lines += "#" + line + "\n";
        return StandIn::write(path, m_records, lines,
                              StandIn::shellQuoted(QFile::encodeName(QDir(home()).relativeFilePath(path))),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    bool build(const Tree &tree)
    {
        for (const Entry &entry : tree) {
            const QString path = home() + u'/' + entry.path;
            if (!entry.lutrisGames.isEmpty()) {
                if (!writeLutrisDatabase(path, entry.lutrisGames, home()))
                    return false;
                continue;
            }
            if (entry.path.endsWith(u'/')) {
                if (!QDir().mkpath(path))
                    return false;
                continue;
            }
            if (!QDir().mkpath(QFileInfo(path).absolutePath()))
                return false;
            if (!entry.linkTo.isEmpty()) {
                if (!QFile::link(entry.linkTo, path))
                    return false;
                continue;
            }
            if (entry.standIn) {
                if (!writeStandIn(path, entry.contents))
                    return false;
                continue;
            }
            QFile f(path);
            // @ becomes the home in the file system's encoding, except for raw entries.
            const QByteArray contents =
                entry.raw ? entry.contents
                          : QByteArray(entry.contents).replace('@', QFile::encodeName(home()));
            // A short write counts as a failure, as a failed open does.
            if (!f.open(QIODevice::WriteOnly) || f.write(contents) != contents.size())
                return false;
        }
        return true;
    }

    // What the stand-ins noted, one start a line: the stand-in, each argument
    // in brackets, the folder it ran in and the variables that matter, "@"
    // for the home; sorted: game and trainer start detached, in no fixed
    // order.
    QStringList records() const
    {
        QStringList out;
        for (const StandIn::Start &start : StandIn::starts(m_records)) {
            QString text = start.name;
            for (const QString &argument : start.arguments)
                text += QLatin1String(" [") + argument + u']';
            text += QLatin1String(" | cwd=") + start.cwd;
            // Only the variables that StandIn::variables() lists are shown, in its order, and only
            // where the start had them set.
            for (const QByteArray &variable : StandIn::variables()) {
                const QString name = QString::fromLatin1(variable);
                if (start.environment.contains(name))
                    text += QLatin1String(" | ") + name + u'=' + start.environment.value(name);
            }
            // The home becomes @ only after the line is built, so arguments, cwd and variable
            // values all compare against the row's @ form.
            out << text.replace(home(), QStringLiteral("@"));
        }
        out.sort();
        return out;
    }

private slots:
    void initTestCase()
    {
        // setDialogs sends every dialog to m_dialogs for the whole run, so no window opens.
        setDialogs(&m_dialogs);
        m_path = qgetenv("PATH");
        m_homeVariable = qgetenv("HOME");
        // The stand-ins record these only where a runner set them.
        for (const QByteArray &variable : StandIn::variables())
            qunsetenv(variable.constData());
        // Cleared as well, so no row inherits a value from the environment the tests run in.
        qunsetenv("STEAM_EXTRA_COMPAT_TOOLS_PATHS");
    }

    void init()
    {
        m_home = new QTemporaryDir;
        QVERIFY(m_home->isValid());
        m_records = m_home->filePath(QStringLiteral(".records"));
        QVERIFY(QDir().mkpath(m_records));
        // HOME points into the temporary folder, so every ~-based path the launch reads is one the
        // row built.
        qputenv("HOME", QFile::encodeName(home()));
        // The stand-ins are all there is: a real wine or steam must not run.
        QVERIFY(QDir().mkpath(m_home->filePath(QStringLiteral("bin"))));
        qputenv("PATH", QFile::encodeName(m_home->filePath(QStringLiteral("bin"))));
        // Clears the document, so the game, trainer and settings of one row do not carry into the
        // next.
        SFile::resetFile();
        m_dialogs.reset();
        // Where a row puts an installed Lutris: none unless it does.
        Lutris::Testing::setSystemRoot(m_home->filePath(QStringLiteral("system")));
    }

    void cleanup()
    {
        // The system root, PATH and HOME are put back and the working folder moved to the temp
        // folder, all before the home is deleted.
        Lutris::Testing::setSystemRoot(QString());
        qputenv("PATH", m_path);
        qputenv("HOME", m_homeVariable);
        QDir::setCurrent(QDir::tempPath());
        delete m_home;
        m_home = nullptr;
        // A message left in m_dialogs means the launch showed a dialog the row did not expect.
        QVERIFY2(m_dialogs.messages.isEmpty(), qPrintable(m_dialogs.texts().join(u'\n')));
    }

    // Layout and paths in; what runs (arguments, folder, variables) out, or
    // the one message that refuses the launch with nothing started.
    void launch_data()
    {
        // A refusing row has an empty runs list and the refusal text. A starting row has an empty
        // refusal and may leave texts empty, in which case the plan's wording goes unchecked.
        QTest::addColumn<Tree>("tree");
        QTest::addColumn<QString>("game");
        QTest::addColumn<QString>("gameSwitch");
        QTest::addColumn<QString>("trainer");
        QTest::addColumn<Runner::Settings>("settings");
        QTest::addColumn<QStringList>("runs");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QStringList>("texts"); // how the plan words each start

        const Tree trainer{windowsProgram("Trainers/trainer.exe")};
        const QString portal = QStringLiteral("@/.local/share/Steam/steamapps/common/Portal 2/portal2.exe");
        const QString witcher = QStringLiteral("@/Games/witcher/witcher.exe");
        const QString quail = QStringLiteral("@/Games/Heroic/Quail/quail.exe");
        const QString trainerExe = QStringLiteral("@/Trainers/trainer.exe");
        // A default Settings: Automatic on both sides.
        const Runner::Settings automatic;
        // The trainer as Proton 9.0 runs it in app 620's prefix: the runinprefix verb, the
        // trainer's folder as cwd, compatdata/620 as STEAM_COMPAT_DATA_PATH and the Steam folder
        // as the client path. Several rows expect exactly this line.
        const QString protonTrainer =
            QStringLiteral(".local/share/Steam/steamapps/common/Proton 9.0/proton [runinprefix] "
                           "[@/Trainers/trainer.exe] | cwd=@/Trainers | "
                           "STEAM_COMPAT_DATA_PATH=@/.local/share/Steam/steamapps/compatdata/620 | "
                           "STEAM_COMPAT_CLIENT_INSTALL_PATH=@/.local/share/Steam");

        // The switch "-novid +map a b" reaches Steam as one argument after -applaunch 620, and the
        // game's cwd is its install folder.
        QTest::newRow("Steam game: Steam starts it, the trainer joins its Proton prefix")
            << steamGame() + protonNine() + steamPrefix() + trainer + Tree{standIn("bin/steam")}
            << portal << "-novid +map a b" << trainerExe << automatic
            << QStringList{QStringLiteral("bin/steam [-applaunch] [620] [-novid +map a b] | "
                                          "cwd=@/.local/share/Steam/steamapps/common/Portal 2"),
                           protonTrainer}
            << QString()
            << QStringList{QStringLiteral("Steam game \"Portal 2\" (app 620): started by Steam"),
                           QStringLiteral("in the game's prefix "
                                          "@/.local/share/Steam/steamapps/compatdata/620/pfx with "
                                          "Proton 9.0")};

        // Steam is chosen by hand with app id 620 for a game that only the Flatpak's tree holds.
        // bin/flatpak then runs com.valvesoftware.Steam with -applaunch 620 from the game's folder
        // inside that tree.
        Runner::Settings throughSteam;
        throughSteam.game = choice(Runner::Method::Steam, "", "", "620");
        QTest::newRow("Flatpak Steam, chosen by app id")
            << Tree{file(".var/app/com.valvesoftware.Steam/.local/share/Steam/steamapps/"
                         "appmanifest_620.acf",
                         "\"AppState\" { \"appid\" \"620\" \"name\" \"Portal 2\" \"installdir\" "
                         "\"Portal 2\" }"),
                    file(".var/app/com.valvesoftware.Steam/.local/share/Steam/steamapps/"
                         "common/Portal 2/portal2", "\x7f" "ELF"),
                    standIn("bin/flatpak"), standIn("bin/wine")}
                   + trainer
            << "@/.var/app/com.valvesoftware.Steam/.local/share/Steam/steamapps/common/Portal 2/portal2"
            << "" << trainerExe << throughSteam
            << QStringList{QStringLiteral("bin/flatpak [run] [com.valvesoftware.Steam] [-applaunch] "
                                          "[620] | cwd=@/.var/app/com.valvesoftware.Steam/.local/"
                                          "share/Steam/steamapps/common/Portal 2"),
                           // A native game: no Proton, so the trainer goes by its own path.
                           QStringLiteral("bin/wine [@/Trainers/trainer.exe] | cwd=@/Trainers")}
            << QString() << QStringList();

        // No compatdata/620 exists, so the launch is refused with nothing started.
        QTest::newRow("Steam game that never ran: no prefix yet")
            << steamGame() + protonNine() + trainer + Tree{standIn("bin/steam")} << portal << ""
            << trainerExe << automatic << QStringList()
            << "Start \"Portal 2\" once from Steam so that Proton makes its prefix, then launch again."
            << QStringList();
        // config.vdf names proton_9, but no entry of the tree provides that build.
        QTest::newRow("Steam game whose Proton is not installed")
            << steamGame() + steamPrefix() + trainer + Tree{standIn("bin/steam")} << portal << ""
            << trainerExe << automatic << QStringList()
            << "The Proton build \"Proton 9.0\" that runs \"Portal 2\" is not installed. Install it "
               "in Steam, then launch again."
            << QStringList();
        // With no bin/steam on the PATH, nothing can start the game.
        QTest::newRow("Steam game without Steam to start it")
            << steamGame() + protonNine() + steamPrefix() + trainer << portal << "" << trainerExe
            << automatic << QStringList()
            << "\"Portal 2\" is a Steam game, but Steam cannot be started from here (no \"steam\" "
               "on the PATH). Install Steam, then launch again."
            << QStringList();

        // Where Steam keeps its games, and which Steam starts them.
        const auto protonTrainerIn = [](const QString &steam, const QString &compatData) {
            // steam is relative to the home, as records show a program's path, while compatData
            // already carries @.
            return QString(steam + QLatin1String("/steamapps/common/Proton 9.0/proton [runinprefix] "
                                                 "[@/Trainers/trainer.exe] | cwd=@/Trainers | "
                                                 "STEAM_COMPAT_DATA_PATH=")
                           + compatData + QLatin1String(" | STEAM_COMPAT_CLIENT_INSTALL_PATH=@/") + steam);
        };
        // The files lie under games/SteamLibrary in lower case, while the next row's
        // libraryfolders.vdf names @/Games/SteamLibrary.
        const Tree secondLibrary{
            file("games/SteamLibrary/steamapps/appmanifest_620.acf", appManifest("620", "Portal 2", "Portal 2")),
            windowsProgram("games/SteamLibrary/steamapps/common/Portal 2/portal2.exe"),
            folder("games/SteamLibrary/steamapps/compatdata/620/pfx/drive_c"),
            file(".local/share/Steam/config/config.vdf", steamConfig({QStringLiteral("620=proton_9")}))};
        // The game is still found, and the trainer uses the compatdata of the library as it is
        // spelled on disk.
        QTest::newRow("Steam library listed in another case than it has on disk")
            << secondLibrary + protonNine() + trainer
                   + Tree{file(".local/share/Steam/steamapps/libraryfolders.vdf",
                               libraryFolders("@/.local/share/Steam", "@/Games/SteamLibrary")),
                          standIn("bin/steam")}
            << "@/games/SteamLibrary/steamapps/common/Portal 2/portal2.exe" << "" << trainerExe << automatic
            << QStringList{QStringLiteral("bin/steam [-applaunch] [620] | "
                                          "cwd=@/games/SteamLibrary/steamapps/common/Portal 2"),
                           protonTrainerIn(QStringLiteral(".local/share/Steam"),
                                           QStringLiteral("@/games/SteamLibrary/steamapps/compatdata/620"))}
            << QString() << QStringList();
        Tree spelledSteamApps;
        // Each entry is copied with its path changed, giving the same library with SteamApps in
        // place of steamapps.
        for (Entry entry : secondLibrary) {
            entry.path.replace(QLatin1String("/steamapps/"), QLatin1String("/SteamApps/"));
            spelledSteamApps << entry;
        }
        // old is true, so the list is the bare path form; the game and its prefix are found under
        // SteamApps.
        QTest::newRow("Steam library with SteamApps, listed as old clients wrote it")
            << spelledSteamApps + protonNine() + trainer
                   + Tree{file(".local/share/Steam/steamapps/libraryfolders.vdf",
                               libraryFolders("@/.local/share/Steam", "@/games/SteamLibrary", true)),
                          standIn("bin/steam")}
            << "@/games/SteamLibrary/SteamApps/common/Portal 2/portal2.exe" << "" << trainerExe << automatic
            << QStringList{QStringLiteral("bin/steam [-applaunch] [620] | "
                                          "cwd=@/games/SteamLibrary/SteamApps/common/Portal 2"),
                           protonTrainerIn(QStringLiteral(".local/share/Steam"),
                                           QStringLiteral("@/games/SteamLibrary/SteamApps/compatdata/620"))}
            << QString() << QStringList();

        // Moves the whole Steam tree, game, build and prefix, under snap/steam/common.
        Tree snap;
        for (Entry entry : steamGame() + protonNine() + steamPrefix()) {
            entry.path.replace(QLatin1String(".local/share/Steam"),
                               QLatin1String("snap/steam/common/.local/share/Steam"));
            snap << entry;
        }
        // bin/snap runs steam with -applaunch 620, and the trainer uses the build and prefix
        // inside the snap's tree.
        QTest::newRow("Snap Steam: started by the snap, the trainer with the snap's Proton")
            << snap + trainer + Tree{standIn("bin/snap"), standIn("bin/steam")}
            << "@/snap/steam/common/.local/share/Steam/steamapps/common/Portal 2/portal2.exe" << ""
            << trainerExe << automatic
            << QStringList{QStringLiteral("bin/snap [run] [steam] [-applaunch] [620] | "
                                          "cwd=@/snap/steam/common/.local/share/Steam/steamapps/common/Portal 2"),
                           protonTrainerIn(QStringLiteral("snap/steam/common/.local/share/Steam"),
                                           QStringLiteral("@/snap/steam/common/.local/share/Steam/steamapps/compatdata/620"))}
            << QString()
            << QStringList{QStringLiteral("Steam game \"Portal 2\" (app 620): started by Steam"),
                           QStringLiteral("in the game's prefix @/snap/steam/common/.local/share/Steam/steamapps/"
                                          "compatdata/620/pfx with Proton 9.0")};
        // Inside its sandbox the Flatpak's own folder is ~/.local/share/Steam,
        // and so its library list names it.
        Tree flatpak;
        // Game and prefix move under the Flatpak's folder, while protonNine() stays in the native
        // Steam.
        for (Entry entry : steamGame() + steamPrefix()) {
            entry.path.replace(QLatin1String(".local/share/Steam"),
                               QLatin1String(".var/app/com.valvesoftware.Steam/.local/share/Steam"));
            flatpak << entry;
        }
        // Both Steams list a ~/.local/share/Steam library, yet the launch refuses rather than use
        // the native Steam's build for the Flatpak's game.
        QTest::newRow("two Steams: only the one that holds the game has its Proton build")
            << flatpak + protonNine() + trainer
                   + Tree{file(".var/app/com.valvesoftware.Steam/.local/share/Steam/steamapps/libraryfolders.vdf",
                               libraryFolders("@/.local/share/Steam", "@/.local/share/Steam")),
                          standIn("bin/flatpak"), standIn("bin/steam")}
            << "@/.var/app/com.valvesoftware.Steam/.local/share/Steam/steamapps/common/Portal 2/portal2.exe"
            << "" << trainerExe << automatic << QStringList()
            << "The Proton build \"Proton 9.0\" that runs \"Portal 2\" is not installed. Install it "
               "in Steam, then launch again."
            << QStringList();

        // Which build runs the game.
        QTest::newRow("compatibility tool registered by a manifest directly in compatibilitytools.d")
            << steamGame({QStringLiteral("620=proton-cachyos")}) + steamPrefix() + trainer
                   + Tree{file(".local/share/Steam/compatibilitytools.d/proton-cachyos.vdf",
                               compatibilityTool("proton-cachyos", "Proton CachyOS", "@/opt/proton-cachyos")),
                          proton("opt/proton-cachyos/proton"), standIn("bin/steam")}
            << portal << "" << trainerExe << automatic
            << QStringList{QStringLiteral("bin/steam [-applaunch] [620] | "
                                          "cwd=@/.local/share/Steam/steamapps/common/Portal 2"),
                           QStringLiteral("opt/proton-cachyos/proton [runinprefix] [@/Trainers/trainer.exe] | "
                                          "cwd=@/Trainers | "
                                          "STEAM_COMPAT_DATA_PATH=@/.local/share/Steam/steamapps/compatdata/620 | "
                                          "STEAM_COMPAT_CLIENT_INSTALL_PATH=@/.local/share/Steam")}
            << QString() << QStringList();
        // config_info of compatdata/620 names the compatibilitytools.d build as the one of the
        // last run.
        const Entry lastRunWithGE =
            file(".local/share/Steam/steamapps/compatdata/620/config_info",
                 configInfo("GE-Proton9-20", ".local/share/Steam/compatibilitytools.d/GE-Proton9-20"));
        const QStringList portalStarts{QStringLiteral("bin/steam [-applaunch] [620] | "
                                                      "cwd=@/.local/share/Steam/steamapps/common/Portal 2"),
                                       protonTrainer};
        // The trainer still goes through Proton 9.0, the build config.vdf names; portalStarts
        // holds the expected pair.
        QTest::newRow("Steam's choice for the game wins over the build of its last run")
            << steamGame() + protonNine() + geProton() + steamPrefix() + trainer
                   + Tree{lastRunWithGE, standIn("bin/steam")}
            << portal << "" << trainerExe << automatic << portalStarts << QString() << QStringList();
        // The same holds when the choice is given only as the default entry 0.
        QTest::newRow("Steam's default wins over the build of the last run")
            << steamGame({QStringLiteral("0=proton_9")}) + protonNine() + geProton() + steamPrefix() + trainer
                   + Tree{lastRunWithGE, standIn("bin/steam")}
            << portal << "" << trainerExe << automatic << portalStarts << QString() << QStringList();
        // Steam's default names proton_9 and no prefix exists, so the launch is refused as with a
        // per-game choice, and bin/wine is not used in its place.
        QTest::newRow("Windows game that never ran, its tool Steam's default: no prefix yet")
            << steamGame({QStringLiteral("0=proton_9")}) + protonNine() + trainer
                   + Tree{standIn("bin/steam"), standIn("bin/wine")}
            << portal << "" << trainerExe << automatic << QStringList()
            << "Start \"Portal 2\" once from Steam so that Proton makes its prefix, then launch again."
            << QStringList();

        // Proton 6.3-3 and older have no verb that joins a running prefix.
        const auto protonSixThree = [](bool joinVerb) {
            return Tree{file(".local/share/Steam/steamapps/appmanifest_1580130.acf",
                             appManifest("1580130", "Proton 6.3", "Proton 6.3")),
                        proton(".local/share/Steam/steamapps/common/Proton 6.3/proton", joinVerb),
                        standIn(".local/share/Steam/steamapps/common/Proton 6.3/dist/bin/wine"),
                        file(".local/share/Steam/steamapps/common/Proton 6.3/dist/bin/wineserver")};
        };
        // dist is the folder from which the variable values of the next row are built.
        const QString dist = QStringLiteral("@/.local/share/Steam/steamapps/common/Proton 6.3/dist");
        // Without the join verb, the trainer runs with dist/bin/wine. The environment names the
        // prefix, the two compat paths, dist's lib64 and lib folders for WINEDLLPATH and
        // LD_LIBRARY_PATH, its loader and server, and carries the esync, fsync and large-address
        // settings the script sets.
        QTest::newRow("Proton 6.3-3: the trainer through the build's own Wine, as protontricks does")
            << steamGame({QStringLiteral("620=proton_63")}) + protonSixThree(false) + steamPrefix() + trainer
                   + Tree{standIn("bin/steam")}
            << portal << "" << trainerExe << automatic
            << QStringList{portalStarts.first(),
                           QString(QLatin1String(".local/share/Steam/steamapps/common/Proton 6.3/dist/bin/wine "
                                                 "[@/Trainers/trainer.exe] | cwd=@/Trainers | "
                                                 "WINEPREFIX=@/.local/share/Steam/steamapps/compatdata/620/pfx | "
                                                 "STEAM_COMPAT_DATA_PATH=@/.local/share/Steam/steamapps/compatdata/620 | "
                                                 "STEAM_COMPAT_CLIENT_INSTALL_PATH=@/.local/share/Steam | WINEDLLPATH=")
                                   + dist + QLatin1String("/lib64/wine:") + dist + QLatin1String("/lib/wine | LD_LIBRARY_PATH=")
                                   + dist + QLatin1String("/lib64:") + dist + QLatin1String("/lib | WINELOADER=") + dist
                                   + QLatin1String("/bin/wine | WINESERVER=") + dist
                                   + QLatin1String("/bin/wineserver | WINEDEBUG=-all | WINEESYNC=1 | WINEFSYNC=1 | "
                                                   "WINE_LARGE_ADDRESS_AWARE=1"))}
            << QString() << QStringList();
        // Only proton_dist.tar is there, no dist folder, so no Wine exists to run the trainer
        // with.
        QTest::newRow("Proton 6.3-3 whose Wine is not unpacked yet")
            << steamGame({QStringLiteral("620=proton_63")}) + steamPrefix() + trainer
                   + Tree{file(".local/share/Steam/steamapps/appmanifest_1580130.acf",
                               appManifest("1580130", "Proton 6.3", "Proton 6.3")),
                          proton(".local/share/Steam/steamapps/common/Proton 6.3/proton", false),
                          file(".local/share/Steam/steamapps/common/Proton 6.3/proton_dist.tar"), standIn("bin/steam")}
            << portal << "" << trainerExe << automatic << QStringList()
            << "The Proton build \"Proton 6.3\" that runs \"Portal 2\" is older than 6.3-4 and its own Wine "
               "is not unpacked yet. Start \"Portal 2\" once from Steam, then launch again."
            << QStringList();
        // The script knows runinprefix, so a build of the same name as in the 6.3-3 rows is joined
        // through proton again.
        QTest::newRow("Proton 6.3-8, of the same name, joins with runinprefix")
            << steamGame({QStringLiteral("620=proton_63")}) + protonSixThree(true) + steamPrefix() + trainer
                   + Tree{standIn("bin/steam")}
            << portal << "" << trainerExe << automatic
            << QStringList{portalStarts.first(),
                           QStringLiteral(".local/share/Steam/steamapps/common/Proton 6.3/proton [runinprefix] "
                                          "[@/Trainers/trainer.exe] | cwd=@/Trainers | "
                                          "STEAM_COMPAT_DATA_PATH=@/.local/share/Steam/steamapps/compatdata/620 | "
                                          "STEAM_COMPAT_CLIENT_INSTALL_PATH=@/.local/share/Steam")}
            << QString() << QStringList();

        // With StateFlags 1 the game is a plain Windows program: game and trainer both start with
        // bin/wine, and no WINEPREFIX is set.
        QTest::newRow("appmanifest whose StateFlags say uninstalled: not a Steam game")
            << Tree{file(".local/share/Steam/steamapps/appmanifest_620.acf",
                         appManifest("620", "Portal 2", "Portal 2", 1)),
                    windowsProgram(".local/share/Steam/steamapps/common/Portal 2/portal2.exe"),
                    standIn("bin/steam"), standIn("bin/wine")}
                   + trainer
            << portal << "" << trainerExe << automatic
            << QStringList{QStringLiteral("bin/wine [@/.local/share/Steam/steamapps/common/Portal 2/portal2.exe] | "
                                          "cwd=@/.local/share/Steam/steamapps/common/Portal 2"),
                           QStringLiteral("bin/wine [@/Trainers/trainer.exe] | cwd=@/Trainers")}
            << QString() << QStringList();

        // A program the player added to Steam as a non-Steam game and runs
        // with Proton: its id 0x9A4C1E5D names its prefix, and shifted up
        // it is the game id Steam starts it by.
        const Tree otherGame =
            Tree{file(".local/share/Steam/userdata/12345678/config/shortcuts.vdf",
                      shortcutsVdf(-1706287523, "Other Game", "@/Games/Other Game/other.exe", "@/Games/Other Game/")),
                 windowsProgram("Games/Other Game/other.exe"),
                 file(".local/share/Steam/config/config.vdf", steamConfig({QStringLiteral("2588679773=proton_9")})),
                 folder(".local/share/Steam/steamapps/compatdata/2588679773/pfx/drive_c"), standIn("bin/steam")}
            + protonNine() + trainer;
        // -1706287523 read as unsigned is 2588679773, the compatdata folder and config.vdf key.
        // 2588679773 × 2^32 + 2^25 is 11118294964885258240, the number in the rungameid URL.
        QTest::newRow("non-Steam game added to Steam: Steam starts it, the trainer in its prefix")
            << otherGame << "@/Games/Other Game/other.exe" << "" << trainerExe << automatic
            << QStringList{QStringLiteral("bin/steam [steam://rungameid/11118294964885258240] | "
                                          "cwd=@/Games/Other Game"),
                           protonTrainerIn(QStringLiteral(".local/share/Steam"),
                                           QStringLiteral("@/.local/share/Steam/steamapps/compatdata/2588679773"))}
            << QString()
            << QStringList{QStringLiteral("Non-Steam game \"Other Game\" added to Steam: started by Steam"),
                           QStringLiteral("in the game's prefix "
                                          "@/.local/share/Steam/steamapps/compatdata/2588679773/pfx with Proton 9.0")};
        // With a switch the game is not started through Steam. The prefix's Proton runs it with
        // waitforexitandrun, the switch after the program.
        QTest::newRow("non-Steam game with a switch, which Steam cannot pass: started in its prefix")
            << otherGame << "@/Games/Other Game/other.exe" << "-windowed" << trainerExe << automatic
            << QStringList{QStringLiteral(".local/share/Steam/steamapps/common/Proton 9.0/proton [waitforexitandrun] "
                                          "[@/Games/Other Game/other.exe] [-windowed] | cwd=@/Games/Other Game | "
                                          "STEAM_COMPAT_DATA_PATH=@/.local/share/Steam/steamapps/compatdata/2588679773 | "
                                          "STEAM_COMPAT_CLIENT_INSTALL_PATH=@/.local/share/Steam"),
                           protonTrainerIn(QStringLiteral(".local/share/Steam"),
                                           QStringLiteral("@/.local/share/Steam/steamapps/compatdata/2588679773"))}
            << QString() << QStringList();

        // A Steam file that is there and cannot be read leaves the plan unknown.
        QTest::newRow("Steam's config.vdf cannot be read")
            << Tree{file(".local/share/Steam/steamapps/appmanifest_620.acf", appManifest("620", "Portal 2", "Portal 2")),
                    windowsProgram(".local/share/Steam/steamapps/common/Portal 2/portal2.exe"),
                    unreadable(".local/share/Steam/config/config.vdf"), standIn("bin/steam")}
                   + protonNine() + steamPrefix() + trainer
            << portal << "" << trainerExe << automatic << QStringList()
            << "Steam's @/.local/share/Steam/config/config.vdf cannot be read (Input/output error), so how "
               "Steam runs \"Portal 2\" is not known. Make it readable, then launch again."
            << QStringList();
        // Even with bin/wine present, the launch is refused rather than run as a plain program.
        QTest::newRow("the game's appmanifest cannot be read")
            << Tree{unreadable(".local/share/Steam/steamapps/appmanifest_620.acf"),
                    windowsProgram(".local/share/Steam/steamapps/common/Portal 2/portal2.exe"),
                    standIn("bin/steam"), standIn("bin/wine")}
                   + protonNine() + steamPrefix() + trainer
            << portal << "" << trainerExe << automatic << QStringList()
            << "Steam's @/.local/share/Steam/steamapps/appmanifest_620.acf cannot be read (Input/output "
               "error), so how Steam runs \"Portal 2\" is not known. Make it readable, then launch again."
            << QStringList();

        // With no database, Lutris starts the game by the name in the yml's file name. The trainer
        // runs with the build named in the yml, in the yml's prefix.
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
        // With a switch, Lutris is not used: the build's wine runs the game in its prefix with the
        // switch after the program.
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
        QTest::newRow("Lutris game whose Wine build is gone")
            << lutrisGame() + trainer + Tree{standIn("bin/lutris")} << witcher << "" << trainerExe
            << automatic << QStringList()
            << "The Wine build \"lutris-7.2-x86_64\" for \"the-witcher\" is missing "
               "(@/.local/share/lutris/runners/wine/lutris-7.2-x86_64/bin/wine). Install it again, "
               "or choose another under Launch Settings, then launch again."
            << QStringList();
        // For a Proton build with bin/umu-run on the PATH, umu-run gets the prefix, the build's
        // folder as PROTONPATH, GAMEID umu-default and the runinprefix verb.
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
        // With no umu-run, the build's files/bin/wine runs the trainer, with only WINEPREFIX set.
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

        // The run URL names the-witcher-enhanced-edition rather than the config file's name, and
        // the prefix is the game's folder with its user.reg.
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
        // Ends at WINEPREFIX=, and each row adds the prefix it expects.
        const QString lutrisTrainer =
            QStringLiteral(".local/share/lutris/runners/wine/lutris-7.2-x86_64/bin/wine "
                           "[@/Trainers/trainer.exe] | cwd=@/Trainers | WINEPREFIX=");
        // The game's row is the database's first, so the URL is rungameid/1, and the plan's text
        // uses the name from the database.
        QTest::newRow("Lutris game in its database: started by its id, named as Lutris names it")
            << lutrisInstalledGame() + trainer + Tree{lutrisDatabase({installedWitcherRow()}), standIn("bin/lutris")}
            << witcherExe << "" << trainerExe << automatic
            << QStringList{QStringLiteral("bin/lutris [lutris:rungameid/1] | "
                                          "cwd=@/Games/the-witcher/drive_c/GOG Games/The Witcher/System"),
                           lutrisTrainer + "@/Games/the-witcher"}
            << QString()
            << QStringList{QStringLiteral("Lutris game \"The Witcher: Enhanced Edition\": started by Lutris"),
                           QStringLiteral("in the prefix @/Games/the-witcher with lutris-7.2-x86_64")};
        // The second database row matches the second yml, so its id 2 and its own folder as prefix
        // are used.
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
        // The database says linux, so the yml's wine section and prefix are ignored: the trainer
        // runs with bin/wine and no WINEPREFIX.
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
        // Neither the yml nor the program's folders give a prefix, so the trainer uses ~/.wine and
        // the plan says why.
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
        // The pfx folder holding user.reg beside the program's bin folder is taken as the prefix.
        QTest::newRow("Lutris game with no prefix: the one Lutris finds above its program")
            << lutrisManualGame("Games/manual/bin/Game.exe") + trainer
                   + Tree{folder("Games/manual/pfx/drive_c"), file("Games/manual/pfx/user.reg"),
                          standIn("bin/lutris")}
            << "@/Games/manual/bin/Game.exe" << "" << trainerExe << automatic
            << QStringList{QStringLiteral("bin/lutris [lutris:rungameid/1] | cwd=@/Games/manual/bin"),
                           lutrisTrainer + "@/Games/manual/pfx"}
            << QString() << QStringList();
        // Of the two Lutris builds the trainer runs with wine-ge-8-26-x86_64. The Proton build in
        // Steam's folder and umu-run are not used.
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
        // GE-Proton9-20 is picked over GE-Proton9-4, so the numbers are compared as numbers: as
        // text, 9-4 would sort after 9-20.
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
        // The build named in the yml is found under ~/.steam/root/compatibilitytools.d and handed
        // to umu-run as PROTONPATH.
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
        // No GE-Proton build exists yet, so nothing can run the trainer.
        QTest::newRow("Lutris 0.5.22, no GE-Proton fetched yet: refused")
            << lutrisUnversionedGame() + trainer + Tree{installedLutris("0.5.22"), standIn("bin/lutris"), standIn("bin/umu-run")}
            << "@/Games/unversioned/u.exe" << "" << trainerExe << automatic << QStringList()
            << "Lutris runs \"Unversioned\" with the newest GE-Proton, which umu fetches when the game first "
               "starts and which is not there yet. Start \"Unversioned\" once from Lutris, then launch again."
            << QStringList();
        // pga.db is a folder, so reading it fails with "Is a directory", and the message names the
        // file.
        QTest::newRow("Lutris' database cannot be read: refused, naming it")
            << lutrisInstalledGame() + trainer + Tree{folder(".local/share/lutris/pga.db"), standIn("bin/lutris")}
            << witcherExe << "" << trainerExe << automatic << QStringList()
            << "Lutris' file @/.local/share/lutris/pga.db cannot be read (Is a directory), so how Lutris runs "
               "\"The Witcher: Enhanced Edition\" is not known. Make the file readable, then launch again."
            << QStringList();

        // Heroic gets the launch URL with --no-gui. The trainer uses the bin from the game's
        // settings, with the settings' winePrefix.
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
        const QString heroicGameRun =
            QStringLiteral("bin/heroic [heroic://launch/Quail] [--no-gui] | cwd=@/Games/Heroic/Quail");
        // Heroic's winePrefix; Proton's own prefix is the pfx folder inside it.
        const QString quailData = QStringLiteral("@/Games/Heroic/Prefixes/default/Quail Game");
        const QString protonGE = QStringLiteral("@/.config/heroic/tools/proton/GE-Proton9-1");
        // The trainer through the build's proton script. The client path is ~/.steam/steam here,
        // unlike in the Steam rows.
        const QString heroicProtonTrainer =
            QStringLiteral(".config/heroic/tools/proton/GE-Proton9-1/proton [runinprefix] "
                           "[@/Trainers/trainer.exe] | cwd=@/Trainers | STEAM_COMPAT_DATA_PATH=")
            + quailData + QStringLiteral(" | STEAM_COMPAT_CLIENT_INSTALL_PATH=@/.steam/steam");
        // No umu anywhere, so the script runs the trainer with runinprefix, and the plan names pfx
        // as the prefix.
        QTest::newRow("Heroic game on Proton, no umu: the trainer through Proton as Heroic calls it")
            << heroicProtonGame() + trainer << quail << "" << trainerExe << automatic
            << QStringList{heroicGameRun, heroicProtonTrainer} << QString()
            << QStringList{QStringLiteral("Heroic game \"Quail Game\": started by Heroic"),
                           QStringLiteral("in the prefix ") + quailData
                               + QStringLiteral("/pfx with GE-Proton9-1")};
        // No umu-run is on the PATH here, so Heroic's own umu_run.py runs the trainer. It gets
        // winePrefix itself, not its pfx.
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
        // disableUMU is true, so neither umu is used, though both exist.
        QTest::newRow("Heroic game on Proton, umu turned off in its settings: Proton itself")
            << heroicProtonGame(true) + trainer
                   + Tree{standIn(".config/heroic/tools/runtimes/umu/umu_run.py"),
                          standIn("bin/umu-run")}
            << quail << "" << trainerExe << automatic
            << QStringList{heroicGameRun, heroicProtonTrainer} << QString() << QStringList();
        // With a switch, umu-run runs the game too, with waitforexitandrun. Both lines carry
        // UMU_CONTAINER_NSENTER=1, which the trainer-only umu row lacks.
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
            Tree neverRan = heroicProtonGame();
            // Drops the entry whose path holds /pfx/, the drive_c folder. The next line keeps
            // winePrefix itself, so only pfx is missing.
            neverRan.removeIf([](const Entry &e) { return e.path.contains(QLatin1String("/pfx/")); });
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
        // Drops the settings file so that the next line can put a link at its path.
        unreadable.removeIf([](const Entry &e) { return e.path.contains(QLatin1String("GamesConfig")); });
        // From its declaration on, the local Tree hides the helper unreadable(), so the link is
        // made with linkTo and the same target.
        QTest::newRow("Heroic game whose settings cannot be read: refused, naming the file")
            << unreadable + trainer
                   + Tree{linkTo(".config/heroic/GamesConfig/Quail.json", "/proc/self/mem")}
            << quail << "" << trainerExe << automatic << QStringList()
            << QStringLiteral("Heroic's file @/.config/heroic/GamesConfig/Quail.json cannot be read "
                              "(Input/output error), so it is not known how \"Quail Game\" starts. "
                              "Make it readable (for example with chmod u+r), then launch again.")
            << QStringList();

        // The prefix is the folder above drive_c in the game's path. Game and trainer both run
        // with bin/wine in it, the switch -w after the game.
        QTest::newRow("plain prefix: the trainer joins the game's prefix")
            << Tree{windowsProgram("Wine/racing/drive_c/Games/Racing/racing.exe"),
                    standIn("bin/wine")}
                   + trainer
            << "@/Wine/racing/drive_c/Games/Racing/racing.exe" << "-w" << trainerExe << automatic
            << QStringList{QStringLiteral("bin/wine [@/Trainers/trainer.exe] | cwd=@/Trainers | "
                                          "WINEPREFIX=@/Wine/racing"),
                           QStringLiteral("bin/wine [@/Wine/racing/drive_c/Games/Racing/racing.exe] "
                                          "[-w] | cwd=@/Wine/racing/drive_c/Games/Racing | "
                                          "WINEPREFIX=@/Wine/racing")}
            << QString() << QStringList();
        // Neither is a Windows program, so each runs itself in its own folder, with none of the
        // listed variables set.
        QTest::newRow("Linux programs start directly")
            << Tree{standIn("Games/native/run.sh"), standIn("Trainers/trainer.sh")}
            << "@/Games/native/run.sh" << "" << "@/Trainers/trainer.sh" << automatic
            << QStringList{QStringLiteral("Games/native/run.sh | cwd=@/Games/native"),
                           QStringLiteral("Trainers/trainer.sh | cwd=@/Trainers")}
            << QString()
            << QStringList{QStringLiteral("started directly"), QStringLiteral("started directly")};

        Runner::Settings wineChosen;
        // A Wine chosen for the game overrides Steam. The game runs with that wine in the chosen
        // prefix, and the trainer, left on Automatic, follows it.
        wineChosen.game = choice(Runner::Method::Wine, "@/wines/staging/bin/wine", "@/prefixes/mine");
        QTest::newRow("Wine chosen for the game: the trainer follows it")
            << steamGame() + protonNine() + steamPrefix() + trainer
                   + Tree{standIn("wines/staging/bin/wine"), folder("prefixes/mine"),
                          standIn("bin/steam")}
            << portal << "" << trainerExe << wineChosen
            << QStringList{QStringLiteral("wines/staging/bin/wine "
                                          "[@/.local/share/Steam/steamapps/common/Portal 2/portal2.exe] | "
                                          "cwd=@/.local/share/Steam/steamapps/common/Portal 2 | "
                                          "WINEPREFIX=@/prefixes/mine"),
                           QStringLiteral("wines/staging/bin/wine [@/Trainers/trainer.exe] | "
                                          "cwd=@/Trainers | WINEPREFIX=@/prefixes/mine")}
            << QString() << QStringList();

        Runner::Settings protonChosen;
        // The game starts directly, and only the trainer has a choice. Its prefix is given as
        // compatdata/620/pfx, yet the expected line sets STEAM_COMPAT_DATA_PATH to compatdata/620,
        // the folder above it.
        protonChosen.game = choice(Runner::Method::Direct);
        protonChosen.trainer = choice(Runner::Method::Proton,
                                      "@/.local/share/Steam/steamapps/common/Proton 9.0",
                                      "@/.local/share/Steam/steamapps/compatdata/620/pfx");
        QTest::newRow("game started directly, trainer in a chosen Steam prefix")
            << steamGame() + protonNine() + steamPrefix() + trainer
                   + Tree{standIn("Games/native/run.sh")}
            << "@/Games/native/run.sh" << "" << trainerExe << protonChosen
            << QStringList{QStringLiteral("Games/native/run.sh | cwd=@/Games/native"), protonTrainer}
            << QString() << QStringList();

        // A Proton build chosen by hand: the game starts as Steam and umu
        // start games, setting the prefix up; only the trainer joins it.
        Runner::Settings umuChosen;
        // umu-run is the only launcher on the PATH, and the chosen build has no files/bin/wine.
        umuChosen.game = choice(Runner::Method::Proton, "@/protons/GE-Proton9-1", "@/prefixes/umu");
        const Tree umuTree{windowsProgram("Games/Racing/racing.exe"),
                           standIn("protons/GE-Proton9-1/proton"), folder("prefixes/umu/drive_c"),
                           standIn("bin/umu-run")};
        // Shared by both umu lines below; each adds its verb and, where both run through umu-run,
        // UMU_CONTAINER_NSENTER.
        const QString umuVariables = QStringLiteral(
            " | WINEPREFIX=@/prefixes/umu | PROTONPATH=@/protons/GE-Proton9-1 | GAMEID=umu-default");
        QTest::newRow("Proton chosen for the game: umu-run sets the prefix up, the trainer joins")
            << umuTree + trainer << "@/Games/Racing/racing.exe" << "" << trainerExe << umuChosen
            << QStringList{QStringLiteral("bin/umu-run [@/Games/Racing/racing.exe] | cwd=@/Games/Racing")
                               + umuVariables
                               + QStringLiteral(" | PROTON_VERB=waitforexitandrun | UMU_CONTAINER_NSENTER=1"),
                           QStringLiteral("bin/umu-run [@/Trainers/trainer.exe] | cwd=@/Trainers")
                               + umuVariables
                               + QStringLiteral(" | PROTON_VERB=runinprefix | UMU_CONTAINER_NSENTER=1")}
            << QString() << QStringList();
        Runner::Settings umuTrainerOnly;
        umuTrainerOnly.game = choice(Runner::Method::Direct);
        // The trainer gets the game's choice from the row above, while the game starts directly.
        umuTrainerOnly.trainer = umuChosen.game;
        QTest::newRow("Proton chosen for the trainer alone: umu-run joins, no container to enter")
            << umuTree + trainer + Tree{standIn("Games/native/run.sh")} << "@/Games/native/run.sh"
            << "" << trainerExe << umuTrainerOnly
            << QStringList{QStringLiteral("Games/native/run.sh | cwd=@/Games/native"),
                           QStringLiteral("bin/umu-run [@/Trainers/trainer.exe] | cwd=@/Trainers")
                               + umuVariables + QStringLiteral(" | PROTON_VERB=runinprefix")}
            << QString() << QStringList();
        Runner::Settings steamPrefixChosen;
        // No bin/steam is in the tree, so the game goes through the proton script with
        // waitforexitandrun, and the pfx given maps to compatdata/620 as above.
        steamPrefixChosen.game = choice(Runner::Method::Proton,
                                        "@/.local/share/Steam/steamapps/common/Proton 9.0",
                                        "@/.local/share/Steam/steamapps/compatdata/620/pfx");
        QTest::newRow("Steam prefix chosen for the game: Proton's script sets it up, the trainer joins")
            << protonNine() + steamPrefix() + trainer + Tree{windowsProgram("Games/Racing/racing.exe")}
            << "@/Games/Racing/racing.exe" << "" << trainerExe << steamPrefixChosen
            << QStringList{QStringLiteral(".local/share/Steam/steamapps/common/Proton 9.0/proton "
                                          "[waitforexitandrun] [@/Games/Racing/racing.exe] | "
                                          "cwd=@/Games/Racing | STEAM_COMPAT_DATA_PATH="
                                          "@/.local/share/Steam/steamapps/compatdata/620 | "
                                          "STEAM_COMPAT_CLIENT_INSTALL_PATH=@/.local/share/Steam"),
                           protonTrainer}
            << QString() << QStringList();

        // Whether a Wine build runs 32-bit programs, from its own files. A
        // home laid out like / : bin/wine is Debian's /usr/bin/wine, and
        // lib/wine/wine64 and lib/wine/wine its two loaders (packages wine64
        // and wine32:i386).
        const Tree racing{windowsProgram("Wine/racing/drive_c/Games/Racing/racing.exe",
                                         PEImage::amd64Program()),
                          standIn("bin/wine"), file("lib/wine/wine64")};
        // An image whose headers PEImage::i386Program() writes, the 32-bit trainer of the rows
        // below.
        const Tree trainer32{windowsProgram("Trainers/trainer32.exe", PEImage::i386Program())};
        const QString racingExe = QStringLiteral("@/Wine/racing/drive_c/Games/Racing/racing.exe");
        const QString trainer32Exe = QStringLiteral("@/Trainers/trainer32.exe");
        const QString racingRun = QStringLiteral(
            "bin/wine [@/Wine/racing/drive_c/Games/Racing/racing.exe] | "
            "cwd=@/Wine/racing/drive_c/Games/Racing | WINEPREFIX=@/Wine/racing");
        // The racing tree's lib/wine has wine64 as its only loader. The 32-bit trainer is refused,
        // and the game is not started either.
        QTest::newRow("32-bit trainer, Debian's Wine without wine32: refused, nothing starts")
            << racing + trainer32 << racingExe << "" << trainer32Exe << automatic << QStringList()
            << "@/Trainers/trainer32.exe is a 32-bit Windows program, and the Wine installed here "
               "(@/bin/wine) runs only 64-bit programs: its 32-bit part is missing. Install it with "
               "\"sudo dpkg --add-architecture i386 && sudo apt update && sudo apt install "
               "wine32:i386\", then launch again."
            << QStringList();
        QTest::newRow("32-bit trainer, Debian's Wine with wine32: both start")
            << racing + trainer32 + Tree{standIn("lib/wine/wine")} << racingExe << "" << trainer32Exe
            << automatic
            << QStringList{racingRun, QStringLiteral("bin/wine [@/Trainers/trainer32.exe] | "
                                                     "cwd=@/Trainers | WINEPREFIX=@/Wine/racing")}
            << QString() << QStringList();
        // IL-only headers let the trainer run as 64-bit, so it starts even without lib/wine/wine.
        QTest::newRow(".NET AnyCPU trainer runs as 64-bit on Debian's Wine without wine32")
            << racing
                   + Tree{windowsProgram("Trainers/trainer32.exe",
                                         PEImage::image(0x14c, false, PEImage::IlOnly))}
            << racingExe << "" << trainer32Exe << automatic
            << QStringList{racingRun, QStringLiteral("bin/wine [@/Trainers/trainer32.exe] | "
                                                     "cwd=@/Trainers | WINEPREFIX=@/Wine/racing")}
            << QString() << QStringList();
        // Only a 64-bit ntdll.dll under lib64/wine/x86_64-windows, with no 32-bit counterpart.
        const Tree heroic64{file(".config/heroic/tools/wine/Wine-GE-8/lib64/wine/x86_64-windows/ntdll.dll"),
                            standIn("bin/heroic")};
        QTest::newRow("32-bit trainer, Heroic's Wine build of 64-bit libraries only: refused")
            << heroicGame() + heroic64 + trainer32 << quail << "" << trainer32Exe << automatic
            << QStringList()
            << "@/Trainers/trainer32.exe is a 32-bit Windows program, and the Wine build in "
               "@/.config/heroic/tools/wine/Wine-GE-8 runs only 64-bit programs. Install a build "
               "with 32-bit support, or choose another Wine or a Proton build under Launch "
               "Settings, then launch again."
            << QStringList();
        // A lib/wine/i386-windows/ntdll.dll is enough for a 32-bit program to start.
        QTest::newRow("32-bit trainer, a new WoW64 build (i386-windows, no 32-bit Unix part): starts")
            << heroicGame() + heroic64 + trainer32
                   + Tree{file(".config/heroic/tools/wine/Wine-GE-8/lib/wine/i386-windows/ntdll.dll")}
            << quail << "" << trainer32Exe << automatic
            << QStringList{heroicGameRun,
                           QStringLiteral(".config/heroic/tools/wine/Wine-GE-8/bin/wine "
                                          "[@/Trainers/trainer32.exe] | cwd=@/Trainers | "
                                          "WINEPREFIX=@/Games/Heroic/Prefixes/Quail")}
            << QString() << QStringList();
        // A Proton build needs no 32-bit check: the line is the Proton trainer line with the
        // trainer's name changed.
        QTest::newRow("32-bit trainer, a Proton build: always starts")
            << heroicProtonGame() + trainer32 << quail << "" << trainer32Exe << automatic
            << QStringList{heroicGameRun,
                           QString(heroicProtonTrainer).replace(QLatin1String("trainer.exe"),
                                                                QLatin1String("trainer32.exe"))}
            << QString() << QStringList();
        Runner::Settings wine64Chosen;
        wine64Chosen.game = choice(Runner::Method::Wine, "@/wines/wine64/bin/wine", "@/prefixes/mine");
        // The check covers the game as well, and the message names the game, not the trainer.
        QTest::newRow("32-bit game, a 64-bit Wine chosen for it: refused, naming the game")
            << Tree{windowsProgram("Games/Old/old.exe", PEImage::i386Program()),
                    windowsProgram("Trainers/trainer64.exe", PEImage::amd64Program()),
                    standIn("wines/wine64/bin/wine"),
                    file("wines/wine64/lib/wine/x86_64-windows/ntdll.dll"), folder("prefixes/mine")}
            << "@/Games/Old/old.exe" << "" << "@/Trainers/trainer64.exe" << wine64Chosen
            << QStringList()
            << "@/Games/Old/old.exe is a 32-bit Windows program, and the Wine build in @/wines/wine64 "
               "runs only 64-bit programs. Install a build with 32-bit support, or choose another "
               "Wine or a Proton build under Launch Settings, then launch again."
            << QStringList();

        Runner::Settings missingPrefix;
        missingPrefix.trainer = choice(Runner::Method::Wine, "", "@/prefixes/gone");
        // The trainer's choice has an empty program and a prefix that does not exist. The message
        // names the game by its file name without the extension, "run" for run.sh.
        QTest::newRow("chosen prefix missing")
            << trainer + Tree{standIn("Games/native/run.sh"), standIn("bin/wine")}
            << "@/Games/native/run.sh" << "" << trainerExe << missingPrefix << QStringList()
            << "The prefix @/prefixes/gone of \"run\" does not exist. Start \"run\" once from its "
               "launcher so that it makes the prefix, or choose another under Launch Settings, "
               "then launch again."
            << QStringList();
        Runner::Settings noProton;
        noProton.trainer = choice(Runner::Method::Proton, "@/protons/none", "@/prefixes/p");
        // The folder exists, but no proton script is in it.
        QTest::newRow("chosen Proton folder without Proton")
            << trainer + Tree{standIn("Games/native/run.sh"), folder("protons/none"), folder("prefixes/p")}
            << "@/Games/native/run.sh" << "" << trainerExe << noProton << QStringList()
            << "There is no Proton build in @/protons/none (no \"proton\" in it). Choose the folder "
               "of a Proton build under Launch Settings, then launch again."
            << QStringList();
    }

    void launch()
    {
        QFETCH(Tree, tree);
        QFETCH(QString, game);
        QFETCH(QString, gameSwitch);
        QFETCH(QString, trainer);
        QFETCH(Runner::Settings, settings);
        QFETCH(QStringList, runs);
        QFETCH(QString, refusal);
        QFETCH(QStringList, texts);

        // Builds the tree before anything is asked, so every file the launch reads already exists.
        QVERIFY(build(tree));
        const auto inHome = [this](QString text) { return text.replace(u'@', home()); };
        // Turns @ into the home in the program and prefix of both sides; empty fields stay empty.
        for (Runner::Choice *side : {&settings.game, &settings.trainer}) {
            side->program = inHome(side->program);
            side->prefix = inHome(side->prefix);
        }
        SFile::setGamePath(inHome(game));
        SFile::setGameSwitch(gameSwitch);
        SFile::setTrainerPath(inHome(trainer));
        // Both start here, from this process: waiting for a launcher's game
        // is the launch command's part (test_launchoptions).
        settings.trainerStart = Runner::TrainerStart::WithGame;
        // The settings now carry home paths and WithGame, so the trainer starts right after the
        // game, from this process.
        SFile::setLaunchSettings(settings);
        SFile::setFileName(m_home->filePath(QStringLiteral("pair.vhf")));
        SFile::setFileFlag(SFile::False, m_window);

        // The plan is asked before launching, so its wording is checked for refusing and starting
        // rows alike.
        const Runner::Plan plan = SFile::planLaunch();
        if (!texts.isEmpty()) {
            QCOMPARE(plan.gameText, inHome(texts.value(0)));
            QCOMPARE(plan.trainerText, inHome(texts.value(1)));
        }

        const SFile::Launched launched = SFile::launchFile();
        // A refusal must give result Refused, with both the reason and the user's message equal to
        // the row's text after @ is replaced.
        if (!refusal.isEmpty()) {
            QCOMPARE(int(launched.result), int(SFile::LaunchResult::Refused));
            QCOMPARE(launched.failure.reason, inHome(refusal));
            QCOMPARE(SFile::launchMessage(launched), inHome(refusal));
            // Given the time a start would take, still nothing ran.
            QTest::qWait(300);
            // Even after the 300 ms, nothing may have been noted.
            QCOMPARE(records(), QStringList());
            return;
        }
        QCOMPARE(int(launched.result), int(SFile::LaunchResult::Ok));
        // Waits until as many starts are noted as the row expects, up to kStartTimeout. The sorted
        // lists are compared afterwards, since records() sorts its own.
        QTRY_COMPARE_WITH_TIMEOUT(records().size(), runs.size(), kStartTimeout);
        QStringList expected = runs;
        expected.sort();
        QCOMPARE(records(), expected);
    }

    // A game that a launcher starts is only asked for: unless the user
    // chose otherwise, the trainer waits until it runs, which the launch
    // command does. A game started here gets its trainer right after it.
    void trainerStartFollowsTheLauncher_data()
    {
        // chosen is the user's TrainerStart, launcher the launcher the plan should find, and
        // resolved the start the plan settles on.
        QTest::addColumn<Tree>("tree");
        QTest::addColumn<QString>("game");
        QTest::addColumn<int>("chosen");
        QTest::addColumn<int>("launcher");
        QTest::addColumn<int>("resolved");
        const Tree trainer{windowsProgram("Trainers/trainer.exe")};
        const int automatic = int(Runner::TrainerStart::Automatic);
        const int withGame = int(Runner::TrainerStart::WithGame);
        const int whenRunning = int(Runner::TrainerStart::WhenRunning);
        const QString portal = QStringLiteral("@/.local/share/Steam/steamapps/common/Portal 2/portal2.exe");
        const Tree steam = steamGame() + protonNine() + steamPrefix() + trainer + Tree{standIn("bin/steam")};
        // With Automatic, a game a launcher starts gets its trainer WhenRunning.
        QTest::newRow("Steam game") << steam << portal << automatic << int(Runner::Launcher::Steam) << whenRunning;
        // A user's WithGame is kept even for a launcher's game.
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
        // With no launcher, Automatic resolves to WithGame.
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
        SFile::setTrainerPath(home() + QStringLiteral("/Trainers/trainer.exe"));
        Runner::Settings settings;
        settings.trainerStart = Runner::TrainerStart(chosen);
        // The overload taking settings plans without storing them in the document, and no row here
        // may be refused.
        const Runner::Plan plan = SFile::planLaunch(settings);
        QVERIFY(!plan.refusal);
        QCOMPARE(int(plan.launcher), launcher);
        // needsWatch must be true for every resolved start other than WithGame.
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
                      + Tree{windowsProgram("Trainers/trainer.exe"), standIn("bin/steam")}));
        SFile::setGamePath(home() + QStringLiteral("/.local/share/Steam/steamapps/common/Portal 2/portal2.exe"));
        SFile::setTrainerPath(home() + QStringLiteral("/Trainers/trainer.exe"));
        // The switch goes to the trainer, which is the only start: the expected line ends with
        // [-attach].
        SFile::setTrainerSwitch(QStringLiteral("-attach"));
        SFile::setTrainerLaunchesGame(true);
        SFile::setFileName(m_home->filePath(QStringLiteral("pair.vhf")));
        SFile::setFileFlag(SFile::False, m_window);

        QCOMPARE(int(SFile::launchFile().result), int(SFile::LaunchResult::Ok));
        // Waits for the trainer's one start before the fixed wait shows no second one.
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

    // The choices travel in the file: absent while all are automatic, so
    // such files keep their bytes; read back exactly; gone again once the
    // user returns to the defaults.
    void settingsSaved()
    {
        const QString path = m_home->filePath(QStringLiteral("pair.vhf"));
        // Exact bytes with CR LF lines: the General, Trainer and Game sections and no Launch
        // section while everything is automatic.
        const QByteArray plain = "[General]\r\nVHF.Version=1.0\r\n[Trainer]\r\n"
                                 "TrainerLaunchesGame=false\r\nPath=t.exe\r\nSwitch=\r\n[Game]\r\n"
                                 "LaunchGameFirst=false\r\nPath=g.exe\r\nSwitch=\r\n";
        SFile::setGamePath(QStringLiteral("g.exe"));
        SFile::setTrainerPath(QStringLiteral("t.exe"));
        QVERIFY(SFile::saveFile(m_window, path).ok());
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), plain);
        f.close();

        // Every field differs from its default, so reading back equal settings shows each one
        // travels.
        Runner::Settings chosen;
        chosen.game = choice(Runner::Method::Proton, "/opt/proton", "/games/pfx");
        chosen.trainer = choice(Runner::Method::Wine, "/usr/lib/wine/wine", "");
        chosen.trainerStart = Runner::TrainerStart::WhenRunning;
        chosen.waitLimitSeconds = 45;
        chosen.closeTrainerWithGame = true;
        SFile::setLaunchSettings(chosen);
        QVERIFY(SFile::saveFile(m_window, path).ok());
        // After resetFile, the settings are the defaults, so the later equality can only come from
        // the file.
        SFile::resetFile();
        QCOMPARE(SFile::getLaunchSettings(), Runner::Settings());
        QCOMPARE(SFile::openFile(path).result, SFile::OpenResult::Ok);
        QCOMPARE(SFile::getLaunchSettings(), chosen);
        QCOMPARE(SFile::getGamePath(), QStringLiteral("g.exe"));

        // Back to the defaults, the file returns to the plain bytes, with no Launch section left.
        SFile::setLaunchSettings(Runner::Settings());
        QVERIFY(SFile::saveFile(m_window, path).ok());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), plain);
        f.close();

        // "Right after the game" is no longer what nothing chosen means for
        // every game: chosen, it is kept.
        Runner::Settings rightAfter;
        // WithGame alone is written, in a Launch section that also has GameMethod=Automatic, and
        // it reads back as WithGame.
        rightAfter.trainerStart = Runner::TrainerStart::WithGame;
        SFile::setLaunchSettings(rightAfter);
        QVERIFY(SFile::saveFile(m_window, path).ok());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.readAll().contains("\r\n[Launch]\r\nGameMethod=Automatic\r\n"));
        QCOMPARE(INIFile::readINI(path, QStringLiteral("Launch"), QStringLiteral("TrainerStart")),
                 QStringLiteral("WithGame"));
        SFile::resetFile();
        QCOMPARE(SFile::openFile(path).result, SFile::OpenResult::Ok);
        QCOMPARE(SFile::getLaunchSettings(), rightAfter);
    }

    // Hand-edited values are held to what a launch accepts.
    void settingsReadLeniently_data()
    {
        QTest::addColumn<QByteArray>("section");
        QTest::addColumn<int>("delay");
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("trainerMethod");
        QTest::addColumn<int>("start");
        const int automatic = int(Runner::TrainerStart::Automatic);

        // Out-of-range numbers are pulled to the bound nearest them: a delay of 9000 becomes 600,
        // and a limit of 0 becomes 1.
        QTest::newRow("out of range") << QByteArray("TrainerDelay=9000\r\nGameWaitLimit=0\r\n") << 600
                                      << 1 << int(Runner::Method::Automatic) << automatic;
        // Text that is not a number, or no text, gives the defaults, a 10 s delay and a 120 s
        // limit.
        QTest::newRow("no numbers") << QByteArray("TrainerDelay=soon\r\nGameWaitLimit=\r\n") << 10
                                    << 120 << int(Runner::Method::Automatic) << automatic;
        // Steam cannot start a trainer, so that name falls back to Automatic.
        QTest::newRow("Steam cannot start a trainer")
            << QByteArray("TrainerMethod=Steam\r\n") << 10 << 120 << int(Runner::Method::Automatic) << automatic;
        // Names match in any case: wINE is Wine and withgame is WithGame.
        QTest::newRow("names in any case")
            << QByteArray("TrainerMethod=wINE\r\nTrainerStart=withgame\r\n") << 10 << 120
            << int(Runner::Method::Wine) << int(Runner::TrainerStart::WithGame);
        QTest::newRow("a start we do not know") << QByteArray("TrainerStart=soon\r\n") << 10 << 120
                                                << int(Runner::Method::Automatic) << automatic;
    }

    void settingsReadLeniently()
    {
        QFETCH(QByteArray, section);
        QFETCH(int, delay);
        QFETCH(int, limit);
        QFETCH(int, trainerMethod);
        QFETCH(int, start);
        const QString path = m_home->filePath(QStringLiteral("edited.vhf"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Only the General and Launch sections are written, as if the file had been edited by
        // hand.
        f.write("[General]\r\nVHF.Version=1.0\r\n[Launch]\r\n" + section);
        f.close();
        QCOMPARE(SFile::openFile(path).result, SFile::OpenResult::Ok);
        const Runner::Settings read = SFile::getLaunchSettings();
        // Each field is checked on its own, so a row that sets one key also shows the defaults of
        // the others.
        QCOMPARE(read.delaySeconds, delay);
        QCOMPARE(read.waitLimitSeconds, limit);
        QCOMPARE(int(read.trainer.method), trainerMethod);
        QCOMPARE(int(read.trainerStart), start);
    }
};

QTEST_GUILESS_MAIN(TestRunners)
#include "test_runners.moc"
