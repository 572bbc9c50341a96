/*
 * Checks Steam::findGame, which takes a program's path and a home folder and reports the Steam
 * game the program belongs to: its app id, name, Steam folder, library, install folder, compatdata
 * folder and the Proton it would run under, or an error naming an unreadable file. findsGames_data
 * builds each case as a Tree of files and links, an input path and the text Home::describe should
 * give for the result. findsGames builds that tree in a fresh Home, points the system and extra
 * tool folders into it, then compares. The other two tests check that relative paths are refused
 * and that folders closed by permissions are named, not skipped.
 */
#include "runners/Steam.h"

#include "support/HostileFiles.h"
#include "support/SteamTestTree.h"

#include <QtTest>

#include <sys/stat.h>

using namespace SteamTest;

// Finding the Steam game a program belongs to, with its library, prefix and
// the Proton it runs under.
class TestSteamGames : public QObject
{
    Q_OBJECT

private slots:
    // Each *_data slot fills the rows that QtTest then runs one at a time through the slot of the
    // same name without the suffix.
    void findsGames_data();
    void findsGames();
    void refusesRelativePaths();
    void namesClosedFolders_data();
    void namesClosedFolders();
};

// Rows are grouped by what they decide: where the game is, which manifest names it, which Proton
// it gets, where tools are registered, which unreadable files matter, and games added to Steam by
// hand.
void TestSteamGames::findsGames_data()
{
    QTest::addColumn<Tree>("tree");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");

    // The Steam folder, plus ~/.steam/steam and ~/.steam/root as links into it, which is what rows
    // reaching the game through a link rely on.
    const Tree steam{QString(Native + QLatin1String("/steamapps/")),
                     QStringLiteral(".steam/steam -> .local/share/Steam"),
                     QStringLiteral(".steam/root -> .local/share/Steam")};
    // The tool trees below take an app id or folder, a name and a display or folder name; the rows
    // show which argument ends up as the path and which as the quoted name.
    const Tree portal = game(Native, QStringLiteral("620"), QStringLiteral("Portal 2"), QStringLiteral("Portal 2"));
    const QString portalExe = program(Native, QStringLiteral("Portal 2"));
    // Folder and internal name are the same here; the row for a custom tool found by internal name
    // shows the second argument is the one a mapping must match.
    const Tree ge = customTool(Native, QStringLiteral("GE-Proton9-20"), QStringLiteral("GE-Proton9-20"),
                               QStringLiteral("GE-Proton 9-20"));
    // The third argument becomes the quoted name and the fourth the folder: the second-library row
    // passes "Proton 9.0 (Beta)" last and expects that folder with "Proton 9.0" quoted.
    const Tree proton9 = officialProton(Native, QStringLiteral("2805730"), QStringLiteral("Proton 9.0"),
                                        QStringLiteral("Proton 9.0"));
    // Cyberpunk sits in a second library that this tree alone does not list; rows add a
    // libraryfolders.vdf when the game should be found, and the "not listed" row leaves it out.
    const Tree second = Tree{QString(Lib2 + QLatin1String("/steamapps/"))}
                        + game(Lib2, QStringLiteral("1091500"), QStringLiteral("Cyberpunk 2077"),
                               QStringLiteral("Cyberpunk 2077"));
    const QString cyberExe = program(Lib2, QStringLiteral("Cyberpunk 2077"));

    // The common start of every Portal 2 answer in the native Steam folder; each row appends only
    // the Proton part.
    const QString portalNative = QStringLiteral(
        "620 \"Portal 2\" steam @/.local/share/Steam library @/.local/share/Steam "
        "dir @/.local/share/Steam/steamapps/common/Portal 2 compat @/.local/share/Steam/steamapps/compatdata/620 ");

    // Where the game is
    QTest::newRow("native game, never started, no tool chosen")
        << steam + portal << portalExe << QString(portalNative + QLatin1String("proton - \"\""));
    // Links in the input path are resolved: the answer shows the real Steam folder, not
    // ~/.steam/steam.
    QTest::newRow("reached through ~/.steam/steam")
        << steam + portal << QStringLiteral(".steam/steam/steamapps/common/Portal 2/bin/game.exe")
        << QString(portalNative + QLatin1String("proton - \"\""));
    // The ".." is folded away before matching, so the same answer as the plain path is expected.
    QTest::newRow("the path with .. in it")
        << steam + portal << QStringLiteral(".local/share/Steam/steamapps/common/Portal 2/bin/../bin/game.exe")
        << QString(portalNative + QLatin1String("proton - \"\""));
    // Neither the program nor a prefix says it is a Windows game.
    QTest::newRow("a path that does not exist (yet) in the install folder")
        << steam + portal << QStringLiteral(".local/share/Steam/steamapps/common/Portal 2/x64/new.exe")
        << QString(portalNative + QLatin1String("proton - \"\" (native)"));
    // A Steam folder under the Flatpak app's data is reported with "(flatpak)" after it.
    QTest::newRow("flatpak")
        << Tree{QString(Flatpak + QLatin1String("/steamapps/"))}
               + game(Flatpak, QStringLiteral("620"), QStringLiteral("Portal 2"), QStringLiteral("Portal 2"))
        << program(Flatpak, QStringLiteral("Portal 2"))
        << QStringLiteral("620 \"Portal 2\" steam @/.var/app/com.valvesoftware.Steam/.local/share/Steam (flatpak) "
                          "library @/.var/app/com.valvesoftware.Steam/.local/share/Steam "
                          "dir @/.var/app/com.valvesoftware.Steam/.local/share/Steam/steamapps/common/Portal 2 "
                          "compat @/.var/app/com.valvesoftware.Steam/.local/share/Steam/steamapps/compatdata/620 "
                          "proton - \"\"");
    // The new format lists both the root and the second library; the old format, chosen by the
    // last argument, lists only the second.
    QTest::newRow("second library, new libraryfolders.vdf")
        << steam + second
               + Tree{libraryFolders(Native, {QStringLiteral("@/.local/share/Steam"), QStringLiteral("@/games/SteamLibrary")})}
        << cyberExe
        << QStringLiteral("1091500 \"Cyberpunk 2077\" steam @/.local/share/Steam library @/games/SteamLibrary "
                          "dir @/games/SteamLibrary/steamapps/common/Cyberpunk 2077 "
                          "compat @/games/SteamLibrary/steamapps/compatdata/1091500 proton - \"\"");
    QTest::newRow("second library, old libraryfolders.vdf")
        << steam + second + Tree{libraryFolders(Native, {QStringLiteral("@/games/SteamLibrary")}, true)} << cyberExe
        << QStringLiteral("1091500 \"Cyberpunk 2077\" steam @/.local/share/Steam library @/games/SteamLibrary "
                          "dir @/games/SteamLibrary/steamapps/common/Cyberpunk 2077 "
                          "compat @/games/SteamLibrary/steamapps/compatdata/1091500 proton - \"\"");
    // A library listed through a link is reported by its real path, so the answer matches the row
    // above.
    QTest::newRow("second library reached through a link")
        << steam + second + Tree{QStringLiteral("lib -> games/SteamLibrary"),
                                 libraryFolders(Native, {QStringLiteral("@/lib")})}
        << QStringLiteral("lib/steamapps/common/Cyberpunk 2077/bin/game.exe")
        << QStringLiteral("1091500 \"Cyberpunk 2077\" steam @/.local/share/Steam library @/games/SteamLibrary "
                          "dir @/games/SteamLibrary/steamapps/common/Cyberpunk 2077 "
                          "compat @/games/SteamLibrary/steamapps/compatdata/1091500 proton - \"\"");
    // A listing whose case differs from the folder on disk still matches, and the answer uses the
    // case that exists on disk.
    QTest::newRow("second library listed in another case than it has")
        << steam + second + Tree{libraryFolders(Native, {QStringLiteral("@/Games/steamLIBRARY")})} << cyberExe
        << QStringLiteral("1091500 \"Cyberpunk 2077\" steam @/.local/share/Steam library @/games/SteamLibrary "
                          "dir @/games/SteamLibrary/steamapps/common/Cyberpunk 2077 "
                          "compat @/games/SteamLibrary/steamapps/compatdata/1091500 proton - \"\"");
    // One library named twice, by a link and in another case, must give one answer, the same as
    // the rows above.
    QTest::newRow("second library listed twice, through a link and in another case")
        << steam + second
               + Tree{QStringLiteral("lib -> games/SteamLibrary"),
                      libraryFolders(Native, {QStringLiteral("@/lib"), QStringLiteral("@/GAMES/SteamLibrary")})}
        << cyberExe
        << QStringLiteral("1091500 \"Cyberpunk 2077\" steam @/.local/share/Steam library @/games/SteamLibrary "
                          "dir @/games/SteamLibrary/steamapps/common/Cyberpunk 2077 "
                          "compat @/games/SteamLibrary/steamapps/compatdata/1091500 proton - \"\"");
    // The manifest is built for a library at Lib2/x and its path rewritten so it lands in
    // Lib2/SteamApps; the answer keeps SteamApps as it is on disk.
    QTest::newRow("second library with SteamApps")
        << steam + Tree{QString(Lib2 + QLatin1String("/SteamApps/")),
                        manifest(QString(Lib2 + QLatin1String("/x")), QStringLiteral("1091500"),
                                 QStringLiteral("Cyberpunk 2077"), QStringLiteral("Cyberpunk 2077"))
                            .replace(QLatin1String("/x/steamapps/"), QLatin1String("/SteamApps/")),
                        file(QString(Lib2 + QLatin1String("/SteamApps/common/Cyberpunk 2077/bin/game.exe")),
                             QStringLiteral("MZ")),
                        libraryFolders(Native, {QStringLiteral("@/games/SteamLibrary")})}
        << QString(Lib2 + QLatin1String("/SteamApps/common/Cyberpunk 2077/bin/game.exe"))
        << QStringLiteral("1091500 \"Cyberpunk 2077\" steam @/.local/share/Steam library @/games/SteamLibrary "
                          "dir @/games/SteamLibrary/SteamApps/common/Cyberpunk 2077 "
                          "compat @/games/SteamLibrary/SteamApps/compatdata/1091500 proton - \"\"");
    // The text before the padding is a valid listing; 1 << 20 = 1048576 extra characters make the
    // file too large, so only the size keeps the second library unlisted.
    QTest::newRow("libraryfolders.vdf over its size limit is not read")
        << steam + second
               + Tree{file(QString(Native + QLatin1String("/steamapps/libraryfolders.vdf")),
                           QLatin1String("\"libraryfolders\" { \"1\" { \"path\" \"@/games/SteamLibrary\" } }\n//")
                               + QString(1 << 20, QLatin1Char('x')))}
        << cyberExe << QStringLiteral("not found");
    // Without a libraryfolders.vdf the second library is unknown, even though its steamapps folder
    // exists.
    QTest::newRow("second library not listed") << steam + second << cyberExe << QStringLiteral("not found");
    // The listing is cut before its closing braces, so none of it is used.
    QTest::newRow("damaged libraryfolders.vdf hides the second library")
        << steam + second
               + Tree{file(QString(Native + QLatin1String("/steamapps/libraryfolders.vdf")),
                           QStringLiteral("\"libraryfolders\" { \"1\" { \"path\" \"@/games/SteamLibrary\""))}
        << cyberExe << QStringLiteral("not found");
    // A damaged listing still leaves the library inside the Steam folder searched.
    QTest::newRow("damaged libraryfolders.vdf, a game in the root still found")
        << steam + portal
               + Tree{file(QString(Native + QLatin1String("/steamapps/libraryfolders.vdf")), QStringLiteral("}{"))}
        << portalExe << QString(portalNative + QLatin1String("proton - \"\""));

    // Which manifest
    QTest::newRow("manifest without name: the folder")
        << steam + game(Native, QStringLiteral("70"), QString(), QStringLiteral("Half-Life")) << program(Native, QStringLiteral("Half-Life"))
        << QStringLiteral("70 \"Half-Life\" steam @/.local/share/Steam library @/.local/share/Steam "
                          "dir @/.local/share/Steam/steamapps/common/Half-Life "
                          "compat @/.local/share/Steam/steamapps/compatdata/70 proton - \"\"");
    // The manifest names "portal 2" while the folder is "Portal 2"; a caseless match still finds
    // the game.
    QTest::newRow("installdir differing in case")
        << steam + Tree{manifest(Native, QStringLiteral("620"), QStringLiteral("Portal 2"), QStringLiteral("portal 2")),
                        file(portalExe, QStringLiteral("MZ"))}
        << portalExe << QString(portalNative + QLatin1String("proton - \"\""));
    // App 100 matches the folder only caselessly and app 620 exactly, so 620 is the answer.
    QTest::newRow("exact case wins over a caseless match")
        << steam + Tree{manifest(Native, QStringLiteral("100"), QStringLiteral("Wrong"), QStringLiteral("PORTAL 2"))}
               + portal
        << portalExe << QString(portalNative + QLatin1String("proton - \"\""));
    // "Portal" is a prefix of the string "Portal 2" but not the same folder, so app 400 must not
    // match.
    QTest::newRow("another game's folder only starts the same")
        << steam + game(Native, QStringLiteral("400"), QStringLiteral("Portal"), QStringLiteral("Portal")) + portal
        << portalExe << QString(portalNative + QLatin1String("proton - \"\""));
    // The manifest is valid up to its padding; 1048576 extra characters push it over the size
    // limit and the game goes unfound.
    QTest::newRow("manifest over its size limit is not read")
        << steam
               + Tree{manifest(Native, QStringLiteral("620"), QStringLiteral("Portal 2"), QStringLiteral("Portal 2"))
                          + QLatin1String("//") + QString(1 << 20, QLatin1Char('x')),
                      file(portalExe, QStringLiteral("MZ"))}
        << portalExe << QStringLiteral("not found");
    // StateFlags 1 makes the manifest count as not installed, so the game is not found although
    // its files are present.
    QTest::newRow("manifest saying uninstalled (StateFlags 1)")
        << steam
               + Tree{manifest(Native, QStringLiteral("620"), QStringLiteral("Portal 2"), QStringLiteral("Portal 2"), 1),
                      file(portalExe, QStringLiteral("MZ"))}
        << portalExe << QStringLiteral("not found");
    // StateFlags 1026 still counts as installed, so the game is found.
    QTest::newRow("manifest of a game being updated (StateFlags 1026)")
        << steam
               + Tree{manifest(Native, QStringLiteral("620"), QStringLiteral("Portal 2"), QStringLiteral("Portal 2"), 1026),
                      file(portalExe, QStringLiteral("MZ"))}
        << portalExe << QString(portalNative + QLatin1String("proton - \"\""));
    // An older manifest layout with the name only inside UserConfig; the name is still read.
    QTest::newRow("name kept in UserConfig, as older installations have it")
        << steam
               + Tree{file(QString(Native + QLatin1String("/steamapps/appmanifest_620.acf")),
                           QStringLiteral("\"AppState\"\n{\n\t\"appID\"\t\t\"620\"\n\t\"installdir\"\t\t\"Portal 2\"\n"
                                          "\t\"UserConfig\"\n\t{\n\t\t\"name\"\t\t\"Portal 2\"\n\t}\n}\n")),
                      file(portalExe, QStringLiteral("MZ"))}
        << portalExe << QString(portalNative + QLatin1String("proton - \"\""));
    // A folder under common/ alone is not enough: without a manifest naming it there is no game.
    QTest::newRow("path in common/ without manifest")
        << steam + Tree{file(portalExe, QStringLiteral("MZ"))} << portalExe << QStringLiteral("not found");
    // A manifest with an unclosed block is not used.
    QTest::newRow("damaged manifest")
        << steam + Tree{file(QString(Native + QLatin1String("/steamapps/appmanifest_620.acf")),
                             QStringLiteral("\"AppState\" { \"installdir\" \"Portal 2\"")),
                        file(portalExe, QStringLiteral("MZ"))}
        << portalExe << QStringLiteral("not found");
    // A named pipe in place of the manifest is not read as one, so the result is "not found".
    QTest::newRow("manifest that is a named pipe")
        << steam + Tree{QString(Native + QLatin1String("/steamapps/appmanifest_620.acf |")), file(portalExe, QStringLiteral("MZ"))}
        << portalExe << QStringLiteral("not found");
    // A manifest file whose name has no numeric app id in it is ignored.
    QTest::newRow("manifest with a name that is not an app id")
        << steam + Tree{manifest(Native, QStringLiteral("abc"), QStringLiteral("Portal 2"), QStringLiteral("Portal 2")),
                        file(portalExe, QStringLiteral("MZ"))}
        << portalExe << QStringLiteral("not found");
    // A path outside every library gives "not found", not an error.
    QTest::newRow("path outside any library") << steam + portal << QStringLiteral("Games/Portal 2/bin/game.exe")
                                              << QStringLiteral("not found");
    // The common folder is not a game's install folder, so it matches nothing.
    QTest::newRow("the common folder itself") << steam + portal
                                              << QStringLiteral(".local/share/Steam/steamapps/common/")
                                              << QStringLiteral("not found");
    // The path climbs out of the home, so no library can hold it.
    QTest::newRow("path outside home") << steam + portal << QStringLiteral("/../usr/../bin/sh")
                                       << QStringLiteral("not found");

    // Which Proton
    QTest::newRow("own choice: custom tool, never started")
        << steam + portal + ge + Tree{toolMapping(Native, {QStringLiteral("620=GE-Proton9-20")})} << portalExe
        << QString(portalNative
                   + QLatin1String("proton @/.local/share/Steam/compatibilitytools.d/GE-Proton9-20 \"GE-Proton 9-20\""));
    // "proton_9" is matched to the official build's app manifest, and the answer gives that
    // build's install folder and manifest name.
    QTest::newRow("own choice: official build, by its manifest")
        << steam + portal + proton9 + Tree{toolMapping(Native, {QStringLiteral("620=proton_9")})} << portalExe
        << QString(portalNative + QLatin1String("proton @/.local/share/Steam/steamapps/common/Proton 9.0 \"Proton 9.0\""));
    // The official build is found in the second library, by folder "Proton 9.0 (Beta)", while the
    // quoted name comes from its manifest.
    QTest::newRow("official build in the second library")
        << steam + portal + second
               + officialProton(Lib2, QStringLiteral("2805730"), QStringLiteral("Proton 9.0"), QStringLiteral("Proton 9.0 (Beta)"))
               + Tree{libraryFolders(Native, {QStringLiteral("@/games/SteamLibrary")}),
                      toolMapping(Native, {QStringLiteral("620=proton_9")})}
        << portalExe
        << QString(portalNative + QLatin1String("proton @/games/SteamLibrary/steamapps/common/Proton 9.0 (Beta) \"Proton 9.0\""));
    // The official build has no manifest, so it is found and named by its folder.
    QTest::newRow("official build without manifest, by its folder")
        << steam + portal
               + officialProton(Native, QStringLiteral("1493710"), QString(), QStringLiteral("Proton - Experimental"), false)
               + Tree{toolMapping(Native, {QStringLiteral("620=proton_experimental")})}
        << portalExe
        << QString(portalNative
                   + QLatin1String("proton @/.local/share/Steam/steamapps/common/Proton - Experimental \"Proton - Experimental\""));
    // The entry for 0 is the default; an entry for the game itself takes precedence over it.
    QTest::newRow("own choice over the default")
        << steam + portal + ge + proton9 + ranPrefix(Native, QStringLiteral("620"), QStringLiteral("9.0-203"))
               + Tree{toolMapping(Native, {QStringLiteral("0=proton_9"), QStringLiteral("620=GE-Proton9-20")})}
        << portalExe
        << QString(portalNative
                   + QLatin1String("proton @/.local/share/Steam/compatibilitytools.d/GE-Proton9-20 \"GE-Proton 9-20\""));
    // No entry for 620 (the 440 entry is for another game), so the default applies because the
    // game's prefix shows it ran under Proton.
    QTest::newRow("default for a game that ran under Proton")
        << steam + portal + ge + proton9 + ranPrefix(Native, QStringLiteral("620"), QStringLiteral("9.0-203"))
               + Tree{toolMapping(Native, {QStringLiteral("0=proton_9"), QStringLiteral("440=GE-Proton9-20")})}
        << portalExe
        << QString(portalNative + QLatin1String("proton @/.local/share/Steam/steamapps/common/Proton 9.0 \"Proton 9.0\""));
    // The default also applies to a game that never ran, since its program starts with "MZ".
    QTest::newRow("default for a Windows game that never ran")
        << steam + portal + proton9 + Tree{toolMapping(Native, {QStringLiteral("0=proton_9")})} << portalExe
        << QString(portalNative + QLatin1String("proton @/.local/share/Steam/steamapps/common/Proton 9.0 \"Proton 9.0\""));
    // The same game with an ELF program, for the rows on Linux games.
    const Tree linuxPortal{manifest(Native, QStringLiteral("620"), QStringLiteral("Portal 2"), QStringLiteral("Portal 2")),
                           file(portalExe, QStringLiteral("\x7f" "ELF"))};
    // For an ELF program the default is not applied, even with a prefix from an earlier Proton
    // run.
    QTest::newRow("default is not for a Linux game")
        << steam + linuxPortal + proton9 + ranPrefix(Native, QStringLiteral("620"), QStringLiteral("9.0-203"))
               + Tree{toolMapping(Native, {QStringLiteral("0=proton_9")})}
        << portalExe << QString(portalNative + QLatin1String("proton - \"\" (native)"));
    // An explicit choice for the game is honoured even for an ELF program.
    QTest::newRow("a Linux game with Proton chosen for it")
        << steam + linuxPortal + proton9 + Tree{toolMapping(Native, {QStringLiteral("620=proton_9")})} << portalExe
        << QString(portalNative + QLatin1String("proton @/.local/share/Steam/steamapps/common/Proton 9.0 \"Proton 9.0\""));
    // A mapping to a runtime that is not a Proton build leaves the game native.
    QTest::newRow("a Linux game in Steam's Linux runtime")
        << steam + linuxPortal + Tree{toolMapping(Native, {QStringLiteral("620=steamlinuxruntime_sniper")})}
        << portalExe << QString(portalNative + QLatin1String("proton - \"\" (native)"));
    // A chosen tool that is not installed gives no path; its name is still reported, here as
    // "Proton 8.0".
    QTest::newRow("official tool chosen but not installed")
        << steam + portal + Tree{toolMapping(Native, {QStringLiteral("620=proton_8")})} << portalExe
        << QString(portalNative + QLatin1String("proton - \"Proton 8.0\""));
    QTest::newRow("custom tool chosen but not installed")
        << steam + portal + Tree{toolMapping(Native, {QStringLiteral("620=GE-Proton7-1")})} << portalExe
        << QString(portalNative + QLatin1String("proton - \"GE-Proton7-1\""));
    // The tool's manifest is found and supplies the name "GE 8-1", but without its proton script
    // it gets no path.
    QTest::newRow("custom tool without its proton script")
        << steam + portal
               + customTool(Native, QStringLiteral("broken"), QStringLiteral("GE-Proton8-1"), QStringLiteral("GE 8-1"), false)
               + Tree{toolMapping(Native, {QStringLiteral("620=GE-Proton8-1")})}
        << portalExe << QString(portalNative + QLatin1String("proton - \"GE 8-1\""));
    // The mapping names the tool's internal name; the folder is called something else and is still
    // the answer.
    QTest::newRow("custom tool found by internal name, not folder")
        << steam + portal
               + customTool(Native, QStringLiteral("my-folder"), QStringLiteral("Custom-Id"), QStringLiteral("My Proton"))
               + Tree{toolMapping(Native, {QStringLiteral("620=Custom-Id")})}
        << portalExe
        << QString(portalNative + QLatin1String("proton @/.local/share/Steam/compatibilitytools.d/my-folder \"My Proton\""));
    // The prefix records only the last run: Steam's choice is the next.
    QTest::newRow("Steam's choice wins over the prefix records")
        << steam + portal + ge + proton9
               + ranPrefix(Native, QStringLiteral("620"), QStringLiteral("GE-Proton9-20"),
                           QStringLiteral("@/.local/share/Steam/compatibilitytools.d/GE-Proton9-20"))
               + Tree{toolMapping(Native, {QStringLiteral("620=proton_9")})}
        << portalExe
        << QString(portalNative + QLatin1String("proton @/.local/share/Steam/steamapps/common/Proton 9.0 \"Proton 9.0\""));
    // Likewise the default mapping decides over the prefix records.
    QTest::newRow("Steam's default wins over the prefix records")
        << steam + portal + ge + proton9
               + ranPrefix(Native, QStringLiteral("620"), QStringLiteral("GE-Proton9-20"),
                           QStringLiteral("@/.local/share/Steam/compatibilitytools.d/GE-Proton9-20"))
               + Tree{toolMapping(Native, {QStringLiteral("0=proton_9")})}
        << portalExe
        << QString(portalNative + QLatin1String("proton @/.local/share/Steam/steamapps/common/Proton 9.0 \"Proton 9.0\""));
    // With no mapping at all, the build recorded in the prefix is used if it is present.
    QTest::newRow("prefix records name an official build")
        << steam + portal + proton9
               + ranPrefix(Native, QStringLiteral("620"), QStringLiteral("9.0-203"),
                           QStringLiteral("@/.local/share/Steam/steamapps/common/Proton 9.0"))
        << portalExe
        << QString(portalNative + QLatin1String("proton @/.local/share/Steam/steamapps/common/Proton 9.0 \"Proton 9.0\""));
    // The recorded build is an old one (the "dist" argument); with no manifest it is found and
    // named by its folder.
    QTest::newRow("prefix records of an old build (dist/), by its folder")
        << steam + portal
               + Tree{file(QStringLiteral("old/Proton 4.11/proton"), QStringLiteral("#!/usr/bin/env python3"))}
               + ranPrefix(Native, QStringLiteral("620"), QStringLiteral("4.11-13"), QStringLiteral("@/old/Proton 4.11"),
                           QStringLiteral("dist"))
        << portalExe << QString(portalNative + QLatin1String("proton @/old/Proton 4.11 \"Proton 4.11\""));
    // The recorded build is gone, so Steam's default decides.
    QTest::newRow("prefix records of a removed build: Steam's choice")
        << steam + portal + proton9
               + ranPrefix(Native, QStringLiteral("620"), QStringLiteral("GE-Proton8-1"),
                           QStringLiteral("@/.local/share/Steam/compatibilitytools.d/GE-Proton8-1"))
               + Tree{toolMapping(Native, {QStringLiteral("0=proton_9")})}
        << portalExe
        << QString(portalNative + QLatin1String("proton @/.local/share/Steam/steamapps/common/Proton 9.0 \"Proton 9.0\""));
    // The recorded build is gone and there is no mapping, so only the recorded version name is
    // reported, with no path.
    QTest::newRow("prefix records of a removed build, no choice: the recorded version")
        << steam + portal
               + ranPrefix(Native, QStringLiteral("620"), QStringLiteral("GE-Proton8-1"),
                           QStringLiteral("@/.local/share/Steam/compatibilitytools.d/GE-Proton8-1"))
        << portalExe << QString(portalNative + QLatin1String("proton - \"GE-Proton8-1\""));
    // config.vdf is cut short; it gives no choice and, unlike an unreadable one, raises no error.
    QTest::newRow("damaged config.vdf: no choice")
        << steam + portal + proton9
               + Tree{file(QString(Native + QLatin1String("/config/config.vdf")),
                           QStringLiteral("\"InstallConfigStore\" { \"Software\" { \"Valve\" { \"Steam\" { "
                                          "\"CompatToolMapping\" { \"620\" { \"name\" \"proton_9\" } }"))}
        << portalExe << QString(portalNative + QLatin1String("proton - \"\""));
    // "valve" and "steam" in lower case are still matched, so keys are compared caselessly.
    QTest::newRow("config.vdf keys in other cases")
        << steam + portal + proton9
               + Tree{file(QString(Native + QLatin1String("/config/config.vdf")),
                           QStringLiteral("\"InstallConfigStore\" { \"Software\" { \"valve\" { \"steam\" { "
                                          "\"CompatToolMapping\" { \"620\" { \"name\" \"proton_9\" } } } } } }"))}
        << portalExe
        << QString(portalNative + QLatin1String("proton @/.local/share/Steam/steamapps/common/Proton 9.0 \"Proton 9.0\""));
    // Where compatibility tools are registered. The system's folders are
    // @/sys/... here, STEAM_EXTRA_COMPAT_TOOLS_PATHS @/extra/a:@/extra/b.
    const auto chosen = [&](const QString &tool) { return steam + portal + Tree{toolMapping(Native, {QString(QLatin1String("620=") + tool)})}; };
    // Found in the system's tool folder that findsGames sets to @/sys/compatibilitytools.d.
    QTest::newRow("tool in the system's folder")
        << chosen(QStringLiteral("proton-ge-custom"))
               + toolIn(QStringLiteral("sys/compatibilitytools.d"), QStringLiteral("proton-ge-custom"),
                        QStringLiteral("proton-ge-custom"), QStringLiteral("Proton-GE (system)"))
        << portalExe
        << QString(portalNative + QLatin1String("proton @/sys/compatibilitytools.d/proton-ge-custom \"Proton-GE (system)\""));
    // Found in the second of the two folders set in STEAM_EXTRA_COMPAT_TOOLS_PATHS.
    QTest::newRow("tool in STEAM_EXTRA_COMPAT_TOOLS_PATHS")
        << chosen(QStringLiteral("Proton-Tkg"))
               + toolIn(QStringLiteral("extra/b"), QStringLiteral("tkg"), QStringLiteral("Proton-Tkg"), QStringLiteral("Tkg"))
        << portalExe << QString(portalNative + QLatin1String("proton @/extra/b/tkg \"Tkg\""));
    // This tree has no ~/.steam links, so ~/.steam/root is a real folder apart from the Steam
    // folder, and its tool is still found there.
    QTest::newRow("tool in ~/.steam/root/compatibilitytools.d, not the Steam folder")
        << Tree{QString(Native + QLatin1String("/steamapps/")), toolMapping(Native, {QStringLiteral("620=GE-Proton9-20")})}
               + portal
               + toolIn(QStringLiteral(".steam/root/compatibilitytools.d"), QStringLiteral("GE"),
                        QStringLiteral("GE-Proton9-20"), QStringLiteral("GE from root"))
        << portalExe << QString(portalNative + QLatin1String("proton @/.steam/root/compatibilitytools.d/GE \"GE from root\""));
    // Three tools share one internal name; the one in the Steam folder is the answer.
    QTest::newRow("the Steam folder's tool wins a name over the system's and the extra ones")
        << chosen(QStringLiteral("GE-Proton9-20")) + ge
               + toolIn(QStringLiteral("sys/compatibilitytools.d"), QStringLiteral("GE"), QStringLiteral("GE-Proton9-20"),
                        QStringLiteral("system GE"))
               + toolIn(QStringLiteral("extra/a"), QStringLiteral("GE"), QStringLiteral("GE-Proton9-20"),
                        QStringLiteral("extra GE"))
        << portalExe
        << QString(portalNative + QLatin1String("proton @/.local/share/Steam/compatibilitytools.d/GE-Proton9-20 \"GE-Proton 9-20\""));
    // Between the two extra folders the later one, extra/b, wins.
    QTest::newRow("the later extra folder wins a name over the earlier")
        << chosen(QStringLiteral("GE-Proton9-20"))
               + toolIn(QStringLiteral("extra/a"), QStringLiteral("GE"), QStringLiteral("GE-Proton9-20"), QStringLiteral("a"))
               + toolIn(QStringLiteral("extra/b"), QStringLiteral("GE"), QStringLiteral("GE-Proton9-20"), QStringLiteral("b"))
        << portalExe << QString(portalNative + QLatin1String("proton @/extra/b/GE \"b\""));
    // A tool manifest directly in compatibilitytools.d with a relative install_path is resolved
    // against that folder.
    QTest::newRow("manifest directly in compatibilitytools.d, install_path relative")
        << chosen(QStringLiteral("proton-cachyos"))
               + Tree{file(QString(Native + QLatin1String("/compatibilitytools.d/proton-cachyos.vdf")),
                           toolManifest(QStringLiteral("proton-cachyos"), QStringLiteral("Proton CachyOS"),
                                        QStringLiteral("proton-cachyos-slr"))),
                      file(QString(Native + QLatin1String("/compatibilitytools.d/proton-cachyos-slr/proton")),
                           QStringLiteral("#!/usr/bin/env python3"))}
        << portalExe
        << QString(portalNative
                   + QLatin1String("proton @/.local/share/Steam/compatibilitytools.d/proton-cachyos-slr \"Proton CachyOS\""));
    // An absolute install_path is used as it is, here a folder under @/opt.
    QTest::newRow("manifest directly in the system's folder, install_path absolute")
        << chosen(QStringLiteral("proton-cachyos"))
               + Tree{file(QStringLiteral("sys/compatibilitytools.d/proton-cachyos.vdf"),
                           toolManifest(QStringLiteral("proton-cachyos"), QStringLiteral("Proton CachyOS"),
                                        QStringLiteral("@/opt/proton-cachyos"))),
                      file(QStringLiteral("opt/proton-cachyos/proton"), QStringLiteral("#!/usr/bin/env python3"))}
        << portalExe << QString(portalNative + QLatin1String("proton @/opt/proton-cachyos \"Proton CachyOS\""));
    // For a Flatpak Steam the tool in the system folder is not looked at, so only the chosen name
    // is reported.
    QTest::newRow("a Flatpak Steam does not see the system's tools")
        << Tree{QString(Flatpak + QLatin1String("/steamapps/")),
                toolMapping(Flatpak, {QStringLiteral("620=proton-ge-custom")})}
               + game(Flatpak, QStringLiteral("620"), QStringLiteral("Portal 2"), QStringLiteral("Portal 2"))
               + toolIn(QStringLiteral("sys/compatibilitytools.d"), QStringLiteral("proton-ge-custom"),
                        QStringLiteral("proton-ge-custom"), QStringLiteral("Proton-GE (system)"))
        << program(Flatpak, QStringLiteral("Portal 2"))
        << QStringLiteral("620 \"Portal 2\" steam @/.var/app/com.valvesoftware.Steam/.local/share/Steam (flatpak) "
                          "library @/.var/app/com.valvesoftware.Steam/.local/share/Steam "
                          "dir @/.var/app/com.valvesoftware.Steam/.local/share/Steam/steamapps/common/Portal 2 "
                          "compat @/.var/app/com.valvesoftware.Steam/.local/share/Steam/steamapps/compatdata/620 "
                          "proton - \"proton-ge-custom\"");

    // Files that are there and cannot be read, where they decide.
    QTest::newRow("config.vdf that cannot be read, for a Windows game")
        << steam + portal + proton9 + Tree{QString(Native + QLatin1String("/config/config.vdf !"))} << portalExe
        << QStringLiteral("cannot read @/.local/share/Steam/config/config.vdf (Input/output error) for \"Portal 2\" "
                          "dir @/.local/share/Steam/steamapps/common/Portal 2");
    // For an ELF program that never ran under Proton no default can apply, so the unreadable
    // config.vdf does not matter.
    QTest::newRow("config.vdf that cannot be read, for a Linux game that never ran under Proton")
        << steam + linuxPortal + Tree{QString(Native + QLatin1String("/config/config.vdf !"))} << portalExe
        << QString(portalNative + QLatin1String("proton - \"\" (native)"));
    // With no mapping, the prefix records would decide, so an unreadable config_info is an error.
    QTest::newRow("config_info that cannot be read, when no choice names a build")
        << steam + portal + Tree{QString(Native + QLatin1String("/steamapps/compatdata/620/pfx/")),
                                 QString(Native + QLatin1String("/steamapps/compatdata/620/config_info !"))}
        << portalExe
        << QStringLiteral("cannot read @/.local/share/Steam/steamapps/compatdata/620/config_info (Input/output error) "
                          "for \"Portal 2\" dir @/.local/share/Steam/steamapps/common/Portal 2");
    // A mapping for 620 decides, so the unreadable config_info is not needed.
    QTest::newRow("config_info that cannot be read, when Steam's choice decides")
        << steam + portal + proton9
               + Tree{QString(Native + QLatin1String("/steamapps/compatdata/620/pfx/")),
                      QString(Native + QLatin1String("/steamapps/compatdata/620/config_info !")),
                      toolMapping(Native, {QStringLiteral("620=proton_9")})}
        << portalExe
        << QString(portalNative + QLatin1String("proton @/.local/share/Steam/steamapps/common/Proton 9.0 \"Proton 9.0\""));
    // The chosen tool is not found elsewhere, so the unreadable manifest in its folder could have
    // been it and is reported.
    QTest::newRow("compatibilitytool.vdf that cannot be read, a tool not found otherwise chosen")
        << chosen(QStringLiteral("GE-Proton9-20"))
               + Tree{QString(Native + QLatin1String("/compatibilitytools.d/GE-Proton9-20/compatibilitytool.vdf !"))}
        << portalExe
        << QStringLiteral("cannot read @/.local/share/Steam/compatibilitytools.d/GE-Proton9-20/compatibilitytool.vdf "
                          "(Input/output error) for \"Portal 2\" dir @/.local/share/Steam/steamapps/common/Portal 2");
    // The path has the shape of a library's common folder, so the unreadable listing could have
    // made it a game; the error names the folder by its path.
    QTest::newRow("libraryfolders.vdf that cannot be read, a path shaped like a library's")
        << steam + second + Tree{QString(Native + QLatin1String("/steamapps/libraryfolders.vdf !"))} << cyberExe
        << QStringLiteral("cannot read @/.local/share/Steam/steamapps/libraryfolders.vdf (Input/output error) for "
                          "\"Cyberpunk 2077\" dir @/games/SteamLibrary/steamapps/common/Cyberpunk 2077");
    // A path that no library could hold is simply not found, despite the unreadable listing.
    QTest::newRow("libraryfolders.vdf that cannot be read, a path elsewhere")
        << steam + Tree{QString(Native + QLatin1String("/steamapps/libraryfolders.vdf !")),
                        file(QStringLiteral("Games/Other/other.exe"), QStringLiteral("MZ"))}
        << QStringLiteral("Games/Other/other.exe") << QStringLiteral("not found");
    // The unreadable manifest is the only one that could name the folder, so it is reported.
    QTest::newRow("manifest that cannot be read, no other naming the folder")
        << steam + Tree{QString(Native + QLatin1String("/steamapps/appmanifest_620.acf !")), file(portalExe, QStringLiteral("MZ"))}
        << portalExe
        << QStringLiteral("cannot read @/.local/share/Steam/steamapps/appmanifest_620.acf (Input/output error) for "
                          "\"Portal 2\" dir @/.local/share/Steam/steamapps/common/Portal 2");
    // App 400's manifest cannot be read, but 620's names the folder, so the game is found.
    QTest::newRow("manifest that cannot be read, another naming the folder")
        << steam + portal + Tree{QString(Native + QLatin1String("/steamapps/appmanifest_400.acf !"))} << portalExe
        << QString(portalNative + QLatin1String("proton - \"\""));

    // Non-Steam games added to Steam: a prefix named by the 32-bit id, the
    // game started by the 64-bit one.
    const QString otherGame = QStringLiteral("@/Games/Other Game/other.exe");
    // The program plus a prefix folder named by the 32-bit id: -1706287523 read as unsigned is
    // 4294967296 - 1706287523 = 2588679773.
    const Tree other{file(QStringLiteral("Games/Other Game/other.exe"), QStringLiteral("MZ")),
                     QString(Native + QLatin1String("/steamapps/compatdata/2588679773/pfx/"))};
    // The common start of the answers for the hand-added game; rows append the Proton part.
    const QString otherFound = QStringLiteral(
        "2588679773 \"Other Game\" steam @/.local/share/Steam library @/.local/share/Steam dir @/Games/Other Game "
        "compat @/.local/share/Steam/steamapps/compatdata/2588679773 proton ");
    // The 64-bit id is the 32-bit one shifted left 32 bits plus 33554432: 2588679773 × 4294967296
    // + 33554432 = 11118294964885258240.
    QTest::newRow("non-Steam game run with Proton")
        << steam + other + proton9
               + Tree{shortcuts(Native, QStringLiteral("12345678"),
                                {{-1706287523, QStringLiteral("Other Game"), otherGame}}),
                      toolMapping(Native, {QStringLiteral("2588679773=proton_9")})}
        << QStringLiteral("Games/Other Game/other.exe")
        << QString(otherFound
                   + QLatin1String("@/.local/share/Steam/steamapps/common/Proton 9.0 \"Proton 9.0\" started as "
                                   "11118294964885258240"));
    // Only the default mapping exists, and for a hand-added game it is not applied, so it runs
    // native.
    QTest::newRow("non-Steam game without a tool of its own: Steam runs it as it is")
        << steam + other + proton9
               + Tree{shortcuts(Native, QStringLiteral("12345678"),
                                {{-1706287523, QStringLiteral("Other Game"), otherGame}}),
                      toolMapping(Native, {QStringLiteral("0=proton_9")})}
        << QStringLiteral("Games/Other Game/other.exe")
        << QString(otherFound + QLatin1String("- \"\" started as 11118294964885258240 (native)"));
    // The program entry written without quotes (the true flag) still matches, among other
    // shortcuts.
    QTest::newRow("non-Steam game among others, its program not quoted")
        << steam + other + proton9
               + Tree{shortcuts(Native, QStringLiteral("12345678"),
                                {{-1, QStringLiteral("Another"), QStringLiteral("@/Games/Another/a.exe")},
                                 {-1706287523, QStringLiteral("Other Game"), otherGame, true}}),
                      toolMapping(Native, {QStringLiteral("2588679773=proton_9")})}
        << QStringLiteral("Games/Other Game/other.exe")
        << QString(otherFound
                   + QLatin1String("@/.local/share/Steam/steamapps/common/Proton 9.0 \"Proton 9.0\" started as "
                                   "11118294964885258240"));
    // No id is stored, so it comes from program and name; the same 64-bit rule gives 2595823972 ×
    // 4294967296 + 33554432 = 11148979065946374144. The folder lies outside the home and is shown
    // without "@".
    QTest::newRow("older shortcuts.vdf: lower-case keys, the id from program and name")
        << steam + proton9
               + Tree{shortcuts(Native, QStringLiteral("12345678"),
                                {{std::nullopt, QStringLiteral("Old Game"), QStringLiteral("/opt/Old Game/old.exe"), false, true}}),
                      toolMapping(Native, {QStringLiteral("2595823972=proton_9")})}
        << QStringLiteral("/opt/Old Game/old.exe")
        << QStringLiteral("2595823972 \"Old Game\" steam @/.local/share/Steam library @/.local/share/Steam "
                          "dir /opt/Old Game compat @/.local/share/Steam/steamapps/compatdata/2595823972 "
                          "proton @/.local/share/Steam/steamapps/common/Proton 9.0 \"Proton 9.0\" "
                          "started as 11148979065946374144");
    // The last three characters are cut off, so the shortcuts file is not used and the game is not
    // found.
    QTest::newRow("damaged shortcuts.vdf")
        << steam + other
               + Tree{shortcuts(Native, QStringLiteral("12345678"),
                                {{-1706287523, QStringLiteral("Other Game"), otherGame}})
                          .chopped(3)}
        << QStringLiteral("Games/Other Game/other.exe") << QStringLiteral("not found");
    // The unreadable shortcuts file could have named this MZ program, so it is reported.
    QTest::newRow("shortcuts.vdf that cannot be read, for a Windows program")
        << steam + other + Tree{QString(Native + QLatin1String("/userdata/12345678/config/shortcuts.vdf !"))}
        << QStringLiteral("Games/Other Game/other.exe")
        << QStringLiteral("cannot read @/.local/share/Steam/userdata/12345678/config/shortcuts.vdf (Input/output "
                          "error) for \"Other Game\" dir @/Games/Other Game");
    // The game is in the second library but its prefix is in the Steam folder's compatdata, and
    // the answer points there.
    QTest::newRow("prefix left in another library")
        << steam + second + proton9 + ranPrefix(Native, QStringLiteral("1091500"), QStringLiteral("9.0-203"))
               + Tree{libraryFolders(Native, {QStringLiteral("@/games/SteamLibrary")}),
                      toolMapping(Native, {QStringLiteral("0=proton_9")})}
        << cyberExe
        << QStringLiteral("1091500 \"Cyberpunk 2077\" steam @/.local/share/Steam library @/games/SteamLibrary "
                          "dir @/games/SteamLibrary/steamapps/common/Cyberpunk 2077 "
                          "compat @/.local/share/Steam/steamapps/compatdata/1091500 "
                          "proton @/.local/share/Steam/steamapps/common/Proton 9.0 \"Proton 9.0\"");
}

// Each row gets a fresh Home, so files from one case cannot affect the next.
void TestSteamGames::findsGames()
{
    QFETCH(Tree, tree);
    QFETCH(QString, path);
    QFETCH(QString, expected);
    Home home;
    QVERIFY(home.build(tree));
    // Points the system tool folders into the home, so no tools installed on the machine running
    // the test take part.
    Steam::Testing::setSystemToolFolders(QStringList{home.at(QStringLiteral("sys/compatibilitytools.d"))});
    qputenv("STEAM_EXTRA_COMPAT_TOOLS_PATHS",
            QFile::encodeName(home.at(QStringLiteral("extra/a")) + QLatin1Char(':') + home.at(QStringLiteral("extra/b"))));
    // Both the program and the home are passed as absolute paths inside the built tree.
    const QString found = home.describe(Steam::findGame(home.at(path), home.path()));
    // The variable and the tool folders are reset before QCOMPARE, because a failed comparison
    // returns from the function and would leave them set for the next row.
    qunsetenv("STEAM_EXTRA_COMPAT_TOOLS_PATHS");
    Steam::Testing::setSystemToolFolders(std::nullopt);
    QCOMPARE(found, expected);
}

// A relative path would name a different file each time the current folder
// changes, even when it leads into a library now.
void TestSteamGames::refusesRelativePaths()
{
    // A plain library with Portal 2, so the relative path below would lead into it.
    Home home;
    QVERIFY(home.build(Tree{QString(Native + QLatin1String("/steamapps/"))}
                       + game(Native, QStringLiteral("620"), QStringLiteral("Portal 2"), QStringLiteral("Portal 2"))));
    const QString old = QDir::currentPath();
    // The current folder is the Steam folder, so the relative path would reach the program now; it
    // must still be refused.
    QVERIFY(QDir::setCurrent(home.at(Native)));
    const auto found = Steam::findGame(QStringLiteral("steamapps/common/Portal 2/bin/game.exe"), home.path());
    // The current folder is restored before comparing, so a failure does not leave later tests in
    // another folder.
    QVERIFY(QDir::setCurrent(old));
    QCOMPARE(home.describe(found), QStringLiteral("not found"));
    // The home itself given as "." is refused too, even with an absolute program path.
    QCOMPARE(home.describe(Steam::findGame(home.at(program(Native, QStringLiteral("Portal 2"))), QStringLiteral("."))),
             QStringLiteral("not found"));
}

// Each row is a folder on the way to the prefix that is closed in turn.
void TestSteamGames::namesClosedFolders_data()
{
    QTest::addColumn<QString>("closed");
    QTest::newRow("the game's compatdata") << QStringLiteral("/steamapps/compatdata/620");
    QTest::newRow("Steam's compatdata") << QStringLiteral("/steamapps/compatdata");
    QTest::newRow("the prefix") << QStringLiteral("/steamapps/compatdata/620/pfx");
}

// A prefix this user may not look into would pass for one that is missing
// and the trainer would start elsewhere: it is named instead. The lookup
// runs as another user, whom permissions stop (root they do not).
void TestSteamGames::namesClosedFolders()
{
#ifdef Q_OS_UNIX
    // The Proton choice is made by a mapping, so the prefix is read only as the folder being
    // named, not to choose a build.
    QFETCH(QString, closed);
    Home home;
    QVERIFY(home.build(Tree{QString(Native + QLatin1String("/steamapps/compatdata/620/pfx/drive_c/")),
                            toolMapping(Native, {QStringLiteral("620=proton_9")})}
                       + game(Native, QStringLiteral("620"), QStringLiteral("Portal 2"), QStringLiteral("Portal 2"))
                       + officialProton(Native, QStringLiteral("2805730"), QStringLiteral("Proton 9.0"),
                                        QStringLiteral("Proton 9.0"))));
    // Must succeed before the child runs, so that the one closed folder is where access stops.
    QVERIFY(home.openToAll());
    const QString folder = home.at(Native + closed);
    // Mode 0 leaves no permission on the folder; chmod gives 0 on success.
    QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0), 0);
    // The lookup runs in a child, with the true argument asking for dropped privileges, and its
    // described answer comes back as UTF-8 bytes.
    const HostileFiles::ChildResult r = HostileFiles::inChild(
        [&] {
            return home.describe(Steam::findGame(home.at(program(Native, QStringLiteral("Portal 2"))), home.path()))
                .toUtf8();
        },
        true);
    // Permissions are restored before any skip or failure, so the Home can still be removed
    // afterwards.
    QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
    // When the child cannot drop root, permissions would not stop it and the case is skipped.
    if (r.status == HostileFiles::ChildResult::CannotDrop)
        QSKIP("root cannot drop its privileges here");
    QVERIFY2(r.status == HostileFiles::ChildResult::Done, HostileFiles::describe(r).constData());
    // The error names the closed folder itself with "Permission denied", for each of the three
    // rows.
    QCOMPARE(QString::fromUtf8(r.out),
             QString(QLatin1String("cannot read @/.local/share/Steam") + closed
                     + QLatin1String(" (Permission denied) for \"Portal 2\" dir "
                                     "@/.local/share/Steam/steamapps/common/Portal 2")));
#else
    QSKIP("POSIX permissions");
#endif
}

// Runs the tests with no QApplication created.
QTEST_APPLESS_MAIN(TestSteamGames)
#include "test_steam_games.moc"
