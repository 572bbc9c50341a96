#pragma once

// A launcher's files, written from lines, each relative to the home folder
// (or absolute):
//   "a/b/"          a folder
//   "a/b -> c/d"    a symbolic link to c/d (relative to home when it does
//                   not start with '/'; "@" is the home)
//   "a/b |"         a named pipe
//   "a/b: text"     a file holding the text, "@" in it standing for the home
//   "a/b:: bytes"   the same, each character a byte below 256
//   "a/b !"         a file that exists and fails to read (EIO)
// Folders on the way are made as needed.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <sys/stat.h>

namespace LauncherTree {

using Tree = QStringList;

inline bool build(const QString &home, const Tree &tree)
{
    const auto at = [&home](const QString &relative) {
        const QString path = QString(relative).replace(QLatin1Char('@'), home);
        return path.startsWith(QLatin1Char('/')) ? path : QString(home + QLatin1Char('/') + path);
    };
    const auto expand = [&home](QString text) { return text.replace(QLatin1Char('@'), home); };
    const auto parentOf = [](const QString &path) { return QDir().mkpath(QFileInfo(path).path()); };
    const auto write = [&parentOf](const QString &path, const QByteArray &bytes) {
        QFile f(path);
        return parentOf(path) && f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
    };
    for (const QString &line : tree) {
        if (line.endsWith(QLatin1Char('/'))) {
            if (!QDir().mkpath(at(line)))
                return false;
        } else if (line.contains(QLatin1String(" -> "))) {
            const QString link = at(line.section(QLatin1String(" -> "), 0, 0));
            if (!parentOf(link) || !QFile::link(at(line.section(QLatin1String(" -> "), 1)), link))
                return false;
        } else if (line.endsWith(QLatin1String(" !"))) {
            // Reading the start of one's own memory file fails, even for root.
            const QString link = at(line.chopped(2));
            if (!parentOf(link) || !QFile::link(QStringLiteral("/proc/self/mem"), link))
                return false;
        } else if (line.contains(QLatin1String(":: "))) {
            const qsizetype colons = line.indexOf(QLatin1String(":: "));
            if (!write(at(line.left(colons)), expand(line.mid(colons + 3)).toLatin1()))
                return false;
        } else if (line.endsWith(QLatin1String(" |"))) {
            const QString fifo = at(line.chopped(2));
            if (!parentOf(fifo) || ::mkfifo(QFile::encodeName(fifo).constData(), 0600) != 0)
                return false;
        } else {
            const qsizetype colon = line.indexOf(QLatin1String(": "));
            if (colon < 0 || !write(at(line.left(colon)), expand(line.mid(colon + 2)).toUtf8()))
                return false;
        }
    }
    return true;
}

} // namespace LauncherTree
