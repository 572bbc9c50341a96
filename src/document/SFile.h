#pragma once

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

// openFile results.
enum OpenResult : qint16 {
    OpenOk = 0,
    OpenNewerVersion = 1,
    OpenOlderVersion = 2,
    // The stored version cannot be compared (a part too large to read).
    OpenUnreadableVersion = 6,
    OpenNoSuchFile = 53,
    // The file is there but cannot be read (no permission, an I/O error,
    // larger than the reader takes); the reason comes with it.
    OpenUnreadableFile = 75,
};

// launchFile results.
enum LaunchResult : qint16 {
    LaunchOk = 0,
    LaunchNotSaved = 1,
    LaunchNoTrainer = 2,
    LaunchNoGame = 3,
    LaunchGameFailed = 4,    // the game exists but could not be started
    LaunchTrainerFailed = 5, // the trainer exists but could not be started
    LaunchBusy = 7,          // a launch is already under way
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

// The format version this program writes and accepts.
QString getFileVersion();

void resetFile();

// Writes the document to `fileName` as one atomic replace. Returns 0, or
// the error number with the old file and the dirty flag untouched.
int saveFile(TitleSink &window, const QString &fileName);
// For OpenUnreadableFile, `reason` (when given) receives why, as the
// system words it ("Permission denied", "larger than 128 MB"); otherwise it
// is emptied.
qint16 openFile(const QString &fileName, QString *reason = nullptr);

qint16 launchFile();
// For LaunchGameFailed and LaunchTrainerFailed: the program and the reason.
QString lastLaunchProgram();
QString lastLaunchError();

} // namespace SFile
