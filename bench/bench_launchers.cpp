// launchers-hostile: the whole plan of a launch (Runner::plan) in one home
// where Steam's, Lutris' and Heroic's files all stand at sizes no real ones
// have, each at the limit its reader takes, so that a plan reads them all:
// a program none of them knows (every launcher looked through), and
// Heroic's game, which is looked for last. Time of the first plan of the
// process and of the next, and the process's peak memory during the first
// (VmHWM, reset before it). Goal: within 1 s and 150 MB.

#include "runners/Lutris.h"
#include "runners/Runner.h"

#include "Memory.h"
#include "Timing.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <malloc.h>

bool writeHostileSteamTree(const QString &home, bool overLimits, QString *program); // bench_steam.cpp
bool writeHostileLutrisTree(const QString &home, QString *first);                   // bench_lutris.cpp
bool writeHostileHeroicHome(const QString &home, qint64 extra);                     // bench_heroic.cpp

int benchLaunchersHostile()
{
    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    const QString home = QDir(dir.path()).canonicalPath();
    QString steamGame;
    QString lutrisGame;
    std::printf("writing the trees...\n");
    std::fflush(stdout);
    if (!writeHostileSteamTree(home, false, &steamGame) || !writeHostileLutrisTree(home, &lutrisGame)
        || !writeHostileHeroicHome(home, 0)) {
        std::fprintf(stderr, "cannot write the trees in %s\n", qPrintable(home));
        return 1;
    }
    const QString trainer = home + QLatin1String("/Trainers/trainer.exe");
    const QString unknown = home + QLatin1String("/Games/Own/game.exe");
    const QString heroicGame = home + QLatin1String("/Games/Heroic/Game0/Binaries/Win64/game.exe");
    for (const QString &program : {trainer, unknown, heroicGame}) {
        QDir().mkpath(program.left(program.lastIndexOf(u'/')));
        QFile f(program);
        if (!f.open(QIODevice::WriteOnly) || f.write("MZ") != 2) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(program));
            return 1;
        }
    }

    std::printf("%-32s | %9s | %9s | %9s | %s\n", "game", "first", "again", "peak", "game's start");
    std::printf("---------------------------------+-----------+-----------+-----------+-------------\n");
    bool within = true;
    for (const auto &[what, program] : {std::pair{"a program no launcher knows", unknown},
                                        std::pair{"Heroic's game (looked for last)", heroicGame}}) {
        Runner::Request request;
        request.gamePath = program;
        request.trainerPath = trainer;
        request.home = home;
        // Each case as the first plan of a process: nothing kept from before.
        Lutris::Testing::forgetConfigurations();
        ::malloc_trim(0);
        const bool reset = BenchMemory::resetPeak();
        auto t0 = BenchClock::now();
        const Runner::Plan plan = Runner::plan(request);
        const double firstMs = std::chrono::duration<double, std::milli>(BenchClock::now() - t0).count();
        const qint64 peakKb = BenchMemory::peakKb();
        t0 = BenchClock::now();
        (void)Runner::plan(request);
        const double againMs = std::chrono::duration<double, std::milli>(BenchClock::now() - t0).count();
        const double peakMb = double(peakKb) / 1024.0;
        const bool ok = reset && firstMs < 1000.0 && againMs < 1000.0 && peakKb >= 0 && peakMb < 150.0;
        within = within && ok;
        std::printf("%-32s | %6.0f ms | %6.0f ms | %6.1f MB | %s%s\n", what, firstMs, againMs, peakMb,
                    qPrintable(plan.gameText), ok ? "" : "  (over 1 s or 150 MB)");
        std::fflush(stdout);
    }
    std::printf("goal: within 1 s and 150 MB\n");
    return within ? 0 : 1;
}
