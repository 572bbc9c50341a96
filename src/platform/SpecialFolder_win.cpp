// SpecialFolder on Windows. Not compiled by the Linux builds, so nothing
// here has been built or run with them.

#include "platform/SpecialFolderPlatform.h"

#include <QDir>

#include <cerrno>
#include <direct.h>
#include <shlobj.h>

namespace SpecialFolder::Detail {

// Qt's configuration folders on Windows are the local (non-roaming) ones;
// the settings file has always lived in the roaming application data.
QString applicationDataFolder()
{
    PWSTR path = nullptr;
    QString result;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &path)))
        result = QDir::fromNativeSeparators(QString::fromWCharArray(path));
    CoTaskMemFree(path);
    return result;
}

// Windows has no permission bits to give a folder.
int makeFolder(const QString &path, int mode)
{
    Q_UNUSED(mode)
    return _wmkdir(reinterpret_cast<const wchar_t *>(path.utf16())) == 0 ? 0 : errno;
}

} // namespace SpecialFolder::Detail
