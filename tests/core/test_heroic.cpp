#include "runners/Heroic.h"

#include "support/TempHome.h"

#include <QtTest>

namespace {

// A home with Heroic's configuration, native and Flatpak, as Heroic and its
// store helpers (legendary, gogdl, nile) write it, and some damaged files.
using HeroicHome = TempHome;

bool buildHome(const HeroicHome &home)
{
    bool ok = true;
    const QString h = QStringLiteral(".config/heroic/");
    ok &= home.put(h + QLatin1String("config.json"),
                   R"({"defaultSettings": {"winePrefix": "~/Games/Heroic/Prefixes/default",
                       "wineVersion": {"bin": "/usr/bin/wine", "name": "Wine Default", "type": "wine"}},
                       "version": "v0"})");
    ok &= home.put(h + QLatin1String("legendaryConfig/legendary/installed.json"),
                   R"({"Quail": {"app_name": "Quail", "title": "Quail Game", "install_path": "@/Games/Heroic/Quail",
                                 "executable": "Quail.exe", "platform": "Windows", "is_dlc": false},
                       "Penguin": {"app_name": "Penguin", "title": "Penguin", "install_path": "@/Games/Heroic/Penguin",
                                   "executable": "penguin", "platform": "Linux"},
                       "Broken": "not an object",
                       "NoPath": {"app_name": "NoPath", "title": "No Path"}})");
    ok &= home.put(h + QLatin1String("GamesConfig/Quail.json"),
                   R"({"Quail": {"winePrefix": "@/Games/Heroic/Prefixes/default/Quail Game",
                       "wineVersion": {"bin": "@/.config/heroic/tools/proton/GE-Proton9-1/proton",
                                       "name": "Proton - GE-Proton9-1", "type": "proton"}},
                       "version": "v0", "explicit": true})");
    ok &= home.put(h + QLatin1String("gog_store/installed.json"),
                   R"({"installed": [{"appName": "1207658924", "install_path": "@/Games/Heroic/Gog Game",
                                      "platform": "windows", "executable": ""}, 7, null]})");
    ok &= home.put(h + QLatin1String("GamesConfig/1207658924.json"),
                   R"({"1207658924": {"winePrefix": "~/Games/Heroic/Prefixes/gog",
                       "wineVersion": {"bin": "@/.config/heroic/tools/wine/Wine-GE-8/bin/wine",
                                       "name": "Wine - Wine-GE-8", "type": "wine"}}})");
    ok &= home.put(h + QLatin1String("nile_config/nile/installed.json"),
                   R"([{"id": "amzn1.adg.product.1", "path": "@/Games/Heroic/Amazon", "version": "1"}])");
    ok &= home.put(h + QLatin1String("sideload_apps/library.json"),
                   R"({"games": [{"app_name": "side1", "title": "Side Game", "runner": "sideload",
                                  "install": {"executable": "@/Games/Side/bin/side.exe", "platform": "windows"}},
                                 {"app_name": "../escape", "title": "Escape",
                                  "install": {"executable": "@/Games/Escape/e.exe", "platform": "windows"}}]})");
    ok &= home.put(h + QLatin1String("GamesConfig/side1.json"), "{\"side1\": {\"winePrefix\": ");
    ok &= home.put(QStringLiteral("Games/Heroic/Quail/Quail.exe"), "MZ");
    ok &= QFile::link(home.at(QStringLiteral("@/Games/Heroic/Quail")), home.at(QStringLiteral("@/quail-link")));

    // The Flatpak's: its config.json damaged, its GOG list a folder, its
    // nile list cut short.
    const QString f = QStringLiteral(".var/app/com.heroicgameslauncher.hgl/config/heroic/");
    ok &= home.put(f + QLatin1String("config.json"), "{\"defaultSettings\": [");
    ok &= QDir().mkpath(home.at(QLatin1String("@/") + f + QLatin1String("gog_store/installed.json")));
    ok &= home.put(f + QLatin1String("nile_config/nile/installed.json"), "[{\"id\": \"x\", \"path\": \"@/Games");
    ok &= home.put(f + QLatin1String("legendaryConfig/legendary/installed.json"),
                   R"({"Flat": {"app_name": "Flat", "title": "Flat Game", "install_path": "@/Games/FlatHeroic/Flat",
                                "platform": "Windows"}})");
    return ok;
}

} // namespace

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

private:
    HeroicHome m_home;
};

void TestHeroic::initTestCase()
{
    QVERIFY(m_home.valid());
    QVERIFY(buildHome(m_home));
}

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

    const QString quailPrefix = QStringLiteral("@/Games/Heroic/Prefixes/default/Quail Game");
    const QString ge = QStringLiteral("@/.config/heroic/tools/proton/GE-Proton9-1");
    QTest::newRow("Epic, Proton build") << "@/Games/Heroic/Quail/Quail.exe" << "Quail" << "legendary" << "Quail Game"
                                        << "@/Games/Heroic/Quail" << quailPrefix << "" << ge
                                        << "Proton - GE-Proton9-1" << false;
    QTest::newRow("through a link") << "@/quail-link/Quail.exe" << "Quail" << "legendary" << "Quail Game"
                                    << "@/Games/Heroic/Quail" << quailPrefix << "" << ge << "Proton - GE-Proton9-1"
                                    << false;
    QTest::newRow("prefix only") << quailPrefix + "/drive_c/Trainers/t.exe" << "Quail" << "legendary" << "Quail Game"
                                 << "@/Games/Heroic/Quail" << quailPrefix << "" << ge << "Proton - GE-Proton9-1"
                                 << false;
    QTest::newRow("native Linux game: no Wine")
        << "@/Games/Heroic/Penguin/penguin" << "Penguin" << "legendary" << "Penguin" << "@/Games/Heroic/Penguin" << ""
        << "" << "" << "" << false;
    QTest::newRow("GOG, Wine build, prefix from ~")
        << "@/Games/Heroic/Gog Game/bin/game.exe" << "1207658924" << "gog" << "1207658924"
        << "@/Games/Heroic/Gog Game" << "@/Games/Heroic/Prefixes/gog"
        << "@/.config/heroic/tools/wine/Wine-GE-8/bin/wine" << "" << "Wine - Wine-GE-8" << false;
    QTest::newRow("Amazon, the default settings")
        << "@/Games/Heroic/Amazon/game.exe" << "amzn1.adg.product.1" << "nile" << "amzn1.adg.product.1"
        << "@/Games/Heroic/Amazon" << "@/Games/Heroic/Prefixes/default" << "/usr/bin/wine" << "" << "Wine Default"
        << false;
    QTest::newRow("sideloaded, damaged settings: the defaults")
        << "@/Games/Side/bin/side.exe" << "side1" << "sideload" << "Side Game" << "@/Games/Side/bin"
        << "@/Games/Heroic/Prefixes/default" << "/usr/bin/wine" << "" << "Wine Default" << false;
    QTest::newRow("Flatpak, damaged config.json: Heroic's shared prefix")
        << "@/Games/FlatHeroic/Flat/Flat.exe" << "Flat" << "legendary" << "Flat Game" << "@/Games/FlatHeroic/Flat"
        << "@/Games/Heroic/Prefixes/shared" << "" << "" << "" << true;
    QTest::newRow("an app name that climbs out is none")
        << "@/Games/Escape/e.exe" << "" << "" << "" << "" << "" << "" << "" << "" << false;
    QTest::newRow("a path no list knows") << "@/Games/Other/o.exe" << "" << "" << "" << "" << "" << "" << "" << ""
                                          << false;
    QTest::newRow("beside an install folder") << "@/Games/Heroic/Quail2/q.exe" << "" << "" << "" << "" << "" << ""
                                              << "" << "" << false;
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
    QTEST(game->buildName, "buildName");
    QTEST(game->flatpak, "flatpak");
}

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

    QTest::newRow("native") << "heroic flatpak" << false << "Quail" << "heroic"
                            << QStringList{"--no-gui", "heroic://launch?appName=Quail&runner=legendary"};
    QTest::newRow("Flatpak") << "heroic flatpak" << true << "Quail" << "flatpak"
                             << QStringList{"run", "com.heroicgameslauncher.hgl", "--no-gui",
                                            "heroic://launch?appName=Quail&runner=legendary"};
    QTest::newRow("an app name that needs escaping")
        << "heroic" << false << "a b&c=d" << "heroic"
        << QStringList{"--no-gui", "heroic://launch?appName=a%20b%26c%3Dd&runner=legendary"};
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
    const QString record = bin.filePath(QStringLiteral("record"));
    for (const QString &name : onPath.split(u' ')) {
        QFile script(bin.filePath(name));
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nfor a in \"$0\" \"$@\"; do printf '%s\\n' \"$a\"; done > '"
                     + QFile::encodeName(record) + "'\n");
        script.close();
        QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    std::optional<Heroic::Game> game =
        Heroic::findGame(m_home.at(QStringLiteral("@/Games/Heroic/Quail/Quail.exe")), m_home.path());
    QVERIFY(game);
    game->flatpak = flatpak;
    game->appName = appName;
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(bin.path()));
    const QStringList command = Heroic::launchCommand(*game);
    qputenv("PATH", oldPath);

    if (program.isEmpty()) {
        QCOMPARE(command, QStringList());
        return;
    }
    QVERIFY(!command.isEmpty());
    QCOMPARE(command.first(), bin.filePath(program));
    QProcess process;
    process.start(command.first(), command.mid(1));
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitCode(), 0);
    QFile recorded(record);
    QVERIFY(recorded.open(QIODevice::ReadOnly));
    QStringList received = QString::fromUtf8(recorded.readAll()).split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(received.takeFirst(), bin.filePath(program));
    QCOMPARE(received, arguments);
}

QTEST_GUILESS_MAIN(TestHeroic)
#include "test_heroic.moc"
