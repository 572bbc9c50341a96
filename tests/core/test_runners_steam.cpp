// How a Steam game and its trainer start: the game by Steam (native,
// Flatpak or snap), the trainer in the game's Proton prefix, from small
// Steam trees under a temporary home and stand-ins for steam and proton.
// The launch is the document's own, so the checks and refusals are the
// ones a user meets.

#include "support/RunnerTable.h"

#include <QtTest/QtTest>

using namespace RunnerTable;

namespace {

// compatibilitytool.vdf as GE-Proton ships it in its folder.
QByteArray compatibilityTool(const char *internal, const char *display, const char *installPath = ".")
{
    // With the default "." the build sits in the manifest's own folder, as geProton uses it.
    // compatibilityTool("proton-cachyos", "Proton CachyOS", "@/opt/proton-cachyos") instead points
    // install_path at a build outside compatibilitytools.d.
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
    // GE-Proton9-20 with its manifest and proton script, added beside Proton 9.0 by the rows that
    // test which build wins.
    return {file(".local/share/Steam/compatibilitytools.d/GE-Proton9-20/compatibilitytool.vdf",
                 compatibilityTool("GE-Proton9-20", "GE-Proton9-20")),
            proton(".local/share/Steam/compatibilitytools.d/GE-Proton9-20/proton")};
}

// compatdata/<appid>/config_info as Proton 9 writes it after a run with the
// build in `build` (below the home): its version, then its own folders.
QByteArray configInfo(const char *version, const char *build)
{
    // For build ".local/share/Steam/compatibilitytools.d/GE-Proton9-20" every folder line starts
    // with "@/.local/share/Steam/compatibilitytools.d/GE-Proton9-20/files/", for example its
    // share/fonts/.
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
    // A text value is type byte 0x01, the key, NUL, the value and NUL; QByteArray's operator+ with
    // a char adds exactly that one byte, even '\0'.
    const auto text = [](const char *key, const QByteArray &value) -> QByteArray {
        return '\x01' + QByteArray(key) + '\0' + value + '\0';
    };
    // A number is type byte 0x02, the key, NUL, then four bytes, lowest first.
    const auto number = [](const char *key, qint32 value) -> QByteArray {
        QByteArray out = '\x02' + QByteArray(key) + '\0';
        // -1706287523 read unsigned is 0x9A4C1E5D, or 2588679773, and is written as 5D 1E 4C 9A.
        const quint32 bits = quint32(value);
        for (int i = 0; i < 4; ++i)
            out += char((bits >> (8 * i)) & 0xff);
        return out;
    };
    // The explicit lengths keep the NULs, because a QByteArray built from a bare char pointer
    // stops at the first one. Type byte 0 opens a nested section, here "shortcuts", then entry
    // "0".
    QByteArray out = QByteArray("\0shortcuts\0", 11) + QByteArray("\0" "0" "\0", 3);
    // Exe and StartDir are wrapped in double quotes. "\0tags\0" opens an empty tags section. The
    // split literals keep each \x08 one byte, and the four 0x08 close tags, the entry, shortcuts
    // and the file.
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
    // In the old form a library's number "1" maps straight to its path after two header values,
    // with no path key, no apps and no entry for the Steam folder itself.
    if (old)
        return QByteArray("\"LibraryFolders\"\n{\n\t\"TimeNextStatsReport\"\t\t\"1700000000\"\n"
                          "\t\"ContentStatsID\"\t\t\"-1234567890123456789\"\n\t\"1\"\t\t\"")
               + library + "\"\n}\n";
    // A newer entry holds its number, its path and an apps block mapping app ids to sizes; label,
    // contentid and the tallies carry fixed values.
    const auto entry = [](int n, const char *path, const char *apps) -> QByteArray {
        return "\t\"" + QByteArray::number(n) + "\"\n\t{\n\t\t\"path\"\t\t\"" + path
               + "\"\n\t\t\"label\"\t\t\"\"\n\t\t\"contentid\"\t\t\"1234567890123456789\"\n"
                 "\t\t\"totalsize\"\t\t\"0\"\n\t\t\"update_clean_bytes_tally\"\t\t\"0\"\n"
                 "\t\t\"time_last_update_verified\"\t\t\"0\"\n\t\t\"apps\"\n\t\t{\n" + apps + "\t\t}\n\t}\n";
    };
    // Entry 0 is the Steam folder, with an app other than 620; entry 1 is the library, listing
    // 620.
    return "\"libraryfolders\"\n{\n" + entry(0, root, "\t\t\t\"2805730\"\t\t\"1234\"\n")
           + entry(1, library, "\t\t\t\"620\"\t\t\"12345678\"\n") + "}\n";
}

} // namespace

// QtTest calls init and cleanup around every row of launch_data, so each row runs inside its own
// setUp and tearDown.
class TestRunnersSteam : public QObject, public Home {
    Q_OBJECT

private slots:
    void initTestCase() { setUpCase(); }
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    void launch_data()
    {
        addLaunchColumns();

        // The whole switch "-novid +map a b" stays one bracketed argument after -applaunch 620.
        // The description names the app id and the Proton build by its display name, Proton 9.0.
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

        // choice's fourth argument gives app id 620, with no program or prefix. The game is then
        // started through flatpak run com.valvesoftware.Steam from the Flatpak's library.
        Runner::Settings throughSteam;
        throughSteam.game = choice(Runner::Method::Steam, "", "", "620");
        // "\x7f" "ELF" is split because E and F are hex digits and would otherwise extend the \x7f
        // escape.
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

        // Without steamPrefix the compatdata pfx is absent, so nothing starts.
        QTest::newRow("Steam game that never ran: no prefix yet")
            << steamGame() + protonNine() + trainer + Tree{standIn("bin/steam")} << portal << ""
            << trainerExe << automatic << QStringList()
            << "Start \"Portal 2\" once from Steam so that Proton makes its prefix, then launch again."
            << QStringList();
        // Without protonNine the build set for the game is absent, and the refusal calls it by its
        // display name.
        QTest::newRow("Steam game whose Proton is not installed")
            << steamGame() + steamPrefix() + trainer + Tree{standIn("bin/steam")} << portal << ""
            << trainerExe << automatic << QStringList()
            << "The Proton build \"Proton 9.0\" that runs \"Portal 2\" is not installed. Install it "
               "in Steam, then launch again."
            << QStringList();
        // Everything is present except a steam program, and the refusal says none is on the PATH.
        QTest::newRow("Steam game without Steam to start it")
            << steamGame() + protonNine() + steamPrefix() + trainer << portal << "" << trainerExe
            << automatic << QStringList()
            << "\"Portal 2\" is a Steam game, but Steam cannot be started from here (no \"steam\" "
               "on the PATH). Install Steam, then launch again."
            << QStringList();

        // Where Steam keeps its games, and which Steam starts them.
        const auto protonTrainerIn = [](const QString &steam, const QString &compatData) {
            // For ".local/share/Steam" and "@/games/SteamLibrary/steamapps/compatdata/620" it
            // gives ".local/share/Steam/steamapps/common/Proton 9.0/proton [runinprefix]
            // [@/Trainers/trainer.exe] | cwd=@/Trainers |
            // STEAM_COMPAT_DATA_PATH=@/games/SteamLibrary/steamapps/compatdata/620 |
            // STEAM_COMPAT_CLIENT_INSTALL_PATH=@/.local/share/Steam".
            return QString(steam + QLatin1String("/steamapps/common/Proton 9.0/proton [runinprefix] "
                                                 "[@/Trainers/trainer.exe] | cwd=@/Trainers | "
                                                 "STEAM_COMPAT_DATA_PATH=")
                           + compatData + QLatin1String(" | STEAM_COMPAT_CLIENT_INSTALL_PATH=@/") + steam);
        };
        // A library outside the Steam folder, on disk as games/SteamLibrary, holding the game and
        // its prefix, plus config.vdf mapping 620 to proton_9. The Proton build stays in the Steam
        // folder.
        const Tree secondLibrary{
            file("games/SteamLibrary/steamapps/appmanifest_620.acf", appManifest("620", "Portal 2", "Portal 2")),
            windowsProgram("games/SteamLibrary/steamapps/common/Portal 2/portal2.exe"),
            folder("games/SteamLibrary/steamapps/compatdata/620/pfx/drive_c"),
            file(".local/share/Steam/config/config.vdf", steamConfig({QStringLiteral("620=proton_9")}))};
        // The list names @/Games/SteamLibrary with a capital G, while the disk has games. The game
        // is still found, and the expected paths keep the on-disk spelling.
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
        // Renames /steamapps/ only inside the library tree, so protonNine, added separately, keeps
        // the lower-case spelling.
        const Tree spelledSteamApps =
            LauncherTree::withPathsReplaced(secondLibrary, QStringLiteral("/steamapps/"), QStringLiteral("/SteamApps/"));
        // The old-format list with SteamApps on disk: the expected cwd and compat data keep
        // SteamApps as spelled.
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

        // Moves the game, its Proton build and its prefix under snap/steam/common.
        const Tree snap = LauncherTree::withPathsReplaced(steamGame() + protonNine() + steamPrefix(),
                                                          QStringLiteral(".local/share/Steam"),
                                                          QStringLiteral("snap/steam/common/.local/share/Steam"));
        // Although bin/steam exists, the game is started with snap run steam, and the trainer's
        // Proton and client path are the snap's.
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
        const Tree flatpak =
            LauncherTree::withPathsReplaced(steamGame() + steamPrefix(), QStringLiteral(".local/share/Steam"),
                                            QStringLiteral(".var/app/com.valvesoftware.Steam/.local/share/Steam"));
        // The game and prefix are in the Flatpak's folder, and protonNine only in the native one.
        // The list names @/.local/share/Steam, which inside the sandbox means the Flatpak's own
        // folder, so the native build must not be used, and the row expects the same refusal as
        // with no build at all.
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
        // A config_info saying the prefix last ran with GE-Proton9-20, against the tool Steam has
        // set.
        const QString lastRunWithGE =
            file(".local/share/Steam/steamapps/compatdata/620/config_info",
                 configInfo("GE-Proton9-20", ".local/share/Steam/compatibilitytools.d/GE-Proton9-20"));
        const QStringList portalStarts{QStringLiteral("bin/steam [-applaunch] [620] | "
                                                      "cwd=@/.local/share/Steam/steamapps/common/Portal 2"),
                                       protonTrainer};
        // With both builds installed, the expected lines are still the Proton 9.0 ones, not the
        // build named in config_info.
        QTest::newRow("Steam's choice for the game wins over the build of its last run")
            << steamGame() + protonNine() + geProton() + steamPrefix() + trainer
                   + Tree{lastRunWithGE, standIn("bin/steam")}
            << portal << "" << trainerExe << automatic << portalStarts << QString() << QStringList();
        // Only the default entry 0=proton_9 is set, and it still beats config_info's
        // GE-Proton9-20.
        QTest::newRow("Steam's default wins over the build of the last run")
            << steamGame({QStringLiteral("0=proton_9")}) + protonNine() + geProton() + steamPrefix() + trainer
                   + Tree{lastRunWithGE, standIn("bin/steam")}
            << portal << "" << trainerExe << automatic << portalStarts << QString() << QStringList();
        // The prefix is absent, and although bin/wine is present the game is not handed to plain
        // Wine; it is refused.
        QTest::newRow("Windows game that never ran, its tool Steam's default: no prefix yet")
            << steamGame({QStringLiteral("0=proton_9")}) + protonNine() + trainer
                   + Tree{standIn("bin/steam"), standIn("bin/wine")}
            << portal << "" << trainerExe << automatic << QStringList()
            << "Start \"Portal 2\" once from Steam so that Proton makes its prefix, then launch again."
            << QStringList();

        // Proton 6.3-3 and older have no verb that joins a running prefix.
        const auto protonSixThree = [](bool joinVerb) {
            // joinVerb is passed to proton(), so one helper builds the trees both with and without
            // the join verb. The unpacked dist/bin holds wine and wineserver.
            return Tree{file(".local/share/Steam/steamapps/appmanifest_1580130.acf",
                             appManifest("1580130", "Proton 6.3", "Proton 6.3")),
                        proton(".local/share/Steam/steamapps/common/Proton 6.3/proton", joinVerb),
                        standIn(".local/share/Steam/steamapps/common/Proton 6.3/dist/bin/wine"),
                        file(".local/share/Steam/steamapps/common/Proton 6.3/dist/bin/wineserver")};
        };
        // Spliced into the WINEDLLPATH, LD_LIBRARY_PATH, WINELOADER and WINESERVER values below.
        const QString dist = QStringLiteral("@/.local/share/Steam/steamapps/common/Proton 6.3/dist");
        // The trainer runs with dist/bin/wine and the prefix and Steam variables set directly.
        // WINEDLLPATH, for example, is dist/lib64/wine then dist/lib/wine, joined by a colon.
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
        // Only proton_dist.tar is present and no dist folder, so there is no Wine to run the
        // trainer with and the launch is refused.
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
        // The same display name as the 6.3-3 row, but with the join verb the trainer goes through
        // proton runinprefix.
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

        // appManifest's fifth argument, 1, sets StateFlags. The program is then run as a plain
        // Windows program with bin/wine and no prefix, although bin/steam exists.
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
        // 11118294964885258240 equals 2588679773 × 2^32 plus 0x02000000 in the low bits.
        // 2588679773 is the shortcut's -1706287523 read unsigned and is also the compatdata folder
        // name.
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
        // Because Steam cannot pass -windowed, Proton 9.0 runs the game itself with
        // waitforexitandrun from its start folder, and the trainer then joins with runinprefix.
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
        // The appmanifest is there but unreadable. Although bin/wine could run the program, the
        // row expects a refusal that names the file.
        QTest::newRow("the game's appmanifest cannot be read")
            << Tree{unreadable(".local/share/Steam/steamapps/appmanifest_620.acf"),
                    windowsProgram(".local/share/Steam/steamapps/common/Portal 2/portal2.exe"),
                    standIn("bin/steam"), standIn("bin/wine")}
                   + protonNine() + steamPrefix() + trainer
            << portal << "" << trainerExe << automatic << QStringList()
            << "Steam's @/.local/share/Steam/steamapps/appmanifest_620.acf cannot be read (Input/output "
               "error), so how Steam runs \"Portal 2\" is not known. Make it readable, then launch again."
            << QStringList();
    }

    // checkLaunch reads the current row's data, so this one slot runs every row above.
    void launch() { checkLaunch(); }
};

// The moc include after the macro is required because the Q_OBJECT class is declared in this .cpp.
QTEST_GUILESS_MAIN(TestRunnersSteam)
#include "test_runners_steam.moc"
