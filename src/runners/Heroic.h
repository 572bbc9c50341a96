#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Heroic Games Launcher's installed games and their per-game settings.
namespace Heroic {

struct Game {
    QString appName;    // Heroic's id of the game, used to start it
    QString runner;     // "legendary", "gog", "nile" or "sideload"
    QString title;      // as the user knows it, else the app name
    QString installDir; // absolute
    QString prefix;     // the Wine prefix from the game's settings, absolute; empty: none
    // The build the settings name: a Wine build's "wine" program, or a
    // Proton build's folder (with the "proton" script); both empty: none.
    QString wineProgram;
    QString protonFolder;
    QString buildName;  // the build's name as Heroic shows it
    bool flatpak = false; // found in the Flatpak's configuration
};

// The Heroic game whose install folder or prefix holds `path`, from the
// configuration under `home` (~/.config/heroic, and the Flatpak's
// ~/.var/app/com.heroicgameslauncher.hgl/config/heroic). Damaged or missing
// files mean "not found here"; nothing here can hang or crash.
std::optional<Game> findGame(const QString &path, const QString &home);

// The command that asks Heroic to start `game` (program and arguments,
// "flatpak run ..." for the Flatpak); empty: Heroic is not installed.
QStringList launchCommand(const Game &game);

} // namespace Heroic
