// File > Save and Save As: what they ask, where they write and never write,
// and what a failed save leaves, driven through the real window with
// scripted answers.

#include "support/WindowCommandsFile.h"

// Checks File > Save and Save As by driving the real window, with every dialog answered from
// queues in m_dialogs: fileAnswers feeds file dialogs, where std::nullopt means Cancel, and
// answers feeds message boxes. Each shown dialog is recorded in fileCalls and messages. Each test
// sets up a document with arrange(), whose first argument chooses whether it is already saved as
// pair.vhf. It often takes a snapshot() to compare against later, then triggers a menu action or
// calls a click handler directly. Afterwards it checks the dialogs shown, the bytes on disk, and
// SFile's name and unsaved-changes flag.
class TestFileSave : public FileCommandsTest {
    Q_OBJECT
    // Saving through Save As, which the saveAs() test below would hide.
    using FileCommandsTest::saveAs;

private slots:
    // QtTest calls initTestCase once, and calls init and cleanup around every test function and
    // every data row, so each row starts from a fresh setUpTest().
    void initTestCase() { setUpTestCase(); }
    void init() { setUpTest(); }
    void cleanup() { tearDownTest(); }

    // ---- Save and Save As -------------------------------------------------

    void saveSavedDocumentAsksNothing()
    {
        // A saved document with an unsaved edit, so Save has a known path to write to and
        // something to write.
        arrange(true, true);
        control<QAction>(QStringLiteral("mnuFileSave"))->trigger();
        // A document that already has a name is written straight to that name, with no save dialog
        // and no message.
        QVERIFY(m_dialogs.fileCalls.isEmpty());
        QVERIFY(m_dialogs.messages.isEmpty());
        // The edit made by arrange() reaches the file, and the flag and title then show no unsaved
        // changes.
        QVERIFY(readFile(path(QStringLiteral("pair.vhf"))).contains("Switch=-edited"));
        QVERIFY(!SFile::getFileFlag());
        QCOMPARE(shownTitle(), title(QStringLiteral("pair.vhf"), false));
    }

    void saveUntitled_data()
    {
        // With "cancel" and "empty", scriptSaveDialog answers the dialog without a usable name,
        // and nothing may be written.
        QTest::addColumn<QString>("answer"); // "cancel", "empty" or a name
        QTest::addColumn<bool>("written");
        QTest::newRow("cancelled") << QStringLiteral("cancel") << false;
        QTest::newRow("dialog failed") << QStringLiteral("empty") << false;
        QTest::newRow("named") << QStringLiteral("Racing.vhf") << true;
    }

    void saveUntitled()
    {
        QFETCH(QString, answer);
        QFETCH(bool, written);
        arrange(false, true);
        // Taken before the dialog so that, for the rows that write nothing, the whole document
        // state can be compared afterwards.
        const Snapshot before = snapshot();
        scriptSaveDialog(answer);
        control<QAction>(QStringLiteral("mnuFileSave"))->trigger();

        // Save on an untitled document opens exactly one save dialog, so it falls through to Save
        // As.
        QCOMPARE(m_dialogs.fileCalls.size(), 1);
        const Dialogs::FileDialog shown = m_dialogs.fileCalls[0].dialog;
        QVERIFY(m_dialogs.fileCalls[0].save);
        QCOMPARE(shown.title, QStringLiteral("Save VarnFile"));
        QCOMPARE(shown.filter, QStringLiteral("VarnFile (*.vhf)|*.vhf"));
        QCOMPARE(shown.defaultExt, QStringLiteral("vhf"));
        // An untitled document's save dialog starts in the library folder.
        QCOMPARE(folderName(shown.initDir), QStringLiteral("library"));
        QVERIFY(m_dialogs.messages.isEmpty());
        if (written) {
            QVERIFY(readFile(path(answer)).contains("Switch=-edited"));
            QCOMPARE(SFile::getFileName(false), path(answer));
            QCOMPARE(shownTitle(), title(answer, false));
        } else {
            // Nothing changed in memory, and the temporary folder holds no file at all, not even a
            // partial one.
            QCOMPARE(snapshot(), before);
            QCOMPARE(QDir(m_tmp->path()).entryList(QDir::Files), QStringList());
        }
    }

    void saveAs_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("cancelled") << true;
        QTest::newRow("new name") << false;
    }

    void saveAs()
    {
        QFETCH(bool, cancel);
        arrange(true, true);
        const QString old = path(QStringLiteral("pair.vhf"));
        const QByteArray oldBytes = readFile(old);
        const QString renamed = path(QStringLiteral("copy.vhf"));
        // Cancel is a std::nullopt answer; the other row answers with a new name in the same
        // folder.
        if (cancel)
            m_dialogs.fileAnswers.enqueue(std::nullopt);
        else
            m_dialogs.fileAnswers.enqueue(renamed);
        control<QAction>(QStringLiteral("mnuFileSaveAs"))->trigger();

        // Save As asks for a name even though the document already has one.
        QCOMPARE(m_dialogs.fileCalls.size(), 1);
        // The dialog offers the name it gave last.
        QCOMPARE(m_dialogs.fileCalls[0].dialog.fileName, old);
        // In both rows the old file keeps its bytes; Save As to a new name never rewrites the old
        // file.
        QCOMPARE(readFile(old), oldBytes);
        if (cancel) {
            QCOMPARE(SFile::getFileName(false), old);
            // A cancelled Save As leaves the name unchanged and the unsaved changes still pending.
            QVERIFY(SFile::getFileFlag());
            QVERIFY(!QFile::exists(renamed));
        } else {
            QCOMPARE(SFile::getFileName(false), renamed);
            QVERIFY(!SFile::getFileFlag());
            QVERIFY(readFile(renamed).contains("Switch=-edited"));
            QCOMPARE(shownTitle(), title(QStringLiteral("copy.vhf"), false));
        }
    }

    // Every row writes its bytes to disk first and then Save As is aimed at that file; "saved"
    // says whether the save may go through.
    void saveNeverWritesIntoWhatIsNoVarnFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("saved");
        // The length is passed explicitly so that the embedded zero bytes are kept; a QByteArray
        // built from a plain C string stops at the first zero.
        const QByteArray pe = QByteArray("MZ\x90\0\x03\0\0\0\x04\0\0\0\xff\xff\0\0", 16)
                              + QByteArray(48, '\0') + QByteArray("PE\0\0L\x01", 6);
        QTest::newRow("Windows program") << "trainer.exe" << pe << false;
        // The same explicit-length construction as above, here for the "Linux program" row.
        QTest::newRow("Linux program") << "game" << QByteArray("\x7f" "ELF\x02\x01\x01\0\0\0", 10) << false;
        QTest::newRow("script") << "start.sh" << QByteArray("#!/bin/sh\nexec wine trainer.exe \"$@\"\n") << false;
        // The explicit length keeps the zero bytes in the middle, which is what makes this
        // otherwise INI-like text fail the check.
        QTest::newRow("data with NUL bytes")
            << "save.dat" << QByteArray("[General]\r\nVHF.Version=1.0\r\n\0\0\x01junk", 34) << false;
        // Builds the file as a two-byte mark followed by the string's raw UTF-16 code units, two
        // bytes per character.
        const auto utf16 = [](const QString &text) -> QByteArray {
            return QByteArray("\xff\xfe") + QByteArray(reinterpret_cast<const char *>(text.utf16()),
                                                       text.size() * 2);
        };
        QTest::newRow("UTF-16 text holding a NUL character")
            << "notes.txt" << utf16(QStringLiteral("[General]\r\n") + QChar(u'\0') + QStringLiteral("x\r\n"))
            << false;
        // A UTF-16 file with a valid header must be accepted, and its encoding must be kept when
        // it is written.
        QTest::newRow("UTF-16 VarnFile")
            << "Wide.vhf" << utf16(QStringLiteral("[General]\r\nVHF.Version=1.0\r\n")) << true;
        // A leading comment and a foreign section that the save must keep in place.
        QTest::newRow("VarnFile with others' sections and comments")
            << "Shared.vhf" << QByteArray("; my notes\r\n[General]\r\nVHF.Version=1.0\r\n[Other]\r\nKey=1\r\n")
            << true;
    }

    // Save As onto a file that is there: a VarnFile is updated and keeps
    // what is not ours; anything else is never written into.
    void saveNeverWritesIntoWhatIsNoVarnFile()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, saved);
        // Untitled, so Save As is the only route to the file, and the snapshot can show that a
        // refused save leaves the document untouched.
        arrange(false, true);
        const Snapshot before = snapshot();
        const QString file = path(name);
        QVERIFY(writeFile(file, bytes));

        m_dialogs.fileAnswers.enqueue(file);
        control<QAction>(QStringLiteral("mnuFileSaveAs"))->trigger();

        // Only the target file exists afterwards, hidden files included, so no temporary or backup
        // file is left beside it.
        QCOMPARE(QDir(m_tmp->path()).entryList(QDir::Files | QDir::Hidden), QStringList{name});
        if (!saved) {
            // A refusal names the file and tells the user to pick another name, and it is shown as
            // a plain OK message.
            QCOMPARE(m_dialogs.texts(),
                     QStringList{QStringLiteral("The file \"%1\" is not a VarnFile, so nothing was saved to "
                                                "it. Save the VarnFile under another name.")
                                     .arg(file)});
            QCOMPARE(m_dialogs.messages[0].style, Dialogs::OkOnly);
            // A refused file keeps every byte, and the document keeps its state.
            QCOMPARE(readFile(file), bytes);
            QCOMPARE(snapshot(), before);
            return;
        }
        QVERIFY(m_dialogs.messages.isEmpty());
        QCOMPARE(SFile::getFileName(false), file);
        QVERIFY(!SFile::getFileFlag());
        const QByteArray written = readFile(file);
        // The reply is decoded the way the input was written: when the input began with the
        // two-byte mark, that mark is skipped and the rest is read as UTF-16 code units (size
        // minus 2, divided by 2); otherwise the reply is read as UTF-8.
        const QString text = bytes.startsWith("\xff\xfe")
            ? QString::fromUtf16(reinterpret_cast<const char16_t *>(written.constData() + 2),
                                 (written.size() - 2) / 2)
            : QString::fromUtf8(written);
        // The save keeps the original encoding mark, so a UTF-16 file stays UTF-16.
        QCOMPARE(written.left(2), bytes.left(2));
        QVERIFY2(text.contains(QStringLiteral("Switch=-edited")), qPrintable(text));
        // The comment stays before [General], and the foreign section survives with its key
        // intact.
        if (bytes.contains("[Other]"))
            QVERIFY(text.startsWith(QStringLiteral("; my notes\r\n[General]"))
                    && text.contains(QStringLiteral("[Other]\r\nKey=1\r\n")));
    }

    // What was seen: Browse for the trainer, then Save. The save dialog
    // offers no program's name, and a program named anyway stays whole.
    void saveAfterBrowsingOffersNoProgram()
    {
        const QString trainer = path(QStringLiteral("trainer.exe"));
        // The trainer's full contents, compared byte for byte at the end to show that the refused
        // save left it whole.
        const QByteArray program = QByteArray("MZ\x90\0\x03\0\0\0", 8) + QByteArray(115349, '\x01');
        QVERIFY(writeFile(trainer, program));
        m_dialogs.fileAnswers.enqueue(trainer);
        // Browse takes the first queued answer and records it as the trainer path.
        control<QAction>(QStringLiteral("mnuProjectBrowseTrainer"))->trigger();
        QCOMPARE(SFile::getTrainerPath(), trainer);

        m_dialogs.fileAnswers.enqueue(trainer); // the user accepts or types that name
        control<QAction>(QStringLiteral("mnuFileSave"))->trigger();
        // One browse dialog followed by one save dialog.
        QCOMPARE(m_dialogs.fileCalls.size(), 2);
        QVERIFY(m_dialogs.fileCalls[1].save);
        // The save dialog does not offer the trainer's name, even though a browse dialog just
        // returned it.
        QCOMPARE(m_dialogs.fileCalls[1].dialog.fileName, QString());
        QCOMPARE(m_dialogs.texts().size(), 1);
        QVERIFY2(m_dialogs.texts()[0].contains(QStringLiteral("is not a VarnFile")),
                 qPrintable(m_dialogs.texts()[0]));
        // Naming the program anyway is refused with one message, the program stays whole, and the
        // document stays untitled with its changes still pending.
        QCOMPARE(readFile(trainer), program);
        QVERIFY(SFile::isUntitled());
        QVERIFY(SFile::getFileFlag());

        // Each kind of dialog starts from its own last name.
        const QString pair = path(QStringLiteral("Pair.vhf"));
        // The base class helper saves as Pair.vhf; the assert below shows that only the three
        // dialogs after it are counted.
        saveAs(pair);
        m_dialogs.fileAnswers.enqueue(std::nullopt);
        control<QAction>(QStringLiteral("mnuProjectBrowseGame"))->trigger();
        m_dialogs.fileAnswers.enqueue(std::nullopt);
        control<QAction>(QStringLiteral("mnuFileSaveAs"))->trigger();
        m_dialogs.fileAnswers.enqueue(std::nullopt);
        control<QAction>(QStringLiteral("mnuFileOpen"))->trigger();
        QCOMPARE(m_dialogs.fileCalls.size(), 3);
        // The game browse dialog offers the trainer's name, so browse dialogs share their last
        // name, while Save As and Open both offer the last saved VarnFile.
        QCOMPARE(m_dialogs.fileCalls[0].dialog.fileName, trainer);
        QCOMPARE(m_dialogs.fileCalls[1].dialog.fileName, pair);
        QCOMPARE(m_dialogs.fileCalls[2].dialog.fileName, pair);
    }

    // A link put where the open VarnFile was: Save says so, by name, and
    // writes nothing.
    void saveRefusesALinkPutInPlaceOfTheVarnFile()
    {
        const QString file = path(QStringLiteral("Racing.vhf"));
        const QString profile = path(QStringLiteral(".bashrc"));
        const QByteArray profileBytes = "alias ls='ls --color'\n";
        // Opened through the real Open handler, so the window has recorded this file as the one it
        // opened.
        QVERIFY(writeFile(file, varnFile("1.0")));
        QVERIFY(writeFile(profile, profileBytes));
        m_dialogs.fileAnswers.enqueue(file);
        m_window->mnuFileOpen_Click();
        edit(QStringLiteral("-edited"));
        QVERIFY(QFile::remove(file));
        // The path now holds a link to the profile file, so writing through the path would
        // overwrite the profile.
        QVERIFY(QFile::link(profile, file));
        // Clears the record so that only what Save shows is checked.
        m_dialogs.clear();

        control<QAction>(QStringLiteral("mnuFileSave"))->trigger();

        QCOMPARE(m_dialogs.texts(),
                 QStringList{QStringLiteral("The VarnFile \"%1\" has been replaced by a link to \"%2\" since "
                                            "it was opened, so nothing was saved. Save the VarnFile under "
                                            "another name.")
                                 .arg(file, profile)});
        // The link's target is untouched, the changes stay pending, and the title still marks the
        // document as unsaved.
        QCOMPARE(readFile(profile), profileBytes);
        QVERIFY(SFile::getFileFlag());
        QCOMPARE(shownTitle(), title(QStringLiteral("Racing.vhf"), true));
    }

    void saveFailureShowsTheErrorAndStaysDirty()
    {
        // The document's folder has gone since it was saved.
        QTemporaryDir gone;
        // A real first save into a folder that exists, so the document has a name to save to.
        const QString file = gone.filePath(QStringLiteral("pair.vhf"));
        edit(QStringLiteral("-x"));
        saveAs(file);
        edit(QStringLiteral("-y"));
        // Removes the folder and the file inside it, so the next Save writes into a folder that is
        // gone.
        QVERIFY(gone.remove());

        m_window->mnuFileSave_Click();
        QCOMPARE(m_dialogs.messages.size(), 1);
        // isSaveError decides whether the text is an error from the failed write; the message is
        // OK-only and carries the product title.
        QVERIFY2(isSaveError(m_dialogs.messages[0].text), qPrintable(m_dialogs.messages[0].text));
        QCOMPARE(m_dialogs.messages[0].style, Dialogs::OkOnly);
        QCOMPARE(m_dialogs.messages[0].title, Product);
        // After a failed write, the changes stay pending and the title keeps its unsaved mark.
        QVERIFY(SFile::getFileFlag());
        QCOMPARE(shownTitle(), title(QStringLiteral("pair.vhf"), true));
    }

    void failedSaveKeepsTheFileName_data()
    {
        QTest::addColumn<bool>("saved");
        QTest::addColumn<QString>("via");
        QTest::addColumn<QString>("question"); // asked before the save dialog
        // The Yes answer to the unsaved-changes question leads to a save; an untitled document
        // then needs a name from the save dialog.
        QTest::newRow("untitled, New, Yes") << false << QStringLiteral("new") << NewDirty;
        QTest::newRow("untitled, Open, Yes") << false << QStringLiteral("open") << OpenDirty;
        QTest::newRow("untitled, Save") << false << QStringLiteral("save") << QString();
        QTest::newRow("untitled, Save As") << false << QStringLiteral("saveAs") << QString();
        QTest::newRow("untitled, closing, Yes") << false << QStringLiteral("close") << ExitDirty;
        // The only row with a saved document: a failed Save As must leave its old name in place.
        QTest::newRow("saved, Save As") << true << QStringLiteral("saveAs") << QString();
    }

    void failedSaveKeepsTheFileName()
    {
        QFETCH(bool, saved);
        QFETCH(QString, via);
        QFETCH(QString, question);
        arrange(saved, true);
        // Shown and active, so that close() and the Ctrl+S key click below reach the window as
        // they would for a user.
        m_window->show();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        const Snapshot before = snapshot();
        const QByteArray savedBytes = readFile(path(QStringLiteral("pair.vhf")));

        // A name in a folder that does not exist: the write cannot happen.
        if (!question.isEmpty())
            m_dialogs.answers.enqueue(Dialogs::Yes);
        // Aims the save into a missing subfolder, so the write fails.
        m_dialogs.fileAnswers.enqueue(path(QStringLiteral("missing/Racing.vhf")));
        if (via == QLatin1String("new"))
            m_window->mnuFileNew_Click();
        else if (via == QLatin1String("open"))
            m_window->mnuFileOpen_Click();
        else if (via == QLatin1String("save"))
            m_window->mnuFileSave_Click();
        else if (via == QLatin1String("saveAs"))
            m_window->mnuFileSaveAs_Click();
        else
            m_window->close();

        // Expects the question first, when the row has one, then the error message.
        QStringList expected{QStringLiteral("Error 2")};
        if (!question.isEmpty())
            expected.prepend(question);
        QCOMPARE(m_dialogs.texts(), expected);
        // Exactly one save dialog, and the window stays open even in the closing row, because the
        // failed save stops the close.
        QCOMPARE(m_dialogs.fileCalls.size(), 1);
        QVERIFY(m_window->isVisible());
        // The document has not taken the failed name, and no missing folder was created.
        QCOMPARE(snapshot(), before);
        QVERIFY(!QFile::exists(path(QStringLiteral("missing"))));

        // The next save goes where the document belonged before: for an
        // untitled one, the user is asked for a name again.
        m_dialogs.clear();
        // An untitled document is asked for a name again; cancelling that dialog is meant to leave
        // everything as it was.
        if (!saved)
            m_dialogs.fileAnswers.enqueue(std::nullopt);
        QTest::keyClick(m_window.get(), Qt::Key_S, Qt::ControlModifier);
        // A saved document goes back to pair.vhf with no dialog and overwrites it with the edit.
        QCOMPARE(m_dialogs.fileCalls.size(), saved ? 0 : 1);
        QVERIFY(m_dialogs.messages.isEmpty());
        if (saved) {
            QVERIFY(readFile(path(QStringLiteral("pair.vhf"))) != savedBytes);
            QVERIFY(readFile(path(QStringLiteral("pair.vhf"))).contains("Switch=-edited"));
            QCOMPARE(shownTitle(), title(QStringLiteral("pair.vhf"), false));
            return;
        }
        QCOMPARE(snapshot(), before);

        // And so is closing.
        m_dialogs.clear();
        // Closing asks whether to save; Yes followed by a cancelled save dialog must keep the
        // window open and the state unchanged.
        m_dialogs.answers.enqueue(Dialogs::Yes);
        m_dialogs.fileAnswers.enqueue(std::nullopt);
        m_window->close();
        QCOMPARE(m_dialogs.texts(), QStringList{ExitDirty});
        QCOMPARE(m_dialogs.fileCalls.size(), 1);
        QVERIFY(m_window->isVisible());
        QCOMPARE(snapshot(), before);
    }

    void dialogsStartInDocumentsWithoutLibrary()
    {
        // Moves the library folder away so that it does not exist while the two dialogs are
        // opened.
        const QString aside = m_library + QStringLiteral(".aside");
        QVERIFY(QDir().rename(m_library, aside));
        m_dialogs.fileAnswers.enqueue(std::nullopt);
        m_window->mnuFileOpen_Click();
        m_dialogs.fileAnswers.enqueue(std::nullopt);
        m_window->mnuFileSaveAs_Click();
        // Put back before any QCOMPARE, because a failed compare returns at once and would
        // otherwise leave the folder renamed.
        QVERIFY(QDir().rename(aside, m_library));
        QCOMPARE(m_dialogs.fileCalls.size(), 2);
        // Without the library folder, both Open and Save As start in the documents folder.
        QCOMPARE(folderName(m_dialogs.fileCalls[0].dialog.initDir), QStringLiteral("documents"));
        QCOMPARE(folderName(m_dialogs.fileCalls[1].dialog.initDir), QStringLiteral("documents"));
    }
};

QTEST_MAIN(TestFileSave)
#include "test_file_commands_save.moc"
