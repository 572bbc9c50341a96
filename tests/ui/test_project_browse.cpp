// Project > Browse for the game and the trainer: what it offers, where it
// starts and what a cancel keeps, driven as a user would drive it, with
// scripted answers to every dialog.

#include "support/WindowCommandsProject.h"

// The browse commands are driven through m_dialogs, whose file dialogs are scripted. Each file
// dialog call takes the next answer from fileAnswers and is recorded in fileCalls with what the
// window asked for. A std::nullopt answer acts as a cancel.
class TestProjectBrowse : public ProjectCommandsTest {
    Q_OBJECT

private slots:
    // initTestCase runs once per test case, init and cleanup once per data row.
    void initTestCase() { setUpTestCase(); }
    void init() { setUpTest(); }
    void cleanup() { tearDownTest(); }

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
        // The trainer dialog starts in Documents even when ProgramFiles is set, so only the game
        // side reads that variable.
        QTest::newRow("trainer")
            << QStringLiteral("cmdBrowseTrainer") << QStringLiteral("txtTrainerPath")
            << QStringLiteral("Locate Trainer") << QStringLiteral("/opt/Program Files")
            << QStringLiteral("$documents") << true;
        QTest::newRow("trainer, missing file chosen")
            << QStringLiteral("cmdBrowseTrainer") << QStringLiteral("txtTrainerPath")
            << QStringLiteral("Locate Trainer") << QString() << QStringLiteral("$documents") << false;
        // The menu rows repeat the button checks through the Project menu actions.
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
        // Only rows with a value set ProgramFiles; the others rely on it being absent.
        if (!programFiles.isEmpty())
            qputenv("ProgramFiles", programFiles.toUtf8());
        // The tokens become real folders here, because the home and Documents folders are only
        // known at run time.
        if (startFolder == QLatin1String("$home"))
            startFolder = QDir::homePath();
        else if (startFolder == QLatin1String("$documents"))
            startFolder = SpecialFolder::getSpecialFolder(SpecialFolder::CSIDL_PERSONAL);
        // Names starting with "mnu" are menu actions and are triggered. The rest are push buttons
        // clicked with the mouse, so every check below applies both ways.
        const auto press = [&] {
            if (button.startsWith(QLatin1String("mnu")))
                control<QAction>(button)->trigger();
            else
                QTest::mouseClick(control<QPushButton>(button), Qt::LeftButton);
        };
        const bool game = boxName == QLatin1String("txtGamePath");
        // documentPath reads the path the document holds for the side under test.
        const auto documentPath = [game] { return game ? SFile::getGamePath() : SFile::getTrainerPath(); };

        // Cancel first: nothing changes.
        m_dialogs.fileAnswers.enqueue(std::nullopt);
        // The queued cancel answer is used by this press. Box, document path, dirty flag and title
        // must all stay as opened.
        press();
        QCOMPARE(m_dialogs.fileCalls.size(), 1);
        // save false means an open dialog was asked for, not a save dialog.
        const Dialogs::FileDialog shown = m_dialogs.fileCalls[0].dialog;
        QVERIFY(!m_dialogs.fileCalls[0].save);
        QCOMPARE(shown.title, title);
        // The filter is written as pipe-separated pairs, each a description followed by its
        // pattern.
        QCOMPARE(shown.filter, QStringLiteral("Executable Files (*.exe)|*.exe|All Files (*.*)|*.*"));
        QCOMPARE(shown.defaultExt, QStringLiteral("exe"));
        // fileMustExist is requested even though the missing-file rows below still get their path
        // through; that is possible only because those answers are scripted.
        QVERIFY(shown.fileMustExist);
        QCOMPARE(shown.initDir, startFolder);
        QCOMPARE(box(boxName)->text(), QString());
        QCOMPARE(documentPath(), QString());
        QVERIFY(!SFile::getFileFlag());
        QCOMPARE(shownTitle(), cleanTitle());

        // Then a file is chosen.
        const QString chosen = chooseExisting ? existingFile(QStringLiteral("prog.exe"))
                                              : missingFile(QStringLiteral("gone.exe"));
        // The second press returns either a real file or a path never created. Both are stored and
        // mark the document dirty.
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
            // A missing file is still taken, but its box turns missingFileColour and exactly one
            // exclamation message names it under the product title.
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
        // The click handlers are called directly here, without showing the window.
        m_window->cmdBrowseGame_Click();
        m_dialogs.fileAnswers.enqueue(std::nullopt);
        m_window->cmdBrowseTrainer_Click();
        QCOMPARE(m_dialogs.fileCalls.size(), 2);
        QCOMPARE(m_dialogs.fileCalls[0].dialog.fileName, QString());
        // The first dialog offered no name. The second, although for the trainer, offered the game
        // path chosen just before, so the last name chosen carries across sides.
        QCOMPARE(m_dialogs.fileCalls[1].dialog.fileName, game);
    }

    // The launchers' game folders that exist are offered, wherever the
    // dialog starts; the VarnFile dialogs do not offer them.
    void browseOffersTheGameFolders()
    {
        // Both folders are made under the real home folder. The scope guard removes them on every
        // exit, including an early return from a failed QVERIFY.
        const QString home = QDir::homePath();
        const QString steamGames = home + QStringLiteral("/.local/share/Steam/steamapps/common");
        const QString games = home + QStringLiteral("/Games");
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
        // File > Open also goes through a scripted file dialog, as the third call, and must offer
        // no places.
        m_dialogs.fileAnswers.enqueue(std::nullopt);
        control<QAction>(QStringLiteral("mnuFileOpen"))->trigger();

        QCOMPARE(m_dialogs.fileCalls.size(), 3);
        // Places come in a fixed order, Steam's game folder before ~/Games, whatever folder the
        // dialog starts in.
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
        // missing picks a path that is never created, so the box is red before the cancel.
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
        // The path is taken through the same command as the one under test, then saved, so the
        // document is clean and named pair.vhf.
        m_dialogs.fileAnswers.enqueue(held);
        press();
        saveDocumentAs(QStringLiteral("pair.vhf"));
        // The colour after the save is kept for comparison after the cancel.
        const QColor colour = box(boxName)->palette().color(QPalette::Base);
        QCOMPARE(colour, missing ? frmMain::missingFileColour() : m_window->windowBackground());
        // Cleared so the checks below see only the cancel's call and messages, not the first
        // press's message about a missing file.
        m_dialogs.clear();

        m_dialogs.fileAnswers.enqueue(std::nullopt);
        press();
        QCOMPARE(m_dialogs.fileCalls.size(), 1);
        // The dialog offered the path held, and taking none changed nothing.
        QCOMPARE(m_dialogs.fileCalls[0].dialog.fileName, held);
        QCOMPARE(box(boxName)->text(), held);
        QCOMPARE(documentPath(), held);
        // The colour is unchanged and no message appears: a cancel does not check the path again,
        // so a red box stays red.
        QCOMPARE(box(boxName)->palette().color(QPalette::Base), colour);
        QVERIFY(!SFile::getFileFlag());
        // The title carries the saved name without the dirty mark.
        QCOMPARE(shownTitle(), cleanTitle(QStringLiteral("pair.vhf")));
        QVERIFY(m_dialogs.messages.isEmpty());
    }
};

QTEST_MAIN(TestProjectBrowse)
#include "test_project_browse.moc"
