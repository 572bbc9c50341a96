#include "runners/Lutris.h"

#include "platform/DiskFile.h"
#include "platform/Process.h"
#include "platform/VersionCompare.h"
#include "runners/GamePath.h"
#include "runners/KeyValues.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QUrl>

#include <yaml-cpp/yaml.h>

#include <atomic>
#include <cerrno>
#include <string>

namespace Lutris {

namespace {

using GamePath::absolute;
using GamePath::expandHome;
using GamePath::Place;
using GamePath::within;

// A game configuration is a few KB even with the installer's whole script
// in it; anything larger is not one.
constexpr qint64 MaxConfigSize = qint64(256) << 10;
// The sections read from a configuration (the game's, the Wine runner's,
// its name) are a few hundred bytes.
constexpr qsizetype MaxSectionsSize = qsizetype(64) << 10;
// What one search may read and parse afresh, whatever the folders hold:
// real libraries take a small part of it; past it, the remaining
// configurations are not looked at (those kept from earlier searches
// still are).
constexpr qint64 MaxReadPerSearch = qint64(64) << 20;
constexpr qint64 MaxParsePerSearch = qint64(1) << 20;
// Lutris' database holds its game list and the stores' catalogues: a few
// MB. SQLite reads only the pages asked for, but a damaged file may hold
// one huge value.
constexpr qint64 MaxDatabaseSize = qint64(64) << 20;
// More games than anyone installs; a folder or table with more is not
// Lutris'.
constexpr int MaxGames = 20000;
// The longest path a row of the database may give.
constexpr qsizetype MaxFieldSize = 4096;
// lutris.conf, wine.yml, the head of Lutris' own __init__.py.
constexpr qint64 MaxSmallFile = qint64(256) << 10;
// Parsed configurations kept between searches, all of them together.
constexpr qsizetype MaxKeptChars = qsizetype(1) << 20;
constexpr qsizetype MaxKept = 8192;

QString g_systemRoot;

bool isFile(const QString &path)
{
    return QFileInfo(path).isFile();
}

bool isFolder(const QString &path)
{
    return !path.isEmpty() && QFileInfo(path).isDir();
}

// ---------------------------------------------------------------------------
// Reading Lutris' files

// How reading one file went.
struct Read {
    enum State { Missing, TooLarge, Unreadable, Ok } state = Missing;
    QByteArray bytes;
    QString reason; // Unreadable: why, in the system's words
};

// A small file: missing, over `limit` ("not found here"), not readable
// (it exists, but is a folder, a device, or may not be read), or its bytes.
Read readSmall(const QString &path, qint64 limit)
{
    Read read;
    const Result<DiskFile::Stamp> stamp = DiskFile::stampOf(path);
    if (!stamp.ok()) {
        if (stamp.code() != ENOENT && stamp.code() != ENOTDIR) {
            read.state = Read::Unreadable;
            read.reason = DiskFile::readErrorText(stamp.code());
        }
        return read;
    }
    if (stamp.value().size > limit) {
        read.state = Read::TooLarge;
        return read;
    }
    Result<QByteArray> bytes = DiskFile::readFile(path);
    if (!bytes.ok()) {
        read.state = bytes.code() == ENOENT ? Read::Missing : Read::Unreadable;
        read.reason = bytes.failure().reason;
        return read;
    }
    if (bytes.value().size() > limit) {
        read.state = Read::TooLarge;
        return read;
    }
    read.state = Read::Ok;
    read.bytes = std::move(bytes).value();
    return read;
}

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

// Whether `map` has `key` as a section: a map, or empty ("wine:").
bool hasSection(const YAML::Node &map, const char *key)
{
    try {
        if (!map.IsMap())
            return false;
        const YAML::Node value = map[key];
        return value.IsMap() || value.IsNull();
    } catch (...) {
        return false;
    }
}

// The value of `key` in the [lutris] section of lutris.conf (Python's
// configparser: "key = value" or "key: value", keys in any case).
QString setting(const QByteArray &conf, const QByteArray &key)
{
    bool inLutris = false;
    for (QByteArray line : conf.split('\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith('#') || line.startsWith(';'))
            continue;
        if (line.startsWith('[')) {
            inLutris = line == "[lutris]";
            continue;
        }
        if (!inLutris)
            continue;
        const qsizetype equals = line.indexOf('=');
        const qsizetype colon = line.indexOf(':');
        const qsizetype split = equals < 0 ? colon : colon < 0 ? equals : qMin(equals, colon);
        if (split > 0 && line.left(split).trimmed().toLower() == key)
            return QString::fromUtf8(line.mid(split + 1).trimmed());
    }
    return QString();
}

// ---------------------------------------------------------------------------
// The installed Lutris

struct Installed {
    bool known = false; // its files were found
    QString version;    // "0.5.22"

    // Unknown counts as the newest: what a player installs today.
    bool atLeast(const char *minimum) const
    {
        if (!known)
            return true;
        const Result<qint16> order = VersionCompare::compareVersions(version, QLatin1String(minimum));
        return !order.ok() || order.value() >= 0;
    }
};

// Lutris' Python package's version ("__version__ = "0.5.22"" in
// lutris/__init__.py), from the first of `candidates` that has one; each
// candidate may end in "python3*/<...>", every matching folder tried.
Installed installedLutris(const QStringList &candidates)
{
    static const QRegularExpression versionLine(
        QStringLiteral("^__version__\\s*=\\s*[\"']([0-9][0-9A-Za-z.+-]*)[\"']"),
        QRegularExpression::MultilineOption);
    for (const QString &candidate : candidates) {
        const qsizetype star = candidate.indexOf(QLatin1String("python3*"));
        QStringList files;
        if (star < 0) {
            files << candidate;
        } else {
            const QString parent = candidate.left(star);
            const QString rest = candidate.mid(star + 8);
            for (const QString &python :
                 QDir(parent).entryList({QStringLiteral("python3*")}, QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
                files << parent + python + rest;
        }
        for (const QString &file : files) {
            const Read read = readSmall(file, MaxSmallFile);
            const QRegularExpressionMatch match = versionLine.match(QString::fromUtf8(read.bytes));
            if (match.hasMatch())
                return {true, match.captured(1)};
        }
    }
    return {};
}

// ---------------------------------------------------------------------------
// One Lutris installation: the native one or the Flatpak's

struct Installation {
    QString config;    // ~/.config/lutris
    QString data;      // ~/.local/share/lutris
    QString configDir; // where Lutris keeps its configuration (lutris/settings.py)
    QString wineDir;   // its own Wine builds: <runner_dir>/wine
    QString database;  // pga.db
    QStringList geProtons; // where umu puts the GE-Proton it fetches
    QString umuHome;   // the home umu's default prefixes live in
    Installed lutris;
    bool flatpak = false;
};

Installation installation(const QString &config, const QString &data, const QStringList &geProtons,
                          const QStringList &packages, bool flatpak)
{
    Installation at;
    at.config = config;
    at.data = data;
    at.flatpak = flatpak;
    at.geProtons = geProtons;
    // lutris/settings.py: the configuration moved to the data folder; a
    // config folder, where one still exists, keeps it.
    at.configDir = isFolder(config) ? config : data;
    const Read conf = readSmall(at.configDir + QLatin1String("/lutris.conf"), MaxSmallFile);
    // Lutris takes these as written, "~" too; only an absolute one names a
    // place that does not depend on where Lutris was started.
    const auto asWritten = [&](const QByteArray &key) {
        const QString value = setting(conf.bytes, key);
        return QDir::isAbsolutePath(value) ? QDir::cleanPath(value) : QString();
    };
    const QString runnerDir = asWritten("runner_dir");
    const QString pgaPath = asWritten("pga_path");
    at.wineDir = (runnerDir.isEmpty() ? data + QLatin1String("/runners") : runnerDir) + QLatin1String("/wine");
    at.database = pgaPath.isEmpty() ? data + QLatin1String("/pga.db") : pgaPath;
    at.lutris = installedLutris(packages);
    return at;
}

QList<Installation> installations(const QString &home)
{
    const QString root = g_systemRoot;
    const QString flatpakApp = home + QLatin1String("/.var/app/net.lutris.Lutris");
    const QString flatpakFiles = QLatin1String("/app/net.lutris.Lutris/current/active/files/lib/python3*/site-packages/lutris/__init__.py");
    // Debian and Lutris' own packages put the package in dist-packages,
    // other distributions and meson in site-packages; pip --user under
    // the home.
    const QStringList native{
        root + QLatin1String("/usr/lib/python3/dist-packages/lutris/__init__.py"),
        root + QLatin1String("/usr/lib/python3*/site-packages/lutris/__init__.py"),
        root + QLatin1String("/usr/lib/python3*/dist-packages/lutris/__init__.py"),
        root + QLatin1String("/usr/local/lib/python3*/dist-packages/lutris/__init__.py"),
        root + QLatin1String("/usr/local/lib/python3*/site-packages/lutris/__init__.py"),
        home + QLatin1String("/.local/lib/python3*/site-packages/lutris/__init__.py"),
    };
    const QStringList flatpak{
        home + QLatin1String("/.local/share/flatpak") + flatpakFiles,
        root + QLatin1String("/var/lib/flatpak") + flatpakFiles,
    };
    // umu keeps GE-Proton in Steam's compatibilitytools.d under its data
    // home; inside the Flatpak that home is the app's own.
    return {
        installation(home + QLatin1String("/.config/lutris"), home + QLatin1String("/.local/share/lutris"),
                     {home + QLatin1String("/.local/share/Steam/compatibilitytools.d")}, native, false),
        installation(flatpakApp + QLatin1String("/config/lutris"), flatpakApp + QLatin1String("/data/lutris"),
                     {flatpakApp + QLatin1String("/data/Steam/compatibilitytools.d")},
                     flatpak, true),
    };
}

// ---------------------------------------------------------------------------
// pga.db

struct Row {
    QString id;
    QString slug;
    QString name;
    QString runner;
    QString directory;
    QString configpath;
};

struct Database {
    enum State { Missing, Unusable, Unreadable, Ok } state = Missing;
    QList<Row> rows;     // Ok: the installed games
    QString reason;      // Unreadable: why
};

// Whether another program is writing the database now, or left a write
// half done: a journal that still holds its header, or a write-ahead log
// with something in it. The main file alone is then not the database.
bool beingWritten(const QString &database)
{
    const Result<DiskFile::Stamp> wal = DiskFile::stampOf(database + QLatin1String("-wal"));
    if (wal.ok() && wal.value().size > 0)
        return true;
    const QString journal = database + QLatin1String("-journal");
    const Result<DiskFile::Stamp> stamp = DiskFile::stampOf(journal);
    if (!stamp.ok() || stamp.value().size == 0)
        return false;
    // A persisted journal whose header was zeroed is finished with.
    static const QByteArray magic("\xd9\xd5\x05\xf9\x20\xa1\x63\xd7", 8);
    QFile file(journal);
    if (!isFile(journal) || !file.open(QIODevice::ReadOnly))
        return true;
    return file.read(8) == magic;
}

bool truthy(const QVariant &value)
{
    if (value.isNull())
        return false;
    bool number = false;
    const qlonglong n = value.toLongLong(&number);
    return number ? n != 0 : !value.toString().isEmpty();
}

// The installed games in the database at `path`; false when SQLite could
// not read them.
bool queryGames(const QString &path, QList<Row> &rows)
{
    static std::atomic<quint64> reads{0};
    const QString connection = QStringLiteral("vholt-lutris-%1").arg(++reads);
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        // Immutable: SQLite takes no lock, creates no journal, WAL index or
        // log beside the file, and writes nothing; the caller makes sure no
        // write happened while it read.
        db.setDatabaseName(QLatin1String("file:") + QString::fromLatin1(QUrl::toPercentEncoding(path, "/"))
                           + QLatin1String("?mode=ro&immutable=1"));
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            QSqlQuery query(db);
            query.setForwardOnly(true);
            // The columns every Lutris since 0.5.0 has (lutris/database/schema.py).
            if (query.exec(QStringLiteral("SELECT id, slug, name, runner, directory, installed, configpath "
                                          "FROM games ORDER BY id LIMIT %1")
                               .arg(MaxGames))) {
                while (query.next()) {
                    Row row{query.value(0).toString(), query.value(1).toString(), query.value(2).toString(),
                            query.value(3).toString(), query.value(4).toString(), query.value(6).toString()};
                    // lutris/game.py: a game is installed when its row says so
                    // and it has a configuration.
                    if (!truthy(query.value(5)) || row.configpath.isEmpty())
                        continue;
                    if (row.id.size() > MaxFieldSize || row.slug.size() > MaxFieldSize
                        || row.name.size() > MaxFieldSize || row.runner.size() > MaxFieldSize
                        || row.directory.size() > MaxFieldSize || row.configpath.size() > MaxFieldSize)
                        continue;
                    rows.append(row);
                }
                ok = !query.lastError().isValid();
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return ok;
}

Database readDatabase(const QString &path)
{
    Database db;
    const Result<DiskFile::Stamp> first = DiskFile::stampOf(path);
    if (!first.ok()) {
        if (first.code() != ENOENT && first.code() != ENOTDIR) {
            db.state = Database::Unreadable;
            db.reason = DiskFile::readErrorText(first.code());
        }
        return db;
    }
    // SQLite would wait on a pipe or a device forever.
    const QFileInfo info(path);
    if (!info.isFile()) {
        db.state = Database::Unreadable;
        db.reason = DiskFile::readErrorText(info.isDir() ? EISDIR : EINVAL);
        return db;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        db.state = Database::Unreadable;
        db.reason = file.errorString();
        return db;
    }
    file.close();
    db.state = Database::Unusable;
    if (first.value().size > MaxDatabaseSize || !QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE")))
        return db;
    // Lutris writes the database while it runs (play time, new games): a
    // read that saw a write, or a half-done one, is tried again a little
    // later, and given up for the configurations alone after that.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (attempt > 0)
            QThread::msleep(20);
        if (beingWritten(path))
            continue;
        const Result<DiskFile::Stamp> before = DiskFile::stampOf(path);
        QList<Row> rows;
        const bool read = queryGames(path, rows);
        const Result<DiskFile::Stamp> after = DiskFile::stampOf(path);
        if (!before.ok() || !after.ok() || !(before.value() == after.value()) || beingWritten(path))
            continue;
        if (!read)
            return db; // damaged, or not Lutris' at all
        db.state = Database::Ok;
        db.rows = std::move(rows);
        return db;
    }
    return db;
}

// ---------------------------------------------------------------------------
// Game configurations

// What a configuration says, as far as starting its game goes.
struct Parsed {
    QString exe;
    QString prefix;
    bool wineSection = false;
    QString wineVersion;
    QString customWine;
    QString name;     // the installer's name of the game
    QString gameSlug; // the installer's slug of the game (the database's)

    qsizetype chars() const
    {
        return exe.size() + prefix.size() + wineVersion.size() + customWine.size() + name.size()
               + gameSlug.size();
    }
};

// The top-level entries a start needs ("game", "wine", "name",
// "game_slug"), cut from a configuration written in block style as
// Lutris writes it (PyYAML, one key per line at the left margin): the
// installer's script and variables, most of an installed game's
// configuration, are then never parsed. `whole` is set when the text is
// not in that shape and must be parsed whole; nothing when the entries
// are larger than any Lutris writes.
std::optional<QByteArray> wantedEntries(const QByteArray &bytes, bool *whole)
{
    static const QByteArray wanted[] = {"game", "wine", "name", "game_slug"};
    const auto isKeyChar = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    };
    QByteArray out;
    bool keep = false;
    bool seenKey = false;
    qsizetype start = 0;
    *whole = false;
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        if (end < 0)
            end = bytes.size();
        const QByteArrayView line(bytes.constData() + start, end - start);
        const char first = line.isEmpty() ? ' ' : line.front();
        // Indented lines, comments and a list's items at the margin (PyYAML
        // does not indent a sequence inside a map) belong to the entry above.
        const bool continuation = first == ' ' || first == '\t' || first == '#' || first == '\r'
                                  || (first == '-' && seenKey && !line.startsWith("---"));
        if (!continuation) {
            qsizetype colon = 0;
            while (colon < line.size() && isKeyChar(line[colon]))
                ++colon;
            const bool plainKey = colon > 0 && first != '-' && colon < line.size() && line[colon] == ':'
                                  && (colon + 1 == line.size() || line[colon + 1] == ' ' || line[colon + 1] == '\r');
            if (!plainKey) {
                *whole = true;
                return QByteArray();
            }
            seenKey = true;
            keep = false;
            for (const QByteArray &key : wanted)
                keep = keep || line.first(colon) == key;
        }
        if (keep) {
            out.append(line.data(), line.size());
            out.append('\n');
            if (out.size() > MaxSectionsSize)
                return std::nullopt;
        }
        start = end + 1;
    }
    return out;
}

// What one search may still spend.
struct Budget {
    qint64 read = MaxReadPerSearch;
    qint64 parse = MaxParsePerSearch;
};

enum class Outcome { NotConfiguration, OverBudget, Parsed };

Outcome parseConfig(const QByteArray &bytes, Budget &budget, Parsed &parsed)
{
    bool whole = false;
    const std::optional<QByteArray> entries = wantedEntries(bytes, &whole);
    if (!entries)
        return Outcome::NotConfiguration;
    YAML::Node document;
    if (!whole) {
        if (entries->isEmpty())
            return Outcome::NotConfiguration; // no game in it
        if (entries->size() > budget.parse)
            return Outcome::OverBudget;
        budget.parse -= entries->size();
        document = parseYaml(*entries);
    }
    // Not in Lutris' own shape (flow style, an alias to an anchor in the
    // parts left out): the whole text.
    if (!document.IsMap()) {
        if (bytes.size() > budget.parse)
            return Outcome::OverBudget;
        budget.parse -= bytes.size();
        document = parseYaml(bytes);
    }
    if (!document.IsMap())
        return Outcome::NotConfiguration;
    const YAML::Node game = section(document, "game");
    const YAML::Node wine = section(document, "wine");
    parsed.exe = text(game, "exe");
    parsed.prefix = text(game, "prefix");
    parsed.wineSection = hasSection(document, "wine");
    parsed.wineVersion = text(wine, "version");
    parsed.customWine = text(wine, "custom_wine_path");
    parsed.name = text(document, "name");
    parsed.gameSlug = text(document, "game_slug");
    return Outcome::Parsed;
}

// Configurations parsed in earlier searches, while their files stay the
// same: a launch and the settings dialog ask about the same unchanged
// files again and again, and parsing is nearly all a search costs. A file
// is the same while its identity, size and both times are: no program
// writes a file without moving its change time.
struct Kept {
    DiskFile::Stamp stamp;
    std::optional<Parsed> parsed;
};

QMutex g_keptLock;
QHash<QString, Kept> g_kept;
qsizetype g_keptChars = 0;

std::optional<std::optional<Parsed>> keptConfig(const QString &file, const DiskFile::Stamp &stamp)
{
    QMutexLocker locked(&g_keptLock);
    const auto kept = g_kept.constFind(file);
    if (kept == g_kept.constEnd() || !(kept->stamp == stamp))
        return std::nullopt;
    return kept->parsed;
}

void keepConfig(const QString &file, const DiskFile::Stamp &stamp, const std::optional<Parsed> &parsed)
{
    const qsizetype chars = file.size() + (parsed ? parsed->chars() : 0);
    QMutexLocker locked(&g_keptLock);
    if (const auto old = g_kept.constFind(file); old != g_kept.constEnd()) {
        g_keptChars -= old.key().size() + (old->parsed ? old->parsed->chars() : 0);
        g_kept.erase(old);
    }
    if (chars > MaxKeptChars / 64)
        return;
    if (g_kept.size() >= MaxKept || g_keptChars + chars > MaxKeptChars) {
        g_kept.clear();
        g_keptChars = 0;
    }
    g_kept.insert(file, {stamp, parsed});
    g_keptChars += chars;
}

// The config file is named "<slug>-<seconds since the epoch>.yml" when
// Lutris writes it (lutris/config.py); the slug is the name without that
// stamp.
QString slugFromFileName(const QString &fileName)
{
    static const QRegularExpression stamped(QStringLiteral("^(.+)-[0-9]+$"));
    const QString base = fileName.left(fileName.lastIndexOf(u'.'));
    const QRegularExpressionMatch match = stamped.match(base);
    return match.hasMatch() ? match.captured(1) : base;
}

// ---------------------------------------------------------------------------
// Builds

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

// The newest folder in `folders` whose name starts with `start` and that
// holds `inside`.
QString newestFolder(const QStringList &folders, const QString &start, const QString &inside)
{
    QString best;
    QString bestName;
    for (const QString &folder : folders) {
        const QDir dir(folder);
        for (const QString &name : dir.entryList({start + u'*'}, QDir::Dirs | QDir::NoDotAndDotDot)) {
            if (isFile(dir.filePath(name) + inside) && (best.isEmpty() || naturallyBelow(bestName, name))) {
                best = dir.filePath(name);
                bestName = name;
            }
        }
    }
    return best;
}

// The folders Lutris looks in for Proton builds (lutris/util/wine/proton.py
// and lutris/util/steam/config.py): its own builds, then every Steam
// folder's steamapps/common, compatibilitytools.d and the libraries Steam
// lists, each also as is. ~/.steam/root is where Steam itself reads
// compatibility tools from.
QStringList protonPlaces(const Installation &at, const QString &home)
{
    QStringList steamApps;
    for (const QString &extra : qEnvironmentVariable("STEAM_EXTRA_COMPAT_TOOLS_PATHS").split(u':', Qt::SkipEmptyParts))
        steamApps << extra;
    static const char *const steamFolders[] = {
        "~/.steam/debian-installation",
        "~/.steam",
        "~/.local/share/steam",
        "~/.local/share/Steam",
        "~/snap/steam/common/.local/share/Steam",
        "~/.steam/steam",
        "~/.steam/root",
        "~/.var/app/com.valvesoftware.Steam/.local/share/Steam",
        "~/.var/app/com.valvesoftware.Steam/.local/share/steam",
        "~/.var/app/com.valvesoftware.Steam/data/steam",
        "~/.var/app/com.valvesoftware.Steam/data/Steam",
        "/usr/share/steam",
        "/usr/local/share/steam",
    };
    QString steamDir;
    for (const char *folder : steamFolders) {
        const QString base = expandHome(QLatin1String(folder), home);
        for (const char *inside : {"/steamapps", "/compatibilitytools.d"}) {
            if (isFolder(base + QLatin1String(inside)))
                steamApps << base + QLatin1String(inside);
        }
        if (steamDir.isEmpty() && isFolder(base + QLatin1String("/steamapps")))
            steamDir = base;
    }
    if (!steamDir.isEmpty()) {
        const Read vdf = readSmall(steamDir + QLatin1String("/config/libraryfolders.vdf"), MaxSmallFile);
        const auto libraries = KeyValues::parse(vdf.bytes, {{QStringLiteral("libraryfolders")}});
        const KeyValues::Pair list = libraries ? libraries->child(u"libraryfolders") : KeyValues::Pair();
        for (const KeyValues::Pair &entry : list ? list.children() : QList<KeyValues::Pair>()) {
            const QString library = entry.isBlock() ? entry.text(u"path") : entry.value();
            if (entry.isBlock() && entry.child(u"mounted") && entry.text(u"mounted") != u'1')
                continue;
            if (QDir::isAbsolutePath(library) && isFolder(library + QLatin1String("/steamapps")))
                steamApps << library + QLatin1String("/steamapps");
        }
    }
    QStringList places{at.wineDir};
    for (const QString &folder : steamApps)
        places << folder + QLatin1String("/common");
    places << steamApps;
    QStringList unique;
    QStringList seen;
    for (const QString &place : places) {
        const QString canonical = QFileInfo(place).canonicalFilePath();
        if (canonical.isEmpty() || seen.contains(canonical))
            continue;
        seen << canonical;
        unique << place;
    }
    return unique;
}

struct Build {
    QString wineProgram;
    QString protonFolder;
    QString name;
    bool newestGeProton = false;
    bool found = false; // Lutris has it; else it falls back to its default
};

// Whether `version` asks for umu's newest GE-Proton: Lutris 0.5.17 and
// 0.5.18 wrote it as shown, later ones "ge-proton"; older ones knew neither.
bool isNewestGeProton(const QString &version, const Installation &at)
{
    return at.lutris.atLeast("0.5.17")
           && (version.compare(QLatin1String("ge-proton"), Qt::CaseInsensitive) == 0
               || version.compare(QLatin1String("GE-Proton (Latest)"), Qt::CaseInsensitive) == 0);
}

// The build Lutris runs for the version named `version`
// (lutris/util/wine/wine.py, get_wine_path_for_version).
Build buildFor(const QString &version, const QString &customWine, const Installation &at, const QString &home)
{
    Build build;
    build.name = version;
    if (isNewestGeProton(version, at)) {
        // Run through umu, which fetches the newest GE-Proton into its
        // folder and picks the newest there.
        build.newestGeProton = true;
        build.protonFolder = newestFolder(at.geProtons, QStringLiteral("GE-Proton"), QStringLiteral("/proton"));
        build.found = !build.protonFolder.isEmpty();
        if (build.found)
            build.name = QFileInfo(build.protonFolder).fileName();
        return build;
    }
    if (version == QLatin1String("system")) {
        build.found = !Process::findExecutable(QStringLiteral("wine")).isEmpty();
        return build;
    }
    static const struct {
        const char *name;
        const char *wine;
    } systemBuilds[] = {
        {"winehq-devel", "/opt/wine-devel/bin/wine"},
        {"winehq-staging", "/opt/wine-staging/bin/wine"},
        {"wine-development", "/usr/lib/wine-development/wine"},
    };
    for (const auto &system : systemBuilds) {
        if (version == QLatin1String(system.name)) {
            build.wineProgram = QLatin1String(system.wine);
            build.found = isFile(build.wineProgram);
            return build;
        }
    }
    if (version.startsWith(QLatin1String("System wine-"))) {
        const QString folder = version.mid(7);
        if (!folder.contains(u'/'))
            build.wineProgram = QString(QLatin1String("/usr/lib/") + folder + QLatin1String("/bin/wine"));
        build.found = isFile(build.wineProgram);
        return build;
    }
    if (version == QLatin1String("custom")) {
        build.wineProgram = absolute(customWine, home);
        build.found = isFile(build.wineProgram);
        return build;
    }
    // A folder name; one that climbs out of the builds' folders names none.
    if (version.contains(u'/') || version == QLatin1String("..") || version == u'.')
        return build;
    const QStringList places = protonPlaces(at, home);
    if (at.lutris.atLeast("0.5.17")) {
        // Any folder holding a "proton" script, run through umu.
        for (const QString &place : places) {
            const QString folder = place + u'/' + version;
            if (isFile(folder + QLatin1String("/proton"))) {
                build.protonFolder = folder;
                build.found = true;
                return build;
            }
        }
    } else if (version.contains(QLatin1String("Proton"))) {
        // Before umu, Lutris ran a Proton build's own Wine.
        for (const QString &place : places.mid(1)) {
            for (const char *inside : {"/dist/bin/wine", "/files/bin/wine"}) {
                const QString wine = place + u'/' + version + QLatin1String(inside);
                if (isFile(wine)) {
                    build.wineProgram = wine;
                    build.found = true;
                    return build;
                }
            }
        }
    }
    build.wineProgram = at.wineDir + u'/' + version + QLatin1String("/bin/wine");
    build.found = isFile(build.wineProgram);
    return build;
}

// The version Lutris takes when neither the game nor wine.yml names one:
// since 0.5.20 umu's newest GE-Proton; before, its newest installed build
// of its own, else the system's Wine.
QString defaultVersion(const Installation &at)
{
    if (at.lutris.atLeast("0.5.20"))
        return QStringLiteral("ge-proton");
    const QString newest = newestFolder({at.wineDir}, QString(), QStringLiteral("/bin/wine"));
    return newest.isEmpty() ? QStringLiteral("system") : QFileInfo(newest).fileName();
}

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

// ---------------------------------------------------------------------------
// The search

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

    // The version: the game's own, else wine.yml's (lutris/config.py
    // cascades the two), else Lutris' default. Since 0.5.20 "ge-proton"
    // counts as none set (lutris/runners/wine.py, read_version_from_config).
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

    // The prefix: the configuration's, else the WINEPREFIX Lutris was
    // started with, else one found above the program (lutris/runners/wine.py,
    // prefix_path). With none, Wine uses its default, and umu its own.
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
    return game;
}

} // namespace

std::optional<Game> findGame(const QString &path, const QString &home)
{
    if (path.isEmpty() || !QDir::isAbsolutePath(path) || home.isEmpty())
        return std::nullopt;
    const Place place(path);
    const QString cleanHome = QDir::cleanPath(home);
    const QList<QByteArray> names = namesIn(place.clean, cleanHome);

    // The games Lutris knows: the installed ones its database lists, each
    // with the configuration it names; without a usable database, every
    // configuration there is.
    const QList<Installation> all = installations(cleanHome);
    QList<Candidate> candidates;
    QHash<const Installation *, QString> databaseUnreadable;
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

    Budget budget;
    struct Best {
        qsizetype index = -1;
        Examined examined;
    };
    Best exeMatch;
    Best prefixMatch;
    qsizetype unreadableInFolder = -1; // a listed game's configuration that cannot be read
    QString unreadableReason;
    QList<qsizetype> later;

    // Whether the configuration matches; `asWritten` as examine().
    const auto consider = [&](qsizetype i, const Parsed &parsed, bool asWritten) {
        Examined examined = examine(candidates[i], parsed, place, cleanHome, asWritten);
        if (examined.match == Match::Exe && (exeMatch.index < 0 || i < exeMatch.index))
            exeMatch = {i, examined};
        else if (examined.match == Match::Prefix && (prefixMatch.index < 0 || i < prefixMatch.index))
            prefixMatch = {i, examined};
        return examined.match != Match::None;
    };
    const auto unreadable = [&](qsizetype i, const QString &reason) {
        // Only a game the database places around the path is known to be
        // the one this configuration would have told about.
        const Candidate &candidate = candidates[i];
        const QString directory = candidate.row ? absolute(candidate.row->directory, cleanHome) : QString();
        if (unreadableInFolder < 0 && !directory.isEmpty() && place.inside(directory)) {
            unreadableInFolder = i;
            unreadableReason = reason;
        }
    };
    // The names a configuration must hold to name the path as its program:
    // relative to the game's folder when the database gives one.
    const auto namesFor = [&](const Candidate &candidate) {
        const QString directory = candidate.row ? absolute(candidate.row->directory, cleanHome) : QString();
        return !directory.isEmpty() && within(place.clean, directory) ? namesIn(place.clean, directory) : names;
    };
    // Looks at one configuration; when `filtered`, only as far as it can
    // name the path as written, else it is put off (false).
    const auto load = [&](qsizetype i, bool filtered) {
        const Candidate &candidate = candidates[i];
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
        if (stamp.value().size > MaxConfigSize || stamp.value().size > budget.read)
            return true;
        const Read read = readSmall(candidate.file, MaxConfigSize);
        budget.read -= read.bytes.size();
        if (read.state == Read::Unreadable)
            unreadable(i, read.reason);
        if (read.state != Read::Ok)
            return true;
        if (filtered && !holdsAll(read.bytes, namesFor(candidate)))
            return false;
        Parsed parsed;
        switch (parseConfig(read.bytes, budget, parsed)) {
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
    };

    // Parsing is what costs: first the configurations that spell out the
    // names of the program's path, where its program must be; then the
    // others, for a program reached through a link or a prefix that holds
    // the path.
    for (qsizetype i = 0; i < candidates.size() && exeMatch.index < 0; ++i) {
        if (!load(i, true))
            later.append(i);
    }
    if (exeMatch.index < 0) {
        for (const qsizetype i : std::as_const(later)) {
            load(i, false);
            if (exeMatch.index >= 0)
                break;
        }
    }

    std::optional<Game> game;
    if (exeMatch.index >= 0)
        game = makeGame(candidates[exeMatch.index], exeMatch.examined, cleanHome);
    else if (unreadableInFolder >= 0) {
        Game unknown;
        const Candidate &candidate = candidates[unreadableInFolder];
        unknown.configFile = candidate.file;
        unknown.id = candidate.row->id;
        unknown.slug = candidate.row->slug;
        unknown.name = candidate.row->name.isEmpty() ? unknown.slug : candidate.row->name;
        unknown.directory = absolute(candidate.row->directory, cleanHome);
        unknown.wine = candidate.row->runner == QLatin1String("wine");
        unknown.flatpak = candidate.at->flatpak;
        unknown.unreadableFile = candidate.file;
        unknown.unreadableReason = unreadableReason;
        return unknown;
    } else if (prefixMatch.index >= 0)
        game = makeGame(candidates[prefixMatch.index], prefixMatch.examined, cleanHome);
    if (!game)
        return std::nullopt;
    const qsizetype index = exeMatch.index >= 0 ? exeMatch.index : prefixMatch.index;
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

namespace Testing {

void setSystemRoot(const QString &root)
{
    g_systemRoot = root;
}

void forgetConfigurations()
{
    QMutexLocker locked(&g_keptLock);
    g_kept.clear();
    g_keptChars = 0;
}

} // namespace Testing

} // namespace Lutris
