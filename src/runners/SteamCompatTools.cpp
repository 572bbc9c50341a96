#include "runners/SteamCompatTools.h"

#include "platform/Process.h"
#include "runners/GamePath.h"
#include "runners/KeyValues.h"
#include "runners/SteamFiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

namespace Steam {

namespace {

using GamePath::isExecutableFile;
using GamePath::isFile;
using GamePath::isFolder;

std::optional<QStringList> g_systemToolFolders;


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

} // namespace

// Whether the game is a Windows program: its program says so when it is
// there, else a prefix that Proton set up for it.
bool isWindowsGame(const QString &program, bool ranUnderProton)
{
    if (isFile(program))
        return Process::isWindowsExecutable(program);
    return ranUnderProton;
}

namespace {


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

} // namespace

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
        if (isExecutableFile(folder + sub + QLatin1String("/bin/wine"))) {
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

namespace Testing {

void setSystemToolFolders(std::optional<QStringList> folders)
{
    g_systemToolFolders = std::move(folders);
}

} // namespace Testing

} // namespace Steam
