// New, Open, Save, Save As, Exit and closing, About and the update item,
// driven through the real window with scripted answers.

#include "app/VHoltMod.h"
#include "document/SFile.h"
#include "platform/DiskFile.h"
#include "platform/SpecialFolder.h"
#include "support/HostileFiles.h"
#include "support/TestFiles.h"
#include "support/WindowTest.h"
#include "ui/frmMain.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSessionManager>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {

const QString Product = QStringLiteral("Quillmarsh Varnholt");
// These are the exact message texts the window shows. Tests compare them in full, so any change of
// wording must be made here too.
const QString ExitClean = QStringLiteral("Are you sure you want to exit Quillmarsh Varnholt?");
const QString ExitDirty = QStringLiteral("Would you like to save your work before exiting?");
const QString NewDirty = QStringLiteral("Would you like to save your work before creating a new VarnFile?");
const QString OpenDirty = QStringLiteral("Would you like to save your work before opening another VarnFile?");

// Builds the expected window title. For example, "pair.vhf" gives "pair.vhf * - Quillmarsh
// Varnholt" when dirty and "pair.vhf - Quillmarsh Varnholt" when clean.
QString title(const QString &name, bool dirty)
{
    return name + (dirty ? QStringLiteral(" * - ") : QStringLiteral(" - ")) + Product;
}

// Builds a small VarnFile with LF line ends and both options true. A null version leaves out the
// VHF.Version line altogether, which is the "no version" case. A non-null empty version would
// instead write "VHF.Version=" with nothing after it.
QByteArray varnFile(const QByteArray &version)
{
    QByteArray text = "[General]\n";
    if (!version.isNull())
        text += "VHF.Version=" + version + "\n";
    text += "[Trainer]\nTrainerLaunchesGame=true\nPath=/t/trainer.exe\nSwitch=/fly\n"
            "[Game]\nLaunchGameFirst=true\nPath=/g/game.exe\nSwitch=-window\n";
    return text;
}

// Everything the user could see or Save could write, to show that a
// command changed nothing.
struct Snapshot {
    // The file name and flags come from SFile, the title and boxes from the window. Comparing two
    // snapshots therefore checks both the document and what is displayed.
    QString fileName, title, gamePath, gameSwitch, trainerPath, trainerSwitch;
    bool dirty, launchGameFirst, trainerLaunchesGame;
    QStringList boxes;
    // The defaulted == compares every field in order, including the list of box texts.
    bool operator==(const Snapshot &) const = default;
};

} // namespace

// Each test gets a fresh temporary folder and window. Dialogs are scripted through m_dialogs:
// answers go to messages and fileAnswers to file dialogs, where nullopt cancels and an empty
// string is a failed dialog. Results are read from the SFile getters, the window title and the
// bytes on disk.
class TestFileCommands : public WindowTest {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> m_tmp;
    // The library folder path, set once in initTestCase. folderName compares dialog start folders
    // against it.
    QString m_library;
    // The path of a name inside this test's temporary folder.
    QString path(const QString &name) const { return m_tmp->filePath(name); }

    // What the save dialog answers, as the tables write it: "" = not shown,
    // "cancel", "empty" (a dialog that failed) or a file name.
    void scriptSaveDialog(const QString &saveDialog)
    {
        // An empty name queues nothing, for rows where no save dialog is expected.
        if (saveDialog == QLatin1String("cancel"))
            m_dialogs.fileAnswers.enqueue(std::nullopt);
        else if (saveDialog == QLatin1String("empty"))
            m_dialogs.fileAnswers.enqueue(QString());
        else if (!saveDialog.isEmpty())
            m_dialogs.fileAnswers.enqueue(path(saveDialog));
    }

    // Box texts are read in a fixed order: game path, game switch, trainer path, trainer switch.
    // snapshot().boxes can then be compared with a four-element list.
    Snapshot snapshot()
    {
        QStringList boxes;
        for (const char *name : {"txtGamePath", "txtGameSwitch", "txtTrainerPath", "txtTrainerSwitch"})
            boxes << box(name)->text();
        // The order of the values must match the order of Snapshot's fields, because they are
        // brace-initialised.
        return {SFile::getFileName(false), shownTitle(), SFile::getGamePath(),
                SFile::getGameSwitch(), SFile::getTrainerPath(), SFile::getTrainerSwitch(),
                SFile::getFileFlag(), SFile::getLaunchGameFirst(), SFile::getTrainerLaunchesGame(),
                boxes};
    }

    // An edit as the user makes it.
    void edit(const QString &gameSwitch)
    {
        // Setting the text runs the window's change handling, which must mark the document dirty.
        // The QVERIFY checks that it did.
        box("txtGameSwitch")->setText(gameSwitch);
        QVERIFY(SFile::getFileFlag());
    }

    // Saves the current document under `name` through Save As.
    void saveAs(const QString &fileName)
    {
        // mnuFileSaveAs_Click returns whether the save succeeded. Clearing m_dialogs afterwards
        // leaves the test's own checks seeing only what follows.
        m_dialogs.fileAnswers.enqueue(fileName);
        QVERIFY(m_window->mnuFileSaveAs_Click());
        QVERIFY(!SFile::getFileFlag());
        m_dialogs.clear();
    }

    // Puts the document into one of the four states, with known content.
    void arrange(bool saved, bool dirty)
    {
        // For example, arrange(true, true) writes "-first" to pair.vhf and then types "-edited",
        // so the file holds "-first" while the document holds "-edited". arrange(false, false)
        // leaves an untitled "-first" whose dirty flag is cleared by hand, since nothing was
        // saved. Tests later look for "Switch=-edited" on disk to see that the edit was written.
        edit(QStringLiteral("-first"));
        if (saved)
            saveAs(path(QStringLiteral("pair.vhf")));
        else
            SFile::setFileFlag(SFile::False, *m_window);
        if (dirty)
            edit(QStringLiteral("-edited"));
        m_dialogs.clear();
    }

    // Waits only until the window is exposed. Tests that send keys wait for it to be active
    // instead.
    void showWindow()
    {
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    // What the library folder of the dialogs is: "library" or "documents".
    QString folderName(const QString &folder) const
    {
        // Maps a dialog's start folder to a label, so expected values do not depend on the
        // machine's paths. Any other folder is returned unchanged, so a failure shows the real
        // path.
        if (folder == m_library)
            return QStringLiteral("library");
        if (folder == SpecialFolder::getSpecialFolder(SpecialFolder::CSIDL_PERSONAL))
            return QStringLiteral("documents");
        return folder;
    }

    static bool isSaveError(const QString &text)
    {
        // Accepts "Error 2" or "Error 13", but not "Error 0" or "Error 02".
        return QRegularExpression(QStringLiteral("^Error [1-9][0-9]*$")).match(text).hasMatch();
    }

private slots:
    void initTestCase()
    {
        // Closing tests close the main window. Without this setting, Qt would quit the application
        // when the last window closed.
        QApplication::setQuitOnLastWindowClosed(false);
        setDialogs(&m_dialogs);
        // A library as the start-up leaves it.
        VHoltMod::createSettingsFile();
        // The library created above must exist before any dialog's start folder can be checked
        // against it.
        m_library = VHoltMod::getLibraryFolder(true, false);
        QVERIFY(SpecialFolder::folderExists(m_library));
    }

    void init()
    {
        // Each test has its own folder, so files from one test never meet the next.
        m_tmp = std::make_unique<QTemporaryDir>();
        QVERIFY(m_tmp->isValid());
        openWindow();
    }

    void cleanup()
    {
        // The window is destroyed before its temporary folder is removed.
        m_window.reset();
        m_tmp.reset();
        // Undoes the program folder set by the updater tests, so later windows look in the normal
        // place.
        VHoltMod::setProgramFolderForTesting(QString());
        QVERIFY2(allAnswersUsed(), "a scripted answer was not asked for");
    }

    // ---- New --------------------------------------------------------------

    void newFile_data()
    {
        QTest::addColumn<bool>("saved");
        QTest::addColumn<bool>("dirty");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("saveDialog"); // "", "cancel", "empty" or a file name
        QTest::addColumn<bool>("writeFails");
        QTest::addColumn<bool>("reset");
        QTest::addColumn<QString>("writtenTo"); // which file holds "-edited" afterwards

        // For example, "dirty untitled, Yes, named" answers Yes to the save question and new.vhf
        // to the save dialog. The document is then reset and new.vhf holds "-edited".
        const QString none;
        QTest::newRow("clean untitled, No") << false << false << int(Dialogs::No) << none << false << false << none;
        QTest::newRow("clean untitled, Yes") << false << false << int(Dialogs::Yes) << none << false << true << none;
        QTest::newRow("clean saved, Yes") << true << false << int(Dialogs::Yes) << none << false << true << none;
        QTest::newRow("dirty, Cancel") << true << true << int(Dialogs::Cancel) << none << false << false << none;
        QTest::newRow("dirty, No") << true << true << int(Dialogs::No) << none << false << true << none;
        QTest::newRow("dirty saved, Yes") << true << true << int(Dialogs::Yes) << none << false << true
                                          << QStringLiteral("pair.vhf");
        QTest::newRow("dirty untitled, Yes, named") << false << true << int(Dialogs::Yes)
                                                    << QStringLiteral("new.vhf") << false << true
                                                    << QStringLiteral("new.vhf");
        // The work the user asked to keep is not thrown away unsaved.
        QTest::newRow("dirty untitled, Yes, dialog cancelled")
            << false << true << int(Dialogs::Yes) << QStringLiteral("cancel") << false << false << none;
        // A dialog that returns an empty name is treated like a cancel: nothing is written and no
        // reset happens.
        QTest::newRow("dirty untitled, Yes, dialog failed")
            << false << true << int(Dialogs::Yes) << QStringLiteral("empty") << false << false << none;
        // pair.vhf and its whole folder are removed first, so the save behind Yes fails. An error
        // message is shown second, and the document stays as it was.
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
        // The checked box makes the reset visible: after New it must be unchecked again, and the
        // game controls enabled.
        control<QCheckBox>(QStringLiteral("chkTrainerLaunchesGame"))->setChecked(true);
        // Checking the box counts as an edit, so the clean rows clear the flag again.
        if (!dirty)
            SFile::setFileFlag(SFile::False, *m_window);
        // Removing the file and the folder makes the save behind Yes fail. savedBytes is compared
        // only when the write does not fail.
        if (writeFails)
            QVERIFY(QFile::remove(path(QStringLiteral("pair.vhf"))) && QDir(m_tmp->path()).removeRecursively());
        const Snapshot before = snapshot();
        const QByteArray savedBytes = readFile(path(QStringLiteral("pair.vhf")));

        m_dialogs.answers.enqueue(Dialogs::Answer(answer));
        scriptSaveDialog(saveDialog);
        control<QAction>(QStringLiteral("mnuFileNew"))->trigger();

        // A clean document is named in the question, for example "Close pair.vhf and create a new
        // VarnFile?". A dirty one gets NewDirty, which also offers Cancel.
        const QString question = dirty ? NewDirty
                                       : QStringLiteral("Close ") + (saved ? QStringLiteral("pair.vhf")
                                                                            : QStringLiteral("untitled"))
                + QStringLiteral(" and create a new VarnFile?");
        QVERIFY(!m_dialogs.messages.isEmpty());
        QCOMPARE(m_dialogs.messages[0].text, question);
        QCOMPARE(m_dialogs.messages[0].style, dirty ? Dialogs::YesNoCancelQuestion : Dialogs::YesNoQuestion);
        QCOMPARE(m_dialogs.messages[0].title, Product);
        if (writeFails) {
            QCOMPARE(m_dialogs.messages.size(), 2);
            QVERIFY2(isSaveError(m_dialogs.messages[1].text), qPrintable(m_dialogs.messages[1].text));
            QCOMPARE(m_dialogs.messages[1].style, Dialogs::OkOnly);
        } else {
            QCOMPARE(m_dialogs.messages.size(), 1);
        }

        if (reset) {
            QCOMPARE(SFile::getFileName(false), QStringLiteral("untitled"));
            QCOMPARE(shownTitle(), title(QStringLiteral("untitled"), false));
            QVERIFY(!SFile::getFileFlag());
            // QStringList(4) holds four empty strings, one for each box.
            QCOMPARE(snapshot().boxes, QStringList(4));
            QVERIFY(!SFile::getTrainerLaunchesGame());
            QVERIFY(!control<QCheckBox>(QStringLiteral("chkTrainerLaunchesGame"))->isChecked());
            QVERIFY(control(QStringLiteral("fraGameData"))->isEnabled());
            // The game data group and its menu item come back enabled once the option is off.
            QVERIFY(control<QAction>(QStringLiteral("mnuProjrectSwitchGame"))->isEnabled());
        } else {
            QCOMPARE(snapshot(), before);
        }
        // A row that saves must have written "-edited". Otherwise pair.vhf must be byte for byte
        // what it was.
        if (!writtenTo.isEmpty())
            QVERIFY(readFile(path(writtenTo)).contains("Switch=-edited"));
        else if (saved && !writeFails)
            QCOMPARE(readFile(path(QStringLiteral("pair.vhf"))), savedBytes);
    }

    // ---- Open -------------------------------------------------------------

    void openAccepted()
    {
        // The file has both options true, so opening it must check both boxes and disable the game
        // data and Browse Game.
        const QString file = path(QStringLiteral("Racing.vhf"));
        QVERIFY(writeFile(file, varnFile("1.0")));
        m_dialogs.fileAnswers.enqueue(file);
        control<QAction>(QStringLiteral("mnuFileOpen"))->trigger();

        QCOMPARE(m_dialogs.fileCalls.size(), 1);
        const Dialogs::FileDialog shown = m_dialogs.fileCalls[0].dialog;
        QVERIFY(!m_dialogs.fileCalls[0].save);
        QCOMPARE(shown.title, QStringLiteral("Open VarnFile"));
        // The filter is written in the "description|pattern" form.
        QCOMPARE(shown.filter, QStringLiteral("Varnholt File (*.vhf)|*.vhf"));
        QCOMPARE(shown.defaultExt, QStringLiteral("vhf"));
        QVERIFY(shown.fileMustExist);
        QCOMPARE(folderName(shown.initDir), QStringLiteral("library"));

        QVERIFY(m_dialogs.messages.isEmpty());
        QVERIFY(control<QCheckBox>(QStringLiteral("chkTrainerLaunchesGame"))->isChecked());
        QVERIFY(control<QCheckBox>(QStringLiteral("chkLaunchGameFirst"))->isChecked());
        QVERIFY(!control(QStringLiteral("fraGameData"))->isEnabled());
        QVERIFY(!control<QAction>(QStringLiteral("mnuProjectBrowseGame"))->isEnabled());
        QCOMPARE(box("txtGamePath")->text(), QStringLiteral("/g/game.exe"));
        QCOMPARE(box("txtGameSwitch")->text(), QStringLiteral("-window"));
        QCOMPARE(box("txtTrainerPath")->text(), QStringLiteral("/t/trainer.exe"));
        QCOMPARE(box("txtTrainerSwitch")->text(), QStringLiteral("/fly"));
        QCOMPARE(SFile::getGamePath(), QStringLiteral("/g/game.exe"));
        QCOMPARE(SFile::getFileName(false), file);
        QVERIFY(!SFile::getFileFlag());
        QCOMPARE(shownTitle(), title(QStringLiteral("Racing.vhf"), false));
    }

    void boxColoursAfterOpenAndNew_data()
    {
        // For example, "Open, option off, red before" turns both path boxes red and then opens a
        // file whose option is false.
        QTest::addColumn<bool>("optionBefore");   // "Trainer Launches Game" before the command
        QTest::addColumn<bool>("redBefore");      // both path boxes checked red before
        QTest::addColumn<QString>("command");     // "open" or "new"
        QTest::addColumn<bool>("optionOpened");   // in the file opened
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
        if (redBefore) {
            for (const char *name : {"txtGamePath", "txtTrainerPath"}) {
                box(name)->setText(path(QStringLiteral("gone.exe")));
                // checkPathBox colours a box whose file does not exist, as the next line checks.
                m_window->checkPathBox(box(name));
                QCOMPARE(box(name)->palette().color(QPalette::Base), frmMain::missingFileColour());
            }
        }
        if (optionBefore)
            control<QCheckBox>(QStringLiteral("chkTrainerLaunchesGame"))->click();
        // A clean document means New asks only its clean question and Open asks nothing before its
        // dialog. That is why one message is expected for New and none for Open.
        SFile::setFileFlag(SFile::False, *m_window);
        m_dialogs.clear();

        if (command == QLatin1String("open")) {
            QByteArray text = varnFile("1.0");
            if (!optionOpened)
                text.replace("TrainerLaunchesGame=true", "TrainerLaunchesGame=false");
            const QString file = path(QStringLiteral("Racing.vhf"));
            QVERIFY(writeFile(file, text));
            m_dialogs.fileAnswers.enqueue(file);
            m_window->mnuFileOpen_Click();
            QCOMPARE(SFile::getFileName(false), file);
        } else {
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
        QCOMPARE(box("txtTrainerPath")->palette().color(QPalette::Base), m_window->windowBackground());
        QCOMPARE(box("txtTrainerSwitch")->palette().color(QPalette::Base), m_window->windowBackground());
    }

    // Each name contains "[*]", which QWidget::setWindowTitle treats as the placeholder for the
    // modified mark. The title must still show the name literally, for example "Race[*]Cup.vhf -
    // Quillmarsh Varnholt", and "Race[*]Cup.vhf * - Quillmarsh Varnholt" after an edit.
    void titleShowsTheNameAsItIs_data()
    {
        QTest::addColumn<QString>("name");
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

        edit(QStringLiteral("-edited"));
        QCOMPARE(shownTitle(), title(name, true));

        // The copy keeps the brackets, so Save As also has to set the title literally.
        const QString copy = QStringLiteral("Copy ") + name;
        saveAs(path(copy));
        QCOMPARE(shownTitle(), title(copy, false));
    }

    void openRefused_data()
    {
        // Row names give the case: a missing file, a newer version, an older one, no version,
        // plain text and a version that cannot be read.
        QTest::addColumn<QByteArray>("content"); // null: no file at all
        QTest::addColumn<QString>("message");    // $f stands for the quoted path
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
        // A dirty saved document makes Open first ask to save; the queued No keeps the edit
        // unsaved. After the refusal the snapshot must be unchanged, so the dirty document is
        // still there.
        arrange(true, true);
        const Snapshot before = snapshot();
        const QString file = path(QStringLiteral("other.vhf"));
        if (!content.isNull())
            QVERIFY(writeFile(file, content));

        m_dialogs.answers.enqueue(Dialogs::No); // keep the unsaved work unsaved
        m_dialogs.fileAnswers.enqueue(file);
        m_window->mnuFileOpen_Click();
        QCOMPARE(m_dialogs.texts(),
                 (QStringList{OpenDirty, message.replace(QLatin1String("$f"), u'"' + file + u'"')}));
        QCOMPARE(m_dialogs.messages[1].style, Dialogs::OkExclamation);
        QCOMPARE(m_dialogs.messages[1].title, Product);
        QCOMPARE(snapshot(), before);
    }

    void openUnreadable_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        // The kind names what HostileFiles::Maker builds, and the reason must appear in
        // parentheses in the message.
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
        HostileFiles::Maker maker;
        QString why;
        // The maker is given DiskFile::MaxFileSize so its file can exceed it. why explains a
        // failure to build the file.
        QVERIFY2(maker.make(kind, file, DiskFile::MaxFileSize, why), qPrintable(why));

        m_dialogs.answers.enqueue(Dialogs::No);
        m_dialogs.fileAnswers.enqueue(file);
        m_window->mnuFileOpen_Click();
        QCOMPARE(m_dialogs.texts(),
                 (QStringList{OpenDirty, QStringLiteral("The VarnFile \"") + file
                                             + QStringLiteral("\" cannot be read (") + reason
                                             + QStringLiteral("), so it cannot be opened.")}));
        QCOMPARE(m_dialogs.messages[1].style, Dialogs::OkExclamation);
        QCOMPARE(m_dialogs.messages[1].title, Product);
        QCOMPARE(snapshot(), before);
#else
        // The hostile files used here are built only on Unix-like systems.
        QSKIP("sparse files and /proc");
#endif
    }

    // Cancelling the Open dialog must show nothing and change nothing.
    void openCancelledChangesNothing()
    {
        arrange(false, false);
        const Snapshot before = snapshot();
        m_dialogs.fileAnswers.enqueue(std::nullopt);
        m_window->mnuFileOpen_Click();
        QVERIFY(m_dialogs.messages.isEmpty());
        QCOMPARE(snapshot(), before);
    }

    void longValueSurvivesOpenEditAndSave_data()
    {
        // Each row puts the long value into one field and edits a different field, so the save has
        // to write the long one back untouched.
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
        // Builds "-opt0 -opt1 …" until it reaches 40000 bytes, cuts it to 39999 and appends "Z".
        // The value is then exactly 40000 characters and ends in Z.
        for (int i = 0; value.size() < 40000; ++i)
            value += "-opt" + QByteArray::number(i) + ' ';
        value.truncate(39999);
        value += 'Z';
        // CRLF line ends, so the byte comparison after the save also checks that the line ends are
        // kept.
        QByteArray text = "[General]\r\nVHF.Version=1.0\r\n"
                          "[Trainer]\r\nTrainerLaunchesGame=false\r\nPath=/t/trainer.exe\r\nSwitch=/fly\r\n"
                          "[Game]\r\nLaunchGameFirst=false\r\nPath=/g/game.exe\r\nSwitch=-window\r\n";
        const QByteArray line = key + '=';
        // The key is searched for only after its section header, so the [Game] Path is never
        // mistaken for the [Trainer] one. at points just past "=".
        const qsizetype at = text.indexOf(line, text.indexOf(QByteArray('[' + section + ']'))) + line.size();
        // Replaces the old value up to its '\r' with the long value.
        text.replace(at, text.indexOf('\r', at) - at, value);
        const QString file = path(QStringLiteral("Long.vhf"));
        QVERIFY(writeFile(file, text));

        m_dialogs.fileAnswers.enqueue(file);
        m_window->mnuFileOpen_Click();
        QVERIFY(m_dialogs.messages.isEmpty());
        // Equal lengths show that the box did not cut the value.
        QCOMPARE(box(longBox)->text().size(), value.size());
        QVERIFY(!SFile::getFileFlag());

        // An edit of another field, as the user types it, then Save.
        QTest::keyClicks(box(editedBox), QStringLiteral("!"));
        QVERIFY(SFile::getFileFlag());
        QVERIFY(m_window->mnuFileSave_Click());

        // The expected file is the original with "!" after the edited switch. The save must keep
        // the line ends, the order and the long value byte for byte.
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
        // dialogShown tells whether the Open dialog itself appears after the save question.
        QTest::addColumn<QString>("saveDialog"); // "" none, "cancel" or a name
        QTest::addColumn<bool>("dialogShown");
        QTest::addColumn<bool>("opened");
        QTest::addColumn<QString>("writtenTo");
        QTest::newRow("Cancel") << true << int(Dialogs::Cancel) << QString() << false << false << QString();
        QTest::newRow("No") << true << int(Dialogs::No) << QString() << true << true << QString();
        QTest::newRow("Yes, saved document") << true << int(Dialogs::Yes) << QString() << true << true
                                             << QStringLiteral("pair.vhf");
        QTest::newRow("Yes, untitled, named") << false << int(Dialogs::Yes) << QStringLiteral("kept.vhf")
                                              << true << true << QStringLiteral("kept.vhf");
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
        // The file to open is queued only when the Open dialog is expected, so allAnswersUsed also
        // checks that it was or was not asked for.
        if (dialogShown)
            m_dialogs.fileAnswers.enqueue(other);
        control<QAction>(QStringLiteral("mnuFileOpen"))->trigger();

        QCOMPARE(m_dialogs.texts(), QStringList{OpenDirty});
        QCOMPARE(m_dialogs.messages[0].style, Dialogs::YesNoCancelQuestion);
        QStringList titles;
        for (const ScriptedDialogs::FileCall &call : m_dialogs.fileCalls)
            titles << call.dialog.title;
        // The titles list also holds any save dialog, so only the Open title is checked here.
        QCOMPARE(titles.contains(QStringLiteral("Open VarnFile")), dialogShown);
        if (opened) {
            QCOMPARE(SFile::getFileName(false), other);
            QCOMPARE(shownTitle(), title(QStringLiteral("Racing.vhf"), false));
        } else {
            QCOMPARE(snapshot(), before);
        }
        if (!writtenTo.isEmpty())
            QVERIFY(readFile(path(writtenTo)).contains("Switch=-edited"));
        else if (saved)
            QCOMPARE(readFile(path(QStringLiteral("pair.vhf"))), savedBytes);
    }

    // ---- Save and Save As -------------------------------------------------

    void saveSavedDocumentAsksNothing()
    {
        // With a saved document, Save writes to its own name and shows nothing.
        arrange(true, true);
        control<QAction>(QStringLiteral("mnuFileSave"))->trigger();
        QVERIFY(m_dialogs.fileCalls.isEmpty());
        QVERIFY(m_dialogs.messages.isEmpty());
        QVERIFY(readFile(path(QStringLiteral("pair.vhf"))).contains("Switch=-edited"));
        QVERIFY(!SFile::getFileFlag());
        QCOMPARE(shownTitle(), title(QStringLiteral("pair.vhf"), false));
    }

    void saveUntitled_data()
    {
        // "empty" stands for a dialog that returned an empty name.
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
        const Snapshot before = snapshot();
        scriptSaveDialog(answer);
        control<QAction>(QStringLiteral("mnuFileSave"))->trigger();

        QCOMPARE(m_dialogs.fileCalls.size(), 1);
        const Dialogs::FileDialog shown = m_dialogs.fileCalls[0].dialog;
        QVERIFY(m_dialogs.fileCalls[0].save);
        QCOMPARE(shown.title, QStringLiteral("Save VarnFile"));
        QCOMPARE(shown.filter, QStringLiteral("VarnFile (*.vhf)|*.vhf"));
        QCOMPARE(shown.defaultExt, QStringLiteral("vhf"));
        QCOMPARE(folderName(shown.initDir), QStringLiteral("library"));
        QVERIFY(m_dialogs.messages.isEmpty());
        if (written) {
            QVERIFY(readFile(path(answer)).contains("Switch=-edited"));
            QCOMPARE(SFile::getFileName(false), path(answer));
            QCOMPARE(shownTitle(), title(answer, false));
        } else {
            QCOMPARE(snapshot(), before);
            // Neither a cancelled nor a failed dialog may leave any file behind.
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
        if (cancel)
            m_dialogs.fileAnswers.enqueue(std::nullopt);
        else
            m_dialogs.fileAnswers.enqueue(renamed);
        control<QAction>(QStringLiteral("mnuFileSaveAs"))->trigger();

        QCOMPARE(m_dialogs.fileCalls.size(), 1);
        // The dialog offers the name it gave last.
        QCOMPARE(m_dialogs.fileCalls[0].dialog.fileName, old);
        // The old file stays byte for byte as it was, whether Save As was cancelled or went to the
        // new name.
        QCOMPARE(readFile(old), oldBytes);
        if (cancel) {
            QCOMPARE(SFile::getFileName(false), old);
            QVERIFY(SFile::getFileFlag());
            QVERIFY(!QFile::exists(renamed));
        } else {
            QCOMPARE(SFile::getFileName(false), renamed);
            QVERIFY(!SFile::getFileFlag());
            QVERIFY(readFile(renamed).contains("Switch=-edited"));
            QCOMPARE(shownTitle(), title(QStringLiteral("copy.vhf"), false));
        }
    }

    void saveNeverWritesIntoWhatIsNoVarnFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        // saved is true only for the two VarnFile rows; every other file must be left as it is.
        QTest::addColumn<bool>("saved");
        const QByteArray pe = QByteArray("MZ\x90\0\x03\0\0\0\x04\0\0\0\xff\xff\0\0", 16)
                              + QByteArray(48, '\0') + QByteArray("PE\0\0L\x01", 6);
        QTest::newRow("Windows program") << "trainer.exe" << pe << false;
        QTest::newRow("Linux program") << "game" << QByteArray("\x7f" "ELF\x02\x01\x01\0\0\0", 10) << false;
        QTest::newRow("script") << "start.sh" << QByteArray("#!/bin/sh\nexec wine trainer.exe \"$@\"\n") << false;
        QTest::newRow("data with NUL bytes")
            << "save.dat" << QByteArray("[General]\r\nVHF.Version=1.0\r\n\0\0\x01junk", 34) << false;
        // Writes two marker bytes and then the string's UTF-16 code units in host byte order.
        const auto utf16 = [](const QString &text) -> QByteArray {
            return QByteArray("\xff\xfe") + QByteArray(reinterpret_cast<const char *>(text.utf16()),
                                                       text.size() * 2);
        };
        QTest::newRow("UTF-16 text holding a NUL character")
            << "notes.txt" << utf16(QStringLiteral("[General]\r\n") + QChar(u'\0') + QStringLiteral("x\r\n"))
            << false;
        QTest::newRow("UTF-16 VarnFile")
            << "Wide.vhf" << utf16(QStringLiteral("[General]\r\nVHF.Version=1.0\r\n")) << true;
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
        arrange(false, true);
        const Snapshot before = snapshot();
        const QString file = path(name);
        QVERIFY(writeFile(file, bytes));

        m_dialogs.fileAnswers.enqueue(file);
        control<QAction>(QStringLiteral("mnuFileSaveAs"))->trigger();

        // Only the target file exists afterwards, hidden files included, so no temporary or backup
        // file was left behind.
        QCOMPARE(QDir(m_tmp->path()).entryList(QDir::Files | QDir::Hidden), QStringList{name});
        if (!saved) {
            QCOMPARE(m_dialogs.texts(),
                     QStringList{QStringLiteral("The file \"%1\" is not a VarnFile, so nothing was saved to "
                                                "it. Save the VarnFile under another name.")
                                     .arg(file)});
            QCOMPARE(m_dialogs.messages[0].style, Dialogs::OkOnly);
            QCOMPARE(readFile(file), bytes);
            QCOMPARE(snapshot(), before);
            return;
        }
        QVERIFY(m_dialogs.messages.isEmpty());
        QCOMPARE(SFile::getFileName(false), file);
        QVERIFY(!SFile::getFileFlag());
        const QByteArray written = readFile(file);
        // The written file is decoded the same way it was given, so the edit can be looked for as
        // text.
        const QString text = bytes.startsWith("\xff\xfe")
            ? QString::fromUtf16(reinterpret_cast<const char16_t *>(written.constData() + 2),
                                 (written.size() - 2) / 2)
            : QString::fromUtf8(written);
        // The first two bytes are kept, so the file keeps its encoding.
        QCOMPARE(written.left(2), bytes.left(2));
        QVERIFY2(text.contains(QStringLiteral("Switch=-edited")), qPrintable(text));
        // Foreign comments and sections must survive, with the leading comment still first.
        if (bytes.contains("[Other]"))
            QVERIFY(text.startsWith(QStringLiteral("; my notes\r\n[General]"))
                    && text.contains(QStringLiteral("[Other]\r\nKey=1\r\n")));
    }

    // What was seen: Browse for the trainer, then Save. The save dialog
    // offers no program's name, and a program named anyway stays whole.
    void saveAfterBrowsingOffersNoProgram()
    {
        const QString trainer = path(QStringLiteral("trainer.exe"));
        // A program of 115357 bytes in all, used as the trainer.
        const QByteArray program = QByteArray("MZ\x90\0\x03\0\0\0", 8) + QByteArray(115349, '\x01');
        QVERIFY(writeFile(trainer, program));
        m_dialogs.fileAnswers.enqueue(trainer);
        control<QAction>(QStringLiteral("mnuProjectBrowseTrainer"))->trigger();
        QCOMPARE(SFile::getTrainerPath(), trainer);

        // The user gives the trainer's name to the save dialog. The save must refuse it rather
        // than write into the program.
        m_dialogs.fileAnswers.enqueue(trainer); // the user accepts or types that name
        control<QAction>(QStringLiteral("mnuFileSave"))->trigger();
        QCOMPARE(m_dialogs.fileCalls.size(), 2);
        QVERIFY(m_dialogs.fileCalls[1].save);
        // The save dialog offers no name, not the program chosen in the browse dialog before.
        QCOMPARE(m_dialogs.fileCalls[1].dialog.fileName, QString());
        QCOMPARE(m_dialogs.texts().size(), 1);
        QVERIFY2(m_dialogs.texts()[0].contains(QStringLiteral("is not a VarnFile")),
                 qPrintable(m_dialogs.texts()[0]));
        QCOMPARE(readFile(trainer), program);
        // Still untitled and still dirty after the refusal.
        QVERIFY(SFile::isUntitled());
        QVERIFY(SFile::getFileFlag());

        // Each kind of dialog starts from its own last name.
        const QString pair = path(QStringLiteral("Pair.vhf"));
        saveAs(pair);
        m_dialogs.fileAnswers.enqueue(std::nullopt);
        control<QAction>(QStringLiteral("mnuProjectBrowseGame"))->trigger();
        m_dialogs.fileAnswers.enqueue(std::nullopt);
        control<QAction>(QStringLiteral("mnuFileSaveAs"))->trigger();
        m_dialogs.fileAnswers.enqueue(std::nullopt);
        control<QAction>(QStringLiteral("mnuFileOpen"))->trigger();
        // saveAs cleared the list, so these are the three calls made after it. Browse Game starts
        // from the trainer's name, the last name given to a browse dialog. Save As and Open both
        // start from Pair.vhf.
        QCOMPARE(m_dialogs.fileCalls.size(), 3);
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
        QVERIFY(writeFile(file, varnFile("1.0")));
        QVERIFY(writeFile(profile, profileBytes));
        m_dialogs.fileAnswers.enqueue(file);
        m_window->mnuFileOpen_Click();
        edit(QStringLiteral("-edited"));
        QVERIFY(QFile::remove(file));
        // QFile::link makes a symbolic link at the document's path that points to the profile.
        QVERIFY(QFile::link(profile, file));
        m_dialogs.clear();

        control<QAction>(QStringLiteral("mnuFileSave"))->trigger();

        QCOMPARE(m_dialogs.texts(),
                 QStringList{QStringLiteral("The VarnFile \"%1\" has been replaced by a link to \"%2\" since "
                                            "it was opened, so nothing was saved. Save the VarnFile under "
                                            "another name.")
                                 .arg(file, profile)});
        // The file behind the link keeps its bytes.
        QCOMPARE(readFile(profile), profileBytes);
        QVERIFY(SFile::getFileFlag());
        QCOMPARE(shownTitle(), title(QStringLiteral("Racing.vhf"), true));
    }

    void saveFailureShowsTheErrorAndStaysDirty()
    {
        // The document's folder has gone since it was saved.
        QTemporaryDir gone;
        const QString file = gone.filePath(QStringLiteral("pair.vhf"));
        edit(QStringLiteral("-x"));
        saveAs(file);
        edit(QStringLiteral("-y"));
        // Removing the folder makes the next Save write into a folder that is gone.
        QVERIFY(gone.remove());

        m_window->mnuFileSave_Click();
        QCOMPARE(m_dialogs.messages.size(), 1);
        QVERIFY2(isSaveError(m_dialogs.messages[0].text), qPrintable(m_dialogs.messages[0].text));
        QCOMPARE(m_dialogs.messages[0].style, Dialogs::OkOnly);
        QCOMPARE(m_dialogs.messages[0].title, Product);
        QVERIFY(SFile::getFileFlag());
        QCOMPARE(shownTitle(), title(QStringLiteral("pair.vhf"), true));
    }

    void failedSaveKeepsTheFileName_data()
    {
        QTest::addColumn<bool>("saved");
        QTest::addColumn<QString>("via");
        // An empty question means the route asks nothing before its save dialog.
        QTest::addColumn<QString>("question"); // asked before the save dialog
        QTest::newRow("untitled, New, Yes") << false << QStringLiteral("new") << NewDirty;
        QTest::newRow("untitled, Open, Yes") << false << QStringLiteral("open") << OpenDirty;
        QTest::newRow("untitled, Save") << false << QStringLiteral("save") << QString();
        QTest::newRow("untitled, Save As") << false << QStringLiteral("saveAs") << QString();
        QTest::newRow("untitled, closing, Yes") << false << QStringLiteral("close") << ExitDirty;
        QTest::newRow("saved, Save As") << true << QStringLiteral("saveAs") << QString();
    }

    void failedSaveKeepsTheFileName()
    {
        QFETCH(bool, saved);
        QFETCH(QString, via);
        QFETCH(QString, question);
        arrange(saved, true);
        m_window->show();
        // The Ctrl+S key click later in this test needs the window to be active.
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        const Snapshot before = snapshot();
        const QByteArray savedBytes = readFile(path(QStringLiteral("pair.vhf")));

        // A name in a folder that does not exist: the write cannot happen.
        if (!question.isEmpty())
            m_dialogs.answers.enqueue(Dialogs::Yes);
        // The missing subfolder makes every route's write fail the same way.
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

        // The exact text the failed write shows on this missing-folder path.
        QStringList expected{QStringLiteral("Error 2")};
        if (!question.isEmpty())
            expected.prepend(question);
        QCOMPARE(m_dialogs.texts(), expected);
        QCOMPARE(m_dialogs.fileCalls.size(), 1);
        QVERIFY(m_window->isVisible());
        QCOMPARE(snapshot(), before);
        // The failed save created no folder.
        QVERIFY(!QFile::exists(path(QStringLiteral("missing"))));

        // The next save goes where the document belonged before: for an
        // untitled one, the user is asked for a name again.
        m_dialogs.clear();
        if (!saved)
            m_dialogs.fileAnswers.enqueue(std::nullopt);
        // Sent as a key so the shortcut path runs rather than the click handler. For a saved
        // document it writes pair.vhf without a dialog; for an untitled one it asks for a name
        // again, and the test cancels.
        QTest::keyClick(m_window.get(), Qt::Key_S, Qt::ControlModifier);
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
        // Closing an untitled document also asks for a name again. The cancel keeps the window
        // open and the document unchanged.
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
        const QString aside = m_library + QStringLiteral(".aside");
        // Moving the library away makes both dialogs fall back to the documents folder.
        QVERIFY(QDir().rename(m_library, aside));
        m_dialogs.fileAnswers.enqueue(std::nullopt);
        m_window->mnuFileOpen_Click();
        m_dialogs.fileAnswers.enqueue(std::nullopt);
        m_window->mnuFileSaveAs_Click();
        // The library is moved back before the checks, so a failing check does not leave it moved
        // for later tests.
        QVERIFY(QDir().rename(aside, m_library));
        QCOMPARE(m_dialogs.fileCalls.size(), 2);
        QCOMPARE(folderName(m_dialogs.fileCalls[0].dialog.initDir), QStringLiteral("documents"));
        QCOMPARE(folderName(m_dialogs.fileCalls[1].dialog.initDir), QStringLiteral("documents"));
    }

    // ---- Closing ----------------------------------------------------------

    void closing_data()
    {
        QTest::addColumn<QString>("via"); // "close" or "exit"
        QTest::addColumn<bool>("saved");
        QTest::addColumn<bool>("dirty");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("saveDialog"); // "", "cancel", "empty" or a name
        QTest::addColumn<bool>("writeFails");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<QString>("writtenTo");

        const QString close = QStringLiteral("close");
        const QString exit = QStringLiteral("exit");
        const QString none;
        // For example, "dirty saved, Yes" writes pair.vhf and then closes. "dirty, Cancel" keeps
        // the window open and changes nothing.
        QTest::newRow("clean, Yes") << close << false << false << int(Dialogs::Yes) << none << false << true << none;
        QTest::newRow("clean, No") << exit << true << false << int(Dialogs::No) << none << false << false << none;
        QTest::newRow("dirty saved, Yes") << exit << true << true << int(Dialogs::Yes) << none << false << true
                                          << QStringLiteral("pair.vhf");
        QTest::newRow("dirty saved, No") << close << true << true << int(Dialogs::No) << none << false << true << none;
        QTest::newRow("dirty, Cancel") << exit << true << true << int(Dialogs::Cancel) << none << false << false << none;
        QTest::newRow("dirty untitled, Yes, named")
            << close << false << true << int(Dialogs::Yes) << QStringLiteral("last.vhf") << false << true
            << QStringLiteral("last.vhf");
        QTest::newRow("dirty untitled, Yes, dialog cancelled")
            << exit << false << true << int(Dialogs::Yes) << QStringLiteral("cancel") << false << false << none;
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
        if (writeFails)
            QVERIFY(QDir(m_tmp->path()).removeRecursively());
        const QByteArray savedBytes = readFile(path(QStringLiteral("pair.vhf")));
        const Snapshot before = snapshot();

        m_dialogs.answers.enqueue(Dialogs::Answer(answer));
        scriptSaveDialog(saveDialog);
        if (via == QLatin1String("exit"))
            control<QAction>(QStringLiteral("mnuFileExit"))->trigger();
        else
            m_window->close();

        QVERIFY(!m_dialogs.messages.isEmpty());
        QCOMPARE(m_dialogs.messages[0].text, dirty ? ExitDirty : ExitClean);
        QCOMPARE(m_dialogs.messages[0].style, dirty ? Dialogs::YesNoCancelQuestion : Dialogs::YesNoQuestion);
        if (writeFails) {
            QCOMPARE(m_dialogs.messages.size(), 2);
            QVERIFY2(isSaveError(m_dialogs.messages[1].text), qPrintable(m_dialogs.messages[1].text));
        } else {
            QCOMPARE(m_dialogs.messages.size(), 1);
        }
        // The window is visible afterwards exactly when it refused to close.
        QCOMPARE(m_window->isVisible(), !closes);
        if (!closes && !writeFails)
            QCOMPARE(snapshot(), before);
        // After a failed write, the document is still marked unsaved.
        if (writeFails)
            QVERIFY(SFile::getFileFlag());
        if (!writtenTo.isEmpty())
            QVERIFY(readFile(path(writtenTo)).contains("Switch=-edited"));
        else if (saved && !writeFails)
            QCOMPARE(readFile(path(QStringLiteral("pair.vhf"))), savedBytes);
        // A cancelled or failed dialog leaves no file behind.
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
        // Without leave to interact, no question is asked and the session may end even though the
        // document is dirty. An answer of 0 means nothing is queued.
        QTest::newRow("no leave to ask") << false << true << 0 << QString() << true;
    }

    void sessionEndAsksTheClosingQuestions()
    {
        QFETCH(bool, interaction);
        QFETCH(bool, dirty);
        QFETCH(int, answer);
        QFETCH(QString, question);
        QFETCH(bool, mayEnd);
        arrange(true, dirty);
        if (answer)
            m_dialogs.answers.enqueue(Dialogs::Answer(answer));
        // sessionEnding(interaction) returns whether the session may end, for the answer given.
        QCOMPARE(m_window->sessionEnding(interaction), mayEnd);
        QCOMPARE(m_dialogs.texts(), question.isEmpty() ? QStringList() : QStringList{question});
    }

    void sessionManagerWithoutInteractionIsNotAnswered()
    {
        // The test looks for the application's session manager among its children and skips when
        // there is none.
        auto *manager = qApp->findChild<QSessionManager *>();
        if (!manager)
            QSKIP("this platform has no session manager");
        if (manager->allowsInteraction())
            QSKIP("this platform's session manager would wait for a real answer");
        arrange(false, true);
        showWindow();
        // The signal is emitted directly. When interaction is not allowed, the handler must show
        // nothing and keep the window open.
        emit qApp->commitDataRequest(*manager);
        QVERIFY(m_dialogs.messages.isEmpty());
        QVERIFY(m_window->isVisible());
    }

    // ---- Help -------------------------------------------------------------

    void about()
    {
        control<QAction>(QStringLiteral("mnuHelpAbout"))->trigger();
        QCOMPARE(m_dialogs.messages.size(), 1);
        // The About text has three lines separated by CRLF: the name with its version, a blank
        // line, and a line ending in "Quillmarsh".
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
        const QString updater = programFolder.filePath(QStringLiteral("update.exe"));
        QVERIFY(writeFile(updater, "#!/bin/sh\n"));
        VHoltMod::setProgramFolderForTesting(programFolder.path());
        // The window is rebuilt after the program folder is set, so the item's visibility is
        // decided from the new folder.
        m_window = std::make_unique<frmMain>();
        auto *item = control<QAction>(QStringLiteral("mnuHelpCheckForUpdate"));
        QVERIFY(item->isVisible());
        // The updater is removed only after the window has loaded.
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
        // The script must be executable for the window to start it.
        QVERIFY(QFile::setPermissions(updater, QFile::permissions(updater) | QFileDevice::ExeOwner));
        VHoltMod::setProgramFolderForTesting(programFolder.path());
        m_window = std::make_unique<frmMain>();
        // arrange runs on the rebuilt window, so the snapshot reflects the window that starts the
        // updater.
        arrange(true, true);
        showWindow();
        const Snapshot before = snapshot();

        control<QAction>(QStringLiteral("mnuHelpCheckForUpdate"))->trigger();
        QVERIFY(m_dialogs.messages.isEmpty());
        QTRY_VERIFY(QFile::exists(report));
        const QList<QByteArray> fields = readFile(report).trimmed().split(' ');
        QCOMPARE(fields.size(), 2);
        // "0" means the updater was started with no arguments.
        QCOMPARE(fields[0], QByteArray("0"));
        QVERIFY2(fields[1].toLongLong() != QCoreApplication::applicationPid(),
                 "the updater is a child the program would have to wait for");
        // Starting the updater must not close the window or change the document.
        QVERIFY(m_window->isVisible());
        QCOMPARE(snapshot(), before);
    }
};

QTEST_MAIN(TestFileCommands)
#include "test_file_commands.moc"
