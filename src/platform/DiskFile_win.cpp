// DiskFile on Windows: the same rules through Qt. Not compiled by the
// Linux builds, so nothing here has been built or run with them.

#include "platform/DiskFile.h"
#include "platform/DiskFilePlatform.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <new>

namespace DiskFile::Detail {

namespace {

qint64 msToNs(const QDateTime &t)
{
    return t.isValid() ? t.toMSecsSinceEpoch() * 1000000 : 0;
}

Stamp stampFrom(const QFileInfo &info)
{
    Stamp s;
    s.exists = true;
    s.size = info.size();
    s.modifiedNs = msToNs(info.lastModified());
    return s;
}

int kindError(const QFileInfo &info, qint64 limit)
{
    if (info.isDir())
        return EISDIR;
    if (!info.isFile())
        return EINVAL;
    if (info.size() > limit)
        return EFBIG;
    return 0;
}

} // namespace

int readInto(const QString &path, QByteArray &data, Stamp *stamp, qint64 limit)
{
    data.clear();
    if (stamp)
        *stamp = Stamp{};
    if (path.isEmpty())
        return ENOENT;
    if (holdsNul(path))
        return EINVAL;
    const QFileInfo info(path);
    if (!info.exists())
        return ENOENT;
    if (const int err = kindError(info, limit))
        return err;
    QFile f(path);
    errno = 0;
    if (!f.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return errno ? errno : EACCES;
    // In pieces, so that nothing is ever sized by what the file claims.
    try {
        data.reserve(qsizetype(info.size()) + 1);
        char piece[64 * 1024];
        for (;;) {
            const qint64 got = f.read(piece, qint64(sizeof piece));
            if (got < 0) {
                data = QByteArray();
                return EIO;
            }
            if (got == 0)
                break;
            if (data.size() + got > limit) {
                data = QByteArray();
                return EFBIG;
            }
            data.append(piece, qsizetype(got));
        }
    } catch (const std::bad_alloc &) {
        data = QByteArray();
        return ENOMEM;
    }
    if (stamp)
        *stamp = stampFrom(info);
    return 0;
}

int viewInto(const QString &path, const std::function<void(const QByteArray &)> &look,
             Stamp *stamp)
{
    QByteArray data;
    if (const int err = readInto(path, data, stamp, MaxFileSize))
        return err;
    look(data);
    return 0;
}

int stampInto(const QString &path, Stamp &stamp)
{
    stamp = Stamp{};
    if (path.isEmpty())
        return ENOENT;
    if (holdsNul(path))
        return EINVAL;
    const QFileInfo info(path);
    if (!info.exists())
        return ENOENT;
    stamp = stampFrom(info);
    return 0;
}

QString linkTargetOf(const QString &path)
{
    const QFileInfo info(path);
    return info.isSymLink() ? info.symLinkTarget() : QString();
}

int originCheck(const QString &path, const Origin &origin)
{
    // Windows gives no inode here: a link where none was is what can be told.
    const QFileInfo info(path);
    if (!info.isSymLink() || info.symLinkTarget() == origin.linkedTo)
        return 0;
    return ELOOP;
}

int replaceWith(const QString &path, const QByteArray &data, const Stamp *expected,
                const Origin *origin, int mode)
{
    Q_UNUSED(mode) // QSaveFile keeps the old file's attributes
    if (path.isEmpty())
        return ENOENT;
    if (holdsNul(path))
        return EINVAL;
    if (origin)
        if (const int err = originCheck(path, *origin))
            return err;
    const QFileInfo info(path);
    if (!info.dir().exists())
        return ENOENT;
    if (info.exists() && info.isDir())
        return EISDIR;
    if (info.exists() && !info.isFile())
        return EINVAL;
    if (info.exists() && !info.isWritable())
        return EACCES;
    QSaveFile f(path); // follows links and keeps permissions
    errno = 0;
    if (!f.open(QIODevice::WriteOnly))
        return errno ? errno : EACCES;
    if (f.write(data) != data.size()) {
        const int err = errno ? errno : ENOSPC;
        f.cancelWriting();
        return err;
    }
    if (g_beforeReplace)
        g_beforeReplace();
    // Windows gives no inode here; a file that appeared or went away since
    // the read is what can be told.
    if (expected && QFileInfo::exists(path) != expected->exists) {
        f.cancelWriting();
        return EBUSY;
    }
    if (!f.commit())
        return errno ? errno : EIO;
    return 0;
}
} // namespace DiskFile::Detail

namespace DiskFile {

void surviveFileSizeLimit() {}

} // namespace DiskFile
