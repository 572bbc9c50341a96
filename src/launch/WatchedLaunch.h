#pragma once

#include "platform/ProcessWatch.h"
#include "runners/Runner.h"

#include <QElapsedTimer>
#include <QObject>

class Notifier;

// A launch that stays with the game: starts the game, then the trainer
// after a delay or once the game's process is seen, and, when asked, ends
// the trainer's process tree when the game's process ends. It runs in the
// caller's event loop and reports its end through finished().
class WatchedLaunch : public QObject {
    Q_OBJECT
public:
    WatchedLaunch(Runner::Plan plan, Runner::Settings settings, bool trainerLaunchesGame,
                  Notifier &notifier, QObject *parent = nullptr);

    // Starts the game at once; everything else follows from the event loop.
    void start();

signals:
    // One of the ExitCode values.
    void finished(int exitCode);

private:
    void startTrainer();
    void afterTrainer();
    void findGame(bool thenStartTrainer);
    void watchGame();
    void gameEnded();
    void closeTrainer();
    // What stops the launch, told the one way stops are told.
    void stop(int exitCode, const QString &message);
    void finish(int exitCode);

    Runner::Plan m_plan;
    Runner::Settings m_settings;
    bool m_trainerLaunchesGame;
    Notifier &m_notifier;
    // What shows that the game runs: its program, or, once the launch has
    // started the game itself, what it started and the mark it set.
    ProcessWatch::Target m_target;
    ProcessWatch::Mark m_trainerMark;
    ProcessWatch::ProcessRef m_game;
    ProcessWatch::ProcessRef m_trainer;
    bool m_finished = false;
};
