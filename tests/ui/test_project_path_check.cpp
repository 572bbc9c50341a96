// The check of the path boxes and when focus makes it, driven as a user
// would drive them, with scripted answers to every dialog.

#include "support/WindowCommandsProject.h"

// init and cleanup wrap every slot and data row in ProjectCommandsTest's setup and teardown, so
// the dialog log and the box texts start fresh.
class TestProjectPathCheck : public ProjectCommandsTest {
    Q_OBJECT

private slots:
    void initTestCase() { setUpTestCase(); }
    void init() { setUpTest(); }
    void cleanup() { tearDownTest(); }

    // ---- Path check -------------------------------------------------------

    void checkPathBox_data()
    {
        QTest::addColumn<QString>("boxName");
        // file gives what the box text points at; red says whether the check must mark it as
        // missing.
        QTest::addColumn<QString>("file"); // "existing", "missing", "folder" or ""
        QTest::addColumn<bool>("red");
        // An empty box is not checked at all: no message, and its colour is kept.
        QTest::newRow("game, empty") << QStringLiteral("txtGamePath") << QString() << false;
        QTest::newRow("game, existing") << QStringLiteral("txtGamePath") << QStringLiteral("existing") << false;
        QTest::newRow("game, missing") << QStringLiteral("txtGamePath") << QStringLiteral("missing") << true;
        QTest::newRow("trainer, missing") << QStringLiteral("txtTrainerPath") << QStringLiteral("missing") << true;
        // A folder path counts as missing, just as an absent file does.
        QTest::newRow("trainer, a folder") << QStringLiteral("txtTrainerPath") << QStringLiteral("folder") << true;
    }

    void checkPathBox()
    {
        QFETCH(QString, boxName);
        QFETCH(QString, file);
        QFETCH(bool, red);
        QString text;
        if (file == QLatin1String("existing"))
            text = existingFile(QStringLiteral("here.exe"));
        else if (file == QLatin1String("missing"))
            text = missingFile(QStringLiteral("gone.exe"));
        else if (file == QLatin1String("folder"))
            text = m_tmp->path();
        QLineEdit *edit = box(boxName);
        edit->setText(text);
        // A colour the check must replace, or keep when the box is empty.
        const QColor before(0, 0, 200);
        // Base is set to a blue that no outcome uses, so each branch below can tell whether the
        // check changed it.
        QPalette palette = edit->palette();
        palette.setColor(QPalette::Base, before);
        edit->setPalette(palette);

        // Called directly, so no focus event takes part.
        m_window->checkPathBox(edit);
        if (text.isEmpty()) {
            QCOMPARE(edit->palette().color(QPalette::Base), before);
            QVERIFY(m_dialogs.messages.isEmpty());
        } else if (red) {
            // A missing path turns the box to missingFileColour and shows one OkExclamation
            // message that quotes the text as typed.
            QCOMPARE(edit->palette().color(QPalette::Base), frmMain::missingFileColour());
            QCOMPARE(m_dialogs.texts(),
                     QStringList{QStringLiteral("The file \"") + text + QStringLiteral("\" does not exist!")});
            QCOMPARE(m_dialogs.messages[0].style, Dialogs::OkExclamation);
        } else {
            // An existing file resets Base to windowBackground, replacing the blue.
            QCOMPARE(edit->palette().color(QPalette::Base), m_window->windowBackground());
            QVERIFY(m_dialogs.messages.isEmpty());
        }
    }

    // ---- Focus ------------------------------------------------------------

    void focusByKeyboardChecksOnEntryAndExit_data()
    {
        QTest::addColumn<QString>("before");  // the control Tab leaves
        QTest::addColumn<QString>("boxName");
        // chkLaunchGameFirst sits just before txtGamePath in the Tab order, and cmdBrowseGame just
        // before txtTrainerPath.
        QTest::newRow("game path") << QStringLiteral("chkLaunchGameFirst") << QStringLiteral("txtGamePath");
        QTest::newRow("trainer path") << QStringLiteral("cmdBrowseGame") << QStringLiteral("txtTrainerPath");
    }

    void focusByKeyboardChecksOnEntryAndExit()
    {
        QFETCH(QString, before);
        QFETCH(QString, boxName);
        const QString missing = missingFile(QStringLiteral("gone.exe"));
        box(boxName)->setText(missing);
        showWindow();
        // Focus starts on the control before the box. processEvents lets the focus change settle,
        // and the log is cleared after it so that only Tab-driven checks are counted.
        control(before)->setFocus(Qt::OtherFocusReason);
        QCoreApplication::processEvents();
        m_dialogs.clear();
        const QString message = QStringLiteral("The file \"") + missing + QStringLiteral("\" does not exist!");

        // Tab into the box checks once. QTRY polls because the message may come after the key
        // event returns.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), box(boxName));
        QTRY_COMPARE(m_dialogs.texts(), QStringList{message});
        // The box is also coloured red on entry.
        QCOMPARE(box(boxName)->palette().color(QPalette::Base), frmMain::missingFileColour());

        // Tab out of the box checks again with the same text, giving two messages.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTRY_COMPARE(m_dialogs.texts(), (QStringList{message, message}));
        // Shift+Tab comes back in: once more.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), box(boxName));
        // Entry, exit and re-entry make three messages in all.
        QTRY_COMPARE(m_dialogs.messages.size(), 3);
    }

    void windowActivationDoesNotCheck()
    {
        QLineEdit *edit = box(QStringLiteral("txtGamePath"));
        edit->setText(missingFile(QStringLiteral("gone.exe")));
        showWindow();
        // Setting focus with OtherFocusReason counts as an entry and checks once; that first
        // message is then cleared.
        edit->setFocus(Qt::OtherFocusReason);
        QTRY_COMPARE(m_dialogs.messages.size(), 1);
        m_dialogs.clear();

        // What the box sees while its own message box comes and goes.
        QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
        // Focus events with ActiveWindowFocusReason and PopupFocusReason are sent straight to the
        // box, and none of them may check.
        QApplication::sendEvent(edit, &out);
        QFocusEvent in(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
        QApplication::sendEvent(edit, &in);
        QFocusEvent popupOut(QEvent::FocusOut, Qt::PopupFocusReason);
        QApplication::sendEvent(edit, &popupOut);
        QFocusEvent popupIn(QEvent::FocusIn, Qt::PopupFocusReason);
        QApplication::sendEvent(edit, &popupIn);
        // And a real deactivation and activation of the window.
        QWidget other;
        other.setGeometry(0, 0, 100, 100);
        other.show();
        other.activateWindow();
        // The other window must really become active before the main window is activated again.
        QVERIFY(QTest::qWaitForWindowActive(&other));
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        // Reactivation gives focus back to the same box, yet this must not count as an entry that
        // checks.
        QCOMPARE(QApplication::focusWidget(), edit);
        // A fixed wait: no check follows the window's return.
        QTest::qWait(50);
        QVERIFY(m_dialogs.messages.isEmpty());

        // While a focus move by the mouse does check.
        QTest::mouseClick(box(QStringLiteral("txtTrainerSwitch")), Qt::LeftButton);
        // Clicking another field moves focus out of the game path box with a mouse reason, which
        // checks once.
        QTRY_COMPARE(m_dialogs.messages.size(), 1);
    }

    // Ticking chkTrainerLaunchesGame disables the game path, so Tab from chkLaunchGameFirst skips
    // it and lands on the trainer path.
    void disabledGamePathTakesNoFocus()
    {
        box(QStringLiteral("txtGamePath"))->setText(missingFile(QStringLiteral("gone.exe")));
        // Ticked before the window shows, so the box is already disabled when focus moves.
        control<QCheckBox>(QStringLiteral("chkTrainerLaunchesGame"))->setChecked(true);
        showWindow();
        control(QStringLiteral("chkLaunchGameFirst"))->setFocus(Qt::OtherFocusReason);
        m_dialogs.clear();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), box(QStringLiteral("txtTrainerPath")));
        // A fixed wait: no check of the skipped field follows.
        QTest::qWait(50);
        QVERIFY(m_dialogs.messages.isEmpty());
    }
};

// QTEST_MAIN supplies main() and runs the slots; the .moc include serves the Q_OBJECT class
// declared here.
QTEST_MAIN(TestProjectPathCheck)
#include "test_project_path_check.moc"
