#pragma once

#include "document/Dialogs.h"
#include "runners/Runner.h"

#include <QDialog>

#include <memory>
#include <optional>
#include <utility>

class QComboBox;
class QFormLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace Ui {
class LaunchSettingsDialog;
}

// The Launch Settings dialog: for the game and the trainer, how each will
// start as found now and the user's choice of how; when the trainer starts
// and whether it closes with the game; and a shortcut to the saved
// VarnFile. Shown by QtDialogs::launchSettings; laid out in
// LaunchSettingsDialog.ui.
class LaunchSettingsDialog : public QDialog {
    Q_OBJECT
public:
    explicit LaunchSettingsDialog(const Dialogs::LaunchSettings &launch,
                                  QWidget *parent = nullptr);
    ~LaunchSettingsDialog() override;

    // The choices the dialog holds now. Fields the chosen method does not
    // use are left out, so that a choice put back to Automatic is the
    // default again and leaves no trace in the VarnFile.
    Runner::Settings settings() const;

    // The user's names for the methods, as the choice lists show them.
    static QString methodName(Runner::Method method);

    // All of the dialog where its screen has room; what fits where not.
    QSize sizeHint() const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // One program's group of controls.
    struct Side {
        QFormLayout *form = nullptr;
        QLabel *found = nullptr;
        QLabel *command = nullptr; // the line a shell would run for the same start
        QComboBox *method = nullptr;
        QLabel *programLabel = nullptr;
        QHBoxLayout *programRow = nullptr;
        QLineEdit *program = nullptr;
        QPushButton *browseProgram = nullptr;
        QHBoxLayout *prefixRow = nullptr;
        QLineEdit *prefix = nullptr;
        QPushButton *browsePrefix = nullptr;
        QLineEdit *appId = nullptr; // the game's only
    };

    void buildSide(Side &side, bool throughSteam);
    void alignLabelColumns();
    static QString programCaption(Runner::Method method);
    void buildRefusal();
    void buildTrainerStart();
    void buildShortcut();
    void load(const Runner::Settings &settings);

    static Runner::Method methodOf(const Side &side);
    static Runner::Choice choiceOf(const Side &side);
    void showMethodFields(Side &side);
    void browseProgram(Side &side);
    void browsePrefix(Side &side);
    void refreshPreview();
    void refreshMeeting(const Runner::Plan &plan);
    void refreshTrainerStart();
    void refreshAccept();
    void createShortcut();

    const std::function<Runner::Plan(const Runner::Settings &)> m_preview;
    const std::function<QString(bool)> m_createShortcut;
    // The choices the texts shown were found for: leaving a field that was
    // not changed asks the launchers' files nothing.
    std::optional<std::pair<Runner::Choice, Runner::Choice>> m_previewed;

    const std::unique_ptr<Ui::LaunchSettingsDialog> ui;
    Side m_game;
    Side m_trainer;
    // The prefix the game runs in, as last found.
    QString m_gamePrefix;
    // What the trainer would be left to the program, for the game choice
    // it was found for: where it joins the game.
    std::optional<std::pair<Runner::Choice, Runner::Plan>> m_joined;
};
