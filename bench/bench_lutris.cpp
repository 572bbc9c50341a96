// The Lutris benchmark: Lutris::findGame for the program of the last of 200
// game configurations (in name order, so every one is read and parsed
// first), as Lutris writes them: a game section, a wine section with a
// build, a system section with a few settings. Median of many runs; the
// home lives in a temporary folder. Target: under 20 ms.

#include "runners/Lutris.h"
#include "runners/Runner.h"

#include "Memory.h"
#include "Timing.h"
#include "support/LutrisDatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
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

// ---------------------------------------------------------------------------
// The hostile Lutris benchmark: Runner::plan in a Lutris tree of sizes no
// real one has, as a Launch or the settings dialog makes it, first in the
// process (nothing kept yet) and again. The tree: a 60 MB pga.db listing
// 2,000 installed games; 1,000 of their configurations of 1 MB, 500 of
// 250 KB (an installer's script of that size), 500 of 250 KB whose game
// section alone is 60 KB; a 250 KB wine.yml and lutris.conf. Twice: with
// the database, then with the configurations alone. Time and peak memory
// (VmHWM, reset before each plan) of a plan for a program no Lutris game
// has (everything looked at) and for the game listed first. Targets: 1 s
// and 150 MB.

namespace {

constexpr int HugeConfigs = 1000;
constexpr int ScriptConfigs = 500;
constexpr int SectionConfigs = 500;

bool writeSparse(const QString &path, const QByteArray &head, qint64 size)
{
    if (!put(path, head))
        return false;
    QFile f(path);
    return f.open(QIODevice::ReadWrite) && f.resize(size);
}

QByteArray repeatedLines(const QByteArray &line, qint64 size)
{
    QByteArray out;
    out.reserve(size + line.size());
    while (out.size() < size)
        out += line;
    return out;
}

} // namespace

// Lutris' files at sizes no real ones have: a 60 MB pga.db listing 2,000
// games (one real, `first`), configurations of up to 1 MB.
bool writeHostileLutrisTree(const QString &home, QString *first)
{
    const QByteArray h = QFile::encodeName(home);
    const QString games = home + QLatin1String("/.config/lutris/games/");
    QList<LutrisGameRow> rows;
    const QByteArray script = "game:\n  exe: drive_c/game/game.exe\n  prefix: @GAMEDIR\nscript:\n  installer:\n"
                              + repeatedLines("  - task:\n      name: wineexec\n      executable: setup\n", 250 << 10)
                              + "wine:\n  version: lutris-7.2-x86_64\n";
    const QByteArray section = "game:\n  exe: drive_c/game/game.exe\n  launch_configs:\n"
                               + repeatedLines("  - exe: drive_c/game/other.exe\n    name: Other\n", 60 << 10)
                               + repeatedLines("# settings kept by hand\n", 190 << 10);
    for (int n = 0; n < HugeConfigs + ScriptConfigs + SectionConfigs; ++n) {
        const QString slug = QStringLiteral("hostile-%1").arg(n);
        const QString configpath = slug + QLatin1String("-1700000000");
        const QString folder = home + QLatin1String("/Games/") + slug;
        bool ok = false;
        if (n == 0) {
            // The one real game, listed first.
            ok = put(games + configpath + QLatin1String(".yml"),
                     "game:\n  exe: " + h + "/Games/" + slug.toUtf8() + "/game.exe\n  prefix: " + h + "/Games/"
                         + slug.toUtf8() + "\nwine:\n  version: lutris-7.2-x86_64\n");
            *first = folder + QLatin1String("/game.exe");
        } else if (n < HugeConfigs) {
            ok = writeSparse(games + configpath + QLatin1String(".yml"),
                             "game:\n  exe: " + h + "/Games/elsewhere/game.exe\n", qint64(1) << 20);
        } else if (n < HugeConfigs + ScriptConfigs) {
            ok = put(games + configpath + QLatin1String(".yml"), QByteArray(script).replace("@GAMEDIR", h));
        } else {
            ok = put(games + configpath + QLatin1String(".yml"), section);
        }
        if (!ok)
            return false;
        rows.append({slug, slug, slug, QStringLiteral("wine"), folder, configpath});
    }
    if (!writeLutrisDatabase(home + QLatin1String("/.local/share/lutris/pga.db"), rows, home))
        return false;
    // The stores' catalogues Lutris keeps beside its games make the bulk of
    // a large database.
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("hostile"));
        db.setDatabaseName(home + QLatin1String("/.local/share/lutris/pga.db"));
        if (!db.open())
            return false;
        QSqlQuery query(db);
        db.transaction();
        const QString details = QString(30000, u'd');
        for (int n = 0; n < 2000; ++n) {
            query.prepare(QStringLiteral("insert into service_games(service, appid, name, slug, details) "
                                         "values ('gog', ?, ?, ?, ?)"));
            query.addBindValue(n);
            query.addBindValue(QStringLiteral("Catalogue game %1").arg(n));
            query.addBindValue(QStringLiteral("catalogue-%1").arg(n));
            query.addBindValue(details);
            if (!query.exec())
                return false;
        }
        db.commit();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("hostile"));
    return put(home + QLatin1String("/.config/lutris/runners/wine.yml"),
               "wine:\n  version: lutris-7.2-x86_64\n" + repeatedLines("  # kept by hand\n", 250 << 10))
           && put(home + QLatin1String("/.config/lutris/lutris.conf"),
                  "[lutris]\n" + repeatedLines("; kept by hand\n", 250 << 10))
           && put(home + QLatin1String("/.local/share/lutris/runners/wine/lutris-7.2-x86_64/bin/wine"), "")
           && put(*first, "MZ");
}

namespace {

struct Measured {
    double firstMs = 0;
    double againMs = 0;
    qint64 peakKb = -1;
    QString gameName;
};

Measured measure(const QString &home, const QString &program)
{
    Runner::Request request;
    request.gamePath = program;
    request.trainerPath = home + QLatin1String("/Trainers/trainer.exe");
    request.home = home;
    Lutris::Testing::forgetConfigurations();
    Measured m;
    BenchMemory::resetPeak();
    auto t0 = BenchClock::now();
    const Runner::Plan plan = Runner::plan(request);
    m.firstMs = std::chrono::duration<double, std::milli>(BenchClock::now() - t0).count();
    m.peakKb = BenchMemory::peakKb();
    m.gameName = plan.gameName;
    t0 = BenchClock::now();
    Runner::plan(request);
    m.againMs = std::chrono::duration<double, std::milli>(BenchClock::now() - t0).count();
    return m;
}

} // namespace

int benchLutrisHostile()
{
    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    const QString home = QDir(dir.path()).canonicalPath();
    QString first;
    std::printf("writing the tree...\n");
    std::fflush(stdout);
    if (!writeHostileLutrisTree(home, &first)) {
        std::fprintf(stderr, "cannot write the tree in %s\n", qPrintable(home));
        return 1;
    }
    std::printf("pga.db: %.1f MB\n",
                double(QFileInfo(home + QLatin1String("/.local/share/lutris/pga.db")).size()) / (1 << 20));
    const QString unknown = home + QLatin1String("/Games/unknown/game.exe");
    bool within = true;
    std::printf("%-34s | %9s | %9s | %9s | %s\n", "plan", "first", "again", "peak", "game");
    std::printf("-----------------------------------+-----------+-----------+-----------+------\n");
    for (const bool database : {true, false}) {
        if (!database)
            QFile::rename(home + QLatin1String("/.local/share/lutris/pga.db"),
                          home + QLatin1String("/.local/share/lutris/pga.db.away"));
        for (const QString &program : {unknown, first}) {
            const Measured m = measure(home, program);
            const double peakMb = double(m.peakKb) / 1024.0;
            const bool ok = m.firstMs < 1000.0 && m.againMs < 1000.0 && m.peakKb >= 0 && peakMb < 150.0;
            within = within && ok;
            const QString what = QLatin1String(database ? "pga.db, " : "configurations, ")
                                 + QLatin1String(program == first ? "first game" : "no game's program");
            std::printf("%-34s | %6.0f ms | %6.0f ms | %6.1f MB | %s%s\n", qPrintable(what), m.firstMs, m.againMs,
                        peakMb, m.gameName == QLatin1String("hostile-0") ? "found" : "not Lutris'",
                        ok ? "" : "  (over 1 s or 150 MB)");
        }
    }
    std::printf("resident after the plans: %.1f MB\n", double(BenchMemory::residentKb()) / 1024.0);
    return within ? 0 : 1;
}
