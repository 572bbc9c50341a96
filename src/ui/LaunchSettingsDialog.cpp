#include "ui/LaunchSettingsDialog.h"

#include "ui/ScreenFit.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFormLayout>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The ranges the document keeps when it reads these numbers back.
constexpr int kDelayMinimum = 1;
constexpr int kDelayMaximum = 600;
constexpr int kWaitLimitMinimum = 1;
constexpr int kWaitLimitMaximum = 3600;

// Wide enough that a found text with a prefix's path in it wraps on one or
// two lines instead of stretching the dialog across the screen.
constexpr int kMinimumWidth = 560;

QLabel *plainLabel(const QString &objectName)
{
    auto *label = new QLabel;
    label->setObjectName(objectName);
    // The texts hold paths and names from the launchers' files, which must
    // show as written, never as markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// The folder a browse starts in: the nearest existing one to what the
// field names, else the home folder.
QString startFolder(const QString &text)
{
    if (text.isEmpty())
        return QDir::homePath();
    const QFileInfo info(text);
    QString folder = info.isDir() ? info.absoluteFilePath() : info.absolutePath();
    while (!QFileInfo(folder).isDir()) {
        const QString up = QFileInfo(folder).absolutePath();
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
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(folder) : canonical;
}

QString variable(const Runner::Start &start, const char *name)
{
    for (const auto &[key, value] : start.setVariables())
        if (key == QLatin1String(name))
            return value;
    return QString();
}

// Nothing for a program that runs without Wine.
std::optional<Place> placeOf(const Runner::Start &start)
{
    if (start.helper.isEmpty())
        return std::nullopt;
    Place place;
    place.prefix = start.winePrefix;
    // Proton as Steam runs it keeps its prefix in pfx/ of the compat data.
    const QString compatData = variable(start, "STEAM_COMPAT_DATA_PATH");
    if (place.prefix.isEmpty() && !compatData.isEmpty())
        place.prefix = compatData + QLatin1String("/pfx");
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
    for (const QLatin1String inside : {QLatin1String("/files/bin/wine"), QLatin1String("/dist/bin/wine")})
        if (helper.endsWith(inside))
            place.build = helper.chopped(inside.size());
    return place;
}

} // namespace

LaunchSettingsDialog::LaunchSettingsDialog(const Dialogs::LaunchSettings &launch, QWidget *parent)
    : QDialog(parent), m_preview(launch.preview), m_createShortcut(launch.createShortcut)
{
    setObjectName(QStringLiteral("LaunchSettingsDialog"));
    setWindowTitle(tr("Launch Settings"));
    setMinimumWidth(kMinimumWidth);

    buildSide(m_game, tr("Game"), QStringLiteral("Game"), tr("&Method:"), true);
    buildSide(m_trainer, tr("Trainer"), QStringLiteral("Trainer"), tr("M&ethod:"), false);
    alignLabelColumns();

    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    m_buttons->setObjectName(QStringLiteral("buttonBox"));
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("wgtContent"));
    auto *top = new QVBoxLayout(content);
    top->setContentsMargins(0, 0, 0, 0);
    top->addWidget(m_game.group);
    top->addWidget(m_trainer.group);
    top->addWidget(buildRefusal());
    top->addWidget(buildTrainerStart());
    top->addWidget(buildShortcut());
    top->addStretch(1);

    // On a small screen the content scrolls; OK and Cancel stay in view.
    m_content = new ContentArea;
    m_content->setObjectName(QStringLiteral("scrContent"));
    m_content->setFrameShape(QFrame::NoFrame);
    m_content->setWidgetResizable(true);
    m_content->setWidget(content);
    content->installEventFilter(this);
    auto *outer = new QVBoxLayout(this);
    outer->addWidget(m_content, 1);
    outer->addWidget(m_buttons);

    load(launch.settings);
    refreshPreview();
}

LaunchSettingsDialog::~LaunchSettingsDialog() = default;

QSize LaunchSettingsDialog::ContentArea::sizeHint() const
{
    // All of the content, and room for the bar that scrolls it when the
    // screen has less: QScrollArea's own hint stops at 24 lines.
    const int frame = 2 * frameWidth();
    const QSize content = widget() ? widget()->sizeHint() : QSize(0, 0);
    return content + QSize(frame + verticalScrollBar()->sizeHint().width(), frame);
}

QSize LaunchSettingsDialog::sizeHint() const
{
    return ScreenFit::fitted(this, QDialog::sizeHint());
}

bool LaunchSettingsDialog::eventFilter(QObject *watched, QEvent *event)
{
    // Rows that show for a method, or a refusal, make the content taller:
    // the dialog grows with it as far as the screen allows, and scrolls
    // beyond.
    if (event->type() == QEvent::LayoutRequest && m_content && watched == m_content->widget()
        && isVisible()) {
        m_content->updateGeometry();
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
    return QString();
}

void LaunchSettingsDialog::buildSide(Side &side, const QString &title, const QString &name,
                                     const QString &methodCaption, bool throughSteam)
{
    side.group = new QGroupBox(title);
    side.group->setObjectName(QLatin1String("grp") + name);
    side.form = new QFormLayout(side.group);
    side.form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    // "Starts:" stays level with the first line of a text that wraps.
    side.form->setLabelAlignment(Qt::AlignLeft | Qt::AlignTop);

    side.found = plainLabel(QLatin1String("lbl") + name + QLatin1String("Found"));
    //: Before the plain-words text of how the program will start.
    side.form->addRow(tr("Starts:"), side.found);
    // Exactly what will run, as vholt-launch --dry-run prints it, so that
    // what the dialog promises can be checked and tried by hand.
    side.command = plainLabel(QLatin1String("lbl") + name + QLatin1String("Command"));
    side.command->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    //: Before the command line a program will be started with.
    side.form->addRow(tr("Runs:"), side.command);

    side.method = new QComboBox;
    side.method->setObjectName(QLatin1String("cbo") + name + QLatin1String("Method"));
    QList<Runner::Method> methods = {Runner::Method::Automatic, Runner::Method::Direct,
                                     Runner::Method::Wine, Runner::Method::Proton};
    // Steam starts games by their app id; it has no way to start a trainer.
    if (throughSteam)
        methods << Runner::Method::Steam;
    for (Runner::Method method : methods)
        side.method->addItem(methodName(method), int(method));
    side.form->addRow(methodCaption, side.method);
    if (!throughSteam) {
        m_meeting = plainLabel(QStringLiteral("lbl") + name + QLatin1String("Meeting"));
        side.form->addRow(m_meeting);
        side.form->setRowVisible(m_meeting, false);
    }

    const auto pathRow = [&name](QHBoxLayout *&row, QLineEdit *&edit, QPushButton *&browse,
                                 const char *what) {
        edit = new QLineEdit;
        edit->setObjectName(QLatin1String("txt") + name + QLatin1String(what));
        browse = new QPushButton(tr("Browse..."));
        browse->setObjectName(QLatin1String("cmd") + name + QLatin1String(what));
        row = new QHBoxLayout;
        row->addWidget(edit, 1);
        row->addWidget(browse);
    };
    pathRow(side.programRow, side.program, side.browseProgram, "Program");
    side.programLabel = new QLabel;
    side.programLabel->setBuddy(side.program);
    side.form->addRow(side.programLabel, side.programRow);
    pathRow(side.prefixRow, side.prefix, side.browsePrefix, "Prefix");
    auto *prefixLabel = new QLabel(tr("Prefix folder:"));
    prefixLabel->setBuddy(side.prefix);
    side.form->addRow(prefixLabel, side.prefixRow);
    side.prefix->setPlaceholderText(tr("the default prefix"));
    side.browsePrefix->setAccessibleName(tr("Browse for the prefix folder"));

    if (throughSteam) {
        side.appId = new QLineEdit;
        side.appId->setObjectName(QLatin1String("txt") + name + QLatin1String("AppId"));
        side.appId->setValidator(new QRegularExpressionValidator(
            QRegularExpression(QStringLiteral("[0-9]{0,10}")), side.appId));
        //: An example of a Steam app id follows.
        side.appId->setPlaceholderText(tr("the game's number in Steam, as 620"));
        side.form->addRow(tr("Steam app id:"), side.appId);
        connect(side.appId, &QLineEdit::editingFinished, this,
                &LaunchSettingsDialog::refreshPreview);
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

QWidget *LaunchSettingsDialog::buildRefusal()
{
    auto *box = new QFrame;
    box->setObjectName(QStringLiteral("fraRefusal"));
    box->setFrameShape(QFrame::StyledPanel);
    auto *row = new QHBoxLayout(box);
    auto *icon = new QLabel;
    const int side = style()->pixelMetric(QStyle::PM_SmallIconSize);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(side, side));
    icon->setAlignment(Qt::AlignTop);
    row->addWidget(icon);
    m_refusal = plainLabel(QStringLiteral("lblRefusal"));
    row->addWidget(m_refusal, 1);
    m_refusalBox = box;
    box->hide();
    return box;
}

QWidget *LaunchSettingsDialog::buildTrainerStart()
{
    auto *group = new QGroupBox(tr("Start the trainer"));
    group->setObjectName(QStringLiteral("grpTrainerStart"));
    auto *column = new QVBoxLayout(group);

    // Its text says what it comes to for this game, once that is known.
    m_automatic = new QRadioButton(tr("&Automatic"));
    m_automatic->setObjectName(QStringLiteral("optAutomatic"));
    column->addWidget(m_automatic);

    m_withGame = new QRadioButton(tr("&Right after the game"));
    m_withGame->setObjectName(QStringLiteral("optWithGame"));
    column->addWidget(m_withGame);

    const auto withSeconds = [column](QRadioButton *option, QSpinBox *spin, int minimum,
                                      int maximum) {
        spin->setRange(minimum, maximum);
        spin->setAccessibleName(option->text().remove(QLatin1Char('&')));
        auto *row = new QHBoxLayout;
        row->addWidget(option);
        row->addWidget(spin);
        //: After a number of seconds in a spin box.
        row->addWidget(new QLabel(tr("seconds")));
        row->addStretch(1);
        column->addLayout(row);
    };
    m_afterDelay = new QRadioButton(tr("After a &delay of"));
    m_afterDelay->setObjectName(QStringLiteral("optAfterDelay"));
    m_delay = new QSpinBox;
    m_delay->setObjectName(QStringLiteral("spnDelay"));
    withSeconds(m_afterDelay, m_delay, kDelayMinimum, kDelayMaximum);

    m_whenRunning = new QRadioButton(tr("Once the game is r&unning, waiting at most"));
    m_whenRunning->setObjectName(QStringLiteral("optWhenRunning"));
    m_whenRunning->setToolTip(tr("The trainer starts when the game's program is seen running; "
                                 "if it is not seen within this time, the trainer is not "
                                 "started."));
    m_waitLimit = new QSpinBox;
    m_waitLimit->setObjectName(QStringLiteral("spnWaitLimit"));
    withSeconds(m_whenRunning, m_waitLimit, kWaitLimitMinimum, kWaitLimitMaximum);

    auto *options = new QButtonGroup(group);
    for (QRadioButton *option : {m_automatic, m_withGame, m_afterDelay, m_whenRunning}) {
        options->addButton(option);
        connect(option, &QRadioButton::toggled, this, &LaunchSettingsDialog::refreshTrainerStart);
    }

    m_closeTrainer = new QCheckBox(tr("&Close the trainer when the game exits"));
    m_closeTrainer->setObjectName(QStringLiteral("chkCloseTrainer"));
    column->addWidget(m_closeTrainer);
    return group;
}

QWidget *LaunchSettingsDialog::buildShortcut()
{
    auto *group = new QGroupBox(tr("Shortcut"));
    group->setObjectName(QStringLiteral("grpShortcut"));
    auto *column = new QVBoxLayout(group);
    auto *row = new QHBoxLayout;
    m_shortcut = new QPushButton(tr("Create S&hortcut..."));
    m_shortcut->setObjectName(QStringLiteral("cmdCreateShortcut"));
    m_onDesktop = new QCheckBox(tr("Also put one on the des&ktop"));
    m_onDesktop->setObjectName(QStringLiteral("chkShortcutOnDesktop"));
    row->addWidget(m_shortcut);
    row->addWidget(m_onDesktop);
    row->addStretch(1);
    column->addLayout(row);

    const bool saved = bool(m_createShortcut);
    m_shortcut->setEnabled(saved);
    m_onDesktop->setEnabled(saved);
    const QString why =
        saved ? tr("Adds an entry that launches the saved VarnFile to the applications menu.")
              : tr("Save the VarnFile first: a shortcut launches the saved file, and this one "
                   "is new or has changes that are not saved.");
    m_shortcut->setToolTip(why);
    m_onDesktop->setToolTip(why);
    if (!saved) {
        // Said where it is seen, not only when the pointer rests on it.
        QLabel *note = plainLabel(QStringLiteral("lblShortcutNote"));
        note->setText(tr("Save the VarnFile to make a shortcut to it."));
        column->addWidget(note);
    }
    connect(m_shortcut, &QPushButton::clicked, this, &LaunchSettingsDialog::createShortcut);
    return group;
}

void LaunchSettingsDialog::load(const Runner::Settings &settings)
{
    const auto put = [this](Side &side, const Runner::Choice &choice) {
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
        showMethodFields(side);
    };
    put(m_game, settings.game);
    put(m_trainer, settings.trainer);

    m_delay->setValue(settings.delaySeconds);
    m_waitLimit->setValue(settings.waitLimitSeconds);
    switch (settings.trainerStart) {
    case Runner::TrainerStart::Automatic:
        m_automatic->setChecked(true);
        break;
    case Runner::TrainerStart::WithGame:
        m_withGame->setChecked(true);
        break;
    case Runner::TrainerStart::AfterDelay:
        m_afterDelay->setChecked(true);
        break;
    case Runner::TrainerStart::WhenRunning:
        m_whenRunning->setChecked(true);
        break;
    }
    m_closeTrainer->setChecked(settings.closeTrainerWithGame);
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
    if (m_afterDelay->isChecked())
        settings.trainerStart = Runner::TrainerStart::AfterDelay;
    else if (m_whenRunning->isChecked())
        settings.trainerStart = Runner::TrainerStart::WhenRunning;
    else if (m_withGame->isChecked())
        settings.trainerStart = Runner::TrainerStart::WithGame;
    else
        settings.trainerStart = Runner::TrainerStart::Automatic;
    settings.delaySeconds = m_delay->value();
    settings.waitLimitSeconds = m_waitLimit->value();
    settings.closeTrainerWithGame = m_closeTrainer->isChecked();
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
    const QString start = startFolder(side.program->text());
    const QString chosen =
        methodOf(side) == Runner::Method::Proton
            ? QFileDialog::getExistingDirectory(this, tr("Choose the Folder of a Proton Build"),
                                                start)
            : QFileDialog::getOpenFileName(this, tr("Choose the Wine Program"), start);
    if (chosen.isEmpty())
        return;
    side.program->setText(QDir::toNativeSeparators(chosen));
    refreshPreview();
}

void LaunchSettingsDialog::browsePrefix(Side &side)
{
    const QString chosen = QFileDialog::getExistingDirectory(
        this, tr("Choose the Prefix Folder"), startFolder(side.prefix->text()));
    if (chosen.isEmpty())
        return;
    side.prefix->setText(QDir::toNativeSeparators(chosen));
    refreshPreview();
}

void LaunchSettingsDialog::refreshPreview()
{
    const std::pair<Runner::Choice, Runner::Choice> choices = {choiceOf(m_game),
                                                               choiceOf(m_trainer)};
    if (m_previewed == choices)
        return;
    m_previewed = choices;
    if (!m_preview)
        return;
    const Runner::Plan plan = m_preview(settings());
    // A side that was refused has no way to start to tell of.
    const auto shown = [&plan](const QString &text) {
        if (!text.isEmpty())
            return text;
        return plan.refusal ? tr("cannot start as things are (see below)") : tr("not known");
    };
    m_game.found->setText(shown(plan.gameText));
    m_trainer.found->setText(shown(plan.trainerText));
    // Nothing runs for a side that is refused, nor for a game its trainer
    // starts.
    const auto showCommand = [&plan](Side &side, const Runner::Start &start) {
        const bool runs = !plan.refusal && !start.program.isEmpty();
        side.command->setText(runs ? start.shellLine() : QString());
        side.form->setRowVisible(side.command, runs);
    };
    showCommand(m_game, plan.game);
    showCommand(m_trainer, plan.trainer);
    m_refusal->setText(plan.refusal ? plan.refusal->reason : QString());
    m_refusalBox->setVisible(plan.refusal.has_value());
    m_gamePrefix = plan.gamePrefix;

    // The choice left to the program, in the words of what it comes to.
    switch (plan.launcher) {
    case Runner::Launcher::Steam:
        m_automatic->setText(tr("&Automatic: once the game is running (the game starts through Steam)"));
        break;
    case Runner::Launcher::Lutris:
        m_automatic->setText(tr("&Automatic: once the game is running (the game starts through Lutris)"));
        break;
    case Runner::Launcher::Heroic:
        m_automatic->setText(tr("&Automatic: once the game is running (the game starts through Heroic)"));
        break;
    case Runner::Launcher::None:
        m_automatic->setText(tr("&Automatic: right after the game (no launcher starts the game)"));
        break;
    }
    refreshMeeting(plan);
}

void LaunchSettingsDialog::refreshMeeting(const Runner::Plan &plan)
{
    QString warning;
    const Runner::Method chosen = methodOf(m_trainer);
    const Runner::Choice game = choiceOf(m_game);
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
        std::optional<Place> game = placeOf(joined.trainer);
        if (game && !plan.gamePrefix.isEmpty())
            game->prefix = plan.gamePrefix;
        if (trainer && game && folderKey(trainer->prefix) != folderKey(game->prefix))
            warning = tr("The trainer would run in the prefix %1, but the game runs in %2. A trainer "
                         "only reaches a game in the same prefix.")
                          .arg(QDir::toNativeSeparators(trainer->prefix), QDir::toNativeSeparators(game->prefix));
        else if (trainer && game && !game->build.isEmpty() && folderKey(trainer->build) != folderKey(game->build))
            warning = tr("The trainer would run with %1, but the game runs with %2. A trainer only "
                         "reaches a game run by the same Wine or Proton build.")
                          .arg(QDir::toNativeSeparators(trainer->build), QDir::toNativeSeparators(game->build));
    }
    m_meeting->setText(warning);
    m_trainer.form->setRowVisible(m_meeting, !warning.isEmpty());
}

void LaunchSettingsDialog::refreshTrainerStart()
{
    m_delay->setEnabled(m_afterDelay->isChecked());
    m_waitLimit->setEnabled(m_whenRunning->isChecked());
}

void LaunchSettingsDialog::refreshAccept()
{
    // Steam can start nothing without the game's number.
    const bool missingAppId =
        methodOf(m_game) == Runner::Method::Steam && m_game.appId->text().isEmpty();
    m_buttons->button(QDialogButtonBox::Ok)->setEnabled(!missingAppId);
}

void LaunchSettingsDialog::createShortcut()
{
    if (!m_createShortcut)
        return;
    const QString message = m_createShortcut(m_onDesktop->isChecked());
    if (!message.isEmpty())
        msgBox(message, Dialogs::OkInformation);
}
