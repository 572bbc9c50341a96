// The real Launch Settings dialog: the choices the user makes in it come
// back, and what it was given shows as it is and stays on a cancel.

#include "support/LaunchSettingsDialogTest.h"

// Each test function opens the dialog through m_qt.launchSettings. It drives the dialog inside a
// whenModalShows callback, which runs while the dialog is open. Then it compares what came back.
class TestLaunchSettingsDialogChoices : public LaunchSettingsDialogTest {
    Q_OBJECT

private slots:
    // QtTest calls init before every test function and again before each data row, so setUpTest
    // runs once per row.
    void init() { setUpTest(); }

    // Each row pairs a Work script with the Runner::Settings that OK must return. The script is
    // run on the open dialog. Every field the script leaves alone keeps its default-constructed
    // value in expected.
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
        // The game is first given Wine and a program path, then switched to Steam. expected.game
        // holds only the app id "620", so the typed Wine program must not survive the switch.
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

        // Only these four fields differ from a default Runner::Settings; the game and trainer
        // paths and the trainer method stay at their defaults.
        Runner::Settings delayed;
        delayed.game.method = Method::Direct;
        delayed.trainerStart = TrainerStart::AfterDelay;
        delayed.delaySeconds = 45;
        delayed.closeTrainerWithGame = true;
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
        watched.waitLimitSeconds = 300;
        QTest::newRow("trainer once the game runs, 300 s at most")
            << Work([](QWidget *d) {
                   tick(d, "optWhenRunning");
                   setSeconds(d, "spnWaitLimit", 300);
               })
            << watched;

        // WithGame is ticked explicitly, so this row checks that an explicit choice comes back
        // rather than whatever the dialog starts with.
        Runner::Settings rightAfter;
        rightAfter.trainerStart = TrainerStart::WithGame;
        QTest::newRow("trainer right after the game, chosen")
            << Work([](QWidget *d) { tick(d, "optWithGame"); }) << rightAfter;

        // What a method does not use is not kept: going back to Automatic
        // after typing a path is the default again.
        QTest::newRow("typed, then back to Automatic")
            << Work([](QWidget *d) {
                   // The trainer gets Wine and a program path, then Automatic again. The row
                   // expects a fully default Runner::Settings, so the path typed under Wine is
                   // dropped.
                   chooseMethod(d, "cboTrainerMethod", Method::Wine);
                   typeInto(d, "txtTrainerProgram", QStringLiteral("/usr/bin/wine"));
                   chooseMethod(d, "cboTrainerMethod", Method::Automatic);
               })
            << Runner::Settings();
    }

    void choicesComeBack()
    {
        QFETCH(Work, work);
        QFETCH(Runner::Settings, expected);

        // work is captured by reference; this is only sound because the callback runs during the
        // launchSettings call below, while work is still in scope. Clicking OK makes that call
        // return true.
        whenModalShows([&work](QWidget *dialog) {
            work(dialog);
            clickOk(dialog);
        });
        Dialogs::LaunchSettings launch = request();
        // A true result means the dialog was accepted and launch.settings was overwritten with the
        // dialog's choices. These are then compared as a whole with Runner::Settings' equality.
        QVERIFY(m_qt.launchSettings(launch));
        QCOMPARE(launch.settings, expected);
    }

    void settingsShowAsTheyAreAndCancelKeepsThem()
    {
        // Every field is set away from its default, so a field dropped on the way in or out is
        // caught. The game uses Proton with a path containing a space, and the trainer uses Wine
        // with only a prefix. WhenRunning is chosen with both a delay of 33 and a wait limit of
        // 90.
        Runner::Settings held;
        held.game = {Method::Proton, QStringLiteral("/p/Proton 9.0"), QStringLiteral("/pfx"), {}};
        held.trainer = {Method::Wine, QString(), QStringLiteral("/t/pfx"), {}};
        held.trainerStart = TrainerStart::WhenRunning;
        held.delaySeconds = 33;
        held.waitLimitSeconds = 90;
        held.closeTrainerWithGame = true;

        // Checked once the dialog is closed: a failed check in here would
        // leave it open.
        Runner::Settings shown;
        // Values are copied out to these locals, and each QCOMPARE runs after launchSettings
        // returns.
        QString program;
        bool whenRunning = false;
        int waitLimit = 0;
        whenModalShows([&](QWidget *d) {
            // qobject_cast gives null when d is not a LaunchSettingsDialog. shown then stays
            // default and fails the comparison with held later, rather than dereferencing null.
            if (auto *dialog = qobject_cast<LaunchSettingsDialog *>(d))
                shown = dialog->settings();
            // The raw widgets are read too, so the check does not depend only on the dialog's own
            // settings() reading back what it was given.
            program = part<QLineEdit>(d, "txtGameProgram")->text();
            whenRunning = part<QRadioButton>(d, "optWhenRunning")->isChecked();
            waitLimit = part<QSpinBox>(d, "spnWaitLimit")->value();
            // Changed, then thrown away.
            chooseMethod(d, "cboGameMethod", Method::Direct);
            tick(d, "chkCloseTrainer");
            // Escape rejects the dialog. The Direct method and the ticked close-trainer box set
            // just above must then not reach launch.settings.
            QTest::keyClick(d, Qt::Key_Escape);
        });
        Dialogs::LaunchSettings launch = request(held);
        // false means cancelled. launch.settings must still equal held, field for field, despite
        // the changes made inside the dialog.
        QVERIFY(!m_qt.launchSettings(launch));
        QCOMPARE(shown, held);
        QCOMPARE(program, QStringLiteral("/p/Proton 9.0"));
        QVERIFY(whenRunning);
        QCOMPARE(waitLimit, 90);
        QCOMPARE(launch.settings, held);
    }
};

QTEST_MAIN(TestLaunchSettingsDialogChoices)
#include "test_launch_settings_dialog_choices.moc"
