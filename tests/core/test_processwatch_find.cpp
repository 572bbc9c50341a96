// Finding the game's processes: by the program they run, under Wine by
// the Windows path Wine shows, and by what a launch started and marked.
// The stand-ins and how they are timed: support/ProcessTestStandIns.h.

#include "platform/ProcessWatch.h"

#include "support/ProcessTestStandIns.h"
#include "support/TestFiles.h"

#include <QFile>
#include <QtTest/QtTest>
#include <csignal>
#include <unistd.h>

using ProcessWatch::ProcessRef;
using ProcessWatch::Target;
using namespace ProcessTest;
using namespace std::chrono_literals;

class TestProcessWatchFind : public QObject, private ProcessStandIns {
    Q_OBJECT

private slots:
    void initTestCase() { prepare(); }

    void cleanup() { endStarted(); }

    void findsProcesses_data()
    {
        QTest::addColumn<QString>("program");    // what runs, relative to the test folder
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("argv0");      // its first argument, if set
        QTest::addColumn<QString>("runPrefix");  // its WINEPREFIX: a folder, or "-" for none
        QTest::addColumn<QString>("afterStart"); // "delete" or "replace" the program
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<bool>("found");

        const QString root = m_root.path();
        const QString windowsRoot = QString(root).replace(QLatin1Char('/'), QLatin1Char('\\'));
        const auto row = [&](const char *name, const char *program, const QString &argv0, const char *runPrefix,
                             const char *afterStart, const char *target, const char *prefix, bool found,
                             const QStringList &arguments = {QStringLiteral("300")}) {
            QStringList args;
            for (const QString &argument : arguments)
                args << QString(argument).replace(QLatin1Char('@'), root);
            QTest::newRow(name) << QString::fromUtf8(program) << args << argv0 << QString::fromUtf8(runPrefix)
                                << QString::fromUtf8(afterStart) << QString::fromUtf8(target)
                                << QString::fromUtf8(prefix) << found;
        };
        const auto text = [](const char *t) { return QString::fromUtf8(t); };
        const char *sleep = "native/game";
        const char *wine = "wine/wine64-preloader";
        const char *game = "pfx/drive_c/Games/game.exe";
        const char *steamGame = "steamapps/common/Game/game.exe";
        const QString cGame = text("C:\\Games\\game.exe");

        row("Linux program by the file it runs", sleep, {}, "", "", sleep, "", true);
        row("Linux program of the same name elsewhere", "other/game", {}, "", "", sleep, "", false);
        row("Linux program deleted while it runs", "deleted/game", {}, "", "delete", "deleted/game", "", true);
        row("Linux program replaced by an update while it runs", "replaced/game", {}, "", "replace",
            "replaced/game", "", true);
        row("script by its interpreter's argument", "script/game.sh", {}, "", "", "script/game.sh", "", true);
        row("script through env", "script/env-game.sh", {}, "", "", "script/env-game.sh", "", true);
        row("script with an option on its first line", "script/option-game.sh", {}, "", "",
            "script/option-game.sh", "", true);
        row("script named as another script's argument", "script/other.sh", {}, "", "", "script/game.sh", "",
            false, {QStringLiteral("@/script/game.sh")});

        row("Windows program, C: path of its prefix", wine, cGame, "pfx", "", game, "", true);
        row("Windows program, other letter case", wine, text("c:\\GAMES\\Game.EXE"), "pfx", "", game, "", true);
        row("Windows program, its prefix through a link", wine, cGame, "pfx-link", "", game, "", true);
        row("Windows program of the same name in another folder", wine, text("C:\\Other\\game.exe"), "pfx", "",
            game, "", false);
        row("Windows program, Z: drive", wine, text("Z:") + windowsRoot + text("\\pfx\\drive_c\\Games\\game.exe"),
            "pfx", "", game, "", true);
        row("Windows program, Wine's Unix path form", wine,
            text("\\\\?\\unix") + windowsRoot + text("\\pfx\\drive_c\\Games\\game.exe"), "pfx", "", game, "",
            true);
        row("Windows program, Unix path", wine, root + text("/pfx/drive_c/Games/game.exe"), "pfx", "", game, "",
            true);
        row("Windows program, Unix path of another folder", wine, root + text("/pfx/drive_c/Other/game.exe"), "pfx",
            "", game, "", false);
        row("Windows program, drive the prefix does not map: by name", wine, text("D:\\game.exe"), "pfx", "",
            game, "", true);
        row("Windows program outside its prefix, Z: path", wine,
            text("Z:") + windowsRoot + text("\\steamapps\\common\\Game\\game.exe"), "pfx", "", steamGame, "pfx",
            true);
        row("Windows program outside its prefix, C: path names another file", wine, cGame, "pfx", "", steamGame,
            "pfx", false);
        // Wine's default prefix is where the launch's Wine runs a game that
        // lies in no prefix, and where a Wine without WINEPREFIX runs.
        row("Windows program in the default prefix", wine, text("C:\\Anywhere\\game.exe"), "-", "", steamGame,
            "", true);
        row("the first argument names another program", wine, text("C:\\windows\\system32\\explorer.exe"),
            "pfx", "", game, "", false);

        // Impostors: each would have passed for the game by its name alone.
        row("impostor: a Linux program started under the game's name", sleep, cGame, "pfx", "", game, "", false);
        // Found on the PATH, as a shell starts it: its first argument a bare name.
        row("impostor: a Linux program named like the game", "bin/game.exe", text("game.exe"), "pfx", "", game, "",
            false);
        row("impostor: Wine in another prefix", wine, cGame, "otherpfx", "", game, "", false);
        row("impostor: Wine in the default prefix, the game in its own", wine, cGame, "-", "", game, "", false);
    }

    void findsProcesses()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        QFETCH(QString, argv0);
        QFETCH(QString, runPrefix);
        QFETCH(QString, afterStart);
        QFETCH(QString, target);
        QFETCH(QString, prefix);
        QFETCH(bool, found);

        QList<QPair<QString, QString>> variables;
        if (runPrefix == QLatin1String("-"))
            variables.append({QStringLiteral("WINEPREFIX"), QString()});
        else if (!runPrefix.isEmpty())
            variables.append({QStringLiteral("WINEPREFIX"), at(runPrefix)});
        const ProcessRef process = start(at(program), arguments, argv0, variables);
        QVERIFY(process.isValid());
        if (afterStart == QLatin1String("delete")) {
            QVERIFY(QFile::remove(at(program)));
        } else if (afterStart == QLatin1String("replace")) {
            // As an updater does: a new file renamed over the old one.
            QVERIFY(copyFile(sleepBinary(), at(program + QLatin1String(".new"))));
            QVERIFY(::rename(QFile::encodeName(at(program + QLatin1String(".new"))).constData(),
                             QFile::encodeName(at(program)).constData())
                    == 0);
        }

        Target wanted;
        wanted.program = at(target);
        wanted.winePrefix = prefix.isEmpty() ? QString() : at(prefix);
        const QList<ProcessRef> seen = ProcessWatch::findProcesses(wanted);
        QCOMPARE(seen.contains(process), found);
    }

    // What a launch started for the game is the game, whatever it runs
    // now: a wrapper that has exec'd its binary (which no look by program
    // finds), and a child it detached into a session of its own. Not
    // another copy started elsewhere, nor a Wine process of the prefix it
    // started.
    void whatTheLaunchStartedIsTheGame()
    {
        QVERIFY(copyFile(sleepBinary(), at(QStringLiteral("wrapped/game.bin"))));
        QVERIFY(writeFile(at(QStringLiteral("wrapped/run.sh")),
                          "#!/bin/sh\n"
                          "(setsid \"${0%/*}/game.bin\" 301 </dev/null >/dev/null 2>&1 & echo \"detached $!\" >> \"$1\")\n"
                          "(exec -a wineserver sleep 302 & echo \"server $!\" >> \"$1\")\n"
                          "echo ready >> \"$1\"\n"
                          "exec \"${0%/*}/game.bin\" 300\n",
                          true));
        const ProcessWatch::Mark mark{QStringLiteral("VHOLT_LAUNCH"), QStringLiteral("test/game")};
        const QString bin = QFileInfo(at(QStringLiteral("wrapped/game.bin"))).canonicalFilePath();

        const ProcessRef impostor = start(at(QStringLiteral("wrapped/run.sh")), {at(QStringLiteral("impostor-pids"))});
        const ProcessRef wrapper = start(at(QStringLiteral("wrapped/run.sh")), {at(QStringLiteral("pids"))}, {},
                                         {{mark.name, mark.value}});
        const qint64 detachedPid = readPids(at(QStringLiteral("pids"))).value(QStringLiteral("detached")).pid;
        readPids(at(QStringLiteral("impostor-pids")));
        // Each runs the game's binary by now, the detached one in its new session.
        for (const qint64 pid : {wrapper.pid, impostor.pid, detachedPid})
            QVERIFY(waitUntil([&] { return exeOf(pid) == QFile::encodeName(bin); }));
        const ProcessRef detached = ProcessWatch::processRef(detachedPid);

        // By its program alone the wrapped game is nowhere.
        QCOMPARE(ProcessWatch::findProcesses(program(QStringLiteral("wrapped/run.sh"))), QList<ProcessRef>());

        Target launched = program(QStringLiteral("wrapped/run.sh"));
        launched.started = wrapper;
        launched.mark = mark;
        const QList<ProcessRef> seen = ProcessWatch::findProcesses(launched);
        QCOMPARE(seen.value(0), wrapper); // the oldest first
        QVERIFY(seen.contains(detached));
        QCOMPARE(seen.size(), 2);

        // Once what was started has gone, the mark alone still finds the rest.
        ::kill(pid_t(wrapper.pid), SIGKILL);
        QVERIFY(waitUntil([&] { return !alive(wrapper); }));
        QCOMPARE(ProcessWatch::findProcesses(launched), QList<ProcessRef>{detached});
    }
};

QTEST_GUILESS_MAIN(TestProcessWatchFind)
#include "test_processwatch_find.moc"
