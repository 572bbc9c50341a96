// The real Launch Settings dialog, opened through QtDialogs and worked by
// its controls as a user works them.

#include "support/ScriptedDialogs.h"
#include "support/ModalDialogs.h"
#include "ui/LaunchSettingsDialog.h"
#include "ui/QtDialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <functional>

using Runner::Method;
using Runner::TrainerStart;

// Both registrations let Settings values and work lambdas be data columns.
Q_DECLARE_METATYPE(Runner::Settings)
using Work = std::function<void(QWidget *)>;
Q_DECLARE_METATYPE(Work)

namespace {

// Finds a control of the dialog by its object name. When there is none, it logs the name before
// giving back null, so a renamed control shows up in the output.
template <typename T>
T *part(QWidget *dialog, const char *name)
{
    T *found = dialog->findChild<T *>(QLatin1String(name));
    if (!found)
        qWarning("no control %s", name);
    return found;
}

// Picks a method as the user does, from the list by keyboard.
void chooseMethod(QWidget *dialog, const char *combo, Method method)
{
    // findData matches the method's int value. Each arrow key moves one item, so every item in
    // between also becomes current. For example, going from Automatic to Proton in the order
    // checked below (Automatic, Direct, Wine, Proton) takes three Down presses.
    auto *box = part<QComboBox>(dialog, combo);
    box->setFocus();
    const int wanted = box->findData(int(method));
    while (box->currentIndex() < wanted)
        QTest::keyClick(box, Qt::Key_Down);
    while (box->currentIndex() > wanted)
        QTest::keyClick(box, Qt::Key_Up);
}

// Types into a field and leaves it, as the user does before looking at
// what was found.
void typeInto(QWidget *dialog, const char *field, const QString &text)
{
    auto *edit = part<QLineEdit>(dialog, field);
    // selectAll makes the typed text replace what the field held. The closing Tab moves the focus
    // away, so the dialog's reaction to leaving the field runs before the caller looks.
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Tab);
}

void setSeconds(QWidget *dialog, const char *spin, int seconds)
{
    // Same steps as typeInto, for a spin box: select all, type the number, then Tab away.
    auto *box = part<QSpinBox>(dialog, spin);
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, QString::number(seconds));
    QTest::keyClick(box, Qt::Key_Tab);
}

// Clicks an option or a check box on its mark, where a click always lands.
void tick(QWidget *dialog, const char *name)
{
    auto *button = part<QAbstractButton>(dialog, name);
    // The click point is 6 px from the left edge, halfway down the button.
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
}

void clickOk(QWidget *dialog)
{
    // A mouse click on the OK button, so OK goes through the same path a user's click takes.
    QTest::mouseClick(part<QDialogButtonBox>(dialog, "buttonBox")->button(QDialogButtonBox::Ok),
                      Qt::LeftButton);
}

// Stands in for the document's planning: texts that show which settings
// they were found for, and a refusal for a program named "missing".
struct Preview {
    // Every settings value the dialog asked about, in order; its size counts the lookups.
    QList<Runner::Settings> asked;
    // Copied into each plan, so cases can see how the dialog words Automatic for each launcher.
    Runner::Launcher launcher = Runner::Launcher::None;

    Runner::Plan operator()(const Runner::Settings &settings)
    {
        asked << settings;
        Runner::Plan plan;
        plan.launcher = launcher;
        // The game runs in /g/pfx with a Wine build of its own, where a
        // trainer left to the program joins it; Wine chosen for the trainer
        // runs the chosen build, the system's by default, in the chosen
        // prefix.
        plan.gamePrefix = QStringLiteral("/g/pfx");
        plan.game.program = QStringLiteral("/g/pfx/drive_c/Game/game.exe");
        plan.game.folder = QStringLiteral("/g/pfx/drive_c/Game");
        plan.game.helper = QStringLiteral("/opt/wine-9/bin/wine");
        plan.game.winePrefix = QStringLiteral("/g/pfx");
        plan.trainer.program = QStringLiteral("/t/My Trainer.exe");
        plan.trainer.folder = QStringLiteral("/t");
        // Direct, Proton and Steam leave the trainer's helper and prefix empty.
        if (settings.trainer.method == Method::Automatic) {
            plan.trainer.helper = QStringLiteral("/opt/wine-9/bin/wine");
            plan.trainer.winePrefix = QStringLiteral("/g/pfx");
        } else if (settings.trainer.method == Method::Wine) {
            plan.trainer.helper = settings.trainer.program.isEmpty() ? QStringLiteral("/usr/bin/wine")
                                                                     : settings.trainer.program;
            plan.trainer.winePrefix = settings.trainer.prefix;
        }
        // The texts repeat the method key and the fields. For example, Wine with no program and no
        // app id gives "game: Wine  ", with one trailing space for each empty argument.
        plan.gameText = QStringLiteral("game: %1 %2 %3")
                            .arg(Runner::methodKey(settings.game.method), settings.game.program,
                                 settings.game.appId);
        plan.trainerText = QStringLiteral("trainer: %1 %2")
                               .arg(Runner::methodKey(settings.trainer.method),
                                    settings.trainer.prefix);
        // Only a game program named exactly "missing" is refused. The reason holds markup so cases
        // can see how it is shown.
        if (settings.game.program == QLatin1String("missing"))
            plan.refusal = Failure{-1, QStringLiteral("The <b>Wine</b> build is missing.")};
        return plan;
    }
};

} // namespace

// Each case hands its steps to whenModalShows before calling launchSettings, which does not return
// until those steps close the dialog.
class TestLaunchSettingsDialog : public QObject {
    Q_OBJECT
    QtDialogs m_qt;
    // Records the dialog's own messages and file requests, and gives the scripted answers to them.
    ScriptedDialogs m_scripted;
    Preview m_preview;

    // Routes the preview to m_preview, so each lookup the dialog makes is counted. createShortcut
    // is not set here, and the dialog then shows its button disabled.
    Dialogs::LaunchSettings request(const Runner::Settings &settings = {})
    {
        Dialogs::LaunchSettings launch;
        launch.settings = settings;
        launch.preview = [this](const Runner::Settings &s) { return m_preview(s); };
        return launch;
    }

private slots:
    void init()
    {
        // The dialog's own messages go through the program's Dialogs.
        m_scripted.reset();
        setDialogs(&m_scripted);
        m_preview.asked.clear();
        m_preview.launcher = Runner::Launcher::None;
    }

    void choicesComeBack_data()
    {
        QTest::addColumn<Work>("work");
        QTest::addColumn<Runner::Settings>("expected");

        Runner::Settings wine;
        wine.game = {Method::Wine, QStringLiteral("/opt/wine-9/bin/wine"),
                     QStringLiteral("/home/u/Games/pfx"), QString()};
        QTest::newRow("game in Wine") << Work([](QWidget *d) {
            chooseMethod(d, "cboGameMethod", Method::Wine);
            typeInto(d, "txtGameProgram", QStringLiteral("/opt/wine-9/bin/wine"));
            typeInto(d, "txtGamePrefix", QStringLiteral("/home/u/Games/pfx"));
        }) << wine;

        Runner::Settings steam;
        steam.game = {Method::Steam, QString(), QString(), QStringLiteral("620")};
        steam.trainer = {Method::Proton, QStringLiteral("/p/GE-Proton9-20"),
                         QStringLiteral("/s/compatdata/620/pfx"), QString()};
        QTest::newRow("game by Steam, trainer in Proton")
            << Work([](QWidget *d) {
                   // The Wine fields typed first are no part of a Steam start.
                   chooseMethod(d, "cboGameMethod", Method::Wine);
                   typeInto(d, "txtGameProgram", QStringLiteral("/usr/bin/wine"));
                   chooseMethod(d, "cboGameMethod", Method::Steam);
                   typeInto(d, "txtGameAppId", QStringLiteral("620"));
                   chooseMethod(d, "cboTrainerMethod", Method::Proton);
                   typeInto(d, "txtTrainerProgram", QStringLiteral("/p/GE-Proton9-20"));
                   typeInto(d, "txtTrainerPrefix", QStringLiteral("/s/compatdata/620/pfx"));
               })
            << steam;

        Runner::Settings delayed;
        delayed.game.method = Method::Direct;
        delayed.trainerStart = TrainerStart::AfterDelay;
        delayed.delaySeconds = 45;
        delayed.closeTrainerWithGame = true;
        // The game's Direct method is chosen explicitly and must come back as Direct.
        QTest::newRow("directly, trainer after 45 s, closed with the game")
            << Work([](QWidget *d) {
                   chooseMethod(d, "cboGameMethod", Method::Direct);
                   tick(d, "optAfterDelay");
                   setSeconds(d, "spnDelay", 45);
                   tick(d, "chkCloseTrainer");
               })
            << delayed;

        Runner::Settings watched;
        watched.trainerStart = TrainerStart::WhenRunning;
        // The wait limit typed here is kept because its own option is the one chosen.
        watched.waitLimitSeconds = 300;
        QTest::newRow("trainer once the game runs, 300 s at most")
            << Work([](QWidget *d) {
                   tick(d, "optWhenRunning");
                   setSeconds(d, "spnWaitLimit", 300);
               })
            << watched;

        Runner::Settings rightAfter;
        rightAfter.trainerStart = TrainerStart::WithGame;
        QTest::newRow("trainer right after the game, chosen")
            << Work([](QWidget *d) { tick(d, "optWithGame"); }) << rightAfter;

        // What a method does not use is not kept: going back to Automatic
        // after typing a path is the default again.
        QTest::newRow("typed, then back to Automatic")
            << Work([](QWidget *d) {
                   chooseMethod(d, "cboTrainerMethod", Method::Wine);
                   typeInto(d, "txtTrainerProgram", QStringLiteral("/usr/bin/wine"));
                   chooseMethod(d, "cboTrainerMethod", Method::Automatic);
               })
            << Runner::Settings();
    }

    // OK makes launchSettings return true and writes the dialog's choices back into
    // launch.settings in place.
    void choicesComeBack()
    {
        QFETCH(Work, work);
        QFETCH(Runner::Settings, expected);

        whenModalShows([&work](QWidget *dialog) {
            work(dialog);
            clickOk(dialog);
        });
        Dialogs::LaunchSettings launch = request();
        QVERIFY(m_qt.launchSettings(launch));
        QCOMPARE(launch.settings, expected);
    }

    void settingsShowAsTheyAreAndCancelKeepsThem()
    {
        Runner::Settings held;
        held.game = {Method::Proton, QStringLiteral("/p/Proton 9.0"), QStringLiteral("/pfx"), {}};
        held.trainer = {Method::Wine, QString(), QStringLiteral("/t/pfx"), {}};
        held.trainerStart = TrainerStart::WhenRunning;
        // The delay is held even though its option is not chosen; shown == held requires the
        // dialog to keep the 33 s as it is.
        held.delaySeconds = 33;
        held.waitLimitSeconds = 90;
        held.closeTrainerWithGame = true;

        // Checked once the dialog is closed: a failed check in here would
        // leave it open.
        Runner::Settings shown;
        QString program;
        bool whenRunning = false;
        int waitLimit = 0;
        whenModalShows([&](QWidget *d) {
            // If the modal widget is another class, shown stays default-constructed and fails the
            // comparison below.
            if (auto *dialog = qobject_cast<LaunchSettingsDialog *>(d))
                shown = dialog->settings();
            program = part<QLineEdit>(d, "txtGameProgram")->text();
            whenRunning = part<QRadioButton>(d, "optWhenRunning")->isChecked();
            waitLimit = part<QSpinBox>(d, "spnWaitLimit")->value();
            // Changed, then thrown away.
            chooseMethod(d, "cboGameMethod", Method::Direct);
            tick(d, "chkCloseTrainer");
            // Escape closes the dialog as a cancel, so launchSettings returns false and
            // launch.settings is left as given.
            QTest::keyClick(d, Qt::Key_Escape);
        });
        Dialogs::LaunchSettings launch = request(held);
        QVERIFY(!m_qt.launchSettings(launch));
        QCOMPARE(shown, held);
        QCOMPARE(program, QStringLiteral("/p/Proton 9.0"));
        QVERIFY(whenRunning);
        QCOMPARE(waitLimit, 90);
        QCOMPARE(launch.settings, held);
    }

    void foundTextsFollowTheChoice()
    {
        QStringList gameTexts, trainerTexts, refusals;
        QList<int> askedAfter;
        whenModalShows([&](QWidget *d) {
            auto *game = part<QLabel>(d, "lblGameFound");
            auto *trainer = part<QLabel>(d, "lblTrainerFound");
            auto *refusal = part<QLabel>(d, "lblRefusal");
            // Records both labels, the refusal only while it is visible, and how many lookups the
            // preview has had so far.
            const auto look = [&] {
                gameTexts << game->text();
                trainerTexts << trainer->text();
                refusals << (refusal->isVisibleTo(d) ? refusal->text() : QString());
                askedAfter << int(m_preview.asked.size());
            };
            look();
            chooseMethod(d, "cboGameMethod", Method::Wine);
            look();
            // Each key of a path is no reason to read the launchers' files.
            auto *program = part<QLineEdit>(d, "txtGameProgram");
            program->setFocus();
            // keyClicks types without leaving the field; the Return that follows finishes the
            // path.
            QTest::keyClicks(program, QStringLiteral("missing"));
            look();
            QTest::keyClick(program, Qt::Key_Return);
            look();
            // Leaving a field unchanged asks nothing again.
            part<QLineEdit>(d, "txtGamePrefix")->setFocus();
            look();
            QTest::keyClick(d, Qt::Key_Escape);
        });
        Dialogs::LaunchSettings launch = request();
        QVERIFY(!m_qt.launchSettings(launch));

        // The two trailing spaces come from the empty program and app id arguments.
        const QString automatic = QStringLiteral("game: Automatic  ");
        const QString wine = QStringLiteral("game: Wine  ");
        const QString missing = QStringLiteral("game: Wine missing ");
        // The steps are: open, Wine chosen, "missing" typed, Return, prefix focused. The game text
        // changes only when Wine is chosen and at Return.
        QCOMPARE(gameTexts, (QStringList{automatic, wine, wine, missing, missing}));
        QCOMPARE(trainerTexts, QStringList(5, QStringLiteral("trainer: Automatic ")));
        // Shown as written, markup and all.
        const QString refused = QStringLiteral("The <b>Wine</b> build is missing.");
        QCOMPARE(refusals, (QStringList{QString(), QString(), QString(), refused, refused}));
        // Looked up when the dialog opens, at each step through the list,
        // then once for the finished path and not again.
        QCOMPARE(askedAfter.size(), 5);
        QCOMPARE(askedAfter[0], 1);
        // The step from Automatic to Wine passes through Direct, so more than one lookup may come
        // before this look.
        QVERIFY(askedAfter[1] > askedAfter[0]);
        QCOMPARE(askedAfter[2], askedAfter[1]);
        QCOMPARE(askedAfter[3], askedAfter[1] + 1);
        QCOMPARE(askedAfter[4], askedAfter[3]);
    }

    // Each side shows the very line a shell would run for its start, and
    // none while the launch is refused.
    void commandsShowWhatRuns()
    {
        QStringList gameCommands, trainerCommands;
        whenModalShows([&](QWidget *d) {
            auto *game = part<QLabel>(d, "lblGameCommand");
            auto *trainer = part<QLabel>(d, "lblTrainerCommand");
            const auto look = [&] {
                // Read with isVisibleTo(d), so a hidden line records an empty string.
                gameCommands << (game->isVisibleTo(d) ? game->text() : QString());
                trainerCommands << (trainer->isVisibleTo(d) ? trainer->text() : QString());
            };
            look();
            chooseMethod(d, "cboTrainerMethod", Method::Wine);
            look();
            chooseMethod(d, "cboGameMethod", Method::Wine);
            auto *program = part<QLineEdit>(d, "txtGameProgram");
            program->setFocus();
            QTest::keyClicks(program, QStringLiteral("missing"));
            QTest::keyClick(program, Qt::Key_Return);
            look();
            QTest::keyClick(d, Qt::Key_Escape);
        });
        Dialogs::LaunchSettings launch = request();
        QVERIFY(!m_qt.launchSettings(launch));

        // Built from m_preview's plan: cd into the folder, set WINEPREFIX, then the helper and the
        // program. The trainer's path holds a space, so it is single-quoted; the game's path has
        // none and is left bare.
        const QString game = QStringLiteral("(cd /g/pfx/drive_c/Game && WINEPREFIX=/g/pfx "
                                            "/opt/wine-9/bin/wine /g/pfx/drive_c/Game/game.exe)");
        // The third look is empty on both sides: "missing" makes the preview refuse, and both
        // lines are then hidden.
        QCOMPARE(gameCommands, (QStringList{game, game, QString()}));
        // The Automatic trainer takes the game's build. Wine with no program falls back to
        // /usr/bin/wine in the same prefix.
        QCOMPARE(trainerCommands,
                 (QStringList{QStringLiteral("(cd /t && WINEPREFIX=/g/pfx /opt/wine-9/bin/wine '/t/My Trainer.exe')"),
                              QStringLiteral("(cd /t && WINEPREFIX=/g/pfx /usr/bin/wine '/t/My Trainer.exe')"),
                              QString()}));
    }

    void steamIsOfferedForTheGameOnly()
    {
        QList<int> gameMethods, trainerMethods;
        // The starting values are the opposite of the expected ones, so steps that never ran fail
        // the checks.
        bool okWithoutAppId = true, okWithAppId = false, appIdShown = false;
        QString steamCaption;
        whenModalShows([&](QWidget *d) {
            auto *game = part<QComboBox>(d, "cboGameMethod");
            auto *trainer = part<QComboBox>(d, "cboTrainerMethod");
            for (int i = 0; i < game->count(); ++i)
                gameMethods << game->itemData(i).toInt();
            for (int i = 0; i < trainer->count(); ++i)
                trainerMethods << trainer->itemData(i).toInt();
            // The caption is found by the method's data rather than by its position in the list.
            steamCaption = game->itemText(game->findData(int(Method::Steam)));
            chooseMethod(d, "cboGameMethod", Method::Steam);
            appIdShown = part<QLineEdit>(d, "txtGameAppId")->isVisibleTo(d);
            QPushButton *ok =
                part<QDialogButtonBox>(d, "buttonBox")->button(QDialogButtonBox::Ok);
            okWithoutAppId = ok->isEnabled();
            typeInto(d, "txtGameAppId", QStringLiteral("620"));
            okWithAppId = ok->isEnabled();
            QTest::keyClick(d, Qt::Key_Escape);
        });
        Dialogs::LaunchSettings launch = request();
        QVERIFY(!m_qt.launchSettings(launch));
        const QList<int> common = {int(Method::Automatic), int(Method::Direct), int(Method::Wine),
                                   int(Method::Proton)};
        // The game list is the four shared methods in this order, with Steam added at the end.
        QCOMPARE(gameMethods, QList<int>(common) << int(Method::Steam));
        QCOMPARE(trainerMethods, common);
        QCOMPARE(steamCaption, QStringLiteral("Through Steam"));
        QVERIFY(appIdShown);
        QVERIFY2(!okWithoutAppId, "Steam cannot start a game without its app id");
        QVERIFY(okWithAppId);
    }

    void pathFieldsShowForTheirMethods_data()
    {
        QTest::addColumn<int>("method");
        QTest::addColumn<bool>("paths");
        QTest::addColumn<bool>("appId");
        QTest::addColumn<QString>("programCaption");
        QTest::newRow("Automatic") << int(Method::Automatic) << false << false << QString();
        QTest::newRow("Directly") << int(Method::Direct) << false << false << QString();
        QTest::newRow("Wine") << int(Method::Wine) << true << false << QStringLiteral("Wine program:");
        QTest::newRow("Proton") << int(Method::Proton) << true << false
                                << QStringLiteral("Proton folder:");
        QTest::newRow("Through Steam") << int(Method::Steam) << false << true << QString();
    }

    void pathFieldsShowForTheirMethods()
    {
        QFETCH(int, method);
        QFETCH(bool, paths);
        QFETCH(bool, appId);
        QFETCH(QString, programCaption);
        // Each flag starts as the opposite of its expected value, so steps that never ran fail the
        // comparison.
        bool programShown = !paths, prefixShown = !paths, appIdShown = !appId;
        QString caption;
        whenModalShows([&](QWidget *d) {
            chooseMethod(d, "cboGameMethod", Method(method));
            programShown = part<QLineEdit>(d, "txtGameProgram")->isVisibleTo(d)
                           && part<QPushButton>(d, "cmdGameProgram")->isVisibleTo(d);
            prefixShown = part<QLineEdit>(d, "txtGamePrefix")->isVisibleTo(d);
            appIdShown = part<QLineEdit>(d, "txtGameAppId")->isVisibleTo(d);
            auto *group = part<QGroupBox>(d, "grpGame");
            // The caption is the label in the game group whose buddy is the program field; it
            // reads differently for Wine and for Proton.
            for (QLabel *label : group->findChildren<QLabel *>())
                if (label->buddy() == part<QLineEdit>(d, "txtGameProgram"))
                    caption = label->text();
            QTest::keyClick(d, Qt::Key_Escape);
        });
        Dialogs::LaunchSettings launch = request();
        QVERIFY(!m_qt.launchSettings(launch));
        QCOMPARE(programShown, paths);
        QCOMPARE(prefixShown, paths);
        QCOMPARE(appIdShown, appId);
        // The caption is compared only for methods whose fields are shown.
        if (paths)
            QCOMPARE(caption, programCaption);
    }

    // The trainer's start left to the program says what it comes to for
    // this game; left alone, it stays left to the program.
    void automaticSaysWhatItComesTo_data()
    {
        QTest::addColumn<int>("launcher");
        QTest::addColumn<QString>("text");
        QTest::newRow("Steam") << int(Runner::Launcher::Steam)
                               << QStringLiteral("Automatic: once the game is running (the game starts through Steam)");
        QTest::newRow("Lutris") << int(Runner::Launcher::Lutris)
                                << QStringLiteral("Automatic: once the game is running (the game starts through Lutris)");
        QTest::newRow("Heroic") << int(Runner::Launcher::Heroic)
                                << QStringLiteral("Automatic: once the game is running (the game starts through Heroic)");
        QTest::newRow("no launcher") << int(Runner::Launcher::None)
                                     << QStringLiteral("Automatic: right after the game (no launcher starts the game)");
    }

    void automaticSaysWhatItComesTo()
    {
        QFETCH(int, launcher);
        QFETCH(QString, text);
        // Set before the dialog opens, because the opening lookup is what gives the launcher its
        // wording.
        m_preview.launcher = Runner::Launcher(launcher);
        QString shown;
        bool checked = false;
        whenModalShows([&](QWidget *d) {
            auto *automatic = part<QRadioButton>(d, "optAutomatic");
            // remove(u'&') drops the mnemonic marker before the text is compared.
            shown = automatic->text().remove(u'&');
            checked = automatic->isChecked();
            clickOk(d);
        });
        Dialogs::LaunchSettings launch = request();
        QVERIFY(m_qt.launchSettings(launch));
        QCOMPARE(shown, text);
        QVERIFY(checked);
        // Left untouched, the start comes back as Automatic, not as what it came to for this
        // launcher.
        QCOMPARE(launch.settings.trainerStart, TrainerStart::Automatic);
    }

    // Wine chosen for the trainer starts in the game's prefix, and the
    // dialog says so when the trainer would not meet the game: another
    // build, another prefix.
    void wineForTheTrainerJoinsTheGame()
    {
        QStringList prefixes, warnings;
        whenModalShows([&](QWidget *d) {
            auto *meeting = part<QLabel>(d, "lblTrainerMeeting");
            auto *prefix = part<QLineEdit>(d, "txtTrainerPrefix");
            const auto look = [&] {
                prefixes << prefix->text();
                warnings << (meeting->isVisibleTo(d) ? meeting->text() : QString());
            };
            look();
            chooseMethod(d, "cboTrainerMethod", Method::Wine);
            look();
            typeInto(d, "txtTrainerProgram", QStringLiteral("/opt/wine-9/bin/wine"));
            look();
            typeInto(d, "txtTrainerPrefix", QStringLiteral("/other/pfx"));
            look();
            QTest::keyClick(d, Qt::Key_Escape);
        });
        Dialogs::LaunchSettings launch = request();
        QVERIFY(!m_qt.launchSettings(launch));
        // Choosing Wine fills in the game's prefix /g/pfx. The build warning shows while the
        // trainer's /usr/bin/wine differs from the game's build and clears once the same build is
        // typed. A different prefix then brings up the prefix warning.
        QCOMPARE(prefixes, (QStringList{QString(), QStringLiteral("/g/pfx"), QStringLiteral("/g/pfx"),
                                        QStringLiteral("/other/pfx")}));
        QCOMPARE(warnings,
                 (QStringList{QString(),
                              QStringLiteral("The trainer would run with /usr/bin/wine, but the game runs with "
                                             "/opt/wine-9/bin/wine. A trainer only reaches a game run by the same "
                                             "Wine or Proton build."),
                              QString(),
                              QStringLiteral("The trainer would run in the prefix /other/pfx, but the game runs in "
                                             "/g/pfx. A trainer only reaches a game in the same prefix.")}));
    }

    void secondsOnlyForTheirOption()
    {
        QList<QPair<bool, bool>> enabled;
        int minimum = 0, maximum = 0;
        whenModalShows([&](QWidget *d) {
            auto *delay = part<QSpinBox>(d, "spnDelay");
            auto *limit = part<QSpinBox>(d, "spnWaitLimit");
            const auto look = [&] { enabled << qMakePair(delay->isEnabled(), limit->isEnabled()); };
            look();
            tick(d, "optAfterDelay");
            look();
            tick(d, "optWhenRunning");
            look();
            tick(d, "optWithGame");
            look();
            // The ranges the document keeps.
            minimum = delay->minimum();
            maximum = delay->maximum();
            QTest::keyClick(d, Qt::Key_Escape);
        });
        Dialogs::LaunchSettings launch = request();
        QVERIFY(!m_qt.launchSettings(launch));
        // Only the delay box's range is checked.
        QCOMPARE(minimum, 1);
        QCOMPARE(maximum, 600);
        using P = QPair<bool, bool>;
        // Each spin box is enabled only under its own option. The opening Automatic state and
        // WithGame enable neither box.
        QCOMPARE(enabled, (QList<P>{P(false, false), P(true, false), P(false, true), P(false, false)}));
    }

    void createShortcutNeedsASavedFile()
    {
        bool enabled = true;
        QString tip;
        whenModalShows([&](QWidget *d) {
            auto *button = part<QPushButton>(d, "cmdCreateShortcut");
            // No createShortcut was set by request(), so the button starts disabled and its tip
            // says why.
            enabled = button->isEnabled();
            tip = button->toolTip();
            QTest::keyClick(d, Qt::Key_Escape);
        });
        Dialogs::LaunchSettings launch = request();
        QVERIFY(!m_qt.launchSettings(launch));
        QVERIFY(!enabled);
        QVERIFY2(tip.contains(QLatin1String("Save the VarnFile first")), qPrintable(tip));
    }

    void createShortcutTellsWhatItDid_data()
    {
        QTest::addColumn<bool>("onDesktop");
        QTest::newRow("menu only") << false;
        QTest::newRow("on the desktop too") << true;
    }

    void createShortcutTellsWhatItDid()
    {
        QFETCH(bool, onDesktop);
        QList<bool> asked;
        Dialogs::LaunchSettings launch = request();
        // Records the desktop choice and gives back a text that the dialog must show as an
        // information message.
        launch.createShortcut = [&asked](bool desktop) {
            asked << desktop;
            return QStringLiteral("made, desktop %1").arg(desktop);
        };
        bool stillOpen = false;
        whenModalShows([&](QWidget *d) {
            if (onDesktop)
                tick(d, "chkShortcutOnDesktop");
            QTest::mouseClick(part<QPushButton>(d, "cmdCreateShortcut"), Qt::LeftButton);
            // Read before Escape: making a shortcut does not close the dialog.
            stillOpen = d->isVisible();
            QTest::keyClick(d, Qt::Key_Escape);
        });
        QVERIFY(!m_qt.launchSettings(launch));
        QCOMPARE(asked, QList<bool>{onDesktop});
        QCOMPARE(m_scripted.texts(), QStringList{QStringLiteral("made, desktop %1").arg(onDesktop)});
        QCOMPARE(m_scripted.messages.constFirst().style, Dialogs::OkInformation);
        QVERIFY(stillOpen);
        // Making a shortcut is no change to the settings.
        QCOMPARE(launch.settings, Runner::Settings());
    }

    // Browse asks the program's Dialogs for a file or a folder, starting at
    // the nearest folder there is to what the field holds; what comes back
    // fills the field and is looked up, and a cancel changes nothing.
    void browseChoosesThroughDialogs_data()
    {
        QTest::addColumn<QString>("side");
        QTest::addColumn<int>("method");
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("folder"); // else an existing file
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("answer"); // empty: cancelled

        QTest::newRow("game's Wine program")
            << QStringLiteral("Game") << int(Method::Wine) << QStringLiteral("Program") << false
            << QStringLiteral("Choose the Wine Program") << QStringLiteral("/opt/wine-9/bin/wine");
        QTest::newRow("trainer's Proton build")
            << QStringLiteral("Trainer") << int(Method::Proton) << QStringLiteral("Program") << true
            << QStringLiteral("Choose the Folder of a Proton Build") << QStringLiteral("/p/GE-Proton9-20");
        QTest::newRow("game's prefix")
            << QStringLiteral("Game") << int(Method::Proton) << QStringLiteral("Prefix") << true
            << QStringLiteral("Choose the Prefix Folder") << QStringLiteral("/s/compatdata/620/pfx");
        QTest::newRow("trainer's prefix, cancelled")
            << QStringLiteral("Trainer") << int(Method::Wine) << QStringLiteral("Prefix") << true
            << QStringLiteral("Choose the Prefix Folder") << QString();
    }

    void browseChoosesThroughDialogs()
    {
        QFETCH(QString, side);
        QFETCH(int, method);
        QFETCH(QString, field);
        QFETCH(bool, folder);
        QFETCH(QString, title);
        QFETCH(QString, answer);
        // The "not/there" part does not exist, so the nearest existing folder to the typed path is
        // the temporary folder itself.
        QTemporaryDir near;
        QVERIFY(near.isValid());
        const QString typed = near.filePath(QStringLiteral("not/there"));
        // A row with an empty answer scripts a cancelled file dialog.
        if (answer.isEmpty())
            m_scripted.fileAnswers.enqueue(std::nullopt);
        else
            m_scripted.fileAnswers.enqueue(answer);

        // Control names are built from the side and the field. For example, Trainer and Prefix
        // give cboTrainerMethod, txtTrainerPrefix and cmdTrainerPrefix.
        const QByteArray combo = "cbo" + side.toLatin1() + "Method";
        const QByteArray edit = "txt" + side.toLatin1() + field.toLatin1();
        const QByteArray browse = "cmd" + side.toLatin1() + field.toLatin1();
        QString shown;
        qsizetype askedBefore = -1;
        whenModalShows([&](QWidget *d) {
            chooseMethod(d, combo.constData(), Method(method));
            typeInto(d, edit.constData(), typed);
            // Counted after typing, so only the lookups that Browse causes are compared below.
            askedBefore = m_preview.asked.size();
            QTest::mouseClick(part<QPushButton>(d, browse.constData()), Qt::LeftButton);
            shown = part<QLineEdit>(d, edit.constData())->text();
            clickOk(d);
        });
        Dialogs::LaunchSettings launch = request();
        QVERIFY(m_qt.launchSettings(launch));

        QCOMPARE(m_scripted.fileCalls.size(), 1);
        const ScriptedDialogs::FileCall &call = m_scripted.fileCalls.constFirst();
        QCOMPARE(call.folder, folder);
        QVERIFY(!call.save);
        // A Wine program must be an existing file, while a Proton build and a prefix are folders.
        QCOMPARE(call.dialog.fileMustExist, !folder);
        QCOMPARE(call.dialog.title, title);
        QCOMPARE(call.dialog.initDir, near.path());
        const QString expected = answer.isEmpty() ? typed : answer;
        QCOMPARE(shown, expected);
        // A chosen path causes exactly one lookup, and a cancel causes none.
        QCOMPARE(m_preview.asked.size(), askedBefore + (answer.isEmpty() ? 0 : 1));
        // After OK, the field's value is kept under the matching side and field of the returned
        // settings.
        const Runner::Choice &kept = side == QLatin1String("Game") ? launch.settings.game
                                                                   : launch.settings.trainer;
        QCOMPARE(field == QLatin1String("Program") ? kept.program : kept.prefix, expected);
    }
};

QTEST_MAIN(TestLaunchSettingsDialog)
#include "test_launch_settings_dialog.moc"
