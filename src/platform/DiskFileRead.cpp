#include "platform/DiskFile.h"
#include "platform/DiskFilePlatform.h"
#include "platform/DiskFilePosix.h"

#include <QFile>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <new>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

// Reading whole files, looking at them mapped, and their stamps.
namespace DiskFile::Detail {

namespace {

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

int readInto(const QString &path, QByteArray &data, Stamp *stamp, qint64 limit)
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

int viewInto(const QString &path, const std::function<void(const QByteArray &)> &look,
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

int stampInto(const QString &path, Stamp &stamp)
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

} // namespace DiskFile::Detail
