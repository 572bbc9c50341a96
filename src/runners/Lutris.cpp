#include "runners/Lutris.h"

#include "platform/DiskFile.h"
#include "runners/GamePath.h"
#include "platform/Process.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QRegularExpression>

#include <yaml-cpp/yaml.h>

#include <string>

namespace Lutris {

namespace {

using GamePath::absolute;
using GamePath::expandHome;
using GamePath::Place;
using GamePath::within;

// A game configuration is a few hundred bytes; anything past this is not
// one, and parsing megabytes of YAML for every question would be slow.
constexpr qint64 MaxConfigSize = qint64(1) << 20;
// A games folder with more files than this is not Lutris's; looking at the
// first ones is enough and keeps a question quick.
constexpr int MaxConfigsPerFolder = 20000;

// One Lutris installation's folders: the native one or the Flatpak's.
struct Installation {
    QString config; // ~/.config/lutris
    QString data;   // ~/.local/share/lutris
    QString umuCompat; // where umu puts the GE-Proton it fetches
    bool flatpak = false;
};

QList<Installation> installations(const QString &home)
{
    const QString flatpakApp = home + QLatin1String("/.var/app/net.lutris.Lutris");
    return {
        {home + QLatin1String("/.config/lutris"), home + QLatin1String("/.local/share/lutris"),
         home + QLatin1String("/.local/share/Steam/compatibilitytools.d"), false},
        {flatpakApp + QLatin1String("/config/lutris"), flatpakApp + QLatin1String("/data/lutris"),
         flatpakApp + QLatin1String("/data/Steam/compatibilitytools.d"), true},
    };
}

// The bytes of the file at `path`; empty when it is missing, too large or
// not a regular file.
QByteArray readConfig(const QString &path)
{
    const Result<DiskFile::Stamp> stamp = DiskFile::stampOf(path);
    if (!stamp.ok() || stamp.value().size > MaxConfigSize)
        return QByteArray();
    Result<QByteArray> read = DiskFile::readFile(path);
    if (!read.ok() || read.value().size() > MaxConfigSize)
        return QByteArray();
    return std::move(read).value();
}

// The document in `bytes`, or a null node when it is not YAML.
YAML::Node parseYaml(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return YAML::Node();
    try {
        return YAML::Load(std::string(bytes.constData(), size_t(bytes.size())));
    } catch (...) {
        return YAML::Node();
    }
}

// The document of the configuration `file` whose bytes are `bytes`. Parsing
// is nearly all a search costs, and a launch and the settings dialog search
// the same unchanged files again and again: a parse is kept while the
// file's bytes stay exactly what they were (compared whole, so no edit can
// be missed).
YAML::Node parsedConfig(const QString &file, const QByteArray &bytes)
{
    struct Parsed {
        QByteArray bytes;
        YAML::Node document;
    };
    static QMutex lock;
    static QHash<QString, Parsed> parsed;
    constexpr qsizetype MaxKept = 4096;

    QMutexLocker locked(&lock);
    const auto kept = parsed.constFind(file);
    if (kept != parsed.constEnd() && kept->bytes == bytes)
        return kept->document;
    YAML::Node document = parseYaml(bytes);
    if (parsed.size() >= MaxKept)
        parsed.clear();
    parsed.insert(file, {bytes, document});
    return document;
}

YAML::Node loadYaml(const QString &path)
{
    return parseYaml(readConfig(path));
}

// The text of `map[key]` when both are what they should be, else empty.
QString text(const YAML::Node &map, const char *key)
{
    try {
        if (!map.IsMap())
            return QString();
        const YAML::Node value = map[key];
        if (!value.IsScalar())
            return QString();
        return QString::fromStdString(value.Scalar()).trimmed();
    } catch (...) {
        return QString();
    }
}

YAML::Node section(const YAML::Node &map, const char *key)
{
    try {
        if (map.IsMap()) {
            const YAML::Node value = map[key];
            if (value.IsMap())
                return value;
        }
    } catch (...) {
    }
    return YAML::Node();
}

// The config file is named "<slug>-<seconds since the epoch>.yml" when
// Lutris writes it; the slug is the name without that stamp.
QString slugFromFileName(const QString &fileName)
{
    static const QRegularExpression stamped(QStringLiteral("^(.+)-[0-9]+$"));
    const QString base = fileName.left(fileName.lastIndexOf(u'.'));
    const QRegularExpressionMatch match = stamped.match(base);
    return match.hasMatch() ? match.captured(1) : base;
}

// The runner: the configuration's section named after it (next to "game"
// and "system"), else a guess from what a Wine game always has.
QString runnerOf(const YAML::Node &document)
{
    try {
        for (const auto &entry : document) {
            if (!entry.first.IsScalar() || !entry.second.IsMap())
                continue;
            const std::string &key = entry.first.Scalar();
            if (key != "game" && key != "system")
                return QString::fromStdString(key);
        }
    } catch (...) {
    }
    return QString();
}

bool looksLikeWindowsProgram(const QString &exe)
{
    static const char *const suffixes[] = {".exe", ".msi", ".bat", ".lnk"};
    for (const char *suffix : suffixes) {
        if (exe.endsWith(QLatin1String(suffix), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

// "GE-Proton9-20" sorts above "GE-Proton9-4": numbers compare as numbers.
bool naturallyBelow(const QString &a, const QString &b)
{
    static const QRegularExpression number(QStringLiteral("[0-9]+"));
    QList<qulonglong> na;
    QList<qulonglong> nb;
    for (const QRegularExpressionMatch &m : number.globalMatch(a))
        na.append(m.captured().left(18).toULongLong());
    for (const QRegularExpressionMatch &m : number.globalMatch(b))
        nb.append(m.captured().left(18).toULongLong());
    if (na != nb)
        return na < nb;
    return a < b;
}

bool isFile(const QString &path)
{
    return QFileInfo(path).isFile();
}

// Lutris's own settings for every Wine game: runners/wine.yml.
struct WineDefaults {
    QString version;
    QString customWine;
};

WineDefaults wineDefaults(const Installation &at)
{
    // Lutris keeps its configuration in the data folder when the config
    // folder does not exist.
    for (const QString &folder : {at.config, at.data}) {
        const YAML::Node document = loadYaml(folder + QLatin1String("/runners/wine.yml"));
        if (!document.IsMap())
            continue;
        const YAML::Node wine = section(document, "wine");
        return {text(wine, "version"), text(wine, "custom_wine_path")};
    }
    return {};
}

// Fills the build fields of `game` from the version Lutris would use.
void resolveBuild(Game &game, const QString &version, const QString &customWine,
                  const Installation &at, const QString &home)
{
    game.buildName = version;
    if (version.isEmpty() || version == QLatin1String("system"))
        return; // the system's Wine
    if (version == QLatin1String("custom")) {
        game.wineProgram = absolute(customWine, home);
        return;
    }
    if (version == QLatin1String("ge-proton")) {
        // umu's newest GE-Proton, which it fetches into Steam's
        // compatibility tools folder.
        const QDir tools(at.umuCompat);
        QString best;
        for (const QString &name : tools.entryList({QStringLiteral("GE-Proton*")}, QDir::Dirs | QDir::NoDotAndDotDot)) {
            if (isFile(tools.filePath(name) + QLatin1String("/proton")) && (best.isEmpty() || naturallyBelow(best, name)))
                best = name;
        }
        if (!best.isEmpty())
            game.protonFolder = tools.filePath(best);
        return;
    }
    static const struct {
        const char *name;
        const char *wine;
    } systemBuilds[] = {
        {"winehq-devel", "/opt/wine-devel/bin/wine"},
        {"winehq-staging", "/opt/wine-staging/bin/wine"},
        {"wine-development", "/usr/lib/wine-development/wine"},
    };
    for (const auto &build : systemBuilds) {
        if (version == QLatin1String(build.name)) {
            game.wineProgram = QLatin1String(build.wine);
            return;
        }
    }
    if (version.startsWith(QLatin1String("System wine-"))) {
        const QString folder = version.mid(7);
        if (!folder.contains(u'/'))
            game.wineProgram = QString(QLatin1String("/usr/lib/") + folder + QLatin1String("/bin/wine"));
        return;
    }
    // A folder name; one that climbs out of the builds' folder names none.
    if (version.contains(u'/') || version == QLatin1String("..") || version == u'.')
        return;
    const QString wineFolder = at.data + QLatin1String("/runners/wine/") + version;
    // Lutris runs any build folder holding a "proton" script through umu,
    // from its own builds or from Steam's.
    const QString protonPlaces[] = {
        wineFolder,
        home + QLatin1String("/.local/share/Steam/steamapps/common/") + version,
        home + QLatin1String("/.steam/steam/steamapps/common/") + version,
    };
    for (const QString &folder : protonPlaces) {
        if (isFile(folder + QLatin1String("/proton"))) {
            game.protonFolder = folder;
            return;
        }
    }
    game.wineProgram = wineFolder + QLatin1String("/bin/wine");
}

enum class Match { None, Prefix, Exe };

struct Found {
    Game game;
    Match match = Match::None;
};

// The game in one configuration file and how well it matches `place`.
Found examine(const QString &file, const QByteArray &bytes, const QString &fileName, const Place &place,
              const Installation &at, const QString &home)
{
    Found found;
    const YAML::Node document = parsedConfig(file, bytes);
    if (!document.IsMap())
        return found;
    const YAML::Node gameSection = section(document, "game");

    Game &game = found.game;
    game.prefix = absolute(text(gameSection, "prefix"), home);
    const QString exe = expandHome(text(gameSection, "exe"), home);
    if (QDir::isAbsolutePath(exe)) {
        game.exe = QDir::cleanPath(exe);
    } else if (!exe.isEmpty()) {
        // Lutris takes a relative program against the game's folder, which
        // only its database knows; the working folder, else the prefix, is
        // where such a configuration points in practice.
        QString base = absolute(text(gameSection, "working_dir"), home);
        if (base.isEmpty())
            base = game.prefix;
        if (!base.isEmpty())
            game.exe = QDir::cleanPath(base + u'/' + exe);
    }

    if (!game.exe.isEmpty() && place.sameAs(game.exe))
        found.match = Match::Exe;
    else if (!game.prefix.isEmpty() && place.inside(game.prefix))
        found.match = Match::Prefix;
    else
        return found;

    game.slug = slugFromFileName(fileName);
    game.name = game.slug;
    game.configFile = file;
    game.flatpak = at.flatpak;
    const QString runner = runnerOf(document);
    game.wine = runner.isEmpty() ? !game.prefix.isEmpty() || looksLikeWindowsProgram(game.exe)
                                 : runner == QLatin1String("wine");
    if (game.wine) {
        const YAML::Node wine = section(document, "wine");
        QString version = text(wine, "version");
        QString customWine = text(wine, "custom_wine_path");
        if (version.isEmpty() || customWine.isEmpty()) {
            const WineDefaults defaults = wineDefaults(at);
            if (version.isEmpty())
                version = defaults.version;
            if (customWine.isEmpty())
                customWine = defaults.customWine;
        }
        resolveBuild(game, version, customWine, at, home);
    }
    return found;
}

} // namespace

// The names in `path` that any configuration naming it as its program
// must hold word for word: the folders below the home (which a
// configuration may write as "~") and the file name.
QList<QByteArray> namesIn(const QString &path, const QString &home)
{
    const QString below = within(path, home) ? path.mid(home.size() + 1) : path;
    QList<QByteArray> names;
    for (const QString &name : below.split(u'/', Qt::SkipEmptyParts))
        names.append(name.toUtf8());
    return names;
}

bool holdsAll(const QByteArray &bytes, const QList<QByteArray> &names)
{
    for (const QByteArray &name : names) {
        if (!bytes.contains(name))
            return false;
    }
    return true;
}

std::optional<Game> findGame(const QString &path, const QString &home)
{
    if (path.isEmpty() || !QDir::isAbsolutePath(path) || home.isEmpty())
        return std::nullopt;
    const Place place(path);
    const QString cleanHome = QDir::cleanPath(home);
    const QList<QByteArray> names = namesIn(place.clean, cleanHome);

    struct Config {
        QString file;
        QString name;
        const Installation *at;
    };
    const QList<Installation> all = installations(cleanHome);
    QList<Config> configs;
    for (const Installation &at : all) {
        for (const QString &folder : {at.config, at.data}) {
            const QDir games(folder + QLatin1String("/games"));
            // Not recursive: no link or loop in the user's folders can
            // lead the search astray.
            const QStringList found =
                games.entryList({QStringLiteral("*.yml"), QStringLiteral("*.yaml")}, QDir::Files, QDir::Name);
            for (qsizetype i = 0; i < found.size() && i < MaxConfigsPerFolder; ++i)
                configs.append({games.filePath(found[i]), found[i], &at});
        }
    }

    // Parsing YAML is what costs: first only the configurations that
    // spell out every name in the path, where its program must be.
    for (const Config &config : configs) {
        const QByteArray bytes = readConfig(config.file);
        if (!holdsAll(bytes, names))
            continue;
        Found found = examine(config.file, bytes, config.name, place, *config.at, cleanHome);
        if (found.match == Match::Exe)
            return found.game;
    }
    // Then all of them: a program reached through a link, or a prefix
    // that holds the path.
    std::optional<Game> prefixMatch;
    for (const Config &config : configs) {
        Found found = examine(config.file, readConfig(config.file), config.name, place, *config.at, cleanHome);
        if (found.match == Match::Exe)
            return found.game;
        if (found.match == Match::Prefix && !prefixMatch)
            prefixMatch = found.game;
    }
    return prefixMatch;
}

QStringList launchCommand(const Game &game)
{
    if (game.slug.isEmpty())
        return {};
    const QString uri = QString(QLatin1String("lutris:rungame/") + game.slug);
    if (game.flatpak) {
        const QString flatpak = Process::findExecutable(QStringLiteral("flatpak"));
        if (flatpak.isEmpty())
            return {};
        return {flatpak, QStringLiteral("run"), QStringLiteral("net.lutris.Lutris"), uri};
    }
    const QString lutris = Process::findExecutable(QStringLiteral("lutris"));
    if (lutris.isEmpty())
        return {};
    return {lutris, uri};
}

} // namespace Lutris
