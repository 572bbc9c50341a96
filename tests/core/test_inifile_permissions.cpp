// INIFile: a written file keeps its permissions, a new one follows the
// umask, and writes go through symbolic links.

#include "platform/INIFile.h"

#include "support/IniTestBytes.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>
#endif

using namespace INIFile;

// Each slot works in files under one temporary directory that lives as long as the test object, so
// files from earlier data rows stay beside later ones.
class TestINIFilePermissions : public QObject {
    Q_OBJECT

private slots:
    void keepsPermissions_data();
    void keepsPermissions();
    void newFileFollowsUmask();
    void writesThroughSymlinks();

private:
    QTemporaryDir m_tmp;
    int m_count = 0;
    // The counter gives each call a new name (f1.ini, f2.ini, ...), so no data row or slot ever
    // reuses a file left by another.
    QString freshPath() { return m_tmp.filePath(QStringLiteral("f%1.ini").arg(++m_count)); }
};

void TestINIFilePermissions::keepsPermissions_data()
{
    // The rows differ in owner, group and other bits and in the execute bits, so a write that put
    // any fixed mode on the file would fail at least one row.
    QTest::addColumn<int>("mode");
    QTest::newRow("0600") << 0600;
    QTest::newRow("0640") << 0640;
    QTest::newRow("0604") << 0604;
    QTest::newRow("0664") << 0664;
    QTest::newRow("0755") << 0755;
}

void TestINIFilePermissions::keepsPermissions()
{
#ifdef Q_OS_UNIX
    QFETCH(int, mode);
    const QString path = freshPath();
    QVERIFY(writeFile(path, "[s]\nk=1\n"));
    // The mode is set after the file is made, so the umask plays no part in what the later checks
    // expect.
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode_t(mode)), 0);
    // writeINI and a Batch commit are checked one after the other, each against the mode set
    // above, so each must keep the permissions on its own.
    QCOMPARE(writeINI(path, "s", "k", "2").code(), 0);
    QCOMPARE(modeOf(path), mode_t(mode));
    Batch batch(path);
    batch.write("s", "j", "3");
    QCOMPARE(batch.commit().code(), 0);
    QCOMPARE(modeOf(path), mode_t(mode));
    // The new key j goes after k in s, and the LF line ends of the existing file are kept.
    QCOMPARE(readFile(path), QByteArray("[s]\nk=2\nj=3\n"));
#else
    QSKIP("POSIX permissions");
#endif
}

void TestINIFilePermissions::newFileFollowsUmask()
{
#ifdef Q_OS_UNIX
    // 027 clears group write and every bit for others: a creation mode of 0666 masked this way
    // gives 0640, which is the mode checked below.
    const mode_t old = ::umask(027);
    const QString path = freshPath();
    // The result is kept in rc and checked only after the umask is restored, because a failing
    // QCOMPARE returns at once and would leave the changed umask for later tests.
    const int rc = writeINI(path, "s", "k", "v").code();
    ::umask(old);
    QCOMPARE(rc, 0);
    QCOMPARE(modeOf(path), mode_t(0640));
#else
    QSKIP("POSIX permissions");
#endif
}

void TestINIFilePermissions::writesThroughSymlinks()
{
#ifdef Q_OS_UNIX
    // A separate directory keeps the relative link targets below apart from the files that
    // freshPath makes.
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir("real"));
    const QString target = dir.filePath("real/target.ini");
    QVERIFY(writeFile(target, "[s]\nk=1\n"));
    QCOMPARE(::chmod(QFile::encodeName(target).constData(), 0640), 0);

    // lstat does not follow the last link, so this checks the path itself rather than the file it
    // points to.
    auto isLink = [](const QString &p) {
        struct stat st {};
        return ::lstat(QFile::encodeName(p).constData(), &st) == 0 && S_ISLNK(st.st_mode);
    };
    auto link = [](const QString &to, const QString &at) {
        return ::symlink(QFile::encodeName(to).constData(), QFile::encodeName(at).constData()) == 0;
    };

    // An absolute link, a relative one and a chain of two.
    QVERIFY(link(target, dir.filePath("abs.ini")));
    // A relative target resolves from the link's own directory, here dir, so "real/target.ini"
    // reaches the same file as the absolute link.
    QVERIFY(link("real/target.ini", dir.filePath("rel.ini")));
    // chain.ini leads to rel.ini, which leads to real/target.ini: two hops.
    QVERIFY(link("rel.ini", dir.filePath("chain.ini")));

    // All three writes go through different links, so their results add up in the single target
    // file.
    QCOMPARE(writeINI(dir.filePath("abs.ini"), "s", "k", "2").code(), 0);
    QCOMPARE(writeINI(dir.filePath("rel.ini"), "s", "a", "3").code(), 0);
    Batch batch(dir.filePath("chain.ini"));
    batch.write("s", "b", "4");
    batch.write("t", "c", "5");
    QCOMPARE(batch.commit().code(), 0);

    // A write that replaced the link with a regular file would still read back correctly, so this
    // checks that each path is still a link.
    for (const char *name : {"abs.ini", "rel.ini", "chain.ini"})
        QVERIFY2(isLink(dir.filePath(name)), name);
    // Keys a and b join section s after k, and the new section t comes last, all with the LF line
    // ends the target already had.
    QCOMPARE(readFile(target), QByteArray("[s]\nk=2\na=3\nb=4\n[t]\nc=5\n"));
    QCOMPARE(modeOf(target), mode_t(0640));
    QCOMPARE(readINI(dir.filePath("chain.ini"), "t", "c"), QString("5"));
    // Only target.ini may be left in real, so no extra file stays beside the target after the
    // writes.
    QCOMPARE(entriesOf(dir.filePath("real")), QStringList{"target.ini"});

    // A link to a file not made yet: the write makes the target.
    QVERIFY(link("real/later.ini", dir.filePath("dangling.ini")));
    QCOMPARE(writeINI(dir.filePath("dangling.ini"), "s", "k", "v").code(), 0);
    QVERIFY(isLink(dir.filePath("dangling.ini")));
    // The new target file has no line end of its own, so the written lines end in CR LF.
    QCOMPARE(readFile(dir.filePath("real/later.ini")), QByteArray("[s]\r\nk=v\r\n"));

    // A loop of links is an error, and creates nothing.
    QVERIFY(link("loop2.ini", dir.filePath("loop1.ini")));
    QVERIFY(link("loop1.ini", dir.filePath("loop2.ini")));
    // The failure comes back as the errno value in code(), here ELOOP.
    QCOMPARE(writeINI(dir.filePath("loop1.ini"), "s", "k", "v").code(), ELOOP);
#else
    QSKIP("POSIX links");
#endif
}

QTEST_GUILESS_MAIN(TestINIFilePermissions)
#include "test_inifile_permissions.moc"
