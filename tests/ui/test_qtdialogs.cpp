// The real Qt dialogs, opened for real and answered with keys, as a user
// at the keyboard would answer them.

#include "ui/QtDialogs.h"
#include "support/ModalDialogs.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QtTest>
#include <functional>

namespace {

// Gives whenModalShows a callback that presses the key on the modal widget it receives; it must be
// set up before the blocking dialog call.
void pressKey(Qt::Key key)
{
    whenModalShows([key](QWidget *modal) { QTest::keyClick(modal, key); });
}

} // namespace

// Drives the real QtDialogs in m_dialogs with no main window; each test sets a modal callback
// first, then makes the blocking call.
class TestQtDialogs : public QObject {
    Q_OBJECT
    QtDialogs m_dialogs;

private slots:
    void messageBoxAnswersByKey_data()
    {
        // style is passed as a Dialogs::Style number. key is sent to the box, answer is the
        // Dialogs::Answer expected, icon the QMessageBox icon, and buttons the button texts.
        QTest::addColumn<int>("style");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("icon");
        QTest::addColumn<QStringList>("buttons");

        const QStringList yesNoCancel = {QStringLiteral("&Yes"), QStringLiteral("&No"),
                                         QStringLiteral("Cancel")};
        const QStringList yesNo = {QStringLiteral("&Yes"), QStringLiteral("&No")};
        const QStringList ok = {QStringLiteral("OK")};
        // Each row pairs a style number with the icon and buttons it must show. Escape maps to
        // Cancel where a Cancel button exists and to No where it does not, as the 36 rows show.
        QTest::newRow("35, Enter is Yes") << 35 << int(Qt::Key_Return) << int(Dialogs::Yes)
                                          << int(QMessageBox::Question) << yesNoCancel;
        QTest::newRow("35, Escape is Cancel") << 35 << int(Qt::Key_Escape) << int(Dialogs::Cancel)
                                              << int(QMessageBox::Question) << yesNoCancel;
        QTest::newRow("36, Enter is Yes") << 36 << int(Qt::Key_Return) << int(Dialogs::Yes)
                                          << int(QMessageBox::Question) << yesNo;
        QTest::newRow("36, Escape is No") << 36 << int(Qt::Key_Escape) << int(Dialogs::No)
                                          << int(QMessageBox::Question) << yesNo;
        QTest::newRow("0") << 0 << int(Qt::Key_Return) << int(Dialogs::Ok)
                           << int(QMessageBox::NoIcon) << ok;
        QTest::newRow("16") << 16 << int(Qt::Key_Escape) << int(Dialogs::Ok)
                            << int(QMessageBox::Critical) << ok;
        QTest::newRow("48") << 48 << int(Qt::Key_Return) << int(Dialogs::Ok)
                            << int(QMessageBox::Warning) << ok;
        QTest::newRow("64") << 64 << int(Qt::Key_Return) << int(Dialogs::Ok)
                            << int(QMessageBox::Information) << ok;
    }

    void messageBoxAnswersByKey()
    {
        QFETCH(int, style);
        QFETCH(int, key);
        QFETCH(int, answer);
        QFETCH(int, icon);
        QFETCH(QStringList, buttons);

        QString seenTitle, seenText;
        int seenIcon = -1;
        QStringList seenButtons;
        whenModalShows([&](QWidget *modal) {
            // Any modal that is not a QMessageBox is closed, so the call under test returns and
            // the comparisons fail rather than hang.
            auto *box = qobject_cast<QMessageBox *>(modal);
            if (!box) {
                modal->close();
                return;
            }
            seenTitle = box->windowTitle();
            seenText = box->text();
            seenIcon = box->icon();
            // In the order the platform lays them out.
            const QList<QAbstractButton *> shown =
                box->findChild<QDialogButtonBox *>()->findChildren<QAbstractButton *>();
            for (QAbstractButton *b : shown)
                seenButtons << b->text();
            // The key column holds an int, so it is cast back to Qt::Key for keyClick.
            QTest::keyClick(box, Qt::Key(key));
        });
        const Dialogs::Answer got = m_dialogs.msgBox(QStringLiteral("First line\r\nSecond line"),
                                                     Dialogs::Style(style), QStringLiteral("Title here"));
        QCOMPARE(int(got), answer);
        QCOMPARE(seenTitle, QStringLiteral("Title here"));
        // Windows line ends shown as one line break, not as a stray CR.
        QCOMPARE(seenText, QStringLiteral("First line\nSecond line"));
        QCOMPARE(seenIcon, icon);
        // Both lists are sorted, so only the set of button texts is compared, not the platform's
        // order.
        seenButtons.sort();
        buttons.sort();
        QCOMPARE(seenButtons, buttons);
    }

    // Closing the box through its window, with no button pressed, must answer Cancel for a
    // Yes/No/Cancel question.
    void messageBoxCloseBoxIsCancel()
    {
        whenModalShows([](QWidget *modal) { modal->close(); });
        QCOMPARE(m_dialogs.msgBox(QStringLiteral("Save?"), Dialogs::YesNoCancelQuestion,
                                  QStringLiteral("t")),
                 Dialogs::Cancel);
    }

    // The message box must take the active window as its parent widget.
    void messageBoxBelongsToTheActiveWindow()
    {
        QWidget window;
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QWidget *parent = nullptr;
        whenModalShows([&parent](QWidget *modal) {
            parent = modal->parentWidget();
            QTest::keyClick(modal, Qt::Key_Return);
        });
        m_dialogs.msgBox(QStringLiteral("x"), Dialogs::OkOnly, QStringLiteral("t"));
        QCOMPARE(parent, &window);
    }

    void inputBox_data()
    {
        // typed is entered key by key, pasted is added in one insert call, and key then accepts or
        // cancels.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("expected");
        QTest::newRow("typed and OK") << QStringLiteral("-safe mode") << QString() << int(Qt::Key_Return)
                                      << QStringLiteral("-safe mode");
        QTest::newRow("typed and cancelled") << QStringLiteral("-x") << QString() << int(Qt::Key_Escape)
                                             << QString();
        QTest::newRow("empty and OK") << QString() << QString() << int(Qt::Key_Return) << QString();
        // Past the 32,767 characters a line edit keeps by default.
        QString longSwitch = QString(39999, u'x') + u'Z';
        QTest::newRow("40,000 characters pasted") << QStringLiteral("-a ") << longSwitch
                                                  << int(Qt::Key_Return) << QStringLiteral("-a ") + longSwitch;
    }

    void inputBox()
    {
        QFETCH(QString, typed);
        QFETCH(QString, pasted);
        QFETCH(int, key);
        QFETCH(QString, expected);
        QString seenTitle, seenLabel, seenStart;
        whenModalShows([&](QWidget *modal) {
            auto *dialog = qobject_cast<QInputDialog *>(modal);
            if (!dialog) {
                modal->close();
                return;
            }
            seenTitle = dialog->windowTitle();
            seenLabel = dialog->labelText();
            auto *edit = dialog->findChild<QLineEdit *>();
            seenStart = edit->text();
            QTest::keyClicks(edit, typed);
            // insert adds the text in one step without key events, which keeps the
            // 40,000-character row fast; an empty pasted string inserts nothing.
            edit->insert(pasted);
            QTest::keyClick(edit, Qt::Key(key));
        });
        QCOMPARE(m_dialogs.inputBox(QStringLiteral("Please enter a game switch"),
                                    QStringLiteral("Input Game Switch")),
                 expected);
        QCOMPARE(seenTitle, QStringLiteral("Input Game Switch"));
        QCOMPARE(seenLabel, QStringLiteral("Please enter a game switch"));
        // The input box must open empty.
        QCOMPARE(seenStart, QString());
    }

    void filterConversion_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("qt");
        // Each "text|pattern" pair becomes one Qt filter, and pairs are joined with ";;". "*.*"
        // becomes "*", so "All Files (*.*)" is shown as "All Files (*)".
        QTest::newRow("texts show their patterns")
            << QStringLiteral("Executable Files (*.exe)|*.exe|All Files (*.*)|*.*")
            << QStringLiteral("Executable Files (*.exe);;All Files (*)");
        QTest::newRow("one entry") << QStringLiteral("VarnFile (*.vhf)|*.vhf")
                                   << QStringLiteral("VarnFile (*.vhf)");
        // Text without a pattern gets the pattern appended in parentheses, with ";" between
        // patterns turned into a space; text that already shows its patterns is left as it is.
        QTest::newRow("text without pattern") << QStringLiteral("Programs|*.exe")
                                              << QStringLiteral("Programs (*.exe)");
        QTest::newRow("several patterns") << QStringLiteral("Programs|*.exe;*.bat")
                                          << QStringLiteral("Programs (*.exe *.bat)");
        QTest::newRow("several patterns shown") << QStringLiteral("Programs (*.exe;*.bat)|*.exe;*.bat")
                                                << QStringLiteral("Programs (*.exe;*.bat)");
    }

    void filterConversion()
    {
        QFETCH(QString, filter);
        QFETCH(QString, qt);
        QCOMPARE(QtDialogs::qtFilter(filter), qt);
    }

    void openDialog()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString existing = folder.filePath(QStringLiteral("game.exe"));
        // The temporary QFile is opened for writing and destroyed at the end of the statement,
        // which leaves an empty game.exe that must exist.
        QVERIFY(QFile(existing).open(QIODevice::WriteOnly));

        Dialogs::FileDialog setup;
        setup.title = QStringLiteral("Locate Game");
        setup.filter = QStringLiteral("Executable Files (*.exe)|*.exe|All Files (*.*)|*.*");
        setup.defaultExt = QStringLiteral("exe");
        setup.initDir = folder.path();
        setup.fileMustExist = true;
        // A full path from elsewhere: only its name, game.exe, is expected in the name field,
        // while the dialog starts in initDir.
        setup.fileName = QStringLiteral("/elsewhere/game.exe");

        // These defaults differ from the expected values, so a callback that never ran would fail
        // the comparisons.
        QFileDialog::FileMode mode = QFileDialog::AnyFile;
        QStringList filters;
        QString directory, title, startName;
        whenModalShows([&](QWidget *modal) {
            auto *dialog = qobject_cast<QFileDialog *>(modal);
            if (!dialog) {
                modal->close();
                return;
            }
            mode = dialog->fileMode();
            filters = dialog->nameFilters();
            directory = dialog->directory().absolutePath();
            title = dialog->windowTitle();
            startName = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->text();
            // The last name is offered again, in the starting folder.
            QMetaObject::invokeMethod(dialog, "accept");
        });
        QVERIFY(m_dialogs.showOpen(setup));
        QCOMPARE(setup.fileName, existing);
        // fileMustExist gives ExistingFile mode, and the filter is shown converted.
        QCOMPARE(mode, QFileDialog::ExistingFile);
        QCOMPARE(filters, (QStringList{QStringLiteral("Executable Files (*.exe)"),
                                       QStringLiteral("All Files (*)")}));
        QCOMPARE(directory, folder.path());
        QCOMPARE(title, QStringLiteral("Locate Game"));
        QCOMPARE(startName, QStringLiteral("game.exe"));

        // Escape cancels: showOpen returns false and leaves setup.fileName as the earlier accept
        // set it.
        pressKey(Qt::Key_Escape);
        QVERIFY(!m_dialogs.showOpen(setup));
        QCOMPARE(setup.fileName, existing);
    }

    // The places given are in the sidebar after Qt's own, and the dialog
    // still starts in its folder.
    void openDialogOffersThePlaces()
    {
        QTemporaryDir start, games, library;
        QVERIFY(start.isValid() && games.isValid() && library.isValid());
        Dialogs::FileDialog setup;
        setup.title = QStringLiteral("Locate Game");
        setup.filter = QStringLiteral("All Files (*.*)|*.*");
        setup.initDir = start.path();
        setup.fileMustExist = true;
        setup.places = {games.path(), library.path()};

        QList<QUrl> sidebar;
        QString directory;
        whenModalShows([&](QWidget *modal) {
            auto *dialog = qobject_cast<QFileDialog *>(modal);
            if (!dialog) {
                modal->close();
                return;
            }
            sidebar = dialog->sidebarUrls();
            directory = dialog->directory().absolutePath();
            // Rejecting ends the call with false once the sidebar and folder have been read.
            dialog->reject();
        });
        QVERIFY(!m_dialogs.showOpen(setup));
        QCOMPARE(directory, start.path());
        // More than two entries means Qt's own places come before the two given, which must be the
        // last two, in order.
        QVERIFY2(sidebar.size() > 2, qPrintable(QString::number(sidebar.size())));
        QCOMPARE(sidebar.mid(sidebar.size() - 2),
                 (QList<QUrl>{QUrl::fromLocalFile(games.path()), QUrl::fromLocalFile(library.path())}));
    }

    // A Linux game has no extension: the open dialog must take it as it is
    // rather than look for "game.exe".
    void openDialogTakesAProgramWithoutExtension()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString game = folder.filePath(QStringLiteral("game"));
        QFile file(game);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        Dialogs::FileDialog setup;
        setup.title = QStringLiteral("Locate Game");
        setup.filter = QStringLiteral("Executable Files (*.exe)|*.exe|All Files (*.*)|*.*");
        setup.defaultExt = QStringLiteral("exe");
        setup.initDir = folder.path();
        setup.fileMustExist = true;

        whenModalShows([&](QWidget *modal) {
            auto *dialog = qobject_cast<QFileDialog *>(modal);
            if (!dialog) {
                modal->close();
                return;
            }
            // The name filter is switched to "All Files (*)" before "game" is typed.
            dialog->selectNameFilter(QStringLiteral("All Files (*)"));
            auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            edit->clear();
            QTest::keyClicks(edit, QStringLiteral("game"));
            QTest::keyClick(edit, Qt::Key_Return);
        });
        QVERIFY(m_dialogs.showOpen(setup));
        QCOMPARE(setup.fileName, game);
    }

    void saveDialogAppendsTheExtension()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        Dialogs::FileDialog setup;
        setup.title = QStringLiteral("Save VarnFile");
        setup.filter = QStringLiteral("VarnFile (*.vhf)|*.vhf");
        setup.defaultExt = QStringLiteral("vhf");
        setup.initDir = folder.path();
        // Left over from an earlier open dialog: a new name must still do.
        setup.fileMustExist = true;

        // AcceptOpen is the value the dialog must not keep, so reading AcceptSave shows that
        // showSave set it.
        QFileDialog::AcceptMode acceptMode = QFileDialog::AcceptOpen;
        whenModalShows([&](QWidget *modal) {
            auto *dialog = qobject_cast<QFileDialog *>(modal);
            if (!dialog) {
                modal->close();
                return;
            }
            acceptMode = dialog->acceptMode();
            auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            edit->clear();
            QTest::keyClicks(edit, QStringLiteral("Racing"));
            QTest::keyClick(edit, Qt::Key_Return);
        });
        QVERIFY(m_dialogs.showSave(setup));
        QCOMPARE(acceptMode, QFileDialog::AcceptSave);
        // The typed "Racing" gets defaultExt appended and lands in initDir, even though
        // fileMustExist was set and no such file existed.
        QCOMPARE(setup.fileName, folder.filePath(QStringLiteral("Racing.vhf")));
    }
};

// QTEST_MAIN supplies main() and runs the slots; the .moc include serves the Q_OBJECT class
// declared in this file.
QTEST_MAIN(TestQtDialogs)
#include "test_qtdialogs.moc"
