#include "platform/SpecialFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>

#ifdef _WIN32
#include <direct.h>
#include <shlobj.h>
#else
#include <sys/stat.h>
#include <sys/types.h>
#endif

namespace SpecialFolder {

namespace {

// Callers append "/Quillmarsh" and the like, so a trailing separator (an
// XDG variable written as "/home/me/.config/") would give a doubled one.
QString withoutTrailingSeparator(const QString &path)
{
    return path.isEmpty() ? QString() : QDir::cleanPath(path);
}

#ifdef _WIN32
// Qt's configuration folders on Windows are the local (non-roaming) ones;
// the settings file has always lived in the roaming application data.
QString roamingAppData()
{
    PWSTR path = nullptr;
    QString result;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &path)))
        result = QDir::fromNativeSeparators(QString::fromWCharArray(path));
    CoTaskMemFree(path);
    return result;
}
#endif

} // namespace

QString getSpecialFolder(int csidl)
{
    switch (csidl) {
    case CSIDL_APPDATA:
#ifdef _WIN32
        return withoutTrailingSeparator(roamingAppData());
#else
        return withoutTrailingSeparator(
            QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
#endif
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
#ifdef _WIN32
    Q_UNUSED(mode)
    const int result = _wmkdir(reinterpret_cast<const wchar_t *>(path.utf16()));
#else
    const int result = ::mkdir(QFile::encodeName(path).constData(), mode_t(mode));
#endif
    if (result == 0)
        return {};
    return failureOf(errno);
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
