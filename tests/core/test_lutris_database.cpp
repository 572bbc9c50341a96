#include "runners/Lutris.h"

#include "support/HostileFiles.h"
#include "support/LutrisTestHomes.h"

#include <QElapsedTimer>
#include <QtTest>

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

using namespace LutrisTest;

namespace {

// Lutris::findGame in a child, as the user Nobody when `asNobody` (whom
// file permissions bind, unlike root): the fields the tests look at, one a
// line, or nothing when no game is found.
HostileFiles::ChildResult findGameInChild(const QString &program, const QString &home, bool asNobody)
{
    return HostileFiles::inChild(
        [&]() -> QByteArray {
            const std::optional<Lutris::Game> found = Lutris::findGame(program, home);
            if (!found)
                return QByteArray();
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
    const QStringList fields = QString::fromUtf8(told).split(u'\n');
    if (told.isEmpty() || fields.size() != 7)
        return std::nullopt;
    Lutris::Game game;
    game.id = fields[0];
    game.exe = fields[1];
    game.slug = fields[2];
    game.prefix = fields[3];
    game.wine = !fields[4].isEmpty();
    game.unreadableFile = fields[5];
    game.unreadableReason = fields[6];
    return game;
}

struct Listing {
    QMap<QString, QByteArray> bytes;
    QMap<QString, qint64> modified;
    bool operator==(const Listing &) const = default;
};

// Every file in `folder` with its bytes and modification time.
Listing listing(const QString &folder)
{
    Listing out;
    for (const QFileInfo &info : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
        QFile file(info.filePath());
        out.bytes[info.fileName()] = info.isFile() && file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        out.modified[info.fileName()] = info.lastModified().toMSecsSinceEpoch();
    }
    return out;
}

} // namespace

// Lutris' database read as it is found, never changed, never waited for.
class TestLutrisDatabase : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void readsTheDatabaseOnlyAsItIs_data();
    void readsTheDatabaseOnlyAsItIs();
    void neverWaitsForLutrisWriting();

private:
    void damage(const QString &state, const QString &db, const LutrisHome &home, const QString &configFile);

    LutrisHome m_databaseHome;
    QTemporaryDir m_system; // the installed Lutris, where a row puts one
};

void TestLutrisDatabase::initTestCase()
{
    // Lutris takes an inherited WINEPREFIX before all else; only the test
    // of that may have one.
    qunsetenv("WINEPREFIX");
    QVERIFY(m_databaseHome.valid());
    QVERIFY(buildDatabaseHome(m_databaseHome));
    QVERIFY(m_system.isValid());
    Lutris::Testing::setSystemRoot(m_system.path());
}

void TestLutrisDatabase::cleanupTestCase()
{
    Lutris::Testing::setSystemRoot(QString());
}

// Lutris' database as it may be found: damaged, half written, locked,
// not a file. A read never changes it or adds a file beside it; what it
// cannot use is left for the configurations alone, and what exists but
// cannot be read refuses, naming it.
void TestLutrisDatabase::readsTheDatabaseOnlyAsItIs_data()
{
    QTest::addColumn<QString>("state");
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

// Leaves the database, or a file beside it, in `state`.
void TestLutrisDatabase::damage(const QString &state, const QString &db, const LutrisHome &home,
                                const QString &configFile)
{
    QFile file(db);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    if (state == QLatin1String("missing")) {
        file.remove();
    } else if (state == QLatin1String("empty")) {
        QVERIFY(file.resize(0));
    } else if (state == QLatin1String("garbage")) {
        file.seek(0);
        file.write(QByteArray(int(bytes.size()), 'x'));
    } else if (state == QLatin1String("truncated")) {
        QVERIFY(file.resize(1024));
    } else if (state == QLatin1String("header")) {
        file.seek(16); // the page size: 0x0303 is none SQLite knows
        file.write("\x03\x03", 2);
    } else if (state == QLatin1String("foreign")) {
        file.remove();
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
        QVERIFY(home.put(QStringLiteral(".local/share/lutris/pga.db-wal"), QByteArray(4096, '\x37')));
    } else if (state == QLatin1String("huge")) {
        QVERIFY(file.resize(qint64(65) << 20));
    } else if (state == QLatin1String("folder")) {
        file.remove();
        QVERIFY(QDir().mkpath(db));
    } else if (state == QLatin1String("fifo")) {
        file.remove();
        QCOMPARE(::mkfifo(QFile::encodeName(db).constData(), 0600), 0);
    } else if (state == QLatin1String("unreadable")) {
        QVERIFY(file.setPermissions(QFileDevice::WriteOwner));
    } else if (state == QLatin1String("config folder")) {
        QVERIFY(QFile::remove(home.at(QLatin1String("@/") + configFile)));
        QVERIFY(QDir().mkpath(home.at(QLatin1String("@/") + configFile)));
    } else if (state == QLatin1String("wine.yml folder")) {
        QVERIFY(QDir().mkpath(home.at(QStringLiteral("@/.config/lutris/runners/wine.yml"))));
    }
    file.close();
}

void TestLutrisDatabase::readsTheDatabaseOnlyAsItIs()
{
    QFETCH(QString, state);
    QFETCH(QString, expect);
    QFETCH(QString, reason);
    LutrisHome home;
    QVERIFY(home.valid());
    // The game names no build when wine.yml is what is tested.
    QByteArray config = installedWitcher("the-witcher");
    if (state == QLatin1String("wine.yml folder"))
        config.replace("wine:\n  version: lutris-7.2-x86_64\nyear", "year");
    const QString configFile = QStringLiteral(".config/lutris/games/the-witcher-enhanced-edition-gog-1700000001.yml");
    QVERIFY(home.put(configFile, config));
    QVERIFY(home.build(prefix(QStringLiteral("Games/the-witcher"))));
    QVERIFY(home.put(QStringLiteral(".local/share/lutris/runners/wine/lutris-7.2-x86_64/bin/wine")));
    const QString folder = home.at(QStringLiteral("@/.local/share/lutris"));
    const QString db = folder + QLatin1String("/pga.db");
    QVERIFY(writeLutrisDatabase(db,
                                {{"The Witcher: Enhanced Edition", "the-witcher-enhanced-edition",
                                  "the-witcher-enhanced-edition-gog", "wine", "@/Games/the-witcher",
                                  "the-witcher-enhanced-edition-gog-1700000001", 1, "gog", "1207658924"}},
                                home.path()));
    damage(state, db, home, configFile);
    if (QTest::currentTestFailed())
        return;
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
    QVERIFY2(timer.elapsed() < 5000, "waited on the database");
    if (child.status == HostileFiles::ChildResult::CannotDrop)
        QSKIP("root cannot drop its privileges here");
    QVERIFY2(child.status == HostileFiles::ChildResult::Done, HostileFiles::describe(child).constData());
    const std::optional<Lutris::Game> game = gameFrom(child.out);
    QVERIFY(listing(folder) == before);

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
        QCOMPARE(game->unreadableFile, home.at(QLatin1String("@/") + expect));
        QCOMPARE(game->unreadableReason, reason);
    }
}

// Lutris holds its database locked while it writes: the read neither waits
// for the lock nor takes one that would keep Lutris from finishing.
void TestLutrisDatabase::neverWaitsForLutrisWriting()
{
    const QString db = m_databaseHome.at(QStringLiteral("@/.local/share/lutris/pga.db"));
    installLutris(m_system.path(), QStringLiteral("0.5.22"));
    {
        QSqlDatabase lutris = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("lutris"));
        lutris.setDatabaseName(db);
        lutris.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=0"));
        QVERIFY(lutris.open());
        QSqlQuery query(lutris);
        QVERIFY(query.exec(QStringLiteral("BEGIN EXCLUSIVE")));
        QVERIFY(query.exec(QStringLiteral("UPDATE games SET lastplayed = 1700000100 WHERE id = 1")));

        QElapsedTimer timer;
        timer.start();
        const std::optional<Lutris::Game> game = Lutris::findGame(
            m_databaseHome.at(QStringLiteral("@/Games/the-witcher/drive_c/GOG Games/The Witcher/System/witcher.exe")),
            m_databaseHome.path());
        QVERIFY(timer.elapsed() < 5000);
        QVERIFY(game);
        QCOMPARE(game->id, QStringLiteral("1"));

        QVERIFY2(query.exec(QStringLiteral("COMMIT")), qPrintable(query.lastError().text()));
        QVERIFY(query.exec(QStringLiteral("SELECT lastplayed FROM games WHERE id = 1")));
        QVERIFY(query.next());
        QCOMPARE(query.value(0).toLongLong(), 1700000100);
        lutris.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("lutris"));
    QVERIFY(!QFileInfo::exists(db + QLatin1String("-journal")));
    QVERIFY(!QFileInfo::exists(db + QLatin1String("-wal")));
    QVERIFY(!QFileInfo::exists(db + QLatin1String("-shm")));
}

QTEST_GUILESS_MAIN(TestLutrisDatabase)
#include "test_lutris_database.moc"
