// The launch choices as they travel in the pair's file: written only when
// chosen, read back exactly, hand-edited values held to what a launch
// accepts.

#include "platform/INIFile.h"
#include "support/RunnerTable.h"

#include <QtTest/QtTest>

using namespace RunnerTable;

// settingsSaved reuses one file across several saves and opens, and settingsReadLeniently writes a
// fresh file for each row.
class TestRunnersSettings : public QObject, public Home {
    Q_OBJECT

private slots:
    void initTestCase() { setUpCase(); }
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    // The choices travel in the file: absent while all are automatic, so
    // such files keep their bytes; read back exactly; gone again once the
    // user returns to the defaults.
    void settingsSaved()
    {
        const QString path = m_home->filePath(QStringLiteral("pair.vhf"));
        // The exact bytes, CRLF line ends included, that a save with only the two paths set must
        // produce; there is no [Launch] section.
        const QByteArray plain = "[General]\r\nVHF.Version=1.0\r\n[Trainer]\r\n"
                                 "TrainerLaunchesGame=false\r\nPath=t.exe\r\nSwitch=\r\n[Game]\r\n"
                                 "LaunchGameFirst=false\r\nPath=g.exe\r\nSwitch=\r\n";
        SFile::setGamePath(QStringLiteral("g.exe"));
        SFile::setTrainerPath(QStringLiteral("t.exe"));
        QVERIFY(SFile::saveFile(m_window, path).ok());
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Before any choice is made the file holds only the paths' sections.
        QCOMPARE(f.readAll(), plain);
        f.close();

        // Each part gets a value other than its default: the game on Proton with a prefix, the
        // trainer on Wine, a start, a wait limit and closing with the game. Every one of them must
        // survive the round trip.
        Runner::Settings chosen;
        chosen.game = choice(Runner::Method::Proton, "/opt/proton", "/games/pfx");
        chosen.trainer = choice(Runner::Method::Wine, "/usr/lib/wine/wine", "");
        chosen.trainerStart = Runner::TrainerStart::WhenRunning;
        chosen.waitLimitSeconds = 45;
        chosen.closeTrainerWithGame = true;
        SFile::setLaunchSettings(chosen);
        QVERIFY(SFile::saveFile(m_window, path).ok());
        SFile::resetFile();
        // resetFile must bring the settings back to their defaults first, or the compare after
        // openFile could pass without anything having been read.
        QCOMPARE(SFile::getLaunchSettings(), Runner::Settings());
        QCOMPARE(SFile::openFile(path).result, SFile::OpenResult::Ok);
        QCOMPARE(SFile::getLaunchSettings(), chosen);
        // The game path saved alongside the launch choices comes back unchanged.
        QCOMPARE(SFile::getGamePath(), QStringLiteral("g.exe"));

        SFile::setLaunchSettings(Runner::Settings());
        QVERIFY(SFile::saveFile(m_window, path).ok());
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Back at the defaults, the save must again equal plain byte for byte, so the [Launch]
        // section is removed rather than left empty.
        QCOMPARE(f.readAll(), plain);
        f.close();

        // "Right after the game" is no longer what nothing chosen means for
        // every game: chosen, it is kept.
        Runner::Settings rightAfter;
        rightAfter.trainerStart = Runner::TrainerStart::WithGame;
        SFile::setLaunchSettings(rightAfter);
        QVERIFY(SFile::saveFile(m_window, path).ok());
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Choosing only the start is enough to write the section, and it opens with
        // GameMethod=Automatic.
        QVERIFY(f.readAll().contains("\r\n[Launch]\r\nGameMethod=Automatic\r\n"));
        // INIFile reads the key straight from disk, apart from SFile.
        QCOMPARE(INIFile::readINI(path, QStringLiteral("Launch"), QStringLiteral("TrainerStart")),
                 QStringLiteral("WithGame"));
        SFile::resetFile();
        QCOMPARE(SFile::openFile(path).result, SFile::OpenResult::Ok);
        QCOMPARE(SFile::getLaunchSettings(), rightAfter);
    }

    // Hand-edited values are held to what a launch accepts.
    void settingsReadLeniently_data()
    {
        // Each row gives the [Launch] text to write, then the expected delay, wait limit, trainer
        // method and start, the last two as ints.
        QTest::addColumn<QByteArray>("section");
        QTest::addColumn<int>("delay");
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("trainerMethod");
        QTest::addColumn<int>("start");
        const int automatic = int(Runner::TrainerStart::Automatic);

        // 9000 is expected to come down to 600, and 0 to rise to 1.
        QTest::newRow("out of range") << QByteArray("TrainerDelay=9000\r\nGameWaitLimit=0\r\n") << 600
                                      << 1 << int(Runner::Method::Automatic) << automatic;
        // A value that is not a number, or is empty, falls back to 10 and 120, the values the
        // other rows expect when a key is absent.
        QTest::newRow("no numbers") << QByteArray("TrainerDelay=soon\r\nGameWaitLimit=\r\n") << 10
                                    << 120 << int(Runner::Method::Automatic) << automatic;
        // Steam is read back as Automatic for the trainer.
        QTest::newRow("Steam cannot start a trainer")
            << QByteArray("TrainerMethod=Steam\r\n") << 10 << 120 << int(Runner::Method::Automatic) << automatic;
        // wINE and withgame match whatever their case.
        QTest::newRow("names in any case")
            << QByteArray("TrainerMethod=wINE\r\nTrainerStart=withgame\r\n") << 10 << 120
            << int(Runner::Method::Wine) << int(Runner::TrainerStart::WithGame);
        QTest::newRow("a start we do not know") << QByteArray("TrainerStart=soon\r\n") << 10 << 120
                                                << int(Runner::Method::Automatic) << automatic;
    }

    void settingsReadLeniently()
    {
        QFETCH(QByteArray, section);
        QFETCH(int, delay);
        QFETCH(int, limit);
        QFETCH(int, trainerMethod);
        QFETCH(int, start);
        const QString path = m_home->filePath(QStringLiteral("edited.vhf"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Only a minimal [General] header comes before the section, so any key a row leaves out
        // keeps its default.
        f.write("[General]\r\nVHF.Version=1.0\r\n[Launch]\r\n" + section);
        f.close();
        QCOMPARE(SFile::openFile(path).result, SFile::OpenResult::Ok);
        const Runner::Settings read = SFile::getLaunchSettings();
        QCOMPARE(read.delaySeconds, delay);
        QCOMPARE(read.waitLimitSeconds, limit);
        QCOMPARE(int(read.trainer.method), trainerMethod);
        QCOMPARE(int(read.trainerStart), start);
    }
};

QTEST_GUILESS_MAIN(TestRunnersSettings)
#include "test_runners_settings.moc"
