#pragma once

#include <QString>

// Paths as the launchers write them in their files, and a game's path
// compared with them.
namespace GamePath {

// "~" and "~/..." as the home, as the launchers (Python's expanduser,
// Heroic's own) read them; anything else as written.
QString expandHome(const QString &path, const QString &home);

// The path, home expanded, made clean; empty for a relative one, which a
// launcher would take against its own current folder and so names nothing
// certain.
QString absolute(const QString &path, const QString &home);

// Whether `path` lies below `folder` (both clean and absolute).
bool within(const QString &path, const QString &folder);

// One path as written and, where it exists, with its links resolved, so a
// game reached through a link still matches.
struct Place {
    QString clean;
    QString canonical;

    explicit Place(const QString &path);
    bool sameAs(const QString &other) const;
    bool inside(const QString &folder) const;
};

} // namespace GamePath
