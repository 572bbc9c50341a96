#pragma once

#include <QString>

class QProcess;

// What Process.cpp shares with the file for its platform, Process_posix.cpp
// or Process_win.cpp (src/platform/CMakeLists.txt compiles one of them).
namespace Process {

// Why QProcess could not start a program, as the user needs it.
QString reasonOf(const QProcess &process);

// Where findExecutable looks: PATH, or without one what the system's own
// lookup falls back on.
QString searchPath();

} // namespace Process
