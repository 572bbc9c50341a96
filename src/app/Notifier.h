#pragma once

#include <QString>
#include <memory>

// Shows the progress of a launch that runs without the window: as a
// desktop notification (freedesktop.org notifications over the session
// bus), each one replacing the one before, so one launch keeps one bubble;
// without a notification service, as a line on standard error.
class Notifier {
public:
    enum class Urgency : unsigned char { Low = 0, Normal = 1, Critical = 2 };

    // Connects to the session bus that the environment names now, if any.
    Notifier();
    ~Notifier();
    Notifier(const Notifier &) = delete;
    Notifier &operator=(const Notifier &) = delete;

    // Shows `text` in place of what this notifier showed before. Returns
    // true when a notification service took it, false when it went to
    // standard error instead (no session bus, no service, or it failed to
    // answer in time).
    bool show(const QString &text, Urgency urgency = Urgency::Normal);
    // The same through a notification service only: false, and nothing
    // shown, without one.
    bool notify(const QString &text, Urgency urgency = Urgency::Normal);

    // The service's number for the notification shown last; 0 before the
    // first or without a service.
    unsigned int notificationId() const;

    // The texts of a launch that waits for its game.
    static QString waitingText(const QString &game);
    static QString trainerStartedText();
    static QString notStartedText(const QString &game, int seconds);
    // The texts of a launch that closes the trainer with the game.
    static QString notSeenText(const QString &game, int seconds);
    static QString trainerClosedText(const QString &game);

    // How long a notification service may take to answer before the text
    // goes to standard error.
    static constexpr int replyTimeoutMs = 5000;

private:
    struct Private;
    std::unique_ptr<Private> d;
};
