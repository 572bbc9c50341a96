// vholt-launch: launches a saved VarnFile as the window's Launch does,
// without the window, for desktop shortcuts, Steam's non-Steam games and
// launches that must wait for the game.

#include "Product.h"
#include "app/Notifier.h"
#include "app/VHoltMod.h"
#include "document/SFile.h"
#include "launch/ExitCode.h"
#include "launch/LaunchCommand.h"
#include "launch/WatchedLaunch.h"
#include "platform/Console.h"
#include "platform/DiskFile.h"
#include "platform/Process.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QStringList>
#include <csignal>
#include <cstdio>
#include <optional>
#include <unistd.h>

namespace {

using Console::printLine;

int exitCodeOf(SFile::OpenResult result)
{
    switch (result) {
    case SFile::OpenResult::Ok:
        return ExitCode::Started;
    case SFile::OpenResult::NoSuchFile:
        return ExitCode::NoSuchFile;
    case SFile::OpenResult::NewerVersion:
    case SFile::OpenResult::OlderVersion:
    case SFile::OpenResult::UnreadableVersion:
        return ExitCode::Version;
    case SFile::OpenResult::UnreadableFile:
        return ExitCode::Unreadable;
    }
    return ExitCode::Unreadable;
}

int exitCodeOf(SFile::LaunchResult result)
{
    switch (result) {
    case SFile::LaunchResult::Ok:
        return ExitCode::Started;
    case SFile::LaunchResult::NoTrainer:
    case SFile::LaunchResult::NoGame:
        return ExitCode::PathMissing;
    case SFile::LaunchResult::Refused:
        return ExitCode::Refused;
    case SFile::LaunchResult::GameFailed:
    case SFile::LaunchResult::TrainerFailed:
    // Neither can happen to a file just read, but nothing was started.
    case SFile::LaunchResult::NotSaved:
    case SFile::LaunchResult::Busy:
        break;
    }
    return ExitCode::StartFailed;
}

QString trainerTiming(const Runner::Settings &settings, const Runner::Plan &plan,
                      bool trainerLaunchesGame)
{
    QString timing;
    if (trainerLaunchesGame) {
        timing = LaunchCommand::tr("started first");
    } else {
        switch (plan.trainerStart) {
        case Runner::TrainerStart::WithGame:
        case Runner::TrainerStart::Automatic: // resolved by the plan; never here
            timing = LaunchCommand::tr("right after the game");
            break;
        case Runner::TrainerStart::AfterDelay:
            timing = LaunchCommand::tr("%1 s after the game").arg(settings.delaySeconds);
            break;
        case Runner::TrainerStart::WhenRunning:
            timing = LaunchCommand::tr("once %1 is running (at most %2 s)")
                         .arg(plan.gameName, QString::number(settings.waitLimitSeconds));
            break;
        }
    }
    if (settings.closeTrainerWithGame)
        timing = LaunchCommand::tr("%1; closed when the game exits").arg(timing);
    return timing;
}

// What a launch would start, as comments (the runners' texts) and shell
// lines that can be copied and run.
void printPlan(const Runner::Plan &plan, const Runner::Settings &settings, bool trainerLaunchesGame)
{
    if (trainerLaunchesGame) {
        printLine(stdout, QString(QLatin1String("# ") + LaunchCommand::tr("game: %1").arg(plan.gameText)));
    } else {
        printLine(stdout, QString(QLatin1String("# ")
                                + LaunchCommand::tr("game: %1; from %2").arg(plan.gameText, plan.game.folder)));
        printLine(stdout, plan.game.shellLine());
    }
    printLine(stdout, QString(QLatin1String("# ")
                            + LaunchCommand::tr("trainer: %1; from %2; %3")
                                  .arg(plan.trainerText, plan.trainer.folder,
                                       trainerTiming(settings, plan, trainerLaunchesGame))));
    printLine(stdout, plan.trainer.shellLine());
}

// Standard error may be a pipe nobody reads any more (a desktop or gio
// that started the command and left): its texts are then lost, and the
// launch goes on. Caught rather than ignored, so that the programs it
// starts get the signal back as usual. Standard error may also go to a
// file under a size limit: a line too many must fail to be written, not
// end a launch half-way.
void surviveLostOutput()
{
    struct sigaction lost = {};
    lost.sa_handler = [](int) {};
    ::sigaction(SIGPIPE, &lost, nullptr);
    DiskFile::surviveFileSizeLimit();
}

// What the command line asks for: the VarnFile to launch, as an absolute
// path, and whether only to print what would start.
struct Request {
    QString fileName;
    bool dryRun = false;
};

// Reads the command line. Help, the version and the notification helper
// end the program here; a command line it cannot take is told on standard
// error and gives nothing.
std::optional<Request> readCommandLine()
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        LaunchCommand::tr("Starts the game and the trainer of a saved VarnFile as %1's Launch does.")
            .arg(Product::displayName()));
    // Not Qt's help option: it also offers --help-all, for Qt options a
    // command without a window does not have.
    const QCommandLineOption helpOption({QStringLiteral("h"), QStringLiteral("help")},
                                        LaunchCommand::tr("Print these options and exit."));
    parser.addOption(helpOption);
    const QCommandLineOption versionOption = parser.addVersionOption();
    const QCommandLineOption dryRun(QStringLiteral("dry-run"),
                                    LaunchCommand::tr("Start nothing; print, for each program, how it "
                                                      "would start and the command that would run."));
    parser.addOption(dryRun);
    // The command's own helper that delivers its notifications; see Notifier.
    QCommandLineOption notificationHelper(QLatin1String(Notifier::helperOption), QString());
    notificationHelper.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOption(notificationHelper);
    parser.addPositionalArgument(QStringLiteral("FILE.vhf"), LaunchCommand::tr("The VarnFile to launch."));

    if (!parser.parse(QCoreApplication::arguments())) {
        printLine(stderr, QString(QLatin1String("vholt-launch: ") + parser.errorText()));
        printLine(stderr, LaunchCommand::tr("Try \"vholt-launch --help\"."));
        return std::nullopt;
    }
    if (parser.isSet(helpOption))
        parser.showHelp(0);
    if (parser.isSet(versionOption))
        parser.showVersion();
    if (parser.isSet(notificationHelper))
        Notifier::serve(STDIN_FILENO);
    const QStringList files = parser.positionalArguments();
    if (files.size() != 1) {
        printLine(stderr, QString(QLatin1String("vholt-launch: ")
                                + (files.isEmpty() ? LaunchCommand::tr("no VarnFile given")
                                                   : LaunchCommand::tr("one VarnFile at a time"))));
        printLine(stderr, LaunchCommand::tr("Try \"vholt-launch --help\"."));
        return std::nullopt;
    }
    return Request{QFileInfo(files.constFirst()).absoluteFilePath(), parser.isSet(dryRun)};
}

// Opens the VarnFile and checks it as the window's Launch does, then
// prints what would start, starts it as the window would, or watches the
// game for a trainer that waits for it. The command's exit code.
int launch(const Request &request)
{
    // A launch from a desktop shortcut or from Steam has no terminal to
    // read: its progress and what stops it are shown as notifications too,
    // where a service runs. A dry run is read where it was typed.
    Notifier notifier(request.dryRun ? Notifier::Output::StandardError : Notifier::Output::Both,
                      QCoreApplication::applicationFilePath());
    const auto fail = [&notifier](const QString &message) {
        notifier.stop(message);
        notifier.finish(Notifier::exitWait);
    };

    const SFile::Opened opened = SFile::openFile(request.fileName);
    if (opened.result != SFile::OpenResult::Ok) {
        fail(SFile::openMessage(opened, request.fileName));
        return exitCodeOf(opened.result);
    }
    // Read from disk just now: saved and unchanged, as a launch requires.
    SFile::setFileName(request.fileName);

    const Runner::Settings settings = SFile::getLaunchSettings();
    const bool trainerLaunchesGame = SFile::getTrainerLaunchesGame();
    Runner::Plan plan;
    const SFile::Launched checked = SFile::checkLaunch(plan);
    if (checked.result != SFile::LaunchResult::Ok) {
        fail(SFile::launchMessage(checked));
        return exitCodeOf(checked.result);
    }
    if (request.dryRun) {
        printPlan(plan, settings, trainerLaunchesGame);
        return ExitCode::Started;
    }

    notifier.show(Notifier::startingText(plan, trainerLaunchesGame));
    if (!settings.needsWatch(plan.trainerStart)) {
        // The window's own launch, start for start.
        const SFile::Launched launched = SFile::launchFile();
        if (launched.result != SFile::LaunchResult::Ok)
            fail(SFile::launchMessage(launched));
        notifier.finish(Notifier::exitWait);
        return exitCodeOf(launched.result);
    }

    WatchedLaunch watched(plan, settings, trainerLaunchesGame, notifier);
    QObject::connect(&watched, &WatchedLaunch::finished, QCoreApplication::instance(),
                     &QCoreApplication::exit, Qt::QueuedConnection);
    watched.start();
    const int exitCode = QCoreApplication::exec();
    notifier.finish(Notifier::exitWait);
    return exitCode;
}

} // namespace

int main(int argc, char *argv[])
{
    surviveLostOutput();

    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QLatin1String(Product::launchCommandName));
    QCoreApplication::setApplicationVersion(VHoltMod::versionText());
    // The window's translations, installed beside it, for the texts the two
    // share; Qt's own for the command line's help.
    VHoltMod::loadTranslations();

    const std::optional<Request> request = readCommandLine();
    if (!request)
        return ExitCode::Usage;
    return launch(*request);
}
