#pragma once

// The launch command's exit codes. Those for a launch are small numbers;
// those about the command line and the file follow sysexits.h, so that
// scripts that know those read them right.
namespace ExitCode {

enum : int {
    Started = 0,     // the game and the trainer were started (and, when asked,
                     // the trainer was closed after the game)
    StartFailed = 1, // the game or the trainer could not be started
    PathMissing = 2, // the game's or the trainer's file does not exist
    Refused = 3,     // something a start needs is missing (Steam, Wine, Proton, a prefix)
    GameNotSeen = 4, // the game's process never showed up within the time limit
    Usage = 64,      // EX_USAGE: the command line is wrong
    Version = 65,    // EX_DATAERR: the file's version is newer, older or unreadable
    NoSuchFile = 66, // EX_NOINPUT: the VarnFile does not exist
    Unreadable = 74, // EX_IOERR: the VarnFile cannot be read
};

} // namespace ExitCode
