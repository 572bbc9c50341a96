#pragma once

#include "platform/Failure.h"

#include <QString>

// Starting other programs and the program's own current folder.
namespace Process {

// One program, settled for starting: every path in it is absolute and every
// helper it needs has been found, so that changing the current folder later
// can no longer change which files are run.
struct Prepared {
    QString program;    // the executable, absolute
    QString folder;     // the folder that holds it, absolute
    QString switchText; // handed over as one single argument when not empty
    QString helper;     // the program that runs it (Wine), absolute; empty: none
    QString winePrefix; // the Wine prefix it lives in; empty: the inherited one
    QString error;      // why it cannot be started, for the user; empty: it can
};

// Settles `program` (relative paths against the current folder) and the
// helper it needs. A Windows executable is handed to Wine on other
// platforms.
Prepared prepareProgram(const QString &program, const QString &switchText);

// Starts a prepared program detached, from its own folder, with its switch
// as one single argument when it is not empty; no shell is involved. The
// failure's reason says why it could not be started.
Result<void> startProgram(const Prepared &prepared);

// Makes the folder that holds a prepared program the current folder.
bool changeToProgramFolder(const Prepared &prepared);

// The absolute path of the executable `name` in the search path, or empty.
// Only absolute entries count: an empty or relative entry would name a
// different folder each time the current folder changes.
QString findExecutable(const QString &name);

} // namespace Process
