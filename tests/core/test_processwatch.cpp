// Finding, watching and ending real processes. Stand-in games and trainers
// are copies of sleep and small bash scripts, started detached the way a
// launcher starts them, so none of them is the test's child. A Windows
// program under Wine is a process that runs Wine's loader, whose first
// argument Wine has rewritten to the program's Windows path, with the
// prefix in its environment: a copy of sleep named as the loader, started
// with `exec -a` and WINEPREFIX, gives a stand-in the same (test_wine sees
// the real Wine's). Impostors are what a user's other programs could be:
// anything named like the game, Wine in another prefix, a script that
// names the game as an argument.
//
// Timing: every wait below is a bound against a hang, never the thing
// under test. A shared 2-core CI machine may take seconds to start a shell,
// so the bounds are tens of seconds; what is asserted is which processes
// run, were asked to end or were ended forcibly, and, for the grace period,
// only the lower bound that the code itself guarantees.

#include "platform/ProcessWatch.h"

#include "support/TestFiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest/QtTest>
#include <algorithm>
#include <csignal>
#include <functional>
#include <grp.h>
#include <sys/types.h>
#include <unistd.h>

using ProcessWatch::ProcessRef;
using ProcessWatch::Target;
using namespace std::chrono_literals;

namespace {

const int kStartTimeout = 30000;
const int kEndTimeout = 30000;

// An independent look at /proc: the state and start time of `pid`, or
// nothing when it has gone (a zombie counts as gone).
bool alive(const ProcessRef &process)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(process.pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    return fields.size() > 19 && fields[0] != "Z" && fields[0] != "X"
           && fields[19].toULongLong() == process.startTime;
}

QByteArray exeOf(qint64 pid)
{
    return QFile::encodeName(QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget());
}

QByteArray firstArgumentOf(qint64 pid)
{
    QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (!cmdline.open(QIODevice::ReadOnly))
        return {};
    const QByteArray text = cmdline.readAll();
    return text.left(text.indexOf('\0'));
}

bool copyFile(const QString &from, const QString &to)
{
    return QDir().mkpath(QFileInfo(to).absolutePath()) && QFile::copy(from, to);
}

QString sleepBinary()
{
    return QFileInfo(QStandardPaths::findExecutable(QStringLiteral("sleep"))).canonicalFilePath();
}

} // namespace

class TestProcessWatch : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_root;
    QList<ProcessRef> m_started;
    QString m_bash;

    QString at(const QString &relative) const { return m_root.filePath(relative); }

    Target program(const QString &relative) const
    {
        Target target;
        target.program = at(relative);
        return target;
    }

    // Starts `program` detached, with `argv0` as its first argument when
    // given (as Wine shows a Windows program), and waits until it runs the
    // program rather than the shell that sets argv0.
    ProcessRef start(const QString &program, const QStringList &arguments = {}, const QString &argv0 = {},
                     const QList<QPair<QString, QString>> &variables = {})
    {
        QProcess process;
        if (!variables.isEmpty()) {
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            for (const auto &[name, value] : variables) {
                if (value.isNull())
                    environment.remove(name);
                else
                    environment.insert(name, value);
            }
            process.setProcessEnvironment(environment);
        }
        // The stand-ins must not hold the test's output open after it ends.
        process.setStandardInputFile(QProcess::nullDevice());
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(QProcess::nullDevice());
        process.setWorkingDirectory(m_root.path());
        if (argv0.isEmpty()) {
            process.setProgram(program);
            process.setArguments(arguments);
        } else {
            process.setProgram(m_bash);
            process.setArguments(QStringList{QStringLiteral("-c"), QStringLiteral("exec -a \"$0\" \"$@\""), argv0,
                                             program}
                                 + arguments);
        }
        qint64 pid = 0;
        if (!process.startDetached(&pid))
            return {};
        // Until the stand-in runs what it stands for, it is the shell that
        // sets its first argument, or env looking for an interpreter.
        const QByteArray env = QFile::encodeName(
            QFileInfo(QStandardPaths::findExecutable(QStringLiteral("env"))).canonicalFilePath());
        (void)QTest::qWaitFor(
            [&] { return argv0.isEmpty() ? exeOf(pid) != env : firstArgumentOf(pid) == argv0.toUtf8(); },
            kStartTimeout);
        const ProcessRef ref = ProcessWatch::processRef(pid);
        m_started.append(ref);
        return ref;
    }

    // A file Wine would run: only its first two bytes matter here.
    void makeWindowsProgram(const QString &relative)
    {
        QVERIFY(writeFile(at(relative), QByteArrayLiteral("MZ stand-in")));
    }

    // The lines "name pid" a trainer script writes, once it says "ready".
    QHash<QString, ProcessRef> readPids(const QString &file)
    {
        QHash<QString, ProcessRef> pids;
        QByteArray text;
        (void)QTest::qWaitFor(
            [&] {
                QFile in(file);
                if (in.open(QIODevice::ReadOnly))
                    text = in.readAll();
                return text.contains("ready\n");
            },
            kStartTimeout);
        for (const QByteArray &line : text.split('\n')) {
            const QList<QByteArray> words = line.split(' ');
            if (words.size() != 2)
                continue;
            // A child may still be between fork and exec: wait until it runs
            // what it was started for.
            const qint64 pid = words[1].toLongLong();
            (void)QTest::qWaitFor([&] { return exeOf(pid) != QFile::encodeName(m_bash); }, kStartTimeout);
            const ProcessRef ref = ProcessWatch::processRef(pid);
            pids.insert(QString::fromUtf8(words[0]), ref);
            m_started.append(ref);
        }
        return pids;
    }

    static bool waitUntil(const std::function<bool()> &condition, int timeout = kEndTimeout)
    {
        return QTest::qWaitFor(condition, timeout);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_root.isValid());
        m_bash = QFileInfo(QStandardPaths::findExecutable(QStringLiteral("bash"))).canonicalFilePath();
        QVERIFY2(!m_bash.isEmpty(), "bash is needed to start the stand-ins");
        QVERIFY(!sleepBinary().isEmpty());
        QVERIFY(ProcessWatch::isSupported());

        // A Wine prefix as far as process names go: its drives; another
        // prefix, and the first one again through a link.
        QVERIFY(QDir().mkpath(at(QStringLiteral("pfx/dosdevices"))));
        QVERIFY(QFile::link(QStringLiteral("../drive_c"), at(QStringLiteral("pfx/dosdevices/c:"))));
        QVERIFY(QFile::link(QStringLiteral("/"), at(QStringLiteral("pfx/dosdevices/z:"))));
        QVERIFY(QDir().mkpath(at(QStringLiteral("otherpfx/dosdevices"))));
        QVERIFY(QFile::link(at(QStringLiteral("pfx")), at(QStringLiteral("pfx-link"))));
        makeWindowsProgram(QStringLiteral("pfx/drive_c/Games/game.exe"));
        makeWindowsProgram(QStringLiteral("pfx/drive_c/Other/game.exe"));
        // A Steam game: its files outside the prefix it runs in.
        makeWindowsProgram(QStringLiteral("steamapps/common/Game/game.exe"));
        // Wine's loader as far as the process list goes; and a Linux program
        // that merely bears a Windows program's name.
        QVERIFY(copyFile(sleepBinary(), at(QStringLiteral("wine/wine64-preloader"))));
        QVERIFY(copyFile(sleepBinary(), at(QStringLiteral("bin/game.exe"))));

        for (const QString &folder : {QStringLiteral("native"), QStringLiteral("other"),
                                      QStringLiteral("deleted"), QStringLiteral("replaced")})
            QVERIFY(copyFile(sleepBinary(), at(folder + QLatin1String("/game"))));
        QVERIFY(writeFile(at(QStringLiteral("script/game.sh")), "#!/bin/sh\nsleep 300\n", true));
        QVERIFY(writeFile(at(QStringLiteral("script/env-game.sh")), "#!/usr/bin/env bash\nsleep 300\n", true));
        QVERIFY(writeFile(at(QStringLiteral("script/option-game.sh")), "#!/bin/sh -e\nsleep 300\n", true));
        QVERIFY(writeFile(at(QStringLiteral("script/other.sh")), "#!/bin/sh\nsleep 300\n", true));
    }

    void cleanup()
    {
        const qint64 ownSession = ::getsid(0);
        QList<ProcessRef> doomed;
        for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            const ProcessRef process = ProcessWatch::processRef(entry.toLongLong());
            if (!process.isValid() || process.session == ownSession)
                continue;
            if (std::any_of(m_started.cbegin(), m_started.cend(), [&](const ProcessRef &started) {
                    return started == process || (started.isValid() && started.session == process.session);
                }))
                doomed.append(process);
        }
        for (const ProcessRef &process : std::as_const(m_started)) {
            if (process.isValid() && !doomed.contains(process))
                doomed.append(process);
        }
        for (const ProcessRef &process : std::as_const(doomed)) {
            if (alive(process))
                ::kill(static_cast<pid_t>(process.pid), SIGKILL);
        }
        QVERIFY(waitUntil([&] { return std::none_of(doomed.cbegin(), doomed.cend(), alive); }));
        m_started.clear();
    }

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

    void waiterSeesAGameThatStartsLater()
    {
        ProcessWatch::Waiter waiter(program(QStringLiteral("native/game")), 60s);
        QSignalSpy appeared(&waiter, &ProcessWatch::Waiter::appeared);
        QSignalSpy timedOut(&waiter, &ProcessWatch::Waiter::timedOut);
        waiter.start();
        // A few looks find nothing before the game starts.
        QTest::qWait(1000);
        QCOMPARE(appeared.count(), 0);
        const ProcessRef game = start(at(QStringLiteral("native/game")), {QStringLiteral("300")});
        QVERIFY(game.isValid());
        QVERIFY(appeared.wait(kStartTimeout));
        QCOMPARE(appeared.count(), 1);
        QCOMPARE(appeared.first().first().value<ProcessRef>(), game);
        QCOMPARE(timedOut.count(), 0);
    }

    void waiterSeesARunningGameFromTheEventLoop()
    {
        const ProcessRef game = start(at(QStringLiteral("native/game")), {QStringLiteral("300")});
        ProcessWatch::Waiter waiter(program(QStringLiteral("native/game")), 60s);
        QSignalSpy appeared(&waiter, &ProcessWatch::Waiter::appeared);
        waiter.start();
        QCOMPARE(appeared.count(), 0);
        QVERIFY(appeared.wait(kStartTimeout));
        QCOMPARE(appeared.first().first().value<ProcessRef>(), game);
    }

    void waiterGivesUpAfterTheLimit()
    {
        const auto limit = 1500ms;
        ProcessWatch::Waiter waiter(program(QStringLiteral("native/game")), limit);
        QSignalSpy appeared(&waiter, &ProcessWatch::Waiter::appeared);
        QSignalSpy timedOut(&waiter, &ProcessWatch::Waiter::timedOut);
        QElapsedTimer clock;
        clock.start();
        waiter.start();
        QVERIFY(timedOut.wait(kEndTimeout));
        QVERIFY(clock.elapsed() >= limit.count());
        QCOMPARE(appeared.count(), 0);
        // It looks no more once it has given up.
        start(at(QStringLiteral("native/game")), {QStringLiteral("300")});
        QTest::qWait(600);
        QCOMPARE(appeared.count(), 0);
        QCOMPARE(timedOut.count(), 1);
    }

    void exitWatcherSeesTheEnd_data()
    {
        QTest::addColumn<bool>("polling");
        QTest::newRow("process descriptor") << false;
        QTest::newRow("polling") << true;
    }

    void exitWatcherSeesTheEnd()
    {
        QFETCH(bool, polling);
        const auto method = polling ? ProcessWatch::ExitWatcher::Method::Polling
                                    : ProcessWatch::ExitWatcher::Method::Automatic;
        const QString cue = at(QStringLiteral("cue"));
        QFile::remove(cue);
        QVERIFY(writeFile(at(QStringLiteral("cued.sh")),
                          "#!/bin/bash\nwhile [ ! -e \"$1\" ]; do sleep 0.05; done\n", true));
        const ProcessRef game = start(at(QStringLiteral("cued.sh")), {cue});
        QVERIFY(game.isValid());

        ProcessWatch::ExitWatcher watcher(game, nullptr, method);
        QSignalSpy ended(&watcher, &ProcessWatch::ExitWatcher::ended);
        watcher.start();
        QCOMPARE(watcher.method(), method);
        // A fixed wait: nothing ends while the game runs.
        QTest::qWait(600);
        QCOMPARE(ended.count(), 0);
        QVERIFY(alive(game));

        QVERIFY(writeFile(cue, ""));
        QVERIFY(ended.wait(kEndTimeout));
        QVERIFY(!alive(game));
        // A fixed wait: the end is told once.
        QTest::qWait(300);
        QCOMPARE(ended.count(), 1);
    }

    void exitWatcherTakesANewerProcessForTheEnd()
    {
        const ProcessRef running = start(at(QStringLiteral("native/game")), {QStringLiteral("300")});
        // The same number, but not the process that was seen.
        ProcessRef stale = running;
        stale.startTime -= 1;
        ProcessWatch::ExitWatcher watcher(stale);
        QSignalSpy ended(&watcher, &ProcessWatch::ExitWatcher::ended);
        watcher.start();
        QCOMPARE(ended.count(), 0); // from the event loop, never inside start()
        QVERIFY(ended.wait(kEndTimeout));
        QVERIFY(alive(running));
    }

    // The whole close-with-the-game path: the trainer waits for the game,
    // watches it, and is ended with all its children when the game ends;
    // Wine's processes of the prefix and everything unrelated stay.
    void trainerEndsWithItsChildrenAfterTheGame()
    {
        const QString records = at(QStringLiteral("records-polite"));
        QVERIFY(QDir().mkpath(records));
        // Stands for a wineserver that ran before the trainer, and for a
        // program the trainer has nothing to do with.
        const ProcessRef wineserver = start(sleepBinary(), {QStringLiteral("300")}, QStringLiteral("wineserver"));
        const ProcessRef unrelated = start(sleepBinary(), {QStringLiteral("300")});

        // A trainer that notes the polite request and leaves; its children
        // as Linux and Wine leave them: a plain child; one orphaned by a
        // subshell that exited, as Wine's double fork leaves a Windows
        // program's child; the prefix's explorer.exe and a wineserver, which
        // it may have started first but which belong to the prefix; and an
        // orphan in a process group of its own, found through the session.
        const QByteArray trainer =
            "#!/bin/bash\n"
            "rec=\"$1\"\n"
            "trap 'echo asked >> \"$rec/trainer-term\"; exit 0' TERM\n"
            "sleep 300 & echo \"child $!\" >> \"$rec/pids\"\n"
            "(sleep 300 & echo \"orphan $!\" >> \"$rec/pids\")\n"
            "(set -m; sleep 300 & echo \"regrouped $!\" >> \"$rec/pids\")\n"
            "(exec -a 'C:\\Trainer\\helper.exe' sleep 300 & echo \"helper $!\" >> \"$rec/pids\")\n"
            "(exec -a 'C:\\windows\\system32\\explorer.exe' sleep 300 & echo \"explorer $!\" >> \"$rec/pids\")\n"
            "(exec -a wineserver sleep 300 & echo \"ownserver $!\" >> \"$rec/pids\")\n"
            "echo ready >> \"$rec/pids\"\n"
            "while :; do sleep 0.05; done\n";
        QVERIFY(writeFile(at(QStringLiteral("trainer.sh")), trainer, true));

        const QString cue = at(QStringLiteral("game-ends"));
        QVERIFY(writeFile(at(QStringLiteral("game.sh")),
                          "#!/bin/bash\nwhile [ ! -e \"$1\" ]; do sleep 0.05; done\n", true));

        ProcessWatch::Waiter waiter(program(QStringLiteral("game.sh")), 60s);
        QSignalSpy appeared(&waiter, &ProcessWatch::Waiter::appeared);
        waiter.start();
        const ProcessRef gameProcess = start(at(QStringLiteral("game.sh")), {cue});
        QVERIFY(appeared.wait(kStartTimeout));
        QCOMPARE(appeared.first().first().value<ProcessRef>(), gameProcess);

        const ProcessRef trainerProcess = start(at(QStringLiteral("trainer.sh")), {records});
        const QHash<QString, ProcessRef> pids = readPids(records + QLatin1String("/pids"));
        QCOMPARE(pids.size(), 6);
        QVERIFY(pids[QStringLiteral("regrouped")].group != trainerProcess.group);

        ProcessWatch::ExitWatcher watcher(gameProcess);
        QSignalSpy ended(&watcher, &ProcessWatch::ExitWatcher::ended);
        watcher.start();
        QVERIFY(writeFile(cue, ""));
        QVERIFY(ended.wait(kEndTimeout));

        const ProcessWatch::EndResult result = ProcessWatch::endTree(trainerProcess, 20s);
        QVERIFY(result.ok());
        QVERIFY(result.forced.isEmpty());
        QVERIFY(QFile::exists(records + QLatin1String("/trainer-term")));
        for (const ProcessRef &gone : {trainerProcess, pids[QStringLiteral("child")], pids[QStringLiteral("orphan")],
                                       pids[QStringLiteral("regrouped")], pids[QStringLiteral("helper")]}) {
            QVERIFY2(result.asked.contains(gone.pid), qPrintable(QString::number(gone.pid)));
            QVERIFY(!alive(gone));
        }
        for (const ProcessRef &kept : {pids[QStringLiteral("explorer")], pids[QStringLiteral("ownserver")],
                                       wineserver, unrelated}) {
            QVERIFY(!result.asked.contains(kept.pid));
            QVERIFY(alive(kept));
        }
    }

    void trainerIgnoringTheRequestIsEndedAfterTheGrace()
    {
        const QString records = at(QStringLiteral("records-stubborn"));
        QVERIFY(QDir().mkpath(records));
        // An ignored signal stays ignored in children, so both refuse.
        QVERIFY(writeFile(at(QStringLiteral("stubborn.sh")),
                          "#!/bin/bash\n"
                          "trap '' TERM\n"
                          "sleep 300 & echo \"child $!\" >> \"$1/pids\"\n"
                          "echo ready >> \"$1/pids\"\n"
                          "while :; do sleep 0.05; done\n",
                          true));
        const ProcessRef unrelated = start(sleepBinary(), {QStringLiteral("300")});
        const ProcessRef trainer = start(at(QStringLiteral("stubborn.sh")), {records});
        const ProcessRef child = readPids(records + QLatin1String("/pids")).value(QStringLiteral("child"));
        QVERIFY(child.isValid());

        const auto grace = 1500ms;
        QElapsedTimer clock;
        clock.start();
        const ProcessWatch::EndResult result = ProcessWatch::endTree(trainer, grace);
        QVERIFY(clock.elapsed() >= grace.count());
        QVERIFY(result.ok());
        QVERIFY(result.asked.contains(trainer.pid));
        QVERIFY(result.forced.contains(trainer.pid));
        QVERIFY(result.forced.contains(child.pid));
        QVERIFY(!alive(trainer));
        QVERIFY(!alive(child));
        QVERIFY(alive(unrelated));
    }

    // A trainer that runs as our own child, in our session and group: only
    // its descendants are its own, never the session's other members, and
    // never this program.
    void trainerInOurSessionTakesOnlyItsDescendants()
    {
        QProcess siblingProcess;
        siblingProcess.start(sleepBinary(), {QStringLiteral("300")});
        QVERIFY(siblingProcess.waitForStarted(kStartTimeout));
        const ProcessRef sibling = ProcessWatch::processRef(siblingProcess.processId());
        QCOMPARE(sibling.session, static_cast<qint64>(::getsid(0)));
        QProcess trainer;
        trainer.start(m_bash, {QStringLiteral("-c"), QStringLiteral("sleep 300 & echo $!; wait")});
        QVERIFY(trainer.waitForReadyRead(kStartTimeout));
        const ProcessRef child = ProcessWatch::processRef(trainer.readAllStandardOutput().trimmed().toLongLong());
        QVERIFY(child.isValid());
        const ProcessRef root = ProcessWatch::processRef(trainer.processId());
        QCOMPARE(root.session, static_cast<qint64>(::getsid(0)));

        const ProcessWatch::EndResult result = ProcessWatch::endTree(root, 20s);
        QVERIFY(result.ok());
        QCOMPARE(result.asked.size(), 2);
        QVERIFY(trainer.waitForFinished(kEndTimeout));
        QVERIFY(waitUntil([&] { return !alive(child); }));
        QVERIFY(alive(sibling));
        siblingProcess.kill();
        siblingProcess.waitForFinished(kEndTimeout);
    }

    void staleRootEndsNothing()
    {
        const ProcessRef running = start(sleepBinary(), {QStringLiteral("300")});
        const ProcessRef stale{running.pid, running.startTime + 1, 0, 0};
        const ProcessWatch::EndResult result = ProcessWatch::endTree(stale, 1s);
        QVERIFY(result.asked.isEmpty());
        QVERIFY(result.forced.isEmpty());
        QVERIFY(alive(running));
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

    // A trainer's child that detached with setsid has neither a parent link
    // nor the session to show that it is the trainer's: the mark on the
    // trainer's start does. A process with another launch's mark stays.
    void endTreeTakesWhatTheTrainerDetached()
    {
        const QString records = at(QStringLiteral("records-detached"));
        QVERIFY(QDir().mkpath(records));
        QVERIFY(writeFile(at(QStringLiteral("detaching.sh")),
                          "#!/bin/bash\n"
                          "(setsid sleep 300 </dev/null >/dev/null 2>&1 & echo \"detached $!\" >> \"$1/pids\")\n"
                          "echo ready >> \"$1/pids\"\n"
                          "while :; do sleep 0.05; done\n",
                          true));
        const ProcessWatch::Mark mark{QStringLiteral("VHOLT_LAUNCH"), QStringLiteral("test/trainer")};
        const ProcessRef otherLaunch = start(sleepBinary(), {QStringLiteral("300")}, {},
                                             {{mark.name, QStringLiteral("other/trainer")}});
        const ProcessRef trainer = start(at(QStringLiteral("detaching.sh")), {records}, {}, {{mark.name, mark.value}});
        const qint64 detachedPid = readPids(records + QLatin1String("/pids")).value(QStringLiteral("detached")).pid;
        QVERIFY(waitUntil([&] { return exeOf(detachedPid) == QFile::encodeName(sleepBinary()); }));
        const ProcessRef detached = ProcessWatch::processRef(detachedPid);
        QVERIFY(detached.isValid());
        QVERIFY(detached.session != trainer.session);

        const ProcessWatch::EndResult result = ProcessWatch::endTree(trainer, 20s, mark);
        QVERIFY(result.ok());
        QVERIFY(result.asked.contains(detached.pid));
        QVERIFY(waitUntil([&] { return !alive(detached) && !alive(trainer); }));
        QVERIFY(alive(otherLaunch));
    }

    // Another user's processes are never the game nor the trainer's, mark
    // and all. Run as root, the test starts one as "nobody"; without root
    // it cannot make one.
    void anotherUsersProcessIsNeverOurs()
    {
        if (::geteuid() != 0)
            QSKIP("starting a process as another user needs root");
        const ProcessWatch::Mark mark{QStringLiteral("VHOLT_LAUNCH"), QStringLiteral("test/trainer")};
        QProcess other;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(mark.name, mark.value);
        other.setProcessEnvironment(environment);
        other.setChildProcessModifier([] {
            const gid_t nobody = 65534;
            if (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0)
                ::_exit(127);
        });
        other.start(QStringLiteral("/bin/sleep"), {QStringLiteral("300")});
        QVERIFY(other.waitForStarted(kStartTimeout));
        const ProcessRef stranger = ProcessWatch::processRef(other.processId());
        QVERIFY(waitUntil([&] {
            QFile status(QStringLiteral("/proc/%1/status").arg(stranger.pid));
            return status.open(QIODevice::ReadOnly) && status.readAll().contains("\nUid:\t65534");
        }));

        Target marked;
        marked.mark = mark;
        QVERIFY(!ProcessWatch::findProcesses(marked).contains(stranger));
        const ProcessRef trainer = start(sleepBinary(), {QStringLiteral("300")}, {}, {{mark.name, mark.value}});
        const ProcessWatch::EndResult result = ProcessWatch::endTree(trainer, 5s, mark);
        QVERIFY(result.asked.contains(trainer.pid));
        QVERIFY(!result.asked.contains(stranger.pid));
        QVERIFY(alive(stranger));
        other.kill();
        other.waitForFinished(kEndTimeout);
    }
};

QTEST_GUILESS_MAIN(TestProcessWatch)
#include "test_processwatch.moc"
