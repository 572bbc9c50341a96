#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Lutris' games, from its game configurations.
namespace Lutris {

struct Game {
    QString slug;       // Lutris' name for the game ("portal-2"), used to start it
    QString name;       // as the user knows it, else the slug
    QString configFile; // the configuration it was read from, absolute
    QString exe;        // the game's program, absolute, as Lutris starts it
    QString prefix;     // the Wine prefix, absolute; empty: none configured
    // The Wine build the configuration names: its "wine" program, absolute;
    // empty: the system's Wine. When the build is a Proton build, protonFolder
    // holds its folder (with the "proton" script) instead.
    QString wineProgram;
    QString protonFolder;
    QString buildName;  // the configured version as written ("lutris-GE-Proton8-26"); empty: default
    bool wine = true;   // false: a runner other than Wine (native Linux and others)
    bool flatpak = false; // found in the Flatpak's configuration (net.lutris.Lutris)
};

// The Lutris game whose program is `path`, or whose prefix holds it, from the
// configurations under `home` (~/.config/lutris/games and
// ~/.local/share/lutris/games, and the Flatpak's). Damaged or missing files
// mean "not found here"; nothing here can hang or crash.
std::optional<Game> findGame(const QString &path, const QString &home);

// The command that asks Lutris to start `game` (program, absolute, and
// arguments; "flatpak run net.lutris.Lutris ..." for the Flatpak); empty:
// Lutris is not installed.
QStringList launchCommand(const Game &game);

} // namespace Lutris
