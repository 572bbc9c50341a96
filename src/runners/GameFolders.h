#pragma once

#include <QString>
#include <QStringList>

// The folders the game launchers on this machine install games into, for
// the places of a file dialog: a player looking for a game's program finds
// it there without typing hidden paths such as ~/.local/share/Steam.
namespace GameFolders {

// Under `home`: the steamapps/common folder of every library of every Steam
// installation, the game folders Lutris's settings name (its own and its
// Wine runner's; by default ~/Games), ~/Games, and the install folder of Heroic's settings (by
// default ~/Games/Heroic), native installations before Flatpak ones. Only
// folders that exist, absolute, each once even when links lead to one
// through several names. Damaged or missing files of the launchers leave
// out what they would have named; nothing here can hang or crash.
QStringList existing(const QString &home);

} // namespace GameFolders
