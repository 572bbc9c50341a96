// The real Launch Settings dialog: the texts, commands and fields it shows
// for each choice the user makes in it.

#include "support/LaunchSettingsDialogTest.h"

// Each test function opens the dialog on the fixture's request(), watches labels, fields and
// buttons while it is open, and closes it with Escape or OK. m_preview stands in for what the
// dialog looks up. Its asked list grows with each lookup, and its launcher field sets which
// launcher it reports.
class TestLaunchSettingsDialogFields : public LaunchSettingsDialogTest {
    Q_OBJECT

private slots:
    void init() { setUpTest(); }

    // look() takes a snapshot of the two found-labels, the refusal text and the lookup count. The
    // five entries of each list line up with five moments: on opening, after choosing Wine, after
    // typing "missing", after Return, and after moving focus.
    void foundTextsFollowTheChoice()
    {
        QStringList gameTexts, trainerTexts, refusals;
        QList<int> askedAfter;
        whenModalShows([&](QWidget *d) {
            auto *game = part<QLabel>(d, "lblGameFound");
            auto *trainer = part<QLabel>(d, "lblTrainerFound");
            auto *refusal = part<QLabel>(d, "lblRefusal");
            const auto look = [&] {
                gameTexts << game->text();
                trainerTexts << trainer->text();
                // A hidden refusal label is recorded as an empty string, so its text counts only
                // while isVisibleTo(d) is true.
                refusals << (refusal->isVisibleTo(d) ? refusal->text() : QString());
                askedAfter << int(m_preview.asked.size());
            };
            look();
            chooseMethod(d, "cboGameMethod", Method::Wine);
            look();
            // Each key of a path is no reason to read the launchers' files.
            auto *program = part<QLineEdit>(d, "txtGameProgram");
            program->setFocus();
            // keyClicks sends one key per character, seven for "missing". The next look() expects
            // the game label and the lookup count unchanged by them.
            QTest::keyClicks(program, QStringLiteral("missing"));
            look();
            // Return finishes the edit. Only now does the path "missing" reach the game label, the
            // refusal and one new lookup.
            QTest::keyClick(program, Qt::Key_Return);
            look();
            // Leaving a field unchanged asks nothing again.
            part<QLineEdit>(d, "txtGamePrefix")->setFocus();
            look();
            QTest::keyClick(d, Qt::Key_Escape);
        });
        Dialogs::LaunchSettings launch = request();
        QVERIFY(!m_qt.launchSettings(launch));

        const QString automatic = QStringLiteral("game: Automatic  ");
        const QString wine = QStringLiteral("game: Wine  ");
        const QString missing = QStringLiteral("game: Wine missing ");
        // The game label changes at the method choice and again only after Return. Entries 1 and 2
        // are equal although seven keys were typed between them. The trainer label stays the same
        // all five times.
        QCOMPARE(gameTexts, (QStringList{automatic, wine, wine, missing, missing}));
        QCOMPARE(trainerTexts, QStringList(5, QStringLiteral("trainer: Automatic ")));
        // Shown as written, markup and all.
        const QString refused = QStringLiteral("The <b>Wine</b> build is missing.");
        // The refusal text is compared verbatim, including its HTML tags, and appears only from
        // Return on.
        QCOMPARE(refusals, (QStringList{QString(), QString(), QString(), refused, refused}));
        // Looked up when the dialog opens, at each step through the list,
        // then once for the finished path and not again.
        QCOMPARE(askedAfter.size(), 5);
        QCOMPARE(askedAfter[0], 1);
        QVERIFY(askedAfter[1] > askedAfter[0]);
        QCOMPARE(askedAfter[2], askedAfter[1]);
        QCOMPARE(askedAfter[3], askedAfter[1] + 1);
        QCOMPARE(askedAfter[4], askedAfter[3]);
    }

    // Each side shows the very line a shell would run for its start, and
    // none while the launch is refused.
    void commandsShowWhatRuns()
    {
        // Snapshots are taken at three points: on opening, after the trainer is set to Wine, and
        // after the game's Wine program is set to "missing" and confirmed with Return.
        QStringList gameCommands, trainerCommands;
        whenModalShows([&](QWidget *d) {
            auto *game = part<QLabel>(d, "lblGameCommand");
            auto *trainer = part<QLabel>(d, "lblTrainerCommand");
            const auto look = [&] {
                // A hidden command label is recorded as empty, so the third entries show both
                // commands hidden while the launch is refused.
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

        // The game's command is the same in the first two snapshots, because the trainer's method
        // does not change it. It is empty in the third once the refusal shows.
        const QString game = QStringLiteral("(cd /g/pfx/drive_c/Game && WINEPREFIX=/g/pfx "
                                            "/opt/wine-9/bin/wine /g/pfx/drive_c/Game/game.exe)");
        QCOMPARE(gameCommands, (QStringList{game, game, QString()}));
        // The trainer path contains a space, so it is single-quoted. The trainer runs in the
        // game's prefix /g/pfx in both snapshots. Its Wine program follows the game's build at
        // first, then becomes /usr/bin/wine once Wine is chosen explicitly for the trainer.
        QCOMPARE(trainerCommands,
                 (QStringList{QStringLiteral("(cd /t && WINEPREFIX=/g/pfx /opt/wine-9/bin/wine '/t/My Trainer.exe')"),
                              QStringLiteral("(cd /t && WINEPREFIX=/g/pfx /usr/bin/wine '/t/My Trainer.exe')"),
                              QString()}));
    }

    void steamIsOfferedForTheGameOnly()
    {
        // Method lists are read from item data in combo order, so the comparison checks both the
        // set and the order.
        QList<int> gameMethods, trainerMethods;
        // Each flag starts at the opposite of what the test expects, so a callback that never runs
        // fails the checks instead of passing them.
        bool okWithoutAppId = true, okWithAppId = false, appIdShown = false;
        QString steamCaption;
        whenModalShows([&](QWidget *d) {
            auto *game = part<QComboBox>(d, "cboGameMethod");
            auto *trainer = part<QComboBox>(d, "cboTrainerMethod");
            for (int i = 0; i < game->count(); ++i)
                gameMethods << game->itemData(i).toInt();
            for (int i = 0; i < trainer->count(); ++i)
                trainerMethods << trainer->itemData(i).toInt();
            // findData gives -1 when Steam is absent, and itemText(-1) is empty, so the caption
            // check fails in that case.
            steamCaption = game->itemText(game->findData(int(Method::Steam)));
            chooseMethod(d, "cboGameMethod", Method::Steam);
            appIdShown = part<QLineEdit>(d, "txtGameAppId")->isVisibleTo(d);
            QPushButton *ok =
                part<QDialogButtonBox>(d, "buttonBox")->button(QDialogButtonBox::Ok);
            // OK is read with the app id empty, then again after "620" is typed, to see the app id
            // alone decide whether Steam may be accepted.
            okWithoutAppId = ok->isEnabled();
            typeInto(d, "txtGameAppId", QStringLiteral("620"));
            okWithAppId = ok->isEnabled();
            QTest::keyClick(d, Qt::Key_Escape);
        });
        Dialogs::LaunchSettings launch = request();
        QVERIFY(!m_qt.launchSettings(launch));
        const QList<int> common = {int(Method::Automatic), int(Method::Direct), int(Method::Wine),
                                   int(Method::Proton)};
        // Steam must come last in the game's list and be absent from the trainer's list; every
        // other method appears in both, in the same order.
        QCOMPARE(gameMethods, QList<int>(common) << int(Method::Steam));
        QCOMPARE(trainerMethods, common);
        QCOMPARE(steamCaption, QStringLiteral("Through Steam"));
        QVERIFY(appIdShown);
        QVERIFY2(!okWithoutAppId, "Steam cannot start a game without its app id");
        QVERIFY(okWithAppId);
    }

    void pathFieldsShowForTheirMethods_data()
    {
        // The columns are the method, whether the program and prefix fields show, whether the app
        // id field shows, and the caption of the program field's label. The caption is only
        // checked when paths is true.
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
        // Each flag starts at the negation of its expected value, so a callback that never runs
        // cannot pass.
        bool programShown = !paths, prefixShown = !paths, appIdShown = !appId;
        QString caption;
        whenModalShows([&](QWidget *d) {
            chooseMethod(d, "cboGameMethod", Method(method));
            // The program counts as shown only if both the text field and its browse button are
            // visible.
            programShown = part<QLineEdit>(d, "txtGameProgram")->isVisibleTo(d)
                           && part<QPushButton>(d, "cmdGameProgram")->isVisibleTo(d);
            prefixShown = part<QLineEdit>(d, "txtGamePrefix")->isVisibleTo(d);
            appIdShown = part<QLineEdit>(d, "txtGameAppId")->isVisibleTo(d);
            auto *group = part<QGroupBox>(d, "grpGame");
            // The caption comes from the label in grpGame whose buddy is the program field. If
            // more than one label matched, the last one found would win.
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
        if (paths)
            QCOMPARE(caption, programCaption);
    }

    // The trainer's start left to the program says what it comes to for
    // this game; left alone, it stays left to the program.
    void automaticSaysWhatItComesTo_data()
    {
        // Each row sets the launcher the preview reports and the exact text the Automatic option
        // must show for it.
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
        // The launcher is set before request, so the dialog sees it when it opens.
        m_preview.launcher = Runner::Launcher(launcher);
        QString shown;
        bool checked = false;
        whenModalShows([&](QWidget *d) {
            auto *automatic = part<QRadioButton>(d, "optAutomatic");
            // The ampersands that mark keyboard shortcuts are removed, so only the visible words
            // are compared.
            shown = automatic->text().remove(u'&');
            checked = automatic->isChecked();
            // OK is pressed without touching anything, so the label may name a resolved choice
            // while the stored start stays Automatic.
            clickOk(d);
        });
        Dialogs::LaunchSettings launch = request();
        QVERIFY(m_qt.launchSettings(launch));
        QCOMPARE(shown, text);
        QVERIFY(checked);
        QCOMPARE(launch.settings.trainerStart, TrainerStart::Automatic);
    }

    // Wine chosen for the trainer starts in the game's prefix, and the
    // dialog says so when the trainer would not meet the game: another
    // build, another prefix.
    void wineForTheTrainerJoinsTheGame()
    {
        // Snapshots are taken on opening, after choosing Wine for the trainer, after typing the
        // game's build as its program, and after typing another prefix.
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
        // Choosing Wine fills the trainer prefix with the game's /g/pfx; typing a program does not
        // change it. Typing /other/pfx replaces it.
        QCOMPARE(prefixes, (QStringList{QString(), QStringLiteral("/g/pfx"), QStringLiteral("/g/pfx"),
                                        QStringLiteral("/other/pfx")}));
        // The first warning compares the trainer's default /usr/bin/wine with the game's
        // /opt/wine-9/bin/wine. Typing the game's build clears it. The other prefix then raises
        // the prefix warning, naming both prefixes.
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
        // Each pair is (delay enabled, wait limit enabled), taken once before any tick and once
        // after each of the three ticks.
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
        // The delay spin box allows 1 to 600 seconds.
        QCOMPARE(minimum, 1);
        QCOMPARE(maximum, 600);
        using P = QPair<bool, bool>;
        // Trace: as opened, neither is enabled. AfterDelay enables only the delay, WhenRunning
        // only the wait limit, and WithGame neither again.
        QCOMPARE(enabled, (QList<P>{P(false, false), P(true, false), P(false, true), P(false, false)}));
    }
};

QTEST_MAIN(TestLaunchSettingsDialogFields)
#include "test_launch_settings_dialog_fields.moc"
