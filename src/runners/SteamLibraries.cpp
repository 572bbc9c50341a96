#include "runners/SteamLibraries.h"

#include "runners/GamePath.h"
#include "runners/KeyValues.h"
#include "runners/SteamFiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <algorithm>
#include <functional>

namespace Steam {

namespace {

using GamePath::isFolder;

// The entries of `folder` named `name` without regard to case, sorted
// backwards, so that "steamapps" comes before "SteamApps" as protontricks
// orders them (protontricks: src/protontricks/steam.py,
// _get_steamapps_subdirs); folders only.
QStringList caselessFolders(const QString &folder, const QString &name)
{
    QStringList out;
    QDirIterator it(folder, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (int n = 0; n < EntriesLooked && it.hasNext(); ++n) {
        it.next();
        if (it.fileName().compare(name, Qt::CaseInsensitive) == 0)
            out.append(it.filePath());
    }
    std::sort(out.begin(), out.end(), std::greater<QString>());
    return out;
}

QString caselessWalk(const QString &at, const QStringList &parts, int index, int *budget)
{
    if (index == parts.size())
        return steamappsOf(at).isEmpty() ? QString() : at;
    if (--*budget < 0)
        return {};
    const QString joined = at.endsWith(u'/') ? QString(at + parts.at(index)) : QString(at + u'/' + parts.at(index));
    QStringList candidates;
    if (isFolder(joined))
        candidates.append(joined);
    else
        candidates = caselessFolders(at, parts.at(index));
    for (const QString &next : std::as_const(candidates)) {
        const QString found = caselessWalk(next, parts, index + 1, budget);
        if (!found.isEmpty())
            return found;
    }
    return {};
}

// A library folder as libraryfolders.vdf names it, as it is on disk: links
// resolved and, where the folder is not there as written, found in another
// case, as Steam matches it (a library listed as /mnt/Games found at
// /mnt/games; protontricks: src/protontricks/steam.py,
// resolve_library_folder). Empty: no such library.
QString libraryFolder(const QString &path)
{
    const QString resolved = canonical(path);
    if (!resolved.isEmpty())
        return resolved;
    const QStringList parts = QDir::cleanPath(path).split(u'/', Qt::SkipEmptyParts);
    int budget = FoldersLooked;
    return canonical(caselessWalk(QStringLiteral("/"), parts, 0, &budget));
}

std::optional<Manifest> parseManifest(const QByteArray &data, const QString &appId)
{
    const auto acf = KeyValues::parse(
        data, {{QStringLiteral("AppState")},
               {QStringLiteral("name"), QStringLiteral("installdir"), QStringLiteral("StateFlags"),
                QStringLiteral("UserConfig")},
               {QStringLiteral("name")}});
    const KeyValues::Pair state = acf ? acf->child(u"AppState") : KeyValues::Pair();
    if (!state.isBlock())
        return std::nullopt;
    // StateFlags bit 1 is Steam's "uninstalled": the files may still be
    // there, the game is not (the flags: lutris docs/steam.rst;
    // protontricks passes such manifests over: src/protontricks/steam.py,
    // SteamApp.from_appmanifest). A missing or unreadable number is no
    // verdict, as there.
    bool numeric = false;
    const qlonglong flags = state.text(u"StateFlags").toLongLong(&numeric);
    if (numeric && (flags & 1))
        return std::nullopt;
    QString name = state.text(u"name");
    if (name.isEmpty()) // older installations keep it in UserConfig
        name = state.find({u"UserConfig", u"name"}).value();
    Manifest m{appId, name, state.text(u"installdir")};
    if (m.installDir.isEmpty() || m.installDir.contains(QLatin1Char('/'))
        || m.installDir == QLatin1String(".") || m.installDir == QLatin1String(".."))
        return std::nullopt;
    return m;
}

// most manifests of a large library are then passed over unparsed. A
// backslash may hide the name behind an escape, so those are always read.
bool mayName(const QByteArray &data, const QByteArray &folder)
{
    return folder.isEmpty() || data.contains('\\') || data.toLower().contains(folder);
}

// The manifest in `library` whose installdir is `folder`: the same spelling

} // namespace

// The steamapps folder of a library; Steam takes it in any case
// ("SteamApps" from libraries made on Windows). Empty: none.
QString steamappsOf(const QString &library)
{
    if (library.isEmpty())
        return {};
    const QString plain = library + QLatin1String("/steamapps");
    if (isFolder(plain))
        return plain;
    const QStringList found = caselessFolders(library, QStringLiteral("steamapps"));
    return found.isEmpty() ? QString() : found.constFirst();
}

// `parts` from `at` on, each folder found as written or else in another

// The library folders of an installation, each once.
Libraries librariesOf(const Installation &steam, const QString &home)
{
    Libraries out;
    const QString ownSteamapps = steamappsOf(steam.root);
    out.list.append({steam.root, ownSteamapps});
    const Read read = readSteamFile(ownSteamapps + QLatin1String("/libraryfolders.vdf"), LibraryListLimit);
    out.unreadable = read.unreadable;
    if (!read.data)
        return out;
    // Old clients wrote "1" "/path"; newer ones a block with "path".
    const auto vdf = KeyValues::parse(*read.data, {{QStringLiteral("libraryfolders")}, {}, {QStringLiteral("path")}});
    const KeyValues::Pair list = vdf ? vdf->child(u"libraryfolders") : KeyValues::Pair();
    const QString sandboxed = home + QLatin1String("/.local/share/Steam");
    int looked = 0;
    for (KeyValues::Pair entry = list.firstChild(); entry; entry = entry.nextSibling()) {
        if (!isDigits(entry.key()))
            continue; // "contentstatsid" and the like
        if (++looked > LibrariesLooked)
            break;
        QString path = entry.isBlock() ? entry.text(u"path") : entry.value();
        if (!QDir::isAbsolutePath(path))
            continue;
        // Inside its sandbox the Flatpak's own folder is ~/.local/share/
        // Steam, and its list names it so (protontricks: src/protontricks/
        // steam.py, resolve_library_folder).
        if (steam.package == Package::Flatpak && QDir::cleanPath(path) == sandboxed)
            path = steam.root;
        const QString folder = libraryFolder(path);
        if (folder.isEmpty())
            continue;
        bool seen = false;
        for (const Library &l : std::as_const(out.list))
            seen = seen || l.folder == folder;
        const QString steamapps = steamappsOf(folder);
        if (!seen && !steamapps.isEmpty())
            out.list.append({folder, steamapps});
    }
    return out;
}

ManifestSearch readManifest(const QString &file, const QString &appId)
{
    const Read read = readSteamFile(file, ManifestLimit);
    if (!read.data)
        return {std::nullopt, read.unreadable};
    return {parseManifest(*read.data, appId), std::nullopt};
}


// first, then one that differs only in case (the library was copied from a
// case-insensitive file system, or the manifest written by hand). A
// manifest that cannot be read is reported when no other names the folder.
ManifestSearch manifestFor(const Library &library, const QString &folder)
{
    const QDir steamapps(library.steamapps);
    const QStringList files = steamapps.entryList({QStringLiteral("appmanifest_*.acf")},
                                                  QDir::Files, QDir::Name);
    // Non-ASCII letters differ in case in ways a byte search cannot see.
    const QByteArray utf8 = folder.toUtf8();
    bool ascii = true;
    for (const char c : utf8)
        ascii = ascii && uchar(c) < 0x80;
    const QByteArray wanted = ascii ? utf8.toLower() : QByteArray();
    std::optional<Manifest> caseless;
    std::optional<Unreadable> unreadable;
    for (const QString &file : files) {
        const QString appId = file.mid(12, file.size() - 12 - 4);
        if (!isDigits(appId))
            continue;
        const Read read = readSteamFile(steamapps.filePath(file), ManifestLimit);
        if (read.unreadable && !unreadable)
            unreadable = read.unreadable;
        if (!read.data || !mayName(*read.data, wanted))
            continue;
        auto m = parseManifest(*read.data, appId);
        if (!m)
            continue;
        if (m->installDir == folder)
            return {m, std::nullopt};
        if (!caseless && m->installDir.compare(folder, Qt::CaseInsensitive) == 0)
            caseless = std::move(m);
    }
    if (caseless)
        return {caseless, std::nullopt};
    return {std::nullopt, unreadable};
}

// The compatdata folder `appId` has in one of `libs`, `first`'s before the
// others (a prefix made before the game moved stays where it was); none:
// where Steam will make it, in `first`.
QString compatDataFor(const QString &appId, const Library &first, const QList<Library> &libs)
{
    const QString tail = QLatin1String("/compatdata/") + appId;
    if (isFolder(first.steamapps + tail))
        return first.steamapps + tail;
    for (const Library &other : libs) {
        if (isFolder(other.steamapps + tail))
            return other.steamapps + tail;
    }
    return first.steamapps + tail;
}


// The game folder of a path shaped like one inside a Steam library
// (<library>/steamapps/common/<folder>/...); empty: it is not.
QString libraryGameFolder(const QString &path)
{
    const QLatin1String common("/steamapps/common/");
    const qsizetype at = path.indexOf(common, 0, Qt::CaseInsensitive);
    if (at < 0)
        return {};
    const qsizetype from = at + common.size();
    if (from >= path.size() || path.at(from) == u'/')
        return {};
    const qsizetype slash = path.indexOf(u'/', from);
    return slash < 0 ? path : path.left(slash);
}

// A game whose deciding file cannot be read: only where it lies is known.
Game unreadableGame(const Installation &steam, const QString &library, const QString &installDir,
                    const Unreadable &unreadable)
{
    Game g;
    g.steam = steam;
    g.library = library;
    g.installDir = installDir;
    g.name = QFileInfo(installDir).fileName();
    g.unreadable = unreadable;
    return g;
}

} // namespace Steam
