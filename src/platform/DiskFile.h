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

// replaceFile's mode when the permissions are to stay as they are.
inline constexpr int KeepMode = -1;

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
// `maxSize` lowers the limit (never raises it) for a kind of file that is
// always far smaller: past it, EFBIG as above, and nothing is read.
Result<QByteArray> readFile(const QString &path, Stamp *stamp = nullptr,
                            qint64 maxSize = MaxFileSize);

// Hands the bytes of the file at `path` to `look`, as readFile would read
// them (the same files taken, the same failures), but mapped into memory
// instead of copied where the system allows: for a large file looked
// through once, such as a Wine registry. The bytes last only for the call;
// `look` is not called on failure. A file another program shrinks in place
// while it is looked at costs no crash: what `look` saw past the new end
// was zeros, and the result is EIO.
Result<void> viewFile(const QString &path, const std::function<void(const QByteArray &)> &look,
                      Stamp *stamp = nullptr);

// The stamp of the file at `path` now (links followed), without reading it,
// or the failure (ENOENT when there is none).
Result<Stamp> stampOf(const QString &path);

// Where a document's path led when the document was read from it: the file
// read and, when the path was a symbolic link, the file its links led to.
struct Origin {
    Stamp file;
    QString linkedTo; // empty: the path was no link
};

// The file the symbolic links at `path` lead to, as a replace through them
// would reach it (the last one's target need not exist); empty when `path`
// itself is no link or cannot be looked at.
QString linkTarget(const QString &path);

// Whether a replace of `path` would still land on what `origin` describes:
// ELOOP when `path` is now a symbolic link that was not there (or led
// elsewhere) and does not lead to the very file that was read.
Result<void> checkOrigin(const QString &path, const Origin &origin);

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
// The file's folder is opened once and every step works in it, so a folder
// swapped for a link or another folder meanwhile cannot take the new file
// elsewhere; if the path no longer leads to that folder just before the
// rename, the result is EBUSY as well.
//
// With `origin`, a link at `path` that checkOrigin refuses gives ELOOP, and
// nothing changes.
//
// Temporary files of this program that an earlier save left behind in the
// folder (killed while saving, or on a file system without unnamed files)
// are removed first: only the current user's, and only once no running save
// holds them (or after ten minutes where locks are not available).
//
// `mode`, when given, is the new file's permission bits, exactly and
// whatever the old file's were (a desktop entry must be executable). By
// default the old file's permissions are kept, and a new file gets 0666
// less the umask. Not on Windows, where the old file's attributes stay.
Result<void> replaceFile(const QString &path, const QByteArray &data,
                         const Stamp *expected = nullptr, const Origin *origin = nullptr,
                         int mode = KeepMode);

// Makes a write past the process's file-size limit (`ulimit -f`) fail with
// EFBIG, reported like any other write error, instead of ending the process
// with SIGXFSZ and the user's unsaved work with it. The window calls it as
// it starts, the terminal's line writer before each line; a handler someone
// else set stays, and programs started from here get the default back.
void surviveFileSizeLimit();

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
