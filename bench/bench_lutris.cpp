// The Lutris benchmark: Lutris::findGame for the program of the last of 200
// game configurations (in name order, so every one is read and parsed
// first), as Lutris writes them: a game section, a wine section with a
// build, a system section with a few settings. Median of many runs; the
// home lives in a temporary folder. Target: under 20 ms.

#include "runners/Lutris.h"

#include "Timing.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {


constexpr int Games = 200;

bool put(const QString &path, const QByteArray &data)
{
    QDir().mkpath(path.left(path.lastIndexOf(u'/')));
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(data) == data.size();
}

QByteArray config(const QByteArray &home, int n)
{
    const QByteArray id = QByteArray::number(n);
    return "game:\n  args: -windowed -nointro\n  exe: " + home + "/Games/game-" + id + "/drive_c/Program Files/Game "
           + id + "/bin/game.exe\n  prefix: " + home + "/Games/game-" + id + "\n  working_dir: " + home + "/Games/game-"
           + id + "/drive_c/Program Files/Game " + id + "/bin\n"
           "system:\n  env:\n    DXVK_HUD: compiler\n    __GL_SHADER_DISK_CACHE: '1'\n  prefix_command: ''\n"
           "  gamemode: true\nwine:\n  version: lutris-GE-Proton8-26-x86_64\n  dxvk: true\n  esync: true\n"
           "  fsync: true\n  overrides:\n    d3dcompiler_47: n,b\n";
}

} // namespace

// 200 Lutris game configurations under `home`; `program` receives the last
// game's program.
bool writeLutrisTree(const QString &home, QString *program)
{
    const QByteArray h = QFile::encodeName(home);
    for (int n = 0; n < Games; ++n) {
        const QString file = home + QLatin1String("/.config/lutris/games/game-") + QString::number(n + 1000)
                             + QLatin1String("-1700000000.yml");
        if (!put(file, config(h, n + 1000))) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
            return false;
        }
    }
    *program = home + QLatin1String("/Games/game-") + QString::number(Games - 1 + 1000)
               + QLatin1String("/drive_c/Program Files/Game ") + QString::number(Games - 1 + 1000)
               + QLatin1String("/bin/game.exe");
    return true;
}

int benchLutris()
{
    QTemporaryDir home;
    if (!home.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    QString last;
    if (!writeLutrisTree(home.path(), &last))
        return 1;

    bool found = true;
    const double median = medianTime<std::milli>(25, [&](int) {
        const std::optional<Lutris::Game> game = Lutris::findGame(last, home.path());
        found = found && game && game->slug == QLatin1String("game-1199");
    });
    if (!found) {
        std::fprintf(stderr, "the last game was not found\n");
        return 1;
    }
    std::printf("%-8s | %5s | %11s\n", "lutris", "games", "findGame");
    std::printf("---------+-------+------------\n");
    std::printf("%-8s | %5d | %8.2f ms%s\n", "last", Games, median, median < 20.0 ? "" : "  (over 20 ms)");
    return median < 20.0 ? 0 : 1;
}
