// The Steam benchmarks.
//
// steam: Steam::findGame for the program of one game in an installation
// with 500 games (500 appmanifests, the game's own listed last), a 5 MB
// config.vdf (the per-game tool choices among many other settings) and a
// few tools in compatibilitytools.d. Two cases, the build from config.vdf
// in both:
//   tool choice      the game never ran
//   ran before       the game ran: its prefix records another build too
// Medians of many runs; the tree lives in a temporary home.
//
// steam-hostile: the whole plan of a launch (Runner::plan) in Steam trees
// of hostile sizes, its time and the process's peak memory (VmHWM, reset
// before each case). Goal: within 1 s and 150 MB.

#include "runners/Runner.h"
#include "runners/Steam.h"

#include "Memory.h"
#include "Timing.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {


constexpr int Games = 500;
constexpr int FirstAppId = 100000;


bool put(const QString &path, const QByteArray &data)
{
    QDir().mkpath(path.section(QLatin1Char('/'), 0, -2));
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(data) == data.size();
}

// An appmanifest as Steam writes one, about 1 KB.
QByteArray manifest(int appId)
{
    const QByteArray id = QByteArray::number(appId);
    return "\"AppState\"\n{\n\t\"appid\"\t\t\"" + id + "\"\n\t\"universe\"\t\t\"1\"\n\t\"LauncherPath\"\t\t"
           "\"/home/user/.local/share/Steam/ubuntu12_32/steam\"\n\t\"name\"\t\t\"Game " + id
           + "\"\n\t\"StateFlags\"\t\t\"4\"\n\t\"installdir\"\t\t\"Game " + id
           + "\"\n\t\"LastUpdated\"\t\t\"1700000000\"\n\t\"LastPlayed\"\t\t\"1700000000\"\n\t\"SizeOnDisk\"\t\t"
             "\"12345678901\"\n\t\"StagingSize\"\t\t\"0\"\n\t\"buildid\"\t\t\"12345678\"\n\t\"LastOwner\"\t\t"
             "\"76561198000000000\"\n\t\"UpdateResult\"\t\t\"0\"\n\t\"BytesToDownload\"\t\t\"0\"\n\t"
             "\"BytesDownloaded\"\t\t\"0\"\n\t\"BytesToStage\"\t\t\"0\"\n\t\"BytesStaged\"\t\t\"0\"\n\t"
             "\"TargetBuildID\"\t\t\"0\"\n\t\"AutoUpdateBehavior\"\t\t\"0\"\n\t\"AllowOtherDownloadsWhileRunning\"\t\t"
             "\"0\"\n\t\"ScheduledAutoUpdate\"\t\t\"0\"\n\t\"InstalledDepots\"\n\t{\n\t\t\"" + QByteArray::number(appId + 1)
           + "\"\n\t\t{\n\t\t\t\"manifest\"\t\t\"1234567890123456789\"\n\t\t\t\"size\"\t\t\"12345678901\"\n\t\t}\n"
             "\t}\n\t\"SharedDepots\"\n\t{\n\t\t\"228988\"\t\t\"228980\"\n\t}\n\t\"UserConfig\"\n\t{\n\t\t"
             "\"language\"\t\t\"english\"\n\t}\n\t\"MountedConfig\"\n\t{\n\t\t\"language\"\t\t\"english\"\n\t}\n}\n";
}

// A config.vdf of about `size` bytes: the tool choices of every game, then
// many other settings (Steam keeps per-app and per-account records there).
QByteArray config(qsizetype size)
{
    QByteArray data;
    data.reserve(size + 4096);
    data += "\"InstallConfigStore\"\n{\n\t\"Software\"\n\t{\n\t\t\"Valve\"\n\t\t{\n\t\t\t\"Steam\"\n\t\t\t{\n";
    data += "\t\t\t\t\"AutoUpdateWindowEnabled\"\t\t\"0\"\n\t\t\t\t\"CompatToolMapping\"\n\t\t\t\t{\n";
    data += "\t\t\t\t\t\"0\"\n\t\t\t\t\t{\n\t\t\t\t\t\t\"name\"\t\t\"proton_experimental\"\n\t\t\t\t\t\t\"config\"\t\t"
            "\"\"\n\t\t\t\t\t\t\"priority\"\t\t\"75\"\n\t\t\t\t\t}\n";
    for (int i = 0; i < Games; ++i)
        data += "\t\t\t\t\t\"" + QByteArray::number(FirstAppId + i) + "\"\n\t\t\t\t\t{\n\t\t\t\t\t\t\"name\"\t\t\""
                + (i % 2 ? "proton_9" : "GE-Proton9-20")
                + "\"\n\t\t\t\t\t\t\"config\"\t\t\"\"\n\t\t\t\t\t\t\"priority\"\t\t\"250\"\n\t\t\t\t\t}\n";
    data += "\t\t\t\t}\n\t\t\t\t\"depots\"\n\t\t\t\t{\n";
    for (int k = 0; data.size() < size; ++k)
        data += "\t\t\t\t\t\"" + QByteArray::number(200000 + k) + "\"\n\t\t\t\t\t{\n\t\t\t\t\t\t\"DecryptionKey\"\t\t\""
                + QByteArray::number(0x1234567890abcdefULL + quint64(k), 16).repeated(4)
                + "\"\n\t\t\t\t\t\t\"CDN\"\t\t\"https://cdn.example/depot/" + QByteArray::number(k)
                + "\" // mirror\n\t\t\t\t\t}\n";
    data += "\t\t\t\t}\n\t\t\t}\n\t\t}\n\t}\n}\n";
    return data;
}

int measure(const QString &home, const char *name, const QString &path, const QString &wantFolder)
{
    bool ok = true;
    const double us = medianTime<std::micro>(51, [&](int) {
        const auto game = Steam::findGame(path, home);
        ok = ok && game && game->appId == QString::number(FirstAppId + Games - 1)
             && game->proton.folder == wantFolder;
    });
    std::printf("%-15s | %5d | %8.2f ms\n", name, Games, us / 1000.0);
    std::fflush(stdout);
    if (!ok) {
        std::fprintf(stderr, "%s: the game or its Proton build was not found\n", name);
        return 1;
    }
    return 0;
}

} // namespace

// A Steam installation of 500 games under `home`, as the benchmarks read
// it; `program` receives the last game's program, `proton9` the folder of
// the Proton build its tool choice names.
bool writeSteamTree(const QString &home, QString *program, QString *proton9Folder,
                    qint64 *configSize)
{
    const QString root = home + QLatin1String("/.local/share/Steam");
    const QString steamapps = root + QLatin1String("/steamapps");
    bool written = true;
    for (int i = 0; i < Games; ++i)
        written = written && put(steamapps + QLatin1String("/appmanifest_") + QString::number(FirstAppId + i)
                                     + QLatin1String(".acf"),
                                 manifest(FirstAppId + i));
    const QByteArray configData = config(5 * 1024 * 1024);
    if (configSize)
        *configSize = configData.size();
    written = written && put(root + QLatin1String("/config/config.vdf"), configData);
    for (const char *tool : {"GE-Proton8-25", "GE-Proton9-20", "Proton-Tkg"}) {
        const QString folder = root + QLatin1String("/compatibilitytools.d/") + QLatin1String(tool);
        written = written
                  && put(folder + QLatin1String("/compatibilitytool.vdf"),
                         "\"compatibilitytools\"\n{\n  \"compat_tools\"\n  {\n    \"" + QByteArray(tool)
                             + "\"\n    {\n      \"install_path\" \".\"\n      \"display_name\" \"" + QByteArray(tool)
                             + "\"\n      \"from_oslist\" \"windows\"\n      \"to_oslist\" \"linux\"\n    }\n  }\n}\n")
                  && put(folder + QLatin1String("/proton"), "#!/usr/bin/env python3\n");
    }
    const QString proton9 = steamapps + QLatin1String("/common/Proton 9.0");
    written = written && put(steamapps + QLatin1String("/appmanifest_2805730.acf"), manifest(2805730).replace("Game 2805730", "Proton 9.0"))
              && put(proton9 + QLatin1String("/proton"), "#!/usr/bin/env python3\n");

    const QString last = QString::number(FirstAppId + Games - 1);
    *program = steamapps + QLatin1String("/common/Game ") + last + QLatin1String("/bin/game.exe");
    if (proton9Folder)
        *proton9Folder = proton9;
    return written && put(*program, "MZ");
}

int benchSteam()
{
    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    const QString home = QDir(dir.path()).canonicalPath();
    const QString root = home + QLatin1String("/.local/share/Steam");
    const QString steamapps = root + QLatin1String("/steamapps");
    QString program, proton9;
    qint64 configSize = 0;
    if (!writeSteamTree(home, &program, &proton9, &configSize)) {
        std::fprintf(stderr, "cannot write the Steam tree under %s\n", qPrintable(home));
        return 1;
    }
    const QString last = QString::number(FirstAppId + Games - 1);

    std::printf("%-15s | %5s | %11s   (config.vdf %.1f MB)\n", "findGame", "games", "median",
                double(configSize) / (1024.0 * 1024.0));
    std::printf("----------------+-------+------------\n");
    int failures = 0;
    // The last game's choice is proton_9 (odd index): found through its manifest.
    failures += measure(home, "tool choice", program, proton9);
    const QString compat = steamapps + QLatin1String("/compatdata/") + last;
    const QString ge = root + QLatin1String("/compatibilitytools.d/GE-Proton9-20");
    if (!QDir().mkpath(compat + QLatin1String("/pfx"))
        || !put(compat + QLatin1String("/config_info"),
                "GE-Proton9-20\n" + QFile::encodeName(ge) + "/files/share/fonts/\n" + QFile::encodeName(ge)
                    + "/files/lib/\n")) {
        std::fprintf(stderr, "cannot write the prefix records\n");
        return 1;
    }
    // Steam's choice for the game is what the next run uses.
    failures += measure(home, "ran before", program, proton9);
    return failures == 0 ? 0 : 1;
}

namespace {

// `size` bytes of `unit` over and over: the shortest pairs there are, of
// the names a lookup keeps, so that a reader holds all it can.
QByteArray crowd(qsizetype size, const QByteArray &unit)
{
    QByteArray out;
    out.reserve(size);
    while (out.size() + unit.size() <= size)
        out += unit;
    return out;
}

} // namespace

// A Steam installation with the game "Portal 2" whose every file is 16 MB
// (over the readers' limits) or just under its own limit, the bulk of each
// made of what its lookup keeps, and the rest of what a plan reads.
bool writeHostileSteamTree(const QString &home, bool overLimits, QString *program)
{
    const QString root = home + QLatin1String("/.local/share/Steam");
    const QString steamapps = root + QLatin1String("/steamapps");
    const auto size = [&](qsizetype limit) { return overLimits ? qsizetype(16) << 20 : limit - 64; };
    const QByteArray manifestHead =
        "\"AppState\"\n{\n\t\"appid\"\t\t\"620\"\n\t\"name\"\t\t\"Portal 2\"\n\t\"StateFlags\"\t\t\"4\"\n"
        "\t\"installdir\"\t\t\"Portal 2\"\n";
    const QByteArray toolHead =
        "\"compatibilitytools\" { \"compat_tools\" { \"GE-Proton9-20\" { \"install_path\" \".\" "
        "\"display_name\" \"GE-Proton9-20\" }\n";
    const QByteArray configHead =
        "\"InstallConfigStore\" { \"Software\" { \"Valve\" { \"Steam\" { \"CompatToolMapping\" {\n"
        "\"620\" { \"name\" \"GE-Proton9-20\"\n";
    // Library paths that are not there, each looked for in another case.
    QByteArray libraries = "\"libraryfolders\" {\n";
    for (int i = 0; libraries.size() + 64 < size(qsizetype(1) << 20); ++i)
        libraries += "\"" + QByteArray::number(i) + "\" \"" + QFile::encodeName(home) + "/Lib" + QByteArray::number(i)
                     + "/X\"\n";
    libraries += "}\n";
    const QString ge = root + QLatin1String("/compatibilitytools.d/GE-Proton9-20");
    *program = steamapps + QLatin1String("/common/Portal 2/portal2.exe");
    QByteArray script = "#!/usr/bin/env python3\n    elif sys.argv[1] == \"runinprefix\":\n";
    script += QByteArray(size(qsizetype(4) << 20) - script.size(), '#');
    const QByteArray shortcuts = QByteArray("\0shortcuts\0", 11)
                                 + crowd(size(qsizetype(8) << 20) - 16, QByteArray("\0a\0\x08", 4)) + "\x08\x08";
    return put(steamapps + QLatin1String("/libraryfolders.vdf"), libraries)
           && put(steamapps + QLatin1String("/appmanifest_620.acf"),
                  manifestHead + crowd(size(qsizetype(1) << 20) - manifestHead.size() - 8, "name a\n") + "}\n")
           && put(root + QLatin1String("/config/config.vdf"),
                  configHead + crowd(size(qsizetype(8) << 20) - configHead.size() - 16, "name a\n")
                      + "} } } } } }\n")
           && put(ge + QLatin1String("/compatibilitytool.vdf"),
                  toolHead + crowd(size(qsizetype(256) << 10) - toolHead.size() - 16, "a{}") + "} }\n")
           && put(ge + QLatin1String("/proton"), script)
           && put(steamapps + QLatin1String("/compatdata/620/config_info"),
                  "GE-Proton9-20\n" + QByteArray(size(qsizetype(64) << 10), '/'))
           && put(steamapps + QLatin1String("/compatdata/620/pfx/system.reg"), "WINE REGISTRY Version 2\n")
           && put(root + QLatin1String("/userdata/12345678/config/shortcuts.vdf"), shortcuts)
           && put(*program, "MZ");
}

int benchSteamHostile()
{
    std::printf("%-23s | %-13s | %9s | %9s | %s\n", "Steam tree", "game", "plan", "peak", "game's start");
    std::printf("------------------------+---------------+-----------+-----------+-------------\n");
    int failures = 0;
    for (const bool over : {true, false}) {
        QTemporaryDir dir;
        QString steamGame;
        const QString home = QDir(dir.path()).canonicalPath();
        const QString trainer = home + QLatin1String("/Trainers/trainer.exe");
        // Not in a library: the non-Steam games added to Steam are read.
        const QString other = home + QLatin1String("/Games/Other/other.exe");
        if (!dir.isValid() || !writeHostileSteamTree(home, over, &steamGame) || !put(trainer, "MZ") || !put(other, "MZ")) {
            std::fprintf(stderr, "cannot write the Steam tree\n");
            return 1;
        }
        const char *tree = over ? "every file 16 MB" : "every file at its limit";
        for (const auto &[name, program] : {std::pair{"Steam game", steamGame}, std::pair{"other program", other}}) {
            Runner::Request request;
            request.gamePath = program;
            request.trainerPath = trainer;
            request.home = home;
            const bool reset = BenchMemory::resetPeak();
            QElapsedTimer timer;
            timer.start();
            const Runner::Plan plan = Runner::plan(request);
            const double ms = double(timer.nsecsElapsed()) / 1e6;
            const qint64 peak = BenchMemory::peakKb();
            std::printf("%-23s | %-13s | %6.0f ms | %6.1f MB%s | %s\n", tree, name, ms, double(peak) / 1024.0,
                        reset ? "" : "*", qPrintable(plan.gameText));
            std::fflush(stdout);
            // Under the limits the game and its tool choice are still found.
            const bool right = over || program != steamGame || plan.gameText.startsWith(QLatin1String("Steam game"));
            if (!right || ms > 1000.0 || peak > 150 * 1024) {
                std::fprintf(stderr, "%s, %s: %s\n", tree, name,
                             right ? "over the goal (1 s, 150 MB)" : "the game was not found");
                ++failures;
            }
        }
    }
    std::printf("goal: within 1 s and 150 MB (* the peak could not be reset: the process's whole run)\n");
    return failures == 0 ? 0 : 1;
}
