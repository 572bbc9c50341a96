// vholt-launch run as a process on VarnFiles the test writes: its exit code,
// what it says on standard error, what a dry run prints, and what the
// programs it starts receive (stand-ins for Wine, Steam and Proton note
// their arguments, folder and variables).

#include "Product.h"
#include "app/Shortcut.h"
#include "support/LaunchCommand.h"

#include <QtTest/QtTest>

namespace {

const QByteArray kMz("MZ\x90\x00\x03\x00\x00\x00\x04\x00\x00\x00\xff\xff", 14);
// Owner read and write plus group read, with no execute bit; a file written with it cannot be run
// unless ExeOwner is added, as it is for text.sh.
constexpr QFile::Permissions kPlain = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup;

// Builds VarnFile text with CRLF line ends. The arguments fill %1 to %5 in the order version,
// trainerLaunchesGame, trainer, game, gameSwitch, so the trainer's Path comes before the game's.
// For example, varnFile("g", "t") gives
// "...[Trainer]\r\nTrainerLaunchesGame=false\r\nPath=t\r\n...[Game]\r\nLaunchGameFirst=false\r\nPath=g\r\nSwitch=\r\n".
QByteArray varnFile(const QString &game, const QString &trainer, const QString &launch = QString(),
                    const QString &version = QStringLiteral("1.0"),
                    const QString &gameSwitch = QString(), bool trainerLaunchesGame = false)
{
    QString text = QStringLiteral("[General]\r\nVHF.Version=%1\r\n[Trainer]\r\nTrainerLaunchesGame=%2\r\n"
                                  "Path=%3\r\nSwitch=\r\n[Game]\r\nLaunchGameFirst=false\r\nPath=%4\r\n"
                                  "Switch=%5\r\n")
                       .arg(version, trainerLaunchesGame ? QStringLiteral("true") : QStringLiteral("false"),
                            trainer, game, gameSwitch);
    // The [Launch] section is added only when launch text is given; callers end each of its lines
    // with CRLF themselves.
    if (!launch.isEmpty())
        text += QStringLiteral("[Launch]\r\n") + launch;
    return text.toUtf8();
}

} // namespace

class TestLaunchCommand : public QObject {
    Q_OBJECT

    LaunchWorld m_world;

    // Rows write paths under the placeholder @R@ so they can be constants. Here @R@ becomes
    // m_world's root, both in the VarnFile text and in the expected output.
    QString expand(QString text) const
    {
        return text.replace(QLatin1String("@R@"), m_world.root());
    }

    QStringList expand(const QStringList &lines) const
    {
        QStringList out;
        for (const QString &line : lines)
            out << expand(line);
        return out;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_world.dir.isValid());
        QVERIFY(QDir().mkpath(m_world.records()));
        // emptybin stays empty; rows with standIns false use it as the whole PATH, so no wine or
        // steam is found.
        QVERIFY(QDir().mkpath(m_world.at(QStringLiteral("emptybin"))));
        QVERIFY(QDir().mkpath(m_world.at(QStringLiteral("run"))));
        // Each of these notes its folder, WINEPREFIX, STEAM_COMPAT_DATA_PATH and arguments on
        // every start; portal2.sh stands for the Steam game itself.
        for (const char *standIn : {"bin/wine", "bin/steam", "games/game.sh", "games/trainer.sh",
                                    "home/.local/share/Steam/steamapps/common/Portal 2/portal2.sh"})
            QVERIFY(m_world.writeRecorder(QLatin1String(standIn)));
        // As a Proton build's script tells its version: this one knows the
        // verb that joins a running prefix.
        QVERIFY(m_world.writeRecorder(QStringLiteral("proton/Proton 9.0/proton"),
                                      "#    elif sys.argv[1] == \"runinprefix\":\n"));
        // A valid script without the execute bit; starting it gives the "Permission denied" rows.
        QVERIFY(m_world.write(QStringLiteral("games/plain.sh"), "#!/bin/sh\n", kPlain));
        // Executable, but only its start can tell it is no program.
        QVERIFY(m_world.write(QStringLiteral("games/text.sh"), "plain text, no program\n",
                              kPlain | QFile::ExeOwner));
        // The executables sit under pfx/drive_c, and the Wine rows expect WINEPREFIX=@R@/pfx for
        // them.
        QVERIFY(m_world.write(QStringLiteral("pfx/drive_c/Games/game.exe"), kMz, kPlain));
        QVERIFY(m_world.write(QStringLiteral("pfx/drive_c/Games/trainer.exe"), kMz, kPlain));
        // The manifest ties app 620 to the install folder "Portal 2". That is why the Steam rows
        // expect steam -applaunch 620 for portal2.sh under common/Portal 2.
        QVERIFY(m_world.write(QStringLiteral("home/.local/share/Steam/steamapps/appmanifest_620.acf"),
                              "\"AppState\"\n{\n\t\"appid\"\t\t\"620\"\n\t\"name\"\t\t\"Portal 2\"\n"
                              "\t\"installdir\"\t\t\"Portal 2\"\n}\n", kPlain));
        // This prefix exists for the Proton rows; their expected STEAM_COMPAT_DATA_PATH is its
        // parent, compatdata/400.
        QVERIFY(QDir().mkpath(m_world.at(QStringLiteral("home/.local/share/Steam/steamapps/compatdata/400/pfx"))));
        // Larger than any VarnFile the reader takes; sparse, so it costs nothing.
        QFile big(m_world.at(QStringLiteral("big.vhf")));
        QVERIFY(big.open(QIODevice::WriteOnly));
        // (128 << 20) + 1 is 134217729 bytes, one byte over 128 MiB, which the "unreadable file"
        // row expects to be refused as "larger than 128 MB".
        QVERIFY(big.resize((qint64(128) << 20) + 1));
    }

    // Empties the records folder so that each row's start count sees only its own starts.
    void init()
    {
        const QStringList old = QDir(m_world.records()).entryList(QDir::Files);
        for (const QString &file : old)
            QFile::remove(m_world.records() + QLatin1Char('/') + file);
    }

    // Exit codes by kind, as the rows expect: 64 for a wrong command line, 66 for a missing
    // VarnFile, 65 for a version it will not open, and 74 for a file it cannot read. The launch
    // itself gives 2 for a missing path, 3 for a missing tool or prefix, 1 for a start that fails,
    // 4 for a game that did not start in time, and 0 for success.
    void outcomes_data()
    {
        QTest::addColumn<QByteArray>("file");      // the VarnFile; empty: none is written
        QTest::addColumn<QStringList>("arguments"); // @F@ stands for the VarnFile
        QTest::addColumn<bool>("standIns");        // the stand-ins on the PATH, else nothing
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("err");          // all of standard error
        QTest::addColumn<QStringList>("out");      // standard output's lines
        QTest::addColumn<QStringList>("started");  // "program: line" per start, in program order

        const QString game = QStringLiteral("@R@/games/game.sh");
        const QString trainer = QStringLiteral("@R@/games/trainer.sh");
        const QString gameExe = QStringLiteral("@R@/pfx/drive_c/Games/game.exe");
        const QString trainerExe = QStringLiteral("@R@/pfx/drive_c/Games/trainer.exe");
        const QString portal = QStringLiteral("@R@/home/.local/share/Steam/steamapps/common/Portal 2/portal2.sh");
        const QStringList file{QStringLiteral("@F@")};
        // Every dry run places --dry-run before the file.
        const QStringList dry{QStringLiteral("--dry-run"), QStringLiteral("@F@")};
        const QString usage = QStringLiteral("Try \"vholt-launch --help\".\n");

        // No file at all is a usage error, followed by the hint to try --help.
        QTest::newRow("no file named") << QByteArray() << QStringList() << true << 64
            << QString(QStringLiteral("vholt-launch: no VarnFile given\n") + usage) << QStringList() << QStringList();
        QTest::newRow("two files") << QByteArray() << QStringList{QStringLiteral("a.vhf"), QStringLiteral("b.vhf")}
            << true << 64 << QString(QStringLiteral("vholt-launch: one VarnFile at a time\n") + usage)
            << QStringList() << QStringList();
        // The unknown option is named without its dashes in the message.
        QTest::newRow("unknown option") << varnFile(game, trainer) << QStringList{QStringLiteral("--now"), QStringLiteral("@F@")}
            << true << 64 << QString(QStringLiteral("vholt-launch: Unknown option 'now'.\n") + usage)
            << QStringList() << QStringList();
        QTest::newRow("no such file") << QByteArray() << QStringList{QStringLiteral("@R@/missing.vhf")} << true << 66
            << QStringLiteral("The VarnFile \"@R@/missing.vhf\" does not exist!\n") << QStringList() << QStringList();
        // The relative name is reported as the absolute path @R@/missing.vhf.
        QTest::newRow("a relative name, no such file") << QByteArray() << QStringList{QStringLiteral("missing.vhf")}
            << true << 66 << QStringLiteral("The VarnFile \"@R@/missing.vhf\" does not exist!\n")
            << QStringList() << QStringList();
        // These three rows differ only in the version written; all end with 65, each with its own
        // message.
        QTest::newRow("newer version") << varnFile(game, trainer, QString(), QStringLiteral("1.1")) << file << true << 65
            << QStringLiteral("The VarnFile \"@R@/file.vhf\" was made by a newer version of Quillmarsh Varnholt and cannot be opened.\n")
            << QStringList() << QStringList();
        QTest::newRow("older version") << varnFile(game, trainer, QString(), QStringLiteral("0.9")) << file << true << 65
            << QStringLiteral("The file \"@R@/file.vhf\" is an older VarnFile or no VarnFile at all and cannot be opened.\n")
            << QStringList() << QStringList();
        QTest::newRow("unreadable version") << varnFile(game, trainer, QString(), QStringLiteral("1.99999999999999999999"))
            << file << true << 65
            << QStringLiteral("The version of the VarnFile \"@R@/file.vhf\" cannot be read, so it cannot be opened.\n")
            << QStringList() << QStringList();
        QTest::newRow("unreadable file") << QByteArray() << QStringList{QStringLiteral("@R@/big.vhf")} << true << 74
            << QStringLiteral("The VarnFile \"@R@/big.vhf\" cannot be read (larger than 128 MB), so it cannot be opened.\n")
            << QStringList() << QStringList();

        QTest::newRow("trainer missing") << varnFile(game, QStringLiteral("@R@/games/none.sh")) << file << true << 2
            << QStringLiteral("The trainer path you have doesn't exist!\n") << QStringList() << QStringList();
        // A dry run checks the paths too and fails with the same code and message as a launch.
        QTest::newRow("game missing, dry run too") << varnFile(QStringLiteral("@R@/games/none.sh"), trainer) << dry << true << 2
            << QStringLiteral("The game path you have doesn't exist!\n") << QStringList() << QStringList();
        // With standIns false PATH is only emptybin, so the Windows game finds no wine.
        QTest::newRow("no Wine for a Windows game") << varnFile(gameExe, trainer) << file << false << 3
            << QStringLiteral("Wine is not installed (no \"wine\" on the PATH); it is needed to start Windows programs.\n")
            << QStringList() << QStringList();
        QTest::newRow("no Steam for a Steam game") << varnFile(portal, trainer) << file << false << 3
            << QStringLiteral("\"Portal 2\" is a Steam game, but Steam cannot be started from here (no \"steam\" on the PATH). Install Steam, then launch again.\n")
            << QStringList() << QStringList();
        // A dry run also refuses a prefix that does not exist, with code 3.
        QTest::newRow("a prefix that is not there") << varnFile(gameExe, trainerExe,
                QStringLiteral("GameMethod=Wine\r\nGamePrefix=@R@/nowhere\r\n")) << dry << true << 3
            << QStringLiteral("The prefix @R@/nowhere of \"game\" does not exist. Start \"game\" once from its launcher so that it makes the prefix, or choose another under Launch Settings, then launch again.\n")
            << QStringList() << QStringList();
        // Known before anything starts: the launch and its dry run end alike.
        QTest::newRow("game cannot start") << varnFile(QStringLiteral("@R@/games/plain.sh"), trainer) << file << true << 1
            << QStringLiteral("Could not start @R@/games/plain.sh:\nPermission denied\n")
            << QStringList() << QStringList();
        QTest::newRow("game cannot start, dry run too") << varnFile(QStringLiteral("@R@/games/plain.sh"), trainer)
            << dry << true << 1 << QStringLiteral("Could not start @R@/games/plain.sh:\nPermission denied\n")
            << QStringList() << QStringList();
        // The trainer's missing permission is known before the game starts, so neither starts,
        // even with the trainer set to start after a delay.
        QTest::newRow("trainer cannot start: the game is not started either")
            << varnFile(game, QStringLiteral("@R@/games/plain.sh"), QStringLiteral("TrainerStart=AfterDelay\r\nTrainerDelay=1\r\n"))
            << file << true << 1 << QStringLiteral("Could not start @R@/games/plain.sh:\nPermission denied\n")
            << QStringList() << QStringList();
        // Only the start tells: the game runs, the trainer's start fails.
        QTest::newRow("trainer that is no program, after a delay") << varnFile(game, QStringLiteral("@R@/games/text.sh"),
                QStringLiteral("TrainerStart=AfterDelay\r\nTrainerDelay=1\r\n"))
            << file << true << 1
            << QStringLiteral("Starting game...\nCould not start @R@/games/text.sh:\nExec format error\n")
            << QStringList()
            << QStringList{QStringLiteral("game.sh: cwd=@R@/games WINEPREFIX= STEAM_COMPAT_DATA_PATH= args:")};

        // The switch -w 'x' reaches game.sh as a single argument with its quotes intact, and the
        // dry run quotes it as one shell word. The trainer starts right after, without arguments.
        QTest::newRow("direct, started") << varnFile(game, trainer, QString(), QStringLiteral("1.0"), QStringLiteral("-w 'x'"))
            << file << true << 0 << QStringLiteral("Starting game...\n") << QStringList()
            << QStringList{QStringLiteral("game.sh: cwd=@R@/games WINEPREFIX= STEAM_COMPAT_DATA_PATH= args: [-w 'x']"),
                           QStringLiteral("trainer.sh: cwd=@R@/games WINEPREFIX= STEAM_COMPAT_DATA_PATH= args:")};
        // A dry run prints a comment line and a subshell command for each program, starts nothing
        // and writes nothing to standard error.
        QTest::newRow("direct, dry run") << varnFile(game, trainer, QString(), QStringLiteral("1.0"), QStringLiteral("-w 'x'"))
            << dry << true << 0 << QString()
            << QStringList{QStringLiteral("# game: started directly; from @R@/games"),
                           QStringLiteral("(cd @R@/games && @R@/games/game.sh '-w '\\''x'\\''')"),
                           QStringLiteral("# trainer: started directly; from @R@/games; right after the game"),
                           QStringLiteral("(cd @R@/games && @R@/games/trainer.sh)")}
            << QStringList();
        // wine receives the executable's path and then the switch as separate arguments, run from
        // the executable's folder with WINEPREFIX set.
        QTest::newRow("Wine, started") << varnFile(gameExe, trainerExe, QString(), QStringLiteral("1.0"), QStringLiteral("-nosound"))
            << file << true << 0 << QStringLiteral("Starting game with Wine...\n") << QStringList()
            << QStringList{QStringLiteral("wine: cwd=@R@/pfx/drive_c/Games WINEPREFIX=@R@/pfx STEAM_COMPAT_DATA_PATH= args: [@R@/pfx/drive_c/Games/game.exe] [-nosound]"),
                           QStringLiteral("wine: cwd=@R@/pfx/drive_c/Games WINEPREFIX=@R@/pfx STEAM_COMPAT_DATA_PATH= args: [@R@/pfx/drive_c/Games/trainer.exe]")};
        // The launch settings show up in the trainer's comment line: it waits for the running game
        // for at most 30 s and is closed when the game exits.
        QTest::newRow("Wine, dry run, waits for the game") << varnFile(gameExe, trainerExe,
                QStringLiteral("TrainerStart=WhenRunning\r\nGameWaitLimit=30\r\nCloseTrainerWithGame=true\r\n"))
            << dry << true << 0 << QString()
            << QStringList{QStringLiteral("# game: with Wine in the prefix @R@/pfx; from @R@/pfx/drive_c/Games"),
                           QStringLiteral("(cd @R@/pfx/drive_c/Games && WINEPREFIX=@R@/pfx @R@/bin/wine @R@/pfx/drive_c/Games/game.exe)"),
                           QStringLiteral("# trainer: with Wine in the prefix @R@/pfx; from @R@/pfx/drive_c/Games; once game is running (at most 30 s); closed when the game exits"),
                           QStringLiteral("(cd @R@/pfx/drive_c/Games && WINEPREFIX=@R@/pfx @R@/bin/wine @R@/pfx/drive_c/Games/trainer.exe)")}
            << QStringList();
        // The Steam game starts through steam -applaunch with the manifest's app id, from the
        // game's folder; TrainerStart=WithGame starts the trainer right after it, without waiting
        // for the game to run.
        QTest::newRow("Steam game, the trainer right after it as chosen")
            << varnFile(portal, trainer, QStringLiteral("TrainerStart=WithGame\r\n")) << file << true << 0
            << QStringLiteral("Starting Portal 2 through Steam...\n") << QStringList()
            << QStringList{QStringLiteral("steam: cwd=@R@/home/.local/share/Steam/steamapps/common/Portal 2 WINEPREFIX= STEAM_COMPAT_DATA_PATH= args: [-applaunch] [620]"),
                           QStringLiteral("trainer.sh: cwd=@R@/games WINEPREFIX= STEAM_COMPAT_DATA_PATH= args:")};
        // The trainer waits for a launcher's game unless told otherwise;
        // this Steam never starts it.
        QTest::newRow("Steam game that never starts") << varnFile(portal, trainer, QStringLiteral("GameWaitLimit=1\r\n"))
            << file << true << 4
            << QStringLiteral("Starting Portal 2 through Steam...\n"
                              "Portal 2 did not start within 1 s; the trainer was not started\n")
            << QStringList()
            << QStringList{QStringLiteral("steam: cwd=@R@/home/.local/share/Steam/steamapps/common/Portal 2 WINEPREFIX= STEAM_COMPAT_DATA_PATH= args: [-applaunch] [620]")};
        // With no GameWaitLimit the trainer waits for the Steam game for at most 120 s.
        QTest::newRow("Steam game, dry run") << varnFile(portal, trainer) << dry << true << 0 << QString()
            << QStringList{QStringLiteral("# game: Steam game \"Portal 2\" (app 620): started by Steam; from @R@/home/.local/share/Steam/steamapps/common/Portal 2"),
                           QStringLiteral("(cd '@R@/home/.local/share/Steam/steamapps/common/Portal 2' && @R@/bin/steam -applaunch 620)"),
                           QStringLiteral("# trainer: started directly; from @R@/games; once Portal 2 is running (at most 120 s)"),
                           QStringLiteral("(cd @R@/games && @R@/games/trainer.sh)")}
            << QStringList();
        QTest::newRow("Steam game, dry run, after a delay") << varnFile(portal, trainer,
                QStringLiteral("TrainerStart=AfterDelay\r\nTrainerDelay=15\r\n"))
            << dry << true << 0 << QString()
            << QStringList{QStringLiteral("# game: Steam game \"Portal 2\" (app 620): started by Steam; from @R@/home/.local/share/Steam/steamapps/common/Portal 2"),
                           QStringLiteral("(cd '@R@/home/.local/share/Steam/steamapps/common/Portal 2' && @R@/bin/steam -applaunch 620)"),
                           QStringLiteral("# trainer: started directly; from @R@/games; 15 s after the game"),
                           QStringLiteral("(cd @R@/games && @R@/games/trainer.sh)")}
            << QStringList();
        // GameProgram points at the Proton folder, whose proton script lists the runinprefix verb.
        // The game uses waitforexitandrun and the trainer uses runinprefix. STEAM_COMPAT_DATA_PATH
        // is the prefix's parent folder, and the path containing a space is quoted.
        QTest::newRow("Proton in a Steam prefix, dry run") << varnFile(gameExe, trainerExe,
                QStringLiteral("GameMethod=Proton\r\nGameProgram=@R@/proton/Proton 9.0\r\n"
                               "GamePrefix=@R@/home/.local/share/Steam/steamapps/compatdata/400/pfx\r\n"))
            << dry << true << 0 << QString()
            << QStringList{QStringLiteral("# game: in the prefix @R@/home/.local/share/Steam/steamapps/compatdata/400/pfx with Proton 9.0; from @R@/pfx/drive_c/Games"),
                           QStringLiteral("(cd @R@/pfx/drive_c/Games && STEAM_COMPAT_DATA_PATH=@R@/home/.local/share/Steam/steamapps/compatdata/400 STEAM_COMPAT_CLIENT_INSTALL_PATH=@R@/home/.local/share/Steam '@R@/proton/Proton 9.0/proton' waitforexitandrun @R@/pfx/drive_c/Games/game.exe)"),
                           QStringLiteral("# trainer: in the prefix @R@/home/.local/share/Steam/steamapps/compatdata/400/pfx with Proton 9.0; from @R@/pfx/drive_c/Games; right after the game"),
                           QStringLiteral("(cd @R@/pfx/drive_c/Games && STEAM_COMPAT_DATA_PATH=@R@/home/.local/share/Steam/steamapps/compatdata/400 STEAM_COMPAT_CLIENT_INSTALL_PATH=@R@/home/.local/share/Steam '@R@/proton/Proton 9.0/proton' runinprefix @R@/pfx/drive_c/Games/trainer.exe)")}
            << QStringList();
        // When actually started, Proton gets no WINEPREFIX, only STEAM_COMPAT_DATA_PATH.
        QTest::newRow("Proton in a Steam prefix, started") << varnFile(gameExe, trainerExe,
                QStringLiteral("GameMethod=Proton\r\nGameProgram=@R@/proton/Proton 9.0\r\n"
                               "GamePrefix=@R@/home/.local/share/Steam/steamapps/compatdata/400/pfx\r\n"))
            << file << true << 0 << QStringLiteral("Starting game with Proton...\n") << QStringList()
            << QStringList{QStringLiteral("proton: cwd=@R@/pfx/drive_c/Games WINEPREFIX= STEAM_COMPAT_DATA_PATH=@R@/home/.local/share/Steam/steamapps/compatdata/400 args: [waitforexitandrun] [@R@/pfx/drive_c/Games/game.exe]"),
                           QStringLiteral("proton: cwd=@R@/pfx/drive_c/Games WINEPREFIX= STEAM_COMPAT_DATA_PATH=@R@/home/.local/share/Steam/steamapps/compatdata/400 args: [runinprefix] [@R@/pfx/drive_c/Games/trainer.exe]")};
        // With no game path and the trainer launching the game, only the trainer gets a command,
        // and it is marked as started first.
        QTest::newRow("trainer starts the game, dry run") << varnFile(QString(), trainer, QString(), QStringLiteral("1.0"), QString(), true)
            << dry << true << 0 << QString()
            << QStringList{QStringLiteral("# game: started by the trainer"),
                           QStringLiteral("# trainer: started directly; from @R@/games; started first"),
                           QStringLiteral("(cd @R@/games && @R@/games/trainer.sh)")}
            << QStringList();
    }

    // Writes the row's VarnFile, runs the command with the row's arguments and PATH, checks its
    // exit code and output, then waits for the starts the row expects and compares them.
    void outcomes()
    {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, arguments);
        QFETCH(bool, standIns);
        QFETCH(int, exitCode);
        QFETCH(QString, err);
        QFETCH(QStringList, out);
        QFETCH(QStringList, started);

        const QString fileName = m_world.at(QStringLiteral("file.vhf"));
        // The file is removed first so that a row without one cannot see the previous row's file.
        QFile::remove(fileName);
        if (!file.isEmpty())
            QVERIFY(m_world.write(QStringLiteral("file.vhf"), expand(QString::fromUtf8(file)).toUtf8(), kPlain));
        QStringList args;
        // @F@ is replaced first, then @R@ is expanded in what remains.
        for (const QString &argument : std::as_const(arguments))
            args << expand(QString(argument).replace(QLatin1String("@F@"), fileName));
        QProcessEnvironment env = m_world.environment();
        if (!standIns)
            env.insert(QStringLiteral("PATH"), m_world.at(QStringLiteral("emptybin")));

        // Waits at most 60000 ms for the command to finish.
        const CommandRun run = m_world.run(args, 60000, env);
        QVERIFY(run.finished);
        QCOMPARE(run.err, expand(err));
        // Split without empty parts, so the final newline adds no empty line.
        QCOMPARE(run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts), expand(out));
        QCOMPARE(run.exitCode, exitCode);

        // Each start, by the program that noted it; they run detached, so
        // they are waited for.
        QStringList seen;
        const QStringList names{QStringLiteral("game.sh"), QStringLiteral("trainer.sh"), QStringLiteral("wine"),
                                QStringLiteral("steam"), QStringLiteral("proton"), QStringLiteral("portal2.sh")};
        // seen is rebuilt on every call, so each retry of QTRY re-reads every recorder's notes
        // from scratch.
        const auto collect = [&] {
            seen.clear();
            for (const QString &name : names)
                for (const QString &line : m_world.starts(name))
                    seen << QString(name + QLatin1String(": ") + line);
            return seen.size();
        };
        // Waits up to 20 s for as many starts as expected; a row expecting none passes here at
        // once, which the check below makes up for.
        QTRY_COMPARE_WITH_TIMEOUT(collect(), started.size(), 20000);
        // Game and trainer start detached, and a loaded machine may run the
        // second's shell first: what started is compared, not in what order
        // (the launch options' tests check the order where it is promised).
        QStringList expectedStarts = expand(started);
        expectedStarts.sort();
        seen.sort();
        QCOMPARE(seen, expectedStarts);
        // No start that was not expected comes later either.
        if (started.isEmpty()) {
            // When nothing may start, a short wait and a recount catch a start that would
            // otherwise come too late to be seen.
            QTest::qWait(300);
            QCOMPARE(collect(), 0);
        }
    }

    // A shortcut made for a saved VarnFile is a valid desktop entry, and
    // started as the desktop starts it, through the real command, it
    // launches the pair.
    void shortcutLaunches()
    {
        const QString validator = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
        const QString gio = QStandardPaths::findExecutable(QStringLiteral("gio"));
        // Both tools are looked up on PATH, and the test fails without them rather than being
        // skipped.
        QVERIFY2(!validator.isEmpty() && !gio.isEmpty(),
                 "desktop-file-validate and gio are needed (scripts/setup-deps installs them)");
        const QString fileName = m_world.at(QStringLiteral("Shortcut Pair.vhf"));
        QVERIFY(m_world.write(QStringLiteral("Shortcut Pair.vhf"),
                              varnFile(m_world.at(QStringLiteral("games/game.sh")),
                                       m_world.at(QStringLiteral("games/trainer.sh"))),
                              kPlain));

        Shortcut::Request request;
        request.varnFile = fileName;
        request.displayName = QStringLiteral("Shortcut Pair");
        request.launcher = QStringLiteral(VHOLT_LAUNCH_PROGRAM);
        const Shortcut::Entries made = Shortcut::create(request);
        // On failure the menu entry's path is printed with the message.
        QVERIFY2(made.ok(), qPrintable(made.menu.path));

        QProcess validate;
        validate.setProcessChannelMode(QProcess::MergedChannels);
        validate.start(validator, {made.menu.path});
        QVERIFY(validate.waitForFinished(30000));
        // Any output at all fails the test, so warnings count as well as errors.
        QVERIFY2(validate.exitCode() == 0 && validate.readAll().trimmed().isEmpty(),
                 "desktop-file-validate found fault with the entry");

        QProcess launch;
        launch.setProcessEnvironment(m_world.environment());
        launch.setProcessChannelMode(QProcess::MergedChannels);
        launch.start(gio, {QStringLiteral("launch"), made.menu.path});
        QVERIFY(launch.waitForFinished(30000));
        QVERIFY2(launch.exitCode() == 0, launch.readAll().constData());
        // Each program must start exactly once from the shortcut.
        QTRY_COMPARE_WITH_TIMEOUT(m_world.starts(QStringLiteral("game.sh")).size(), 1, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(m_world.starts(QStringLiteral("trainer.sh")).size(), 1, 20000);
        // The menu entry is removed so that it is not left behind after the test.
        QVERIFY(QFile::remove(made.menu.path));
    }

    void helpAndVersion()
    {
        const CommandRun version = m_world.run({QStringLiteral("--version")});
        QCOMPARE(version.exitCode, 0);
        // The version line is compared exactly, built from Product's three version numbers.
        QCOMPARE(version.out, QStringLiteral("vholt-launch %1.%2.%3\n")
                                  .arg(Product::versionMajor).arg(Product::versionMinor).arg(Product::versionRevision));
        const CommandRun help = m_world.run({QStringLiteral("--help")});
        QCOMPARE(help.exitCode, 0);
        QVERIFY2(help.out.contains(QLatin1String("FILE.vhf")), qPrintable(help.out));

        // The help offers the options the manual page describes, no more
        // and no fewer.
        static const QRegularExpression optionName(QStringLiteral("(?<![\\w-])--?[a-z][a-z-]*"));
        // Duplicates are removed and the names sorted, so only the set of option names is
        // compared. The pattern matches a token of one or two dashes and lowercase letters or
        // hyphens that is not preceded by a word character or hyphen: "--dry-run" matches whole,
        // while the hyphen in "vholt-launch" matches nothing.
        const auto names = [](const QString &text) {
            QStringList found;
            for (const QRegularExpressionMatch &m : optionName.globalMatch(text))
                found << m.captured();
            found.removeDuplicates();
            found.sort();
            return found;
        };
        // Only the part of the help between "Options:" and "Arguments:" is read.
        const QString helpOptions = help.out.section(QLatin1String("Options:"), 1).section(QLatin1String("Arguments:"), 0, 0);
        QFile page(QStringLiteral(VHOLT_FIXTURES "/../../data/vholt-launch.1"));
        QVERIFY(page.open(QIODevice::ReadOnly));
        // The manual page's OPTIONS section runs up to the next .SH heading.
        QString pageOptions = QString::fromUtf8(page.readAll()).section(QLatin1String("\n.SH OPTIONS\n"), 1)
                                  .section(QLatin1String("\n.SH "), 0, 0);
        QStringList described;
        // Options are taken from .B and .BR lines, with roff's escaped "\-" turned back into "-".
        for (const QString &line : pageOptions.split(QLatin1Char('\n')))
            if (line.startsWith(QLatin1String(".B ")) || line.startsWith(QLatin1String(".BR ")))
                described << QString(line).replace(QLatin1String("\\-"), QLatin1String("-"));
        // An empty extraction would make both sides empty and compare equal, so at least one
        // described option is required.
        QVERIFY(!described.isEmpty());
        QCOMPARE(names(helpOptions), names(described.join(QLatin1Char(' '))));
    }
};

// Runs the tests with a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(TestLaunchCommand)
#include "test_launchcommand.moc"
