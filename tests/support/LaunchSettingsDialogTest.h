#pragma once

// What the Launch Settings dialog tests share: the real dialog opened through
// QtDialogs, its controls worked as a user works them, and a stand-in for the
// document's planning that shows which settings it was asked about.

#include "support/ScriptedDialogs.h"
#include "support/ModalDialogs.h"
#include "ui/LaunchSettingsDialog.h"
#include "ui/QtDialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <functional>

using Runner::Method;
using Runner::TrainerStart;

Q_DECLARE_METATYPE(Runner::Settings)
using Work = std::function<void(QWidget *)>;
Q_DECLARE_METATYPE(Work)

template <typename T>
T *part(QWidget *dialog, const char *name)
{
    T *found = dialog->findChild<T *>(QLatin1String(name));
    if (!found)
        qWarning("no control %s", name);
    return found;
}

// Picks a method as the user does, from the list by keyboard.
inline void chooseMethod(QWidget *dialog, const char *combo, Method method)
{
    auto *box = part<QComboBox>(dialog, combo);
    box->setFocus();
    const int wanted = box->findData(int(method));
    while (box->currentIndex() < wanted)
        QTest::keyClick(box, Qt::Key_Down);
    while (box->currentIndex() > wanted)
        QTest::keyClick(box, Qt::Key_Up);
}

// Types into a field and leaves it, as the user does before looking at
// what was found.
inline void typeInto(QWidget *dialog, const char *field, const QString &text)
{
    auto *edit = part<QLineEdit>(dialog, field);
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Tab);
}

inline void setSeconds(QWidget *dialog, const char *spin, int seconds)
{
    auto *box = part<QSpinBox>(dialog, spin);
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, QString::number(seconds));
    QTest::keyClick(box, Qt::Key_Tab);
}

// Clicks an option or a check box on its mark, where a click always lands.
inline void tick(QWidget *dialog, const char *name)
{
    auto *button = part<QAbstractButton>(dialog, name);
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
}

inline void clickOk(QWidget *dialog)
{
    QTest::mouseClick(part<QDialogButtonBox>(dialog, "buttonBox")->button(QDialogButtonBox::Ok),
                      Qt::LeftButton);
}

// Stands in for the document's planning: texts that show which settings
// they were found for, and a refusal for a program named "missing".
struct Preview {
    QList<Runner::Settings> asked;
    Runner::Launcher launcher = Runner::Launcher::None;

    Runner::Plan operator()(const Runner::Settings &settings)
    {
        asked << settings;
        Runner::Plan plan;
        plan.launcher = launcher;
        // The game runs in /g/pfx with a Wine build of its own, where a
        // trainer left to the program joins it; Wine chosen for the trainer
        // runs the chosen build, the system's by default, in the chosen
        // prefix.
        plan.gamePrefix = QStringLiteral("/g/pfx");
        plan.game.program = QStringLiteral("/g/pfx/drive_c/Game/game.exe");
        plan.game.folder = QStringLiteral("/g/pfx/drive_c/Game");
        plan.game.helper = QStringLiteral("/opt/wine-9/bin/wine");
        plan.game.winePrefix = QStringLiteral("/g/pfx");
        plan.trainer.program = QStringLiteral("/t/My Trainer.exe");
        plan.trainer.folder = QStringLiteral("/t");
        if (settings.trainer.method == Method::Automatic) {
            plan.trainer.helper = QStringLiteral("/opt/wine-9/bin/wine");
            plan.trainer.winePrefix = QStringLiteral("/g/pfx");
        } else if (settings.trainer.method == Method::Wine) {
            plan.trainer.helper = settings.trainer.program.isEmpty() ? QStringLiteral("/usr/bin/wine")
                                                                     : settings.trainer.program;
            plan.trainer.winePrefix = settings.trainer.prefix;
        }
        plan.gameText = QStringLiteral("game: %1 %2 %3")
                            .arg(Runner::methodKey(settings.game.method), settings.game.program,
                                 settings.game.appId);
        plan.trainerText = QStringLiteral("trainer: %1 %2")
                               .arg(Runner::methodKey(settings.trainer.method),
                                    settings.trainer.prefix);
        if (settings.game.program == QLatin1String("missing"))
            plan.refusal = Failure{-1, QStringLiteral("The <b>Wine</b> build is missing.")};
        return plan;
    }
};

class LaunchSettingsDialogTest : public QObject {
protected:
    QtDialogs m_qt;
    ScriptedDialogs m_scripted;
    Preview m_preview;

    Dialogs::LaunchSettings request(const Runner::Settings &settings = {})
    {
        Dialogs::LaunchSettings launch;
        launch.settings = settings;
        launch.preview = [this](const Runner::Settings &s) { return m_preview(s); };
        return launch;
    }

    // The body of each test program's init().
    void setUpTest()
    {
        // The dialog's own messages go through the program's Dialogs.
        m_scripted.reset();
        setDialogs(&m_scripted);
        m_preview.asked.clear();
        m_preview.launcher = Runner::Launcher::None;
    }
};
