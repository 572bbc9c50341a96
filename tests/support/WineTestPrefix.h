#pragma once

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
//
// WinePrefix is the fixture: the prefix made for the test, the probe
// copied into it as the game and the trainer, the records, and the
// stand-ins' folder first on the PATH.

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

namespace WineTest {

// A first prefix copies some 700 MB of Wine's DLLs: slow on a loaded disk.
inline const int kPrefixTimeout = 240000;
inline const int kStartTimeout = 90000;
inline const int kServerTimeout = 30000;
// Each program waits this long to see its partner, then writes down what
// it saw: well inside kStartTimeout, so a pair that never meets is reported
// as such rather than as a missing record.
inline const char kProbeAwaitMs[] = "30000";
// Long enough for the later of the two to see the earlier one.
inline const char kProbeStayMs[] = "3000";
// What the trainer writes into the game's memory.
inline const char kTrainerValue[] = "31337";
inline const int kLaunchTimeout = 120000;

inline bool inContinuousIntegration()
{
    const QByteArray ci = qgetenv("CI").trimmed().toLower();
    return !ci.isEmpty() && ci != "0" && ci != "false";
}

inline QString canonical(const QString &path)
{
    return QFileInfo(path).canonicalFilePath();
}

inline QString folderOf(const QString &file)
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

} // namespace WineTest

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

namespace WineTest {

class WinePrefix {
protected:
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

    // Makes the prefix, or skips (fails where CI is set) without Wine or
    // the probe.
    // What the started programs inherit: no debug chatter, no offer to
    // install Mono or Gecko, no menu entries in the home. No display
    // either: console programs need none, and nothing may show on a
    // developer's screen.
    static void setQuietWine()
    {
        qputenv("WINEDEBUG", "-all");
        qputenv("WINEDLLOVERRIDES", "mscoree,mshtml,winemenubuilder.exe=");
        qunsetenv("DISPLAY");
        qunsetenv("WAYLAND_DISPLAY");
    }

    // What the probes read (tests/wine/probe.c): where they record, that
    // game and trainer wait for each other, how long they stay, which is
    // the game and the value the trainer writes into it.
    void setProbeSettings() const
    {
        qputenv("VHOLT_PROBE_RECORDS", QFile::encodeName(m_records));
        qputenv("VHOLT_PROBE_AWAIT", "game.exe;trainer.exe");
        qputenv("VHOLT_PROBE_AWAIT_MS", kProbeAwaitMs);
        qputenv("VHOLT_PROBE_STAY_MS", kProbeStayMs);
        qputenv("VHOLT_PROBE_GAME", "game.exe");
        qputenv("VHOLT_PROBE_VALUE", kTrainerValue);
    }

    void makePrefix()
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
        setQuietWine();

        m_root = new QTemporaryDir(QDir::tempPath() + QStringLiteral("/vholt wine XXXXXX"));
        QVERIFY(m_root->isValid());
        m_prefix = at(QStringLiteral("prefix"));
        m_records = at(QStringLiteral("Records"));
        QVERIFY(QDir().mkpath(m_records));
        setProbeSettings();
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

    void endPrefix()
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
};

} // namespace WineTest
