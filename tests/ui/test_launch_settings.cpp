// Project > Launch Settings... in the window: what the dialog is given,
// what becomes of the user's answer in the document and its file, and the
// shortcut it can make. The dialog itself is scripted here; the real one
// has its own test.

#include "app/Shortcut.h"
#include "document/SFile.h"
#include "platform/INIFile.h"
#include "support/WindowTest.h"
#include "ui/frmMain.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

using Runner::Method;
using Runner::TrainerStart;

// Registered so that Runner::Settings can be a column in the data-driven cases below.
Q_DECLARE_METATYPE(Runner::Settings)

namespace {

// Titles end with this name, as in the file name, then " * - ", then this name, for a changed
// document.
const QString Product = QStringLiteral("Quillmarsh Varnholt");

// Gives back the path on success and an empty string when the file can't be opened, so callers
// test isEmpty(). A short write is not detected.
QString writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    file.write(content);
    return path;
}

QString launchValue(const QString &file, const char *key)
{
    return INIFile::readINI(file, QStringLiteral("Launch"), QLatin1String(key),
                            QStringLiteral("<none>"));
}

// Gives the file's whole bytes, or an empty array when it can't be opened, so a missing file
// compares as empty.
QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The game runs in a given Wine build and prefix, and the trainer keeps its defaults. The brace
// list fills method, program, prefix and app id, in that order.
Runner::Settings chosenWine()
{
    Runner::Settings s;
    s.game = {Method::Wine, QStringLiteral("/opt/wine-9/bin/wine"), QStringLiteral("/g/pfx"), {}};
    return s;
}

} // namespace

// Each case gets a fresh temporary folder and a newly opened window. m_dialogs.settingsAnswers
// scripts what the Launch Settings dialog gives back.
class TestLaunchSettings : public WindowTest {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> m_tmp;

    // The item is found by its position. The first case checks its name, so that case also shows
    // it ends the Project menu.
    QAction *settingsItem() { return control<QMenu>(QStringLiteral("mnuProject"))->actions().last(); }

    // The document saved to a file of its own, so that it is clean and
    // titled.
    QString saveAs(const QString &name)
    {
        const QString path = m_tmp->filePath(name);
        // The document takes the path before saving, so its name and title match the file that is
        // written.
        SFile::setFileName(path);
        const Result<void> saved = SFile::saveFile(*m_window, path);
        // An empty return means the save failed.
        return saved.ok() ? path : QString();
    }

    // std::nullopt answers as a cancel, and a value answers as OK with those settings. The answer
    // is queued before trigger(), because the dialog is asked for during trigger().
    void openSettings(std::optional<Runner::Settings> answer)
    {
        m_dialogs.settingsAnswers.enqueue(answer);
        settingsItem()->trigger();
    }

private slots:
    void init()
    {
        m_tmp = std::make_unique<QTemporaryDir>();
        QVERIFY(m_tmp->isValid());
        // The test's own home: no entry of an earlier case stays in the way.
        for (const QString &folder : {Shortcut::applicationsFolder(), Shortcut::desktopFolder()})
            QVERIFY(QDir(folder).removeRecursively());
        // Opened last, so each case starts with a new window and an untitled document.
        openWindow();
    }

    void cleanup()
    {
        // A leftover answer means the case expected a dialog or a question that never came.
        QVERIFY2(m_dialogs.settingsAnswers.isEmpty() && allAnswersUsed(),
                 "a scripted answer was not used");
        // The window goes before the temporary folder that its document may be saved in.
        m_window.reset();
        m_tmp.reset();
    }

    void theItemEndsTheProjectMenuAndShowsTheDocumentsSettings()
    {
        QAction *item = settingsItem();
        QCOMPARE(item->objectName(), QStringLiteral("mnuProjectLaunchSettings"));
        // The item has no keyboard shortcut; it is reached through the menu only.
        QVERIFY(item->shortcut().isEmpty());

        Runner::Settings held = chosenWine();
        held.closeTrainerWithGame = true;
        SFile::setLaunchSettings(held);
        // Cancelled, because only what the dialog was given is checked here: the document's
        // current settings and a preview callback.
        openSettings(std::nullopt);
        QCOMPARE(m_dialogs.settingsCalls.size(), 1);
        QCOMPARE(m_dialogs.settingsCalls.constFirst().settings, held);
        // bool() tests that a preview callback was set.
        QVERIFY(bool(m_dialogs.settingsCalls.constFirst().preview));
    }

    void chosenSettingsAreKeptAndSaved_data()
    {
        QTest::addColumn<Runner::Settings>("chosen");
        QTest::addColumn<QStringList>("stored"); // key=value in the Launch section

        // The trainer's method and start are listed as Automatic, so those defaults are checked to
        // be written under their keys as well.
        QTest::newRow("game in Wine")
            << chosenWine()
            << QStringList{QStringLiteral("GameMethod=Wine"),
                           QStringLiteral("GameProgram=/opt/wine-9/bin/wine"),
                           QStringLiteral("GamePrefix=/g/pfx"),
                           QStringLiteral("TrainerMethod=Automatic"),
                           QStringLiteral("TrainerStart=Automatic")};

        Runner::Settings steam;
        steam.game = {Method::Steam, {}, {}, QStringLiteral("620")};
        steam.trainer = {Method::Proton, QStringLiteral("/p/GE-Proton9-20"),
                         QStringLiteral("/s/compatdata/620/pfx"), {}};
        // For a Steam start, only the game's app id is checked on the game side, together with the
        // trainer's Proton build and prefix.
        QTest::newRow("Steam game, trainer in Proton")
            << steam
            << QStringList{QStringLiteral("GameMethod=Steam"), QStringLiteral("GameAppId=620"),
                           QStringLiteral("TrainerMethod=Proton"),
                           QStringLiteral("TrainerProgram=/p/GE-Proton9-20"),
                           QStringLiteral("TrainerPrefix=/s/compatdata/620/pfx")};

        Runner::Settings delayed;
        delayed.trainerStart = TrainerStart::AfterDelay;
        delayed.delaySeconds = 30;
        delayed.closeTrainerWithGame = true;
        // Only the values that were set are listed; keys left at their defaults are not checked in
        // this row.
        QTest::newRow("trainer after 30 s, closed with the game")
            << delayed
            << QStringList{QStringLiteral("TrainerStart=AfterDelay"),
                           QStringLiteral("TrainerDelay=30"),
                           QStringLiteral("CloseTrainerWithGame=true")};

        Runner::Settings watched;
        watched.trainerStart = TrainerStart::WhenRunning;
        watched.waitLimitSeconds = 200;
        QTest::newRow("trainer once the game runs")
            << watched
            << QStringList{QStringLiteral("TrainerStart=WhenRunning"),
                           QStringLiteral("GameWaitLimit=200")};

        // Once the default for a launcher's game is to wait, right after
        // the game is a choice that must survive.
        Runner::Settings rightAfter;
        rightAfter.trainerStart = TrainerStart::WithGame;
        QTest::newRow("trainer right after the game") << rightAfter
                                                      << QStringList{QStringLiteral("TrainerStart=WithGame")};
    }

    void chosenSettingsAreKeptAndSaved()
    {
        QFETCH(Runner::Settings, chosen);
        QFETCH(QStringList, stored);
        const QString file = saveAs(QStringLiteral("pair.vhf"));
        QVERIFY(!file.isEmpty());
        // A freshly saved file has no Launch keys yet, so any key found later comes from this
        // choice.
        QCOMPARE(launchValue(file, "GameMethod"), QStringLiteral("<none>"));

        openSettings(chosen);
        // A choice that changes the settings marks the document changed: the flag is set and " * "
        // appears in the title.
        QVERIFY(SFile::getFileFlag());
        QCOMPARE(shownTitle(), SFile::getFileName(true) + QStringLiteral(" * - ") + Product);
        QCOMPARE(SFile::getLaunchSettings(), chosen);

        // Saving clears the flag. Each pair is then split at its first '=', so
        // "GameProgram=/opt/wine-9/bin/wine" gives the key GameProgram and the value
        // /opt/wine-9/bin/wine.
        QVERIFY(m_window->mnuFileSave_Click());
        QVERIFY(!SFile::getFileFlag());
        for (const QString &pair : stored) {
            const QString key = pair.section(u'=', 0, 0);
            QCOMPARE(launchValue(file, qPrintable(key)), pair.section(u'=', 1));
        }
        // And the file gives them back.
        SFile::resetFile();
        QCOMPARE(SFile::openFile(file).result, SFile::OpenResult::Ok);
        QCOMPARE(SFile::getLaunchSettings(), chosen);
    }

    void backToTheDefaultsDropsTheSection()
    {
        SFile::setLaunchSettings(chosenWine());
        const QString file = saveAs(QStringLiteral("pair.vhf"));
        QVERIFY(contentOf(file).contains("[Launch]"));

        // Settings equal to Runner::Settings() are the defaults. Choosing them and saving leaves
        // no [Launch] header at all, and the failure message prints the file.
        openSettings(Runner::Settings());
        QVERIFY(SFile::getFileFlag());
        QVERIFY(m_window->mnuFileSave_Click());
        QVERIFY2(!contentOf(file).contains("[Launch]"), contentOf(file).constData());
    }

    void noChangeLeavesTheDocumentAlone_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("cancelled") << true;
        QTest::newRow("OK with the settings as they were") << false;
    }

    // Whether the dialog is cancelled or OK'd with the same settings, the flag, the title, the
    // settings and the file's bytes must all stay as they were at save time.
    void noChangeLeavesTheDocumentAlone()
    {
        QFETCH(bool, cancel);
        const Runner::Settings held = chosenWine();
        SFile::setLaunchSettings(held);
        const QString file = saveAs(QStringLiteral("pair.vhf"));
        const QByteArray before = contentOf(file);
        const QString title = shownTitle();

        m_dialogs.settingsAnswers.enqueue(cancel ? std::nullopt
                                                 : std::optional<Runner::Settings>(held));
        settingsItem()->trigger();

        QVERIFY(!SFile::getFileFlag());
        QCOMPARE(shownTitle(), title);
        QCOMPARE(SFile::getLaunchSettings(), held);
        QCOMPARE(contentOf(file), before);
    }

    void previewPlansTheWindowsProgramsUnderTheGivenSettings()
    {
        // Only the paths are needed, so these scripts are not made executable.
        const QString game = writeFile(m_tmp->filePath(QStringLiteral("game")), "#!/bin/sh\n");
        const QString trainer = writeFile(m_tmp->filePath(QStringLiteral("trainer")), "#!/bin/sh\n");
        // The paths go into the window's fields without a save, so the preview plans from the
        // window as it stands.
        m_window->findChild<QLineEdit *>(QStringLiteral("txtGamePath"))->setText(game);
        m_window->findChild<QLineEdit *>(QStringLiteral("txtTrainerPath"))->setText(trainer);
        openSettings(std::nullopt);
        const Dialogs::LaunchSettings shown = m_dialogs.settingsCalls.constFirst();

        Runner::Settings direct;
        direct.game.method = Method::Direct;
        direct.trainer.method = Method::Direct;
        // With Direct on both sides, each program is planned to start itself and nothing is
        // refused.
        const Runner::Plan plain = shown.preview(direct);
        QCOMPARE(plain.gameText, QStringLiteral("started directly"));
        QCOMPARE(plain.trainerText, QStringLiteral("started directly"));
        QVERIFY(!plain.refusal);

        // The settings asked about, not the document's.
        const QString absent = m_tmp->filePath(QStringLiteral("no-wine/bin/wine"));
        Runner::Settings wine;
        wine.game = {Method::Wine, absent, QString(), {}};
        const Runner::Plan refused = shown.preview(wine);
        QVERIFY(refused.refusal);
        QVERIFY2(refused.refusal->reason.contains(absent), qPrintable(refused.refusal->reason));
        // Proton picked, its folder not yet: the text still reads whole.
        Runner::Settings proton;
        proton.trainer = {Method::Proton, QString(), QString(), {}};
        const Runner::Plan unnamed = shown.preview(proton);
        QCOMPARE(unnamed.trainerText, QStringLiteral("with Proton in its default prefix"));
        QVERIFY(unnamed.refusal);
        // Previews never write back: the document still holds the default settings after three
        // calls.
        QCOMPARE(SFile::getLaunchSettings(), Runner::Settings());
    }

    void previewOfProgramsNotChosenYet_data()
    {
        QTest::addColumn<bool>("trainerLaunchesGame");
        QTest::addColumn<QString>("gameText");
        QTest::newRow("no paths") << false << QStringLiteral("no game chosen yet");
        QTest::newRow("the trainer starts the game") << true << QStringLiteral("started by the trainer");
    }

    // With no game path set, the game text depends only on the check box, and the trainer text is
    // the same in both rows.
    void previewOfProgramsNotChosenYet()
    {
        QFETCH(bool, trainerLaunchesGame);
        QFETCH(QString, gameText);
        m_window->findChild<QCheckBox *>(QStringLiteral("chkTrainerLaunchesGame"))
            ->setChecked(trainerLaunchesGame);
        openSettings(std::nullopt);
        const Runner::Plan plan = m_dialogs.settingsCalls.constFirst().preview(Runner::Settings());
        QCOMPARE(plan.gameText, gameText);
        QCOMPARE(plan.trainerText, QStringLiteral("no trainer chosen yet"));
    }

    // A shortcut is offered only for a saved document that has not changed since; an edit after
    // saving withdraws the offer.
    void shortcutOnlyForTheSavedFileAsShown_data()
    {
        QTest::addColumn<bool>("save");
        QTest::addColumn<bool>("changeAfter");
        QTest::addColumn<bool>("offered");
        QTest::newRow("untitled") << false << false << false;
        QTest::newRow("saved, then changed") << true << true << false;
        QTest::newRow("saved") << true << false << true;
    }

    void shortcutOnlyForTheSavedFileAsShown()
    {
        QFETCH(bool, save);
        QFETCH(bool, changeAfter);
        QFETCH(bool, offered);
        if (save)
            QVERIFY(!saveAs(QStringLiteral("pair.vhf")).isEmpty());
        if (changeAfter)
            m_window->findChild<QLineEdit *>(QStringLiteral("txtGameSwitch"))->setText(QStringLiteral("-w"));
        openSettings(std::nullopt);
        // createShortcut converts to false when no shortcut is offered.
        QCOMPARE(bool(m_dialogs.settingsCalls.constFirst().createShortcut), offered);
    }

    void shortcutLaunchesTheSavedFile_data()
    {
        QTest::addColumn<bool>("onDesktop");
        QTest::newRow("menu only") << false;
        QTest::newRow("and on the desktop") << true;
    }

    void shortcutLaunchesTheSavedFile()
    {
        QFETCH(bool, onDesktop);
        // init removed the desktop folder, so it is made again before the shortcut is asked for.
        QVERIFY(QDir().mkpath(Shortcut::desktopFolder()));
        // A name with a space checks that the entry's Name keeps it as written, without the .vhf
        // extension.
        const QString file = saveAs(QStringLiteral("Half Life.vhf"));
        openSettings(std::nullopt);
        // Called directly, as the dialog's button would call it, with this row's desktop choice.
        const QString message = m_dialogs.settingsCalls.constFirst().createShortcut(onDesktop);

        const QString entryName = Shortcut::entryFileName(file);
        const QString menuEntry = Shortcut::applicationsFolder() + u'/' + entryName;
        const QString desktopEntry = Shortcut::desktopFolder() + u'/' + entryName;
        const QByteArray text = contentOf(menuEntry);
        QVERIFY2(text.contains("Name=Half Life\n"), text.constData());
        // The entry runs vholt-launch from the program's own folder, with the saved file as its
        // argument.
        const QString launcher = QCoreApplication::applicationDirPath() + QStringLiteral("/vholt-launch");
        QVERIFY2(text.contains(launcher.toUtf8()), text.constData());
        QVERIFY2(text.contains(file.toUtf8()), text.constData());
        QCOMPARE(QFile::exists(desktopEntry), onDesktop);

        // The returned message names each entry that was made, and names the desktop entry only
        // when one was asked for.
        QVERIFY2(message.contains(menuEntry), qPrintable(message));
        QCOMPARE(message.contains(desktopEntry), onDesktop);
        // A question of its own would have failed the test; nothing else
        // was shown meanwhile: the dialog shows the message.
        QVERIFY(m_dialogs.messages.isEmpty());
    }

    void shortcutAsksBeforeReplacingAnother_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("replace") << int(Dialogs::Yes);
        QTest::newRow("leave it") << int(Dialogs::No);
    }

    void shortcutAsksBeforeReplacingAnother()
    {
        QFETCH(int, answer);
        const QString file = saveAs(QStringLiteral("pair.vhf"));
        const QString menuEntry =
            Shortcut::applicationsFolder() + u'/' + Shortcut::entryFileName(file);
        QVERIFY(QDir().mkpath(Shortcut::applicationsFolder()));
        const QByteArray foreign = "[Desktop Entry]\nType=Application\nName=Someone else's\nExec=true\n";
        // A foreign entry sits at the very path the shortcut would take.
        QVERIFY(!writeFile(menuEntry, foreign).isEmpty());

        openSettings(std::nullopt);
        // Queued after the dialog opens and before createShortcut, since that call is what asks
        // the Yes/No question.
        m_dialogs.answers.enqueue(Dialogs::Answer(answer));
        const QString message = m_dialogs.settingsCalls.constFirst().createShortcut(false);

        QCOMPARE(m_dialogs.messages.size(), 1);
        QCOMPARE(m_dialogs.messages.constFirst().style, Dialogs::YesNoQuestion);
        QVERIFY(m_dialogs.messages.constFirst().text.contains(menuEntry));
        const bool replaced = answer == Dialogs::Yes;
        // Yes overwrites the foreign bytes; No keeps them, and the message then says "left as it
        // was".
        QCOMPARE(contentOf(menuEntry) == foreign, !replaced);
        QVERIFY2(message.contains(menuEntry), qPrintable(message));
        QCOMPARE(message.contains(QLatin1String("left as it was")), !replaced);
    }
};

QTEST_MAIN(TestLaunchSettings)
#include "test_launch_settings.moc"
