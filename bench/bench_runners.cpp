// The runners benchmark: Runner::plan, all a Launch or the settings dialog
// asks before starting anything, in a home that holds a Steam installation
// of 500 games (a 5 MB config.vdf) and a Lutris folder of 200 games, for a
// Steam game, for a Lutris game (after Steam has been looked through) and
// for a program no launcher knows. Median of many runs. Target: under 20 ms.

#include "runners/Runner.h"

#include "Timing.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

bool writeSteamTree(const QString &home, QString *program, QString *proton9Folder, qint64 *configSize);
bool writeLutrisTree(const QString &home, QString *program);

namespace {

double medianMs(const Runner::Request &request, bool *found, QString *text, double *firstMs)
{
    std::vector<double> times;
    for (int i = 0; i < 28; ++i) {
        const auto t0 = BenchClock::now();
        const Runner::Plan plan = Runner::plan(request);
        const auto t1 = BenchClock::now();
        *text = plan.gameText;
        *found = !plan.gameText.isEmpty();
        if (i == 0)
            *firstMs = std::chrono::duration<double, std::milli>(t1 - t0).count();
        if (i >= 3) // the first runs warm the caches
            times.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    return median(std::move(times));
}

} // namespace

int benchRunners()
{
    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    const QString home = QDir(dir.path()).canonicalPath();
    QString steamGame, lutrisGame;
    if (!writeSteamTree(home, &steamGame, nullptr, nullptr) || !writeLutrisTree(home, &lutrisGame))
        return 1;
    const QString trainer = home + QLatin1String("/Trainers/trainer.exe");
    const QString unknown = home + QLatin1String("/Games/own/game.exe");
    for (const QString &program : {trainer, unknown, lutrisGame}) {
        QDir().mkpath(program.left(program.lastIndexOf(u'/')));
        QFile f(program);
        if (!f.open(QIODevice::WriteOnly) || f.write("MZ") != 2)
            return 1;
    }

    // "first": the first plan in the process, before the Lutris parses it
    // keeps are made (a launch from the command makes just that one).
    std::printf("%-14s | %9s | %9s | %s\n", "plan", "first", "median", "game");
    std::printf("---------------+-----------+-----------+-----\n");
    int failures = 0;
    const struct {
        const char *name;
        QString game;
        const char *expected; // how the game's start must read
    } cases[] = {{"Steam game", steamGame, "Steam game"},
                 {"Lutris game", lutrisGame, "in the prefix"},
                 {"no launcher's", unknown, "with Wine"}};
    for (const auto &c : cases) {
        Runner::Request request;
        request.gamePath = c.game;
        request.trainerPath = trainer;
        request.home = home;
        bool found = false;
        QString text;
        double first = 0;
        const double ms = medianMs(request, &found, &text, &first);
        const bool right = text.contains(QLatin1String(c.expected));
        std::printf("%-14s | %6.2f ms | %6.2f ms | %s\n", c.name, first, ms, qPrintable(text));
        if (!right || ms >= 20.0)
            ++failures;
    }
    return failures == 0 ? 0 : 1;
}
