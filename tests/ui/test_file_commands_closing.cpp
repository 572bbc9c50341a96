// File > Exit, closing the window and the session's end: the questions they
// ask and what each answer does, driven through the real window with
// scripted answers.

#include "support/WindowCommandsFile.h"

// Checks what the main window does when it is closed directly, when the Exit action is triggered,
// and when the session ends. Each closing row sets whether the document has a file, whether it has
// unsaved changes, which answer is queued for the first question and how the save dialog is
// scripted. The test then checks which question came first, whether a save error followed, whether
// the window is still visible, and which file on disk holds the edit. The session tests call
// sessionEnding or emit commitDataRequest and check the questions asked and whether the session
// may end. Answers are queued in m_dialogs before the command runs.
class TestFileClosing : public FileCommandsTest {
    Q_OBJECT

private slots:
    // Qt Test calls initTestCase once before the first test, init before each data row and cleanup
    // after it, so each row starts from what setUpTest builds.
    void initTestCase() { setUpTestCase(); }
    void init() { setUpTest(); }
    void cleanup() { tearDownTest(); }

    // ---- Closing ----------------------------------------------------------

    void closing_data()
    {
        // A value of "exit" triggers the mnuFileExit action; any other value calls close() on the
        // window itself.
        QTest::addColumn<QString>("via"); // "close" or "exit"
        QTest::addColumn<bool>("saved");
        QTest::addColumn<bool>("dirty");
        QTest::addColumn<int>("answer");
        // The value goes to scriptSaveDialog. A file name here is also the file that writtenTo
        // expects to hold the edit.
        QTest::addColumn<QString>("saveDialog"); // "", "cancel", "empty" or a name
        QTest::addColumn<bool>("writeFails");
        QTest::addColumn<bool>("closes");
        // This names the file that must contain "Switch=-edited" afterwards. Empty means no file
        // may gain the edit.
        QTest::addColumn<QString>("writtenTo");

        const QString close = QStringLiteral("close");
        const QString exit = QStringLiteral("exit");
        const QString none;
        // A clean document still gets the ExitClean Yes/No question, and Yes lets the window
        // close.
        QTest::newRow("clean, Yes") << close << false << false << int(Dialogs::Yes) << none << false << true << none;
        // No on the clean question keeps the window open, even though nothing is unsaved.
        QTest::newRow("clean, No") << exit << true << false << int(Dialogs::No) << none << false << false << none;
        QTest::newRow("dirty saved, Yes") << exit << true << true << int(Dialogs::Yes) << none << false << true
                                          << QStringLiteral("pair.vhf");
        // No on a dirty document throws the changes away and closes, so pair.vhf keeps its old
        // bytes.
        QTest::newRow("dirty saved, No") << close << true << true << int(Dialogs::No) << none << false << true << none;
        QTest::newRow("dirty, Cancel") << exit << true << true << int(Dialogs::Cancel) << none << false << false << none;
        QTest::newRow("dirty untitled, Yes, named")
            << close << false << true << int(Dialogs::Yes) << QStringLiteral("last.vhf") << false << true
            << QStringLiteral("last.vhf");
        QTest::newRow("dirty untitled, Yes, dialog cancelled")
            << exit << false << true << int(Dialogs::Yes) << QStringLiteral("cancel") << false << false << none;
        // An "empty" save dialog keeps the window open, just as a cancelled one does, and no file
        // is created.
        QTest::newRow("dirty untitled, Yes, dialog failed")
            << close << false << true << int(Dialogs::Yes) << QStringLiteral("empty") << false << false << none;
        // Work the user asked to keep is not lost to a failed write.
        QTest::newRow("dirty saved, Yes, write fails")
            << exit << true << true << int(Dialogs::Yes) << none << true << false << none;
    }

    void closing()
    {
        QFETCH(QString, via);
        QFETCH(bool, saved);
        QFETCH(bool, dirty);
        QFETCH(int, answer);
        QFETCH(QString, saveDialog);
        QFETCH(bool, writeFails);
        QFETCH(bool, closes);
        QFETCH(QString, writtenTo);
        arrange(saved, dirty);
        showWindow();
        // Removing the whole temporary folder means the save to pair.vhf cannot be written.
        if (writeFails)
            QVERIFY(QDir(m_tmp->path()).removeRecursively());
        // When writeFails is set this reads a path that is already gone, which is why savedBytes
        // is only compared on rows without a failed write.
        const QByteArray savedBytes = readFile(path(QStringLiteral("pair.vhf")));
        const Snapshot before = snapshot();

        // The int column is turned back into the enum, and the answer is queued before the command
        // so the first question takes it.
        m_dialogs.answers.enqueue(Dialogs::Answer(answer));
        scriptSaveDialog(saveDialog);
        if (via == QLatin1String("exit"))
            control<QAction>(QStringLiteral("mnuFileExit"))->trigger();
        else
            m_window->close();

        QVERIFY(!m_dialogs.messages.isEmpty());
        // The first message is always the exit question. Both its text and its button style depend
        // only on dirty.
        QCOMPARE(m_dialogs.messages[0].text, dirty ? ExitDirty : ExitClean);
        QCOMPARE(m_dialogs.messages[0].style, dirty ? Dialogs::YesNoCancelQuestion : Dialogs::YesNoQuestion);
        // Only a failed write adds a second message, and isSaveError must recognise its text.
        if (writeFails) {
            QCOMPARE(m_dialogs.messages.size(), 2);
            QVERIFY2(isSaveError(m_dialogs.messages[1].text), qPrintable(m_dialogs.messages[1].text));
        } else {
            QCOMPARE(m_dialogs.messages.size(), 1);
        }
        QCOMPARE(m_window->isVisible(), !closes);
        // The snapshot comparison is skipped on write-fail rows; the other rows that keep the
        // window must leave the document exactly as before.
        if (!closes && !writeFails)
            QCOMPARE(snapshot(), before);
        // After a failed write the dirty flag stays set, so the work is still marked unsaved.
        if (writeFails)
            QVERIFY(SFile::getFileFlag());
        // Only the edited document contains "Switch=-edited", so finding it shows which file the
        // save reached. Otherwise a saved file must be byte-for-byte unchanged.
        if (!writtenTo.isEmpty())
            QVERIFY(readFile(path(writtenTo)).contains("Switch=-edited"));
        else if (saved && !writeFails)
            QCOMPARE(readFile(path(QStringLiteral("pair.vhf"))), savedBytes);
        // A cancelled or empty save dialog must leave the temporary folder with no files at all.
        if (saveDialog == QLatin1String("cancel") || saveDialog == QLatin1String("empty"))
            QCOMPARE(QDir(m_tmp->path()).entryList(QDir::Files), QStringList());
    }

    void sessionEndAsksTheClosingQuestions_data()
    {
        QTest::addColumn<bool>("interaction");
        QTest::addColumn<bool>("dirty");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("question");
        QTest::addColumn<bool>("mayEnd");
        QTest::newRow("clean, Yes") << true << false << int(Dialogs::Yes) << ExitClean << true;
        QTest::newRow("clean, No") << true << false << int(Dialogs::No) << ExitClean << false;
        QTest::newRow("dirty, No") << true << true << int(Dialogs::No) << ExitDirty << true;
        QTest::newRow("dirty, Cancel") << true << true << int(Dialogs::Cancel) << ExitDirty << false;
        // An answer of 0 queues nothing. Without interaction no question is asked, and the session
        // may end even though the document is dirty.
        QTest::newRow("no leave to ask") << false << true << 0 << QString() << true;
    }

    void sessionEndAsksTheClosingQuestions()
    {
        QFETCH(bool, interaction);
        QFETCH(bool, dirty);
        QFETCH(int, answer);
        QFETCH(QString, question);
        QFETCH(bool, mayEnd);
        // Every row starts from a saved document, and the window is not shown, because
        // sessionEnding is called directly.
        arrange(true, dirty);
        if (answer)
            m_dialogs.answers.enqueue(Dialogs::Answer(answer));
        // The return value tells whether the session may end. No on a clean document blocks it,
        // while No on a dirty one allows it.
        QCOMPARE(m_window->sessionEnding(interaction), mayEnd);
        // texts lists every message shown, so this demands exactly the one expected question or
        // none.
        QCOMPARE(m_dialogs.texts(), question.isEmpty() ? QStringList() : QStringList{question});
    }

    void sessionManagerWithoutInteractionIsNotAnswered()
    {
        // The test looks for a QSessionManager among qApp's children and skips when none is found.
        auto *manager = qApp->findChild<QSessionManager *>();
        if (!manager)
            QSKIP("this platform has no session manager");
        // A manager that allows interaction would wait for a real user, so the test runs only when
        // it does not.
        if (manager->allowsInteraction())
            QSKIP("this platform's session manager would wait for a real answer");
        arrange(false, true);
        showWindow();
        // Emitting commitDataRequest by hand must ask nothing and keep the window visible, even
        // with unsaved changes.
        emit qApp->commitDataRequest(*manager);
        QVERIFY(m_dialogs.messages.isEmpty());
        QVERIFY(m_window->isVisible());
    }
};

// QTEST_MAIN supplies main() and runs the slots. The .moc include is needed because a Q_OBJECT
// class is defined in this .cpp file.
QTEST_MAIN(TestFileClosing)
#include "test_file_commands_closing.moc"
