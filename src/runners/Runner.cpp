#include "runners/Runner.h"

#include "runners/Heroic.h"
#include "runners/Lutris.h"
#include "runners/Steam.h"
#include "runners/WineBuild.h"
#include "platform/PEHeader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace Runner {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("Runner", text);
}

// Proton's verbs. The game starts as Steam and umu start games: the
// prefix is set up (and a program still running in it waited for) first.
// The trainer joins the prefix as it is, at once: "run" would set up the
// prefix the game is using again, and "waitforexitandrun" would wait for
// the game to end. Lutris does the same for a second program in a prefix
// (lutris/util/wine/proton.py, update_proton_env).
const char *const kStartVerb = "waitforexitandrun";
const char *const kJoinVerb = "runinprefix";
// umu refuses to start without a game id; this one asks for no game's fixes.
const char *const kUmuGameId = "umu-default";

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

bool isExecutableFile(const QString &path)
{
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}

bool isFolder(const QString &path)
{
    return !path.isEmpty() && QFileInfo(path).isDir();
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

// A prefix and the build that runs programs in it, however it was found.
struct Environment {
    enum Kind { None, Wine, Proton, SteamProton } kind = None;
    QString prefix;      // empty: the inherited one
    QString wine;        // Wine: the "wine" program; empty: from the PATH
    QString proton;      // Proton, SteamProton: the build's folder
    QString buildName;   // as the user knows the build
    // SteamProton, and Proton for a launcher that calls Proton itself
    // (Heroic): the folder that holds pfx/, and the Steam client's folder
    QString compatData;
    QString steamRoot;
    QString bundledUmu;       // Proton: the launcher's own umu, after umu-run on the PATH
    bool umuDisabled = false; // Proton: the launcher runs this game without umu
    // The prefix is a default one, taken because the launcher names none.
    enum DefaultPrefix { NotDefault, WineDefault, UmuDefault } defaultPrefix = NotDefault;
    QString blocked;     // set: why nothing may start in it
};

// Which of the two programs a start is for.
enum class Role { Game, Trainer };

const char *verbOf(Role role)
{
    return role == Role::Game ? kStartVerb : kJoinVerb;
}

Start base(const QString &program, const QString &switchText)
{
    Start start;
    start.program = program;
    start.folder = folderOf(program);
    start.switchText = switchText;
    return start;
}

QString steamUnreadable(const Steam::Unreadable &unreadable, const QString &name)
{
    return tr("Steam's %1 cannot be read (%2), so how Steam runs \"%3\" is not known. Make it "
              "readable, then launch again.")
        .arg(unreadable.path, unreadable.reason, name);
}

// Proton's own script, called as Steam calls it.
void runProtonScript(Start &start, const Environment &env, Role role)
{
    start.helper = env.proton + QLatin1String("/proton");
    start.helperArguments = {QLatin1String(verbOf(role))};
    start.environment = {{QStringLiteral("STEAM_COMPAT_DATA_PATH"), env.compatData},
                         {QStringLiteral("STEAM_COMPAT_CLIENT_INSTALL_PATH"), env.steamRoot}};
}

// A Proton build started as Steam starts it, for a program that joins the
// game's prefix while the game runs. Builds from 6.3-4 on have the verb for
// that; older ones would set the prefix up again or wait for the game, so
// their own Wine runs the program, with what their script sets for a game
// (ValveSoftware/Proton: proton, init_wine and init_session), as
// protontricks does (protontricks: src/protontricks/util.py, run_command).
std::optional<QString> runWithSteamProton(Start &start, const Environment &env, const QString &owner,
                                         Role role)
{
    const Steam::BuildTraits traits = Steam::buildTraits(env.proton);
    if (traits.unreadable)
        return tr("The Proton build \"%1\" that runs \"%2\" cannot be read: %3 (%4). Make it "
                  "readable, then launch again.")
            .arg(env.buildName.isEmpty() ? env.proton : env.buildName, owner, traits.unreadable->path,
                 traits.unreadable->reason);
    const QList<QPair<QString, QString>> steamVariables{
        {QStringLiteral("STEAM_COMPAT_DATA_PATH"), env.compatData},
        {QStringLiteral("STEAM_COMPAT_CLIENT_INSTALL_PATH"), env.steamRoot}};
    // Every build has the verb a game starts with.
    if (role == Role::Game || traits.joinVerb) {
        runProtonScript(start, env, role);
        return std::nullopt;
    }
    if (traits.wineFolder.isEmpty())
        return tr("The Proton build \"%1\" that runs \"%2\" is older than 6.3-4 and its own Wine "
                  "is not unpacked yet. Start \"%2\" once from Steam, then launch again.")
            .arg(env.buildName.isEmpty() ? env.proton : env.buildName, owner);
    const auto in = [&traits](const char *path) { return QString(traits.wineFolder + QLatin1String(path)); };
    const auto inFront = [](const char *name, const QString &front) {
        const QString inherited = qEnvironmentVariable(name);
        return inherited.isEmpty() ? front : QString(front + u':' + inherited);
    };
    start.helper = in("/bin/wine");
    start.winePrefix = env.prefix;
    start.environment = steamVariables;
    start.environment += {
        {QStringLiteral("WINEDLLPATH"), QString(in("/lib64/wine") + u':' + in("/lib/wine"))},
        {QStringLiteral("LD_LIBRARY_PATH"), inFront("LD_LIBRARY_PATH", QString(in("/lib64") + u':' + in("/lib")))},
        {QStringLiteral("PATH"), inFront("PATH", in("/bin"))},
        {QStringLiteral("WINELOADER"), in("/bin/wine")},
        {QStringLiteral("WINESERVER"), in("/bin/wineserver")}};
    if (qEnvironmentVariableIsEmpty("WINEDEBUG"))
        start.environment.append({QStringLiteral("WINEDEBUG"), QStringLiteral("-all")});
    for (const QString &variable : traits.setVariables)
        start.environment.append({variable, QStringLiteral("1")});
    return std::nullopt;
}

QString wineMissing()
{
    return tr("Wine is not installed (no \"wine\" on the PATH); it is needed to start Windows "
              "programs.");
}

// The umu that runs `env`'s build as its launcher would pick it: umu-run
// from the PATH, else the launcher's own copy; none when the launcher runs
// the game without umu.
QString umuFor(const Environment &env)
{
    if (env.umuDisabled)
        return QString();
    const QString onPath = Process::findExecutable(QStringLiteral("umu-run"));
    if (!onPath.isEmpty() || env.bundledUmu.isEmpty())
        return onPath;
    return isExecutableFile(env.bundledUmu) ? env.bundledUmu : QString();
}

// A Proton build used outside Steam: through umu when it is installed, so
// that the build's runtime is set up as its makers intend; else as the
// launcher calls Proton itself, or with the build's own Wine.
std::optional<QString> runWithProton(Start &start, const Environment &env, const QString &owner,
                                     Role role)
{
    const QString umu = umuFor(env);
    if (!umu.isEmpty()) {
        start.helper = umu;
        // umu takes the folder Proton keeps pfx/ in, as its launcher gives it.
        start.winePrefix = env.compatData.isEmpty() ? env.prefix : env.compatData;
        start.environment = {{QStringLiteral("PROTONPATH"), env.proton},
                             {QStringLiteral("GAMEID"), QLatin1String(kUmuGameId)},
                             {QStringLiteral("PROTON_VERB"), QLatin1String(verbOf(role))}};
        return std::nullopt;
    }
    if (!env.compatData.isEmpty())
        return runWithSteamProton(start, env, owner, role);
    for (const char *inside : {"/files/bin/wine", "/dist/bin/wine"}) {
        const QString wine = env.proton + QLatin1String(inside);
        if (isExecutableFile(wine)) {
            start.helper = wine;
            start.winePrefix = env.prefix;
            return std::nullopt;
        }
    }
    return tr("The Proton build \"%1\" for \"%2\" has no Wine of its own in %3, and umu-run is "
              "not installed. Install umu-run (umu-launcher), then launch again.")
        .arg(env.buildName, owner, env.proton);
}

// Whether umu runs `start` (only umu's starts name a GAMEID).
bool throughUmu(const Start &start)
{
    for (const auto &[name, value] : start.environment)
        if (name == QLatin1String("GAMEID"))
            return true;
    return false;
}

// Why `program` cannot run with the Wine program `wine`, when it is a
// 32-bit Windows program and the build runs 64-bit ones only.
std::optional<QString> widthRefusal(const QString &program, const QString &wine)
{
    if (PEHeader::readFile(program).width != PEHeader::Width::Bits32)
        return std::nullopt;
    const WineBuild::Capability build = WineBuild::capabilityOf(wine);
    if (build.widths != WineBuild::Widths::Only64Bit)
        return std::nullopt;
    if (build.debian)
        return tr("%1 is a 32-bit Windows program, and the Wine installed here (%2) runs only "
                  "64-bit programs: its 32-bit part is missing. Install it with \"sudo dpkg "
                  "--add-architecture i386 && sudo apt update && sudo apt install "
                  "wine32:i386\", then launch again.")
            .arg(program, wine);
    return tr("%1 is a 32-bit Windows program, and the Wine build in %2 runs only 64-bit "
              "programs. Install a build with 32-bit support, or choose another Wine or a "
              "Proton build under Launch Settings, then launch again.")
        .arg(program, build.folder);
}

// Starts `start` (a Windows program) in `env`; the reason it cannot, when
// something is missing.
std::optional<QString> applyEnvironment(Start &start, const Environment &env, const QString &owner,
                                        Role role)
{
    if (!env.blocked.isEmpty())
        return env.blocked;
    if (!env.prefix.isEmpty() && !isFolder(env.prefix)) {
        if (env.kind == Environment::SteamProton)
            return tr("Start \"%1\" once from Steam so that Proton makes its prefix, then launch "
                      "again.")
                .arg(owner);
        return tr("The prefix %1 of \"%2\" does not exist. Start \"%2\" once from its launcher so "
                  "that it makes the prefix, or choose another under Launch Settings, then launch "
                  "again.")
            .arg(env.prefix, owner);
    }
    switch (env.kind) {
    case Environment::None:
    case Environment::Wine: {
        const QString wine = env.wine.isEmpty() ? Process::findExecutable(QStringLiteral("wine"))
                                                : env.wine;
        if (wine.isEmpty())
            return wineMissing();
        if (!isExecutableFile(wine))
            return tr("The Wine build \"%1\" for \"%2\" is missing (%3). Install it again, or "
                      "choose another under Launch Settings, then launch again.")
                .arg(env.buildName.isEmpty() ? wine : env.buildName, owner, wine);
        start.helper = wine;
        start.winePrefix = env.prefix;
        return widthRefusal(start.program, wine);
    }
    case Environment::Proton:
    case Environment::SteamProton:
        if (env.proton.isEmpty() || !isExecutableFile(env.proton + QLatin1String("/proton"))) {
            if (env.kind == Environment::Proton && !env.compatData.isEmpty())
                return tr("The Proton build \"%1\" for \"%2\" is missing (%3). Install it "
                          "again, or choose another under Launch Settings, then launch again.")
                    .arg(env.buildName.isEmpty() ? env.proton : env.buildName, owner,
                         env.proton.isEmpty() ? tr("no build is named") : env.proton);
            if (env.kind == Environment::SteamProton && env.buildName.isEmpty())
                return tr("The Proton build that runs \"%1\" was not found. Choose it under "
                          "Launch Settings, then launch again.")
                    .arg(owner);
            if (env.kind == Environment::SteamProton)
                return tr("The Proton build \"%1\" that runs \"%2\" is not installed. Install it "
                          "in Steam, then launch again.")
                    .arg(env.buildName, owner);
            return tr("There is no Proton build in %1 (no \"proton\" in it). Choose the folder "
                      "of a Proton build under Launch Settings, then launch again.")
                .arg(env.proton.isEmpty() ? tr("the chosen folder") : env.proton);
        }
        if (env.kind == Environment::Proton)
            return runWithProton(start, env, owner, role);
        return runWithSteamProton(start, env, owner, role);
    }
    return std::nullopt;
}

QString describeEnvironment(const Environment &env)
{
    if (env.defaultPrefix != Environment::NotDefault) {
        const QString build = !env.buildName.isEmpty() ? env.buildName
                              : env.kind == Environment::Proton ? env.proton
                              : env.wine.isEmpty()              ? tr("Wine")
                                                                : env.wine;
        if (env.defaultPrefix == Environment::UmuDefault)
            return tr("in umu's default prefix %1 with %2 (the game's launcher names no prefix)")
                .arg(env.prefix, build);
        return tr("in Wine's default prefix %1 with %2 (the game's launcher names no prefix)")
            .arg(env.prefix, build);
    }
    switch (env.kind) {
    case Environment::None:
        return env.prefix.isEmpty() ? tr("with Wine in its default prefix")
                                    : tr("with Wine in the prefix %1").arg(env.prefix);
    case Environment::Wine: {
        const QString build = env.buildName.isEmpty()
                                  ? (env.wine.isEmpty() ? tr("Wine") : env.wine)
                                  : env.buildName;
        return env.prefix.isEmpty() ? tr("with %1 in its default prefix").arg(build)
                                    : tr("in the prefix %1 with %2").arg(env.prefix, build);
    }
    case Environment::Proton:
    case Environment::SteamProton: {
        // A build not chosen yet is still named, so the text never reads
        // "with" and nothing.
        const QString build = !env.buildName.isEmpty() ? env.buildName
                              : !env.proton.isEmpty()  ? env.proton
                                                       : tr("Proton");
        return env.prefix.isEmpty() ? tr("with %1 in its default prefix").arg(build)
                                    : tr("in the prefix %1 with %2").arg(env.prefix, build);
    }
    }
    return QString();
}

QString firstSteamRoot(const QString &home)
{
    const QList<Steam::Installation> all = Steam::installations(home);
    return all.isEmpty() ? home + QLatin1String("/.local/share/Steam") : all.constFirst().root;
}

// The environment the user chose for one side.
Environment chosenEnvironment(const Choice &choice, const QString &home)
{
    Environment env;
    env.prefix = choice.prefix.isEmpty() ? QString() : absoluteOf(choice.prefix);
    if (choice.method == Method::Wine) {
        env.kind = Environment::Wine;
        env.wine = absoluteOf(choice.program);
        return env;
    }
    env.kind = Environment::Proton;
    env.proton = absoluteOf(choice.program);
    env.buildName = QFileInfo(env.proton).fileName();
    // A Steam prefix (compatdata/<app>/pfx) is best joined the way Steam's
    // own Proton runs in it.
    if (!env.prefix.isEmpty() && QFileInfo(env.prefix).fileName() == QLatin1String("pfx")) {
        env.kind = Environment::SteamProton;
        env.compatData = folderOf(env.prefix);
        env.steamRoot = firstSteamRoot(home);
    }
    return env;
}

Environment steamEnvironment(const Steam::Game &game)
{
    Environment env;
    env.kind = Environment::SteamProton;
    if (game.unreadable)
        env.blocked = steamUnreadable(*game.unreadable, game.name);
    env.prefix = game.prefix;
    env.proton = game.proton.folder;
    env.buildName = game.proton.name;
    env.compatData = game.compatData;
    env.steamRoot = game.steam.root;
    return env;
}

// A Heroic game's build as Heroic runs it (src/backend/launcher.ts,
// runWineCommand: umu-run or its own umu for Proton unless the settings turn
// umu off, else the build's "proton" script).
Environment heroicEnvironment(const Heroic::Game &game)
{
    Environment env;
    env.prefix = game.prefix;
    env.buildName = game.buildName;
    if (!game.proton) {
        env.kind = Environment::Wine;
        env.wine = game.wineProgram;
        return env;
    }
    env.kind = Environment::Proton;
    env.proton = game.protonFolder;
    env.compatData = game.compatData;
    env.steamRoot = game.steamClient;
    env.bundledUmu = game.bundledUmu;
    env.umuDisabled = game.umuDisabled;
    return env;
}

template <typename Game>
Environment launcherEnvironment(const Game &game)
{
    Environment env;
    env.prefix = game.prefix;
    env.buildName = game.buildName;
    if (!game.protonFolder.isEmpty()) {
        env.kind = Environment::Proton;
        env.proton = game.protonFolder;
    } else {
        env.kind = Environment::Wine;
        env.wine = game.wineProgram;
    }
    return env;
}

// Lutris runs a Wine game in the prefix it names, else in one it finds or
// a default, always a known one.
Environment lutrisEnvironment(const Lutris::Game &game)
{
    Environment env = launcherEnvironment(game);
    if (game.prefixFrom == Lutris::PrefixFrom::WineDefault)
        env.defaultPrefix = Environment::WineDefault;
    else if (game.prefixFrom == Lutris::PrefixFrom::UmuDefault)
        env.defaultPrefix = Environment::UmuDefault;
    return env;
}

// Why a Lutris game cannot be planned, when it cannot.
std::optional<QString> lutrisRefusal(const Lutris::Game &game, const QString &name)
{
    if (!game.unreadableFile.isEmpty())
        return tr("Lutris' file %1 cannot be read (%2), so how Lutris runs \"%3\" is not known. "
                  "Make the file readable, then launch again.")
            .arg(game.unreadableFile, game.unreadableReason, name);
    if (game.wine && game.newestGeProton && game.protonFolder.isEmpty() && game.wineProgram.isEmpty())
        return tr("Lutris runs \"%1\" with the newest GE-Proton, which umu fetches when the game "
                  "first starts and which is not there yet. Start \"%1\" once from Lutris, then "
                  "launch again.")
            .arg(name);
    return std::nullopt;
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
    std::optional<QString> refusal;
};

// One program started by its own path alone: Wine with the prefix its path
// lies in, or directly.
Side byOwnPath(const QString &program, const QString &switchText, const QString &prefixFromGame)
{
    Side side;
    side.start = Process::prepareProgram(program, switchText);
    if (side.start.helper.isEmpty() && !side.start.error) {
        side.text = tr("started directly");
        return side;
    }
    if (side.start.error) {
        side.refusal = side.start.error->reason;
        return side;
    }
    if (side.start.winePrefix.isEmpty() && !prefixFromGame.isEmpty())
        side.start.winePrefix = prefixFromGame;
    Environment env;
    env.prefix = side.start.winePrefix;
    side.text = describeEnvironment(env);
    side.refusal = widthRefusal(side.start.program, side.start.helper);
    return side;
}

Side inEnvironment(const QString &program, const QString &switchText, const Environment &env,
                   const QString &owner, Role role)
{
    Side side;
    side.start = base(program, switchText);
    side.refusal = applyEnvironment(side.start, env, owner, role);
    side.text = describeEnvironment(env);
    return side;
}

Side chosenSide(const Choice &choice, const QString &program, const QString &switchText,
                const QString &owner, const QString &home, Role role)
{
    if (choice.method == Method::Direct) {
        Side side;
        side.start = base(program, switchText);
        side.text = tr("started directly");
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
        side.refusal = tr("\"%1\" is a Steam game, but Steam cannot be started from here (no "
                          "\"%2\" on the PATH). Install Steam, then launch again.")
                           .arg(name, QLatin1String(program));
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
    side.text = tr("Steam game \"%1\" (app %2): started by Steam").arg(name, appId);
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
        side.refusal = steamUnreadable(*game.unreadable, name);
        return side;
    }
    if (game.gameId.isEmpty())
        return throughSteam(game.steam, game.appId, program, switchText, name);
    if (!switchText.isEmpty())
        return shared ? inEnvironment(program, switchText, *shared, name, Role::Game)
                      : byOwnPath(program, switchText, QString());
    Side side;
    side.start = base(program, QString());
    side.text = tr("Non-Steam game \"%1\" added to Steam: started by Steam").arg(name);
    steamStarts(side, game.steam, {QString(QLatin1String("steam://rungameid/") + game.gameId)}, name);
    return side;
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
    const QString home = request.home.isEmpty() ? QDir::homePath() : request.home;
    const QString gamePath = absoluteOf(request.gamePath);
    const QString trainerPath = absoluteOf(request.trainerPath);
    const Choice &gameChoice = request.settings.game;
    const Choice &trainerChoice = request.settings.trainer;

    Plan plan;
    plan.gameProgram = gamePath;

    // A trainer belongs to its game: its launcher is found from the game's
    // path, and from the trainer's own only when there is no game.
    Found found = findLauncher(gamePath.isEmpty() ? trainerPath : gamePath, home);
    if (gameChoice.method == Method::Steam) {
        found = Found();
        found.steam = Steam::findApp(gameChoice.appId, home, gamePath);
    }
    if (found.steam)
        plan.gameName = found.steam->name;
    else if (found.lutris)
        plan.gameName = found.lutris->name;
    else if (found.heroic)
        plan.gameName = found.heroic->title;
    if (plan.gameName.isEmpty())
        plan.gameName = baseNameOf(gamePath.isEmpty() ? trainerPath : gamePath);
    const QString &name = plan.gameName;

    const std::optional<Environment> shared = sharedEnvironment(request, found, home);
    QStringList refusals;
    // Lutris' game decides a start left on Automatic: the game's own, or
    // the trainer's when the game names no Wine or Proton of its own.
    const bool lutrisDecides =
        found.lutris
        && ((gameChoice.method == Method::Automatic && !request.trainerLaunchesGame)
            || (gameChoice.method != Method::Wine && gameChoice.method != Method::Proton
                && trainerChoice.method == Method::Automatic));
    const std::optional<QString> lutrisRefused =
        lutrisDecides ? lutrisRefusal(*found.lutris, name) : std::nullopt;
    // Unless both starts are chosen by hand, what the launcher knows decides.
    const bool launcherDecides =
        gameChoice.method == Method::Automatic
        || (gameChoice.method == Method::Direct && trainerChoice.method == Method::Automatic);
    QString unknown; // set when a launcher's file that decides could not be read
    if (found.heroicUnreadable && launcherDecides)
        unknown = tr("Heroic's file %1 cannot be read (%2), so it is not known how \"%3\" "
                       "starts. Make it readable (for example with chmod u+r), then launch again.")
                        .arg(found.heroicUnreadable->file, found.heroicUnreadable->reason, name);

    if (!request.trainerLaunchesGame) {
        Side game;
        switch (gameChoice.method) {
        case Method::Automatic:
            if (found.steam) {
                game = steamGameSide(*found.steam, gamePath, request.gameSwitch, name, shared);
                if (!game.start.passProgram) // asked of Steam, not started in its prefix
                    plan.launcher = Launcher::Steam;
            } else if ((found.lutris || found.heroic) && request.gameSwitch.isEmpty()) {
                const QStringList command = found.lutris ? Lutris::launchCommand(*found.lutris)
                                                         : Heroic::launchCommand(*found.heroic);
                if (!command.isEmpty()) {
                    game.start = base(gamePath, request.gameSwitch);
                    game.start.helper = command.constFirst();
                    game.start.helperArguments = command.mid(1);
                    game.start.passProgram = false;
                    game.text = found.lutris ? tr("Lutris game \"%1\": started by Lutris").arg(name)
                                             : tr("Heroic game \"%1\": started by Heroic").arg(name);
                    plan.launcher = found.lutris ? Launcher::Lutris : Launcher::Heroic;
                } else if (shared) {
                    game = inEnvironment(gamePath, request.gameSwitch, *shared, name, Role::Game);
                } else {
                    game = byOwnPath(gamePath, request.gameSwitch, QString());
                }
            } else if (shared && Process::isWindowsExecutable(gamePath)) {
                // A launcher's game with a switch: the launchers cannot pass
                // one on, so it starts as they would start it, with it.
                game = inEnvironment(gamePath, request.gameSwitch, *shared, name, Role::Game);
            } else {
                game = byOwnPath(gamePath, request.gameSwitch, QString());
            }
            break;
        case Method::Steam: {
            Steam::Installation steam;
            if (found.steam) {
                steam = found.steam->steam;
            } else {
                const QList<Steam::Installation> all = Steam::installations(home);
                if (!all.isEmpty())
                    steam = all.constFirst();
            }
            game = throughSteam(steam, gameChoice.appId, gamePath, request.gameSwitch, name);
            plan.launcher = Launcher::Steam;
            if (found.steam && found.steam->unreadable)
                game.refusal = steamUnreadable(*found.steam->unreadable, name);
            if (!found.steam && steam.root.isEmpty())
                game.refusal = tr("Steam is not installed, so it cannot start app %1. Install "
                                  "Steam, or choose another way under Launch Settings.")
                                   .arg(gameChoice.appId);
            break;
        }
        default:
            game = chosenSide(gameChoice, gamePath, request.gameSwitch, name, home, Role::Game);
            break;
        }
        plan.game = game.start;
        plan.gameText = game.text;
        plan.gamePrefix = game.start.winePrefix;
        if (plan.gamePrefix.isEmpty() && shared)
            plan.gamePrefix = shared->prefix;
        if (game.refusal)
            refusals << *game.refusal;
    } else {
        plan.gameText = tr("started by the trainer");
    }

    Side trainer;
    if (trainerChoice.method != Method::Automatic && trainerChoice.method != Method::Steam) {
        trainer = chosenSide(trainerChoice, trainerPath, request.trainerSwitch, name, home,
                             Role::Trainer);
    } else if (shared && Process::isWindowsExecutable(trainerPath)) {
        trainer = inEnvironment(trainerPath, request.trainerSwitch, *shared, name, Role::Trainer);
        if (shared->kind == Environment::SteamProton && !shared->prefix.isEmpty()
            && found.steam && shared->prefix == found.steam->prefix)
            trainer.text = tr("in the game's prefix %1 with %2")
                               .arg(shared->prefix, shared->buildName.isEmpty()
                                                        ? shared->proton
                                                        : shared->buildName);
    } else {
        // A plain prefix: the game's, when the game lies in one.
        const Start gameAlone = gamePath.isEmpty() ? Start()
                                                   : Process::prepareProgram(gamePath, QString());
        trainer = byOwnPath(trainerPath, request.trainerSwitch, gameAlone.winePrefix);
    }
    plan.trainer = trainer.start;
    plan.trainerText = trainer.text;
    if (trainer.refusal && !refusals.contains(*trainer.refusal))
        refusals << *trainer.refusal;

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

    // Without knowing how Lutris runs its game, what else is missing for
    // the plan made without it is no news.
    if (lutrisRefused)
        refusals = QStringList{*lutrisRefused};

    // What else the plan would refuse follows from files it could not read.
    if (!unknown.isEmpty())
        refusals = QStringList{unknown};
    plan.trainerStart = request.settings.startFor(plan.launcher);
    if (!refusals.isEmpty())
        plan.refusal = Failure{-1, refusals.join(u'\n')};
    return plan;
}

} // namespace Runner
