#include "app/Notifier.h"

#include "Product.h"
#include "platform/Console.h"

#include <QCoreApplication>
#include <QStringList>
#include <QUuid>
#include <cstdio>

#ifdef VHOLT_HAVE_DBUS
#include <QDBusConnection>
#include <QDBusMessage>
#include <QVariantMap>
#endif

namespace {

#ifdef VHOLT_HAVE_DBUS
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
#endif

void printLine(const QString &text)
{
    Console::printLine(stderr, text);
}

} // namespace

struct Notifier::Private {
    unsigned int id = 0;
#ifdef VHOLT_HAVE_DBUS
    // A connection of its own rather than the process-wide session bus, so
    // that the bus the environment names when the launch begins is the one
    // used, and it is closed with the notifier.
    QString connectionName = QStringLiteral("vholt-notifier-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    QDBusConnection bus = connect(connectionName);

    // The address in the environment is read here, each time: the system's
    // D-Bus library reads it once per process. Without one, the library
    // looks where a session bus usually is.
    static QDBusConnection connect(const QString &name)
    {
        const QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
        return address.isEmpty() ? QDBusConnection::connectToBus(QDBusConnection::SessionBus, name)
                                 : QDBusConnection::connectToBus(address, name);
    }

    ~Private() { QDBusConnection::disconnectFromBus(connectionName); }
#endif
};

Notifier::Notifier() : d(std::make_unique<Private>()) {}

Notifier::~Notifier() = default;

bool Notifier::show(const QString &text, Urgency urgency)
{
    if (notify(text, urgency))
        return true;
    printLine(text);
    return false;
}

bool Notifier::notify(const QString &text, Urgency urgency)
{
#ifdef VHOLT_HAVE_DBUS
    if (d->bus.isConnected()) {
        QVariantMap hints;
        hints.insert(QStringLiteral("desktop-entry"), QStringLiteral(VHOLT_APP_ID));
        hints.insert(QStringLiteral("urgency"), QVariant::fromValue(static_cast<uchar>(urgency)));
        QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
        // The text is the summary: servers never read it as markup, so a
        // game named "Tom & Jerry" shows as it is.
        call << QString::fromUtf8(Product::name) << d->id << QStringLiteral(VHOLT_APP_ID) << text
             << QString() << QStringList() << hints << -1;
        // Without an owner of the name the bus answers at once with an
        // error (or starts the service when one is installed to start on
        // demand), so there is no need to ask first.
        const QDBusMessage reply = d->bus.call(call, QDBus::Block, replyTimeoutMs);
        if (reply.type() == QDBusMessage::ReplyMessage && reply.arguments().size() == 1
            && reply.arguments().constFirst().metaType() == QMetaType::fromType<uint>()) {
            d->id = reply.arguments().constFirst().toUInt();
            return true;
        }
    }
#else
    Q_UNUSED(text);
    Q_UNUSED(urgency);
#endif
    return false;
}

unsigned int Notifier::notificationId() const
{
    return d->id;
}

QString Notifier::waitingText(const QString &game)
{
    return QCoreApplication::translate("Notifier", "Waiting for %1 to start...").arg(game);
}

QString Notifier::trainerStartedText()
{
    return QCoreApplication::translate("Notifier", "Trainer started");
}

QString Notifier::notStartedText(const QString &game, int seconds)
{
    // Both at once: a game named "%2 Turbo" must keep its name.
    return QCoreApplication::translate("Notifier", "%1 did not start within %2 s; the trainer was not started")
        .arg(game, QString::number(seconds));
}

QString Notifier::notSeenText(const QString &game, int seconds)
{
    return QCoreApplication::translate("Notifier",
                                       "%1 was not seen running within %2 s; the trainer stays open")
        .arg(game, QString::number(seconds));
}

QString Notifier::trainerClosedText(const QString &game)
{
    return QCoreApplication::translate("Notifier", "%1 ended; the trainer was closed").arg(game);
}
