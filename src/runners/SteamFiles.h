#pragma once

#include "runners/Steam.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <optional>

// How Steam's own files are read: each within a limit, and a file that is
// there but closed to us told apart from one that is not there.
namespace Steam {

// The largest of each file that is read. Real ones are far smaller: an
// appmanifest or libraryfolders.vdf a few KB, a compatibilitytool.vdf or a
// prefix's records less, a large config.vdf a few MB, the shortcuts.vdf of
// thousands of games a few MB, Proton's script some 100 KB. Past its limit
// a file is "not found here"; what is kept of one that is read costs at
// most some seven times its size, and mostly a small part of it.
constexpr qint64 LibraryListLimit = qint64(1) << 20;
constexpr qint64 ManifestLimit = qint64(1) << 20;
constexpr qint64 ConfigLimit = qint64(8) << 20;
constexpr qint64 ToolManifestLimit = qint64(256) << 10;
constexpr qint64 ShortcutsLimit = qint64(8) << 20;
constexpr qint64 PrefixRecordLimit = qint64(64) << 10;
constexpr qint64 ProtonScriptLimit = qint64(4) << 20;

// How far a folder is looked through for a name in another case, and how
// many folders a path in another case may lead through: enough for any
// real library path, and a bound against a hostile tree.
constexpr int EntriesLooked = 4096;
constexpr int FoldersLooked = 256;
constexpr int UsersLooked = 256;
constexpr int LibrariesLooked = 256;

// The path with its links resolved; empty when nothing is there.
QString canonical(const QString &path);

// Whether `text` is a non-empty run of ASCII digits (an app id, a user id).
bool isDigits(QStringView text);

// A file read, absent (missing, oversized, damaged, not a file: "not found
// here"), or there and closed to us.
struct Read {
    std::optional<QByteArray> data;
    std::optional<Unreadable> unreadable;
};


Read readSteamFile(const QString &path, qint64 limit);

// A folder Steam made that is there but that this user may not look into.
std::optional<Unreadable> closedFolder(const QString &path);

} // namespace Steam
