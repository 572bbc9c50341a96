#pragma once

// The six content fields of the open document, to put into it and read
// back in one go.

#include "document/SFile.h"

#include <QString>

struct DocumentFields {
    bool trainerLaunchesGame = false;
    bool launchGameFirst = false;
    QString gamePath, gameSwitch, trainerPath, trainerSwitch;

    bool operator==(const DocumentFields &) const = default;
};

inline void store(const DocumentFields &f)
{
    SFile::setTrainerLaunchesGame(f.trainerLaunchesGame);
    SFile::setLaunchGameFirst(f.launchGameFirst);
    SFile::setGamePath(f.gamePath);
    SFile::setGameSwitch(f.gameSwitch);
    SFile::setTrainerPath(f.trainerPath);
    SFile::setTrainerSwitch(f.trainerSwitch);
}

inline DocumentFields currentFields()
{
    return {SFile::getTrainerLaunchesGame(), SFile::getLaunchGameFirst(), SFile::getGamePath(),
            SFile::getGameSwitch(), SFile::getTrainerPath(), SFile::getTrainerSwitch()};
}
