#pragma once

#include "runners/Steam.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// Steam's libraries: the folders an installation lists, the appmanifest
// that names each installed game, and where a game's prefix lies.
namespace Steam {

struct Library {
    QString folder;    // absolute, links resolved
    QString steamapps; // its steamapps folder, as spelled on disk
};

struct Libraries {
    QList<Library> list; // the installation's own first
    std::optional<Unreadable> unreadable; // libraryfolders.vdf
};


// The library folders of an installation, each once.
Libraries librariesOf(const Installation &steam, const QString &home);

// The steamapps folder of a library; Steam takes it in any case
// ("SteamApps" from libraries made on Windows). Empty: none.
QString steamappsOf(const QString &library);

struct Manifest {
    QString appId;
    QString name;
    QString installDir;
};

struct ManifestSearch {
    std::optional<Manifest> manifest;
    std::optional<Unreadable> unreadable;
};

// The manifest in `file`, for app `appId`.
ManifestSearch readManifest(const QString &file, const QString &appId);

// The manifest in `library` whose installdir is `folder`.
ManifestSearch manifestFor(const Library &library, const QString &folder);

// The compatdata folder `appId` has in one of `libs`, `first`'s before the
// others (a prefix made before the game moved stays where it was); none:
// where Steam will make it, in `first`.
QString compatDataFor(const QString &appId, const Library &first, const QList<Library> &libs);

// The game folder of a path shaped like one inside a Steam library
// (<library>/steamapps/common/<folder>/...); empty: it is not.
QString libraryGameFolder(const QString &path);

// A game whose deciding file cannot be read: only where it lies is known.
Game unreadableGame(const Installation &steam, const QString &library, const QString &installDir,
                    const Unreadable &unreadable);

} // namespace Steam
