#include "runners/LutrisDatabase.h"

#include "platform/DiskFile.h"
#include "runners/GamePath.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QUrl>

#include <atomic>
#include <cerrno>

namespace Lutris {

namespace {

// Lutris' database holds its game list and the stores' catalogues: a few
// MB. SQLite reads only the pages asked for, but a damaged file may hold
// one huge value.
constexpr qint64 MaxDatabaseSize = qint64(64) << 20;
// The longest path a row of the database may give.
constexpr qsizetype MaxFieldSize = 4096;

using GamePath::isFile;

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

} // namespace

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

} // namespace Lutris
