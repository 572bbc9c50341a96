// Help > About and the update item, driven through the real window with
// scripted answers.

#include "support/WindowCommandsFile.h"

class TestHelpCommands : public FileCommandsTest {
    Q_OBJECT

private slots:
    void initTestCase() { setUpTestCase(); }
    void init() { setUpTest(); }
    void cleanup() { tearDownTest(); }

    // ---- Help -------------------------------------------------------------

    void about()
    {
        // Triggering the action shows the about box before trigger() returns, so the recorded
        // messages can be checked at once, and exactly one is expected.
        control<QAction>(QStringLiteral("mnuHelpAbout"))->trigger();
        QCOMPARE(m_dialogs.messages.size(), 1);
        // Three parts from a CRLF split mean exactly two line breaks: the title with its version,
        // an empty line, then a line that ends with the product name.
        const QStringList lines = m_dialogs.messages[0].text.split(QStringLiteral("\r\n"));
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines[0], QStringLiteral("Quillmarsh Varnholt v1.0.4"));
        QCOMPARE(lines[1], QString());
        QVERIFY(lines[2].endsWith(QStringLiteral("Quillmarsh")));
        QCOMPARE(m_dialogs.messages[0].style, Dialogs::OkInformation);
        QCOMPARE(m_dialogs.messages[0].title, Product);
    }

    void updaterMissing()
    {
        // Present when the window loaded, gone when the item is chosen.
        QTemporaryDir programFolder;
        // Only the file's presence matters to this case, so the script is given no execute
        // permission.
        const QString updater = programFolder.filePath(QStringLiteral("update.exe"));
        QVERIFY(writeFile(updater, "#!/bin/sh\n"));
        VHoltMod::setProgramFolderForTesting(programFolder.path());
        // A new window replaces the fixture's one, so it is made after the program folder points
        // at the temporary folder holding the updater.
        m_window = std::make_unique<frmMain>();
        auto *item = control<QAction>(QStringLiteral("mnuHelpCheckForUpdate"));
        QVERIFY(item->isVisible());
        // Removing the updater after the window has loaded checks that choosing the item looks for
        // the file again.
        QVERIFY(QFile::remove(updater));
        item->trigger();
        QCOMPARE(m_dialogs.texts(), QStringList{QStringLiteral("The updater is missing!")});
        QCOMPARE(m_dialogs.messages[0].style, Dialogs::OkExclamation);
    }

    void updaterStartsDetached()
    {
        QTemporaryDir programFolder;
        const QString updater = programFolder.filePath(QStringLiteral("update.exe"));
        const QString report = programFolder.filePath(QStringLiteral("report"));
        // The updater tells its arguments and its parent, then goes on
        // running for a moment on its own.
        QVERIFY(writeFile(updater, "#!/bin/sh\necho \"$# $PPID\" > \"$0.tmp\"; mv \"$0.tmp\" \""
                                       + report.toUtf8() + "\"\nsleep 1\n"));
        // Here the script really runs, so it needs the owner's execute bit.
        QVERIFY(QFile::setPermissions(updater, QFile::permissions(updater) | QFileDevice::ExeOwner));
        VHoltMod::setProgramFolderForTesting(programFolder.path());
        m_window = std::make_unique<frmMain>();
        arrange(true, true);
        showWindow();
        // This snapshot lets the last check show that starting the updater changed nothing in the
        // window.
        const Snapshot before = snapshot();

        control<QAction>(QStringLiteral("mnuHelpCheckForUpdate"))->trigger();
        // Unlike the missing-updater case, no message at all is shown.
        QVERIFY(m_dialogs.messages.isEmpty());
        // The script runs apart from the test, so QTRY_VERIFY polls for the report. The script
        // writes a .tmp file and renames it, so the report is never read half written.
        QTRY_VERIFY(QFile::exists(report));
        const QList<QByteArray> fields = readFile(report).trimmed().split(' ');
        QCOMPARE(fields.size(), 2);
        // $# is 0, so the updater is started with no arguments.
        QCOMPARE(fields[0], QByteArray("0"));
        // $PPID is the id of the script's parent, and it must not be this test process.
        QVERIFY2(fields[1].toLongLong() != QCoreApplication::applicationPid(),
                 "the updater is a child the program would have to wait for");
        // The window stays open and unchanged after the updater starts.
        QVERIFY(m_window->isVisible());
        QCOMPARE(snapshot(), before);
    }
};

QTEST_MAIN(TestHelpCommands)
#include "test_help_commands.moc"
