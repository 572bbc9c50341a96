// The window from the keyboard alone and through a screen reader: what Tab
// visits and what each stop is called, and where each access key leads.

#include "app/VHoltMod.h"
#include "document/SFile.h"
#include "support/WindowTest.h"
#include "ui/frmMain.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QtTest>
#include <memory>

namespace {

// One focus stop as tabWalk expects to find it. tabWalk compares each field with the focused
// widget: its object name, its accessible name, its description and its role, and, for line edits
// only, its placeholder text.
struct Stop {
    const char *name;
    // Compared with the accessible Name of the focused widget, so this is the text read aloud, not
    // the object name in the field above.
    const char *spoken;
    // Compared with QAccessibleInterface::role(), so a check box that reported itself as a button
    // would fail here even if its name matched.
    QAccessible::Role role;
    const char *placeholder; // shown in an empty box; "" for none
    const char *description; // what a screen reader says the control is for
};

// Every control the focus can rest on, in the order Tab visits them.
const Stop kStops[] = {
    {"chkTrainerLaunchesGame", "Trainer launches game", QAccessible::CheckBox, "",
     "The trainer starts the game itself, so only the trainer is started and the game data is "
     "not used"},
    {"chkLaunchGameFirst", "Launch game first", QAccessible::CheckBox, "",
     "Saved with the VarnFile; Launch starts the game before the trainer either way"},
    {"txtGamePath", "Game path", QAccessible::EditableText, "Path of the game's program",
     "Full path of the game's program; Browse fills it in"},
    {"txtGameSwitch", "Game switch", QAccessible::EditableText, "",
     "Command-line switch the game is started with"},
    {"cmdBrowseGame", "Browse for the game", QAccessible::Button, "",
     "Choose the game's program in a file dialog"},
    {"txtTrainerPath", "Trainer path", QAccessible::EditableText, "Path of the trainer's program",
     "Full path of the trainer's program; Browse fills it in"},
    {"txtTrainerSwitch", "Trainer switch", QAccessible::EditableText, "",
     "Command-line switch the trainer is started with"},
    {"cmdBrowseTrainer", "Browse for the trainer", QAccessible::Button, "",
     "Choose the trainer's program in a file dialog"},
    {"cmdLaunch", "Launch", QAccessible::Button, "",
     "Start the game and the trainer of the saved VarnFile"},
};
// Nine stops here. tabWalk takes every index modulo this count, so the walk wraps from the last
// stop back to the first in either direction.
constexpr int kStopCount = int(std::size(kStops));

// The application-wide focus widget. It is null while no widget has focus, for example before the
// window has become active.
QWidget *focused()
{
    return QApplication::focusWidget();
}

// Gives a readable marker instead of dereferencing null. A failing QCOMPARE then prints "(no
// focus)" rather than the test crashing.
QString focusedName()
{
    return focused() ? focused()->objectName() : QStringLiteral("(no focus)");
}

// Sends one key click to the open popup menu if there is one, and otherwise to the focus widget. A
// menu opened by an access key takes the keys while the focus widget stays where it was, so the
// item keys after Alt+F must go to the popup.
void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget *target = QApplication::activePopupWidget();
    if (!target)
        target = focused();
    QVERIFY2(target, "nothing to type into");
    // Callers pass plain ints taken from data tables, so the key is cast back to Qt::Key here.
    QTest::keyClick(target, Qt::Key(key), modifiers);
}

} // namespace

// Tests run against the main window made by the WindowTest base, which supplies openWindow,
// m_window and the scripted m_dialogs. Each test drives the window only with key clicks and reads
// the results through the focus and the accessibility interfaces.
class TestAccessibility : public WindowTest {
    Q_OBJECT

    // Everything the user was shown: messages, input prompts, file dialogs.
    QStringList shown() const
    {
        // Message texts come first, then input prompts, then file dialog titles. An empty list
        // therefore means that no dialog of any of the three kinds appeared.
        QStringList out = m_dialogs.texts();
        for (const ScriptedDialogs::Input &input : m_dialogs.inputs)
            out << input.prompt;
        for (const ScriptedDialogs::FileCall &call : m_dialogs.fileCalls)
            out << call.dialog.title;
        return out;
    }

private slots:
    // Every test starts from a freshly opened window that is shown and active.
    void init()
    {
        // openWindow creates m_window, and it must exist before show() and the wait below can use
        // it.
        openWindow();
        m_window->show();
        // Offscreen, the focus moves only inside the active window.
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    }

    // Closes popups one at a time until none is active. A menu left open by a failed test would
    // otherwise take the keys of the next test. The window is destroyed before allAnswersUsed
    // checks that each scripted answer was consumed.
    void cleanup()
    {
        while (QWidget *popup = QApplication::activePopupWidget())
            popup->close();
        m_window.reset();
        QVERIFY2(allAnswersUsed(), "a scripted answer was not used");
    }

    // The same walk runs twice: forwards with Tab and backwards with Shift+Tab.
    void tabWalk_data()
    {
        QTest::addColumn<bool>("forward");
        QTest::newRow("Tab") << true;
        QTest::newRow("Shift+Tab") << false;
    }

    void tabWalk()
    {
        QFETCH(bool, forward);
        // The window opens with the focus on its first control.
        QCOMPARE(focusedName(), QLatin1String(kStops[0].name));

        // Once round the window and back to where the walk began.
        for (int step = 0; step <= kStopCount; ++step) {
            // Forwards, steps 0 to 9 give indices 0,1,…,8,0. Backwards, (9-step)%9 gives
            // 0,8,7,…,1,0. Both walks start and end on the first stop, so the last comparison
            // checks the wrap-around.
            const int index = forward ? step % kStopCount : (kStopCount - step) % kStopCount;
            const Stop &stop = kStops[index];
            QCOMPARE(focusedName(), QLatin1String(stop.name));
            // The widget's focus is not enough: the accessibility layer must also report the same
            // stop, with the same name, description, role and focused state.
            QAccessibleInterface *spoken = QAccessible::queryAccessibleInterface(focused());
            QVERIFY(spoken);
            QCOMPARE(spoken->text(QAccessible::Name), QString::fromUtf8(stop.spoken));
            QCOMPARE(spoken->text(QAccessible::Description), QString::fromUtf8(stop.description));
            QCOMPARE(spoken->role(), stop.role);
            QVERIFY2(spoken->state().focused, stop.name);
            // Only line edits have placeholder text. Check boxes and buttons skip this comparison,
            // which is why their placeholder field is "".
            if (auto *box = qobject_cast<QLineEdit *>(focused()))
                QCOMPARE(box->placeholderText(), QString::fromUtf8(stop.placeholder));
            press(Qt::Key_Tab, forward ? Qt::NoModifier : Qt::ShiftModifier);
        }
        // Tabbing across every control must not trigger one. No message, input prompt or file
        // dialog may have appeared.
        QVERIFY(shown().isEmpty());
    }

    // Both switch labels read "Switch:", so only the label relation tells a screen reader which
    // box each one names.
    void switchLabelsAreSpokenWithTheirBoxes_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("box");
        QTest::newRow("game") << QStringLiteral("lblGameSwitch") << QStringLiteral("txtGameSwitch");
        QTest::newRow("trainer") << QStringLiteral("lblTrainerSwitch")
                                 << QStringLiteral("txtTrainerSwitch");
    }

    void switchLabelsAreSpokenWithTheirBoxes()
    {
        QFETCH(QString, label);
        QFETCH(QString, box);
        QAccessibleInterface *boxFace =
            QAccessible::queryAccessibleInterface(m_window->findChild<QLineEdit *>(box));
        QAccessibleInterface *labelFace =
            QAccessible::queryAccessibleInterface(m_window->findChild<QLabel *>(label));
        QVERIFY(boxFace && labelFace);
        // A screen reader finds the label that names the box...
        const auto labels = boxFace->relations(QAccessible::Label);
        QCOMPARE(labels.size(), 1);
        // Interface pointers are compared, relying on queryAccessibleInterface returning the same
        // cached interface for the same widget.
        QCOMPARE(labels.first().first, labelFace);
        // ...and the box that the label names.
        const auto labelled = labelFace->relations(QAccessible::Labelled);
        QCOMPARE(labelled.size(), 1);
        QCOMPARE(labelled.first().first, boxFace);
        QCOMPARE(labelFace->text(QAccessible::Name), QStringLiteral("Switch:"));
    }

    // The test starts on cmdLaunch so the focus has to move. T has a single owner, so Alt+T both
    // focuses the check box and toggles it. QTRY_VERIFY polls until the checked state arrives.
    void trainerAccessKeyTogglesItsBox()
    {
        control("cmdLaunch")->setFocus(Qt::OtherFocusReason);
        press(Qt::Key_T, Qt::AltModifier);
        QCOMPARE(focusedName(), QStringLiteral("chkTrainerLaunchesGame"));
        QTRY_VERIFY(control<QCheckBox>("chkTrainerLaunchesGame")->isChecked());
        // With the trainer launching the game, the game path box is disabled, matching the
        // description in kStops.
        QVERIFY(!control("txtGamePath")->isEnabled());
    }

    void sharedAccessKeyTakesTurns()
    {
        // "&Launch Game First" and "&Launch" share L: each press moves the
        // focus to the other one and presses neither, so a user never
        // launches by accident and Space then does what the focus shows.
        control("txtGameSwitch")->setFocus(Qt::OtherFocusReason);
        // Records where each of three Alt+L presses leaves the focus.
        QStringList reached;
        for (int i = 0; i < 3; ++i) {
            press(Qt::Key_L, Qt::AltModifier);
            reached << focusedName();
        }
        // The first two presses are compared as a set, because which owner of L comes first
        // depends on where the cycle starts. Comparing the third press with the first proves the
        // focus alternates rather than sticking.
        QCOMPARE(QSet<QString>(reached.cbegin(), reached.cbegin() + 2),
                 (QSet<QString>{QStringLiteral("chkLaunchGameFirst"), QStringLiteral("cmdLaunch")}));
        QCOMPARE(reached[2], reached[0]);
        // The check box is never toggled by the access key, and no launch message appears. The
        // document also records no edit.
        QVERIFY(!control<QCheckBox>("chkLaunchGameFirst")->isChecked());
        QVERIFY(shown().isEmpty());
        QVERIFY(!SFile::getFileFlag());

        // Brings the focus to cmdLaunch wherever the cycle left it. One more press is enough
        // because L has exactly two owners.
        if (focusedName() != QLatin1String("cmdLaunch"))
            press(Qt::Key_L, Qt::AltModifier);
        QCOMPARE(focusedName(), QStringLiteral("cmdLaunch"));
        // Space presses the focused button. On the fresh, never-saved document, Launch stops at
        // its save-first message.
        press(Qt::Key_Space);
        QCOMPARE(shown(),
                 QStringList{QStringLiteral("Please save your work before launching the VarnFile!")});
    }

    // Each row gives the Alt key that opens a menu, the object name of the popup that must open,
    // and the item keys pressed inside it (two for a submenu, as with B then G). It also gives the
    // first text the user sees and a message answer.
    void menuAccessKeysRunItems_data()
    {
        QTest::addColumn<int>("menuKey");
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QList<int>>("itemKeys");
        QTest::addColumn<QString>("firstShown");
        QTest::addColumn<int>("answer");

        // The value -1 tells menuAccessKeysRunItems not to queue any message answer; the test
        // queues one only for answer >= 0.
        const int none = -1;
        QTest::newRow("Alt+F N: New") << int(Qt::Key_F) << QStringLiteral("mnuFile")
                                      << QList<int>{Qt::Key_N}
                                      << QStringLiteral("Close untitled and create a new VarnFile?")
                                      << int(Dialogs::No);
        QTest::newRow("Alt+F A: Save As") << int(Qt::Key_F) << QStringLiteral("mnuFile")
                                          << QList<int>{Qt::Key_A} << QStringLiteral("Save VarnFile")
                                          << none;
        // Exit is answered No, so the window must still be visible afterwards.
        QTest::newRow("Alt+F X: Exit")
            << int(Qt::Key_F) << QStringLiteral("mnuFile") << QList<int>{Qt::Key_X}
            << QStringLiteral("Are you sure you want to exit Quillmarsh Varnholt?") << int(Dialogs::No);
        QTest::newRow("Alt+P B G: Browse Game") << int(Qt::Key_P) << QStringLiteral("mnuProject")
                                                << QList<int>{Qt::Key_B, Qt::Key_G}
                                                << QStringLiteral("Locate Game") << none;
        QTest::newRow("Alt+P S T: Switch Trainer")
            << int(Qt::Key_P) << QStringLiteral("mnuProject") << QList<int>{Qt::Key_S, Qt::Key_T}
            << QStringLiteral("Please enter a trainer switch") << none;
        QTest::newRow("Alt+P L: Launch")
            << int(Qt::Key_P) << QStringLiteral("mnuProject") << QList<int>{Qt::Key_L}
            << QStringLiteral("Please save your work before launching the VarnFile!") << none;
        QTest::newRow("Alt+H A: About") << int(Qt::Key_H) << QStringLiteral("mnuHelp")
                                        << QList<int>{Qt::Key_A} << VHoltMod::aboutText() << none;
    }

    void menuAccessKeysRunItems()
    {
        QFETCH(int, menuKey);
        QFETCH(QString, menu);
        QFETCH(QList<int>, itemKeys);
        QFETCH(QString, firstShown);
        QFETCH(int, answer);
        // A message answer is queued only for items that ask a question.
        if (answer >= 0)
            m_dialogs.answers.enqueue(Dialogs::Answer(answer));
        // Cancel whatever file dialog or input box the item opens.
        m_dialogs.fileAnswers.enqueue(std::nullopt);
        // An empty string answers an input box as cancelled, just as nullopt does for a file
        // dialog.
        m_dialogs.inputAnswers.enqueue(QString());

        press(menuKey, Qt::AltModifier);
        // The menu opens through the event loop, so the test polls until a popup is active.
        QTRY_VERIFY(QApplication::activePopupWidget());
        QCOMPARE(QApplication::activePopupWidget()->objectName(), menu);
        // Each item key goes to the popup through press; a submenu key opens the next popup, which
        // then gets the following key.
        for (int key : itemKeys)
            press(key);

        // The popup closes once its item has run.
        QTRY_VERIFY(!QApplication::activePopupWidget());
        // Exactly one thing is shown, because the queued cancels stop each item at its first
        // dialog.
        QCOMPARE(shown(), QStringList{firstShown});
        QVERIFY(m_window->isVisible());
        // Items that open neither a file dialog nor an input box leave these answers unused.
        // Clearing them keeps allAnswersUsed in cleanup from failing.
        m_dialogs.fileAnswers.clear();
        m_dialogs.inputAnswers.clear();
    }
};

QTEST_MAIN(TestAccessibility)
#include "test_accessibility.moc"
