<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" sourcelanguage="en">
<context>
    <name>DiskFile</name>
    <message>
        <location filename="../src/platform/DiskFile.cpp" line="+31"/>
        <source>larger than %1 MB</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+2"/>
        <source>not a regular file</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>LaunchCommand</name>
    <message>
        <location filename="../src/launch/WatchedLaunch.cpp" line="+176"/>
        <source>Some of the trainer&apos;s processes could not be ended: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../src/launch/main.cpp" line="+72"/>
        <source>started first</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+5"/>
        <source>right after the game</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+3"/>
        <source>%1 s after the game</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+3"/>
        <source>once %1 is running (at most %2 s)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+6"/>
        <source>%1; closed when the game exits</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+9"/>
        <source>game: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+3"/>
        <source>game: %1; from %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+4"/>
        <source>trainer: %1; from %2; %3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+34"/>
        <source>Starts the game and the trainer of a saved VarnFile as %1&apos;s Launch does.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Print these options and exit.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Start nothing; print, for each program, how it would start and the command that would run.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+7"/>
        <source>The VarnFile to launch.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+4"/>
        <location line="+14"/>
        <source>Try &quot;vholt-launch --help&quot;.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="-2"/>
        <source>no VarnFile given</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+1"/>
        <source>one VarnFile at a time</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>LaunchSettingsDialog</name>
    <message>
        <location filename="../src/ui/LaunchSettingsDialog.ui" line="+12"/>
        <source>Launch Settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+28"/>
        <source>Game</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+58"/>
        <source>&amp;Method:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+85"/>
        <source>Trainer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+58"/>
        <source>M&amp;ethod:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../src/ui/LaunchSettingsDialog.cpp" line="+139"/>
        <source>Automatic</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Directly</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Wine</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Proton</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Through Steam</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../src/ui/LaunchSettingsDialog.ui" line="-189"/>
        <location line="+143"/>
        <source>Starts:</source>
        <extracomment>Before the plain-words text of how the program will start.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="-120"/>
        <location line="+143"/>
        <source>Runs:</source>
        <extracomment>Before the command line a program will be started with.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="-95"/>
        <location line="+28"/>
        <location line="+128"/>
        <location line="+28"/>
        <source>Browse...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="-175"/>
        <location line="+156"/>
        <source>Prefix folder:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="-144"/>
        <location line="+156"/>
        <source>the default prefix</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="-146"/>
        <location line="+156"/>
        <source>Browse for the prefix folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="-137"/>
        <source>the game&apos;s number in Steam, as 620</source>
        <extracomment>An example of a Steam app id follows.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="-10"/>
        <source>Steam app id:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../src/ui/LaunchSettingsDialog.cpp" line="+67"/>
        <source>Proton folder:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Wine program:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../src/ui/LaunchSettingsDialog.ui" line="+188"/>
        <source>Start the trainer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+6"/>
        <source>&amp;Automatic</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+10"/>
        <source>&amp;Right after the game</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+25"/>
        <location line="+40"/>
        <source>seconds</source>
        <extracomment>After a number of seconds in a spin box.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="-53"/>
        <source>After a &amp;delay of</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+40"/>
        <source>Once the game is r&amp;unning, waiting at most</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="-3"/>
        <source>The trainer starts when the game&apos;s program is seen running; if it is not seen within this time, the trainer is not started.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+38"/>
        <source>&amp;Close the trainer when the game exits</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+10"/>
        <source>Shortcut</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+8"/>
        <source>Create S&amp;hortcut...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+7"/>
        <source>Also put one on the des&amp;ktop</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../src/ui/LaunchSettingsDialog.cpp" line="+30"/>
        <source>Adds an entry that launches the saved VarnFile to the applications menu.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Save the VarnFile first: a shortcut launches the saved file, and this one is new or has changes that are not saved.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../src/ui/LaunchSettingsDialog.ui" line="+31"/>
        <source>Save the VarnFile to make a shortcut to it.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../src/ui/LaunchSettingsDialog.cpp" line="+110"/>
        <source>the folder of a Proton build</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Browse for the Proton folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+3"/>
        <source>wine, as found on the PATH</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Browse for the Wine program</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+10"/>
        <source>Choose the Folder of a Proton Build</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Choose the Wine Program</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+13"/>
        <source>Choose the Prefix Folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+22"/>
        <source>cannot start as things are (see below)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+0"/>
        <source>not known</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+20"/>
        <source>&amp;Automatic: once the game is running (the game starts through Steam)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+3"/>
        <source>&amp;Automatic: once the game is running (the game starts through Lutris)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+3"/>
        <source>&amp;Automatic: once the game is running (the game starts through Heroic)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+3"/>
        <source>&amp;Automatic: right after the game (no launcher starts the game)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+26"/>
        <source>The trainer would run in the prefix %1, but the game runs in %2. A trainer only reaches a game in the same prefix.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+4"/>
        <source>The trainer would run with %1, but the game runs with %2. A trainer only reaches a game run by the same Wine or Proton build.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Notifier</name>
    <message>
        <location filename="../src/app/Notifier.cpp" line="+274"/>
        <source>Starting the trainer, which starts the game...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Starting %1 through Steam...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Starting %1 through Lutris...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Starting %1 through Heroic...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Starting %1...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Starting %1 with Proton...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Starting %1 with Wine...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Trainer started</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+6"/>
        <source>%1 did not start within %2 s; the trainer was not started</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+6"/>
        <source>%1 was not seen running within %2 s; the trainer stays open</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+6"/>
        <source>%1 ended; the trainer was closed</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Process</name>
    <message>
        <location filename="../src/platform/Process.cpp" line="+25"/>
        <source>Wine is not installed (no &quot;wine&quot; on the PATH); it is needed to start Windows programs.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Runner</name>
    <message>
        <location filename="../src/runners/WindowsStart.cpp" line="+131"/>
        <source>The Proton build &quot;%1&quot; for &quot;%2&quot; has no Wine of its own in %3, and umu-run is not installed. Install umu-run (umu-launcher), then launch again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+36"/>
        <source>Start &quot;%1&quot; once from Steam so that Proton makes its prefix, then launch again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+3"/>
        <source>The prefix %1 of &quot;%2&quot; does not exist. Start &quot;%2&quot; once from its launcher so that it makes the prefix, or choose another under Launch Settings, then launch again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+13"/>
        <source>The Wine build &quot;%1&quot; for &quot;%2&quot; is missing (%3). Install it again, or choose another under Launch Settings, then launch again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+16"/>
        <source>The Proton build that runs &quot;%1&quot; was not found. Choose it under Launch Settings, then launch again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+4"/>
        <source>The Proton build &quot;%1&quot; that runs &quot;%2&quot; is not installed. Install it in Steam, then launch again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+3"/>
        <source>There is no Proton build in %1 (no &quot;proton&quot; in it). Choose the folder of a Proton build under Launch Settings, then launch again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+2"/>
        <source>the chosen folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../src/runners/Environment.cpp" line="+43"/>
        <source>with Wine in its default prefix</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+1"/>
        <source>with Wine in the prefix %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="-11"/>
        <location line="+14"/>
        <source>Wine</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="-24"/>
        <source>Steam&apos;s %1 cannot be read (%2), so how Steam runs &quot;%3&quot; is not known. Make it readable, then launch again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../src/runners/WindowsStart.cpp" line="-153"/>
        <source>The Proton build &quot;%1&quot; that runs &quot;%2&quot; cannot be read: %3 (%4). Make it readable, then launch again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+13"/>
        <source>The Proton build &quot;%1&quot; that runs &quot;%2&quot; is older than 6.3-4 and its own Wine is not unpacked yet. Start &quot;%2&quot; once from Steam, then launch again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+81"/>
        <source>%1 is a 32-bit Windows program, and the Wine installed here (%2) runs only 64-bit programs: its 32-bit part is missing. Install it with &quot;sudo dpkg --add-architecture i386 &amp;&amp; sudo apt update &amp;&amp; sudo apt install wine32:i386&quot;, then launch again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+5"/>
        <source>%1 is a 32-bit Windows program, and the Wine build in %2 runs only 64-bit programs. Install a build with 32-bit support, or choose another Wine or a Proton build under Launch Settings, then launch again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+40"/>
        <source>The Proton build &quot;%1&quot; for &quot;%2&quot; is missing (%3). Install it again, or choose another under Launch Settings, then launch again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+3"/>
        <source>no build is named</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../src/runners/Environment.cpp" line="+13"/>
        <source>in umu&apos;s default prefix %1 with %2 (the game&apos;s launcher names no prefix)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+2"/>
        <source>in Wine&apos;s default prefix %1 with %2 (the game&apos;s launcher names no prefix)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+11"/>
        <location line="+10"/>
        <source>with %1 in its default prefix</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="-9"/>
        <location line="+10"/>
        <source>in the prefix %1 with %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="-2"/>
        <source>Proton</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../src/runners/Runner.cpp" line="+63"/>
        <source>Lutris&apos; file %1 cannot be read (%2), so how Lutris runs &quot;%3&quot; is not known. Make the file readable, then launch again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Lutris runs &quot;%1&quot; with the newest GE-Proton, which umu fetches when the game first starts and which is not there yet. Start &quot;%1&quot; once from Lutris, then launch again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+50"/>
        <location line="+32"/>
        <source>started directly</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+15"/>
        <source>&quot;%1&quot; is a Steam game, but Steam cannot be started from here (no &quot;%2&quot; on the PATH). Install Steam, then launch again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+17"/>
        <source>Steam game &quot;%1&quot; (app %2): started by Steam</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+25"/>
        <source>Non-Steam game &quot;%1&quot; added to Steam: started by Steam</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+159"/>
        <source>Heroic&apos;s file %1 cannot be read (%2), so it is not known how &quot;%3&quot; starts. Make it readable (for example with chmod u+r), then launch again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="-92"/>
        <source>Lutris game &quot;%1&quot;: started by Lutris</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Heroic game &quot;%1&quot;: started by Heroic</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+28"/>
        <source>Steam is not installed, so it cannot start app %1. Install Steam, or choose another way under Launch Settings.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+124"/>
        <source>started by the trainer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="-87"/>
        <source>in the game&apos;s prefix %1 with %2</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SFile</name>
    <message>
        <location filename="../src/document/SFile.cpp" line="+216"/>
        <source>%1 * - %2</source>
        <extracomment>The window title of a changed document: %1 its name, %2 the product.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+5"/>
        <source>%1 - %2</source>
        <extracomment>The window title: %1 the document&apos;s name, %2 the product.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Improper Usage: setFileFlag() requires true or false!</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>VHoltMod</name>
    <message>
        <location filename="../src/app/VHoltMod.cpp" line="+138"/>
        <source>The settings file &quot;%1&quot; cannot be used (%2). Move it out of the way, then start %3 again.</source>
        <extracomment>%1 the settings file&apos;s path, %2 what is wrong with it, %3 the product.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+16"/>
        <source>The %1 configuration settings need to be updated.  Do that now?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+21"/>
        <source>The VarnFile folder does not exist.  Create it?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+24"/>
        <source>%1 - %2<byte value="xd"/>
%3</source>
        <extracomment>%1 the error number, %2 the system&apos;s reason, %3 the documents folder or the settings file, whichever failed.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+5"/>
        <source>VarnFile Library successfully created at: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+12"/>
        <source>%1 requires that you create a VarnFile folder.  Now exiting!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+9"/>
        <source>%1 v%2<byte value="xd"/>
<byte value="xd"/>
Copyright © 2026 %3</source>
        <extracomment>%1 the product, %2 its version, %3 the company.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+23"/>
        <source>The updater is missing!</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>frmMain</name>
    <message>
        <location filename="../src/ui/frmMain.ui" line="+36"/>
        <source>General Data</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+21"/>
        <source>Trainer launches game</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+3"/>
        <source>The trainer starts the game itself, so only the trainer is started and the game data is not used</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+3"/>
        <source>&amp;Trainer Launches Game</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+13"/>
        <source>Launch game first</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Saved with the VarnFile; Launch starts the game before the trainer either way</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+3"/>
        <source>&amp;Launch Game First</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+15"/>
        <source>Game Data</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+26"/>
        <source>Game path</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Full path of the game&apos;s program; Browse fills it in</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Path of the game&apos;s program</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+13"/>
        <location line="+80"/>
        <source>Switch:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="-61"/>
        <source>Game switch</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Command-line switch the game is started with</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+13"/>
        <source>Browse for the game</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Choose the game&apos;s program in a file dialog</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+3"/>
        <location line="+80"/>
        <source>Browse...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="-62"/>
        <source>Trainer Data</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+40"/>
        <source>Trainer switch</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Command-line switch the trainer is started with</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+13"/>
        <source>Browse for the trainer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Choose the trainer&apos;s program in a file dialog</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+24"/>
        <source>Trainer path</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Full path of the trainer&apos;s program; Browse fills it in</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Path of the trainer&apos;s program</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+14"/>
        <source>Launch</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Start the game and the trainer of the saved VarnFile</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+3"/>
        <location line="+112"/>
        <source>&amp;Launch</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="-102"/>
        <source>&amp;File</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+12"/>
        <source>&amp;Project</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+4"/>
        <source>&amp;Browse</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+7"/>
        <source>&amp;Switch</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+14"/>
        <source>&amp;Help</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+11"/>
        <source>&amp;New</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Ctrl+N</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+5"/>
        <source>&amp;Open...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Ctrl+O</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+5"/>
        <source>&amp;Save</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Ctrl+S</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Save &amp;As...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+5"/>
        <source>E&amp;xit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+5"/>
        <location line="+10"/>
        <source>&amp;Game...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="-5"/>
        <location line="+10"/>
        <source>&amp;Trainer...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+8"/>
        <source>Ctrl+L</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Launch Se&amp;ttings...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+5"/>
        <source>&amp;About...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+5"/>
        <source>&amp;Check for Update</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../src/ui/frmMain.cpp" line="+66"/>
        <source>[UNTITLED] - %1</source>
        <extracomment>The caption for the moment before the document names the window; %1 is the product.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+76"/>
        <source>Locate Game</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Please enter a game switch</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Input Game Switch</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Locate Trainer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Please enter a trainer switch</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Input Trainer Switch</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+126"/>
        <source>The file &quot;%1&quot; does not exist!</source>
        <extracomment>%1 is the path in the box.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+8"/>
        <source>Executable Files (*.exe)|*.exe|All Files (*.*)|*.*</source>
        <extracomment>File types as &quot;description|pattern&quot; pairs: translate the descriptions only.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../src/document/SFileLaunch.cpp" line="+158"/>
        <source>Please save your work before launching the VarnFile!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+2"/>
        <source>The trainer path you have doesn&apos;t exist!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+2"/>
        <source>The game path you have doesn&apos;t exist!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+16"/>
        <source>Could not start %1:
%2</source>
        <extracomment>%1 the program&apos;s path, %2 why it could not be started.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../src/ui/ProjectLaunch.cpp" line="+23"/>
        <source>The shortcut was put on the desktop: %1</source>
        <extracomment>%1 the entry&apos;s path.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+1"/>
        <source>The shortcut was added to the applications menu: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+3"/>
        <source>The shortcut on the desktop was brought up to date: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+1"/>
        <source>The shortcut in the applications menu was brought up to date: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+4"/>
        <source>%1 was not made for this VarnFile and was left as it was.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+4"/>
        <source>The shortcut could not be put on the desktop at %1 (%2).</source>
        <extracomment>%1 the path, %2 the system&apos;s reason (&quot;Permission denied&quot;).</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+1"/>
        <source>The shortcut could not be written to %1 (%2).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+23"/>
        <source>%1 already exists and was not made for this VarnFile. Replace it?</source>
        <extracomment>%1 the path of a desktop entry.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+16"/>
        <source>The desktop may ask once before it launches the shortcut (&quot;Allow Launching&quot; in the shortcut&apos;s menu).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+40"/>
        <source>no game chosen yet</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+2"/>
        <source>no trainer chosen yet</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../src/ui/frmMain.cpp" line="+166"/>
        <source>Would you like to save your work before creating a new VarnFile?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Close %1 and create a new VarnFile?</source>
        <extracomment>%1 is the open VarnFile&apos;s name.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+13"/>
        <source>Would you like to save your work before opening another VarnFile?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Open VarnFile</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Varnholt File (*.vhf)|*.vhf</source>
        <extracomment>File types as &quot;description|pattern&quot; pairs: translate the descriptions only.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../src/document/SFile.cpp" line="+139"/>
        <source>The file &quot;%1&quot; is not a VarnFile, so nothing was saved to it. Save the VarnFile under another name.</source>
        <extracomment>%1 the file&apos;s path.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+14"/>
        <source>The VarnFile &quot;%1&quot; has been replaced by a link to &quot;%2&quot; since it was opened, so nothing was saved. Save the VarnFile under another name.</source>
        <extracomment>%1 the VarnFile&apos;s path, %2 where the link leads.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../src/document/SFileLaunch.cpp" line="-83"/>
        <source>The launch options of this VarnFile need the launch command vholt-launch, which is neither in %1, beside the program, nor on the PATH. From a checkout, build it: ./scripts/run, or cmake --build build --target vholt-launch. For an installed copy, install %2 again. Or set the trainer to start right after the game under Launch Settings.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../src/document/SFile.cpp" line="+91"/>
        <source>The VarnFile &quot;%1&quot; does not exist!</source>
        <extracomment>%1 the file&apos;s path.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+4"/>
        <source>The VarnFile &quot;%1&quot; was made by a newer version of %2 and cannot be opened.</source>
        <extracomment>%1 the file&apos;s path, %2 the product.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+3"/>
        <source>The file &quot;%1&quot; is an older VarnFile or no VarnFile at all and cannot be opened.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+3"/>
        <source>The version of the VarnFile &quot;%1&quot; cannot be read, so it cannot be opened.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+4"/>
        <source>The VarnFile &quot;%1&quot; cannot be read (%2), so it cannot be opened.</source>
        <extracomment>%1 the file&apos;s path, %2 the system&apos;s reason (&quot;Permission denied&quot;).</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="-86"/>
        <source>Error %1</source>
        <extracomment>%1 the system&apos;s error number.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../src/ui/frmMain.cpp" line="+61"/>
        <source>Save VarnFile</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+2"/>
        <source>VarnFile (*.vhf)|*.vhf</source>
        <extracomment>File types as &quot;description|pattern&quot; pairs: translate the descriptions only.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+28"/>
        <source>Are you sure you want to exit %1?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Would you like to save your work before exiting?</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
