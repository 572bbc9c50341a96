/*
 * Checks three Steam lookups against a fake home folder: finding Steam installations, resolving an
 * app id to its Steam root, library, folders and compatibility tool, and building the command that
 * starts each kind of Steam. Each check pairs a _data method, which lists rows, with a test method
 * that fetches one row, builds a fixture, calls Steam and compares a flat string form of the
 * result. For the first two checks the fixture is a SteamTest Home built from a Tree of entries,
 * and paths under it are written with a leading "@". For the last check the fixture is a temporary
 * folder of executables that becomes the whole PATH.
 */
#include "runners/Steam.h"

#include "support/SteamTestTree.h"

#include <QtTest>

using namespace SteamTest;

// Steam::Package must be registered as a metatype so that commands_data can use it as a column and
// commands can QFETCH it.
Q_DECLARE_METATYPE(Steam::Package)

// Steam's installations in a home, the apps installed in them by id, and
// the command that starts each kind of Steam.
class TestSteamInstallations : public QObject
{
    Q_OBJECT

private slots:
    void findsInstallations_data();
    void findsInstallations();
    void findsApps_data();
    void findsApps();
    void commands_data();
    void commands();
};

void TestSteamInstallations::findsInstallations_data()
{
    // In each Tree entry a trailing "/" makes a folder and "a -> b" makes a link, with both paths
    // relative to the home; QCOMPARE on the list makes the expected order part of the check.
    QTest::addColumn<Tree>("tree");
    QTest::addColumn<QStringList>("expected");

    // An empty home yields an empty list, not a failure.
    QTest::newRow("none") << Tree{QStringLiteral(".local/share/")} << QStringList();
    // A Steam folder counts as an installation only when it holds a steamapps folder.
    QTest::newRow("a Steam folder without steamapps")
        << Tree{QStringLiteral(".local/share/Steam/config/")} << QStringList();
    QTest::newRow("native")
        << Tree{QStringLiteral(".local/share/Steam/steamapps/")} << QStringList{QStringLiteral("@/.local/share/Steam")};
    // Both links resolve to the same root, so that root must appear once, as the folder itself and
    // not through a link path.
    QTest::newRow("native reached through both links, once")
        << Tree{QStringLiteral(".local/share/Steam/steamapps/"),
                QStringLiteral(".steam/steam -> .local/share/Steam"),
                QStringLiteral(".steam/root -> .local/share/Steam")}
        << QStringList{QStringLiteral("@/.local/share/Steam")};
    // This folder is reached only by following the links, and it is reported under its own path.
    QTest::newRow("Debian's installation, reached only through the link")
        << Tree{QStringLiteral(".steam/debian-installation/steamapps/"),
                QStringLiteral(".steam/steam -> .steam/debian-installation"),
                QStringLiteral(".steam/root -> .steam/debian-installation")}
        << QStringList{QStringLiteral("@/.steam/debian-installation")};
    // A link to a missing target is skipped without adding an entry.
    QTest::newRow("a dangling link")
        << Tree{QStringLiteral(".steam/steam -> .local/share/Gone")} << QStringList();
    QTest::newRow("flatpak only")
        << Tree{QString(Flatpak + QLatin1String("/steamapps/"))}
        << QStringList{QStringLiteral("@/.var/app/com.valvesoftware.Steam/.local/share/Steam (flatpak)")};
    QTest::newRow("native first, then flatpak")
        << Tree{QString(Flatpak + QLatin1String("/steamapps/")), QStringLiteral(".local/share/Steam/steamapps/"),
                QStringLiteral(".steam/steam -> .local/share/Steam")}
        << QStringList{QStringLiteral("@/.local/share/Steam"),
                       QStringLiteral("@/.var/app/com.valvesoftware.Steam/.local/share/Steam (flatpak)")};
    QTest::newRow("snap")
        << Tree{QStringLiteral("snap/steam/common/.local/share/Steam/steamapps/")}
        << QStringList{QStringLiteral("@/snap/steam/common/.local/share/Steam (snap)")};
    QTest::newRow("snap with snapd's hidden folders")
        << Tree{QStringLiteral(".snap/data/steam/common/.local/share/Steam/steamapps/")}
        << QStringList{QStringLiteral("@/.snap/data/steam/common/.local/share/Steam (snap)")};
    // The entries are created snap first and native last, so the expected order comes from the
    // kind of package, not from the order of creation.
    QTest::newRow("native, flatpak and snap, in that order")
        << Tree{QStringLiteral("snap/steam/common/.local/share/Steam/steamapps/"),
                QString(Flatpak + QLatin1String("/steamapps/")), QStringLiteral(".local/share/Steam/steamapps/")}
        << QStringList{QStringLiteral("@/.local/share/Steam"),
                       QStringLiteral("@/.var/app/com.valvesoftware.Steam/.local/share/Steam (flatpak)"),
                       QStringLiteral("@/snap/steam/common/.local/share/Steam (snap)")};
    QTest::newRow("SteamApps spelled so")
        << Tree{QStringLiteral(".local/share/Steam/SteamApps/")} << QStringList{QStringLiteral("@/.local/share/Steam")};
    // A link resolving into the flatpak's folder adds no native entry; the root is reported once,
    // as the flatpak.
    QTest::newRow("a link into the flatpak's folder is the flatpak")
        << Tree{QString(Flatpak + QLatin1String("/steamapps/")),
                QString(QLatin1String(".steam/steam -> ") + Flatpak)}
        << QStringList{QStringLiteral("@/.var/app/com.valvesoftware.Steam/.local/share/Steam (flatpak)")};
}

void TestSteamInstallations::findsInstallations()
{
    QFETCH(Tree, tree);
    QFETCH(QStringList, expected);
    Home home;
    QVERIFY(home.build(tree));
    QStringList found;
    // package() adds nothing for a native root and a suffix such as " (flatpak)" otherwise, as the
    // expected strings show.
    for (const Steam::Installation &i : Steam::installations(home.path()))
        found.append(home.shown(i.root) + package(i.package));
    QCOMPARE(found, expected);
}

void TestSteamInstallations::findsApps_data()
{
    // Every row shares the same home built in findsApps, so only the id changes between rows.
    QTest::addColumn<QString>("appId");
    QTest::addColumn<QString>("expected");

    // 620 is mapped to GE-Proton9-20 by toolMapping, so its tool resolves to the custom tool under
    // the root's compatibilitytools.d.
    QTest::newRow("in the root") << QStringLiteral("620")
                                 << QStringLiteral("620 \"Portal 2\" steam @/.local/share/Steam library @/.local/share/Steam "
                                                   "dir @/.local/share/Steam/steamapps/common/Portal 2 "
                                                   "compat @/.local/share/Steam/steamapps/compatdata/620 "
                                                   "proton @/.local/share/Steam/compatibilitytools.d/GE-Proton9-20 \"GE-Proton9-20\"");
    // The second library is reachable only through the root's libraryFolders entry; the steam
    // field still names the native root, while library, dir and compat all move to the second
    // library.
    QTest::newRow("in the second library")
        << QStringLiteral("1091500")
        << QStringLiteral("1091500 \"Cyberpunk 2077\" steam @/.local/share/Steam library @/games/SteamLibrary "
                          "dir @/games/SteamLibrary/steamapps/common/Cyberpunk 2077 "
                          "compat @/games/SteamLibrary/steamapps/compatdata/1091500 proton - \"\" (native)");
    // A game in the flatpak reports the flatpak as both its Steam and its library, and with no
    // mapping its proton field is "-" with an empty name.
    QTest::newRow("in the flatpak") << QStringLiteral("70")
                                    << QStringLiteral("70 \"Half-Life\" steam @/.var/app/com.valvesoftware.Steam/.local/share/Steam (flatpak) "
                                                      "library @/.var/app/com.valvesoftware.Steam/.local/share/Steam "
                                                      "dir @/.var/app/com.valvesoftware.Steam/.local/share/Steam/steamapps/common/Half-Life "
                                                      "compat @/.var/app/com.valvesoftware.Steam/.local/share/Steam/steamapps/compatdata/70 "
                                                      "proton - \"\" (native)");
    QTest::newRow("not installed") << QStringLiteral("400") << QStringLiteral("not found");
    // A path-like id is rejected even though 620 itself is installed.
    QTest::newRow("not an app id") << QStringLiteral("../620") << QStringLiteral("not found");
    QTest::newRow("empty") << QString() << QStringLiteral("not found");
}

void TestSteamInstallations::findsApps()
{
    QFETCH(QString, appId);
    QFETCH(QString, expected);
    Home home;
    // The Tree braces list the fixed entries, and each game(...) and customTool(...) result is
    // appended to them with +, adding that item's own entries.
    QVERIFY(home.build(Tree{QString(Native + QLatin1String("/steamapps/")),
                            QString(Flatpak + QLatin1String("/steamapps/")),
                            QString(Lib2 + QLatin1String("/steamapps/")),
                            libraryFolders(Native, {QStringLiteral("@/games/SteamLibrary")}),
                            toolMapping(Native, {QStringLiteral("620=GE-Proton9-20")})}
                       + game(Native, QStringLiteral("620"), QStringLiteral("Portal 2"), QStringLiteral("Portal 2"))
                       + game(Lib2, QStringLiteral("1091500"), QStringLiteral("Cyberpunk 2077"),
                              QStringLiteral("Cyberpunk 2077"))
                       + game(Flatpak, QStringLiteral("70"), QStringLiteral("Half-Life"), QStringLiteral("Half-Life"))
                       + customTool(Native, QStringLiteral("GE-Proton9-20"), QStringLiteral("GE-Proton9-20"),
                                    QStringLiteral("GE-Proton9-20"))));
    QCOMPARE(home.describe(Steam::findApp(appId, home.path())), expected);
}

void TestSteamInstallations::commands_data()
{
    // Each name is written as a small executable script in a temporary folder, and that folder
    // becomes the whole PATH.
    QTest::addColumn<QStringList>("programs"); // stand-ins put in the search path
    QTest::addColumn<Steam::Package>("package");
    QTest::addColumn<QStringList>("expected"); // "BIN" is the stand-ins' folder

    const QStringList all{QStringLiteral("steam"), QStringLiteral("flatpak"), QStringLiteral("snap")};
    QTest::newRow("native") << all << Steam::Package::Native << QStringList{QStringLiteral("BIN/steam")};
    QTest::newRow("flatpak") << all << Steam::Package::Flatpak
                             << QStringList{QStringLiteral("BIN/flatpak"), QStringLiteral("run"),
                                            QStringLiteral("com.valvesoftware.Steam")};
    QTest::newRow("snap") << all << Steam::Package::Snap
                          << QStringList{QStringLiteral("BIN/snap"), QStringLiteral("run"), QStringLiteral("steam")};
    // The command is empty when the package's own program is missing, even though other programs
    // are present.
    QTest::newRow("native, no steam program")
        << QStringList{QStringLiteral("flatpak"), QStringLiteral("snap")} << Steam::Package::Native << QStringList();
    QTest::newRow("flatpak, no flatpak program")
        << QStringList{QStringLiteral("steam"), QStringLiteral("snap")} << Steam::Package::Flatpak << QStringList();
}

void TestSteamInstallations::commands()
{
    QFETCH(QStringList, programs);
    QFETCH(Steam::Package, package);
    QFETCH(QStringList, expected);
    QTemporaryDir bin;
    QVERIFY(bin.isValid());
    // The canonical form keeps the expected paths equal to the ones found if the temporary path
    // contains a link.
    const QString folder = QFileInfo(bin.path()).canonicalFilePath();
    for (const QString &name : programs) {
        QFile f(QDir(folder).filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Only the file's presence and execute bit matter for the PATH lookup; the script is never
        // run here.
        f.write("#!/bin/sh\nexit 0\n");
        f.close();
        QVERIFY(f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    const QByteArray oldPath = qgetenv("PATH");
    // PATH holds only the temporary folder, so programs installed on the machine cannot be found.
    qputenv("PATH", QFile::encodeName(folder));
    // The "/nowhere" root is paired with each package; the expected rows hold only the program and
    // its arguments.
    const QStringList found = Steam::command({QStringLiteral("/nowhere"), package});
    // PATH is restored before QCOMPARE, because a failed comparison returns from the test at once
    // and would otherwise leave PATH changed.
    qputenv("PATH", oldPath);
    QStringList want;
    for (const QString &part : expected)
        want.append(QString(part).replace(QLatin1String("BIN"), folder));
    QCOMPARE(found, want);
}

// The tests need no application object, and the .moc include is required because the Q_OBJECT
// class is declared in this source file.
QTEST_APPLESS_MAIN(TestSteamInstallations)
#include "test_steam_installations.moc"
