// The start-up benchmark: how long the program takes from its start until
// its window is mapped, beside a bare Qt window of the same size
// (startup/bare_window.cpp), in a home whose settings ask nothing. Two
// homes: without a Wine prefix, and with a prefix whose user.reg is 5 MB.
// The two programs start in alternating pairs, the order swapped from
// pair to pair, and each pair gives one ratio, so that the machine
// slowing down or speeding up during the run moves both sides alike.
// Besides the time on the clock, the processor time each used until its
// window was mapped: on a shared machine the steadier of the two.
// Needs an X display without a window manager: run it under xvfb-run.

#include "Timing.h"
#include "WineRegistryFile.h"
#include "app/VHoltMod.h"
#include "startup/MapTime.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <string>
#include <vector>

extern char **environ;

namespace {

// With 41 pairs the median moved by three hundredths from run to run on a
// shared machine, more than the differences it is there to show.
constexpr int Pairs = 201;
constexpr int TimeoutMs = 30000;

bool put(const QString &path, const QByteArray &data)
{
    QFile f(path);
    return QDir().mkpath(QFileInfo(path).path()) && f.open(QIODevice::WriteOnly)
           && f.write(data) == data.size();
}

// The environment of this process with the home and XDG folders moved
// into `home`, and the Wine prefix left to its default there.
std::vector<std::string> environmentIn(const QString &home)
{
    const QByteArray h = QFile::encodeName(home);
    std::vector<std::string> env;
    for (char **e = environ; *e; ++e) {
        const std::string entry(*e);
        const auto replaced = [&entry](const char *name) { return entry.rfind(name, 0) == 0; };
        if (!replaced("HOME=") && !replaced("XDG_") && !replaced("WINEPREFIX=")
            && !replaced("QT_QPA_PLATFORM=") && !replaced("DBUS_SESSION_BUS_ADDRESS="))
            env.push_back(entry);
    }
    const QByteArray set[] = {"HOME=" + h, "XDG_CONFIG_HOME=" + h + "/.config",
                              "XDG_DATA_HOME=" + h + "/.local/share",
                              "XDG_CACHE_HOME=" + h + "/.cache", "XDG_RUNTIME_DIR=" + h + "/.run",
                              "QT_QPA_PLATFORM=xcb"};
    for (const QByteArray &entry : set)
        env.push_back(entry.toStdString());
    return env;
}

// A home as the program leaves it after its first start: settings that
// know its folder and library, so that it asks nothing.
bool makeHome(const QString &home, qsizetype userRegSize)
{
    const QString program = QFileInfo(QStringLiteral(VHOLT_BENCH_PROGRAM)).absolutePath();
    const QString library = home + QStringLiteral("/Documents/My VarnFiles");
    const QString runtime = home + QStringLiteral("/.run");
    if (!QDir().mkpath(library) || !QDir().mkpath(runtime)
        || !QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        return false;
    const QByteArray settings = "[General]\r\nVersion=" + VHoltMod::versionText().toUtf8()
                                + "\r\nPath=" + program.toUtf8() + "\r\n[Library]\r\nFolder="
                                + library.toUtf8() + "\r\n";
    if (!put(home + QStringLiteral("/.config/Quillmarsh/Varnholt/VHolt.ini"), settings))
        return false;
    return userRegSize == 0
           || put(home + QStringLiteral("/.wine/user.reg"), WineRegistryFile::userReg(userRegSize));
}

int measure(MapTime::Observer &observer, const char *name, qsizetype userRegSize)
{
    QTemporaryDir home;
    if (!home.isValid() || !makeHome(home.path(), userRegSize)) {
        std::fprintf(stderr, "cannot set up a home for \"%s\"\n", name);
        return 1;
    }
    const std::vector<std::string> env = environmentIn(home.path());
    const std::vector<std::string> program{VHOLT_BENCH_PROGRAM};
    const std::vector<std::string> bare{VHOLT_BENCH_BARE_WINDOW};
    const std::string title = "untitled - Quillmarsh Varnholt";

    std::vector<double> programTimes, bareTimes, ratios, programCpu, bareCpu, cpuRatios;
    std::string error;
    double cpu = 0;
    const auto run = [&](bool ofProgram) {
        return ofProgram ? observer.run(program, env, title, TimeoutMs, &error, &cpu)
                         : observer.run(bare, env, "bare", TimeoutMs, &error, &cpu);
    };
    // Not counted: the first starts read the programs and Qt from disk.
    for (int i = 0; i < 2; ++i)
        if (run(true) < 0 || run(false) < 0)
            break;
    for (int pair = 0; pair < Pairs && error.empty(); ++pair) {
        const bool programFirst = pair % 2 == 0;
        const double first = run(programFirst);
        const double firstCpu = cpu;
        const double second = first < 0 ? -1 : run(!programFirst);
        if (second < 0)
            break;
        programTimes.push_back(programFirst ? first : second);
        bareTimes.push_back(programFirst ? second : first);
        ratios.push_back(programTimes.back() / bareTimes.back());
        programCpu.push_back(programFirst ? firstCpu : cpu);
        bareCpu.push_back(programFirst ? cpu : firstCpu);
        cpuRatios.push_back(programCpu.back() / bareCpu.back());
    }
    if (!error.empty()) {
        std::fprintf(stderr, "%s: %s\n", name, error.c_str());
        return 1;
    }
    const auto [low, high] = std::minmax_element(ratios.begin(), ratios.end());
    std::printf("%-16s | %7.1f ms | %7.1f ms | %6.3fx (%4.2f to %4.2f) | %5.1f ms | %5.1f ms | %6.3fx\n",
                name, median(programTimes), median(bareTimes), median(ratios), *low, *high,
                median(programCpu), median(bareCpu), median(cpuRatios));
    std::fflush(stdout);
    return 0;
}

} // namespace

int benchStartup()
{
    MapTime::Observer observer;
    if (!observer.error().empty()) {
        std::fprintf(stderr,
                     "%s; run it on a virtual display without a window manager:\n"
                     "  xvfb-run -a -s \"-screen 0 1280x1024x24\" VHolt_bench startup\n",
                     observer.error().c_str());
        return 1;
    }
    std::printf("%d pairs each, medians\n", Pairs);
    std::printf("%-16s | %10s | %10s | %-22s | %8s | %8s | %s\n", "home", "VHolt", "bare Qt",
                "ratio (range)", "VHolt", "bare Qt", "ratio");
    std::printf("%-16s | %-58s | %s\n", "", "until the window is mapped", "processor time until then");
    std::printf("-----------------+------------+------------+------------------------+----------+----------+-------\n");
    int failures = 0;
    failures += measure(observer, "no Wine prefix", 0);
    failures += measure(observer, "5 MB user.reg", 5 * 1024 * 1024);
    return failures == 0 ? 0 : 1;
}
