#include "document/SFile.h"
#include "document/SFileTexts.h"

#include "Product.h"
#include "platform/Process.h"
#include "platform/SpecialFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

// The launch of the document's game and trainer: the checks before it, the
// starts themselves or the hand-over to the launch command, and what the
// user is told when it does not happen.
namespace SFile {

namespace {

// The launch lets pending events run between its starts; a second click
// delivered there must not start a second pair.
bool g_launching = false;

// Runs one program and lets the events queued meanwhile through, as the
// window expects after each start.
Result<void> startOne(const Process::Prepared &program, qint64 *pid = nullptr)
{
    Process::changeToProgramFolder(program);
    Result<void> started = Process::startProgram(program, pid);
    if (started.ok())
        QCoreApplication::processEvents();
    return started;
}

} // namespace

Launched checkLaunch(Runner::Plan &plan)
{
    if (isUntitled() || getFileFlag())
        return {LaunchResult::NotSaved, {}, {}};
    if (!SpecialFolder::fileExists(getTrainerPath()))
        return {LaunchResult::NoTrainer, {}, {}};
    if (!getTrainerLaunchesGame() && !SpecialFolder::fileExists(getGamePath()))
        return {LaunchResult::NoGame, {}, {}};

    plan = planLaunch();
    if (plan.refusal)
        return {LaunchResult::Refused, {}, *plan.refusal};
    // What would keep a start from happening is known now: found here, it
    // stops the launch before the game starts without its trainer, and a
    // dry run ends as the launch would.
    if (!getTrainerLaunchesGame()) {
        if (Result<void> startable = Process::checkStart(plan.game); !startable.ok())
            return {LaunchResult::GameFailed, plan.game.program, startable.failure()};
    }
    if (Result<void> startable = Process::checkStart(plan.trainer); !startable.ok())
        return {LaunchResult::TrainerFailed, plan.trainer.program, startable.failure()};
    return {};
}

QString installedLaunchCommand()
{
    return QCoreApplication::applicationDirPath() + u'/' + QLatin1String(Product::launchCommandName);
}

QString launchCommand()
{
    const QString beside = installedLaunchCommand();
    const QFileInfo info(beside);
    if (info.isFile() && info.isExecutable())
        return beside;
    return Process::findExecutable(QLatin1String(Product::launchCommandName));
}

Launched launchFile(Runner::Plan *planned)
{
    if (g_launching)
        return {LaunchResult::Busy, {}, {}};

    Runner::Plan plan;
    if (Launched checked = checkLaunch(plan); checked.result != LaunchResult::Ok)
        return checked;
    if (planned)
        *planned = plan;

    // A launch that waits may wait for minutes and must outlive the window:
    // the command does it, reading the file just checked (it is saved, so
    // the file says what the window shows).
    if (getLaunchSettings().needsWatch(plan.trainerStart)) {
        const QString command = launchCommand();
        if (command.isEmpty())
            // A checkout that built only the window lacks the command as
            // much as a damaged installation does; each has its own remedy.
            //: %1 the program's folder, %2 the product.
            return {LaunchResult::Refused, {},
                    {-1, WindowTexts::tr("The launch options of this VarnFile need the launch "
                                         "command vholt-launch, which is neither in %1, beside "
                                         "the program, nor on the PATH. From a checkout, build "
                                         "it: ./scripts/run, or cmake --build build --target "
                                         "vholt-launch. For an installed copy, install %2 "
                                         "again. Or set the trainer to start right after the "
                                         "game under Launch Settings.")
                             .arg(QDir::toNativeSeparators(QCoreApplication::applicationDirPath()),
                                  Product::displayName())}};
        Process::Prepared handOver = Process::prepareProgram(command, QString());
        handOver.switchText = QFileInfo(getFileName(false)).absoluteFilePath();
        // Paths in the VarnFile that are relative were just checked against
        // this folder; the command must find the same files.
        handOver.folder = QDir::currentPath();
        Result<void> started = Process::startProgram(handOver);
        if (!started.ok())
            return {LaunchResult::GameFailed, command, started.failure()};
        return {};
    }

    g_launching = true;
    // Both were settled by the plan, against the folder their paths were
    // just checked in: the first start changes the current folder, and a
    // relative path or a search path entry such as "." would then name
    // other files. The plan also holds the switches as they were asked.
    const bool trainerLaunchesGame = getTrainerLaunchesGame();
    Launched launched;
    if (!trainerLaunchesGame) {
        Result<void> started = startOne(plan.game);
        if (!started.ok())
            launched = {LaunchResult::GameFailed, plan.game.program, started.failure()};
    }
    if (launched.result == LaunchResult::Ok) {
        Result<void> started = startOne(plan.trainer);
        if (!started.ok())
            launched = {LaunchResult::TrainerFailed, plan.trainer.program, started.failure()};
    }
    g_launching = false;
    return launched;
}

Runner::Plan planLaunch()
{
    return planLaunch(getLaunchSettings());
}

Runner::Plan planLaunch(const Runner::Settings &settings)
{
    Runner::Request request;
    request.gamePath = getGamePath();
    request.gameSwitch = getGameSwitch();
    request.trainerPath = getTrainerPath();
    request.trainerSwitch = getTrainerSwitch();
    request.trainerLaunchesGame = getTrainerLaunchesGame();
    request.settings = settings;
    return Runner::plan(request);
}

QString launchMessage(const Launched &launched)
{
    // The window's texts, shared with the command that launches without it.
    switch (launched.result) {
    case LaunchResult::NotSaved:
        return WindowTexts::tr("Please save your work before launching the VarnFile!");
    case LaunchResult::NoTrainer:
        return WindowTexts::tr("The trainer path you have doesn't exist!");
    case LaunchResult::NoGame:
        return WindowTexts::tr("The game path you have doesn't exist!");
    case LaunchResult::GameFailed:
    case LaunchResult::TrainerFailed:
        return startFailedMessage(launched.program, launched.failure);
    case LaunchResult::Refused:
        return launched.failure.reason;
    case LaunchResult::Ok:
    case LaunchResult::Busy:
        break;
    }
    return QString();
}

QString startFailedMessage(const QString &program, const Failure &failure)
{
    //: %1 the program's path, %2 why it could not be started.
    return WindowTexts::tr("Could not start %1:\n%2")
        .arg(program, failure.reason);
}

} // namespace SFile
