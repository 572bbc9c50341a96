#pragma once

// A temporary home for the launchers' files a test writes: "@" in a path
// or in a file's bytes stands for the home itself.

#include "support/LauncherTree.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

class TempHome {
public:
    bool valid() const { return m_dir.isValid(); }
    QString path() const { return m_dir.path(); }

    // `text` with every "@" replaced by the home.
    QString at(const QString &text) const { return QString(text).replace(u'@', path()); }

    // Writes the file `relative` (below the home, folders made as needed).
    bool put(const QString &relative, const QByteArray &bytes = QByteArray()) const
    {
        const QString file = at(QLatin1String("@/") + relative);
        QDir().mkpath(QFileInfo(file).path());
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly))
            return false;
        const QByteArray data = QByteArray(bytes).replace('@', QFile::encodeName(path()));
        return out.write(data) == data.size();
    }

    // Writes the files, folders and links of `tree` (see LauncherTree.h).
    bool build(const LauncherTree::Tree &tree) const { return LauncherTree::build(path(), tree); }

private:
    QTemporaryDir m_dir;
};
