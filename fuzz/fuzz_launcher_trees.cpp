// Random Steam, Lutris and Heroic trees under a temporary home: pieces of
// real files cut, mixed with random bytes, put at the places the launchers
// keep them (sometimes as folders, links, named pipes, files past any
// launcher's size limit or files that fail to read). Finding a game, and a
// whole plan of how game and trainer start, must never crash or hang, and
// a game found must hold what is promised: absolute paths; a file said to
// be unreadable is one of the home's. The game folders the Browse dialogs
// offer are folders that exist, each once.
#include "runners/GameFolders.h"
#include "runners/Heroic.h"
#include "runners/Lutris.h"
#include "runners/Runner.h"
#include "runners/Steam.h"

#include "FuzzFolder.h"
#include "FuzzInput.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <sys/stat.h>

namespace {

const char *const Places[] = {
    ".config/lutris/games/game-1700000000.yml",
    ".config/lutris/games/other.yml",
    ".local/share/lutris/games/data-1.yml",
    ".var/app/net.lutris.Lutris/config/lutris/games/flat-2.yml",
    ".var/app/net.lutris.Lutris/data/lutris/games/flat-3.yml",
    ".config/lutris/runners/wine.yml",
    ".config/lutris/lutris.conf",
    ".local/share/lutris/pga.db",
    ".config/heroic/config.json",
    ".config/heroic/legendaryConfig/legendary/installed.json",
    ".config/heroic/gog_store/installed.json",
    ".config/heroic/nile_config/nile/installed.json",
    ".config/heroic/sideload_apps/library.json",
    ".config/heroic/GamesConfig/Quail.json",
    ".var/app/com.heroicgameslauncher.hgl/config/heroic/legendaryConfig/legendary/installed.json",
    ".var/app/com.heroicgameslauncher.hgl/config/heroic/GamesConfig/Quail.json",
    ".local/share/Steam/steamapps/libraryfolders.vdf",
    ".local/share/Steam/steamapps/appmanifest_620.acf",
    ".local/share/Steam/config/config.vdf",
    ".local/share/Steam/steamapps/compatdata/620/config_info",
    ".local/share/Steam/compatibilitytools.d/GE/compatibilitytool.vdf",
    ".local/share/Steam/compatibilitytools.d/GE/proton",
    ".local/share/Steam/compatibilitytools.d/direct.vdf",
    ".local/share/Steam/userdata/12345678/config/shortcuts.vdf",
    "lib/steamapps/appmanifest_620.acf",
    "LIB/SteamApps/appmanifest_620.acf",
    "snap/steam/common/.local/share/Steam/steamapps/appmanifest_620.acf",
    "snap/steam/common/.local/share/Steam/steamapps/libraryfolders.vdf",
    ".config/lutris/system.yml",
    "Games",
};

// Pieces a real configuration is made of, so that the fuzzer reaches past
// the parsers into the matching.
using namespace std::string_view_literals;
const std::string_view Pieces[] = {
    "game:\n", "  exe: @/g/game.exe\n", "  prefix: @/g\n", "  working_dir: ~/g\n", "  exe: bin/game.exe\n",
    "wine:\n", "  version: ge-proton\n", "  version: lutris-7.2\n", "  version: ../..\n", "system:\n",
    "- ", "&a [*a]\n", "{", "}", "[", "]", ",", ":", "\"", "'", "\n",
    "{\"Quail\": {\"app_name\": \"Quail\", \"install_path\": \"@/g\", \"platform\": \"Windows\"}}",
    "{\"installed\": [{\"appName\": \"Quail\", \"install_path\": \"@/g\"}]}",
    "[{\"id\": \"Quail\", \"path\": \"@/g\"}]",
    "{\"games\": [{\"app_name\": \"Quail\", \"install\": {\"executable\": \"@/g/game.exe\"}}]}",
    "{\"Quail\": {\"winePrefix\": \"~/g\", \"wineVersion\": {\"bin\": \"@/p/proton\", \"type\": \"proton\"}}}",
    "{\"defaultSettings\": {\"winePrefix\": \"@/g\"}}",
    "\"libraryfolders\" { \"1\" { \"path\" \"@/lib\" } }\n",
    "\"AppState\" { \"appid\" \"620\" \"name\" \"Portal 2\" \"installdir\" \"g\" }\n",
    "\"CompatToolMapping\" { \"620\" { \"name\" \"GE\" } \"0\" { \"name\" \"proton_9\" } }",
    "\"compat_tools\" { \"GE\" { \"install_path\" \".\" \"display_name\" \"GE\" } }",
    "GE-Proton9\n@/.local/share/Steam/compatibilitytools.d/GE/files/share/fonts/\n",
    "\"InstallConfigStore\" { \"Software\" { \"Valve\" { \"Steam\" {", "\\\"", "//",
    "\"libraryfolders\" { \"1\" { \"path\" \"@/lib\" } \"2\" \"@/Lib\" }\n", "\"StateFlags\" \"1\"",
    "\"install_path\" \"GE\"", "\"install_path\" \"@/g\"", "elif sys.argv[1] == \"runinprefix\":\n",
    "\"CompatToolMapping\" { \"2147483649\" { \"name\" \"proton_9\" } }",
    // A non-Steam game whose program is @/g/game.exe, binary as Steam writes it.
    "\0shortcuts\0\0" "0\0\x02" "appid\0\x01\0\0\x80\x01" "Exe\0\"@/g/game.exe\"\0\x08\x08\x08"sv,
    "  game_path: ~/g\n", "{\"defaultSettings\": {\"defaultInstallPath\": \"'@/g'\"}}",
};

QByteArray content(FuzzInput &in, const QByteArray &home)
{
    QByteArray out;
    const unsigned pieces = in.below(12);
    for (unsigned i = 0; i < pieces; ++i) {
        if (in.flag()) {
            const std::string_view piece = Pieces[in.below(sizeof Pieces / sizeof *Pieces)];
            out += QByteArrayView(piece.data(), qsizetype(piece.size()));
        } else {
            out += in.bytes(24);
        }
    }
    return out.replace('@', home);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput in(data, size);
    const QString home = fuzzFolder().path() + QLatin1String("/home");
    QDir(home).removeRecursively();
    QDir().mkpath(home);
    const QByteArray encodedHome = QFile::encodeName(home);

    const unsigned files = in.below(10);
    for (unsigned i = 0; i < files && !in.atEnd(); ++i) {
        const QString path = home + u'/' + QLatin1String(Places[in.below(sizeof Places / sizeof *Places)]);
        QDir().mkpath(QFileInfo(path).path());
        // An earlier pipe at this place would make the write below wait.
        QFile::remove(path);
        switch (in.below(10)) {
        case 0: // a folder where a file belongs
            QDir().mkpath(path);
            break;
        case 1: // a pipe: reading it must not wait
            ::mkfifo(QFile::encodeName(path).constData(), 0600);
            break;
        case 2: // a link to itself, or up to the home: a loop
            QFile::link(in.flag() ? path : home, path);
            break;
        case 3: { // just past a size limit (1, 4 or 16 MB), without its bytes
            QFile file(path);
            if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
                file.write(content(in, encodedHome));
                file.resize((qint64(1) << (20 + 2 * in.below(3))) + 1);
            }
            break;
        }
        case 4: // a file that is there and fails to read
            QFile::link(QStringLiteral("/proc/self/mem"), path);
            break;
        default: {
            QFile file(path);
            if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
                file.write(content(in, encodedHome));
        }
        }
    }

    static const char *const Asked[] = {"/g/game.exe", "/lib/steamapps/common/g/game.exe",
                                        "/.local/share/Steam/steamapps/common/g/game.exe"};
    const QString asked = in.flag() ? QString(home + QLatin1String(Asked[in.below(3)]))
                                    : QString(home + u'/' + in.text(12, "gpb/.~ "));
    if (const auto game = Steam::findGame(asked, home)) {
        // A game whose deciding file cannot be read carries only where it is.
        if (game->unreadable ? game->unreadable->path.isEmpty()
                             : game->appId.isEmpty() || !QDir::isAbsolutePath(game->prefix))
            abort();
        if (!QDir::isAbsolutePath(game->installDir))
            abort();
    }
    if (const auto game = Lutris::findGame(asked, home)) {
        if (game->configFile.isEmpty() || !QDir::isAbsolutePath(game->configFile)
            || (!game->exe.isEmpty() && !QDir::isAbsolutePath(game->exe)))
            abort();
        Lutris::launchCommand(*game);
    }
    std::optional<Heroic::Unreadable> unreadable;
    if (const auto game = Heroic::findGame(asked, home, &unreadable)) {
        if (game->appName.isEmpty() || !QDir::isAbsolutePath(game->installDir)
            || (game->proton && !game->prefix.startsWith(game->compatData + QLatin1String("/"))))
            abort();
        Heroic::launchCommand(*game);
    }
    if (unreadable && !unreadable->file.startsWith(home + u'/'))
        abort();
    const QStringList folders = GameFolders::existing(home);
    for (const QString &folder : folders)
        if (!QDir::isAbsolutePath(folder) || !QFileInfo(folder).isDir() || folders.count(folder) != 1)
            abort();
    // The whole plan, as a launch makes it: something to run for each
    // program, or a reason why not.
    Runner::Request request;
    request.gamePath = asked;
    request.trainerPath = home + QLatin1String("/t/trainer.exe");
    request.home = home;
    const Runner::Plan plan = Runner::plan(request);
    if (!plan.refusal && (plan.game.commandLine().isEmpty() || plan.trainer.commandLine().isEmpty()))
        abort();
    return 0;
}
