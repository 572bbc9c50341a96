// The launch options with real processes: stand-in games and trainers
// (shell scripts) that note when they started, run for as long as they are
// told and end; vholt-launch keeps the delay, waits for the game, gives up
// after the time limit, and closes the trainer's processes, and only
// those, when the game ends. The window hands such launches over.

#include "document/SFile.h"
#include "platform/ProcessWatch.h"
#include "support/LaunchCommand.h"

#include <QtTest/QtTest>
#include <csignal>


namespace {

constexpr QFile::Permissions kPlain = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup;
constexpr qint64 kSecond = 1000000000; // ns

QByteArray varnFile(const QString &game, const QString &trainer, const QString &launch)
{
    return QStringLiteral("[General]\r\nVHF.Version=1.0\r\n[Trainer]\r\nTrainerLaunchesGame=false\r\n"
                          "Path=%1\r\nSwitch=\r\n[Game]\r\nLaunchGameFirst=false\r\nPath=%2\r\nSwitch=\r\n"
                          "[Launch]\r\n%3")
        .arg(trainer, game, launch)
        .toUtf8();
}

bool running(qint64 pid)
{
    return ProcessWatch::processRef(pid).isValid();
}

qint64 readPid(const QString &file)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return 0;
    return in.readAll().trimmed().toLongLong();
}

} // namespace

class TestLaunchOptions : public QObject {
    Q_OBJECT

    LaunchWorld m_world;
    QString m_game;
    QString m_trainer;
    QString m_stubborn;
    QString m_portal;

    QString vhf(const QString &game, const QString &trainer, const QString &launch)
    {
        const QString file = m_world.at(QStringLiteral("file.vhf"));
        if (!m_world.write(QStringLiteral("file.vhf"), varnFile(game, trainer, launch), kPlain))
            return QString();
        return file;
    }

    QString record(const QString &name) const { return m_world.records() + QLatin1Char('/') + name; }

    static ProcessWatch::Target target(const QString &program)
    {
        ProcessWatch::Target target;
        target.program = program;
        return target;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_world.dir.isValid());
        QVERIFY(QDir().mkpath(m_world.records()));
        QVERIFY(QDir().mkpath(m_world.at(QStringLiteral("run"))));
        const QByteArray rec = QFile::encodeName(m_world.records());
        // The game runs for $GAME_SECONDS (default 2).
        QVERIFY(m_world.writeRecorder(QStringLiteral("games/game.sh"), "exec >/dev/null 2>&1\nsleep \"${GAME_SECONDS:-2}\"\n"));
        // The trainer starts a child of its own, notes both, and notes its
        // end when asked politely to go.
        // Nothing of theirs holds the test's output open once it is done.
        const QByteArray trainerBody = "exec >/dev/null 2>&1\n"
                                       "sleep 300 &\n"
                                       "echo $! > '" + rec + "'/\"${0##*/}-child\"\n"
                                       "echo $$ > '" + rec + "'/\"${0##*/}-pid\"\n";
        QVERIFY(m_world.writeRecorder(QStringLiteral("games/trainer.sh"),
                                      trainerBody + "trap 'date +%s%N > \"" + rec + "/trainer-ended\"; exit 0' TERM\n"
                                                    "while :; do sleep 1; done\n"));
        // One that takes no polite request.
        QVERIFY(m_world.writeRecorder(QStringLiteral("games/stubborn.sh"),
                                      trainerBody + "trap '' TERM\nwhile :; do sleep 1; done\n"));
        // Steam as the game's launcher: it starts the game after
        // $STEAM_SECONDS as a process of its own and is gone itself; with
        // STEAM_NO_GAME it never does.
        m_portal = m_world.at(QStringLiteral("home/.local/share/Steam/steamapps/common/Portal 2/portal2.sh"));
        QVERIFY(m_world.writeRecorder(QStringLiteral("home/.local/share/Steam/steamapps/common/Portal 2/portal2.sh"),
                                      "sleep \"${GAME_SECONDS:-2}\"\n"));
        QVERIFY(m_world.writeRecorder(QStringLiteral("bin/steam"),
                                      "[ -n \"${STEAM_NO_GAME-}\" ] && exit 0\n"
                                      "sleep \"${STEAM_SECONDS:-1}\"\n"
                                      "setsid '" + QFile::encodeName(m_portal) + "' </dev/null >/dev/null 2>&1 &\n"));
        QVERIFY(m_world.write(QStringLiteral("home/.local/share/Steam/steamapps/appmanifest_620.acf"),
                              "\"AppState\"\n{\n\t\"appid\"\t\t\"620\"\n\t\"name\"\t\t\"Portal 2\"\n"
                              "\t\"installdir\"\t\t\"Portal 2\"\n}\n", kPlain));
        m_game = m_world.at(QStringLiteral("games/game.sh"));
        m_trainer = m_world.at(QStringLiteral("games/trainer.sh"));
        m_stubborn = m_world.at(QStringLiteral("games/stubborn.sh"));
    }

    void init()
    {
        const QStringList old = QDir(m_world.records()).entryList(QDir::Files);
        for (const QString &file : old)
            QFile::remove(m_world.records() + QLatin1Char('/') + file);
    }

    void cleanup()
    {
        // Whatever a case left running, with what it started: a trainer
        // the case did not see closed, a game the next case would take for
        // its own.
        for (const QString &program : {m_trainer, m_stubborn, m_game, m_portal})
            for (const ProcessWatch::ProcessRef &process : ProcessWatch::findProcesses(target(program)))
                ProcessWatch::endTree(process, std::chrono::milliseconds(500));
    }

    // The timer fires no earlier than asked (a precise timer); the upper
    // bound allows for two shells starting on a busy two-core machine,
    // each noting its time a little after it was started.
    void delayIsKept()
    {
        const QString file = vhf(m_game, m_trainer, QStringLiteral("TrainerStart=AfterDelay\r\nTrainerDelay=1\r\n"));
        const CommandRun run = m_world.run({file});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.err, QStringLiteral("Starting game...\nTrainer started\n"));
        QTRY_VERIFY_WITH_TIMEOUT(m_world.startTime(QStringLiteral("trainer.sh")) > 0, 10000);
        const qint64 gap = m_world.startTime(QStringLiteral("trainer.sh")) - m_world.startTime(QStringLiteral("game.sh"));
        // Each script notes its time a few ms after it starts; the game's
        // shell may be the slower one by as much.
        QVERIFY2(gap >= kSecond - kSecond / 10, qPrintable(QString::number(gap)));
        QVERIFY2(gap <= kSecond + kSecond * 3 / 2, qPrintable(QString::number(gap)));
    }

    // Steam starts the game a second after it was asked; the trainer
    // follows the game, not Steam. For a launcher's game that is what the
    // trainer does unless told otherwise.
    void waitsForTheGame_data()
    {
        QTest::addColumn<QString>("start");
        QTest::newRow("once the game is running, as chosen") << QStringLiteral("TrainerStart=WhenRunning\r\n");
        QTest::newRow("nothing chosen") << QString();
    }

    void waitsForTheGame()
    {
        QFETCH(QString, start);
        const QString file = vhf(m_portal, m_trainer, start + QLatin1String("GameWaitLimit=20\r\n"));
        const CommandRun run = m_world.run({file});
        QCOMPARE(run.err, QStringLiteral("Starting Portal 2 through Steam...\nTrainer started\n"));
        QCOMPARE(run.exitCode, 0);
        QTRY_VERIFY_WITH_TIMEOUT(m_world.startTime(QStringLiteral("trainer.sh")) > 0, 10000);
        const qint64 steam = m_world.startTime(QStringLiteral("steam"));
        const qint64 game = m_world.startTime(QStringLiteral("portal2.sh"));
        const qint64 trainer = m_world.startTime(QStringLiteral("trainer.sh"));
        QVERIFY(steam > 0 && game > 0);
        QVERIFY2(game - steam >= kSecond - kSecond / 10, "the stand-in for Steam did not wait");
        QVERIFY2(trainer > game, qPrintable(QString::number(trainer - game)));
        // A look every quarter second, and a shell to start.
        QVERIFY2(trainer - game <= kSecond * 3 / 2, qPrintable(QString::number(trainer - game)));
    }

    void gameNeverShowsUp()
    {
        const QString file = vhf(m_portal, m_trainer, QStringLiteral("TrainerStart=WhenRunning\r\nGameWaitLimit=1\r\n"));
        QProcessEnvironment env = m_world.environment();
        env.insert(QStringLiteral("STEAM_NO_GAME"), QStringLiteral("1"));
        const CommandRun run = m_world.run({file}, 60000, env);
        QCOMPARE(run.err, QStringLiteral("Starting Portal 2 through Steam...\n"
                                         "Portal 2 did not start within 1 s; the trainer was not started\n"));
        QCOMPARE(run.exitCode, 4);
        QVERIFY(run.elapsedMs >= 1000);
        // A fixed wait: the trainer never starts, even late.
        QTest::qWait(300);
        QCOMPARE(m_world.startTime(QStringLiteral("trainer.sh")), 0);
        QVERIFY(m_world.startTime(QStringLiteral("steam")) > 0);
    }

    void trainerClosesWithTheGame_data()
    {
        QTest::addColumn<bool>("throughSteam");
        QTest::addColumn<bool>("stubborn");
        QTest::addColumn<QString>("start");
        QTest::newRow("direct game, with the game") << false << false << QStringLiteral("WithGame");
        QTest::newRow("Steam game, once it runs") << true << false << QStringLiteral("WhenRunning");
        QTest::newRow("a trainer that takes no request") << false << true << QStringLiteral("WithGame");
    }

    void trainerClosesWithTheGame()
    {
        QFETCH(bool, throughSteam);
        QFETCH(bool, stubborn);
        QFETCH(QString, start);
        const QString trainerName = stubborn ? QStringLiteral("stubborn.sh") : QStringLiteral("trainer.sh");
        const QString gameName = throughSteam ? QStringLiteral("portal2.sh") : QStringLiteral("game.sh");

        // The same trainer, started by someone else: it must outlive the launch.
        qint64 unrelated = 0;
        QVERIFY(QProcess::startDetached(stubborn ? m_stubborn : m_trainer, {}, m_world.root(), &unrelated));
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(record(trainerName + QLatin1String("-child"))), 10000);
        const qint64 unrelatedChild = readPid(record(trainerName + QLatin1String("-child")));
        QFile::remove(record(trainerName + QLatin1String("-child")));
        QFile::remove(record(trainerName + QLatin1String("-pid")));

        const QString file = vhf(throughSteam ? m_portal : m_game, stubborn ? m_stubborn : m_trainer,
                                 QStringLiteral("TrainerStart=%1\r\nGameWaitLimit=20\r\nCloseTrainerWithGame=true\r\n").arg(start));
        QProcessEnvironment env = m_world.environment();
        env.insert(QStringLiteral("GAME_SECONDS"), QStringLiteral("2"));
        const CommandRun run = m_world.run({file}, 60000, env);
        QCOMPARE(run.exitCode, 0);
        const QString gameText = throughSteam ? QStringLiteral("Portal 2") : QStringLiteral("game");
        QCOMPARE(run.err, QString(QLatin1String("Starting ") + gameText
                                  + (throughSteam ? QLatin1String(" through Steam...\n") : QLatin1String("...\n"))
                                  + QLatin1String("Trainer started\n") + gameText
                                  + QLatin1String(" ended; the trainer was closed\n")));

        const qint64 trainer = readPid(record(trainerName + QLatin1String("-pid")));
        const qint64 child = readPid(record(trainerName + QLatin1String("-child")));
        QVERIFY(trainer > 0 && child > 0);
        // The command ends once the trainer's processes are gone.
        QVERIFY(!running(trainer));
        QVERIFY(!running(child));
        QVERIFY2(running(unrelated) && running(unrelatedChild), "a process the launch did not start was ended");

        const qint64 gameStart = m_world.startTime(gameName);
        QVERIFY(gameStart > 0);
        if (stubborn) {
            // Ended forcibly after the grace period: it noted no end, and
            // the command waited the five seconds for it.
            QVERIFY(!QFileInfo::exists(record(QStringLiteral("trainer-ended"))));
            QVERIFY2(run.elapsedMs >= 2000 + 5000, qPrintable(QString::number(run.elapsedMs)));
        } else {
            QFile in(record(QStringLiteral("trainer-ended")));
            QVERIFY(in.open(QIODevice::ReadOnly));
            const qint64 ended = in.readAll().trimmed().toLongLong();
            // Not before the game's two seconds were over, even where Steam
            // left at once.
            QVERIFY2(ended - gameStart >= 2 * kSecond, qPrintable(QString::number(ended - gameStart)));
        }
    }

    // Programs of the user that only bear the game's name, running before
    // Steam starts the game and ending while it plays: none of them starts
    // the trainer early, and none closes it.
    void impostorsAreNotTheGame()
    {
        QVERIFY(m_world.write(QStringLiteral("impostor/other.sh"), "#!/bin/sh\nsleep 3\n"));
        QVERIFY(QFile::copy(QStandardPaths::findExecutable(QStringLiteral("sleep")),
                            m_world.at(QStringLiteral("impostor/portal2.sh"))));
        const QString bash = QStandardPaths::findExecutable(QStringLiteral("bash"));
        const QList<QStringList> impostors = {
            // sleep under the game's path
            {bash, QStringLiteral("-c"), QStringLiteral("exec -a \"$0\" sleep 3"), m_portal},
            // a program named like the game, found on the PATH
            {bash, QStringLiteral("-c"), QStringLiteral("exec -a portal2.sh \"$0\" 3"),
             m_world.at(QStringLiteral("impostor/portal2.sh"))},
            // the game's script as another script's argument
            {QStringLiteral("/bin/sh"), m_world.at(QStringLiteral("impostor/other.sh")), m_portal}};
        for (const QStringList &impostor : impostors)
            QVERIFY(QProcess::startDetached(impostor.first(), impostor.mid(1), m_world.root()));

        const QString file = vhf(m_portal, m_trainer, QStringLiteral("GameWaitLimit=20\r\nCloseTrainerWithGame=true\r\n"));
        QProcessEnvironment env = m_world.environment();
        env.insert(QStringLiteral("STEAM_SECONDS"), QStringLiteral("2"));
        env.insert(QStringLiteral("GAME_SECONDS"), QStringLiteral("4"));
        const CommandRun run = m_world.run({file}, 60000, env);
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.err, QStringLiteral("Starting Portal 2 through Steam...\nTrainer started\n"
                                         "Portal 2 ended; the trainer was closed\n"));
        const qint64 game = m_world.startTime(QStringLiteral("portal2.sh"));
        const qint64 trainer = m_world.startTime(QStringLiteral("trainer.sh"));
        QVERIFY(game > 0);
        QVERIFY2(trainer > game, qPrintable(QString::number(trainer - game)));
        QFile in(record(QStringLiteral("trainer-ended")));
        QVERIFY(in.open(QIODevice::ReadOnly));
        const qint64 ended = in.readAll().trimmed().toLongLong();
        QVERIFY2(ended - game >= 4 * kSecond, qPrintable(QString::number(ended - game)));
    }

    // The usual Linux wrapper: a script that execs the game's binary. What
    // the launch started is the game, whatever it became.
    void gameThroughAnExecWrapper()
    {
        QVERIFY(QFile::copy(QStandardPaths::findExecutable(QStringLiteral("sleep")),
                            m_world.at(QStringLiteral("games/game.bin"))));
        QVERIFY(m_world.writeRecorder(QStringLiteral("games/wrapper.sh"),
                                      "exec >/dev/null 2>&1\nexec \"${0%/*}/game.bin\" \"${GAME_SECONDS:-2}\"\n"));
        const QString file = vhf(m_world.at(QStringLiteral("games/wrapper.sh")), m_trainer,
                                 QStringLiteral("TrainerStart=WhenRunning\r\nGameWaitLimit=10\r\nCloseTrainerWithGame=true\r\n"));
        QProcessEnvironment env = m_world.environment();
        env.insert(QStringLiteral("GAME_SECONDS"), QStringLiteral("2"));
        const CommandRun run = m_world.run({file}, 60000, env);
        QCOMPARE(run.err, QStringLiteral("Starting wrapper...\nTrainer started\nwrapper ended; the trainer was closed\n"));
        QCOMPARE(run.exitCode, 0);
        const qint64 game = m_world.startTime(QStringLiteral("wrapper.sh"));
        QFile in(record(QStringLiteral("trainer-ended")));
        QVERIFY(in.open(QIODevice::ReadOnly));
        QVERIFY(in.readAll().trimmed().toLongLong() - game >= 2 * kSecond);
    }

    // A trainer's child that left with setsid is the trainer's all the
    // same, and ends with it; the same program detached by someone else
    // stays.
    void detachedTrainerChildEndsWithIt()
    {
        const QByteArray rec = QFile::encodeName(m_world.records());
        QVERIFY(m_world.writeRecorder(QStringLiteral("games/detaching.sh"),
                                      "exec >/dev/null 2>&1\n"
                                      "(setsid sleep 300 </dev/null & echo $! > '" + rec + "/detached')\n"
                                      "trap 'exit 0' TERM\n"
                                      "while :; do sleep 1; done\n"));
        qint64 unrelated = 0;
        QVERIFY(QProcess::startDetached(QStringLiteral("setsid"), {QStringLiteral("sleep"), QStringLiteral("300")},
                                        m_world.root(), &unrelated));
        const QString file = vhf(m_game, m_world.at(QStringLiteral("games/detaching.sh")),
                                 QStringLiteral("TrainerStart=WithGame\r\nCloseTrainerWithGame=true\r\n"));
        const CommandRun run = m_world.run({file});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.err, QStringLiteral("Starting game...\nTrainer started\ngame ended; the trainer was closed\n"));
        const qint64 detached = readPid(record(QStringLiteral("detached")));
        QVERIFY(detached > 0);
        QVERIFY(!running(detached));
        QVERIFY(running(unrelated));
        ::kill(pid_t(unrelated), SIGKILL);
    }

    // The window's Launch checks, then hands the launch to the command and
    // returns before the game has even been seen.
    void windowHandsOver()
    {
        // Nothing chosen: a launcher's game is waited for.
        const QString file = vhf(m_portal, m_trainer, QStringLiteral("GameWaitLimit=20\r\n"));
        const QProcessEnvironment env = m_world.environment();
        for (const QString &name : env.keys())
            qputenv(name.toLocal8Bit(), env.value(name).toLocal8Bit());
        qputenv("PATH", QByteArray(QFile::encodeName(m_world.bin()) + ':' + VHOLT_LAUNCH_FOLDER + ":/usr/bin:/bin"));
        qputenv("STEAM_SECONDS", "2");
        qunsetenv("WINEPREFIX");

        QCOMPARE(SFile::openFile(file).result, SFile::OpenResult::Ok);
        SFile::setFileName(file);
        const SFile::Launched launched = SFile::launchFile();
        QCOMPARE(launched.result, SFile::LaunchResult::Ok);
        QCOMPARE(m_world.startTime(QStringLiteral("portal2.sh")), 0);
        QTRY_VERIFY_WITH_TIMEOUT(m_world.startTime(QStringLiteral("trainer.sh")) > 0, 20000);
        QVERIFY(m_world.startTime(QStringLiteral("trainer.sh")) > m_world.startTime(QStringLiteral("portal2.sh")));

        // Relative paths name the files the window checked, in its folder.
        const QString relative = vhf(QStringLiteral("games/game.sh"), QStringLiteral("games/trainer.sh"),
                                     QStringLiteral("TrainerStart=AfterDelay\r\nTrainerDelay=1\r\n"));
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(m_world.root()));
        QCOMPARE(SFile::openFile(relative).result, SFile::OpenResult::Ok);
        SFile::setFileName(relative);
        const SFile::Launched fromHere = SFile::launchFile();
        QVERIFY(QDir::setCurrent(before));
        QCOMPARE(fromHere.result, SFile::LaunchResult::Ok);
        QTRY_COMPARE_WITH_TIMEOUT(m_world.starts(QStringLiteral("trainer.sh")).size(), 2, 20000);
        QCOMPARE(m_world.starts(QStringLiteral("game.sh")),
                 QStringList{QString(QLatin1String("cwd=") + m_world.at(QStringLiteral("games"))
                                     + QLatin1String(" WINEPREFIX= STEAM_COMPAT_DATA_PATH= args:"))});

        // Without the command the window refuses, and starts nothing.
        QCOMPARE(m_world.starts(QStringLiteral("steam")).size(), 1);
        QCOMPARE(SFile::openFile(vhf(m_portal, m_trainer, QStringLiteral("TrainerStart=WhenRunning\r\n"))).result,
                 SFile::OpenResult::Ok);
        SFile::setFileName(file);
        qputenv("PATH", QByteArray(QFile::encodeName(m_world.bin()) + ":/usr/bin:/bin"));
        const SFile::Launched refused = SFile::launchFile();
        QCOMPARE(refused.result, SFile::LaunchResult::Refused);
        // Both remedies: building the command in a checkout, installing again.
        const QString message = SFile::launchMessage(refused);
        QVERIFY2(message.contains(QLatin1String("cmake --build build --target vholt-launch"))
                     && message.contains(QLatin1String("./scripts/run"))
                     && message.contains(QLatin1String("install Quillmarsh Varnholt again")),
                 qPrintable(message));
        // A fixed wait: Steam was asked once, and nothing else follows.
        QTest::qWait(500);
        QCOMPARE(m_world.starts(QStringLiteral("steam")).size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestLaunchOptions)
#include "test_launchoptions.moc"
