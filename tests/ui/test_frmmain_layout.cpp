// The window as the user meets it: controls, containers, places, keyboard
// order, menus and shortcuts, and the state it opens in.

#include "app/VHoltMod.h"
#include "document/SFile.h"
#include "support/WindowTest.h"
#include "ui/CaptionFrame.h"
#include "ui/frmMain.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {

// Checks the main window against two tables: kControls gives each control's class, parent, place
// in the client area and caption, and kMenus gives each menu item's parent, caption and shortcut.
// The _data slots turn each table entry into one named row, and the matching tests look the object
// up by objectName and compare it. Other tests check frame caption drawing, where a click toggles
// a check box, Tab order, the window's fixed size, flags, icon and centring, that each shortcut
// reaches its command, and that the update item follows the updater present when the window is
// built. init opens a fresh window for every test; cleanup destroys it, clears the program-folder
// override and requires every scripted answer to have been used.
struct Control {
    int tab;
    const char *name;
    const char *kind; // the Qt class, exactly
    const char *parent;
    QRect client;     // in client-area pixels
    // Compared with captionOf(); it is empty for panels and line edits, whose line edits start
    // with no text.
    const char *caption;
};

// The window's controls in keyboard order, with their places in the client area.
const Control kControls[] = {
    {0, "fraVarnFileDetails", "QGroupBox", "client", {8, 8, 425, 89}, "General Data"},
    {1, "picXPShim1", "QWidget", "fraVarnFileDetails", {16, 24, 409, 65}, ""},
    {2, "chkTrainerLaunchesGame", "QCheckBox", "picXPShim1", {24, 24, 177, 17}, "&Trainer Launches Game"},
    {3, "chkLaunchGameFirst", "QCheckBox", "picXPShim1", {24, 48, 161, 17}, "&Launch Game First"},
    {4, "fraGameData", "QGroupBox", "client", {8, 104, 425, 81}, "Game Data"},
    {5, "picXPShim2", "QWidget", "fraGameData", {16, 120, 409, 57}, ""},
    {6, "txtGamePath", "QLineEdit", "picXPShim2", {16, 120, 409, 19}, ""},
    {7, "lblGameSwitch", "QLabel", "picXPShim2", {16, 144, 35, 13}, "Switch:"},
    {8, "txtGameSwitch", "QLineEdit", "picXPShim2", {64, 144, 257, 19}, ""},
    {9, "cmdBrowseGame", "QPushButton", "picXPShim2", {328, 144, 89, 25}, "Browse..."},
    {10, "fraTrainerData", "QGroupBox", "client", {8, 192, 425, 89}, "Trainer Data"},
    {11, "picXPShim3", "QWidget", "fraTrainerData", {16, 208, 409, 65}, ""},
    {12, "txtTrainerPath", "QLineEdit", "fraTrainerData", {16, 208, 409, 19}, ""},
    {13, "lblTrainerSwitch", "QLabel", "picXPShim3", {16, 232, 35, 13}, "Switch:"},
    {14, "txtTrainerSwitch", "QLineEdit", "picXPShim3", {64, 232, 257, 19}, ""},
    {15, "cmdBrowseTrainer", "QPushButton", "picXPShim3", {328, 232, 89, 25}, "Browse..."},
    {16, "cmdLaunch", "QPushButton", "client", {360, 288, 73, 33}, "&Launch"},
};

struct MenuItem {
    const char *name;
    // Objectname of the menu that holds the item, or "menuBar" for a top-level menu.
    const char *under;
    const char *caption; // "-" for a separator
    // In QKeySequence::PortableText form, and empty when the item has no shortcut.
    const char *shortcut;
};

// Every menu, in the order the items appear under their menu.
const MenuItem kMenus[] = {
    {"mnuFile", "menuBar", "&File", ""},
    {"mnuFileNew", "mnuFile", "&New", "Ctrl+N"},
    {"mnuFileOpen", "mnuFile", "&Open...", "Ctrl+O"},
    {"mnuFileDash1", "mnuFile", "-", ""},
    {"mnuFileSave", "mnuFile", "&Save", "Ctrl+S"},
    {"mnuFileSaveAs", "mnuFile", "Save &As...", ""},
    {"mnuFileDash2", "mnuFile", "-", ""},
    {"mnuFileExit", "mnuFile", "E&xit", ""},
    {"mnuProject", "menuBar", "&Project", ""},
    {"mnuProjectBrowse", "mnuProject", "&Browse", ""},
    {"mnuProjectBrowseGame", "mnuProjectBrowse", "&Game...", ""},
    {"mnuProjectBrowseTrainer", "mnuProjectBrowse", "&Trainer...", ""},
    {"mnuProjectDash1", "mnuProject", "-", ""},
    {"mnuProjectSwitch", "mnuProject", "&Switch", ""},
    {"mnuProjrectSwitchGame", "mnuProjectSwitch", "&Game...", ""},
    {"mnuProjectSwitchTrainer", "mnuProjectSwitch", "&Trainer...", ""},
    {"mnuProjectDash2", "mnuProject", "-", ""},
    {"mnuProjectLaunch", "mnuProject", "&Launch", "Ctrl+L"},
    {"mnuProjectLaunchSettings", "mnuProject", "Launch Se&ttings...", ""},
    {"mnuHelp", "menuBar", "&Help", ""},
    {"mnuHelpAbout", "mnuHelp", "&About...", ""},
    {"mnuHelpCheckForUpdate", "mnuHelp", "&Check for Update", ""},
};

// Reads whichever text each widget kind shows as its caption. Check boxes and push buttons both
// take the QAbstractButton branch; a plain QWidget panel yields an empty string.
QString captionOf(QWidget *w)
{
    if (auto *box = qobject_cast<QGroupBox *>(w))
        return box->title();
    if (auto *button = qobject_cast<QAbstractButton *>(w))
        return button->text();
    if (auto *label = qobject_cast<QLabel *>(w))
        return label->text();
    if (auto *edit = qobject_cast<QLineEdit *>(w))
        return edit->text();
    return QString();
}

// The pseudo-name "menuBar" stands for the window's menu bar; any other name is looked up as a
// child QMenu by objectName.
QList<QAction *> itemsUnder(frmMain *window, const QString &under)
{
    if (under == QLatin1String("menuBar"))
        return window->menuBar()->actions();
    return window->findChild<QMenu *>(under)->actions();
}

} // namespace

class TestFrmMainLayout : public WindowTest {
    Q_OBJECT

private slots:
    void init()
    {
        openWindow();
    }

    void cleanup()
    {
        // The window is destroyed before the program-folder override is cleared, so it never sees
        // the real folder; queued answers that were never used fail the test.
        m_window.reset();
        VHoltMod::setProgramFolderForTesting(QString());
        QVERIFY2(allAnswersUsed(), "a scripted answer was not used");
    }

    void controls_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QRect>("client");
        QTest::addColumn<QString>("caption");
        // One row per control, named after it, so a failure names the control at fault.
        for (const Control &c : kControls)
            QTest::newRow(c.name) << QString::fromLatin1(c.name) << QString::fromLatin1(c.kind)
                                  << QString::fromLatin1(c.parent) << c.client
                                  << QString::fromLatin1(c.caption);
    }

    void controls()
    {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QFETCH(QString, parent);
        QFETCH(QRect, client);
        QFETCH(QString, caption);

        QWidget *w = m_window->findChild<QWidget *>(name);
        QVERIFY(w);
        QCOMPARE(QString::fromLatin1(w->metaObject()->className()), kind);
        // Checked by objectName, so each control must sit in the named container and not merely
        // somewhere inside the window.
        QCOMPARE(w->parentWidget()->objectName(), parent);
        QWidget *clientArea = m_window->centralWidget();
        // Maps the widget's origin through its nested parents into client-area coordinates, so the
        // place is checked in the same frame as the table.
        QCOMPARE(QRect(w->mapTo(clientArea, QPoint(0, 0)), w->size()), client);
        QCOMPARE(captionOf(w), caption);
        // Every control opens enabled, visible, empty and unchecked.
        QVERIFY(w->isEnabled());
        QVERIFY(w->isVisibleTo(m_window.get()));
        if (auto *check = qobject_cast<QCheckBox *>(w))
            QVERIFY(!check->isChecked());
        if (auto *edit = qobject_cast<QLineEdit *>(w)) {
            QVERIFY(!edit->isReadOnly());
            // Line edits share the window's background colour instead of the usual edit-field
            // colour.
            QCOMPARE(edit->palette().color(QPalette::Base), m_window->windowBackground());
        }
        // Enter and Esc press no button of this window.
        if (auto *button = qobject_cast<QPushButton *>(w))
            QVERIFY(!button->isDefault() && !button->autoDefault());
    }

    void trainerPathLiesOverItsPanel()
    {
        // The trainer path box belongs to the frame but must be drawn in
        // front of the panel it overlaps, or it could not be clicked.
        auto *frame = control("fraTrainerData");
        const QObjectList &children = frame->children();
        // Among siblings, a later child is drawn on top, so the path box must come after its panel
        // in the frame's child list.
        QVERIFY(children.indexOf(control("txtTrainerPath")) > children.indexOf(control("picXPShim3")));
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        // A point 20,8 inside the path box; childAt returns the topmost widget there, which must
        // be the box and not the panel.
        const QPoint inside = control("txtTrainerPath")->mapTo(frame, QPoint(20, 8));
        QCOMPARE(frame->childAt(inside), control("txtTrainerPath"));
    }

    void framesSetTheirCaptionIntoTheirLine()
    {
        for (const char *name : {"fraVarnFileDetails", "fraGameData", "fraTrainerData"}) {
            // Caption drawing lives in CaptionFrame, so each frame must be one; a plain QGroupBox
            // fails here.
            auto *frame = dynamic_cast<CaptionFrame *>(control(name));
            QVERIFY2(frame, name);
            const QImage drawn = frame->grab().toImage();
            const QRgb line = frame->palette().color(QPalette::Mid).rgb();
            // Sampled at row 2, above the line, to get the colour the frame fills behind its
            // caption.
            const QRgb background = drawn.pixel(frame->width() / 2, 2);
            // The line is expected halfway down the caption text, e.g. row 8 for a font height of
            // 16.
            const int lineRow = frame->fontMetrics().height() / 2;
            const QRect caption = frame->captionRect();

            // The line runs beside the caption and is left open behind it,
            // where the caption's text is drawn.
            QCOMPARE(drawn.pixel(frame->width() / 2, lineRow), line);
            // The line is broken from the caption's left edge to its right edge, and starts again
            // two pixels past the right edge.
            QCOMPARE(drawn.pixel(caption.left(), lineRow), background);
            QCOMPARE(drawn.pixel(caption.right(), lineRow), background);
            QCOMPARE(drawn.pixel(caption.right() + 2, lineRow), line);
            bool text = false;
            // Scans the caption rectangle until it finds any pixel that differs from the
            // background, which shows that text was drawn there.
            for (int x = caption.left(); x <= caption.right() && !text; ++x)
                for (int y = caption.top(); y <= caption.bottom() && !text; ++y)
                    text = drawn.pixel(x, y) != background;
            QVERIFY2(text, name);
            // Every control the frame holds lies under its line.
            for (QWidget *child : frame->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
                QVERIFY2(child->y() > lineRow, qPrintable(child->objectName()));
        }
    }

    void checkBoxToggleAnywhereInItsBox_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QPoint>("client"); // where the click lands, in client-area pixels
        // Boxes of 177x17 at 24,24 and 161x17 at 24,48.
        QTest::newRow("upper box, right end") << QStringLiteral("chkTrainerLaunchesGame") << QPoint(199, 32);
        QTest::newRow("upper box, bottom right corner") << QStringLiteral("chkTrainerLaunchesGame")
                                                        << QPoint(200, 40);
        QTest::newRow("upper box, after the caption") << QStringLiteral("chkTrainerLaunchesGame")
                                                      << QPoint(190, 26);
        QTest::newRow("upper box, left end") << QStringLiteral("chkTrainerLaunchesGame") << QPoint(24, 32);
        // The lower box spans x 24 to 184 and y 48 to 64, so 184,48 is its top-right pixel and
        // 160,60 lies past the caption text.
        QTest::newRow("lower box, right end") << QStringLiteral("chkLaunchGameFirst") << QPoint(183, 56);
        QTest::newRow("lower box, top right corner") << QStringLiteral("chkLaunchGameFirst") << QPoint(184, 48);
        QTest::newRow("lower box, after the caption") << QStringLiteral("chkLaunchGameFirst") << QPoint(160, 60);
    }

    void checkBoxToggleAnywhereInItsBox()
    {
        QFETCH(QString, name);
        QFETCH(QPoint, client);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        auto *check = control<QCheckBox>(name);
        // Clicked as the user clicks: on the window, at a place in the box.
        const QPoint at = m_window->centralWidget()->mapTo(m_window.get(), client);
        // The click must land on the box itself and not on the panel behind it.
        QCOMPARE(m_window->childAt(at), check);
        QTest::mouseClick(m_window->windowHandle(), Qt::LeftButton, {}, at);
        QVERIFY(check->isChecked());
        // A click through the window counts as an edit and sets the unsaved-changes flag; a second
        // click unchecks the box.
        QVERIFY(SFile::getFileFlag());
        QTest::mouseClick(m_window->windowHandle(), Qt::LeftButton, {}, at);
        QVERIFY(!check->isChecked());
    }

    void switchLabelsNameTheirBoxes()
    {
        QCOMPARE(control<QLabel>("lblGameSwitch")->buddy(), control("txtGameSwitch"));
        QCOMPARE(control<QLabel>("lblTrainerSwitch")->buddy(), control("txtTrainerSwitch"));
    }

    void tabVisitsControlsInOrder()
    {
        QStringList expected;
        // Only controls that take Tab focus are expected; labels, group boxes and panels are
        // skipped.
        for (const Control &c : kControls)
            if (m_window->findChild<QWidget *>(QLatin1String(c.name))->focusPolicy() & Qt::TabFocus)
                expected << QString::fromLatin1(c.name);
        // Nine of the seventeen controls take Tab focus.
        QCOMPARE(expected.size(), 9);

        m_window->show();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        // kControls[2] is chkTrainerLaunchesGame, the first control that takes Tab focus.
        control(kControls[2].name)->setFocus(Qt::OtherFocusReason);
        QStringList visited;
        // Runs size()+1 times, so the last control visited must lead back to the first.
        for (qsizetype i = 0; i <= expected.size(); ++i) {
            visited << QApplication::focusWidget()->objectName();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        // Once round and back to the first.
        QCOMPARE(visited, expected + QStringList{expected.first()});
    }

    void window()
    {
        QCOMPARE(m_window->objectName(), QStringLiteral("frmMain"));
        QCOMPARE(shownTitle(), QStringLiteral("untitled - Quillmarsh Varnholt"));
        QVERIFY(!SFile::getFileFlag());
        // A new window starts untitled, with no unsaved changes.
        QCOMPARE(SFile::getFileName(false), QStringLiteral("untitled"));

        QWidget *client = m_window->centralWidget();
        // Equal minimum and maximum sizes make the window fixed-size; the maximize button is
        // absent to match.
        QCOMPARE(m_window->minimumSize(), m_window->maximumSize());

        const Qt::WindowFlags flags = m_window->windowFlags();
        QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
        QVERIFY(flags & Qt::WindowMinimizeButtonHint);
        QVERIFY(flags & Qt::WindowCloseButtonHint);

        // The icon is built from pixels the build wrote out of these files.
        const QIcon icon = m_window->windowIcon();
        for (int size : {16, 32}) {
            const QImage drawn = icon.pixmap(QSize(size, size)).toImage();
            // The source icon files, found relative to the fixtures folder that VHOLT_FIXTURES
            // points to.
            const QImage file(QStringLiteral(VHOLT_FIXTURES "/../../resources/icons/vholt-%1.png")
                                  .arg(size));
            QVERIFY(!file.isNull());
            QCOMPARE(drawn.size(), QSize(size, size));
            // A pixmap keeps its pixels premultiplied, as both are compared;
            // the pixels alone, as the file's image carries a colour space.
            const QImage ours = drawn.convertToFormat(QImage::Format_ARGB32_Premultiplied);
            const QImage theirs = file.convertToFormat(QImage::Format_ARGB32_Premultiplied);
            // Compares the raw pixel bytes of both images after converting them to the same
            // format.
            QCOMPARE(QByteArray(reinterpret_cast<const char *>(ours.constBits()), ours.sizeInBytes()),
                     QByteArray(reinterpret_cast<const char *>(theirs.constBits()),
                                theirs.sizeInBytes()));
        }

        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        // The client area starts right below the menu bar and has the fixed client size; the
        // window is exactly those two heights together.
        QCOMPARE(client->geometry(), QRect(0, m_window->menuBar()->height(), frmMain::ClientWidth,
                                           frmMain::ClientHeight));
        QCOMPARE(m_window->height(), m_window->menuBar()->height() + frmMain::ClientHeight);
        // Centred as far as the window frame, which the platform adds, allows.
        const QPoint offset = m_window->frameGeometry().center()
            - m_window->screen()->availableGeometry().center();
        // Allows 4 pixels in each direction for the frame the platform adds.
        QVERIFY2(qAbs(offset.x()) <= 4 && qAbs(offset.y()) <= 4,
                 qPrintable(QStringLiteral("off centre by %1,%2").arg(offset.x()).arg(offset.y())));
    }

    void menus_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("under");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("shortcut");
        QHash<QString, int> positions;
        for (const MenuItem &m : kMenus) {
            const QString under = QString::fromLatin1(m.under);
            // positions[under]++ numbers the items of each menu from 0 in table order: mnuFileNew
            // gets 0 under mnuFile, mnuFileOpen 1 and mnuFileDash1 2.
            QTest::newRow(m.name) << QString::fromLatin1(m.name) << under << positions[under]++
                                  << QString::fromLatin1(m.caption) << QString::fromLatin1(m.shortcut);
        }
    }

    void menus()
    {
        QFETCH(QString, name);
        QFETCH(QString, under);
        QFETCH(int, position);
        QFETCH(QString, caption);
        QFETCH(QString, shortcut);

        const QList<QAction *> items = itemsUnder(m_window.get(), under);
        // Checked first so that indexing a short list fails the test instead of reading out of
        // range.
        QVERIFY(position < items.size());
        QAction *item = items[position];
        QCOMPARE(item->objectName(), name);
        if (caption == QLatin1String("-"))
            QVERIFY(item->isSeparator());
        else
            QCOMPARE(item->text(), caption);
        // Compared in PortableText form, so the expected text reads the same on every platform.
        QCOMPARE(item->shortcut().toString(QKeySequence::PortableText), shortcut);
        QVERIFY(!item->isChecked());
        // The update item is shown only beside an updater (tested below);
        // Qt counts a hidden action as disabled.
        if (name != QLatin1String("mnuHelpCheckForUpdate"))
            QVERIFY(item->isVisible() && item->isEnabled());
    }

    void menusHoldNothingElse()
    {
        // Counts the table's items under each parent, so any extra action in a menu fails the
        // comparison.
        QHash<QString, int> counts;
        for (const MenuItem &m : kMenus)
            ++counts[QString::fromLatin1(m.under)];
        for (auto it = counts.cbegin(); it != counts.cend(); ++it)
            QCOMPARE(itemsUnder(m_window.get(), it.key()).size(), it.value());
    }

    void shortcutsRunTheirCommands_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("firstDialog");
        // Each command shows something first by which it is recognised.
        QTest::newRow("Ctrl+N New") << int(Qt::Key_N)
                                    << QStringLiteral("Close untitled and create a new VarnFile?");
        QTest::newRow("Ctrl+O Open") << int(Qt::Key_O) << QStringLiteral("Open VarnFile");
        QTest::newRow("Ctrl+S Save") << int(Qt::Key_S) << QStringLiteral("Save VarnFile");
        QTest::newRow("Ctrl+L Launch")
            << int(Qt::Key_L) << QStringLiteral("Please save your work before launching the VarnFile!");
    }

    void shortcutsRunTheirCommands()
    {
        QFETCH(int, key);
        QFETCH(QString, firstDialog);
        // No answers a question box (New, Launch) and a null answer cancels a file dialog (Open,
        // Save), so every command stops after its first dialog.
        m_dialogs.answers.enqueue(Dialogs::No);
        m_dialogs.fileAnswers.enqueue(std::nullopt);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        QTest::keyClick(m_window.get(), Qt::Key(key), Qt::ControlModifier);

        QStringList shown = m_dialogs.texts();
        // Question texts and file dialog titles are gathered into one list, so exactly one dialog
        // of either kind may appear.
        for (const ScriptedDialogs::FileCall &call : m_dialogs.fileCalls)
            shown << call.dialog.title;
        QCOMPARE(shown, QStringList{firstDialog});
        // Each command uses only one of the two queued answers, so the rest are dropped here;
        // otherwise cleanup's check for unused answers would fail.
        m_dialogs.answers.clear();
        m_dialogs.fileAnswers.clear();
    }

    void updateItemFollowsUpdaterAtLoad_data()
    {
        QTest::addColumn<bool>("present");
        QTest::newRow("update.exe beside the program") << true;
        QTest::newRow("no updater") << false;
    }

    void updateItemFollowsUpdaterAtLoad()
    {
        QFETCH(bool, present);
        QTemporaryDir programFolder;
        QVERIFY(programFolder.isValid());
        const QString updater = programFolder.filePath(QStringLiteral("update.exe"));
        // Opening for writing creates an empty file, which is enough for the updater to count as
        // present.
        if (present) {
            QFile file(updater);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        VHoltMod::setProgramFolderForTesting(programFolder.path());
        // The window is built after the folder override is set, because the update item's
        // visibility is decided when the window is built.
        m_window = std::make_unique<frmMain>();
        auto *item = m_window->findChild<QAction *>(QStringLiteral("mnuHelpCheckForUpdate"));
        QCOMPARE(item->isVisible(), present);
        QVERIFY(m_window->findChild<QAction *>(QStringLiteral("mnuHelpAbout"))->isVisible());

        // Decided once: the updater appearing or going later changes nothing.
        if (present)
            QVERIFY(QFile::remove(updater));
        else
            QVERIFY(QFile(updater).open(QIODevice::WriteOnly));
        m_window->show();
        QCOMPARE(item->isVisible(), present);
    }
};

QTEST_MAIN(TestFrmMainLayout)
#include "test_frmmain_layout.moc"
