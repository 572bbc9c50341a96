#include "platform/DiskFile.h"
#include "platform/DiskFilePlatform.h"
#include "platform/DiskFilePosix.h"

#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

// The replace that never leaves half a file, and the file-size limit that
// must not end the process.
namespace DiskFile::Detail {

namespace {

// What stays of a temporary file nobody removed: a save killed between
// giving its file a name and the rename, or one on a file system without
// unnamed files killed at any time.
const char *const kTempPrefix = ".vholt-";
const char *const kTempSuffix = ".tmp";
// Where locks do not work, a temporary file this old belongs to no
// running save: a save takes milliseconds.
constexpr qint64 kAbandonedAfterSeconds = 10 * 60;

// A folder opened once; the save's every step works relative to it.
class Folder {
public:
    explicit Folder(const QByteArray &path)
    {
#ifdef O_PATH
        // Only looked up and worked in, never listed: needs no read permission.
        m_fd = openRetrying(path.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
#else
        m_fd = openRetrying(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
#endif
    }
    ~Folder()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Folder(const Folder &) = delete;
    Folder &operator=(const Folder &) = delete;

    int fd() const { return m_fd; }
    // Whether `path` still leads to this folder.
    bool isAt(const QByteArray &path) const
    {
        struct stat here {}, there {};
        return ::fstat(m_fd, &here) == 0 && ::stat(path.constData(), &there) == 0
               && here.st_dev == there.st_dev && here.st_ino == there.st_ino;
    }
    // False once it has been removed.
    bool stillThere() const
    {
        struct stat here {};
        return ::fstat(m_fd, &here) == 0 && here.st_nlink > 0;
    }

private:
    int m_fd = -1;
};

int writeAll(int fd, const QByteArray &data)
{
    const char *p = data.constData();
    qsizetype left = data.size();
    while (left > 0) {
        const ssize_t w = ::write(fd, p, size_t(left));
        if (w < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        p += w;
        left -= qsizetype(w);
    }
    return 0;
}

QByteArray temporaryName()
{
    return kTempPrefix + QByteArray::number(QRandomGenerator::global()->generate64(), 36)
           + kTempSuffix;
}

bool isTemporaryName(const char *name)
{
    const size_t prefix = std::strlen(kTempPrefix), suffix = std::strlen(kTempSuffix);
    const size_t n = std::strlen(name);
    if (n <= prefix + suffix || std::strncmp(name, kTempPrefix, prefix) != 0
        || std::strcmp(name + n - suffix, kTempSuffix) != 0)
        return false;
    for (size_t i = prefix; i < n - suffix; ++i) {
        const char c = name[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z')))
            return false;
    }
    return true;
}

// Removes the temporary files of this program in `folder` that no save
// will rename any more. Each save holds a lock on its temporary file from
// before the file has a name (an unnamed file) or from right after it is
// made and before it holds a byte (a named one), until the rename; so a
// file with bytes whose lock is free was left by a save that ended, and an
// empty one only after ten minutes. Only the user's own plain files are
// touched. Best effort: nothing here makes the save fail.
void removeAbandonedTemporaryFiles(const Folder &folder)
{
    const int dirFd = ::openat(folder.fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0)
        return;
    DIR *dir = ::fdopendir(dirFd);
    if (!dir) {
        ::close(dirFd);
        return;
    }
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    while (const struct dirent *entry = ::readdir(dir)) {
        if (!isTemporaryName(entry->d_name))
            continue;
        const int fd = ::openat(dirFd, entry->d_name,
                                O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()
            || st.st_nlink != 1) {
            ::close(fd);
            continue;
        }
        const bool old = now.tv_sec - st.st_mtim.tv_sec > kAbandonedAfterSeconds;
        const int lockError = ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : errno;
        bool abandoned;
        if (lockError == 0)
            abandoned = st.st_size > 0 || old;
        else if (lockError == EWOULDBLOCK)
            abandoned = false; // a running save holds it
        else
            abandoned = old; // no locks here: age alone tells
        if (abandoned) {
            // Still the file looked at, not one put under its name since.
            struct stat named {};
            if (::fstatat(dirFd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0
                && named.st_dev == st.st_dev && named.st_ino == st.st_ino)
                ::unlinkat(dirFd, entry->d_name, 0);
        }
        ::close(fd);
    }
    ::closedir(dir);
}

// The new file's bytes, flushed to disk, in a file that has no name yet
// (`unnamed`) or a temporary name in the target's folder.
struct Temporary {
    int folder = -1;
    int fd = -1;
    bool unnamed = false;
    QByteArray name; // in `folder`: of a named one, or of an unnamed one once linked

    void discard()
    {
        if (!name.isEmpty())
            ::unlinkat(folder, name.constData(), 0);
        name.clear();
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
};

int fill(Temporary &temp, const struct stat *old, const QByteArray &data, int mode)
{
    // The lock tells a later save's clean-up that this file is in use.
    while (::flock(temp.fd, LOCK_EX) != 0 && errno == EINTR) {
    }
    if (mode != KeepMode && ::fchmod(temp.fd, mode_t(mode) & 07777) != 0)
        return errno;
    if (old) {
        if (mode == KeepMode && ::fchmod(temp.fd, old->st_mode & 07777) != 0)
            return errno;
        if (old->st_uid != ::geteuid() || old->st_gid != ::getegid())
            (void)!::fchown(temp.fd, old->st_uid, old->st_gid); // best effort
    }
    if (const int err = writeAll(temp.fd, data))
        return err;
#if defined(_POSIX_SYNCHRONIZED_IO) && _POSIX_SYNCHRONIZED_IO > 0
    if (::fdatasync(temp.fd) != 0) // the data and the size: all a new file needs
#else
    if (::fsync(temp.fd) != 0)
#endif
        return errno;
    return 0;
}

// Makes the temporary file in `folder` and writes it. Unnamed where the
// file system can; otherwise (or when told so) a named one.
int makeTemporary(Temporary &temp, const Folder &folder, const struct stat *old,
                  const QByteArray &data, int mode, bool tryUnnamed)
{
    temp.folder = folder.fd();
    const mode_t created = old ? 0600 : 0666; // a new file follows the umask
#ifdef O_TMPFILE
    if (tryUnnamed) {
        do
            temp.fd = ::openat(folder.fd(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, created);
        while (temp.fd < 0 && errno == EINTR);
        if (temp.fd >= 0) {
            temp.unnamed = true;
            return fill(temp, old, data, mode);
        }
        // Only these say that the file system (or the kernel) has no
        // unnamed files; anything else is the folder's own answer.
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
            return errno;
    }
#else
    Q_UNUSED(tryUnnamed)
#endif
    temp.unnamed = false;
    for (int attempt = 0; temp.fd < 0; ++attempt) {
        temp.name = temporaryName();
        do
            temp.fd = ::openat(folder.fd(), temp.name.constData(),
                               O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, created);
        while (temp.fd < 0 && errno == EINTR);
        if (temp.fd < 0) {
            temp.name.clear();
            if (errno != EEXIST || attempt > 100)
                return errno;
        }
    }
    return fill(temp, old, data, mode);
}

// Gives the unnamed file `name` in `folder`, which must not exist. Through
// /proc, which any user may do; without /proc, by the descriptor, which
// needs a privilege.
int linkUnnamed(int fd, int folder, const QByteArray &name)
{
    char procPath[64];
    std::snprintf(procPath, sizeof procPath, "/proc/self/fd/%d", fd);
    if (::linkat(AT_FDCWD, procPath, folder, name.constData(), AT_SYMLINK_FOLLOW) == 0)
        return 0;
    int err = errno;
#ifdef AT_EMPTY_PATH
    if (err == ENOENT) {
        if (::linkat(fd, "", folder, name.constData(), AT_EMPTY_PATH) == 0)
            return 0;
        err = errno;
    }
#endif
    return err;
}

// Puts the finished temporary file in place of `target` in its folder
// (`targetExists`: whether there is one now).
int putInPlace(Temporary &temp, const QByteArray &target, bool targetExists)
{
    if (temp.unnamed) {
        if (!targetExists) {
            // Nothing to replace: the file gets its one name at once.
            const int err = linkUnnamed(temp.fd, temp.folder, target);
            return err == EEXIST ? EBUSY : err; // made by someone else meanwhile
        }
        // A link cannot replace a name, so the file gets a temporary one
        // and the rename follows at once; a save killed in between leaves
        // that name, which the next save into the folder removes.
        for (int attempt = 0;; ++attempt) {
            const QByteArray name = temporaryName();
            const int err = linkUnnamed(temp.fd, temp.folder, name);
            if (err == 0) {
                temp.name = name;
                break;
            }
            if (err != EEXIST || attempt > 100)
                return err;
        }
    }
    if (::renameat(temp.folder, temp.name.constData(), temp.folder, target.constData()) != 0)
        return errno;
    temp.name.clear(); // it is the file now
    return 0;
}

// What stands at a name that is not a file's: a folder, or (links
// followed) whatever the name leads to.
int notAFileName(const QByteArray &target)
{
    struct stat st {};
    if (::stat(target.constData(), &st) != 0)
        return errno;
    return S_ISDIR(st.st_mode) ? EISDIR : ENOTDIR;
}

// Whether the file at `name` in `folder` may be replaced: `exists` and
// `old` say what is there.
int checkReplaceable(const Folder &folder, const QByteArray &name, struct stat &old, bool &exists)
{
    exists = ::fstatat(folder.fd(), name.constData(), &old, AT_SYMLINK_NOFOLLOW) == 0;
    if (!exists && errno != ENOENT)
        return errno;
    if (exists) {
        if (S_ISLNK(old.st_mode))
            return EBUSY; // made a link since the links were followed
        if (S_ISDIR(old.st_mode))
            return EISDIR;
        if (!S_ISREG(old.st_mode))
            return EINVAL;
        // A file nobody may write is read-only, for root too (as the
        // read-only attribute is on Windows).
        if ((old.st_mode & 0222) == 0)
            return EACCES;
        if (::faccessat(folder.fd(), name.constData(), W_OK, AT_EACCESS) != 0)
            return errno;
    }
    return 0;
}

// The bytes were made from the file that was read; they must replace
// that file and no other: not the target of a link retargeted since,
// nor a file put in its place, nor one in a folder put in its folder's.
// `named` is the path as given, `target` where its links led then;
// `existsNow` says whether a file stands at `name` now.
int checkStillTheFileRead(const QByteArray &named, const QByteArray &target, const Folder &folder,
                          const QByteArray &folderPath, const QByteArray &name,
                          const Stamp *expected, bool &existsNow)
{
    QByteArray now = named;
    if (const int err = resolveLinks(now))
        return err;
    if (now != target || !folder.isAt(folderPath))
        return EBUSY;
    struct stat current {};
    existsNow = ::fstatat(folder.fd(), name.constData(), &current, AT_SYMLINK_NOFOLLOW) == 0;
    if (!existsNow && errno != ENOENT)
        return errno;
    if (existsNow && S_ISLNK(current.st_mode))
        return EBUSY;
    if (expected
        && (existsNow != expected->exists
            || (existsNow
                && (quint64(current.st_dev) != expected->device
                    || quint64(current.st_ino) != expected->inode))))
        return EBUSY;
    return 0;
}

} // namespace

int replaceWith(const QString &path, const QByteArray &data, const Stamp *expected,
                const Origin *origin, int mode)
{
    if (path.isEmpty())
        return ENOENT;
    if (holdsNul(path))
        return EINVAL;
    const QByteArray named = QFile::encodeName(path);
    QByteArray target = named;
    if (const int err = resolveLinks(target))
        return err;
    const QByteArray folderPath = folderOf(target);
    const QByteArray name = nameIn(target);
    if (name.isEmpty() || name == "." || name == "..")
        return notAFileName(target);

    // Each system call would look the folder up by its path again, and a
    // folder swapped for a link in between would take the file elsewhere:
    // it is opened once, and all that follows happens in it.
    const Folder folder(folderPath);
    if (folder.fd() < 0)
        return errno;

    struct stat old {};
    bool exists = false;
    if (const int err = checkReplaceable(folder, name, old, exists))
        return err;
    if (origin)
        if (const int err = originError(named, target, exists ? &old : nullptr, *origin))
            return err;

    removeAbandonedTemporaryFiles(folder);

    Temporary temp;
    const auto fail = [&temp](int err) {
        temp.discard();
        return err;
    };
    if (const int err = makeTemporary(temp, folder, exists ? &old : nullptr, data, mode,
                                      g_unnamedAllowed))
        return fail(err);

    if (g_beforeReplace)
        g_beforeReplace();

    bool existsNow = false;
    if (const int err = checkStillTheFileRead(named, target, folder, folderPath, name, expected,
                                              existsNow))
        return fail(err);

    // The data is on disk before the rename, so the name shows the old
    // file or the new one, whole. As with QSaveFile, the folder itself is
    // not flushed: that would make the rename durable at once, at about a
    // third of a small write's cost; the file system commits it shortly.
    int err = putInPlace(temp, name, existsNow);
    if (err == ENOENT && temp.unnamed && folder.stillThere()) {
        // No /proc to link through and no privilege to link without it:
        // write the file again under a name.
        temp.discard();
        temp = Temporary{};
        err = makeTemporary(temp, folder, exists ? &old : nullptr, data, mode, false);
        if (err == 0)
            err = putInPlace(temp, name, existsNow);
    }
    if (err != 0)
        return fail(err);
    // fdatasync has already reported any error of the write-back, and the
    // file is in place: closing (which drops the lock) has nothing to add.
    ::close(temp.fd);
    return 0;
}

} // namespace DiskFile::Detail

namespace DiskFile {

namespace {

void ignoreFileSizeSignal(int) {}

} // namespace

void surviveFileSizeLimit()
{
    // Caught rather than ignored: an ignored signal stays ignored in every
    // program started from here (the game, the trainer, Wine), a caught one
    // is back to its default there. Either way the write fails with EFBIG.
    struct sigaction current {};
    if (::sigaction(SIGXFSZ, nullptr, &current) != 0 || current.sa_handler != SIG_DFL)
        return; // someone chose already
    struct sigaction caught {};
    caught.sa_handler = &ignoreFileSizeSignal;
    sigemptyset(&caught.sa_mask);
    caught.sa_flags = SA_RESTART;
    (void)::sigaction(SIGXFSZ, &caught, nullptr);
}

} // namespace DiskFile
