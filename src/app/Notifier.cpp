#include "app/Notifier.h"

#include "Product.h"
#include "platform/Console.h"
#include "platform/Process.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QStringList>
#include <cstdio>
#include <cstdlib>
#include <deque>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#ifdef VHOLT_HAVE_DBUS
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QUuid>
#include <QVariantMap>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#endif

namespace {
// The context the notifications' texts are translated in.
struct Texts {
    Q_DECLARE_TR_FUNCTIONS(Notifier)
};
} // namespace

// What goes through the socket: per text its urgency as one digit, the
// text in UTF-8, and a NUL, which no text holds.

Notifier::Notifier(Output output, QString helper) : m_output(output), m_helper(std::move(helper)) {}

Notifier::~Notifier()
{
    finish(std::chrono::milliseconds(0));
}

void Notifier::show(const QString &text, Urgency urgency)
{
    if (int(m_output) & int(Output::StandardError))
        Console::printLine(stderr, text);
    if (int(m_output) & int(Output::Notifications))
        send(text, urgency);
}

void Notifier::send(const QString &text, Urgency urgency)
{
#ifdef Q_OS_UNIX
    if (!m_started) {
        m_started = true;
        if (!m_helper.isEmpty())
            m_socket = Process::startFedHelper(
                m_helper, {QString(QLatin1String("--") + QLatin1String(helperOption))});
    }
    if (m_socket < 0)
        return;
    const QByteArray record = QByteArray::number(int(urgency)) + text.toUtf8().replace('\0', ' ') + '\0';
    // A helper that fell this far behind is no longer listening: one text
    // cut short would garble the rest, so it gets none.
    const ssize_t sent = ::send(m_socket, record.constData(), size_t(record.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent != ssize_t(record.size())) {
        ::close(m_socket);
        m_socket = -1;
    }
#else
    Q_UNUSED(text);
    Q_UNUSED(urgency);
#endif
}

void Notifier::finish(std::chrono::milliseconds wait)
{
#ifdef Q_OS_UNIX
    if (m_socket < 0)
        return;
    // The helper reads to the end, delivers the last text and leaves; its
    // end of the socket closes with it.
    ::shutdown(m_socket, SHUT_WR);
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        const qint64 left = wait.count() - clock.elapsed();
        if (left <= 0)
            break;
        pollfd watched{m_socket, POLLIN, 0};
        const int ready = ::poll(&watched, 1, int(left));
        if (ready < 0 && errno == EINTR)
            continue;
        char byte;
        if (ready <= 0 || ::recv(m_socket, &byte, 1, MSG_DONTWAIT) <= 0)
            break;
    }
    ::close(m_socket);
    m_socket = -1;
#else
    Q_UNUSED(wait);
#endif
}

#ifdef VHOLT_HAVE_DBUS
namespace {

// Ends the process when one step with the bus takes longer than it may: a
// connection to a bus that never answers blocks inside Qt and the D-Bus
// library, beyond the reach of any time-out of theirs, and ending such a
// connection may abort. Ending the process is the one sure way out.
class Watchdog {
public:
    Watchdog()
    {
        std::thread([this] { watch(); }).detach();
    }

    void arm(std::chrono::milliseconds bound)
    {
        const std::lock_guard lock(m_mutex);
        m_deadline = std::chrono::steady_clock::now() + bound;
        m_changed.notify_one();
    }

    void disarm()
    {
        const std::lock_guard lock(m_mutex);
        m_deadline.reset();
        m_changed.notify_one();
    }

private:
    [[noreturn]] void watch()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            if (!m_deadline) {
                m_changed.wait(lock);
            } else if (m_changed.wait_until(lock, *m_deadline) == std::cv_status::timeout && m_deadline
                       && std::chrono::steady_clock::now() >= *m_deadline) {
                std::_Exit(0);
            }
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::optional<std::chrono::steady_clock::time_point> m_deadline;
};

struct Text {
    Notifier::Urgency urgency;
    QString text;
};

// Takes what `input` has for us into `pending`; waits for something first
// when `block`. False once the input has ended.
bool readInput(int input, QByteArray &buffer, std::deque<Text> &pending, bool block)
{
    pollfd watched{input, POLLIN, 0};
    const int ready = ::poll(&watched, 1, block ? -1 : 0);
    if (ready < 0)
        return errno == EINTR;
    if (ready == 0)
        return true;
    char chunk[4096];
    const ssize_t got = ::read(input, chunk, sizeof chunk);
    if (got < 0)
        return errno == EINTR || errno == EAGAIN;
    if (got == 0)
        return false;
    buffer.append(chunk, qsizetype(got));
    for (qsizetype end; (end = buffer.indexOf('\0')) >= 0; buffer.remove(0, end + 1)) {
        if (end == 0)
            continue;
        const int urgency = qBound(0, buffer.at(0) - '0', 2);
        pending.push_back({Notifier::Urgency(urgency), QString::fromUtf8(buffer.constData() + 1, end - 1)});
    }
    return true;
}

QDBusMessage notification(const Text &text, uint replaces)
{
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), QString::fromLatin1(Product::appId));
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue(static_cast<uchar>(text.urgency)));
    const QString interface = QStringLiteral("org.freedesktop.Notifications");
    QDBusMessage call = QDBusMessage::createMethodCall(interface, QStringLiteral("/org/freedesktop/Notifications"),
                                                       interface, QStringLiteral("Notify"));
    // The text is the summary: servers never read it as markup, so a game
    // named "Tom & Jerry" shows as it is.
    call << QString::fromUtf8(Product::name) << replaces << QString::fromLatin1(Product::appId) << text.text << QString()
         << QStringList() << hints << -1;
    return call;
}

// The address in the environment is read here: the system's D-Bus library
// reads it once per process. Without one, the library looks where a
// session bus usually is.
QDBusConnection connectToSessionBus()
{
    const QString name = QStringLiteral("vholt-notifier-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    return address.isEmpty() ? QDBusConnection::connectToBus(QDBusConnection::SessionBus, name)
                             : QDBusConnection::connectToBus(address, name);
}

} // namespace

void Notifier::serve(int input)
{
    Watchdog watchdog;
    QByteArray buffer;
    std::deque<Text> pending;
    std::optional<QDBusConnection> bus;
    uint id = 0;
    bool open = true;
    bool behind = false;
    while (open || !pending.empty()) {
        if (open)
            open = readInput(input, buffer, pending, pending.empty());
        if (pending.empty())
            continue;
        // A service that left one text unanswered is slow: each text
        // replaces the one before, so only the newest is still worth its
        // time.
        if (behind && pending.size() > 1)
            pending.erase(pending.begin(), pending.end() - 1);
        const Text text = pending.front();
        pending.pop_front();
        if (!bus) {
            watchdog.arm(connectBound);
            bus = connectToSessionBus();
            watchdog.disarm();
            if (!bus->isConnected())
                break;
        }
        watchdog.arm(replyBound + connectBound);
        const QDBusMessage reply = bus->call(notification(text, id), QDBus::Block, int(replyBound.count()));
        watchdog.disarm();
        if (reply.type() == QDBusMessage::ReplyMessage && reply.arguments().size() == 1
            && reply.arguments().constFirst().metaType() == QMetaType::fromType<uint>()) {
            id = reply.arguments().constFirst().toUInt();
            behind = false;
        } else if (reply.type() == QDBusMessage::ErrorMessage
                   && QDBusError(reply).type() == QDBusError::NoReply) {
            behind = true;
        } else {
            break; // no notification service, or the bus is gone
        }
    }
    std::_Exit(0);
}
#else
void Notifier::serve(int)
{
    std::_Exit(0);
}
#endif

QString Notifier::startingText(const Runner::Plan &plan, bool trainerLaunchesGame)
{
    // The game's name would be the trainer's when the VarnFile names no game.
    if (trainerLaunchesGame)
        return Texts::tr("Starting the trainer, which starts the game...");
    const QString &game = plan.gameName;
    switch (plan.launcher) {
    case Runner::Launcher::Steam:
        return Texts::tr("Starting %1 through Steam...").arg(game);
    case Runner::Launcher::Lutris:
        return Texts::tr("Starting %1 through Lutris...").arg(game);
    case Runner::Launcher::Heroic:
        return Texts::tr("Starting %1 through Heroic...").arg(game);
    case Runner::Launcher::None:
        break;
    }
    if (plan.game.helper.isEmpty())
        return Texts::tr("Starting %1...").arg(game);
    // Proton runs through its own script, or through umu.
    const QString helper = QFileInfo(plan.game.helper).fileName();
    if (helper == QLatin1String("proton") || helper == QLatin1String("umu-run"))
        return Texts::tr("Starting %1 with Proton...").arg(game);
    return Texts::tr("Starting %1 with Wine...").arg(game);
}

QString Notifier::trainerStartedText()
{
    return Texts::tr("Trainer started");
}

QString Notifier::notStartedText(const QString &game, int seconds)
{
    // Both at once: a game named "%2 Turbo" must keep its name.
    return Texts::tr("%1 did not start within %2 s; the trainer was not started")
        .arg(game, QString::number(seconds));
}

QString Notifier::notSeenText(const QString &game, int seconds)
{
    return Texts::tr("%1 was not seen running within %2 s; the trainer stays open")
        .arg(game, QString::number(seconds));
}

QString Notifier::trainerClosedText(const QString &game)
{
    return Texts::tr("%1 ended; the trainer was closed").arg(game);
}
