#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>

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

// What lies at a path, links followed; an empty path names nothing.
bool isFile(const QString &path);
bool isFolder(const QString &path);
bool isExecutableFile(const QString &path);

// One path as written and, where it exists, with its links resolved, so a
// game reached through a link still matches.
struct Place {
    QString clean;
    QString canonical;

    explicit Place(const QString &path);
    bool sameAs(const QString &other) const;
    bool inside(const QString &folder) const;

private:
    // A file is told by its device and inode, which a link leads to as
    // well: comparing them costs one stat of the other path, where
    // resolving it would look at each of its folders in turn, and a
    // launcher's list asks this for thousands of paths.
    struct Identity {
        quint64 device = 0;
        quint64 inode = 0;
        bool operator==(const Identity &) const = default;
    };
    static std::optional<Identity> identityOf(const QString &path);
    std::optional<Identity> m_self;
    QList<Identity> m_folders; // every folder that holds it, links resolved
};

} // namespace GamePath
