// The Steam benchmark: Steam::findGame for the program of one game in an
// installation with 500 games (500 appmanifests, the game's own listed
// last), a 5 MB config.vdf (the per-game tool choices among many other
// settings) and a few tools in compatibilitytools.d. Two cases:
//   prefix records   the game ran: config_info names its build
//   tool choice      the game never ran: the build comes from config.vdf
// Medians of many runs; the tree lives in a temporary home.

#include "runners/Steam.h"

#include "Timing.h"

#include <QDir>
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
    failures += measure(home, "prefix records", program, ge);
    return failures == 0 ? 0 : 1;
}
