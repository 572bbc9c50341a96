// A game and its trainer for Windows, started from a saved VarnFile through
// the real Wine in a real prefix made for the test. Both are copies of a
// small Windows program built from tests/wine/probe.c, which writes down
// what it received and which programs share its wineserver, and which
// plays its part: the game keeps a number in its memory, the trainer finds
// the game's process by name, opens it and writes into that memory, and
// the game writes down the number it ends with. A trainer can only do that
// when both run under one wineserver.
//
// Beside plain prefixes: a Steam game whose Proton build is a stand-in that
// runs Debian's Wine with the meaning of Proton's verbs, started by a
// stand-in Steam as Steam starts games; a Lutris game as Lutris's installer
// writes it, started by a stand-in Lutris as Lutris's Wine runner does; and
// a 32-bit trainer, refused or started as the machine's Wine can run it.
// Those launches go through the launch command, as a launch that waits for
// a launcher's game does.

#include "document/SFile.h"
#include "platform/ProcessWatch.h"
#include "support/DocumentFields.h"
#include "support/ScriptedDialogs.h"

#include <QDir>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest/QtTest>

namespace {

// A first prefix copies some 700 MB of Wine's DLLs: slow on a loaded disk.
const int kPrefixTimeout = 240000;
const int kStartTimeout = 90000;
const int kServerTimeout = 30000;
// Each program waits this long to see its partner, then writes down what
// it saw: well inside kStartTimeout, so a pair that never meets is reported
// as such rather than as a missing record.
const char kProbeAwaitMs[] = "30000";
// Long enough for the later of the two to see the earlier one.
const char kProbeStayMs[] = "3000";
// What the trainer writes into the game's memory.
const char kTrainerValue[] = "31337";
const int kLaunchTimeout = 120000;

bool inContinuousIntegration()
{
    const QByteArray ci = qgetenv("CI").trimmed().toLower();
    return !ci.isEmpty() && ci != "0" && ci != "false";
}

QString canonical(const QString &path)
{
    return QFileInfo(path).canonicalFilePath();
}

QString folderOf(const QString &file)
{
    return canonical(QFileInfo(file).absolutePath());
}

// What one probe wrote: "key=value" lines, a key repeated for each value.
class Record {
public:
    explicit Record(const QString &fileName)
    {
        QFile in(fileName);
        if (!in.open(QIODevice::ReadOnly))
            return;
        const QStringList lines = QString::fromUtf8(in.readAll()).split(QLatin1Char('\n'));
        for (const QString &line : lines) {
            const qsizetype equals = line.indexOf(QLatin1Char('='));
            if (equals > 0)
                m_lines.append({line.left(equals), line.mid(equals + 1)});
        }
    }

    QStringList values(const QString &key) const
    {
        QStringList out;
        for (const auto &entry : m_lines) {
            if (entry.first == key)
                out << entry.second;
        }
        return out;
    }

    QString value(const QString &key) const
    {
        const QStringList all = values(key);
        return all.size() == 1 ? all.first() : QStringLiteral("<%1 values>").arg(all.size());
    }

private:
    QList<std::pair<QString, QString>> m_lines;
};

} // namespace

// Without Wine or the MinGW compiler a developer's machine skips the test;
// where CI is set the same absence fails it, since the CI machine installs
// both through scripts/setup-deps.
#define REQUIRE_TOOL(found, why)                                                                   \
    do {                                                                                           \
        if (!(found)) {                                                                            \
            if (inContinuousIntegration())                                                         \
                QFAIL(qPrintable(QString(why)));                                                   \
            QSKIP(qPrintable(QString(why)));                                                       \
        }                                                                                          \
    } while (false)

class TestWine : public QObject {
    Q_OBJECT

private:
    QTemporaryDir *m_root = nullptr;
    QString m_prefix;
    QString m_defaultPrefix;
    QString m_records;
    QString m_wine;
    QString m_wineserver;
    QString m_game;
    QString m_trainer;
    QString m_probe;
    QString m_probe32;
    QString m_home;
    QStringList m_copies; // prefixes made from m_prefix, whose servers must end
    QByteArray m_path;
    bool m_prefixUsed = false;
    ScriptedDialogs m_dialogs;
    TitleRecorder m_window;

    QString at(const QString &relative) const { return m_root->filePath(relative); }

    // Runs a Wine tool in `prefix`; returns whether it finished.
    static bool runInPrefix(const QString &prefix, const QString &program,
                            const QStringList &arguments, int timeout, QString *output = nullptr,
                            int *exitCode = nullptr)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("WINEPREFIX"), prefix);
        QProcess process;
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(program, arguments);
        const bool finished = process.waitForStarted() && process.waitForFinished(timeout);
        if (!finished) {
            process.kill();
            process.waitForFinished();
        }
        if (output)
            *output = QString::fromLocal8Bit(process.readAll());
        if (exitCode)
            *exitCode = process.exitCode();
        return finished && process.exitStatus() == QProcess::NormalExit;
    }

    // Ends every program of the prefix and waits until its wineserver is
    // gone, so nothing is left running and the next start begins afresh.
    bool endServer(const QString &prefix) const
    {
        runInPrefix(prefix, m_wineserver, {QStringLiteral("-k")}, kServerTimeout);
        return runInPrefix(prefix, m_wineserver, {QStringLiteral("-w")}, kServerTimeout);
    }

    bool copyProbe(const QString &probe, const QString &to)
    {
        return QDir().mkpath(QFileInfo(to).absolutePath()) && QFile::copy(probe, to);
    }

    // Checks one program's record against what the VarnFile asked for.
    void checkReceived(const QString &name, const QString &program, const QString &switchText)
    {
        const Record record(m_records + QLatin1Char('/') + name + QStringLiteral(".txt"));
        // The C runtime's own split of the command line Wine built: the
        // switch must come through as the one argument it was stored as.
        QCOMPARE(record.values(QStringLiteral("argv")).mid(1), QStringList{switchText});
        QCOMPARE(canonical(record.value(QStringLiteral("module.unix"))), canonical(program));
        QCOMPARE(canonical(record.value(QStringLiteral("cwd.unix"))), folderOf(program));
        QCOMPARE(canonical(record.value(QStringLiteral("drive_c.unix"))),
                 canonical(m_prefix + QStringLiteral("/drive_c")));
    }

    void clearRecords()
    {
        for (const QString &name : QDir(m_records).entryList(QDir::Files))
            QVERIFY(QFile::remove(m_records + u'/' + name));
    }

    // A prefix as if its game had run before: the one made for the test,
    // copied with its files linked, not their bytes (nothing in a prefix is
    // written in place), in a folder of its own, so that it has a
    // wineserver of its own.
    bool copyPrefix(const QString &to)
    {
        if (!endServer(m_prefix) || !QDir().mkpath(QFileInfo(to).absolutePath()))
            return false;
        QProcess copy;
        copy.start(QStringLiteral("cp"), {QStringLiteral("-al"), m_prefix, to});
        if (!copy.waitForFinished(kServerTimeout) || copy.exitCode() != 0)
            return false;
        m_copies << to;
        return true;
    }

    static bool writeFile(const QString &path, const QByteArray &bytes, bool executable = false)
    {
        if (!QDir().mkpath(QFileInfo(path).absolutePath()))
            return false;
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(bytes) != bytes.size())
            return false;
        out.close();
        return !executable
               || out.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // A word for the stand-in scripts' shell, in single quotes.
    static QByteArray quoted(const QString &word)
    {
        return '\'' + QFile::encodeName(word).replace('\'', "'\\''") + '\'';
    }

    // A value in Steam's KeyValues files, quoted.
    static QByteArray quotedVdf(const QString &text)
    {
        return '"' + text.toUtf8().replace('\\', "\\\\").replace('"', "\\\"") + '"';
    }

    // Lutris's database with its tables as Lutris makes them
    // (lutris/database/schema.py: a column marked "indexed" is the primary
    // key), and the rows Lutris's installer adds (lutris/installer/
    // installer.py, save): a game the player uninstalled earlier, and the
    // installed game, its configuration named by "configpath".
    static bool writeLutrisDatabase(const QString &path, const QString &gameDir)
    {
        if (!QDir().mkpath(QFileInfo(path).path()))
            return false;
        const QString connection = QStringLiteral("lutris-pga");
        bool ok = false;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
            db.setDatabaseName(path);
            ok = db.open();
            QSqlQuery query(db);
            const char *const statements[] = {
                "CREATE TABLE IF NOT EXISTS games (id INTEGER PRIMARY KEY, name TEXT, sortname TEXT, "
                "slug TEXT, installer_slug TEXT, parent_slug TEXT, platform TEXT, runner TEXT, "
                "executable TEXT, directory TEXT, updated DATETIME, lastplayed INTEGER, installed "
                "INTEGER, installed_at INTEGER, year INTEGER, configpath TEXT, has_custom_banner "
                "INTEGER, has_custom_icon INTEGER, has_custom_coverart_big INTEGER, playtime REAL, "
                "service TEXT, service_id TEXT, discord_id TEXT)",
                "CREATE TABLE IF NOT EXISTS service_games (id INTEGER PRIMARY KEY, service TEXT, "
                "appid TEXT, name TEXT, slug TEXT, icon TEXT, logo TEXT, url TEXT, details TEXT, "
                "lutris_slug TEXT)",
                "CREATE TABLE IF NOT EXISTS sources (id INTEGER PRIMARY KEY, uri TEXT UNIQUE)",
                "CREATE TABLE IF NOT EXISTS categories (id INTEGER PRIMARY KEY, name TEXT UNIQUE)",
                "CREATE TABLE IF NOT EXISTS games_categories (game_id INTEGER, category_id INTEGER)",
                "CREATE TABLE IF NOT EXISTS saved_searches (id INTEGER PRIMARY KEY, name TEXT UNIQUE, "
                "search TEXT)",
                "INSERT INTO games (id, name, slug, installer_slug, platform, runner, directory, "
                "installed, installed_at, year, configpath) VALUES (1, 'Another Game', "
                "'another-game', 'another-game-gog', 'Windows', 'wine', '', 0, 1690000000, 2019, "
                "'another-game-gog-1690000000')",
            };
            for (const char *statement : statements)
                ok = ok && query.exec(QString::fromLatin1(statement));
            query.prepare(QStringLiteral(
                "INSERT INTO games (id, name, slug, installer_slug, platform, runner, directory, "
                "installed, installed_at, year, configpath) VALUES (3, 'Probe Game', 'probe-game', "
                "'probe-game-standard', 'Windows', 'wine', ?, 1, 1700000000, 2024, "
                "'probe-game-standard-1700000000')"));
            query.addBindValue(gameDir);
            ok = ok && query.exec();
            db.close();
        }
        QSqlDatabase::removeDatabase(connection);
        return ok;
    }

    // Saves a VarnFile of `game` and `trainer` whose trainer starts once the
    // game runs, as for a game a launcher starts.
    QString saveLaunch(const QString &name, const QString &game, const QString &trainer)
    {
        SFile::resetFile();
        SFile::setGamePath(game);
        SFile::setTrainerPath(trainer);
        Runner::Settings settings;
        settings.trainerStart = Runner::TrainerStart::WhenRunning;
        settings.waitLimitSeconds = 30;
        SFile::setLaunchSettings(settings);
        const QString file = at(name + QStringLiteral(".vhf"));
        return SFile::saveFile(m_window, file).code() == 0 ? file : QString();
    }

    struct CommandRun {
        bool finished = false;
        int exitCode = -1;
        QString err;
    };

    // The launch command on a VarnFile, as a desktop shortcut runs it; no
    // session bus to notify on, so that its messages go to standard error.
    CommandRun launchCommand(const QString &file) const
    {
        CommandRun run;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                           QStringLiteral("unix:path=") + at(QStringLiteral("no-bus")));
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(VHOLT_LAUNCH_PROGRAM), {file});
        run.finished = process.waitForStarted() && process.waitForFinished(kLaunchTimeout);
        if (!run.finished) {
            process.kill();
            process.waitForFinished();
        }
        run.exitCode = process.exitCode();
        run.err = QString::fromLocal8Bit(process.readAllStandardError());
        return run;
    }

    // The game and its trainer met in `prefix`: each ran there, the trainer
    // found the game among its wineserver's processes, opened it and wrote
    // into its memory, and the game saw the number change.
    void checkTrainerChangedGame(const QString &prefix)
    {
        const QString gameRecord = m_records + QStringLiteral("/game.txt");
        const QString trainerRecord = m_records + QStringLiteral("/trainer.txt");
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(gameRecord) && QFileInfo::exists(trainerRecord),
                                 kStartTimeout);
        const Record game(gameRecord);
        const Record trainer(trainerRecord);
        const QString driveC = canonical(prefix + QStringLiteral("/drive_c"));
        QCOMPARE(canonical(game.value(QStringLiteral("drive_c.unix"))), driveC);
        QCOMPARE(canonical(trainer.value(QStringLiteral("drive_c.unix"))), driveC);
        QVERIFY2(trainer.values(QStringLiteral("process")).contains(QStringLiteral("game.exe")),
                 qPrintable(trainer.values(QStringLiteral("process")).join(u' ')));
        QCOMPARE(trainer.values(QStringLiteral("failed")), QStringList());
        QCOMPARE(trainer.value(QStringLiteral("target.pid")), game.value(QStringLiteral("pid")));
        QCOMPARE(trainer.value(QStringLiteral("wrote")), QString::fromLatin1(kTrainerValue));
        QCOMPARE(game.value(QStringLiteral("value")), QString::fromLatin1(kTrainerValue));
    }

private slots:
    void initTestCase()
    {
#ifdef VHOLT_WINE_PROBE
        const QString probe = QStringLiteral(VHOLT_WINE_PROBE);
        REQUIRE_TOOL(QFileInfo(probe).isFile(),
                     QStringLiteral("the Windows probe %1 was not built").arg(probe));
#else
        const QString probe;
        REQUIRE_TOOL(false, QStringLiteral("the MinGW compiler x86_64-w64-mingw32-gcc was not "
                                           "found when the build was configured; install it "
                                           "(scripts/setup-deps) and configure again"));
#endif
        m_probe = probe;
#ifdef VHOLT_WINE_PROBE32
        m_probe32 = QStringLiteral(VHOLT_WINE_PROBE32);
#endif
        m_home = QString::fromLocal8Bit(qgetenv("HOME"));
        m_path = qgetenv("PATH");
        m_wine = QStandardPaths::findExecutable(QStringLiteral("wine"));
        m_wineserver = QStandardPaths::findExecutable(QStringLiteral("wineserver"));
        REQUIRE_TOOL(!m_wine.isEmpty() && !m_wineserver.isEmpty(),
                     QStringLiteral("wine and wineserver are not on the PATH; install wine "
                                    "(scripts/setup-deps)"));

        setDialogs(&m_dialogs);
        // Only a default prefix that appears during the test is the test's.
        m_defaultPrefix = QString::fromLocal8Bit(qgetenv("WINEPREFIX"));
        if (m_defaultPrefix.isEmpty() || QFileInfo::exists(m_defaultPrefix))
            m_defaultPrefix.clear();
        // What the started programs inherit: no debug chatter, no offer to
        // install Mono or Gecko, no menu entries in the home. No display
        // either: console programs need none, and nothing may show on a
        // developer's screen.
        qputenv("WINEDEBUG", "-all");
        qputenv("WINEDLLOVERRIDES", "mscoree,mshtml,winemenubuilder.exe=");
        qunsetenv("DISPLAY");
        qunsetenv("WAYLAND_DISPLAY");

        m_root = new QTemporaryDir(QDir::tempPath() + QStringLiteral("/vholt wine XXXXXX"));
        QVERIFY(m_root->isValid());
        m_prefix = at(QStringLiteral("prefix"));
        m_records = at(QStringLiteral("Records"));
        QVERIFY(QDir().mkpath(m_records));
        qputenv("VHOLT_PROBE_RECORDS", QFile::encodeName(m_records));
        qputenv("VHOLT_PROBE_AWAIT", "game.exe;trainer.exe");
        qputenv("VHOLT_PROBE_AWAIT_MS", kProbeAwaitMs);
        qputenv("VHOLT_PROBE_STAY_MS", kProbeStayMs);
        qputenv("VHOLT_PROBE_GAME", "game.exe");
        qputenv("VHOLT_PROBE_VALUE", kTrainerValue);
        // The stand-ins for Steam and Lutris come first on the PATH.
        QVERIFY(QDir().mkpath(at(QStringLiteral("bin"))));
        qputenv("PATH", QFile::encodeName(at(QStringLiteral("bin"))) + ':' + m_path);

        QElapsedTimer clock;
        clock.start();
        m_prefixUsed = true;
        QString output;
        int exitCode = -1;
        const bool made =
            runInPrefix(m_prefix, m_wine, {QStringLiteral("wineboot"), QStringLiteral("--init")},
                        kPrefixTimeout, &output, &exitCode);
        if (!made || exitCode != 0)
            QFAIL(qPrintable(QStringLiteral("wineboot --init could not make the prefix %1 "
                                            "(exit code %2):\n%3")
                                 .arg(m_prefix)
                                 .arg(exitCode)
                                 .arg(output)));
        // The pair then starts its own wineserver, as it does for a user
        // whose prefix is not running. The server writes the registry
        // when it ends.
        QVERIFY2(endServer(m_prefix), "the wineserver of the new prefix did not end");
        QVERIFY2(QFileInfo(m_prefix + QStringLiteral("/system.reg")).isFile(),
                 qPrintable(QStringLiteral("wineboot --init left no registry in %1:\n%2")
                                .arg(m_prefix, output)));
        qInfo("Wine prefix made in %lld ms", clock.elapsed());

        m_game = m_prefix + QStringLiteral("/drive_c/Games/game.exe");
        m_trainer = m_prefix + QStringLiteral("/drive_c/Trainer/trainer.exe");
        QVERIFY(copyProbe(probe, m_game));
        QVERIFY(copyProbe(probe, m_trainer));
    }

    void cleanupTestCase()
    {
        qputenv("PATH", m_path);
        bool copiesEnded = true;
        for (const QString &copy : std::as_const(m_copies))
            copiesEnded = endServer(copy) && copiesEnded;
        const bool prefixEnded = !m_prefixUsed || endServer(m_prefix);
        // A program started outside the test's prefix lands in the default
        // one, which Wine then makes; its server must not outlive the test.
        const bool defaultEnded = m_defaultPrefix.isEmpty() || !QFileInfo(m_defaultPrefix).isDir()
                                  || endServer(m_defaultPrefix);
        delete m_root;
        m_root = nullptr;
        QVERIFY2(prefixEnded, "the prefix's wineserver did not end");
        QVERIFY2(copiesEnded, "the wineserver of a copied prefix did not end");
        QVERIFY2(defaultEnded, "the default prefix's wineserver did not end");
        QVERIFY(m_dialogs.messages.isEmpty());
    }

    void gameAndTrainerMeet()
    {
        DocumentFields fields;
        fields.gamePath = m_game;
        fields.gameSwitch = QStringLiteral("-name \"Ann Lee\"  -windowed");
        fields.trainerPath = m_trainer;
        // A backslash before a quote is where Windows' own rules for
        // splitting a command line get tricky.
        fields.trainerSwitch = QStringLiteral("--attach \"C:\\Games\\\" 'x' a\\\\b");
        store(fields);
        const QString varnFile = at(QStringLiteral("Wine Game.vhf"));
        QCOMPARE(SFile::saveFile(m_window, varnFile).code(), 0);

        // Launch what the file holds, as after opening it.
        SFile::resetFile();
        QCOMPARE(int(SFile::openFile(varnFile).result), int(SFile::OpenResult::Ok));
        QCOMPARE(currentFields(), fields);
        SFile::setFileName(varnFile);
        SFile::setFileFlag(SFile::False, m_window);

        QElapsedTimer clock;
        clock.start();
        const SFile::Launched launched = SFile::launchFile();
        QCOMPARE(int(launched.result), int(SFile::LaunchResult::Ok));
        QCOMPARE(launched.failure.reason, QString());
        const QString gameRecord = m_records + QStringLiteral("/game.txt");
        const QString trainerRecord = m_records + QStringLiteral("/trainer.txt");
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(gameRecord) && QFileInfo::exists(trainerRecord),
                                 kStartTimeout);
        qInfo("Game and trainer recorded %lld ms after the launch", clock.elapsed());

        checkReceived(QStringLiteral("game"), m_game, fields.gameSwitch);
        if (QTest::currentTestFailed())
            return;
        checkReceived(QStringLiteral("trainer"), m_trainer, fields.trainerSwitch);
        if (QTest::currentTestFailed())
            return;
        // One wineserver: each saw the other among its processes.
        const QString processKey = QStringLiteral("process");
        QVERIFY2(Record(trainerRecord).values(processKey).contains(QStringLiteral("game.exe")),
                 qPrintable(Record(trainerRecord).values(processKey).join(QLatin1Char(' '))));
        QVERIFY2(Record(gameRecord).values(processKey).contains(QStringLiteral("trainer.exe")),
                 qPrintable(Record(gameRecord).values(processKey).join(QLatin1Char(' '))));
        checkTrainerChangedGame(m_prefix);
    }

    // A trainer kept outside any prefix still runs in its game's: found
    // from the game's path alone, or from the Lutris game that path
    // belongs to (its prefix, its Wine build).
    void trainerElsewhereJoinsTheGame_data()
    {
        QTest::addColumn<bool>("lutris");
        QTest::newRow("game in a plain prefix") << false;
        QTest::newRow("Lutris game") << true;
    }

    void trainerElsewhereJoinsTheGame()
    {
        QFETCH(bool, lutris);
        QVERIFY(endServer(m_prefix)); // the pair before has ended
        clearRecords();

        const QString home = QString::fromLocal8Bit(qgetenv("HOME"));
        const QString config = home + QStringLiteral("/.config/lutris/games/probe-game-1700000000.yml");
        if (lutris) {
            QVERIFY(QDir().mkpath(QFileInfo(config).absolutePath()));
            QFile yaml(config);
            QVERIFY(yaml.open(QIODevice::WriteOnly));
            yaml.write("game:\n  exe: '" + m_game.toUtf8() + "'\n  prefix: '" + m_prefix.toUtf8()
                       + "'\nwine:\n  version: custom\n  custom_wine_path: " + m_wine.toUtf8()
                       + "\n");
        }
        const QString trainer = at(QStringLiteral("Elsewhere/trainer.exe"));
        QVERIFY(QFileInfo::exists(trainer) || copyProbe(m_game, trainer));

        SFile::resetFile();
        SFile::setGamePath(m_game);
        SFile::setTrainerPath(trainer);
        SFile::setFileName(at(QStringLiteral("Elsewhere.vhf")));
        SFile::setFileFlag(SFile::False, m_window);
        const Runner::Plan plan = SFile::planLaunch();
        if (lutris)
            QCOMPARE(plan.trainer.helper, m_wine);
        QCOMPARE(plan.trainer.winePrefix, m_prefix);
        const SFile::Launched launched = SFile::launchFile();
        if (lutris)
            QFile::remove(config);
        QCOMPARE(int(launched.result), int(SFile::LaunchResult::Ok));

        checkTrainerChangedGame(m_prefix);
        QCOMPARE(canonical(Record(m_records + QStringLiteral("/trainer.txt"))
                               .value(QStringLiteral("module.unix"))),
                 canonical(trainer));
    }

    // A Steam game on a Proton build: Steam starts it with
    // "<proton> waitforexitandrun <game>" and its compatibility data; the
    // trainer joins through the plan, "<proton> runinprefix <trainer>".
    // The build here is a stand-in that gives Proton's verbs their meaning
    // with Debian's Wine: waitforexitandrun sets the prefix up (wineboot
    // when there is none) and waits for what still runs in it, runinprefix
    // runs in it as it is.
    void steamGameAndTrainerMeet()
    {
        clearRecords();
        const QString steam = m_home + QStringLiteral("/.local/share/Steam");
        const QString compatData = steam + QStringLiteral("/steamapps/compatdata/480");
        const QString tool = steam + QStringLiteral("/compatibilitytools.d/Probe-Proton");
        const QString gameFolder = steam + QStringLiteral("/steamapps/common/Probe Game");
        const QString game = gameFolder + QStringLiteral("/game.exe");
        QVERIFY(copyProbe(m_probe, game));
        QVERIFY(copyPrefix(compatData + QStringLiteral("/pfx")));

        // As Steam writes its files.
        QVERIFY(writeFile(steam + QStringLiteral("/steamapps/libraryfolders.vdf"),
                          "\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t" + quotedVdf(steam)
                              + "\n\t\t\"label\"\t\t\"\"\n\t\t\"contentid\"\t\t\"6017386412874563170\"\n"
                                "\t\t\"totalsize\"\t\t\"0\"\n\t\t\"apps\"\n\t\t{\n\t\t\t\"480\"\t\t"
                                "\"1048576\"\n\t\t}\n\t}\n}\n"));
        QVERIFY(writeFile(steam + QStringLiteral("/steamapps/appmanifest_480.acf"),
                          "\"AppState\"\n{\n\t\"appid\"\t\t\"480\"\n\t\"universe\"\t\t\"1\"\n"
                          "\t\"name\"\t\t\"Probe Game\"\n\t\"StateFlags\"\t\t\"4\"\n"
                          "\t\"installdir\"\t\t\"Probe Game\"\n\t\"LastUpdated\"\t\t\"1700000000\"\n"
                          "\t\"SizeOnDisk\"\t\t\"1048576\"\n\t\"buildid\"\t\t\"1\"\n"
                          "\t\"UserConfig\"\n\t{\n\t\t\"language\"\t\t\"english\"\n\t}\n}\n"));
        QVERIFY(writeFile(steam + QStringLiteral("/config/config.vdf"),
                          "\"InstallConfigStore\"\n{\n\t\"Software\"\n\t{\n\t\t\"Valve\"\n\t\t{\n"
                          "\t\t\t\"Steam\"\n\t\t\t{\n\t\t\t\t\"CompatToolMapping\"\n\t\t\t\t{\n"
                          "\t\t\t\t\t\"480\"\n\t\t\t\t\t{\n\t\t\t\t\t\t\"name\"\t\t\"Probe-Proton\"\n"
                          "\t\t\t\t\t\t\"config\"\t\t\"\"\n\t\t\t\t\t\t\"priority\"\t\t\"250\"\n"
                          "\t\t\t\t\t}\n\t\t\t\t}\n\t\t\t}\n\t\t}\n\t}\n}\n"));
        // As a custom Proton build ships them, and as Proton leaves its
        // compatibility data after a run (version, config_info).
        QVERIFY(writeFile(tool + QStringLiteral("/compatibilitytool.vdf"),
                          "\"compatibilitytools\"\n{\n  \"compat_tools\"\n  {\n    \"Probe-Proton\"\n"
                          "    {\n      \"install_path\" \".\"\n      \"display_name\" \"Probe Proton\"\n"
                          "      \"from_oslist\"  \"windows\"\n      \"to_oslist\"    \"linux\"\n    }\n  }\n}\n"));
        QVERIFY(writeFile(tool + QStringLiteral("/toolmanifest.vdf"),
                          "\"manifest\"\n{\n  \"version\" \"2\"\n  \"commandline\" \"/proton %verb%\"\n}\n"));
        QVERIFY(writeFile(compatData + QStringLiteral("/version"), "9.0-203\n"));
        QVERIFY(writeFile(compatData + QStringLiteral("/config_info"),
                          "9.0-203\n" + QFile::encodeName(tool) + "/files/share/fonts/\n"
                              + QFile::encodeName(tool) + "/files/lib/\n" + QFile::encodeName(tool)
                              + "/files/lib64/\n"));
        const QByteArray wine = quoted(m_wine);
        QVERIFY(writeFile(tool + QStringLiteral("/proton"),
                          "#!/bin/sh\n"
                          "[ -n \"$STEAM_COMPAT_DATA_PATH\" ] || { echo 'No compat data path?' >&2; exit 1; }\n"
                          "printf '%s %s\\n' \"$1\" \"$STEAM_COMPAT_DATA_PATH\" >> "
                              + quoted(m_records + QStringLiteral("/proton.log")) + "\n"
                          "export WINEPREFIX=\"$STEAM_COMPAT_DATA_PATH/pfx\"\n"
                          "verb=$1; shift\n"
                          "case $verb in\n"
                          "waitforexitandrun|run)\n"
                          "  [ -f \"$WINEPREFIX/system.reg\" ] || " + wine + " wineboot --init || exit 1\n"
                          "  [ \"$verb\" = run ] || " + quoted(m_wineserver) + " -w\n"
                          "  exec " + wine + " \"$@\" ;;\n"
                          "runinprefix) exec " + wine + " \"$@\" ;;\n"
                          "*) echo 'Need a verb.' >&2; exit 1 ;;\n"
                          "esac\n",
                          true));
        // Steam starts a game in its folder, through its compatibility tool.
        QVERIFY(writeFile(at(QStringLiteral("bin/steam")),
                          "#!/bin/sh\n"
                          "[ \"$1\" = -applaunch ] && [ \"$2\" = 480 ] || exit 1\n"
                          "shift 2\n"
                          "cd " + quoted(gameFolder) + " || exit 1\n"
                          "export STEAM_COMPAT_DATA_PATH=" + quoted(compatData) + "\n"
                          "export STEAM_COMPAT_CLIENT_INSTALL_PATH=" + quoted(steam) + "\n"
                          "export SteamAppId=480 SteamGameId=480\n"
                          "exec " + quoted(tool + QStringLiteral("/proton")) + " waitforexitandrun "
                              + quoted(game) + " \"$@\"\n",
                          true));

        const QString trainer = at(QStringLiteral("Steam trainer/trainer.exe"));
        QVERIFY(QFileInfo::exists(trainer) || copyProbe(m_probe, trainer));
        const QString file = saveLaunch(QStringLiteral("Steam Game"), game, trainer);
        QVERIFY(!file.isEmpty());
        const CommandRun run = launchCommand(file);
        QVERIFY2(run.finished && run.exitCode == 0, qPrintable(run.err));
        checkTrainerChangedGame(compatData + QStringLiteral("/pfx"));
        QFile log(m_records + QStringLiteral("/proton.log"));
        QVERIFY(log.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromLocal8Bit(log.readAll()).split(u'\n', Qt::SkipEmptyParts),
                 (QStringList{QStringLiteral("waitforexitandrun ") + compatData,
                              QStringLiteral("runinprefix ") + compatData}));
    }

    // A game a Lutris installer set up: its configuration as Lutris writes
    // it (lutris/installer/installer.py, get_game_config: the installer's
    // game, system and runner maps, the whole script and its variables,
    // sorted by PyYAML) and its row in pga.db (lutris/database/schema.py).
    // Lutris starts it as its Wine runner does (lutris/runners/wine.py,
    // play: the configured Wine, "system" being the one on the PATH, in
    // the game's prefix, from the program's folder), the trainer through
    // the plan.
    void lutrisInstalledGameAndTrainerMeet()
    {
        clearRecords();
        const QString gameDir = m_home + QStringLiteral("/Games/probe-game");
        const QString game = gameDir + QStringLiteral("/drive_c/Games/Probe Game/game.exe");
        QVERIFY(copyPrefix(gameDir));
        QVERIFY(copyProbe(m_probe, game));
        const QByteArray gameBytes = QFile::encodeName(game);
        const QByteArray dirBytes = QFile::encodeName(gameDir);
        QVERIFY(writeFile(m_home + QStringLiteral("/.config/lutris/games/probe-game-standard-1700000000.yml"),
                          "game:\n"
                          "  arch: win64\n"
                          "  exe: " + gameBytes + "\n"
                          "  prefix: " + dirBytes + "\n"
                          "game_slug: probe-game\n"
                          "name: Probe Game\n"
                          "requires: null\n"
                          "script:\n"
                          "  files:\n"
                          "  - setup: N/A:Select the setup file\n"
                          "  game:\n"
                          "    arch: win64\n"
                          "    exe: $GAMEDIR/drive_c/Games/Probe Game/game.exe\n"
                          "    prefix: $GAMEDIR\n"
                          "  installer:\n"
                          "  - task:\n"
                          "      arch: win64\n"
                          "      name: create_prefix\n"
                          "      prefix: $GAMEDIR\n"
                          "  - task:\n"
                          "      executable: setup\n"
                          "      name: wineexec\n"
                          "      prefix: $GAMEDIR\n"
                          "  system: {}\n"
                          "  wine:\n"
                          "    version: system\n"
                          "slug: probe-game-standard\n"
                          "system: {}\n"
                          "variables: {}\n"
                          "version: Standard\n"
                          "wine:\n"
                          "  version: system\n"
                          "year: 2024\n"));
        QVERIFY(writeLutrisDatabase(m_home + QStringLiteral("/.local/share/lutris/pga.db"), gameDir));
        // Lutris finds the game by its id (the form its own shortcuts use)
        // or by its slug, and runs it; for anything else it has no game
        // (lutris/gui/application.py, rungameid and rungame).
        QVERIFY(writeFile(at(QStringLiteral("bin/lutris")),
                          "#!/bin/sh\n"
                          "printf '%s\\n' \"$*\" >> " + quoted(m_records + QStringLiteral("/lutris.log")) + "\n"
                          "case $1 in\n"
                          "lutris:rungameid/3|lutris:rungame/probe-game) ;;\n"
                          "*) echo \"No game found for $1\" >&2; exit 1 ;;\n"
                          "esac\n"
                          "cd " + quoted(QFileInfo(game).path()) + " || exit 1\n"
                          "export WINEPREFIX=" + quoted(gameDir) + " WINEARCH=win64\n"
                          "exec " + quoted(m_wine) + " " + quoted(game) + "\n",
                          true));

        const QString trainer = at(QStringLiteral("Lutris trainer/trainer.exe"));
        QVERIFY(QFileInfo::exists(trainer) || copyProbe(m_probe, trainer));
        const QString file = saveLaunch(QStringLiteral("Lutris Game"), game, trainer);
        QVERIFY(!file.isEmpty());
        const CommandRun run = launchCommand(file);
        QVERIFY2(run.finished && run.exitCode == 0, qPrintable(run.err));
        checkTrainerChangedGame(gameDir);
    }

    // Debian's Wine runs 32-bit programs only with its 32-bit part
    // (wine32:i386). Whether this machine's does is what its own Wine says
    // when asked to run the 32-bit probe; a launch of a 32-bit trainer is
    // refused, before anything starts, exactly when it cannot.
    void trainer32BitRefusedOrStarted()
    {
        REQUIRE_TOOL(!m_probe32.isEmpty() && QFileInfo(m_probe32).isFile(),
                     QStringLiteral("the 32-bit probe was not built: the MinGW compiler "
                                    "i686-w64-mingw32-gcc was not found when the build was "
                                    "configured; install it (scripts/setup-deps) and configure "
                                    "again"));
        QVERIFY(endServer(m_prefix));
        clearRecords();

        // The machine's Wine, asked directly.
        const QString check = at(QStringLiteral("Check32/check32.exe"));
        const QString checkRecords = at(QStringLiteral("Check32"));
        QVERIFY(QFileInfo::exists(check) || copyProbe(m_probe32, check));
        QProcessEnvironment alone = QProcessEnvironment::systemEnvironment();
        alone.insert(QStringLiteral("WINEPREFIX"), m_prefix);
        alone.insert(QStringLiteral("VHOLT_PROBE_RECORDS"), checkRecords);
        for (const char *name : {"VHOLT_PROBE_AWAIT", "VHOLT_PROBE_GAME", "VHOLT_PROBE_STAY_MS"})
            alone.remove(QString::fromLatin1(name));
        QProcess direct;
        direct.setProcessEnvironment(alone);
        direct.setProcessChannelMode(QProcess::MergedChannels);
        direct.start(m_wine, {check});
        QVERIFY(direct.waitForFinished(kStartTimeout));
        const bool runs32 = QFileInfo::exists(checkRecords + QStringLiteral("/check32.txt"));
        qInfo("This machine's Wine %s 32-bit programs", runs32 ? "runs" : "does not run");
        QVERIFY(endServer(m_prefix));

        const QString trainer = at(QStringLiteral("Trainer32/trainer.exe"));
        QVERIFY(QFileInfo::exists(trainer) || copyProbe(m_probe32, trainer));
        SFile::resetFile();
        SFile::setGamePath(m_game);
        SFile::setTrainerPath(trainer);
        const QString file = at(QStringLiteral("Trainer32.vhf"));
        QCOMPARE(SFile::saveFile(m_window, file).code(), 0);
        const CommandRun run = launchCommand(file);
        QVERIFY(run.finished);
        if (runs32) {
            QVERIFY2(run.exitCode == 0, qPrintable(run.err));
            checkTrainerChangedGame(m_prefix);
            return;
        }
        QCOMPARE(run.exitCode, 3); // refused
        QVERIFY2(run.err.contains(trainer + QStringLiteral(" is a 32-bit Windows program"))
                     && run.err.contains(QStringLiteral("sudo dpkg --add-architecture i386"))
                     && run.err.contains(QStringLiteral("wine32:i386")),
                 qPrintable(run.err));
        // Given the time a start would take, nothing ran: not the game either.
        QTest::qWait(3000);
        QCOMPARE(QDir(m_records).entryList(QDir::Files), QStringList());
    }

    // The real Wine's processes: the game is seen in its prefix, and from
    // no other. What a launch started, followed through its mark, is the
    // game, and not the prefix's own programs that Wine started with it
    // (its services and explorer, which carry the mark too).
    void gameIsSeenInItsPrefixOnly()
    {
        QVERIFY(endServer(m_prefix));
        const ProcessWatch::Mark mark{QStringLiteral("VHOLT_LAUNCH"), QStringLiteral("wine-test/game")};
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("WINEPREFIX"), m_prefix);
        environment.insert(mark.name, mark.value);
        // It waits for a partner that never comes: long enough to be looked at.
        environment.insert(QStringLiteral("VHOLT_PROBE_AWAIT"), QStringLiteral("nobody.exe"));
        environment.insert(QStringLiteral("VHOLT_PROBE_AWAIT_MS"), QStringLiteral("60000"));
        QProcess wine;
        wine.setProcessEnvironment(environment);
        wine.setProgram(m_wine);
        wine.setArguments({m_game});
        wine.setStandardOutputFile(QProcess::nullDevice());
        wine.setStandardErrorFile(QProcess::nullDevice());
        qint64 pid = 0;
        QVERIFY(wine.startDetached(&pid));
        const ProcessWatch::ProcessRef started = ProcessWatch::processRef(pid);

        ProcessWatch::Target inPrefix;
        inPrefix.program = m_game;
        inPrefix.winePrefix = m_prefix;
        QTRY_VERIFY_WITH_TIMEOUT(!ProcessWatch::findProcesses(inPrefix).isEmpty(), kStartTimeout);
        const QList<ProcessWatch::ProcessRef> seen = ProcessWatch::findProcesses(inPrefix);
        QCOMPARE(seen.size(), 1);
        const QString loader = QFileInfo(QStringLiteral("/proc/%1/exe").arg(seen.first().pid)).symLinkTarget();
        QVERIFY2(QFileInfo(loader).fileName().startsWith(QLatin1String("wine")), qPrintable(loader));

        ProcessWatch::Target elsewhere = inPrefix;
        elsewhere.winePrefix = at(QStringLiteral("another prefix"));
        QVERIFY(QDir().mkpath(elsewhere.winePrefix));
        QCOMPARE(ProcessWatch::findProcesses(elsewhere), QList<ProcessWatch::ProcessRef>());

        ProcessWatch::Target launched = inPrefix;
        launched.started = started;
        launched.mark = mark;
        const QList<ProcessWatch::ProcessRef> family = ProcessWatch::findProcesses(launched);
        QVERIFY(family.contains(seen.first()));
        for (const ProcessWatch::ProcessRef &process : family) {
            QFile commandLine(QStringLiteral("/proc/%1/cmdline").arg(process.pid));
            QVERIFY(commandLine.open(QIODevice::ReadOnly));
            const QString first = QString::fromUtf8(commandLine.readAll().split('\0').value(0));
            QVERIFY2(first.endsWith(QLatin1String("game.exe"), Qt::CaseInsensitive), qPrintable(first));
        }
        QVERIFY(endServer(m_prefix));
    }
};

QTEST_GUILESS_MAIN(TestWine)
#include "test_wine.moc"
