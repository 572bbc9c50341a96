#pragma once

#include "platform/DiskFile.h"

#include <QByteArray>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

// What the POSIX files of DiskFile share: paths taken apart and links
// followed as a replace follows them.
namespace DiskFile::Detail {

inline int openRetrying(const char *path, int flags, mode_t mode = 0)
{
    int fd;
    do
        fd = ::open(path, flags, mode);
    while (fd < 0 && errno == EINTR);
    return fd;
}

// The folder part of `path` ("." for a bare name) and the name in it.
QByteArray folderOf(const QByteArray &path);
QByteArray nameIn(const QByteArray &path);

// Follows symbolic links so that the write lands on the link's target;
// the target need not exist yet.
int resolveLinks(QByteArray &path);

// `named` is the path as given, `target` where its links lead now, `file`
// what is there (none: nothing yet).
int originError(const QByteArray &named, const QByteArray &target, const struct stat *file,
                const Origin &origin);

} // namespace DiskFile::Detail
