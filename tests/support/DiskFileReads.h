#pragma once

// DiskFile's tests on real files: what the reader gave, with the viewer
// (which maps instead of copying) asked the same and held to the same
// answer; and a fresh folder for each test.

#include "platform/DiskFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace DiskFileReads {


// Where DiskFile::viewFile differed from DiskFile::readFile on the same
// file, the last time readInto asked both; empty when they agreed.
inline QByteArray g_viewDiffers;

// What DiskFile::readFile gave: its error number (0: read), with the bytes
// in `data` (empty on failure). DiskFile::viewFile is asked too, and must
// give the same bytes, error and stamp.
inline int readInto(const QString &path, QByteArray &data, DiskFile::Stamp *stamp = nullptr)
{
    DiskFile::Stamp readStamp;
    Result<QByteArray> read = DiskFile::readFile(path, &readStamp);
    data = read.ok() ? std::move(read).value() : QByteArray();
    if (stamp)
        *stamp = readStamp;

    int looks = 0;
    bool sameBytes = false;
    DiskFile::Stamp viewStamp;
    const Result<void> view = DiskFile::viewFile(
        path,
        [&](const QByteArray &bytes) {
            ++looks;
            sameBytes = bytes == data;
        },
        &viewStamp);
    g_viewDiffers.clear();
    if (view.code() != read.code())
        g_viewDiffers = "error " + QByteArray::number(view.code());
    else if (looks != (read.ok() ? 1 : 0) || (read.ok() && !sameBytes))
        g_viewDiffers = "bytes";
    else if (!(viewStamp == readStamp))
        g_viewDiffers = "stamp";
    if (!g_viewDiffers.isEmpty())
        QTest::qFail(QByteArray("viewFile differs from readFile: " + g_viewDiffers).constData(),
                     __FILE__, __LINE__);
    return read.code();
}

// The error and the size of what DiskFile::readFile gave, as text, so that
// it can come back from a child; and where viewFile differed.
inline QByteArray readOutcome(const QString &path)
{
    QByteArray data;
    const int err = readInto(path, data);
    QByteArray out = QByteArray::number(err) + ' ' + QByteArray::number(data.size());
    if (!g_viewDiffers.isEmpty())
        out += " (viewFile: " + g_viewDiffers + ')';
    return out;
}

#ifdef Q_OS_UNIX
inline struct stat statOf(const QString &path)
{
    struct stat st {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    return st;
}
#endif


// A fresh folder for each test, and DiskFile's test hooks back to their
// defaults around it. A test class derives from it and calls setUp and
// tearDown from its init and cleanup.
class Folder {
protected:
    std::unique_ptr<QTemporaryDir> m_tmp;
    QString path(const QString &name) const { return m_tmp->filePath(name); }

    void setUp()
    {
        m_tmp = std::make_unique<QTemporaryDir>();
        QVERIFY(m_tmp->isValid());
        DiskFile::Testing::setUnnamedTemporaryFiles(true);
        DiskFile::Testing::setBeforeReplace(nullptr);
    }

    void tearDown()
    {
        DiskFile::Testing::setUnnamedTemporaryFiles(true);
        DiskFile::Testing::setBeforeReplace(nullptr);
        m_tmp.reset();
    }
};

} // namespace DiskFileReads
