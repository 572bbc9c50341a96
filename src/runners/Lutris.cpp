#include "runners/Lutris.h"

#include "platform/DiskFile.h"
#include "platform/Process.h"
#include "runners/GamePath.h"
#include "runners/LutrisBuilds.h"
#include "runners/LutrisConfig.h"
#include "runners/LutrisDatabase.h"
#include "runners/LutrisInstallation.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <cerrno>

namespace Lutris {

namespace {

using GamePath::absolute;
using GamePath::expandHome;
using GamePath::isFolder;
using GamePath::Place;
using GamePath::within;

// The prefix Lutris finds above a program (lutris/util/wine/prefix.py,
// find_prefix): the first folder up from it that is a prefix, or holds
// one named "prefix" or "pfx".
QString prefixAbove(const QString &exe)
{
    const auto isPrefix = [](const QString &folder) {
        return isFolder(folder + QLatin1String("/drive_c")) && QFileInfo::exists(folder + QLatin1String("/user.reg"));
    };
    QString folder = exe;
    while (folder != u'/' && !folder.isEmpty()) {
        const qsizetype slash = folder.lastIndexOf(u'/');
        folder = slash <= 0 ? QStringLiteral("/") : folder.left(slash);
        if (isPrefix(folder))
            return folder;
        for (const char *name : {"/prefix", "/pfx"}) {
            const QString inner = (folder == u'/' ? QString() : folder) + QLatin1String(name);
            if (isPrefix(inner))
                return inner;
        }
    }
    return QString();
}

// One configuration that may be the game's.
struct Candidate {
    QString file;
    QString fileName;
    const Installation *at = nullptr;
    std::optional<Row> row; // its line in the database
};

enum class Match { None, Prefix, Exe };

struct Examined {
    Match match = Match::None;
    QString exe; // the program, absolute; empty: not known
    Parsed parsed;
};

// How the configuration matches `place`; `asWritten`: comparing paths as
// written only, without resolving links (quick, and enough for most).
Examined examine(const Candidate &candidate, const Parsed &parsed, const Place &place, const QString &home,
                 bool asWritten)
{
    Examined out;
    out.parsed = parsed;
    const QString exe = expandHome(parsed.exe, home);
    const QString directory = candidate.row ? absolute(candidate.row->directory, home) : QString();
    if (QDir::isAbsolutePath(exe))
        out.exe = QDir::cleanPath(exe);
    else if (!exe.isEmpty() && !directory.isEmpty())
        out.exe = QDir::cleanPath(directory + u'/' + exe); // lutris/runners/wine.py, game_exe
    const QString prefix = absolute(parsed.prefix, home);
    if (!out.exe.isEmpty() && (asWritten ? out.exe == place.clean : place.sameAs(out.exe)))
        out.match = Match::Exe;
    else if (!prefix.isEmpty() && (asWritten ? within(place.clean, prefix) : place.inside(prefix)))
        out.match = Match::Prefix;
    return out;
}

// The names in `path` that any configuration naming it as its program
// must hold word for word: the folders below the home (which a
// configuration may write as "~") and the file name. A program written
// relative to the game's folder holds at least the file name.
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

// The Wine or Proton build Lutris runs a Wine game with. The version: the
// game's own, else wine.yml's (lutris/config.py cascades the two), else
// Lutris' default. Since 0.5.20 "ge-proton" counts as none set
// (lutris/runners/wine.py, read_version_from_config).
void settleBuild(Game &game, const Parsed &parsed, const Installation &at, const QString &home)
{
    const bool geProtonIsUnset = at.lutris.atLeast("0.5.20");
    QString version = parsed.wineVersion;
    if (geProtonIsUnset && isNewestGeProton(version, at))
        version.clear();
    QString customWine = parsed.customWine;
    if (version.isEmpty() || (version == QLatin1String("custom") && customWine.isEmpty())) {
        const QString wineYml = at.configDir + QLatin1String("/runners/wine.yml");
        const Read read = readSmall(wineYml, MaxSmallFile);
        if (read.state == Read::Unreadable) {
            game.unreadableFile = wineYml;
            game.unreadableReason = read.reason;
        }
        const YAML::Node wine = section(parseYaml(read.bytes), "wine");
        if (version.isEmpty()) {
            version = text(wine, "version");
            if (geProtonIsUnset && isNewestGeProton(version, at))
                version.clear();
        }
        if (customWine.isEmpty())
            customWine = text(wine, "custom_wine_path");
    }
    if (version.isEmpty())
        version = defaultVersion(at);
    Build build = buildFor(version, customWine, at, home);
    if (!build.found) {
        // lutris/runners/wine.py, get_executable: a build that is gone is
        // replaced by the default one, when that one is there.
        const Build fallback = buildFor(defaultVersion(at), QString(), at, home);
        if (fallback.found)
            build = fallback;
    }
    game.wineProgram = build.wineProgram;
    game.protonFolder = build.protonFolder;
    game.buildName = build.name;
    game.newestGeProton = build.newestGeProton;
}

// The prefix: the configuration's, else the WINEPREFIX Lutris was started
// with, else one found above the program (lutris/runners/wine.py,
// prefix_path). With none, Wine uses its default, and umu its own.
void settlePrefix(Game &game, const Parsed &parsed, const QString &home)
{
    const QString configured = absolute(parsed.prefix, home);
    const QString inherited = absolute(qEnvironmentVariable("WINEPREFIX"), home);
    if (!configured.isEmpty()) {
        game.prefix = configured;
        game.prefixFrom = PrefixFrom::Configured;
    } else if (!inherited.isEmpty()) {
        game.prefix = inherited;
        game.prefixFrom = PrefixFrom::Environment;
    } else if (const QString found = game.exe.isEmpty() ? QString() : prefixAbove(game.exe); !found.isEmpty()) {
        game.prefix = found;
        game.prefixFrom = PrefixFrom::GameFolder;
    } else if (!game.protonFolder.isEmpty() || game.newestGeProton) {
        // umu-run's default for the game id Lutris gives a game it knows
        // no id for.
        game.prefix = home + QLatin1String("/Games/umu/umu-default");
        game.prefixFrom = PrefixFrom::UmuDefault;
    } else {
        game.prefix = home + QLatin1String("/.wine");
        game.prefixFrom = PrefixFrom::WineDefault;
    }
}

Game makeGame(const Candidate &candidate, const Examined &examined, const QString &home)
{
    const Parsed &parsed = examined.parsed;
    const Installation &at = *candidate.at;
    Game game;
    game.configFile = candidate.file;
    game.flatpak = at.flatpak;
    game.exe = examined.exe;
    if (candidate.row) {
        game.id = candidate.row->id;
        game.slug = candidate.row->slug;
        game.name = candidate.row->name;
        game.directory = absolute(candidate.row->directory, home);
        // The runner is what the database says (lutris/game.py), whatever
        // sections the configuration holds.
        game.wine = candidate.row->runner == QLatin1String("wine");
    } else {
        // Lutris itself knows no game without its database; a
        // configuration alone is a Wine game when it has what only a Wine
        // game has. An installer's script: and variables: are no runner.
        game.slug = parsed.gameSlug.isEmpty() ? slugFromFileName(candidate.fileName) : parsed.gameSlug;
        game.name = parsed.name;
        game.wine = parsed.wineSection || !parsed.prefix.isEmpty();
    }
    if (game.name.isEmpty())
        game.name = game.slug;
    if (!game.wine)
        return game;
    settleBuild(game, parsed, at, home);
    settlePrefix(game, parsed, home);
    return game;
}

// A game the database places around the path whose configuration cannot
// be read: what the database says, and which file kept the rest back.
Game unknownGame(const Candidate &candidate, const QString &reason, const QString &home)
{
    Game unknown;
    unknown.configFile = candidate.file;
    unknown.id = candidate.row->id;
    unknown.slug = candidate.row->slug;
    unknown.name = candidate.row->name.isEmpty() ? unknown.slug : candidate.row->name;
    unknown.directory = absolute(candidate.row->directory, home);
    unknown.wine = candidate.row->runner == QLatin1String("wine");
    unknown.flatpak = candidate.at->flatpak;
    unknown.unreadableFile = candidate.file;
    unknown.unreadableReason = reason;
    return unknown;
}

// The games Lutris knows: the installed ones its database lists, each with
// the configuration it names; without a usable database, every
// configuration there is. `databaseUnreadable` gets the installations
// whose database could not be read, and why.
QList<Candidate> candidatesIn(const QList<Installation> &all,
                              QHash<const Installation *, QString> &databaseUnreadable)
{
    QList<Candidate> candidates;
    for (const Installation &at : all) {
        const Database db = readDatabase(at.database);
        if (db.state == Database::Ok) {
            for (const Row &row : db.rows) {
                if (row.configpath.contains(u'/') || row.configpath.contains(QChar(0)))
                    continue;
                const QString name = row.configpath + QLatin1String(".yml");
                candidates.append({at.configDir + QLatin1String("/games/") + name, name, &at, row});
            }
            continue;
        }
        if (db.state == Database::Unreadable)
            databaseUnreadable.insert(&at, db.reason);
        for (const QString &folder : {at.config, at.data}) {
            const QDir games(folder + QLatin1String("/games"));
            // Not recursive: no link or loop in the user's folders can
            // lead the search astray.
            const QStringList found =
                games.entryList({QStringLiteral("*.yml"), QStringLiteral("*.yaml")}, QDir::Files, QDir::Name);
            for (qsizetype i = 0; i < found.size() && i < MaxGames; ++i)
                candidates.append({games.filePath(found[i]), found[i], &at, std::nullopt});
        }
    }
    return candidates;
}

// One search of the candidates for the configuration that names a path.
class Search {
public:
    struct Best {
        qsizetype index = -1;
        Examined examined;
    };

    Search(const QList<Candidate> &candidates, const Place &place, const QString &home)
        : m_candidates(candidates), m_place(place), m_home(home), m_names(namesIn(place.clean, home))
    {
    }

    // Parsing is what costs: first the configurations that spell out the
    // names of the program's path, where its program must be; then the
    // others, for a program reached through a link or a prefix that holds
    // the path.
    void run()
    {
        QList<qsizetype> later;
        for (qsizetype i = 0; i < m_candidates.size() && exeMatch.index < 0; ++i) {
            if (!load(i, true))
                later.append(i);
        }
        for (const qsizetype i : std::as_const(later)) {
            if (exeMatch.index >= 0)
                break;
            load(i, false);
        }
    }

    Best exeMatch;
    Best prefixMatch;
    qsizetype unreadableInFolder = -1; // a listed game's configuration that cannot be read
    QString unreadableReason;

private:
    QString directoryOf(const Candidate &candidate) const
    {
        return candidate.row ? absolute(candidate.row->directory, m_home) : QString();
    }

    // Whether the configuration matches; `asWritten` as examine().
    bool consider(qsizetype i, const Parsed &parsed, bool asWritten)
    {
        const Examined examined = examine(m_candidates[i], parsed, m_place, m_home, asWritten);
        if (examined.match == Match::Exe && (exeMatch.index < 0 || i < exeMatch.index))
            exeMatch = {i, examined};
        else if (examined.match == Match::Prefix && (prefixMatch.index < 0 || i < prefixMatch.index))
            prefixMatch = {i, examined};
        return examined.match != Match::None;
    }

    void unreadable(qsizetype i, const QString &reason)
    {
        // Only a game the database places around the path is known to be
        // the one this configuration would have told about.
        const QString directory = directoryOf(m_candidates[i]);
        if (unreadableInFolder < 0 && !directory.isEmpty() && m_place.inside(directory)) {
            unreadableInFolder = i;
            unreadableReason = reason;
        }
    }

    // The names a configuration must hold to name the path as its program:
    // relative to the game's folder when the database gives one.
    QList<QByteArray> namesFor(const Candidate &candidate) const
    {
        const QString directory = directoryOf(candidate);
        return !directory.isEmpty() && within(m_place.clean, directory) ? namesIn(m_place.clean, directory)
                                                                         : m_names;
    }

    // Looks at one configuration; when `filtered`, only as far as it can
    // name the path as written, else it is put off (false).
    bool load(qsizetype i, bool filtered)
    {
        const Candidate &candidate = m_candidates[i];
        const Result<DiskFile::Stamp> stamp = DiskFile::stampOf(candidate.file);
        if (!stamp.ok()) {
            if (stamp.code() != ENOENT && stamp.code() != ENOTDIR)
                unreadable(i, DiskFile::readErrorText(stamp.code()));
            return true;
        }
        if (const auto kept = keptConfig(candidate.file, stamp.value())) {
            if (!*kept)
                return true;
            return consider(i, **kept, filtered) || !filtered;
        }
        if (stamp.value().size > MaxConfigSize || stamp.value().size > m_budget.read)
            return true;
        const Read read = readSmall(candidate.file, MaxConfigSize);
        m_budget.read -= read.bytes.size();
        if (read.state == Read::Unreadable)
            unreadable(i, read.reason);
        if (read.state != Read::Ok)
            return true;
        if (filtered && !holdsAll(read.bytes, namesFor(candidate)))
            return false;
        Parsed parsed;
        switch (parseConfig(read.bytes, m_budget, parsed)) {
        case Outcome::OverBudget:
            break; // looked at again by a later search
        case Outcome::NotConfiguration:
            keepConfig(candidate.file, stamp.value(), std::nullopt);
            break;
        case Outcome::Parsed:
            keepConfig(candidate.file, stamp.value(), parsed);
            return consider(i, parsed, filtered) || !filtered;
        }
        return true;
    }

    const QList<Candidate> &m_candidates;
    const Place &m_place;
    const QString m_home;
    const QList<QByteArray> m_names;
    Budget m_budget;
};

} // namespace

std::optional<Game> findGame(const QString &path, const QString &home)
{
    if (path.isEmpty() || !QDir::isAbsolutePath(path) || home.isEmpty())
        return std::nullopt;
    const Place place(path);
    const QString cleanHome = QDir::cleanPath(home);
    const QList<Installation> all = installations(cleanHome);
    QHash<const Installation *, QString> databaseUnreadable;
    const QList<Candidate> candidates = candidatesIn(all, databaseUnreadable);
    Search search(candidates, place, cleanHome);
    search.run();

    std::optional<Game> game;
    if (search.exeMatch.index >= 0)
        game = makeGame(candidates[search.exeMatch.index], search.exeMatch.examined, cleanHome);
    else if (search.unreadableInFolder >= 0)
        return unknownGame(candidates[search.unreadableInFolder], search.unreadableReason, cleanHome);
    else if (search.prefixMatch.index >= 0)
        game = makeGame(candidates[search.prefixMatch.index], search.prefixMatch.examined, cleanHome);
    if (!game)
        return std::nullopt;
    const qsizetype index = search.exeMatch.index >= 0 ? search.exeMatch.index : search.prefixMatch.index;
    if (const auto db = databaseUnreadable.constFind(candidates[index].at); db != databaseUnreadable.constEnd()) {
        // The database decides the runner, the game's folder and its id;
        // what the configuration alone says may be another game's plan.
        game->unreadableFile = candidates[index].at->database;
        game->unreadableReason = *db;
    }
    return game;
}

QStringList launchCommand(const Game &game)
{
    if (game.slug.isEmpty() && game.id.isEmpty())
        return {};
    // By id, as Lutris' own menu entries and Steam shortcuts start a game
    // (lutris/util/xdgshortcuts.py): two installs of one game share a slug.
    const QString uri = game.id.isEmpty() ? QString(QLatin1String("lutris:rungame/") + game.slug)
                                          : QString(QLatin1String("lutris:rungameid/") + game.id);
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
