/*
 * Reads Steam's files within a size limit and tells a file that is absent apart from one that is
 * there but closed to us.
 */
#include "runners/SteamFiles.h"

#include "platform/DiskFile.h"

#include <QFileInfo>

#include <cerrno>

namespace Steam {

QString canonical(const QString &path)
{
    return path.isEmpty() ? QString() : QFileInfo(path).canonicalFilePath();
}

bool isDigits(QStringView text)
{
    if (text.isEmpty())
        return false;
    for (QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

Read readSteamFile(const QString &path, qint64 limit)
{
    const Result<QByteArray> read = DiskFile::readFile(path, nullptr, limit);
    if (read.ok())
        return {read.value(), std::nullopt};
    // Missing, too large (EFBIG) or non-file paths give an empty Read, as if absent; other errors,
    // such as EACCES, report the path.
    switch (read.code()) {
    case ENOENT:
    case ENOTDIR:
    case ELOOP:
    case ENAMETOOLONG:
    case EISDIR:
    case EINVAL:
    case EFBIG:
        return {};
    default:
        return {std::nullopt, Unreadable{path, read.failure().reason}};
    }
}

std::optional<Unreadable> closedFolder(const QString &path)
{
    const QFileInfo info(path);
    // Listing a folder needs both read and search rights; a missing path or a plain file gives
    // nullopt.
    if (info.isDir() && !(info.isReadable() && info.isExecutable()))
        return Unreadable{path, errorText(EACCES)};
    return std::nullopt;
}

} // namespace Steam
