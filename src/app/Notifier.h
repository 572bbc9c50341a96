#pragma once

#include "runners/Runner.h"

#include <QString>
#include <chrono>

// Tells the user how a launch goes: each text as a line on standard error,
// at once, and as a desktop notification (freedesktop.org notifications
// over the session bus), each replacing the one before, so that one launch
// keeps one bubble.
//
// Notifications are best effort and never hold up a launch: the bus is not
// used by this process at all. A helper (the launch command run with
// helperOption) is started with the first text and fed the texts through a
// socket; it connects, sends and gives up within short bounds, so that a
// bus that never answers, a service that never replies or a D-Bus library
// that aborts costs the launch nothing. The helper ends when its input
// closes.
class Notifier {
public:
    enum class Urgency : unsigned char { Low = 0, Normal = 1, Critical = 2 };
    enum class Output : unsigned char { StandardError = 1, Notifications = 2, Both = 3 };

    // `helper` is the launch command, which delivers the notifications;
    // without one, nothing but standard error is told.
    Notifier(Output output, QString helper);
    // Lets the helper go without waiting for it.
    ~Notifier();
    Notifier(const Notifier &) = delete;
    Notifier &operator=(const Notifier &) = delete;

    // Shows `text` in place of what this notifier showed before.
    void show(const QString &text, Urgency urgency = Urgency::Normal);
    // What stopped a launch, or kept it from starting: the one way a stop
    // is told, shown as critical.
    void stop(const QString &text) { show(text, Urgency::Critical); }
    // No more texts: waits at most `wait` for the helper to deliver what it
    // was given (it goes on alone after that, within its own bounds).
    void finish(std::chrono::milliseconds wait);

    // The helper's side: reads texts from `input` until it closes and
    // sends each as a notification. Never returns: the process ends
    // without tearing down a bus connection that may hang.
    [[noreturn]] static void serve(int input);
    static constexpr const char *helperOption = "notification-helper";

    // The texts of a launch.
    static QString startingText(const Runner::Plan &plan, bool trainerLaunchesGame);
    static QString trainerStartedText();
    static QString notStartedText(const QString &game, int seconds);
    // The texts of a launch that closes the trainer with the game.
    static QString notSeenText(const QString &game, int seconds);
    static QString trainerClosedText(const QString &game);

    // How long the helper may take to connect to the bus, and a service to
    // answer one notification, before the helper gives up on it.
    static constexpr std::chrono::milliseconds connectBound{2000};
    static constexpr std::chrono::milliseconds replyBound{1500};
    // How long the launch command waits at its end for the last
    // notification to go out.
    static constexpr std::chrono::milliseconds exitWait{1000};

private:
    void send(const QString &text, Urgency urgency);

    Output m_output;
    QString m_helper;
    int m_socket = -1;
    bool m_started = false;
};
