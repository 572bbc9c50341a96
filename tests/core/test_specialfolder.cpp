/*
 * Table-driven tests of the SpecialFolder functions: folder lookup by CSIDL number against a fake
 * HOME and XDG_CONFIG_HOME, file and folder existence checks over plain files, folders and
 * symbolic links, and single-level folder creation with its errno results. Each test builds its
 * fixtures inside a fresh QTemporaryDir, so no row sees another row's files. createsOneFolderLevel
 * runs createFolder in a child process through HostileFiles::inChild and reads its code and reason
 * back as text. When run as root, it first hands the temporary folder to another user so that the
 * permission row can fail.
 */
#include "platform/SpecialFolder.h"

#include "support/HostileFiles.h"
#include "support/TestFiles.h"

#include <QtTest>

#include <cerrno>
#include <unistd.h>

using namespace SpecialFolder;

namespace {

// Points HOME and XDG_CONFIG_HOME somewhere for one test and puts the
// test environment's values back afterwards.
class EnvironmentGuard
{
public:
    // Values are captured at construction, so the guard must exist before the test changes either
    // variable. m_hadConfig is kept apart from m_config because qgetenv gives an empty array both
    // for an unset variable and for an empty one.
    EnvironmentGuard()
        : m_home(qgetenv("HOME")), m_config(qgetenv("XDG_CONFIG_HOME")),
          m_hadConfig(qEnvironmentVariableIsSet("XDG_CONFIG_HOME"))
    {
    }
    ~EnvironmentGuard()
    {
        qputenv("HOME", m_home);
        // A variable that was unset is unset again rather than set to an empty value.
        if (m_hadConfig)
            qputenv("XDG_CONFIG_HOME", m_config);
        else
            qunsetenv("XDG_CONFIG_HOME");
    }

private:
    QByteArray m_home;
    QByteArray m_config;
    bool m_hadConfig;
};

} // namespace

class TestSpecialFolder : public QObject
{
    Q_OBJECT

private slots:
    void findsSpecialFolders_data();
    void findsSpecialFolders();
    void tellsFilesFromFolders_data();
    void tellsFilesFromFolders();
    void createsOneFolderLevel_data();
    void createsOneFolderLevel();
};

void TestSpecialFolder::findsSpecialFolders_data()
{
    QTest::addColumn<int>("csidl");
    QTest::addColumn<QString>("configHome"); // "" leaves XDG_CONFIG_HOME unset
    QTest::addColumn<QByteArray>("userDirs"); // user-dirs.dirs in the config folder
    QTest::addColumn<QString>("expected");    // $T is the temporary folder

    // Row names label the CSIDL numbers. The first two rows show that a trailing separator on
    // XDG_CONFIG_HOME is dropped from the result.
    QTest::newRow("app data from XDG_CONFIG_HOME") << 26 << "$T/cfg" << QByteArray() << "$T/cfg";
    QTest::newRow("app data without trailing separator")
        << 26 << "$T/cfg/" << QByteArray() << "$T/cfg";
    // With XDG_CONFIG_HOME unset, app data falls back to HOME/.config.
    QTest::newRow("app data under home") << 26 << "" << QByteArray() << "$T/home/.config";
    QTest::newRow("documents under home") << 5 << "" << QByteArray() << "$T/home/Documents";
    // $HOME in user-dirs.dirs is expanded against the fake HOME and the trailing slash is dropped,
    // so "$HOME/Papers/" gives "$T/home/Papers".
    QTest::newRow("documents from xdg-user-dirs")
        << 5 << "$T/cfg" << QByteArray("XDG_DOCUMENTS_DIR=\"$HOME/Papers/\"\n")
        << "$T/home/Papers";
    // Unoffered folders, a flag bit on an offered number and a negative number all expect the
    // empty string.
    QTest::newRow("desktop is not offered") << 0 << "$T/cfg" << QByteArray() << "";
    QTest::newRow("windows folder") << 36 << "$T/cfg" << QByteArray() << "";
    // 0x8000 | 26 is 32794. It expects nothing even though its low bits match the app data rows.
    QTest::newRow("app data with create flag") << (0x8000 | 26) << "$T/cfg" << QByteArray() << "";
    QTest::newRow("negative") << -1 << "$T/cfg" << QByteArray() << "";
}

void TestSpecialFolder::findsSpecialFolders()
{
    QFETCH(int, csidl);
    QFETCH(QString, configHome);
    QFETCH(QByteArray, userDirs);
    QFETCH(QString, expected);

    QTemporaryDir temp;
    QVERIFY(temp.isValid());
    const QString root = temp.path();
    // home/.config is made so the fallback rows name a folder that exists. cfg is made for every
    // row.
    QVERIFY(QDir(root).mkpath("home/.config"));
    QVERIFY(QDir(root).mkpath("cfg"));
    // Declared after temp, so it is destroyed first and the environment is restored before the
    // folder goes.
    EnvironmentGuard guard;
    qputenv("HOME", QFile::encodeName(root + "/home"));
    if (configHome.isEmpty())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(QString(configHome).replace("$T", root)));
    // user-dirs.dirs lands in the configHome folder, so a row carrying userDirs must also set
    // configHome.
    if (!userDirs.isEmpty())
        QVERIFY(writeFile(QString(configHome).replace("$T", root) + "/user-dirs.dirs", userDirs));

    // replace changes the fetched copy in place. An empty expectation stays empty.
    QCOMPARE(getSpecialFolder(csidl), expected.replace("$T", root));
}

void TestSpecialFolder::tellsFilesFromFolders_data()
{
    QTest::addColumn<QString>("name"); // below the temporary folder; "" is the empty path
    QTest::addColumn<bool>("isFile");
    QTest::addColumn<bool>("isFolder");

    QTest::newRow("empty path") << "" << false << false;
    QTest::newRow("file") << "file" << true << false;
    QTest::newRow("folder") << "folder" << false << true;
    // A trailing separator keeps a folder a folder, but turns a file into neither, as POSIX path
    // resolution does.
    QTest::newRow("folder with trailing separator") << "folder/" << false << true;
    QTest::newRow("file with trailing separator") << "file/" << false << false;
    QTest::newRow("missing") << "missing" << false << false;
    // Links are followed: each link takes its target's kind, and the dangling link is neither.
    QTest::newRow("link to file") << "link-to-file" << true << false;
    QTest::newRow("link to folder") << "link-to-folder" << false << true;
    QTest::newRow("dangling link") << "dangling" << false << false;
    QTest::newRow("inside a missing folder") << "missing/file" << false << false;
}

void TestSpecialFolder::tellsFilesFromFolders()
{
    QFETCH(QString, name);
    QFETCH(bool, isFile);
    QFETCH(bool, isFolder);

    QTemporaryDir temp;
    QVERIFY(temp.isValid());
    const QString root = temp.path();
    QVERIFY(writeFile(root + "/file", "x"));
    QVERIFY(QDir(root).mkdir("folder"));
    QVERIFY(QFile::link(root + "/file", root + "/link-to-file"));
    QVERIFY(QFile::link(root + "/folder", root + "/link-to-folder"));
    // The dangling link points at "missing", which no row creates.
    QVERIFY(QFile::link(root + "/missing", root + "/dangling"));

    // An empty name becomes a null QString, not root + "/", so the empty-path row passes no path
    // at all.
    const QString path = name.isEmpty() ? QString() : root + "/" + name;
    QCOMPARE(fileExists(path), isFile);
    QCOMPARE(folderExists(path), isFolder);
}

void TestSpecialFolder::createsOneFolderLevel_data()
{
    QTest::addColumn<QString>("name"); // below the temporary folder; "" is the empty path
    QTest::addColumn<int>("expected");

    QTest::newRow("one level") << "new" << 0;
    QTest::newRow("parent missing") << "missing/new" << ENOENT;
    QTest::newRow("already there") << "folder" << EEXIST;
    QTest::newRow("a file is there") << "file" << EEXIST;
    QTest::newRow("below a file") << "file/new" << ENOTDIR;
    QTest::newRow("empty path") << "" << ENOENT;
    // The embedded NUL must give EINVAL rather than a folder named "new" cut off at the NUL. The
    // failure checks below look for that folder.
    QTest::newRow("path with NUL") << QString("new") + QChar(0) + "x" << EINVAL;
    // locked is left with read and search bits only.
    QTest::newRow("read-only parent") << "locked/new" << EACCES;
}

void TestSpecialFolder::createsOneFolderLevel()
{
    QFETCH(QString, name);
    QFETCH(int, expected);

    QTemporaryDir temp;
    QVERIFY(temp.isValid());
    const QString root = temp.path();
    QVERIFY(writeFile(root + "/file", "x"));
    QVERIFY(QDir(root).mkdir("folder"));
    QVERIFY(QDir(root).mkdir("locked"));
    // Permissions do not bind root: where they are tested, the folder is
    // made by its owner, another user, in a child.
    const bool asOwner = expected == EACCES && ::geteuid() == 0;
    if (asOwner)
        QVERIFY(HostileFiles::giveTo(root, HostileFiles::Nobody));
    // Set after the ownership change. The owner keeps read and search but loses write.
    QVERIFY(QFile::setPermissions(root + "/locked", QFile::ReadOwner | QFile::ExeOwner));

    const QString path = name.isEmpty() ? QString() : root + "/" + name;
    const HostileFiles::ChildResult child = HostileFiles::inChild(
        [&]() -> QByteArray {
            const Result<void> made = createFolder(path);
            // The child reports "code reason", with an empty reason on success. The parsing below
            // splits at the first space only, so the reason may contain spaces.
            return QByteArray::number(made.code()) + ' ' + (made.ok() ? QByteArray() : made.failure().reason.toUtf8());
        },
        asOwner);
    // Write permission comes back before any check that can return early, so the temporary folder
    // can still be removed.
    QFile::setPermissions(root + "/locked", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // A root run that cannot become another user skips rather than fails.
    if (child.status == HostileFiles::ChildResult::CannotDrop)
        QSKIP("root cannot drop its privileges here");
    QVERIFY2(child.status == HostileFiles::ChildResult::Done, HostileFiles::describe(child).constData());
    const qsizetype space = child.out.indexOf(' ');
    const int result = child.out.left(space).toInt();
    const QString error = QString::fromUtf8(child.out.mid(space + 1));

    QCOMPARE(result, expected);
    if (expected == 0) {
        QVERIFY(folderExists(path));
        QVERIFY(error.isEmpty());
    } else {
        // The reason must be the standard library's message for that errno, in the local 8-bit
        // encoding.
        QCOMPARE(error, QString::fromLocal8Bit(std::generic_category().message(expected)));
        // Neither "new" nor "missing" may appear after a failure: no parents were made and no
        // truncated name was created.
        QVERIFY(!QFileInfo::exists(root + "/new"));
        QVERIFY(!QFileInfo::exists(root + "/missing"));
    }
}

QTEST_GUILESS_MAIN(TestSpecialFolder)
#include "test_specialfolder.moc"
