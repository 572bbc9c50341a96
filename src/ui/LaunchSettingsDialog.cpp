/*
 * Edits how a game and its trainer are launched: the method, program, prefix and Steam app id for
 * each, plus when the trainer starts. Each Side holds one group's widgets. buildSide wires them,
 * load fills them with the method signal blocked, and choiceOf and settings read them back.
 * refreshPreview hands the settings to the preview callback only when the pair of choices has
 * changed, shows the resulting texts, shell lines and refusal, and then has refreshMeeting warn
 * when a Wine or Proton trainer would not share the game's prefix or build. An event filter on the
 * content grows the dialog as rows appear.
 */
#include "ui/LaunchSettingsDialog.h"

#include "document/SFile.h"
#include "ui/ScreenFit.h"
#include "ui_LaunchSettingsDialog.h"

#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QStyle>

#include <algorithm>

namespace {

// The folder a browse starts in: the nearest existing one to what the
// field names, else the home folder.
QString startFolder(const QString &text)
{
    if (text.isEmpty())
        return QDir::homePath();
    const QFileInfo info(text);
    // A folder is kept as it is, and a file gives its parent, so "/games/x/run.exe" starts the
    // walk at "/games/x".
    QString folder = info.isDir() ? info.absoluteFilePath() : info.absolutePath();
    // Walks up one level at a time until a folder exists: if "/games/x" is missing, "/games" is
    // tried next.
    while (!QFileInfo(folder).isDir()) {
        const QString up = QFileInfo(folder).absolutePath();
        // Only the root is its own parent, so a path with no existing ancestor ends here.
        if (up == folder)
            return QDir::homePath();
        folder = up;
    }
    return folder;
}

// Where a Windows program of a plan runs, as far as a trainer meeting its
// game goes: its prefix and the Wine or Proton build that runs it.
struct Place {
    QString prefix;
    QString build;
};

QString folderKey(const QString &folder)
{
    // canonicalFilePath resolves links and dots but is empty for a path that does not exist;
    // cleanPath then still makes "/p/./pfx/" and "/p/pfx" give one key.
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(folder) : canonical;
}

QString variable(const Runner::Start &start, const char *name)
{
    // The first pair with that name wins; an unset name and one set to an empty value both give an
    // empty string.
    for (const auto &[key, value] : start.setVariables())
        if (key == QLatin1String(name))
            return value;
    return QString();
}

// Nothing for a program that runs without Wine.
std::optional<Place> placeOf(const Runner::Start &start)
{
    // Without a helper the program runs by itself, so there is no prefix or build to compare.
    if (start.helper.isEmpty())
        return std::nullopt;
    Place place;
    place.prefix = start.winePrefix;
    // Proton as Steam runs it keeps its prefix in pfx/ of the compat data.
    const QString compatData = variable(start, "STEAM_COMPAT_DATA_PATH");
    if (place.prefix.isEmpty() && !compatData.isEmpty())
        place.prefix = compatData + QLatin1String("/pfx");
    // With no prefix from the start or from Steam's compat data, the prefix Wine would use is
    // taken: WINEPREFIX, else ~/.wine.
    if (place.prefix.isEmpty())
        place.prefix = qEnvironmentVariableIsEmpty("WINEPREFIX") ? QDir::home().filePath(QStringLiteral(".wine"))
                                                                 : qEnvironmentVariable("WINEPREFIX");
    // A Proton build is one build however it is called: its script, umu
    // with it, or the Wine inside it.
    const QString helper = start.helper;
    const QString name = QFileInfo(helper).fileName();
    place.build = helper;
    if (name == QLatin1String("proton"))
        place.build = QFileInfo(helper).absolutePath();
    else if (name == QLatin1String("umu-run"))
        place.build = variable(start, "PROTONPATH");
    // This runs after the name checks, so a Wine inside a build's files/ or dist/ folder counts as
    // that build: "/opt/GE/files/bin/wine" gives "/opt/GE", the same folder that "/opt/GE/proton"
    // gives.
    for (const QLatin1String inside : {QLatin1String("/files/bin/wine"), QLatin1String("/dist/bin/wine")})
        if (helper.endsWith(inside))
            place.build = helper.chopped(inside.size());
    return place;
}

} // namespace

LaunchSettingsDialog::LaunchSettingsDialog(const Dialogs::LaunchSettings &launch, QWidget *parent)
    : QDialog(parent), m_preview(launch.preview), m_createShortcut(launch.createShortcut),
      ui(std::make_unique<Ui::LaunchSettingsDialog>())
{
    ui->setupUi(this);
    // The trainer's Side has no app id field (nullptr), so code that takes either Side checks
    // appId before using it.
    m_game = {ui->frmGame,        ui->lblGameFound,   ui->lblGameCommand, ui->cboGameMethod,
              ui->lblGameProgram, ui->layGameProgram, ui->txtGameProgram, ui->cmdGameProgram,
              ui->layGamePrefix,  ui->txtGamePrefix,  ui->cmdGamePrefix,  ui->txtGameAppId};
    m_trainer = {ui->frmTrainer,        ui->lblTrainerFound,   ui->lblTrainerCommand,
                 ui->cboTrainerMethod,  ui->lblTrainerProgram, ui->layTrainerProgram,
                 ui->txtTrainerProgram, ui->cmdTrainerProgram, ui->layTrainerPrefix,
                 ui->txtTrainerPrefix,  ui->cmdTrainerPrefix,  nullptr};
    // The lambdas that buildSide connects capture a reference to the m_game or m_trainer member,
    // which lasts as long as the dialog.
    buildSide(m_game, true);
    buildSide(m_trainer, false);
    alignLabelColumns();
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    buildRefusal();
    buildTrainerStart();
    buildShortcut();
    // The filter watches for LayoutRequest, which arrives when rows show or hide.
    ui->wgtContent->installEventFilter(this);

    // The fields are filled before the first preview, so the first plan already reflects the saved
    // settings.
    load(launch.settings);
    refreshPreview();
}

LaunchSettingsDialog::~LaunchSettingsDialog() = default;

QSize LaunchSettingsDialog::sizeHint() const
{
    return ScreenFit::fitted(this, QDialog::sizeHint());
}

bool LaunchSettingsDialog::eventFilter(QObject *watched, QEvent *event)
{
    // Rows that show for a method, or a refusal, make the content taller:
    // the dialog grows with it as far as the screen allows, and scrolls
    // beyond.
    if (event->type() == QEvent::LayoutRequest && watched == ui->wgtContent && isVisible()) {
        // The scroll area's hint has to be refreshed before the dialog's sizeHint can take the new
        // content into account.
        ui->scrContent->updateGeometry();
        // expandedTo never shrinks the dialog, so rows that hide again leave it at its larger
        // size.
        resize(size().expandedTo(sizeHint()));
        ScreenFit::keepOnScreen(this);
    }
    return QDialog::eventFilter(watched, event);
}

QString LaunchSettingsDialog::methodName(Runner::Method method)
{
    switch (method) {
    case Runner::Method::Automatic:
        return tr("Automatic");
    case Runner::Method::Direct:
        return tr("Directly");
    case Runner::Method::Wine:
        return tr("Wine");
    case Runner::Method::Proton:
        return tr("Proton");
    case Runner::Method::Steam:
        return tr("Through Steam");
    }
    // Reached only for a value that is not one of the enumerators, such as one cast from an int,
    // and gives an empty name.
    return QString();
}

void LaunchSettingsDialog::buildSide(Side &side, bool throughSteam)
{
    // Exactly what will run, as vholt-launch --dry-run prints it, so that
    // what the dialog promises can be checked and tried by hand.
    side.command->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));

    QList<Runner::Method> methods = {Runner::Method::Automatic, Runner::Method::Direct,
                                     Runner::Method::Wine, Runner::Method::Proton};
    // Steam starts games by their app id; it has no way to start a trainer.
    if (throughSteam)
        methods << Runner::Method::Steam;
    for (Runner::Method method : methods)
        side.method->addItem(methodName(method), int(method));
    if (!throughSteam)
        side.form->setRowVisible(ui->lblTrainerMeeting, false);

    if (side.appId) {
        // Up to ten digits, with empty allowed, so the field can be cleared; refreshAccept then
        // disables OK for a Steam game.
        side.appId->setValidator(new QRegularExpressionValidator(
            QRegularExpression(QStringLiteral("[0-9]{0,10}")), side.appId));
        connect(side.appId, &QLineEdit::editingFinished, this,
                &LaunchSettingsDialog::refreshPreview);
        // The OK button follows every keystroke, while the preview waits for editingFinished.
        connect(side.appId, &QLineEdit::textChanged, this, &LaunchSettingsDialog::refreshAccept);
    }

    connect(side.method, &QComboBox::currentIndexChanged, this, [this, &side] {
        // A trainer in Wine must share the game's prefix to reach it: that
        // is where it starts.
        if (&side == &m_trainer && methodOf(side) == Runner::Method::Wine && side.prefix->text().isEmpty())
            side.prefix->setText(QDir::toNativeSeparators(m_gamePrefix));
        showMethodFields(side);
        refreshPreview();
        refreshAccept();
    });
    // A path is looked up once it is typed, not at each key.
    for (QLineEdit *edit : {side.program, side.prefix})
        connect(edit, &QLineEdit::editingFinished, this, &LaunchSettingsDialog::refreshPreview);
    connect(side.browseProgram, &QPushButton::clicked, this, [this, &side] { browseProgram(side); });
    connect(side.browsePrefix, &QPushButton::clicked, this, [this, &side] { browsePrefix(side); });
}

void LaunchSettingsDialog::alignLabelColumns()
{
    // Both groups' fields start at one edge, whichever captions they show.
    QList<QWidget *> labels;
    for (const Side *side : {&m_game, &m_trainer})
        for (int row = 0; row < side->form->rowCount(); ++row)
            if (QLayoutItem *item = side->form->itemAt(row, QFormLayout::LabelRole))
                if (item->widget())
                    labels << item->widget();
    const QFontMetrics metrics(font());
    int width = 0;
    // The program row's caption changes with the method, so both of its texts are measured and
    // switching methods does not move the fields.
    for (const QString &caption : {programCaption(Runner::Method::Wine),
                                   programCaption(Runner::Method::Proton)})
        width = std::max(width, metrics.horizontalAdvance(caption));
    for (const QWidget *label : labels)
        width = std::max(width, label->sizeHint().width());
    for (QWidget *label : labels)
        label->setMinimumWidth(width);
}

QString LaunchSettingsDialog::programCaption(Runner::Method method)
{
    return method == Runner::Method::Proton ? tr("Proton folder:") : tr("Wine program:");
}

void LaunchSettingsDialog::buildRefusal()
{
    const int side = style()->pixelMetric(QStyle::PM_SmallIconSize);
    ui->lblRefusalIcon->setPixmap(
        style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(side, side));
    // The refusal frame stays hidden until refreshPreview has a refusal to show.
    ui->fraRefusal->hide();
}

void LaunchSettingsDialog::buildTrainerStart()
{
    // The ranges the document keeps when it reads these numbers back.
    const auto seconds = [](QRadioButton *option, QSpinBox *spin, SFile::SecondsRange range) {
        spin->setRange(range.minimum, range.maximum);
        // The spin box is named after its option's caption, with the mnemonic ampersand removed.
        spin->setAccessibleName(option->text().remove(QLatin1Char('&')));
    };
    seconds(ui->optAfterDelay, ui->spnDelay, SFile::DelayRange);
    seconds(ui->optWhenRunning, ui->spnWaitLimit, SFile::WaitLimitRange);
    for (QRadioButton *option : {ui->optAutomatic, ui->optWithGame, ui->optAfterDelay, ui->optWhenRunning})
        connect(option, &QRadioButton::toggled, this, &LaunchSettingsDialog::refreshTrainerStart);
}

void LaunchSettingsDialog::buildShortcut()
{
    // An empty callback means there is no saved file, so both controls stay disabled and the
    // tooltips ask for a save first.
    const bool saved = bool(m_createShortcut);
    ui->cmdCreateShortcut->setEnabled(saved);
    ui->chkShortcutOnDesktop->setEnabled(saved);
    const QString why =
        saved ? tr("Adds an entry that launches the saved VarnFile to the applications menu.")
              : tr("Save the VarnFile first: a shortcut launches the saved file, and this one "
                   "is new or has changes that are not saved.");
    ui->cmdCreateShortcut->setToolTip(why);
    ui->chkShortcutOnDesktop->setToolTip(why);
    // Said where it is seen, not only when the pointer rests on it; a
    // hidden note would still count in the dialog's first size.
    if (saved) {
        // Deleted rather than hidden so that it takes no room; the pointer is cleared so ui does
        // not keep pointing at the deleted label.
        delete ui->lblShortcutNote;
        ui->lblShortcutNote = nullptr;
    }
    connect(ui->cmdCreateShortcut, &QPushButton::clicked, this, &LaunchSettingsDialog::createShortcut);
}

void LaunchSettingsDialog::load(const Runner::Settings &settings)
{
    const auto put = [this](Side &side, const Runner::Choice &choice) {
        // findData gives -1 when no entry carries that method.
        int index = side.method->findData(int(choice.method));
        // A method the side does not offer (Steam for the trainer, from a
        // hand-edited file) starts as Automatic, as the launch takes it.
        if (index < 0)
            index = 0;
        {
            // Nothing is looked up before every field holds its value.
            const QSignalBlocker quiet(side.method);
            side.method->setCurrentIndex(index);
        }
        side.program->setText(choice.program);
        side.prefix->setText(choice.prefix);
        if (side.appId)
            side.appId->setText(choice.appId);
        // Called directly because the blocked signal did not run it.
        showMethodFields(side);
    };
    put(m_game, settings.game);
    put(m_trainer, settings.trainer);

    ui->spnDelay->setValue(settings.delaySeconds);
    ui->spnWaitLimit->setValue(settings.waitLimitSeconds);
    switch (settings.trainerStart) {
    case Runner::TrainerStart::Automatic:
        ui->optAutomatic->setChecked(true);
        break;
    case Runner::TrainerStart::WithGame:
        ui->optWithGame->setChecked(true);
        break;
    case Runner::TrainerStart::AfterDelay:
        ui->optAfterDelay->setChecked(true);
        break;
    case Runner::TrainerStart::WhenRunning:
        ui->optWhenRunning->setChecked(true);
        break;
    }
    ui->chkCloseTrainer->setChecked(settings.closeTrainerWithGame);
    // Called directly because setChecked emits toggled only on a change, so an option that was
    // already checked would leave the spin boxes' enabled state unchanged.
    refreshTrainerStart();
    refreshAccept();
}

Runner::Method LaunchSettingsDialog::methodOf(const Side &side)
{
    return Runner::Method(side.method->currentData().toInt());
}

Runner::Choice LaunchSettingsDialog::choiceOf(const Side &side)
{
    Runner::Choice choice;
    choice.method = methodOf(side);
    // Only the fields the method uses are copied, so text left in hidden fields does not make two
    // choices differ in refreshPreview's comparison or in m_joined.
    switch (choice.method) {
    case Runner::Method::Wine:
    case Runner::Method::Proton:
        choice.program = side.program->text();
        choice.prefix = side.prefix->text();
        break;
    case Runner::Method::Steam:
        choice.appId = side.appId ? side.appId->text() : QString();
        break;
    case Runner::Method::Automatic:
    case Runner::Method::Direct:
        break;
    }
    return choice;
}

Runner::Settings LaunchSettingsDialog::settings() const
{
    Runner::Settings settings;
    settings.game = choiceOf(m_game);
    settings.trainer = choiceOf(m_trainer);
    // Automatic is the fallback when none of the other three options is checked.
    if (ui->optAfterDelay->isChecked())
        settings.trainerStart = Runner::TrainerStart::AfterDelay;
    else if (ui->optWhenRunning->isChecked())
        settings.trainerStart = Runner::TrainerStart::WhenRunning;
    else if (ui->optWithGame->isChecked())
        settings.trainerStart = Runner::TrainerStart::WithGame;
    else
        settings.trainerStart = Runner::TrainerStart::Automatic;
    settings.delaySeconds = ui->spnDelay->value();
    settings.waitLimitSeconds = ui->spnWaitLimit->value();
    settings.closeTrainerWithGame = ui->chkCloseTrainer->isChecked();
    return settings;
}

void LaunchSettingsDialog::showMethodFields(Side &side)
{
    const Runner::Method method = methodOf(side);
    const bool inPrefix = method == Runner::Method::Wine || method == Runner::Method::Proton;
    side.form->setRowVisible(side.programRow, inPrefix);
    side.form->setRowVisible(side.prefixRow, inPrefix);
    if (side.appId)
        side.form->setRowVisible(side.appId, method == Runner::Method::Steam);
    // For Automatic, Direct and Steam the rows are hidden, and they keep the Wine texts.
    if (method == Runner::Method::Proton) {
        side.programLabel->setText(programCaption(method));
        side.program->setPlaceholderText(tr("the folder of a Proton build"));
        side.browseProgram->setAccessibleName(tr("Browse for the Proton folder"));
    } else {
        side.programLabel->setText(programCaption(method));
        side.program->setPlaceholderText(tr("wine, as found on the PATH"));
        side.browseProgram->setAccessibleName(tr("Browse for the Wine program"));
    }
}

void LaunchSettingsDialog::browseProgram(Side &side)
{
    Dialogs::FileDialog choice;
    choice.initDir = startFolder(side.program->text());
    bool chosen = false;
    // A Proton build is chosen as a folder, a Wine program as an existing file.
    if (methodOf(side) == Runner::Method::Proton) {
        choice.title = tr("Choose the Folder of a Proton Build");
        chosen = dialogs().showFolder(choice);
    } else {
        choice.title = tr("Choose the Wine Program");
        choice.fileMustExist = true;
        chosen = dialogs().showOpen(choice);
    }
    // Cancelling, or choosing nothing, leaves the field as it was.
    if (!chosen || choice.fileName.isEmpty())
        return;
    side.program->setText(QDir::toNativeSeparators(choice.fileName));
    // setText does not emit editingFinished, so the preview is refreshed here.
    refreshPreview();
}

void LaunchSettingsDialog::browsePrefix(Side &side)
{
    Dialogs::FileDialog choice;
    choice.title = tr("Choose the Prefix Folder");
    choice.initDir = startFolder(side.prefix->text());
    if (!dialogs().showFolder(choice) || choice.fileName.isEmpty())
        return;
    side.prefix->setText(QDir::toNativeSeparators(choice.fileName));
    refreshPreview();
}

void LaunchSettingsDialog::refreshPreview()
{
    const std::pair<Runner::Choice, Runner::Choice> choices = {choiceOf(m_game),
                                                               choiceOf(m_trainer)};
    // editingFinished also fires when focus leaves a field that was not changed; an unchanged pair
    // of choices skips a new plan.
    if (m_previewed == choices)
        return;
    m_previewed = choices;
    // m_previewed is updated first, so without a callback the next call with the same choices
    // returns early as well.
    if (!m_preview)
        return;
    const Runner::Plan plan = m_preview(settings());
    // A side that was refused has no way to start to tell of.
    const auto shown = [&plan](const QString &text) {
        if (!text.isEmpty())
            return text;
        // A side with no text reads "cannot start" when the plan was refused, and "not known"
        // otherwise.
        return plan.refusal ? tr("cannot start as things are (see below)") : tr("not known");
    };
    m_game.found->setText(shown(plan.gameText));
    m_trainer.found->setText(shown(plan.trainerText));
    // Nothing runs for a side that is refused, nor for a game its trainer
    // starts.
    const auto showCommand = [&plan](Side &side, const Runner::Start &start) {
        // No command is shown for a refused plan or for a side with an empty program.
        const bool runs = !plan.refusal && !start.program.isEmpty();
        side.command->setText(runs ? start.shellLine() : QString());
        side.form->setRowVisible(side.command, runs);
    };
    showCommand(m_game, plan.game);
    showCommand(m_trainer, plan.trainer);
    ui->lblRefusal->setText(plan.refusal ? plan.refusal->reason : QString());
    ui->fraRefusal->setVisible(plan.refusal.has_value());
    // Kept so that switching the trainer to Wine can fill its prefix with the game's.
    m_gamePrefix = plan.gamePrefix;

    // The choice left to the program, in the words of what it comes to.
    switch (plan.launcher) {
    case Runner::Launcher::Steam:
        ui->optAutomatic->setText(tr("&Automatic: once the game is running (the game starts through Steam)"));
        break;
    case Runner::Launcher::Lutris:
        ui->optAutomatic->setText(tr("&Automatic: once the game is running (the game starts through Lutris)"));
        break;
    case Runner::Launcher::Heroic:
        ui->optAutomatic->setText(tr("&Automatic: once the game is running (the game starts through Heroic)"));
        break;
    case Runner::Launcher::None:
        ui->optAutomatic->setText(tr("&Automatic: right after the game (no launcher starts the game)"));
        break;
    }
    refreshMeeting(plan);
}

// Reached only from refreshPreview, after that method has checked that m_preview is set.
void LaunchSettingsDialog::refreshMeeting(const Runner::Plan &plan)
{
    QString warning;
    const Runner::Method chosen = methodOf(m_trainer);
    const Runner::Choice game = choiceOf(m_game);
    // With the trainer on Automatic the current plan already is the plan in which the program
    // places the trainer, so it is cached without a second preview.
    if (chosen == Runner::Method::Automatic)
        m_joined = {game, plan};
    if (chosen == Runner::Method::Wine || chosen == Runner::Method::Proton) {
        // The trainer left to the program joins the game where it runs.
        if (!m_joined || m_joined->first != game) {
            Runner::Settings joining = settings();
            joining.trainer = Runner::Choice();
            m_joined = {game, m_preview(joining)};
        }
        const Runner::Plan &joined = m_joined->second;
        const std::optional<Place> trainer = placeOf(plan.trainer);
        // The trainer the program places by itself joins the game where it runs, so that trainer's
        // place stands for the game's place; the plan's own game prefix, when known, replaces the
        // prefix.
        std::optional<Place> game = placeOf(joined.trainer);
        if (game && !plan.gamePrefix.isEmpty())
            game->prefix = plan.gamePrefix;
        // folderKey makes differently written paths to one folder compare equal. A prefix mismatch
        // is reported first, and builds are compared only when the prefixes agree and the game's
        // build is known.
        if (trainer && game && folderKey(trainer->prefix) != folderKey(game->prefix))
            warning = tr("The trainer would run in the prefix %1, but the game runs in %2. A trainer "
                         "only reaches a game in the same prefix.")
                          .arg(QDir::toNativeSeparators(trainer->prefix), QDir::toNativeSeparators(game->prefix));
        else if (trainer && game && !game->build.isEmpty() && folderKey(trainer->build) != folderKey(game->build))
            warning = tr("The trainer would run with %1, but the game runs with %2. A trainer only "
                         "reaches a game run by the same Wine or Proton build.")
                          .arg(QDir::toNativeSeparators(trainer->build), QDir::toNativeSeparators(game->build));
    }
    ui->lblTrainerMeeting->setText(warning);
    // An Automatic or Direct trainer leaves the warning empty, so the row hides.
    m_trainer.form->setRowVisible(ui->lblTrainerMeeting, !warning.isEmpty());
}

void LaunchSettingsDialog::refreshTrainerStart()
{
    // Each spin box is enabled only while its own option is checked.
    ui->spnDelay->setEnabled(ui->optAfterDelay->isChecked());
    ui->spnWaitLimit->setEnabled(ui->optWhenRunning->isChecked());
}

void LaunchSettingsDialog::refreshAccept()
{
    // Steam can start nothing without the game's number.
    const bool missingAppId =
        methodOf(m_game) == Runner::Method::Steam && m_game.appId->text().isEmpty();
    ui->buttonBox->button(QDialogButtonBox::Ok)->setEnabled(!missingAppId);
}

void LaunchSettingsDialog::createShortcut()
{
    if (!m_createShortcut)
        return;
    // The callback takes the desktop check box's state and returns a message to show; an empty
    // message shows nothing.
    const QString message = m_createShortcut(ui->chkShortcutOnDesktop->isChecked());
    if (!message.isEmpty())
        msgBox(message, Dialogs::OkInformation);
}
