/*
 * Checks Lutris::findGame, which takes a program path and a home folder and returns the Lutris
 * game the path belongs to, or nothing. The game comes with its id, slug, name, program, prefix
 * and Wine or Proton build. Two data-driven tables share the columns of addGameColumns, and
 * compareGame reads those columns, so each table's slot mainly installs a Lutris of the row's
 * version and calls it. m_home holds configurations alone, and m_databaseHome also holds Lutris'
 * database. Expected paths go through the home's at, the same call that builds the path looked up.
 */
#include "runners/Lutris.h"

#include "support/LutrisTestHomes.h"

#include <QtTest>

using namespace LutrisTest;

namespace {

using Lutris::PrefixFrom;

} // namespace

// The Lutris game a program belongs to, with its prefix and the Wine or
// Proton build it runs under, from Lutris' configurations and its database.
class TestLutrisGames : public QObject, public Homes
{
    Q_OBJECT

private slots:
    // Runs once for the class, so every row of every table works on the homes setUpHomes leaves.
    void initTestCase() { setUpHomes(); }
    void cleanupTestCase() { tearDownHomes(); }
    void findsGames_data();
    void findsGames();
    void findsGamesOfTheDatabase_data();
    void findsGamesOfTheDatabase();
    void takesTheInheritedPrefix();
    void followsLutrisConf();
    void findsNothingWithoutLutris();

private:
    // Compares findGame's result for one path in home with the current row's game columns. It
    // reads them with QFETCH and QTEST, so only a slot whose table added them through
    // addGameColumns may call it.
    void compareGame(const QString &path, const LutrisHome &home);

};

// Columns both tables of games share, after their own.
void addGameColumns()
{
    QTest::addColumn<QString>("id"); // empty: found without the database
    QTest::addColumn<QString>("slug"); // empty: no game
    QTest::addColumn<QString>("name"); // empty: the slug
    QTest::addColumn<QString>("exe");
    QTest::addColumn<QString>("prefix");
    // The PrefixFrom the prefix came from, as an int. Rows that find no Wine game give 0, which
    // compareGame never reads.
    QTest::addColumn<int>("from");
    // A row fills wineProgram for a build run through its own wine program and protonFolder for a
    // Proton build, and never both. Both stay empty in the rows whose build name is system or
    // ge-proton.
    QTest::addColumn<QString>("wineProgram");
    QTest::addColumn<QString>("protonFolder");
    QTest::addColumn<QString>("buildName");
    QTest::addColumn<bool>("wine");
}

void TestLutrisGames::compareGame(const QString &path, const LutrisHome &home)
{
    QFETCH(QString, slug);
    const std::optional<Lutris::Game> game = Lutris::findGame(home.at(path), home.path());
    // An empty slug means no game may be found, and the failure message names the configuration
    // that matched anyway.
    if (slug.isEmpty()) {
        QVERIFY2(!game, game ? qPrintable(game->configFile) : "");
        return;
    }
    QVERIFY(game);
    QTEST(game->id, "id");
    QCOMPARE(game->slug, slug);
    QFETCH(QString, name);
    QCOMPARE(game->name, name.isEmpty() ? slug : name);
    QFETCH(QString, exe);
    QCOMPARE(game->exe, home.at(exe));
    QTEST(game->wine, "wine");
    QCOMPARE(game->unreadableFile, QString());
    // The prefix and build columns are filled only for Wine games, so a game with wine false stops
    // here, after the checks every found game shares.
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

void TestLutrisGames::findsGames_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("configFile");
    QTest::addColumn<bool>("flatpak");
    addGameColumns();

    const QString lutrisWine = QStringLiteral("@/.local/share/lutris/runners/wine/");
    const QString games = QStringLiteral("@/.config/lutris/games/");
    const QString geProton = QStringLiteral("@/.local/share/Steam/compatibilitytools.d/GE-Proton9-20");
    // Rows carry PrefixFrom as an int, the type of the from column.
    const int configured = int(PrefixFrom::Configured);

    QTest::newRow("Wine build, by program")
        << "@/Games/witcher/bin/witcher.exe" << games + "the-witcher-1700000001.yml" << false << "" << "the-witcher"
        << "" << "@/Games/witcher/bin/witcher.exe" << "@/Games/witcher/pfx" << configured
        << lutrisWine + "lutris-7.2-x86_64/bin/wine" << "" << "lutris-7.2-x86_64" << true;
    // The path holds .. and a doubled slash, yet the expected program is the plain path, so the
    // lookup works on the cleaned path.
    QTest::newRow("unclean path")
        << "@/Games/witcher/bin/../bin//witcher.exe" << games + "the-witcher-1700000001.yml" << false << ""
        << "the-witcher" << "" << "@/Games/witcher/bin/witcher.exe" << "@/Games/witcher/pfx" << configured
        << lutrisWine + "lutris-7.2-x86_64/bin/wine" << "" << "lutris-7.2-x86_64" << true;
    // The path goes through witcher-link, and the program expected back is the one under
    // Games/witcher.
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
    // The configuration leaves the build to wine.yml, whose ge-proton gives the newest GE-Proton
    // folder in Steam's compatibilitytools.d, 9-20 here.
    QTest::newRow("wine.yml's ge-proton: umu's newest GE-Proton")
        << "@/Games/def/def.exe" << games + "defaulted-1700000003.yml" << false << "" << "defaulted" << ""
        << "@/Games/def/def.exe" << "@/Games/def/pfx" << configured << "" << geProton << "GE-Proton9-20" << true;
    // The exe column is empty. The configuration's program is relative and no database names the
    // game's folder, so only the prefix ties the path to the game.
    QTest::newRow("relative program, no database: found by its prefix")
        << "@/Games/relpfx/drive_c/Games/Rel/rel.exe" << games + "relative-1700000004.yml" << false << ""
        << "relative" << "" << "" << "@/Games/relpfx" << configured << "" << "" << "system" << true;
    // Without the database the id stays empty. The name comes from the installer's configuration
    // rather than the slug, and its sections alone mark it as a Wine game.
    QTest::newRow("installer's configuration, no database: a Wine game by its sections")
        << "@/Games/the-witcher/drive_c/GOG Games/The Witcher/System/witcher.exe"
        << games + "the-witcher-enhanced-edition-gog-1700000016.yml" << false << ""
        << "the-witcher-enhanced-edition" << "The Witcher: Enhanced Edition" << "" << "@/Games/the-witcher"
        << configured << lutrisWine + "lutris-7.2-x86_64/bin/wine" << "" << "lutris-7.2-x86_64" << true;
    // A tool inside the prefix that is not the game's program still finds the game, and exe stays
    // the configured program.
    QTest::newRow("prefix only")
        << "@/Games/Cyber Punk/pfx/drive_c/Tools/trainer.exe" << games + "cyberpunk-1700000002.yml" << false << ""
        << "cyberpunk" << "" << "@/Games/Cyber Punk/bin/cp.exe" << "@/Games/Cyber Punk/pfx" << configured << ""
        << lutrisWine + "GE-Proton8-26" << "GE-Proton8-26" << true;
    // inner.exe lies in the prefix @/Games/shared and is also z-inner's own program. The exact
    // program wins over a prefix match from a configuration read before it.
    QTest::newRow("program beats an earlier prefix")
        << "@/Games/shared/drive_c/inner/inner.exe" << games + "z-inner-1700000009.yml" << false << "" << "z-inner"
        << "" << "@/Games/shared/drive_c/inner/inner.exe" << "@/Games/shared" << configured << ""
        << lutrisWine + "GE-Proton8-26" << "GE-Proton8-26" << true;
    // Non-Wine games, whether by runner or for lack of any Wine sign, leave prefix, source and
    // build empty, and compareGame stops before reading them.
    QTest::newRow("native Linux game")
        << "@/Games/native/run.sh" << games + "native-1700000006.yml" << false << "" << "native" << ""
        << "@/Games/native/run.sh" << "" << 0 << "" << "" << "" << false;
    QTest::newRow("another runner")
        << "@/Games/dos/GAME.EXE" << games + "dosgame-1700000007.yml" << false << "" << "dosgame" << ""
        << "@/Games/dos/GAME.EXE" << "" << 0 << "" << "" << "" << false;
    QTest::newRow("no Wine section, no prefix, no database: not a Wine game")
        << "@/Games/plain/plain.exe" << games + "plain.yml" << false << "" << "plain" << ""
        << "@/Games/plain/plain.exe" << "" << 0 << "" << "" << "" << false;
    // A configured version that climbs out of the runner folder is not used. The row expects
    // Lutris' default, GE-Proton9-20, run in umu's default prefix.
    QTest::newRow("a version that climbs out: Lutris' default instead, in umu's default prefix")
        << "@/Games/escape/e.exe" << games + "escape-1700000010.yml" << false << "" << "escape" << ""
        << "@/Games/escape/e.exe" << "@/Games/umu/umu-default" << int(PrefixFrom::UmuDefault) << "" << geProton
        << "GE-Proton9-20" << true;
    // A custom Wine program with no prefix runs in ~/.wine, reported as WineDefault, and its build
    // is named custom.
    QTest::newRow("custom Wine, no prefix: Wine's default, named")
        << "@/Games/custom/c.exe" << games + "custom-1700000011.yml" << false << "" << "custom" << ""
        << "@/Games/custom/c.exe" << "@/.wine" << int(PrefixFrom::WineDefault) << "@/mywine/bin/wine" << ""
        << "custom" << true;
    QTest::newRow("Lutris's data folder")
        << "@/Games/dd/dd.exe" << "@/.local/share/lutris/games/in-data-1700000012.yml" << false << "" << "in-data"
        << "" << "@/Games/dd/dd.exe" << "@/Games/dd/pfx" << configured << "" << geProton << "GE-Proton9-20" << true;
    // Configurations under the Flatpak's folders give flatpak true, and their Wine builds are
    // looked for among the Flatpak's runners.
    QTest::newRow("Flatpak data folder, the Flatpak's build, which is gone")
        << "@/Games/flat/flat.exe" << "@/.var/app/net.lutris.Lutris/data/lutris/games/flat-game-1700000013.yml"
        << true << "" << "flat-game" << "" << "@/Games/flat/flat.exe" << "@/Games/flat/pfx" << configured
        << "@/.var/app/net.lutris.Lutris/data/lutris/runners/wine/lutris-8/bin/wine" << "" << "lutris-8" << true;
    // With no version set and no GE-Proton installed, neither a program nor a folder is found, and
    // the build name stays ge-proton.
    QTest::newRow("Flatpak config folder, no version anywhere, no GE-Proton yet")
        << "@/Games/flatcfg/pfx/drive_c/x.exe"
        << "@/.var/app/net.lutris.Lutris/config/lutris/games/flat-config-1700000014.yml" << true << ""
        << "flat-config" << "" << "@/Games/flatcfg/fc.exe" << "@/Games/flatcfg/pfx" << configured << "" << ""
        << "ge-proton" << true;
    // An empty slug expects no game, so configFile is never read and the last column, wine, is
    // never compared.
    QTest::newRow("working_dir is no base for a relative program")
        << "@/Games/wd2/bin/rel.exe" << "" << false << "" << "" << "" << "" << "" << 0 << "" << "" << "" << true;
    QTest::newRow("a configuration larger than any Lutris writes")
        << "@/Games/huge/huge.exe" << "" << false << "" << "" << "" << "" << "" << 0 << "" << "" << "" << true;
    QTest::newRow("a path no configuration knows")
        << "@/Games/nowhere/n.exe" << "" << false << "" << "" << "" << "" << "" << 0 << "" << "" << "" << true;
    // The prefix folder itself is not inside the prefix, and pfx2 only shares the start of its
    // name, so neither path matches.
    QTest::newRow("the prefix itself is not in it")
        << "@/Games/witcher/pfx" << "" << false << "" << "" << "" << "" << "" << 0 << "" << "" << "" << true;
    QTest::newRow("a sibling of the prefix")
        << "@/Games/witcher/pfx2/a.exe" << "" << false << "" << "" << "" << "" << "" << 0 << "" << "" << "" << true;
    // Under the home this is the first row's program, but without @/ it is not found.
    QTest::newRow("relative path")
        << "Games/witcher/bin/witcher.exe" << "" << false << "" << "" << "" << "" << "" << 0 << "" << "" << ""
        << true;
}

// compareGame does not look at configFile or flatpak, which only this table has, so a second
// lookup checks them. Rows that expect no game have neither.
void TestLutrisGames::findsGames()
{
    QFETCH(QString, path);
    installLutris(m_system.path(), QString());
    compareGame(path, m_home);
    QFETCH(QString, slug);
    if (slug.isEmpty())
        return;
    const std::optional<Lutris::Game> game = Lutris::findGame(m_home.at(path), m_home.path());
    QFETCH(QString, configFile);
    QCOMPARE(game->configFile, m_home.at(configFile));
    QTEST(game->flatpak, "flatpak");
}

// Rows vary the installed Lutris' version where the build Lutris would pick depends on it. With no
// version configured, 0.5.12 picks its newest own build under runners/wine. Version 0.5.22, or no
// Lutris found at all, picks umu's newest GE-Proton. A Proton build runs through umu in 0.5.22,
// but through its own files/bin/wine in 0.5.12.
void TestLutrisGames::findsGamesOfTheDatabase_data()
{
    QTest::addColumn<QString>("lutris"); // the installed Lutris' version; empty: none found
    QTest::addColumn<QString>("path");
    addGameColumns();

    const QString lutrisWine = QStringLiteral("@/.local/share/lutris/runners/wine/");
    const QString tools = QStringLiteral("@/.local/share/Steam/compatibilitytools.d/");
    const QString witcherExe = QStringLiteral("/drive_c/GOG Games/The Witcher/System/witcher.exe");
    const QString witcher = QStringLiteral("The Witcher: Enhanced Edition");
    const int configured = int(PrefixFrom::Configured);

    QTest::newRow("installer's relative program, joined to the game's folder")
        << "0.5.22" << "@/Games/the-witcher" + witcherExe << "1" << "the-witcher-enhanced-edition" << witcher
        << "@/Games/the-witcher" + witcherExe << "@/Games/the-witcher" << configured
        << lutrisWine + "lutris-7.2-x86_64/bin/wine" << "" << "lutris-7.2-x86_64" << true;
    // Two installs of one game share slug and name, so only the id and the folder tell them apart.
    QTest::newRow("a second install of the same game")
        << "0.5.22" << "@/Games/the-witcher-2" + witcherExe << "2" << "the-witcher-enhanced-edition" << witcher
        << "@/Games/the-witcher-2" + witcherExe << "@/Games/the-witcher-2" << configured
        << lutrisWine + "lutris-7.2-x86_64/bin/wine" << "" << "lutris-7.2-x86_64" << true;
    // The database's runner decides over the configuration's sections, so this game is not a Wine
    // game.
    QTest::newRow("the runner is the database's, not the configuration's sections")
        << "0.5.22" << "@/Games/shovel-knight/ShovelKnight" << "3" << "shovel-knight" << "Shovel Knight"
        << "@/Games/shovel-knight/ShovelKnight" << "" << 0 << "" << "" << "" << false;
    // With no prefix configured, the pfx folder found above the program is taken and marked
    // GameFolder.
    QTest::newRow("no prefix: the one Lutris finds above the program")
        << "0.5.22" << "@/Games/manual/bin/Game.exe" << "4" << "manual" << "Manual" << "@/Games/manual/bin/Game.exe"
        << "@/Games/manual/pfx" << int(PrefixFrom::GameFolder) << lutrisWine + "lutris-7.2-x86_64/bin/wine" << ""
        << "lutris-7.2-x86_64" << true;
    QTest::newRow("no prefix anywhere: Wine's default, named")
        << "0.5.22" << "@/Games/loose/Loose.exe" << "5" << "loose" << "Loose" << "@/Games/loose/Loose.exe"
        << "@/.wine" << int(PrefixFrom::WineDefault) << lutrisWine + "lutris-7.2-x86_64/bin/wine" << ""
        << "lutris-7.2-x86_64" << true;
    QTest::newRow("no version, Lutris 0.5.12: its newest build of its own")
        << "0.5.12" << "@/Games/defaulted/d.exe" << "7" << "defaulted" << "Defaulted" << "@/Games/defaulted/d.exe"
        << "@/Games/defaulted" << configured << lutrisWine + "wine-ge-8-26-x86_64/bin/wine" << ""
        << "wine-ge-8-26-x86_64" << true;
    QTest::newRow("no version, Lutris 0.5.22: umu's newest GE-Proton")
        << "0.5.22" << "@/Games/defaulted/d.exe" << "7" << "defaulted" << "Defaulted" << "@/Games/defaulted/d.exe"
        << "@/Games/defaulted" << configured << "" << tools + "GE-Proton9-20" << "GE-Proton9-20" << true;
    QTest::newRow("no version, no Lutris found: as the newest Lutris")
        << "" << "@/Games/defaulted/d.exe" << "7" << "defaulted" << "Defaulted" << "@/Games/defaulted/d.exe"
        << "@/Games/defaulted" << configured << "" << tools + "GE-Proton9-20" << "GE-Proton9-20" << true;
    QTest::newRow("Proton build in compatibilitytools.d, Lutris 0.5.22: through umu")
        << "0.5.22" << "@/Games/proton/p.exe" << "8" << "proton" << "Proton" << "@/Games/proton/p.exe"
        << "@/Games/proton" << configured << "" << tools + "GE-Proton9-4" << "GE-Proton9-4" << true;
    QTest::newRow("Proton build, Lutris 0.5.12: the build's own Wine")
        << "0.5.12" << "@/Games/proton/p.exe" << "8" << "proton" << "Proton" << "@/Games/proton/p.exe"
        << "@/Games/proton" << configured << tools + "GE-Proton9-4/files/bin/wine" << "" << "GE-Proton9-4" << true;
    QTest::newRow("Proton build in ~/.steam/root/compatibilitytools.d")
        << "0.5.19" << "@/Games/tkg/t.exe" << "9" << "tkg" << "Tkg" << "@/Games/tkg/t.exe" << "@/Games/tkg"
        << configured << "" << "@/.steam/root/compatibilitytools.d/Proton-tkg-9" << "Proton-tkg-9" << true;
    QTest::newRow("a build that is gone: Lutris' default instead")
        << "0.5.22" << "@/Games/old/o.exe" << "10" << "old-build" << "Old Build" << "@/Games/old/o.exe"
        << "@/Games/old" << configured << "" << tools + "GE-Proton9-20" << "GE-Proton9-20" << true;
    // The Flatpak keeps a database of its own, so id 1 appears again there, with the Flatpak's
    // runners.
    QTest::newRow("the Flatpak's own database and its older Lutris")
        << "0.5.22" << "@/Games/flat/f.exe" << "1" << "flat" << "Flat" << "@/Games/flat/f.exe" << "@/Games/flat"
        << configured << "@/.var/app/net.lutris.Lutris/data/lutris/runners/wine/lutris-fshack-7.2-x86_64/bin/wine"
        << "" << "lutris-fshack-7.2-x86_64" << true;
    // An empty slug expects nothing: either a game the database no longer lists as installed, or a
    // configuration it has no row for.
    QTest::newRow("not installed any more")
        << "0.5.22" << "@/Games/gone/gone.exe" << "" << "" << "" << "" << "" << 0 << "" << "" << "" << true;
    QTest::newRow("a configuration the database does not list")
        << "0.5.22" << "@/Games/orphan/o.exe" << "" << "" << "" << "" << "" << 0 << "" << "" << "" << true;
}

void TestLutrisGames::findsGamesOfTheDatabase()
{
    QFETCH(QString, lutris);
    QFETCH(QString, path);
    QVERIFY(installLutris(m_system.path(), lutris));
    compareGame(path, m_databaseHome);
}

// With no prefix of its own, a game runs in the WINEPREFIX Lutris was
// started with (lutris/runners/wine.py, prefix_path), before any prefix
// found above its program.
void TestLutrisGames::takesTheInheritedPrefix()
{
    // The value starts with ~, and the expected prefix is @/Prefixes/inherited, so the tilde is
    // taken as the home passed to findGame. The variable is cleared before any check, because a
    // failing QVERIFY returns at once and would leave it set for the tests that follow.
    qputenv("WINEPREFIX", "~/Prefixes/inherited");
    const std::optional<Lutris::Game> game =
        Lutris::findGame(m_databaseHome.at(QStringLiteral("@/Games/manual/bin/Game.exe")), m_databaseHome.path());
    qunsetenv("WINEPREFIX");
    QVERIFY(game);
    QCOMPARE(game->prefix, m_databaseHome.at(QStringLiteral("@/Prefixes/inherited")));
    QCOMPARE(game->prefixFrom, PrefixFrom::Environment);
}

// lutris.conf may put the database and the runners elsewhere
// (lutris/settings.py: pga_path, runner_dir), taken as written.
void TestLutrisGames::followsLutrisConf()
{
    LutrisHome home;
    QVERIFY(home.valid());
    // pga_path and runner_dir move both the database and the runners out of .local/share/lutris.
    // An id of 1 shows the database was read from Elsewhere, and the Wine program under
    // Elsewhere/runners shows runner_dir was followed.
    QVERIFY(home.put(QStringLiteral(".config/lutris/lutris.conf"),
                     "[lutris]\nwidget_version = 1\npga_path = @/Elsewhere/pga.db\nrunner_dir = @/Elsewhere/runners\n"
                     "\n[services]\ngog = True\n"));
    QVERIFY(home.put(QStringLiteral(".config/lutris/games/the-witcher-enhanced-edition-gog-1700000001.yml"),
                     installedWitcher("the-witcher")));
    QVERIFY(home.put(QStringLiteral("Elsewhere/runners/wine/lutris-7.2-x86_64/bin/wine")));
    QVERIFY(writeLutrisDatabase(home.at(QStringLiteral("@/Elsewhere/pga.db")),
                                {{"The Witcher: Enhanced Edition", "the-witcher-enhanced-edition",
                                  "the-witcher-enhanced-edition-gog", "wine", "@/Games/the-witcher",
                                  "the-witcher-enhanced-edition-gog-1700000001"}},
                                home.path()));
    installLutris(m_system.path(), QStringLiteral("0.5.22"));
    const std::optional<Lutris::Game> game = Lutris::findGame(
        home.at(QStringLiteral("@/Games/the-witcher/drive_c/GOG Games/The Witcher/System/witcher.exe")), home.path());
    QVERIFY(game);
    QCOMPARE(game->id, QStringLiteral("1"));
    QCOMPARE(game->wineProgram, home.at(QStringLiteral("@/Elsewhere/runners/wine/lutris-7.2-x86_64/bin/wine")));
}

void TestLutrisGames::findsNothingWithoutLutris()
{
    QTemporaryDir empty;
    QVERIFY(empty.isValid());
    // A home with no Lutris folders, and a home that does not exist, both give no game.
    QVERIFY(!Lutris::findGame(empty.path() + QLatin1String("/Games/game.exe"), empty.path()));
    // A home that is not there at all.
    QVERIFY(!Lutris::findGame(empty.path() + QLatin1String("/none/Games/game.exe"),
                              empty.path() + QLatin1String("/none")));
}

QTEST_GUILESS_MAIN(TestLutrisGames)
#include "test_lutris_games.moc"
