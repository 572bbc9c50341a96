#include "runners/WindowsStart.h"
#include "runners/RunnerTexts.h"

#include "runners/GamePath.h"
#include "runners/Steam.h"
#include "runners/WineBuild.h"
#include "platform/PEHeader.h"
#include "platform/Process.h"

#include <QCoreApplication>

namespace Runner {

namespace {

using GamePath::isExecutableFile;
using GamePath::isFolder;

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

const char *verbOf(Role role)
{
    return role == Role::Game ? kStartVerb : kJoinVerb;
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
Result<void> runWithSteamProton(Start &start, const Environment &env, const QString &owner,
                                Role role)
{
    const Steam::BuildTraits traits = Steam::buildTraits(env.proton);
    if (traits.unreadable)
        return Failure{-1, Texts::tr("The Proton build \"%1\" that runs \"%2\" cannot be read: %3 (%4). Make it "
                                     "readable, then launch again.")
            .arg(env.buildName.isEmpty() ? env.proton : env.buildName, owner, traits.unreadable->path,
                 traits.unreadable->reason)};
    const QList<QPair<QString, QString>> steamVariables{
        {QStringLiteral("STEAM_COMPAT_DATA_PATH"), env.compatData},
        {QStringLiteral("STEAM_COMPAT_CLIENT_INSTALL_PATH"), env.steamRoot}};
    // Every build has the verb a game starts with.
    if (role == Role::Game || traits.joinVerb) {
        runProtonScript(start, env, role);
        return {};
    }
    if (traits.wineFolder.isEmpty())
        return Failure{-1, Texts::tr("The Proton build \"%1\" that runs \"%2\" is older than 6.3-4 and its own Wine "
                                     "is not unpacked yet. Start \"%2\" once from Steam, then launch again.")
            .arg(env.buildName.isEmpty() ? env.proton : env.buildName, owner)};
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
    return {};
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
Result<void> runWithProton(Start &start, const Environment &env, const QString &owner,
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
        return {};
    }
    if (!env.compatData.isEmpty())
        return runWithSteamProton(start, env, owner, role);
    for (const char *inside : {"/files/bin/wine", "/dist/bin/wine"}) {
        const QString wine = env.proton + QLatin1String(inside);
        if (isExecutableFile(wine)) {
            start.helper = wine;
            start.winePrefix = env.prefix;
            return {};
        }
    }
    return Failure{-1, Texts::tr("The Proton build \"%1\" for \"%2\" has no Wine of its own in %3, and umu-run is "
                                 "not installed. Install umu-run (umu-launcher), then launch again.")
        .arg(env.buildName, owner, env.proton)};
}


} // namespace

// Why `program` cannot run with the Wine program `wine`, when it is a
// 32-bit Windows program and the build runs 64-bit ones only.
Result<void> widthRefusal(const QString &program, const QString &wine)
{
    if (PEHeader::readFile(program).width != PEHeader::Width::Bits32)
        return {};
    const WineBuild::Capability build = WineBuild::capabilityOf(wine);
    if (build.widths != WineBuild::Widths::Only64Bit)
        return {};
    if (build.debian)
        return Failure{-1, Texts::tr("%1 is a 32-bit Windows program, and the Wine installed here (%2) runs only "
                                     "64-bit programs: its 32-bit part is missing. Install it with \"sudo dpkg "
                                     "--add-architecture i386 && sudo apt update && sudo apt install "
                                     "wine32:i386\", then launch again.")
            .arg(program, wine)};
    return Failure{-1, Texts::tr("%1 is a 32-bit Windows program, and the Wine build in %2 runs only 64-bit "
                                 "programs. Install a build with 32-bit support, or choose another Wine or a "
                                 "Proton build under Launch Settings, then launch again.")
        .arg(program, build.folder)};
}

Result<void> applyEnvironment(Start &start, const Environment &env, const QString &owner,
                              Role role)
{
    if (!env.blocked.isEmpty())
        return Failure{-1, env.blocked};
    if (!env.prefix.isEmpty() && !isFolder(env.prefix)) {
        if (env.kind == Environment::SteamProton)
            return Failure{-1, Texts::tr("Start \"%1\" once from Steam so that Proton makes its prefix, then launch "
                                         "again.")
                .arg(owner)};
        return Failure{-1, Texts::tr("The prefix %1 of \"%2\" does not exist. Start \"%2\" once from its launcher so "
                                     "that it makes the prefix, or choose another under Launch Settings, then launch "
                                     "again.")
            .arg(env.prefix, owner)};
    }
    switch (env.kind) {
    case Environment::None:
    case Environment::Wine: {
        const QString wine = env.wine.isEmpty() ? Process::findExecutable(QStringLiteral("wine"))
                                                : env.wine;
        if (wine.isEmpty())
            return Failure{-1, Process::wineMissing()};
        if (!isExecutableFile(wine))
            return Failure{-1, Texts::tr("The Wine build \"%1\" for \"%2\" is missing (%3). Install it again, or "
                                         "choose another under Launch Settings, then launch again.")
                .arg(env.buildName.isEmpty() ? wine : env.buildName, owner, wine)};
        start.helper = wine;
        start.winePrefix = env.prefix;
        return widthRefusal(start.program, wine);
    }
    case Environment::Proton:
    case Environment::SteamProton:
        if (env.proton.isEmpty() || !isExecutableFile(env.proton + QLatin1String("/proton"))) {
            if (env.kind == Environment::Proton && !env.compatData.isEmpty())
                return Failure{-1, Texts::tr("The Proton build \"%1\" for \"%2\" is missing (%3). Install it "
                                             "again, or choose another under Launch Settings, then launch again.")
                    .arg(env.buildName.isEmpty() ? env.proton : env.buildName, owner,
                         env.proton.isEmpty() ? Texts::tr("no build is named") : env.proton)};
            if (env.kind == Environment::SteamProton && env.buildName.isEmpty())
                return Failure{-1, Texts::tr("The Proton build that runs \"%1\" was not found. Choose it under "
                                             "Launch Settings, then launch again.")
                    .arg(owner)};
            if (env.kind == Environment::SteamProton)
                return Failure{-1, Texts::tr("The Proton build \"%1\" that runs \"%2\" is not installed. Install it "
                                             "in Steam, then launch again.")
                    .arg(env.buildName, owner)};
            return Failure{-1, Texts::tr("There is no Proton build in %1 (no \"proton\" in it). Choose the folder "
                                         "of a Proton build under Launch Settings, then launch again.")
                .arg(env.proton.isEmpty() ? Texts::tr("the chosen folder") : env.proton)};
        }
        if (env.kind == Environment::Proton)
            return runWithProton(start, env, owner, role);
        return runWithSteamProton(start, env, owner, role);
    }
    return {};
}

// Whether umu runs `start` (only umu's starts name a GAMEID).
bool throughUmu(const Start &start)
{
    for (const auto &[name, value] : start.environment)
        if (name == QLatin1String("GAMEID"))
            return true;
    return false;
}

} // namespace Runner
