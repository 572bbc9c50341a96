#pragma once

#include <QString>
#include <functional>

// Start-up, the per-user settings file, the document library folder,
// About and the hand-over to the updater.
namespace VHoltMod {

inline constexpr const char *NoFolderCreated = "NO_FOLDER_CREATED";
inline constexpr const char *PathNameMarker = "PATH_NAME";

// Exit codes of a refused start.
inline constexpr int ExitSettingsCancelled = 4;
inline constexpr int ExitNoLibrary = 1;

// Runs the start-up checks and then `runMainWindow`, which shows the main
// window and returns the event loop's exit code. Returns the process's
// exit code. Dialogs must be installed before.
int Main(const std::function<int()> &runMainWindow);

// The folder that holds the program, without a trailing separator.
QString programFolder();
// Makes programFolder() answer `folder` instead, so a test can decide what
// lies "beside the program"; an empty string goes back to the real folder.
void setProgramFolderForTesting(const QString &folder);
// "1.0.4"
QString versionText();

// Installs the translations into the user's language where they are
// installed: the program's own, which live relative to programFolder(),
// and Qt's. What is missing stays in English.
void loadTranslations();

QString getSettingsFolder();
QString getSettingsFile();
void createSettingsFile();
// false, once the user has been told which and why, when something that
// cannot be read stands where the settings file belongs: the program must
// end with exit code 1, as without a library, which it could not record.
bool settingsFileUsable();
// false when the user cancelled: the program must end with exit code 4.
bool settingsCheck();

QString getLibraryFolder(bool createIfMissing, bool askFirst);
// false when there is no library folder: the program must end with exit code 1.
bool libraryCheck();

// The three lines About shows.
QString aboutText();
void showAbout();
QString updaterPath();
bool updaterPresent();
// Starts the updater, or says it is missing.
void checkForUpdate();

} // namespace VHoltMod
