// A game and its trainer for Windows, started from a saved VarnFile through
// the real Wine in a real prefix made for the test. Both are copies of a
// small Windows program built from tests/wine/probe.c, which writes down
// what it received and which programs share its wineserver: a trainer can
// only reach its game when both run under one wineserver.

#include "document/SFile.h"
#include "platform/ProcessWatch.h"
#include "support/DocumentFields.h"
#include "support/ScriptedDialogs.h"

#include <QDir>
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
        const bool prefixEnded = !m_prefixUsed || endServer(m_prefix);
        // A program started outside the test's prefix lands in the default
        // one, which Wine then makes; its server must not outlive the test.
        const bool defaultEnded = m_defaultPrefix.isEmpty() || !QFileInfo(m_defaultPrefix).isDir()
                                  || endServer(m_defaultPrefix);
        delete m_root;
        m_root = nullptr;
        QVERIFY2(prefixEnded, "the prefix's wineserver did not end");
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
        for (const QString &name : QDir(m_records).entryList(QDir::Files))
            QVERIFY(QFile::remove(m_records + u'/' + name));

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

        const QString gameRecord = m_records + QStringLiteral("/game.txt");
        const QString trainerRecord = m_records + QStringLiteral("/trainer.txt");
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(gameRecord) && QFileInfo::exists(trainerRecord),
                                 kStartTimeout);
        const Record record(trainerRecord);
        QCOMPARE(canonical(record.value(QStringLiteral("module.unix"))), canonical(trainer));
        QCOMPARE(canonical(record.value(QStringLiteral("drive_c.unix"))),
                 canonical(m_prefix + QStringLiteral("/drive_c")));
        QVERIFY2(record.values(QStringLiteral("process")).contains(QStringLiteral("game.exe")),
                 qPrintable(record.values(QStringLiteral("process")).join(u' ')));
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
