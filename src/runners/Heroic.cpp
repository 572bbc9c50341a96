#include "runners/Heroic.h"

#include "platform/DiskFile.h"
#include "runners/GamePath.h"
#include "platform/Process.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

namespace Heroic {

namespace {

using GamePath::absolute;
using GamePath::Place;
using GamePath::within;

// Heroic's lists of installed games grow with the library but stay well
// under a few MB; anything larger is not one of them.
constexpr qint64 MaxJsonSize = qint64(32) << 20;

const char *const FlatpakId = "com.heroicgameslauncher.hgl";

struct Installation {
    QString root; // ~/.config/heroic
    bool flatpak = false;
};

QList<Installation> installations(const QString &home)
{
    return {
        {home + QLatin1String("/.config/heroic"), false},
        {home + QLatin1String("/.var/app/") + QLatin1String(FlatpakId) + QLatin1String("/config/heroic"), true},
    };
}

// The JSON document in the file at `path`; a null document when the file is
// missing, too large, not a regular file or not JSON.
QJsonDocument loadJson(const QString &path)
{
    const Result<DiskFile::Stamp> stamp = DiskFile::stampOf(path);
    if (!stamp.ok() || stamp.value().size > MaxJsonSize)
        return QJsonDocument();
    const Result<QByteArray> read = DiskFile::readFile(path);
    if (!read.ok() || read.value().size() > MaxJsonSize)
        return QJsonDocument();
    const QByteArray &bytes = read.value();
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    return error.error == QJsonParseError::NoError ? document : QJsonDocument();
}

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
QList<Entry> installedGames(const QString &root, const QString &home)
{
    QList<Entry> entries;

    // legendary (Epic): {"<app name>": {"app_name", "title", "install_path", "platform", ...}}
    const QJsonObject legendary =
        loadJson(root + QLatin1String("/legendaryConfig/legendary/installed.json")).object();
    for (auto it = legendary.begin(); it != legendary.end(); ++it) {
        const QJsonObject game = it.value().toObject();
        const QString appName = game.value(QLatin1String("app_name")).toString(it.key());
        addEntry(entries,
                 {appName, QStringLiteral("legendary"), game.value(QLatin1String("title")).toString(), QString(),
                  isLinux(game.value(QLatin1String("platform")))},
                 game.value(QLatin1String("install_path")).toString(), home);
    }

    // GOG: {"installed": [{"appName", "install_path", "platform", ...}]}
    const QJsonArray gog =
        loadJson(root + QLatin1String("/gog_store/installed.json")).object().value(QLatin1String("installed")).toArray();
    for (const QJsonValue &value : gog) {
        const QJsonObject game = value.toObject();
        addEntry(entries,
                 {game.value(QLatin1String("appName")).toString(), QStringLiteral("gog"), QString(), QString(),
                  isLinux(game.value(QLatin1String("platform")))},
                 game.value(QLatin1String("install_path")).toString(), home);
    }

    // Amazon (nile): [{"id", "path", "version"}]; Windows games only.
    const QJsonArray nile = loadJson(root + QLatin1String("/nile_config/nile/installed.json")).array();
    for (const QJsonValue &value : nile) {
        const QJsonObject game = value.toObject();
        addEntry(entries, {game.value(QLatin1String("id")).toString(), QStringLiteral("nile"), QString(), QString(), false},
                 game.value(QLatin1String("path")).toString(), home);
    }

    // Sideloaded: {"games": [{"app_name", "title", "folder_name", "install": {"executable", "platform"}}]}
    const QJsonArray sideloaded =
        loadJson(root + QLatin1String("/sideload_apps/library.json")).object().value(QLatin1String("games")).toArray();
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
    return entries;
}

// The Wine settings Heroic starts a game with: its own, over the defaults.
struct WineSettings {
    QString prefix;
    QJsonObject build; // {"bin", "name", "type"}
};

WineSettings defaultSettings(const QString &root, const QString &home)
{
    const QJsonObject defaults =
        loadJson(root + QLatin1String("/config.json")).object().value(QLatin1String("defaultSettings")).toObject();
    WineSettings settings;
    settings.prefix = absolute(defaults.value(QLatin1String("winePrefix")).toString(), home);
    if (settings.prefix.isEmpty()) // Heroic's own default
        settings.prefix = home + QLatin1String("/Games/Heroic/Prefixes/shared");
    settings.build = defaults.value(QLatin1String("wineVersion")).toObject();
    return settings;
}

WineSettings gameSettings(const Entry &entry, const QString &root, const QString &home)
{
    WineSettings settings = defaultSettings(root, home);
    // GamesConfig/<app name>.json: {"<app name>": {"winePrefix", "wineVersion", ...}, "version", "explicit"}
    const QJsonObject own = loadJson(root + QLatin1String("/GamesConfig/") + entry.appName + QLatin1String(".json"))
                                .object()
                                .value(entry.appName)
                                .toObject();
    const QString prefix = absolute(own.value(QLatin1String("winePrefix")).toString(), home);
    if (!prefix.isEmpty())
        settings.prefix = prefix;
    const QJsonObject build = own.value(QLatin1String("wineVersion")).toObject();
    if (!build.isEmpty())
        settings.build = build;
    return settings;
}

Game makeGame(const Entry &entry, const Installation &at, const QString &home)
{
    Game game;
    game.appName = entry.appName;
    game.runner = entry.runner;
    game.title = entry.title;
    game.installDir = entry.installDir;
    game.flatpak = at.flatpak;
    if (entry.native)
        return game;
    const WineSettings settings = gameSettings(entry, at.root, home);
    game.prefix = settings.prefix;
    game.buildName = settings.build.value(QLatin1String("name")).toString();
    const QString bin = absolute(settings.build.value(QLatin1String("bin")).toString(), home);
    const QString type = settings.build.value(QLatin1String("type")).toString();
    if (bin.isEmpty())
        return game;
    if (type == QLatin1String("proton")) {
        // "bin" is the build's "proton" script.
        const QFileInfo script(bin);
        if (script.fileName() == QLatin1String("proton"))
            game.protonFolder = script.path();
        else if (QFileInfo(bin + QLatin1String("/proton")).isFile())
            game.protonFolder = bin;
    } else if (type == QLatin1String("wine")) {
        game.wineProgram = bin;
    }
    return game;
}

} // namespace

std::optional<Game> findGame(const QString &path, const QString &home)
{
    if (path.isEmpty() || !QDir::isAbsolutePath(path) || home.isEmpty())
        return std::nullopt;
    const Place place(path);
    const QString cleanHome = QDir::cleanPath(home);

    struct Listed {
        Installation at;
        QList<Entry> entries;
    };
    QList<Listed> listed;
    for (const Installation &at : installations(cleanHome))
        listed.append({at, installedGames(at.root, cleanHome)});

    // A game's own folder says more than a prefix several games may share.
    for (const Listed &list : listed) {
        for (const Entry &entry : list.entries) {
            if (place.clean == entry.installDir || place.inside(entry.installDir))
                return makeGame(entry, list.at, cleanHome);
        }
    }
    for (const Listed &list : listed) {
        for (const Entry &entry : list.entries) {
            if (entry.native)
                continue;
            Game game = makeGame(entry, list.at, cleanHome);
            if (place.inside(game.prefix))
                return game;
        }
    }
    return std::nullopt;
}

QStringList launchCommand(const Game &game)
{
    if (game.appName.isEmpty())
        return {};
    QString url = QString(QLatin1String("heroic://launch?appName=")
                          + QString::fromLatin1(QUrl::toPercentEncoding(game.appName)));
    if (!game.runner.isEmpty())
        url += QLatin1String("&runner=") + QString::fromLatin1(QUrl::toPercentEncoding(game.runner));
    // --no-gui: the game starts without Heroic's window coming up.
    if (game.flatpak) {
        const QString flatpak = Process::findExecutable(QStringLiteral("flatpak"));
        if (flatpak.isEmpty())
            return {};
        return {flatpak, QStringLiteral("run"), QLatin1String(FlatpakId), QStringLiteral("--no-gui"), url};
    }
    const QString heroic = Process::findExecutable(QStringLiteral("heroic"));
    if (heroic.isEmpty())
        return {};
    return {heroic, QStringLiteral("--no-gui"), url};
}

} // namespace Heroic
