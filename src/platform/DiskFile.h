#pragma once

#include "platform/Failure.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <functional>

// The program's only way to read a whole file and to replace one. Every
// file it reads (VarnFiles, the settings file, the Wine registry) may be
// anything a user or another program put at that path, so the reader takes
// nothing but regular files of a bounded size and never blocks; the
// replace never leaves a half-written file behind.
namespace DiskFile {

// The largest file the reader takes: 128 MiB. A VarnFile is a few hundred
// bytes, a settings file less, and even the registry of a large Wine prefix
// is tens of MB, so no real file comes near it; VarnFiles of 50 MB (the
// open benchmark's) still read. Past it, a device, an endless file or a
// mistaken path would cost its size in memory (and /dev/zero or a 3 GB
// file all the memory there is), so it is refused instead.
inline constexpr qint64 MaxFileSize = qint64(128) << 20;

// Which file a read saw, and how it stood just before it was read.
// `exists` false: there was no file (the read failed with ENOENT).
struct Stamp {
    bool exists = false;
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modifiedNs = 0; // since the epoch
    qint64 changedNs = 0;  // the status change time (not on Windows)

    bool operator==(const Stamp &) const = default;
};

// Reads the whole file at `path` (links followed): its bytes, else a failure
// whose code is the platform's error number and whose reason is
// readErrorText's: ENOENT for an empty path or no file, EISDIR for a folder, EINVAL for anything that is
// not a regular file (a named pipe, a device, a socket) and for a path
// holding a NUL, EFBIG for a file over MaxFileSize (also one that grows
// past it while being read), EACCES, EIO and the like as the system gives
// them. Never waits on a pipe or a device. `stamp`, when given, receives
// the file's identity taken before reading (ENOENT: an empty stamp).
Result<QByteArray> readFile(const QString &path, Stamp *stamp = nullptr);

// Hands the bytes of the file at `path` to `look`, as readFile would read
// them (the same files taken, the same failures), but mapped into memory
// instead of copied where the system allows: for a large file looked
// through once, such as a Wine registry. The bytes last only for the call;
// `look` is not called on failure. A file must not be shrunk in place
// while it is looked at.
Result<void> viewFile(const QString &path, const std::function<void(const QByteArray &)> &look,
                      Stamp *stamp = nullptr);

// The stamp of the file at `path` now (links followed), without reading it,
// or the failure (ENOENT when there is none).
Result<Stamp> stampOf(const QString &path);

// Replaces the file at `path` with `data` at once: the new bytes go into a
// temporary file in the same folder (one without a name where the file
// system allows, so a killed save leaves nothing), flushed to disk, given
// the old file's permissions and owner, then put in the old file's place by
// one rename. A symbolic link is written through to its target; a missing
// file is created when its folder exists. On failure the code is the error
// number, and the old file is untouched: ENOENT (empty path, missing folder),
// EACCES (read-only file or folder), EISDIR, EINVAL (not a regular file),
// ENOSPC, EFBIG, ...
//
// With `expected` (the stamp of the read the new bytes were made from), the
// file about to be replaced must still be that same file (device and inode,
// or still no file when there was none), checked just before the rename:
// if a link was retargeted or the file replaced in between, the result is
// EBUSY and nothing changes.
//
// Temporary files of this program that an earlier save left behind in the
// folder (killed while saving, or on a file system without unnamed files)
// are removed first: only the current user's, and only once no running save
// holds them (or after ten minutes where locks are not available).
Result<void> replaceFile(const QString &path, const QByteArray &data,
                         const Stamp *expected = nullptr);

// The reason for an error number as the system words it ("Permission
// denied"), but the reader's own two in its words: EFBIG as "larger than
// 128 MB", EINVAL as "not a regular file".
QString readErrorText(int error);

// For tests only.
namespace Testing {
// Called by replaceFile once the new bytes are written and flushed, just
// before it checks that the file is still the one read and renames.
void setBeforeReplace(std::function<void()> hook);
// False makes replaceFile use a named temporary file, as on file systems
// without unnamed ones. True by default.
void setUnnamedTemporaryFiles(bool allowed);
} // namespace Testing

} // namespace DiskFile
