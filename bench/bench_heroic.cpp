// The Heroic benchmark: Heroic::findGame in a home whose Heroic files, the
// native Heroic's and the Flatpak's, are each as large as the reader takes
// (the four stores' lists of installed games at 1 MB, filled with games as
// legendary and gogdl write them; the game's settings and config.json at
// 1 MB), and again with each a byte over, which the reader must leave
// unread. Time (median) and the peak of
// the process's resident memory during one lookup.

#include "runners/Heroic.h"

#include "Memory.h"
#include "Timing.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

namespace {

const qint64 MB = qint64(1) << 20;

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(path.left(path.lastIndexOf(u'/')));
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// `head`, as many `entry(i)` as fit, then `tail`, padded with blanks to
// exactly `size` bytes.
template <typename Entry>
QByteArray filled(const QByteArray &head, Entry entry, const QByteArray &tail, qint64 size)
{
    QByteArray out = head;
    for (int i = 0;; ++i) {
        const QByteArray next = (i ? QByteArray(",") : QByteArray()) + entry(i);
        if (out.size() + next.size() + tail.size() > size)
            break;
        out += next;
    }
    out += tail;
    out += QByteArray(qsizetype(size - out.size()), ' ');
    return out;
}

bool writeInstallation(const QString &home, const QString &root, qint64 extra)
{
    const QByteArray games = QFile::encodeName(home + QLatin1String("/Games/Heroic"));
    bool ok = writeFile(
        root + QLatin1String("/legendaryConfig/legendary/installed.json"),
        filled("{",
               [&](int i) -> QByteArray {
                   const QByteArray name = "Game" + QByteArray::number(i);
                   return "\"" + name + "\": {\"app_name\": \"" + name
                          + "\", \"base_urls\": [\"https:/" "/epicgames-download1.akamaized.net/Builds/Org/o-"
                          + name + "/default\"], \"can_run_offline\": true, \"egl_guid\": \"\", "
                                   "\"executable\": \"Binaries/Win64/game.exe\", \"install_path\": \""
                          + games + "/" + name
                          + "\", \"install_size\": 1073741824, \"install_tags\": [], \"is_dlc\": false, "
                            "\"launch_parameters\": \"\", \"manifest_path\": null, \"needs_verification\": "
                            "false, \"platform\": \"Windows\", \"prereq_info\": null, \"requires_ot\": false, "
                            "\"save_path\": null, \"title\": \"Game number "
                          + QByteArray::number(i) + "\", \"uninstaller\": null, \"version\": \"1.0.2\"}";
               },
               "}", MB + extra));
    ok = ok && writeFile(root + QLatin1String("/gog_store/installed.json"),
                         filled("{\"installed\": [",
                                [&](int i) -> QByteArray {
                                    return "{\"appName\": \"1" + QByteArray::number(i)
                                           + "\", \"platform\": \"windows\", \"executable\": \"\", "
                                             "\"install_path\": \""
                                           + games + "/Gog" + QByteArray::number(i)
                                           + "\", \"install_size\": \"1 GiB\", \"is_dlc\": false, "
                                             "\"version\": \"1.0\", \"language\": \"en-US\"}";
                                },
                                "]}", MB + extra));
    ok = ok && writeFile(root + QLatin1String("/nile_config/nile/installed.json"),
                         filled("[",
                                [&](int i) -> QByteArray {
                                    return "{\"id\": \"amzn1.adg.product." + QByteArray::number(i)
                                           + "\", \"version\": \"1\", \"path\": \"" + games + "/Amazon"
                                           + QByteArray::number(i) + "\", \"size\": 1073741824}";
                                },
                                "]", MB + extra));
    ok = ok && writeFile(root + QLatin1String("/sideload_apps/library.json"),
                         filled("{\"games\": [",
                                [&](int i) -> QByteArray {
                                    return "{\"app_name\": \"side" + QByteArray::number(i)
                                           + "\", \"runner\": \"sideload\", \"title\": \"Side\", "
                                             "\"install\": {\"executable\": \""
                                           + games + "/Side" + QByteArray::number(i)
                                           + "/side.exe\", \"platform\": \"windows\"}, \"folder_name\": \""
                                           + games + "/Side" + QByteArray::number(i) + "\"}";
                                },
                                "]}", MB + extra));
    // The settings: large only by their blanks.
    const QByteArray settings = "{\"Game0\": {\"winePrefix\": \"" + games
                                + "/Prefixes/Game0\", \"wineVersion\": {\"bin\": \"/usr/bin/wine\", "
                                  "\"name\": \"Wine\", \"type\": \"wine\"}}, \"version\": \"v0\"}";
    ok = ok && writeFile(root + QLatin1String("/GamesConfig/Game0.json"),
                         settings + QByteArray(qsizetype(MB + extra - settings.size()), ' '));
    const QByteArray defaults = "{\"defaultSettings\": {\"winePrefix\": \"" + games
                                + "/Prefixes/default\"}, \"version\": \"v0\"}";
    ok = ok && writeFile(root + QLatin1String("/config.json"),
                         defaults + QByteArray(qsizetype(MB + extra - defaults.size()), ' '));
    return ok;
}

} // namespace

// Heroic's files and the Flatpak's, each at its size limit (`extra` 0) or
// that many bytes over.
bool writeHostileHeroicHome(const QString &home, qint64 extra)
{
    return writeInstallation(home, home + QLatin1String("/.config/heroic"), extra)
           && writeInstallation(home, home + QLatin1String("/.var/app/com.heroicgameslauncher.hgl/config/heroic"),
                                extra);
}

int benchHeroic()
{
    std::printf("| Heroic's files | program | findGame (median) | peak memory of one lookup |\n"
                "|---|---|---|---|\n");
    for (const qint64 extra : {qint64(0), qint64(1)}) {
        QTemporaryDir dir;
        if (!dir.isValid() || !writeHostileHeroicHome(QDir(dir.path()).canonicalPath(), extra)) {
            std::fprintf(stderr, "could not write the Heroic files\n");
            return 1;
        }
        const QString home = QDir(dir.path()).canonicalPath();
        // The program is there, as a launch's is: its folders are compared
        // as they are on disk, links resolved.
        if (!writeFile(home + QLatin1String("/Games/Own/game.exe"), "MZ")) {
            std::fprintf(stderr, "could not write the program\n");
            return 1;
        }
        struct Asked {
            const char *what;
            QString path;
            bool game;
        } const asked[] = {
            {"the first store's first game", home + QLatin1String("/Games/Heroic/Game0/Binaries/Win64/game.exe"),
             extra == 0},
            {"none of Heroic's (every prefix compared)", home + QLatin1String("/Games/Own/game.exe"), false},
        };
        for (const Asked &a : asked) {
            bool found = false;
            const double ms =
                medianTime<std::milli>(5, [&](int) { found = Heroic::findGame(a.path, home).has_value(); });
            // Memory the earlier calls freed goes back to the system
            // first, or the lookup would reuse it unseen.
            ::malloc_trim(0);
            BenchMemory::resetPeak();
            const qint64 before = BenchMemory::residentKb();
            (void)Heroic::findGame(a.path, home);
            const qint64 peak = qMax<qint64>(0, BenchMemory::peakKb() - before);
            std::printf("| %s | %s | %.1f ms%s | %.1f MB |\n",
                        extra ? "each 1 byte over its limit"
                              : "each at its limit (lists and settings 1 MB), twice",
                        a.what, ms, found == a.game ? "" : " (WRONG)", double(peak) / 1024.0);
            if (found != a.game)
                return 1;
        }
    }
    return 0;
}
