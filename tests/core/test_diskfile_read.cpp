// DiskFile's reader on real files: it takes nothing but regular files of a
// bounded size and never blocks, and the viewer, which maps instead of
// copying, gives the same.
#include "platform/DiskFile.h"

#include "support/DiskFileReads.h"
#include "support/HostileFiles.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace DiskFileReads;

class TestDiskFileRead : public QObject, public Folder {
    Q_OBJECT

private slots:
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    void readsRegularFiles()
    {
        const QString file = path(QStringLiteral("doc.vhf"));
        const QByteArray bytes = QByteArray("[General]\r\nVHF.Version=1.0\r\n\0\xff end", 34);
        QVERIFY(writeFile(file, bytes));
        QByteArray data;
        DiskFile::Stamp stamp;
        QCOMPARE(readInto(file, data, &stamp), 0);
        QCOMPARE(data, bytes);
#ifdef Q_OS_UNIX
        const struct stat st = statOf(file);
        QVERIFY(stamp.exists);
        QCOMPARE(stamp.inode, quint64(st.st_ino));
        QCOMPARE(stamp.device, quint64(st.st_dev));
        QCOMPARE(stamp.size, qint64(bytes.size()));
        QCOMPARE(stamp.modifiedNs, qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec);
#endif
        const Result<DiskFile::Stamp> now = DiskFile::stampOf(file);
        QVERIFY(now.ok());
        QCOMPARE(now.value(), stamp);
        QCOMPARE(DiskFile::stampOf(path(QStringLiteral("missing"))).code(), ENOENT);

        // Through a link: the target's bytes and identity.
        QVERIFY(QFile::link(file, path(QStringLiteral("link.vhf"))));
        DiskFile::Stamp throughLink;
        QCOMPARE(readInto(path(QStringLiteral("link.vhf")), data, &throughLink), 0);
        QCOMPARE(data, bytes);
        QCOMPARE(throughLink, stamp);

        QVERIFY(writeFile(path(QStringLiteral("empty")), QByteArray()));
        data = "left over";
        QCOMPARE(readInto(path(QStringLiteral("empty")), data), 0);
        QVERIFY(data.isEmpty());
    }

    void refusesMissingAndOddPaths()
    {
        QByteArray data = "left over";
        DiskFile::Stamp stamp;
        stamp.exists = true;
        QCOMPARE(readInto(path(QStringLiteral("missing")), data, &stamp), ENOENT);
        QVERIFY(data.isEmpty());
        QCOMPARE(stamp, DiskFile::Stamp{});
        QCOMPARE(readInto(QString(), data), ENOENT);
        QVERIFY(QFile::link(path(QStringLiteral("gone")), path(QStringLiteral("dangling"))));
        QCOMPARE(readInto(path(QStringLiteral("dangling")), data), ENOENT);

        // The system would read the file named by the part before the NUL.
        const QString file = path(QStringLiteral("doc.vhf"));
        QVERIFY(writeFile(file, "secret"));
        QCOMPARE(readInto(file + QChar(u'\0') + QStringLiteral(".txt"), data), EINVAL);
        QVERIFY(data.isEmpty());
        // The reason in the reader's own words, as the user reads it.
        QCOMPARE(DiskFile::readFile(file + QChar(u'\0')).failure().reason,
                 DiskFile::readErrorText(EINVAL));
        QCOMPARE(DiskFile::replaceFile(file + QChar(u'\0') + QStringLiteral(".txt"), "x").code(), EINVAL);
        QCOMPARE(readFile(file), QByteArray("secret"));
    }

    // The limit itself still reads; a byte more does not.
    void readsUpToTheLimit()
    {
#ifdef Q_OS_UNIX
        const QString file = path(QStringLiteral("big"));
        QVERIFY(writeFile(file, QByteArray()));
        QCOMPARE(::truncate(QFile::encodeName(file).constData(), off_t(DiskFile::MaxFileSize)), 0);
        QByteArray data;
        QCOMPARE(readInto(file, data), 0);
        QCOMPARE(data.size(), qsizetype(DiskFile::MaxFileSize));
#else
        QSKIP("sparse files by truncate");
#endif
    }

    // A caller's lower limit: the file at it reads, a byte more does not,
    // and neither does a file whose size the system does not tell.
    void readsUpToALowerLimit()
    {
        const QString file = path(QStringLiteral("small"));
        QVERIFY(writeFile(file, QByteArray(1000, 'x')));
        QCOMPARE(DiskFile::readFile(file, nullptr, 1000).value().size(), qsizetype(1000));
        QCOMPARE(DiskFile::readFile(file, nullptr, 999).code(), EFBIG);
        // Never above the reader's own.
        QCOMPARE(DiskFile::readFile(file, nullptr, DiskFile::MaxFileSize * 2).value().size(), qsizetype(1000));
#ifdef Q_OS_UNIX
        const QString endless = path(QStringLiteral("endless"));
        HostileFiles::Maker maker;
        QString why;
        QVERIFY2(maker.make(QStringLiteral("endless file of unknown size"), endless, 1000, why), qPrintable(why));
        QCOMPARE(DiskFile::readFile(endless, nullptr, 1000).code(), EFBIG);
#endif
    }

#ifdef Q_OS_UNIX
    // Another program may cut a mapped file short while it is looked at:
    // the pages past the new end read as zeros instead of ending this one
    // with SIGBUS, and the view says the file changed under it.
    void viewSurvivesAFileShrunkInPlace()
    {
        const QString file = path(QStringLiteral("user.reg"));
        QVERIFY(writeFile(file, QByteArray(64 * 4096, 'k')));
        qint64 sum = 0;
        int looks = 0;
        const Result<void> view = DiskFile::viewFile(file, [&](const QByteArray &bytes) {
            ++looks;
            QVERIFY(::truncate(QFile::encodeName(file).constData(), 4096) == 0);
            for (const char c : bytes)
                sum += c;
        });
        QCOMPARE(looks, 1);
        QCOMPARE(view.code(), EIO);
        QCOMPARE(sum, qint64(4096) * 'k');
        // Unharmed afterwards: the next view of the shorter file is whole.
        QByteArray data;
        QCOMPARE(readInto(file, data), 0);
        QCOMPARE(data, QByteArray(4096, 'k'));
    }
#endif

    void refusesWhatIsNoFile_data()
    {
        QTest::addColumn<QString>("kind");
        for (const QString &kind : HostileFiles::kinds())
            QTest::newRow(qPrintable(kind)) << kind;
    }

    // In a child: a read that blocks or aborts must fail, not hang, the test.
    void refusesWhatIsNoFile()
    {
#ifdef Q_OS_UNIX
        QFETCH(QString, kind);
        const QString file = path(QStringLiteral("hostile"));
        HostileFiles::Maker maker;
        QString why;
        QVERIFY2(maker.make(kind, file, DiskFile::MaxFileSize, why), qPrintable(why));

        const HostileFiles::ChildResult r = HostileFiles::inChild([&] { return readOutcome(file); });
        QVERIFY2(r.status == HostileFiles::ChildResult::Done, HostileFiles::describe(r).constData());
        QCOMPARE(r.out, QByteArray::number(HostileFiles::readError(kind)) + " 0");
#else
        QSKIP("POSIX special files");
#endif
    }

    void refusesWhatMayNotBeRead()
    {
#ifdef Q_OS_UNIX
        QCOMPARE(::chmod(QFile::encodeName(m_tmp->path()).constData(), 0755), 0);
        const QString file = path(QStringLiteral("secret.vhf"));
        QVERIFY(writeFile(file, "[General]\nVHF.Version=1.0\n"));
        QCOMPARE(::chmod(QFile::encodeName(file).constData(), 0200), 0);
        const HostileFiles::ChildResult r =
            HostileFiles::inChild([&] { return readOutcome(file); }, true);
        if (r.status == HostileFiles::ChildResult::CannotDrop)
            QSKIP("root cannot drop its privileges here");
        QVERIFY2(r.status == HostileFiles::ChildResult::Done, HostileFiles::describe(r).constData());
        QCOMPARE(r.out, QByteArray::number(EACCES) + " 0");
#else
        QSKIP("POSIX permissions");
#endif
    }

    void wordsTheReasons()
    {
        QCOMPARE(DiskFile::readErrorText(EFBIG), QStringLiteral("larger than 128 MB"));
        QCOMPARE(DiskFile::readErrorText(EACCES), QStringLiteral("Permission denied"));
        QCOMPARE(DiskFile::readErrorText(EIO), QStringLiteral("Input/output error"));
        QCOMPARE(DiskFile::readErrorText(EINVAL), QStringLiteral("not a regular file"));
    }

};

QTEST_GUILESS_MAIN(TestDiskFileRead)
#include "test_diskfile_read.moc"
