#pragma once

#include "runners/Runner.h"

#include <QString>

namespace Heroic {
struct Game;
}
namespace Lutris {
struct Game;
}
namespace Steam {
struct Game;
struct Unreadable;
}

// The prefix and the build Windows programs of a launch run in: as the
// user chose it, or as the game's launcher runs the game; and how the
// user is told of it.
namespace Runner {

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

// The environment the user chose for one side (Wine or Proton).
Environment chosenEnvironment(const Choice &choice, const QString &home);
// As each launcher runs its game.
Environment steamEnvironment(const Steam::Game &game);
Environment heroicEnvironment(const Heroic::Game &game);
Environment lutrisEnvironment(const Lutris::Game &game);

// In plain words, for the user: how a program starts in `env`.
QString describeEnvironment(const Environment &env);

// Why nothing of `name` may start when one of Steam's files cannot be read.
QString steamUnreadable(const Steam::Unreadable &unreadable, const QString &name);

} // namespace Runner
