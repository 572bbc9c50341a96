// Faults of the disk and the folder while saving: a disk that fills
// half-way (also under the launch command), folders that change under the
// document. Whatever happens, the file on disk is the old one or the new
// one, and a save that failed leaves the document dirty. The faults that
// need a process of their own run this executable again as a child (see
// main).

#include "document/SFile.h"
#include "platform/DiskFile.h"
#include "platform/INIFile.h"
#include "support/DocumentFields.h"
#include "support/FaultTestSaves.h"
#include "support/ScriptedDialogs.h"
#include "support/TestFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest/QtTest>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifdef Q_OS_UNIX
#include <csignal>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

using namespace FaultTest;

namespace {

// ---- the children -----------------------------------------------------------

#ifdef Q_OS_UNIX

// Saves the edited document with a switch far larger than `limit` bytes,
// which the file-size limit cuts off half-way through the write, with the
// signal as the window has it. Prints the outcome and whether a program
// started afterwards still dies of the signal, as it would anywhere else.
int sizeLimitedSave(const QString &path, const char *limit)
{
    struct rlimit rl {};
    rl.rlim_cur = rl.rlim_max = rlim_t(std::strtoul(limit, nullptr, 10));
    if (::setrlimit(RLIMIT_FSIZE, &rl) != 0)
        return 200;
    DiskFile::surviveFileSizeLimit();
    Doc big = kEdited;
    big.gameSwitch = QString(20000, u'w');
    const Outcome o = saveEdited(path, big);
    const int status = std::system("kill -s XFSZ $$");
    const bool diesOfIt = WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ;
    std::printf("%d %d %d %d\n", o.result, o.dirty ? 1 : 0, o.titles, diesOfIt ? 1 : 0);
    std::fflush(stdout);
    return 0;
}

// The edited document's save, as an ordinary user when `unprivileged`, so
// that folder permissions hold.
int childSave(const QString &path, bool unprivileged)
{
    if (unprivileged && ::geteuid() == 0
        && (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0))
        return 77;
    return printOutcome(saveEdited(path, kEdited));
}

#endif

} // namespace

class TestFaultsDisk : public QObject, private FaultSaves {
    Q_OBJECT

private:
#ifdef Q_OS_UNIX
    // What the failed save left where the file was, then the folder put
    // right for the next save.
    void checkFolderAndPutRight(const QString &fault, const QString &folder, const QString &path,
                                const QByteArray &old)
    {
        const QByteArray nativeFolder = QFile::encodeName(folder);
        if (fault == QLatin1String("read-only folder")) {
            QCOMPARE(readFile(path), old);
            QCOMPARE(entriesOf(folder), QStringList{"Racing.vhf"});
            QCOMPARE(::chmod(nativeFolder.constData(), 0755), 0);
        } else if (fault == QLatin1String("folder deleted")) {
            QVERIFY(!QFileInfo::exists(folder));
            QVERIFY(QDir().mkpath(folder));
        } else if (fault == QLatin1String("replaced by a folder")) {
            QCOMPARE(entriesOf(path), QStringList{"inside.txt"});
            QCOMPARE(entriesOf(folder), QStringList{"Racing.vhf"});
            QVERIFY(QDir(path).removeRecursively());
        } else {
            QCOMPARE(entriesOf(folder), QStringList{"Racing.vhf"});
            QVERIFY(!QFileInfo(path).isFile());
            QVERIFY(QFile::remove(path));
        }
    }
#endif

private slots:
    void initTestCase() { setDialogs(&m_dialogs); }

    void init() { startTest(); }

    void cleanup() { endTest(); }

    void writeFailsHalfWay()
    {
#ifdef Q_OS_UNIX
        const QString path = m_dir->filePath(QStringLiteral("Racing.vhf"));
        saveNamed(path, kSaved);
        const QByteArray old = readFile(path);

        // Killed by SIGXFSZ, the child would print nothing.
        QByteArray out;
        int code = -1;
        runChild({QStringLiteral("size-limit"), path, QStringLiteral("4096")}, out, code);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(code, 0);

        QCOMPARE(out, QByteArray::number(EFBIG) + " 1 0 1");
        QCOMPARE(readFile(path), old);
        QCOMPARE(entriesOf(m_dir->path()), QStringList{"Racing.vhf"});
#else
        QSKIP("RLIMIT_FSIZE is POSIX");
#endif
    }

    // The launch command's lines may go to a file under a size limit: the
    // line that does not fit is lost, the command goes on and ends with
    // its own exit code.
    void launchCommandOutlivesAFileSizeLimit()
    {
#ifdef Q_OS_UNIX
        // A message longer than the limit: the missing file's long path.
        QString missing = m_dir->path();
        while (missing.size() < 3000)
            missing += QStringLiteral("/a folder that is not there");
        missing += QStringLiteral("/Racing.vhf");
        const QString errors = m_dir->filePath(QStringLiteral("errors.txt"));
        QProcess command;
        command.start(QStringLiteral("/bin/sh"),
                      {QStringLiteral("-c"), QStringLiteral("ulimit -f 1 && exec \"$0\" --dry-run \"$1\" 2>\"$2\""),
                       QStringLiteral(VHOLT_LAUNCH_PROGRAM), missing, errors});
        QVERIFY(command.waitForFinished(kChildTimeout));

        QCOMPARE(command.exitStatus(), QProcess::NormalExit);
        QCOMPARE(command.exitCode(), 66); // no such VarnFile
        const QByteArray written = readFile(errors);
        QVERIFY2(written.startsWith("The VarnFile \"") && written.size() <= 1024,
                 written.left(80).constData());
#else
        QSKIP("RLIMIT_FSIZE is POSIX");
#endif
    }

    void saveFailsWhereTheFileWas_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("error");
        QTest::newRow("read-only folder") << "read-only folder" << EACCES;
        QTest::newRow("folder deleted") << "folder deleted" << ENOENT;
        QTest::newRow("file replaced by a folder") << "replaced by a folder" << EISDIR;
        // Reading it would wait for a writer that never comes.
        QTest::newRow("file replaced by a named pipe") << "replaced by a pipe" << EINVAL;
    }

    // The document was saved there; then the folder changed under it.
    void saveFailsWhereTheFileWas()
    {
#ifdef Q_OS_UNIX
        QFETCH(QString, fault);
        QFETCH(int, error);
        const QString folder = m_dir->filePath(QStringLiteral("My VarnFiles"));
        const QString path = folder + QStringLiteral("/Racing.vhf");
        const QByteArray nativeFolder = QFile::encodeName(folder);
        const QByteArray nativePath = QFile::encodeName(path);
        QVERIFY(QDir().mkpath(folder));
        saveNamed(path, kSaved);
        const QByteArray old = readFile(path);
        store(kEdited);
        SFile::setFileFlag(SFile::True, m_window);
        m_window.titles.clear();

        bool inChild = false;
        bool unprivileged = false;
        if (fault == QLatin1String("read-only folder")) {
            // Root ignores the folder's permissions; an ordinary user, who
            // owns both and may write the file itself, does not.
            if (::geteuid() == 0) {
                inChild = unprivileged = true;
                QCOMPARE(::chmod(QFile::encodeName(m_dir->path()).constData(), 0755), 0);
                QCOMPARE(::chown(nativeFolder.constData(), kNobody, kNobody), 0);
                QCOMPARE(::chown(nativePath.constData(), kNobody, kNobody), 0);
            }
            QCOMPARE(::chmod(nativeFolder.constData(), 0555), 0);
        } else if (fault == QLatin1String("folder deleted")) {
            QVERIFY(QDir(folder).removeRecursively());
        } else if (fault == QLatin1String("replaced by a folder")) {
            QVERIFY(QFile::remove(path));
            QVERIFY(QDir().mkpath(path));
            QFile inside(path + QStringLiteral("/inside.txt"));
            QVERIFY(inside.open(QIODevice::WriteOnly));
            inside.write("x");
        } else {
            // A hang here would take the test with it: the save runs apart.
            inChild = true;
            QVERIFY(QFile::remove(path));
            QCOMPARE(::mkfifo(nativePath.constData(), 0644), 0);
        }

        Outcome o;
        if (inChild) {
            int code = -1;
            childOutcome({unprivileged ? QStringLiteral("unprivileged-save") : QStringLiteral("save"),
                          path},
                         o, code);
            if (QTest::currentTestFailed())
                return;
            if (code == 77)
                QSKIP("root cannot drop its privileges here, and root ignores folder permissions");
            QCOMPARE(code, 0);
        } else {
            o.result = SFile::saveFile(m_window, path).code();
            o.dirty = SFile::getFileFlag();
            o.titles = int(m_window.titles.size());
        }

        // The outcome of the process that saved, the child's where there
        // was one.
        QCOMPARE(o.result, error);
        QVERIFY(o.dirty);
        QCOMPARE(o.titles, 0);
        checkFolderAndPutRight(fault, folder, path, old);
        if (QTest::currentTestFailed())
            return;

        // Once the folder is put right, the document kept in memory saves.
        QCOMPARE(SFile::saveFile(m_window, path).code(), 0);
        QVERIFY(!SFile::getFileFlag());
        verifyOpens(path, kEdited);
#else
        QSKIP("POSIX permissions and pipes");
#endif
    }
};

int main(int argc, char *argv[])
{
    if (argc >= 3 && std::strcmp(argv[1], kChildArgument) == 0) {
        const QString mode = QString::fromLocal8Bit(argv[2]);
        const QString path = argc >= 4 ? QFile::decodeName(argv[3]) : QString();
#ifdef Q_OS_UNIX
        if (mode == QLatin1String("size-limit") && argc == 5)
            return sizeLimitedSave(path, argv[4]);
        if (mode == QLatin1String("save") && argc == 4)
            return childSave(path, false);
        if (mode == QLatin1String("unprivileged-save") && argc == 4)
            return childSave(path, true);
#endif
        return 199;
    }
    QCoreApplication app(argc, argv);
    TestFaultsDisk test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_faults_disk.moc"
