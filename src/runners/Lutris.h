#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>

// Lutris' games, as Lutris itself knows them: its index of games (pga.db)
// and the game configurations it names, with the prefix and the Wine or
// Proton build Lutris would run each one with.
namespace Lutris {

// Where a Wine game's prefix comes from.
enum class PrefixFrom : qint8 {
    Configured,  // the configuration's game.prefix
    Environment, // WINEPREFIX, which a Lutris started from here inherits
    GameFolder,  // a prefix found above the game's program, as Lutris looks
    WineDefault, // none found: Wine's own default, ~/.wine
    UmuDefault,  // none found, run through umu: umu's default prefix
};

struct Game {
    QString id;         // Lutris' number for the game; empty: its database was not read
    QString slug;       // Lutris' name for the game ("the-witcher")
    QString name;       // as the user knows it, else the slug
    QString configFile; // the configuration it was read from, absolute
    QString directory;  // the game's folder from the database, absolute; empty: none
    QString exe;        // the game's program, absolute, as Lutris starts it; empty: not known
    // Wine games: the prefix Lutris runs the game in, absolute (never empty).
    QString prefix;
    PrefixFrom prefixFrom = PrefixFrom::Configured;
    // The Wine build: its "wine" program, absolute; empty: the system's Wine.
    // When the build is a Proton build run through umu, protonFolder holds
    // its folder (with the "proton" script) instead.
    QString wineProgram;
    QString protonFolder;
    QString buildName;  // as Lutris names the build ("lutris-7.2-x86_64", "GE-Proton9-20")
    // The build is umu's newest GE-Proton; protonFolder is empty while umu
    // has fetched none yet.
    bool newestGeProton = false;
    bool wine = true;     // false: a runner other than Wine (native Linux and others)
    bool flatpak = false; // found in the Flatpak's folders (net.lutris.Lutris)
    // A file of Lutris' that decides how the game runs but cannot be read
    // (its path and why); nothing else here may then be trusted.
    QString unreadableFile;
    QString unreadableReason;
};

// The Lutris game whose program is `path`, or whose prefix holds it, under
// `home` (native and Flatpak Lutris). The games are those Lutris' database
// lists as installed; without a usable database, every configuration in
// Lutris' games folders. Missing, damaged, locked or oversized files mean
// "not found here"; nothing here can hang, crash or change Lutris' files.
std::optional<Game> findGame(const QString &path, const QString &home);

// The command that asks Lutris to start `game` (program, absolute, and
// arguments; "flatpak run net.lutris.Lutris ..." for the Flatpak), by its
// id as Lutris' own shortcuts do, by its slug without a database; empty:
// Lutris is not installed.
QStringList launchCommand(const Game &game);

// For tests only.
namespace Testing {
// Looks for the installed Lutris (its Python package, the system-wide
// Flatpak) under `root` instead of "/"; empty: "/".
void setSystemRoot(const QString &root);
// Forgets the configurations kept from earlier searches.
void forgetConfigurations();
} // namespace Testing

} // namespace Lutris
