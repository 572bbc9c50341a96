#include "runners/SteamShortcuts.h"

#include "runners/BinaryKeyValues.h"
#include "runners/GamePath.h"
#include "runners/KeyValues.h"
#include "runners/SteamCompatTools.h"
#include "runners/SteamFiles.h"

#include <QDir>
#include <QFileInfo>

#include <array>

namespace Steam {

namespace {

// zlib's CRC-32, by which Steam derives a non-Steam game's id from its
// program and name when the file holds none.
quint32 crc32(const QByteArray &data)
{
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> t{};
        for (quint32 i = 0; i < 256; ++i) {
            quint32 c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : data)
        crc = table[(crc ^ quint8(byte)) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

QString unquoted(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.size() >= 2 && trimmed.startsWith(u'"') && trimmed.endsWith(u'"'))
        return trimmed.mid(1, trimmed.size() - 2);
    return trimmed;
}

// The 32-bit id of a non-Steam game: what the file holds (written as a
// signed number), else what Steam derives from the program as written and
// the name (protontricks: src/protontricks/steam.py,
// get_custom_windows_shortcuts and get_appid_from_shortcut).
quint32 shortcutId(const KeyValues::Pair &shortcut)
{
    const KeyValues::Pair stored = shortcut.child(u"appid");
    if (stored && !stored.isBlock()) {
        bool ok = false;
        const qlonglong value = stored.value().toLongLong(&ok);
        if (ok)
            return quint32(value & 0xFFFFFFFF);
    }
    return crc32(shortcut.text(u"exe").toUtf8() + shortcut.text(u"AppName").toUtf8()) | 0x80000000u;
}

} // namespace

// The non-Steam game, added to one of the installations, whose program is
// `place`: each user's userdata/<id>/config/shortcuts.vdf, binary
// KeyValues, lists them under "shortcuts".
std::optional<Game> findShortcut(const GamePath::Place &place, const QString &program,
                                 const QList<Installation> &all, const QList<Libraries> &libraries,
                                 const QString &home)
{
    std::optional<Game> unreadable;
    const QString fileName = QFileInfo(place.clean).fileName();
    for (qsizetype i = 0; i < all.size(); ++i) {
        const Installation &steam = all.at(i);
        const QDir userdata(steam.root + QLatin1String("/userdata"));
        QStringList users = userdata.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        if (users.size() > UsersLooked)
            users = users.mid(0, UsersLooked);
        for (const QString &user : std::as_const(users)) {
            if (!isDigits(user))
                continue;
            const QString file = userdata.filePath(user + QLatin1String("/config/shortcuts.vdf"));
            const Read read = readSteamFile(file, ShortcutsLimit);
            if (read.unreadable && !unreadable)
                unreadable = unreadableGame(steam, steam.root, QFileInfo(program).path(), *read.unreadable);
            if (!read.data)
                continue;
            const auto vdf = BinaryKeyValues::parse(
                *read.data, {{QStringLiteral("shortcuts")},
                             {},
                             {QStringLiteral("appid"), QStringLiteral("AppName"), QStringLiteral("exe"),
                              QStringLiteral("StartDir")}});
            const KeyValues::Pair list = vdf ? vdf->child(u"shortcuts") : KeyValues::Pair();
            for (KeyValues::Pair shortcut = list.firstChild(); shortcut; shortcut = shortcut.nextSibling()) {
                // Steam writes the program in quotes. Only a program of the
                // game's file name is looked up on disk, so that a list of
                // many thousands costs no more than reading it.
                const QString exe = QDir::cleanPath(unquoted(shortcut.text(u"exe")));
                if (!shortcut.isBlock() || !QDir::isAbsolutePath(exe)
                    || (exe != place.clean && exe != place.canonical
                        && !(QFileInfo(exe).fileName() == fileName && place.sameAs(exe))))
                    continue;
                const quint32 id = shortcutId(shortcut);
                const QList<Library> &libs = libraries.at(i).list;
                Game g;
                g.steam = steam;
                g.appId = QString::number(id);
                g.gameId = QString::number((quint64(id) << 32) | 0x02000000u);
                g.name = shortcut.text(u"AppName");
                if (g.name.isEmpty())
                    g.name = QFileInfo(exe).completeBaseName();
                const QString start = unquoted(shortcut.text(u"StartDir"));
                g.installDir = QDir::isAbsolutePath(start) ? QDir::cleanPath(start) : QFileInfo(exe).path();
                g.compatData = compatDataFor(g.appId, libs.constFirst(), libs);
                g.library = QFileInfo(g.compatData).path();
                for (const Library &lib : libs) {
                    if (GamePath::within(g.compatData, lib.steamapps))
                        g.library = lib.folder;
                }
                settleProton(g, libs, home, program, true);
                return g;
            }
        }
    }
    // An unreadable list may hold the game: a Windows program must not be
    // planned outside its prefix on a guess.
    if (unreadable && isWindowsGame(program, false))
        return unreadable;
    return std::nullopt;
}

} // namespace Steam
