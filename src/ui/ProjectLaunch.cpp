#include "ui/ProjectLaunch.h"

#include "app/Notifier.h"
#include "app/Shortcut.h"
#include "document/SFile.h"
#include "ui/frmMain.h"

#include <QFileInfo>

namespace ProjectLaunch {

namespace {

// What became of one entry, in the user's words; empty when nothing was
// asked of that place.
QString shortcutWritten(const Shortcut::Written &written, bool desktop)
{
    switch (written.outcome) {
    case Shortcut::Outcome::NotAsked:
        return QString();
    case Shortcut::Outcome::Created:
        //: %1 the entry's path.
        return (desktop ? frmMain::tr("The shortcut was put on the desktop: %1")
                        : frmMain::tr("The shortcut was added to the applications menu: %1"))
            .arg(written.path);
    case Shortcut::Outcome::Updated:
        return (desktop ? frmMain::tr("The shortcut on the desktop was brought up to date: %1")
                        : frmMain::tr("The shortcut in the applications menu was brought up to "
                                      "date: %1"))
            .arg(written.path);
    case Shortcut::Outcome::NameTaken:
        return frmMain::tr("%1 was not made for this VarnFile and was left as it was.")
            .arg(written.path);
    case Shortcut::Outcome::Failed:
        //: %1 the path, %2 the system's reason ("Permission denied").
        return (desktop ? frmMain::tr("The shortcut could not be put on the desktop at %1 (%2).")
                        : frmMain::tr("The shortcut could not be written to %1 (%2)."))
            .arg(written.path, written.failure.reason);
    }
    return QString();
}

// Makes the shortcuts of the saved VarnFile, asking before it replaces an
// entry of the same name that belongs to something else; the message that
// says what was done.
QString createShortcut(const QString &varnFile, bool onDesktop)
{
    Shortcut::Request request;
    request.varnFile = varnFile;
    request.displayName = QFileInfo(varnFile).completeBaseName();
    request.launcher = SFile::installedLaunchCommand();
    request.onDesktop = onDesktop;
    Shortcut::Entries result = Shortcut::create(request);
    const auto taken = [](const Shortcut::Written &w) {
        return w.outcome == Shortcut::Outcome::NameTaken;
    };
    if (taken(result.menu) || taken(result.desktop)) {
        const QString path = taken(result.menu) ? result.menu.path : result.desktop.path;
        //: %1 the path of a desktop entry.
        if (msgBox(frmMain::tr("%1 already exists and was not made for this VarnFile. Replace it?")
                       .arg(path),
                   Dialogs::YesNoQuestion)
            == Dialogs::Yes) {
            request.replaceOther = true;
            result = Shortcut::create(request);
        }
    }
    QStringList lines;
    for (const QString &line :
         {shortcutWritten(result.menu, false), shortcutWritten(result.desktop, true)})
        if (!line.isEmpty())
            lines << line;
    const bool onDesktopNow = result.desktop.outcome == Shortcut::Outcome::Created
                              || result.desktop.outcome == Shortcut::Outcome::Updated;
    if (onDesktopNow && !result.desktop.trusted)
        lines << frmMain::tr("The desktop may ask once before it launches the shortcut "
                             "(\"Allow Launching\" in the shortcut's menu).");
    // One paragraph for each place: the paths make long lines.
    return lines.join(QLatin1String("\n\n"));
}

} // namespace

void launch()
{
    Runner::Plan plan;
    const SFile::Launched launched = SFile::launchFile(&plan);
    const QString message = SFile::launchMessage(launched);
    // Each launch gets a bubble of its own, sent by the launch command's
    // helper so that the window never waits for the bus. A launch under way
    // says nothing, and one handed to the command is told by the command.
    const bool handedOver = launched.result == SFile::LaunchResult::Ok
                            && SFile::getLaunchSettings().needsWatch(plan.trainerStart);
    if (launched.result != SFile::LaunchResult::Busy && !handedOver) {
        Notifier notifier(Notifier::Output::Notifications, SFile::launchCommand());
        if (!message.isEmpty())
            notifier.stop(message);
        else
            notifier.show(Notifier::startingText(plan, SFile::getTrainerLaunchesGame()));
    }
    if (!message.isEmpty())
        msgBox(message, Dialogs::OkExclamation);
}

Dialogs::LaunchSettings settingsRequest()
{
    Dialogs::LaunchSettings launch;
    launch.settings = SFile::getLaunchSettings();
    // The dialog shows what the programs in the window would do under the
    // settings it holds, before any of them is kept.
    launch.preview = [](const Runner::Settings &settings) {
        Runner::Plan plan = SFile::planLaunch(settings);
        // "Started directly" would say nothing true about a program the
        // window does not name yet.
        if (SFile::getGamePath().isEmpty() && !SFile::getTrainerLaunchesGame())
            plan.gameText = frmMain::tr("no game chosen yet");
        if (SFile::getTrainerPath().isEmpty())
            plan.trainerText = frmMain::tr("no trainer chosen yet");
        return plan;
    };
    // A shortcut launches the file as saved: none for a document that has
    // no file, or whose file is not what the window shows.
    if (!SFile::isUntitled() && !SFile::getFileFlag()) {
        const QString varnFile = SFile::getFileName(false);
        launch.createShortcut = [varnFile](bool onDesktop) {
            return createShortcut(varnFile, onDesktop);
        };
    }
    return launch;
}

} // namespace ProjectLaunch
