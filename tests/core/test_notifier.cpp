// A launch's progress: desktop notifications over a real, private session
// bus to a notification service the test plays (it records what it was
// sent), and standard error when there is no bus or no service.

#include "app/Notifier.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMetaType>
#include <QFile>
#include <QMutex>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest/QtTest>
#include <cstdio>
#include <unistd.h>

namespace {

const int kStartTimeout = 30000;

struct Received {
    QString appName;
    uint replacesId = 0;
    QString icon;
    QString summary;
    QString body;
    QVariantMap hints;
    int expireTimeout = 0;
    uint answeredId = 0;
};

} // namespace

// The org.freedesktop.Notifications service as far as Notify goes. It runs
// in a thread of its own: the notifier waits for the answer, and a service
// in the same thread could not give it.
class FakeNotifications : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    QList<Received> received() const
    {
        QMutexLocker lock(&m_mutex);
        return m_received;
    }

public slots:
    uint Notify(const QString &appName, uint replacesId, const QString &icon, const QString &summary,
                const QString &body, const QStringList &, const QVariantMap &hints, int expireTimeout)
    {
        QMutexLocker lock(&m_mutex);
        const uint id = replacesId != 0 ? replacesId : m_nextId++;
        m_received.append({appName, replacesId, icon, summary, body, hints, expireTimeout, id});
        return id;
    }
    QStringList GetCapabilities() { return {QStringLiteral("body")}; }

private:
    mutable QMutex m_mutex;
    QList<Received> m_received;
    uint m_nextId = 41;
};

// A FakeNotifications serving on the bus at `address` for as long as it
// lives.
class ServiceOnBus {
public:
    ServiceOnBus(const QString &address, const QString &connection)
        : m_name(connection), m_server(QDBusConnection::connectToBus(address, connection))
    {
        service.moveToThread(&m_thread);
        m_thread.start();
        ok = m_server.isConnected()
             && m_server.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &service,
                                        QDBusConnection::ExportAllSlots)
             && m_server.registerService(QStringLiteral("org.freedesktop.Notifications"));
    }
    ~ServiceOnBus()
    {
        m_server.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
        QDBusConnection::disconnectFromBus(m_name);
        m_thread.quit();
        m_thread.wait();
    }

private:
    QThread m_thread;

public:
    FakeNotifications service;
    bool ok = false;

private:
    QString m_name;
    QDBusConnection m_server;
};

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

class TestNotifier : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QProcess m_bus;
    QString m_address;

    QString captureFile() const { return m_dir.filePath(QStringLiteral("stderr")); }

    // The three texts of a launch whose game never came, as they go out.
    static QList<std::pair<QString, Notifier::Urgency>> launchTexts()
    {
        return {{Notifier::waitingText(QStringLiteral("Portal 2")), Notifier::Urgency::Normal},
                {Notifier::trainerStartedText(), Notifier::Urgency::Normal},
                {Notifier::notStartedText(QStringLiteral("Portal 2"), 120), Notifier::Urgency::Critical}};
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        QVERIFY2(!daemon.isEmpty(), "dbus-daemon is needed (scripts/setup-deps installs it)");
        m_bus.start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                             QStringLiteral("--print-address=1")});
        QVERIFY(m_bus.waitForStarted(kStartTimeout));
        while (!m_bus.canReadLine())
            QVERIFY2(m_bus.waitForReadyRead(kStartTimeout), m_bus.readAllStandardError().constData());
        m_address = QString::fromUtf8(m_bus.readLine().trimmed());
        QVERIFY(!m_address.isEmpty());
    }

    void cleanupTestCase()
    {
        m_bus.terminate();
        m_bus.waitForFinished(kStartTimeout);
    }

    void textsAreTheLaunchMessages()
    {
        QCOMPARE(Notifier::waitingText(QStringLiteral("Portal 2")), QStringLiteral("Waiting for Portal 2 to start..."));
        QCOMPARE(Notifier::trainerStartedText(), QStringLiteral("Trainer started"));
        QCOMPARE(Notifier::notStartedText(QStringLiteral("Portal 2"), 120),
                 QStringLiteral("Portal 2 did not start within 120 s; the trainer was not started"));
        // A game's name is never taken for a placeholder.
        QCOMPARE(Notifier::notStartedText(QStringLiteral("%2 Turbo %1"), 5),
                 QStringLiteral("%2 Turbo %1 did not start within 5 s; the trainer was not started"));
    }

    void withoutAServicePrintsOnStandardError_data()
    {
        QTest::addColumn<bool>("withBus");
        QTest::newRow("no session bus") << false;
        QTest::newRow("a bus, but no notification service on it") << true;
    }

    void withoutAServicePrintsOnStandardError()
    {
        QFETCH(bool, withBus);
        if (withBus) {
            qputenv("DBUS_SESSION_BUS_ADDRESS", m_address.toUtf8());
        } else {
            qunsetenv("DBUS_SESSION_BUS_ADDRESS");
            // Nowhere else to find one either: no X display to start one
            // for, and no bus socket in the runtime folder.
            qunsetenv("DISPLAY");
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_dir.filePath(QStringLiteral("no-runtime"))));
        }
        QByteArray expected;
        StandardErrorCapture capture(captureFile());
        {
            Notifier notifier;
            for (const auto &[text, urgency] : launchTexts()) {
                QVERIFY(!notifier.show(text, urgency));
                expected += text.toUtf8() + '\n';
            }
            QCOMPARE(notifier.notificationId(), 0u);
        }
        QCOMPARE(capture.finish(), expected);
    }

    void notificationsReachTheServiceAndReplaceEachOther()
    {
        qputenv("DBUS_SESSION_BUS_ADDRESS", m_address.toUtf8());
        ServiceOnBus bus(m_address, QStringLiteral("fake-notifications"));
        QVERIFY(bus.ok);
        const FakeNotifications &service = bus.service;

        StandardErrorCapture capture(captureFile());
        Notifier notifier;
        const auto texts = launchTexts();
        for (const auto &[text, urgency] : texts)
            QVERIFY(notifier.show(text, urgency));
        QCOMPARE(capture.finish(), QByteArray());

        // A second launch has a bubble of its own.
        Notifier other;
        QVERIFY(other.show(Notifier::waitingText(QStringLiteral("Half-Life"))));

        const QList<Received> received = service.received();
        QCOMPARE(received.size(), 4);
        for (qsizetype i = 0; i < texts.size(); ++i) {
            const Received &r = received.at(i);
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
        QCOMPARE(notifier.notificationId(), received.first().answeredId);
        QCOMPARE(received.at(3).replacesId, 0u);
        QVERIFY(received.at(3).answeredId != received.first().answeredId);
    }

    // The launch command, started from a shortcut or from Steam, has no
    // terminal: what stops it shows as a notification too, and still on
    // standard error; a dry run, typed in a terminal, only prints.
    void launchCommandFailureIsNotified()
    {
        ServiceOnBus bus(m_address, QStringLiteral("fake-notifications-2"));
        QVERIFY(bus.ok);

        const QString missing = m_dir.filePath(QStringLiteral("gone.vhf"));
        const QString message = QStringLiteral("The VarnFile \"%1\" does not exist!").arg(missing);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_address);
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
        const QList<Received> received = bus.service.received();
        QCOMPARE(received.size(), 1);
        QCOMPARE(received.constFirst().summary, message);
        QCOMPARE(received.constFirst().hints.value(QStringLiteral("urgency")).value<uchar>(),
                 static_cast<uchar>(Notifier::Urgency::Critical));
    }
};

QTEST_GUILESS_MAIN(TestNotifier)
#include "test_notifier.moc"
