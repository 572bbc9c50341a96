#include "runners/Steam.h"

#include "platform/DiskFile.h"
#include "platform/Process.h"
#include "runners/KeyValues.h"

#include <QDir>
#include <QFileInfo>

namespace Steam {

namespace {

const QLatin1String FlatpakId("com.valvesoftware.Steam");

std::optional<KeyValues::Node> readKeyValues(const QString &path, const QStringList &only = {})
{
    const Result<QByteArray> read = DiskFile::readFile(path);
    if (!read.ok())
        return std::nullopt;
    return KeyValues::parse(read.value(), only);
}

QString canonical(const QString &path)
{
    return path.isEmpty() ? QString() : QFileInfo(path).canonicalFilePath();
}

bool isFolder(const QString &path)
{
    return QFileInfo(path).isDir();
}

bool isFile(const QString &path)
{
    return QFileInfo(path).isFile();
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

// `child` lies in `folder` (both absolute and clean) or is it.
bool isUnder(const QString &child, const QString &folder)
{
    if (!child.startsWith(folder))
        return false;
    return child.size() == folder.size() || folder.endsWith(QLatin1Char('/'))
           || child.at(folder.size()) == QLatin1Char('/');
}

// The library folders of an installation, its own folder first, each once,
// links resolved; only those that hold steamapps/.
QStringList libraries(const Installation &steam)
{
    QStringList out{steam.root};
    const auto vdf = readKeyValues(steam.root + QLatin1String("/steamapps/libraryfolders.vdf"));
    const KeyValues::Node *list = vdf ? vdf->child(u"libraryfolders") : nullptr;
    if (!list)
        return out;
    for (const KeyValues::Node &entry : list->children) {
        if (!isDigits(entry.key))
            continue; // "contentstatsid" and the like
        // Old clients wrote "1" "/path"; newer ones a block with "path".
        const QString path = entry.block ? entry.text(u"path") : entry.value;
        if (!QDir::isAbsolutePath(path))
            continue;
        const QString folder = canonical(path);
        if (!folder.isEmpty() && !out.contains(folder)
            && isFolder(folder + QLatin1String("/steamapps")))
            out.append(folder);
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
    const auto acf = KeyValues::parse(data, {QStringLiteral("AppState")});
    const KeyValues::Node *state = acf ? acf->child(u"AppState") : nullptr;
    if (!state || !state->block)
        return std::nullopt;
    Manifest m{appId, state->text(u"name"), state->text(u"installdir")};
    if (m.installDir.isEmpty() || m.installDir.contains(QLatin1Char('/'))
        || m.installDir == QLatin1String(".") || m.installDir == QLatin1String(".."))
        return std::nullopt;
    return m;
}

std::optional<Manifest> readManifest(const QString &file, const QString &appId)
{
    const Result<QByteArray> read = DiskFile::readFile(file);
    if (!read.ok())
        return std::nullopt;
    return parseManifest(read.value(), appId);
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
// case-insensitive file system, or the manifest written by hand).
std::optional<Manifest> manifestFor(const QString &library, const QString &folder)
{
    const QDir steamapps(library + QLatin1String("/steamapps"));
    const QStringList files = steamapps.entryList({QStringLiteral("appmanifest_*.acf")},
                                                  QDir::Files, QDir::Name);
    // Non-ASCII letters differ in case in ways a byte search cannot see.
    const QByteArray utf8 = folder.toUtf8();
    bool ascii = true;
    for (const char c : utf8)
        ascii = ascii && uchar(c) < 0x80;
    const QByteArray wanted = ascii ? utf8.toLower() : QByteArray();
    std::optional<Manifest> caseless;
    for (const QString &file : files) {
        const QString appId = file.mid(12, file.size() - 12 - 4);
        if (!isDigits(appId))
            continue;
        const Result<QByteArray> read = DiskFile::readFile(steamapps.filePath(file));
        if (!read.ok() || !mayName(read.value(), wanted))
            continue;
        const QByteArray &data = read.value();
        auto m = parseManifest(data, appId);
        if (!m)
            continue;
        if (m->installDir == folder)
            return m;
        if (!caseless && m->installDir.compare(folder, Qt::CaseInsensitive) == 0)
            caseless = std::move(m);
    }
    return caseless;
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
    return !folder.isEmpty() && isFile(folder + QLatin1String("/proton"));
}

struct CustomTool {
    QString name;    // internal, as config.vdf names it
    QString display; // as Steam shows it
    QString folder;  // absolute, links resolved
};

// The tools the user installed into compatibilitytools.d, one folder each
// with its compatibilitytool.vdf.
QList<CustomTool> customTools(const Installation &steam)
{
    QList<CustomTool> out;
    const QDir tools(steam.root + QLatin1String("/compatibilitytools.d"));
    const QStringList folders =
        tools.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Readable, QDir::Name);
    for (const QString &sub : folders) {
        const QString base = tools.filePath(sub);
        const auto vdf = readKeyValues(base + QLatin1String("/compatibilitytool.vdf"));
        const KeyValues::Node *list = vdf ? vdf->find({u"compatibilitytools", u"compat_tools"}) : nullptr;
        if (!list)
            continue;
        for (const KeyValues::Node &tool : list->children) {
            if (!tool.block || tool.key.isEmpty())
                continue;
            const QString install = tool.text(u"install_path");
            const QString folder = QDir::cleanPath(QDir(base).filePath(install.isEmpty() ? QStringLiteral(".") : install));
            const QString display = tool.text(u"display_name");
            out.append({tool.key, display.isEmpty() ? tool.key : display, canonical(folder)});
        }
    }
    return out;
}

// The official build installed as app `appId` in one of `libs`.
Proton officialBuild(const OfficialTool &tool, const QStringList &libs)
{
    const QString appId = QString::fromLatin1(tool.appId);
    for (const QString &lib : libs) {
        const auto m = readManifest(
            QString(lib + QLatin1String("/steamapps/appmanifest_") + appId + QLatin1String(".acf")), appId);
        if (!m)
            continue;
        const QString folder = canonical(lib + QLatin1String("/steamapps/common/") + m->installDir);
        if (isBuild(folder))
            return {folder, m->name.isEmpty() ? m->installDir : m->name};
    }
    // Without its manifest (a copied library, a damaged file) the folder
    // Steam would have made still tells it; a beta branch adds " (Beta)".
    const QString plain = QString::fromLatin1(tool.folder);
    for (const QString &lib : libs) {
        for (const QString &name : {plain, QString(plain + QLatin1String(" (Beta)"))}) {
            const QString folder = canonical(lib + QLatin1String("/steamapps/common/") + name);
            if (isBuild(folder))
                return {folder, name};
        }
    }
    return {QString(), plain};
}

// The build a tool name from config.vdf stands for; a tool that is not
// installed keeps its name with an empty folder.
Proton toolBuild(const QString &name, const Installation &steam, const QStringList &libs)
{
    for (const CustomTool &tool : customTools(steam)) {
        if (tool.name == name)
            return {isBuild(tool.folder) ? tool.folder : QString(), tool.display};
    }
    for (const OfficialTool &tool : officialTools) {
        if (name == QLatin1String(tool.name))
            return officialBuild(tool, libs);
    }
    return {QString(), name};
}

// How the user knows the build in `folder`.
QString buildName(const QString &folder, const Installation &steam, const QStringList &libs)
{
    for (const CustomTool &tool : customTools(steam)) {
        if (tool.folder == folder)
            return tool.display;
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
// (dist/ before Proton 5.13) folder, such as its fonts and libraries.
QString prefixBuild(const QString &compatData)
{
    const Result<QByteArray> read = DiskFile::readFile(compatData + QLatin1String("/config_info"));
    if (!read.ok())
        return {};
    const QByteArray &data = read.value();
    const QList<QByteArray> lines = data.split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QString line = QString::fromUtf8(lines.at(i)).trimmed();
        if (!line.startsWith(QLatin1Char('/')))
            continue;
        for (const QLatin1String mark : {QLatin1String("/files/"), QLatin1String("/dist/")}) {
            // The last mark first: the build's own folder may be named "files".
            for (qsizetype at = line.lastIndexOf(mark); at > 0; at = line.lastIndexOf(mark, at - 1)) {
                const QString folder = canonical(line.left(at));
                if (isBuild(folder))
                    return folder;
            }
        }
    }
    return {};
}

// The version the prefix records, for a build that is gone.
QString prefixVersion(const QString &compatData)
{
    for (const QLatin1String file : {QLatin1String("/version"), QLatin1String("/config_info")}) {
        const Result<QByteArray> read = DiskFile::readFile(compatData + file);
        if (!read.ok())
            continue;
        const QByteArray &data = read.value();
        const QString first = QString::fromUtf8(data.left(data.indexOf('\n'))).trimmed();
        if (!first.isEmpty() && first.size() <= 200)
            return first;
    }
    return {};
}

Proton protonFor(const Installation &steam, const QStringList &libs, const QString &appId,
                 const QString &compatData)
{
    const QString recorded = prefixBuild(compatData);
    if (!recorded.isEmpty())
        return {recorded, buildName(recorded, steam, libs)};

    const bool ranUnderProton = isFolder(compatData + QLatin1String("/pfx"))
                                || isFile(compatData + QLatin1String("/version"))
                                || isFile(compatData + QLatin1String("/config_info"));
    const auto config = readKeyValues(
        steam.root + QLatin1String("/config/config.vdf"),
        {QStringLiteral("InstallConfigStore"), QStringLiteral("Software"), QStringLiteral("Valve"),
         QStringLiteral("Steam"), QStringLiteral("CompatToolMapping")});
    const KeyValues::Node *mapping =
        config ? config->find({u"InstallConfigStore", u"Software", u"Valve", u"Steam", u"CompatToolMapping"})
               : nullptr;
    QString tool;
    if (mapping) {
        if (const KeyValues::Node *own = mapping->child(appId))
            tool = own->text(u"name");
        // The default tool runs only games that have no Linux build of their
        // own; a game that never ran under Proton and has no choice of its
        // own is taken as one of those that do.
        if (tool.isEmpty() && ranUnderProton) {
            if (const KeyValues::Node *all = mapping->child(u"0"))
                tool = all->text(u"name");
        }
    }
    if (!tool.isEmpty())
        return toolBuild(tool, steam, libs);
    if (ranUnderProton)
        return {QString(), prefixVersion(compatData)};
    return {};
}

Game makeGame(const Installation &steam, const QStringList &libs, const QString &library,
              const Manifest &m, const QString &folder)
{
    Game g;
    g.steam = steam;
    g.library = library;
    g.appId = m.appId;
    g.name = m.name.isEmpty() ? folder : m.name;
    g.installDir = library + QLatin1String("/steamapps/common/") + folder;
    // Steam keeps the prefix in the game's library, but one made before the
    // game moved stays where it was.
    const QString tail = QString(QLatin1String("/steamapps/compatdata/") + m.appId);
    g.compatData = library + tail;
    if (!isFolder(g.compatData)) {
        for (const QString &other : libs) {
            if (isFolder(other + tail)) {
                g.compatData = other + tail;
                break;
            }
        }
    }
    g.prefix = g.compatData + QLatin1String("/pfx");
    g.proton = protonFor(steam, libs, m.appId, g.compatData);
    return g;
}

} // namespace

QList<Installation> installations(const QString &home)
{
    QList<Installation> out;
    if (!QDir::isAbsolutePath(home))
        return out;
    const QString flatpakHome = canonical(home + QLatin1String("/.var/app/") + FlatpakId);
    const QString candidates[] = {
        home + QLatin1String("/.local/share/Steam"),
        home + QLatin1String("/.steam/steam"),
        home + QLatin1String("/.steam/root"),
        home + QLatin1String("/.var/app/") + FlatpakId + QLatin1String("/.local/share/Steam"),
    };
    for (const QString &candidate : candidates) {
        const QString root = canonical(candidate);
        if (root.isEmpty() || !isFolder(root + QLatin1String("/steamapps")))
            continue;
        bool seen = false;
        for (const Installation &i : std::as_const(out))
            seen = seen || i.root == root;
        if (seen)
            continue;
        out.append({root, !flatpakHome.isEmpty() && isUnder(root, flatpakHome)});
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

    for (const Installation &steam : installations(home)) {
        const QStringList libs = libraries(steam);
        for (const QString &library : libs) {
            const QString common = library + QLatin1String("/steamapps/common/");
            for (const QString &form : std::as_const(forms)) {
                if (!form.startsWith(common))
                    continue;
                const QString folder = form.mid(common.size()).section(QLatin1Char('/'), 0, 0);
                if (folder.isEmpty())
                    continue;
                if (const auto m = manifestFor(library, folder))
                    return makeGame(steam, libs, library, *m, folder);
            }
        }
    }
    return std::nullopt;
}

std::optional<Game> findApp(const QString &appId, const QString &home)
{
    if (!isDigits(appId) || appId.size() > 10)
        return std::nullopt;
    for (const Installation &steam : installations(home)) {
        const QStringList libs = libraries(steam);
        for (const QString &library : libs) {
            const auto m = readManifest(QString(library + QLatin1String("/steamapps/appmanifest_") + appId
                                                + QLatin1String(".acf")),
                                        appId);
            if (m)
                return makeGame(steam, libs, library, *m, m->installDir);
        }
    }
    return std::nullopt;
}

QStringList command(const Installation &steam)
{
    if (steam.flatpak) {
        const QString flatpak = Process::findExecutable(QStringLiteral("flatpak"));
        if (flatpak.isEmpty())
            return {};
        return {flatpak, QStringLiteral("run"), QString(FlatpakId)};
    }
    const QString program = Process::findExecutable(QStringLiteral("steam"));
    return program.isEmpty() ? QStringList() : QStringList{program};
}

} // namespace Steam
