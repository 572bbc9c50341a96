#pragma once

#include "platform/DiskFile.h"

#include <QByteArray>
#include <QString>

#include <functional>

// What DiskFile.cpp asks of the files of each system: DiskFileRead.cpp,
// DiskFileLinks.cpp and DiskFileReplace.cpp on POSIX systems,
// DiskFile_win.cpp on Windows. Each answers with an error number, 0 for
// success; DiskFile.cpp words it.
namespace DiskFile::Detail {

// Set through DiskFile::Testing.
extern std::function<void()> g_beforeReplace;
extern bool g_unnamedAllowed;

// The system call would stop at the NUL and reach some other file.
inline bool holdsNul(const QString &path)
{
    return path.contains(QChar(u'\0'));
}

int readInto(const QString &path, QByteArray &data, Stamp *stamp, qint64 limit);
int viewInto(const QString &path, const std::function<void(const QByteArray &)> &look,
             Stamp *stamp);
int stampInto(const QString &path, Stamp &stamp);
QString linkTargetOf(const QString &path);
int originCheck(const QString &path, const Origin &origin);
int replaceWith(const QString &path, const QByteArray &data, const Stamp *expected,
                const Origin *origin, int mode);

} // namespace DiskFile::Detail
