#pragma once

#include "document/Dialogs.h"

// The window's Project > Launch and the request behind its Launch Settings:
// what the window tells of a launch (a notification of the start, a message
// of what stopped it), and the shortcut the settings dialog makes, with what
// became of it in the user's words. Texts in the window's translation
// context.
namespace ProjectLaunch {

// Launches the document's game and trainer as they were saved.
void launch();

// The Launch Settings dialog's request for the document: its settings, how
// the programs in the window would start under others, and a shortcut maker
// once the document is saved as shown.
Dialogs::LaunchSettings settingsRequest();

} // namespace ProjectLaunch
