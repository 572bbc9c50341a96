#include "ui/frmMain.h"

#include "Product.h"
#include "app/VHoltMod.h"
#include "document/SFile.h"
#include "platform/SpecialFolder.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFocusEvent>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#ifndef QT_NO_SESSIONMANAGER
#include <QSessionManager>
#endif

namespace {

QString productName()
{
    return QString::fromUtf8(Product::name);
}

const QString ExecutableFilter = QStringLiteral("Executable Files (*.exe)|*.exe|All Files (*.*)|*.*");

// The layout is given in client-area pixels; Qt wants each child relative
// to its parent, so the parent's own client position is taken off.
template <typename W>
W *place(W *widget, QWidget *client, const QString &name, int x, int y, int width, int height)
{
    widget->setObjectName(name);
    const QPoint origin = widget->parentWidget()->mapTo(client, QPoint(0, 0));
    widget->setGeometry(x - origin.x(), y - origin.y(), width, height);
    return widget;
}

QAction *addItem(QMenu *menu, const QString &name, const QString &caption)
{
    QAction *action = menu->addAction(caption);
    action->setObjectName(name);
    return action;
}

QAction *addDash(QMenu *menu, const QString &name)
{
    QAction *action = menu->addSeparator();
    action->setObjectName(name);
    return action;
}

QMenu *addMenu(QWidget *owner, const QString &name, const QString &caption)
{
    QMenu *menu = nullptr;
    if (auto *bar = qobject_cast<QMenuBar *>(owner))
        menu = bar->addMenu(caption);
    else
        menu = static_cast<QMenu *>(owner)->addMenu(caption);
    menu->setObjectName(name);
    menu->menuAction()->setObjectName(name);
    return menu;
}

// Focus that the user moved between this window's controls; not the
// window losing or regaining activation, as around a message box.
bool userMovedFocus(Qt::FocusReason reason)
{
    switch (reason) {
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
    case Qt::MouseFocusReason:
    case Qt::ShortcutFocusReason:
    case Qt::OtherFocusReason:
        return true;
    default:
        return false;
    }
}

// The layout was drawn for a narrow 8-point font. Where the default font
// here is wider, a caption would be cut off inside its fixed box; such a
// control gets a narrower or smaller face of the same font instead, while
// every control keeps its place and size.
void fitCaption(QWidget *control, const QString &caption, int room)
{
    const QString text = QString(caption).remove(QLatin1Char('&'));
    QFont font = control->font();
    const auto fits = [&](const QFont &f) {
        const QFontMetrics metrics(f);
        return metrics.horizontalAdvance(text) <= room
            && metrics.tightBoundingRect(text).height() <= control->height();
    };
    if (fits(font))
        return;
    font.setStretch(QFont::Condensed);
    int pixels = QFontInfo(font).pixelSize();
    while (!fits(font) && pixels > 8)
        font.setPixelSize(--pixels);
    control->setFont(font);
}

// Drawn as the frame line with its caption set into it, so that the
// controls placed just under the caption line sit inside the frame.
void styleFrame(QGroupBox *frame)
{
    const int half = QFontMetrics(frame->font()).height() / 2;
    frame->setStyleSheet(QStringLiteral("QGroupBox#%1 { border: 1px solid palette(mid); "
                                        "border-radius: 2px; margin-top: %2px; }"
                                        "QGroupBox#%1::title { subcontrol-origin: margin; "
                                        "subcontrol-position: top left; left: 6px; "
                                        "padding: 0 2px; }")
                             .arg(frame->objectName())
                             .arg(half));
}

} // namespace

frmMain::frmMain(QWidget *parent)
    : QMainWindow(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                              | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
{
    Q_INIT_RESOURCE(resources);

    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("[UNTITLED] - ") + productName());
    QIcon icon;
    icon.addFile(QStringLiteral(":/icons/vholt-16.png"), QSize(16, 16));
    icon.addFile(QStringLiteral(":/icons/vholt-32.png"), QSize(32, 32));
    setWindowIcon(icon);

    createControls();
    createMenus();
    arrangeTabOrder();
    describeControls();

    setFixedSize(ClientWidth, ClientHeight + menuBar()->sizeHint().height());
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(),
                                 screen->availableGeometry())
                 .topLeft());

#ifndef QT_NO_SESSIONMANAGER
    connect(qApp, &QGuiApplication::commitDataRequest, this, &frmMain::commitDataRequest,
            Qt::DirectConnection);
#endif

    Form_Load();
}

void frmMain::createControls()
{
    m_client = new QWidget(this);
    m_client->setObjectName(QStringLiteral("client"));
    m_client->setFixedSize(ClientWidth, ClientHeight);
    setCentralWidget(m_client);
    QWidget *c = m_client;

    fraVarnFileDetails = place(new QGroupBox(QStringLiteral("General Data"), c), c,
                               QStringLiteral("fraVarnFileDetails"), 8, 8, 425, 89);
    picXPShim1 = place(new QWidget(fraVarnFileDetails), c, QStringLiteral("picXPShim1"),
                       16, 24, 409, 65);
    chkTrainerLaunchesGame = place(new QCheckBox(QStringLiteral("&Trainer Launches Game"), picXPShim1),
                                   c, QStringLiteral("chkTrainerLaunchesGame"), 24, 24, 177, 17);
    chkLaunchGameFirst = place(new QCheckBox(QStringLiteral("&Launch Game First"), picXPShim1), c,
                               QStringLiteral("chkLaunchGameFirst"), 24, 48, 161, 17);

    fraGameData = place(new QGroupBox(QStringLiteral("Game Data"), c), c,
                        QStringLiteral("fraGameData"), 8, 104, 425, 81);
    picXPShim2 = place(new QWidget(fraGameData), c, QStringLiteral("picXPShim2"), 16, 120, 409, 57);
    txtGamePath = place(new QLineEdit(picXPShim2), c, QStringLiteral("txtGamePath"), 16, 120, 409, 19);
    lblGameSwitch = place(new QLabel(QStringLiteral("Switch:"), picXPShim2), c,
                          QStringLiteral("lblGameSwitch"), 16, 144, 35, 13);
    txtGameSwitch = place(new QLineEdit(picXPShim2), c, QStringLiteral("txtGameSwitch"),
                          64, 144, 257, 19);
    cmdBrowseGame = place(new QPushButton(QStringLiteral("Browse..."), picXPShim2), c,
                          QStringLiteral("cmdBrowseGame"), 328, 144, 89, 25);

    fraTrainerData = place(new QGroupBox(QStringLiteral("Trainer Data"), c), c,
                           QStringLiteral("fraTrainerData"), 8, 192, 425, 89);
    picXPShim3 = place(new QWidget(fraTrainerData), c, QStringLiteral("picXPShim3"),
                       16, 208, 409, 65);
    // A child of the frame itself, laid over the panel's empty top band.
    txtTrainerPath = place(new QLineEdit(fraTrainerData), c, QStringLiteral("txtTrainerPath"),
                           16, 208, 409, 19);
    txtTrainerPath->raise();
    lblTrainerSwitch = place(new QLabel(QStringLiteral("Switch:"), picXPShim3), c,
                             QStringLiteral("lblTrainerSwitch"), 16, 232, 35, 13);
    txtTrainerSwitch = place(new QLineEdit(picXPShim3), c, QStringLiteral("txtTrainerSwitch"),
                             64, 232, 257, 19);
    cmdBrowseTrainer = place(new QPushButton(QStringLiteral("Browse..."), picXPShim3), c,
                             QStringLiteral("cmdBrowseTrainer"), 328, 232, 89, 25);

    cmdLaunch = place(new QPushButton(QStringLiteral("&Launch"), c), c, QStringLiteral("cmdLaunch"),
                      360, 288, 73, 33);

    for (QGroupBox *frame : {fraVarnFileDetails, fraGameData, fraTrainerData})
        styleFrame(frame);
    for (QLabel *label : {lblGameSwitch, lblTrainerSwitch})
        fitCaption(label, label->text(), label->width());
    const int indicator = style()->pixelMetric(QStyle::PM_IndicatorWidth)
        + style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing);
    for (QCheckBox *check : {chkTrainerLaunchesGame, chkLaunchGameFirst})
        fitCaption(check, check->text(), check->width() - indicator);

    lblGameSwitch->setBuddy(txtGameSwitch);
    lblTrainerSwitch->setBuddy(txtTrainerSwitch);
    // Enter and Esc press nothing in this window.
    for (QPushButton *button : {cmdBrowseGame, cmdBrowseTrainer, cmdLaunch}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }

    connect(txtGamePath, &QLineEdit::textChanged, this, &frmMain::txtGamePath_Change);
    connect(txtGameSwitch, &QLineEdit::textChanged, this, &frmMain::txtGameSwitch_Change);
    connect(txtTrainerPath, &QLineEdit::textChanged, this, &frmMain::txtTrainerPath_Change);
    connect(txtTrainerSwitch, &QLineEdit::textChanged, this, &frmMain::txtTrainerSwitch_Change);
    connect(chkTrainerLaunchesGame, &QCheckBox::toggled, this, &frmMain::chkTrainerLaunchesGame_Click);
    connect(chkLaunchGameFirst, &QCheckBox::toggled, this, &frmMain::chkLaunchGameFirst_Click);
    connect(cmdBrowseGame, &QPushButton::clicked, this, &frmMain::cmdBrowseGame_Click);
    connect(cmdBrowseTrainer, &QPushButton::clicked, this, &frmMain::cmdBrowseTrainer_Click);
    connect(cmdLaunch, &QPushButton::clicked, this, &frmMain::cmdLaunch_Click);
    txtGamePath->installEventFilter(this);
    txtTrainerPath->installEventFilter(this);
}

void frmMain::createMenus()
{
    QMenuBar *bar = menuBar();
    bar->setObjectName(QStringLiteral("menuBar"));

    mnuFile = addMenu(bar, QStringLiteral("mnuFile"), QStringLiteral("&File"));
    mnuFileNew = addItem(mnuFile, QStringLiteral("mnuFileNew"), QStringLiteral("&New"));
    mnuFileOpen = addItem(mnuFile, QStringLiteral("mnuFileOpen"), QStringLiteral("&Open..."));
    mnuFileDash1 = addDash(mnuFile, QStringLiteral("mnuFileDash1"));
    mnuFileSave = addItem(mnuFile, QStringLiteral("mnuFileSave"), QStringLiteral("&Save"));
    mnuFileSaveAs = addItem(mnuFile, QStringLiteral("mnuFileSaveAs"), QStringLiteral("Save &As..."));
    mnuFileDash2 = addDash(mnuFile, QStringLiteral("mnuFileDash2"));
    mnuFileExit = addItem(mnuFile, QStringLiteral("mnuFileExit"), QStringLiteral("E&xit"));

    mnuProject = addMenu(bar, QStringLiteral("mnuProject"), QStringLiteral("&Project"));
    mnuProjectBrowse = addMenu(mnuProject, QStringLiteral("mnuProjectBrowse"), QStringLiteral("&Browse"));
    mnuProjectBrowseGame = addItem(mnuProjectBrowse, QStringLiteral("mnuProjectBrowseGame"),
                                   QStringLiteral("&Game..."));
    mnuProjectBrowseTrainer = addItem(mnuProjectBrowse, QStringLiteral("mnuProjectBrowseTrainer"),
                                      QStringLiteral("&Trainer..."));
    mnuProjectDash1 = addDash(mnuProject, QStringLiteral("mnuProjectDash1"));
    mnuProjectSwitch = addMenu(mnuProject, QStringLiteral("mnuProjectSwitch"), QStringLiteral("&Switch"));
    mnuProjrectSwitchGame = addItem(mnuProjectSwitch, QStringLiteral("mnuProjrectSwitchGame"),
                                    QStringLiteral("&Game..."));
    mnuProjectSwitchTrainer = addItem(mnuProjectSwitch, QStringLiteral("mnuProjectSwitchTrainer"),
                                      QStringLiteral("&Trainer..."));
    mnuProjectDash2 = addDash(mnuProject, QStringLiteral("mnuProjectDash2"));
    mnuProjectLaunch = addItem(mnuProject, QStringLiteral("mnuProjectLaunch"), QStringLiteral("&Launch"));

    mnuHelp = addMenu(bar, QStringLiteral("mnuHelp"), QStringLiteral("&Help"));
    mnuHelpAbout = addItem(mnuHelp, QStringLiteral("mnuHelpAbout"), QStringLiteral("&About..."));
    mnuHelpCheckForUpdate = addItem(mnuHelp, QStringLiteral("mnuHelpCheckForUpdate"),
                                    QStringLiteral("&Check for Update"));

    mnuFileNew->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    mnuFileOpen->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    mnuFileSave->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    mnuProjectLaunch->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));

    connect(mnuFileNew, &QAction::triggered, this, &frmMain::mnuFileNew_Click);
    connect(mnuFileOpen, &QAction::triggered, this, &frmMain::mnuFileOpen_Click);
    connect(mnuFileSave, &QAction::triggered, this, &frmMain::mnuFileSave_Click);
    connect(mnuFileSaveAs, &QAction::triggered, this, &frmMain::mnuFileSaveAs_Click);
    connect(mnuFileExit, &QAction::triggered, this, &frmMain::mnuFileExit_Click);
    connect(mnuProjectBrowseGame, &QAction::triggered, this, &frmMain::mnuProjectBrowseGame_Click);
    connect(mnuProjectBrowseTrainer, &QAction::triggered, this,
            &frmMain::mnuProjectBrowseTrainer_Click);
    connect(mnuProjrectSwitchGame, &QAction::triggered, this, &frmMain::mnuProjrectSwitchGame_Click);
    connect(mnuProjectSwitchTrainer, &QAction::triggered, this,
            &frmMain::mnuProjectSwitchTrainer_Click);
    connect(mnuProjectLaunch, &QAction::triggered, this, &frmMain::mnuProjectLaunch_Click);
    connect(mnuHelpAbout, &QAction::triggered, this, &frmMain::mnuHelpAbout_Click);
    connect(mnuHelpCheckForUpdate, &QAction::triggered, this, &frmMain::mnuHelpCheckForUpdate_Click);
}

void frmMain::arrangeTabOrder()
{
    const QList<QWidget *> order = {chkTrainerLaunchesGame, chkLaunchGameFirst, txtGamePath,
                                    txtGameSwitch, cmdBrowseGame, txtTrainerPath,
                                    txtTrainerSwitch, cmdBrowseTrainer, cmdLaunch};
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

void frmMain::describeControls()
{
    // A screen reader would otherwise speak the path boxes as nameless
    // text fields and the two browse buttons as the same "Browse...".
    struct Spoken {
        QWidget *control;
        const char *name;
        const char *description;
    };
    const Spoken spoken[] = {
        {chkTrainerLaunchesGame, "Trainer launches game",
         "The trainer starts the game itself, so only the trainer is started and the game "
         "data is not used"},
        {chkLaunchGameFirst, "Launch game first",
         "Saved with the VarnFile; Launch starts the game before the trainer either way"},
        {txtGamePath, "Game path", "Full path of the game's program; Browse fills it in"},
        {txtGameSwitch, "Game switch", "Command-line switch the game is started with"},
        {cmdBrowseGame, "Browse for the game", "Choose the game's program in a file dialog"},
        {txtTrainerPath, "Trainer path", "Full path of the trainer's program; Browse fills it in"},
        {txtTrainerSwitch, "Trainer switch", "Command-line switch the trainer is started with"},
        {cmdBrowseTrainer, "Browse for the trainer", "Choose the trainer's program in a file dialog"},
        {cmdLaunch, "Launch", "Start the game and the trainer of the saved VarnFile"},
    };
    for (const Spoken &s : spoken) {
        s.control->setAccessibleName(QString::fromUtf8(s.name));
        s.control->setAccessibleDescription(QString::fromUtf8(s.description));
    }
    // The path boxes have no label of their own: say what goes in them.
    txtGamePath->setPlaceholderText(QStringLiteral("Path of the game's program"));
    txtTrainerPath->setPlaceholderText(QStringLiteral("Path of the trainer's program"));
}

void frmMain::Form_Load()
{
    SFile::setFileName(QString::fromLatin1(SFile::Untitled));
    SFile::setFileFlag(SFile::False, *this);
    // Decided once: the item keeps this visibility for the whole run.
    mnuHelpCheckForUpdate->setVisible(VHoltMod::updaterPresent());
}

void frmMain::setTitle(const QString &title)
{
    setWindowTitle(title);
}

QColor frmMain::windowBackground() const
{
    return QApplication::palette(txtGamePath).color(QPalette::Active, QPalette::Base);
}

QColor frmMain::buttonFace() const
{
    return QApplication::palette(cmdLaunch).color(QPalette::Active, QPalette::Button);
}

void frmMain::setBoxColour(QLineEdit *box, const QColor &colour)
{
    QPalette palette = box->palette();
    palette.setColor(QPalette::Base, colour);
    box->setPalette(palette);
}

// ---- Field events ---------------------------------------------------------

void frmMain::txtGamePath_Change()
{
    // The typed path is the document's path: Save writes and Launch starts
    // what the box shows.
    SFile::setGamePath(txtGamePath->text());
    SFile::setFileFlag(SFile::True, *this);
}

void frmMain::txtGameSwitch_Change()
{
    SFile::setGameSwitch(txtGameSwitch->text());
    SFile::setFileFlag(SFile::True, *this);
}

void frmMain::txtTrainerPath_Change()
{
    SFile::setTrainerPath(txtTrainerPath->text());
    SFile::setFileFlag(SFile::True, *this);
}

void frmMain::txtTrainerSwitch_Change()
{
    SFile::setTrainerSwitch(txtTrainerSwitch->text());
    SFile::setFileFlag(SFile::True, *this);
}

bool frmMain::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
        const bool in = event->type() == QEvent::FocusIn;
        if (userMovedFocus(static_cast<QFocusEvent *>(event)->reason())) {
            // Run once the focus has settled: the check may open a message
            // box, which must not start inside Qt's own focus change.
            if (watched == txtGamePath)
                QTimer::singleShot(0, this, in ? &frmMain::txtGamePath_GotFocus
                                               : &frmMain::txtGamePath_LostFocus);
            else if (watched == txtTrainerPath)
                QTimer::singleShot(0, this, in ? &frmMain::txtTrainerPath_GotFocus
                                               : &frmMain::txtTrainerPath_LostFocus);
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void frmMain::txtGamePath_GotFocus()
{
    checkPathBox(txtGamePath);
}

void frmMain::txtGamePath_LostFocus()
{
    checkPathBox(txtGamePath);
}

void frmMain::txtTrainerPath_GotFocus()
{
    checkPathBox(txtTrainerPath);
}

void frmMain::txtTrainerPath_LostFocus()
{
    checkPathBox(txtTrainerPath);
}

// ---- Project commands -----------------------------------------------------

void frmMain::checkPathBox(QLineEdit *box)
{
    const QString text = box->text();
    if (text.isEmpty())
        return;
    if (SpecialFolder::fileExists(text)) {
        setBoxColour(box, windowBackground());
        return;
    }
    setBoxColour(box, missingFileColour());
    msgBox(QStringLiteral("The file \"") + text + QStringLiteral("\" does not exist!"),
           Dialogs::OkExclamation);
}

void frmMain::setUpBrowse(const QString &title, const QString &initDir)
{
    // The file name stays as the last dialog left it.
    m_cdgVarnFile.title = title;
    m_cdgVarnFile.filter = ExecutableFilter;
    m_cdgVarnFile.defaultExt = QStringLiteral("exe");
    m_cdgVarnFile.fileMustExist = true;
    m_cdgVarnFile.initDir = initDir;
}

void frmMain::cmdBrowseGame_Click()
{
    // Wine sets ProgramFiles only inside its own processes; a native
    // session rarely has it, and the home folder is the nearest equivalent.
    QString start = qEnvironmentVariable("ProgramFiles");
    if (start.isEmpty())
        start = QDir::homePath();
    setUpBrowse(QStringLiteral("Locate Game"), start);
    if (!dialogs().showOpen(m_cdgVarnFile))
        return;
    const QString chosen = m_cdgVarnFile.fileName;
    txtGamePath->setText(chosen);
    SFile::setGamePath(chosen);
    checkPathBox(txtGamePath);
    SFile::setFileFlag(SFile::True, *this);
}

void frmMain::cmdBrowseTrainer_Click()
{
    setUpBrowse(QStringLiteral("Locate Trainer"),
                SpecialFolder::getSpecialFolder(SpecialFolder::CSIDL_PERSONAL));
    if (!dialogs().showOpen(m_cdgVarnFile))
        return;
    const QString chosen = m_cdgVarnFile.fileName;
    txtTrainerPath->setText(chosen);
    SFile::setTrainerPath(chosen);
    checkPathBox(txtTrainerPath);
    SFile::setFileFlag(SFile::True, *this);
}

void frmMain::mnuProjectBrowseGame_Click()
{
    cmdBrowseGame_Click();
}

void frmMain::mnuProjectBrowseTrainer_Click()
{
    cmdBrowseTrainer_Click();
}

void frmMain::mnuProjrectSwitchGame_Click()
{
    const QString text = dialogs().inputBox(QStringLiteral("Please enter a game switch"),
                                            QStringLiteral("Input Game Switch"));
    if (text.isEmpty())
        return;
    txtGameSwitch->setText(text);
    SFile::setGameSwitch(text);
    SFile::setFileFlag(SFile::True, *this);
}

void frmMain::mnuProjectSwitchTrainer_Click()
{
    const QString text = dialogs().inputBox(QStringLiteral("Please enter a trainer switch"),
                                            QStringLiteral("Input Trainer Switch"));
    if (text.isEmpty())
        return;
    txtTrainerSwitch->setText(text);
    SFile::setTrainerSwitch(text);
    SFile::setFileFlag(SFile::True, *this);
}

void frmMain::chkLaunchGameFirst_Click()
{
    SFile::setLaunchGameFirst(chkLaunchGameFirst->isChecked());
    SFile::setFileFlag(SFile::True, *this);
}

void frmMain::chkTrainerLaunchesGame_Click()
{
    const bool checked = chkTrainerLaunchesGame->isChecked();
    SFile::setTrainerLaunchesGame(checked);
    txtGamePath->setEnabled(!checked);
    txtGameSwitch->setEnabled(!checked);
    cmdBrowseGame->setEnabled(!checked);
    mnuProjectBrowseGame->setEnabled(!checked);
    mnuProjrectSwitchGame->setEnabled(!checked);
    picXPShim2->setEnabled(!checked);
    fraGameData->setEnabled(!checked);
    lblGameSwitch->setEnabled(!checked);
    const QColor colour = checked ? buttonFace() : windowBackground();
    setBoxColour(txtGamePath, colour);
    setBoxColour(txtGameSwitch, colour);
    SFile::setFileFlag(SFile::True, *this);
}

void frmMain::cmdLaunch_Click()
{
    launchProject();
}

void frmMain::mnuProjectLaunch_Click()
{
    launchProject();
}

void frmMain::launchProject()
{
    switch (SFile::launchFile()) {
    case SFile::LaunchNotSaved:
        msgBox(QStringLiteral("Please save your work before launching the VarnFile!"),
               Dialogs::OkExclamation);
        break;
    case SFile::LaunchNoTrainer:
        msgBox(QStringLiteral("The trainer path you have doesn't exist!"), Dialogs::OkExclamation);
        break;
    case SFile::LaunchNoGame:
        msgBox(QStringLiteral("The game path you have doesn't exist!"), Dialogs::OkExclamation);
        break;
    case SFile::LaunchGameFailed:
    case SFile::LaunchTrainerFailed:
        msgBox(QStringLiteral("Could not start ") + SFile::lastLaunchProgram()
                   + QStringLiteral(":\n") + SFile::lastLaunchError(),
               Dialogs::OkExclamation);
        break;
    default:
        // Started, or a launch already under way: nothing to tell.
        break;
    }
}

// ---- File commands --------------------------------------------------------

QString frmMain::varnFileFolder()
{
    const QString library = VHoltMod::getLibraryFolder(false, false);
    if (library == QLatin1String(VHoltMod::NoFolderCreated))
        return SpecialFolder::getSpecialFolder(SpecialFolder::CSIDL_PERSONAL);
    return library;
}

void frmMain::refreshFromDocument()
{
    // Each control raises its own event here, as if the user had set it;
    // the caller marks the document clean afterwards.
    chkLaunchGameFirst->setChecked(SFile::getLaunchGameFirst());
    chkTrainerLaunchesGame->setChecked(SFile::getTrainerLaunchesGame());
    txtGamePath->setText(SFile::getGamePath());
    txtGameSwitch->setText(SFile::getGameSwitch());
    txtTrainerPath->setText(SFile::getTrainerPath());
    txtTrainerSwitch->setText(SFile::getTrainerSwitch());
}

bool frmMain::offerToSave(const QString &question)
{
    switch (msgBox(question, Dialogs::YesNoCancelQuestion)) {
    case Dialogs::Yes:
        // Work the user asked to keep is never thrown away unsaved.
        return mnuFileSave_Click();
    case Dialogs::No:
        return true;
    default:
        return false;
    }
}

void frmMain::mnuFileNew_Click()
{
    newFile();
}

void frmMain::newFile()
{
    if (SFile::getFileFlag()) {
        if (!offerToSave(QStringLiteral("Would you like to save your work before creating a new VarnFile?")))
            return;
    } else {
        if (msgBox(QStringLiteral("Close ") + SFile::getFileName(true)
                       + QStringLiteral(" and create a new VarnFile?"),
                   Dialogs::YesNoQuestion)
            != Dialogs::Yes)
            return;
    }
    SFile::resetFile();
    refreshFromDocument();
    SFile::setFileFlag(SFile::False, *this);
}

void frmMain::mnuFileOpen_Click()
{
    if (SFile::getFileFlag()
        && !offerToSave(QStringLiteral("Would you like to save your work before opening another VarnFile?")))
        return;

    m_cdgVarnFile.title = QStringLiteral("Open VarnFile");
    m_cdgVarnFile.defaultExt = QStringLiteral("vhf");
    m_cdgVarnFile.filter = QStringLiteral("Varnholt File (*.vhf)|*.vhf");
    m_cdgVarnFile.initDir = varnFileFolder();
    m_cdgVarnFile.fileMustExist = true;
    if (!dialogs().showOpen(m_cdgVarnFile))
        return;
    const QString chosen = m_cdgVarnFile.fileName;

    QString reason;
    const qint16 result = SFile::openFile(chosen, &reason);
    if (result != SFile::OpenOk) {
        tellOpenRefused(result, chosen, reason);
        return;
    }
    refreshFromDocument();
    SFile::setFileName(chosen);
    SFile::setFileFlag(SFile::False, *this);
}

void frmMain::tellOpenRefused(qint16 result, const QString &fileName, const QString &reason)
{
    const QString quoted = QLatin1Char('"') + fileName + QLatin1Char('"');
    QString text;
    switch (result) {
    case SFile::OpenNoSuchFile:
        text = QStringLiteral("The VarnFile ") + quoted + QStringLiteral(" does not exist!");
        break;
    case SFile::OpenNewerVersion:
        text = QStringLiteral("The VarnFile ") + quoted
            + QStringLiteral(" was made by a newer version of ") + productName()
            + QStringLiteral(" and cannot be opened.");
        break;
    case SFile::OpenOlderVersion:
        text = QStringLiteral("The file ") + quoted
            + QStringLiteral(" is an older VarnFile or no VarnFile at all and cannot be opened.");
        break;
    case SFile::OpenUnreadableVersion:
        text = QStringLiteral("The version of the VarnFile ") + quoted
            + QStringLiteral(" cannot be read, so it cannot be opened.");
        break;
    case SFile::OpenUnreadableFile:
        text = QStringLiteral("The VarnFile ") + quoted + QStringLiteral(" cannot be read (") + reason
            + QStringLiteral("), so it cannot be opened.");
        break;
    default:
        return;
    }
    msgBox(text, Dialogs::OkExclamation);
}

bool frmMain::mnuFileSave_Click()
{
    if (SFile::getFileName(false) == QLatin1String(SFile::Untitled))
        return mnuFileSaveAs_Click();
    const int error = SFile::saveFile(*this, SFile::getFileName(false));
    if (error != 0) {
        showSaveError(error);
        return false;
    }
    return true;
}

bool frmMain::mnuFileSaveAs_Click()
{
    const QString chosen = showSaveDialog();
    // A dialog that failed gave no usable name: nothing to save to.
    if (chosen == QLatin1String(SaveCancelled) || chosen.isEmpty())
        return false;
    SFile::setFileName(chosen);
    return mnuFileSave_Click();
}

void frmMain::showSaveError(int error)
{
    msgBox(QStringLiteral("Error ") + QString::number(error), Dialogs::OkOnly);
}

QString frmMain::showSaveDialog()
{
    m_cdgVarnFile.title = QStringLiteral("Save VarnFile");
    m_cdgVarnFile.filter = QStringLiteral("VarnFile (*.vhf)|*.vhf");
    m_cdgVarnFile.initDir = varnFileFolder();
    m_cdgVarnFile.defaultExt = QStringLiteral("vhf");
    if (!dialogs().showSave(m_cdgVarnFile))
        return QString::fromLatin1(SaveCancelled);
    return m_cdgVarnFile.fileName;
}

void frmMain::mnuFileExit_Click()
{
    close();
}

void frmMain::closeEvent(QCloseEvent *event)
{
    if (Form_QueryUnload())
        event->ignore();
    else
        event->accept();
}

bool frmMain::Form_QueryUnload()
{
    if (!SFile::getFileFlag()) {
        return msgBox(QStringLiteral("Are you sure you want to exit ") + productName()
                          + QStringLiteral("?"),
                      Dialogs::YesNoQuestion)
            != Dialogs::Yes;
    }

    switch (msgBox(QStringLiteral("Would you like to save your work before exiting?"),
                   Dialogs::YesNoCancelQuestion)) {
    case Dialogs::Yes: {
        if (SFile::getFileName(false).compare(QLatin1String(SFile::Untitled), Qt::CaseInsensitive)
            == 0) {
            const QString chosen = showSaveDialog();
            if (chosen == QLatin1String(SaveCancelled) || chosen.isEmpty())
                return true;
            SFile::setFileName(chosen);
        }
        const int error = SFile::saveFile(*this, SFile::getFileName(false));
        if (error != 0) {
            // The user asked to keep this work: stay open rather than lose it.
            showSaveError(error);
            return true;
        }
        return false;
    }
    case Dialogs::No:
        return false;
    default:
        return true;
    }
}

bool frmMain::sessionEnding(bool interactionAllowed)
{
    if (!interactionAllowed)
        return true;
    return !Form_QueryUnload();
}

#ifndef QT_NO_SESSIONMANAGER
void frmMain::commitDataRequest(QSessionManager &manager)
{
    const bool mayEnd = sessionEnding(manager.allowsInteraction());
    manager.release();
    if (!mayEnd)
        manager.cancel();
}
#else
void frmMain::commitDataRequest(QSessionManager &) {}
#endif

// ---- Help -----------------------------------------------------------------

void frmMain::mnuHelpAbout_Click()
{
    VHoltMod::showAbout();
}

void frmMain::mnuHelpCheckForUpdate_Click()
{
    VHoltMod::checkForUpdate();
}
