// A game and its trainer for Windows started from a saved VarnFile through
// the real Wine: in one prefix, the trainer elsewhere joining the game's,
// a 32-bit trainer refused or started as the machine's Wine can run it,
// and the game seen in its own prefix only.
// The prefix, the probe and the stand-ins: support/WineTestPrefix.h.

#include "document/SFile.h"
#include "support/DocumentFields.h"
#include "support/WineTestPrefix.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest/QtTest>

using namespace WineTest;

class TestWinePrefixes : public QObject, private WinePrefix {
    Q_OBJECT

private slots:
    void initTestCase() { makePrefix(); }

    void cleanupTestCase() { endPrefix(); }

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

QTEST_GUILESS_MAIN(TestWinePrefixes)
#include "test_wine_prefixes.moc"
