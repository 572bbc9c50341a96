#include "launch/WatchedLaunch.h"

#include "app/Notifier.h"
#include "document/SFile.h"
#include "launch/ExitCode.h"
#include "launch/LaunchCommand.h"
#include "platform/Process.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTimer>
#include <QUuid>
#include <chrono>

namespace {

// Starts one program from its own folder, as the window's launch does.
Result<void> startOne(const Process::Prepared &program, qint64 &pid)
{
    Process::changeToProgramFolder(program);
    return Process::startProgram(program, &pid);
}

// The variable that marks what one launch started, one value per program.
ProcessWatch::Mark markFor(const QString &launch, const char *program)
{
    return {QStringLiteral("VHOLT_LAUNCH"), launch + QLatin1Char('/') + QLatin1String(program)};
}

Process::Prepared marked(Process::Prepared start, const ProcessWatch::Mark &mark)
{
    start.environment.append({mark.name, mark.value});
    return start;
}

} // namespace

WatchedLaunch::WatchedLaunch(Runner::Plan plan, Runner::Settings settings, bool trainerLaunchesGame,
                             Notifier &notifier, QObject *parent)
    : QObject(parent), m_plan(std::move(plan)), m_settings(std::move(settings)),
      m_trainerLaunchesGame(trainerLaunchesGame), m_notifier(notifier)
{
    const QString launch = QUuid::createUuid().toString(QUuid::WithoutBraces);
    m_target = {m_plan.gameProgram, m_plan.gamePrefix, {}, {}};
    // A launcher's processes are the launcher's: its game is found by its
    // program. What the launch starts itself is the game whatever it runs.
    if (m_plan.launcher == Runner::Launcher::None && !m_trainerLaunchesGame)
        m_target.mark = markFor(launch, "game");
    m_trainerMark = markFor(launch, "trainer");
}

void WatchedLaunch::start()
{
    if (!m_trainerLaunchesGame) {
        qint64 pid = 0;
        const Result<void> started = startOne(marked(m_plan.game, m_target.mark), pid);
        if (!started.ok()) {
            stop(ExitCode::StartFailed, SFile::launchMessage({SFile::LaunchResult::GameFailed,
                                                              m_plan.game.program, started.failure()}));
            return;
        }
        if (!m_target.mark.isEmpty()) {
            m_target.started = ProcessWatch::processRef(pid);
            m_game = m_target.started;
        }
    }

    // A trainer that starts the game cannot wait for it.
    if (m_trainerLaunchesGame) {
        startTrainer();
        return;
    }
    switch (m_plan.trainerStart) {
    case Runner::TrainerStart::WithGame:
    case Runner::TrainerStart::Automatic: // resolved by the plan; never here
        startTrainer();
        break;
    case Runner::TrainerStart::AfterDelay:
        // Precise: a coarse timer may fire up to 5 % early.
        QTimer::singleShot(std::chrono::seconds(m_settings.delaySeconds), Qt::PreciseTimer, this,
                           &WatchedLaunch::startTrainer);
        break;
    case Runner::TrainerStart::WhenRunning:
        findGame(true);
        break;
    }
}

void WatchedLaunch::findGame(bool thenStartTrainer)
{
    auto *waiter = new ProcessWatch::Waiter(m_target, std::chrono::seconds(m_settings.waitLimitSeconds), this);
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
        stop(ExitCode::GameNotSeen,
             thenStartTrainer ? Notifier::notStartedText(m_plan.gameName, m_settings.waitLimitSeconds)
                              : Notifier::notSeenText(m_plan.gameName, m_settings.waitLimitSeconds));
    });
    waiter->start();
}

void WatchedLaunch::startTrainer()
{
    qint64 pid = 0;
    const Result<void> started = startOne(marked(m_plan.trainer, m_trainerMark), pid);
    if (!started.ok()) {
        stop(ExitCode::StartFailed, SFile::launchMessage({SFile::LaunchResult::TrainerFailed,
                                                          m_plan.trainer.program, started.failure()}));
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
    else if (!m_plan.gameProgram.isEmpty() || m_target.started.isValid())
        findGame(false);
    else
        finish(ExitCode::Started); // no game to watch: the trainer starts it from elsewhere
}

void WatchedLaunch::watchGame()
{
    auto *watcher = new ProcessWatch::ExitWatcher(m_game, this);
    connect(watcher, &ProcessWatch::ExitWatcher::ended, this, [this, watcher] {
        watcher->deleteLater();
        gameEnded();
    });
    watcher->start();
}

void WatchedLaunch::gameEnded()
{
    // The process seen first may only have started the game (a launcher of
    // its own, a wrapper): the game has ended when none of it is left.
    const QList<ProcessWatch::ProcessRef> left = ProcessWatch::findProcesses(m_target);
    if (left.isEmpty()) {
        closeTrainer();
        return;
    }
    m_game = left.constFirst();
    watchGame();
}

void WatchedLaunch::closeTrainer()
{
    // The default grace (five seconds) lets a trainer that handles the
    // request save its settings and Wine take a Windows program down, and
    // still frees the prefix soon enough for the next start of the game.
    const ProcessWatch::EndResult ended = m_trainer.isValid()
                                              ? ProcessWatch::endTree(m_trainer, ProcessWatch::defaultGrace,
                                                                      m_trainerMark)
                                              : ProcessWatch::EndResult();
    if (!ended.ok()) {
        QStringList pids;
        for (qint64 pid : ended.remaining)
            pids << QString::number(pid);
        m_notifier.stop(LaunchCommand::tr("Some of the trainer's processes could not be "
                                          "ended: %1")
                            .arg(pids.join(QLatin1String(", "))));
    } else {
        m_notifier.show(Notifier::trainerClosedText(m_plan.gameName));
    }
    finish(ExitCode::Started);
}

void WatchedLaunch::stop(int exitCode, const QString &message)
{
    m_notifier.stop(message);
    finish(exitCode);
}

void WatchedLaunch::finish(int exitCode)
{
    if (m_finished)
        return;
    m_finished = true;
    emit finished(exitCode);
}
