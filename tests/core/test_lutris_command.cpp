#include "runners/Lutris.h"

#include "support/LutrisTestHomes.h"
#include "support/StandIn.h"

#include <QtTest>

using namespace LutrisTest;

// The command that asks Lutris, native or the Flatpak, to start a game.
class TestLutrisCommand : public QObject, public Homes
{
    Q_OBJECT

private slots:
    void initTestCase() { setUpHomes(); }
    void cleanupTestCase() { tearDownHomes(); }
    void asksLutrisToStartTheGame_data();
    void asksLutrisToStartTheGame();
};

void TestLutrisCommand::asksLutrisToStartTheGame_data()
{
    QTest::addColumn<QString>("onPath"); // the stand-ins on PATH
    QTest::addColumn<bool>("database");  // the game is found in Lutris' database
    QTest::addColumn<bool>("flatpak");
    QTest::addColumn<QString>("program"); // empty: no command
    QTest::addColumn<QStringList>("arguments");

    // By id, as Lutris' own shortcuts do (lutris/util/xdgshortcuts.py).
    QTest::newRow("native, by id") << "lutris flatpak" << true << false << "lutris"
                                   << QStringList{"lutris:rungameid/2"};
    // Without the database the game has no id, so Lutris is asked for it by its slug.
    QTest::newRow("native, no database: by slug")
        << "lutris flatpak" << false << false << "lutris" << QStringList{"lutris:rungame/the-witcher"};
    QTest::newRow("Flatpak") << "lutris flatpak" << true << true << "flatpak"
                             << QStringList{"run", "net.lutris.Lutris", "lutris:rungameid/2"};
    QTest::newRow("native, not installed") << "flatpak" << true << false << "" << QStringList();
    QTest::newRow("Flatpak, no flatpak") << "lutris" << true << true << "" << QStringList();
}

void TestLutrisCommand::asksLutrisToStartTheGame()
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
    // The flag is set by hand, so one found game gives both the native and the Flatpak command.
    game->flatpak = flatpak;
    const QStringList command = Lutris::launchCommand(*game);
    qputenv("PATH", oldPath);

    StandIn::checkStartsOnce(command, program.isEmpty() ? QString() : bin.filePath(program), arguments,
                             records.path());
}

QTEST_GUILESS_MAIN(TestLutrisCommand)
#include "test_lutris_command.moc"
