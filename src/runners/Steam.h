#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Steam installations on this machine, and the Steam game a path belongs to.
namespace Steam {

// One Steam client: the native one (~/.local/share/Steam, reached also as
// ~/.steam/steam and ~/.steam/root) or the Flatpak's.
struct Installation {
    QString root;         // the Steam folder, absolute, links resolved
    bool flatpak = false; // started as "flatpak run com.valvesoftware.Steam"
};

// The Proton build that runs a game.
struct Proton {
    QString folder; // holds the "proton" script, absolute; empty: not found
    QString name;   // as the user knows it ("Proton 9.0-3", "GE-Proton9-20")
};

struct Game {
    Installation steam;
    QString library;    // the library folder that holds steamapps/, absolute
    QString appId;      // decimal digits
    QString name;       // the manifest's name ("Portal 2"); the install folder when it has none
    QString installDir; // <library>/steamapps/common/<installdir>, absolute
    QString compatData; // <library>/steamapps/compatdata/<appid>, absolute (may not exist)
    QString prefix;     // <compatData>/pfx (may not exist: the game never ran)
    // The build that runs the game, from the prefix's own records first, then
    // Steam's per-game and default tool choice; empty folder: none found
    // (a native Linux game, or a tool that is not installed: name says which).
    Proton proton;
};

// The Steam installations found under `home`, native first, each once even
// when several links lead to it.
QList<Installation> installations(const QString &home);

// The Steam game whose install folder holds `path` (absolute), searching
// every library of every installation under `home`. Damaged or missing
// files mean "not found here"; nothing here can hang or crash.
std::optional<Game> findGame(const QString &path, const QString &home);

// The Steam game with app id `appId` (for a user's own choice of "Through
// Steam" with an app id), in any installation under `home`.
std::optional<Game> findApp(const QString &appId, const QString &home);

// The command that starts this Steam client (the absolute "steam" program, or
// the absolute "flatpak" with "run com.valvesoftware.Steam"); empty: it
// cannot be started from here.
QStringList command(const Installation &steam);

} // namespace Steam
