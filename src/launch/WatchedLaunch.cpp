#include "launch/WatchedLaunch.h"

#include "app/Notifier.h"
#include "document/SFile.h"
#include "launch/ExitCode.h"
#include "platform/Console.h"
#include "platform/Process.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTimer>
#include <chrono>
#include <cstdio>

namespace {

void printError(const QString &text)
{
    Console::printLine(stderr, text);
}

// Starts one program from its own folder, as the window's launch does.
Result<void> startOne(const Process::Prepared &program, qint64 &pid)
{
    Process::changeToProgramFolder(program);
    return Process::startProgram(program, &pid);
}

} // namespace

WatchedLaunch::WatchedLaunch(Runner::Plan plan, Runner::Settings settings, bool trainerLaunchesGame,
                             Notifier &notifier, QObject *parent)
    : QObject(parent), m_plan(std::move(plan)), m_settings(std::move(settings)),
      m_trainerLaunchesGame(trainerLaunchesGame), m_notifier(notifier)
{
}

void WatchedLaunch::start()
{
    if (!m_trainerLaunchesGame) {
        qint64 pid = 0;
        const Result<void> started = startOne(m_plan.game, pid);
        if (!started.ok()) {
            printError(SFile::launchMessage(
                {SFile::LaunchResult::GameFailed, m_plan.game.program, started.failure()}));
            finish(ExitCode::StartFailed);
            return;
        }
        // Started by nothing in between, the process is the game; through
        // Wine or a launcher it is not, and the game is looked for instead.
        if (m_plan.game.helper.isEmpty())
            m_game = ProcessWatch::processRef(pid);
    }

    // A trainer that starts the game cannot wait for it.
    if (m_trainerLaunchesGame) {
        startTrainer();
        return;
    }
    switch (m_settings.trainerStart) {
    case Runner::TrainerStart::WithGame:
        startTrainer();
        break;
    case Runner::TrainerStart::AfterDelay:
        // Precise: a coarse timer may fire up to 5 % early.
        QTimer::singleShot(std::chrono::seconds(m_settings.delaySeconds), Qt::PreciseTimer, this,
                           &WatchedLaunch::startTrainer);
        break;
    case Runner::TrainerStart::WhenRunning:
        m_notifier.show(Notifier::waitingText(m_plan.gameName));
        findGame(true);
        break;
    }
}

void WatchedLaunch::findGame(bool thenStartTrainer)
{
    const ProcessWatch::Target target{m_plan.gameProgram, m_plan.gamePrefix};
    auto *waiter = new ProcessWatch::Waiter(target, std::chrono::seconds(m_settings.waitLimitSeconds),
                                            this);
    connect(waiter, &ProcessWatch::Waiter::appeared, this,
            [this, waiter, thenStartTrainer](const ProcessWatch::ProcessRef &process) {
                waiter->deleteLater();
                m_game = process;
                if (thenStartTrainer)
                    startTrainer();
                else
                    watchGame();
            });
    connect(waiter, &ProcessWatch::Waiter::timedOut, this, [this, waiter, thenStartTrainer] {
        waiter->deleteLater();
        if (thenStartTrainer)
            m_notifier.show(Notifier::notStartedText(m_plan.gameName, m_settings.waitLimitSeconds),
                            Notifier::Urgency::Critical);
        else
            m_notifier.show(Notifier::notSeenText(m_plan.gameName, m_settings.waitLimitSeconds),
                            Notifier::Urgency::Critical);
        finish(ExitCode::GameNotSeen);
    });
    waiter->start();
}

void WatchedLaunch::startTrainer()
{
    qint64 pid = 0;
    const Result<void> started = startOne(m_plan.trainer, pid);
    if (!started.ok()) {
        printError(SFile::launchMessage(
            {SFile::LaunchResult::TrainerFailed, m_plan.trainer.program, started.failure()}));
        finish(ExitCode::StartFailed);
        return;
    }
    // Taken at once, while the trainer surely runs: its session, which
    // holds what it starts through Wine, stays known after it has gone.
    m_trainer = ProcessWatch::processRef(pid);
    m_notifier.show(Notifier::trainerStartedText());
    afterTrainer();
}

void WatchedLaunch::afterTrainer()
{
    if (!m_settings.closeTrainerWithGame) {
        finish(ExitCode::Started);
        return;
    }
    if (m_game.isValid())
        watchGame();
    else if (!m_plan.gameProgram.isEmpty())
        findGame(false);
    else
        finish(ExitCode::Started); // no game to watch: the trainer starts it from elsewhere
}

void WatchedLaunch::watchGame()
{
    auto *watcher = new ProcessWatch::ExitWatcher(m_game, this);
    connect(watcher, &ProcessWatch::ExitWatcher::ended, this, [this, watcher] {
        watcher->deleteLater();
        closeTrainer();
    });
    watcher->start();
}

void WatchedLaunch::closeTrainer()
{
    // The default grace (five seconds) lets a trainer that handles the
    // request save its settings and Wine take a Windows program down, and
    // still frees the prefix soon enough for the next start of the game.
    const ProcessWatch::EndResult ended = m_trainer.isValid() ? ProcessWatch::endTree(m_trainer)
                                                              : ProcessWatch::EndResult();
    if (!ended.ok()) {
        QStringList pids;
        for (qint64 pid : ended.remaining)
            pids << QString::number(pid);
        printError(QCoreApplication::translate("LaunchCommand",
                                               "Some of the trainer's processes could not be "
                                               "ended: %1")
                       .arg(pids.join(QLatin1String(", "))));
    }
    m_notifier.show(Notifier::trainerClosedText(m_plan.gameName));
    finish(ExitCode::Started);
}

void WatchedLaunch::finish(int exitCode)
{
    if (m_finished)
        return;
    m_finished = true;
    emit finished(exitCode);
}
