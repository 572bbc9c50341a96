#pragma once

// The bytes the INI file tests write and expect: literals with their NULs,
// UTF-16 files, one small document in each line ending, long values, and a
// file's permission bits.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstddef>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

// Bytes from a literal, NULs included.
template <std::size_t N>
QByteArray B(const char (&s)[N])
{
    return QByteArray(s, qsizetype(N - 1));
}

// A UTF-16LE file with its mark.
inline QByteArray u16(const QString &s)
{
    QByteArray out("\xFF\xFE", 2);
    for (QChar c : s) {
        out.append(char(c.unicode() & 0xFF));
        out.append(char(c.unicode() >> 8));
    }
    return out;
}

inline const QByteArray F1 = B("[section1]\r\nname1=val1\r\nname2=\"val2\"\r\nname3\r\nname4=a\r\n[section2]\r\n");

struct LineEnd {
    const char *tag;
    const char *eol;
};
inline const LineEnd lineEnds[] = {{"CRLF", "\r\n"}, {"CR", "\r"}, {"LF", "\n"}};

inline QByteArray withLineEnd(QByteArray data, const char *eol)
{
    return data.replace("\r\n", eol);
}

inline QString longValue(int n)
{
    QString v;
    for (int i = 0; v.size() < n; ++i)
        v += QStringLiteral("C:\\Very Long Folder %1\\").arg(i);
    v.truncate(n - 4);
    return v + QStringLiteral(".exe");
}

#ifdef Q_OS_UNIX
inline mode_t modeOf(const QString &path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    return st.st_mode & 07777;
}
#endif
