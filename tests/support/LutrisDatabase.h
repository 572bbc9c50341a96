#pragma once

// Lutris' index of games, pga.db, made as Lutris makes it: the tables of
// lutris/database/schema.py, created the way its create_table() words
// them, and a game inserted the way an installer's save() does
// (lutris/installer/installer.py, through games.add_or_update(): the
// columns it passes, installed_at from add_game(), the id SQLite gives).

#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

struct LutrisGameRow {
    QString name;
    QString slug;          // the game's slug (the installer's game_slug)
    QString installerSlug; // the installer's own slug
    QString runner;
    QString directory;     // the installer's target folder
    QString configpath;    // the configuration's file name without ".yml"
    int installed = 1;
    QString service{};
    QString serviceId{};
};

inline const char *const kLutrisTables[] = {
    "CREATE TABLE IF NOT EXISTS games (id INTEGER PRIMARY KEY, name TEXT, sortname TEXT, slug TEXT, "
    "installer_slug TEXT, parent_slug TEXT, platform TEXT, runner TEXT, executable TEXT, directory TEXT, "
    "updated DATETIME, lastplayed INTEGER, installed INTEGER, installed_at INTEGER, year INTEGER, "
    "configpath TEXT, has_custom_banner INTEGER, has_custom_icon INTEGER, has_custom_coverart_big INTEGER, "
    "playtime REAL, service TEXT, service_id TEXT, discord_id TEXT)",
    "CREATE TABLE IF NOT EXISTS service_games (id INTEGER PRIMARY KEY, service TEXT, appid TEXT, name TEXT, "
    "slug TEXT, icon TEXT, logo TEXT, url TEXT, details TEXT, lutris_slug TEXT)",
    "CREATE TABLE IF NOT EXISTS sources (id INTEGER PRIMARY KEY, uri TEXT UNIQUE)",
    "CREATE TABLE IF NOT EXISTS categories (id INTEGER PRIMARY KEY, name TEXT UNIQUE)",
    "CREATE TABLE IF NOT EXISTS games_categories (game_id INTEGER, category_id INTEGER)",
    "CREATE TABLE IF NOT EXISTS saved_searches (id INTEGER PRIMARY KEY, name TEXT UNIQUE, search TEXT)",
};

// Writes the database at `path` (folders made as needed) with `rows`, in
// order, so the first gets id 1. "@" in a row's folder stands for `home`.
inline bool writeLutrisDatabase(const QString &path, const QList<LutrisGameRow> &rows,
                                const QString &home = QString())
{
    static int connections = 0;
    const QString connection = QStringLiteral("lutris-fixture-%1").arg(++connections);
    bool ok = QDir().mkpath(QFileInfo(path).path());
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(path);
        ok = ok && db.open();
        QSqlQuery query(db);
        for (const char *table : kLutrisTables)
            ok = ok && query.exec(QString::fromLatin1(table));
        // Lutris commits each game on its own; one commit for all writes
        // the same tables and rows, only faster.
        ok = ok && db.transaction();
        for (const LutrisGameRow &row : rows) {
            ok = ok && query.prepare(QStringLiteral(
                           "insert into games(name, runner, slug, platform, directory, installed, "
                           "installer_slug, parent_slug, year, configpath, service, service_id, id, "
                           "discord_id, installed_at) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
            const QVariant none;
            const QVariantList values{row.name, row.runner, row.slug,
                                      row.runner == QLatin1String("wine") ? QStringLiteral("Windows")
                                                                          : QStringLiteral("Linux"),
                                      QString(row.directory).replace(u'@', home), row.installed,
                                      row.installerSlug, none, 2008, row.configpath,
                                      row.service.isEmpty() ? none : QVariant(row.service),
                                      row.serviceId.isEmpty() ? none : QVariant(row.serviceId), none, none,
                                      1700000000};
            for (const QVariant &value : values)
                query.addBindValue(value);
            ok = ok && query.exec();
        }
        ok = ok && db.commit();
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return ok;
}
