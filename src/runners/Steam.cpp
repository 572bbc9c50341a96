/*
 * Finds the Steam clients under a home folder and maps a game's path or app id to a Game.
 * installations probes the native, Flatpak and Snap folders, resolves links and drops duplicates.
 * findGame and findApp walk each installation's libraries, read the appmanifest of the matching
 * install folder and pass it to makeGame, which has settleProton fill in the prefix and the Proton
 * build. A Steam file that exists but cannot be read gives a Game whose unreadable is set, instead
 * of a guess. command gives the argument list that starts a given client, by how it is packaged.
 */
#include "runners/Steam.h"

#include "platform/Process.h"
#include "runners/GamePath.h"
#include "runners/SteamCompatTools.h"
#include "runners/SteamFiles.h"
#include "runners/SteamLibraries.h"
#include "runners/SteamShortcuts.h"

#include <QDir>
#include <QFileInfo>

namespace Steam {

namespace {

// Used both in the sandbox's folder paths and as the app name given to "flatpak run".
const QLatin1String FlatpakId("com.valvesoftware.Steam");

// The game's prefix may lie in another library of the same installation, so the whole list `libs`
// is passed along with the one that holds the manifest.
Game makeGame(const Installation &steam, const QList<Library> &libs, const Library &library,
              const Manifest &m, const QString &folder, const QString &program, const QString &home)
{
    Game g;
    g.steam = steam;
    g.library = library.folder;
    g.appId = m.appId;
    g.name = m.name.isEmpty() ? folder : m.name;
    g.installDir = library.steamapps + QLatin1String("/common/") + folder;
    g.compatData = compatDataFor(m.appId, library, libs);
    settleProton(g, libs, home, program, false);
    return g;
}

} // namespace

QList<Installation> installations(const QString &home)
{
    QList<Installation> out;
    // Every path below is built by joining onto `home`, so a relative one finds nothing.
    if (!QDir::isAbsolutePath(home))
        return out;
    const QString flatpak = home + QLatin1String("/.var/app/") + FlatpakId + QLatin1String("/.local/share/Steam");
    // The Snap keeps its home in ~/snap/steam/common, or under ~/.snap/data
    // with snapd's hidden-folder option (protontricks:
    // src/protontricks/steam.py, SNAP_STEAM_DIRS).
    const QString snaps[] = {home + QLatin1String("/snap/steam/common/.local/share/Steam"),
                             home + QLatin1String("/.snap/data/steam/common/.local/share/Steam")};
    // This order is the order of the result, and it decides which candidate is kept when several
    // resolve to the same root: the first one wins.
    const std::pair<QString, Package> candidates[] = {
        {home + QLatin1String("/.local/share/Steam"), Package::Native},
        {home + QLatin1String("/.steam/steam"), Package::Native},
        {home + QLatin1String("/.steam/root"), Package::Native},
        {flatpak, Package::Flatpak},
        {snaps[0], Package::Snap},
        {snaps[1], Package::Snap},
    };
    // An empty resolved sandbox home is skipped at the checks below, so a sandbox that cannot be
    // resolved never reclassifies a root.
    const QString flatpakHome = canonical(home + QLatin1String("/.var/app/") + FlatpakId);
    const QString snapHomes[] = {canonical(home + QLatin1String("/snap/steam")),
                                 canonical(home + QLatin1String("/.snap/data/steam"))};
    for (const auto &[candidate, kind] : candidates) {
        const QString root = canonical(candidate);
        if (root.isEmpty() || steamappsOf(root).isEmpty())
            continue;
        // For example, ~/.steam/steam often resolves to the same root as ~/.local/share/Steam,
        // which was added first, so it is skipped.
        bool seen = false;
        for (const Installation &i : std::as_const(out))
            seen = seen || i.root == root;
        if (seen)
            continue;
        // A link may lead from ~/.steam into a sandbox's folder: where the
        // folder lies says which Steam it is.
        Package package = kind;
        if (!flatpakHome.isEmpty() && GamePath::within(root, flatpakHome))
            package = Package::Flatpak;
        for (const QString &snapHome : snapHomes)
            if (!snapHome.isEmpty() && GamePath::within(root, snapHome))
                package = Package::Snap;
        out.append({root, package});
    }
    return out;
}

std::optional<Game> findGame(const QString &path, const QString &home)
{
    if (!QDir::isAbsolutePath(path))
        return std::nullopt;
    // Both the cleaned and the resolved spelling are tried, so a path through a link still matches
    // a library prefix that is spelled the other way.
    QStringList forms{QDir::cleanPath(path)};
    const QString resolved = canonical(path);
    if (!resolved.isEmpty() && resolved != forms.first())
        forms.append(resolved);

    const QList<Installation> all = installations(home);
    QList<Libraries> libraries;
    struct Hit {
        qsizetype steam;
        Library library;
        Manifest manifest;
        QString folder;
    };
    std::optional<Hit> hit;
    std::optional<Game> unreadable;
    // Stops early only once the hit lies in its own installation's library, which nothing later
    // can beat. `libraries` stays index-aligned with `all` for the installations visited.
    for (qsizetype i = 0; i < all.size() && !(hit && hit->library.folder == all.at(hit->steam).root); ++i) {
        const Installation &steam = all.at(i);
        libraries.append(librariesOf(steam, home));
        for (const Library &library : std::as_const(libraries.last().list)) {
            const QString common = library.steamapps + QLatin1String("/common/");
            for (const QString &form : std::as_const(forms)) {
                if (!form.startsWith(common))
                    continue;
                // Example: "/L/steamapps/common/Portal 2/bin/x.exe" under "/L/steamapps/common/"
                // gives "Portal 2". The path of the common folder itself gives an empty folder.
                const QString folder = form.mid(common.size()).section(QLatin1Char('/'), 0, 0);
                if (folder.isEmpty())
                    continue;
                const ManifestSearch search = manifestFor(library, folder);
                if (search.manifest) {
                    // The library's own Steam before one that only lists it.
                    if (!hit || (library.folder == steam.root && hit->library.folder != all.at(hit->steam).root))
                        hit = Hit{i, library, *search.manifest, folder};
                } else if (search.unreadable && !unreadable) {
                    // Only the first unreadable manifest is kept, and it is returned only when no
                    // manifest matched in any library.
                    unreadable = unreadableGame(steam, library.folder, common + folder, *search.unreadable);
                }
            }
        }
    }
    if (hit) {
        // Every library list is wanted for the prefix search.
        for (qsizetype i = libraries.size(); i < all.size(); ++i)
            libraries.append(librariesOf(all.at(i), home));
        return makeGame(all.at(hit->steam), libraries.at(hit->steam).list, hit->library, hit->manifest,
                        hit->folder, forms.first(), home);
    }
    if (unreadable)
        return unreadable;
    // In a library that a list which cannot be read may name.
    const QString gameFolder = libraryGameFolder(forms.first());
    // No hit means the search loop ran over every installation, so `libraries.at(i)` exists for
    // each `i` here.
    for (qsizetype i = 0; i < all.size() && !gameFolder.isEmpty(); ++i) {
        if (const auto &list = libraries.at(i).unreadable)
            return unreadableGame(all.at(i), QString(), gameFolder, *list);
    }
    // Not inside any Steam library, so it may be a non-Steam program added to Steam.
    return findShortcut(GamePath::Place(forms.first()), forms.first(), all, libraries, home);
}

std::optional<Game> findApp(const QString &appId, const QString &home, const QString &program)
{
    // Digits only keeps the manifest file name built below from holding separators or other path
    // parts.
    if (!isDigits(appId) || appId.size() > 10)
        return std::nullopt;
    for (const Installation &steam : installations(home)) {
        const Libraries libs = librariesOf(steam, home);
        for (const Library &library : libs.list) {
            const QString file = library.steamapps + QLatin1String("/appmanifest_") + appId + QLatin1String(".acf");
            const ManifestSearch found = readManifest(file, appId);
            // An unreadable manifest ends the search at once, because it may be this very app's.
            if (found.unreadable)
                return unreadableGame(steam, library.folder, QString(), *found.unreadable);
            if (found.manifest)
                return makeGame(steam, libs.list, library, *found.manifest, found.manifest->installDir,
                                program, home);
        }
    }
    return std::nullopt;
}

QStringList libraries(const Installation &steam, const QString &home)
{
    QStringList out;
    // The installation's unreadable library list, if any, is dropped here; only the steamapps
    // folders are returned.
    for (const Library &library : librariesOf(steam, home).list)
        out << library.steamapps;
    return out;
}

QStringList command(const Installation &steam)
{
    switch (steam.package) {
    case Package::Flatpak: {
        const QString flatpak = Process::findExecutable(QStringLiteral("flatpak"));
        // An empty list is the caller's sign that this client cannot be started from here.
        if (flatpak.isEmpty())
            return {};
        return {flatpak, QStringLiteral("run"), QString(FlatpakId)};
    }
    case Package::Snap: {
        // The snap's app "steam", as its desktop file and /snap/bin/steam
        // (a link to snap itself) start it.
        const QString snap = Process::findExecutable(QStringLiteral("snap"));
        if (!snap.isEmpty())
            return {snap, QStringLiteral("run"), QStringLiteral("steam")};
        // When no snap program is found, the wrapper is used only if it is executable.
        const QFileInfo wrapper(QStringLiteral("/snap/bin/steam"));
        return wrapper.isExecutable() ? QStringList{wrapper.absoluteFilePath()} : QStringList();
    }
    case Package::Native:
        break;
    }
    // A native client, or any package that falls through, is started by the "steam" program found
    // on the PATH.
    const QString program = Process::findExecutable(QStringLiteral("steam"));
    return program.isEmpty() ? QStringList() : QStringList{program};
}

} // namespace Steam
