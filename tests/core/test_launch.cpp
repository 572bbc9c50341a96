// The launcher starts real programs here: small shell scripts that note
// their arguments, their working folder and their Wine prefix in a record
// file, so the tests see exactly what a started game or trainer would see.

#include "document/SFile.h"
#include "support/ScriptedDialogs.h"
#include "support/StandIn.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest/QtTest>
#include <cerrno>
#include <functional>

#include <sys/resource.h>
#include <unistd.h>

namespace {

const int kStartTimeout = 60000; // a loaded machine may be slow to start a shell

// Owner read, write and execute, with group read and execute; kPlain has no execute bit and is
// used for files the launcher must not be able to run directly.
const QFile::Permissions kExecutable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                       | QFile::ReadGroup | QFile::ExeGroup;
const QFile::Permissions kPlain = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup;

QString canonical(const QString &path)
{
    // Resolves links and "." or ".." and returns an empty string for a path that does not exist,
    // so folders spelled differently compare equal only when they are the same place.
    return QFileInfo(path).canonicalFilePath();
}

QString folderOf(const QString &file)
{
    // The file itself need not exist, but its folder must exist, or the result is empty.
    return canonical(QFileInfo(file).absolutePath());
}

} // namespace

// Each test writes small scripts under a fresh temporary root, sets up SFile's document, calls
// launchFile and then reads the records to learn what started, in which folder, with which
// arguments and which WINEPREFIX. Tests change the current folder, PATH and WINEPREFIX, and
// cleanup puts all three back.
class TestLaunch : public QObject {
    Q_OBJECT

private:
    // Owned by the test: created in init and deleted in cleanup, so each row has its own folder.
    // The space in the folder name puts every path through a name containing a space.
    QTemporaryDir *m_root = nullptr;
    // Folder under m_root where StandIn writes and reads the starts.
    QString m_records;
    QString m_startFolder;
    // PATH and WINEPREFIX as they were when the test case began, restored after each test.
    QByteArray m_path;
    QByteArray m_winePrefix;
    // Handed to setDialogs once, in initTestCase.
    ScriptedDialogs m_dialogs;
    TitleRecorder m_window;

    // Absolute path of relative below the current test's root; valid only between init and
    // cleanup.
    QString at(const QString &relative) const { return m_root->filePath(relative); }

    // True also when the folder already exists.
    bool makeParent(const QString &file) { return QDir().mkpath(QFileInfo(file).absolutePath()); }

    // A stand-in that records its starts under the name the shell word
    // `name` gives.
    QString writeRecorder(const QString &relative, const QByteArray &name,
                          QFile::Permissions permissions = kExecutable)
    {
        const QString file = at(relative);
        // Returns an empty path on failure; every caller checks for it with isEmpty.
        return StandIn::write(file, m_records, QByteArray(), name, permissions) ? file : QString();
    }

    QString writeProgram(const QString &relative, const char *name,
                         QFile::Permissions permissions = kExecutable)
    {
        // The name is quoted as a shell word, so "game" records as game even if it held spaces.
        return writeRecorder(relative, StandIn::shellQuoted(name), permissions);
    }

    // A Windows program: only its first bytes matter, and it needs no
    // execute permission because Wine runs it.
    QString writeWindowsProgram(const QString &relative)
    {
        const QString file = at(relative);
        // Returns an empty path on any failure, the same as writeRecorder.
        if (!makeParent(file))
            return QString();
        QFile out(file);
        // The length is given explicitly because the header holds zero bytes, which would
        // otherwise end the array.
        const QByteArray header("MZ\x90\x00\x03\x00\x00\x00\x04\x00\x00\x00\xff\xff", 14);
        if (!out.open(QIODevice::WriteOnly) || out.write(header) != header.size())
            return QString();
        out.close();
        // Plain permissions on purpose: the launcher must hand the file to Wine rather than run it
        // itself.
        QFile::setPermissions(file, kPlain);
        return file;
    }

    // A stand-in for Wine, first on PATH, recording as "wine <program file>".
    void installFakeWine()
    {
        QVERIFY(!writeRecorder(QStringLiteral("Fake Bin/wine"), "\"wine ${1##*/}\"").isEmpty());
        // Placed first on PATH so it is found before any Wine installed on the machine.
        qputenv("PATH", QFile::encodeName(at(QStringLiteral("Fake Bin"))) + ':' + m_path);
    }

    bool hasRecord(const QString &name) const { return !StandIn::starts(m_records, name).isEmpty(); }

    // The last start of `name`: its folder, its Wine prefix, how many
    // arguments and each of them.
    QStringList record(const QString &name) const
    {
        const QList<StandIn::Start> found = StandIn::starts(m_records, name);
        // A single marker line makes a failing QCOMPARE against expected show plainly that the
        // program never started.
        if (found.isEmpty())
            return {QStringLiteral("<no record>")};
        // Only the last start counts when a program started more than once.
        const StandIn::Start &last = found.constLast();
        return QStringList{QStringLiteral("cwd=") + last.cwd,
                           QStringLiteral("WINEPREFIX=") + last.environment.value(QStringLiteral("WINEPREFIX")),
                           QStringLiteral("argc=%1").arg(last.arguments.size())}
               + last.arguments;
    }

    // The programs started so far, one name per start, sorted.
    QStringList starts() const
    {
        QStringList names;
        for (const StandIn::Start &start : StandIn::starts(m_records))
            names << start.name;
        // Sorted because programs start as separate processes, so the order of their records is
        // not fixed.
        names.sort();
        return names;
    }

    static QStringList expected(const QString &folder, const QString &winePrefix,
                                const QStringList &arguments)
    {
        // Same layout as record; the folder is made canonical so it compares with the recorded
        // cwd.
        return QStringList{QStringLiteral("cwd=") + canonical(folder),
                           QStringLiteral("WINEPREFIX=") + winePrefix,
                           QStringLiteral("argc=%1").arg(arguments.size())}
               + arguments;
    }

    void makeSaved()
    {
        // A file name plus a cleared changed flag is what launchFile needs; without either, the
        // refusal rows expect NotSaved.
        SFile::setFileName(at(QStringLiteral("Racing.vhf")));
        SFile::setFileFlag(SFile::False, m_window);
    }

    // Runs `action` from the events the launcher lets through.
    static void duringLaunch(std::function<void()> action,
                             QObject *context = QCoreApplication::instance())
    {
        // Queued, so the action runs only when events are processed; if context is destroyed
        // first, the pending call is discarded and never runs.
        QMetaObject::invokeMethod(context, std::move(action), Qt::QueuedConnection);
    }

    // Polls without running events: used from inside the launcher's pump.
    bool waitWithoutEvents(const QString &name) const
    {
        // Checks every 20 ms for up to kStartTimeout, that is at most 3000 checks in 60 seconds,
        // without processing events.
        for (int waited = 0; waited < kStartTimeout; waited += 20) {
            if (hasRecord(name))
                return true;
            QThread::msleep(20);
        }
        return false;
    }

private slots:
    void initTestCase()
    {
        // Saved once so each test's cleanup can return to the same state.
        m_startFolder = QDir::currentPath();
        m_path = qgetenv("PATH");
        m_winePrefix = qgetenv("WINEPREFIX");
        setDialogs(&m_dialogs);
    }

    void init()
    {
        m_root = new QTemporaryDir(QDir::tempPath() + QStringLiteral("/vholt launch XXXXXX"));
        QVERIFY(m_root->isValid());
        m_records = at(QStringLiteral("Records"));
        QVERIFY(QDir().mkpath(m_records));
        // Clears the document left by the previous test before marking it unchanged.
        SFile::resetFile();
        SFile::setFileFlag(SFile::False, m_window);
        QCoreApplication::processEvents(); // nothing left over for the next launch
    }

    void cleanup()
    {
        // Returns to the starting folder first: a launch makes the trainer's folder current, and
        // that folder is deleted with m_root just below.
        QDir::setCurrent(m_startFolder);
        qputenv("PATH", m_path);
        qputenv("WINEPREFIX", m_winePrefix);
        delete m_root;
        m_root = nullptr;
    }

    void launch_data()
    {
        QTest::addColumn<bool>("trainerLaunchesGame");
        QTest::addColumn<bool>("launchGameFirst");
        QTest::addColumn<bool>("gameExists");
        QTest::addColumn<QString>("gameSwitch");
        QTest::addColumn<QString>("trainerSwitch");

        QTest::newRow("game then trainer") << false << false << true << "-windowed" << "-speed 2";
        // Launching the game first makes no difference to what starts or in which order, since the
        // expected outcome is the same as in the row above.
        QTest::newRow("LaunchGameFirst changes nothing")
            << false << true << true << "" << "--hook \"Racing Game\"";
        // The whole switch text, including its quotes and surrounding spaces, must arrive as one
        // argument, as expected wraps it in a single-item list.
        QTest::newRow("quotes and spaces stay one argument")
            << false << false << true << "  -name \"Ann Lee\" 'x'  \"" << "a\"b";
        // The game's file is never written, yet the launch succeeds, because only the trainer is
        // started.
        QTest::newRow("trainer launches a missing game")
            << true << false << false << "-unused" << "-start \"the game\"";
        QTest::newRow("trainer launches game, LaunchGameFirst")
            << true << true << true << "-unused" << "";
    }

    void launch()
    {
        QFETCH(bool, trainerLaunchesGame);
        QFETCH(bool, launchGameFirst);
        QFETCH(bool, gameExists);
        QFETCH(QString, gameSwitch);
        QFETCH(QString, trainerSwitch);

        // When the game does not exist, the path names a file that is never written.
        const QString game = gameExists
                                 ? writeProgram(QStringLiteral("Games/Racing Game/Racing Game.sh"), "game")
                                 : at(QStringLiteral("Games/Racing Game/Racing Game.sh"));
        const QString trainer =
            writeProgram(QStringLiteral("Trainers/Racing Trainer/Trainer 1.sh"), "trainer");
        QVERIFY(!game.isEmpty() && !trainer.isEmpty());
        SFile::setGamePath(game);
        SFile::setGameSwitch(gameSwitch);
        SFile::setTrainerPath(trainer);
        SFile::setTrainerSwitch(trainerSwitch);
        SFile::setTrainerLaunchesGame(trainerLaunchesGame);
        SFile::setLaunchGameFirst(launchGameFirst);
        makeSaved();

        // Two events wait when the launch begins; the first queues a third
        // while it runs. Each notes where the launch stood: which folder
        // was current (each start makes its program's folder current first)
        // and whether the program that must already have started did.
        const QString gameFolder = folderOf(game);
        const QString trainerFolder = folderOf(trainer);
        // The program that must already be running when the first two events run: the trainer if
        // it launches the game, otherwise the game.
        const QString firstStarted = trainerLaunchesGame ? QStringLiteral("trainer")
                                                         : QStringLiteral("game");
        QStringList ran;
        // Set if an event runs while the game's folder is current but the trainer has already
        // recorded a start, meaning the trainer started before the game.
        bool trainerBeforeItsStart = false;
        bool waitedInVain = false; // once is enough to fail, and a wait is long
        const auto note = [&](const QString &event, const QString &mustHaveStarted) {
            const QString current = canonical(QDir::currentPath());
            // Names the current folder game or trainer when it is one of them, and otherwise keeps
            // the folder itself in the note.
            const QString at = current == gameFolder      ? QStringLiteral("game")
                               : current == trainerFolder ? QStringLiteral("trainer")
                                                          : current;
            // Waiting without running events: an event run before the start
            // it follows would wait in vain, the launcher being held here.
            const bool started = waitedInVain ? hasRecord(mustHaveStarted)
                                              : waitWithoutEvents(mustHaveStarted);
            // After one failed wait, later notes only look once, so a single failure does not cost
            // several full timeouts.
            waitedInVain = waitedInVain || !started;
            if (at == QLatin1String("game") && hasRecord(QStringLiteral("trainer")))
                trainerBeforeItsStart = true;
            ran << event + QStringLiteral(" after ") + at
                       + (started ? QString() : QStringLiteral(", before ") + mustHaveStarted);
        };
        // Destroyed when the test returns, which discards any call still queued on it before that
        // call could reach this function's locals.
        QObject events; // what is still queued when the test ends goes with it
        duringLaunch(
            [&] {
                note(QStringLiteral("first"), firstStarted);
                // Queued from inside the first event, so it can only run at a later processing of
                // events.
                duringLaunch([&] { note(QStringLiteral("third"), QStringLiteral("trainer")); },
                             &events);
            },
            &events);
        duringLaunch([&] { note(QStringLiteral("second"), firstStarted); }, &events);

        // Runs the queued events itself while it starts programs, which is what lets the notes
        // above see each stage.
        const SFile::Launched launched = SFile::launchFile();
        QCOMPARE(int(launched.result), int(SFile::LaunchResult::Ok));

        // Everything waiting runs once the first start is made, in the order
        // it was queued; what those events queue waits for the next pump,
        // the one after the trainer's start. Only the trainer starting, that
        // pump is the first, and the third event waits for the caller.
        if (trainerLaunchesGame) {
            QCOMPARE(ran, QStringList({"first after trainer", "second after trainer"}));
            QCoreApplication::processEvents();
            QCOMPARE(ran, QStringList({"first after trainer", "second after trainer",
                                       "third after trainer"}));
        } else {
            QCOMPARE(ran, QStringList({"first after game", "second after game",
                                       "third after trainer"}));
            // The trainer never started before the game in the game-first order.
            QVERIFY(!trainerBeforeItsStart);
        }
        // The trainer starts last, so its folder stays current after the launch.
        QCOMPARE(canonical(QDir::currentPath()), trainerFolder);

        QTRY_VERIFY_WITH_TIMEOUT(hasRecord(QStringLiteral("trainer")), kStartTimeout);
        const QString prefix = QString::fromLocal8Bit(m_winePrefix);
        // An empty switch gives no arguments and any other switch gives exactly one; a program
        // that is not for Windows gets WINEPREFIX unchanged.
        QCOMPARE(record(QStringLiteral("trainer")),
                 expected(folderOf(trainer), prefix,
                          trainerSwitch.isEmpty() ? QStringList() : QStringList{trainerSwitch}));
        QStringList started{QStringLiteral("trainer")};
        if (!trainerLaunchesGame) {
            QTRY_VERIFY_WITH_TIMEOUT(hasRecord(QStringLiteral("game")), kStartTimeout);
            QCOMPARE(record(QStringLiteral("game")),
                     expected(folderOf(game), prefix,
                              gameSwitch.isEmpty() ? QStringList() : QStringList{gameSwitch}));
            started.prepend(QStringLiteral("game"));
        }
        QTRY_COMPARE_WITH_TIMEOUT(starts().size(), started.size(), kStartTimeout);
        QCOMPARE(starts(), started);
        // On success no program is named; the cannotStart rows expect the failing program here.
        QCOMPARE(launched.program, QString());
    }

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

        // Both paths are relative and are resolved against the current folder.
        QTest::newRow("both below the current folder")
            << "" << "Games/Racing Game/Racing Game.sh" << "Trainers/Racing Trainer/Trainer 1.sh"
            << "Games/Racing Game/Racing Game.sh" << "Trainers/Racing Trainer/Trainer 1.sh"
            << false;
        QTest::newRow("game given whole, trainer relative")
            << "" << "/Games/Racing.sh" << "Trainers/Trainer.sh"
            << "Games/Racing.sh" << "Trainers/Trainer.sh" << false;
        // Expects ".." to resolve against Work, so "../Games/Racing.sh" names the file under the
        // root.
        QTest::newRow("dot and dot-dot")
            << "Work" << "../Games/Racing.sh" << "./Trainer.sh"
            << "Games/Racing.sh" << "Work/Trainer.sh" << false;
        // An empty game marks the trainer as the one that launches the game, so only the trainer
        // must start.
        QTest::newRow("only the trainer, relative")
            << "" << "" << "Trainers/Trainer.sh" << "" << "Trainers/Trainer.sh" << false;
        // The system takes ".." after a link from the link's target; the
        // file checked is the file that must start, not the one a tidied
        // path would name.
        QTest::newRow("dot-dot after a link")
            << "" << "Link/../Racing.sh" << "Link/../Trainer.sh"
            << "Deep/Racing.sh" << "Deep/Trainer.sh" << false;
        QTest::newRow("Windows programs in a prefix, through Wine")
            << "" << "Prefix/drive_c/Games/Racing.exe" << "Prefix/drive_c/Trainers/Trainer.exe"
            << "Prefix/drive_c/Games/Racing.exe" << "Prefix/drive_c/Trainers/Trainer.exe" << true;
    }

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
        const auto stored = [this](const QString &path) {
            // A leading "/" marks a path made absolute below the root; any other path is stored
            // relative, so the launcher must resolve it.
            return path.startsWith(u'/') ? at(path.mid(1)) : path;
        };
        SFile::setGamePath(stored(game));
        SFile::setGameSwitch(QStringLiteral("-windowed"));
        SFile::setTrainerPath(stored(trainer));
        SFile::setTrainerSwitch(QStringLiteral("-speed 2"));
        // An empty game path makes the trainer launch the game.
        SFile::setTrainerLaunchesGame(game.isEmpty());
        makeSaved();
        QVERIFY(QDir().mkpath(at(current)));
        // Made current only after all files are written; every relative path is resolved against
        // this folder.
        QVERIFY(QDir::setCurrent(at(current)));
        // Noted before the launch, which changes the current folder.
        const QString base = QDir::currentPath();

        const SFile::Launched launched = SFile::launchFile();
        QCOMPARE(int(launched.result), int(SFile::LaunchResult::Ok));

        QCOMPARE(launched.failure.reason, QString());
        QCOMPARE(canonical(QDir::currentPath()), folderOf(at(trainerFile)));
        const QString gameRecord = windows ? QStringLiteral("wine Racing.exe") : QStringLiteral("game");
        const QString trainerRecord =
            windows ? QStringLiteral("wine Trainer.exe") : QStringLiteral("trainer");
        // Windows programs lie under Prefix/drive_c, so their expected WINEPREFIX is the folder
        // holding drive_c, for example base + "/Prefix".
        const QString prefix = windows ? base + QStringLiteral("/Prefix")
                                       : QString::fromLocal8Bit(m_winePrefix);
        // Wine is handed the path it runs, made whole; a program gets its
        // switch.
        const auto arguments = [windows, &base](const QString &path, const QString &switchText) {
            // For Wine the first argument is the stored path made absolute, for example base +
            // "/Prefix/drive_c/Games/Racing.exe", followed by the switch.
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
        // Sorted to match starts(), whose order is not fixed.
        started.sort();
        QTRY_COMPARE_WITH_TIMEOUT(starts().size(), started.size(), kStartTimeout);
        QCOMPARE(starts(), started);
    }

    void refusal_data()
    {
        QTest::addColumn<bool>("saved");
        QTest::addColumn<bool>("dirty");
        QTest::addColumn<bool>("trainerLaunchesGame");
        QTest::addColumn<QString>("trainer"); // "program", "missing", "folder" or "empty"
        QTest::addColumn<QString>("game");
        QTest::addColumn<int>("code");

        // The rows fix the order of the checks: an unsaved document is refused even when both
        // programs are missing, and a missing trainer is reported before a missing game.
        const int notSaved = int(SFile::LaunchResult::NotSaved);
        const int noTrainer = int(SFile::LaunchResult::NoTrainer);
        const int noGame = int(SFile::LaunchResult::NoGame);
        QTest::newRow("never saved") << false << false << false << "program" << "program" << notSaved;
        QTest::newRow("never saved, trainer launches game")
            << false << false << true << "program" << "program" << notSaved;
        QTest::newRow("unsaved changes") << true << true << false << "program" << "program" << notSaved;
        QTest::newRow("unsaved changes, nothing there")
            << true << true << false << "missing" << "missing" << notSaved;
        QTest::newRow("empty trainer path") << true << false << false << "empty" << "program" << noTrainer;
        QTest::newRow("trainer missing") << true << false << false << "missing" << "program" << noTrainer;
        QTest::newRow("trainer is a folder") << true << false << false << "folder" << "program" << noTrainer;
        QTest::newRow("trainer and game missing")
            << true << false << false << "missing" << "missing" << noTrainer;
        QTest::newRow("trainer missing, trainer launches game")
            << true << false << true << "missing" << "program" << noTrainer;
        QTest::newRow("game missing") << true << false << false << "program" << "missing" << noGame;
        QTest::newRow("game is a folder") << true << false << false << "program" << "folder" << noGame;
        QTest::newRow("empty game path") << true << false << false << "program" << "empty" << noGame;
    }

    void refusal()
    {
        QFETCH(bool, saved);
        QFETCH(bool, dirty);
        QFETCH(bool, trainerLaunchesGame);
        QFETCH(QString, trainer);
        QFETCH(QString, game);
        QFETCH(int, code);

        const QString gameProgram = writeProgram(QStringLiteral("Games/Racing.sh"), "game");
        const QString trainerProgram = writeProgram(QStringLiteral("Trainers/Trainer.sh"), "trainer");
        QVERIFY(!gameProgram.isEmpty() && !trainerProgram.isEmpty());
        // "folder" gives the program's folder, which exists but is no file; "missing" names a file
        // that was never written; any other kind gives an empty path.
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
        if (saved)
            makeSaved();
        if (dirty)
            SFile::setFileFlag(SFile::True, m_window);
        const QString before = QDir::currentPath();
        int pumped = 0;
        // Counts event processing: a refused launch must not process events at all.
        duringLaunch([&pumped] { ++pumped; });

        QCOMPARE(int(SFile::launchFile().result), code);

        QCOMPARE(pumped, 0);
        // A refusal changes nothing: not the current folder, the changed flag or the file name,
        // which is still "untitled" if the document was never saved.
        QCOMPARE(QDir::currentPath(), before);
        QCOMPARE(SFile::getFileFlag(), dirty);
        QCOMPARE(SFile::getFileName(false),
                 saved ? at(QStringLiteral("Racing.vhf")) : QStringLiteral("untitled"));

        // Once the document is put right it launches, and only that launch
        // started anything.
        QCoreApplication::processEvents();
        SFile::setGamePath(gameProgram);
        SFile::setTrainerPath(trainerProgram);
        SFile::setTrainerLaunchesGame(false);
        makeSaved();
        QCOMPARE(int(SFile::launchFile().result), int(SFile::LaunchResult::Ok));
        QTRY_VERIFY_WITH_TIMEOUT(hasRecord(QStringLiteral("game")), kStartTimeout);
        QTRY_VERIFY_WITH_TIMEOUT(hasRecord(QStringLiteral("trainer")), kStartTimeout);
        QTRY_COMPARE_WITH_TIMEOUT(starts().size(), 2, kStartTimeout);
        // Exactly two starts: the refused launch started nothing.
        QCOMPARE(starts(), QStringList({"game", "trainer"}));
    }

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
        QTest::newRow("game not executable") << "game" << "no permission" << gameFailed;
        QTest::newRow("trainer not executable") << "trainer" << "no permission" << trainerFailed;
        QTest::newRow("trainer not a program") << "trainer" << "not a program" << trainerFailed;
        QTest::newRow("game for Windows, no Wine") << "game" << "no wine" << refused;
        QTest::newRow("trainer for Windows, no Wine") << "trainer" << "no wine" << refused;
        QTest::newRow("game, no file descriptors left")
            << "game" << "no descriptors" << gameFailed;
    }

    void cannotStart()
    {
        QFETCH(QString, failing);
        QFETCH(QString, how);
        QFETCH(int, code);

        // Every bad file has an .exe name, yet only rows written with writeWindowsProgram go
        // through Wine, so the name alone does not decide how a program is started.
        const QString bad = at(failing == QLatin1String("game") ? QStringLiteral("Games/Bad Game.exe")
                                                               : QStringLiteral("Trainers/Bad Trainer.exe"));
        QString badProgram;
        QString reason;
        if (how == QLatin1String("no permission")) {
            // writeProgram takes a path relative to the root, so the absolute path is turned back
            // into a relative one.
            badProgram = writeProgram(QDir(m_root->path()).relativeFilePath(bad), "bad", kPlain);
            // The expected reason is the system's text for the error, as qt_error_string gives it.
            reason = qt_error_string(EACCES);
        } else if (how == QLatin1String("not a program")) {
            badProgram = writeProgram(QDir(m_root->path()).relativeFilePath(bad), "bad");
            QFile garbage(badProgram);
            QVERIFY(garbage.open(QIODevice::WriteOnly | QIODevice::Truncate));
            // The script is replaced with plain text but keeps its execute bit, so only the
            // attempt to run it fails, with ENOEXEC.
            garbage.write("plain text, neither a script nor a program\n");
            garbage.close();
            reason = qt_error_string(ENOEXEC);
        } else if (how == QLatin1String("no descriptors")) {
            badProgram = writeProgram(QDir(m_root->path()).relativeFilePath(bad), "bad");
            reason = qt_error_string(EMFILE);
        } else {
            badProgram = writeWindowsProgram(QDir(m_root->path()).relativeFilePath(bad));
            QVERIFY(QDir().mkpath(at(QStringLiteral("Empty Bin"))));
            // PATH holds only an empty folder, so no wine can be found.
            qputenv("PATH", QFile::encodeName(at(QStringLiteral("Empty Bin"))));
        }
        QVERIFY(!badProgram.isEmpty());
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
        // Kept so the limit can be restored after the launch.
        QCOMPARE(::getrlimit(RLIMIT_NOFILE, &descriptors), 0);
        const bool exhaust = how == QLatin1String("no descriptors");
        if (exhaust) {
            // dup returns the lowest free descriptor. If descriptors 0 to 9 are open it returns
            // 10, and a limit of 10 then leaves no descriptor free, so the start fails with
            // EMFILE.
            const int lowestFree = ::dup(0);
            QVERIFY(lowestFree >= 0);
            ::close(lowestFree);
            struct rlimit lowered = descriptors;
            lowered.rlim_cur = rlim_t(lowestFree);
            QCOMPARE(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
        }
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
            // The message for the user is the reason alone, with nothing added.
            QCOMPARE(SFile::launchMessage(launched), launched.failure.reason);
            // Nothing to wait for: a fixed wait shows that nothing started.
            QTest::qWait(200);
            QCOMPARE(starts(), QStringList());
            return;
        }
        // A failed start names the program that failed and gives the system's reason for it.
        QCOMPARE(launched.program, badProgram);
        QCOMPARE(launched.failure.reason, reason);
        // A trainer without execute permission is found before anything starts, so the game is not
        // started either.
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
            // The game starts first and fails, so the trainer is never started.
            QVERIFY(!hasRecord(QStringLiteral("trainer")));
        }
    }

    void wine_data()
    {
        QTest::addColumn<QString>("game");
        QTest::addColumn<QString>("trainer");
        QTest::addColumn<QString>("gameSwitch");
        QTest::addColumn<QString>("trainerSwitch");
        // "" means the WINEPREFIX in the environment is kept.
        QTest::addColumn<QString>("prefix"); // "" for the one the program runs with

        // Both programs lie under "My Prefix/drive_c", so that folder is expected as their
        // WINEPREFIX.
        QTest::newRow("game and trainer in one prefix")
            << "My Prefix/drive_c/Program Files/Racing/Racing.exe"
            << "My Prefix/drive_c/Trainers/Racing Trainer/Trainer.exe"
            << "-windowed \"full speed\"" << "-attach Racing.exe" << "My Prefix";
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
        const QString inherited = QStringLiteral("/home/ann/.wine-inherited");
        // Set so the test can tell whether the launcher replaced the inherited prefix or kept it.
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

        // A program outside any prefix keeps the inherited value; one inside gets its prefix
        // folder.
        const QString winePrefix = prefix.isEmpty() ? inherited : at(prefix);
        const QString gameRecord = QStringLiteral("wine ") + QFileInfo(gameFile).fileName();
        const QString trainerRecord = QStringLiteral("wine ") + QFileInfo(trainerFile).fileName();
        QTRY_VERIFY_WITH_TIMEOUT(hasRecord(gameRecord), kStartTimeout);
        QTRY_VERIFY_WITH_TIMEOUT(hasRecord(trainerRecord), kStartTimeout);
        // Wine receives the program file first, then the switch text as one argument; an empty
        // switch adds none.
        QStringList gameArguments{gameFile};
        if (!gameSwitch.isEmpty())
            gameArguments << gameSwitch;
        QStringList trainerArguments{trainerFile};
        if (!trainerSwitch.isEmpty())
            trainerArguments << trainerSwitch;
        QCOMPARE(record(gameRecord), expected(folderOf(gameFile), winePrefix, gameArguments));
        QCOMPARE(record(trainerRecord),
                 expected(folderOf(trainerFile), winePrefix, trainerArguments));
        // The trainer starts last, so its folder stays current after the launch.
        QCOMPARE(canonical(QDir::currentPath()), folderOf(trainerFile));
    }

    void secondLaunchDuringLaunchIsIgnored()
    {
        const QString game = writeProgram(QStringLiteral("Games/Racing.sh"), "game");
        const QString trainer = writeProgram(QStringLiteral("Trainers/Trainer.sh"), "trainer");
        QVERIFY(!game.isEmpty() && !trainer.isEmpty());
        SFile::setGamePath(game);
        SFile::setTrainerPath(trainer);
        makeSaved();
        // -1 stays if the queued call never runs, which makes the comparison below fail.
        int second = -1;
        // Runs while the first launch is processing events, so it is a launch started during a
        // launch.
        duringLaunch([&second] { second = int(SFile::launchFile().result); });

        QCOMPARE(int(SFile::launchFile().result), int(SFile::LaunchResult::Ok));

        // The inner call returns Busy and starts nothing: only two starts appear.
        QCOMPARE(second, int(SFile::LaunchResult::Busy));
        QTRY_COMPARE_WITH_TIMEOUT(starts().size(), 2, kStartTimeout);
        QCOMPARE(starts(), QStringList({"game", "trainer"}));

        // The next click, after the launch, is a launch again.
        QCOMPARE(int(SFile::launchFile().result), int(SFile::LaunchResult::Ok));
        // Two more starts bring the total to four, so the busy state ended with the first launch.
        QTRY_COMPARE_WITH_TIMEOUT(starts().size(), 4, kStartTimeout);
    }
};

// Needs no GUI, only the event queue that the queued calls depend on.
QTEST_GUILESS_MAIN(TestLaunch)
#include "test_launch.moc"
