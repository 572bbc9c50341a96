// DiskFile on real files: the reader (and the viewer, which maps instead
// of copying) takes nothing but regular files of a bounded size and never
// blocks; the replace lands on the file that was
// read or fails; no temporary file stays behind.

#include "platform/DiskFile.h"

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

namespace {

// Where DiskFile::viewFile differed from DiskFile::readFile on the same
// file, the last time readInto asked both; empty when they agreed.
QByteArray g_viewDiffers;

// What DiskFile::readFile gave: its error number (0: read), with the bytes
// in `data` (empty on failure). DiskFile::viewFile is asked too, and must
// give the same bytes, error and stamp.
int readInto(const QString &path, QByteArray &data, DiskFile::Stamp *stamp = nullptr)
{
    // readFile runs first, and its bytes become the reference for viewFile's callback, which is
    // asked next on the same path.
    DiskFile::Stamp readStamp;
    Result<QByteArray> read = DiskFile::readFile(path, &readStamp);
    // On failure data is emptied, so a caller's leftover bytes never survive;
    // refusesMissingAndOddPaths relies on this.
    data = read.ok() ? std::move(read).value() : QByteArray();
    // The stamp is copied even on failure, so for a missing file the caller's stamp becomes equal
    // to Stamp{}.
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
    // It is cleared on each call so that readOutcome reports only this read's difference.
    g_viewDiffers.clear();
    // Checks go from error to bytes to stamp, and only the first difference found is kept. For
    // example, a read failing while the view succeeds is recorded as "error 0".
    if (view.code() != read.code())
        g_viewDiffers = "error " + QByteArray::number(view.code());
    else if (looks != (read.ok() ? 1 : 0) || (read.ok() && !sameBytes))
        g_viewDiffers = "bytes";
    else if (!(viewStamp == readStamp))
        g_viewDiffers = "stamp";
    // qFail records the failure but does not leave this function, so the read's code is still
    // returned and the caller's own checks still run.
    if (!g_viewDiffers.isEmpty())
        QTest::qFail(QByteArray("viewFile differs from readFile: " + g_viewDiffers).constData(),
                     __FILE__, __LINE__);
    return read.code();
}

// The error and the size of what DiskFile::readFile gave, as text, so that
// it can come back from a child; and where viewFile differed.
QByteArray readOutcome(const QString &path)
{
    QByteArray data;
    const int err = readInto(path, data);
    // The text takes a form like "0 34" for a read of 34 bytes, which a child process can pass
    // back as plain output.
    QByteArray out = QByteArray::number(err) + ' ' + QByteArray::number(data.size());
    if (!g_viewDiffers.isEmpty())
        out += " (viewFile: " + g_viewDiffers + ')';
    return out;
}

#ifdef Q_OS_UNIX
// lstat is used, not stat, so a link's own inode is given rather than its target's; when the call
// fails the zeroed struct comes back.
struct stat statOf(const QString &path)
{
    struct stat st {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    return st;
}
#endif

} // namespace

// Each test gets a fresh temporary folder from init. DiskFile's testing hooks are reset both
// before and after each test, so no hook carries over into the next one.
class TestDiskFile : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_tmp;
    QString path(const QString &name) const { return m_tmp->filePath(name); }

private slots:
    void init()
    {
        m_tmp = std::make_unique<QTemporaryDir>();
        QVERIFY(m_tmp->isValid());
        // Unnamed temporary files are the default here; leavesNoTemporaryFile turns them off for
        // its named rows.
        DiskFile::Testing::setUnnamedTemporaryFiles(true);
        DiskFile::Testing::setBeforeReplace(nullptr);
    }

    void cleanup()
    {
        // The hooks are reset before the folder goes, since a before-replace hook holds references
        // to locals of the test that set it.
        DiskFile::Testing::setUnnamedTemporaryFiles(true);
        DiskFile::Testing::setBeforeReplace(nullptr);
        // Destroying the QTemporaryDir removes the folder and everything in it.
        m_tmp.reset();
    }

    void readsRegularFiles()
    {
        const QString file = path(QStringLiteral("doc.vhf"));
        // The length 34 is given so that the NUL and the 0xff byte are kept: 28 bytes of text,
        // then NUL, 0xff and " end".
        const QByteArray bytes = QByteArray("[General]\r\nVHF.Version=1.0\r\n\0\xff end", 34);
        QVERIFY(writeFile(file, bytes));
        QByteArray data;
        DiskFile::Stamp stamp;
        // readInto also fails the test if viewFile disagrees with readFile.
        QCOMPARE(readInto(file, data, &stamp), 0);
        QCOMPARE(data, bytes);
#ifdef Q_OS_UNIX
        const struct stat st = statOf(file);
        QVERIFY(stamp.exists);
        QCOMPARE(stamp.inode, quint64(st.st_ino));
        QCOMPARE(stamp.device, quint64(st.st_dev));
        QCOMPARE(stamp.size, qint64(bytes.size()));
        // modifiedNs joins the seconds and nanoseconds of st_mtim into one count of nanoseconds: 2
        // s and 5 ns give 2000000005.
        QCOMPARE(stamp.modifiedNs, qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec);
#endif
        // stampOf gives the same stamp without reading the bytes.
        const Result<DiskFile::Stamp> now = DiskFile::stampOf(file);
        QVERIFY(now.ok());
        QCOMPARE(now.value(), stamp);
        // Failures carry errno values as their codes.
        QCOMPARE(DiskFile::stampOf(path(QStringLiteral("missing"))).code(), ENOENT);

        // Through a link: the target's bytes and identity.
        QVERIFY(QFile::link(file, path(QStringLiteral("link.vhf"))));
        // Read through a link, the stamp is the target's, so it equals the stamp of the direct
        // read.
        DiskFile::Stamp throughLink;
        QCOMPARE(readInto(path(QStringLiteral("link.vhf")), data, &throughLink), 0);
        QCOMPARE(data, bytes);
        QCOMPARE(throughLink, stamp);

        QVERIFY(writeFile(path(QStringLiteral("empty")), QByteArray()));
        // data is filled first to show that a successful empty read clears it.
        data = "left over";
        QCOMPARE(readInto(path(QStringLiteral("empty")), data), 0);
        QVERIFY(data.isEmpty());
    }

    void refusesMissingAndOddPaths()
    {
        QByteArray data = "left over";
        DiskFile::Stamp stamp;
        // exists is set so that the failed read is seen to reset it.
        stamp.exists = true;
        QCOMPARE(readInto(path(QStringLiteral("missing")), data, &stamp), ENOENT);
        QVERIFY(data.isEmpty());
        QCOMPARE(stamp, DiskFile::Stamp{});
        // An empty path is reported as missing.
        QCOMPARE(readInto(QString(), data), ENOENT);
        QVERIFY(QFile::link(path(QStringLiteral("gone")), path(QStringLiteral("dangling"))));
        // A link to a file that does not exist counts as missing, not as an odd file.
        QCOMPARE(readInto(path(QStringLiteral("dangling")), data), ENOENT);

        // The system would read the file named by the part before the NUL.
        const QString file = path(QStringLiteral("doc.vhf"));
        QVERIFY(writeFile(file, "secret"));
        // A path with a NUL in it is refused with EINVAL instead of reading doc.vhf.
        QCOMPARE(readInto(file + QChar(u'\0') + QStringLiteral(".txt"), data), EINVAL);
        QVERIFY(data.isEmpty());
        // The reason in the reader's own words, as the user reads it.
        QCOMPARE(DiskFile::readFile(file + QChar(u'\0')).failure().reason,
                 DiskFile::readErrorText(EINVAL));
        // The replace refuses the same path, and doc.vhf keeps its bytes.
        QCOMPARE(DiskFile::replaceFile(file + QChar(u'\0') + QStringLiteral(".txt"), "x").code(), EINVAL);
        QCOMPARE(readFile(file), QByteArray("secret"));
    }

    // The limit itself still reads; a byte more does not.
    void readsUpToTheLimit()
    {
#ifdef Q_OS_UNIX
        const QString file = path(QStringLiteral("big"));
        QVERIFY(writeFile(file, QByteArray()));
        // truncate makes a sparse file of exactly MaxFileSize bytes without writing them.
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
        // The third argument is the caller's limit; a file of exactly that size reads whole.
        QCOMPARE(DiskFile::readFile(file, nullptr, 1000).value().size(), qsizetype(1000));
        // A limit of 999, one below the file's 1000 bytes, gives EFBIG.
        QCOMPARE(DiskFile::readFile(file, nullptr, 999).code(), EFBIG);
        // Never above the reader's own.
        QCOMPARE(DiskFile::readFile(file, nullptr, DiskFile::MaxFileSize * 2).value().size(), qsizetype(1000));
#ifdef Q_OS_UNIX
        const QString endless = path(QStringLiteral("endless"));
        HostileFiles::Maker maker;
        QString why;
        // When make cannot build the kind, it explains why in why.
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
        // The file is 64 pages of 'k', 64 * 4096 bytes, and it is cut to one page from inside the
        // callback while the view is open.
        QVERIFY(writeFile(file, QByteArray(64 * 4096, 'k')));
        qint64 sum = 0;
        int looks = 0;
        const Result<void> view = DiskFile::viewFile(file, [&](const QByteArray &bytes) {
            ++looks;
            // QVERIFY inside the lambda returns only from the lambda, so the loop below is skipped
            // if the truncate fails.
            QVERIFY(::truncate(QFile::encodeName(file).constData(), 4096) == 0);
            for (const char c : bytes)
                sum += c;
        });
        QCOMPARE(looks, 1);
        // The view reports EIO because the file changed under it, even though the callback ran.
        QCOMPARE(view.code(), EIO);
        // Only the first 4096 bytes still hold 'k'; the rest read as zeros and add nothing, so the
        // sum is 4096 times 'k'.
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
        // There is one row for each kind HostileFiles can make.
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

        // The read runs in a child, so a read that blocks or kills the process shows up here as a
        // status instead of stopping the whole run.
        const HostileFiles::ChildResult r = HostileFiles::inChild([&] { return readOutcome(file); });
        QVERIFY2(r.status == HostileFiles::ChildResult::Done, HostileFiles::describe(r).constData());
        // Each kind expects its own error from HostileFiles::readError, and a size of 0, since
        // nothing may be read.
        QCOMPARE(r.out, QByteArray::number(HostileFiles::readError(kind)) + " 0");
#else
        QSKIP("POSIX special files");
#endif
    }

    void refusesWhatMayNotBeRead()
    {
#ifdef Q_OS_UNIX
        // The folder is opened to others so that a child which has dropped its privileges can
        // still reach the file inside.
        QCOMPARE(::chmod(QFile::encodeName(m_tmp->path()).constData(), 0755), 0);
        const QString file = path(QStringLiteral("secret.vhf"));
        QVERIFY(writeFile(file, "[General]\nVHF.Version=1.0\n"));
        // With mode 0200 the owner may write the file but not read it.
        QCOMPARE(::chmod(QFile::encodeName(file).constData(), 0200), 0);
        // true makes the child give up root first, since root would read the file despite its
        // mode.
        const HostileFiles::ChildResult r =
            HostileFiles::inChild([&] { return readOutcome(file); }, true);
        // CannotDrop means the child stayed root, so the check would prove nothing.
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
        // EFBIG names the reader's limit, and EINVAL is worded as not a regular file, matching how
        // the reader uses it.
        QCOMPARE(DiskFile::readErrorText(EFBIG), QStringLiteral("larger than 128 MB"));
        QCOMPARE(DiskFile::readErrorText(EACCES), QStringLiteral("Permission denied"));
        QCOMPARE(DiskFile::readErrorText(EIO), QStringLiteral("Input/output error"));
        QCOMPARE(DiskFile::readErrorText(EINVAL), QStringLiteral("not a regular file"));
    }

    void replaceRefusesWhatIsNoFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("error");
        // A folder gives EISDIR; every other kind, a link to a device among them, gives EINVAL.
        QTest::newRow("folder") << "folder" << EISDIR;
        QTest::newRow("named pipe") << "named pipe" << EINVAL;
        QTest::newRow("named pipe with a writer") << "named pipe with a writer" << EINVAL;
        QTest::newRow("socket") << "socket" << EINVAL;
        QTest::newRow("link to /dev/zero") << "link to /dev/zero" << EINVAL;
    }

    // Never written into, never replaced, never waited on.
    void replaceRefusesWhatIsNoFile()
    {
#ifdef Q_OS_UNIX
        QFETCH(QString, kind);
        QFETCH(int, error);
        const QString file = path(QStringLiteral("hostile"));
        HostileFiles::Maker maker;
        QString why;
        QVERIFY2(maker.make(kind, file, DiskFile::MaxFileSize, why), qPrintable(why));
        // The inode is taken before the replace so that it can be shown unchanged afterwards.
        const struct stat before = statOf(file);

        // The replace runs in a child, so one that waited on a pipe would show as a status instead
        // of hanging the run.
        const HostileFiles::ChildResult r = HostileFiles::inChild(
            [&] { return QByteArray::number(DiskFile::replaceFile(file, "[s]\nk=v\n").code()); });
        QVERIFY2(r.status == HostileFiles::ChildResult::Done, HostileFiles::describe(r).constData());
        QCOMPARE(r.out.toInt(), error);
        // The same inode and no other entry mean the hostile file was neither replaced nor left
        // with a temporary file beside it.
        QCOMPARE(statOf(file).st_ino, before.st_ino);
        QCOMPARE(entriesOf(m_tmp->path()), QStringList{"hostile"});
#else
        QSKIP("POSIX special files");
#endif
    }

    void replaceGoesOntoTheFileRead_data()
    {
        QTest::addColumn<QString>("change"); // made after the read
        QTest::addColumn<bool>("inside");    // inside the replace, just before its check
        QTest::addColumn<int>("error");
        const char *const changes[] = {"link retargeted", "file renamed over the target",
                                       "target deleted", "link replaced by a file",
                                       "file made where none was", "link made where none was"};
        // Each change is tried both before replaceFile and from the hook inside it, just before
        // its check. Any change must give EBUSY and "nothing" must succeed, which makes 2 × 7 = 14
        // rows.
        for (const bool inside : {false, true}) {
            const char *when = inside ? "inside the replace" : "before the replace";
            QTest::addRow("nothing, %s", when) << "nothing" << inside << 0;
            for (const char *change : changes)
                QTest::addRow("%s, %s", change, when) << change << inside << EBUSY;
        }
    }

    // The read's stamp travels to the replace; whatever changed the path's
    // file since makes the replace fail and change nothing.
    void replaceGoesOntoTheFileRead()
    {
#ifdef Q_OS_UNIX
        QFETCH(QString, change);
        QFETCH(bool, inside);
        QFETCH(int, error);
        // The two "where none was" changes start with no Racing.vhf, so the read fails with ENOENT
        // and its stamp records that nothing was there.
        const bool absent = change.endsWith(QLatin1String("where none was"));
        const QString mine = path(QStringLiteral("mine.vhf"));
        const QString other = path(QStringLiteral("other.vhf"));
        const QString link = path(QStringLiteral("Racing.vhf"));
        const QByteArray mineBytes = "[General]\nVHF.Version=1.0\n; mine\n";
        const QByteArray otherBytes = "[Private]\nPin=1234\n";
        if (!absent) {
            QVERIFY(writeFile(mine, mineBytes));
            // The link is relative, so it resolves inside the temporary folder.
            QVERIFY(QFile::link(QStringLiteral("mine.vhf"), link));
        }
        QVERIFY(writeFile(other, otherBytes));

        QByteArray data;
        DiskFile::Stamp read;
        QCOMPARE(readInto(link, data, &read), absent ? ENOENT : 0);
        // The edit is added to whatever was read, which is empty when nothing was.
        const QByteArray edited = data + "[Game]\nPath=/g/game.exe\n";

        // Each change makes the path lead somewhere other than what was read: another file, a new
        // inode, nothing, or something where nothing was.
        const auto makeChange = [&] {
            if (change == QLatin1String("link retargeted")) {
                QVERIFY(QFile::remove(link));
                QVERIFY(QFile::link(QStringLiteral("other.vhf"), link));
            } else if (change == QLatin1String("file renamed over the target")) {
                const QString fresh = path(QStringLiteral("fresh"));
                QVERIFY(writeFile(fresh, otherBytes));
                QCOMPARE(::rename(QFile::encodeName(fresh).constData(),
                                  QFile::encodeName(mine).constData()),
                         0);
            } else if (change == QLatin1String("target deleted")) {
                QVERIFY(QFile::remove(mine));
            } else if (change == QLatin1String("link replaced by a file")) {
                QVERIFY(QFile::remove(link));
                QVERIFY(writeFile(link, otherBytes));
            } else if (change == QLatin1String("file made where none was")) {
                QVERIFY(writeFile(link, otherBytes));
            } else if (change == QLatin1String("link made where none was")) {
                QVERIFY(QFile::link(QStringLiteral("other.vhf"), link));
            }
        };
        QByteArray linkAfter, mineAfter;
        // The contents are kept right after the change, so a failed replace can be shown to have
        // left them as they were.
        const auto changeAndLook = [&] {
            makeChange();
            linkAfter = readFile(link);
            mineAfter = readFile(mine);
        };
        // Inside, the hook runs within replaceFile just before its final check, so that check
        // itself is put to the test.
        if (inside)
            DiskFile::Testing::setBeforeReplace(changeAndLook);
        else
            changeAndLook();
        // A QVERIFY that fails inside the lambda only leaves the lambda; this catches a change
        // made before the replace that went wrong.
        QVERIFY(!QTest::currentTestFailed());

        // The read's stamp ties the replace to the file that was read; any of the changes makes
        // them differ and gives EBUSY.
        QCOMPARE(DiskFile::replaceFile(link, edited, &read).code(), error);

        QVERIFY(!QTest::currentTestFailed()); // the change itself was made
        // other.vhf is never written, whichever way the link points.
        QCOMPARE(readFile(other), otherBytes);
        if (error == 0) {
            // On success the edit lands in mine.vhf through the link; the link itself is not
            // replaced.
            QCOMPARE(readFile(mine), edited);
        } else {
            QCOMPARE(readFile(link), linkAfter);
            QCOMPARE(readFile(mine), mineAfter);
        }
        // Named temporary files begin with .vholt-, and none may remain after either outcome.
        for (const QString &name : entriesOf(m_tmp->path()))
            QVERIFY2(!name.startsWith(QLatin1String(".vholt-")), qPrintable(name));
#else
        QSKIP("POSIX links and inodes");
#endif
    }

    void replaceStaysInTheFolderOpened_data()
    {
        QTest::addColumn<QString>("swap"); // made inside the replace, just before its check
        QTest::addColumn<int>("error");
        QTest::newRow("nothing") << "nothing" << 0;
        // Both swaps are made from the hook, inside the replace.
        QTest::newRow("folder swapped for a link to another") << "link" << EBUSY;
        QTest::newRow("folder moved away, another made in its place") << "folder" << EBUSY;
    }

    // Someone swaps the VarnFile's folder during the save: the new file
    // goes nowhere but the folder that was opened, and there only if the
    // path still leads to it.
    void replaceStaysInTheFolderOpened()
    {
#ifdef Q_OS_UNIX
        QFETCH(QString, swap);
        QFETCH(int, error);
        const QString folder = path(QStringLiteral("My VarnFiles"));
        const QString moved = path(QStringLiteral("moved"));
        const QString other = path(QStringLiteral("other"));
        const QString file = folder + QStringLiteral("/Racing.vhf");
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(QDir().mkpath(other));
        QVERIFY(writeFile(file, "[General]\nVHF.Version=1.0\n"));
        QVERIFY(writeFile(other + QStringLiteral("/Racing.vhf"), "# their start-up file\n"));
        QByteArray data;
        DiskFile::Stamp read;
        QCOMPARE(readInto(file, data, &read), 0);
        // swapped starts true only for "nothing", so a swap that did not happen fails the check
        // below instead of passing unseen.
        bool swapped = swap == QLatin1String("nothing");
        DiskFile::Testing::setBeforeReplace([&] {
            if (swap == QLatin1String("nothing"))
                return;
            // The real folder moves to "moved", and its name is taken either by a link to "other"
            // or by a new empty folder.
            swapped = QDir().rename(folder, moved)
                      && (swap == QLatin1String("link") ? QFile::link(other, folder)
                                                        : QDir().mkdir(folder));
        });

        QCOMPARE(DiskFile::replaceFile(file, data + "[Game]\nPath=/g\n", &read).code(), error);

        QVERIFY(swapped);
        // The Racing.vhf inside "other" is never touched.
        QCOMPARE(readFile(other + QStringLiteral("/Racing.vhf")), QByteArray("# their start-up file\n"));
        if (error == 0) {
            QCOMPARE(readFile(file), data + "[Game]\nPath=/g\n");
            QCOMPARE(entriesOf(folder), QStringList{"Racing.vhf"});
        } else {
            // On failure the moved folder's file is unchanged, and neither folder holds a stray
            // file.
            QCOMPARE(readFile(moved + QStringLiteral("/Racing.vhf")), data);
            QCOMPARE(entriesOf(moved), QStringList{"Racing.vhf"});
            QCOMPARE(entriesOf(other), QStringList{"Racing.vhf"});
        }
#else
        QSKIP("POSIX links");
#endif
    }

    void replaceKeepsToTheOrigin_data()
    {
        QTest::addColumn<QString>("atOpen"); // "file" or "link" (to mine.vhf)
        QTest::addColumn<QString>("now");    // what the name is at the save
        QTest::addColumn<int>("error");
        QTest::newRow("file, still the file") << "file" << "file" << 0;
        // A link that appeared after the read and leads elsewhere is refused with ELOOP, as are a
        // dangling link and a link to itself.
        QTest::newRow("file, now a link to another file") << "file" << "link to theirs" << ELOOP;
        QTest::newRow("file, now a link to nothing yet") << "file" << "dangling link" << ELOOP;
        QTest::newRow("file, now a link loop") << "file" << "loop" << ELOOP;
        // The VarnFile moved away and a link left where it was.
        QTest::newRow("file, now a link to the same file") << "file" << "link to mine" << 0;
        QTest::newRow("link, still the link") << "link" << "link to mine" << 0;
        QTest::newRow("link, retargeted") << "link" << "link to theirs" << ELOOP;
        // A link replaced by a plain file is accepted; no stamp is passed here, so only the origin
        // is checked.
        QTest::newRow("link, now a file") << "link" << "file" << 0;
    }

    // A link put where the document was read from is not followed unless
    // it was there then, or leads to the very file that was read.
    void replaceKeepsToTheOrigin()
    {
#ifdef Q_OS_UNIX
        QFETCH(QString, atOpen);
        QFETCH(QString, now);
        QFETCH(int, error);
        const QString named = path(QStringLiteral("Racing.vhf"));
        const QString mine = path(QStringLiteral("mine.vhf"));
        const QString theirs = path(QStringLiteral("theirs"));
        const QByteArray theirBytes = "export PATH=$HOME/bin:$PATH\n";
        QVERIFY(writeFile(theirs, theirBytes));
        QVERIFY(atOpen == QLatin1String("link") ? writeFile(mine, "[General]\n") && QFile::link(mine, named)
                                                : writeFile(named, "[General]\n"));
        DiskFile::Stamp read;
        QByteArray data;
        QCOMPARE(readInto(named, data, &read), 0);
        // Origin pairs the read's stamp with where the name linked at the time of the read, which
        // is empty for a plain file.
        const DiskFile::Origin origin{read, DiskFile::linkTarget(named)};
        QCOMPARE(origin.linkedTo, atOpen == QLatin1String("link") ? mine : QString());

        // These steps turn what was there at open into what is there now. For "file" to "link to
        // mine", the file moves to mine.vhf and a link to it takes its place; for "link" to "link
        // to mine", the name is left as it is.
        if (atOpen == QLatin1String("file") && now == QLatin1String("link to mine"))
            QVERIFY(QFile::rename(named, mine));
        else if (now != QLatin1String("link to mine") || atOpen != QLatin1String("link"))
            QVERIFY(QFile::remove(named));
        if (now == QLatin1String("file"))
            QVERIFY(writeFile(named, "[General]\n"));
        else if (now == QLatin1String("link to mine") && atOpen == QLatin1String("file"))
            QVERIFY(QFile::link(mine, named));
        else if (now == QLatin1String("link to theirs"))
            QVERIFY(QFile::link(theirs, named));
        else if (now == QLatin1String("dangling link"))
            QVERIFY(QFile::link(path(QStringLiteral("made-by-the-save")), named));
        else if (now == QLatin1String("loop"))
            QVERIFY(QFile::link(named, named));
        // The listing is taken after setup, so the check after the save shows that nothing was
        // added or removed, not even a dangling link's target.
        const QStringList before = entriesOf(m_tmp->path());

        // checkOrigin on its own and replaceFile given the origin must agree on the code.
        QCOMPARE(DiskFile::checkOrigin(named, origin).code(), error);
        QCOMPARE(DiskFile::replaceFile(named, "[General]\nsaved=1\n", nullptr, &origin).code(), error);

        QCOMPARE(readFile(theirs), theirBytes);
        QCOMPARE(entriesOf(m_tmp->path()), before);
        if (error == 0)
            QCOMPARE(readFile(named), QByteArray("[General]\nsaved=1\n"));
#else
        QSKIP("POSIX links");
#endif
    }

    void leavesNoTemporaryFile_data()
    {
        // Both naming modes are tried, each for a new file and for a replacement.
        QTest::addColumn<bool>("unnamed");
        QTest::addColumn<bool>("exists");
        QTest::newRow("unnamed, new file") << true << false;
        QTest::newRow("unnamed, replacing") << true << true;
        QTest::newRow("named, new file") << false << false;
        QTest::newRow("named, replacing") << false << true;
    }

    void leavesNoTemporaryFile()
    {
        QFETCH(bool, unnamed);
        QFETCH(bool, exists);
        DiskFile::Testing::setUnnamedTemporaryFiles(unnamed);
        const QString file = path(QStringLiteral("doc.vhf"));
        if (exists)
            QVERIFY(writeFile(file, "old"));
        QStringList seen;
        // The hook lists the folder just before the replace, when the new file is written but not
        // yet in place.
        DiskFile::Testing::setBeforeReplace([&] { seen = entriesOf(m_tmp->path()); });

        QCOMPARE(DiskFile::replaceFile(file, "new bytes").code(), 0);

        QCOMPARE(readFile(file), QByteArray("new bytes"));
        QCOMPARE(entriesOf(m_tmp->path()), QStringList{"doc.vhf"});
        // Written and flushed, the new file has a name only when it has to.
        const QStringList before = exists ? QStringList{"doc.vhf"} : QStringList{};
        if (unnamed) {
            QCOMPARE(seen, before);
        } else {
            QCOMPARE(seen.size(), before.size() + 1);
            // In named mode exactly one extra entry appears, named .vholt-, then lowercase letters
            // and digits, then .tmp.
            QVERIFY(seen.filter(QRegularExpression(QStringLiteral("^\\.vholt-[0-9a-z]+\\.tmp$"))).size() == 1);
        }
    }

    void removesAbandonedTemporaryFiles_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("what");
        QTest::addColumn<bool>("removed");
        const auto row = [](const char *tag, const char *name, const char *what, bool removed) {
            QTest::newRow(tag) << QString::fromLatin1(name) << QString::fromLatin1(what) << removed;
        };
        // Only the first and the fifth rows are removed: a temporary file with bytes and no lock,
        // or an empty one made old. A lock, a recent empty file, another owner, a link, a folder,
        // a second name or a name outside the exact pattern keeps the entry.
        row("left by a killed save", ".vholt-1x2y3z.tmp", "bytes", true);
        row("being written by a running save", ".vholt-1x2y3z.tmp", "bytes, locked", false);
        row("an old one a running save holds", ".vholt-1x2y3z.tmp", "bytes, locked, old", false);
        row("empty: a save may be about to lock it", ".vholt-1x2y3z.tmp", "empty", false);
        row("empty and old", ".vholt-1x2y3z.tmp", "empty, old", true);
        row("another user's", ".vholt-1x2y3z.tmp", "bytes, other owner", false);
        row("a link", ".vholt-1x2y3z.tmp", "link", false);
        row("a folder", ".vholt-1x2y3z.tmp", "folder", false);
        row("a file with a second name", ".vholt-1x2y3z.tmp", "bytes, second name", false);
        // Uppercase letters fall outside the pattern, so this entry is left alone.
        row("another program's name", ".vholt-1X2Y3Z.tmp", "bytes", false);
        row("another suffix", ".vholt-1x2y3z.tmp~", "bytes", false);
        row("no prefix", "vholt-1x2y3z.tmp", "bytes", false);
        row("no random part", ".vholt-.tmp", "bytes", false);
    }

    // A later save into the folder removes what earlier ones left, and
    // nothing else.
    void removesAbandonedTemporaryFiles()
    {
#ifdef Q_OS_UNIX
        QFETCH(QString, name);
        QFETCH(QString, what);
        QFETCH(bool, removed);
        const QString stale = path(name);
        const QByteArray native = QFile::encodeName(stale);
        // -1 means no lock is held; it is set below only for the locked rows.
        int holder = -1;
        if (what == QLatin1String("link")) {
            QVERIFY(writeFile(path(QStringLiteral("target")), "kept"));
            QVERIFY(QFile::link(path(QStringLiteral("target")), stale));
        } else if (what == QLatin1String("folder")) {
            QVERIFY(QDir().mkdir(stale));
        } else {
            QVERIFY(writeFile(stale, what.startsWith(QLatin1String("empty")) ? "" : "[General]\n"));
        }
        if (what.contains(QLatin1String("locked"))) {
            // An exclusive flock held here, the way a running save holds its file, must keep the
            // file from being removed.
            holder = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
            QVERIFY(holder >= 0);
            QCOMPARE(::flock(holder, LOCK_EX), 0);
        }
        if (what.contains(QLatin1String("old"))) {
            // For the "old" rows, both access and modification times are set 11 * 60 = 660 seconds
            // back.
            const struct timespec times[2] = {{::time(nullptr) - 11 * 60, 0},
                                              {::time(nullptr) - 11 * 60, 0}};
            QCOMPARE(::utimensat(AT_FDCWD, native.constData(), times, 0), 0);
        }
        if (what.contains(QLatin1String("other owner"))) {
            // Only root can give a file away, so other users skip this row.
            if (::geteuid() != 0)
                QSKIP("only root can give a file away");
            QCOMPARE(::chown(native.constData(), HostileFiles::Nobody, HostileFiles::Nobody), 0);
        }
        // A hard link gives the file a second name, keep, which must survive too.
        if (what.contains(QLatin1String("second name")))
            QCOMPARE(::link(native.constData(), QFile::encodeName(path(QStringLiteral("keep"))).constData()), 0);
        const QStringList before = entriesOf(m_tmp->path());

        // The save goes to doc.vhf in the same folder; clearing old entries is part of that save.
        QCOMPARE(DiskFile::replaceFile(path(QStringLiteral("doc.vhf")), "[s]\nk=v\n").code(), 0);

        // The lock is released only after the save, so the save found it held.
        if (holder >= 0)
            ::close(holder);
        // The expected listing is the one from before, plus doc.vhf, minus the stale name when it
        // is due for removal, sorted for the comparison.
        QStringList expected = before;
        expected << QStringLiteral("doc.vhf");
        if (removed)
            expected.removeOne(name);
        expected.sort();
        QCOMPARE(entriesOf(m_tmp->path()), expected);
        // Not only the link but its target is kept.
        if (what == QLatin1String("link"))
            QCOMPARE(readFile(path(QStringLiteral("target"))), QByteArray("kept"));
#else
        QSKIP("POSIX locks and owners");
#endif
    }
};

// No GUI application object is made.
QTEST_GUILESS_MAIN(TestDiskFile)
#include "test_diskfile.moc"
