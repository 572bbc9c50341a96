// INIFile: a batch of writes lands as the same writes one by one would,
// as one replace, and not at all when it cannot.

#include "platform/INIFile.h"

#include "support/IniTestBytes.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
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

class TestINIFileBatch : public QObject {
    Q_OBJECT

private slots:
    void batchMatchesSequentialWrites_data();
    void batchMatchesSequentialWrites();
    void batchWithoutChangeLeavesFileAlone();
    void batchFailureLeavesFileIntact();

private:
    // One folder serves every row, and the counter is never reset, so each call gives a new name
    // (f1.ini, f2.ini, and so on) that no earlier row used.
    QTemporaryDir m_tmp;
    int m_count = 0;
    QString freshPath() { return m_tmp.filePath(QStringLiteral("f%1.ini").arg(++m_count)); }
};

void TestINIFileBatch::batchMatchesSequentialWrites_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QStringList>("writes");

    // Flat triples of section, key and value, with values that carry a backslash path, surrounding
    // spaces, a space in a path, quotes and a CRLF.
    const QStringList save = {"General", "VHF.Version", "1.0",
                              "General", "LaunchGameFirst", "-1",
                              "General", "TrainerLaunchesGame", "0",
                              "Game", "Path", "C:\\Games\\g.exe",
                              "Game", "Switch", "  -w ",
                              "Trainer", "Path", "/home/u/t r.exe",
                              "Trainer", "Switch", "\"x\"\r\n"};
    QTest::newRow("save into no file") << QByteArray() << save;
    QTest::newRow("save into F1") << F1 << save;
    QTest::newRow("save into LF file") << withLineEnd(F1, "\n") << save;
    QTest::newRow("save into CR file") << withLineEnd(F1, "\r") << save;
    QTest::newRow("save into UTF-16LE") << u16("[Game]\r\nPath=x\r\n") << save;
    QTest::newRow("save into BOM file") << B("\xEF\xBB\xBF[Trainer]\nSwitch=\n\n") << save;
    // The key goes 1, 2, then back to 1, so the batch must give the same bytes as three single
    // writes.
    QTest::newRow("same key twice") << F1 << QStringList{"s", "k", "1", "s", "k", "2", "s", "k", "1"};
    QTest::newRow("write then restore") << F1 << QStringList{"section1", "name1", "x", "section1", "name1", "val1"};
    // A NUL and 0xFF byte come before the first section, and the key is tab-indented with spaces
    // around the '='.
    QTest::newRow("odd bytes") << B("\0\xff\r\n[Game]\r\n\tPath = a \r\n\r\n")
                               << QStringList{"Game", "Path", "b", "Game", "New", "c", "X", "y", "z"};
}

void TestINIFileBatch::batchMatchesSequentialWrites()
{
    QFETCH(QByteArray, before);
    QFETCH(QStringList, writes);

    const QString one = freshPath(), all = freshPath();
    // With empty bytes, neither file is made, so both rows start from a missing file.
    if (!before.isEmpty()) {
        QVERIFY(writeFile(one, before));
        QVERIFY(writeFile(all, before));
    }
    Batch batch(all);
    // Steps three at a time through the flat list: each section/key/value triple goes to `one` at
    // once through writeINI and is queued on the batch for `all`, so the two files see the same
    // writes in the same order.
    for (qsizetype i = 0; i < writes.size(); i += 3) {
        QCOMPARE(writeINI(one, writes[i], writes[i + 1], writes[i + 2]).code(), 0);
        batch.write(writes[i], writes[i + 1], writes[i + 2]);
    }
    // Every queued write lands in one commit, and the result must match the one-by-one file byte
    // for byte.
    QCOMPARE(batch.commit().code(), 0);
    QCOMPARE(readFile(all), readFile(one));
    // Committing again changes nothing.
    QCOMPARE(batch.commit().code(), 0);
    QCOMPARE(readFile(all), readFile(one));
}

void TestINIFileBatch::batchWithoutChangeLeavesFileAlone()
{
    // An empty batch on a missing file makes no file.
    const QString missing = freshPath();
    // A temporary batch with nothing queued commits and reports 0.
    QCOMPARE(Batch(missing).commit().code(), 0);
    QVERIFY(!QFile::exists(missing));

    // A batch with values on a missing file makes it, like writeINI.
    Batch make(missing);
    make.write("s", "k", "");
    QCOMPARE(make.commit().code(), 0);
    QCOMPARE(readFile(missing), QByteArray("[s]\r\nk=\r\n"));
}

void TestINIFileBatch::batchFailureLeavesFileIntact()
{
#ifdef Q_OS_UNIX
    QTemporaryDir dir;
    const QString path = dir.filePath("doc.vhf");
    const QByteArray before = B("[General]\r\nVHF.Version=1.0\r\n[Game]\r\nPath=old\r\n");
    QVERIFY(writeFile(path, before));
    // Mode 0444 makes the file read-only, so the commit below fails with EACCES.
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0444), 0);
    Batch batch(path);
    batch.write("Game", "Path", "new");
    batch.write("Trainer", "Path", "new");
    QCOMPARE(batch.commit().code(), EACCES);
    QCOMPARE(readFile(path), before);
    // Only the original file remains in the folder, so the failed commit leaves no extra file
    // behind.
    QCOMPARE(entriesOf(dir.path()), QStringList{"doc.vhf"});

    // Once writable, the same batch goes through as one replace.
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0644), 0);
    // The failed commit above kept its two queued writes, so the same batch object succeeds here
    // once the mode allows it.
    QCOMPARE(batch.commit().code(), 0);
    // Game/Path is changed in place, and the missing Trainer section is added at the end with the
    // file's CRLF line ends.
    QCOMPARE(readFile(path),
             B("[General]\r\nVHF.Version=1.0\r\n[Game]\r\nPath=new\r\n[Trainer]\r\nPath=new\r\n"));
#else
    QSKIP("POSIX permissions");
#endif
}

QTEST_GUILESS_MAIN(TestINIFileBatch)
#include "test_inifile_batch.moc"
