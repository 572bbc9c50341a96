#include "runners/LutrisInstallation.h"

#include "platform/DiskFile.h"
#include "runners/GamePath.h"
#include "runners/Lutris.h"

#include <QDir>
#include <QRegularExpression>

#include <cerrno>

namespace Lutris {

namespace {

QString g_systemRoot;

using GamePath::isFolder;

// The value of `key` in the [lutris] section of lutris.conf (Python's
// configparser: "key = value" or "key: value", keys in any case).
QString setting(const QByteArray &conf, const QByteArray &key)
{
    bool inLutris = false;
    for (QByteArray line : conf.split('\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith('#') || line.startsWith(';'))
            continue;
        if (line.startsWith('[')) {
            inLutris = line == "[lutris]";
            continue;
        }
        if (!inLutris)
            continue;
        const qsizetype equals = line.indexOf('=');
        const qsizetype colon = line.indexOf(':');
        const qsizetype split = equals < 0 ? colon : colon < 0 ? equals : qMin(equals, colon);
        if (split > 0 && line.left(split).trimmed().toLower() == key)
            return QString::fromUtf8(line.mid(split + 1).trimmed());
    }
    return QString();
}

// Lutris' Python package's version ("__version__ = "0.5.22"" in
// lutris/__init__.py), from the first of `candidates` that has one; each
// candidate may end in "python3*/<...>", every matching folder tried.
Installed installedLutris(const QStringList &candidates)
{
    static const QRegularExpression versionLine(
        QStringLiteral("^__version__\\s*=\\s*[\"']([0-9][0-9A-Za-z.+-]*)[\"']"),
        QRegularExpression::MultilineOption);
    for (const QString &candidate : candidates) {
        const qsizetype star = candidate.indexOf(QLatin1String("python3*"));
        QStringList files;
        if (star < 0) {
            files << candidate;
        } else {
            const QString parent = candidate.left(star);
            const QString rest = candidate.mid(star + 8);
            for (const QString &python :
                 QDir(parent).entryList({QStringLiteral("python3*")}, QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
                files << parent + python + rest;
        }
        for (const QString &file : files) {
            const Read read = readSmall(file, MaxSmallFile);
            const QRegularExpressionMatch match = versionLine.match(QString::fromUtf8(read.bytes));
            if (match.hasMatch())
                return {true, match.captured(1)};
        }
    }
    return {};
}

Installation installation(const QString &config, const QString &data, const QStringList &geProtons,
                          const QStringList &packages, bool flatpak)
{
    Installation at;
    at.config = config;
    at.data = data;
    at.flatpak = flatpak;
    at.geProtons = geProtons;
    // lutris/settings.py: the configuration moved to the data folder; a
    // config folder, where one still exists, keeps it.
    at.configDir = isFolder(config) ? config : data;
    const Read conf = readSmall(at.configDir + QLatin1String("/lutris.conf"), MaxSmallFile);
    // Lutris takes these as written, "~" too; only an absolute one names a
    // place that does not depend on where Lutris was started.
    const auto asWritten = [&](const QByteArray &key) {
        const QString value = setting(conf.bytes, key);
        return QDir::isAbsolutePath(value) ? QDir::cleanPath(value) : QString();
    };
    const QString runnerDir = asWritten("runner_dir");
    const QString pgaPath = asWritten("pga_path");
    at.wineDir = (runnerDir.isEmpty() ? data + QLatin1String("/runners") : runnerDir) + QLatin1String("/wine");
    at.database = pgaPath.isEmpty() ? data + QLatin1String("/pga.db") : pgaPath;
    at.lutris = installedLutris(packages);
    return at;
}

} // namespace

Read readSmall(const QString &path, qint64 limit)
{
    Read read;
    Result<QByteArray> bytes = DiskFile::readFile(path, nullptr, limit);
    if (bytes.ok()) {
        read.state = Read::Ok;
        read.bytes = std::move(bytes).value();
        return read;
    }
    switch (bytes.code()) {
    case ENOENT:
    case ENOTDIR:
        break;
    case EFBIG:
        read.state = Read::TooLarge;
        break;
    default:
        read.state = Read::Unreadable;
        read.reason = bytes.failure().reason;
        break;
    }
    return read;
}

QList<Installation> installations(const QString &home)
{
    const QString root = g_systemRoot;
    const QString flatpakApp = home + QLatin1String("/.var/app/net.lutris.Lutris");
    const QString flatpakFiles = QLatin1String("/app/net.lutris.Lutris/current/active/files/lib/python3*/site-packages/lutris/__init__.py");
    // Debian and Lutris' own packages put the package in dist-packages,
    // other distributions and meson in site-packages; pip --user under
    // the home.
    const QStringList native{
        root + QLatin1String("/usr/lib/python3/dist-packages/lutris/__init__.py"),
        root + QLatin1String("/usr/lib/python3*/site-packages/lutris/__init__.py"),
        root + QLatin1String("/usr/lib/python3*/dist-packages/lutris/__init__.py"),
        root + QLatin1String("/usr/local/lib/python3*/dist-packages/lutris/__init__.py"),
        root + QLatin1String("/usr/local/lib/python3*/site-packages/lutris/__init__.py"),
        home + QLatin1String("/.local/lib/python3*/site-packages/lutris/__init__.py"),
    };
    const QStringList flatpak{
        home + QLatin1String("/.local/share/flatpak") + flatpakFiles,
        root + QLatin1String("/var/lib/flatpak") + flatpakFiles,
    };
    // umu keeps GE-Proton in Steam's compatibilitytools.d under its data
    // home; inside the Flatpak that home is the app's own.
    return {
        installation(home + QLatin1String("/.config/lutris"), home + QLatin1String("/.local/share/lutris"),
                     {home + QLatin1String("/.local/share/Steam/compatibilitytools.d")}, native, false),
        installation(flatpakApp + QLatin1String("/config/lutris"), flatpakApp + QLatin1String("/data/lutris"),
                     {flatpakApp + QLatin1String("/data/Steam/compatibilitytools.d")},
                     flatpak, true),
    };
}

namespace Testing {

void setSystemRoot(const QString &root)
{
    g_systemRoot = root;
}

} // namespace Testing

} // namespace Lutris
