#include "runners/GamePath.h"

#include <QDir>
#include <QFileInfo>

namespace GamePath {

QString expandHome(const QString &path, const QString &home)
{
    if (path == u'~')
        return home;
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
    return folder.endsWith(u'/') || path.at(folder.size()) == u'/';
}

Place::Place(const QString &path)
    : clean(QDir::cleanPath(path)), canonical(QFileInfo(clean).canonicalFilePath())
{
}

bool Place::sameAs(const QString &other) const
{
    if (other == clean)
        return true;
    if (canonical.isEmpty())
        return false;
    return QFileInfo(other).canonicalFilePath() == canonical;
}

bool Place::inside(const QString &folder) const
{
    if (within(clean, folder))
        return true;
    if (canonical.isEmpty())
        return false;
    const QString resolved = QFileInfo(folder).canonicalFilePath();
    return !resolved.isEmpty() && within(canonical, resolved);
}

} // namespace GamePath
