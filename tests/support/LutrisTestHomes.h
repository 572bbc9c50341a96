#pragma once

// Homes with Lutris' files as a user's would hold them, with and without
// Lutris' database, and Lutris itself installed as a package would put it.

#include "runners/Lutris.h"
#include "support/LauncherTree.h"
#include "support/LutrisDatabase.h"
#include "support/LutrisFiles.h"
#include "support/TempHome.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <QtTest>

namespace LutrisTest {

using LauncherTree::Tree;

using LutrisHome = TempHome;

inline QByteArray installedWitcher(const QByteArray &folder)
{
    return QByteArray(kInstalledWitcher).replace("@/Games/the-witcher", QByteArray("@/Games/" + folder));
}

// A prefix as Wine makes it: what Lutris checks for one.
inline Tree prefix(const QString &folder)
{
    return {folder + QLatin1String("/drive_c/"), folder + QLatin1String("/user.reg: WINE REGISTRY Version 2\n")};
}

// A line of a tree (see LauncherTree.h): the file `path` holding `text`.
inline QString file(const QString &path, const QByteArray &text = QByteArray())
{
    return path + QLatin1String(": ") + QString::fromUtf8(text);
}

// Lutris' builds: a Wine build and a Proton build of Lutris's own, umu's
// GE-Protons, a Proton build in Steam's library, and the version every
// Wine game without its own gets.
inline Tree mainHomeBuilds()
{
    Tree tree;
    tree << file(QStringLiteral(".local/share/lutris/runners/wine/lutris-7.2-x86_64/bin/wine"));
    tree << file(QStringLiteral(".local/share/lutris/runners/wine/GE-Proton8-26/proton"));
    tree << file(QStringLiteral(".local/share/lutris/runners/wine/GE-Proton8-26/files/bin/wine"));
    tree << file(QStringLiteral(".local/share/Steam/compatibilitytools.d/GE-Proton9-4/proton"));
    tree << file(QStringLiteral(".local/share/Steam/compatibilitytools.d/GE-Proton9-20/proton"));
    tree << file(QStringLiteral(".local/share/Steam/compatibilitytools.d/GE-Proton10-1/files/bin/wine"));
    tree << file(QStringLiteral(".local/share/Steam/steamapps/common/Proton 8.0/proton"));
    tree << file(QStringLiteral("mywine/bin/wine"));
    // The version every Wine game without its own gets.
    tree << file(QStringLiteral(".config/lutris/runners/wine.yml"), "wine:\n  version: ge-proton\n");
    return tree;
}

// The main home's configurations in Lutris' games folder `g`.
inline Tree mainHomeGames(const QString &g)
{
    Tree tree;
    tree << file(g + QLatin1String("the-witcher-1700000001.yml"),
                   "game:\n  exe: @/Games/witcher/bin/witcher.exe\n  prefix: @/Games/witcher/pfx\n"
                   "system:\n  env:\n    DXVK_HUD: fps\nwine:\n  version: lutris-7.2-x86_64\n");
    tree << file(QStringLiteral("Games/witcher/bin/witcher.exe"), "MZ");
    tree << file(g + QLatin1String("cyberpunk-1700000002.yml"),
                   "game:\n  exe: '@/Games/Cyber Punk/bin/cp.exe'\n  prefix: '@/Games/Cyber Punk/pfx'\n"
                   "wine:\n  version: GE-Proton8-26\n");
    tree << file(g + QLatin1String("defaulted-1700000003.yml"),
                   "game:\n  exe: @/Games/def/def.exe\n  prefix: @/Games/def/pfx\n");
    tree << file(g + QLatin1String("relative-1700000004.yml"),
                   "game:\n  exe: drive_c/Games/Rel/rel.exe\n  prefix: ~/Games/relpfx\n"
                   "wine:\n  version: system\n");
    tree << file(g + QLatin1String("steam-proton-1700000005.yml"),
                   "game:\n  exe: @/Games/wd/bin/game.exe\n  working_dir: ~/Games/wd\n  prefix: ~/Games/wdpfx\n"
                   "wine:\n  version: Proton 8.0\n");
    tree << file(g + QLatin1String("working-dir-1700000015.yml"),
                   "game:\n  exe: bin/rel.exe\n  working_dir: ~/Games/wd2\nwine:\n  version: system\n");
    tree << file(g + QLatin1String("native-1700000006.yml"),
                   "game:\n  exe: @/Games/native/run.sh\nsystem:\n  disable_runtime: true\n");
    tree << file(g + QLatin1String("dosgame-1700000007.yml"),
                   "game:\n  main_file: x.conf\n  exe: @/Games/dos/GAME.EXE\ndosbox:\n  scaler: normal3x\n");
    // One configuration's prefix holds another's program: the program wins,
    // though its configuration comes later.
    tree << file(g + QLatin1String("a-shared-prefix-1700000008.yml"),
                   "game:\n  exe: @/Games/shared/drive_c/launcher/launcher.exe\n  prefix: @/Games/shared\n"
                   "wine:\n  version: lutris-7.2-x86_64\n");
    tree << file(g + QLatin1String("z-inner-1700000009.yml"),
                   "game:\n  exe: @/Games/shared/drive_c/inner/inner.exe\n  prefix: @/Games/shared\n"
                   "wine:\n  version: GE-Proton8-26\n");
    tree << file(g + QLatin1String("plain.yml"), "game:\n  exe: @/Games/plain/plain.exe\n");
    tree << file(g + QLatin1String("escape-1700000010.yml"),
                   "game:\n  exe: @/Games/escape/e.exe\nwine:\n  version: ../../../../bin\n");
    tree << file(g + QLatin1String("custom-1700000011.yml"),
                   "game:\n  exe: @/Games/custom/c.exe\nwine:\n  version: custom\n  custom_wine_path: ~/mywine/bin/wine\n");
    tree << file(g + QLatin1String("the-witcher-enhanced-edition-gog-1700000016.yml"), installedWitcher("the-witcher"));
    // Past what any configuration holds: not looked at.
    tree << file(g + QLatin1String("huge-1700000017.yml"),
                   "game:\n  exe: @/Games/huge/huge.exe\n  prefix: @/Games/huge\n" + QByteArray(300 << 10, '#'));
    return tree;
}

// Damaged: not YAML, a list for a map, binary bytes, an alias bomb, a game
// section that is not a map; and things that are no files at all, in `g`.
inline Tree mainHomeDamaged(const QString &g)
{
    Tree tree;
    tree << file(g + QLatin1String("broken-1.yml"), "game: [exe: {\n  prefix: @/Games/witcher\n");
    tree << file(g + QLatin1String("listed-1.yml"), "- game\n- exe: @/Games/nowhere/n.exe\n");
    tree << g + QLatin1String("binary-1.yml:: ") + QString::fromLatin1(QByteArray("\x00\xff\xfe game:\x01\x02", 12));
    tree << file(g + QLatin1String("aliases-1.yml"),
                   "a: &a [x, x, x, x, x, x, x, x]\nb: &b [*a, *a, *a, *a, *a, *a, *a, *a]\n"
                   "c: &c [*b, *b, *b, *b, *b, *b, *b, *b]\ngame: *c\n");
    tree << file(g + QLatin1String("scalar-game-1.yml"), "game: @/Games/nowhere/n.exe\nwine: 3\n");
    tree << file(g + QLatin1String("empty-1.yml"));
    tree << g + QLatin1String("folder-1.yml/") << g + QLatin1String("fifo-1.yml |")
         << g + QLatin1String("loop-1.yml -> ") + g + QLatin1String("loop-1.yml")
         << g + QLatin1String("zero-1.yml -> /dev/zero");
    return tree;
}

// Lutris's data folder, the Flatpak's two, and a link to a game's folder.
inline Tree mainHomeElsewhere()
{
    Tree tree;
    tree << file(QStringLiteral(".local/share/lutris/games/in-data-1700000012.yml"),
                   "game:\n  exe: @/Games/dd/dd.exe\n  prefix: @/Games/dd/pfx\n");
    tree << file(QStringLiteral(".var/app/net.lutris.Lutris/data/lutris/games/flat-game-1700000013.yml"),
                   "game:\n  exe: @/Games/flat/flat.exe\n  prefix: @/Games/flat/pfx\nwine:\n  version: lutris-8\n");
    tree << file(QStringLiteral(".var/app/net.lutris.Lutris/config/lutris/games/flat-config-1700000014.yml"),
                   "game:\n  exe: @/Games/flatcfg/fc.exe\n  prefix: @/Games/flatcfg/pfx\n");
    tree << QStringLiteral("witcher-link -> Games/witcher");
    return tree;
}

// A home with Lutris's folders as a user's would hold them without Lutris'
// database: native and Flatpak configurations, Wine and Proton builds, and
// damaged files.
inline bool buildMainHome(const LutrisHome &home)
{
    const QString g = QStringLiteral(".config/lutris/games/");
    return home.build(mainHomeBuilds() + mainHomeGames(g) + mainHomeDamaged(g) + mainHomeElsewhere());
}

// A home where Lutris' database lists the games: installs made by
// Lutris' installer, games added by hand, a game whose runner was changed,
// one uninstalled, and builds of every kind.
inline bool buildDatabaseHome(const LutrisHome &home)
{
    const QString g = QStringLiteral(".config/lutris/games/");
    Tree tree;
    tree << file(QStringLiteral(".local/share/lutris/runners/wine/lutris-7.2-x86_64/bin/wine"));
    tree << file(QStringLiteral(".local/share/lutris/runners/wine/wine-ge-8-26-x86_64/bin/wine"));
    tree << file(QStringLiteral(".local/share/Steam/compatibilitytools.d/GE-Proton9-20/proton"));
    tree << file(QStringLiteral(".local/share/Steam/compatibilitytools.d/GE-Proton9-4/proton"));
    tree << file(QStringLiteral(".local/share/Steam/compatibilitytools.d/GE-Proton9-4/files/bin/wine"));
    // Steam's own place for tools; a folder here, not the usual link.
    tree << file(QStringLiteral(".steam/root/compatibilitytools.d/Proton-tkg-9/proton"));
    tree << file(QStringLiteral(".config/lutris/runners/wine.yml"), "wine:\n  dxvk: true\n  esync: true\n");

    tree << file(g + QLatin1String("the-witcher-enhanced-edition-gog-1700000001.yml"), installedWitcher("the-witcher"));
    tree << file(g + QLatin1String("the-witcher-enhanced-edition-gog-1700000050.yml"), installedWitcher("the-witcher-2"));
    tree << prefix(QStringLiteral("Games/the-witcher"));
    tree << prefix(QStringLiteral("Games/the-witcher-2"));
    // The runner was changed from Wine to Linux: Lutris keeps the old
    // runner's section.
    tree << file(g + QLatin1String("shovel-knight-1700000003.yml"),
                   "game:\n  exe: @/Games/shovel-knight/ShovelKnight\n  prefix: @/Games/shovel-knight/pfx\n"
                   "wine:\n  version: lutris-7.2-x86_64\n");
    tree << file(g + QLatin1String("manual-1700000004.yml"),
                   "game:\n  exe: @/Games/manual/bin/Game.exe\nwine:\n  version: lutris-7.2-x86_64\n");
    tree << prefix(QStringLiteral("Games/manual/pfx"));
    tree << file(g + QLatin1String("loose-1700000005.yml"),
                   "game:\n  exe: @/Games/loose/Loose.exe\nwine:\n  version: lutris-7.2-x86_64\n");
    tree << file(g + QLatin1String("gone-1700000006.yml"),
                   "game:\n  exe: @/Games/gone/gone.exe\n  prefix: @/Games/gone\n");
    tree << file(g + QLatin1String("defaulted-1700000007.yml"),
                   "game:\n  exe: @/Games/defaulted/d.exe\n  prefix: @/Games/defaulted\nsystem: {}\n");
    tree << file(g + QLatin1String("proton-1700000008.yml"),
                   "game:\n  exe: @/Games/proton/p.exe\n  prefix: @/Games/proton\nwine:\n  version: GE-Proton9-4\n");
    tree << file(g + QLatin1String("tkg-1700000009.yml"),
                   "game:\n  exe: @/Games/tkg/t.exe\n  prefix: @/Games/tkg\nwine:\n  version: Proton-tkg-9\n");
    tree << file(g + QLatin1String("old-build-1700000010.yml"),
                   "game:\n  exe: @/Games/old/o.exe\n  prefix: @/Games/old\nwine:\n  version: lutris-6.0-x86_64\n");
    // Not in the database: Lutris does not know it.
    tree << file(g + QLatin1String("orphan-1700000011.yml"),
                   "game:\n  exe: @/Games/orphan/o.exe\n  prefix: @/Games/orphan\nwine:\n  version: lutris-7.2-x86_64\n");

    bool ok = home.build(tree);
    QList<LutrisGameRow> rows{
        {"The Witcher: Enhanced Edition", "the-witcher-enhanced-edition", "the-witcher-enhanced-edition-gog",
         "wine", "@/Games/the-witcher", "the-witcher-enhanced-edition-gog-1700000001", 1, "gog", "1207658924"},
        {"The Witcher: Enhanced Edition", "the-witcher-enhanced-edition", "the-witcher-enhanced-edition-gog",
         "wine", "@/Games/the-witcher-2", "the-witcher-enhanced-edition-gog-1700000050", 1, "gog", "1207658924"},
        {"Shovel Knight", "shovel-knight", "shovel-knight-linux", "linux", "@/Games/shovel-knight",
         "shovel-knight-1700000003"},
        {"Manual", "manual", "", "wine", "", "manual-1700000004"},
        {"Loose", "loose", "", "wine", "", "loose-1700000005"},
        {"Gone", "gone", "gone-wine", "wine", "@/Games/gone", "gone-1700000006", 0},
        {"Defaulted", "defaulted", "defaulted-wine", "wine", "@/Games/defaulted", "defaulted-1700000007"},
        {"Proton", "proton", "proton-wine", "wine", "@/Games/proton", "proton-1700000008"},
        {"Tkg", "tkg", "tkg-wine", "wine", "@/Games/tkg", "tkg-1700000009"},
        {"Old Build", "old-build", "old-build-wine", "wine", "@/Games/old", "old-build-1700000010"},
    };
    ok &= writeLutrisDatabase(home.at(QStringLiteral("@/.local/share/lutris/pga.db")), rows, home.path());

    // The Flatpak's Lutris, an older one, with a database of its own.
    const QString flatpak = QStringLiteral(".var/app/net.lutris.Lutris/");
    ok &= home.put(QStringLiteral(".local/share/flatpak/app/net.lutris.Lutris/current/active/files/lib/python3.11/"
                                  "site-packages/lutris/__init__.py"),
                   "\"\"\"Main Lutris package\"\"\"\n\n__version__ = \"0.5.16\"\n");
    ok &= home.put(flatpak + QLatin1String("data/lutris/runners/wine/lutris-fshack-7.2-x86_64/bin/wine"));
    ok &= home.put(flatpak + QLatin1String("config/lutris/games/flat-1700000012.yml"),
                   "game:\n  exe: @/Games/flat/f.exe\n  prefix: @/Games/flat\n");
    ok &= writeLutrisDatabase(home.at(QLatin1String("@/") + flatpak + QLatin1String("data/lutris/pga.db")),
                              {{"Flat", "flat", "flat-wine", "wine", "@/Games/flat", "flat-1700000012"}},
                              home.path());
    return ok;
}

// Lutris, as a package would install it, under `root`.
inline bool installLutris(const QString &root, const QString &version)
{
    const QString file = root + QLatin1String("/usr/lib/python3/dist-packages/lutris/__init__.py");
    if (version.isEmpty())
        return QDir(root + QLatin1String("/usr")).removeRecursively();
    QDir().mkpath(QFileInfo(file).path());
    QFile out(file);
    return out.open(QIODevice::WriteOnly | QIODevice::Truncate)
           && out.write("\"\"\"Main Lutris package\"\"\"\n\n__version__ = \"" + version.toUtf8()
                        + "\"\n\nimport gi\n")
                  > 0;
}

// The homes the Lutris tests read: the main home, the home whose games come
// from Lutris' database, and the folder an installed Lutris goes in where a
// row puts one. A test class derives from it and calls setUpHomes and
// tearDownHomes from its initTestCase and cleanupTestCase.
class Homes {
protected:
    LutrisHome m_home;
    LutrisHome m_databaseHome;
    QTemporaryDir m_system;

    void setUpHomes()
    {
        // Lutris takes an inherited WINEPREFIX before all else; only the test
        // of that may have one.
        qunsetenv("WINEPREFIX");
        QVERIFY(m_home.valid());
        QVERIFY(buildMainHome(m_home));
        QVERIFY(m_databaseHome.valid());
        QVERIFY(buildDatabaseHome(m_databaseHome));
        QVERIFY(m_system.isValid());
        Lutris::Testing::setSystemRoot(m_system.path());
    }

    void tearDownHomes() { Lutris::Testing::setSystemRoot(QString()); }
};

} // namespace LutrisTest
