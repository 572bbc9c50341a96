// What a started program is given: its file however the path was stored,
// its folder, its switch, and under Wine its prefix.
// The stand-ins: support/LaunchTestStandIns.h.

#include "document/SFile.h"
#include "support/LaunchTestStandIns.h"
#include "support/StandIn.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest/QtTest>

using namespace LaunchTest;

class TestLaunchPaths : public QObject, private LaunchStandIns {
    Q_OBJECT

private slots:
    void initTestCase() { startTestCase(); }

    void init() { startTest(); }

    void cleanup() { endTest(); }

    // Stored paths relative to the folder the program runs in. Each start
    // makes its program's folder current, so every path must be settled
    // before the first one. "/" before a path: below the test's folder,
    // given whole.
    void relativePaths_data()
    {
        QTest::addColumn<QString>("current"); // below the test's folder
        QTest::addColumn<QString>("game");    // as stored; empty: the trainer launches it
        QTest::addColumn<QString>("trainer");
        QTest::addColumn<QString>("gameFile"); // the file that must run
        QTest::addColumn<QString>("trainerFile");
        QTest::addColumn<bool>("windows");

        QTest::newRow("both below the current folder")
            << "" << "Games/Racing Game/Racing Game.sh" << "Trainers/Racing Trainer/Trainer 1.sh"
            << "Games/Racing Game/Racing Game.sh" << "Trainers/Racing Trainer/Trainer 1.sh"
            << false;
        QTest::newRow("game given whole, trainer relative")
            << "" << "/Games/Racing.sh" << "Trainers/Trainer.sh"
            << "Games/Racing.sh" << "Trainers/Trainer.sh" << false;
        // Stored paths resolve against "Work": "../Games/Racing.sh" climbs to the test's folder,
        // and "./Trainer.sh" stays in Work.
        QTest::newRow("dot and dot-dot")
            << "Work" << "../Games/Racing.sh" << "./Trainer.sh"
            << "Games/Racing.sh" << "Work/Trainer.sh" << false;
        QTest::newRow("only the trainer, relative")
            << "" << "" << "Trainers/Trainer.sh" << "" << "Trainers/Trainer.sh" << false;
        // The system takes ".." after a link from the link's target; the
        // file checked is the file that must start, not the one a tidied
        // path would name.
        QTest::newRow("dot-dot after a link")
            << "" << "Link/../Racing.sh" << "Link/../Trainer.sh"
            << "Deep/Racing.sh" << "Deep/Trainer.sh" << false;
        // Only this row sets "windows", so the fake Wine is installed and the record names take
        // the "wine " prefix.
        QTest::newRow("Windows programs in a prefix, through Wine")
            << "" << "Prefix/drive_c/Games/Racing.exe" << "Prefix/drive_c/Trainers/Trainer.exe"
            << "Prefix/drive_c/Games/Racing.exe" << "Prefix/drive_c/Trainers/Trainer.exe" << true;
    }

    // Writes the decoys, a link and the real programs, stores the paths, makes the row's folder
    // current, then launches once and compares every record with what the row expects.
    void relativePaths()
    {
        QFETCH(QString, current);
        QFETCH(QString, game);
        QFETCH(QString, trainer);
        QFETCH(QString, gameFile);
        QFETCH(QString, trainerFile);
        QFETCH(bool, windows);

        // Programs of the same names where a tidied path would find them.
        for (const char *decoy : {"Racing.sh", "Trainer.sh"})
            QVERIFY(!writeProgram(QString::fromLatin1(decoy), "decoy").isEmpty());
        // Link points at Deep/Inner, so the system reads "Link/.." as Deep, where the real
        // programs are written; a tidied "Link/../Racing.sh" would name the decoy at the top of
        // the test's folder.
        QVERIFY(QDir().mkpath(at(QStringLiteral("Deep/Inner"))));
        QVERIFY(QFile::link(at(QStringLiteral("Deep/Inner")), at(QStringLiteral("Link"))));
        if (windows) {
            installFakeWine();
            QVERIFY(!writeWindowsProgram(gameFile).isEmpty());
            QVERIFY(!writeWindowsProgram(trainerFile).isEmpty());
        } else {
            if (!gameFile.isEmpty())
                QVERIFY(!writeProgram(gameFile, "game").isEmpty());
            QVERIFY(!writeProgram(trainerFile, "trainer").isEmpty());
        }
        // A leading "/" makes the path whole below the test's folder, so "/Games/Racing.sh"
        // becomes at("Games/Racing.sh"); any other path is stored as written, relative to the
        // current folder.
        const auto stored = [this](const QString &path) {
            return path.startsWith(u'/') ? at(path.mid(1)) : path;
        };
        SFile::setGamePath(stored(game));
        SFile::setGameSwitch(QStringLiteral("-windowed"));
        SFile::setTrainerPath(stored(trainer));
        SFile::setTrainerSwitch(QStringLiteral("-speed 2"));
        // An empty game column stores an empty game path and hands the game's start to the
        // trainer, so only the trainer record is expected.
        SFile::setTrainerLaunchesGame(game.isEmpty());
        makeSaved();
        QVERIFY(QDir().mkpath(at(current)));
        QVERIFY(QDir::setCurrent(at(current)));
        // Taken before the launch, since each start changes the current folder; relative stored
        // paths and Wine's whole paths are reckoned from this folder.
        const QString base = QDir::currentPath();

        const SFile::Launched launched = SFile::launchFile();
        QCOMPARE(int(launched.result), int(SFile::LaunchResult::Ok));

        // A successful launch leaves the failure reason empty.
        QCOMPARE(launched.failure.reason, QString());
        // The trainer starts last, so its folder is the one left current after the launch.
        QCOMPARE(canonical(QDir::currentPath()), folderOf(at(trainerFile)));
        const QString gameRecord = windows ? QStringLiteral("wine Racing.exe") : QStringLiteral("game");
        const QString trainerRecord =
            windows ? QStringLiteral("wine Trainer.exe") : QStringLiteral("trainer");
        const QString prefix = windows ? base + QStringLiteral("/Prefix")
                                       : QString::fromLocal8Bit(m_winePrefix);
        // Wine is handed the path it runs, made whole; a program gets its
        // switch.
        const auto arguments = [windows, &base](const QString &path, const QString &switchText) {
            return windows ? QStringList{base + u'/' + path, switchText} : QStringList{switchText};
        };
        QStringList started{trainerRecord};
        QTRY_VERIFY_WITH_TIMEOUT(hasRecord(trainerRecord), kStartTimeout);
        QCOMPARE(record(trainerRecord),
                 expected(folderOf(at(trainerFile)), prefix, arguments(trainer, "-speed 2")));
        if (!game.isEmpty()) {
            QTRY_VERIFY_WITH_TIMEOUT(hasRecord(gameRecord), kStartTimeout);
            QCOMPARE(record(gameRecord),
                     expected(folderOf(at(gameFile)), prefix, arguments(game, "-windowed")));
            started << gameRecord;
        }
        // Sorted, the expected list reads game before trainer in every row, since "game" sorts
        // before "trainer" and "wine Racing.exe" before "wine Trainer.exe".
        started.sort();
        QTRY_COMPARE_WITH_TIMEOUT(starts().size(), started.size(), kStartTimeout);
        QCOMPARE(starts(), started);
    }

    // One row keeps both programs inside a prefix folder; the other leaves them outside any prefix
    // and gives no switches.
    void wine_data()
    {
        QTest::addColumn<QString>("game");
        QTest::addColumn<QString>("trainer");
        QTest::addColumn<QString>("gameSwitch");
        QTest::addColumn<QString>("trainerSwitch");
        QTest::addColumn<QString>("prefix"); // "" for the one the program runs with

        QTest::newRow("game and trainer in one prefix")
            << "My Prefix/drive_c/Program Files/Racing/Racing.exe"
            << "My Prefix/drive_c/Trainers/Racing Trainer/Trainer.exe"
            << "-windowed \"full speed\"" << "-attach Racing.exe" << "My Prefix";
        // With no drive_c above the files, the expected prefix is the one set in the environment.
        QTest::newRow("outside any prefix, no switches")
            << "Loose Games/Racing/Racing.exe" << "Loose Games/Trainer.exe" << "" << "" << "";
    }

    void wine()
    {
        QFETCH(QString, game);
        QFETCH(QString, trainer);
        QFETCH(QString, gameSwitch);
        QFETCH(QString, trainerSwitch);
        QFETCH(QString, prefix);

        installFakeWine();
        // Set as WINEPREFIX before the launch, so a program outside any prefix must be given this
        // inherited value unchanged.
        const QString inherited = QStringLiteral("/home/ann/.wine-inherited");
        qputenv("WINEPREFIX", QFile::encodeName(inherited));
        const QString gameFile = writeWindowsProgram(game);
        const QString trainerFile = writeWindowsProgram(trainer);
        QVERIFY(!gameFile.isEmpty() && !trainerFile.isEmpty());
        SFile::setGamePath(gameFile);
        SFile::setGameSwitch(gameSwitch);
        SFile::setTrainerPath(trainerFile);
        SFile::setTrainerSwitch(trainerSwitch);
        makeSaved();

        QCOMPARE(int(SFile::launchFile().result), int(SFile::LaunchResult::Ok));

        // An empty prefix column means the inherited value; otherwise the row's folder below the
        // test's folder, for example at("My Prefix").
        const QString winePrefix = prefix.isEmpty() ? inherited : at(prefix);
        // Wine's record is named for the file it ran, e.g. "wine Racing.exe".
        const QString gameRecord = QStringLiteral("wine ") + QFileInfo(gameFile).fileName();
        const QString trainerRecord = QStringLiteral("wine ") + QFileInfo(trainerFile).fileName();
        QTRY_VERIFY_WITH_TIMEOUT(hasRecord(gameRecord), kStartTimeout);
        QTRY_VERIFY_WITH_TIMEOUT(hasRecord(trainerRecord), kStartTimeout);
        // Wine gets the whole file path first, then the switch as a single argument only when it
        // is non-empty; "-windowed \"full speed\"" stays one argument, quotes included.
        QStringList gameArguments{gameFile};
        if (!gameSwitch.isEmpty())
            gameArguments << gameSwitch;
        QStringList trainerArguments{trainerFile};
        if (!trainerSwitch.isEmpty())
            trainerArguments << trainerSwitch;
        QCOMPARE(record(gameRecord), expected(folderOf(gameFile), winePrefix, gameArguments));
        QCOMPARE(record(trainerRecord),
                 expected(folderOf(trainerFile), winePrefix, trainerArguments));
        // As in relativePaths, the trainer's start leaves its folder current.
        QCOMPARE(canonical(QDir::currentPath()), folderOf(trainerFile));
    }
};

QTEST_GUILESS_MAIN(TestLaunchPaths)
#include "test_launch_paths.moc"
