#pragma once

#include "runners/Steam.h"
#include "runners/SteamLibraries.h"

#include <QList>
#include <QString>

#include <optional>

namespace GamePath {
struct Place;
}

// Non-Steam games added to Steam, as each user's shortcuts.vdf lists them.
namespace Steam {

// The non-Steam game, added to one of the installations, whose program is
// `place`: each user's userdata/<id>/config/shortcuts.vdf, binary
// KeyValues, lists them under "shortcuts".
std::optional<Game> findShortcut(const GamePath::Place &place, const QString &program,
                                 const QList<Installation> &all, const QList<Libraries> &libraries,
                                 const QString &home);

} // namespace Steam
