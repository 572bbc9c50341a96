// Project > Launch: what it refuses and what it tells it starts, driven as a
// user would drive it, with scripted answers to every dialog.

#include "support/WindowCommandsProject.h"

// Each slot and row gets a fresh setUpTest through init and is undone by cleanup, because every
// launch row saves a document and writes files under m_tmp.
class TestProjectLaunch : public ProjectCommandsTest {
    Q_OBJECT

private slots:
    void initTestCase() { setUpTestCase(); }
    void init() { setUpTest(); }
    void cleanup() { tearDownTest(); }

    // ---- Launch -----------------------------------------------------------

    void launchRefused_data()
    {
        // trainer and game name the kind of file made for each path, trainerLaunchesGame sets the
        // option, saved gives the save state, and message is the expected refusal text with $game
        // and $trainer as placeholders.
        QTest::addColumn<QString>("trainer"); // "script", "missing", "plain" or ""
        QTest::addColumn<QString>("game");
        QTest::addColumn<bool>("trainerLaunchesGame");
        QTest::addColumn<QString>("saved"); // "never", "dirty" or "saved"
        QTest::addColumn<QString>("message");

        const QString notSaved = QStringLiteral("Please save your work before launching the VarnFile!");
        const QString noTrainer = QStringLiteral("The trainer path you have doesn't exist!");
        const QString noGame = QStringLiteral("The game path you have doesn't exist!");
        const QString script = QStringLiteral("script");
        const QString missing = QStringLiteral("missing");
        // Both unsaved rows, one with both files missing, expect the save message, so the save
        // state is checked before either path.
        QTest::newRow("never saved") << script << script << false << QStringLiteral("never") << notSaved;
        QTest::newRow("unsaved edit") << script << script << false << QStringLiteral("dirty") << notSaved;
        QTest::newRow("unsaved and files missing")
            << missing << missing << false << QStringLiteral("dirty") << notSaved;
        // An empty trainer path is refused with the same text as a missing trainer file.
        QTest::newRow("no trainer path") << QString() << script << false << QStringLiteral("saved") << noTrainer;
        // With both files missing, the trainer message wins, so the trainer is checked before the
        // game.
        QTest::newRow("trainer and game missing")
            << missing << missing << false << QStringLiteral("saved") << noTrainer;
        QTest::newRow("game missing") << script << missing << false << QStringLiteral("saved") << noGame;
        QTest::newRow("trainer launches game, trainer missing")
            << missing << script << true << QStringLiteral("saved") << noTrainer;
        // A plain file exists but cannot start, so the refusal is a start failure that names the
        // path rather than a missing-path message.
        QTest::newRow("game cannot start")
            << script << QStringLiteral("plain") << false << QStringLiteral("saved")
            << QStringLiteral("Could not start $game:");
        QTest::newRow("trainer cannot start")
            << QStringLiteral("plain") << script << false << QStringLiteral("saved")
            << QStringLiteral("Could not start $trainer:");
    }

    void launchRefused()
    {
        QFETCH(QString, trainer);
        QFETCH(QString, game);
        QFETCH(bool, trainerLaunchesGame);
        QFETCH(QString, saved);
        QFETCH(QString, message);
        // Turns a kind into a path: "script" and "plain" write a file under m_tmp, "missing" gives
        // an absent path, and any other kind, including "", gives an empty path.
        const auto make = [this](const QString &kind, const QString &name) -> QString {
            if (kind == QLatin1String("script"))
                return writeScript(m_tmp->path(), name);
            if (kind == QLatin1String("plain"))
                return writePlainFile(m_tmp->path(), name);
            if (kind == QLatin1String("missing"))
                return missingFile(name);
            return QString();
        };
        const QString trainerPath = make(trainer, QStringLiteral("trainer.sh"));
        const QString gamePath = make(game, QStringLiteral("game.sh"));
        SFile::setTrainerPath(trainerPath);
        SFile::setGamePath(gamePath);
        SFile::setTrainerLaunchesGame(trainerLaunchesGame);
        // "saved" and "dirty" both save first; "dirty" then sets the flag, as an edit made after
        // the save would.
        if (saved != QLatin1String("never"))
            saveDocumentAs(QStringLiteral("pair.vhf"));
        if (saved == QLatin1String("dirty"))
            SFile::setFileFlag(SFile::True, *m_window);

        // The notification listener is set up before the click so that the notification the
        // refusal sends is received; ok must hold before the test goes on.
        ServiceOnBus notifications(m_bus.address, QStringLiteral("refused-notifications"));
        QVERIFY(notifications.ok);
        m_window->findChild<QPushButton *>(QStringLiteral("cmdLaunch"))->click();
        // A refusal shows exactly one message box: OkExclamation style, titled Product.
        QCOMPARE(m_dialogs.messages.size(), 1);
        const ScriptedDialogs::Message shown = m_dialogs.messages[0];
        QCOMPARE(shown.style, Dialogs::OkExclamation);
        QCOMPARE(shown.title, Product);
        // The placeholders become the real paths, for example "Could not start $game:" turns into
        // "Could not start " followed by the game.sh path and a colon.
        message.replace(QLatin1String("$game"), gamePath).replace(QLatin1String("$trainer"), trainerPath);
        if (message.startsWith(QLatin1String("Could not start"))) {
            // The path, then the system's reason on a line of its own.
            QVERIFY2(shown.text.startsWith(message + u'\n'), qPrintable(shown.text));
            // Something must follow the prefix and the line break, namely the reason given for the
            // failed start.
            QVERIFY(shown.text.size() > message.size() + 1);
        } else {
            QCOMPARE(shown.text, message);
        }
        // Told as a notification too, for a launch whose window is out of sight.
        QTRY_COMPARE_WITH_TIMEOUT(notifications.service.received().size(), 1, 10000);
        QCOMPARE(notifications.service.received().constFirst().summary, shown.text);
        // The urgency hint travels as a byte; 2 is the critical level of the desktop notification
        // standard.
        QCOMPARE(notifications.service.received().constFirst().hints.value(QStringLiteral("urgency")).value<uchar>(),
                 uchar(2));
    }

    // A launch says that it started, and what, as a notification: the
    // window's own, or, for a launch it hands to the launch command, the
    // command's, in one bubble.
    void launchTellsWhatItStarts_data()
    {
        // handedOver selects the delayed trainer start, and told lists the notification summaries
        // expected, in order.
        QTest::addColumn<bool>("trainerLaunchesGame");
        QTest::addColumn<bool>("handedOver");
        QTest::addColumn<QStringList>("told");
        QTest::newRow("game and trainer") << false << false << QStringList{QStringLiteral("Starting game...")};
        QTest::newRow("trainer alone") << true << false
                                       << QStringList{QStringLiteral("Starting the trainer, which starts the game...")};
        // Two summaries arrive for one launch: the window's "Starting game..." and then "Trainer
        // started".
        QTest::newRow("handed to the launch command")
            << false << true << QStringList{QStringLiteral("Starting game..."), QStringLiteral("Trainer started")};
    }

    void launchTellsWhatItStarts()
    {
        QFETCH(bool, trainerLaunchesGame);
        QFETCH(bool, handedOver);
        QFETCH(QStringList, told);
        ServiceOnBus notifications(m_bus.address, QStringLiteral("started-notifications"));
        QVERIFY(notifications.ok);
        const QString trainer = writeScript(m_tmp->path(), QStringLiteral("trainer.sh"));
        const QString game = writeScript(m_tmp->path(), QStringLiteral("game.sh"));
        SFile::setTrainerPath(trainer);
        SFile::setTrainerSwitch(QStringLiteral("/fly high"));
        // When the trainer launches the game, the game path is left empty, and game.sh must never
        // be recorded as started.
        SFile::setGamePath(trainerLaunchesGame ? QString() : game);
        SFile::setTrainerLaunchesGame(trainerLaunchesGame);
        // A one-second AfterDelay trainer start is the setting the handed-over row uses.
        if (handedOver) {
            Runner::Settings delayed;
            delayed.trainerStart = Runner::TrainerStart::AfterDelay;
            delayed.delaySeconds = 1;
            SFile::setLaunchSettings(delayed);
        }
        // Saved with a clear flag, so the launch is not refused.
        saveDocumentAs(QStringLiteral("pair.vhf"));

        m_window->findChild<QAction *>(QStringLiteral("mnuProjectLaunch"))->trigger();
        // A launch that is not refused shows no message box.
        QVERIFY(m_dialogs.messages.isEmpty());
        // The switch reaches the trainer as one argument.
        const QString records = m_tmp->filePath(QStringLiteral("records"));
        // Starts happen asynchronously, so QTRY polls the records file until trainer.sh shows up.
        // "/fly high" must arrive as one argument, not split at the space.
        QTRY_VERIFY(!StandIn::starts(records, QStringLiteral("trainer.sh")).isEmpty());
        QCOMPARE(StandIn::starts(records, QStringLiteral("trainer.sh")).first().arguments,
                 QStringList{QStringLiteral("/fly high")});
        if (!trainerLaunchesGame)
            QTRY_VERIFY(!StandIn::starts(records, QStringLiteral("game.sh")).isEmpty());
        else
            QVERIFY(StandIn::starts(records, QStringLiteral("game.sh")).isEmpty());

        // Waits up to 20 seconds for as many notifications as the row expects.
        QTRY_COMPARE_WITH_TIMEOUT(notifications.service.received().size(), told.size(), 20000);
        const QList<ReceivedNotification> received = notifications.service.received();
        for (qsizetype i = 0; i < told.size(); ++i) {
            QCOMPARE(received.at(i).summary, told.at(i));
            // The first notification opens a new bubble (replacesId 0), and each later one
            // replaces the id answered for the first, so the user sees one bubble.
            QCOMPARE(received.at(i).replacesId, i == 0 ? 0u : received.first().answeredId);
        }
    }
};

// QTEST_MAIN supplies main() and runs the slots; the .moc include serves the Q_OBJECT class
// declared in this file.
QTEST_MAIN(TestProjectLaunch)
#include "test_project_launch.moc"
