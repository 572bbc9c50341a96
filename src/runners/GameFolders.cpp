#include "runners/GameFolders.h"

#include "platform/DiskFile.h"
#include "runners/GamePath.h"
#include "runners/Steam.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <yaml-cpp/yaml.h>

namespace GameFolders {

namespace {

// The launchers' settings files are a few KB; anything much larger is not
// one of them.
constexpr qsizetype MaxSettingsSize = qsizetype(4) << 20;

QByteArray readSettings(const QString &path)
{
    Result<QByteArray> read = DiskFile::readFile(path);
    if (!read.ok() || read.value().size() > MaxSettingsSize)
        return QByteArray();
    return std::move(read).value();
}

// Lutris's "game_path" in a settings file of its (system.yml, or a
// runner's own such as runners/wine.yml, each as {system: {game_path:
// ...}}), home expanded; empty when not set.
QString lutrisGamePath(const QString &file, const QString &home)
{
    const QByteArray bytes = readSettings(file);
    if (bytes.isEmpty())
        return QString();
    try {
        const YAML::Node document = YAML::Load(std::string(bytes.constData(), size_t(bytes.size())));
        if (!document.IsMap() || !document["system"].IsMap())
            return QString();
        const YAML::Node path = document["system"]["game_path"];
        return path.IsScalar() ? GamePath::absolute(QString::fromStdString(path.Scalar()), home)
                               : QString();
    } catch (...) {
        return QString();
    }
}

// Heroic's "defaultInstallPath" in its settings (config.json, under
// "defaultSettings"), home expanded; Heroic's own default when not set.
QString heroicInstallPath(const QString &settingsFolder, const QString &home)
{
    const QString fallback = home + QLatin1String("/Games/Heroic");
    const QByteArray bytes = readSettings(settingsFolder + QLatin1String("/config.json"));
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        return fallback;
    QString path = document.object()
                       .value(QLatin1String("defaultSettings"))
                       .toObject()
                       .value(QLatin1String("defaultInstallPath"))
                       .toString();
    // Older releases kept the path in single quotes; Heroic drops them.
    path.remove(QLatin1Char('\''));
    return path.isEmpty() ? fallback : GamePath::absolute(path, home);
}

} // namespace

QStringList existing(const QString &home)
{
    if (!QDir::isAbsolutePath(home))
        return {};
    QStringList candidates;
    for (const Steam::Installation &steam : Steam::installations(home))
        for (const QString &steamapps : Steam::libraries(steam, home))
            candidates << steamapps + QLatin1String("/common");

    // Lutris keeps its settings in ~/.config/lutris, or in the data folder
    // where that is missing; the Flatpak's in its own folders.
    const QString lutrisFlatpak = home + QLatin1String("/.var/app/net.lutris.Lutris");
    const QStringList lutris{home + QLatin1String("/.config/lutris"),
                             home + QLatin1String("/.local/share/lutris"),
                             lutrisFlatpak + QLatin1String("/config/lutris"),
                             lutrisFlatpak + QLatin1String("/data/lutris")};
    for (const QString &settings : lutris) {
        candidates << lutrisGamePath(settings + QLatin1String("/system.yml"), home);
        // Windows games install where the Wine runner's settings say, when
        // they say otherwise.
        candidates << lutrisGamePath(settings + QLatin1String("/runners/wine.yml"), home);
    }
    // Lutris's default game folder, and the parent of Heroic's.
    candidates << home + QLatin1String("/Games");

    const QStringList heroic{home + QLatin1String("/.config/heroic"),
                             home + QLatin1String("/.var/app/com.heroicgameslauncher.hgl/config/heroic")};
    for (const QString &settings : heroic)
        if (GamePath::isFolder(settings))
            candidates << heroicInstallPath(settings, home);

    QStringList folders;
    QStringList seen;
    for (const QString &candidate : std::as_const(candidates)) {
        if (candidate.isEmpty())
            continue;
        const QString canonical = QFileInfo(candidate).canonicalFilePath();
        if (canonical.isEmpty() || seen.contains(canonical) || !GamePath::isFolder(canonical))
            continue;
        seen << canonical;
        folders << QDir::cleanPath(candidate);
    }
    return folders;
}

} // namespace GameFolders
