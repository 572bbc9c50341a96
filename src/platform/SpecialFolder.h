#pragma once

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

// Creates one folder level (its parent must exist). Returns 0 on success,
// else an error number, with a description in `error` when it is given.
int createFolder(const QString &path, QString *error = nullptr);

// Creates the folder and whichever of its parents are missing, each with
// createFolder. Returns 0 when the folder exists afterwards.
int createFolderPath(const QString &path, QString *error = nullptr);

} // namespace SpecialFolder
