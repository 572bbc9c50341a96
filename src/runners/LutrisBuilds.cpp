#include "runners/LutrisBuilds.h"

#include "platform/Process.h"
#include "runners/GamePath.h"
#include "runners/KeyValues.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace Lutris {

namespace {

using GamePath::absolute;
using GamePath::expandHome;
using GamePath::isFile;
using GamePath::isFolder;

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

} // namespace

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

} // namespace Lutris
