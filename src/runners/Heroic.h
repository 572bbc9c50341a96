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
    // The Wine prefix the game runs in, absolute; empty: none (a Linux
    // game). For a Proton build it is <winePrefix>/pfx: Heroic gives the
    // game's winePrefix to Proton, which keeps its prefix in pfx/ there.
    QString prefix;
    // The build the settings name: a Wine build's "wine" program, or a
    // Proton build's folder (with the "proton" script); both empty: none.
    QString wineProgram;
    QString protonFolder;
    bool proton = false;  // the settings name a Proton build (protonFolder may be missing)
    QString buildName;    // the build's name as Heroic shows it
    bool flatpak = false; // found in the Flatpak's configuration
    // Proton builds only. The folder Heroic hands Proton (STEAM_COMPAT_DATA_PATH)
    // and umu (WINEPREFIX): the game's winePrefix.
    QString compatData;
    // What Heroic gives Proton as the Steam client's folder
    // (STEAM_COMPAT_CLIENT_INSTALL_PATH).
    QString steamClient;
    // Heroic's own copy of umu, when it has one (it uses umu-run from the
    // PATH first); empty: none.
    QString bundledUmu;
    bool umuDisabled = false; // the settings turn umu off: Heroic runs Proton itself
};

// A Heroic file that exists but could not be read, so what it says about
// the game is unknown.
struct Unreadable {
    QString file;
    QString reason; // as the system words it
};

// The Heroic game whose install folder or prefix holds `path`, from the
// configuration under `home` (~/.config/heroic, and the Flatpak's
// ~/.var/app/com.heroicgameslauncher.hgl/config/heroic). Damaged or missing
// files mean "not found here"; nothing here can hang or crash. Each file
// is held to a size limit well above what Heroic writes (a larger one is
// not Heroic's, and is not found here either). A file that exists but
// cannot be read (no permission, a disk error) may hold the answer: the
// first one is put in `unreadable`, when given.
std::optional<Game> findGame(const QString &path, const QString &home,
                             std::optional<Unreadable> *unreadable = nullptr);

// The command that asks Heroic to start `game` (program and arguments,
// "flatpak run ..." for the Flatpak); empty: Heroic is not installed. It
// takes the form of the heroic:// address every Heroic since 2.0 reads.
QStringList launchCommand(const Game &game);

} // namespace Heroic
