#pragma once

#include "runners/Runner.h"

#include <QString>
#include <QStringList>

#include <functional>

// Everything the program tells or asks the user goes through here. The
// window supplies the Qt implementation; tests supply a scripted one.
class Dialogs {
public:
    // Message-box styles, as the Windows numbers the texts are written for.
    enum Style {
        OkOnly = 0,
        OkCritical = 16,
        YesNoCancelQuestion = 35,
        YesNoQuestion = 36,
        OkExclamation = 48,
        OkInformation = 64,
    };
    // The buttons a message box can return.
    enum Answer { Ok = 1, Cancel = 2, Yes = 6, No = 7 };

    // The one file dialog of the window: what a command sets before showing
    // it, and the file name it returned.
    struct FileDialog {
        QString title;
        QString filter;      // "text|pattern|text|pattern"
        QString defaultExt;  // without the dot
        QString initDir;
        bool fileMustExist = false;
        QString fileName;    // in: shown at the start; out: the chosen path
        // Folders offered beside the usual places (a dialog's sidebar), for
        // files that lie where nobody would look: the launchers' game
        // folders. They do not change where the dialog starts.
        QStringList places;
    };

    // The launch settings of the document: how each program starts and
    // when the trainer does.
    struct LaunchSettings {
        Runner::Settings settings; // in: the document's; out: the user's choice
        // How each program starts under the given settings, in plain words,
        // and the message that refuses them, if any; asked again as the
        // user changes the choice (it reads the launchers' files).
        std::function<Runner::Plan(const Runner::Settings &)> preview;
        // Makes a desktop shortcut that launches the saved document, with a
        // copy on the desktop when asked; empty when the document has no
        // file yet. Returns the message for the user.
        std::function<QString(bool onDesktop)> createShortcut;
    };

    virtual ~Dialogs() = default;

    // Shows a modal message box; returns the button pressed.
    virtual Answer msgBox(const QString &text, Style style, const QString &title) = 0;
    // Shows a modal input box; returns the text, or "" when cancelled.
    virtual QString inputBox(const QString &prompt, const QString &title) = 0;
    // Shows an open-file or save-file dialog. Returns false when cancelled;
    // on true `dialog.fileName` holds the chosen full path.
    virtual bool showOpen(FileDialog &dialog) = 0;
    virtual bool showSave(FileDialog &dialog) = 0;
    // Shows a dialog that chooses a folder, titled `dialog.title` and
    // starting in `dialog.initDir`. Returns false when cancelled; on true
    // `dialog.fileName` holds the chosen folder's full path.
    virtual bool showFolder(FileDialog &dialog) = 0;
    // Shows the launch settings; false when cancelled. On true
    // `dialog.settings` holds what the user chose.
    virtual bool launchSettings(LaunchSettings &dialog) = 0;
};

// The program's one implementation, set once at start-up (or by a test).
Dialogs &dialogs();
void setDialogs(Dialogs *dialogs);

// Shows a message with the product name as its title, as every message of
// the program has.
Dialogs::Answer msgBox(const QString &text, Dialogs::Style style);

// What the document needs of the main window: somewhere to show its title.
class TitleSink {
public:
    virtual ~TitleSink() = default;
    virtual void setTitle(const QString &title) = 0;
};
