#include "runners/Steam.h"

#include "platform/DiskFile.h"
#include "platform/Process.h"
#include "runners/BinaryKeyValues.h"
#include "runners/GamePath.h"
#include "runners/KeyValues.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <cerrno>
#include <functional>

namespace Steam {

namespace {

const QLatin1String FlatpakId("com.valvesoftware.Steam");

// The largest of each file that is read. Real ones are far smaller: an
// appmanifest or libraryfolders.vdf a few KB, a compatibilitytool.vdf or a
// prefix's records less, a large config.vdf a few MB, the shortcuts.vdf of
// thousands of games a few MB, Proton's script some 100 KB. Past its limit
// a file is "not found here"; what is kept of one that is read costs at
// most some seven times its size, and mostly a small part of it.
constexpr qint64 LibraryListLimit = qint64(1) << 20;
constexpr qint64 ManifestLimit = qint64(1) << 20;
constexpr qint64 ConfigLimit = qint64(8) << 20;
constexpr qint64 ToolManifestLimit = qint64(256) << 10;
constexpr qint64 ShortcutsLimit = qint64(8) << 20;
constexpr qint64 PrefixRecordLimit = qint64(64) << 10;
constexpr qint64 ProtonScriptLimit = qint64(4) << 20;

// How far a folder is looked through for a name in another case, and how
// many folders a path in another case may lead through: enough for any
// real library path, and a bound against a hostile tree.
constexpr int EntriesLooked = 4096;
constexpr int FoldersLooked = 256;
constexpr int UsersLooked = 256;
constexpr int LibrariesLooked = 256;

std::optional<QStringList> g_systemToolFolders;

QString canonical(const QString &path)
{
    return path.isEmpty() ? QString() : QFileInfo(path).canonicalFilePath();
}

bool isFolder(const QString &path)
{
    return !path.isEmpty() && QFileInfo(path).isDir();
}

bool isFile(const QString &path)
{
    return !path.isEmpty() && QFileInfo(path).isFile();
}

bool isDigits(QStringView text)
{
    if (text.isEmpty())
        return false;
    for (QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

// A file read, absent (missing, oversized, damaged, not a file: "not found
// here"), or there and closed to us.
struct Read {
    std::optional<QByteArray> data;
    std::optional<Unreadable> unreadable;
};

Read readSteamFile(const QString &path, qint64 limit)
{
    const Result<QByteArray> read = DiskFile::readFile(path, nullptr, limit);
    if (read.ok())
        return {read.value(), std::nullopt};
    switch (read.code()) {
    case ENOENT:
    case ENOTDIR:
    case ELOOP:
    case ENAMETOOLONG:
    case EISDIR:
    case EINVAL:
    case EFBIG:
        return {};
    default:
        return {std::nullopt, Unreadable{path, read.failure().reason}};
    }
}

// A folder Steam made that is there but that this user may not look into.
std::optional<Unreadable> closedFolder(const QString &path)
{
    const QFileInfo info(path);
    if (info.isDir() && !(info.isReadable() && info.isExecutable()))
        return Unreadable{path, errorText(EACCES)};
    return std::nullopt;
}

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
// case: the first spelling that ends in a library (one with steamapps).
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

struct Library {
    QString folder;    // absolute, links resolved
    QString steamapps; // its steamapps folder, as spelled on disk
};

struct Libraries {
    QList<Library> list; // the installation's own first
    std::optional<Unreadable> unreadable; // libraryfolders.vdf
};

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

struct Manifest {
    QString appId;
    QString name;
    QString installDir;
};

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

struct ManifestSearch {
    std::optional<Manifest> manifest;
    std::optional<Unreadable> unreadable;
};

ManifestSearch readManifest(const QString &file, const QString &appId)
{
    const Read read = readSteamFile(file, ManifestLimit);
    if (!read.data)
        return {std::nullopt, read.unreadable};
    return {parseManifest(*read.data, appId), std::nullopt};
}

// Whether `data` may name `folder` (as UTF-8, ASCII letters lowered):
// most manifests of a large library are then passed over unparsed. A
// backslash may hide the name behind an escape, so those are always read.
bool mayName(const QByteArray &data, const QByteArray &folder)
{
    return folder.isEmpty() || data.contains('\\') || data.toLower().contains(folder);
}

// The manifest in `library` whose installdir is `folder`: the same spelling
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

// Valve's own Proton builds, as config.vdf names them, the app each is
// installed as, and the folder Steam gives it. Steam itself maps the names
// through the compat_tools section of appcache/appinfo.vdf (a binary cache);
// the table holds what that section says for the released builds.
struct OfficialTool {
    const char *name;
    const char *appId;
    const char *folder;
};

const OfficialTool officialTools[] = {
    {"proton_experimental", "1493710", "Proton - Experimental"},
    {"proton_hotfix", "2180100", "Proton Hotfix"},
    {"proton_10", "3658110", "Proton 10.0"},
    {"proton_9", "2805730", "Proton 9.0"},
    {"proton_8", "2348590", "Proton 8.0"},
    {"proton_7", "1887720", "Proton 7.0"},
    {"proton_63", "1580130", "Proton 6.3"},
    {"proton_513", "1420170", "Proton 5.13"},
    {"proton_5", "1245040", "Proton 5.0"},
    {"proton_411", "1113280", "Proton 4.11"},
    {"proton_42", "1054830", "Proton 4.2"},
    {"proton_316", "961940", "Proton 3.16"},
    {"proton_37", "930400", "Proton 3.7"},
};

// A build folder counts once it holds the script Steam runs.
bool isBuild(const QString &folder)
{
    return isFile(folder + QLatin1String("/proton"));
}

struct CustomTool {
    QString name;    // internal, as config.vdf names it
    QString display; // as Steam shows it
    QString folder;  // absolute, clean (links not resolved yet)
};

struct CustomTools {
    QList<CustomTool> list; // a later one wins a name over an earlier
    QList<Unreadable> unreadable;
};

// The folders Steam registers compatibility tools from, in its order; a
// tool of the same name in a later folder replaces the earlier one, so the
// Steam folder's own always wins (Valve's word on steam-for-linux issue
// 6310; protontricks: src/protontricks/steam.py, get_compat_tool_dirs). A
// Flatpak or Snap Steam sees only its own folder: the system's paths and
// ~/.steam are others inside its sandbox.
QStringList toolFolders(const Installation &steam, const QString &home)
{
    QStringList out;
    if (steam.package == Package::Native) {
        out = g_systemToolFolders.value_or(QStringList{QStringLiteral("/usr/share/steam/compatibilitytools.d"),
                                                       QStringLiteral("/usr/local/share/steam/compatibilitytools.d")});
        const QString extra = qEnvironmentVariable("STEAM_EXTRA_COMPAT_TOOLS_PATHS");
        for (const QString &folder : extra.split(u':', Qt::SkipEmptyParts))
            if (QDir::isAbsolutePath(folder))
                out.append(QDir::cleanPath(folder));
        out.append(home + QLatin1String("/.steam/root/compatibilitytools.d"));
    }
    out.append(steam.root + QLatin1String("/compatibilitytools.d"));
    // ~/.steam/root is mostly the Steam folder itself: each folder once,
    // where it counts most.
    QStringList unique;
    for (auto folder = out.crbegin(); folder != out.crend(); ++folder) {
        const QString resolved = canonical(*folder);
        if (!resolved.isEmpty() && !unique.contains(resolved))
            unique.prepend(resolved);
    }
    return unique;
}

// The tool a compatibilitytool.vdf declares (Valve's template declares one;
// protontricks takes the first: src/protontricks/steam.py,
// get_custom_compat_tool_installations_in_dir). Its install_path is "."
// for a manifest in the tool's own folder, else the tool's folder relative
// to the manifest's (for one directly in compatibilitytools.d) or
// absolute.
void addTool(const QString &manifest, CustomTools &out)
{
    const Read read = readSteamFile(manifest, ToolManifestLimit);
    if (read.unreadable)
        out.unreadable.append(*read.unreadable);
    if (!read.data)
        return;
    const auto vdf = KeyValues::parse(*read.data, {{QStringLiteral("compatibilitytools")},
                                                   {QStringLiteral("compat_tools")},
                                                   {},
                                                   {QStringLiteral("install_path"), QStringLiteral("display_name")}});
    const KeyValues::Pair tool =
        vdf ? vdf->find({u"compatibilitytools", u"compat_tools"}).firstChild() : KeyValues::Pair();
    const QString name = tool.key();
    const QString install = tool.text(u"install_path");
    if (!tool.isBlock() || name.isEmpty() || install.isEmpty())
        return;
    const QString display = tool.text(u"display_name");
    out.list.append({name, display.isEmpty() ? name : display,
                     QDir::cleanPath(QFileInfo(manifest).absoluteDir().filePath(install))});
}

// Every tool this installation's Steam registers: a compatibilitytool.vdf
// in each tool's folder, and any *.vdf directly in a tools folder.
CustomTools customTools(const Installation &steam, const QString &home)
{
    CustomTools out;
    for (const QString &folder : toolFolders(steam, home)) {
        const QDir tools(folder);
        if (!tools.exists())
            continue;
        QStringList manifests;
        QDirIterator subs(folder, QDir::Dirs | QDir::NoDotAndDotDot);
        for (int n = 0; n < EntriesLooked && subs.hasNext(); ++n) {
            const QString manifest = subs.next() + QLatin1String("/compatibilitytool.vdf");
            if (QFileInfo::exists(manifest))
                manifests.append(manifest);
        }
        QDirIterator direct(folder, {QStringLiteral("*.vdf")}, QDir::Files);
        for (int n = 0; n < EntriesLooked && direct.hasNext(); ++n)
            manifests.append(direct.next());
        manifests.sort();
        for (const QString &manifest : std::as_const(manifests))
            addTool(manifest, out);
    }
    return out;
}

// The official build installed as app `appId` in one of `libs`.
Proton officialBuild(const OfficialTool &tool, const QList<Library> &libs)
{
    const QString appId = QString::fromLatin1(tool.appId);
    for (const Library &lib : libs) {
        const ManifestSearch found =
            readManifest(QString(lib.steamapps + QLatin1String("/appmanifest_") + appId + QLatin1String(".acf")), appId);
        if (!found.manifest)
            continue;
        const QString folder = canonical(lib.steamapps + QLatin1String("/common/") + found.manifest->installDir);
        if (isBuild(folder))
            return {folder, found.manifest->name.isEmpty() ? found.manifest->installDir : found.manifest->name};
    }
    // Without its manifest (a copied library, a damaged file) the folder
    // Steam would have made still tells it; a beta branch adds " (Beta)".
    const QString plain = QString::fromLatin1(tool.folder);
    for (const Library &lib : libs) {
        for (const QString &name : {plain, QString(plain + QLatin1String(" (Beta)"))}) {
            const QString folder = canonical(lib.steamapps + QLatin1String("/common/") + name);
            if (isBuild(folder))
                return {folder, name};
        }
    }
    return {QString(), plain};
}

struct Build {
    Proton proton;
    std::optional<Unreadable> unreadable;
};

// The build a tool name from config.vdf stands for; a tool that is not
// installed keeps its name with an empty folder.
Build toolBuild(const QString &name, const CustomTools &tools, const QList<Library> &libs)
{
    for (auto tool = tools.list.crbegin(); tool != tools.list.crend(); ++tool) {
        if (tool->name == name) {
            const QString folder = canonical(tool->folder);
            return {{isBuild(folder) ? folder : QString(), tool->display}, std::nullopt};
        }
    }
    for (const OfficialTool &tool : officialTools) {
        if (name == QLatin1String(tool.name))
            return {officialBuild(tool, libs), std::nullopt};
    }
    // It may be the one declared in the manifest that could not be read.
    if (!tools.unreadable.isEmpty())
        return {{QString(), name}, tools.unreadable.constFirst()};
    return {{QString(), name}, std::nullopt};
}

// How the user knows the build in `folder`.
QString buildName(const QString &folder, const CustomTools &tools, const QList<Library> &libs)
{
    for (auto tool = tools.list.crbegin(); tool != tools.list.crend(); ++tool) {
        if (tool->folder == folder || canonical(tool->folder) == folder)
            return tool->display;
    }
    for (const OfficialTool &tool : officialTools) {
        const Proton p = officialBuild(tool, libs);
        if (!p.folder.isEmpty() && p.folder == folder)
            return p.name;
    }
    return QFileInfo(folder).fileName();
}

// The build the prefix was last set up by: Proton writes config_info with
// its version on the first line and then paths into the build's files/
// (dist/ before Proton 9.0) folder, such as its fonts and libraries.
Build prefixBuild(const QString &compatData)
{
    const Read read = readSteamFile(compatData + QLatin1String("/config_info"), PrefixRecordLimit);
    if (!read.data)
        return {{}, read.unreadable};
    const QList<QByteArray> lines = read.data->split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QString line = QString::fromUtf8(lines.at(i)).trimmed();
        if (!line.startsWith(QLatin1Char('/')))
            continue;
        for (const QLatin1String mark : {QLatin1String("/files/"), QLatin1String("/dist/")}) {
            // The last mark first: the build's own folder may be named "files".
            for (qsizetype at = line.lastIndexOf(mark); at > 0; at = line.lastIndexOf(mark, at - 1)) {
                const QString folder = canonical(line.left(at));
                if (isBuild(folder))
                    return {{folder, QString()}, std::nullopt};
            }
        }
    }
    return {};
}

// The version the prefix records, for a build that is gone.
QString prefixVersion(const QString &compatData)
{
    for (const QLatin1String file : {QLatin1String("/version"), QLatin1String("/config_info")}) {
        const Read read = readSteamFile(compatData + file, PrefixRecordLimit);
        if (!read.data)
            continue;
        const QByteArray &data = *read.data;
        const QString first = QString::fromUtf8(data.left(data.indexOf('\n'))).trimmed();
        if (!first.isEmpty() && first.size() <= 200)
            return first;
    }
    return {};
}

// Valve's tools for native games (the Steam Linux Runtime containers) are
// chosen the same way as Proton but run no Windows program.
bool isLinuxRuntime(const QString &tool)
{
    return tool.startsWith(QLatin1String("steamlinuxruntime"), Qt::CaseInsensitive);
}

// Whether the game is a Windows program: its program says so when it is
// there, else a prefix that Proton set up for it.
bool isWindowsGame(const QString &program, bool ranUnderProton)
{
    if (isFile(program))
        return Process::isWindowsExecutable(program);
    return ranUnderProton;
}

struct Choice {
    bool usesProton = false;
    Proton proton;
    std::optional<Unreadable> unreadable;
};

// The build Steam will run the game with, as Steam chooses it: the tool
// chosen for the game in config.vdf's CompatToolMapping, else for a
// Windows game the one chosen for all other titles ("0"). A non-Steam game
// runs under a tool only when one is chosen for it. The prefix's records
// tell only what ran last, so they decide only when no choice names a
// build.
Choice chooseBuild(const Installation &steam, const QList<Library> &libs, const QString &home,
                   const QString &appId, const QString &compatData, const QString &program,
                   bool shortcut)
{
    Choice out;
    const bool ran = isFolder(compatData + QLatin1String("/pfx"))
                     || isFile(compatData + QLatin1String("/version"))
                     || isFile(compatData + QLatin1String("/config_info"));
    const bool windows = isWindowsGame(program, ran);

    const Read config = readSteamFile(steam.root + QLatin1String("/config/config.vdf"), ConfigLimit);
    if (config.unreadable && (windows || ran || shortcut)) {
        out.usesProton = true;
        out.unreadable = config.unreadable;
        return out;
    }
    QString tool;
    if (config.data) {
        const auto vdf = KeyValues::parse(
            *config.data, {{QStringLiteral("InstallConfigStore")}, {QStringLiteral("Software")},
                           {QStringLiteral("Valve")}, {QStringLiteral("Steam")},
                           {QStringLiteral("CompatToolMapping")}, {appId, QStringLiteral("0")},
                           {QStringLiteral("name")}});
        const KeyValues::Pair mapping =
            vdf ? vdf->find({u"InstallConfigStore", u"Software", u"Valve", u"Steam", u"CompatToolMapping"})
                : KeyValues::Pair();
        tool = mapping.child(appId).text(u"name");
        if (tool.isEmpty() && windows && !shortcut)
            tool = mapping.child(u"0").text(u"name");
    }
    if (isLinuxRuntime(tool) || (tool.isEmpty() && (shortcut || !windows)))
        return out;

    out.usesProton = true;
    const CustomTools tools = customTools(steam, home);
    if (!tool.isEmpty()) {
        const Build build = toolBuild(tool, tools, libs);
        out.proton = build.proton;
        out.unreadable = build.unreadable;
        return out;
    }
    if (!ran)
        return out;
    const Build recorded = prefixBuild(compatData);
    if (recorded.unreadable) {
        out.unreadable = recorded.unreadable;
        return out;
    }
    if (!recorded.proton.folder.isEmpty())
        out.proton = {recorded.proton.folder, buildName(recorded.proton.folder, tools, libs)};
    else
        out.proton = {QString(), prefixVersion(compatData)};
    return out;
}

// Fills in where the game's prefix is and which build runs it.
void settleProton(Game &g, const QList<Library> &libs, const QString &home, const QString &program,
                  bool shortcut)
{
    g.prefix = g.compatData + QLatin1String("/pfx");
    Choice choice = chooseBuild(g.steam, libs, home, g.appId, g.compatData, program, shortcut);
    g.usesProton = choice.usesProton;
    g.proton = choice.proton;
    g.unreadable = choice.unreadable;
    if (g.usesProton && !g.unreadable) {
        for (const QString &folder : {QString(QFileInfo(g.compatData).path()), g.compatData, g.prefix}) {
            if ((g.unreadable = closedFolder(folder)))
                break;
        }
    }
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
                    if (g.compatData.startsWith(lib.steamapps + u'/'))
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

} // namespace

namespace Testing {

void setSystemToolFolders(std::optional<QStringList> folders)
{
    g_systemToolFolders = std::move(folders);
}

} // namespace Testing

QList<Installation> installations(const QString &home)
{
    QList<Installation> out;
    if (!QDir::isAbsolutePath(home))
        return out;
    const QString flatpak = home + QLatin1String("/.var/app/") + FlatpakId + QLatin1String("/.local/share/Steam");
    // The Snap keeps its home in ~/snap/steam/common, or under ~/.snap/data
    // with snapd's hidden-folder option (protontricks:
    // src/protontricks/steam.py, SNAP_STEAM_DIRS).
    const QString snaps[] = {home + QLatin1String("/snap/steam/common/.local/share/Steam"),
                             home + QLatin1String("/.snap/data/steam/common/.local/share/Steam")};
    const std::pair<QString, Package> candidates[] = {
        {home + QLatin1String("/.local/share/Steam"), Package::Native},
        {home + QLatin1String("/.steam/steam"), Package::Native},
        {home + QLatin1String("/.steam/root"), Package::Native},
        {flatpak, Package::Flatpak},
        {snaps[0], Package::Snap},
        {snaps[1], Package::Snap},
    };
    const QString flatpakHome = canonical(home + QLatin1String("/.var/app/") + FlatpakId);
    const QString snapHomes[] = {canonical(home + QLatin1String("/snap/steam")),
                                 canonical(home + QLatin1String("/.snap/data/steam"))};
    for (const auto &[candidate, kind] : candidates) {
        const QString root = canonical(candidate);
        if (root.isEmpty() || steamappsOf(root).isEmpty())
            continue;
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
    for (qsizetype i = 0; i < all.size() && !(hit && hit->library.folder == all.at(hit->steam).root); ++i) {
        const Installation &steam = all.at(i);
        libraries.append(librariesOf(steam, home));
        for (const Library &library : std::as_const(libraries.last().list)) {
            const QString common = library.steamapps + QLatin1String("/common/");
            for (const QString &form : std::as_const(forms)) {
                if (!form.startsWith(common))
                    continue;
                const QString folder = form.mid(common.size()).section(QLatin1Char('/'), 0, 0);
                if (folder.isEmpty())
                    continue;
                const ManifestSearch search = manifestFor(library, folder);
                if (search.manifest) {
                    // The library's own Steam before one that only lists it.
                    if (!hit || (library.folder == steam.root && hit->library.folder != all.at(hit->steam).root))
                        hit = Hit{i, library, *search.manifest, folder};
                } else if (search.unreadable && !unreadable) {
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
    for (qsizetype i = 0; i < all.size() && !gameFolder.isEmpty(); ++i) {
        if (const auto &list = libraries.at(i).unreadable)
            return unreadableGame(all.at(i), QString(), gameFolder, *list);
    }
    return findShortcut(GamePath::Place(forms.first()), forms.first(), all, libraries, home);
}

std::optional<Game> findApp(const QString &appId, const QString &home, const QString &program)
{
    if (!isDigits(appId) || appId.size() > 10)
        return std::nullopt;
    for (const Installation &steam : installations(home)) {
        const Libraries libs = librariesOf(steam, home);
        for (const Library &library : libs.list) {
            const QString file = library.steamapps + QLatin1String("/appmanifest_") + appId + QLatin1String(".acf");
            const ManifestSearch found = readManifest(file, appId);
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
    for (const Library &library : librariesOf(steam, home).list)
        out << library.steamapps;
    return out;
}

QStringList command(const Installation &steam)
{
    switch (steam.package) {
    case Package::Flatpak: {
        const QString flatpak = Process::findExecutable(QStringLiteral("flatpak"));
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
        const QFileInfo wrapper(QStringLiteral("/snap/bin/steam"));
        return wrapper.isExecutable() ? QStringList{wrapper.absoluteFilePath()} : QStringList();
    }
    case Package::Native:
        break;
    }
    const QString program = Process::findExecutable(QStringLiteral("steam"));
    return program.isEmpty() ? QStringList() : QStringList{program};
}

BuildTraits buildTraits(const QString &folder)
{
    BuildTraits out;
    const Read script = readSteamFile(folder + QLatin1String("/proton"), ProtonScriptLimit);
    out.unreadable = script.unreadable;
    const QByteArray text = script.data.value_or(QByteArray());
    // The script's own dispatch on its first argument names each verb it
    // knows; no older script has the word at all (ValveSoftware/Proton:
    // proton, from tag proton-6.3-4 on).
    out.joinVerb = text.contains("runinprefix");
    // files/ is what newer builds ship; where both are there, dist/ is what
    // an older version left (protontricks: src/protontricks/steam.py,
    // SteamApp.proton_dist_path).
    for (const QLatin1String sub : {QLatin1String("/files"), QLatin1String("/dist")}) {
        const QFileInfo wine(folder + sub + QLatin1String("/bin/wine"));
        if (wine.isFile() && wine.isExecutable()) {
            out.wineFolder = folder + sub;
            break;
        }
    }
    for (const char *variable : {"WINEESYNC", "WINEFSYNC", "WINE_LARGE_ADDRESS_AWARE"}) {
        if (text.contains(QByteArray(QByteArray("[\"") + variable + "\"] = \"1\"")))
            out.setVariables.append(QLatin1String(variable));
    }
    return out;
}

} // namespace Steam
