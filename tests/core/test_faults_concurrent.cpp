// Saves that others cut into: a process killed in the middle of its
// saves, another program editing the same VarnFile, a file swapped between
// a save's read and its rename. Whatever happens, the file on disk is the
// old one or the new one, and a save that failed leaves the document
// dirty. The faults that need a process of their own run this executable
// again as a child (see main).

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

// The document of save number n in the kill loop: every field tells n, so a
// file that mixed two saves shows.
Doc roundDoc(qint64 n)
{
    const QString s = QString::number(n);
    return {n % 2 == 0, n % 3 == 0, "/games/round " + s + "/game.exe", "-round " + s,
            "/trainers/" + s + "/trainer.exe", "--n=" + s + " \"quoted\""};
}

// n when the document is exactly roundDoc(n), else -1.
qint64 roundOf(const Doc &d)
{
    bool ok = false;
    const qint64 n = d.gameSwitch.mid(7).toLongLong(&ok);
    return ok && roundDoc(n) == d ? n : -1;
}

// ---- the children -----------------------------------------------------------

#ifdef Q_OS_UNIX

// Saves round after round until it is killed, telling each finished save.
int saveLoop(const QString &path, const char *first)
{
    TitleRecorder window;
    SFile::setFileName(path);
    for (qint64 n = std::strtoll(first, nullptr, 10);; ++n) {
        store(roundDoc(n));
        SFile::setFileFlag(SFile::True, window);
        window.titles.clear();
        const int result = SFile::saveFile(window, path).code();
        if (result != 0) {
            std::printf("error %d\n", result);
            std::fflush(stdout);
            return 1;
        }
        std::printf("%lld\n", n);
        std::fflush(stdout);
    }
}

#endif

// Another program that knows the format and keeps its own counters in the
// VarnFile: it rewrites the whole file in its own layout, in place.
QByteArray otherProgramsLayout(const Doc &d, int tag)
{
    const QByteArray t = QByteArray::number(tag);
    const auto text = [](bool b) { return QByteArray(b ? "true" : "false"); };
    return "; Race Tracker keeps its counters here\n"
           "[Game]\n"
           "Path=" + d.gamePath.toUtf8() + "\n"
           "PlayTime=" + QByteArray::number(tag * 90) + "\n"
           "Switch=" + d.gameSwitch.toUtf8() + "\n"
           "LaunchGameFirst=" + text(d.launchGameFirst) + "\n"
           "\n"
           "[Tracker]\n"
           "Runs=" + t + "\n"
           "LastSeen=2024-06-0" + t + "\n"
           "\n"
           "[General]\n"
           "VHF.Version=1.0\n"
           "[Trainer]\n"
           "Path=" + d.trainerPath.toUtf8() + "\n"
           "TrainerLaunchesGame=" + text(d.trainerLaunchesGame) + "\n"
           "Hotkeys=F1,F2\n"
           "Switch=" + d.trainerSwitch.toUtf8() + "\n";
}

int otherProgramRewrites(const QString &path, const char *tag)
{
    const auto read = [&path](const char *section, const char *key) {
        return INIFile::readINI(path, QLatin1String(section), QLatin1String(key));
    };
    const Doc d{read("Trainer", "TrainerLaunchesGame") == QLatin1String("true"),
                read("Game", "LaunchGameFirst") == QLatin1String("true"),
                read("Game", "Path"),
                read("Game", "Switch"),
                read("Trainer", "Path"),
                read("Trainer", "Switch")};
    QFile file(path);
    const QByteArray bytes = otherProgramsLayout(d, std::atoi(tag));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        return 1;
    return 0;
}

} // namespace

class TestFaultsConcurrent : public QObject, private FaultSaves {
    Q_OBJECT

private:
    // Beside the VarnFile holding save n, at most the next save's whole
    // file under its temporary name, counted in `killedBeforeRename`.
    void checkLeftBehind(qint64 n, const QRegularExpression &temporary, int &killedBeforeRename)
    {
        QStringList others = entriesOf(m_dir->path());
        QVERIFY(others.removeOne(QStringLiteral("Racing.vhf")));
        QVERIFY2(others.size() <= 1, qPrintable(others.join(u' ')));
        if (!others.isEmpty()) {
            QVERIFY2(temporary.match(others[0]).hasMatch(), qPrintable(others[0]));
            SFile::resetFile();
            QCOMPARE(int(SFile::openFile(m_dir->filePath(others[0])).result), int(SFile::OpenResult::Ok));
            QCOMPARE(roundOf(currentFields()), n + 1);
            ++killedBeforeRename;
        }
    }

private slots:
    void initTestCase() { setDialogs(&m_dialogs); }

    void init() { startTest(); }

    void cleanup() { endTest(); }

    // SIGKILL at random moments of a child that saves in a loop: the file
    // always opens, with every value from one and the same save, the last
    // one the child finished or the one it was making; and no temporary
    // file stays behind.
    void killedWhileSaving()
    {
#ifdef Q_OS_UNIX
        const QString path = m_dir->filePath(QStringLiteral("Racing.vhf"));
        {
            QFile notes(path);
            QVERIFY(notes.open(QIODevice::WriteOnly));
            notes.write("[Notes]\r\nKeep=yes\r\n");
        }
        saveNamed(path, roundDoc(0));
        QRandomGenerator random(kSeed);
        qint64 last = 0;
        int finishedMidway = 0;
        int killedBeforeRename = 0;
        const QRegularExpression temporary(QStringLiteral("^\\.vholt-[0-9a-z]+\\.tmp$"));

        for (int round = 0; round < kKillRounds; ++round) {
            QProcess child;
            child.start(QCoreApplication::applicationFilePath(),
                        {QLatin1String(kChildArgument), QStringLiteral("save-loop"), path,
                         QString::number(last + 1)});
            QVERIFY(child.waitForStarted(kChildTimeout));
            // Half the rounds kill at any moment from the start, half while
            // the saves are well under way.
            if (random.bounded(2) == 0) {
                QThread::usleep(random.bounded(200000));
            } else {
                QVERIFY(child.waitForReadyRead(kChildTimeout));
                QThread::usleep(random.bounded(30000));
            }
            child.kill();
            QVERIFY(child.waitForFinished(kChildTimeout));

            qint64 reported = last;
            const QByteArray out = child.readAllStandardOutput();
            QVERIFY2(!out.contains("error"), out.constData());
            for (const QByteArray &line : out.split('\n'))
                if (!line.isEmpty())
                    reported = line.toLongLong();

            SFile::resetFile();
            QCOMPARE(int(SFile::openFile(path).result), int(SFile::OpenResult::Ok));
            const qint64 n = roundOf(currentFields());
            QVERIFY2(n == reported || n == reported + 1,
                     qPrintable(QStringLiteral("round %1: the child finished save %2, the file "
                                               "holds %3 (-1: mixed)")
                                    .arg(round)
                                    .arg(reported)
                                    .arg(n)));
            if (n != reported)
                ++finishedMidway;
            QCOMPARE(INIFile::readINI(path, QStringLiteral("Notes"), QStringLiteral("Keep")),
                     QStringLiteral("yes"));
            // The new file has no name while it is written. Once whole, it
            // takes a temporary name and at once the VarnFile's by a rename
            // (a link cannot replace a name): a kill between the two leaves
            // that one whole file, the save that was being made. Never more,
            // never a partial one.
            checkLeftBehind(n, temporary, killedBeforeRename);
            if (QTest::currentTestFailed())
                return;
            // The next save removes it: nothing stays behind.
            saveNamed(path, roundDoc(n + 1));
            QCOMPARE(entriesOf(m_dir->path()), QStringList{"Racing.vhf"});
            last = n + 1;
        }
        qInfo("%d of %d kills fell between a save's rename and its report, %d between its "
              "temporary name and its rename",
              finishedMidway, kKillRounds, killedBeforeRename);

        // After all the kills, the next save and open work.
        saveNamed(path, roundDoc(last + 1));
        verifyOpens(path, roundDoc(last + 1));
        QCOMPARE(entriesOf(m_dir->path()), QStringList{"Racing.vhf"});
        QCOMPARE(INIFile::readINI(path, QStringLiteral("Notes"), QStringLiteral("Keep")),
                 QStringLiteral("yes"));
#else
        QSKIP("SIGKILL is POSIX");
#endif
    }

    // Another program rewrites the VarnFile in its own layout between the
    // user's saves; each save changes only the document's values.
    void otherProgramRewritesBetweenSaves()
    {
        const QString path = m_dir->filePath(QStringLiteral("Racing.vhf"));
        saveNamed(path, kSaved);

        const Doc second{true, false, "/games/Racing 2/racing.exe", "-windowed -fps 60",
                         "/trainers/Racing 2/trainer.exe", "--attach racing.exe"};
        const Doc third{false, true, "/games/Racing 3/racing.exe", "",
                        "/trainers/Racing 3/trainer.exe", "-x"};
        int tag = 1;
        for (const Doc &next : {second, third}) {
            QByteArray out;
            int code = -1;
            runChild({QStringLiteral("rewrite"), path, QString::number(tag)}, out, code);
            if (QTest::currentTestFailed())
                return;
            QCOMPARE(code, 0);

            saveNamed(path, next);

            QCOMPARE(readFile(path), otherProgramsLayout(next, tag));
            verifyOpens(path, next);
            ++tag;
        }
    }

    void swappedWhileSaving_data()
    {
        QTest::addColumn<QString>("swap");
        QTest::newRow("link retargeted to another file") << "link";
        QTest::newRow("file behind the link replaced") << "file";
        QTest::newRow("file replaced") << "file, no link";
    }

    // In a shared folder someone swaps the VarnFile's link, or the file
    // itself, for a file of their own between the save's read and its
    // rename: the save fails, neither file changes, the work stays unsaved.
    void swappedWhileSaving()
    {
#ifdef Q_OS_UNIX
        QFETCH(QString, swap);
        const bool viaLink = swap != QLatin1String("file, no link");
        const QString mine = m_dir->filePath(QStringLiteral("mine.vhf"));
        const QString theirs = m_dir->filePath(QStringLiteral("theirs.vhf"));
        const QString named = viaLink ? m_dir->filePath(QStringLiteral("Racing.vhf")) : mine;
        const QByteArray theirBytes = "[Game]\nPath=/their/game.exe\n[Private]\nPin=1234\n";
        saveNamed(mine, kSaved);
        if (viaLink)
            QVERIFY(QFile::link(QStringLiteral("mine.vhf"), named));
        {
            QFile file(theirs);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(theirBytes), theirBytes.size());
        }
        const QByteArray myBytes = readFile(mine);
        QStringList before = entriesOf(m_dir->path());
        store(kEdited);
        SFile::setFileName(named);
        SFile::setFileFlag(SFile::True, m_window);
        m_window.titles.clear();

        QByteArray atMyName = myBytes;
        DiskFile::Testing::setBeforeReplace([&] {
            if (swap == QLatin1String("link")) {
                QFile::remove(named);
                QFile::link(QStringLiteral("theirs.vhf"), named);
            } else {
                // Their file, moved in under my file's name.
                QFile::copy(theirs, mine + QStringLiteral(".new"));
                ::rename(QFile::encodeName(mine + QStringLiteral(".new")).constData(),
                         QFile::encodeName(mine).constData());
                atMyName = theirBytes;
            }
        });
        const int result = SFile::saveFile(m_window, named).code();
        DiskFile::Testing::setBeforeReplace(nullptr);

        QCOMPARE(result, EBUSY);
        QVERIFY(SFile::getFileFlag());
        QVERIFY(m_window.titles.isEmpty());
        QCOMPARE(readFile(theirs), theirBytes);
        QCOMPARE(readFile(mine), atMyName);
        QCOMPARE(entriesOf(m_dir->path()), before);

        // Saved again, the edit goes where the name now leads, whole.
        QCOMPARE(SFile::saveFile(m_window, named).code(), 0);
        verifyOpens(named, kEdited);
        QCOMPARE(entriesOf(m_dir->path()), before);
#else
        QSKIP("POSIX links and inodes");
#endif
    }
};

int main(int argc, char *argv[])
{
    if (argc >= 3 && std::strcmp(argv[1], kChildArgument) == 0) {
        const QString mode = QString::fromLocal8Bit(argv[2]);
        const QString path = argc >= 4 ? QFile::decodeName(argv[3]) : QString();
        if (mode == QLatin1String("rewrite") && argc == 5)
            return otherProgramRewrites(path, argv[4]);
#ifdef Q_OS_UNIX
        if (mode == QLatin1String("save-loop") && argc == 5)
            return saveLoop(path, argv[4]);
#endif
        return 199;
    }
    QCoreApplication app(argc, argv);
    TestFaultsConcurrent test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_faults_concurrent.moc"
