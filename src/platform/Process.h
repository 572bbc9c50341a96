#pragma once

#include "platform/Failure.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

// Starting other programs and the program's own current folder.
namespace Process {

// One program, settled for starting: every path in it is absolute and every
// helper it needs has been found, so that changing the current folder later
// can no longer change which files are run.
struct Prepared {
    QString program;    // the executable, absolute
    QString folder;     // where it starts: the folder that holds it, absolute
    QString switchText; // handed over as one single argument when not empty
    QString helper;     // the program that runs it (Wine, Proton, Steam), absolute; empty: none
    // Given to the helper before the program (a verb, "-applaunch 620").
    QStringList helperArguments;
    // False when the helper's arguments already say what to start (Steam's
    // app id, a launcher's game): the program's path is then not passed.
    bool passProgram = true;
    QString winePrefix; // the Wine prefix it lives in; empty: the inherited one
    // Further variables set for it on top of the inherited environment.
    QList<QPair<QString, QString>> environment;
    // Why it cannot be started, for the user; none: it can.
    std::optional<Failure> error;

    // What will run: the program and its arguments, in order.
    QStringList commandLine() const;
    // The variables set for it, WINEPREFIX first when there is one.
    QList<QPair<QString, QString>> setVariables() const;
    // The line a POSIX shell would run to make the same start: in its
    // folder, with its variables, its program and arguments, each word
    // quoted where the shell would read it otherwise; in a subshell, so
    // that pasting it leaves the shell in its own folder.
    QString shellLine() const;
};

// `path` made absolute against the current folder (joined, not tidied: a
// link's ".." stays where the system takes it); empty stays empty.
QString absoluteOf(const QString &path);
// The folder that holds the absolute path `absolute`.
QString folderOf(const QString &absolute);

// Settles `program` (relative paths against the current folder) and the
// helper it needs. A Windows executable is handed to Wine on other
// platforms.
Prepared prepareProgram(const QString &program, const QString &switchText);

// Starts a prepared program detached, from its own folder, with its switch
// as one single argument when it is not empty; no shell is involved. The
// failure's reason says why it could not be started. `pid`, when given,
// receives the started process's id.
Result<void> startProgram(const Prepared &prepared, qint64 *pid = nullptr);

// Starts `program` with `arguments` as a helper that this process feeds:
// detached (nobody waits for it, and it outlives this process when it must),
// from the root folder, its standard input one end of a local socket, its
// output and errors nowhere. Returns the other end, close-on-exec and
// non-blocking, to send on with MSG_NOSIGNAL so that a helper that died
// never kills the sender; -1 when the helper could not be started. Where
// there are no such sockets, -1.
int startFedHelper(const QString &program, const QStringList &arguments);

// What startProgram would fail with that can be known without starting
// anything: the program that runs first (the helper, else the program) is
// no executable file, or the folder it starts in is no folder. The same
// reasons as the system gives them.
Result<void> checkStart(const Prepared &prepared);

// Makes the folder that holds a prepared program the current folder.
bool changeToProgramFolder(const Prepared &prepared);

// Why a Windows program cannot start where there is no Wine: the one
// wording, for a plain start and for a launcher's.
QString wineMissing();

// Whether `program` is a Windows program that this system cannot run
// itself (always false on Windows): its file has the Windows header (false
// when it cannot be read).
bool isWindowsExecutable(const QString &program);

// Whether the file at `path` starts with the DOS header's "MZ", as Windows
// executables (and the DLL-style loaders trainers sometimes are) do; none
// when it cannot be read.
std::optional<bool> hasWindowsHeader(const QString &path);

// Whether a path names a Windows program by its extension (.exe, .com): for
// a program known by its name alone, such as the one in a Wine process's
// command line, or a file that cannot be read.
bool hasWindowsProgramName(const QString &path);

// The Wine prefix the absolute path `path` lies in: the folder before its
// "/drive_c/"; empty when it lies in none.
QString winePrefixOf(const QString &path);

// The absolute path of the executable `name` in the search path, or empty.
// Only absolute entries count: an empty or relative entry would name a
// different folder each time the current folder changes.
QString findExecutable(const QString &name);

} // namespace Process
