// The dialogs on a Steam Deck's desktop: a 1280x800 screen at scale 1.5,
// 853x533 in the units windows are laid out in. Each window fits with
// room for a title bar, OK and Cancel can be reached, and content that
// cannot fit scrolls.

#include "support/ScriptedDialogs.h"
#include "support/ModalDialogs.h"
#include "ui/LaunchSettingsDialog.h"
#include "ui/QtDialogs.h"
#include "ui/ScreenFit.h"
#include "ui/frmMain.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace {

// 1280 by 800 pixels divided by the scale of 1.5 gives 853.3 by 533.3; initTestCase checks that
// the primary screen's free area comes out as exactly these whole numbers.
const QSize Deck(853, 533);

// Room for the title bar and borders of a window manager.
const int TitleBar = 32;

// The window within the screen's free area, with room above it for a
// title bar.
bool fitsTheScreen(const QWidget *window)
{
    const QRect free = window->screen()->availableGeometry();
    const QRect frame = window->frameGeometry();
    // The frame must lie inside the free area and also leave 32 units above it. On a 533-unit-high
    // screen, this allows a frame of at most 501 units.
    return free.contains(frame) && frame.height() + TitleBar <= free.height();
}

// Builds the failure message, with the title, the frame's position and size, and the screen's free
// area, such as "Title at 0,16 600x480 on 853x533".
QString describe(const QWidget *window)
{
    const QRect g = window->frameGeometry();
    return QStringLiteral("%1 at %2,%3 %4x%5 on %6x%7")
        .arg(window->windowTitle())
        .arg(g.x()).arg(g.y()).arg(g.width()).arg(g.height())
        .arg(window->screen()->availableGeometry().width())
        .arg(window->screen()->availableGeometry().height());
}

// Whether `button` is shown inside its window and the window inside the
// screen, so that a user can press it.
bool reachable(const QAbstractButton *button)
{
    // A null button, such as a role that the box does not have, counts as unreachable, as does a
    // hidden one.
    if (!button || !button->isVisible())
        return false;
    const QWidget *window = button->window();
    // mapTo gives the button's top-left corner in the coordinates of its top-level window, so the
    // rectangle can be tested against the window's own rect.
    const QRect inWindow(button->mapTo(window, QPoint(0, 0)), button->size());
    return window->rect().contains(inWindow);
}

// The settings are ignored. Long prefix paths and a long refusal give the preview rows as much
// text as they can hold.
Runner::Plan longPlan(const Runner::Settings &)
{
    const QString prefix = QStringLiteral(
        "/home/deck/.local/share/Steam/steamapps/compatdata/1245620/pfx with Proton Experimental");
    Runner::Plan plan;
    plan.gameText = QStringLiteral("through Steam (app 1245620), in the prefix ") + prefix;
    plan.trainerText = QStringLiteral("in the prefix ") + prefix + QStringLiteral(", with umu-run");
    plan.refusal = Failure{-1, QStringLiteral("The Proton build \"GE-Proton9-20\" for \"ELDEN RING\" "
                                              "is not installed. Install it in Steam, then launch "
                                              "again, or choose a build under Launch Settings.")};
    return plan;
}

} // namespace

// m_scripted is installed as the dialogs for the whole run, while m_qt is called directly by the
// message-box and file-dialog cases.
class TestSmallScreen : public QObject {
    Q_OBJECT
    ScriptedDialogs m_scripted;
    QtDialogs m_qt;

private slots:
    void initTestCase()
    {
        setDialogs(&m_scripted);
        // If the screen configuration or the scale in main did not take effect, every later fit
        // check would measure the wrong screen, so this stops the run first.
        QCOMPARE(QGuiApplication::primaryScreen()->availableGeometry().size(), Deck);
    }

    void launchSettings_data()
    {
        QTest::addColumn<bool>("everyRow");
        QTest::newRow("automatic, new VarnFile") << false;
        // This row fills in every method and trainer option, the long preview and a shortcut
        // callback, which gives the tallest content.
        QTest::newRow("Wine and Proton, a refusal, saved") << true;
    }

    void launchSettings()
    {
        QFETCH(bool, everyRow);
        Dialogs::LaunchSettings launch;
        if (everyRow) {
            launch.settings.game.method = Runner::Method::Wine;
            launch.settings.trainer.method = Runner::Method::Proton;
            launch.settings.trainerStart = Runner::TrainerStart::WhenRunning;
            launch.preview = longPlan;
            launch.createShortcut = [](bool) { return QString(); };
        }
        LaunchSettingsDialog dialog(launch);
        // The size hint is checked before showing: for example, a hint of 480 passes, since 480 +
        // 32 ≤ 533.
        QVERIFY2(dialog.sizeHint().height() + TitleBar <= Deck.height(),
                 qPrintable(QString::number(dialog.sizeHint().height())));
        QVERIFY(dialog.sizeHint().width() <= Deck.width());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QVERIFY2(fitsTheScreen(&dialog), qPrintable(describe(&dialog)));
        auto *buttons = dialog.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
        QVERIFY(reachable(buttons->button(QDialogButtonBox::Ok)));
        QVERIFY(reachable(buttons->button(QDialogButtonBox::Cancel)));

        // What lies below the fold is reached by scrolling, and only the
        // content scrolls.
        auto *area = dialog.findChild<QScrollArea *>(QStringLiteral("scrContent"));
        QVERIFY(area);
        // The button box must lie outside the scroll area, so that OK and Cancel stay in place
        // while the content scrolls.
        QVERIFY(!area->isAncestorOf(buttons));
        QWidget *last = dialog.findChild<QWidget *>(QStringLiteral("chkShortcutOnDesktop"));
        // The shortcut check box is scrolled to and must then lie wholly inside the viewport.
        area->ensureWidgetVisible(last);
        const QRect shown(last->mapTo(area->viewport(), QPoint(0, 0)), last->size());
        QVERIFY(area->viewport()->rect().contains(shown));
        if (everyRow)
            QVERIFY2(area->verticalScrollBar()->maximum() > 0, "all of it fitted: the case shows nothing");

        // A choice that adds rows grows the dialog no further than the screen.
        auto *method = dialog.findChild<QComboBox *>(QStringLiteral("cboGameMethod"));
        // The item is found by its data, the method's integer value, so the check does not depend
        // on the order or text of the combo box items.
        method->setCurrentIndex(method->findData(int(Runner::Method::Proton)));
        // Gives the event loop time to process the added rows and any resize before the dialog is
        // measured again.
        QTest::qWait(50);
        QVERIFY2(fitsTheScreen(&dialog), qPrintable(describe(&dialog)));
        QVERIFY(reachable(buttons->button(QDialogButtonBox::Ok)));
    }

    void mainWindow()
    {
        // Clears state left by earlier cases before the main window is built.
        m_scripted.reset();
        SFile::resetFile();
        frmMain window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY2(fitsTheScreen(&window), qPrintable(describe(&window)));
    }

    void messageBoxWithTheLongestText()
    {
        QWidget window;
        window.show();
        window.activateWindow();
        // The case waits until a plain window is active before the message box opens.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        const QString text = QStringLiteral(
            "The launch options of this VarnFile need the launch command vholt-launch, which is "
            "neither in /home/deck/src/quillmarsh-varnholt/build-release/games, beside the "
            "program, nor on the PATH. From a checkout, build it: ./scripts/run, or cmake --build "
            "build --target vholt-launch. For an installed copy, install Quillmarsh Varnholt "
            "again. Or set the trainer to start right after the game under Launch Settings.");
        bool fits = false, okReachable = false;
        QString seen;
        // The callback runs while the modal is open. It records the results, and the checks run
        // after msgBox returns. Pressing Return closes the box, so msgBox can return.
        whenModalShows([&](QWidget *modal) {
            fits = fitsTheScreen(modal);
            seen = describe(modal);
            if (auto *box = qobject_cast<QMessageBox *>(modal))
                okReachable = reachable(box->button(QMessageBox::Ok));
            QTest::keyClick(modal, Qt::Key_Return);
        });
        m_qt.msgBox(text, Dialogs::OkExclamation, QStringLiteral("Quillmarsh Varnholt"));
        QVERIFY2(fits, qPrintable(seen));
        QVERIFY(okReachable);
    }

    void fileDialog()
    {
        QTemporaryDir folder;
        Dialogs::FileDialog setup;
        setup.title = QStringLiteral("Locate Game");
        setup.filter = QStringLiteral("All Files (*.*)|*.*");
        setup.initDir = folder.path();
        setup.places = {folder.path()};
        bool fits = false;
        QString seen;
        whenModalShows([&](QWidget *modal) {
            fits = fitsTheScreen(modal);
            seen = describe(modal);
            // Rejecting the dialog makes showOpen return false, which the next line checks.
            qobject_cast<QDialog *>(modal)->reject();
        });
        QVERIFY(!m_qt.showOpen(setup));
        QVERIFY2(fits, qPrintable(seen));
    }
};

int main(int argc, char *argv[])
{
    // A Steam Deck's desktop, whatever the platform the test runs under.
    QTemporaryDir config;
    const QString screens = config.filePath(QStringLiteral("screens.json"));
    QFile json(screens);
    // Any failure to create or write the screen file ends the run with 1 before Qt starts.
    if (!config.isValid() || !json.open(QIODevice::WriteOnly)
        || json.write(R"({"screens": [{"name": "Deck", "x": 0, "y": 0, "width": 1280,)"
                      R"( "height": 800, "logicalDpi": 96, "logicalBaseDpi": 96}]})")
               < 0)
        return 1;
    json.close();
    // Both variables must be set before QApplication is constructed, because the platform plugin
    // and the scale are read when it is built.
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(screens));
    qputenv("QT_SCALE_FACTOR", "1.5");
    QApplication app(argc, argv);
    TestSmallScreen test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_small_screen.moc"
