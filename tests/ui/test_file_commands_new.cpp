// File > New on each state of the document, with the questions it asks and
// the save it may make first, driven through the real window with scripted
// answers.

#include "support/WindowCommandsFile.h"

// Checks the New command on untitled documents and on documents with a file, each with or without
// unsaved changes. Each row queues the answer to the first question, scripts the save dialog and
// triggers mnuFileNew. The test then checks the question's text, style and title, and any save
// error after it. Finally it checks either that the document was reset to an untitled, empty,
// clean state with the trainer option off, or that the snapshot did not change. The last checks
// find which file, if any, received the edited switch value.
class TestFileNew : public FileCommandsTest {
    Q_OBJECT

private slots:
    void initTestCase() { setUpTestCase(); }
    void init() { setUpTest(); }
    void cleanup() { tearDownTest(); }

    // ---- New --------------------------------------------------------------

    void newFile_data()
    {
        QTest::addColumn<bool>("saved");
        QTest::addColumn<bool>("dirty");
        QTest::addColumn<int>("answer");
        // The value goes to scriptSaveDialog. "cancel" and "empty" are the two ways the dialog
        // yields no file.
        QTest::addColumn<QString>("saveDialog"); // "", "cancel", "empty" or a file name
        QTest::addColumn<bool>("writeFails");
        // True when New must leave an untitled, empty, clean document.
        QTest::addColumn<bool>("reset");
        QTest::addColumn<QString>("writtenTo"); // which file holds "-edited" afterwards

        const QString none;
        // Even a clean document gets a Yes/No question, and No cancels New.
        QTest::newRow("clean untitled, No") << false << false << int(Dialogs::No) << none << false << false << none;
        QTest::newRow("clean untitled, Yes") << false << false << int(Dialogs::Yes) << none << false << true << none;
        QTest::newRow("clean saved, Yes") << true << false << int(Dialogs::Yes) << none << false << true << none;
        QTest::newRow("dirty, Cancel") << true << true << int(Dialogs::Cancel) << none << false << false << none;
        // No on a dirty document discards the changes and resets.
        QTest::newRow("dirty, No") << true << true << int(Dialogs::No) << none << false << true << none;
        QTest::newRow("dirty saved, Yes") << true << true << int(Dialogs::Yes) << none << false << true
                                          << QStringLiteral("pair.vhf");
        QTest::newRow("dirty untitled, Yes, named") << false << true << int(Dialogs::Yes)
                                                    << QStringLiteral("new.vhf") << false << true
                                                    << QStringLiteral("new.vhf");
        // The work the user asked to keep is not thrown away unsaved.
        QTest::newRow("dirty untitled, Yes, dialog cancelled")
            << false << true << int(Dialogs::Yes) << QStringLiteral("cancel") << false << false << none;
        // An empty result from the save dialog counts as not saved, so nothing is reset.
        QTest::newRow("dirty untitled, Yes, dialog failed")
            << false << true << int(Dialogs::Yes) << QStringLiteral("empty") << false << false << none;
        // A failed write also stops New, and a second OkOnly message reports it.
        QTest::newRow("dirty saved, Yes, write fails")
            << true << true << int(Dialogs::Yes) << none << true << false << none;
    }

    void newFile()
    {
        QFETCH(bool, saved);
        QFETCH(bool, dirty);
        QFETCH(int, answer);
        QFETCH(QString, saveDialog);
        QFETCH(bool, writeFails);
        QFETCH(bool, reset);
        QFETCH(QString, writtenTo);
        arrange(saved, dirty);
        // The option is checked first so the reset rows can show that New clears it again.
        control<QCheckBox>(QStringLiteral("chkTrainerLaunchesGame"))->setChecked(true);
        // Clean rows clear the flag after the box is checked, so the document really is clean when
        // New runs.
        if (!dirty)
            SFile::setFileFlag(SFile::False, *m_window);
        // Removing the file and then the whole folder makes the save to pair.vhf fail.
        if (writeFails)
            QVERIFY(QFile::remove(path(QStringLiteral("pair.vhf"))) && QDir(m_tmp->path()).removeRecursively());
        const Snapshot before = snapshot();
        // On write-fail rows this reads a file that is gone, so it is compared only when the write
        // succeeds.
        const QByteArray savedBytes = readFile(path(QStringLiteral("pair.vhf")));

        m_dialogs.answers.enqueue(Dialogs::Answer(answer));
        scriptSaveDialog(saveDialog);
        control<QAction>(QStringLiteral("mnuFileNew"))->trigger();

        // A dirty document gets NewDirty. A clean one gets a question built from its name, for
        // example "Close pair.vhf and create a new VarnFile?" or "Close untitled and create a new
        // VarnFile?".
        const QString question = dirty ? NewDirty
                                       : QStringLiteral("Close ") + (saved ? QStringLiteral("pair.vhf")
                                                                            : QStringLiteral("untitled"))
                + QStringLiteral(" and create a new VarnFile?");
        QVERIFY(!m_dialogs.messages.isEmpty());
        QCOMPARE(m_dialogs.messages[0].text, question);
        // Cancel is offered only when there are changes to lose.
        QCOMPARE(m_dialogs.messages[0].style, dirty ? Dialogs::YesNoCancelQuestion : Dialogs::YesNoQuestion);
        QCOMPARE(m_dialogs.messages[0].title, Product);
        if (writeFails) {
            QCOMPARE(m_dialogs.messages.size(), 2);
            QVERIFY2(isSaveError(m_dialogs.messages[1].text), qPrintable(m_dialogs.messages[1].text));
            // The save error is a plain OkOnly message.
            QCOMPARE(m_dialogs.messages[1].style, Dialogs::OkOnly);
        } else {
            QCOMPARE(m_dialogs.messages.size(), 1);
        }

        if (reset) {
            QCOMPARE(SFile::getFileName(false), QStringLiteral("untitled"));
            QCOMPARE(shownTitle(), title(QStringLiteral("untitled"), false));
            QVERIFY(!SFile::getFileFlag());
            // QStringList(4) holds four empty strings, so all four boxes must be empty.
            QCOMPARE(snapshot().boxes, QStringList(4));
            QVERIFY(!SFile::getTrainerLaunchesGame());
            QVERIFY(!control<QCheckBox>(QStringLiteral("chkTrainerLaunchesGame"))->isChecked());
            // With the option off again, the game frame and mnuProjrectSwitchGame must be enabled.
            QVERIFY(control(QStringLiteral("fraGameData"))->isEnabled());
            QVERIFY(control<QAction>(QStringLiteral("mnuProjrectSwitchGame"))->isEnabled());
        } else {
            QCOMPARE(snapshot(), before);
        }
        // Only the edited document contains "Switch=-edited", so finding it shows which file the
        // save reached. Otherwise a saved file must keep its bytes.
        if (!writtenTo.isEmpty())
            QVERIFY(readFile(path(writtenTo)).contains("Switch=-edited"));
        else if (saved && !writeFails)
            QCOMPARE(readFile(path(QStringLiteral("pair.vhf"))), savedBytes);
    }
};

// QTEST_MAIN supplies main(). The .moc include is needed for the Q_OBJECT class defined in this
// file.
QTEST_MAIN(TestFileNew)
#include "test_file_commands_new.moc"
