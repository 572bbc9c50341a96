/*
 * Tests how Heroic::findGame maps a file path to an installed game by reading store lists and
 * settings files under a home built from text, and how Heroic::launchCommand turns a found game
 * into a command. One shared home, built once in initTestCase, serves the lookup and launch rows.
 * The size-limit and permission tests each build a smaller home of their own, so they can grow or
 * lock files without touching it. The permission test runs the lookup in a child process as
 * another user, because its rows depend on a file really being unreadable.
 */
#include "runners/Heroic.h"

#include "support/HostileFiles.h"
#include "support/StandIn.h"
#include "support/TempHome.h"

#include <QDirIterator>
#include <QtTest>

#include <sys/stat.h>

namespace {

using LauncherTree::Tree;

// A home with Heroic's configuration, native and Flatpak, as Heroic and its
// store helpers (legendary, gogdl, nile) write it, and some damaged files.
using HeroicHome = TempHome;

// Native config folder: one well-formed list per store, plus entries that must be skipped: a
// non-object, an entry without a path, stray array items, and a sideloaded app name containing
// ../. The Flatpak folder holds mostly damaged or misshaped files and one good store list, so
// lookups under it fall back to defaults.
bool buildHome(const HeroicHome &home)
{
    // h and f are the native and Flatpak config folders; every entry below is relative to the
    // home.
    const QString h = QStringLiteral(".config/heroic/");
    const QString f = QStringLiteral(".var/app/com.heroicgameslauncher.hgl/config/heroic/");
    const auto file = [](const QString &path, const char *text) -> QString { return path + QLatin1String(": ") + QString::fromUtf8(text); };
    // side1's settings stop right after winePrefix. Quail.exe is a tiny stub with a link to its
    // folder, so the link and damaged-settings rows have something real to resolve.
    return home.build(Tree{
        file(h + QLatin1String("config.json"),
                   R"({"defaultSettings": {"winePrefix": "~/Games/Heroic/Prefixes/default",
                       "wineVersion": {"bin": "/usr/bin/wine", "name": "Wine Default", "type": "wine"}},
                       "version": "v0"})"),
        file(h + QLatin1String("legendaryConfig/legendary/installed.json"),
                   R"({"Quail": {"app_name": "Quail", "title": "Quail Game", "install_path": "@/Games/Heroic/Quail",
                                 "executable": "Quail.exe", "platform": "Windows", "is_dlc": false},
                       "Penguin": {"app_name": "Penguin", "title": "Penguin", "install_path": "@/Games/Heroic/Penguin",
                                   "executable": "penguin", "platform": "Linux"},
                       "Broken": "not an object",
                       "NoPath": {"app_name": "NoPath", "title": "No Path"}})"),
        file(h + QLatin1String("GamesConfig/Quail.json"),
                   R"({"Quail": {"winePrefix": "@/Games/Heroic/Prefixes/default/Quail Game",
                       "wineVersion": {"bin": "@/.config/heroic/tools/proton/GE-Proton9-1/proton",
                                       "name": "Proton - GE-Proton9-1", "type": "proton"}},
                       "version": "v0", "explicit": true})"),
        file(h + QLatin1String("gog_store/installed.json"),
                   R"({"installed": [{"appName": "1207658924", "install_path": "@/Games/Heroic/Gog Game",
                                      "platform": "windows", "executable": ""}, 7, null]})"),
        file(h + QLatin1String("GamesConfig/1207658924.json"),
                   R"({"1207658924": {"winePrefix": "~/Games/Heroic/Prefixes/gog",
                       "wineVersion": {"bin": "@/.config/heroic/tools/wine/Wine-GE-8/bin/wine",
                                       "name": "Wine - Wine-GE-8", "type": "wine"}}})"),
        file(h + QLatin1String("nile_config/nile/installed.json"),
                   R"([{"id": "amzn1.adg.product.1", "path": "@/Games/Heroic/Amazon", "version": "1"}])"),
        file(h + QLatin1String("sideload_apps/library.json"),
                   R"({"games": [{"app_name": "side1", "title": "Side Game", "runner": "sideload",
                                  "install": {"executable": "@/Games/Side/bin/side.exe", "platform": "windows"}},
                                 {"app_name": "../escape", "title": "Escape",
                                  "install": {"executable": "@/Games/Escape/e.exe", "platform": "windows"}}]})"),
        file(h + QLatin1String("GamesConfig/side1.json"), "{\"side1\": {\"winePrefix\": "),
        file(QStringLiteral("Games/Heroic/Quail/Quail.exe"), "MZ"),
        QStringLiteral("quail-link -> @/Games/Heroic/Quail"),

        // The Flatpak's: its config.json damaged, its GOG list a folder, its
        // nile list cut short.
        file(f + QLatin1String("config.json"), "{\"defaultSettings\": ["),
        f + QLatin1String("gog_store/installed.json/"),
        file(f + QLatin1String("nile_config/nile/installed.json"), "[{\"id\": \"x\", \"path\": \"@/Games"),
        file(f + QLatin1String("legendaryConfig/legendary/installed.json"),
                   R"({"Flat": {"app_name": "Flat", "title": "Flat Game", "install_path": "@/Games/FlatHeroic/Flat",
                                "platform": "Windows"}})"),
    });
}

} // namespace

// m_home is built once and only read here; tests that change files build a TempHome of their own
// instead.
class TestHeroic : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void findsGames_data();
    void findsGames();
    void findsNothingWithoutHeroic();
    void asksHeroicToStartTheGame_data();
    void asksHeroicToStartTheGame();
    void filesOverTheirLimit_data();
    void filesOverTheirLimit();
    void unreadableFiles_data();
    void unreadableFiles();

private:
    HeroicHome m_home;
};

// A failure here aborts the whole class, since every lookup and launch row assumes the shared home
// is in place.
void TestHeroic::initTestCase()
{
    QVERIFY(m_home.valid());
    QVERIFY(buildHome(m_home));
}

// An empty appName marks a path that must find no game, and the remaining columns then go
// unchecked.
void TestHeroic::findsGames_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("appName"); // empty: no game
    QTest::addColumn<QString>("runner");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("installDir");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("wineProgram");
    QTest::addColumn<QString>("protonFolder");
    QTest::addColumn<QString>("buildName");
    QTest::addColumn<bool>("flatpak");

    // Proton keeps its prefix in pfx/ of the folder Heroic gives it.
    const QString quailData = QStringLiteral("@/Games/Heroic/Prefixes/default/Quail Game");
    // Quail's settings file names quailData, yet the prefix expected here is its pfx subfolder,
    // and compatData is later checked to be quailData again.
    const QString quailPrefix = quailData + QStringLiteral("/pfx");
    // The Proton folder is the bin path from Quail's settings with its final 'proton' file
    // stripped.
    const QString ge = QStringLiteral("@/.config/heroic/tools/proton/GE-Proton9-1");
    QTest::newRow("Epic, Proton build") << "@/Games/Heroic/Quail/Quail.exe" << "Quail" << "legendary" << "Quail Game"
                                        << "@/Games/Heroic/Quail" << quailPrefix << "" << ge
                                        << "Proton - GE-Proton9-1" << false;
    // quail-link points at Quail's install folder, so a path through it still finds Quail and
    // reports the real installDir.
    QTest::newRow("through a link") << "@/quail-link/Quail.exe" << "Quail" << "legendary" << "Quail Game"
                                    << "@/Games/Heroic/Quail" << quailPrefix << "" << ge << "Proton - GE-Proton9-1"
                                    << false;
    // A file inside the prefix, but outside the install folder, still belongs to Quail.
    QTest::newRow("prefix only") << quailPrefix + "/drive_c/Trainers/t.exe" << "Quail" << "legendary" << "Quail Game"
                                 << "@/Games/Heroic/Quail" << quailPrefix << "" << ge << "Proton - GE-Proton9-1"
                                 << false;
    QTest::newRow("in the folder Heroic gives Proton (umu links pfx/ to it)")
        << quailData + "/drive_c/Trainers/t.exe" << "Quail" << "legendary" << "Quail Game" << "@/Games/Heroic/Quail"
        << quailPrefix << "" << ge << "Proton - GE-Proton9-1" << false;
    // Penguin's platform is Linux and it has no settings file, so every Wine-related column stays
    // empty.
    QTest::newRow("native Linux game: no Wine")
        << "@/Games/Heroic/Penguin/penguin" << "Penguin" << "legendary" << "Penguin" << "@/Games/Heroic/Penguin" << ""
        << "" << "" << "" << false;
    // The GOG list gives no title, so the title falls back to the app name; the settings' ~/
    // prefix is expanded inside the home.
    QTest::newRow("GOG, Wine build, prefix from ~")
        << "@/Games/Heroic/Gog Game/bin/game.exe" << "1207658924" << "gog" << "1207658924"
        << "@/Games/Heroic/Gog Game" << "@/Games/Heroic/Prefixes/gog"
        << "@/.config/heroic/tools/wine/Wine-GE-8/bin/wine" << "" << "Wine - Wine-GE-8" << false;
    // The nile list has only an id and a path, so the title falls back to the id. With no settings
    // file, the prefix and Wine come from config.json's defaultSettings, with ~ expanded.
    QTest::newRow("Amazon, the default settings")
        << "@/Games/Heroic/Amazon/game.exe" << "amzn1.adg.product.1" << "nile" << "amzn1.adg.product.1"
        << "@/Games/Heroic/Amazon" << "@/Games/Heroic/Prefixes/default" << "/usr/bin/wine" << "" << "Wine Default"
        << false;
    // side1's settings file is cut off, so config.json's defaults apply; installDir is the
    // executable's folder because the sideload entry has no install path.
    QTest::newRow("sideloaded, damaged settings: the defaults")
        << "@/Games/Side/bin/side.exe" << "side1" << "sideload" << "Side Game" << "@/Games/Side/bin"
        << "@/Games/Heroic/Prefixes/default" << "/usr/bin/wine" << "" << "Wine Default" << false;
    // The Flatpak's config.json does not parse, so no Wine build is known and the prefix falls to
    // the shared one; flatpak is true since only the Flatpak's list holds this game.
    QTest::newRow("Flatpak, damaged config.json: Heroic's shared prefix")
        << "@/Games/FlatHeroic/Flat/Flat.exe" << "Flat" << "legendary" << "Flat Game" << "@/Games/FlatHeroic/Flat"
        << "@/Games/Heroic/Prefixes/shared" << "" << "" << "" << true;
    // The sideload entry with app_name '../escape' is rejected, so its executable matches no game.
    QTest::newRow("an app name that climbs out is none")
        << "@/Games/Escape/e.exe" << "" << "" << "" << "" << "" << "" << "" << "" << false;
    QTest::newRow("a path no list knows") << "@/Games/Other/o.exe" << "" << "" << "" << "" << "" << "" << "" << ""
                                          << false;
    // Quail2 only shares a name prefix with Quail's install folder, so matching must go by whole
    // folders, not by string start.
    QTest::newRow("beside an install folder") << "@/Games/Heroic/Quail2/q.exe" << "" << "" << "" << "" << "" << ""
                                              << "" << "" << false;
    // A relative path finds no game, even though the same path under the home would.
    QTest::newRow("relative path") << "Games/Heroic/Quail/Quail.exe" << "" << "" << "" << "" << "" << "" << "" << ""
                                   << false;
}

void TestHeroic::findsGames()
{
    QFETCH(QString, path);
    QFETCH(QString, appName);

    const std::optional<Heroic::Game> game = Heroic::findGame(m_home.at(path), m_home.path());
    if (appName.isEmpty()) {
        QVERIFY2(!game, game ? qPrintable(game->appName) : "");
        return;
    }
    QVERIFY(game);
    QCOMPARE(game->appName, appName);
    QTEST(game->runner, "runner");
    QTEST(game->title, "title");
    QFETCH(QString, installDir);
    QCOMPARE(game->installDir, m_home.at(installDir));
    QFETCH(QString, prefix);
    QCOMPARE(game->prefix, m_home.at(prefix));
    QFETCH(QString, wineProgram);
    QCOMPARE(game->wineProgram, m_home.at(wineProgram));
    QFETCH(QString, protonFolder);
    QCOMPARE(game->protonFolder, m_home.at(protonFolder));
    // Proton is handed the folder that holds pfx/.
    QCOMPARE(game->proton, !protonFolder.isEmpty());
    // compatData is the prefix's parent folder, quailData for Quail, and empty for games run on
    // Wine.
    QCOMPARE(game->compatData, protonFolder.isEmpty() ? QString() : QFileInfo(game->prefix).path());
    QTEST(game->buildName, "buildName");
    QTEST(game->flatpak, "flatpak");
}

// An empty home has no config files at all, so even a path shaped like the shared prefix finds
// nothing.
void TestHeroic::findsNothingWithoutHeroic()
{
    QTemporaryDir empty;
    QVERIFY(empty.isValid());
    QVERIFY(!Heroic::findGame(empty.path() + QLatin1String("/Games/Heroic/Prefixes/shared/x.exe"), empty.path()));
}

void TestHeroic::asksHeroicToStartTheGame_data()
{
    QTest::addColumn<QString>("onPath");
    QTest::addColumn<bool>("flatpak");
    QTest::addColumn<QString>("appName");
    QTest::addColumn<QString>("program"); // empty: no command
    QTest::addColumn<QStringList>("arguments");

    // The address every Heroic since 2.0 reads; --no-gui after it, where
    // Heroic before 2.3.4 (which took its first argument as the address)
    // does not look.
    QTest::newRow("native") << "heroic flatpak" << false << "Quail" << "heroic"
                            << QStringList{"heroic://launch/Quail", "--no-gui"};
    QTest::newRow("Flatpak") << "heroic flatpak" << true << "Quail" << "flatpak"
                             << QStringList{"run", "com.heroicgameslauncher.hgl", "heroic://launch/Quail",
                                            "--no-gui"};
    // The app name goes into the address as written, dots and dashes included.
    QTest::newRow("Amazon's app name, as Heroic writes it into its own shortcuts")
        << "heroic" << false << "amzn1.adg.product.7e1ba6e8-1c4d-4f0b-9a3c-5e6f7a8b9c0d" << "heroic"
        << QStringList{"heroic://launch/amzn1.adg.product.7e1ba6e8-1c4d-4f0b-9a3c-5e6f7a8b9c0d", "--no-gui"};
    // With only flatpak on PATH a native game has no command, and with only heroic a Flatpak game
    // has none.
    QTest::newRow("not installed") << "flatpak" << false << "Quail" << "" << QStringList();
    QTest::newRow("Flatpak, no flatpak") << "heroic" << true << "Quail" << "" << QStringList();
}

void TestHeroic::asksHeroicToStartTheGame()
{
    QFETCH(QString, onPath);
    QFETCH(bool, flatpak);
    QFETCH(QString, appName);
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);

    QTemporaryDir bin;
    QVERIFY(bin.isValid());
    QTemporaryDir records;
    QVERIFY(records.isValid());
    for (const QString &name : onPath.split(u' '))
        QVERIFY(StandIn::write(bin.filePath(name), records.path()));
    // The real Quail game is found first, then its flatpak flag and app name are overwritten, so
    // each row tests launchCommand alone.
    std::optional<Heroic::Game> game =
        Heroic::findGame(m_home.at(QStringLiteral("@/Games/Heroic/Quail/Quail.exe")), m_home.path());
    QVERIFY(game);
    game->flatpak = flatpak;
    game->appName = appName;
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(bin.path()));
    const QStringList command = Heroic::launchCommand(*game);
    qputenv("PATH", oldPath);

    StandIn::checkStartsOnce(command, program.isEmpty() ? QString() : bin.filePath(program), arguments,
                             records.path());
}

namespace {

// One Epic game on a Proton build, its settings and Heroic's defaults, as
// Heroic and legendary write them; "@" is the home.
bool buildSmallHome(const TempHome &home, bool settingsSayAll = true)
{
    // When settingsSayAll is false, Quail's settings lose their disableUMU key, so the lookup must
    // take that value from config.json's defaults. The unreadable-file rows use this to tell
    // needed defaults from unneeded ones.
    const QString umu = settingsSayAll ? QStringLiteral("\"disableUMU\": false, ") : QString();
    // Unlike the shared home, every file here is well formed, so a row's single change (a file
    // grown or locked) is the only cause of a different result.
    return home.build(Tree{
        QStringLiteral(".config/heroic/config.json: ")
            + QLatin1String(R"({"defaultSettings": {"winePrefix": "@/Games/Heroic/Prefixes/default",
                           "wineVersion": {"bin": "/usr/bin/wine", "name": "Wine Default", "type": "wine",
                                           "wineserver": "/usr/bin/wineserver"},
                           "disableUMU": false, "enableEsync": true}, "version": "v0"})"),
        QStringLiteral(".config/heroic/legendaryConfig/legendary/installed.json: ")
            + QLatin1String(R"({"Quail": {"app_name": "Quail", "title": "Quail Game", "install_path": "@/Games/Heroic/Quail",
                                 "executable": "Quail.exe", "platform": "Windows", "is_dlc": false,
                                 "install_size": 1073741824, "version": "1.0.2"}})"),
        QStringLiteral(".config/heroic/gog_store/installed.json: ")
            + QLatin1String(R"({"installed": [{"appName": "1207658924", "install_path": "@/Games/Heroic/Gog Game",
                                      "platform": "windows", "executable": ""}]})"),
        QStringLiteral(".config/heroic/GamesConfig/Quail.json: ") + QLatin1String(R"({"Quail": {)") + umu
            + QLatin1String(R"("winePrefix": "@/Games/Heroic/Prefixes/default/Quail Game",
                       "wineVersion": {"bin": "@/.config/heroic/tools/proton/GE-Proton9-1/proton",
                                       "name": "GE-Proton9-1", "type": "proton"}},
                       "version": "v0", "explicit": true})")});
}

// Appends blanks to the file `relative` until it is `size` bytes: JSON
// still, and as large as a file that is too large.
bool growTo(const TempHome &home, const QString &relative, qint64 size)
{
    // The file is opened for appending, so its JSON stays at the start and the blanks land after
    // it as trailing whitespace.
    QFile file(home.at(QLatin1String("@/") + relative));
    // A file already larger than size fails rather than being shrunk, and so does a file that
    // cannot be opened.
    if (!file.open(QIODevice::Append) || file.size() > size)
        return false;
    // For example, a 700-byte file grown to 1048577 bytes gets 1047877 blanks.
    const qint64 missing = size - file.size();
    // A short write counts as failure, so the row's setup check catches it.
    return file.write(QByteArray(qsizetype(missing), ' ')) == missing;
}

} // namespace

// Each file is held to a limit well above what Heroic writes (store lists
// 1 MB, settings 1 MB); past it, it is not Heroic's and is not found here.
void TestHeroic::filesOverTheirLimit_data()
{
    // Each file is set to exactly 1 MB or one byte over, so the limit is checked on both sides of
    // its edge.
    QTest::addColumn<QString>("file");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("prefix"); // empty: no game found

    const qint64 mb = qint64(1) << 20;
    const QString quail = QStringLiteral("@/Games/Heroic/Quail/Quail.exe");
    const QString own = QStringLiteral("@/Games/Heroic/Prefixes/default/Quail Game/pfx");
    const QString legendary = QStringLiteral(".config/heroic/legendaryConfig/legendary/installed.json");
    const QString settings = QStringLiteral(".config/heroic/GamesConfig/Quail.json");
    QTest::newRow("store list at its limit") << legendary << mb << quail << own;
    QTest::newRow("store list over its limit: no game") << legendary << mb + 1 << quail << QString();
    QTest::newRow("game's settings at their limit") << settings << mb << quail << own;
    // An oversized settings file is dropped like a damaged one, so Quail falls back to the default
    // prefix instead of losing the game.
    QTest::newRow("game's settings over their limit: the defaults")
        << settings << mb + 1 << quail << QStringLiteral("@/Games/Heroic/Prefixes/default");
    // This path is named only by the GOG list, so dropping that list leaves no game at all.
    QTest::newRow("GOG list over its limit: no game")
        << QStringLiteral(".config/heroic/gog_store/installed.json") << mb + 1
        << QStringLiteral("@/Games/Heroic/Gog Game/game.exe") << QString();
}

void TestHeroic::filesOverTheirLimit()
{
    QFETCH(QString, file);
    QFETCH(qint64, size);
    QFETCH(QString, path);
    QFETCH(QString, prefix);
    TempHome home;
    QVERIFY(home.valid());
    QVERIFY(buildSmallHome(home));
    QVERIFY(growTo(home, file, size));

    std::optional<Heroic::Unreadable> unreadable;
    const std::optional<Heroic::Game> game = Heroic::findGame(home.at(path), home.path(), &unreadable);
    // An oversized file must not be reported as unreadable; it is skipped without a report.
    QVERIFY(!unreadable);
    QCOMPARE(game.has_value(), !prefix.isEmpty());
    // The prefix shows whether Quail's own settings were read (pfx under its folder) or the
    // defaults were used.
    if (game)
        QCOMPARE(game->prefix, home.at(prefix));
}

// A file that is there and cannot be read is told, where it could change
// what is found; read by an ordinary user (root reads anything).
void TestHeroic::unreadableFiles_data()
{
    // Each row locks one file or folder and states which game is found and which file, if any, is
    // reported; a lookup that never needs the locked file must not report it.
    QTest::addColumn<bool>("settingsSayAll");
    QTest::addColumn<QString>("locked"); // made unreadable
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("found");  // the game's app name, or empty
    QTest::addColumn<QString>("told");   // the file told, or empty

    const QString quail = QStringLiteral("@/Games/Heroic/Quail/Quail.exe");
    const QString settings = QStringLiteral(".config/heroic/GamesConfig/Quail.json");
    const QString config = QStringLiteral(".config/heroic/config.json");
    const QString gog = QStringLiteral(".config/heroic/gog_store/installed.json");
    QTest::newRow("the game's settings") << true << settings << quail << "Quail" << settings;
    // Locking the GamesConfig folder reports the settings file inside it, not the folder.
    QTest::newRow("a folder on the way to them") << true << QStringLiteral(".config/heroic/GamesConfig")
                                                 << quail << "Quail" << settings;
    // With settingsSayAll false the defaults are needed, so the locked config.json is reported; in
    // the next row, with it true, the same lock goes unreported.
    QTest::newRow("defaults the game's settings leave a value to")
        << false << config << quail << "Quail" << config;
    QTest::newRow("defaults the game's settings do not need") << true << config << quail << "Quail" << QString();
    // A path no readable list names reports the locked GOG list, since that list might have named
    // it; once the legendary list names the path, the GOG lock no longer matters.
    QTest::newRow("a store list, and no game found")
        << true << gog << QStringLiteral("@/Games/Other/o.exe") << "" << gog;
    QTest::newRow("a store list, the game found in another") << true << gog << quail << "Quail" << QString();
}

void TestHeroic::unreadableFiles()
{
    QFETCH(bool, settingsSayAll);
    QFETCH(QString, locked);
    QFETCH(QString, path);
    QFETCH(QString, found);
    QFETCH(QString, told);
    TempHome home;
    QVERIFY(home.valid());
    QVERIFY(buildSmallHome(home, settingsSayAll));
    // Everything readable by the other user but the one file or folder.
    QDirIterator all(home.path(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                     QDirIterator::Subdirectories);
    // The temporary home is opened first, because the child, running as another user, must enter
    // it before it can reach any entry.
    QVERIFY(::chmod(QFile::encodeName(home.path()).constData(), 0755) == 0);
    while (all.hasNext()) {
        const QString entry = all.next();
        // Folders get 0755 so they can be entered, files 0644 so they can be read.
        QVERIFY(::chmod(QFile::encodeName(entry).constData(), QFileInfo(entry).isDir() ? 0755 : 0644) == 0);
    }
    // Mode 0 on a folder also hides everything beneath it.
    QVERIFY(::chmod(QFile::encodeName(home.at(QLatin1String("@/") + locked)).constData(), 0) == 0);

    // The lookup runs in a child process as an ordinary user and returns the app name, the
    // reported file and the reason as one text, separated by '|'.
    const HostileFiles::ChildResult result = HostileFiles::inChild(
        [&]() -> QByteArray {
            std::optional<Heroic::Unreadable> unreadable;
            const std::optional<Heroic::Game> game = Heroic::findGame(home.at(path), home.path(), &unreadable);
            return (game ? game->appName.toUtf8() : QByteArray()) + '|'
                   + (unreadable ? unreadable->file.toUtf8() + '|' + unreadable->reason.toUtf8() : QByteArray());
        },
        true);
    // The lock is undone before any check can end the test, so the temporary home can be removed
    // afterwards.
    QVERIFY(::chmod(QFile::encodeName(home.at(QLatin1String("@/") + locked)).constData(), 0755) == 0);
    // A root child would read the locked file anyway, so the row is skipped rather than passed.
    if (result.status == HostileFiles::ChildResult::CannotDrop)
        QSKIP("root cannot become another user here");
    QVERIFY2(result.status == HostileFiles::ChildResult::Done, HostileFiles::describe(result).constData());
    // For example, 'Quail|' when nothing is reported, or '|' followed by the GOG list's full path
    // and '|Permission denied' for the row that finds no game.
    const QString expected = found + u'|'
                             + (told.isEmpty() ? QString()
                                               : home.at(QLatin1String("@/") + told)
                                                     + QStringLiteral("|Permission denied"));
    QCOMPARE(QString::fromUtf8(result.out), expected);
}

QTEST_GUILESS_MAIN(TestHeroic)
#include "test_heroic.moc"
