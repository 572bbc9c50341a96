#include "runners/Heroic.h"

#include "platform/DiskFile.h"
#include "runners/GamePath.h"
#include "platform/Process.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <cerrno>

namespace Heroic {

namespace {

using GamePath::absolute;
using GamePath::Place;
using GamePath::within;

// Size limits from what Heroic and its store helpers write. An installed
// game takes under 2 KB of its store's list (legendary's, with its CDN
// addresses and indented, is the largest), so 1 MB holds 500 installed
// games, five times a large library (and more than most disks hold); a
// game's settings and Heroic's own config.json are a few KB. Parsing the
// lists is most of what a search of Heroic's files costs.
constexpr qint64 MaxListSize = qint64(1) << 20;
constexpr qint64 MaxSettingsSize = qint64(1) << 20;

const char *const FlatpakId = "com.heroicgameslauncher.hgl";

struct Installation {
    QString root; // ~/.config/heroic
    bool flatpak = false;
    QString home; // the home Heroic's own paths start from (the Flatpak's is its data folder's parent)
};

QList<Installation> installations(const QString &home)
{
    const QString flatpakHome = home + QLatin1String("/.var/app/") + QLatin1String(FlatpakId);
    return {
        {home + QLatin1String("/.config/heroic"), false, home},
        {flatpakHome + QLatin1String("/config/heroic"), true, flatpakHome},
    };
}

// Whether a failed read means that the file is not there as a file Heroic
// wrote (missing, a folder or a device in its place, over its limit), as
// opposed to one that is there and could not be read.
bool notHere(int error)
{
    return error == ENOENT || error == ENOTDIR || error == EISDIR || error == EINVAL
           || error == EFBIG || error == ELOOP || error == ENAMETOOLONG;
}

// What the files of one lookup could not say.
struct Reading {
    std::optional<Unreadable> unreadable;

    // The JSON document in the file at `path`; a null document when the file
    // is missing, over `limit`, not a regular file, unreadable or not JSON.
    QJsonDocument load(const QString &path, qint64 limit)
    {
        const Result<QByteArray> read = DiskFile::readFile(path, nullptr, limit);
        if (!read.ok()) {
            note(path, read.failure());
            return QJsonDocument();
        }
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(read.value(), &error);
        return error.error == QJsonParseError::NoError ? document : QJsonDocument();
    }

    void note(const QString &path, const Failure &failure)
    {
        if (!notHere(failure.code) && !unreadable)
            unreadable = Unreadable{path, failure.reason};
    }
};

// An installed game as its store's list has it.
struct Entry {
    QString appName;
    QString runner;
    QString title;
    QString installDir;
    bool native = false; // a Linux build: no prefix, no Wine
};

bool isLinux(const QJsonValue &platform)
{
    return platform.toString().compare(QLatin1String("linux"), Qt::CaseInsensitive) == 0;
}

void addEntry(QList<Entry> &entries, Entry entry, const QString &installPath, const QString &home)
{
    entry.installDir = absolute(installPath, home);
    // An app name becomes a file name below GamesConfig.
    if (entry.appName.isEmpty() || entry.appName.contains(u'/') || entry.appName.startsWith(u'.')
        || entry.installDir.isEmpty())
        return;
    if (entry.title.isEmpty())
        entry.title = entry.appName;
    entries.append(entry);
}

// Every installed game Heroic lists under `root`, store by store.
QList<Entry> installedGames(const QString &root, const QString &home, Reading &reading)
{
    QList<Entry> entries;
    // Each store's list in a block of its own: its parse, several times
    // the file's size, is let go before the next is read.
    {
        // legendary (Epic): {"<app name>": {"app_name", "title", "install_path", "platform", ...}}
        const QJsonObject legendary =
            reading.load(root + QLatin1String("/legendaryConfig/legendary/installed.json"), MaxListSize).object();
        for (auto it = legendary.begin(); it != legendary.end(); ++it) {
            const QJsonObject game = it.value().toObject();
            const QString appName = game.value(QLatin1String("app_name")).toString(it.key());
            addEntry(entries,
                     {appName, QStringLiteral("legendary"), game.value(QLatin1String("title")).toString(), QString(),
                      isLinux(game.value(QLatin1String("platform")))},
                     game.value(QLatin1String("install_path")).toString(), home);
        }
    }
    {
        // GOG: {"installed": [{"appName", "install_path", "platform", ...}]}
        const QJsonArray gog = reading.load(root + QLatin1String("/gog_store/installed.json"), MaxListSize)
                                   .object()
                                   .value(QLatin1String("installed"))
                                   .toArray();
        for (const QJsonValue &value : gog) {
            const QJsonObject game = value.toObject();
            addEntry(entries,
                     {game.value(QLatin1String("appName")).toString(), QStringLiteral("gog"), QString(), QString(),
                      isLinux(game.value(QLatin1String("platform")))},
                     game.value(QLatin1String("install_path")).toString(), home);
        }
    }
    {
        // Amazon (nile): [{"id", "path", "version"}]; Windows games only.
        const QJsonArray nile =
            reading.load(root + QLatin1String("/nile_config/nile/installed.json"), MaxListSize).array();
        for (const QJsonValue &value : nile) {
            const QJsonObject game = value.toObject();
            addEntry(entries,
                     {game.value(QLatin1String("id")).toString(), QStringLiteral("nile"), QString(), QString(), false},
                     game.value(QLatin1String("path")).toString(), home);
        }
    }
    {
        // Sideloaded: {"games": [{"app_name", "title", "folder_name", "install": {"executable", "platform"}}]}
        const QJsonArray sideloaded = reading.load(root + QLatin1String("/sideload_apps/library.json"), MaxListSize)
                                          .object()
                                          .value(QLatin1String("games"))
                                          .toArray();
        for (const QJsonValue &value : sideloaded) {
            const QJsonObject game = value.toObject();
            const QJsonObject install = game.value(QLatin1String("install")).toObject();
            // The folder the user picked, else the one holding the program.
            QString folder = game.value(QLatin1String("folder_name")).toString();
            if (absolute(folder, home).isEmpty()) {
                const QString executable = absolute(install.value(QLatin1String("executable")).toString(), home);
                folder = executable.isEmpty() ? QString() : QFileInfo(executable).path();
            }
            addEntry(entries,
                     {game.value(QLatin1String("app_name")).toString(), QStringLiteral("sideload"),
                      game.value(QLatin1String("title")).toString(), QString(),
                      isLinux(install.value(QLatin1String("platform")))},
                     folder, home);
        }
    }
    return entries;
}

// The Wine settings Heroic starts a game with: its own, over the defaults.
struct WineSettings {
    QString prefix;
    QJsonObject build; // {"bin", "name", "type", ...}
    bool umuDisabled = false;
};

// Heroic's defaults (config.json), read once per lookup and only when a
// game's own settings leave a value out.
struct Defaults {
    bool loaded = false;
    QJsonObject settings;
    Reading reading;

    const QJsonObject &of(const QString &root)
    {
        if (!loaded) {
            loaded = true;
            settings = reading.load(root + QLatin1String("/config.json"), MaxSettingsSize)
                           .object()
                           .value(QLatin1String("defaultSettings"))
                           .toObject();
        }
        return settings;
    }
};

// The names in GamesConfig/, listed once per lookup: with thousands of
// games listed, a look for each one's file would cost a second. Unset
// when the folder is there but cannot be listed: then each file is tried,
// and one that cannot be read is told.
std::optional<QSet<QString>> settingsFiles(const QString &root)
{
    const QString folder = root + QLatin1String("/GamesConfig");
    const QFileInfo info(folder);
    if (!info.exists())
        return QSet<QString>();
    if (!info.isDir() || !info.isReadable() || !info.isExecutable())
        return std::nullopt;
    const QStringList names = QDir(folder).entryList(QDir::Files | QDir::System | QDir::Hidden);
    return QSet<QString>(names.cbegin(), names.cend());
}

WineSettings gameSettings(const Entry &entry, const QString &root, const QString &home,
                          const std::optional<QSet<QString>> &files, Defaults &defaults,
                          Reading &reading)
{
    // GamesConfig/<app name>.json: {"<app name>": {"winePrefix", "wineVersion", ...}, "version", "explicit"}
    const QString name = entry.appName + QLatin1String(".json");
    QJsonObject own;
    if (!files || files->contains(name))
        own = reading.load(root + QLatin1String("/GamesConfig/") + name, MaxSettingsSize)
                  .object()
                  .value(entry.appName)
                  .toObject();
    const QLatin1String prefixKey("winePrefix"), buildKey("wineVersion"), umuKey("disableUMU");
    WineSettings settings;
    settings.prefix = absolute(own.value(prefixKey).toString(), home);
    settings.build = own.value(buildKey).toObject();
    settings.umuDisabled = own.value(umuKey).toBool();
    if (!settings.prefix.isEmpty() && !settings.build.isEmpty() && own.value(umuKey).isBool())
        return settings;

    const QJsonObject &fallback = defaults.of(root);
    if (!reading.unreadable)
        reading.unreadable = defaults.reading.unreadable;
    if (settings.prefix.isEmpty())
        settings.prefix = absolute(fallback.value(prefixKey).toString(), home);
    if (settings.prefix.isEmpty()) // Heroic's own default
        settings.prefix = home + QLatin1String("/Games/Heroic/Prefixes/shared");
    if (settings.build.isEmpty())
        settings.build = fallback.value(buildKey).toObject();
    if (!own.value(umuKey).isBool())
        settings.umuDisabled = fallback.value(umuKey).toBool();
    return settings;
}

Game makeGame(const Entry &entry, const Installation &at, const QString &home,
              const std::optional<QSet<QString>> &files, Defaults &defaults, Reading &reading)
{
    Game game;
    game.appName = entry.appName;
    game.runner = entry.runner;
    game.title = entry.title;
    game.installDir = entry.installDir;
    game.flatpak = at.flatpak;
    if (entry.native)
        return game;
    const WineSettings settings = gameSettings(entry, at.root, home, files, defaults, reading);
    game.prefix = settings.prefix;
    game.buildName = settings.build.value(QLatin1String("name")).toString();
    const QString bin = absolute(settings.build.value(QLatin1String("bin")).toString(), home);
    const QString type = settings.build.value(QLatin1String("type")).toString();
    if (type == QLatin1String("proton")) {
        // Heroic gives Proton the winePrefix as its compatibility data
        // folder, and umu as its WINEPREFIX; either keeps the Wine prefix in
        // pfx/ there (umu links pfx to the folder itself when it makes it).
        // src/backend/launcher.ts, setupWineEnvVars and runWineCommand.
        game.proton = true;
        game.compatData = game.prefix;
        game.prefix = game.compatData + QLatin1String("/pfx");
        game.steamClient = at.home + QLatin1String("/.steam/steam");
        game.umuDisabled = settings.umuDisabled;
        // src/backend/constants/paths.ts, defaultUmuPath
        const QString umu = at.root + QLatin1String("/tools/runtimes/umu/umu_run.py");
        if (GamePath::isExecutableFile(umu))
            game.bundledUmu = umu;
        // "bin" is the build's "proton" script.
        if (!bin.isEmpty())
            game.protonFolder = QFileInfo(bin).fileName() == QLatin1String("proton")
                                    ? QFileInfo(bin).path()
                                    : bin;
    } else if (type == QLatin1String("wine") && !bin.isEmpty()) {
        game.wineProgram = bin;
    }
    return game;
}

} // namespace

std::optional<Game> findGame(const QString &path, const QString &home,
                             std::optional<Unreadable> *unreadable)
{
    if (path.isEmpty() || !QDir::isAbsolutePath(path) || home.isEmpty())
        return std::nullopt;
    const Place place(path);
    const QString cleanHome = QDir::cleanPath(home);
    // What could not be read is told only where it could change the
    // answer: the lists, when no game is found, and the found game's own
    // settings.
    const auto answer = [unreadable](std::optional<Game> game, const Reading &reading) {
        if (unreadable)
            *unreadable = reading.unreadable;
        return game;
    };

    struct Listed {
        Installation at;
        QList<Entry> entries;
        std::optional<QSet<QString>> settingsFiles;
        Defaults defaults;
    };
    QList<Listed> listed;
    Reading lists;
    // A game's own folder says more than a prefix several games may share;
    // the Flatpak's lists are read only when Heroic's own do not hold it.
    for (const Installation &at : installations(cleanHome)) {
        listed.append({at, installedGames(at.root, cleanHome, lists), std::nullopt, {}});
        Listed &list = listed.last();
        for (const Entry &entry : list.entries) {
            if (place.clean == entry.installDir || place.inside(entry.installDir)) {
                Reading own; // its settings file looked at, listed or not
                Game game = makeGame(entry, list.at, cleanHome, std::nullopt, list.defaults, own);
                return answer(game, own);
            }
        }
        list.settingsFiles = settingsFiles(at.root);
    }
    for (Listed &list : listed) {
        for (const Entry &entry : list.entries) {
            if (entry.native)
                continue;
            Reading own;
            Game game =
                makeGame(entry, list.at, cleanHome, list.settingsFiles, list.defaults, own);
            if (place.inside(game.proton ? game.compatData : game.prefix))
                return answer(game, own);
            if (!lists.unreadable)
                lists.unreadable = own.unreadable;
        }
    }
    return answer(std::nullopt, lists);
}

QStringList launchCommand(const Game &game)
{
    if (game.appName.isEmpty())
        return {};
    // Heroic before 2.7 reads "launch/<app name>" and nothing more; 2.7 to
    // 2.15 also "launch/<store>/<app name>", 2.16 on also "launch?appName=";
    // all of them look the app name up in every store when none is named
    // (src/backend/protocol.ts and its history). The name goes as Heroic
    // writes it into its own shortcuts: as it is.
    const QString url = QLatin1String("heroic://launch/") + game.appName;
    // --no-gui (Heroic 2.4 and later; earlier ones ignore it): the game
    // starts without Heroic's window coming up. After the address, since
    // Heroic before 2.3.4 takes its first argument as the address.
    if (game.flatpak) {
        const QString flatpak = Process::findExecutable(QStringLiteral("flatpak"));
        if (flatpak.isEmpty())
            return {};
        return {flatpak, QStringLiteral("run"), QLatin1String(FlatpakId), url, QStringLiteral("--no-gui")};
    }
    const QString heroic = Process::findExecutable(QStringLiteral("heroic"));
    if (heroic.isEmpty())
        return {};
    return {heroic, url, QStringLiteral("--no-gui")};
}

} // namespace Heroic
