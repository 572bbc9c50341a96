#pragma once

#include "platform/Failure.h"
#include "platform/Process.h"

#include <QString>
#include <QtGlobal>

#include <optional>

// How the game and the trainer must be started so that they meet: through
// the launcher that owns the game (Steam, Lutris, Heroic), in the game's
// prefix with the game's Wine or Proton build, or directly.
namespace Runner {

// How the user asked one program to start. Automatic finds it from where
// the game lies.
enum class Method : qint16 {
    Automatic = 0,
    Direct = 1, // the program itself, no helper
    Wine = 2,   // a Wine program in a prefix
    Proton = 3, // a Proton build in a prefix
    Steam = 4,  // the game only: Steam starts it by its app id
};

struct Choice {
    Method method = Method::Automatic;
    QString program; // Wine: the "wine" program (empty: from the PATH); Proton: the build's folder
    QString prefix;  // Wine and Proton: the prefix folder (empty for Wine: the inherited one)
    QString appId;   // Steam: the game's app id

    bool operator==(const Choice &) const = default;
};

// When the trainer starts, relative to the game.
enum class TrainerStart : qint16 {
    WithGame = 0,    // right after the game
    AfterDelay = 1,  // a fixed number of seconds after the game
    WhenRunning = 2, // once a process of the game's program is seen
    // Not chosen: once the game runs when a launcher starts it (the
    // launcher is only asked for the game and may take many seconds), else
    // right after it. The plan resolves it.
    Automatic = 3,
};

// The launcher that starts the game, when one does.
enum class Launcher : qint16 { None = 0, Steam = 1, Lutris = 2, Heroic = 3 };

struct Settings {
    Choice game;
    Choice trainer;
    TrainerStart trainerStart = TrainerStart::Automatic;
    int delaySeconds = 10;       // AfterDelay: 1 to 600
    int waitLimitSeconds = 120;  // WhenRunning: how long to look for the game
    bool closeTrainerWithGame = false;

    bool operator==(const Settings &) const = default;
    // The trainer's start for a game that `launcher` starts (or none), with
    // Automatic resolved.
    TrainerStart startFor(Launcher launcher) const
    {
        if (trainerStart != TrainerStart::Automatic)
            return trainerStart;
        return launcher == Launcher::None ? TrainerStart::WithGame : TrainerStart::WhenRunning;
    }
    // Whether the launch needs someone to stay and watch the game, when
    // the trainer starts as `resolved` (the plan's trainerStart).
    bool needsWatch(TrainerStart resolved) const
    {
        return resolved != TrainerStart::WithGame || closeTrainerWithGame;
    }
};

// What a launch is asked to start.
struct Request {
    QString gamePath;
    QString gameSwitch;
    QString trainerPath;
    QString trainerSwitch;
    bool trainerLaunchesGame = false; // the game is not started by us
    Settings settings;
    QString home; // where the launchers keep their files; empty: the user's home
};

// One program, settled: what runs, with which arguments, where, and with
// which environment on top of the inherited one.
using Start = Process::Prepared;

struct Plan {
    // The game's start; its program is empty when the trainer starts the game.
    Start game;
    Start trainer;
    // In plain words, for the user: how each will start.
    QString gameText;
    QString trainerText;
    // The game's name as its launcher knows it, else its file's base name.
    QString gameName;
    // The launcher that starts the game (its processes are not the game's).
    Launcher launcher = Launcher::None;
    // When the trainer starts, Automatic resolved for this game.
    TrainerStart trainerStart = TrainerStart::WithGame;
    // The program whose process shows that the game runs (for a launcher's
    // game, the game's own program, not the launcher).
    QString gameProgram;
    // The Wine prefix the game runs in, when it is a Windows game and one is
    // known: it tells the game's drives apart from another prefix's.
    QString gamePrefix;
    // Set when something either start needs is missing: one message that
    // names it and what to do. Nothing may be started then.
    std::optional<Failure> refusal;
};

// Finds how both programs must start. Reads the launchers' files; call it
// when a launch or the settings dialog needs it, never on a keystroke.
Plan plan(const Request &request);

// A method's name as stored in the VarnFile, and back (Automatic for
// anything unknown).
QString methodKey(Method method);
Method methodFromKey(const QString &key);

} // namespace Runner
