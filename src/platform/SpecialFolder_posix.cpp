/*
 * Supplies the POSIX side of SpecialFolder: the generic configuration folder for settings, and
 * creation of a single folder level through mkdir.
 */
#include "platform/SpecialFolderPlatform.h"

#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <sys/stat.h>
#include <sys/types.h>

namespace SpecialFolder::Detail {

QString applicationDataFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}

int makeFolder(const QString &path, int mode)
{
    // The path is passed in the local file-name encoding, the kernel clears the umask bits from
    // mode, and a failure returns errno.
    return ::mkdir(QFile::encodeName(path).constData(), mode_t(mode)) == 0 ? 0 : errno;
}

} // namespace SpecialFolder::Detail
