#pragma once

#include "platform/VersionCompare.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// Where a Lutris keeps its files, and which Lutris it is: the native one
// and the Flatpak's; and how its small files are read.
namespace Lutris {

// lutris.conf, wine.yml, the head of Lutris' own __init__.py.
constexpr qint64 MaxSmallFile = qint64(256) << 10;

// How reading one file went.
struct Read {
    enum State { Missing, TooLarge, Unreadable, Ok } state = Missing;
    QByteArray bytes;
    QString reason; // Unreadable: why, in the system's words
};

// A small file: missing, over `limit` ("not found here"), not readable
// (it exists, but is a folder, a device, or may not be read), or its bytes.
Read readSmall(const QString &path, qint64 limit);

struct Installed {
    bool known = false; // its files were found
    QString version;    // "0.5.22"

    // Unknown counts as the newest: what a player installs today.
    bool atLeast(const char *minimum) const
    {
        if (!known)
            return true;
        const Result<qint16> order = VersionCompare::compareVersions(version, QLatin1String(minimum));
        return !order.ok() || order.value() >= 0;
    }
};

struct Installation {
    QString config;    // ~/.config/lutris
    QString data;      // ~/.local/share/lutris
    QString configDir; // where Lutris keeps its configuration (lutris/settings.py)
    QString wineDir;   // its own Wine builds: <runner_dir>/wine
    QString database;  // pga.db
    QStringList geProtons; // where umu puts the GE-Proton it fetches
    QString umuHome;   // the home umu's default prefixes live in
    Installed lutris;
    bool flatpak = false;
};

// The native Lutris and the Flatpak's, under `home`.
QList<Installation> installations(const QString &home);

} // namespace Lutris
