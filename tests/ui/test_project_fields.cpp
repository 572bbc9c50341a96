// The window's text boxes, switch input boxes and check boxes, driven as a
// user would drive them, with scripted answers to every dialog.

#include "support/WindowCommandsProject.h"

// Qt Test calls initTestCase once, then init before and cleanup after every slot and every data
// row, so each row starts from the state that ProjectCommandsTest's setUpTest builds.
class TestProjectFields : public ProjectCommandsTest {
    Q_OBJECT

private slots:
    void initTestCase() { setUpTestCase(); }
    void init() { setUpTest(); }
    void cleanup() { tearDownTest(); }

    // ---- Text boxes -------------------------------------------------------

    void typingStoresTheWholeText_data()
    {
        // boxName is the object name that box() looks up, and typed is the text entered key by
        // key, with the first character sent alone before the rest.
        QTest::addColumn<QString>("boxName");
        QTest::addColumn<QString>("typed");
        // The leading and trailing spaces stay in the typed text, and the stored value is compared
        // with it exactly, so no trimming may happen on the way to SFile.
        QTest::newRow("game switch") << QStringLiteral("txtGameSwitch") << QStringLiteral(" -window ");
        QTest::newRow("trainer switch") << QStringLiteral("txtTrainerSwitch") << QStringLiteral("/fly");
        // A typed path is the path Save writes and Launch starts.
        QTest::newRow("game path") << QStringLiteral("txtGamePath") << QStringLiteral("/games/a.exe");
        QTest::newRow("trainer path") << QStringLiteral("txtTrainerPath") << QStringLiteral("/games/t.exe");
    }

    // Takes a box through three stages: one key, then the rest of the text, then select all and
    // Delete, reading the stored value after each stage.
    void typingStoresTheWholeText()
    {
        QFETCH(QString, boxName);
        QFETCH(QString, typed);
        // Maps the box name to the matching SFile getter. Any name other than the first three
        // falls through to the trainer path, so a new row for another box would read the wrong
        // value.
        const auto stored = [boxName] {
            if (boxName == QLatin1String("txtGameSwitch"))
                return SFile::getGameSwitch();
            if (boxName == QLatin1String("txtTrainerSwitch"))
                return SFile::getTrainerSwitch();
            if (boxName == QLatin1String("txtGamePath"))
                return SFile::getGamePath();
            return SFile::getTrainerPath();
        };
        // The window is shown and the box focused before the dialog log is cleared, so a message
        // raised by focus entering a path box is dropped and only messages from typing can remain.
        showWindow();
        QLineEdit *edit = box(boxName);
        edit->setFocus(Qt::OtherFocusReason);
        m_dialogs.clear();

        // The first character goes alone as a Latin-1 key, for example the space of " -window ",
        // which stores " ". Checking here shows that the first single edit already stores the
        // text, sets the file flag and marks the title dirty.
        QTest::keyClick(edit, typed.at(0).toLatin1());
        QCOMPARE(stored(), typed.left(1));
        QVERIFY(SFile::getFileFlag());
        QCOMPARE(shownTitle(), dirtyTitle());

        // keyClicks types the remaining characters one by one; for "/fly" the stored value must
        // then be "/fly" in full.
        QTest::keyClicks(edit, typed.mid(1));
        QCOMPARE(stored(), typed);

        // Deleting everything stores the empty text.
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        // The emptied box stores an empty text, and the flag stays set after the delete.
        QCOMPARE(stored(), QString());
        QVERIFY(SFile::getFileFlag());
        // An empty path box is never checked.
        QVERIFY(m_dialogs.messages.isEmpty());
    }

    // The boxes are expected to start empty after setUpTest, so setting an empty text again must
    // leave the file flag clear and the title clean.
    void settingTheSameTextIsNoChange()
    {
        box(QStringLiteral("txtGameSwitch"))->setText(QString());
        box(QStringLiteral("txtGamePath"))->setText(QString());
        QVERIFY(!SFile::getFileFlag());
        QCOMPARE(shownTitle(), cleanTitle());
    }

    // ---- Switch input boxes -----------------------------------------------

    void switchInput_data()
    {
        // item is the object name of the menu action, prompt and title are what the input dialog
        // must be asked with, answer is the scripted reply and expected is the box text
        // afterwards.
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("boxName");
        QTest::addColumn<QString>("prompt");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("expected");
        const QString gameItem = QStringLiteral("mnuProjrectSwitchGame");
        const QString trainerItem = QStringLiteral("mnuProjectSwitchTrainer");
        const QString gamePrompt = QStringLiteral("Please enter a game switch");
        const QString trainerPrompt = QStringLiteral("Please enter a trainer switch");
        const QString gameTitle = QStringLiteral("Input Game Switch");
        const QString trainerTitle = QStringLiteral("Input Trainer Switch");
        const QString gameBox = QStringLiteral("txtGameSwitch");
        const QString trainerBox = QStringLiteral("txtTrainerSwitch");

        QTest::newRow("game, new switch") << gameItem << gameBox << gamePrompt << gameTitle
                                          << QStringLiteral("-nosound") << QStringLiteral("-nosound");
        // An empty QString answer is how a cancelled input box is scripted: the box keeps "old".
        QTest::newRow("game, cancelled") << gameItem << gameBox << gamePrompt << gameTitle << QString()
                                         << QStringLiteral("old");
        // Two spaces are not empty, so they are stored as given and they set the file flag.
        QTest::newRow("game, spaces only") << gameItem << gameBox << gamePrompt << gameTitle
                                           << QStringLiteral("  ") << QStringLiteral("  ");
        QTest::newRow("trainer, new switch") << trainerItem << trainerBox << trainerPrompt
                                             << trainerTitle << QStringLiteral("/a /b")
                                             << QStringLiteral("/a /b");
        QTest::newRow("trainer, cancelled") << trainerItem << trainerBox << trainerPrompt
                                            << trainerTitle << QString() << QStringLiteral("old");
    }

    void switchInput()
    {
        QFETCH(QString, item);
        QFETCH(QString, boxName);
        QFETCH(QString, prompt);
        QFETCH(QString, title);
        QFETCH(QString, answer);
        QFETCH(QString, expected);
        // The "old" text is put in first and the flag cleared after it, so the flag read at the
        // end comes only from the menu command.
        box(boxName)->setText(QStringLiteral("old"));
        SFile::setFileFlag(SFile::False, *m_window);

        // One scripted answer is queued before the action fires. The recorded inputs must then
        // hold exactly one request, asked with the row's prompt and title.
        m_dialogs.inputAnswers.enqueue(answer);
        control<QAction>(item)->trigger();
        QCOMPARE(m_dialogs.inputs.size(), 1);
        QCOMPARE(m_dialogs.inputs[0].prompt, prompt);
        QCOMPARE(m_dialogs.inputs[0].title, title);
        QCOMPARE(box(boxName)->text(), expected);
        // Every row names one of the two switch boxes, so any box other than the game switch reads
        // the trainer switch.
        const QString stored = boxName == QLatin1String("txtGameSwitch") ? SFile::getGameSwitch()
                                                                         : SFile::getTrainerSwitch();
        QCOMPARE(stored, expected);
        // A non-empty answer stores the text and sets the flag. A cancelled one, for example,
        // leaves "old" and a clear flag.
        QCOMPARE(SFile::getFileFlag(), !answer.isEmpty());
    }

    // ---- Check boxes ------------------------------------------------------

    void trainerLaunchesGameDisablesTheGameSide()
    {
        // The game-side widgets that ticking the option must disable. gameItems holds the matching
        // menu actions, and untouched holds the trainer-side controls and Launch, which must stay
        // enabled.
        const QStringList gameSide = {QStringLiteral("txtGamePath"), QStringLiteral("txtGameSwitch"),
                                      QStringLiteral("cmdBrowseGame"), QStringLiteral("picXPShim2"),
                                      QStringLiteral("fraGameData"), QStringLiteral("lblGameSwitch")};
        const QStringList gameItems = {QStringLiteral("mnuProjectBrowseGame"),
                                       QStringLiteral("mnuProjrectSwitchGame")};
        const QStringList untouched = {QStringLiteral("chkLaunchGameFirst"),
                                       QStringLiteral("txtTrainerPath"),
                                       QStringLiteral("txtTrainerSwitch"),
                                       QStringLiteral("cmdBrowseTrainer"), QStringLiteral("cmdLaunch")};
        // A red box from an earlier check gives way to the option's colour.
        box(QStringLiteral("txtGamePath"))->setText(missingFile(QStringLiteral("gone.exe")));
        // Checking a missing game path first colours that box red, so the test can see the
        // option's colour replace the red.
        m_window->checkPathBox(box(QStringLiteral("txtGamePath")));
        // The flag is cleared so that the flag read after the click comes from the check box
        // alone.
        SFile::setFileFlag(SFile::False, *m_window);
        auto *check = control<QCheckBox>(QStringLiteral("chkTrainerLaunchesGame"));

        // click() toggles the box as a mouse click would. It must store the option, set the flag
        // and mark the title dirty.
        check->click();
        QVERIFY(SFile::getTrainerLaunchesGame());
        QVERIFY(SFile::getFileFlag());
        QCOMPARE(shownTitle(), dirtyTitle());
        // QVERIFY2 puts the failing control's name in the failure message.
        for (const QString &name : gameSide)
            QVERIFY2(!control(name)->isEnabled(), qPrintable(name));
        for (const QString &name : gameItems)
            QVERIFY2(!control<QAction>(name)->isEnabled(), qPrintable(name));
        for (const QString &name : untouched)
            QVERIFY2(control(name)->isEnabled(), qPrintable(name));
        // While disabled, both game text boxes take buttonFace as their Base colour.
        for (const QString &name : {QStringLiteral("txtGamePath"), QStringLiteral("txtGameSwitch")})
            QCOMPARE(box(name)->palette().color(QPalette::Base), m_window->buttonFace());
        // The two colours must differ, or the colour comparisons before and after this line could
        // not tell the two states apart.
        QVERIFY(m_window->buttonFace() != m_window->windowBackground());

        // The flag is cleared again, so the second click must set it by itself.
        SFile::setFileFlag(SFile::False, *m_window);
        check->click();
        QVERIFY(!SFile::getTrainerLaunchesGame());
        QVERIFY(SFile::getFileFlag());
        for (const QString &name : gameSide)
            QVERIFY2(control(name)->isEnabled(), qPrintable(name));
        for (const QString &name : gameItems)
            QVERIFY2(control<QAction>(name)->isEnabled(), qPrintable(name));
        // Unticking restores windowBackground, not the earlier red.
        for (const QString &name : {QStringLiteral("txtGamePath"), QStringLiteral("txtGameSwitch")})
            QCOMPARE(box(name)->palette().color(QPalette::Base), m_window->windowBackground());

        // Set by code, as Open does, it reacts all the same.
        check->setChecked(true);
        QVERIFY(SFile::getTrainerLaunchesGame());
        QVERIFY(!control(QStringLiteral("fraGameData"))->isEnabled());
    }

    // Ticking chkLaunchGameFirst, by click or by code, must store the option and set the flag, and
    // no other widget's enabled state may change.
    void launchGameFirstOnlyStoresTheOption()
    {
        auto *check = control<QCheckBox>(QStringLiteral("chkLaunchGameFirst"));
        // findChildren searches the whole tree under the central widget. The same list is used
        // before and after, so enabledBefore[i] pairs with others[i].
        QList<QWidget *> others = m_window->centralWidget()->findChildren<QWidget *>();
        others.removeAll(check);
        QList<bool> enabledBefore;
        for (QWidget *w : others)
            enabledBefore << w->isEnabled();

        check->click();
        QVERIFY(SFile::getLaunchGameFirst());
        QVERIFY(SFile::getFileFlag());
        // The flag is cleared so the setChecked(false) step shows that a change made by code also
        // sets it.
        SFile::setFileFlag(SFile::False, *m_window);
        check->setChecked(false);
        QVERIFY(!SFile::getLaunchGameFirst());
        QVERIFY(SFile::getFileFlag());
        for (qsizetype i = 0; i < others.size(); ++i)
            QCOMPARE(others[i]->isEnabled(), enabledBefore[i]);
    }
};

// QTEST_MAIN supplies main(), creates the application and runs the private slots in order. The
// .moc include is needed because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TestProjectFields)
#include "test_project_fields.moc"
