#pragma once

#include "runners/Environment.h"
#include "runners/Runner.h"
#include "platform/Failure.h"

#include <QString>

// How a Windows program's start is built in an environment: with Wine,
// with a Proton build's own script as Steam calls it, or through umu.
namespace Runner {

// Which of the two programs a start is for: the game sets its prefix up,
// the trainer joins it as it is.
enum class Role { Game, Trainer };

// Starts `start` (a Windows program) in `env`; the reason it cannot, when
// something is missing. `owner` names the game in messages.
Result<void> applyEnvironment(Start &start, const Environment &env, const QString &owner, Role role);

// Why `program` cannot run with the Wine program `wine`, when it is a
// 32-bit Windows program and the build runs 64-bit ones only.
Result<void> widthRefusal(const QString &program, const QString &wine);

// Whether umu runs `start` (only umu's starts name a GAMEID).
bool throughUmu(const Start &start);

} // namespace Runner
