/*
 * Matches a game's path against launcher paths, first as text, then by device and inode through
 * stat, which sees through links. Place records once its own identity and those of each ancestor
 * folder, so later sameAs and inside calls need at most one stat each.
 */
#include "runners/GamePath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <qplatformdefs.h>

namespace GamePath {

QString expandHome(const QString &path, const QString &home)
{
    if (path == u'~')
        return home;
    // mid(1) keeps the slash: ~/Games with home /home/a gives /home/a/Games; ~user forms stay as
    // written.
    if (path.startsWith(QLatin1String("~/")))
        return home + path.mid(1);
    return path;
}

QString absolute(const QString &path, const QString &home)
{
    const QString expanded = expandHome(path.trimmed(), home);
    return QDir::isAbsolutePath(expanded) ? QDir::cleanPath(expanded) : QString();
}

bool within(const QString &path, const QString &folder)
{
    if (folder.isEmpty() || path.size() <= folder.size() || !path.startsWith(folder))
        return false;
    // The match must end at a separator: /g/ab is not within /g/a, but /g/a/b is.
    return folder.endsWith(u'/') || path.at(folder.size()) == u'/';
}

bool isFile(const QString &path)
{
    return !path.isEmpty() && QFileInfo(path).isFile();
}

bool isFolder(const QString &path)
{
    return !path.isEmpty() && QFileInfo(path).isDir();
}

bool isExecutableFile(const QString &path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}

Place::Place(const QString &path)
    : clean(QDir::cleanPath(path)), canonical(QFileInfo(clean).canonicalFilePath())
{
    // A path that does not exist gets no identities, so only text comparison can match it.
    if (canonical.isEmpty())
        return;
    m_self = identityOf(canonical);
    // Walks up by cutting at the last slash: /a/b/c visits /a/b, /a, then /; folders that fail
    // stat are skipped.
    for (QString folder = canonical; folder.size() > 1;) {
        const qsizetype slash = folder.lastIndexOf(u'/');
        folder = slash <= 0 ? QStringLiteral("/") : folder.left(slash);
        if (const std::optional<Identity> id = identityOf(folder))
            m_folders << *id;
    }
}

std::optional<Place::Identity> Place::identityOf(const QString &path)
{
    QT_STATBUF st;
    if (path.isEmpty() || QT_STAT(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return Identity{quint64(st.st_dev), quint64(st.st_ino)};
}

bool Place::sameAs(const QString &other) const
{
    if (other == clean)
        return true;
    if (!m_self)
        return false;
    return identityOf(other) == m_self;
}

bool Place::inside(const QString &folder) const
{
    if (within(clean, folder))
        return true;
    if (m_folders.isEmpty() || folder.isEmpty())
        return false;
    const std::optional<Identity> id = identityOf(folder);
    return id && m_folders.contains(*id);
}

} // namespace GamePath
