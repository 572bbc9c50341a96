// A launch that cannot be made: refused before anything starts, or a
// start that fails, with the reason the user reads.
// The stand-ins: support/LaunchTestStandIns.h.

#include "document/SFile.h"
#include "support/LaunchTestStandIns.h"
#include "support/StandIn.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest/QtTest>
#include <cerrno>

#include <sys/resource.h>
#include <unistd.h>

using namespace LaunchTest;

// Drives SFile's launch through two data-driven tests. refusal checks that a launch refused for
// the document's state starts nothing and changes nothing, and that the same document then
// launches once corrected. cannotStart checks the result code and the user-facing reason when a
// program is there but its start fails. Privately inheriting LaunchStandIns supplies the helpers
// used here, such as writeProgram, at, makeSaved, starts and hasRecord.
class TestLaunchRefusals : public QObject, private LaunchStandIns {
    Q_OBJECT

private slots:
    void initTestCase() { startTestCase(); }

    // QtTest calls init and cleanup around every data row of refusal and cannotStart, so each row
    // runs between startTest and endTest.
    void init() { startTest(); }

    void cleanup() { endTest(); }

    // The rows fix the order of the checks. Not being saved wins over every path problem, as
    // "unsaved changes, nothing there" shows. A trainer problem wins over a game problem, as
    // "trainer and game missing" expects NoTrainer.
    void refusal_data()
    {
        QTest::addColumn<bool>("saved");
        QTest::addColumn<bool>("dirty");
        QTest::addColumn<bool>("trainerLaunchesGame");
        QTest::addColumn<QString>("trainer"); // "program", "missing", "folder" or "empty"
        QTest::addColumn<QString>("game");
        QTest::addColumn<int>("code");

        // Codes are held as int because the column is int; refusal casts launchFile's result to
        // int before comparing.
        const int notSaved = int(SFile::LaunchResult::NotSaved);
        const int noTrainer = int(SFile::LaunchResult::NoTrainer);
        const int noGame = int(SFile::LaunchResult::NoGame);
        QTest::newRow("never saved") << false << false << false << "program" << "program" << notSaved;
        // Even when the trainer starts the game, an unsaved document is refused first.
        QTest::newRow("never saved, trainer launches game")
            << false << false << true << "program" << "program" << notSaved;
        QTest::newRow("unsaved changes") << true << true << false << "program" << "program" << notSaved;
        QTest::newRow("unsaved changes, nothing there")
            << true << true << false << "missing" << "missing" << notSaved;
        // An empty path, a missing file and a folder all count alike as no trainer.
        QTest::newRow("empty trainer path") << true << false << false << "empty" << "program" << noTrainer;
        QTest::newRow("trainer missing") << true << false << false << "missing" << "program" << noTrainer;
        QTest::newRow("trainer is a folder") << true << false << false << "folder" << "program" << noTrainer;
        QTest::newRow("trainer and game missing")
            << true << false << false << "missing" << "missing" << noTrainer;
        // A trainer that launches the game still has to exist.
        QTest::newRow("trainer missing, trainer launches game")
            << true << false << true << "missing" << "program" << noTrainer;
        QTest::newRow("game missing") << true << false << false << "program" << "missing" << noGame;
        QTest::newRow("game is a folder") << true << false << false << "program" << "folder" << noGame;
        // The game rows all keep trainerLaunchesGame false, so an empty or unusable game path is
        // refused as NoGame.
        QTest::newRow("empty game path") << true << false << false << "program" << "empty" << noGame;
    }

    // Each row writes working game and trainer scripts, then points the document at paths of the
    // row's kind. It checks that the refusal leaves the document, the working folder and the event
    // loop alone. Finally it repairs the document and expects exactly one game and one trainer
    // start.
    void refusal()
    {
        QFETCH(bool, saved);
        QFETCH(bool, dirty);
        QFETCH(bool, trainerLaunchesGame);
        QFETCH(QString, trainer);
        QFETCH(QString, game);
        QFETCH(int, code);

        // The last argument is the name each script notes when started; starts() and hasRecord()
        // later look for it.
        const QString gameProgram = writeProgram(QStringLiteral("Games/Racing.sh"), "game");
        const QString trainerProgram = writeProgram(QStringLiteral("Trainers/Trainer.sh"), "trainer");
        QVERIFY(!gameProgram.isEmpty() && !trainerProgram.isEmpty());
        // "folder" yields the program's own folder, a path that exists but is no file. "missing"
        // yields a path under a folder that is never made. Any other kind, "empty" included,
        // yields an empty string.
        const auto pathFor = [this](const QString &kind, const QString &program) {
            if (kind == QLatin1String("program"))
                return program;
            if (kind == QLatin1String("folder"))
                return QFileInfo(program).absolutePath();
            if (kind == QLatin1String("missing"))
                return at(QStringLiteral("Nowhere/Missing.sh"));
            return QString();
        };
        SFile::setGamePath(pathFor(game, gameProgram));
        SFile::setTrainerPath(pathFor(trainer, trainerProgram));
        SFile::setTrainerLaunchesGame(trainerLaunchesGame);
        // makeSaved runs before the flag is set, so the "unsaved changes" rows are saved documents
        // that are then marked dirty.
        if (saved)
            makeSaved();
        if (dirty)
            SFile::setFileFlag(SFile::True, m_window);
        // The current folder is kept so a refusal can be shown not to change it.
        const QString before = QDir::currentPath();
        int pumped = 0;
        // pumped counts calls of the callback given to duringLaunch; a refusal must leave it at
        // zero.
        duringLaunch([&pumped] { ++pumped; });

        QCOMPARE(int(SFile::launchFile().result), code);

        QCOMPARE(pumped, 0);
        QCOMPARE(QDir::currentPath(), before);
        // A refusal neither saves the document nor clears its changed flag.
        QCOMPARE(SFile::getFileFlag(), dirty);
        // After makeSaved the document is named Racing.vhf under the test's root; a never-saved
        // one stays "untitled".
        QCOMPARE(SFile::getFileName(false),
                 saved ? at(QStringLiteral("Racing.vhf")) : QStringLiteral("untitled"));

        // Once the document is put right it launches, and only that launch
        // started anything.
        QCoreApplication::processEvents();
        // The good paths come back and makeSaved runs again, so that both never-saved and dirty
        // rows can now launch.
        SFile::setGamePath(gameProgram);
        SFile::setTrainerPath(trainerProgram);
        // With the trainer not launching the game, both programs are expected to start, giving two
        // records.
        SFile::setTrainerLaunchesGame(false);
        makeSaved();
        QCOMPARE(int(SFile::launchFile().result), int(SFile::LaunchResult::Ok));
        QTRY_VERIFY_WITH_TIMEOUT(hasRecord(QStringLiteral("game")), kStartTimeout);
        QTRY_VERIFY_WITH_TIMEOUT(hasRecord(QStringLiteral("trainer")), kStartTimeout);
        // Exactly two starts, in the order game then trainer, show that the refused launch started
        // nothing of its own.
        QTRY_COMPARE_WITH_TIMEOUT(starts().size(), 2, kStartTimeout);
        QCOMPARE(starts(), QStringList({"game", "trainer"}));
    }

    // Each row names which program is broken and how; writeBadProgram turns that into a file and
    // the reason the start is expected to report.
    void cannotStart_data()
    {
        QTest::addColumn<QString>("failing"); // "game" or "trainer"
        // "no permission", "not a program", "no wine" or "no descriptors"
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("code");

        const int gameFailed = int(SFile::LaunchResult::GameFailed);
        const int trainerFailed = int(SFile::LaunchResult::TrainerFailed);
        // A missing Wine is known before anything starts: refused whole.
        const int refused = int(SFile::LaunchResult::Refused);
        // A game without execute permission is reported as GameFailed.
        QTest::newRow("game not executable") << "game" << "no permission" << gameFailed;
        QTest::newRow("trainer not executable") << "trainer" << "no permission" << trainerFailed;
        QTest::newRow("trainer not a program") << "trainer" << "not a program" << trainerFailed;
        // Whichever of the two is the Windows program, a missing Wine refuses the whole launch.
        QTest::newRow("game for Windows, no Wine") << "game" << "no wine" << refused;
        QTest::newRow("trainer for Windows, no Wine") << "trainer" << "no wine" << refused;
        QTest::newRow("game, no file descriptors left")
            << "game" << "no descriptors" << gameFailed;
    }

    // A failing QCOMPARE returns from this function at once, so any change to the process's
    // descriptor limit is undone before the first comparison that depends on the launch.
    void cannotStart()
    {
        QFETCH(QString, failing);
        QFETCH(QString, how);
        QFETCH(int, code);

        const QString bad = at(failing == QLatin1String("game") ? QStringLiteral("Games/Bad Game.exe")
                                                               : QStringLiteral("Trainers/Bad Trainer.exe"));
        QString reason;
        // reason receives the system's error text that the failed start is expected to give.
        const QString badProgram = writeBadProgram(bad, how, &reason);
        QVERIFY(!badProgram.isEmpty());
        // The program that is not under test is an ordinary working script.
        const QString game = failing == QLatin1String("game")
                                 ? badProgram
                                 : writeProgram(QStringLiteral("Games/Racing.sh"), "game");
        const QString trainer = failing == QLatin1String("trainer")
                                    ? badProgram
                                    : writeProgram(QStringLiteral("Trainers/Trainer.sh"), "trainer");
        SFile::setGamePath(game);
        SFile::setTrainerPath(trainer);
        makeSaved();

        // Every descriptor below the limit in use: the next one the start
        // needs cannot be had.
        struct rlimit descriptors {};
        QCOMPARE(::getrlimit(RLIMIT_NOFILE, &descriptors), 0);
        const bool exhaust = how == QLatin1String("no descriptors");
        if (exhaust) {
            // dup returns the lowest unused descriptor; closing it again leaves that number free
            // but at the limit. For example, if 0 to 6 are open, dup gives 7, the soft limit
            // becomes 7, and any new descriptor fails with EMFILE.
            const int lowestFree = ::dup(0);
            QVERIFY(lowestFree >= 0);
            ::close(lowestFree);
            struct rlimit lowered = descriptors;
            lowered.rlim_cur = rlim_t(lowestFree);
            QCOMPARE(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
        }
        // The limit is restored straight after launchFile, before any QCOMPARE can return early
        // and leave the test process unable to open files.
        const SFile::Launched launched = SFile::launchFile();
        const int result = int(launched.result);
        if (exhaust)
            QCOMPARE(::setrlimit(RLIMIT_NOFILE, &descriptors), 0);
        QCOMPARE(result, code);

        // The reason alone, as the user reads it, without the name of the
        // call that failed.
        if (code == int(SFile::LaunchResult::Refused)) {
            QCOMPARE(launched.failure.reason,
                     QStringLiteral("Wine is not installed (no \"wine\" on the PATH); it is needed "
                                    "to start Windows programs."));
            // For a refusal the message the user reads is the reason alone.
            QCOMPARE(SFile::launchMessage(launched), launched.failure.reason);
            // Nothing to wait for: a fixed wait shows that nothing started.
            QTest::qWait(200);
            QCOMPARE(starts(), QStringList());
            return;
        }
        // program names which of the two failed to start.
        QCOMPARE(launched.program, badProgram);
        QCOMPARE(launched.failure.reason, reason);
        if (failing == QLatin1String("trainer") && how == QLatin1String("no permission")) {
            // Known before anything starts: the game does not start
            // without its trainer. A fixed wait shows that nothing started.
            QTest::qWait(200);
            QCOMPARE(starts(), QStringList());
        } else if (failing == QLatin1String("trainer")) {
            // Only the start itself can tell that a file is no program.
            QTRY_VERIFY_WITH_TIMEOUT(hasRecord(QStringLiteral("game")), kStartTimeout);
            QTRY_COMPARE_WITH_TIMEOUT(starts(), QStringList{"game"}, kStartTimeout);
        } else {
            // When the game fails, the trainer is checked at once, without waiting for a late
            // record.
            QVERIFY(!hasRecord(QStringLiteral("trainer")));
        }
    }

private:
    // The program at `bad` that cannot start for the reason `how` names,
    // and in `reason` what the start tells of it; none where it could not
    // be written.
    QString writeBadProgram(const QString &bad, const QString &how, QString *reason)
    {
        // writeProgram takes a path relative to the test root, so the absolute path is turned back
        // into one.
        const QString relative = QDir(m_root->path()).relativeFilePath(bad);
        if (how == QLatin1String("no permission")) {
            *reason = qt_error_string(EACCES);
            // The file is written with kPlain permissions, which is the row whose expected reason
            // is EACCES.
            return writeProgram(relative, "bad", kPlain);
        }
        if (how == QLatin1String("not a program")) {
            *reason = qt_error_string(ENOEXEC);
            // The file is first written as a program so that it keeps its permissions. It is then
            // truncated and filled with text, so only the start can fail, and it fails with
            // ENOEXEC.
            const QString program = writeProgram(relative, "bad");
            QFile garbage(program);
            // An empty return makes cannotStart's QVERIFY fail the row.
            if (!garbage.open(QIODevice::WriteOnly | QIODevice::Truncate))
                return QString();
            garbage.write("plain text, neither a script nor a program\n");
            return program;
        }
        if (how == QLatin1String("no descriptors")) {
            *reason = qt_error_string(EMFILE);
            return writeProgram(relative, "bad");
        }
        // A Windows program, and no Wine on the PATH to start it.
        const QString program = writeWindowsProgram(relative);
        // PATH becomes a single empty folder, so no "wine" can be found on it.
        if (!QDir().mkpath(at(QStringLiteral("Empty Bin"))))
            return QString();
        qputenv("PATH", QFile::encodeName(at(QStringLiteral("Empty Bin"))));
        return program;
    }
};

// Runs the tests with a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(TestLaunchRefusals)
#include "test_launch_refusals.moc"
