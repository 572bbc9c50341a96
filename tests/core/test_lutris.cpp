#include "runners/Lutris.h"

#include "support/TempHome.h"

#include <QtTest>

#include <sys/stat.h>
#include <sys/types.h>

namespace {

// A home with Lutris's folders as a user's would hold them: native and
// Flatpak configurations, Wine and Proton builds, and damaged files.
using LutrisHome = TempHome;

bool buildMainHome(const LutrisHome &home)
{
    const char *const games = ".config/lutris/games/";
    const QString g = QLatin1String(games);
    bool ok = true;
    // Builds: a Wine build and a Proton build of Lutris's own, umu's
    // GE-Protons, a Proton build in Steam's library.
    ok &= home.put(QStringLiteral(".local/share/lutris/runners/wine/lutris-7.2-x86_64/bin/wine"));
    ok &= home.put(QStringLiteral(".local/share/lutris/runners/wine/GE-Proton8-26/proton"));
    ok &= home.put(QStringLiteral(".local/share/lutris/runners/wine/GE-Proton8-26/files/bin/wine"));
    ok &= home.put(QStringLiteral(".local/share/Steam/compatibilitytools.d/GE-Proton9-4/proton"));
    ok &= home.put(QStringLiteral(".local/share/Steam/compatibilitytools.d/GE-Proton9-20/proton"));
    ok &= home.put(QStringLiteral(".local/share/Steam/compatibilitytools.d/GE-Proton10-1/files/bin/wine"));
    ok &= home.put(QStringLiteral(".local/share/Steam/steamapps/common/Proton 8.0/proton"));
    // The version every Wine game without its own gets.
    ok &= home.put(QStringLiteral(".config/lutris/runners/wine.yml"), "wine:\n  version: ge-proton\n");

    ok &= home.put(g + QLatin1String("the-witcher-1700000001.yml"),
                   "game:\n  exe: @/Games/witcher/bin/witcher.exe\n  prefix: @/Games/witcher/pfx\n"
                   "system:\n  env:\n    DXVK_HUD: fps\nwine:\n  version: lutris-7.2-x86_64\n");
    ok &= home.put(QStringLiteral("Games/witcher/bin/witcher.exe"), "MZ");
    ok &= home.put(g + QLatin1String("cyberpunk-1700000002.yml"),
                   "game:\n  exe: '@/Games/Cyber Punk/bin/cp.exe'\n  prefix: '@/Games/Cyber Punk/pfx'\n"
                   "wine:\n  version: GE-Proton8-26\n");
    ok &= home.put(g + QLatin1String("defaulted-1700000003.yml"),
                   "game:\n  exe: @/Games/def/def.exe\n  prefix: @/Games/def/pfx\n");
    ok &= home.put(g + QLatin1String("relative-1700000004.yml"),
                   "game:\n  exe: drive_c/Games/Rel/rel.exe\n  prefix: ~/Games/relpfx\n"
                   "wine:\n  version: system\n");
    ok &= home.put(g + QLatin1String("working-dir-1700000005.yml"),
                   "game:\n  exe: bin/game.exe\n  working_dir: ~/Games/wd\n  prefix: ~/Games/wdpfx\n"
                   "wine:\n  version: Proton 8.0\n");
    ok &= home.put(g + QLatin1String("native-1700000006.yml"),
                   "game:\n  exe: @/Games/native/run.sh\nsystem:\n  disable_runtime: true\n");
    ok &= home.put(g + QLatin1String("dosgame-1700000007.yml"),
                   "game:\n  main_file: x.conf\n  exe: @/Games/dos/GAME.EXE\ndosbox:\n  scaler: normal3x\n");
    // One configuration's prefix holds another's program: the program wins,
    // though its configuration comes later.
    ok &= home.put(g + QLatin1String("a-shared-prefix-1700000008.yml"),
                   "game:\n  exe: @/Games/shared/drive_c/launcher/launcher.exe\n  prefix: @/Games/shared\n"
                   "wine:\n  version: lutris-7.2-x86_64\n");
    ok &= home.put(g + QLatin1String("z-inner-1700000009.yml"),
                   "game:\n  exe: @/Games/shared/drive_c/inner/inner.exe\n  prefix: @/Games/shared\n"
                   "wine:\n  version: GE-Proton8-26\n");
    ok &= home.put(g + QLatin1String("plain.yml"), "game:\n  exe: @/Games/plain/plain.exe\n");
    ok &= home.put(g + QLatin1String("escape-1700000010.yml"),
                   "game:\n  exe: @/Games/escape/e.exe\nwine:\n  version: ../../../../bin\n");
    ok &= home.put(g + QLatin1String("custom-1700000011.yml"),
                   "game:\n  exe: @/Games/custom/c.exe\nwine:\n  version: custom\n  custom_wine_path: ~/mywine/bin/wine\n");

    // Damaged: not YAML, a list for a map, binary bytes, an alias bomb, a
    // game section that is not a map; and things that are no files at all.
    ok &= home.put(g + QLatin1String("broken-1.yml"), "game: [exe: {\n  prefix: @/Games/witcher\n");
    ok &= home.put(g + QLatin1String("listed-1.yml"), "- game\n- exe: @/Games/nowhere/n.exe\n");
    ok &= home.put(g + QLatin1String("binary-1.yml"), QByteArray("\x00\xff\xfe game:\x01\x02", 12));
    ok &= home.put(g + QLatin1String("aliases-1.yml"),
                   "a: &a [x, x, x, x, x, x, x, x]\nb: &b [*a, *a, *a, *a, *a, *a, *a, *a]\n"
                   "c: &c [*b, *b, *b, *b, *b, *b, *b, *b]\ngame: *c\n");
    ok &= home.put(g + QLatin1String("scalar-game-1.yml"), "game: @/Games/nowhere/n.exe\nwine: 3\n");
    ok &= home.put(g + QLatin1String("empty-1.yml"));
    QDir().mkpath(home.at(QLatin1String("@/") + g + QLatin1String("folder-1.yml")));
    ok &= ::mkfifo(QFile::encodeName(home.at(QLatin1String("@/") + g + QLatin1String("fifo-1.yml"))).constData(), 0600) == 0;
    ok &= QFile::link(QStringLiteral("loop-1.yml"), home.at(QLatin1String("@/") + g + QLatin1String("loop-1.yml")));
    ok &= QFile::link(QStringLiteral("/dev/zero"), home.at(QLatin1String("@/") + g + QLatin1String("zero-1.yml")));

    // Lutris's data folder, and the Flatpak's two.
    ok &= home.put(QStringLiteral(".local/share/lutris/games/in-data-1700000012.yml"),
                   "game:\n  exe: @/Games/dd/dd.exe\n  prefix: @/Games/dd/pfx\n");
    ok &= home.put(QStringLiteral(".var/app/net.lutris.Lutris/data/lutris/games/flat-game-1700000013.yml"),
                   "game:\n  exe: @/Games/flat/flat.exe\n  prefix: @/Games/flat/pfx\nwine:\n  version: lutris-8\n");
    ok &= home.put(QStringLiteral(".var/app/net.lutris.Lutris/config/lutris/games/flat-config-1700000014.yml"),
                   "game:\n  exe: @/Games/flatcfg/fc.exe\n  prefix: @/Games/flatcfg/pfx\n");

    // A link to a game's folder.
    ok &= QFile::link(home.at(QStringLiteral("@/Games/witcher")), home.at(QStringLiteral("@/witcher-link")));
    return ok;
}

} // namespace

class TestLutris : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void findsGames_data();
    void findsGames();
    void findsNothingWithoutLutris();
    void asksLutrisToStartTheGame_data();
    void asksLutrisToStartTheGame();

private:
    LutrisHome m_home;
};

void TestLutris::initTestCase()
{
    QVERIFY(m_home.valid());
    QVERIFY(buildMainHome(m_home));
}

void TestLutris::findsGames_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("slug"); // empty: no game
    QTest::addColumn<QString>("configFile");
    QTest::addColumn<QString>("exe");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("wineProgram");
    QTest::addColumn<QString>("protonFolder");
    QTest::addColumn<QString>("buildName");
    QTest::addColumn<bool>("wine");
    QTest::addColumn<bool>("flatpak");

    const QString lutrisWine = QStringLiteral("@/.local/share/lutris/runners/wine/");
    const QString games = QStringLiteral("@/.config/lutris/games/");

    QTest::newRow("Wine build, by program")
        << "@/Games/witcher/bin/witcher.exe" << "the-witcher" << games + "the-witcher-1700000001.yml"
        << "@/Games/witcher/bin/witcher.exe" << "@/Games/witcher/pfx" << lutrisWine + "lutris-7.2-x86_64/bin/wine"
        << "" << "lutris-7.2-x86_64" << true << false;
    QTest::newRow("unclean path") << "@/Games/witcher/bin/../bin//witcher.exe" << "the-witcher"
                                  << games + "the-witcher-1700000001.yml" << "@/Games/witcher/bin/witcher.exe"
                                  << "@/Games/witcher/pfx" << lutrisWine + "lutris-7.2-x86_64/bin/wine" << ""
                                  << "lutris-7.2-x86_64" << true << false;
    QTest::newRow("through a link") << "@/witcher-link/bin/witcher.exe" << "the-witcher"
                                    << games + "the-witcher-1700000001.yml" << "@/Games/witcher/bin/witcher.exe"
                                    << "@/Games/witcher/pfx" << lutrisWine + "lutris-7.2-x86_64/bin/wine" << ""
                                    << "lutris-7.2-x86_64" << true << false;
    QTest::newRow("Proton build of Lutris's") << "@/Games/Cyber Punk/bin/cp.exe" << "cyberpunk"
                                              << games + "cyberpunk-1700000002.yml" << "@/Games/Cyber Punk/bin/cp.exe"
                                              << "@/Games/Cyber Punk/pfx" << "" << lutrisWine + "GE-Proton8-26"
                                              << "GE-Proton8-26" << true << false;
    QTest::newRow("Proton build in Steam's library")
        << "@/Games/wd/bin/game.exe" << "working-dir" << games + "working-dir-1700000005.yml"
        << "@/Games/wd/bin/game.exe" << "@/Games/wdpfx" << "" << "@/.local/share/Steam/steamapps/common/Proton 8.0"
        << "Proton 8.0" << true << false;
    QTest::newRow("default build: umu's newest GE-Proton")
        << "@/Games/def/def.exe" << "defaulted" << games + "defaulted-1700000003.yml" << "@/Games/def/def.exe"
        << "@/Games/def/pfx" << "" << "@/.local/share/Steam/compatibilitytools.d/GE-Proton9-20" << "ge-proton"
        << true << false;
    QTest::newRow("relative program in the prefix, system Wine")
        << "@/Games/relpfx/drive_c/Games/Rel/rel.exe" << "relative" << games + "relative-1700000004.yml"
        << "@/Games/relpfx/drive_c/Games/Rel/rel.exe" << "@/Games/relpfx" << "" << "" << "system" << true << false;
    QTest::newRow("prefix only") << "@/Games/Cyber Punk/pfx/drive_c/Tools/trainer.exe" << "cyberpunk"
                                 << games + "cyberpunk-1700000002.yml" << "@/Games/Cyber Punk/bin/cp.exe"
                                 << "@/Games/Cyber Punk/pfx" << "" << lutrisWine + "GE-Proton8-26" << "GE-Proton8-26"
                                 << true << false;
    QTest::newRow("program beats an earlier prefix")
        << "@/Games/shared/drive_c/inner/inner.exe" << "z-inner" << games + "z-inner-1700000009.yml"
        << "@/Games/shared/drive_c/inner/inner.exe" << "@/Games/shared" << "" << lutrisWine + "GE-Proton8-26"
        << "GE-Proton8-26" << true << false;
    QTest::newRow("native Linux game") << "@/Games/native/run.sh" << "native" << games + "native-1700000006.yml"
                                       << "@/Games/native/run.sh" << "" << "" << "" << "" << false << false;
    QTest::newRow("another runner") << "@/Games/dos/GAME.EXE" << "dosgame" << games + "dosgame-1700000007.yml"
                                    << "@/Games/dos/GAME.EXE" << "" << "" << "" << "" << false << false;
    QTest::newRow("file name without a time stamp")
        << "@/Games/plain/plain.exe" << "plain" << games + "plain.yml" << "@/Games/plain/plain.exe" << ""
        << "" << "@/.local/share/Steam/compatibilitytools.d/GE-Proton9-20" << "ge-proton" << true << false;
    QTest::newRow("a version that climbs out names no build")
        << "@/Games/escape/e.exe" << "escape" << games + "escape-1700000010.yml" << "@/Games/escape/e.exe" << ""
        << "" << "" << "../../../../bin" << true << false;
    QTest::newRow("custom Wine") << "@/Games/custom/c.exe" << "custom" << games + "custom-1700000011.yml"
                                 << "@/Games/custom/c.exe" << "" << "@/mywine/bin/wine" << "" << "custom" << true
                                 << false;
    QTest::newRow("Lutris's data folder")
        << "@/Games/dd/dd.exe" << "in-data" << "@/.local/share/lutris/games/in-data-1700000012.yml"
        << "@/Games/dd/dd.exe" << "@/Games/dd/pfx" << "" << "@/.local/share/Steam/compatibilitytools.d/GE-Proton9-20"
        << "ge-proton" << true << false;
    QTest::newRow("Flatpak data folder, the Flatpak's build")
        << "@/Games/flat/flat.exe" << "flat-game"
        << "@/.var/app/net.lutris.Lutris/data/lutris/games/flat-game-1700000013.yml" << "@/Games/flat/flat.exe"
        << "@/Games/flat/pfx" << "@/.var/app/net.lutris.Lutris/data/lutris/runners/wine/lutris-8/bin/wine" << ""
        << "lutris-8" << true << true;
    QTest::newRow("Flatpak config folder, no version anywhere")
        << "@/Games/flatcfg/pfx/drive_c/x.exe" << "flat-config"
        << "@/.var/app/net.lutris.Lutris/config/lutris/games/flat-config-1700000014.yml" << "@/Games/flatcfg/fc.exe"
        << "@/Games/flatcfg/pfx" << "" << "" << "" << true << true;
    QTest::newRow("a path no configuration knows")
        << "@/Games/nowhere/n.exe" << "" << "" << "" << "" << "" << "" << "" << true << false;
    QTest::newRow("the prefix itself is not in it")
        << "@/Games/witcher/pfx" << "" << "" << "" << "" << "" << "" << "" << true << false;
    QTest::newRow("a sibling of the prefix")
        << "@/Games/witcher/pfx2/a.exe" << "" << "" << "" << "" << "" << "" << "" << true << false;
    QTest::newRow("relative path") << "Games/witcher/bin/witcher.exe" << "" << "" << "" << "" << "" << "" << ""
                                   << true << false;
}

void TestLutris::findsGames()
{
    QFETCH(QString, path);
    QFETCH(QString, slug);

    const std::optional<Lutris::Game> game = Lutris::findGame(m_home.at(path), m_home.path());
    if (slug.isEmpty()) {
        QVERIFY2(!game, game ? qPrintable(game->configFile) : "");
        return;
    }
    QVERIFY(game);
    QCOMPARE(game->slug, slug);
    QCOMPARE(game->name, slug);
    QFETCH(QString, configFile);
    QCOMPARE(game->configFile, m_home.at(configFile));
    QFETCH(QString, exe);
    QCOMPARE(game->exe, m_home.at(exe));
    QFETCH(QString, prefix);
    QCOMPARE(game->prefix, m_home.at(prefix));
    QFETCH(QString, wineProgram);
    QCOMPARE(game->wineProgram, m_home.at(wineProgram));
    QFETCH(QString, protonFolder);
    QCOMPARE(game->protonFolder, m_home.at(protonFolder));
    QTEST(game->buildName, "buildName");
    QTEST(game->wine, "wine");
    QTEST(game->flatpak, "flatpak");
}

void TestLutris::findsNothingWithoutLutris()
{
    QTemporaryDir empty;
    QVERIFY(empty.isValid());
    QVERIFY(!Lutris::findGame(empty.path() + QLatin1String("/Games/game.exe"), empty.path()));
    // A home that is not there at all.
    QVERIFY(!Lutris::findGame(empty.path() + QLatin1String("/none/Games/game.exe"),
                              empty.path() + QLatin1String("/none")));
}

void TestLutris::asksLutrisToStartTheGame_data()
{
    QTest::addColumn<QString>("onPath"); // the stand-ins on PATH
    QTest::addColumn<bool>("flatpak");
    QTest::addColumn<QString>("program"); // empty: no command
    QTest::addColumn<QStringList>("arguments");

    QTest::newRow("native") << "lutris flatpak" << false << "lutris" << QStringList{"lutris:rungame/the-witcher"};
    QTest::newRow("Flatpak") << "lutris flatpak" << true << "flatpak"
                             << QStringList{"run", "net.lutris.Lutris", "lutris:rungame/the-witcher"};
    QTest::newRow("native, not installed") << "flatpak" << false << "" << QStringList();
    QTest::newRow("Flatpak, no flatpak") << "lutris" << true << "" << QStringList();
}

void TestLutris::asksLutrisToStartTheGame()
{
    QFETCH(QString, onPath);
    QFETCH(bool, flatpak);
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
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(bin.path()));
    std::optional<Lutris::Game> game = Lutris::findGame(m_home.at(QStringLiteral("@/Games/witcher/bin/witcher.exe")),
                                                        m_home.path());
    QVERIFY(game);
    game->flatpak = flatpak;
    const QStringList command = Lutris::launchCommand(*game);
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

QTEST_GUILESS_MAIN(TestLutris)
#include "test_lutris.moc"
