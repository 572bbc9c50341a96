// The real Launch Settings dialog: its shortcut and browse buttons, worked
// as a user works them.

#include "support/LaunchSettingsDialogTest.h"

// Drives the Launch Settings dialog through m_qt and checks, through the scripted dialogs and
// preview stubs of the fixture, what its shortcut and browse buttons ask for, show and store.
class TestLaunchSettingsDialogButtons : public LaunchSettingsDialogTest {
    Q_OBJECT

private slots:
    // Qt Test calls init before each test function, so every case starts from a fresh setUpTest.
    void init() { setUpTest(); }

    void createShortcutNeedsASavedFile()
    {
        // Starts true and with an empty tip, so the checks below fail if the lambda never ran
        // against the open dialog.
        bool enabled = true;
        QString tip;
        whenModalShows([&](QWidget *d) {
            auto *button = part<QPushButton>(d, "cmdCreateShortcut");
            enabled = button->isEnabled();
            tip = button->toolTip();
            // Escape dismisses the dialog, and the test expects launchSettings to report false for
            // that.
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
        launch.createShortcut = [&asked](bool desktop) {
            asked << desktop;
            return QStringLiteral("made, desktop %1").arg(desktop);
        };
        // Starts false, so a true value proves the dialog was still visible after the button
        // click.
        bool stillOpen = false;
        whenModalShows([&](QWidget *d) {
            if (onDesktop)
                tick(d, "chkShortcutOnDesktop");
            QTest::mouseClick(part<QPushButton>(d, "cmdCreateShortcut"), Qt::LeftButton);
            stillOpen = d->isVisible();
            QTest::keyClick(d, Qt::Key_Escape);
        });
        QVERIFY(!m_qt.launchSettings(launch));
        // Exactly one call, whose flag follows the desktop checkbox: ticked in the second row,
        // left alone in the first.
        QCOMPARE(asked, QList<bool>{onDesktop});
        QCOMPARE(m_scripted.texts(), QStringList{QStringLiteral("made, desktop %1").arg(onDesktop)});
        // The returned text is shown as an information message, not as a warning or a question.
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
        // The side and field names are also pieces of the widget object names built in the test.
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
        QTemporaryDir near;
        QVERIFY(near.isValid());
        const QString typed = near.filePath(QStringLiteral("not/there"));
        // An empty answer in the data row is queued as nullopt, which the scripted dialogs take as
        // a cancel.
        if (answer.isEmpty())
            m_scripted.fileAnswers.enqueue(std::nullopt);
        else
            m_scripted.fileAnswers.enqueue(answer);

        // Builds widget names from the row. For example, side Game with field Program gives
        // "cboGameMethod", "txtGameProgram" and "cmdGameProgram".
        const QByteArray combo = "cbo" + side.toLatin1() + "Method";
        const QByteArray edit = "txt" + side.toLatin1() + field.toLatin1();
        const QByteArray browse = "cmd" + side.toLatin1() + field.toLatin1();
        QString shown;
        qsizetype askedBefore = -1;
        whenModalShows([&](QWidget *d) {
            chooseMethod(d, combo.constData(), Method(method));
            typeInto(d, edit.constData(), typed);
            askedBefore = m_preview.asked.size();
            QTest::mouseClick(part<QPushButton>(d, browse.constData()), Qt::LeftButton);
            shown = part<QLineEdit>(d, edit.constData())->text();
            // OK accepts the dialog, so launchSettings returns true and writes the fields into
            // launch.settings.
            clickOk(d);
        });
        Dialogs::LaunchSettings launch = request();
        QVERIFY(m_qt.launchSettings(launch));

        QCOMPARE(m_scripted.fileCalls.size(), 1);
        const ScriptedDialogs::FileCall &call = m_scripted.fileCalls.constFirst();
        QCOMPARE(call.folder, folder);
        QVERIFY(!call.save);
        QCOMPARE(call.dialog.fileMustExist, !folder);
        QCOMPARE(call.dialog.title, title);
        QCOMPARE(call.dialog.initDir, near.path());
        // On a cancel the field keeps the typed path. Otherwise it holds the chosen one, both on
        // screen and in the saved settings.
        const QString expected = answer.isEmpty() ? typed : answer;
        QCOMPARE(shown, expected);
        QCOMPARE(m_preview.asked.size(), askedBefore + (answer.isEmpty() ? 0 : 1));
        // Picks the game or trainer Choice by side, then compares its program or prefix by field.
        const Runner::Choice &kept = side == QLatin1String("Game") ? launch.settings.game
                                                                   : launch.settings.trainer;
        QCOMPARE(field == QLatin1String("Program") ? kept.program : kept.prefix, expected);
    }
};

// QTEST_MAIN supplies main(), which runs every private slot of this class as a test.
QTEST_MAIN(TestLaunchSettingsDialogButtons)
#include "test_launch_settings_dialog_buttons.moc"
