// DiskFile's replace on real files: it lands on the file that was read or
// fails, stays in the folder it opened, and leaves no temporary file behind.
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

// Qt Test case for DiskFile::replaceFile and DiskFile::checkOrigin on real files; init and cleanup
// call setUp and tearDown around every test function and data row, so each row starts from the
// folder state that setUp gives and reaches through path() and m_tmp.
class TestDiskFileReplace : public QObject, public Folder {
    Q_OBJECT

private slots:
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    // Each row names a kind of path that HostileFiles::Maker builds, with the errno that
    // replaceFile must return: EISDIR for the folder and EINVAL for every other kind.
    void replaceRefusesWhatIsNoFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("error");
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
        // The single entry made here is the only name the folder may hold afterwards, as the
        // listing check at the end requires.
        const QString file = path(QStringLiteral("hostile"));
        HostileFiles::Maker maker;
        QString why;
        // The maker is given DiskFile::MaxFileSize; when it fails, why holds its message and
        // QVERIFY2 prints it.
        QVERIFY2(maker.make(kind, file, DiskFile::MaxFileSize, why), qPrintable(why));
        // The inode recorded now is compared after the replace, so a rename of a new file onto
        // this name would show as a changed st_ino.
        const struct stat before = statOf(file);

        // The replace runs through HostileFiles::inChild, and its error code comes back as decimal
        // text in r.out; the status must be Done before that text is trusted.
        const HostileFiles::ChildResult r = HostileFiles::inChild(
            [&] { return QByteArray::number(DiskFile::replaceFile(file, "[s]\nk=v\n").code()); });
        QVERIFY2(r.status == HostileFiles::ChildResult::Done, HostileFiles::describe(r).constData());
        QCOMPARE(r.out.toInt(), error);
        QCOMPARE(statOf(file).st_ino, before.st_ino);
        QCOMPARE(entriesOf(m_tmp->path()), QStringList{"hostile"});
#else
        QSKIP("POSIX special files");
#endif
    }

    // Every change is tried twice, once before replaceFile is called and once from the hook it
    // runs, which gives 14 rows; "nothing" expects 0 and every real change expects EBUSY.
    void replaceGoesOntoTheFileRead_data()
    {
        QTest::addColumn<QString>("change"); // made after the read
        QTest::addColumn<bool>("inside");    // inside the replace, just before its check
        QTest::addColumn<int>("error");
        const char *const changes[] = {"link retargeted", "file renamed over the target",
                                       "target deleted", "link replaced by a file",
                                       "file made where none was", "link made where none was"};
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
        // The two "where none was" changes start with neither mine.vhf nor the link, so the read
        // returns ENOENT and the replace is still handed that read's stamp.
        const bool absent = change.endsWith(QLatin1String("where none was"));
        const QString mine = path(QStringLiteral("mine.vhf"));
        const QString other = path(QStringLiteral("other.vhf"));
        const QString link = path(QStringLiteral("Racing.vhf"));
        const QByteArray mineBytes = "[General]\nVHF.Version=1.0\n; mine\n";
        const QByteArray otherBytes = "[Private]\nPin=1234\n";
        if (!absent) {
            QVERIFY(writeFile(mine, mineBytes));
            // The link target is the relative "mine.vhf", which resolves in the link's own folder.
            QVERIFY(QFile::link(QStringLiteral("mine.vhf"), link));
        }
        QVERIFY(writeFile(other, otherBytes));

        QByteArray data;
        DiskFile::Stamp read;
        // readInto fills read with the stamp that travels to replaceFile below.
        QCOMPARE(readInto(link, data, &read), absent ? ENOENT : 0);
        const QByteArray edited = data + "[Game]\nPath=/g/game.exe\n";

        // QVERIFY and QCOMPARE inside a lambda only return from the lambda, which is why the test
        // checks currentTestFailed after the change has run.
        const auto makeChange = [&] {
            if (change == QLatin1String("link retargeted")) {
                QVERIFY(QFile::remove(link));
                QVERIFY(QFile::link(QStringLiteral("other.vhf"), link));
            } else if (change == QLatin1String("file renamed over the target")) {
                const QString fresh = path(QStringLiteral("fresh"));
                QVERIFY(writeFile(fresh, otherBytes));
                // rename puts a new inode under mine.vhf while the link still names it, so the
                // link now leads to different bytes.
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
        // What link and mine hold right after the change is what they must still hold if the
        // replace fails.
        const auto changeAndLook = [&] {
            makeChange();
            linkAfter = readFile(link);
            mineAfter = readFile(mine);
        };
        // With inside set, the change happens after replaceFile has started, so a check made only
        // on entry would miss it.
        if (inside)
            DiskFile::Testing::setBeforeReplace(changeAndLook);
        else
            changeAndLook();
        QVERIFY(!QTest::currentTestFailed());

        // The read's stamp goes with the replace; on success the edited bytes land in mine.vhf
        // through the link.
        QCOMPARE(DiskFile::replaceFile(link, edited, &read).code(), error);

        QVERIFY(!QTest::currentTestFailed()); // the change itself was made
        QCOMPARE(readFile(other), otherBytes);
        if (error == 0) {
            QCOMPARE(readFile(mine), edited);
        } else {
            // A failed replace leaves both names exactly as the change left them.
            QCOMPARE(readFile(link), linkAfter);
            QCOMPARE(readFile(mine), mineAfter);
        }
        // No entry beginning with ".vholt-" may remain, whether the replace succeeded or failed.
        for (const QString &name : entriesOf(m_tmp->path()))
            QVERIFY2(!name.startsWith(QLatin1String(".vholt-")), qPrintable(name));
#else
        QSKIP("POSIX links and inodes");
#endif
    }

    // Both swaps first rename the opened folder to "moved", then put at its old name either a link
    // to "other" or a new empty folder.
    void replaceStaysInTheFolderOpened_data()
    {
        QTest::addColumn<QString>("swap"); // made inside the replace, just before its check
        QTest::addColumn<int>("error");
        QTest::newRow("nothing") << "nothing" << 0;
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
        // swapped starts true only for "nothing", where the hook does no swap and has nothing to
        // report.
        bool swapped = swap == QLatin1String("nothing");
        DiskFile::Testing::setBeforeReplace([&] {
            if (swap == QLatin1String("nothing"))
                return;
            // Renaming first keeps the opened folder alive under "moved"; only then is something
            // else put at its name.
            swapped = QDir().rename(folder, moved)
                      && (swap == QLatin1String("link") ? QFile::link(other, folder)
                                                        : QDir().mkdir(folder));
        });

        // The path still runs through the folder's name, which after a swap leads to "other" or to
        // an empty new folder.
        QCOMPARE(DiskFile::replaceFile(file, data + "[Game]\nPath=/g\n", &read).code(), error);

        // Proves the hook really ran and made its swap, so an EBUSY row cannot pass merely because
        // nothing happened.
        QVERIFY(swapped);
        QCOMPARE(readFile(other + QStringLiteral("/Racing.vhf")), QByteArray("# their start-up file\n"));
        if (error == 0) {
            QCOMPARE(readFile(file), data + "[Game]\nPath=/g\n");
            QCOMPARE(entriesOf(folder), QStringList{"Racing.vhf"});
        } else {
            // On failure, the opened folder, now "moved", still holds the old bytes and nothing
            // else, and "other" keeps only its own file.
            QCOMPARE(readFile(moved + QStringLiteral("/Racing.vhf")), data);
            QCOMPARE(entriesOf(moved), QStringList{"Racing.vhf"});
            QCOMPARE(entriesOf(other), QStringList{"Racing.vhf"});
        }
#else
        QSKIP("POSIX links");
#endif
    }

    // ELOOP is expected wherever the name at save time is a link that leads somewhere other than
    // the file that was read; a link to that very file, or a plain file, gives 0.
    void replaceKeepsToTheOrigin_data()
    {
        QTest::addColumn<QString>("atOpen"); // "file" or "link" (to mine.vhf)
        QTest::addColumn<QString>("now");    // what the name is at the save
        QTest::addColumn<int>("error");
        QTest::newRow("file, still the file") << "file" << "file" << 0;
        QTest::newRow("file, now a link to another file") << "file" << "link to theirs" << ELOOP;
        QTest::newRow("file, now a link to nothing yet") << "file" << "dangling link" << ELOOP;
        QTest::newRow("file, now a link loop") << "file" << "loop" << ELOOP;
        // The VarnFile moved away and a link left where it was.
        QTest::newRow("file, now a link to the same file") << "file" << "link to mine" << 0;
        QTest::newRow("link, still the link") << "link" << "link to mine" << 0;
        QTest::newRow("link, retargeted") << "link" << "link to theirs" << ELOOP;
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
        // The origin pairs the read's stamp with the link target seen at open; for a plain file
        // that target is empty, as the next check requires.
        const DiskFile::Origin origin{read, DiskFile::linkTarget(named)};
        QCOMPARE(origin.linkedTo, atOpen == QLatin1String("link") ? mine : QString());

        // For "file" then "link to mine", the file moves to mine.vhf and a link at the old name
        // leads back to the same inode; for "link" then "link to mine" the original link stays;
        // every other row removes the name first.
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
        // This listing is taken after the setup, so the save must neither add an entry, such as
        // the dangling link's target or a temporary file, nor remove one.
        const QStringList before = entriesOf(m_tmp->path());

        // checkOrigin alone and replaceFile given only the origin, with a null stamp, must agree
        // on the same code.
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

    // The rows cross DiskFile's unnamed-temporary mode with whether doc.vhf exists before the
    // save.
    void leavesNoTemporaryFile_data()
    {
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
        // The hook captures the folder at the moment the new bytes are written and flushed but
        // have not yet replaced doc.vhf.
        DiskFile::Testing::setBeforeReplace([&] { seen = entriesOf(m_tmp->path()); });

        QCOMPARE(DiskFile::replaceFile(file, "new bytes").code(), 0);

        QCOMPARE(readFile(file), QByteArray("new bytes"));
        QCOMPARE(entriesOf(m_tmp->path()), QStringList{"doc.vhf"});
        // Written and flushed, the new file has a name only when it has to.
        const QStringList before = exists ? QStringList{"doc.vhf"} : QStringList{};
        // In unnamed mode nothing new shows in the folder at that moment; in named mode exactly
        // one extra entry does.
        if (unnamed) {
            QCOMPARE(seen, before);
        } else {
            QCOMPARE(seen.size(), before.size() + 1);
            // The pattern is ".vholt-", then one or more lowercase letters or digits, then ".tmp".
            QVERIFY(seen.filter(QRegularExpression(QStringLiteral("^\\.vholt-[0-9a-z]+\\.tmp$"))).size() == 1);
        }
    }

    // Only two rows expect removal: an unlocked file with bytes, and an empty file that is also
    // old.
    void removesAbandonedTemporaryFiles_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("what");
        QTest::addColumn<bool>("removed");
        const auto row = [](const char *tag, const char *name, const char *what, bool removed) {
            QTest::newRow(tag) << QString::fromLatin1(name) << QString::fromLatin1(what) << removed;
        };
        row("left by a killed save", ".vholt-1x2y3z.tmp", "bytes", true);
        row("being written by a running save", ".vholt-1x2y3z.tmp", "bytes, locked", false);
        row("an old one a running save holds", ".vholt-1x2y3z.tmp", "bytes, locked, old", false);
        row("empty: a save may be about to lock it", ".vholt-1x2y3z.tmp", "empty", false);
        row("empty and old", ".vholt-1x2y3z.tmp", "empty, old", true);
        row("another user's", ".vholt-1x2y3z.tmp", "bytes, other owner", false);
        row("a link", ".vholt-1x2y3z.tmp", "link", false);
        row("a folder", ".vholt-1x2y3z.tmp", "folder", false);
        row("a file with a second name", ".vholt-1x2y3z.tmp", "bytes, second name", false);
        // Names that differ from the pattern at 309 in letter case, suffix, prefix or an empty
        // random part must be left alone.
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
        // holder keeps the flock descriptor open through replaceFile and is closed only
        // afterwards, so the lock is held for the whole save.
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
            // An exclusive flock on a read-only descriptor is the lock that the "locked" rows give
            // the file.
            holder = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
            QVERIFY(holder >= 0);
            QCOMPARE(::flock(holder, LOCK_EX), 0);
        }
        if (what.contains(QLatin1String("old"))) {
            // Both access and modification times are set eleven minutes into the past, which the
            // "old" rows rely on.
            const struct timespec times[2] = {{::time(nullptr) - 11 * 60, 0},
                                              {::time(nullptr) - 11 * 60, 0}};
            QCOMPARE(::utimensat(AT_FDCWD, native.constData(), times, 0), 0);
        }
        if (what.contains(QLatin1String("other owner"))) {
            // Giving a file to another user needs root; without it this row is skipped.
            if (::geteuid() != 0)
                QSKIP("only root can give a file away");
            QCOMPARE(::chown(native.constData(), HostileFiles::Nobody, HostileFiles::Nobody), 0);
        }
        if (what.contains(QLatin1String("second name")))
            QCOMPARE(::link(native.constData(), QFile::encodeName(path(QStringLiteral("keep"))).constData()), 0);
        const QStringList before = entriesOf(m_tmp->path());

        // Saving a different file, doc.vhf, into the same folder is what triggers the cleanup.
        QCOMPARE(DiskFile::replaceFile(path(QStringLiteral("doc.vhf")), "[s]\nk=v\n").code(), 0);

        if (holder >= 0)
            ::close(holder);
        // The expected listing is the earlier one plus doc.vhf, minus the stale name only when it
        // should be removed, then sorted, since the listing is compared as a whole.
        QStringList expected = before;
        expected << QStringLiteral("doc.vhf");
        if (removed)
            expected.removeOne(name);
        expected.sort();
        QCOMPARE(entriesOf(m_tmp->path()), expected);
        // A link with a temporary-looking name is kept, and so is the file it leads to.
        if (what == QLatin1String("link"))
            QCOMPARE(readFile(path(QStringLiteral("target"))), QByteArray("kept"));
#else
        QSKIP("POSIX locks and owners");
#endif
    }
};

// QTEST_GUILESS_MAIN builds main around a QCoreApplication, so no GUI is needed.
QTEST_GUILESS_MAIN(TestDiskFileReplace)
#include "test_diskfile_replace.moc"
