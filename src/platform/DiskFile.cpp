#include "platform/DiskFile.h"

#include "platform/Failure.h"

#include <QCoreApplication>

#include <QFile>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>
#include <system_error>

#ifdef _WIN32
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#else
#include <QRandomGenerator>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace DiskFile {

namespace {

std::function<void()> g_beforeReplace;
bool g_unnamedAllowed = true;

// The system call would stop at the NUL and reach some other file.
bool holdsNul(const QString &path)
{
    return path.contains(QChar(u'\0'));
}

} // namespace

QString readErrorText(int error)
{
    if (error == EFBIG)
        return QCoreApplication::translate("DiskFile", "larger than %1 MB").arg(MaxFileSize >> 20);
    if (error == EINVAL)
        return QCoreApplication::translate("DiskFile", "not a regular file");
    return errorText(error);
}

namespace Testing {

void setBeforeReplace(std::function<void()> hook)
{
    g_beforeReplace = std::move(hook);
}

void setUnnamedTemporaryFiles(bool allowed)
{
    g_unnamedAllowed = allowed;
}

} // namespace Testing

#ifndef _WIN32

namespace {

// What stays of a temporary file nobody removed: a save killed between
// giving its file a name and the rename, or one on a file system without
// unnamed files killed at any time.
const char *const kTempPrefix = ".vholt-";
const char *const kTempSuffix = ".tmp";
// Where locks do not work, a temporary file this old belongs to no
// running save: a save takes milliseconds.
constexpr qint64 kAbandonedAfterSeconds = 10 * 60;

qint64 nanoseconds(const struct timespec &t)
{
    return qint64(t.tv_sec) * 1000000000 + qint64(t.tv_nsec);
}

Stamp stampFrom(const struct stat &st)
{
    Stamp s;
    s.exists = true;
    s.device = quint64(st.st_dev);
    s.inode = quint64(st.st_ino);
    s.size = qint64(st.st_size);
    s.modifiedNs = nanoseconds(st.st_mtim);
    s.changedNs = nanoseconds(st.st_ctim);
    return s;
}

// The error for a file the reader does not take, by its kind.
int kindError(const struct stat &st, qint64 limit)
{
    if (S_ISDIR(st.st_mode))
        return EISDIR;
    if (!S_ISREG(st.st_mode))
        return EINVAL;
    if (st.st_size > limit)
        return EFBIG;
    return 0;
}

int closeKeepingErrno(int fd)
{
    const int saved = errno;
    ::close(fd);
    errno = saved;
    return saved;
}

int openRetrying(const char *path, int flags, mode_t mode = 0)
{
    int fd;
    do
        fd = ::open(path, flags, mode);
    while (fd < 0 && errno == EINTR);
    return fd;
}

// Reads what `fd` holds, at most `limit` bytes. `sizeNow` is what fstat
// said; one byte more is asked for, so the end (or a file that grew) shows
// without a second pass, and a size the file system does not know (0, as
// /proc gives) grows the buffer step by step up to a page past the limit,
// never beyond. (Some /proc files take reads of whole records only, hence
// a page rather than a byte.)
// A large buffer is filled page by page, and each fresh 4 KB page costs a
// fault that on a virtual machine weighs more than reading its bytes; 2 MB
// pages, where the system grants them, make a 50 MB read some ten times
// cheaper. Only advice: a refusal changes nothing.
void adviseLargePages(QByteArray &data)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t large = 2 * 1024 * 1024;
    const auto begin = reinterpret_cast<std::uintptr_t>(data.data());
    const std::uintptr_t from = (begin + large - 1) & ~(large - 1);
    const std::uintptr_t to = (begin + std::uintptr_t(data.size())) & ~(large - 1);
    if (to > from)
        (void)::madvise(reinterpret_cast<void *>(from), to - from, MADV_HUGEPAGE);
#else
    Q_UNUSED(data);
#endif
}

int readBounded(int fd, qint64 sizeNow, qint64 limit, QByteArray &data)
{
    constexpr qint64 past = 4096;
    qsizetype capacity = sizeNow > 0 ? qsizetype(sizeNow) + 1 : 64 * 1024;
    qsizetype got = 0;
    try {
        // Sized exactly: resize() would ask for room to grow as well.
        data = QByteArray(capacity, Qt::Uninitialized);
        adviseLargePages(data);
        for (;;) {
            if (got == capacity) {
                if (got > limit)
                    return EFBIG;
                capacity = qsizetype(qMin(qint64(capacity) * 2, limit + past));
                data.resize(capacity);
            }
            const ssize_t r = ::read(fd, data.data() + got, size_t(capacity - got));
            if (r < 0) {
                if (errno == EINTR)
                    continue;
                return errno;
            }
            if (r == 0)
                break;
            got += qsizetype(r);
        }
    } catch (const std::bad_alloc &) {
        return ENOMEM;
    }
    if (got > limit)
        return EFBIG;
    data.resize(got);
    if (data.capacity() - got > 64 * 1024)
        data.squeeze();
    return 0;
}

} // namespace

namespace {

// Opens the file at `path` for reading as the reader takes it: a regular
// file of at most `limit` bytes, without waiting on anything. The
// descriptor, with what fstat says of it in `st`; else -1, and errno.
int openForReading(const QString &path, struct stat &st, qint64 limit)
{
    if (path.isEmpty()) {
        errno = ENOENT;
        return -1;
    }
    if (holdsNul(path)) {
        errno = EINVAL;
        return -1;
    }
    const QByteArray native = QFile::encodeName(path);

    // Looked at first so that a device or a pipe is not even opened (opening
    // some has effects of their own). What counts is the check on the opened
    // descriptor below: the path may change in between.
    if (::stat(native.constData(), &st) != 0)
        return -1;
    if (const int err = kindError(st, limit)) {
        errno = err;
        return -1;
    }

    // Without O_NONBLOCK, opening a named pipe put there meanwhile would wait
    // for a writer that may never come.
    const int fd = openRetrying(native.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return -1;
    if (::fstat(fd, &st) != 0) {
        closeKeepingErrno(fd);
        return -1;
    }
    if (const int err = kindError(st, limit)) {
        ::close(fd);
        errno = err;
        return -1;
    }
    // A regular file never makes a read wait; clear the flag all the same,
    // as some file systems refuse reads under it while a lock is held.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        closeKeepingErrno(fd);
        return -1;
    }
    return fd;
}

} // namespace

static int readInto(const QString &path, QByteArray &data, Stamp *stamp, qint64 limit)
{
    data.clear();
    if (stamp)
        *stamp = Stamp{};
    struct stat st {};
    const int fd = openForReading(path, st, limit);
    if (fd < 0)
        return errno;
    const int err = readBounded(fd, qint64(st.st_size), limit, data);
    ::close(fd);
    if (err != 0) {
        data = QByteArray();
        return err;
    }
    if (stamp)
        *stamp = stampFrom(st);
    return 0;
}

namespace {

// A mapped file shrunk in place by another program while it is looked at
// would end this one: touching a page past the new end raises SIGBUS. The
// view in use is noted here, and the handler puts a page of zeros over
// such a page instead, so the look goes on and the view reports that the
// file changed under it. Faults elsewhere go to whoever handled them before.
struct MappedView {
    const char *begin = nullptr;
    size_t size = 0;
    volatile sig_atomic_t shrunk = 0;
};
thread_local MappedView *t_view = nullptr;
struct sigaction g_previousBusAction {};
long g_pageSize = 0;

void onBusError(int signal, siginfo_t *info, void *context)
{
    MappedView *view = t_view;
    const char *at = static_cast<const char *>(info->si_addr);
    if (view && at >= view->begin && at < view->begin + view->size) {
        const uintptr_t page = uintptr_t(at) & ~uintptr_t(g_pageSize - 1);
        if (::mmap(reinterpret_cast<void *>(page), size_t(g_pageSize), PROT_READ,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0)
            != MAP_FAILED) {
            view->shrunk = 1;
            return;
        }
    }
    if (g_previousBusAction.sa_flags & SA_SIGINFO) {
        if (g_previousBusAction.sa_sigaction) {
            g_previousBusAction.sa_sigaction(signal, info, context);
            return;
        }
    } else if (g_previousBusAction.sa_handler != SIG_DFL && g_previousBusAction.sa_handler != SIG_IGN) {
        g_previousBusAction.sa_handler(signal);
        return;
    }
    // Nothing else takes it: the default action, once the faulting access
    // runs again.
    ::signal(SIGBUS, SIG_DFL);
}

bool guardMappedViews()
{
    static const bool installed = [] {
        g_pageSize = ::sysconf(_SC_PAGESIZE);
        if (g_pageSize <= 0)
            return false;
        struct sigaction action {};
        action.sa_sigaction = onBusError;
        action.sa_flags = SA_SIGINFO;
        sigemptyset(&action.sa_mask);
        return ::sigaction(SIGBUS, &action, &g_previousBusAction) == 0;
    }();
    return installed;
}

} // namespace

static int viewInto(const QString &path, const std::function<void(const QByteArray &)> &look,
                    Stamp *stamp)
{
    if (stamp)
        *stamp = Stamp{};
    struct stat st {};
    const int fd = openForReading(path, st, MaxFileSize);
    if (fd < 0)
        return errno;
    // The file's pages are already in memory, or are read there once; a
    // copy would cost a fresh page of the buffer for each of them. A file
    // of no known size (as /proc gives) or one the system cannot map is
    // read as readFile reads it.
    const size_t size = size_t(st.st_size);
    void *mapped = size > 0 && guardMappedViews()
                       ? ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0)
                       : MAP_FAILED;
    if (mapped == MAP_FAILED) {
        QByteArray data;
        const int err = readBounded(fd, qint64(st.st_size), MaxFileSize, data);
        ::close(fd);
        if (err != 0)
            return err;
        if (stamp)
            *stamp = stampFrom(st);
        look(data);
        return 0;
    }
    ::close(fd);
    if (stamp)
        *stamp = stampFrom(st);
    MappedView view;
    view.begin = static_cast<const char *>(mapped);
    view.size = size;
    MappedView *const outer = t_view;
    t_view = &view;
    look(QByteArray::fromRawData(view.begin, qsizetype(size)));
    t_view = outer;
    ::munmap(mapped, size);
    // What was looked at was partly zeros, not the file.
    if (view.shrunk)
        return EIO;
    return 0;
}

static int stampInto(const QString &path, Stamp &stamp)
{
    stamp = Stamp{};
    if (path.isEmpty())
        return ENOENT;
    if (holdsNul(path))
        return EINVAL;
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return errno;
    stamp = stampFrom(st);
    return 0;
}

namespace {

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

// Follows symbolic links so that the write lands on the link's target;
// the target need not exist yet.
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

bool sameFile(const struct stat &st, const Stamp &stamp)
{
    return stamp.exists && quint64(st.st_dev) == stamp.device && quint64(st.st_ino) == stamp.inode;
}

// `named` is the path as given, `target` where its links lead now, `file`
// what is there (none: nothing yet).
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

} // namespace

static QString linkTargetOf(const QString &path)
{
    if (path.isEmpty() || holdsNul(path))
        return QString();
    const QByteArray named = QFile::encodeName(path);
    QByteArray target = named;
    if (resolveLinks(target) != 0 || target == named)
        return QString();
    return QFile::decodeName(target);
}

static int originCheck(const QString &path, const Origin &origin)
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

static int replaceWith(const QString &path, const QByteArray &data, const Stamp *expected,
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
    const bool exists = ::fstatat(folder.fd(), name.constData(), &old, AT_SYMLINK_NOFOLLOW) == 0;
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

    // The bytes were made from the file that was read; they must replace
    // that file and no other: not the target of a link retargeted since,
    // nor a file put in its place, nor one in a folder put in its folder's.
    QByteArray now = named;
    if (const int err = resolveLinks(now))
        return fail(err);
    if (now != target || !folder.isAt(folderPath))
        return fail(EBUSY);
    struct stat current {};
    const bool existsNow = ::fstatat(folder.fd(), name.constData(), &current, AT_SYMLINK_NOFOLLOW) == 0;
    if (!existsNow && errno != ENOENT)
        return fail(errno);
    if (existsNow && S_ISLNK(current.st_mode))
        return fail(EBUSY);
    if (expected
        && (existsNow != expected->exists
            || (existsNow
                && (quint64(current.st_dev) != expected->device
                    || quint64(current.st_ino) != expected->inode))))
        return fail(EBUSY);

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

#else // _WIN32: the same rules through Qt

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

static int readInto(const QString &path, QByteArray &data, Stamp *stamp, qint64 limit)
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

static int viewInto(const QString &path, const std::function<void(const QByteArray &)> &look,
                    Stamp *stamp)
{
    QByteArray data;
    if (const int err = readInto(path, data, stamp))
        return err;
    look(data);
    return 0;
}

static int stampInto(const QString &path, Stamp &stamp)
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

static QString linkTargetOf(const QString &path)
{
    const QFileInfo info(path);
    return info.isSymLink() ? info.symLinkTarget() : QString();
}

static int originCheck(const QString &path, const Origin &origin)
{
    // Windows gives no inode here: a link where none was is what can be told.
    const QFileInfo info(path);
    if (!info.isSymLink() || info.symLinkTarget() == origin.linkedTo)
        return 0;
    return ELOOP;
}

static int replaceWith(const QString &path, const QByteArray &data, const Stamp *expected,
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

void surviveFileSizeLimit() {}

#endif

Result<QByteArray> readFile(const QString &path, Stamp *stamp, qint64 maxSize)
{
    QByteArray data;
    if (const int error = readInto(path, data, stamp, qBound(qint64(0), maxSize, MaxFileSize)))
        return Failure{error, readErrorText(error)};
    return data;
}

Result<void> viewFile(const QString &path, const std::function<void(const QByteArray &)> &look,
                      Stamp *stamp)
{
    if (const int error = viewInto(path, look, stamp))
        return Failure{error, readErrorText(error)};
    return {};
}

Result<Stamp> stampOf(const QString &path)
{
    Stamp stamp;
    if (const int error = stampInto(path, stamp))
        return failureOf(error);
    return stamp;
}

QString linkTarget(const QString &path)
{
    return linkTargetOf(path);
}

Result<void> checkOrigin(const QString &path, const Origin &origin)
{
    return Result<void>::fromError(originCheck(path, origin));
}

Result<void> replaceFile(const QString &path, const QByteArray &data, const Stamp *expected,
                         const Origin *origin, int mode)
{
    return Result<void>::fromError(replaceWith(path, data, expected, origin, mode));
}

} // namespace DiskFile
