#pragma once

// A launcher's files, written from lines, each relative to the home folder
// (or absolute):
//   "a/b/"          a folder
//   "a/b -> c/d"    a symbolic link to c/d (relative to home when it does
//                   not start with '/'; "@" is the home)
//   "a/b |"         a named pipe
//   "a/b: text"     a file holding the text, "@" in it standing for the home
//   "a/b:: bytes"   the same, each character a byte below 256
//   "a/b::: bytes"  the same, taken as they are: no "@" for the home (a
//                   Windows program's headers hold 0x40 bytes)
//   "a/b !"         a file that exists and fails to read (EIO)
//   "a/b *"         a stand-in program (StandIn.h, mode 0700) recording its
//                   starts into the records folder given to build(), named
//                   by its path relative to the home
//   "a/b * text"    the same, carrying the lines of the text as "#" comments
//                   (what a launcher may read in the real program)
// The path ends where the first of ": ", " -> " or " * " begins, so the
// text after it may hold anything; lines without one are folders, pipes or
// unreadable files. Folders on the way are made as needed.

#include "support/StandIn.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QString>
#include <QStringList>

#include <algorithm>

#include <sys/stat.h>

namespace LauncherTree {

using Tree = QStringList;

// A line taken apart: its path as written, the mark of its kind (":",
// "::", ":::", "->", "*", "/", "|", "!") and the text after the mark.
struct Line {
    QString path;
    QString kind;
    QString text;
};

inline Line parse(const QString &line)
{
    struct Mark {
        qsizetype at;
        qsizetype length;
        QString kind;
    };
    QList<Mark> marks;
    if (const qsizetype colon = line.indexOf(QLatin1String(": ")); colon >= 0) {
        qsizetype first = colon;
        while (first > 0 && colon - first < 2 && line.at(first - 1) == u':')
            --first;
        marks << Mark{first, colon - first + 2, QString(colon - first + 1, u':')};
    }
    if (const qsizetype arrow = line.indexOf(QLatin1String(" -> ")); arrow >= 0)
        marks << Mark{arrow, 4, QStringLiteral("->")};
    if (const qsizetype star = line.indexOf(QLatin1String(" * ")); star >= 0)
        marks << Mark{star, 3, QStringLiteral("*")};
    else if (line.endsWith(QLatin1String(" *")))
        marks << Mark{line.size() - 2, 2, QStringLiteral("*")};
    if (!marks.isEmpty()) {
        const Mark first = *std::min_element(marks.cbegin(), marks.cend(),
                                             [](const Mark &a, const Mark &b) { return a.at < b.at; });
        return {line.left(first.at), first.kind, line.mid(first.at + first.length)};
    }
    if (line.endsWith(u'/'))
        return {line.chopped(1), QStringLiteral("/"), QString()};
    if (line.endsWith(QLatin1String(" |")))
        return {line.chopped(2), QStringLiteral("|"), QString()};
    if (line.endsWith(QLatin1String(" !")))
        return {line.chopped(2), QStringLiteral("!"), QString()};
    return {line, QString(), QString()};
}

// The path a line writes, as written ("@" not yet the home).
inline QString pathOf(const QString &line)
{
    return parse(line).path;
}

// The line writing the same at `path` instead.
inline QString withPath(const QString &line, const QString &path)
{
    return path + line.mid(pathOf(line).size());
}

// `tree` with `before` replaced by `after` in every path, what each line
// writes unchanged.
inline Tree withPathsReplaced(const Tree &tree, const QString &before, const QString &after)
{
    Tree out;
    for (const QString &line : tree)
        out << withPath(line, pathOf(line).replace(before, after));
    return out;
}

// Writes `tree` below `home`; stand-ins record into `records`.
inline bool build(const QString &home, const Tree &tree, const QString &records = QString())
{
    const auto at = [&home](const QString &relative) {
        const QString path = QString(relative).replace(QLatin1Char('@'), home);
        return path.startsWith(QLatin1Char('/')) ? path : QString(home + QLatin1Char('/') + path);
    };
    const auto parentOf = [](const QString &path) { return QDir().mkpath(QFileInfo(path).path()); };
    const auto write = [&parentOf](const QString &path, const QByteArray &bytes) {
        QFile f(path);
        return parentOf(path) && f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
    };
    const auto standIn = [&home, &records](const QString &path, const QString &text) {
        QByteArray comments;
        for (const QByteArray &line : text.toUtf8().split('\n'))
            if (!line.isEmpty())
                comments += "#" + line + "\n";
        return !records.isEmpty()
               && StandIn::write(path, records, comments,
                                 StandIn::shellQuoted(QFile::encodeName(QDir(home).relativeFilePath(path))),
                                 QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    };
    for (const QString &text : tree) {
        const Line line = parse(text);
        const QString path = at(line.path);
        bool ok = false;
        if (line.kind == QLatin1String("/")) {
            ok = QDir().mkpath(path);
        } else if (line.kind == QLatin1String("->")) {
            ok = parentOf(path) && QFile::link(at(line.text), path);
        } else if (line.kind == QLatin1String("!")) {
            // Reading the start of one's own memory file fails, even for root.
            ok = parentOf(path) && QFile::link(QStringLiteral("/proc/self/mem"), path);
        } else if (line.kind == QLatin1String("|")) {
            ok = parentOf(path) && ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
        } else if (line.kind == QLatin1String(":")) {
            ok = write(path, QString(line.text).replace(QLatin1Char('@'), home).toUtf8());
        } else if (line.kind == QLatin1String("::")) {
            ok = write(path, line.text.toLatin1().replace('@', QFile::encodeName(home)));
        } else if (line.kind == QLatin1String(":::")) {
            ok = write(path, line.text.toLatin1());
        } else if (line.kind == QLatin1String("*")) {
            ok = standIn(path, line.text);
        }
        if (!ok)
            return false;
    }
    return true;
}

} // namespace LauncherTree
