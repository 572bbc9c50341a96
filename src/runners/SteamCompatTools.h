#pragma once

#include "runners/Steam.h"
#include "runners/SteamLibraries.h"

#include <QList>
#include <QString>

// The compatibility tools Steam runs a game with: which Proton build a
// game is mapped to or last ran under, from Steam's own folders, the
// system's and the user's, and what a build's files say it can do.
namespace Steam {

// Whether the game is a Windows program: its program says so when it is
// there, else a prefix that Proton set up for it.
bool isWindowsGame(const QString &program, bool ranUnderProton);

// Fills in where the game's prefix is and which build runs it.
void settleProton(Game &g, const QList<Library> &libs, const QString &home, const QString &program,
                  bool shortcut);

} // namespace Steam
