#include "ui/frmMain.h"

#include "Product.h"
#include "app/VHoltMod.h"
#include "document/SFile.h"
#include "platform/SpecialFolder.h"
#include "runners/GameFolders.h"
#include "ui/FormFinish.h"
#include "ui/ProjectLaunch.h"
#include "ui/ProgramIconPixels.h"
#include "ui_frmMain.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFocusEvent>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#ifndef QT_NO_SESSIONMANAGER
#include <QSessionManager>
#endif

namespace {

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

// Wine sets ProgramFiles only inside its own processes; a native session
// rarely has it, and the home folder is the nearest equivalent.
QString gameBrowseFolder()
{
    const QString programFiles = qEnvironmentVariable("ProgramFiles");
    return programFiles.isEmpty() ? QDir::homePath() : programFiles;
}

QString trainerBrowseFolder()
{
    return SpecialFolder::getSpecialFolder(SpecialFolder::CSIDL_PERSONAL);
}

} // namespace

frmMain::frmMain(QWidget *parent)
    : QMainWindow(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                              | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      ui(std::make_unique<Ui::frmMain>())
{
    ui->setupUi(this);
    //: The caption for the moment before the document names the window; %1 is the product.
    setWindowTitle(tr("[UNTITLED] - %1").arg(Product::displayName()));
    // The program sets its icon on the application before the first
    // message box, and the window shows that one: decoding the images
    // again would cost every start.
    if (QApplication::windowIcon().isNull())
        setWindowIcon(programIcon());

    FormFinish::finish(*ui, style());
    connectControls();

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

frmMain::~frmMain() = default;

QIcon frmMain::programIcon()
{
    // Built from pixel words the build wrote from the icon's PNG files:
    // reading the files here would cost every start two trips through Qt's
    // image readers and icon engines before the window shows.
    QIcon icon;
    for (const IconPixels::Image &image : IconPixels::images)
        icon.addPixmap(QPixmap::fromImage(
            QImage(reinterpret_cast<const uchar *>(image.pixels), image.width, image.height,
                   QImage::Format_ARGB32)));
    return icon;
}

void frmMain::connectControls()
{
    connect(ui->txtGamePath, &QLineEdit::textChanged, this, &frmMain::txtGamePath_Change);
    connect(ui->txtGameSwitch, &QLineEdit::textChanged, this, &frmMain::txtGameSwitch_Change);
    connect(ui->txtTrainerPath, &QLineEdit::textChanged, this, &frmMain::txtTrainerPath_Change);
    connect(ui->txtTrainerSwitch, &QLineEdit::textChanged, this, &frmMain::txtTrainerSwitch_Change);
    connect(ui->chkTrainerLaunchesGame, &QCheckBox::toggled, this,
            &frmMain::chkTrainerLaunchesGame_Click);
    connect(ui->chkLaunchGameFirst, &QCheckBox::toggled, this, &frmMain::chkLaunchGameFirst_Click);
    connect(ui->cmdBrowseGame, &QPushButton::clicked, this, &frmMain::cmdBrowseGame_Click);
    connect(ui->cmdBrowseTrainer, &QPushButton::clicked, this, &frmMain::cmdBrowseTrainer_Click);
    connect(ui->cmdLaunch, &QPushButton::clicked, this, &frmMain::cmdLaunch_Click);
    for (Side side : Sides)
        parts(side).path->installEventFilter(this);

    connect(ui->mnuFileNew, &QAction::triggered, this, &frmMain::mnuFileNew_Click);
    connect(ui->mnuFileOpen, &QAction::triggered, this, &frmMain::mnuFileOpen_Click);
    connect(ui->mnuFileSave, &QAction::triggered, this, &frmMain::mnuFileSave_Click);
    connect(ui->mnuFileSaveAs, &QAction::triggered, this, &frmMain::mnuFileSaveAs_Click);
    connect(ui->mnuFileExit, &QAction::triggered, this, &frmMain::mnuFileExit_Click);
    connect(ui->mnuProjectBrowseGame, &QAction::triggered, this,
            &frmMain::mnuProjectBrowseGame_Click);
    connect(ui->mnuProjectBrowseTrainer, &QAction::triggered, this,
            &frmMain::mnuProjectBrowseTrainer_Click);
    connect(ui->mnuProjrectSwitchGame, &QAction::triggered, this,
            &frmMain::mnuProjrectSwitchGame_Click);
    connect(ui->mnuProjectSwitchTrainer, &QAction::triggered, this,
            &frmMain::mnuProjectSwitchTrainer_Click);
    connect(ui->mnuProjectLaunch, &QAction::triggered, this, &frmMain::mnuProjectLaunch_Click);
    connect(ui->mnuProjectLaunchSettings, &QAction::triggered, this,
            &frmMain::mnuProjectLaunchSettings_Click);
    connect(ui->mnuHelpAbout, &QAction::triggered, this, &frmMain::mnuHelpAbout_Click);
    connect(ui->mnuHelpCheckForUpdate, &QAction::triggered, this,
            &frmMain::mnuHelpCheckForUpdate_Click);
}

frmMain::SideParts frmMain::parts(Side side) const
{
    if (side == Side::Game)
        return {ui->txtGamePath, ui->txtGameSwitch, tr("Locate Game"), &gameBrowseFolder,
                tr("Please enter a game switch"), tr("Input Game Switch"), &SFile::setGamePath,
                &SFile::setGameSwitch, &frmMain::txtGamePath_GotFocus,
                &frmMain::txtGamePath_LostFocus};
    return {ui->txtTrainerPath, ui->txtTrainerSwitch, tr("Locate Trainer"), &trainerBrowseFolder,
            tr("Please enter a trainer switch"), tr("Input Trainer Switch"), &SFile::setTrainerPath,
            &SFile::setTrainerSwitch, &frmMain::txtTrainerPath_GotFocus,
            &frmMain::txtTrainerPath_LostFocus};
}

void frmMain::Form_Load()
{
    SFile::setFileName(QString::fromLatin1(SFile::Untitled));
    SFile::setFileFlag(SFile::False, *this);
    // Decided once: the item keeps this visibility for the whole run.
    ui->mnuHelpCheckForUpdate->setVisible(VHoltMod::updaterPresent());
}

void frmMain::setTitle(const QString &title)
{
    // Qt takes "[*]" in a title as the place of its modified mark and drops
    // it, but shows a doubled one as written: a VarnFile may be named so.
    QString escaped = title;
    escaped.replace(QLatin1String("[*]"), QLatin1String("[*][*]"));
    setWindowTitle(escaped);
}

QColor frmMain::windowBackground() const
{
    return QApplication::palette(ui->txtGamePath).color(QPalette::Active, QPalette::Base);
}

QColor frmMain::buttonFace() const
{
    return QApplication::palette(ui->cmdLaunch).color(QPalette::Active, QPalette::Button);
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
    pathChanged(Side::Game);
}

void frmMain::txtGameSwitch_Change()
{
    switchChanged(Side::Game);
}

void frmMain::txtTrainerPath_Change()
{
    pathChanged(Side::Trainer);
}

void frmMain::txtTrainerSwitch_Change()
{
    switchChanged(Side::Trainer);
}

void frmMain::pathChanged(Side side)
{
    // The typed path is the document's path: Save writes and Launch starts
    // what the box shows.
    const SideParts p = parts(side);
    p.setPath(p.path->text());
    SFile::setFileFlag(SFile::True, *this);
}

void frmMain::switchChanged(Side side)
{
    const SideParts p = parts(side);
    p.setSwitch(p.switchBox->text());
    SFile::setFileFlag(SFile::True, *this);
}

bool frmMain::eventFilter(QObject *watched, QEvent *event)
{
    if ((event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
        && userMovedFocus(static_cast<QFocusEvent *>(event)->reason())) {
        for (Side side : Sides) {
            const SideParts p = parts(side);
            // Run once the focus has settled: the check may open a message
            // box, which must not start inside Qt's own focus change.
            if (watched == p.path)
                QTimer::singleShot(0, this,
                                   event->type() == QEvent::FocusIn ? p.gotFocus : p.lostFocus);
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void frmMain::txtGamePath_GotFocus()
{
    checkPathBox(ui->txtGamePath);
}

void frmMain::txtGamePath_LostFocus()
{
    checkPathBox(ui->txtGamePath);
}

void frmMain::txtTrainerPath_GotFocus()
{
    checkPathBox(ui->txtTrainerPath);
}

void frmMain::txtTrainerPath_LostFocus()
{
    checkPathBox(ui->txtTrainerPath);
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
    //: %1 is the path in the box.
    msgBox(tr("The file \"%1\" does not exist!").arg(text), Dialogs::OkExclamation);
}

void frmMain::setUpBrowse(const QString &title, const QString &initDir)
{
    m_cdgVarnFile.fileName = m_lastProgram;
    m_cdgVarnFile.title = title;
    //: File types as "description|pattern" pairs: translate the descriptions only.
    m_cdgVarnFile.filter = tr("Executable Files (*.exe)|*.exe|All Files (*.*)|*.*");
    m_cdgVarnFile.defaultExt = QStringLiteral("exe");
    m_cdgVarnFile.fileMustExist = true;
    m_cdgVarnFile.initDir = initDir;
    m_cdgVarnFile.places = GameFolders::existing(QDir::homePath());
}

void frmMain::cmdBrowseGame_Click()
{
    browseFor(Side::Game);
}

void frmMain::cmdBrowseTrainer_Click()
{
    browseFor(Side::Trainer);
}

void frmMain::browseFor(Side side)
{
    const SideParts p = parts(side);
    setUpBrowse(p.browseTitle, p.browseFolder());
    const bool accepted = dialogs().showOpen(m_cdgVarnFile);
    // The game folders belong to the programs' dialogs, not the VarnFiles'.
    m_cdgVarnFile.places.clear();
    if (!accepted)
        return;
    const QString chosen = m_cdgVarnFile.fileName;
    m_lastProgram = chosen;
    p.path->setText(chosen);
    p.setPath(chosen);
    checkPathBox(p.path);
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
    askForSwitch(Side::Game);
}

void frmMain::mnuProjectSwitchTrainer_Click()
{
    askForSwitch(Side::Trainer);
}

void frmMain::askForSwitch(Side side)
{
    const SideParts p = parts(side);
    const QString text = dialogs().inputBox(p.switchPrompt, p.switchTitle);
    if (text.isEmpty())
        return;
    p.switchBox->setText(text);
    p.setSwitch(text);
    SFile::setFileFlag(SFile::True, *this);
}

void frmMain::chkLaunchGameFirst_Click()
{
    SFile::setLaunchGameFirst(ui->chkLaunchGameFirst->isChecked());
    SFile::setFileFlag(SFile::True, *this);
}

void frmMain::chkTrainerLaunchesGame_Click()
{
    const bool checked = ui->chkTrainerLaunchesGame->isChecked();
    SFile::setTrainerLaunchesGame(checked);
    ui->txtGamePath->setEnabled(!checked);
    ui->txtGameSwitch->setEnabled(!checked);
    ui->cmdBrowseGame->setEnabled(!checked);
    ui->mnuProjectBrowseGame->setEnabled(!checked);
    ui->mnuProjrectSwitchGame->setEnabled(!checked);
    ui->picXPShim2->setEnabled(!checked);
    ui->fraGameData->setEnabled(!checked);
    ui->lblGameSwitch->setEnabled(!checked);
    const QColor colour = checked ? buttonFace() : windowBackground();
    setBoxColour(ui->txtGamePath, colour);
    setBoxColour(ui->txtGameSwitch, colour);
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
    ProjectLaunch::launch();
}

void frmMain::mnuProjectLaunchSettings_Click()
{
    Dialogs::LaunchSettings launch = ProjectLaunch::settingsRequest();
    if (!dialogs().launchSettings(launch) || launch.settings == SFile::getLaunchSettings())
        return;
    SFile::setLaunchSettings(launch.settings);
    SFile::setFileFlag(SFile::True, *this);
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
    ui->chkLaunchGameFirst->setChecked(SFile::getLaunchGameFirst());
    ui->chkTrainerLaunchesGame->setChecked(SFile::getTrainerLaunchesGame());
    ui->txtGamePath->setText(SFile::getGamePath());
    ui->txtGameSwitch->setText(SFile::getGameSwitch());
    ui->txtTrainerPath->setText(SFile::getTrainerPath());
    ui->txtTrainerSwitch->setText(SFile::getTrainerSwitch());
    // A path box checked red before now holds a path nobody has checked,
    // and the option's handler only ran if the option changed: every box
    // starts again from the colour the option gives it.
    const QColor game = SFile::getTrainerLaunchesGame() ? buttonFace() : windowBackground();
    setBoxColour(ui->txtGamePath, game);
    setBoxColour(ui->txtGameSwitch, game);
    setBoxColour(ui->txtTrainerPath, windowBackground());
    setBoxColour(ui->txtTrainerSwitch, windowBackground());
}

// The one save-first question of New, Open and closing, each asking it in
// its own words.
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
        if (!offerToSave(tr("Would you like to save your work before creating a new VarnFile?")))
            return;
    } else {
        //: %1 is the open VarnFile's name.
        if (msgBox(tr("Close %1 and create a new VarnFile?").arg(SFile::getFileName(true)),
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
        && !offerToSave(tr("Would you like to save your work before opening another VarnFile?")))
        return;

    m_cdgVarnFile.title = tr("Open VarnFile");
    m_cdgVarnFile.defaultExt = QStringLiteral("vhf");
    //: File types as "description|pattern" pairs: translate the descriptions only.
    m_cdgVarnFile.filter = tr("Varnholt File (*.vhf)|*.vhf");
    m_cdgVarnFile.initDir = varnFileFolder();
    m_cdgVarnFile.fileMustExist = true;
    m_cdgVarnFile.fileName = m_lastVarnFile;
    if (!dialogs().showOpen(m_cdgVarnFile))
        return;
    const QString chosen = m_cdgVarnFile.fileName;
    m_lastVarnFile = chosen;

    const SFile::Opened opened = SFile::openFile(chosen);
    if (opened.result != SFile::OpenResult::Ok) {
        tellOpenRefused(opened, chosen);
        return;
    }
    refreshFromDocument();
    SFile::setFileName(chosen);
    SFile::setFileFlag(SFile::False, *this);
}

void frmMain::tellOpenRefused(const SFile::Opened &opened, const QString &fileName)
{
    if (const QString text = SFile::openMessage(opened, fileName); !text.isEmpty())
        msgBox(text, Dialogs::OkExclamation);
}

bool frmMain::mnuFileSave_Click()
{
    if (SFile::isUntitled())
        return mnuFileSaveAs_Click();
    const Result<void> saved = SFile::saveFile(*this, SFile::getFileName(false));
    if (!saved.ok()) {
        showSaveError(saved.failure());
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
    // The document takes the new name only once it has been written there:
    // a failed save leaves it where it belonged, so that the next save or
    // closing asks again instead of silently aiming at the failed path.
    const QString previous = SFile::getFileName(false);
    SFile::setFileName(chosen);
    if (mnuFileSave_Click())
        return true;
    SFile::setFileName(previous);
    return false;
}

void frmMain::showSaveError(const Failure &failure)
{
    msgBox(SFile::saveMessage(failure), Dialogs::OkOnly);
}

QString frmMain::showSaveDialog()
{
    m_cdgVarnFile.title = tr("Save VarnFile");
    //: File types as "description|pattern" pairs: translate the descriptions only.
    m_cdgVarnFile.filter = tr("VarnFile (*.vhf)|*.vhf");
    m_cdgVarnFile.initDir = varnFileFolder();
    m_cdgVarnFile.defaultExt = QStringLiteral("vhf");
    // The VarnFile's own name, never one the other dialogs chose: after a
    // browse that would be the trainer's, and Save would write into it.
    m_cdgVarnFile.fileName = SFile::isUntitled() ? QString() : SFile::getFileName(false);
    if (!dialogs().showSave(m_cdgVarnFile))
        return QString::fromLatin1(SaveCancelled);
    m_lastVarnFile = m_cdgVarnFile.fileName;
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
        return msgBox(tr("Are you sure you want to exit %1?").arg(Product::displayName()),
                      Dialogs::YesNoQuestion)
            != Dialogs::Yes;
    }
    return !offerToSave(tr("Would you like to save your work before exiting?"));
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
