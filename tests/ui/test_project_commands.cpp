// The field events and Project commands of the window, driven as a user
// would drive them, with scripted answers to every dialog.

#include "document/SFile.h"
#include "platform/SpecialFolder.h"
#include "support/FakeNotifications.h"
#include "support/StandIn.h"
#include "support/WindowTest.h"
#include "ui/frmMain.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {

// Product appears at the end of every window title and as the title of each message box.
const QString Product = QStringLiteral("Quillmarsh Varnholt");

// For example, the default gives "untitled * - " followed by Product; the asterisk marks unsaved
// changes.
QString dirtyTitle(const QString &name = QStringLiteral("untitled"))
{
    return name + QStringLiteral(" * - ") + Product;
}

// The same as dirtyTitle without the asterisk, for a document with nothing unsaved.
QString cleanTitle(const QString &name = QStringLiteral("untitled"))
{
    return name + QStringLiteral(" - ") + Product;
}

// A program the launcher can really start: it records its starts in
// <folder>/records, so the test can see that it ran and with what.
QString writeScript(const QString &folder, const QString &name)
{
    // The program goes straight into folder, and its records go to folder/records, shared by every
    // script written to the same folder.
    const QString path = folder + u'/' + name;
    const QString records = folder + QStringLiteral("/records");
    // The && skips the write when the records folder cannot be made; either failure gives an empty
    // path.
    return QDir().mkpath(records) && StandIn::write(path, records) ? path : QString();
}

// Writes a file that exists but is no program. It satisfies the existence checks and makes a
// launch fail with "Could not start".
QString writePlainFile(const QString &folder, const QString &name)
{
    const QString path = folder + u'/' + name;
    QFile file(path);
    // An empty result means the file could not be opened for writing.
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    file.write("not a program\n");
    return path;
}

} // namespace

class TestProjectCommands : public WindowTest {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> m_tmp;
    // The current folder at the start of the test case, restored after each test because a launch
    // changes it.
    QString m_startFolder;
    // Where the window's launch feedback goes: a notification service of
    // the test's own, reached through the launch command beside the build.
    PrivateSessionBus m_bus;

    // existingFile really writes a file. missingFile only builds a path in the temporary folder
    // and never creates it.
    QString existingFile(const QString &name) { return writePlainFile(m_tmp->path(), name); }
    QString missingFile(const QString &name) { return m_tmp->filePath(name); }

    void showWindow()
    {
        // Focus, Tab and activation checks need the window shown and active, so showWindow waits
        // for activation.
        m_window->show();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    }

    // Saves the document as it stands, so that Launch will consider it.
    void saveDocumentAs(const QString &name)
    {
        // The document is saved under the temporary folder. code() 0 means the save succeeded, and
        // afterwards the dirty flag must be clear.
        SFile::setFileName(m_tmp->filePath(name));
        QCOMPARE(SFile::saveFile(*m_window, SFile::getFileName(false)).code(), 0);
        QVERIFY(!SFile::getFileFlag());
    }

private slots:
    void initTestCase()
    {
        // Taken before any test can launch and change the current folder.
        m_startFolder = QDir::currentPath();
        // An empty address means the private bus did not start; m_bus.error holds the reason and
        // is shown as the failure message.
        QVERIFY2(!m_bus.address.isEmpty(), qPrintable(m_bus.error));
        // Points the session bus at the private bus, so notifications from the window and from the
        // launch command reach the test's own service.
        qputenv("DBUS_SESSION_BUS_ADDRESS", m_bus.address.toUtf8());
        // VHOLT_LAUNCH_FOLDER goes first in PATH, so the launch command found by name is the one
        // beside the build.
        qputenv("PATH", VHOLT_LAUNCH_FOLDER + QByteArray(":") + qgetenv("PATH"));
    }

    void init()
    {
        // Cleared so that browse rows with no ProgramFiles value really start from the home
        // folder.
        qunsetenv("ProgramFiles");
        // A fresh temporary folder for every row, so files written by one row never satisfy
        // another.
        m_tmp = std::make_unique<QTemporaryDir>();
        QVERIFY(m_tmp->isValid());
        // openWindow creates m_window for the row, with the scripted dialogs in place.
        openWindow();
    }

    void cleanup()
    {
        // The window is destroyed first. The folder is then restored before the temporary folder,
        // which a launch may have made current, is removed.
        m_window.reset();
        // A launch makes the started program's folder current.
        QDir::setCurrent(m_startFolder);
        m_tmp.reset();
    }

    // ---- Text boxes -------------------------------------------------------

    void typingStoresTheWholeText_data()
    {
        QTest::addColumn<QString>("boxName");
        QTest::addColumn<QString>("typed");
        // The leading and trailing spaces check that the text is stored exactly as typed, not
        // trimmed.
        QTest::newRow("game switch") << QStringLiteral("txtGameSwitch") << QStringLiteral(" -window ");
        QTest::newRow("trainer switch") << QStringLiteral("txtTrainerSwitch") << QStringLiteral("/fly");
        // A typed path is the path Save writes and Launch starts.
        QTest::newRow("game path") << QStringLiteral("txtGamePath") << QStringLiteral("/games/a.exe");
        QTest::newRow("trainer path") << QStringLiteral("txtTrainerPath") << QStringLiteral("/games/t.exe");
    }

    void typingStoresTheWholeText()
    {
        QFETCH(QString, boxName);
        QFETCH(QString, typed);
        // Reads back what the document holds for whichever box the row names.
        const auto stored = [boxName] {
            if (boxName == QLatin1String("txtGameSwitch"))
                return SFile::getGameSwitch();
            if (boxName == QLatin1String("txtTrainerSwitch"))
                return SFile::getTrainerSwitch();
            if (boxName == QLatin1String("txtGamePath"))
                return SFile::getGamePath();
            return SFile::getTrainerPath();
        };
        showWindow();
        QLineEdit *edit = box(boxName);
        edit->setFocus(Qt::OtherFocusReason);
        // Cleared after focusing, so a check made when the path box gains focus is not counted.
        m_dialogs.clear();

        // One key alone must already be stored and mark the document dirty, so storing happens on
        // each change and not when the box is left.
        QTest::keyClick(edit, typed.at(0).toLatin1());
        QCOMPARE(stored(), typed.left(1));
        QVERIFY(SFile::getFileFlag());
        QCOMPARE(shownTitle(), dirtyTitle());

        // The rest of the text, key by key; the stored value must then be the whole text.
        QTest::keyClicks(edit, typed.mid(1));
        QCOMPARE(stored(), typed);

        // Deleting everything stores the empty text.
        edit->selectAll();
        // With everything selected, one Delete empties the box in a single change.
        QTest::keyClick(edit, Qt::Key_Delete);
        QCOMPARE(stored(), QString());
        QVERIFY(SFile::getFileFlag());
        // An empty path box is never checked.
        QVERIFY(m_dialogs.messages.isEmpty());
    }

    void settingTheSameTextIsNoChange()
    {
        // Setting the same empty text the boxes already hold is no change: the flag and title must
        // stay clean.
        box(QStringLiteral("txtGameSwitch"))->setText(QString());
        box(QStringLiteral("txtGamePath"))->setText(QString());
        QVERIFY(!SFile::getFileFlag());
        QCOMPARE(shownTitle(), cleanTitle());
    }

    // ---- Browse -----------------------------------------------------------

    void browse_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("boxName");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("programFiles"); // "" = not set
        QTest::addColumn<QString>("startFolder");  // "$home", "$documents" or a path
        QTest::addColumn<bool>("chooseExisting");

        // With ProgramFiles set, the game dialog starts there; unset, it starts in the home
        // folder.
        QTest::newRow("game, ProgramFiles set")
            << QStringLiteral("cmdBrowseGame") << QStringLiteral("txtGamePath")
            << QStringLiteral("Locate Game") << QStringLiteral("/opt/Program Files")
            << QStringLiteral("/opt/Program Files") << true;
        QTest::newRow("game, ProgramFiles unset")
            << QStringLiteral("cmdBrowseGame") << QStringLiteral("txtGamePath")
            << QStringLiteral("Locate Game") << QString() << QStringLiteral("$home") << true;
        QTest::newRow("game, missing file chosen")
            << QStringLiteral("cmdBrowseGame") << QStringLiteral("txtGamePath")
            << QStringLiteral("Locate Game") << QString() << QStringLiteral("$home") << false;
        // The trainer dialog starts in Documents even when ProgramFiles is set.
        QTest::newRow("trainer")
            << QStringLiteral("cmdBrowseTrainer") << QStringLiteral("txtTrainerPath")
            << QStringLiteral("Locate Trainer") << QStringLiteral("/opt/Program Files")
            << QStringLiteral("$documents") << true;
        QTest::newRow("trainer, missing file chosen")
            << QStringLiteral("cmdBrowseTrainer") << QStringLiteral("txtTrainerPath")
            << QStringLiteral("Locate Trainer") << QString() << QStringLiteral("$documents") << false;
        QTest::newRow("game from the menu")
            << QStringLiteral("mnuProjectBrowseGame") << QStringLiteral("txtGamePath")
            << QStringLiteral("Locate Game") << QString() << QStringLiteral("$home") << true;
        QTest::newRow("trainer from the menu")
            << QStringLiteral("mnuProjectBrowseTrainer") << QStringLiteral("txtTrainerPath")
            << QStringLiteral("Locate Trainer") << QString() << QStringLiteral("$documents") << true;
    }

    void browse()
    {
        QFETCH(QString, button);
        QFETCH(QString, boxName);
        QFETCH(QString, title);
        QFETCH(QString, programFiles);
        QFETCH(QString, startFolder);
        QFETCH(bool, chooseExisting);
        // Only rows with a value set ProgramFiles; init cleared it for the others.
        if (!programFiles.isEmpty())
            qputenv("ProgramFiles", programFiles.toUtf8());
        // The tokens become real folders here, because home and Documents are only known at run
        // time.
        if (startFolder == QLatin1String("$home"))
            startFolder = QDir::homePath();
        else if (startFolder == QLatin1String("$documents"))
            startFolder = SpecialFolder::getSpecialFolder(SpecialFolder::CSIDL_PERSONAL);
        // Names starting with "mnu" are triggered as menu actions, and the others are clicked as
        // buttons, so each check covers both routes.
        const auto press = [&] {
            if (button.startsWith(QLatin1String("mnu")))
                control<QAction>(button)->trigger();
            else
                QTest::mouseClick(control<QPushButton>(button), Qt::LeftButton);
        };
        const bool game = boxName == QLatin1String("txtGamePath");
        const auto documentPath = [game] { return game ? SFile::getGamePath() : SFile::getTrainerPath(); };

        // Cancel first: nothing changes.
        m_dialogs.fileAnswers.enqueue(std::nullopt);
        // The cancel answer queued just before is used by this press. Nothing in the box,
        // document, flag or title may change.
        press();
        QCOMPARE(m_dialogs.fileCalls.size(), 1);
        // save false means an open dialog was asked for.
        const Dialogs::FileDialog shown = m_dialogs.fileCalls[0].dialog;
        QVERIFY(!m_dialogs.fileCalls[0].save);
        QCOMPARE(shown.title, title);
        // Pipe-separated pairs, each a description then its pattern.
        QCOMPARE(shown.filter, QStringLiteral("Executable Files (*.exe)|*.exe|All Files (*.*)|*.*"));
        QCOMPARE(shown.defaultExt, QStringLiteral("exe"));
        QVERIFY(shown.fileMustExist);
        // initDir is the resolved start folder: ProgramFiles, home, or Documents.
        QCOMPARE(shown.initDir, startFolder);
        QCOMPARE(box(boxName)->text(), QString());
        QCOMPARE(documentPath(), QString());
        QVERIFY(!SFile::getFileFlag());
        QCOMPARE(shownTitle(), cleanTitle());

        // Then a file is chosen.
        const QString chosen = chooseExisting ? existingFile(QStringLiteral("prog.exe"))
                                              : missingFile(QStringLiteral("gone.exe"));
        // The second press returns a real or a missing path. Both are stored and make the document
        // dirty.
        m_dialogs.fileAnswers.enqueue(chosen);
        press();
        QCOMPARE(box(boxName)->text(), chosen);
        QCOMPARE(documentPath(), chosen);
        QVERIFY(SFile::getFileFlag());
        QCOMPARE(shownTitle(), dirtyTitle());
        if (chooseExisting) {
            QCOMPARE(box(boxName)->palette().color(QPalette::Base), m_window->windowBackground());
            QVERIFY(m_dialogs.messages.isEmpty());
        } else {
            // A missing path is still taken, but the box turns missingFileColour and one
            // exclamation message names the file.
            QCOMPARE(box(boxName)->palette().color(QPalette::Base), frmMain::missingFileColour());
            QCOMPARE(m_dialogs.texts(),
                     QStringList{QStringLiteral("The file \"") + chosen + QStringLiteral("\" does not exist!")});
            QCOMPARE(m_dialogs.messages[0].style, Dialogs::OkExclamation);
            QCOMPARE(m_dialogs.messages[0].title, Product);
        }
    }

    void browseStartsWithTheLastChosenName()
    {
        const QString game = existingFile(QStringLiteral("game.exe"));
        m_dialogs.fileAnswers.enqueue(game);
        // The click handlers are called directly; the window need not be shown for a scripted
        // dialog.
        m_window->cmdBrowseGame_Click();
        m_dialogs.fileAnswers.enqueue(std::nullopt);
        m_window->cmdBrowseTrainer_Click();
        QCOMPARE(m_dialogs.fileCalls.size(), 2);
        QCOMPARE(m_dialogs.fileCalls[0].dialog.fileName, QString());
        // The second dialog, for the trainer, was offered the game path chosen first. The first
        // had no name to offer.
        QCOMPARE(m_dialogs.fileCalls[1].dialog.fileName, game);
    }

    // The launchers' game folders that exist are offered, wherever the
    // dialog starts; the VarnFile dialogs do not offer them.
    void browseOffersTheGameFolders()
    {
        const QString home = QDir::homePath();
        const QString steamGames = home + QStringLiteral("/.local/share/Steam/steamapps/common");
        const QString games = home + QStringLiteral("/Games");
        // Made under the real home folder, so the window finds them where it looks. The guard
        // removes them on every way out of the test.
        QVERIFY(QDir().mkpath(steamGames));
        QVERIFY(QDir().mkpath(games));
        const auto removeThem = qScopeGuard([home] {
            QDir(home + QStringLiteral("/.local/share/Steam")).removeRecursively();
            QDir(home + QStringLiteral("/Games")).removeRecursively();
        });

        for (const char *button : {"cmdBrowseGame", "cmdBrowseTrainer"}) {
            m_dialogs.fileAnswers.enqueue(std::nullopt);
            QTest::mouseClick(control<QPushButton>(QLatin1String(button)), Qt::LeftButton);
        }
        // File > Open is the third scripted file dialog and must offer no places.
        m_dialogs.fileAnswers.enqueue(std::nullopt);
        control<QAction>(QStringLiteral("mnuFileOpen"))->trigger();

        QCOMPARE(m_dialogs.fileCalls.size(), 3);
        // Steam's game folder comes before ~/Games, and the same list is offered to both sides
        // whatever their start folder.
        QCOMPARE(m_dialogs.fileCalls[0].dialog.places, (QStringList{steamGames, games}));
        QCOMPARE(m_dialogs.fileCalls[0].dialog.initDir, home);
        QCOMPARE(m_dialogs.fileCalls[1].dialog.places, (QStringList{steamGames, games}));
        QCOMPARE(m_dialogs.fileCalls[1].dialog.initDir,
                 SpecialFolder::getSpecialFolder(SpecialFolder::CSIDL_PERSONAL));
        QCOMPARE(m_dialogs.fileCalls[2].dialog.places, QStringList());
    }

    void browseCancelledKeepsThePathHeld_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("boxName");
        // missing makes the held path one never created, so the box is red before the cancel.
        QTest::addColumn<bool>("missing"); // the path held is checked red
        QTest::newRow("game") << QStringLiteral("cmdBrowseGame") << QStringLiteral("txtGamePath") << false;
        QTest::newRow("game, red") << QStringLiteral("cmdBrowseGame") << QStringLiteral("txtGamePath") << true;
        QTest::newRow("trainer") << QStringLiteral("cmdBrowseTrainer") << QStringLiteral("txtTrainerPath")
                                 << false;
        QTest::newRow("trainer, red from the menu")
            << QStringLiteral("mnuProjectBrowseTrainer") << QStringLiteral("txtTrainerPath") << true;
    }

    void browseCancelledKeepsThePathHeld()
    {
        QFETCH(QString, button);
        QFETCH(QString, boxName);
        QFETCH(bool, missing);
        const auto press = [&] {
            if (button.startsWith(QLatin1String("mnu")))
                control<QAction>(button)->trigger();
            else
                QTest::mouseClick(control<QPushButton>(button), Qt::LeftButton);
        };
        const bool game = boxName == QLatin1String("txtGamePath");
        const auto documentPath = [game] { return game ? SFile::getGamePath() : SFile::getTrainerPath(); };
        showWindow();
        // A path chosen before, in a saved document.
        const QString held = missing ? missingFile(QStringLiteral("gone.exe"))
                                     : existingFile(QStringLiteral("prog.exe"));
        // The held path is taken through the same command as the one under test.
        m_dialogs.fileAnswers.enqueue(held);
        press();
        // Saved so the document is clean and named pair.vhf before the cancel.
        saveDocumentAs(QStringLiteral("pair.vhf"));
        const QColor colour = box(boxName)->palette().color(QPalette::Base);
        QCOMPARE(colour, missing ? frmMain::missingFileColour() : m_window->windowBackground());
        // Cleared so the checks below see only the cancel's single call and no message from the
        // first press.
        m_dialogs.clear();

        // The cancel: the scripted dialog returns nothing.
        m_dialogs.fileAnswers.enqueue(std::nullopt);
        press();
        QCOMPARE(m_dialogs.fileCalls.size(), 1);
        // The dialog offered the path held, and taking none changed nothing.
        QCOMPARE(m_dialogs.fileCalls[0].dialog.fileName, held);
        // Box, document path and colour are as before. No new check means a red box stays red and
        // no message appears.
        QCOMPARE(box(boxName)->text(), held);
        QCOMPARE(documentPath(), held);
        QCOMPARE(box(boxName)->palette().color(QPalette::Base), colour);
        QVERIFY(!SFile::getFileFlag());
        // The title shows the saved name without the dirty mark.
        QCOMPARE(shownTitle(), cleanTitle(QStringLiteral("pair.vhf")));
        QVERIFY(m_dialogs.messages.isEmpty());
    }

    // ---- Switch input boxes -----------------------------------------------

    void switchInput_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("boxName");
        QTest::addColumn<QString>("prompt");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("expected");
        // Menu item names are used exactly as the window names them.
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
        // A cancelled input box is scripted as an empty answer. The box keeps "old" and nothing
        // becomes dirty.
        QTest::newRow("game, cancelled") << gameItem << gameBox << gamePrompt << gameTitle << QString()
                                         << QStringLiteral("old");
        // Two spaces are a non-empty answer, so they replace "old" untrimmed.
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
        // The box starts at "old" and the flag is cleared afterwards, so only the input dialog can
        // set the flag again.
        box(boxName)->setText(QStringLiteral("old"));
        SFile::setFileFlag(SFile::False, *m_window);

        // One scripted answer for the one input dialog the menu item opens.
        m_dialogs.inputAnswers.enqueue(answer);
        control<QAction>(item)->trigger();
        QCOMPARE(m_dialogs.inputs.size(), 1);
        QCOMPARE(m_dialogs.inputs[0].prompt, prompt);
        QCOMPARE(m_dialogs.inputs[0].title, title);
        // Both the box and the document must show the answer, or "old" after a cancel.
        QCOMPARE(box(boxName)->text(), expected);
        const QString stored = boxName == QLatin1String("txtGameSwitch") ? SFile::getGameSwitch()
                                                                         : SFile::getTrainerSwitch();
        QCOMPARE(stored, expected);
        // Trace: "-nosound" gives a dirty flag, QString() leaves it clear with "old" kept, and "
        // " gives a dirty flag with the box holding two spaces.
        QCOMPARE(SFile::getFileFlag(), !answer.isEmpty());
    }

    // ---- Check boxes ------------------------------------------------------

    void trainerLaunchesGameDisablesTheGameSide()
    {
        // These widgets must be disabled while the trainer launches the game.
        const QStringList gameSide = {QStringLiteral("txtGamePath"), QStringLiteral("txtGameSwitch"),
                                      QStringLiteral("cmdBrowseGame"), QStringLiteral("picXPShim2"),
                                      QStringLiteral("fraGameData"), QStringLiteral("lblGameSwitch")};
        const QStringList gameItems = {QStringLiteral("mnuProjectBrowseGame"),
                                       QStringLiteral("mnuProjrectSwitchGame")};
        // These stay enabled, since the trainer side and Launch are still needed.
        const QStringList untouched = {QStringLiteral("chkLaunchGameFirst"),
                                       QStringLiteral("txtTrainerPath"),
                                       QStringLiteral("txtTrainerSwitch"),
                                       QStringLiteral("cmdBrowseTrainer"), QStringLiteral("cmdLaunch")};
        // A red box from an earlier check gives way to the option's colour.
        box(QStringLiteral("txtGamePath"))->setText(missingFile(QStringLiteral("gone.exe")));
        // The check makes the game path box red before the option is ticked.
        m_window->checkPathBox(box(QStringLiteral("txtGamePath")));
        // The flag is cleared so the click is the only thing that can set it.
        SFile::setFileFlag(SFile::False, *m_window);
        auto *check = control<QCheckBox>(QStringLiteral("chkTrainerLaunchesGame"));

        check->click();
        QVERIFY(SFile::getTrainerLaunchesGame());
        QVERIFY(SFile::getFileFlag());
        QCOMPARE(shownTitle(), dirtyTitle());
        for (const QString &name : gameSide)
            QVERIFY2(!control(name)->isEnabled(), qPrintable(name));
        for (const QString &name : gameItems)
            QVERIFY2(!control<QAction>(name)->isEnabled(), qPrintable(name));
        for (const QString &name : untouched)
            QVERIFY2(control(name)->isEnabled(), qPrintable(name));
        // Disabled game boxes take buttonFace, which replaces the earlier red.
        for (const QString &name : {QStringLiteral("txtGamePath"), QStringLiteral("txtGameSwitch")})
            QCOMPARE(box(name)->palette().color(QPalette::Base), m_window->buttonFace());
        // This makes the colour check meaningful: if buttonFace equalled the window background,
        // the comparison above could not tell a disabled box from an enabled one.
        QVERIFY(m_window->buttonFace() != m_window->windowBackground());

        // The flag is cleared again, so the second click must set it on its own.
        SFile::setFileFlag(SFile::False, *m_window);
        check->click();
        QVERIFY(!SFile::getTrainerLaunchesGame());
        QVERIFY(SFile::getFileFlag());
        for (const QString &name : gameSide)
            QVERIFY2(control(name)->isEnabled(), qPrintable(name));
        for (const QString &name : gameItems)
            QVERIFY2(control<QAction>(name)->isEnabled(), qPrintable(name));
        // The boxes go back to the window background, not to red, although the path is still
        // missing: re-enabling does not check the path again.
        for (const QString &name : {QStringLiteral("txtGamePath"), QStringLiteral("txtGameSwitch")})
            QCOMPARE(box(name)->palette().color(QPalette::Base), m_window->windowBackground());

        // Set by code, as Open does, it reacts all the same.
        check->setChecked(true);
        // setChecked from code stores the option and disables the game side just as a click does.
        QVERIFY(SFile::getTrainerLaunchesGame());
        QVERIFY(!control(QStringLiteral("fraGameData"))->isEnabled());
    }

    void launchGameFirstOnlyStoresTheOption()
    {
        auto *check = control<QCheckBox>(QStringLiteral("chkLaunchGameFirst"));
        // Every other child's enabled state is recorded before the clicks. Each must be the same
        // afterwards, so the option changes nothing else on the window.
        QList<QWidget *> others = m_window->centralWidget()->findChildren<QWidget *>();
        others.removeAll(check);
        QList<bool> enabledBefore;
        for (QWidget *w : others)
            enabledBefore << w->isEnabled();

        check->click();
        QVERIFY(SFile::getLaunchGameFirst());
        QVERIFY(SFile::getFileFlag());
        // Cleared so the following setChecked(false) must set the flag by itself.
        SFile::setFileFlag(SFile::False, *m_window);
        // A change made from code also stores the option and marks the document dirty.
        check->setChecked(false);
        QVERIFY(!SFile::getLaunchGameFirst());
        QVERIFY(SFile::getFileFlag());
        for (qsizetype i = 0; i < others.size(); ++i)
            QCOMPARE(others[i]->isEnabled(), enabledBefore[i]);
    }

    // ---- Path check -------------------------------------------------------

    void checkPathBox_data()
    {
        QTest::addColumn<QString>("boxName");
        QTest::addColumn<QString>("file"); // "existing", "missing", "folder" or ""
        QTest::addColumn<bool>("red");
        // An empty path is not checked at all.
        QTest::newRow("game, empty") << QStringLiteral("txtGamePath") << QString() << false;
        QTest::newRow("game, existing") << QStringLiteral("txtGamePath") << QStringLiteral("existing") << false;
        QTest::newRow("game, missing") << QStringLiteral("txtGamePath") << QStringLiteral("missing") << true;
        QTest::newRow("trainer, missing") << QStringLiteral("txtTrainerPath") << QStringLiteral("missing") << true;
        // A folder exists, but it is not a file, so it counts as missing: the box turns red and a
        // message appears.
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
        // A blue base is set first, so the test can tell a colour the check set from one it left.
        QPalette palette = edit->palette();
        palette.setColor(QPalette::Base, before);
        edit->setPalette(palette);

        m_window->checkPathBox(edit);
        // Three outcomes. Empty keeps the blue with no message; missing turns red with one
        // message; existing gets the window background with no message.
        if (text.isEmpty()) {
            QCOMPARE(edit->palette().color(QPalette::Base), before);
            QVERIFY(m_dialogs.messages.isEmpty());
        } else if (red) {
            QCOMPARE(edit->palette().color(QPalette::Base), frmMain::missingFileColour());
            QCOMPARE(m_dialogs.texts(),
                     QStringList{QStringLiteral("The file \"") + text + QStringLiteral("\" does not exist!")});
            QCOMPARE(m_dialogs.messages[0].style, Dialogs::OkExclamation);
        } else {
            QCOMPARE(edit->palette().color(QPalette::Base), m_window->windowBackground());
            QVERIFY(m_dialogs.messages.isEmpty());
        }
    }

    // ---- Focus ------------------------------------------------------------

    void focusByKeyboardChecksOnEntryAndExit_data()
    {
        // before is the control just ahead of the path box in tab order, so one Tab lands in the
        // box.
        QTest::addColumn<QString>("before");  // the control Tab leaves
        QTest::addColumn<QString>("boxName");
        QTest::newRow("game path") << QStringLiteral("chkLaunchGameFirst") << QStringLiteral("txtGamePath");
        QTest::newRow("trainer path") << QStringLiteral("cmdBrowseGame") << QStringLiteral("txtTrainerPath");
    }

    void focusByKeyboardChecksOnEntryAndExit()
    {
        QFETCH(QString, before);
        QFETCH(QString, boxName);
        // The missing path makes every check visible as a message.
        const QString missing = missingFile(QStringLiteral("gone.exe"));
        box(boxName)->setText(missing);
        showWindow();
        control(before)->setFocus(Qt::OtherFocusReason);
        // processEvents delivers the focus events from setFocus before the messages are cleared,
        // so only checks caused by Tab are counted.
        QCoreApplication::processEvents();
        m_dialogs.clear();
        const QString message = QStringLiteral("The file \"") + missing + QStringLiteral("\" does not exist!");

        // Tab into the box is the first check: one message and a red box.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), box(boxName));
        // The QTRY_ macros process events and retry until the value matches or the wait runs out.
        QTRY_COMPARE(m_dialogs.texts(), QStringList{message});
        QCOMPARE(box(boxName)->palette().color(QPalette::Base), frmMain::missingFileColour());

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        // Tab out of the box checks again, giving two identical messages.
        QTRY_COMPARE(m_dialogs.texts(), (QStringList{message, message}));
        // Shift+Tab comes back in: once more.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), box(boxName));
        // Shift+Tab back in makes a third check of the same path.
        QTRY_COMPARE(m_dialogs.messages.size(), 3);
    }

    void windowActivationDoesNotCheck()
    {
        QLineEdit *edit = box(QStringLiteral("txtGamePath"));
        edit->setText(missingFile(QStringLiteral("gone.exe")));
        showWindow();
        edit->setFocus(Qt::OtherFocusReason);
        // Focus set by code also checks, so one message is waited for and then cleared.
        QTRY_COMPARE(m_dialogs.messages.size(), 1);
        m_dialogs.clear();

        // What the box sees while its own message box comes and goes.
        QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
        // These focus events are sent directly to the box, with the reasons a window activation
        // and a popup give. None of them may start a check.
        QApplication::sendEvent(edit, &out);
        QFocusEvent in(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
        QApplication::sendEvent(edit, &in);
        QFocusEvent popupOut(QEvent::FocusOut, Qt::PopupFocusReason);
        QApplication::sendEvent(edit, &popupOut);
        QFocusEvent popupIn(QEvent::FocusIn, Qt::PopupFocusReason);
        QApplication::sendEvent(edit, &popupIn);
        // And a real deactivation and activation of the window.
        QWidget other;
        // A second window takes activation, then the main window gets it back. Focus returns to
        // the box with the active-window reason.
        other.setGeometry(0, 0, 100, 100);
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        QCOMPARE(QApplication::focusWidget(), edit);
        // A fixed wait: no check follows the window's return.
        QTest::qWait(50);
        // No message after the wait: regaining focus with the window does not check.
        QVERIFY(m_dialogs.messages.isEmpty());

        // While a focus move by the mouse does check.
        QTest::mouseClick(box(QStringLiteral("txtTrainerSwitch")), Qt::LeftButton);
        // A mouse click on another box moves focus out of the path box, and that exit makes
        // exactly one check.
        QTRY_COMPARE(m_dialogs.messages.size(), 1);
    }

    void disabledGamePathTakesNoFocus()
    {
        box(QStringLiteral("txtGamePath"))->setText(missingFile(QStringLiteral("gone.exe")));
        // Ticking the option disables the game path box, so Tab from chkLaunchGameFirst must skip
        // over it.
        control<QCheckBox>(QStringLiteral("chkTrainerLaunchesGame"))->setChecked(true);
        showWindow();
        control(QStringLiteral("chkLaunchGameFirst"))->setFocus(Qt::OtherFocusReason);
        m_dialogs.clear();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        // Focus lands on the trainer path, which is empty, so entering it raises no message
        // either.
        QCOMPARE(QApplication::focusWidget(), box(QStringLiteral("txtTrainerPath")));
        // A fixed wait: no check of the skipped field follows.
        QTest::qWait(50);
        QVERIFY(m_dialogs.messages.isEmpty());
    }

    // ---- Launch -----------------------------------------------------------

    void launchRefused_data()
    {
        // script is a program that runs, plain exists but cannot start, missing is never created,
        // and "" leaves the path empty.
        QTest::addColumn<QString>("trainer"); // "script", "missing", "plain" or ""
        QTest::addColumn<QString>("game");
        QTest::addColumn<bool>("trainerLaunchesGame");
        // never skips saving, dirty saves and then marks the document changed, and saved leaves it
        // clean.
        QTest::addColumn<QString>("saved"); // "never", "dirty" or "saved"
        QTest::addColumn<QString>("message");

        const QString notSaved = QStringLiteral("Please save your work before launching the VarnFile!");
        const QString noTrainer = QStringLiteral("The trainer path you have doesn't exist!");
        const QString noGame = QStringLiteral("The game path you have doesn't exist!");
        const QString script = QStringLiteral("script");
        const QString missing = QStringLiteral("missing");
        // The rows show the order of the refusals: unsaved work comes first, even with both files
        // missing, then the trainer before the game, then a failure to start.
        QTest::newRow("never saved") << script << script << false << QStringLiteral("never") << notSaved;
        QTest::newRow("unsaved edit") << script << script << false << QStringLiteral("dirty") << notSaved;
        QTest::newRow("unsaved and files missing")
            << missing << missing << false << QStringLiteral("dirty") << notSaved;
        QTest::newRow("no trainer path") << QString() << script << false << QStringLiteral("saved") << noTrainer;
        QTest::newRow("trainer and game missing")
            << missing << missing << false << QStringLiteral("saved") << noTrainer;
        QTest::newRow("game missing") << script << missing << false << QStringLiteral("saved") << noGame;
        // Even when the trainer launches the game, a missing trainer is refused, and the game path
        // is a real script here.
        QTest::newRow("trainer launches game, trainer missing")
            << missing << script << true << QStringLiteral("saved") << noTrainer;
        QTest::newRow("game cannot start")
            << script << QStringLiteral("plain") << false << QStringLiteral("saved")
            << QStringLiteral("Could not start $game:");
        QTest::newRow("trainer cannot start")
            << QStringLiteral("plain") << script << false << QStringLiteral("saved")
            << QStringLiteral("Could not start $trainer:");
    }

    void launchRefused()
    {
        QFETCH(QString, trainer);
        QFETCH(QString, game);
        QFETCH(bool, trainerLaunchesGame);
        QFETCH(QString, saved);
        QFETCH(QString, message);
        // make turns a kind into a path in the temporary folder; an unknown or empty kind gives an
        // empty path.
        const auto make = [this](const QString &kind, const QString &name) -> QString {
            if (kind == QLatin1String("script"))
                return writeScript(m_tmp->path(), name);
            if (kind == QLatin1String("plain"))
                return writePlainFile(m_tmp->path(), name);
            if (kind == QLatin1String("missing"))
                return missingFile(name);
            return QString();
        };
        const QString trainerPath = make(trainer, QStringLiteral("trainer.sh"));
        const QString gamePath = make(game, QStringLiteral("game.sh"));
        SFile::setTrainerPath(trainerPath);
        SFile::setGamePath(gamePath);
        SFile::setTrainerLaunchesGame(trainerLaunchesGame);
        // dirty saves first, so the document has a file name and still counts as unsaved.
        if (saved != QLatin1String("never"))
            saveDocumentAs(QStringLiteral("pair.vhf"));
        if (saved == QLatin1String("dirty"))
            SFile::setFileFlag(SFile::True, *m_window);

        // A notification service on the test's private bus, registered under its own name. ok is
        // false if it could not be set up.
        ServiceOnBus notifications(m_bus.address, QStringLiteral("refused-notifications"));
        QVERIFY(notifications.ok);
        // The Launch button is clicked, and exactly one message box must follow.
        m_window->findChild<QPushButton *>(QStringLiteral("cmdLaunch"))->click();
        QCOMPARE(m_dialogs.messages.size(), 1);
        const ScriptedDialogs::Message shown = m_dialogs.messages[0];
        QCOMPARE(shown.style, Dialogs::OkExclamation);
        QCOMPARE(shown.title, Product);
        // For example, the row "game cannot start" expects the message to begin with "Could not
        // start ", the path of game.sh in the temporary folder, a colon and a line break.
        message.replace(QLatin1String("$game"), gamePath).replace(QLatin1String("$trainer"), trainerPath);
        if (message.startsWith(QLatin1String("Could not start"))) {
            // The path, then the system's reason on a line of its own.
            QVERIFY2(shown.text.startsWith(message + u'\n'), qPrintable(shown.text));
            // Anything after the line break means the system's reason is not empty.
            QVERIFY(shown.text.size() > message.size() + 1);
        } else {
            // The refusals that happen before any start must match the text exactly.
            QCOMPARE(shown.text, message);
        }
        // Told as a notification too, for a launch whose window is out of sight.
        QTRY_COMPARE_WITH_TIMEOUT(notifications.service.received().size(), 1, 10000);
        // The notification's summary is the message box text. Its urgency hint 2 is critical in
        // the desktop notifications specification. The wait for it allows up to 10 seconds.
        QCOMPARE(notifications.service.received().constFirst().summary, shown.text);
        QCOMPARE(notifications.service.received().constFirst().hints.value(QStringLiteral("urgency")).value<uchar>(),
                 uchar(2));
    }

    // A launch says that it started, and what, as a notification: the
    // window's own, or, for a launch it hands to the launch command, the
    // command's, in one bubble.
    void launchTellsWhatItStarts_data()
    {
        QTest::addColumn<bool>("trainerLaunchesGame");
        QTest::addColumn<bool>("handedOver");
        QTest::addColumn<QStringList>("told");
        // Each row lists the notification summaries expected, in the order they arrive.
        QTest::newRow("game and trainer") << false << false << QStringList{QStringLiteral("Starting game...")};
        QTest::newRow("trainer alone") << true << false
                                       << QStringList{QStringLiteral("Starting the trainer, which starts the game...")};
        QTest::newRow("handed to the launch command")
            << false << true << QStringList{QStringLiteral("Starting game..."), QStringLiteral("Trainer started")};
    }

    void launchTellsWhatItStarts()
    {
        QFETCH(bool, trainerLaunchesGame);
        QFETCH(bool, handedOver);
        QFETCH(QStringList, told);
        ServiceOnBus notifications(m_bus.address, QStringLiteral("started-notifications"));
        QVERIFY(notifications.ok);
        const QString trainer = writeScript(m_tmp->path(), QStringLiteral("trainer.sh"));
        const QString game = writeScript(m_tmp->path(), QStringLiteral("game.sh"));
        SFile::setTrainerPath(trainer);
        // The switch has a space in it. The recorded arguments show whether it arrived as one
        // argument or was split in two.
        SFile::setTrainerSwitch(QStringLiteral("/fly high"));
        // When the trainer launches the game, the game path is left empty and game.sh must never
        // run.
        SFile::setGamePath(trainerLaunchesGame ? QString() : game);
        SFile::setTrainerLaunchesGame(trainerLaunchesGame);
        // A one-second delay hands the launch to the launch command. That command sends a second
        // notification into the same bubble.
        if (handedOver) {
            Runner::Settings delayed;
            delayed.trainerStart = Runner::TrainerStart::AfterDelay;
            delayed.delaySeconds = 1;
            SFile::setLaunchSettings(delayed);
        }
        // Launch refuses an unsaved document, so the settings are saved before the launch.
        saveDocumentAs(QStringLiteral("pair.vhf"));

        m_window->findChild<QAction *>(QStringLiteral("mnuProjectLaunch"))->trigger();
        // No message box may appear on a launch that works.
        QVERIFY(m_dialogs.messages.isEmpty());
        // The switch reaches the trainer as one argument.
        const QString records = m_tmp->filePath(QStringLiteral("records"));
        // The trainer is waited for before its recorded arguments are read.
        QTRY_VERIFY(!StandIn::starts(records, QStringLiteral("trainer.sh")).isEmpty());
        QCOMPARE(StandIn::starts(records, QStringLiteral("trainer.sh")).first().arguments,
                 QStringList{QStringLiteral("/fly high")});
        if (!trainerLaunchesGame)
            QTRY_VERIFY(!StandIn::starts(records, QStringLiteral("game.sh")).isEmpty());
        else
            QVERIFY(StandIn::starts(records, QStringLiteral("game.sh")).isEmpty());

        // Waits up to 20 seconds for as many notifications as the row expects.
        QTRY_COMPARE_WITH_TIMEOUT(notifications.service.received().size(), told.size(), 20000);
        const QList<ReceivedNotification> received = notifications.service.received();
        for (qsizetype i = 0; i < told.size(); ++i) {
            QCOMPARE(received.at(i).summary, told.at(i));
            // Trace: the first notification has replacesId 0, a new bubble. The second has
            // replacesId equal to the id the service gave the first, so it replaces that bubble
            // instead of opening another.
            QCOMPARE(received.at(i).replacesId, i == 0 ? 0u : received.first().answeredId);
        }
    }
};

QTEST_MAIN(TestProjectCommands)
#include "test_project_commands.moc"
