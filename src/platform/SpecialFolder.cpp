#include "platform/SpecialFolder.h"

#include "platform/SpecialFolderPlatform.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>

namespace SpecialFolder {

namespace {

// Callers append "/Quillmarsh" and the like, so a trailing separator (an
// XDG variable written as "/home/me/.config/") would give a doubled one.
QString withoutTrailingSeparator(const QString &path)
{
    return path.isEmpty() ? QString() : QDir::cleanPath(path);
}

} // namespace

QString getSpecialFolder(int csidl)
{
    switch (csidl) {
    case CSIDL_APPDATA:
        return withoutTrailingSeparator(Detail::applicationDataFolder());
    case CSIDL_PERSONAL:
        return withoutTrailingSeparator(
            QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    default:
        return QString();
    }
}

bool folderExists(const QString &path)
{
    return !path.isEmpty() && QFileInfo(path).isDir();
}

bool fileExists(const QString &path)
{
    return !path.isEmpty() && QFileInfo(path).isFile();
}

Result<void> createFolder(const QString &path, int mode)
{
    // The system call would stop at a NUL and create some other folder.
    if (path.contains(QChar(u'\0')))
        return failureOf(EINVAL);
    if (const int error = Detail::makeFolder(path, mode))
        return failureOf(error);
    return {};
}

Result<void> createFolderPath(const QString &path, int mode)
{
    if (path.isEmpty() || folderExists(path))
        return {};
    const QString parent = QFileInfo(path).path();
    if (parent != path) {
        Result<void> made = createFolderPath(parent, mode);
        if (!made.ok())
            return made;
    }
    Result<void> made = createFolder(path, mode);
    if (made.code() == EEXIST)
        return folderExists(path) ? Result<void>() : failureOf(ENOTDIR);
    return made;
}

} // namespace SpecialFolder
