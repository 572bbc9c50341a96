/*
 * Writes Steam's files for a test as "path: text" entries that a LauncherTree::Tree holds, with
 * paths taken relative to a home unless they start with "/". The free functions each return one
 * such entry or a Tree of them, and tests join these Trees into one layout. Home makes the
 * temporary home, writes a Tree into it through LauncherTree::build, and turns a found Steam::Game
 * back into one line with the home shown as "@", so expected results do not depend on where the
 * temporary folder lands.
 */
#pragma once

// A user's Steam files as Steam writes them: installations, libraries, app
// manifests, Proton builds and compatibility tools, prefixes, shortcuts and
// the tool each app is set to, in a home of their own.

#include "runners/Steam.h"

#include "support/LauncherTree.h"

#include <QDir>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <optional>

#include <sys/stat.h>

namespace SteamTest {

using LauncherTree::Tree;

// Steam roots relative to the home: a native installation, and the one the Flatpak keeps inside
// its own data folder.
inline const QString Native = QStringLiteral(".local/share/Steam");
inline const QString Flatpak = QStringLiteral(".var/app/com.valvesoftware.Steam/.local/share/Steam");

// The entry form a Tree holds: the path, ": ", then the file's text. Only shortcuts() uses "::"
// instead.
inline QString file(const QString &path, const QString &text)
{
    return QString(path + QLatin1String(": ") + text);
}

// The manifest goes to <library>/steamapps/appmanifest_<appId>.acf. The "name" key is left out
// only for a null QString, so an empty but non-null name still writes "name" "".
inline QString manifest(const QString &library, const QString &appId, const QString &name,
                 const QString &installDir, int stateFlags = 4)
{
    QString body = QLatin1String("\"AppState\"\n{\n\t\"appid\"\t\t\"") + appId + QLatin1String("\"\n");
    if (!name.isNull())
        body += QLatin1String("\t\"name\"\t\t\"") + name + QLatin1String("\"\n");
    body += QLatin1String("\t\"StateFlags\"\t\t\"") + QString::number(stateFlags)
            + QLatin1String("\"\n\t\"installdir\"\t\t\"") + installDir
            + QLatin1String("\"\n\t\"UserConfig\"\n\t{\n\t\t\"language\"\t\t\"english\"\n\t}\n}\n");
    return file(QString(library + QLatin1String("/steamapps/appmanifest_") + appId + QLatin1String(".acf")),
                body);
}

// A game: its manifest and its program, common/<folder>/bin/game.exe.
inline Tree game(const QString &library, const QString &appId, const QString &name, const QString &folder)
{
    // The program's path is the same one program() builds, so a test can name the file this Tree
    // writes.
    return {manifest(library, appId, name, folder),
            file(QString(library + QLatin1String("/steamapps/common/") + folder + QLatin1String("/bin/game.exe")),
                 QStringLiteral("MZ"))};
}

inline QString program(const QString &library, const QString &folder)
{
    return QString(library + QLatin1String("/steamapps/common/") + folder + QLatin1String("/bin/game.exe"));
}

// An official Proton build installed as a Steam app.
inline Tree officialProton(const QString &library, const QString &appId, const QString &name,
                    const QString &folder, bool withManifest = true)
{
    // The proton script and toolmanifest.vdf are always written. Passing withManifest = false
    // leaves the build's files on disk with no appmanifest for Steam to list it by.
    const QString base = QString(library + QLatin1String("/steamapps/common/") + folder);
    Tree t{file(QString(base + QLatin1String("/proton")), QStringLiteral("#!/usr/bin/env python3")),
           file(QString(base + QLatin1String("/toolmanifest.vdf")),
                QStringLiteral("\"manifest\"\n{\n  \"commandline\" \"/proton waitforexitandrun\"\n"
                               "  \"require_tool_appid\" \"1628350\"\n}\n"))};
    if (withManifest)
        t.append(manifest(library, appId, name, folder));
    return t;
}

// The manifest a compatibility tool registers with.
inline QString toolManifest(const QString &internal, const QString &display, const QString &installPath)
{
    // `internal` becomes the key under compat_tools. toolIn passes "." as install_path, meaning
    // the tool's own folder.
    return QLatin1String("\"compatibilitytools\"\n{\n  \"compat_tools\"\n  {\n    \"") + internal
           + QLatin1String("\" // Internal name of this tool\n    {\n      \"install_path\" \"") + installPath
           + QLatin1String("\"\n      \"display_name\" \"") + display
           + QLatin1String("\"\n      \"from_oslist\"  \"windows\"\n      \"to_oslist\"    \"linux\"\n"
                           "    }\n  }\n}\n");
}

// A tool in its own folder of a tools folder, as GE-Proton ships one.
inline Tree toolIn(const QString &tools, const QString &folder, const QString &internal, const QString &display,
            bool withScript = true)
{
    // With withScript = false the folder holds only compatibilitytool.vdf and no proton script.
    const QString base = QString(tools + QLatin1Char('/') + folder);
    Tree t{file(QString(base + QLatin1String("/compatibilitytool.vdf")), toolManifest(internal, display, QStringLiteral(".")))};
    if (withScript)
        t.append(file(QString(base + QLatin1String("/proton")), QStringLiteral("#!/usr/bin/env python3")));
    return t;
}

// A tool in a Steam folder's compatibilitytools.d.
inline Tree customTool(const QString &root, const QString &folder, const QString &internal,
                const QString &display, bool withScript = true)
{
    return toolIn(QString(root + QLatin1String("/compatibilitytools.d")), folder, internal, display, withScript);
}

// A non-Steam game in userdata/<user>/config/shortcuts.vdf, binary
// KeyValues byte by byte as Steam writes it (each byte a character here).
// `appId` is written as Steam writes it, a signed 32-bit number; without
// one, and with `oldKeys` ("appname", "exe"), as older clients wrote it.
struct Shortcut {
    // Left empty, the "appid" field is not written at all.
    std::optional<qint32> appId;
    QString name;
    QString exe; // written in quotes unless `bare`
    bool bare = false;
    bool oldKeys = false;
};

// The binary layout: a 0x00 byte opens a nested object, 0x01 opens a string field, 0x02 opens a
// 32-bit field, and 0x08 closes an object. Keys and strings end in NUL.
inline QString shortcuts(const QString &root, const QString &user, const QList<Shortcut> &list)
{
    const auto text = [](const char *key, const QString &value) -> QByteArray {
        return '\x01' + QByteArray(key) + '\0' + value.toUtf8() + '\0';
    };
    // Writes the value low byte first. For example, 0x12345678 becomes 78 56 34 12, and -1 becomes
    // ff ff ff ff, because the cast to quint32 keeps the bit pattern.
    const auto number = [](const char *key, qint32 value) -> QByteArray {
        QByteArray out = '\x02' + QByteArray(key) + '\0';
        for (int i = 0; i < 4; ++i)
            out += char((quint32(value) >> (8 * i)) & 0xff);
        return out;
    };
    // The length must be given because the literal holds NULs. Without it QByteArray would stop at
    // the first byte.
    QByteArray out("\0shortcuts\0", 11);
    for (qsizetype i = 0; i < list.size(); ++i) {
        const Shortcut &sc = list.at(i);
        const QString exe = sc.bare ? sc.exe : QString(QLatin1Char('"') + sc.exe + QLatin1Char('"'));
        // StartDir is the folder of the unquoted exe plus "/". For example, "/g/bin/game.exe"
        // gives "/g/bin/", and a bare "game.exe" gives "./".
        const QString start = QFileInfo(sc.exe).path() + QLatin1Char('/');
        // Each entry is a nested object keyed by its index in decimal: "0", "1", and so on.
        out += '\0' + QByteArray::number(i) + '\0';
        if (sc.appId)
            out += number("appid", *sc.appId);
        out += text(sc.oldKeys ? "appname" : "AppName", sc.name) + text(sc.oldKeys ? "exe" : "Exe", exe)
               + text("StartDir", sc.bare ? start : QString(QLatin1Char('"') + start + QLatin1Char('"')))
               + text("icon", QString()) + text("ShortcutPath", QString()) + text("LaunchOptions", QString())
               + number("IsHidden", 0) + number("AllowDesktopConfig", 1) + number("AllowOverlay", 1)
               + number("OpenVR", 0) + number("Devkit", 0) + text("DevkitGameID", QString())
               + number("DevkitOverrideAppID", 0) + number("LastPlayTime", 0) + text("FlatpakAppID", QString())
               + QByteArray("\0tags\0", 6) + '\x08' + '\x08';
    }
    // Closes "shortcuts" and then the root object.
    out += "\x08\x08";
    // Each byte becomes one Latin-1 character, so a non-ASCII name, already turned into UTF-8,
    // shows up as several characters, one per byte.
    return QString(root + QLatin1String("/userdata/") + user + QLatin1String("/config/shortcuts.vdf:: "))
           + QString::fromLatin1(out);
}

// config.vdf with the tool choices given as appid=name pairs ("0": the default).
inline QString toolMapping(const QString &root, const QStringList &choices)
{
    // Each choice becomes one entry under CompatToolMapping, keyed by the appid.
    QString body = QStringLiteral("\"InstallConfigStore\"\n{\n\t\"Software\"\n\t{\n\t\t\"Valve\"\n\t\t{\n"
                                  "\t\t\t\"Steam\"\n\t\t\t{\n\t\t\t\t\"AutoUpdateWindowEnabled\"\t\t\"0\"\n"
                                  "\t\t\t\t\"CompatToolMapping\"\n\t\t\t\t{\n");
    for (const QString &choice : choices) {
        // Only the text before the first "=" is the appid, and the rest is the name, which may
        // itself hold "=". For example, "0=proton_9" gives the key "0" and the name "proton_9". A
        // choice with no "=" gets an empty name.
        const QString appId = choice.section(QLatin1Char('='), 0, 0);
        const QString name = choice.section(QLatin1Char('='), 1);
        body += QLatin1String("\t\t\t\t\t\"") + appId + QLatin1String("\"\n\t\t\t\t\t{\n\t\t\t\t\t\t\"name\"\t\t\"")
                + name + QLatin1String("\"\n\t\t\t\t\t\t\"config\"\t\t\"\"\n\t\t\t\t\t\t\"priority\"\t\t\"250\"\n"
                                       "\t\t\t\t\t}\n");
    }
    body += QLatin1String("\t\t\t\t}\n\t\t\t}\n\t\t}\n\t}\n}\n");
    return file(QString(root + QLatin1String("/config/config.vdf")), body);
}

// A prefix Proton has set up: pfx/, version and config_info naming the build
// in `build` (absolute under home when it starts with "@/"), its files kept in
// `files` ("files" or "dist").
inline Tree ranPrefix(const QString &library, const QString &appId, const QString &version,
               const QString &build = QString(), const QString &files = QStringLiteral("files"))
{
    const QString base = QString(library + QLatin1String("/steamapps/compatdata/") + appId);
    // pfx/ is given with a trailing slash and no text, beside the version file.
    Tree t{QString(base + QLatin1String("/pfx/")), file(QString(base + QLatin1String("/version")), version)};
    // With no build, config_info is not written and the prefix has only pfx/ and version.
    if (!build.isEmpty()) {
        // For example, build "@/x" with files "dist" gives "@/x/dist/", and config_info then names
        // share/fonts/, lib/ and share/default_pfx/ under it.
        const QString dist = QString(build + QLatin1Char('/') + files + QLatin1Char('/'));
        t.append(file(QString(base + QLatin1String("/config_info")),
                      version + QLatin1Char('\n') + dist + QLatin1String("share/fonts/\n") + dist
                          + QLatin1String("lib/\n") + dist
                          + QLatin1String("share/default_pfx/\n1700000000.0\nFalse\nFalse\n\nTrue\nFalse\n")));
    }
    return t;
}

inline QString libraryFolders(const QString &root, const QStringList &paths, bool oldFormat = false)
{
    // The old format numbers entries from 1 with the path as the value. The new format numbers
    // them from 0, each a nested object with path, label and apps.
    QString body = QLatin1String(oldFormat ? "\"LibraryFolders\"\n{\n\t\"TimeNextStatsReport\"\t\t\"1700000000\"\n"
                                           : "\"libraryfolders\"\n{\n");
    for (qsizetype i = 0; i < paths.size(); ++i) {
        // Used only by the new format.
        const QString n = QString::number(i);
        if (oldFormat)
            body += QLatin1String("\t\"") + QString::number(i + 1) + QLatin1String("\"\t\t\"") + paths.at(i)
                    + QLatin1String("\"\n");
        else
            body += QLatin1String("\t\"") + n + QLatin1String("\"\n\t{\n\t\t\"path\"\t\t\"") + paths.at(i)
                    + QLatin1String("\"\n\t\t\"label\"\t\t\"\"\n\t\t\"apps\"\n\t\t{\n\t\t\t\"620\"\t\t\"123\"\n"
                                    "\t\t}\n\t}\n");
    }
    body += QLatin1String("}\n");
    return file(QString(root + QLatin1String("/steamapps/libraryfolders.vdf")), body);
}

// The suffix describe() adds after the Steam root. Native, and any value outside the cases, gives
// none.
inline QLatin1String package(Steam::Package package)
{
    switch (package) {
    case Steam::Package::Flatpak:
        return QLatin1String(" (flatpak)");
    case Steam::Package::Snap:
        return QLatin1String(" (snap)");
    case Steam::Package::Native:
        break;
    }
    return QLatin1String("");
}

class Home {
public:
    // Builds on m_dir.path(), which works only because m_dir is declared, and so constructed,
    // before m_home.
    Home() : m_home(QDir(m_dir.path()).filePath(QStringLiteral("home"))) { QDir().mkpath(m_home); }

    // Canonical, so symlinks in the temporary path are resolved before paths are compared in
    // shown(). It is empty if the folder is gone.
    QString path() const { return QFileInfo(m_home).canonicalFilePath(); }
    // Lets other users into the home (the temporary folder is the owner's
    // alone).
    bool openToAll() const { return ::chmod(QFile::encodeName(m_dir.path()).constData(), 0755) == 0; }
    // An absolute path is returned unchanged.
    QString at(const QString &relative) const
    {
        return relative.startsWith(QLatin1Char('/')) ? relative : QString(path() + QLatin1Char('/') + relative);
    }

    bool build(const Tree &tree) const { return LauncherTree::build(path(), tree); }

    // `path` with the home folder shown as "@".
    QString shown(const QString &p) const
    {
        if (p.isEmpty())
            return QStringLiteral("-");
        // The home must be followed by "/", so "<home>/x" becomes "@/x" while the home itself is
        // shown whole.
        return p.startsWith(path() + QLatin1Char('/')) ? QString(QLatin1Char('@') + p.mid(path().size())) : p;
    }

    // Every field of a found game on one line.
    QString describe(const std::optional<Steam::Game> &g) const
    {
        if (!g)
            return QStringLiteral("not found");
        // For a game whose files could not be read, only the failing file, the reason, the name
        // and the folder are shown.
        if (g->unreadable)
            return QLatin1String("cannot read ") + shown(g->unreadable->path) + QLatin1String(" (")
                   + g->unreadable->reason + QLatin1String(") for \"") + g->name + QLatin1String("\" dir ")
                   + shown(g->installDir);
        QString text = g->appId + QLatin1String(" \"") + g->name + QLatin1String("\" steam ") + shown(g->steam.root)
                       + package(g->steam.package)
                       + QLatin1String(" library ") + shown(g->library) + QLatin1String(" dir ")
                       + shown(g->installDir) + QLatin1String(" compat ") + shown(g->compatData)
                       + QLatin1String(" proton ") + shown(g->proton.folder) + QLatin1String(" \"")
                       + g->proton.name + QLatin1Char('"');
        if (!g->gameId.isEmpty())
            text += QLatin1String(" started as ") + g->gameId;
        if (!g->usesProton)
            text += QLatin1String(" (native)");
        // Flags any prefix other than <compatData>/pfx. With an empty compatData the expected
        // value is "/pfx".
        if (g->prefix != QString(g->compatData + QLatin1String("/pfx")))
            text += QLatin1String(" BAD PREFIX ") + g->prefix;
        return text;
    }

private:
    // Must stay declared before m_home, which is built from its path.
    QTemporaryDir m_dir;
    QString m_home;
};


// A second library's folder relative to the home.
inline const QString Lib2 = QStringLiteral("games/SteamLibrary");
} // namespace SteamTest
