#include "platform/DiskFile.h"
#include "platform/DiskFilePlatform.h"
#include "platform/DiskFilePosix.h"

#include <QFile>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

// Where the symbolic links at a path lead, and whether a replace through
// them would still land on the file that was read.
namespace DiskFile::Detail {

QByteArray folderOf(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return QByteArrayLiteral(".");
    if (slash == 0)
        return QByteArrayLiteral("/");
    return path.left(slash);
}

QByteArray nameIn(const QByteArray &path)
{
    return path.mid(path.lastIndexOf('/') + 1);
}

int resolveLinks(QByteArray &path)
{
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(path.constData(), &st) != 0 || !S_ISLNK(st.st_mode))
            return 0;
        QByteArray target(st.st_size > 0 ? qsizetype(st.st_size) + 1 : 4096, Qt::Uninitialized);
        for (;;) {
            const ssize_t r = ::readlink(path.constData(), target.data(), size_t(target.size()));
            if (r < 0)
                return errno;
            if (r < target.size()) {
                target.resize(qsizetype(r));
                break;
            }
            target.resize(target.size() * 2);
        }
        if (target.startsWith('/'))
            path = target;
        else
            path = folderOf(path) + '/' + target;
    }
    return ELOOP;
}

namespace {

bool sameFile(const struct stat &st, const Stamp &stamp)
{
    return stamp.exists && quint64(st.st_dev) == stamp.device && quint64(st.st_ino) == stamp.inode;
}

} // namespace

int originError(const QByteArray &named, const QByteArray &target, const struct stat *file,
                const Origin &origin)
{
    if (target == named)
        return 0; // no link: the name itself is replaced, as always
    if (!origin.linkedTo.isEmpty() && QFile::encodeName(origin.linkedTo) == target)
        return 0; // the link that was there, leading where it led
    if (file && sameFile(*file, origin.file))
        return 0; // a new link, but to the very file that was read
    return ELOOP;
}

QString linkTargetOf(const QString &path)
{
    if (path.isEmpty() || holdsNul(path))
        return QString();
    const QByteArray named = QFile::encodeName(path);
    QByteArray target = named;
    if (resolveLinks(target) != 0 || target == named)
        return QString();
    return QFile::decodeName(target);
}

int originCheck(const QString &path, const Origin &origin)
{
    if (path.isEmpty())
        return ENOENT;
    if (holdsNul(path))
        return EINVAL;
    const QByteArray named = QFile::encodeName(path);
    QByteArray target = named;
    if (const int err = resolveLinks(target))
        return err == ELOOP ? ELOOP : 0; // a loop is a link that was not there
    struct stat st {};
    const bool exists = ::stat(target.constData(), &st) == 0;
    return originError(named, target, exists ? &st : nullptr, origin);
}

} // namespace DiskFile::Detail
