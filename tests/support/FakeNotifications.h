#pragma once

// A private session bus (a real dbus-daemon) and a notification service on
// it that the test plays: it records what it was sent, or, silent, owns the
// service's name and never answers.

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QMutex>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QThread>
#include <QVariantMap>

struct ReceivedNotification {
    QString appName;
    uint replacesId = 0;
    QString icon;
    QString summary;
    QString body;
    QVariantMap hints;
    int expireTimeout = 0;
    uint answeredId = 0;
};

// A dbus-daemon of the test's own, for as long as it lives.
class PrivateSessionBus {
public:
    PrivateSessionBus()
    {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty()) {
            error = QStringLiteral("dbus-daemon is needed (scripts/setup-deps installs it)");
            return;
        }
        m_daemon.start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1")});
        if (!m_daemon.waitForStarted(30000)) {
            error = m_daemon.errorString();
            return;
        }
        while (!m_daemon.canReadLine()) {
            if (!m_daemon.waitForReadyRead(30000)) {
                error = QString::fromLocal8Bit(m_daemon.readAllStandardError());
                return;
            }
        }
        address = QString::fromUtf8(m_daemon.readLine().trimmed());
    }
    ~PrivateSessionBus()
    {
        m_daemon.terminate();
        m_daemon.waitForFinished(30000);
    }

    QString address; // empty when it did not start
    QString error;

private:
    QProcess m_daemon;
};

// The org.freedesktop.Notifications service as far as Notify goes. It runs
// in a thread of its own, so that it answers whatever the test's thread
// is doing.
class FakeNotifications : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    explicit FakeNotifications(bool silent = false) : m_silent(silent) {}

    QList<ReceivedNotification> received() const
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
        // A service that has hung: the call is taken and never answered.
        if (m_silent)
            setDelayedReply(true);
        return id;
    }
    QStringList GetCapabilities() { return {QStringLiteral("body")}; }

private:
    const bool m_silent;
    mutable QMutex m_mutex;
    QList<ReceivedNotification> m_received;
    uint m_nextId = 41;
};

// A FakeNotifications serving on the bus at `address` for as long as it
// lives.
class ServiceOnBus {
public:
    ServiceOnBus(const QString &address, const QString &connection, bool silent = false)
        : service(silent), m_name(connection), m_server(QDBusConnection::connectToBus(address, connection))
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

    FakeNotifications service;
    bool ok = false;

private:
    QThread m_thread;
    QString m_name;
    QDBusConnection m_server;
};
