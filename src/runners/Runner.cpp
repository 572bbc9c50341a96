#include "runners/Runner.h"
#include "runners/RunnerTexts.h"

#include "runners/Environment.h"
#include "runners/Heroic.h"
#include "runners/Lutris.h"
#include "runners/Steam.h"
#include "runners/WindowsStart.h"

#include <QCoreApplication>
#include <QDir>

namespace Runner {

namespace {

using Process::absoluteOf;
using Process::folderOf;

QString baseNameOf(const QString &path)
{
    QString name = path.mid(path.lastIndexOf(u'/') + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot > 0)
        name.truncate(dot);
    return name;
}

// What the game's launcher knows of it. At most one of the three is set.
struct Found {
    std::optional<Steam::Game> steam;
    std::optional<Lutris::Game> lutris;
    std::optional<Heroic::Game> heroic;
    std::optional<Heroic::Unreadable> heroicUnreadable; // a Heroic file that could have decided
};

Found findLauncher(const QString &path, const QString &home)
{
    Found found;
    if (path.isEmpty())
        return found;
    if ((found.steam = Steam::findGame(path, home)))
        return found;
    if ((found.lutris = Lutris::findGame(path, home)))
        return found;
    found.heroic = Heroic::findGame(path, home, &found.heroicUnreadable);
    return found;
}

Start base(const QString &program, const QString &switchText)
{
    Start start;
    start.program = program;
    start.folder = folderOf(program);
    start.switchText = switchText;
    return start;
}

// Why a Lutris game cannot be planned, when it cannot.
Result<void> lutrisRefusal(const Lutris::Game &game, const QString &name)
{
    if (!game.unreadableFile.isEmpty())
        return Failure{-1, Texts::tr("Lutris' file %1 cannot be read (%2), so how Lutris runs \"%3\" is not known. "
                                     "Make the file readable, then launch again.")
            .arg(game.unreadableFile, game.unreadableReason, name)};
    if (game.wine && game.newestGeProton && game.protonFolder.isEmpty() && game.wineProgram.isEmpty())
        return Failure{-1, Texts::tr("Lutris runs \"%1\" with the newest GE-Proton, which umu fetches when the game "
                                     "first starts and which is not there yet. Start \"%1\" once from Lutris, then "
                                     "launch again.")
            .arg(name)};
    return {};
}

// Whether a Steam game runs under Proton at all; one whose files cannot be
// read is not known to run otherwise.
bool usesProton(const Steam::Game &game)
{
    return game.usesProton || game.unreadable;
}

// The environment Windows programs of this launch run in, when the game's
// launcher (or the user) fixes one; nullopt: each program by its own path.
std::optional<Environment> sharedEnvironment(const Request &request, const Found &found,
                                             const QString &home)
{
    const Choice &game = request.settings.game;
    if (game.method == Method::Wine || game.method == Method::Proton)
        return chosenEnvironment(game, home);
    if (found.steam && usesProton(*found.steam))
        return steamEnvironment(*found.steam);
    if (found.lutris && found.lutris->wine)
        return lutrisEnvironment(*found.lutris);
    if (found.heroic)
        return heroicEnvironment(*found.heroic);
    return std::nullopt;
}

struct Side {
    Start start;
    QString text;
    std::optional<Failure> refusal; // why it cannot start, as the user is told

    void refuseFor(const Result<void> &result)
    {
        if (!result.ok())
            refusal = result.failure();
    }
};

// One program started by its own path alone: Wine with the prefix its path
// lies in, or directly.
Side byOwnPath(const QString &program, const QString &switchText, const QString &prefixFromGame)
{
    Side side;
    side.start = Process::prepareProgram(program, switchText);
    if (side.start.helper.isEmpty() && !side.start.error) {
        side.text = Texts::tr("started directly");
        return side;
    }
    if (side.start.error) {
        side.refusal = *side.start.error;
        return side;
    }
    if (side.start.winePrefix.isEmpty() && !prefixFromGame.isEmpty())
        side.start.winePrefix = prefixFromGame;
    Environment env;
    env.prefix = side.start.winePrefix;
    side.text = describeEnvironment(env);
    side.refuseFor(widthRefusal(side.start.program, side.start.helper));
    return side;
}

Side inEnvironment(const QString &program, const QString &switchText, const Environment &env,
                   const QString &owner, Role role)
{
    Side side;
    side.start = base(program, switchText);
    side.refuseFor(applyEnvironment(side.start, env, owner, role));
    side.text = describeEnvironment(env);
    return side;
}

Side chosenSide(const Choice &choice, const QString &program, const QString &switchText,
                const QString &owner, const QString &home, Role role)
{
    if (choice.method == Method::Direct) {
        Side side;
        side.start = base(program, switchText);
        side.text = Texts::tr("started directly");
        return side;
    }
    return inEnvironment(program, switchText, chosenEnvironment(choice, home), owner, role);
}

// Steam started with `arguments` in place of the program.
bool steamStarts(Side &side, const Steam::Installation &steam, const QStringList &arguments,
                 const QString &name)
{
    const QStringList command = Steam::command(steam);
    if (command.isEmpty()) {
        const char *const program = steam.package == Steam::Package::Flatpak ? "flatpak"
                                    : steam.package == Steam::Package::Snap  ? "snap"
                                                                             : "steam";
        side.refusal = Failure{-1, Texts::tr("\"%1\" is a Steam game, but Steam cannot be started "
                                             "from here (no \"%2\" on the PATH). Install Steam, "
                                             "then launch again.")
                                       .arg(name, QLatin1String(program))};
        return false;
    }
    side.start.helper = command.constFirst();
    side.start.helperArguments = command.mid(1) + arguments;
    side.start.passProgram = false;
    return true;
}

Side throughSteam(const Steam::Installation &steam, const QString &appId, const QString &program,
                  const QString &switchText, const QString &name)
{
    Side side;
    side.start = base(program, switchText);
    side.text = Texts::tr("Steam game \"%1\" (app %2): started by Steam").arg(name, appId);
    steamStarts(side, steam, {QStringLiteral("-applaunch"), appId}, name);
    return side;
}

// The game's start when Steam knows it: by its app id, or a non-Steam game
// by its game id (steam://rungameid/, as Steam's own shortcuts start one).
// Steam passes a non-Steam game no switch: with one, it starts as Steam
// would start it, in its prefix with its build.
Side steamGameSide(const Steam::Game &game, const QString &program, const QString &switchText,
                   const QString &name, const std::optional<Environment> &shared)
{
    if (game.unreadable) {
        Side side;
        side.start = base(program, switchText);
        side.refusal = Failure{-1, steamUnreadable(*game.unreadable, name)};
        return side;
    }
    if (game.gameId.isEmpty())
        return throughSteam(game.steam, game.appId, program, switchText, name);
    if (!switchText.isEmpty())
        return shared ? inEnvironment(program, switchText, *shared, name, Role::Game)
                      : byOwnPath(program, switchText, QString());
    Side side;
    side.start = base(program, QString());
    side.text = Texts::tr("Non-Steam game \"%1\" added to Steam: started by Steam").arg(name);
    steamStarts(side, game.steam, {QString(QLatin1String("steam://rungameid/") + game.gameId)}, name);
    return side;
}

// What both sides of a launch start from: the paths, the game's launcher
// and the environment it fixes.
struct Launch {
    const Request &request;
    QString home;
    QString gamePath;
    QString trainerPath;
    Found found;
    QString name; // the game's, as its launcher knows it, else its file's
    std::optional<Environment> shared;
};

Launch launchOf(const Request &request)
{
    Launch launch{request, request.home.isEmpty() ? QDir::homePath() : request.home,
                  absoluteOf(request.gamePath), absoluteOf(request.trainerPath), Found(), QString(),
                  std::nullopt};
    // A trainer belongs to its game: its launcher is found from the game's
    // path, and from the trainer's own only when there is no game.
    const QString &owner = launch.gamePath.isEmpty() ? launch.trainerPath : launch.gamePath;
    Found &found = launch.found;
    found = findLauncher(owner, launch.home);
    if (request.settings.game.method == Method::Steam) {
        found = Found();
        found.steam = Steam::findApp(request.settings.game.appId, launch.home, launch.gamePath);
    }
    if (found.steam)
        launch.name = found.steam->name;
    else if (found.lutris)
        launch.name = found.lutris->name;
    else if (found.heroic)
        launch.name = found.heroic->title;
    if (launch.name.isEmpty())
        launch.name = baseNameOf(owner);
    launch.shared = sharedEnvironment(request, found, launch.home);
    return launch;
}

// The game's start left on Automatic: by the launcher that knows it, in the
// environment that launcher fixes, or by its own path.
Side automaticGameSide(const Launch &launch, Launcher &launcher)
{
    const Found &found = launch.found;
    const QString &gamePath = launch.gamePath;
    const QString &gameSwitch = launch.request.gameSwitch;
    if (found.steam) {
        Side game = steamGameSide(*found.steam, gamePath, gameSwitch, launch.name, launch.shared);
        if (!game.start.passProgram) // asked of Steam, not started in its prefix
            launcher = Launcher::Steam;
        return game;
    }
    if ((found.lutris || found.heroic) && gameSwitch.isEmpty()) {
        const QStringList command = found.lutris ? Lutris::launchCommand(*found.lutris)
                                                 : Heroic::launchCommand(*found.heroic);
        if (command.isEmpty())
            return launch.shared ? inEnvironment(gamePath, gameSwitch, *launch.shared, launch.name, Role::Game)
                                 : byOwnPath(gamePath, gameSwitch, QString());
        Side game;
        game.start = base(gamePath, gameSwitch);
        game.start.helper = command.constFirst();
        game.start.helperArguments = command.mid(1);
        game.start.passProgram = false;
        game.text = found.lutris ? Texts::tr("Lutris game \"%1\": started by Lutris").arg(launch.name)
                                 : Texts::tr("Heroic game \"%1\": started by Heroic").arg(launch.name);
        launcher = found.lutris ? Launcher::Lutris : Launcher::Heroic;
        return game;
    }
    // A launcher's game with a switch: the launchers cannot pass one on, so
    // it starts as they would start it, with it.
    if (launch.shared && Process::isWindowsExecutable(gamePath))
        return inEnvironment(gamePath, gameSwitch, *launch.shared, launch.name, Role::Game);
    return byOwnPath(gamePath, gameSwitch, QString());
}

// The game's start when the user asked Steam for it by its app id.
Side steamAppSide(const Launch &launch)
{
    const std::optional<Steam::Game> &found = launch.found.steam;
    const QString &appId = launch.request.settings.game.appId;
    Steam::Installation steam;
    if (found) {
        steam = found->steam;
    } else {
        const QList<Steam::Installation> all = Steam::installations(launch.home);
        if (!all.isEmpty())
            steam = all.constFirst();
    }
    Side game = throughSteam(steam, appId, launch.gamePath, launch.request.gameSwitch, launch.name);
    if (found && found->unreadable)
        game.refusal = Failure{-1, steamUnreadable(*found->unreadable, launch.name)};
    if (!found && steam.root.isEmpty())
        game.refusal = Failure{-1, Texts::tr("Steam is not installed, so it cannot start app %1. "
                                             "Install Steam, or choose another way under Launch "
                                             "Settings.")
                                       .arg(appId)};
    return game;
}

// The game's side of the plan; `launcher` set when a launcher starts it.
Side gameSide(const Launch &launch, Launcher &launcher)
{
    const Choice &choice = launch.request.settings.game;
    switch (choice.method) {
    case Method::Automatic:
        return automaticGameSide(launch, launcher);
    case Method::Steam:
        launcher = Launcher::Steam;
        return steamAppSide(launch);
    default:
        return chosenSide(choice, launch.gamePath, launch.request.gameSwitch, launch.name, launch.home,
                          Role::Game);
    }
}

// The trainer's side of the plan: as chosen, in the environment the game's
// launcher fixes, or by its own path in the game's plain prefix.
Side trainerSide(const Launch &launch)
{
    const Choice &choice = launch.request.settings.trainer;
    const QString &trainerPath = launch.trainerPath;
    const QString &trainerSwitch = launch.request.trainerSwitch;
    if (choice.method != Method::Automatic && choice.method != Method::Steam)
        return chosenSide(choice, trainerPath, trainerSwitch, launch.name, launch.home, Role::Trainer);
    const std::optional<Environment> &shared = launch.shared;
    if (shared && Process::isWindowsExecutable(trainerPath)) {
        Side trainer = inEnvironment(trainerPath, trainerSwitch, *shared, launch.name, Role::Trainer);
        if (shared->kind == Environment::SteamProton && !shared->prefix.isEmpty()
            && launch.found.steam && shared->prefix == launch.found.steam->prefix)
            trainer.text = Texts::tr("in the game's prefix %1 with %2")
                               .arg(shared->prefix, shared->buildName.isEmpty()
                                                        ? shared->proton
                                                        : shared->buildName);
        return trainer;
    }
    // A plain prefix: the game's, when the game lies in one.
    const Start gameAlone = launch.gamePath.isEmpty()
                                ? Start()
                                : Process::prepareProgram(launch.gamePath, QString());
    return byOwnPath(trainerPath, trainerSwitch, gameAlone.winePrefix);
}

// What refuses the launch before either side is looked at: a Lutris game
// whose start is not known, or a Heroic file that could have decided it.
Result<void> launcherRefusal(const Launch &launch)
{
    const Request &request = launch.request;
    const Choice &gameChoice = request.settings.game;
    const Choice &trainerChoice = request.settings.trainer;
    const Found &found = launch.found;
    // Unless both starts are chosen by hand, what the launcher knows decides.
    const bool launcherDecides =
        gameChoice.method == Method::Automatic
        || (gameChoice.method == Method::Direct && trainerChoice.method == Method::Automatic);
    if (found.heroicUnreadable && launcherDecides)
        return Failure{-1, Texts::tr("Heroic's file %1 cannot be read (%2), so it is not known how \"%3\" "
                                     "starts. Make it readable (for example with chmod u+r), then launch again.")
            .arg(found.heroicUnreadable->file, found.heroicUnreadable->reason, launch.name)};
    // Lutris' game decides a start left on Automatic: the game's own, or
    // the trainer's when the game names no Wine or Proton of its own.
    const bool lutrisDecides =
        found.lutris
        && ((gameChoice.method == Method::Automatic && !request.trainerLaunchesGame)
            || (gameChoice.method != Method::Wine && gameChoice.method != Method::Proton
                && trainerChoice.method == Method::Automatic));
    if (!lutrisDecides)
        return {};
    return lutrisRefusal(*found.lutris, launch.name);
}

} // namespace


QString methodKey(Method method)
{
    switch (method) {
    case Method::Automatic:
        return QStringLiteral("Automatic");
    case Method::Direct:
        return QStringLiteral("Direct");
    case Method::Wine:
        return QStringLiteral("Wine");
    case Method::Proton:
        return QStringLiteral("Proton");
    case Method::Steam:
        return QStringLiteral("Steam");
    }
    return QStringLiteral("Automatic");
}

Method methodFromKey(const QString &key)
{
    for (Method m : {Method::Direct, Method::Wine, Method::Proton, Method::Steam})
        if (key.compare(methodKey(m), Qt::CaseInsensitive) == 0)
            return m;
    return Method::Automatic;
}

Plan plan(const Request &request)
{
    const Launch launch = launchOf(request);
    Plan plan;
    plan.gameProgram = launch.gamePath;
    plan.gameName = launch.name;

    QStringList refusals;
    if (!request.trainerLaunchesGame) {
        const Side game = gameSide(launch, plan.launcher);
        plan.game = game.start;
        plan.gameText = game.text;
        plan.gamePrefix = game.start.winePrefix;
        if (plan.gamePrefix.isEmpty() && launch.shared)
            plan.gamePrefix = launch.shared->prefix;
        if (game.refusal)
            refusals << game.refusal->reason;
    } else {
        plan.gameText = Texts::tr("started by the trainer");
    }

    const Side trainer = trainerSide(launch);
    plan.trainer = trainer.start;
    plan.trainerText = trainer.text;
    if (trainer.refusal && !refusals.contains(trainer.refusal->reason))
        refusals << trainer.refusal->reason;

    // umu runs each program in a container of its own, and a trainer in
    // one cannot open the game's process in another
    // (github.com/Open-Wine-Components/umu-launcher/issues/283 and /543).
    // umu 1.4.0 and later, given UMU_CONTAINER_NSENTER=1,
    // start the trainer inside the game's container, which offers a way in
    // only when the game was started with it too (1.4.1 on); older ones
    // ignore it (umu/umu_run.py, build_command).
    if (!request.trainerLaunchesGame && throughUmu(plan.game) && throughUmu(plan.trainer)
        && plan.game.helper == plan.trainer.helper) {
        for (Start *start : {&plan.game, &plan.trainer})
            start->environment.append({QStringLiteral("UMU_CONTAINER_NSENTER"), QStringLiteral("1")});
    }

    // Without knowing how the launcher runs its game, what else is missing
    // for the plan made without it is no news.
    if (const Result<void> launcher = launcherRefusal(launch); !launcher.ok())
        refusals = QStringList{launcher.failure().reason};
    plan.trainerStart = request.settings.startFor(plan.launcher);
    if (!refusals.isEmpty())
        plan.refusal = Failure{-1, refusals.join(u'\n')};
    return plan;
}

} // namespace Runner
