/*
 * Builds an Environment from the user's choice or from a launcher's game record, and turns one
 * into a sentence for the user. The builders only copy and classify paths; nothing here starts a
 * process. describeEnvironment picks its wording first by whether the prefix is a launcher's
 * default, then by kind. In every branch a generic build name stands in when none is known.
 */
#include "runners/Environment.h"
#include "runners/RunnerTexts.h"

#include "runners/Heroic.h"
#include "runners/Lutris.h"
#include "runners/Steam.h"
#include "platform/Process.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace Runner {

namespace {

using Process::absoluteOf;
using Process::folderOf;

} // namespace

QString steamUnreadable(const Steam::Unreadable &unreadable, const QString &name)
{
    return Texts::tr("Steam's %1 cannot be read (%2), so how Steam runs \"%3\" is not known. Make it "
                     "readable, then launch again.")
        .arg(unreadable.path, unreadable.reason, name);
}

QString describeEnvironment(const Environment &env)
{
    // A default prefix is always named, since the launcher gave none; the build falls back from
    // buildName to the Proton folder for Proton, else the wine program, else the word Wine.
    if (env.defaultPrefix != Environment::NotDefault) {
        const QString build = !env.buildName.isEmpty() ? env.buildName
                              : env.kind == Environment::Proton ? env.proton
                              : env.wine.isEmpty()              ? Texts::tr("Wine")
                                                                : env.wine;
        if (env.defaultPrefix == Environment::UmuDefault)
            return Texts::tr("in umu's default prefix %1 with %2 (the game's launcher names no prefix)")
                .arg(env.prefix, build);
        return Texts::tr("in Wine's default prefix %1 with %2 (the game's launcher names no prefix)")
            .arg(env.prefix, build);
    }
    switch (env.kind) {
    case Environment::None:
        // Nothing chosen: Wine as found, in the inherited prefix when none is set.
        return env.prefix.isEmpty() ? Texts::tr("with Wine in its default prefix")
                                    : Texts::tr("with Wine in the prefix %1").arg(env.prefix);
    case Environment::Wine: {
        const QString build = env.buildName.isEmpty()
                                  ? (env.wine.isEmpty() ? Texts::tr("Wine") : env.wine)
                                  : env.buildName;
        return env.prefix.isEmpty() ? Texts::tr("with %1 in its default prefix").arg(build)
                                    : Texts::tr("in the prefix %1 with %2").arg(env.prefix, build);
    }
    case Environment::Proton:
    case Environment::SteamProton: {
        // A build not chosen yet is still named, so the text never reads
        // "with" and nothing.
        const QString build = !env.buildName.isEmpty() ? env.buildName
                              : !env.proton.isEmpty()  ? env.proton
                                                       : Texts::tr("Proton");
        return env.prefix.isEmpty() ? Texts::tr("with %1 in its default prefix").arg(build)
                                    : Texts::tr("in the prefix %1 with %2").arg(env.prefix, build);
    }
    }
    // Reached only for a value outside the enumerators; each named kind returns inside the switch.
    return QString();
}

namespace {

QString firstSteamRoot(const QString &home)
{
    const QList<Steam::Installation> all = Steam::installations(home);
    // With no Steam installation found, ~/.local/share/Steam under the given home is used, whether
    // it exists or not.
    return all.isEmpty() ? home + QLatin1String("/.local/share/Steam") : all.constFirst().root;
}

} // namespace

// The environment the user chose for one side.
Environment chosenEnvironment(const Choice &choice, const QString &home)
{
    Environment env;
    // An empty prefix stays empty rather than being made absolute, since empty means the inherited
    // one.
    env.prefix = choice.prefix.isEmpty() ? QString() : absoluteOf(choice.prefix);
    if (choice.method == Method::Wine) {
        env.kind = Environment::Wine;
        env.wine = absoluteOf(choice.program);
        return env;
    }
    env.kind = Environment::Proton;
    env.proton = absoluteOf(choice.program);
    // The build is named after the folder's last component: /opt/builds/MyProton gives MyProton.
    env.buildName = QFileInfo(env.proton).fileName();
    // A Steam prefix (compatdata/<app>/pfx) is best joined the way Steam's
    // own Proton runs in it.
    if (!env.prefix.isEmpty() && QFileInfo(env.prefix).fileName() == QLatin1String("pfx")) {
        // Only the last component is checked: /x/compatdata/123/pfx gives compatData
        // /x/compatdata/123.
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
    // An unreadable Steam file sets blocked, yet the other fields are still filled, so the prefix
    // and build can still be named.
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
    // An empty wineProgram is passed on as is, which Environment takes as wine from the PATH.
    if (!game.proton) {
        env.kind = Environment::Wine;
        env.wine = game.wineProgram;
        return env;
    }
    // Only this Proton branch carries compatData, steamRoot and the umu settings; a Wine game
    // leaves them empty.
    env.kind = Environment::Proton;
    env.proton = game.protonFolder;
    env.compatData = game.compatData;
    env.steamRoot = game.steamClient;
    env.bundledUmu = game.bundledUmu;
    env.umuDisabled = game.umuDisabled;
    return env;
}

// A non-empty Proton folder decides the kind, so a game with both a Proton folder and a wine
// program counts as Proton.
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
    // Any other prefixFrom leaves NotDefault, and the description names the prefix without the
    // default wording.
    if (game.prefixFrom == Lutris::PrefixFrom::WineDefault)
        env.defaultPrefix = Environment::WineDefault;
    else if (game.prefixFrom == Lutris::PrefixFrom::UmuDefault)
        env.defaultPrefix = Environment::UmuDefault;
    return env;
}

} // namespace Runner
