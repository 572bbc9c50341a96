#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Steam installations on this machine, and the Steam game a path belongs to.
namespace Steam {

// How a Steam client is installed, which decides how it is started.
enum class Package {
    Native,  // ~/.local/share/Steam, also reached as ~/.steam/steam and ~/.steam/root
    Flatpak, // ~/.var/app/com.valvesoftware.Steam/.local/share/Steam
    Snap,    // ~/snap/steam/common/.local/share/Steam
};

struct Installation {
    QString root; // the Steam folder, absolute, links resolved
    Package package = Package::Native;
};

// The Proton build that runs a game.
struct Proton {
    QString folder; // holds the "proton" script, absolute; empty: not found
    QString name;   // as the user knows it ("Proton 9.0-3", "GE-Proton9-20")
};

// A Steam file or folder that is there but cannot be read. What it holds
// would decide the plan, so nothing may be planned on a guess.
struct Unreadable {
    QString path;
    QString reason; // as the system words it ("Permission denied")
};

struct Game {
    Installation steam;
    QString library;    // the library folder (it holds steamapps/), absolute
    QString appId;      // decimal; for a non-Steam game, the 32-bit id its prefix is named by
    QString gameId;     // a non-Steam game's 64-bit id, which Steam starts it by; empty for an app
    QString name;       // the manifest's name ("Portal 2"); the install folder when it has none
    QString installDir; // <library>/steamapps/common/<installdir>; a non-Steam game's start folder
    QString compatData; // <library>/steamapps/compatdata/<appid>, absolute (may not exist)
    QString prefix;     // <compatData>/pfx (may not exist: the game never ran)
    // Steam runs the game with a compatibility tool: the one chosen for it,
    // or for a Windows game Steam's default or (when neither names one) the
    // build its prefix was last set up by.
    bool usesProton = false;
    // That build; empty folder: none found (name says which is missing).
    Proton proton;
    // Set: a file that decides the plan cannot be read; nothing else here
    // may be relied on (appId is empty when it was the game's appmanifest).
    std::optional<Unreadable> unreadable;
};

// The Steam installations found under `home`, native first, then the
// Flatpak's and the Snap's, each once even when several links lead to it.
QList<Installation> installations(const QString &home);

// The steamapps folders of `steam`'s libraries, its own first, each once,
// as spelled on disk (links resolved, found in another case where listed
// so).
QStringList libraries(const Installation &steam, const QString &home);

// The Steam game whose install folder holds `path` (absolute), searching
// every library of every installation under `home`, or the non-Steam game
// added to Steam whose program `path` is. Damaged, missing or oversized
// files mean "not found here"; one that is there but cannot be read, where
// it decides, gives a game whose `unreadable` names it. Nothing here can
// hang or crash.
std::optional<Game> findGame(const QString &path, const QString &home);

// The Steam game with app id `appId` (for a user's own choice of "Through
// Steam" with an app id), in any installation under `home`; `program`, when
// known, tells a Windows game from a native one.
std::optional<Game> findApp(const QString &appId, const QString &home,
                            const QString &program = QString());

// The command that starts this Steam client (the absolute "steam" program,
// "flatpak run com.valvesoftware.Steam", "snap run steam"); empty: it cannot
// be started from here.
QStringList command(const Installation &steam);

// What a Proton build's own files tell about starting one more program in a
// prefix that a game is using.
struct BuildTraits {
    // Its "proton" script knows the verb "runinprefix" (Proton 6.3-4 and
    // later, and the builds made from them).
    bool joinVerb = false;
    // The folder with the build's own Wine (bin/wine): files/ (Proton 9.0
    // and later) or dist/ (older ones, unpacked at their first run); empty:
    // none.
    QString wineFolder;
    // Of WINEESYNC, WINEFSYNC and WINE_LARGE_ADDRESS_AWARE, those the script
    // sets to 1 for its games.
    QStringList setVariables;
    std::optional<Unreadable> unreadable;
};
BuildTraits buildTraits(const QString &folder);

// For tests only.
namespace Testing {
// Instead of the system's compatibility tool folders (/usr/share/steam/
// compatibilitytools.d and /usr/local/share/steam/compatibilitytools.d),
// these; nullopt: the system's again.
void setSystemToolFolders(std::optional<QStringList> folders);
} // namespace Testing

} // namespace Steam
