#pragma once

#include <QString>

// Starting other programs and the program's own current folder.
namespace Process {

struct StartResult {
    bool started = false;
    QString error; // why it could not be started, for the user
};

// Starts `program` detached, from its own folder, with `switchText` as one
// single argument when it is not empty; no shell is involved. A Windows
// executable is handed to Wine on other platforms.
StartResult startProgram(const QString &program, const QString &switchText);

// Makes the folder that holds `program` the current folder.
bool changeToProgramFolder(const QString &program);

} // namespace Process
