// VHolt_bench: the on-demand benchmarks (never run by CTest).
//
//   VHolt_bench          runs every benchmark
//   VHolt_bench NAME     runs one of them
//   VHolt_bench --list   names them
//
// A benchmark is a function `int name()` returning 0 on success; add it to
// the table below.

#include <QFile>
#include <QSysInfo>
#include <QThread>

#include <cstdio>
#include <cstring>

// Runs the benchmarks in a fixed table, either all of them or the one whose name matches the
// single argument exactly. The machine's processor, cores, system and load are printed once,
// before the first benchmark runs, and the load again after the last. Each entry pairs a name and
// a description with a function that returns 0 on success. Any nonzero result makes the exit
// status 1. An unknown name, or more than one argument, gives status 2, and --list or --help
// prints the table instead.
int benchIni();  // bench_ini.cpp
int benchOpen(); // bench_open.cpp
int benchRegistry(); // bench_registry.cpp
int benchSteam();    // bench_steam.cpp
int benchSteamHostile(); // bench_steam.cpp
int benchLutris();   // bench_lutris.cpp
int benchLutrisHostile(); // bench_lutris.cpp
int benchRunners();  // bench_runners.cpp
int benchHeroic();   // bench_heroic.cpp
int benchLaunchersHostile(); // bench_launchers.cpp
#ifdef VHOLT_BENCH_STARTUP
int benchStartup();  // bench_startup.cpp
#endif

namespace {

struct Benchmark {
    const char *name;
    const char *what;
    int (*run)();
};

// The order here is the order the benchmarks run in. Names are matched with strcmp, so they must
// be unique and exact.
const Benchmark benchmarks[] = {
    {"ini", "INIFile: readINI and writeINI on files of 1 KB, 100 KB and 1 MB", benchIni},
    {"open", "SFile: openFile of 50 MB VarnFiles of five shapes (target: under a second)", benchOpen},
    {"registry", "Registry: the hide-extensions setting from user.reg of 1, 5 and 10 MB, read and cached",
     benchRegistry},
    {"steam", "Steam: the game a path belongs to among 500 games, with a 5 MB config.vdf", benchSteam},
    {"steam-hostile", "Steam: a whole plan in Steam trees of hostile sizes, time and peak memory (goal: 1 s, 150 MB)",
     benchSteamHostile},
    {"lutris", "Lutris: the game a path belongs to among 200 game configurations", benchLutris},
    {"lutris-hostile", "Lutris: plans in a tree of hostile sizes (a 60 MB pga.db, 2,000 configurations "
                       "up to 1 MB; target: 1 s, 150 MB)", benchLutrisHostile},
    {"runners", "Runner: how game and trainer start, with 500 Steam and 200 Lutris games installed",
     benchRunners},
    {"heroic", "Heroic: the game a path belongs to, every Heroic file at its size limit and just over",
     benchHeroic},
    {"launchers-hostile", "Runner: a whole plan with Steam's, Lutris' and Heroic's files all at hostile sizes "
                          "(goal: 1 s, 150 MB)", benchLaunchersHostile},
#ifdef VHOLT_BENCH_STARTUP
    {"startup", "VHolt: start until the window is mapped, beside a bare Qt window (on an X display)",
     benchStartup},
#endif
};

// How busy the machine is: figures from a shared machine are comparable
// only with their load beside them. Empty where the system does not say.
QByteArray loadAverage()
{
    QFile load(QStringLiteral("/proc/loadavg"));
    if (!load.open(QIODevice::ReadOnly))
        return {};
    // The first three fields are the 1, 5 and 15 minute averages. With fewer than three fields the
    // result is empty rather than partial.
    const QList<QByteArray> fields = load.readAll().split(' ');
    return fields.size() >= 3 ? fields[0] + ' ' + fields[1] + ' ' + fields[2] : QByteArray();
}

// The machine the figures come from: processor, cores, system, load.
void printMachine()
{
    QByteArray cpu;
    QFile info(QStringLiteral("/proc/cpuinfo"));
    if (info.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : info.readAll().split('\n')) {
            if (line.startsWith("model name")) {
                // Keeps the text after the first colon, so "model name : X" gives "X". A line
                // without a colon gives indexOf -1 + 1 = 0, which keeps the whole line.
                cpu = line.mid(line.indexOf(':') + 1).trimmed();
                break;
            }
        }
    }
    // Falls back to the architecture name when cpuinfo cannot be read or has no model name line.
    if (cpu.isEmpty())
        cpu = QSysInfo::currentCpuArchitecture().toUtf8();
    std::printf("machine: %s, %d cores, %s", cpu.constData(), QThread::idealThreadCount(),
                qPrintable(QSysInfo::prettyProductName()));
    if (const QByteArray load = loadAverage(); !load.isEmpty())
        std::printf(", load average %s", load.constData());
    std::printf("\n");
}

void list(std::FILE *to)
{
    for (const Benchmark &b : benchmarks)
        std::fprintf(to, "  %-8s %s\n", b.name, b.what);
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc > 2) {
        std::fprintf(stderr, "usage: %s [NAME | --list]\n", argv[0]);
        return 2;
    }
    // A null value means no name was given, and every benchmark runs.
    const char *wanted = argc == 2 ? argv[1] : nullptr;
    if (wanted && (std::strcmp(wanted, "--list") == 0 || std::strcmp(wanted, "--help") == 0)) {
        list(stdout);
        return 0;
    }
    int result = 0;
    bool found = false;
    for (const Benchmark &b : benchmarks) {
        if (wanted && std::strcmp(wanted, b.name) != 0)
            continue;
        // Prints the machine once, and only when at least one benchmark runs.
        if (!found)
            printMachine();
        found = true;
        std::printf("== %s: %s\n", b.name, b.what);
        // Flushes so the heading comes out before anything the benchmark prints.
        std::fflush(stdout);
        // A failure does not stop the loop; the remaining benchmarks still run.
        if (b.run() != 0)
            result = 1;
    }
    if (const QByteArray load = loadAverage(); found && !load.isEmpty())
        std::printf("load average at the end %s\n", load.constData());
    // This is reached only when a name was given, since with none every entry matches. So wanted
    // is not null here.
    if (!found) {
        std::fprintf(stderr, "no benchmark named \"%s\"; there are:\n", wanted);
        list(stderr);
        return 2;
    }
    return result;
}
