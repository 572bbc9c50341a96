#pragma once

// The files a test makes and looks at: written with their folders made as
// needed (scripts executable for everyone, as an installed program would
// be), read back whole, and listed.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>

inline bool writeFile(const QString &path, const QByteArray &data = QByteArray(), bool executable = false)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(data) != data.size())
        return false;
    out.close();
    if (executable)
        out.setPermissions(out.permissions() | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther);
    return true;
}

// What `path` holds; "<unreadable>" where it cannot be read or is not
// there, so that a missing file never passes for an empty one.
inline QByteArray readFile(const QString &path)
{
    QFile in(path);
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray("<unreadable>");
}

// The names in `folder`, hidden ones included, in order.
inline QStringList entriesOf(const QString &folder)
{
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System
                                               | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}
