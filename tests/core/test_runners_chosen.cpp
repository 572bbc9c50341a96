// How a game outside any launcher and its trainer start: in a plain
// prefix, directly, or with the Wine, Proton or prefix the user chose,
// and which Wine builds can run a 32-bit program at all.

#include "support/PEImage.h"
#include "support/RunnerTable.h"

#include <QtTest/QtTest>

using namespace RunnerTable;

// Inherits Home for the fixture calls setUpCase, setUp, tearDown and checkLaunch. The data-driven
// test launch checks every row of launch_data. Only two behaviours decide each row's outcome: the
// programs and files its Tree places, and the Runner::Settings it passes.
class TestRunnersChosen : public QObject, public Home {
    Q_OBJECT

private slots:
    void initTestCase() { setUpCase(); }
    // QtTest calls init and cleanup around each data row of launch, so every row starts from a
    // fresh setUp and leaves nothing behind for the next.
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    void launch_data()
    {
        // Each row streams its values in the column order set here: the Tree, the game, its
        // arguments, the trainer, the settings, the expected command lines, the expected refusal
        // text, and the expected notes. An empty QString or QStringList means none is expected.
        addLaunchColumns();

        // The game lies under Wine/racing/drive_c, so the prefix is the folder holding drive_c,
        // @/Wine/racing. Both commands carry that WINEPREFIX. Here the trainer's command is listed
        // before the game's, and only the game gets the argument -w and its own folder as cwd.
        QTest::newRow("plain prefix: the trainer joins the game's prefix")
            << Tree{windowsProgram("Wine/racing/drive_c/Games/Racing/racing.exe"),
                    standIn("bin/wine")}
                   + trainer
            << "@/Wine/racing/drive_c/Games/Racing/racing.exe" << "-w" << trainerExe << automatic
            << QStringList{QStringLiteral("bin/wine [@/Trainers/trainer.exe] | cwd=@/Trainers | "
                                          "WINEPREFIX=@/Wine/racing"),
                           QStringLiteral("bin/wine [@/Wine/racing/drive_c/Games/Racing/racing.exe] "
                                          "[-w] | cwd=@/Wine/racing/drive_c/Games/Racing | "
                                          "WINEPREFIX=@/Wine/racing")}
            << QString() << QStringList();
        // Neither program is a Windows program, so no Wine or prefix appears in either command.
        // Each one gets the note "started directly" and no refusal.
        QTest::newRow("Linux programs start directly")
            << Tree{standIn("Games/native/run.sh"), standIn("Trainers/trainer.sh")}
            << "@/Games/native/run.sh" << "" << "@/Trainers/trainer.sh" << automatic
            << QStringList{QStringLiteral("Games/native/run.sh | cwd=@/Games/native"),
                           QStringLiteral("Trainers/trainer.sh | cwd=@/Trainers")}
            << QString()
            << QStringList{QStringLiteral("started directly"), QStringLiteral("started directly")};

        Runner::Settings wineChosen;
        // choice takes a method, a runner path and a prefix. Only the game's choice is set here,
        // and the trainer is left at its default.
        wineChosen.game = choice(Runner::Method::Wine, "@/wines/staging/bin/wine", "@/prefixes/mine");
        // The Tree also holds a Steam game, Proton 9.0, its prefix and bin/steam. Even so, both
        // commands use the chosen wines/staging build and @/prefixes/mine, so the Wine chosen for
        // the game overrides what the Steam files would pick.
        QTest::newRow("Wine chosen for the game: the trainer follows it")
            << steamGame() + protonNine() + steamPrefix() + trainer
                   + Tree{standIn("wines/staging/bin/wine"), folder("prefixes/mine"),
                          standIn("bin/steam")}
            << portal << "" << trainerExe << wineChosen
            << QStringList{QStringLiteral("wines/staging/bin/wine "
                                          "[@/.local/share/Steam/steamapps/common/Portal 2/portal2.exe] | "
                                          "cwd=@/.local/share/Steam/steamapps/common/Portal 2 | "
                                          "WINEPREFIX=@/prefixes/mine"),
                           QStringLiteral("wines/staging/bin/wine [@/Trainers/trainer.exe] | "
                                          "cwd=@/Trainers | WINEPREFIX=@/prefixes/mine")}
            << QString() << QStringList();

        Runner::Settings protonChosen;
        protonChosen.game = choice(Runner::Method::Direct);
        // The Proton folder and prefix named here are the ones steamGame, protonNine and
        // steamPrefix place in the Tree. The expected trainer command is the shared protonTrainer.
        protonChosen.trainer = choice(Runner::Method::Proton,
                                      "@/.local/share/Steam/steamapps/common/Proton 9.0",
                                      "@/.local/share/Steam/steamapps/compatdata/620/pfx");
        QTest::newRow("game started directly, trainer in a chosen Steam prefix")
            << steamGame() + protonNine() + steamPrefix() + trainer
                   + Tree{standIn("Games/native/run.sh")}
            << "@/Games/native/run.sh" << "" << trainerExe << protonChosen
            << QStringList{QStringLiteral("Games/native/run.sh | cwd=@/Games/native"), protonTrainer}
            << QString() << QStringList();

        // A Proton build chosen by hand: the game starts as Steam and umu
        // start games, setting the prefix up; only the trainer joins it.
        Runner::Settings umuChosen;
        umuChosen.game = choice(Runner::Method::Proton, "@/protons/GE-Proton9-1", "@/prefixes/umu");
        const Tree umuTree{windowsProgram("Games/Racing/racing.exe"),
                           standIn("protons/GE-Proton9-1/proton"), folder("prefixes/umu/drive_c"),
                           standIn("bin/umu-run")};
        // Both umu commands share these variables. GAMEID=umu-default is fixed, while PROTONPATH
        // and WINEPREFIX come from umuChosen.game.
        const QString umuVariables = QStringLiteral(
            " | WINEPREFIX=@/prefixes/umu | PROTONPATH=@/protons/GE-Proton9-1 | GAMEID=umu-default");
        // The two commands differ only in the program and cwd and in PROTON_VERB. The game waits
        // for exit and runs, while the trainer runs in the prefix. Both carry
        // UMU_CONTAINER_NSENTER=1.
        QTest::newRow("Proton chosen for the game: umu-run sets the prefix up, the trainer joins")
            << umuTree + trainer << "@/Games/Racing/racing.exe" << "" << trainerExe << umuChosen
            << QStringList{QStringLiteral("bin/umu-run [@/Games/Racing/racing.exe] | cwd=@/Games/Racing")
                               + umuVariables
                               + QStringLiteral(" | PROTON_VERB=waitforexitandrun | UMU_CONTAINER_NSENTER=1"),
                           QStringLiteral("bin/umu-run [@/Trainers/trainer.exe] | cwd=@/Trainers")
                               + umuVariables
                               + QStringLiteral(" | PROTON_VERB=runinprefix | UMU_CONTAINER_NSENTER=1")}
            << QString() << QStringList();
        Runner::Settings umuTrainerOnly;
        umuTrainerOnly.game = choice(Runner::Method::Direct);
        // This reuses the same Proton folder and prefix, now chosen for the trainer while the game
        // starts directly.
        umuTrainerOnly.trainer = umuChosen.game;
        // Compared with the row above, the trainer's command lacks UMU_CONTAINER_NSENTER=1,
        // because no umu-started game is running to enter.
        QTest::newRow("Proton chosen for the trainer alone: umu-run joins, no container to enter")
            << umuTree + trainer + Tree{standIn("Games/native/run.sh")} << "@/Games/native/run.sh"
            << "" << trainerExe << umuTrainerOnly
            << QStringList{QStringLiteral("Games/native/run.sh | cwd=@/Games/native"),
                           QStringLiteral("bin/umu-run [@/Trainers/trainer.exe] | cwd=@/Trainers")
                               + umuVariables + QStringLiteral(" | PROTON_VERB=runinprefix")}
            << QString() << QStringList();
        Runner::Settings steamPrefixChosen;
        steamPrefixChosen.game = choice(Runner::Method::Proton,
                                        "@/.local/share/Steam/steamapps/common/Proton 9.0",
                                        "@/.local/share/Steam/steamapps/compatdata/620/pfx");
        // The game runs through the proton script with the verb waitforexitandrun.
        // STEAM_COMPAT_DATA_PATH is the chosen prefix minus its last folder, so
        // .../compatdata/620/pfx gives .../compatdata/620.
        QTest::newRow("Steam prefix chosen for the game: Proton's script sets it up, the trainer joins")
            << protonNine() + steamPrefix() + trainer + Tree{windowsProgram("Games/Racing/racing.exe")}
            << "@/Games/Racing/racing.exe" << "" << trainerExe << steamPrefixChosen
            << QStringList{QStringLiteral(".local/share/Steam/steamapps/common/Proton 9.0/proton "
                                          "[waitforexitandrun] [@/Games/Racing/racing.exe] | "
                                          "cwd=@/Games/Racing | STEAM_COMPAT_DATA_PATH="
                                          "@/.local/share/Steam/steamapps/compatdata/620 | "
                                          "STEAM_COMPAT_CLIENT_INSTALL_PATH=@/.local/share/Steam"),
                           protonTrainer}
            << QString() << QStringList();

        // Whether a Wine build runs 32-bit programs, from its own files. A
        // home laid out like / : bin/wine is Debian's /usr/bin/wine, and
        // lib/wine/wine64 and lib/wine/wine its two loaders (packages wine64
        // and wine32:i386).
        const Tree racing{windowsProgram("Wine/racing/drive_c/Games/Racing/racing.exe",
                                         PEImage::amd64Program()),
                          standIn("bin/wine"), file("lib/wine/wine64")};
        // Built with PEImage::i386Program, the trainer is a 32-bit Windows program, unlike the
        // amd64 game in racing.
        const Tree trainer32{windowsProgram("Trainers/trainer32.exe", PEImage::i386Program())};
        const QString racingExe = QStringLiteral("@/Wine/racing/drive_c/Games/Racing/racing.exe");
        const QString trainer32Exe = QStringLiteral("@/Trainers/trainer32.exe");
        // racingRun is the game's expected command in each row below whose Wine can run both
        // programs.
        const QString racingRun = QStringLiteral(
            "bin/wine [@/Wine/racing/drive_c/Games/Racing/racing.exe] | "
            "cwd=@/Wine/racing/drive_c/Games/Racing | WINEPREFIX=@/Wine/racing");
        // The racing Tree has lib/wine/wine64 but not lib/wine/wine. Because the trainer cannot
        // run, the expected command list is empty, so the game does not start either.
        QTest::newRow("32-bit trainer, Debian's Wine without wine32: refused, nothing starts")
            << racing + trainer32 << racingExe << "" << trainer32Exe << automatic << QStringList()
            << "@/Trainers/trainer32.exe is a 32-bit Windows program, and the Wine installed here "
               "(@/bin/wine) runs only 64-bit programs: its 32-bit part is missing. Install it with "
               "\"sudo dpkg --add-architecture i386 && sudo apt update && sudo apt install "
               "wine32:i386\", then launch again."
            << QStringList();
        // The only change from the row above is the standIn lib/wine/wine. With it present, both
        // programs start in @/Wine/racing.
        QTest::newRow("32-bit trainer, Debian's Wine with wine32: both start")
            << racing + trainer32 + Tree{standIn("lib/wine/wine")} << racingExe << "" << trainer32Exe
            << automatic
            << QStringList{racingRun, QStringLiteral("bin/wine [@/Trainers/trainer32.exe] | "
                                                     "cwd=@/Trainers | WINEPREFIX=@/Wine/racing")}
            << QString() << QStringList();
        // The image here is built with the IlOnly flag rather than by i386Program. It starts
        // without lib/wine/wine even though its file name says 32, so the image's contents decide
        // and the name does not.
        QTest::newRow(".NET AnyCPU trainer runs as 64-bit on Debian's Wine without wine32")
            << racing
                   + Tree{windowsProgram("Trainers/trainer32.exe",
                                         PEImage::image(0x14c, false, PEImage::IlOnly))}
            << racingExe << "" << trainer32Exe << automatic
            << QStringList{racingRun, QStringLiteral("bin/wine [@/Trainers/trainer32.exe] | "
                                                     "cwd=@/Trainers | WINEPREFIX=@/Wine/racing")}
            << QString() << QStringList();
        // heroic64 holds only the 64-bit ntdll.dll of the Wine-GE-8 build, under
        // lib64/wine/x86_64-windows.
        const Tree heroic64{file(".config/heroic/tools/wine/Wine-GE-8/lib64/wine/x86_64-windows/ntdll.dll"),
                            standIn("bin/heroic")};
        // This refusal names the build folder rather than a binary. It offers another Wine or a
        // Proton build instead of a package command, since no package layout is found.
        QTest::newRow("32-bit trainer, Heroic's Wine build of 64-bit libraries only: refused")
            << heroicGame() + heroic64 + trainer32 << quail << "" << trainer32Exe << automatic
            << QStringList()
            << "@/Trainers/trainer32.exe is a 32-bit Windows program, and the Wine build in "
               "@/.config/heroic/tools/wine/Wine-GE-8 runs only 64-bit programs. Install a build "
               "with 32-bit support, or choose another Wine or a Proton build under Launch "
               "Settings, then launch again."
            << QStringList();
        // Adding lib/wine/i386-windows/ntdll.dll is enough for the trainer to start, even with no
        // 32-bit loader file, and it joins the Quail prefix that heroicGame uses.
        QTest::newRow("32-bit trainer, a new WoW64 build (i386-windows, no 32-bit Unix part): starts")
            << heroicGame() + heroic64 + trainer32
                   + Tree{file(".config/heroic/tools/wine/Wine-GE-8/lib/wine/i386-windows/ntdll.dll")}
            << quail << "" << trainer32Exe << automatic
            << QStringList{heroicGameRun,
                           QStringLiteral(".config/heroic/tools/wine/Wine-GE-8/bin/wine "
                                          "[@/Trainers/trainer32.exe] | cwd=@/Trainers | "
                                          "WINEPREFIX=@/Games/Heroic/Prefixes/Quail")}
            << QString() << QStringList();
        // A Proton build takes no 32-bit check. The expected trainer command is a copy of
        // heroicProtonTrainer with every trainer.exe replaced by trainer32.exe.
        QTest::newRow("32-bit trainer, a Proton build: always starts")
            << heroicProtonGame() + trainer32 << quail << "" << trainer32Exe << automatic
            << QStringList{heroicGameRun,
                           QString(heroicProtonTrainer).replace(QLatin1String("trainer.exe"),
                                                                QLatin1String("trainer32.exe"))}
            << QString() << QStringList();
        Runner::Settings wine64Chosen;
        wine64Chosen.game = choice(Runner::Method::Wine, "@/wines/wine64/bin/wine", "@/prefixes/mine");
        // Here the trainer is 64-bit and only the game is 32-bit. So the message names
        // @/Games/Old/old.exe and the chosen build's folder, @/wines/wine64.
        QTest::newRow("32-bit game, a 64-bit Wine chosen for it: refused, naming the game")
            << Tree{windowsProgram("Games/Old/old.exe", PEImage::i386Program()),
                    windowsProgram("Trainers/trainer64.exe", PEImage::amd64Program()),
                    standIn("wines/wine64/bin/wine"),
                    file("wines/wine64/lib/wine/x86_64-windows/ntdll.dll"), folder("prefixes/mine")}
            << "@/Games/Old/old.exe" << "" << "@/Trainers/trainer64.exe" << wine64Chosen
            << QStringList()
            << "@/Games/Old/old.exe is a 32-bit Windows program, and the Wine build in @/wines/wine64 "
               "runs only 64-bit programs. Install a build with 32-bit support, or choose another "
               "Wine or a Proton build under Launch Settings, then launch again."
            << QStringList();

        Runner::Settings missingPrefix;
        // The runner path is empty and @/prefixes/gone is absent from the Tree, so the missing
        // prefix is what ends this launch.
        missingPrefix.trainer = choice(Runner::Method::Wine, "", "@/prefixes/gone");
        // The quoted name "run" in the message comes from the game's file run.sh. Nothing starts,
        // and the text asks for the game's own launcher to make the prefix.
        QTest::newRow("chosen prefix missing")
            << trainer + Tree{standIn("Games/native/run.sh"), standIn("bin/wine")}
            << "@/Games/native/run.sh" << "" << trainerExe << missingPrefix << QStringList()
            << "The prefix @/prefixes/gone of \"run\" does not exist. Start \"run\" once from its "
               "launcher so that it makes the prefix, or choose another under Launch Settings, "
               "then launch again."
            << QStringList();
        Runner::Settings noProton;
        noProton.trainer = choice(Runner::Method::Proton, "@/protons/none", "@/prefixes/p");
        // The Proton folder and the prefix both exist as folders, but with no file named proton in
        // the Proton folder the launch is refused.
        QTest::newRow("chosen Proton folder without Proton")
            << trainer + Tree{standIn("Games/native/run.sh"), folder("protons/none"), folder("prefixes/p")}
            << "@/Games/native/run.sh" << "" << trainerExe << noProton << QStringList()
            << "There is no Proton build in @/protons/none (no \"proton\" in it). Choose the folder "
               "of a Proton build under Launch Settings, then launch again."
            << QStringList();
    }

    // Each call runs one row of launch_data through checkLaunch, which compares the commands,
    // refusal and notes against that row.
    void launch() { checkLaunch(); }
};

// QTEST_GUILESS_MAIN supplies main with a QCoreApplication, so the test runs without a display.
QTEST_GUILESS_MAIN(TestRunnersChosen)
#include "test_runners_chosen.moc"
