#pragma once

#include "document/Dialogs.h"
#include "document/SFile.h"
#include "platform/Failure.h"

#include <QColor>
#include <QIcon>
#include <QMainWindow>
#include <memory>

class QLineEdit;
class QSessionManager;

namespace Ui {
class frmMain;
}

// The program's one window: it shows the open VarnFile and runs the File,
// Project and Help commands on it. Its controls and menus are described in
// frmMain.ui.
class frmMain : public QMainWindow, public TitleSink {
    Q_OBJECT
public:
    explicit frmMain(QWidget *parent = nullptr);
    ~frmMain() override;

    void setTitle(const QString &title) override;

    // The program's icon in its 16 and 32 pixel images.
    static QIcon programIcon();

    // The size of the client area under the menu bar.
    static constexpr int ClientWidth = 441;
    static constexpr int ClientHeight = 327;

    // The text a save dialog gives back when the user cancelled it.
    static constexpr const char *SaveCancelled = "32755";

    void newFile();
    // The chosen path, SaveCancelled, or "" when the dialog failed otherwise.
    QString showSaveDialog();
    void checkPathBox(QLineEdit *box);
    void launchProject();

    // Asks the closing questions; true keeps the window open.
    bool Form_QueryUnload();
    // The session is ending: true when it may go on, false to object.
    // Without leave to ask the user nothing is asked and nothing is saved.
    bool sessionEnding(bool interactionAllowed);

    // The colours a text box can show.
    QColor windowBackground() const;
    QColor buttonFace() const;
    static QColor missingFileColour() { return QColor(255, 0, 0); }

public slots:
    void mnuFileNew_Click();
    void mnuFileOpen_Click();
    // Both return whether the document was written.
    bool mnuFileSave_Click();
    bool mnuFileSaveAs_Click();
    void mnuFileExit_Click();

    void mnuProjectBrowseGame_Click();
    void mnuProjectBrowseTrainer_Click();
    void mnuProjrectSwitchGame_Click();
    void mnuProjectSwitchTrainer_Click();
    void mnuProjectLaunch_Click();
    void mnuProjectLaunchSettings_Click();

    void mnuHelpAbout_Click();
    void mnuHelpCheckForUpdate_Click();

    void cmdBrowseGame_Click();
    void cmdBrowseTrainer_Click();
    void cmdLaunch_Click();
    void chkTrainerLaunchesGame_Click();
    void chkLaunchGameFirst_Click();

    void txtGamePath_Change();
    void txtGameSwitch_Change();
    void txtTrainerPath_Change();
    void txtTrainerSwitch_Change();

    void txtGamePath_GotFocus();
    void txtGamePath_LostFocus();
    void txtTrainerPath_GotFocus();
    void txtTrainerPath_LostFocus();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The game's and the trainer's fields and commands work alike; each
    // command takes the side it works on.
    enum class Side { Game, Trainer };
    static constexpr Side Sides[] = {Side::Game, Side::Trainer};
    // What one side's commands need: its boxes, texts and document setters.
    struct SideParts {
        QLineEdit *path;
        QLineEdit *switchBox;
        QString browseTitle;
        QString (*browseFolder)();
        QString switchPrompt;
        QString switchTitle;
        void (*setPath)(const QString &);
        void (*setSwitch)(const QString &);
        void (frmMain::*gotFocus)();
        void (frmMain::*lostFocus)();
    };
    SideParts parts(Side side) const;

    void pathChanged(Side side);
    void switchChanged(Side side);
    void browseFor(Side side);
    void askForSwitch(Side side);

    void connectControls();
    void Form_Load();

    void commitDataRequest(QSessionManager &manager);
    void refreshFromDocument();
    // The folder the VarnFile dialogs start in.
    static QString varnFileFolder();
    void setUpBrowse(const QString &title, const QString &initDir);
    void tellOpenRefused(const SFile::Opened &opened, const QString &fileName);
    // Asks whether to save unsaved work first; false when the command must
    // stop (Cancel, or a save that did not happen).
    bool offerToSave(const QString &question);
    void showSaveError(const Failure &failure);
    void setBoxColour(QLineEdit *box, const QColor &colour);

    const std::unique_ptr<Ui::frmMain> ui;

    // The one file dialog of the window: every command sets it up before
    // showing it.
    Dialogs::FileDialog m_cdgVarnFile;
    // The names it returned last, one for programs (Browse) and one for
    // VarnFiles (Open, Save As): a program's name must never be offered
    // for saving a VarnFile.
    QString m_lastProgram;
    QString m_lastVarnFile;
};
