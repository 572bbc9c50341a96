#pragma once

#include "runners/LutrisInstallation.h"

#include <QString>

// The Wine and Proton builds a Lutris runs its games with: which one a
// version names, and where Lutris looks for it.
namespace Lutris {

struct Build {
    QString wineProgram;
    QString protonFolder;
    QString name;
    bool newestGeProton = false;
    bool found = false; // Lutris has it; else it falls back to its default
};

// Whether `version` asks for umu's newest GE-Proton: Lutris 0.5.17 and
// 0.5.18 wrote it as shown, later ones "ge-proton"; older ones knew neither.
bool isNewestGeProton(const QString &version, const Installation &at);

// The build Lutris runs for the version named `version`
// (lutris/util/wine/wine.py, get_wine_path_for_version).
Build buildFor(const QString &version, const QString &customWine, const Installation &at, const QString &home);

// The version Lutris takes when neither the game nor wine.yml names one:
// since 0.5.20 umu's newest GE-Proton; before, its newest installed build
// of its own, else the system's Wine.
QString defaultVersion(const Installation &at);

} // namespace Lutris
