#pragma once

#include <QString>

// What SpecialFolder.cpp asks of each system's file: SpecialFolder_posix.cpp
// or SpecialFolder_win.cpp.
namespace SpecialFolder::Detail {

// Where the settings folder goes, perhaps with a trailing separator.
QString applicationDataFolder();

// Makes one folder level with the permission bits `mode` (less the umask,
// where there is one); 0, or the error number.
int makeFolder(const QString &path, int mode);

} // namespace SpecialFolder::Detail
