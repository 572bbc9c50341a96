#pragma once

#include "platform/Failure.h"
#include "runners/Runner.h"

#include <QString>
#include <QtGlobal>

class TitleSink;

// The one open document (a VarnFile): its state, its file format and the
// launch of the game and trainer it describes.
namespace SFile {

// 16-bit Booleans as the document's callers pass them around.
inline constexpr qint16 True = -1;
inline constexpr qint16 False = 0;

inline constexpr const char *Untitled = "untitled";

// The seconds the document keeps for the trainer's delay and for the
// longest wait for the game: a number read from a file is held to them, and
// the settings dialog offers no other.
struct SecondsRange {
    int minimum;
    int maximum;
};
inline constexpr SecondsRange DelayRange{1, 600};
inline constexpr SecondsRange WaitLimitRange{1, 3600};

// openFile results.
enum class OpenResult : qint16 {
    Ok = 0,
    NewerVersion = 1,
    OlderVersion = 2,
    // The stored version cannot be compared (a part too large to read).
    UnreadableVersion = 6,
    // The file is there but cannot be read (no permission, an I/O error,
    // larger than the reader takes); the failure says why.
    UnreadableFile = 75,
    NoSuchFile = 53,
};

// launchFile results.
enum class LaunchResult : qint16 {
    Ok = 0,
    NotSaved = 1,
    NoTrainer = 2,
    NoGame = 3,
    GameFailed = 4,    // the game exists but could not be started
    TrainerFailed = 5, // the trainer exists but could not be started
    Busy = 7,          // a launch is already under way
    // Something a start needs is missing (Steam, a Proton or Wine build, the
    // game's prefix); nothing was started. The failure names it.
    Refused = 8,
};

struct [[nodiscard]] Opened {
    OpenResult result = OpenResult::Ok;
    // For UnreadableFile: the read's error number and the reason as the
    // system words it ("Permission denied", "larger than 128 MB").
    Failure failure;
};

struct [[nodiscard]] Launched {
    LaunchResult result = LaunchResult::Ok;
    // For GameFailed and TrainerFailed: the program and why it did not start.
    QString program;
    Failure failure;
};

bool getFileFlag();
// flag: True marks the document changed, False unchanged; both rewrite the
// window's title. Any other value is refused with a message.
void setFileFlag(qint16 flag, TitleSink &window);

// The stored name, or with `forDisplay` the name as the file manager shows it.
QString getFileName(bool forDisplay);
void setFileName(const QString &fileName);
// Whether the document has never been given a file name of its own.
bool isUntitled();

QString getGamePath();
void setGamePath(const QString &path);
QString getGameSwitch();
void setGameSwitch(const QString &text);
QString getTrainerPath();
void setTrainerPath(const QString &path);
QString getTrainerSwitch();
void setTrainerSwitch(const QString &text);
bool getLaunchGameFirst();
void setLaunchGameFirst(bool value);
bool getTrainerLaunchesGame();
void setTrainerLaunchesGame(bool value);
// How the game and the trainer start, and when; all Automatic and
// immediate unless the user chose otherwise.
Runner::Settings getLaunchSettings();
void setLaunchSettings(const Runner::Settings &settings);

// What the launch of the current document would start, found now.
Runner::Plan planLaunch();
// The same for the document's programs under other settings, as the
// settings dialog shows them before they are kept.
Runner::Plan planLaunch(const Runner::Settings &settings);

// The format version this program writes and accepts.
QString getFileVersion();

void resetFile();

// Writes the document to `fileName` as one atomic replace. The failure
// carries the error number; the old file and the dirty flag stay untouched.
// Two refusals of its own carry -1 and the message for the user: a file
// there that is no VarnFile's text (it holds NUL bytes or starts like a
// program) is never written into, and the name the document was opened
// from (or last saved to) is written only where it led then: not through a
// link put there since, unless that leads to the very file read.
Result<void> saveFile(TitleSink &window, const QString &fileName);
// The message that tells the user why a save did not happen.
QString saveMessage(const Failure &failure);
Opened openFile(const QString &fileName);
// The message that tells the user why `fileName` was not opened; empty for
// Ok. The window's texts, shared with the launch command.
QString openMessage(const Opened &opened, const QString &fileName);

// The checks a launch makes before it starts anything (saved, both paths
// there, nothing its runners need missing), in the window's order. Ok, and
// `plan` filled, when the launch may go ahead.
Launched checkLaunch(Runner::Plan &plan);

// Starts the game and the trainer. A launch whose settings need someone to
// watch the game (a delay, a wait for it, closing the trainer with it) is
// handed, once checked, to the launch command, which runs on its own so that
// the window is never held up. `planned`, when given, receives what the
// launch starts once the checks have passed.
Launched launchFile(Runner::Plan *planned = nullptr);
// The launch command's path: beside this program, else on the PATH; empty
// when it is not installed.
QString launchCommand();
// Where an installed launch command is, whether or not it is there now: a
// shortcut names it, so that it works once the command is installed.
QString installedLaunchCommand();

// The message that tells the user why a launch did not happen; empty for
// Ok and Busy.
QString launchMessage(const Launched &launched);
// The message that tells the user why `program` did not start: a launch's,
// and any other start's (the updater's).
QString startFailedMessage(const QString &program, const Failure &failure);

} // namespace SFile
