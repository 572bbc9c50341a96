// Lutris' database, pga.db, damaged at random: the fuzzer's bytes are the
// database (the seeds are databases as Lutris makes them), with pages
// copied over others and a journal or write-ahead log left beside it as
// the first bytes say. Finding the game it lists must never crash or
// hang, and must leave the database exactly as it was: the same bytes,
// the same modification time, no file added beside it.
#include "runners/Lutris.h"

#include "FuzzFolder.h"
#include "FuzzInput.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>

#include <cstdint>
#include <cstdlib>

namespace {

// The configuration the database names, as Lutris' installer writes it.
const char *const Config =
    "game:\n"
    "  exe: drive_c/GOG Games/The Witcher/System/witcher.exe\n"
    "  prefix: ~/Games/the-witcher\n"
    "game_slug: the-witcher-enhanced-edition\n"
    "name: 'The Witcher: Enhanced Edition'\n"
    "script:\n"
    "  game:\n"
    "    exe: drive_c/GOG Games/The Witcher/System/witcher.exe\n"
    "    prefix: $GAMEDIR\n"
    "slug: the-witcher-enhanced-edition-gog\n"
    "system: {}\n"
    "wine:\n"
    "  version: lutris-7.2-x86_64\n";

const QByteArray JournalMagic("\xd9\xd5\x05\xf9\x20\xa1\x63\xd7", 8);

struct Seen {
    QMap<QString, QByteArray> bytes;
    QMap<QString, qint64> modified;
    bool operator==(const Seen &) const = default;
};

Seen seen(const QString &folder)
{
    Seen out;
    for (const QFileInfo &info : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
        QFile file(info.filePath());
        out.bytes[info.fileName()] = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("?");
        out.modified[info.fileName()] = info.lastModified().toMSecsSinceEpoch();
    }
    return out;
}

bool write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        return false;
    // A time well past, so that any write by the reader would show.
    return file.setFileTime(QDateTime::fromSecsSinceEpoch(1600000000), QFileDevice::FileModificationTime);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput in(data, size);
    static const QString home = [] {
        const QString path = fuzzFolder().path() + QLatin1String("/home");
        QDir().mkpath(path + QLatin1String("/.config/lutris/games"));
        QDir().mkpath(path + QLatin1String("/.local/share/lutris/runners/wine/lutris-7.2-x86_64/bin"));
        QDir().mkpath(path + QLatin1String("/Games/the-witcher/drive_c"));
        QFile config(path + QLatin1String("/.config/lutris/games/the-witcher-enhanced-edition-gog-1700000001.yml"));
        if (!config.open(QIODevice::WriteOnly) || config.write(Config) <= 0)
            abort();
        return path;
    }();
    const QString folder = home + QLatin1String("/.local/share/lutris");
    const QString db = folder + QLatin1String("/pga.db");

    const unsigned copies = in.below(4);
    const uint8_t extras = in.byte();
    QList<QPair<unsigned, unsigned>> pages;
    for (unsigned i = 0; i < copies; ++i) {
        const unsigned from = in.byte();
        pages.append({from, in.byte()});
    }
    QByteArray bytes = in.rest();
    // Wrong pages: one page's bytes where another's belong (SQLite's
    // smallest page is 512 bytes).
    const qsizetype pageCount = bytes.size() / 512;
    for (const auto &[from, to] : pages) {
        if (pageCount > 1)
            bytes.replace(qsizetype(to % pageCount) * 512, 512, bytes.mid(qsizetype(from % pageCount) * 512, 512));
    }
    for (const char *extra : {"/pga.db-journal", "/pga.db-wal", "/pga.db-shm"})
        QFile::remove(folder + QLatin1String(extra));
    if (!write(db, bytes))
        abort();
    // Seldom: a database being written is read again after a pause.
    if (extras == 1 && !write(db + QLatin1String("-journal"), JournalMagic + bytes.left(512)))
        abort();
    if (extras == 2 && !write(db + QLatin1String("-wal"), bytes.right(1024)))
        abort();

    const Seen before = seen(folder);
    const QString path = home + QLatin1String("/Games/the-witcher/drive_c/GOG Games/The Witcher/System/witcher.exe");
    if (const auto game = Lutris::findGame(path, home)) {
        if (!QDir::isAbsolutePath(game->configFile) || (!game->exe.isEmpty() && !QDir::isAbsolutePath(game->exe))
            || (game->wine && !QDir::isAbsolutePath(game->prefix)))
            abort();
        Lutris::launchCommand(*game);
    }
    if (!(seen(folder) == before))
        abort();
    return 0;
}
