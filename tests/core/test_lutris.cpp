/*
 * Tests Lutris::findGame and Lutris::launchCommand against temporary homes laid out as Lutris
 * leaves them. initTestCase builds two homes once, and every row reuses them: one holds only YAML
 * configurations and damaged files, the other adds Lutris' SQLite database (pga.db) for its own
 * Lutris and for the Flatpak's. Data rows name a path and the fields expected back, and
 * compareGame checks them. installLutris writes or removes a package's __init__.py under m_system,
 * which setSystemRoot makes the system Lutris, so each row can choose which Lutris version the
 * finder sees. WINEPREFIX and PATH are changed only briefly and restored before any check can
 * return early.
 */
#include "runners/Lutris.h"

#include "support/HostileFiles.h"
#include "support/LutrisDatabase.h"
#include "support/LutrisFiles.h"
#include "support/StandIn.h"
#include "support/TempHome.h"

#include <QElapsedTimer>
#include <QtTest>

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

using Lutris::PrefixFrom;
using LutrisHome = TempHome;


// Copies kInstalledWitcher and turns each occurrence of "@/Games/the-witcher" into "@/Games/" plus
// `folder`, so one installer-written configuration can describe several installs; "the-witcher-2"
// gives a second install of the same game in its own folder.
QByteArray installedWitcher(const QByteArray &folder)
{
    return QByteArray(kInstalledWitcher).replace("@/Games/the-witcher", QByteArray("@/Games/" + folder));
}

// A prefix as Wine makes it: what Lutris checks for one.
Tree prefix(const QString &folder)
{
    // The line ending in '/' makes drive_c a folder, and the second line makes user.reg a file
    // whose text begins with Wine's registry header; e.g. "Games/manual/pfx" gives
    // "Games/manual/pfx/drive_c/" and "Games/manual/pfx/user.reg: WINE REGISTRY Version 2\n".
    return {folder + QLatin1String("/drive_c/"), folder + QLatin1String("/user.reg: WINE REGISTRY Version 2\n")};
}

// A line of a tree (see LauncherTree.h): the file `path` holding `text`.
QString file(const QString &path, const QByteArray &text = QByteArray())
{
    // With the default empty text the line ends in ": ", which makes an empty file. The bytes are
    // decoded as UTF-8, so binary content cannot pass through here; binary-1.yml in buildMainHome
    // is therefore written out by hand.
    return path + QLatin1String(": ") + QString::fromUtf8(text);
}

// Lutris::findGame in a child, as the user Nobody when `asNobody` (whom
// file permissions bind, unlike root): the fields the tests look at, one a
// line, or nothing when no game is found.
HostileFiles::ChildResult findGameInChild(const QString &program, const QString &home, bool asNobody)
{
    // The lambda runs in the child, so a lookup that blocks or is refused by permissions cannot
    // affect the test process; its output is the one channel back and must be read with gameFrom.
    return HostileFiles::inChild(
        [&]() -> QByteArray {
            // No game gives empty output, which gameFrom turns back into std::nullopt.
            const std::optional<Lutris::Game> found = Lutris::findGame(program, home);
            if (!found)
                return QByteArray();
            // Seven fields in a fixed order that gameFrom reads back by index; wine travels as the
            // word "wine" or an empty field, since a bool cannot be joined.
            return QStringList{found->id, found->exe, found->slug, found->prefix,
                               found->wine ? QStringLiteral("wine") : QString(), found->unreadableFile,
                               found->unreadableReason}
                .join(u'\n')
                .toUtf8();
        },
        asNobody);
}

// The game findGameInChild told of.
std::optional<Lutris::Game> gameFrom(const QByteArray &told)
{
    // Splitting on '\n' assumes no field holds a newline itself: a reason containing one would
    // give more than seven fields, and the game would be dropped.
    const QStringList fields = QString::fromUtf8(told).split(u'\n');
    // Anything but exactly seven fields, empty output included, means no game was found.
    if (told.isEmpty() || fields.size() != 7)
        return std::nullopt;
    Lutris::Game game;
    game.id = fields[0];
    game.exe = fields[1];
    game.slug = fields[2];
    game.prefix = fields[3];
    // Any non-empty fourth field restores true; findGameInChild writes only "wine" or nothing
    // there.
    game.wine = !fields[4].isEmpty();
    game.unreadableFile = fields[5];
    game.unreadableReason = fields[6];
    return game;
}

// A home with Lutris's folders as a user's would hold them without Lutris'
// database: native and Flatpak configurations, Wine and Proton builds, and
// damaged files.
bool buildMainHome(const LutrisHome &home)
{
    const char *const games = ".config/lutris/games/";
    const QString g = QLatin1String(games);
    Tree tree;
    // Builds: a Wine build and a Proton build of Lutris's own, umu's
    // GE-Protons, a Proton build in Steam's library.
    tree << file(QStringLiteral(".local/share/lutris/runners/wine/lutris-7.2-x86_64/bin/wine"));
    tree << file(QStringLiteral(".local/share/lutris/runners/wine/GE-Proton8-26/proton"));
    tree << file(QStringLiteral(".local/share/lutris/runners/wine/GE-Proton8-26/files/bin/wine"));
    // Three GE-Protons in Steam's compatibilitytools.d: 9-4 and 9-20 with a proton script, and
    // 10-1 with only files/bin/wine. The rows expect GE-Proton9-20 as umu's newest, so the numbers
    // are compared as numbers (20 above 4), and 10-1, the one without a proton script, is not
    // taken.
    tree << file(QStringLiteral(".local/share/Steam/compatibilitytools.d/GE-Proton9-4/proton"));
    tree << file(QStringLiteral(".local/share/Steam/compatibilitytools.d/GE-Proton9-20/proton"));
    tree << file(QStringLiteral(".local/share/Steam/compatibilitytools.d/GE-Proton10-1/files/bin/wine"));
    tree << file(QStringLiteral(".local/share/Steam/steamapps/common/Proton 8.0/proton"));
    // The build custom-1700000011.yml names through custom_wine_path, outside any runner folder.
    tree << file(QStringLiteral("mywine/bin/wine"));
    // The version every Wine game without its own gets.
    tree << file(QStringLiteral(".config/lutris/runners/wine.yml"), "wine:\n  version: ge-proton\n");

    // The configuration's name before the numeric suffix is the slug the rows expect
    // ("the-witcher"). Its system section is there only to be passed over.
    tree << file(g + QLatin1String("the-witcher-1700000001.yml"),
                   "game:\n  exe: @/Games/witcher/bin/witcher.exe\n  prefix: @/Games/witcher/pfx\n"
                   "system:\n  env:\n    DXVK_HUD: fps\nwine:\n  version: lutris-7.2-x86_64\n");
    // The one program here that exists as a file, with two bytes; the link row and the
    // unclean-path row reach it through witcher-link and through "..".
    tree << file(QStringLiteral("Games/witcher/bin/witcher.exe"), "MZ");
    // Paths with a space must be quoted in YAML; the rows expect the quotes removed.
    tree << file(g + QLatin1String("cyberpunk-1700000002.yml"),
                   "game:\n  exe: '@/Games/Cyber Punk/bin/cp.exe'\n  prefix: '@/Games/Cyber Punk/pfx'\n"
                   "wine:\n  version: GE-Proton8-26\n");
    // No wine section, so the build comes from wine.yml's ge-proton, GE-Proton9-20. The prefix key
    // alone makes it a Wine game, unlike plain.yml.
    tree << file(g + QLatin1String("defaulted-1700000003.yml"),
                   "game:\n  exe: @/Games/def/def.exe\n  prefix: @/Games/def/pfx\n");
    // A relative program and a prefix starting with "~": with no database there is no folder to
    // join the program to, so the row finds it only inside the prefix, with "~" taken as the home,
    // and an empty exe.
    tree << file(g + QLatin1String("relative-1700000004.yml"),
                   "game:\n  exe: drive_c/Games/Rel/rel.exe\n  prefix: ~/Games/relpfx\n"
                   "wine:\n  version: system\n");
    // working_dir and prefix both start with "~". The build "Proton 8.0" exists only under
    // steamapps/common, where the row expects its folder.
    tree << file(g + QLatin1String("steam-proton-1700000005.yml"),
                   "game:\n  exe: @/Games/wd/bin/game.exe\n  working_dir: ~/Games/wd\n  prefix: ~/Games/wdpfx\n"
                   "wine:\n  version: Proton 8.0\n");
    // A relative program beside working_dir and no prefix: the row expects no game at
    // @/Games/wd2/bin/rel.exe, so working_dir is not joined to the program.
    tree << file(g + QLatin1String("working-dir-1700000015.yml"),
                   "game:\n  exe: bin/rel.exe\n  working_dir: ~/Games/wd2\nwine:\n  version: system\n");
    // No wine section and no prefix: the row expects a game with wine false.
    tree << file(g + QLatin1String("native-1700000006.yml"),
                   "game:\n  exe: @/Games/native/run.sh\nsystem:\n  disable_runtime: true\n");
    // The dosbox section makes this another runner's game, with wine false though its program ends
    // in .EXE.
    tree << file(g + QLatin1String("dosgame-1700000007.yml"),
                   "game:\n  main_file: x.conf\n  exe: @/Games/dos/GAME.EXE\ndosbox:\n  scaler: normal3x\n");
    // One configuration's prefix holds another's program: the program wins,
    // though its configuration comes later.
    tree << file(g + QLatin1String("a-shared-prefix-1700000008.yml"),
                   "game:\n  exe: @/Games/shared/drive_c/launcher/launcher.exe\n  prefix: @/Games/shared\n"
                   "wine:\n  version: lutris-7.2-x86_64\n");
    // Its build, GE-Proton8-26, differs from a-shared-prefix's lutris-7.2-x86_64, so the expected
    // build in the row shows which of the two configurations was taken.
    tree << file(g + QLatin1String("z-inner-1700000009.yml"),
                   "game:\n  exe: @/Games/shared/drive_c/inner/inner.exe\n  prefix: @/Games/shared\n"
                   "wine:\n  version: GE-Proton8-26\n");
    // A name with no numeric suffix; the row still expects the slug "plain", and no Wine fields,
    // since nothing marks it as Wine.
    tree << file(g + QLatin1String("plain.yml"), "game:\n  exe: @/Games/plain/plain.exe\n");
    // A version that climbs out of the runners folder. The row expects it refused, with Lutris'
    // default build (GE-Proton9-20) and umu's default prefix in its place.
    tree << file(g + QLatin1String("escape-1700000010.yml"),
                   "game:\n  exe: @/Games/escape/e.exe\nwine:\n  version: ../../../../bin\n");
    // version "custom" takes the build from custom_wine_path, "~" expanded; with no prefix the row
    // expects Wine's default @/.wine, marked WineDefault.
    tree << file(g + QLatin1String("custom-1700000011.yml"),
                   "game:\n  exe: @/Games/custom/c.exe\nwine:\n  version: custom\n  custom_wine_path: ~/mywine/bin/wine\n");
    // The installer-written configuration, with no database in this home: the row finds it through
    // its own prefix folder, named by its game section.
    tree << file(g + QLatin1String("the-witcher-enhanced-edition-gog-1700000016.yml"), installedWitcher("the-witcher"));
    // Past what any configuration holds: not looked at.
    tree << file(g + QLatin1String("huge-1700000017.yml"),
                   "game:\n  exe: @/Games/huge/huge.exe\n  prefix: @/Games/huge\n" + QByteArray(300 << 10, '#'));

    // Damaged: not YAML, a list for a map, binary bytes, an alias bomb, a
    // game section that is not a map; and things that are no files at all.
    tree << file(g + QLatin1String("broken-1.yml"), "game: [exe: {\n  prefix: @/Games/witcher\n");
    tree << file(g + QLatin1String("listed-1.yml"), "- game\n- exe: @/Games/nowhere/n.exe\n");
    // The twelve bytes keep their leading NUL only because the length is passed; Latin-1 maps each
    // byte to one character, so the 0xff and 0xfe bytes are not lost as they would be through
    // UTF-8.
    tree << g + QLatin1String("binary-1.yml:: ") + QString::fromLatin1(QByteArray("\x00\xff\xfe game:\x01\x02", 12));
    // Three levels of eight aliases: b holds 8 copies of a, c holds 8 of b, so expanding game
    // reaches 8 × 8 × 8 = 512 scalars from a file of a few lines.
    tree << file(g + QLatin1String("aliases-1.yml"),
                   "a: &a [x, x, x, x, x, x, x, x]\nb: &b [*a, *a, *a, *a, *a, *a, *a, *a]\n"
                   "c: &c [*b, *b, *b, *b, *b, *b, *b, *b]\ngame: *c\n");
    tree << file(g + QLatin1String("scalar-game-1.yml"), "game: @/Games/nowhere/n.exe\nwine: 3\n");
    tree << file(g + QLatin1String("empty-1.yml"));
    // Besides the folder and the pipe, loop-1.yml links to itself and never resolves, and
    // zero-1.yml links to /dev/zero, which never ends; every findGame on this home passes over
    // them.
    tree << g + QLatin1String("folder-1.yml/") << g + QLatin1String("fifo-1.yml |")
         << g + QLatin1String("loop-1.yml -> ") + g + QLatin1String("loop-1.yml")
         << g + QLatin1String("zero-1.yml -> /dev/zero");

    // Lutris's data folder, and the Flatpak's two.
    tree << file(QStringLiteral(".local/share/lutris/games/in-data-1700000012.yml"),
                   "game:\n  exe: @/Games/dd/dd.exe\n  prefix: @/Games/dd/pfx\n");
    // Names a build, lutris-8, that is nowhere on disk: the row still expects that name and its
    // path under the Flatpak's runners.
    tree << file(QStringLiteral(".var/app/net.lutris.Lutris/data/lutris/games/flat-game-1700000013.yml"),
                   "game:\n  exe: @/Games/flat/flat.exe\n  prefix: @/Games/flat/pfx\nwine:\n  version: lutris-8\n");
    // No version, and the native wine.yml is not used for the Flatpak. The row expects the build
    // name "ge-proton" with no wineProgram and no protonFolder, as the Flatpak has no GE-Proton.
    tree << file(QStringLiteral(".var/app/net.lutris.Lutris/config/lutris/games/flat-config-1700000014.yml"),
                   "game:\n  exe: @/Games/flatcfg/fc.exe\n  prefix: @/Games/flatcfg/pfx\n");

    // A link to a game's folder.
    tree << QStringLiteral("witcher-link -> Games/witcher");
    // false if any line of the tree could not be made; initTestCase verifies it.
    return home.build(tree);
}

// A home where Lutris' database lists the games: installs made by
// Lutris' installer, games added by hand, a game whose runner was changed,
// one uninstalled, and builds of every kind.
bool buildDatabaseHome(const LutrisHome &home)
{
    const QString g = QStringLiteral(".config/lutris/games/");
    Tree tree;
    tree << file(QStringLiteral(".local/share/lutris/runners/wine/lutris-7.2-x86_64/bin/wine"));
    // The newest of Lutris' own builds here; rows for Lutris 0.5.12 with no version expect it.
    tree << file(QStringLiteral(".local/share/lutris/runners/wine/wine-ge-8-26-x86_64/bin/wine"));
    tree << file(QStringLiteral(".local/share/Steam/compatibilitytools.d/GE-Proton9-20/proton"));
    // GE-Proton9-4 holds both a proton script and files/bin/wine: with Lutris 0.5.22 the rows
    // expect its folder through umu, with 0.5.12 its own Wine program.
    tree << file(QStringLiteral(".local/share/Steam/compatibilitytools.d/GE-Proton9-4/proton"));
    tree << file(QStringLiteral(".local/share/Steam/compatibilitytools.d/GE-Proton9-4/files/bin/wine"));
    // Steam's own place for tools; a folder here, not the usual link.
    tree << file(QStringLiteral(".steam/root/compatibilitytools.d/Proton-tkg-9/proton"));
    // A wine.yml with no version, so a game without one falls back on the installed Lutris' own
    // default.
    tree << file(QStringLiteral(".config/lutris/runners/wine.yml"), "wine:\n  dxvk: true\n  esync: true\n");

    // Both configurations come from kInstalledWitcher and differ only in their game folder; the
    // database rows below set them apart, as ids 1 and 2.
    tree << file(g + QLatin1String("the-witcher-enhanced-edition-gog-1700000001.yml"), installedWitcher("the-witcher"));
    tree << file(g + QLatin1String("the-witcher-enhanced-edition-gog-1700000050.yml"), installedWitcher("the-witcher-2"));
    tree << prefix(QStringLiteral("Games/the-witcher"));
    tree << prefix(QStringLiteral("Games/the-witcher-2"));
    // The runner was changed from Wine to Linux: Lutris keeps the old
    // runner's section.
    tree << file(g + QLatin1String("shovel-knight-1700000003.yml"),
                   "game:\n  exe: @/Games/shovel-knight/ShovelKnight\n  prefix: @/Games/shovel-knight/pfx\n"
                   "wine:\n  version: lutris-7.2-x86_64\n");
    // No prefix in the configuration and no directory in the database; the prefix built below it
    // at Games/manual/pfx is the one the row expects to be found above the program.
    tree << file(g + QLatin1String("manual-1700000004.yml"),
                   "game:\n  exe: @/Games/manual/bin/Game.exe\nwine:\n  version: lutris-7.2-x86_64\n");
    tree << prefix(QStringLiteral("Games/manual/pfx"));
    // No prefix and none above the program: the row expects @/.wine, marked WineDefault.
    tree << file(g + QLatin1String("loose-1700000005.yml"),
                   "game:\n  exe: @/Games/loose/Loose.exe\nwine:\n  version: lutris-7.2-x86_64\n");
    // The database marks it uninstalled (the 0 in its row), and the row expects no game.
    tree << file(g + QLatin1String("gone-1700000006.yml"),
                   "game:\n  exe: @/Games/gone/gone.exe\n  prefix: @/Games/gone\n");
    // An empty system section and no version here or in wine.yml, so the build depends on the
    // installed Lutris' version.
    tree << file(g + QLatin1String("defaulted-1700000007.yml"),
                   "game:\n  exe: @/Games/defaulted/d.exe\n  prefix: @/Games/defaulted\nsystem: {}\n");
    tree << file(g + QLatin1String("proton-1700000008.yml"),
                   "game:\n  exe: @/Games/proton/p.exe\n  prefix: @/Games/proton\nwine:\n  version: GE-Proton9-4\n");
    tree << file(g + QLatin1String("tkg-1700000009.yml"),
                   "game:\n  exe: @/Games/tkg/t.exe\n  prefix: @/Games/tkg\nwine:\n  version: Proton-tkg-9\n");
    // lutris-6.0-x86_64 is not on disk; the row expects Lutris' default instead.
    tree << file(g + QLatin1String("old-build-1700000010.yml"),
                   "game:\n  exe: @/Games/old/o.exe\n  prefix: @/Games/old\nwine:\n  version: lutris-6.0-x86_64\n");
    // Not in the database: Lutris does not know it.
    tree << file(g + QLatin1String("orphan-1700000011.yml"),
                   "game:\n  exe: @/Games/orphan/o.exe\n  prefix: @/Games/orphan\nwine:\n  version: lutris-7.2-x86_64\n");

    // ok collects every step with &=, so all later steps still run and any single failure makes
    // the whole build fail.
    bool ok = home.build(tree);
    // The rows expect ids 1 to 10 in this list's order. Rows that give fewer fields take
    // LutrisGameRow's defaults for the rest; the Gone row's 0, where others give 1 or nothing, is
    // what makes it "not installed any more".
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
    // home.path() is passed along with the "@/" directories of the rows.
    ok &= writeLutrisDatabase(home.at(QStringLiteral("@/.local/share/lutris/pga.db")), rows, home.path());

    // The Flatpak's Lutris, an older one, with a database of its own.
    const QString flatpak = QStringLiteral(".var/app/net.lutris.Lutris/");
    // The Flatpak's Lutris reports 0.5.16. The row for its game expects its own fshack build,
    // though 0.5.22 is installed on the system, so the Flatpak's version decides for its games.
    ok &= home.put(QStringLiteral(".local/share/flatpak/app/net.lutris.Lutris/current/active/files/lib/python3.11/"
                                  "site-packages/lutris/__init__.py"),
                   "\"\"\"Main Lutris package\"\"\"\n\n__version__ = \"0.5.16\"\n");
    ok &= home.put(flatpak + QLatin1String("data/lutris/runners/wine/lutris-fshack-7.2-x86_64/bin/wine"));
    ok &= home.put(flatpak + QLatin1String("config/lutris/games/flat-1700000012.yml"),
                   "game:\n  exe: @/Games/flat/f.exe\n  prefix: @/Games/flat\n");
    // The Flatpak's database holds one row, so its game gets id 1 there, the same id as the native
    // database's first game.
    ok &= writeLutrisDatabase(home.at(QLatin1String("@/") + flatpak + QLatin1String("data/lutris/pga.db")),
                              {{"Flat", "flat", "flat-wine", "wine", "@/Games/flat", "flat-1700000012"}},
                              home.path());
    return ok;
}

// Lutris, as a package would install it, under `root`.
bool installLutris(const QString &root, const QString &version)
{
    // m_system stands in for the system root, and this is where the rows' Lutris is looked for.
    const QString file = root + QLatin1String("/usr/lib/python3/dist-packages/lutris/__init__.py");
    if (version.isEmpty())
        return QDir(root + QLatin1String("/usr")).removeRecursively();
    // mkpath's result is not checked; if it fails, open fails and false is returned.
    QDir().mkpath(QFileInfo(file).path());
    QFile out(file);
    // True only when some bytes were written. "0.5.22" gives the line __version__ = "0.5.22",
    // between a docstring and an import as a package ships them.
    return out.open(QIODevice::WriteOnly | QIODevice::Truncate)
           && out.write("\"\"\"Main Lutris package\"\"\"\n\n__version__ = \"" + version.toUtf8()
                        + "\"\n\nimport gi\n")
                  > 0;
}

// A folder's files keyed by name, comparable as a whole with the defaulted ==, so any changed
// byte, changed time, new file or missing file makes two listings differ.
struct Listing {
    QMap<QString, QByteArray> bytes;
    QMap<QString, qint64> modified;
    bool operator==(const Listing &) const = default;
};

// Every file in `folder` with its bytes and modification time.
Listing listing(const QString &folder)
{
    Listing out;
    // System lets named pipes and other special files be listed too; folders are left out, since
    // Dirs is not asked for.
    for (const QFileInfo &info : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
        QFile file(info.filePath());
        // Only regular files are opened: opening a named pipe for reading would block with no
        // writer, so special files get empty bytes and only their modification time is compared.
        out.bytes[info.fileName()] = info.isFile() && file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        // Milliseconds since the epoch, so a rewrite with the same bytes still shows.
        out.modified[info.fileName()] = info.lastModified().toMSecsSinceEpoch();
    }
    return out;
}

} // namespace

// Each slot is one QtTest test function; the _data slots give their partners' rows.
class TestLutris : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void findsGames_data();
    void findsGames();
    void findsGamesOfTheDatabase_data();
    void findsGamesOfTheDatabase();
    void takesTheInheritedPrefix();
    void followsLutrisConf();
    void readsTheDatabaseOnlyAsItIs_data();
    void readsTheDatabaseOnlyAsItIs();
    void neverWaitsForLutrisWriting();
    void findsNothingWithoutLutris();
    void asksLutrisToStartTheGame_data();
    void asksLutrisToStartTheGame();

private:
    // Checks the found game against the current row's columns added by addGameColumns; it must run
    // inside a data-driven test.
    void compareGame(const QString &path, const LutrisHome &home);

    LutrisHome m_home;
    // A second home holding Lutris' databases, kept apart from m_home so the same paths can be
    // tested with and without one.
    LutrisHome m_databaseHome;
    // Every test that installs a Lutris writes here, so the version one row sets stays until the
    // next installLutris.
    QTemporaryDir m_system; // the installed Lutris, where a row puts one
};

void TestLutris::initTestCase()
{
    // Lutris takes an inherited WINEPREFIX before all else; only the test
    // of that may have one.
    qunsetenv("WINEPREFIX");
    // The homes are built once here and shared by every row, so rows must not change them; tests
    // that need changes build their own LutrisHome.
    QVERIFY(m_home.valid());
    QVERIFY(buildMainHome(m_home));
    QVERIFY(m_databaseHome.valid());
    QVERIFY(buildDatabaseHome(m_databaseHome));
    QVERIFY(m_system.isValid());
    // Points the finder at m_system, which starts with no Lutris in it.
    Lutris::Testing::setSystemRoot(m_system.path());
}

void TestLutris::cleanupTestCase()
{
    // An empty root ends the test redirection after the last test.
    Lutris::Testing::setSystemRoot(QString());
}

// Columns both tables of games share, after their own.
void addGameColumns()
{
    // The rows write these columns in exactly this order after their own; prefix and the build
    // columns are read only for Wine games.
    QTest::addColumn<QString>("id"); // empty: found without the database
    QTest::addColumn<QString>("slug"); // empty: no game
    QTest::addColumn<QString>("name"); // empty: the slug
    QTest::addColumn<QString>("exe");
    QTest::addColumn<QString>("prefix");
    // A PrefixFrom value kept as int; compareGame converts game->prefixFrom to int to compare.
    QTest::addColumn<int>("from");
    QTest::addColumn<QString>("wineProgram");
    QTest::addColumn<QString>("protonFolder");
    QTest::addColumn<QString>("buildName");
    QTest::addColumn<bool>("wine");
}

void TestLutris::compareGame(const QString &path, const LutrisHome &home)
{
    QFETCH(QString, slug);
    // Looks the game up again from the row's path, which home.at resolves against the home.
    const std::optional<Lutris::Game> game = Lutris::findGame(home.at(path), home.path());
    if (slug.isEmpty()) {
        // When a game is found where none should be, the failure names the configuration that
        // matched.
        QVERIFY2(!game, game ? qPrintable(game->configFile) : "");
        return;
    }
    QVERIFY(game);
    QTEST(game->id, "id");
    QCOMPARE(game->slug, slug);
    QFETCH(QString, name);
    // An empty name column means the name is expected to equal the slug.
    QCOMPARE(game->name, name.isEmpty() ? slug : name);
    QFETCH(QString, exe);
    QCOMPARE(game->exe, home.at(exe));
    QTEST(game->wine, "wine");
    // Every game the rows expect was read without refusal.
    QCOMPARE(game->unreadableFile, QString());
    // Non-Wine games stop here, so their rows fill prefix and the build columns with blanks and 0
    // that are never compared.
    if (!game->wine)
        return;
    QFETCH(QString, prefix);
    QCOMPARE(game->prefix, home.at(prefix));
    QTEST(int(game->prefixFrom), "from");
    QFETCH(QString, wineProgram);
    QCOMPARE(game->wineProgram, home.at(wineProgram));
    QFETCH(QString, protonFolder);
    QCOMPARE(game->protonFolder, home.at(protonFolder));
    QTEST(game->buildName, "buildName");
}

// Rows for the home without a database: the id column is always empty here, since with no database
// no game has an id.
void TestLutris::findsGames_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("configFile");
    QTest::addColumn<bool>("flatpak");
    addGameColumns();

    const QString lutrisWine = QStringLiteral("@/.local/share/lutris/runners/wine/");
    const QString games = QStringLiteral("@/.config/lutris/games/");
    const QString geProton = QStringLiteral("@/.local/share/Steam/compatibilitytools.d/GE-Proton9-20");
    // Most rows expect the prefix as the configuration gives it.
    const int configured = int(PrefixFrom::Configured);

    QTest::newRow("Wine build, by program")
        << "@/Games/witcher/bin/witcher.exe" << games + "the-witcher-1700000001.yml" << false << "" << "the-witcher"
        << "" << "@/Games/witcher/bin/witcher.exe" << "@/Games/witcher/pfx" << configured
        << lutrisWine + "lutris-7.2-x86_64/bin/wine" << "" << "lutris-7.2-x86_64" << true;
    // ".." and a doubled slash must be cleaned before comparing; the exe expected is the clean
    // path.
    QTest::newRow("unclean path")
        << "@/Games/witcher/bin/../bin//witcher.exe" << games + "the-witcher-1700000001.yml" << false << ""
        << "the-witcher" << "" << "@/Games/witcher/bin/witcher.exe" << "@/Games/witcher/pfx" << configured
        << lutrisWine + "lutris-7.2-x86_64/bin/wine" << "" << "lutris-7.2-x86_64" << true;
    // The link's target, not the link, is the path expected back as exe.
    QTest::newRow("through a link")
        << "@/witcher-link/bin/witcher.exe" << games + "the-witcher-1700000001.yml" << false << "" << "the-witcher"
        << "" << "@/Games/witcher/bin/witcher.exe" << "@/Games/witcher/pfx" << configured
        << lutrisWine + "lutris-7.2-x86_64/bin/wine" << "" << "lutris-7.2-x86_64" << true;
    QTest::newRow("Proton build of Lutris's")
        << "@/Games/Cyber Punk/bin/cp.exe" << games + "cyberpunk-1700000002.yml" << false << "" << "cyberpunk" << ""
        << "@/Games/Cyber Punk/bin/cp.exe" << "@/Games/Cyber Punk/pfx" << configured << ""
        << lutrisWine + "GE-Proton8-26" << "GE-Proton8-26" << true;
    QTest::newRow("Proton build in Steam's library")
        << "@/Games/wd/bin/game.exe" << games + "steam-proton-1700000005.yml" << false << "" << "steam-proton" << ""
        << "@/Games/wd/bin/game.exe" << "@/Games/wdpfx" << configured << ""
        << "@/.local/share/Steam/steamapps/common/Proton 8.0" << "Proton 8.0" << true;
    QTest::newRow("wine.yml's ge-proton: umu's newest GE-Proton")
        << "@/Games/def/def.exe" << games + "defaulted-1700000003.yml" << false << "" << "defaulted" << ""
        << "@/Games/def/def.exe" << "@/Games/def/pfx" << configured << "" << geProton << "GE-Proton9-20" << true;
    // The exe column is empty: with no database there is no folder to join the relative program
    // to.
    QTest::newRow("relative program, no database: found by its prefix")
        << "@/Games/relpfx/drive_c/Games/Rel/rel.exe" << games + "relative-1700000004.yml" << false << ""
        << "relative" << "" << "" << "@/Games/relpfx" << configured << "" << "" << "system" << true;
    QTest::newRow("installer's configuration, no database: a Wine game by its sections")
        << "@/Games/the-witcher/drive_c/GOG Games/The Witcher/System/witcher.exe"
        << games + "the-witcher-enhanced-edition-gog-1700000016.yml" << false << ""
        << "the-witcher-enhanced-edition" << "The Witcher: Enhanced Edition" << "" << "@/Games/the-witcher"
        << configured << lutrisWine + "lutris-7.2-x86_64/bin/wine" << "" << "lutris-7.2-x86_64" << true;
    // A program inside the prefix but not the one configured still finds the game, and exe stays
    // the configuration's own program.
    QTest::newRow("prefix only")
        << "@/Games/Cyber Punk/pfx/drive_c/Tools/trainer.exe" << games + "cyberpunk-1700000002.yml" << false << ""
        << "cyberpunk" << "" << "@/Games/Cyber Punk/bin/cp.exe" << "@/Games/Cyber Punk/pfx" << configured << ""
        << lutrisWine + "GE-Proton8-26" << "GE-Proton8-26" << true;
    QTest::newRow("program beats an earlier prefix")
        << "@/Games/shared/drive_c/inner/inner.exe" << games + "z-inner-1700000009.yml" << false << "" << "z-inner"
        << "" << "@/Games/shared/drive_c/inner/inner.exe" << "@/Games/shared" << configured << ""
        << lutrisWine + "GE-Proton8-26" << "GE-Proton8-26" << true;
    // Non-Wine rows: prefix and build columns blank and 0, never compared.
    QTest::newRow("native Linux game")
        << "@/Games/native/run.sh" << games + "native-1700000006.yml" << false << "" << "native" << ""
        << "@/Games/native/run.sh" << "" << 0 << "" << "" << "" << false;
    QTest::newRow("another runner")
        << "@/Games/dos/GAME.EXE" << games + "dosgame-1700000007.yml" << false << "" << "dosgame" << ""
        << "@/Games/dos/GAME.EXE" << "" << 0 << "" << "" << "" << false;
    QTest::newRow("no Wine section, no prefix, no database: not a Wine game")
        << "@/Games/plain/plain.exe" << games + "plain.yml" << false << "" << "plain" << ""
        << "@/Games/plain/plain.exe" << "" << 0 << "" << "" << "" << false;
    // PrefixFrom::UmuDefault with @/Games/umu/umu-default: with no prefix configured and the
    // default build a GE-Proton, the prefix is umu's default one.
    QTest::newRow("a version that climbs out: Lutris' default instead, in umu's default prefix")
        << "@/Games/escape/e.exe" << games + "escape-1700000010.yml" << false << "" << "escape" << ""
        << "@/Games/escape/e.exe" << "@/Games/umu/umu-default" << int(PrefixFrom::UmuDefault) << "" << geProton
        << "GE-Proton9-20" << true;
    QTest::newRow("custom Wine, no prefix: Wine's default, named")
        << "@/Games/custom/c.exe" << games + "custom-1700000011.yml" << false << "" << "custom" << ""
        << "@/Games/custom/c.exe" << "@/.wine" << int(PrefixFrom::WineDefault) << "@/mywine/bin/wine" << ""
        << "custom" << true;
    QTest::newRow("Lutris's data folder")
        << "@/Games/dd/dd.exe" << "@/.local/share/lutris/games/in-data-1700000012.yml" << false << "" << "in-data"
        << "" << "@/Games/dd/dd.exe" << "@/Games/dd/pfx" << configured << "" << geProton << "GE-Proton9-20" << true;
    QTest::newRow("Flatpak data folder, the Flatpak's build, which is gone")
        << "@/Games/flat/flat.exe" << "@/.var/app/net.lutris.Lutris/data/lutris/games/flat-game-1700000013.yml"
        << true << "" << "flat-game" << "" << "@/Games/flat/flat.exe" << "@/Games/flat/pfx" << configured
        << "@/.var/app/net.lutris.Lutris/data/lutris/runners/wine/lutris-8/bin/wine" << "" << "lutris-8" << true;
    QTest::newRow("Flatpak config folder, no version anywhere, no GE-Proton yet")
        << "@/Games/flatcfg/pfx/drive_c/x.exe"
        << "@/.var/app/net.lutris.Lutris/config/lutris/games/flat-config-1700000014.yml" << true << ""
        << "flat-config" << "" << "@/Games/flatcfg/fc.exe" << "@/Games/flatcfg/pfx" << configured << "" << ""
        << "ge-proton" << true;
    // Rows that find nothing: only the empty slug matters, the other columns fill the row.
    QTest::newRow("working_dir is no base for a relative program")
        << "@/Games/wd2/bin/rel.exe" << "" << false << "" << "" << "" << "" << "" << 0 << "" << "" << "" << true;
    QTest::newRow("a configuration larger than any Lutris writes")
        << "@/Games/huge/huge.exe" << "" << false << "" << "" << "" << "" << "" << 0 << "" << "" << "" << true;
    QTest::newRow("a path no configuration knows")
        << "@/Games/nowhere/n.exe" << "" << false << "" << "" << "" << "" << "" << 0 << "" << "" << "" << true;
    // The path equals the prefix rather than lying inside it, and no configuration's program is
    // there.
    QTest::newRow("the prefix itself is not in it")
        << "@/Games/witcher/pfx" << "" << false << "" << "" << "" << "" << "" << 0 << "" << "" << "" << true;
    // "pfx2" begins with the text "pfx" but is another folder, so a prefix must match whole path
    // parts.
    QTest::newRow("a sibling of the prefix")
        << "@/Games/witcher/pfx2/a.exe" << "" << false << "" << "" << "" << "" << "" << 0 << "" << "" << "" << true;
    // A path that is not absolute finds nothing, even though its text matches a program below the
    // home.
    QTest::newRow("relative path")
        << "Games/witcher/bin/witcher.exe" << "" << false << "" << "" << "" << "" << "" << 0 << "" << "" << ""
        << true;
}

void TestLutris::findsGames()
{
    QFETCH(QString, path);
    // The system Lutris is removed, so this home's games are found as with no Lutris installed;
    // the result is not checked.
    installLutris(m_system.path(), QString());
    compareGame(path, m_home);
    QFETCH(QString, slug);
    if (slug.isEmpty())
        return;
    // compareGame keeps its result to itself, so the game is looked up again to compare the fields
    // only this table checks.
    const std::optional<Lutris::Game> game = Lutris::findGame(m_home.at(path), m_home.path());
    QFETCH(QString, configFile);
    QCOMPARE(game->configFile, m_home.at(configFile));
    QTEST(game->flatpak, "flatpak");
}

void TestLutris::findsGamesOfTheDatabase_data()
{
    // The versions are 0.5.12, 0.5.19 and 0.5.22; they choose the default build and how Proton
    // builds are started.
    QTest::addColumn<QString>("lutris"); // the installed Lutris' version; empty: none found
    QTest::addColumn<QString>("path");
    addGameColumns();

    const QString lutrisWine = QStringLiteral("@/.local/share/lutris/runners/wine/");
    const QString tools = QStringLiteral("@/.local/share/Steam/compatibilitytools.d/");
    const QString witcherExe = QStringLiteral("/drive_c/GOG Games/The Witcher/System/witcher.exe");
    const QString witcher = QStringLiteral("The Witcher: Enhanced Edition");
    const int configured = int(PrefixFrom::Configured);

    // The database directory "@/Games/the-witcher" plus the configuration's path inside drive_c
    // give the program; id 1 is the database's first row.
    QTest::newRow("installer's relative program, joined to the game's folder")
        << "0.5.22" << "@/Games/the-witcher" + witcherExe << "1" << "the-witcher-enhanced-edition" << witcher
        << "@/Games/the-witcher" + witcherExe << "@/Games/the-witcher" << configured
        << lutrisWine + "lutris-7.2-x86_64/bin/wine" << "" << "lutris-7.2-x86_64" << true;
    QTest::newRow("a second install of the same game")
        << "0.5.22" << "@/Games/the-witcher-2" + witcherExe << "2" << "the-witcher-enhanced-edition" << witcher
        << "@/Games/the-witcher-2" + witcherExe << "@/Games/the-witcher-2" << configured
        << lutrisWine + "lutris-7.2-x86_64/bin/wine" << "" << "lutris-7.2-x86_64" << true;
    // The wine section left by the old runner is ignored: the database's runner "linux" gives wine
    // false.
    QTest::newRow("the runner is the database's, not the configuration's sections")
        << "0.5.22" << "@/Games/shovel-knight/ShovelKnight" << "3" << "shovel-knight" << "Shovel Knight"
        << "@/Games/shovel-knight/ShovelKnight" << "" << 0 << "" << "" << "" << false;
    // PrefixFrom::GameFolder: the prefix found above the program's folder, as no configuration or
    // database row names one.
    QTest::newRow("no prefix: the one Lutris finds above the program")
        << "0.5.22" << "@/Games/manual/bin/Game.exe" << "4" << "manual" << "Manual" << "@/Games/manual/bin/Game.exe"
        << "@/Games/manual/pfx" << int(PrefixFrom::GameFolder) << lutrisWine + "lutris-7.2-x86_64/bin/wine" << ""
        << "lutris-7.2-x86_64" << true;
    QTest::newRow("no prefix anywhere: Wine's default, named")
        << "0.5.22" << "@/Games/loose/Loose.exe" << "5" << "loose" << "Loose" << "@/Games/loose/Loose.exe"
        << "@/.wine" << int(PrefixFrom::WineDefault) << lutrisWine + "lutris-7.2-x86_64/bin/wine" << ""
        << "lutris-7.2-x86_64" << true;
    // For 0.5.12, with no version, the newest of Lutris' own builds (wine-ge-8-26-x86_64) is
    // expected, where 0.5.22 expects umu's newest GE-Proton.
    QTest::newRow("no version, Lutris 0.5.12: its newest build of its own")
        << "0.5.12" << "@/Games/defaulted/d.exe" << "7" << "defaulted" << "Defaulted" << "@/Games/defaulted/d.exe"
        << "@/Games/defaulted" << configured << lutrisWine + "wine-ge-8-26-x86_64/bin/wine" << ""
        << "wine-ge-8-26-x86_64" << true;
    QTest::newRow("no version, Lutris 0.5.22: umu's newest GE-Proton")
        << "0.5.22" << "@/Games/defaulted/d.exe" << "7" << "defaulted" << "Defaulted" << "@/Games/defaulted/d.exe"
        << "@/Games/defaulted" << configured << "" << tools + "GE-Proton9-20" << "GE-Proton9-20" << true;
    // With no Lutris installed, the default is that of 0.5.22, the newest version in these rows.
    QTest::newRow("no version, no Lutris found: as the newest Lutris")
        << "" << "@/Games/defaulted/d.exe" << "7" << "defaulted" << "Defaulted" << "@/Games/defaulted/d.exe"
        << "@/Games/defaulted" << configured << "" << tools + "GE-Proton9-20" << "GE-Proton9-20" << true;
    QTest::newRow("Proton build in compatibilitytools.d, Lutris 0.5.22: through umu")
        << "0.5.22" << "@/Games/proton/p.exe" << "8" << "proton" << "Proton" << "@/Games/proton/p.exe"
        << "@/Games/proton" << configured << "" << tools + "GE-Proton9-4" << "GE-Proton9-4" << true;
    // Same game as the row above: with 0.5.12 the Proton build is run through its own
    // files/bin/wine instead of through umu.
    QTest::newRow("Proton build, Lutris 0.5.12: the build's own Wine")
        << "0.5.12" << "@/Games/proton/p.exe" << "8" << "proton" << "Proton" << "@/Games/proton/p.exe"
        << "@/Games/proton" << configured << tools + "GE-Proton9-4/files/bin/wine" << "" << "GE-Proton9-4" << true;
    // Proton-tkg-9 exists only under ~/.steam/root, so that folder is searched too.
    QTest::newRow("Proton build in ~/.steam/root/compatibilitytools.d")
        << "0.5.19" << "@/Games/tkg/t.exe" << "9" << "tkg" << "Tkg" << "@/Games/tkg/t.exe" << "@/Games/tkg"
        << configured << "" << "@/.steam/root/compatibilitytools.d/Proton-tkg-9" << "Proton-tkg-9" << true;
    QTest::newRow("a build that is gone: Lutris' default instead")
        << "0.5.22" << "@/Games/old/o.exe" << "10" << "old-build" << "Old Build" << "@/Games/old/o.exe"
        << "@/Games/old" << configured << "" << tools + "GE-Proton9-20" << "GE-Proton9-20" << true;
    // id 1 comes from the Flatpak's own database, not the native one.
    QTest::newRow("the Flatpak's own database and its older Lutris")
        << "0.5.22" << "@/Games/flat/f.exe" << "1" << "flat" << "Flat" << "@/Games/flat/f.exe" << "@/Games/flat"
        << configured << "@/.var/app/net.lutris.Lutris/data/lutris/runners/wine/lutris-fshack-7.2-x86_64/bin/wine"
        << "" << "lutris-fshack-7.2-x86_64" << true;
    // The database marks this game not installed, and its configuration is not used instead.
    QTest::newRow("not installed any more")
        << "0.5.22" << "@/Games/gone/gone.exe" << "" << "" << "" << "" << "" << 0 << "" << "" << "" << true;
    QTest::newRow("a configuration the database does not list")
        << "0.5.22" << "@/Games/orphan/o.exe" << "" << "" << "" << "" << "" << 0 << "" << "" << "" << true;
}

void TestLutris::findsGamesOfTheDatabase()
{
    QFETCH(QString, lutris);
    QFETCH(QString, path);
    // Checked here, since the installed version is this test's input; an empty version must remove
    // the package.
    QVERIFY(installLutris(m_system.path(), lutris));
    compareGame(path, m_databaseHome);
}

// With no prefix of its own, a game runs in the WINEPREFIX Lutris was
// started with (lutris/runners/wine.py, prefix_path), before any prefix
// found above its program.
void TestLutris::takesTheInheritedPrefix()
{
    // "~" is expected expanded against the home: "~/Prefixes/inherited" becomes
    // @/Prefixes/inherited.
    qputenv("WINEPREFIX", "~/Prefixes/inherited");
    const std::optional<Lutris::Game> game =
        Lutris::findGame(m_databaseHome.at(QStringLiteral("@/Games/manual/bin/Game.exe")), m_databaseHome.path());
    // Unset before any check, as a failing QVERIFY returns at once and would leave WINEPREFIX set
    // for later tests.
    qunsetenv("WINEPREFIX");
    QVERIFY(game);
    QCOMPARE(game->prefix, m_databaseHome.at(QStringLiteral("@/Prefixes/inherited")));
    QCOMPARE(game->prefixFrom, PrefixFrom::Environment);
}

// lutris.conf may put the database and the runners elsewhere
// (lutris/settings.py: pga_path, runner_dir), taken as written.
void TestLutris::followsLutrisConf()
{
    // A fresh home, so only lutris.conf can lead to this database and these runners.
    LutrisHome home;
    QVERIFY(home.valid());
    QVERIFY(home.put(QStringLiteral(".config/lutris/lutris.conf"),
                     "[lutris]\nwidget_version = 1\npga_path = @/Elsewhere/pga.db\nrunner_dir = @/Elsewhere/runners\n"
                     "\n[services]\ngog = True\n"));
    QVERIFY(home.put(QStringLiteral(".config/lutris/games/the-witcher-enhanced-edition-gog-1700000001.yml"),
                     installedWitcher("the-witcher")));
    // The one build on disk, under the runner_dir lutris.conf names.
    QVERIFY(home.put(QStringLiteral("Elsewhere/runners/wine/lutris-7.2-x86_64/bin/wine")));
    // No pga.db is at the usual place, so id 1 can only come from the path lutris.conf gives.
    QVERIFY(writeLutrisDatabase(home.at(QStringLiteral("@/Elsewhere/pga.db")),
                                {{"The Witcher: Enhanced Edition", "the-witcher-enhanced-edition",
                                  "the-witcher-enhanced-edition-gog", "wine", "@/Games/the-witcher",
                                  "the-witcher-enhanced-edition-gog-1700000001"}},
                                home.path()));
    // Lutris 0.5.22 is installed for this test, and the result is not checked.
    installLutris(m_system.path(), QStringLiteral("0.5.22"));
    const std::optional<Lutris::Game> game = Lutris::findGame(
        home.at(QStringLiteral("@/Games/the-witcher/drive_c/GOG Games/The Witcher/System/witcher.exe")), home.path());
    QVERIFY(game);
    QCOMPARE(game->id, QStringLiteral("1"));
    // The build is found under runner_dir, not under the usual runners folder.
    QCOMPARE(game->wineProgram, home.at(QStringLiteral("@/Elsewhere/runners/wine/lutris-7.2-x86_64/bin/wine")));
}

// Lutris' database as it may be found: damaged, half written, locked,
// not a file. A read never changes it or adds a file beside it; what it
// cannot use is left for the configurations alone, and what exists but
// cannot be read refuses, naming it.
void TestLutris::readsTheDatabaseOnlyAsItIs_data()
{
    QTest::addColumn<QString>("state");
    // The database is expected to be used, or the configurations alone, or a refusal naming a path
    // below the home, with reason holding the error text expected.
    QTest::addColumn<QString>("expect"); // "database", "configurations" or the file refused, below the home
    QTest::addColumn<QString>("reason");

    const QString db = QStringLiteral(".local/share/lutris/pga.db");
    QTest::newRow("as Lutris wrote it") << "intact" << "database" << "";
    QTest::newRow("missing") << "missing" << "configurations" << "";
    QTest::newRow("empty") << "empty" << "configurations" << "";
    QTest::newRow("not SQLite") << "garbage" << "configurations" << "";
    QTest::newRow("cut off after its first page") << "truncated" << "configurations" << "";
    QTest::newRow("header damaged") << "header" << "configurations" << "";
    QTest::newRow("another program's database") << "foreign" << "configurations" << "";
    QTest::newRow("a journal left by a write that never finished") << "hot journal" << "configurations" << "";
    QTest::newRow("a write-ahead log in use") << "wal" << "configurations" << "";
    QTest::newRow("larger than Lutris writes") << "huge" << "configurations" << "";
    QTest::newRow("a folder") << "folder" << db << "Is a directory";
    QTest::newRow("a named pipe") << "fifo" << db << "not a regular file";
    QTest::newRow("no permission to read it") << "unreadable" << db << "Permission denied";
    QTest::newRow("the game's configuration is a folder")
        << "config folder" << ".config/lutris/games/the-witcher-enhanced-edition-gog-1700000001.yml"
        << "Is a directory";
    QTest::newRow("wine.yml, deciding the build, is a folder")
        << "wine.yml folder" << ".config/lutris/runners/wine.yml" << "Is a directory";
}

void TestLutris::readsTheDatabaseOnlyAsItIs()
{
    QFETCH(QString, state);
    QFETCH(QString, expect);
    QFETCH(QString, reason);
    // Each row gets its own home, since most rows damage the files.
    LutrisHome home;
    QVERIFY(home.valid());
    // The game names no build when wine.yml is what is tested.
    QByteArray config = installedWitcher("the-witcher");
    // Removing the game's build (when that text is present in it) leaves wine.yml to decide the
    // build, so its being a folder matters.
    if (state == QLatin1String("wine.yml folder"))
        config.replace("wine:\n  version: lutris-7.2-x86_64\nyear", "year");
    const QString configFile = QStringLiteral(".config/lutris/games/the-witcher-enhanced-edition-gog-1700000001.yml");
    QVERIFY(home.put(configFile, config));
    // The game's prefix on disk: the rows expecting configurations alone find the game by this.
    QVERIFY(home.build(prefix(QStringLiteral("Games/the-witcher"))));
    QVERIFY(home.put(QStringLiteral(".local/share/lutris/runners/wine/lutris-7.2-x86_64/bin/wine")));
    const QString folder = home.at(QStringLiteral("@/.local/share/lutris"));
    const QString db = folder + QLatin1String("/pga.db");
    QVERIFY(writeLutrisDatabase(db,
                                {{"The Witcher: Enhanced Edition", "the-witcher-enhanced-edition",
                                  "the-witcher-enhanced-edition-gog", "wine", "@/Games/the-witcher",
                                  "the-witcher-enhanced-edition-gog-1700000001", 1, "gog", "1207658924"}},
                                home.path()));
    QFile file(db);
    // Opened for writing so the rows below can damage the file in place; the bytes read give the
    // garbage row its size.
    QVERIFY(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    if (state == QLatin1String("missing")) {
        file.remove();
    } else if (state == QLatin1String("empty")) {
        QVERIFY(file.resize(0));
    } else if (state == QLatin1String("garbage")) {
        file.seek(0);
        // The same number of bytes, each 'x', so the size stays while every page, the header
        // included, is gone.
        file.write(QByteArray(int(bytes.size()), 'x'));
    } else if (state == QLatin1String("truncated")) {
        // 1024 bytes leave the start of the file and cut away everything after it.
        QVERIFY(file.resize(1024));
    } else if (state == QLatin1String("header")) {
        file.seek(16); // the page size: 0x0303 is none SQLite knows
        file.write("\x03\x03", 2);
    } else if (state == QLatin1String("foreign")) {
        file.remove();
        // A valid SQLite file with one unrelated table and no games table, replacing Lutris' own.
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("foreign"));
        other.setDatabaseName(db);
        QVERIFY(other.open());
        QVERIFY(QSqlQuery(other).exec(QStringLiteral("CREATE TABLE notes (id INTEGER PRIMARY KEY, text TEXT)")));
        other.close();
    } else if (state == QLatin1String("hot journal")) {
        // What SQLite leaves when a write dies between its journal and
        // the database: the journal's header, with its magic.
        QVERIFY(home.put(QStringLiteral(".local/share/lutris/pga.db-journal"),
                         QByteArray("\xd9\xd5\x05\xf9\x20\xa1\x63\xd7\x00\x00\x00\x01", 12) + QByteArray(500, '\0')));
    } else if (state == QLatin1String("wal")) {
        // 4096 bytes of one repeated byte, left as a -wal file beside an intact database.
        QVERIFY(home.put(QStringLiteral(".local/share/lutris/pga.db-wal"), QByteArray(4096, '\x37')));
    } else if (state == QLatin1String("huge")) {
        // 65 << 20 is 68157440 bytes, 65 MiB, past any database Lutris writes.
        QVERIFY(file.resize(qint64(65) << 20));
    } else if (state == QLatin1String("folder")) {
        file.remove();
        // A folder at the database's own path.
        QVERIFY(QDir().mkpath(db));
    } else if (state == QLatin1String("fifo")) {
        file.remove();
        // A named pipe at the database's path: no writer ever opens it, so opening it for reading
        // would block.
        QCOMPARE(::mkfifo(QFile::encodeName(db).constData(), 0600), 0);
    } else if (state == QLatin1String("unreadable")) {
        // Write permission only: even the owner cannot read it.
        QVERIFY(file.setPermissions(QFileDevice::WriteOwner));
    } else if (state == QLatin1String("config folder")) {
        QVERIFY(QFile::remove(home.at(QLatin1String("@/") + configFile)));
        // The game's configuration replaced by a folder of the same name.
        QVERIFY(QDir().mkpath(home.at(QLatin1String("@/") + configFile)));
    } else if (state == QLatin1String("wine.yml folder")) {
        QVERIFY(QDir().mkpath(home.at(QStringLiteral("@/.config/lutris/runners/wine.yml"))));
    }
    file.close();
    // Taken after all damage is done, so any byte, time or file the read changes or adds (a
    // -journal, -wal or -shm beside the database) shows in the comparison.
    const Listing before = listing(folder);

    // Root reads any file: the unreadable database is read by its owner,
    // another user, in a child, and so is every other for the same path.
    const bool asOwner = state == QLatin1String("unreadable") && ::geteuid() == 0;
    if (asOwner)
        QVERIFY(HostileFiles::giveTo(home.path(), HostileFiles::Nobody));
    QElapsedTimer timer;
    timer.start();
    const HostileFiles::ChildResult child = findGameInChild(
        home.at(QStringLiteral("@/Games/the-witcher/drive_c/GOG Games/The Witcher/System/witcher.exe")), home.path(),
        asOwner);
    // 5000 ms: a read that blocked on the pipe, a lock or the huge file would push past this.
    QVERIFY2(timer.elapsed() < 5000, "waited on the database");
    if (child.status == HostileFiles::ChildResult::CannotDrop)
        QSKIP("root cannot drop its privileges here");
    QVERIFY2(child.status == HostileFiles::ChildResult::Done, HostileFiles::describe(child).constData());
    // An empty or malformed output gives no game, and the QVERIFY below fails.
    const std::optional<Lutris::Game> game = gameFrom(child.out);
    // Compared before the result is checked: the read must leave the folder as it found it even
    // when it refuses.
    QVERIFY(listing(folder) == before);

    // Every row expects a game back; a refusal comes as a game carrying unreadableFile and
    // unreadableReason.
    QVERIFY(game);
    if (expect == QLatin1String("database")) {
        QCOMPARE(game->id, QStringLiteral("1"));
        QCOMPARE(game->exe, home.at(QStringLiteral("@/Games/the-witcher/drive_c/GOG Games/The Witcher/System/witcher.exe")));
        QCOMPARE(game->unreadableFile, QString());
    } else if (expect == QLatin1String("configurations")) {
        // Found by its prefix alone, as Lutris' shortcuts cannot name it.
        QCOMPARE(game->id, QString());
        QCOMPARE(game->slug, QStringLiteral("the-witcher-enhanced-edition"));
        QCOMPARE(game->prefix, home.at(QStringLiteral("@/Games/the-witcher")));
        QVERIFY(game->wine);
        QCOMPARE(game->unreadableFile, QString());
    } else {
        // expect is relative to the home, so the refused path is built from it the same way.
        QCOMPARE(game->unreadableFile, home.at(QLatin1String("@/") + expect));
        QCOMPARE(game->unreadableReason, reason);
    }
}

// Lutris holds its database locked while it writes: the read neither waits
// for the lock nor takes one that would keep Lutris from finishing.
void TestLutris::neverWaitsForLutrisWriting()
{
    // The shared database home; the update below is committed and stays for later tests.
    const QString db = m_databaseHome.at(QStringLiteral("@/.local/share/lutris/pga.db"));
    installLutris(m_system.path(), QStringLiteral("0.5.22"));
    {
        // Stands in for Lutris writing: a second connection in the same process, with a busy
        // timeout of 0 so its own statements fail at once instead of waiting.
        QSqlDatabase lutris = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("lutris"));
        lutris.setDatabaseName(db);
        lutris.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=0"));
        QVERIFY(lutris.open());
        QSqlQuery query(lutris);
        // EXCLUSIVE takes the write lock now, before the update, and holds it until COMMIT.
        QVERIFY(query.exec(QStringLiteral("BEGIN EXCLUSIVE")));
        QVERIFY(query.exec(QStringLiteral("UPDATE games SET lastplayed = 1700000100 WHERE id = 1")));

        QElapsedTimer timer;
        timer.start();
        const std::optional<Lutris::Game> game = Lutris::findGame(
            m_databaseHome.at(QStringLiteral("@/Games/the-witcher/drive_c/GOG Games/The Witcher/System/witcher.exe")),
            m_databaseHome.path());
        // The read must finish within 5 s, and id 1 shows the database was used, not the
        // configurations alone.
        QVERIFY(timer.elapsed() < 5000);
        QVERIFY(game);
        QCOMPARE(game->id, QStringLiteral("1"));

        // COMMIT fails at once, with no waiting, if the read left a lock of its own behind.
        QVERIFY2(query.exec(QStringLiteral("COMMIT")), qPrintable(query.lastError().text()));
        QVERIFY(query.exec(QStringLiteral("SELECT lastplayed FROM games WHERE id = 1")));
        QVERIFY(query.next());
        // The committed value is read back unchanged, so the read did not undo Lutris' write.
        QCOMPARE(query.value(0).toLongLong(), 1700000100);
        lutris.close();
    }
    // The scope above ends first: Qt needs every QSqlDatabase and QSqlQuery of a connection gone
    // before removeDatabase.
    QSqlDatabase::removeDatabase(QStringLiteral("lutris"));
    // After the commit no journal, write-ahead log or shared-memory file is left beside the
    // database.
    QVERIFY(!QFileInfo::exists(db + QLatin1String("-journal")));
    QVERIFY(!QFileInfo::exists(db + QLatin1String("-wal")));
    QVERIFY(!QFileInfo::exists(db + QLatin1String("-shm")));
}

void TestLutris::findsNothingWithoutLutris()
{
    QTemporaryDir empty;
    QVERIFY(empty.isValid());
    // An empty home with no Lutris folders finds nothing.
    QVERIFY(!Lutris::findGame(empty.path() + QLatin1String("/Games/game.exe"), empty.path()));
    // A home that is not there at all.
    QVERIFY(!Lutris::findGame(empty.path() + QLatin1String("/none/Games/game.exe"),
                              empty.path() + QLatin1String("/none")));
}

void TestLutris::asksLutrisToStartTheGame_data()
{
    QTest::addColumn<QString>("onPath"); // the stand-ins on PATH
    QTest::addColumn<bool>("database");  // the game is found in Lutris' database
    QTest::addColumn<bool>("flatpak");
    QTest::addColumn<QString>("program"); // empty: no command
    QTest::addColumn<QStringList>("arguments");

    // By id, as Lutris' own shortcuts do (lutris/util/xdgshortcuts.py).
    QTest::newRow("native, by id") << "lutris flatpak" << true << false << "lutris"
                                   << QStringList{"lutris:rungameid/2"};
    // Without the database the game has no id, so the command names its slug instead.
    QTest::newRow("native, no database: by slug")
        << "lutris flatpak" << false << false << "lutris" << QStringList{"lutris:rungame/the-witcher"};
    QTest::newRow("Flatpak") << "lutris flatpak" << true << true << "flatpak"
                             << QStringList{"run", "net.lutris.Lutris", "lutris:rungameid/2"};
    // No lutris on PATH: launchCommand gives an empty command rather than a name it cannot find.
    QTest::newRow("native, not installed") << "flatpak" << true << false << "" << QStringList();
    QTest::newRow("Flatpak, no flatpak") << "lutris" << true << true << "" << QStringList();
}

void TestLutris::asksLutrisToStartTheGame()
{
    QFETCH(QString, onPath);
    QFETCH(bool, database);
    QFETCH(bool, flatpak);
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);

    QTemporaryDir bin;
    QVERIFY(bin.isValid());
    QTemporaryDir records;
    QVERIFY(records.isValid());
    for (const QString &name : onPath.split(u' '))
        QVERIFY(StandIn::write(bin.filePath(name), records.path()));
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(bin.path()));
    std::optional<Lutris::Game> game =
        database ? Lutris::findGame(m_databaseHome.at(QStringLiteral(
                                        "@/Games/the-witcher-2/drive_c/GOG Games/The Witcher/System/witcher.exe")),
                                    m_databaseHome.path())
                 : Lutris::findGame(m_home.at(QStringLiteral("@/Games/witcher/bin/witcher.exe")), m_home.path());
    QVERIFY(game);
    // Setting the flag on the found game lets the same lookup test both the native and the Flatpak
    // command.
    game->flatpak = flatpak;
    const QStringList command = Lutris::launchCommand(*game);
    // Restored before any check, as a failing check returns at once.
    qputenv("PATH", oldPath);

    if (program.isEmpty()) {
        QCOMPARE(command, QStringList());
        return;
    }
    QVERIFY(!command.isEmpty());
    // The command starts with the program's full path as found on PATH, not its bare name.
    QCOMPARE(command.first(), bin.filePath(program));
    QProcess process;
    process.start(command.first(), command.mid(1));
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitCode(), 0);
    const QList<StandIn::Start> received = StandIn::starts(records.path());
    QCOMPARE(received.size(), 1);
    QCOMPARE(received.first().program, bin.filePath(program));
    QCOMPARE(received.first().arguments, arguments);
}

// Runs the tests without a GUI application; the .moc include is needed because the Q_OBJECT class
// is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestLutris)
#include "test_lutris.moc"
