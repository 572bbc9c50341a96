// A launch's progress: every text on standard error at once, and as a
// desktop notification over a real, private session bus to a notification
// service the test plays, delivered by the launch command's helper. And
// the launch itself against buses that never answer: a socket that takes
// the connection and says nothing, one that completes the authentication
// and then says nothing, and a notification service that never replies.

#include "app/Notifier.h"
#include "platform/ProcessWatch.h"
#include "support/FakeNotifications.h"
#include "support/LaunchCommand.h"

#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest/QtTest>
#include <algorithm>
#include <atomic>
#include <optional>
#include <cstdio>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

const int kStartTimeout = 30000;
constexpr qint64 kMs = 1000000; // ns

// Collects what is written to standard error meanwhile.
class StandardErrorCapture {
public:
    explicit StandardErrorCapture(const QString &file) : m_file(file)
    {
        std::fflush(stderr);
        m_saved = ::dup(STDERR_FILENO);
        QFile out(file);
        if (out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            ::dup2(out.handle(), STDERR_FILENO);
    }
    ~StandardErrorCapture() { restore(); }
    QByteArray finish()
    {
        restore();
        QFile in(m_file);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray("(capture failed)");
    }

private:
    void restore()
    {
        if (m_saved < 0)
            return;
        std::fflush(stderr);
        ::dup2(m_saved, STDERR_FILENO);
        ::close(m_saved);
        m_saved = -1;
    }
    QString m_file;
    int m_saved = -1;
};

// A session bus that takes connections and then says nothing: at once, or
// once it has authenticated the client (its AUTH answered "OK <guid>", its
// BEGIN taken), as a hung bus daemon does. What the client sends after
// that, its Hello first, is read and never answered.
class MuteBus {
public:
    MuteBus(const QString &path, bool authenticate) : m_authenticate(authenticate)
    {
        m_listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(path);
        if (m_listener < 0 || size_t(name.size()) >= sizeof address.sun_path)
            return;
        std::copy(name.cbegin(), name.cend(), address.sun_path);
        if (::bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
            || ::listen(m_listener, 16) != 0)
            return;
        listening = true;
        m_thread = std::thread([this] { serve(); });
    }
    ~MuteBus()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        for (const Client &client : m_clients)
            ::close(client.fd);
        if (m_listener >= 0)
            ::close(m_listener);
    }

    bool listening = false;
    std::atomic<int> connections{0};
    std::atomic<bool> begun{false};

private:
    struct Client {
        int fd;
        QByteArray lines;
        bool begun = false;
    };

    void serve()
    {
        while (!m_stop) {
            std::vector<pollfd> watched{{m_listener, POLLIN, 0}};
            for (const Client &client : m_clients)
                watched.push_back({client.fd, POLLIN, 0});
            if (::poll(watched.data(), watched.size(), 100) <= 0)
                continue;
            if (watched[0].revents & POLLIN) {
                const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
                if (fd >= 0) {
                    m_clients.push_back({fd, {}});
                    ++connections;
                }
            }
            for (size_t i = 1; i < watched.size(); ++i) {
                if (watched[i].revents & (POLLIN | POLLHUP))
                    take(m_clients[i - 1]);
            }
        }
    }

    void take(Client &client)
    {
        char chunk[4096];
        const ssize_t got = ::read(client.fd, chunk, sizeof chunk);
        if (got <= 0 || !m_authenticate || client.begun)
            return;
        client.lines.append(chunk, qsizetype(got));
        for (qsizetype end; !client.begun && (end = client.lines.indexOf("\r\n")) >= 0;) {
            QByteArray line = client.lines.left(end);
            client.lines.remove(0, end + 2);
            while (line.startsWith('\0'))
                line.remove(0, 1);
            QByteArray answer;
            if (line.startsWith("AUTH"))
                answer = "OK 0123456789abcdef0123456789abcdef\r\n";
            else if (line.startsWith("NEGOTIATE_UNIX_FD"))
                answer = "AGREE_UNIX_FD\r\n";
            else if (line.startsWith("BEGIN"))
                client.begun = begun = true;
            if (!answer.isEmpty() && ::write(client.fd, answer.constData(), size_t(answer.size())) < 0)
                return;
        }
    }

    const bool m_authenticate;
    int m_listener = -1;
    std::vector<Client> m_clients;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
};

// Set in the environment of everything this test starts, so that the
// launch commands of other tests running meanwhile are not counted.
ProcessWatch::Mark testMark()
{
    return {QStringLiteral("VHOLT_TEST_NOTIFIER"), QString::number(::getpid())};
}

// This test's running copies of the launch command: its helpers, once a
// launch is over.
int launchCommandsRunning()
{
    ProcessWatch::Target command;
    command.program = QStringLiteral(VHOLT_LAUNCH_PROGRAM);
    ProcessWatch::Target ours;
    ours.mark = testMark();
    const QList<ProcessWatch::ProcessRef> mine = ProcessWatch::findProcesses(ours);
    const QList<ProcessWatch::ProcessRef> commands = ProcessWatch::findProcesses(command);
    return int(std::count_if(commands.cbegin(), commands.cend(),
                             [&mine](const ProcessWatch::ProcessRef &process) { return mine.contains(process); }));
}

} // namespace

class TestNotifier : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    PrivateSessionBus m_bus;

    QString captureFile() const { return m_dir.filePath(QStringLiteral("stderr")); }

    // The three texts of a launch whose game never came, as they go out.
    static QList<std::pair<QString, Notifier::Urgency>> launchTexts()
    {
        Runner::Plan plan;
        plan.gameName = QStringLiteral("Portal 2");
        plan.launcher = Runner::Launcher::Steam;
        return {{Notifier::startingText(plan, false), Notifier::Urgency::Normal},
                {Notifier::trainerStartedText(), Notifier::Urgency::Normal},
                {Notifier::notStartedText(QStringLiteral("Portal 2"), 120), Notifier::Urgency::Critical}};
    }

private slots:
    void initTestCase()
    {
        qputenv(testMark().name.toUtf8(), testMark().value.toUtf8());
        QVERIFY(m_dir.isValid());
        QVERIFY2(!m_bus.address.isEmpty(), qPrintable(m_bus.error));
    }

    void cleanup()
    {
        // A helper never outlives its bounds.
        QTRY_COMPARE_WITH_TIMEOUT(launchCommandsRunning(), 0, 15000);
    }

    void textsAreTheLaunchMessages()
    {
        QCOMPARE(Notifier::trainerStartedText(), QStringLiteral("Trainer started"));
        QCOMPARE(Notifier::notStartedText(QStringLiteral("Portal 2"), 120),
                 QStringLiteral("Portal 2 did not start within 120 s; the trainer was not started"));
        // A game's name is never taken for a placeholder.
        QCOMPARE(Notifier::notStartedText(QStringLiteral("%2 Turbo %1"), 5),
                 QStringLiteral("%2 Turbo %1 did not start within 5 s; the trainer was not started"));
    }

    // What was started, and how.
    void startingTexts_data()
    {
        QTest::addColumn<int>("launcher");
        QTest::addColumn<QString>("helper");
        QTest::addColumn<bool>("trainerLaunchesGame");
        QTest::addColumn<QString>("text");
        QTest::newRow("Steam") << int(Runner::Launcher::Steam) << QStringLiteral("/usr/games/steam") << false
                               << QStringLiteral("Starting Portal 2 through Steam...");
        QTest::newRow("Lutris") << int(Runner::Launcher::Lutris) << QStringLiteral("/usr/games/lutris") << false
                                << QStringLiteral("Starting Portal 2 through Lutris...");
        QTest::newRow("Heroic") << int(Runner::Launcher::Heroic) << QStringLiteral("/usr/bin/heroic") << false
                                << QStringLiteral("Starting Portal 2 through Heroic...");
        QTest::newRow("directly") << int(Runner::Launcher::None) << QString() << false
                                  << QStringLiteral("Starting Portal 2...");
        QTest::newRow("Wine") << int(Runner::Launcher::None) << QStringLiteral("/usr/bin/wine") << false
                              << QStringLiteral("Starting Portal 2 with Wine...");
        QTest::newRow("Proton as Steam runs it") << int(Runner::Launcher::None)
                                                 << QStringLiteral("/p/Proton 9.0/proton") << false
                                                 << QStringLiteral("Starting Portal 2 with Proton...");
        QTest::newRow("Proton through umu") << int(Runner::Launcher::None) << QStringLiteral("/usr/bin/umu-run")
                                            << false << QStringLiteral("Starting Portal 2 with Proton...");
        QTest::newRow("the trainer starts the game") << int(Runner::Launcher::None) << QString() << true
                                                     << QStringLiteral("Starting the trainer, which starts the game...");
    }

    void startingTexts()
    {
        QFETCH(int, launcher);
        QFETCH(QString, helper);
        QFETCH(bool, trainerLaunchesGame);
        QFETCH(QString, text);
        Runner::Plan plan;
        plan.gameName = QStringLiteral("Portal 2");
        plan.launcher = Runner::Launcher(launcher);
        plan.game.helper = helper;
        QCOMPARE(Notifier::startingText(plan, trainerLaunchesGame), text);
    }

    // Standard error has every text at once, whatever the bus does; a
    // service, when there is one, has them too, each replacing the one
    // before within one notifier.
    void everyTextOnStandardErrorAndToTheService_data()
    {
        QTest::addColumn<QString>("bus"); // "none", "empty" or "service"
        QTest::newRow("no session bus") << QStringLiteral("none");
        QTest::newRow("a bus, but no notification service on it") << QStringLiteral("empty");
        QTest::newRow("a notification service") << QStringLiteral("service");
    }

    void everyTextOnStandardErrorAndToTheService()
    {
        QFETCH(QString, bus);
        if (bus == QLatin1String("none")) {
            qunsetenv("DBUS_SESSION_BUS_ADDRESS");
            // Nowhere else to find one either: no X display to start one
            // for, and no bus socket in the runtime folder.
            qunsetenv("DISPLAY");
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_dir.filePath(QStringLiteral("no-runtime"))));
        } else {
            qputenv("DBUS_SESSION_BUS_ADDRESS", m_bus.address.toUtf8());
        }
        std::optional<ServiceOnBus> service;
        if (bus == QLatin1String("service")) {
            service.emplace(m_bus.address, QStringLiteral("fake-notifications"));
            QVERIFY(service->ok);
        }

        const auto texts = launchTexts();
        QByteArray expected;
        StandardErrorCapture capture(captureFile());
        {
            Notifier notifier(Notifier::Output::Both, QStringLiteral(VHOLT_LAUNCH_PROGRAM));
            for (const auto &[text, urgency] : texts) {
                notifier.show(text, urgency);
                expected += text.toUtf8() + '\n';
            }
            notifier.finish(std::chrono::seconds(10));
            // A second launch has a bubble of its own.
            Notifier other(Notifier::Output::Notifications, QStringLiteral(VHOLT_LAUNCH_PROGRAM));
            other.show(QStringLiteral("Starting Half-Life..."));
            other.finish(std::chrono::seconds(10));
        }
        QCOMPARE(capture.finish(), expected);
        if (!service)
            return;

        QTRY_COMPARE_WITH_TIMEOUT(service->service.received().size(), 4, 10000);
        const QList<ReceivedNotification> received = service->service.received();
        for (qsizetype i = 0; i < texts.size(); ++i) {
            const ReceivedNotification &r = received.at(i);
            QCOMPARE(r.appName, QStringLiteral("Quillmarsh Varnholt"));
            QCOMPARE(r.icon, QStringLiteral("com.quillmarsh.Varnholt"));
            QCOMPARE(r.summary, texts.at(i).first);
            QCOMPARE(r.body, QString());
            QCOMPARE(r.expireTimeout, -1);
            QCOMPARE(r.hints.value(QStringLiteral("desktop-entry")).toString(),
                     QStringLiteral("com.quillmarsh.Varnholt"));
            QCOMPARE(r.hints.value(QStringLiteral("urgency")).metaType(), QMetaType::fromType<uchar>());
            QCOMPARE(r.hints.value(QStringLiteral("urgency")).value<uchar>(),
                     static_cast<uchar>(texts.at(i).second));
            // The first one is new; each later one replaces it.
            QCOMPARE(r.replacesId, i == 0 ? 0u : received.first().answeredId);
        }
        QCOMPARE(received.at(3).summary, QStringLiteral("Starting Half-Life..."));
        QCOMPARE(received.at(3).replacesId, 0u);
        QVERIFY(received.at(3).answeredId != received.first().answeredId);
    }

    // The launch command, started from a shortcut or from Steam, has no
    // terminal: what stops it shows as a notification too, and still on
    // standard error; a dry run, typed in a terminal, only prints.
    void launchCommandStopsAreNotified()
    {
        ServiceOnBus bus(m_bus.address, QStringLiteral("fake-notifications-2"));
        QVERIFY(bus.ok);

        const QString missing = m_dir.filePath(QStringLiteral("gone.vhf"));
        const QString message = QStringLiteral("The VarnFile \"%1\" does not exist!").arg(missing);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_bus.address);
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        for (const bool dryRun : {false, true}) {
            QProcess launch;
            launch.setProcessEnvironment(env);
            launch.start(QStringLiteral(VHOLT_LAUNCH_PROGRAM),
                         dryRun ? QStringList{QStringLiteral("--dry-run"), missing} : QStringList{missing});
            QVERIFY(launch.waitForFinished(kStartTimeout));
            QVERIFY(launch.exitCode() != 0);
            QCOMPARE(QString::fromUtf8(launch.readAllStandardError()), QString(message + u'\n'));
        }
        QTRY_COMPARE_WITH_TIMEOUT(bus.service.received().size(), 1, 10000);
        // A fixed wait: no second notification follows the first.
        QTest::qWait(300);
        const QList<ReceivedNotification> received = bus.service.received();
        QCOMPARE(received.size(), 1);
        QCOMPARE(received.constFirst().summary, message);
        QCOMPARE(received.constFirst().hints.value(QStringLiteral("urgency")).value<uchar>(),
                 static_cast<uchar>(Notifier::Urgency::Critical));

        // A watched launch whose game cannot start: its progress, then the
        // stop, both ways, in one bubble.
        LaunchWorld world;
        QVERIFY(world.dir.isValid());
        QVERIFY(world.writeRecorder(QStringLiteral("trainer.sh")));
        // Executable, but no program: only its start can tell.
        QVERIFY(world.write(QStringLiteral("game.sh"), "plain text, no program\n",
                            QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        const QString vhf = QStringLiteral(
            "[General]\r\nVHF.Version=1.0\r\n[Trainer]\r\nTrainerLaunchesGame=false\r\nPath=%1\r\nSwitch=\r\n"
            "[Game]\r\nLaunchGameFirst=false\r\nPath=%2\r\nSwitch=\r\n[Launch]\r\nTrainerStart=WhenRunning\r\n")
                                .arg(world.at(QStringLiteral("trainer.sh")), world.at(QStringLiteral("game.sh")));
        QVERIFY(world.write(QStringLiteral("pair.vhf"), vhf.toUtf8(), QFile::ReadOwner | QFile::WriteOwner));
        QProcessEnvironment worldEnv = world.environment();
        worldEnv.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_bus.address);
        const CommandRun run = world.run({world.at(QStringLiteral("pair.vhf"))}, kStartTimeout, worldEnv);
        QCOMPARE(run.exitCode, 1);
        const QString stop = QStringLiteral("Could not start %1:\nExec format error").arg(world.at(QStringLiteral("game.sh")));
        QCOMPARE(run.err, QString(QLatin1String("Starting game...\n") + stop + u'\n'));
        QTRY_COMPARE_WITH_TIMEOUT(bus.service.received().size(), 3, 10000);
        const QList<ReceivedNotification> watched = bus.service.received().mid(1);
        QCOMPARE(watched.at(0).summary, QStringLiteral("Starting game..."));
        QCOMPARE(watched.at(1).summary, stop);
        QCOMPARE(watched.at(1).replacesId, watched.at(0).answeredId);
        QCOMPARE(watched.at(1).hints.value(QStringLiteral("urgency")).value<uchar>(),
                 static_cast<uchar>(Notifier::Urgency::Critical));
    }

    // A launch that waits for its game and closes the trainer with it,
    // on a bus that never answers: the game starts at once, the trainer
    // with it, every text reaches standard error, and the command ends
    // with its code as soon as the game has ended.
    void busFaultsNeverHoldALaunch_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("a bus that takes the connection and never answers") << QStringLiteral("mute");
        QTest::newRow("a bus that authenticates, then never answers") << QStringLiteral("authenticated");
        QTest::newRow("a notification service that never replies") << QStringLiteral("silent");
    }

    void busFaultsNeverHoldALaunch()
    {
        QFETCH(QString, fault);
        LaunchWorld world;
        QVERIFY(world.dir.isValid());
        QVERIFY(QDir().mkpath(world.records()));
        QVERIFY(QDir().mkpath(world.at(QStringLiteral("run"))));
        QVERIFY(world.writeRecorder(QStringLiteral("games/game.sh"), "exec >/dev/null 2>&1\nsleep 3\n"));
        QVERIFY(world.writeRecorder(QStringLiteral("games/trainer.sh"),
                                    "exec >/dev/null 2>&1\ntrap 'exit 0' TERM\nwhile :; do sleep 1; done\n"));
        const QString vhf = QStringLiteral(
            "[General]\r\nVHF.Version=1.0\r\n[Trainer]\r\nTrainerLaunchesGame=false\r\nPath=%1\r\nSwitch=\r\n"
            "[Game]\r\nLaunchGameFirst=false\r\nPath=%2\r\nSwitch=\r\n[Launch]\r\nTrainerStart=WhenRunning\r\n"
            "GameWaitLimit=20\r\nCloseTrainerWithGame=true\r\n")
                                .arg(world.at(QStringLiteral("games/trainer.sh")),
                                     world.at(QStringLiteral("games/game.sh")));
        QVERIFY(world.write(QStringLiteral("pair.vhf"), vhf.toUtf8(), QFile::ReadOwner | QFile::WriteOwner));

        const QString socket = world.at(QStringLiteral("run/bus"));
        std::optional<MuteBus> mute;
        std::optional<ServiceOnBus> silent;
        QString address = QLatin1String("unix:path=") + socket;
        if (fault == QLatin1String("silent")) {
            silent.emplace(m_bus.address, QStringLiteral("silent-notifications"), true);
            QVERIFY(silent->ok);
            address = m_bus.address;
        } else {
            mute.emplace(socket, fault == QLatin1String("authenticated"));
            QVERIFY(mute->listening);
        }
        QProcessEnvironment env = world.environment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);

        const qint64 begun = QDateTime::currentMSecsSinceEpoch() * kMs;
        const CommandRun run = world.run({world.at(QStringLiteral("pair.vhf"))}, 90000, env);
        QVERIFY2(run.finished, "the command did not end");
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.err, QStringLiteral("Starting game...\nTrainer started\ngame ended; the trainer was closed\n"));

        const qint64 game = world.startTime(QStringLiteral("game.sh"));
        const qint64 trainer = world.startTime(QStringLiteral("trainer.sh"));
        QVERIFY(game > 0 && trainer > 0);
        // Bounds for a loaded machine; a launch held by the bus misses
        // them by many seconds (25 s, for ever, 5 s a text).
        QVERIFY2(game - begun < 4000 * kMs, qPrintable(QString::number((game - begun) / kMs)));
        QVERIFY2(qAbs(trainer - game) < 1500 * kMs, qPrintable(QString::number((trainer - game) / kMs)));
        QVERIFY2(run.elapsedMs < 3000 + 5000, qPrintable(QString::number(run.elapsedMs)));

        // The fault was met: the helper got as far as it could.
        if (fault == QLatin1String("silent"))
            QCOMPARE(silent->service.received().value(0).summary, QStringLiteral("Starting game..."));
        else if (fault == QLatin1String("authenticated"))
            QVERIFY(mute->begun);
        else
            QVERIFY(mute->connections > 0);
    }
};

QTEST_GUILESS_MAIN(TestNotifier)
#include "test_notifier.moc"
