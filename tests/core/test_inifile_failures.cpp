// INIFile: writes that fail say why and leave the file, its mode and its
// folder as they were; hostile files read as defaults.

#include "platform/INIFile.h"

#include "platform/DiskFile.h"
#include "support/HostileFiles.h"
#include "support/IniTestBytes.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QDirIterator>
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

class TestINIFileFailures : public QObject {
    Q_OBJECT

private slots:
    void failsAndLeavesEverythingAsItWas_data();
    void failsAndLeavesEverythingAsItWas();
    void hostileFilesReadAsDefaults_data();
    void hostileFilesReadAsDefaults();
};

#ifdef Q_OS_UNIX
namespace {

// Every file and folder below `root`, with its kind, so that a failed write
// shows nothing made, moved or left behind.
QStringList treeOf(const QString &root)
{
    QStringList out;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString entry = it.next();
        out << QDir(root).relativeFilePath(entry) + (QFileInfo(entry).isDir() ? "/" : "");
    }
    out.sort();
    return out;
}

} // namespace
#endif

void TestINIFileFailures::failsAndLeavesEverythingAsItWas_data()
{
    QTest::addColumn<QString>("file");     // below a fresh folder; "<none>" is no path at all
    QTest::addColumn<QByteArray>("before"); // what the file holds; null for no file
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("newFile"); // a file to make in the same place, "" for none
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("reads"); // s/k as read, "d" the default

    const QByteArray none;
    QTest::newRow("read-only file")
        << "ro.ini" << B("[s]\r\nk=1\r\n; keep \xff\r\n") << "read-only file" << "" << EACCES << "1";
    QTest::newRow("missing folder") << "no-such-folder/sub/x.ini" << none << "" << "" << ENOENT << "d";
    QTest::newRow("no path") << "<none>" << none << "" << "" << ENOENT << "d";
    QTest::newRow("empty path") << "<empty>" << none << "" << "" << ENOENT << "d";
    QTest::newRow("a folder") << "folder.ini" << none << "folder" << "" << EISDIR << "d";
    QTest::newRow("below a file") << "file/x.ini" << none << "file above" << "" << ENOTDIR << "d";
    // Root writes into read-only folders and reads unreadable files: those
    // two run as another user when the tests run as root.
    QTest::newRow("read-only folder")
        << "x.ini" << B("[s]\nk=1\n") << "read-only folder" << "new.ini" << EACCES << "1";
    // A file that cannot be read is never replaced by one made from nothing.
    QTest::newRow("unreadable file") << "secret.ini" << B("[s]\nk=1\n") << "unreadable" << "" << EACCES << "d";
    // With a file-size limit below the new file's size and SIGXFSZ ignored.
    QTest::newRow("file-size limit") << "limited.ini" << B("[s]\r\nk=C:\\g.exe\r\nSwitch=-w\r\n; \xff\0 end\r\n")
                                     << "file-size limit" << "limited.ini.new" << EFBIG << "C:\\g.exe";
}

// A write that fails says why, and leaves the file, its mode and its folder
// as they were: alone, through a batch, and for a new file in the same place.
// In a child, which drops root's privileges where permissions are tested
// and takes the file-size limit with it.
void TestINIFileFailures::failsAndLeavesEverythingAsItWas()
{
#ifdef Q_OS_UNIX
    QFETCH(QString, file);
    QFETCH(QByteArray, before);
    QFETCH(QString, fault);
    QFETCH(QString, newFile);
    QFETCH(int, error);
    QFETCH(QString, reads);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = file == QLatin1String("<none>")    ? QString()
                         : file == QLatin1String("<empty>") ? QStringLiteral("")
                                                            : dir.filePath(file);
    if (!before.isNull())
        QVERIFY(writeFile(path, before));
    if (fault == QLatin1String("folder"))
        QVERIFY(QDir(dir.path()).mkdir(file));
    if (fault == QLatin1String("file above"))
        QVERIFY(writeFile(dir.filePath("file"), "x"));
    const bool asNobody = fault == QLatin1String("read-only folder") || fault == QLatin1String("unreadable");
    if (asNobody && ::geteuid() == 0)
        QVERIFY(HostileFiles::giveTo(dir.path(), HostileFiles::Nobody));
    const QByteArray folderName = QFile::encodeName(dir.path());
    const QByteArray fileName = QFile::encodeName(path);
    if (fault == QLatin1String("read-only file"))
        QCOMPARE(::chmod(fileName.constData(), 0444), 0);
    if (fault == QLatin1String("unreadable"))
        QCOMPARE(::chmod(fileName.constData(), 0200), 0);
    if (fault == QLatin1String("read-only folder"))
        QCOMPARE(::chmod(folderName.constData(), 0555), 0);
    const mode_t mode = before.isNull() ? 0 : modeOf(path);
    const QStringList tree = treeOf(dir.path());
    const QString big(20000, u'v');
    const QString value = fault == QLatin1String("file-size limit") ? big : QStringLiteral("2");

    const HostileFiles::ChildResult r = HostileFiles::inChild(
        [&]() -> QByteArray {
            if (fault == QLatin1String("file-size limit")) {
                struct rlimit rl {};
                rl.rlim_cur = rl.rlim_max = 4096;
                if (::setrlimit(RLIMIT_FSIZE, &rl) != 0)
                    return "no limit";
                std::signal(SIGXFSZ, SIG_IGN);
            }
            QByteArray out = readINI(path, "s", "k", "d").toUtf8();
            out += ' ' + QByteArray::number(writeINI(path, "s", "k", value).code());
            out += ' ' + QByteArray::number(writeINI(path, "t", "new", value).code());
            Batch batch(path);
            batch.write("s", "k", value);
            batch.write("t", "new", value);
            out += ' ' + QByteArray::number(batch.commit().code());
            if (!newFile.isEmpty())
                out += ' ' + QByteArray::number(writeINI(dir.filePath(newFile), "s", "k", value).code());
            return out;
        },
        asNobody);
    const mode_t modeAfter = before.isNull() ? 0 : modeOf(path);
    QCOMPARE(::chmod(folderName.constData(), 0700), 0);
    if (!before.isNull())
        QCOMPARE(::chmod(fileName.constData(), 0600), 0);
    if (r.status == HostileFiles::ChildResult::CannotDrop)
        QSKIP("root cannot drop its privileges here");
    QVERIFY2(r.status == HostileFiles::ChildResult::Done, HostileFiles::describe(r).constData());

    QByteArray expected = reads.toUtf8();
    for (int i = 0; i < (newFile.isEmpty() ? 3 : 4); ++i)
        expected += ' ' + QByteArray::number(error);
    QCOMPARE(r.out, expected);
    QCOMPARE(modeAfter, mode);
    QCOMPARE(treeOf(dir.path()), tree);
    if (!before.isNull())
        QCOMPARE(readFile(path), before);
    if (fault == QLatin1String("file above"))
        QCOMPARE(readFile(dir.filePath("file")), QByteArray("x"));
#else
    QSKIP("POSIX permissions");
#endif
}

void TestINIFileFailures::hostileFilesReadAsDefaults_data()
{
    QTest::addColumn<QString>("kind");
#ifdef Q_OS_UNIX
    for (const QString &kind : HostileFiles::kinds())
        QTest::newRow(qPrintable(kind)) << kind;
#endif
}

// A settings file (or any INI file) that is a pipe, a device, a folder, or
// too large or endless to read: reads give their defaults at once, writes
// fail with the read's error and replace nothing. In a child, so that a
// read that blocks or aborts fails the test instead of stopping it.
void TestINIFileFailures::hostileFilesReadAsDefaults()
{
#ifdef Q_OS_UNIX
    QFETCH(QString, kind);
    QTemporaryDir dir;
    const QString path = dir.filePath("VHolt.ini");
    HostileFiles::Maker maker;
    QString why;
    QVERIFY2(maker.make(kind, path, DiskFile::MaxFileSize, why), qPrintable(why));
    struct stat before {};
    QCOMPARE(::lstat(QFile::encodeName(path).constData(), &before), 0);

    const HostileFiles::ChildResult r = HostileFiles::inChild([&]() -> QByteArray {
        const QString value = readINI(path, "General", "Path", "PATH_NAME");
        return value.toUtf8() + ' ' + QByteArray::number(writeINI(path, "General", "Path", "/opt/v").code());
    });
    QVERIFY2(r.status == HostileFiles::ChildResult::Done, HostileFiles::describe(r).constData());
    QCOMPARE(r.out, "PATH_NAME " + QByteArray::number(HostileFiles::readError(kind)));
    struct stat after {};
    QCOMPARE(::lstat(QFile::encodeName(path).constData(), &after), 0);
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(entriesOf(dir.path()), QStringList{"VHolt.ini"});
#else
    QSKIP("POSIX special files");
#endif
}

QTEST_GUILESS_MAIN(TestINIFileFailures)
#include "test_inifile_failures.moc"
