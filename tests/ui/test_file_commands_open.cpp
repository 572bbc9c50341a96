// File > Open: accepted, refused and unreadable VarnFiles, the title and the
// boxes afterwards, and the question on a changed document, driven through
// the real window with scripted answers.

#include "support/WindowCommandsFile.h"

// Checks the Open command. A version 1.0 VarnFile is loaded into the boxes, options and title.
// Missing files, other versions, unreadable files and files that are not regular files are refused
// with one exclamation message and leave the document unchanged, and a cancelled dialog changes
// nothing. Other tests cover the base colours of the path and switch boxes after Open and New, the
// title showing "[*]" in a name literally, a value longer than 32,767 characters surviving open,
// edit and save, and the question on a dirty document. Files are written into the temporary folder
// and chosen by queuing their path in m_dialogs.fileAnswers.
class TestFileOpen : public FileCommandsTest {
    Q_OBJECT

private slots:
    void initTestCase() { setUpTestCase(); }
    void init() { setUpTest(); }
    void cleanup() { tearDownTest(); }

    // ---- Open -------------------------------------------------------------

    void openAccepted()
    {
        // Nothing is arranged first, so no question comes before the file dialog and messages
        // stays empty.
        const QString file = path(QStringLiteral("Racing.vhf"));
        QVERIFY(writeFile(file, varnFile("1.0")));
        m_dialogs.fileAnswers.enqueue(file);
        control<QAction>(QStringLiteral("mnuFileOpen"))->trigger();

        // Exactly one file dialog must appear, and it must be an open dialog, not a save dialog.
        QCOMPARE(m_dialogs.fileCalls.size(), 1);
        const Dialogs::FileDialog shown = m_dialogs.fileCalls[0].dialog;
        QVERIFY(!m_dialogs.fileCalls[0].save);
        QCOMPARE(shown.title, QStringLiteral("Open VarnFile"));
        // The filter is in the "description|pattern" form.
        QCOMPARE(shown.filter, QStringLiteral("Varnholt File (*.vhf)|*.vhf"));
        QCOMPARE(shown.defaultExt, QStringLiteral("vhf"));
        QVERIFY(shown.fileMustExist);
        // Only the last folder name of the starting directory is checked.
        QCOMPARE(folderName(shown.initDir), QStringLiteral("library"));

        QVERIFY(m_dialogs.messages.isEmpty());
        // The varnFile text turns both options on; boxColoursAfterOpenAndNew relies on
        // "TrainerLaunchesGame=true" being in it. That is why the game frame and
        // mnuProjectBrowseGame must be disabled.
        QVERIFY(control<QCheckBox>(QStringLiteral("chkTrainerLaunchesGame"))->isChecked());
        QVERIFY(control<QCheckBox>(QStringLiteral("chkLaunchGameFirst"))->isChecked());
        QVERIFY(!control(QStringLiteral("fraGameData"))->isEnabled());
        QVERIFY(!control<QAction>(QStringLiteral("mnuProjectBrowseGame"))->isEnabled());
        QCOMPARE(box("txtGamePath")->text(), QStringLiteral("/g/game.exe"));
        QCOMPARE(box("txtGameSwitch")->text(), QStringLiteral("-window"));
        QCOMPARE(box("txtTrainerPath")->text(), QStringLiteral("/t/trainer.exe"));
        QCOMPARE(box("txtTrainerSwitch")->text(), QStringLiteral("/fly"));
        QCOMPARE(SFile::getGamePath(), QStringLiteral("/g/game.exe"));
        // The stored name is the full path, the title shows only the file name, and the fresh
        // document is not dirty.
        QCOMPARE(SFile::getFileName(false), file);
        QVERIFY(!SFile::getFileFlag());
        QCOMPARE(shownTitle(), title(QStringLiteral("Racing.vhf"), false));
    }

    void boxColoursAfterOpenAndNew_data()
    {
        QTest::addColumn<bool>("optionBefore");   // "Trainer Launches Game" before the command
        QTest::addColumn<bool>("redBefore");      // both path boxes checked red before
        QTest::addColumn<QString>("command");     // "open" or "new"
        QTest::addColumn<bool>("optionOpened");   // in the file opened
        // The New rows always end with the option off, so optionOpened is false for both.
        QTest::newRow("Open, option on") << false << false << QStringLiteral("open") << true;
        QTest::newRow("Open, option off after on") << true << false << QStringLiteral("open") << false;
        QTest::newRow("Open, option on after on") << true << false << QStringLiteral("open") << true;
        QTest::newRow("Open, option off, red before") << false << true << QStringLiteral("open") << false;
        QTest::newRow("Open, option on, red before") << false << true << QStringLiteral("open") << true;
        QTest::newRow("New, option on before") << true << false << QStringLiteral("new") << false;
        QTest::newRow("New, red before") << false << true << QStringLiteral("new") << false;
    }

    void boxColoursAfterOpenAndNew()
    {
        QFETCH(bool, optionBefore);
        QFETCH(bool, redBefore);
        QFETCH(QString, command);
        QFETCH(bool, optionOpened);
        showWindow();
        // Both path boxes are set to a file that does not exist and checked, so they start red.
        // The test then shows that Open and New remove the red.
        if (redBefore) {
            for (const char *name : {"txtGamePath", "txtTrainerPath"}) {
                box(name)->setText(path(QStringLiteral("gone.exe")));
                m_window->checkPathBox(box(name));
                QCOMPARE(box(name)->palette().color(QPalette::Base), frmMain::missingFileColour());
            }
        }
        // Clicking the box toggles the option just as the user would.
        if (optionBefore)
            control<QCheckBox>(QStringLiteral("chkTrainerLaunchesGame"))->click();
        // Clearing the flag and the recorded dialogs means Open asks nothing and New asks only its
        // clean question. That gives the expected message counts of 0 and 1.
        SFile::setFileFlag(SFile::False, *m_window);
        m_dialogs.clear();

        if (command == QLatin1String("open")) {
            QByteArray text = varnFile("1.0");
            // Switching the option off inside the file text gives a file that opens with the
            // option off.
            if (!optionOpened)
                text.replace("TrainerLaunchesGame=true", "TrainerLaunchesGame=false");
            const QString file = path(QStringLiteral("Racing.vhf"));
            QVERIFY(writeFile(file, text));
            m_dialogs.fileAnswers.enqueue(file);
            m_window->mnuFileOpen_Click();
            QCOMPARE(SFile::getFileName(false), file);
        } else {
            // New on a clean document asks Yes/No, and Yes lets it reset.
            m_dialogs.answers.enqueue(Dialogs::Yes);
            m_window->mnuFileNew_Click();
            QCOMPARE(SFile::getFileName(false), QStringLiteral("untitled"));
        }
        QCOMPARE(m_dialogs.texts().size(), command == QLatin1String("new") ? 1 : 0);

        // The game side wears the option's colour; the trainer's path box,
        // holding a path nobody has checked yet, the normal one.
        const QColor game = optionOpened ? m_window->buttonFace() : m_window->windowBackground();
        QCOMPARE(control<QCheckBox>(QStringLiteral("chkTrainerLaunchesGame"))->isChecked(), optionOpened);
        QCOMPARE(box("txtGamePath")->palette().color(QPalette::Base), game);
        QCOMPARE(box("txtGameSwitch")->palette().color(QPalette::Base), game);
        // The trainer boxes end with windowBackground whatever the option is, so any red from
        // before is gone.
        QCOMPARE(box("txtTrainerPath")->palette().color(QPalette::Base), m_window->windowBackground());
        QCOMPARE(box("txtTrainerSwitch")->palette().color(QPalette::Base), m_window->windowBackground());
    }

    void titleShowsTheNameAsItIs_data()
    {
        QTest::addColumn<QString>("name");
        // Qt treats "[*]" in a window title as the modified marker. These names check that it is
        // shown literally, including repeats and a stray bracket.
        QTest::newRow("[*] inside") << QStringLiteral("Race[*]Cup.vhf");
        QTest::newRow("[*] at the start") << QStringLiteral("[*].vhf");
        QTest::newRow("[*] twice in a row") << QStringLiteral("a[*][*]b.vhf");
        QTest::newRow("[*] three times, and a stray bracket") << QStringLiteral("[[*][*][*]*].vhf");
    }

    void titleShowsTheNameAsItIs()
    {
        QFETCH(QString, name);
        showWindow();
        const QString file = path(name);
        QVERIFY(writeFile(file, varnFile("1.0")));
        m_dialogs.fileAnswers.enqueue(file);
        m_window->mnuFileOpen_Click();
        QCOMPARE(SFile::getFileName(false), file);
        QCOMPARE(shownTitle(), title(name, false));

        // Editing makes the title show the dirty form. Save As to "Copy " plus the name then shows
        // the new name as clean.
        edit(QStringLiteral("-edited"));
        QCOMPARE(shownTitle(), title(name, true));

        const QString copy = QStringLiteral("Copy ") + name;
        saveAs(path(copy));
        QCOMPARE(shownTitle(), title(copy, false));
    }

    void openRefused_data()
    {
        QTest::addColumn<QByteArray>("content"); // null: no file at all
        QTest::addColumn<QString>("message");    // $f stands for the quoted path
        // A null QByteArray writes no file at all. The empty-version row still builds a VarnFile,
        // just with no version.
        QTest::newRow("no such file (53)") << QByteArray() << QStringLiteral("The VarnFile $f does not exist!");
        QTest::newRow("newer (1)") << varnFile("1.1")
                                   << QStringLiteral("The VarnFile $f was made by a newer version of "
                                                     "Quillmarsh Varnholt and cannot be opened.");
        const QString older = QStringLiteral(
            "The file $f is an older VarnFile or no VarnFile at all and cannot be opened.");
        QTest::newRow("older (2)") << varnFile("0.9") << older;
        QTest::newRow("no version (2)") << varnFile(QByteArray()) << older;
        QTest::newRow("not a VarnFile (2)") << QByteArray("just some text\n") << older;
        QTest::newRow("version unreadable (6)")
            << varnFile("1.40000")
            << QStringLiteral("The version of the VarnFile $f cannot be read, so it cannot be opened.");
    }

    void openRefused()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        // The document is saved and dirty, and the queued No lets Open go on without saving. The
        // refused file must then leave the snapshot unchanged, so the unsaved edits survive.
        arrange(true, true);
        const Snapshot before = snapshot();
        const QString file = path(QStringLiteral("other.vhf"));
        if (!content.isNull())
            QVERIFY(writeFile(file, content));

        m_dialogs.answers.enqueue(Dialogs::No); // keep the unsaved work unsaved
        m_dialogs.fileAnswers.enqueue(file);
        m_window->mnuFileOpen_Click();
        // replace swaps "$f" in place for the path in double quotes, so the expected text matches
        // exactly.
        QCOMPARE(m_dialogs.texts(),
                 (QStringList{OpenDirty, message.replace(QLatin1String("$f"), u'"' + file + u'"')}));
        // Every refusal is an OkExclamation message titled with Product.
        QCOMPARE(m_dialogs.messages[1].style, Dialogs::OkExclamation);
        QCOMPARE(m_dialogs.messages[1].title, Product);
        QCOMPARE(snapshot(), before);
    }

    void openUnreadable_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        // kind names what HostileFiles::Maker builds. reason is the text expected inside the
        // parentheses of the message.
        QTest::newRow("too large") << "sparse 3 GB file" << "larger than 128 MB";
        QTest::newRow("read error") << "file that fails to read" << "Input/output error";
        // There, but no file: not "does not exist".
        QTest::newRow("folder") << "folder" << "Is a directory";
        QTest::newRow("named pipe") << "named pipe" << "not a regular file";
        QTest::newRow("device") << "link to /dev/zero" << "not a regular file";
    }

    // A VarnFile that is there but cannot be read: the user learns that and
    // why, and nothing of the document changes.
    void openUnreadable()
    {
#ifdef Q_OS_UNIX
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        arrange(true, true);
        const Snapshot before = snapshot();
        const QString file = path(QStringLiteral("unreadable.vhf"));
        // make builds the kind at the path, given DiskFile::MaxFileSize, and writes a reason into
        // why if it cannot. QVERIFY2 prints that reason.
        HostileFiles::Maker maker;
        QString why;
        QVERIFY2(maker.make(kind, file, DiskFile::MaxFileSize, why), qPrintable(why));

        m_dialogs.answers.enqueue(Dialogs::No);
        m_dialogs.fileAnswers.enqueue(file);
        m_window->mnuFileOpen_Click();
        // The expected message has the form: The VarnFile "path" cannot be read (reason), so it
        // cannot be opened.
        QCOMPARE(m_dialogs.texts(),
                 (QStringList{OpenDirty, QStringLiteral("The VarnFile \"") + file
                                             + QStringLiteral("\" cannot be read (") + reason
                                             + QStringLiteral("), so it cannot be opened.")}));
        QCOMPARE(m_dialogs.messages[1].style, Dialogs::OkExclamation);
        QCOMPARE(m_dialogs.messages[1].title, Product);
        QCOMPARE(snapshot(), before);
#else
        // On other platforms the test is skipped, because these kinds rely on sparse files and
        // /proc.
        QSKIP("sparse files and /proc");
#endif
    }

    void openCancelledChangesNothing()
    {
        arrange(false, false);
        const Snapshot before = snapshot();
        // std::nullopt stands for a cancelled open dialog. It must bring no message and no change
        // to the clean untitled document.
        m_dialogs.fileAnswers.enqueue(std::nullopt);
        m_window->mnuFileOpen_Click();
        QVERIFY(m_dialogs.messages.isEmpty());
        QCOMPARE(snapshot(), before);
    }

    void longValueSurvivesOpenEditAndSave_data()
    {
        QTest::addColumn<QByteArray>("section");
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QString>("longBox");
        QTest::addColumn<QString>("editedBox");
        QTest::newRow("game switch") << QByteArray("Game") << QByteArray("Switch")
                                     << QStringLiteral("txtGameSwitch") << QStringLiteral("txtTrainerSwitch");
        QTest::newRow("game path") << QByteArray("Game") << QByteArray("Path")
                                   << QStringLiteral("txtGamePath") << QStringLiteral("txtTrainerSwitch");
        QTest::newRow("trainer path") << QByteArray("Trainer") << QByteArray("Path")
                                      << QStringLiteral("txtTrainerPath") << QStringLiteral("txtGameSwitch");
        QTest::newRow("trainer switch") << QByteArray("Trainer") << QByteArray("Switch")
                                        << QStringLiteral("txtTrainerSwitch") << QStringLiteral("txtGameSwitch");
    }

    void longValueSurvivesOpenEditAndSave()
    {
        QFETCH(QByteArray, section);
        QFETCH(QByteArray, key);
        QFETCH(QString, longBox);
        QFETCH(QString, editedBox);
        // Well past the 32,767 characters a text box keeps by default; the
        // last characters show any cut.
        QByteArray value;
        // The loop appends "-opt0 ", "-opt1 " and so on until there are at least 40,000 bytes. The
        // value is then cut to 39,999 bytes and 'Z' is added, making exactly 40,000. A cut at
        // 32,767 would lose the Z and fail the size check.
        for (int i = 0; value.size() < 40000; ++i)
            value += "-opt" + QByteArray::number(i) + ' ';
        value.truncate(39999);
        value += 'Z';
        // The lines end in \r\n, so each value ends at the next '\r'.
        QByteArray text = "[General]\r\nVHF.Version=1.0\r\n"
                          "[Trainer]\r\nTrainerLaunchesGame=false\r\nPath=/t/trainer.exe\r\nSwitch=/fly\r\n"
                          "[Game]\r\nLaunchGameFirst=false\r\nPath=/g/game.exe\r\nSwitch=-window\r\n";
        const QByteArray line = key + '=';
        // The key is searched for after its "[Section]" header. For Game/Path this finds the
        // "Path=" under [Game], not the Trainer one, and at ends up just past the '='.
        const qsizetype at = text.indexOf(line, text.indexOf(QByteArray('[' + section + ']'))) + line.size();
        // The old value, up to its '\r', is replaced by the long value.
        text.replace(at, text.indexOf('\r', at) - at, value);
        const QString file = path(QStringLiteral("Long.vhf"));
        QVERIFY(writeFile(file, text));

        m_dialogs.fileAnswers.enqueue(file);
        m_window->mnuFileOpen_Click();
        QVERIFY(m_dialogs.messages.isEmpty());
        QCOMPARE(box(longBox)->text().size(), value.size());
        QVERIFY(!SFile::getFileFlag());

        // An edit of another field, as the user types it, then Save.
        QTest::keyClicks(box(editedBox), QStringLiteral("!"));
        QVERIFY(SFile::getFileFlag());
        // Save must report success.
        QVERIFY(m_window->mnuFileSave_Click());

        // The expected file is the original text with '!' after the edited switch's value. The
        // save must therefore match byte for byte, long value and \r\n line ends included.
        QByteArray expected = text;
        const QByteArray editedKey = editedBox.startsWith(QLatin1String("txtGame")) ? "Switch=-window"
                                                                                     : "Switch=/fly";
        expected.insert(expected.indexOf(editedKey) + editedKey.size(), '!');
        QCOMPARE(readFile(file), expected);
    }

    void openOnDirtyDocument_data()
    {
        QTest::addColumn<bool>("saved");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("saveDialog"); // "" none, "cancel" or a name
        QTest::addColumn<bool>("dialogShown");
        QTest::addColumn<bool>("opened");
        QTest::addColumn<QString>("writtenTo");
        // Cancel stops before the open dialog. No opens Racing.vhf without saving the edits.
        QTest::newRow("Cancel") << true << int(Dialogs::Cancel) << QString() << false << false << QString();
        QTest::newRow("No") << true << int(Dialogs::No) << QString() << true << true << QString();
        QTest::newRow("Yes, saved document") << true << int(Dialogs::Yes) << QString() << true << true
                                             << QStringLiteral("pair.vhf");
        QTest::newRow("Yes, untitled, named") << false << int(Dialogs::Yes) << QStringLiteral("kept.vhf")
                                              << true << true << QStringLiteral("kept.vhf");
        // A cancelled save dialog stops Open before its file dialog appears.
        QTest::newRow("Yes, untitled, save cancelled")
            << false << int(Dialogs::Yes) << QStringLiteral("cancel") << false << false << QString();
    }

    void openOnDirtyDocument()
    {
        QFETCH(bool, saved);
        QFETCH(int, answer);
        QFETCH(QString, saveDialog);
        QFETCH(bool, dialogShown);
        QFETCH(bool, opened);
        QFETCH(QString, writtenTo);
        arrange(saved, true);
        const Snapshot before = snapshot();
        const QByteArray savedBytes = readFile(path(QStringLiteral("pair.vhf")));
        const QString other = path(QStringLiteral("Racing.vhf"));
        QVERIFY(writeFile(other, varnFile("1.0")));

        m_dialogs.answers.enqueue(Dialogs::Answer(answer));
        scriptSaveDialog(saveDialog);
        // The open dialog's answer is queued only for the rows where that dialog must appear.
        if (dialogShown)
            m_dialogs.fileAnswers.enqueue(other);
        control<QAction>(QStringLiteral("mnuFileOpen"))->trigger();

        // Only the dirty question is asked; opening Racing.vhf brings no further message.
        QCOMPARE(m_dialogs.texts(), QStringList{OpenDirty});
        QCOMPARE(m_dialogs.messages[0].style, Dialogs::YesNoCancelQuestion);
        QStringList titles;
        // Titles are gathered from every file dialog, since a save dialog may come first. The open
        // dialog's title must appear exactly when dialogShown is true.
        for (const ScriptedDialogs::FileCall &call : m_dialogs.fileCalls)
            titles << call.dialog.title;
        QCOMPARE(titles.contains(QStringLiteral("Open VarnFile")), dialogShown);
        if (opened) {
            QCOMPARE(SFile::getFileName(false), other);
            QCOMPARE(shownTitle(), title(QStringLiteral("Racing.vhf"), false));
        } else {
            QCOMPARE(snapshot(), before);
        }
        // Only the edited document contains "Switch=-edited". Otherwise a saved pair.vhf must keep
        // its bytes.
        if (!writtenTo.isEmpty())
            QVERIFY(readFile(path(writtenTo)).contains("Switch=-edited"));
        else if (saved)
            QCOMPARE(readFile(path(QStringLiteral("pair.vhf"))), savedBytes);
    }
};

// QTEST_MAIN supplies main(). The .moc include is needed for the Q_OBJECT class defined in this
// file.
QTEST_MAIN(TestFileOpen)
#include "test_file_commands_open.moc"
