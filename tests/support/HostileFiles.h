#pragma once

// Paths that hold no document: pipes, devices, sockets, folders, files too
// large or endless, files that fail to read. And a way to read them that
// cannot take the test with it: the call runs in a forked child, which is
// killed when it does not finish in time, so a read that would block
// forever or abort the program fails the test instead of hanging it.

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>

#include <cerrno>
#include <functional>

#ifdef Q_OS_UNIX
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace HostileFiles {

// The account a child drops to when the tests run as root, whom file
// permissions do not stop.
inline constexpr uid_t Nobody = 65534;

// The kinds make() knows, each a row name for the tables.
inline QStringList kinds()
{
    return {QStringLiteral("folder"),
            QStringLiteral("named pipe"),
            QStringLiteral("named pipe with a writer"),
            QStringLiteral("socket"),
            QStringLiteral("link to /dev/zero"),
            QStringLiteral("link to /dev/urandom"),
            QStringLiteral("sparse 3 GB file"),
            QStringLiteral("sparse file one byte over the limit"),
            QStringLiteral("endless file of unknown size"),
            QStringLiteral("file that fails to read")};
}

// What errno DiskFile's reader gives for each kind.
inline int readError(const QString &kind)
{
    if (kind == QLatin1String("folder"))
        return EISDIR;
    if (kind.startsWith(QLatin1String("sparse")) || kind.startsWith(QLatin1String("endless")))
        return EFBIG;
    if (kind == QLatin1String("file that fails to read"))
        return EIO;
    return EINVAL;
}

// Whether the kind passes for an existing file (a regular file by stat).
inline bool looksLikeAFile(const QString &kind)
{
    return kind.startsWith(QLatin1String("sparse")) || kind.startsWith(QLatin1String("endless"))
           || kind == QLatin1String("file that fails to read");
}

// Makes the kinds of file above; keeps what must stay open (a pipe's
// writer, a listening socket) until it goes.
class Maker {
public:
    Maker() = default;
    Maker(const Maker &) = delete;
    Maker &operator=(const Maker &) = delete;
    ~Maker()
    {
        for (int fd : m_open)
            ::close(fd);
    }

    // `limit` is the reader's size limit. False when the kind could not be
    // made (the message says why).
    bool make(const QString &kind, const QString &path, qint64 limit, QString &message)
    {
        const QByteArray native = QFile::encodeName(path);
        const auto failed = [&](const char *what) {
            message = kind + QStringLiteral(": ") + QLatin1String(what) + QStringLiteral(": ")
                      + QString::fromLocal8Bit(std::strerror(errno));
            return false;
        };
        const auto link = [&](const char *target) {
            return ::symlink(target, native.constData()) == 0 || failed("symlink");
        };
        const auto sparse = [&](qint64 size) {
            const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            if (fd < 0)
                return failed("open");
            const bool ok = ::ftruncate(fd, off_t(size)) == 0;
            ::close(fd);
            return ok || failed("ftruncate");
        };
        if (kind == QLatin1String("folder"))
            return ::mkdir(native.constData(), 0755) == 0 || failed("mkdir");
        if (kind.startsWith(QLatin1String("named pipe"))) {
            if (::mkfifo(native.constData(), 0644) != 0)
                return failed("mkfifo");
            if (kind == QLatin1String("named pipe"))
                return true;
            // Read and write: opening does not wait, and the pipe has a
            // writer for as long as this lives, so a read that waits for
            // its end waits forever. Some bytes wait in it too.
            const int fd = ::open(native.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0)
                return failed("open");
            m_open << fd;
            const char bytes[] = "[General]\nVHF.Version=1.0\n";
            return ::write(fd, bytes, sizeof bytes - 1) == ssize_t(sizeof bytes - 1) || failed("write");
        }
        if (kind == QLatin1String("socket")) {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (fd < 0)
                return failed("socket");
            m_open << fd;
            sockaddr_un address {};
            address.sun_family = AF_UNIX;
            if (size_t(native.size()) >= sizeof address.sun_path) {
                message = kind + QStringLiteral(": the path is too long for a socket");
                return false;
            }
            std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
            return ::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0
                   || failed("bind");
        }
        if (kind == QLatin1String("link to /dev/zero"))
            return link("/dev/zero");
        if (kind == QLatin1String("link to /dev/urandom"))
            return link("/dev/urandom");
        if (kind == QLatin1String("sparse 3 GB file"))
            return sparse(qint64(3) << 30);
        if (kind == QLatin1String("sparse file one byte over the limit"))
            return sparse(limit + 1);
        // A regular file that says it is empty and never ends: 8 bytes for
        // every page of the reader's address space.
        if (kind == QLatin1String("endless file of unknown size"))
            return link("/proc/self/pagemap");
        // Reading the start of one's own memory file fails with EIO.
        if (kind == QLatin1String("file that fails to read"))
            return link("/proc/self/mem");
        message = QStringLiteral("no such kind: ") + kind;
        return false;
    }

private:
    QList<int> m_open;
};

struct ChildResult {
    enum Status {
        Done,       // `out` holds what the call returned
        Hung,       // did not finish in time; killed
        Died,       // ended otherwise (an abort, a crash)
        CannotDrop, // root could not become the other user
    };
    Status status = Died;
    QByteArray out;
    int signal = 0; // for Died by a signal
};

// Makes `root` and everything below it `owner`'s, for a child that drops to
// that user and must meet permissions as the files' owner meets them.
inline bool giveTo(const QString &root, uid_t owner)
{
    if (::chown(QFile::encodeName(root).constData(), owner, owner) != 0)
        return false;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        if (::lchown(QFile::encodeName(it.next()).constData(), owner, owner) != 0)
            return false;
    return true;
}

// Runs `call` in a forked child and hands back what it returned. With
// `asNobody`, a child of root first becomes user Nobody.
inline ChildResult inChild(const std::function<QByteArray()> &call, bool asNobody = false,
                           int seconds = 60)
{
    ChildResult result;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return result;
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return result;
    }
    if (pid == 0) {
        ::close(fds[0]);
        if (asNobody && ::geteuid() == 0
            && (::setgroups(0, nullptr) != 0 || ::setgid(Nobody) != 0 || ::setuid(Nobody) != 0))
            ::_exit(77);
        const QByteArray out = call();
        const char *p = out.constData();
        qsizetype left = out.size();
        while (left > 0) {
            const ssize_t w = ::write(fds[1], p, size_t(left));
            if (w <= 0)
                ::_exit(3);
            p += w;
            left -= qsizetype(w);
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    struct timespec start {};
    ::clock_gettime(CLOCK_MONOTONIC, &start);
    bool hung = false;
    for (;;) {
        struct timespec now {};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        const long long spent = (now.tv_sec - start.tv_sec) * 1000LL + (now.tv_nsec - start.tv_nsec) / 1000000;
        if (spent >= seconds * 1000LL) {
            hung = true;
            break;
        }
        pollfd p {fds[0], POLLIN, 0};
        const int ready = ::poll(&p, 1, int(seconds * 1000LL - spent));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0) {
            hung = true;
            break;
        }
        char buffer[4096];
        const ssize_t r = ::read(fds[0], buffer, sizeof buffer);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            break;
        result.out.append(buffer, qsizetype(r));
    }
    ::close(fds[0]);
    if (hung)
        ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (hung)
        result.status = ChildResult::Hung;
    else if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        result.status = ChildResult::Done;
    else if (WIFEXITED(status) && WEXITSTATUS(status) == 77)
        result.status = ChildResult::CannotDrop;
    else
        result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return result;
}

// For QVERIFY2: what went wrong with a child.
inline QByteArray describe(const ChildResult &r)
{
    switch (r.status) {
    case ChildResult::Done:
        return "done: " + r.out;
    case ChildResult::Hung:
        return "did not finish in time (blocked?)";
    case ChildResult::CannotDrop:
        return "could not drop root's privileges";
    case ChildResult::Died:
        break;
    }
    return "died" + (r.signal ? " of signal " + QByteArray::number(r.signal) : QByteArray());
}

} // namespace HostileFiles

#endif
