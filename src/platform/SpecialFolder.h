#pragma once

#include "platform/Failure.h"

#include <QString>

// Well-known per-user folders and the file-system queries the program needs.
namespace SpecialFolder {

inline constexpr int CSIDL_PERSONAL = 5; // the user's documents folder
inline constexpr int CSIDL_APPDATA = 26; // the user's application-data folder

// The folder's full path without a trailing separator, or "" when the
// number names no folder here.
QString getSpecialFolder(int csidl);

bool folderExists(const QString &path);
bool fileExists(const QString &path);

// Creates one folder level (its parent must exist) with the permission bits
// `mode` less the umask (not on Windows); the failure carries the system's
// error number.
Result<void> createFolder(const QString &path, int mode = 0777);

// Creates the folder and whichever of its parents are missing, each with
// createFolder and `mode`. Succeeds when the folder exists afterwards, also
// when someone else made it meanwhile; ENOTDIR when something other than a
// folder stands in the way.
Result<void> createFolderPath(const QString &path, int mode = 0777);

} // namespace SpecialFolder
