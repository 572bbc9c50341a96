// Launching with values no one should type, but a VarnFile from elsewhere
// may carry: switches and paths full of shell syntax reach the started
// program as they are, as argument and as file name, and nothing runs them
// through a shell; paths that name no program start nothing at all.
//
// The programs are small scripts that record their arguments, NUL after
// each, so that line breaks inside an argument show.

#include "document/SFile.h"
#include "support/ScriptedDialogs.h"
#include "support/StandIn.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest/QtTest>

namespace {

const int kStartTimeout = 60000; // a loaded machine may be slow to start a shell

const QFile::Permissions kExecutable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
const QFile::Permissions kPlain = QFile::ReadOwner | QFile::WriteOwner;

// "@M@" stands for the marker file that any shell running the text would
// create.
const QString kMarker = QStringLiteral("@M@");

} // namespace

class TestHostileLaunch : public QObject {
    Q_OBJECT

private:
    QTemporaryDir *m_root = nullptr;
    QString m_records;
    QString m_marker;
    QString m_startFolder;
    QByteArray m_path;
    ScriptedDialogs m_dialogs;
    TitleRecorder m_window;

    QString at(const QString &relative) const { return m_root->filePath(relative); }

    QString withMarker(QString text) const { return text.replace(kMarker, m_marker); }

    QString writeFile(const QString &file, const QByteArray &bytes, QFile::Permissions permissions)
    {
        if (!QDir().mkpath(QFileInfo(file).absolutePath()))
            return QString();
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
            return QString();
        out.close();
        return out.setPermissions(permissions) ? file : QString();
    }

    // A stand-in that records its starts under the name the shell word
    // `name` gives.
    QString writeProgram(const QString &file, const QByteArray &name, const QByteArray &body = QByteArray())
    {
        return StandIn::write(file, m_records, body, name, kExecutable) ? file : QString();
    }

    QString writeWindowsProgram(const QString &file)
    {
        return writeFile(file, QByteArray("MZ\x90\x00\x03\x00\x00\x00", 8), kPlain);
    }

    // A stand-in for Wine, alone on PATH, recording as "wine <program file>".
    void installFakeWine()
    {
        QVERIFY(!writeProgram(at(QStringLiteral("Fake Bin/wine")), "\"wine ${1##*/}\"").isEmpty());
        qputenv("PATH", QFile::encodeName(at(QStringLiteral("Fake Bin"))));
    }

    bool hasRecord(const QString &name) const { return !StandIn::starts(m_records, name).isEmpty(); }

    // The last start of `name`.
    StandIn::Start lastStart(const QString &name) const
    {
        const QList<StandIn::Start> found = StandIn::starts(m_records, name);
        if (!found.isEmpty())
            return found.constLast();
        StandIn::Start none;
        none.name = QStringLiteral("<no record>");
        return none;
    }

    QStringList arguments(const QString &name) const { return lastStart(name).arguments; }

    // The programs started so far, one name per start, sorted.
    QStringList starts() const
    {
        QStringList names;
        for (const StandIn::Start &start : StandIn::starts(m_records))
            names << start.name;
        names.sort();
        return names;
    }

    void makeSaved()
    {
        SFile::setFileName(at(QStringLiteral("Racing.vhf")));
        SFile::setFileFlag(SFile::False, m_window);
    }

    void launchBoth(const QString &game, const QString &trainer, const QString &switchText)
    {
        SFile::setGamePath(game);
        SFile::setGameSwitch(switchText);
        SFile::setTrainerPath(trainer);
        SFile::setTrainerSwitch(switchText);
        makeSaved();
        verifyNothingToReport(SFile::launchFile());
    }

    // After a launch that started both programs the window has nothing to
    // tell: no program and no reason left over from an earlier launch.
    void verifyNothingToReport(const SFile::Launched &launched)
    {
        QCOMPARE(int(launched.result), int(SFile::LaunchResult::Ok));
        QCOMPARE(launched.program, QString());
        QCOMPARE(launched.failure.reason, QString());
    }

    // Both programs ran with these arguments, nothing else started, and no
    // shell ever ran the text.
    void verifyStarted(const QString &gameRecord, const QString &trainerRecord,
                       const QStringList &gameArguments, const QStringList &trainerArguments)
    {
        QTRY_VERIFY_WITH_TIMEOUT(hasRecord(gameRecord), kStartTimeout);
        QTRY_VERIFY_WITH_TIMEOUT(hasRecord(trainerRecord), kStartTimeout);
        QCOMPARE(arguments(gameRecord), gameArguments);
        QCOMPARE(arguments(trainerRecord), trainerArguments);
        QStringList both{gameRecord, trainerRecord};
        both.sort();
        QTRY_COMPARE_WITH_TIMEOUT(starts().size(), 2, kStartTimeout);
        QCOMPARE(starts(), both);
        QVERIFY2(!QFileInfo::exists(m_marker), "a shell ran part of a value");
    }

private slots:
    void initTestCase()
    {
        m_startFolder = QDir::currentPath();
        m_path = qgetenv("PATH");
        setDialogs(&m_dialogs);
    }

    void init()
    {
        // No blanks in this path, so that a shell would create the marker.
        m_root = new QTemporaryDir;
        QVERIFY(m_root->isValid());
        QVERIFY(!m_root->path().contains(QLatin1Char(' ')));
        m_records = at(QStringLiteral("Records"));
        m_marker = at(QStringLiteral("marker"));
        QVERIFY(QDir().mkpath(m_records));
        SFile::resetFile();
        SFile::setFileFlag(SFile::False, m_window);
    }

    void cleanup()
    {
        QDir::setCurrent(m_startFolder);
        qputenv("PATH", m_path);
        delete m_root;
        m_root = nullptr;
    }

    void switchIsOneLiteralArgument_data()
    {
        QTest::addColumn<bool>("windows");
        QTest::addColumn<QString>("switchText");

        const QList<std::pair<const char *, QString>> switches{
            {"quotes", QStringLiteral("\"a b\" 'c d' \\\"e\\\" \"unclosed")},
            {"semicolons", QStringLiteral("-x; touch @M@; echo")},
            {"command substitution", QStringLiteral("$(touch @M@)")},
            {"backticks", QStringLiteral("`touch @M@`")},
            {"line breaks", QStringLiteral("-a\ntouch @M@\n-b\r\n")},
            {"pipes, redirections, background",
             QStringLiteral("| touch @M@ && touch @M@ & > @M@ 2>&1 <@M@")},
            {"variables, globs, home", QStringLiteral("$HOME ${PATH:-x} * ~ ?.exe [a-z]")},
            {"all at once", QStringLiteral("'$(touch @M@)'\";`touch @M@`\n| touch @M@ #")},
        };
        for (const auto &[name, text] : switches) {
            QTest::addRow("%s", name) << false << text;
            QTest::addRow("%s, through Wine", name) << true << text;
        }
    }

    void switchIsOneLiteralArgument()
    {
        QFETCH(bool, windows);
        QFETCH(QString, switchText);
        const QString text = withMarker(switchText);

        if (windows) {
            installFakeWine();
            const QString game = writeWindowsProgram(at(QStringLiteral("Games/Racing.exe")));
            const QString trainer = writeWindowsProgram(at(QStringLiteral("Trainers/Trainer.exe")));
            QVERIFY(!game.isEmpty() && !trainer.isEmpty());
            launchBoth(game, trainer, text);
            verifyStarted(QStringLiteral("wine Racing.exe"), QStringLiteral("wine Trainer.exe"),
                          {game, text}, {trainer, text});
        } else {
            const QString game = writeProgram(at(QStringLiteral("Games/Racing.sh")), "game");
            const QString trainer = writeProgram(at(QStringLiteral("Trainers/Trainer.sh")), "trainer");
            QVERIFY(!game.isEmpty() && !trainer.isEmpty());
            launchBoth(game, trainer, text);
            verifyStarted(QStringLiteral("game"), QStringLiteral("trainer"), {text}, {text});
        }
    }

    void programPathIsTakenLiterally_data()
    {
        QTest::addColumn<bool>("windows");
        QTest::newRow("programs") << false;
        QTest::newRow("Windows programs, through Wine") << true;
    }

    // Folders and files whose names are shell syntax, line breaks included.
    void programPathIsTakenLiterally()
    {
        QFETCH(bool, windows);
        const QString folder =
            withMarker(QStringLiteral("drive_c/$(touch @M@); `touch @M@` 'x' \"y\"\nz & | touch @M@"));
        const QString game = at(folder + QStringLiteral("/Game; echo $(id) #.exe"));
        const QString trainer = at(folder + QStringLiteral("/-Trainer `id` >x.exe"));

        if (windows) {
            installFakeWine();
            QVERIFY(!writeWindowsProgram(game).isEmpty());
            QVERIFY(!writeWindowsProgram(trainer).isEmpty());
        } else {
            QVERIFY(!writeProgram(game, "game").isEmpty());
            QVERIFY(!writeProgram(trainer, "trainer").isEmpty());
        }
        launchBoth(game, trainer, QStringLiteral("-s"));

        if (windows) {
            verifyStarted(QStringLiteral("wine ") + QFileInfo(game).fileName(),
                          QStringLiteral("wine ") + QFileInfo(trainer).fileName(), {game, "-s"},
                          {trainer, "-s"});
        } else {
            verifyStarted(QStringLiteral("game"), QStringLiteral("trainer"), {"-s"}, {"-s"});
        }
        QCOMPARE(QDir::currentPath(), QFileInfo(trainer).absolutePath());
    }

    void pathOfNoProgramStartsNothing_data()
    {
        QTest::addColumn<QString>("side"); // "game" or "trainer"
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("code");

        const int noGame = int(SFile::LaunchResult::NoGame), noTrainer = int(SFile::LaunchResult::NoTrainer),
                  refused = int(SFile::LaunchResult::Refused);
        QTest::newRow("game: dangling link") << "game" << "dangling link" << noGame;
        QTest::newRow("trainer: dangling link") << "trainer" << "dangling link" << noTrainer;
        QTest::newRow("game: link to a folder") << "game" << "link to a folder" << noGame;
        QTest::newRow("game: loop of links") << "game" << "loop of links" << noGame;
        // A program's path with more after a NUL must not start that program.
        QTest::newRow("game: NUL in the path") << "game" << "NUL" << noGame;
        QTest::newRow("trainer: NUL in the path") << "trainer" << "NUL" << noTrainer;
        QTest::newRow("game for Windows, wine on PATH is a folder")
            << "game" << "wine folder" << refused;
        QTest::newRow("trainer for Windows, wine on PATH not executable")
            << "trainer" << "wine not executable" << refused;
    }

    void pathOfNoProgramStartsNothing()
    {
        QFETCH(QString, side);
        QFETCH(QString, kind);
        QFETCH(int, code);

        const QString game = writeProgram(at(QStringLiteral("Games/Racing.sh")), "game");
        const QString trainer = writeProgram(at(QStringLiteral("Trainers/Trainer.sh")), "trainer");
        QVERIFY(!game.isEmpty() && !trainer.isEmpty());
        const QString real = side == QLatin1String("game") ? game : trainer;
        QString bad = at(QStringLiteral("Bad/") + side + QStringLiteral(".sh"));
        QVERIFY(QDir().mkpath(at(QStringLiteral("Bad"))));
        if (kind == QLatin1String("dangling link")) {
            QVERIFY(QFile::link(at(QStringLiteral("Bad/Gone/program.sh")), bad));
        } else if (kind == QLatin1String("link to a folder")) {
            QVERIFY(QFile::link(QFileInfo(real).absolutePath(), bad));
        } else if (kind == QLatin1String("loop of links")) {
            QVERIFY(QFile::link(bad + QStringLiteral(".2"), bad));
            QVERIFY(QFile::link(bad, bad + QStringLiteral(".2")));
        } else if (kind == QLatin1String("NUL")) {
            bad = real + QChar(0) + QStringLiteral(".bak");
        } else {
            bad = writeWindowsProgram(at(QStringLiteral("Bad/") + side + QStringLiteral(".exe")));
            QVERIFY(!bad.isEmpty());
            if (kind == QLatin1String("wine folder"))
                QVERIFY(QDir().mkpath(at(QStringLiteral("Fake Bin/wine"))));
            else
                QVERIFY(!writeFile(at(QStringLiteral("Fake Bin/wine")), "#!/bin/sh\ntouch " +
                                   QFile::encodeName(m_marker) + "\n", kPlain).isEmpty());
            qputenv("PATH", QFile::encodeName(at(QStringLiteral("Fake Bin"))));
        }
        SFile::setGamePath(side == QLatin1String("game") ? bad : game);
        SFile::setTrainerPath(side == QLatin1String("trainer") ? bad : trainer);
        makeSaved();
        const QString before = QDir::currentPath();

        const SFile::Launched launched = SFile::launchFile();
        QCOMPARE(int(launched.result), code);

        if (code == int(SFile::LaunchResult::NoGame) || code == int(SFile::LaunchResult::NoTrainer)) {
            QCOMPARE(QDir::currentPath(), before);
            QCOMPARE(launched.program, QString());
            QCOMPARE(launched.failure.reason, QString());
        } else {
            // Known before anything starts: nothing did.
            QCOMPARE(launched.program, QString());
            QVERIFY2(launched.failure.reason.contains(QLatin1String("Wine")),
                     qPrintable(launched.failure.reason));
        }

        // Put right, the document launches, and that launch is all that
        // ever started: a game the failed trainer followed, at most.
        qputenv("PATH", m_path);
        SFile::setGamePath(game);
        SFile::setTrainerPath(trainer);
        verifyNothingToReport(SFile::launchFile());
        const QStringList expected = code == int(SFile::LaunchResult::TrainerFailed)
                                         ? QStringList{"game", "game", "trainer"}
                                         : QStringList{"game", "trainer"};
        QTRY_VERIFY_WITH_TIMEOUT(hasRecord(QStringLiteral("trainer")), kStartTimeout);
        QTRY_COMPARE_WITH_TIMEOUT(starts().size(), expected.size(), kStartTimeout);
        QCOMPARE(starts(), expected);
        QVERIFY(!QFileInfo::exists(m_marker));
    }

    // Wine comes from an absolute entry of PATH, whatever folder is current
    // when a program starts: an empty or relative entry names the folder
    // of the program being started, where anyone who can write a game's
    // folder can put a "wine" of their own.
    void helperOnlyFromAbsoluteSearchPath_data()
    {
        QTest::addColumn<QString>("entry"); // the relative entry, before the real Wine's
        QTest::addColumn<QString>("where"); // the impostor, below each program's folder

        QTest::newRow("dot") << "." << "wine";
        QTest::newRow("empty entry") << "" << "wine";
        QTest::newRow("relative folder") << "bin" << "bin/wine";
        QTest::newRow("dot-dot") << ".." << "../wine";
    }

    void helperOnlyFromAbsoluteSearchPath()
    {
        QFETCH(QString, entry);
        QFETCH(QString, where);

        const QString prefix = at(QStringLiteral("Prefix"));
        const QString game = writeWindowsProgram(prefix + QStringLiteral("/drive_c/Games/Racing/Racing.exe"));
        const QString trainer =
            writeWindowsProgram(prefix + QStringLiteral("/drive_c/Trainers/Racing/Trainer.exe"));
        QVERIFY(!game.isEmpty() && !trainer.isEmpty());
        for (const QString &program : {game, trainer}) {
            const QString impostor = QFileInfo(program).absolutePath() + u'/' + where;
            QVERIFY(!writeProgram(impostor, "impostor",
                                  "command -p touch '" + QFile::encodeName(m_marker) + "'\n")
                         .isEmpty());
        }
        QVERIFY(!writeProgram(at(QStringLiteral("Fake Bin/wine")), "\"wine ${1##*/}\"").isEmpty());
        qputenv("PATH", QFile::encodeName(entry) + ':' + QFile::encodeName(at(QStringLiteral("Fake Bin"))));

        launchBoth(game, trainer, QStringLiteral("-s"));

        // Each ran in its own folder, in the prefix.
        const auto place = [&prefix](const QString &program) {
            return QStringList{QFileInfo(program).canonicalPath(), prefix};
        };
        const auto placeOf = [this](const QString &name) {
            const StandIn::Start start = lastStart(name);
            return QStringList{start.cwd, start.environment.value(QStringLiteral("WINEPREFIX"))};
        };
        QTRY_VERIFY_WITH_TIMEOUT(hasRecord(QStringLiteral("wine Racing.exe")), kStartTimeout);
        QTRY_VERIFY_WITH_TIMEOUT(hasRecord(QStringLiteral("wine Trainer.exe")), kStartTimeout);
        QCOMPARE(arguments(QStringLiteral("wine Racing.exe")), QStringList({game, "-s"}));
        QCOMPARE(placeOf(QStringLiteral("wine Racing.exe")), place(game));
        QCOMPARE(arguments(QStringLiteral("wine Trainer.exe")), QStringList({trainer, "-s"}));
        QCOMPARE(placeOf(QStringLiteral("wine Trainer.exe")), place(trainer));
        QTRY_COMPARE_WITH_TIMEOUT(starts().size(), 2, kStartTimeout);
        QCOMPARE(starts(), QStringList({"wine Racing.exe", "wine Trainer.exe"}));
        QVERIFY2(!QFileInfo::exists(m_marker), "a wine from a relative PATH entry ran");
    }
};

QTEST_GUILESS_MAIN(TestHostileLaunch)
#include "test_hostile_launch.moc"
