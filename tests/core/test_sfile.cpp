// The document: its state, the window title it writes, and the VarnFile
// format it saves and opens.

#include "document/SFile.h"
#include "support/DocumentFields.h"
#include "support/ScriptedDialogs.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest/QtTest>

#ifdef Q_OS_LINUX
#include <sys/inotify.h>
#include <unistd.h>
#endif

namespace {

// Every expected title ends in " - " followed by this string, and the refused-flag message must
// carry it as its box title.
const QString kProduct = QStringLiteral("Quillmarsh Varnholt");

// The key of the shell's hide-extensions setting as a Wine registry file
// writes it.
const char *const kAdvancedKey =
    R"([Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Advanced] 1700000000)";

// Builds the text of a user.reg file: the header line, a comment line, a blank line, the Advanced
// key, a #time line, and then valueLine as the only value under that key. The title rows change
// only valueLine, so each row tests one way of writing the hide-extensions value.
QByteArray registryWith(const char *valueLine)
{
    return QByteArray("WINE REGISTRY Version 2\n;; All keys relative to \\\\User\\\\S-1-5-21\n\n")
           + kAdvancedKey + "\n#time=1d9a0f0c2b4e6a0\n" + valueLine + "\n";
}

using Fields = DocumentFields;

// Differs from every file value and every default used below, so a refused
// open that stored anything shows.
const Fields kSentinel{true, false, QStringLiteral("/sentinel/game"), QStringLiteral("-sg"),
                       QStringLiteral("/sentinel/trainer"), QStringLiteral("-st")};

} // namespace

// SFile is called only through static functions, so the document's state lasts from one test
// function to the next. init() therefore puts it back to a known state each time. The registry
// under m_prefix, the captured dialogs and the recorded titles are also shared by all tests.
class TestSFile : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_prefix; // the Wine prefix that holds the user's registry
    // A fresh directory for each test function, made in init() and deleted in cleanup(), so files
    // one row saves never exist for the next row.
    QTemporaryDir *m_dir = nullptr;
    // Installed with setDialogs in initTestCase; it collects each message the code under test
    // shows, so tests check the messages instead of a box appearing.
    ScriptedDialogs m_dialogs;
    // Handed to setFileFlag and saveFile; titles keeps every title written, in order, and last()
    // gives the newest.
    TitleRecorder m_window;

    // Removes user.reg first, so a null array leaves no registry file at all (the "no registry"
    // row), while any non-null array, even an empty one, is written out.
    void setRegistry(const QByteArray &userReg)
    {
        const QString file = m_prefix.filePath(QStringLiteral("user.reg"));
        QFile::remove(file);
        if (!userReg.isNull())
            QVERIFY(writeFile(file, userReg));
    }

    // Checks all six getters against one Fields, in the order the aggregate initialisers in this
    // file use: trainerLaunchesGame, launchGameFirst, gamePath, gameSwitch, trainerPath,
    // trainerSwitch.
    void verifyFields(const Fields &want)
    {
        QCOMPARE(SFile::getTrainerLaunchesGame(), want.trainerLaunchesGame);
        QCOMPARE(SFile::getLaunchGameFirst(), want.launchGameFirst);
        QCOMPARE(SFile::getGamePath(), want.gamePath);
        QCOMPARE(SFile::getGameSwitch(), want.gameSwitch);
        QCOMPARE(SFile::getTrainerPath(), want.trainerPath);
        QCOMPARE(SFile::getTrainerSwitch(), want.trainerSwitch);
    }

private slots:
    void initTestCase()
    {
        // Before the window names it, the document has no name and no changes.
        QCOMPARE(SFile::getFileName(false), QString());
        QVERIFY(!SFile::getFileFlag());

        QVERIFY(m_prefix.isValid());
        // Points the registry lookup at m_prefix, so user.reg is read from there; this must be set
        // before any title is made.
        qputenv("WINEPREFIX", QFile::encodeName(m_prefix.path()));
        setDialogs(&m_dialogs);
    }

    void init()
    {
        // Order matters: the registry goes first so no title below reads a leftover setting, and
        // the titles list is cleared last so each test sees only the titles its own calls wrote.
        setRegistry(QByteArray());
        SFile::resetFile();
        // resetFile leaves the dirty flag as it was (see resetFileLeavesDirtyFlag), so the flag is
        // cleared here on its own; this call also writes a title, which the next line throws away.
        SFile::setFileFlag(SFile::False, m_window);
        m_window.titles.clear();
        m_dialogs.clear();
        // Deleting it in cleanup() removes the directory together with everything saved in it.
        m_dir = new QTemporaryDir;
        QVERIFY(m_dir->isValid());
    }

    void cleanup()
    {
        delete m_dir;
        m_dir = nullptr;
    }

    // Each row gives a name, a registry, a dirty state and the expected title, which is the base
    // name, then " *" when dirty, then " - " and the product. The extension is dropped only when
    // the registry value says to hide it.
    void title_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("userReg"); // null: no registry file
        QTest::addColumn<bool>("dirty");
        QTest::addColumn<QString>("title");

        // hide and show differ only in the dword, and missing holds another value under the same
        // key, so the hide-extensions value is absent.
        const QByteArray hide = registryWith(R"("HideFileExt"=dword:00000001)");
        const QByteArray show = registryWith(R"("HideFileExt"=dword:00000000)");
        const QByteArray missing = registryWith(R"("ShowSuperHidden"=dword:00000001)");
        const QString racing = QStringLiteral("/home/ann/Documents/My VarnFiles/Racing.vhf");
        // A Windows path with backslashes and two dots, to show that only the last suffix is
        // dropped.
        const QString cup = QStringLiteral("C:\\Games\\My VarnFiles\\Racing.Cup.vhf");

        // The marker has no extension, so the title reads the same whatever the setting says.
        QTest::newRow("untitled, hiding") << "untitled" << hide << false << "untitled - " + kProduct;
        QTest::newRow("untitled, showing, dirty")
            << "untitled" << show << true << "untitled * - " + kProduct;
        QTest::newRow("hiding") << racing << hide << false << "Racing - " + kProduct;
        QTest::newRow("hiding, dirty") << racing << hide << true << "Racing * - " + kProduct;
        QTest::newRow("showing") << racing << show << false << "Racing.vhf - " + kProduct;
        QTest::newRow("showing, dirty") << racing << show << true << "Racing.vhf * - " + kProduct;
        // An absent value counts as showing extensions.
        QTest::newRow("value missing") << racing << missing << true << "Racing.vhf * - " + kProduct;
        QTest::newRow("no registry") << racing << QByteArray() << false
                                     << "Racing.vhf - " + kProduct;
        // The header is REGEDIT4 instead of the Wine header, so the hiding value inside is ignored
        // and the extension is shown.
        QTest::newRow("not a registry file")
            << racing << QByteArray("REGEDIT4\n") + kAdvancedKey + "\n\"HideFileExt\"=dword:1\n"
            << false << "Racing.vhf - " + kProduct;
        // Backslashes separate folders here too, and only ".vhf" goes: "Racing.Cup.vhf" becomes
        // "Racing.Cup".
        QTest::newRow("windows path, hiding") << cup << hide << false << "Racing.Cup - " + kProduct;
        QTest::newRow("windows path, showing")
            << cup << show << false << "Racing.Cup.vhf - " + kProduct;
        QTest::newRow("no extension, hiding")
            << "/home/ann/Racing" << hide << false << "Racing - " + kProduct;
        // Any nonzero dword hides, whether it is all ones or 2, not only 1.
        QTest::newRow("setting -1 hides")
            << racing << registryWith(R"("HideFileExt"=dword:ffffffff)") << false
            << "Racing - " + kProduct;
        QTest::newRow("setting 2 hides")
            << racing << registryWith(R"("HideFileExt"=dword:00000002)") << false
            << "Racing - " + kProduct;
        // As text, "TRUE" and "1" hide.
        QTest::newRow("text TRUE hides") << racing << registryWith(R"("HideFileExt"="TRUE")")
                                         << false << "Racing - " + kProduct;
        QTest::newRow("text 1 hides") << racing << registryWith(R"("HideFileExt"="1")") << false
                                      << "Racing - " + kProduct;
        // Any other text shows, including "False", "yes" and the empty string.
        QTest::newRow("text False shows") << racing << registryWith(R"("HideFileExt"="False")")
                                          << false << "Racing.vhf - " + kProduct;
        QTest::newRow("text yes shows") << racing << registryWith(R"("HideFileExt"="yes")")
                                        << false << "Racing.vhf - " + kProduct;
        QTest::newRow("empty text shows") << racing << registryWith(R"("HideFileExt"="")")
                                          << false << "Racing.vhf - " + kProduct;
    }

    // The title is written by setFileFlag, not by setFileName. So the order is registry, then
    // name, then flag, and exactly one title must come of it with no message. The name is returned
    // unchanged by getFileName(false).
    void title()
    {
        QFETCH(QString, fileName);
        QFETCH(QByteArray, userReg);
        QFETCH(bool, dirty);
        QFETCH(QString, title);

        setRegistry(userReg);
        SFile::setFileName(fileName);
        SFile::setFileFlag(dirty ? SFile::True : SFile::False, m_window);

        QCOMPARE(m_window.titles, QStringList{title});
        QVERIFY(m_dialogs.messages.isEmpty());
        QCOMPARE(SFile::getFileFlag(), dirty);
        QCOMPARE(SFile::getFileName(false), fileName);
    }

    // The registry is read again on every setFileFlag and not kept from an earlier call, and
    // setting the same flag twice still writes a title each time.
    void titleFollowsSettingAndName()
    {
        const QString racing = QStringLiteral("/home/ann/Racing.vhf");
        setRegistry(registryWith(R"("HideFileExt"=dword:00000001)"));
        SFile::setFileName(racing);
        QVERIFY(m_window.titles.isEmpty()); // a new name waits for the next flag

        SFile::setFileFlag(SFile::True, m_window);
        // A repeated True is not skipped; it writes a second, identical title.
        SFile::setFileFlag(SFile::True, m_window);
        QCOMPARE(m_window.titles,
                 QStringList({"Racing * - " + kProduct, "Racing * - " + kProduct}));

        // The user changes the setting while the program runs.
        setRegistry(registryWith(R"("HideFileExt"=dword:00000000)"));
        // The new setting shows on the very next flag, with no need to rename.
        SFile::setFileFlag(SFile::False, m_window);
        QCOMPARE(m_window.last(), "Racing.vhf - " + kProduct);
        // getFileName(true) gives the last path component with its extension, whatever the setting
        // says.
        QCOMPARE(SFile::getFileName(true), QStringLiteral("Racing.vhf"));
    }

    // asks tells whether user.reg should be opened at all for that name.
    void titleAsksTheRegistryOnlyForAnExtension_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<bool>("asks");
        QTest::addColumn<QString>("title");
        QTest::newRow("untitled, the first window's")
            << "untitled" << false << "untitled - " + kProduct;
        QTest::newRow("no extension") << "/home/ann/Racing" << false << "Racing - " + kProduct;
        QTest::newRow("an extension, hidden")
            << "/home/ann/Racing.vhf" << true << "Racing - " + kProduct;
    }

    // The registry can be megabytes; a title that reads the same whatever
    // it says does not open it.
    void titleAsksTheRegistryOnlyForAnExtension()
    {
#ifdef Q_OS_LINUX
        QFETCH(QString, fileName);
        QFETCH(bool, asks);
        QFETCH(QString, title);
        setRegistry(registryWith(R"("HideFileExt"=dword:00000001)"));
        // Non-blocking, so read() returns at once with -1 when no event is queued instead of
        // hanging the test.
        const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        QVERIFY(watch >= 0);
        const QByteArray userReg = QFile::encodeName(m_prefix.filePath(QStringLiteral("user.reg")));
        // IN_OPEN queues an event each time user.reg is opened by anything.
        QVERIFY(::inotify_add_watch(watch, userReg.constData(), IN_OPEN) >= 0);
        SFile::setFileName(fileName);
        // The check relies on the registry being read inside this call, so any open has already
        // been queued when read() runs.
        SFile::setFileFlag(SFile::False, m_window);
        char events[4096];
        // A positive count means at least one open event; an empty queue gives -1 under
        // IN_NONBLOCK, which counts as not opened.
        const bool opened = ::read(watch, events, sizeof events) > 0;
        ::close(watch);
        QCOMPARE(opened, asks);
        QCOMPARE(m_window.last(), title);
#else
        // The test needs Linux inotify, so it is skipped elsewhere.
        QSKIP("inotify");
#endif
    }

    // Only the True and False constants are accepted. Since 1 is refused, True is not 1. -32768
    // and 32767 are the ends of the 16-bit range the flag takes.
    void improperFlagChangesNothing_data()
    {
        QTest::addColumn<int>("flag");
        QTest::addColumn<bool>("dirty");
        QTest::newRow("1, clean") << 1 << false;
        QTest::newRow("1, dirty") << 1 << true;
        QTest::newRow("-2, dirty") << -2 << true;
        QTest::newRow("32767, clean") << 32767 << false;
        QTest::newRow("-32768, dirty") << -32768 << true;
    }

    // A known name and flag are set, the titles are copied, and then the improper value comes in.
    // The result must be one exclamation message with the exact text and the product as its title,
    // the flag left as it was, and no new title.
    void improperFlagChangesNothing()
    {
        QFETCH(int, flag);
        QFETCH(bool, dirty);
        SFile::setFileName(QStringLiteral("/home/ann/Racing.vhf"));
        SFile::setFileFlag(dirty ? SFile::True : SFile::False, m_window);
        const QStringList titles = m_window.titles;

        // The column holds an int; every value in the table fits in qint16, so the cast keeps it.
        SFile::setFileFlag(qint16(flag), m_window);

        QCOMPARE(m_dialogs.messages.size(), 1);
        QCOMPARE(m_dialogs.messages[0].text,
                 QStringLiteral("Improper Usage: setFileFlag() requires true or false!"));
        QCOMPARE(m_dialogs.messages[0].style, Dialogs::OkExclamation);
        QCOMPARE(m_dialogs.messages[0].title, kProduct);
        QCOMPARE(SFile::getFileFlag(), dirty);
        QCOMPARE(m_window.titles, titles);
    }

    // resetFile puts the six fields back to their defaults and the name back to "untitled", but
    // the dirty flag stays set and no title is written.
    void resetFileLeavesDirtyFlag()
    {
        SFile::setFileName(QStringLiteral("/home/ann/Racing.vhf"));
        // Every field is set away from its default, so a field the reset missed would show.
        store({true, true, "/g/game", "-g", "/t/trainer", "-t"});
        SFile::setFileFlag(SFile::True, m_window);
        m_window.titles.clear();

        SFile::resetFile();

        verifyFields(Fields{});
        QCOMPARE(SFile::getFileName(false), QStringLiteral("untitled"));
        QVERIFY(SFile::getFileFlag());
        QVERIFY(m_window.titles.isEmpty());
    }

    // The comparison is exact and case-sensitive against the whole name: "Untitled", a path ending
    // in untitled, and an empty name are all not untitled.
    void untitledIsTheMarkerAlone_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<bool>("untitled");
        QTest::newRow("the marker") << "untitled" << true;
        QTest::newRow("other letter case") << "Untitled" << false;
        QTest::newRow("a file of that name") << "/home/ann/untitled" << false;
        QTest::newRow("a saved VarnFile") << "/home/ann/Racing.vhf" << false;
        QTest::newRow("no name yet") << "" << false;
    }

    void untitledIsTheMarkerAlone()
    {
        QFETCH(QString, fileName);
        QFETCH(bool, untitled);
        SFile::setFileName(fileName);
        QCOMPARE(SFile::isUntitled(), untitled);
        // Launch refuses for want of a save exactly when the document is
        // untitled (the empty trainer path refuses the others).
        QCOMPARE(SFile::launchFile().result == SFile::LaunchResult::NotSaved, untitled);
    }

    // The expected bytes show the saved format. Lines end in CRLF and the sections come as
    // General, Trainer, Game. Inside each section the keys come in a fixed order, booleans are
    // lowercase "true"/"false", and an empty value leaves nothing after '='.
    void saveNewFile_data()
    {
        QTest::addColumn<bool>("trainerLaunchesGame");
        QTest::addColumn<bool>("launchGameFirst");
        QTest::addColumn<QString>("gamePath");
        QTest::addColumn<QString>("gameSwitch");
        QTest::addColumn<QString>("trainerPath");
        QTest::addColumn<QString>("trainerSwitch");
        QTest::addColumn<QByteArray>("bytes");

        QTest::newRow("new document") << false << false << "" << "" << "" << ""
                                      << QByteArray("[General]\r\nVHF.Version=1.0\r\n"
                                                    "[Trainer]\r\nTrainerLaunchesGame=false\r\n"
                                                    "Path=\r\nSwitch=\r\n"
                                                    "[Game]\r\nLaunchGameFirst=false\r\n"
                                                    "Path=\r\nSwitch=\r\n");
        // Spaces in paths and switches are written as they are, with no quotes.
        QTest::newRow("trainer launches game")
            << true << false << "/games/Racing/racing.exe" << "-windowed"
            << "/games/Racing Trainer/trainer.exe" << "-speed 2"
            << QByteArray("[General]\r\nVHF.Version=1.0\r\n"
                          "[Trainer]\r\nTrainerLaunchesGame=true\r\n"
                          "Path=/games/Racing Trainer/trainer.exe\r\nSwitch=-speed 2\r\n"
                          "[Game]\r\nLaunchGameFirst=false\r\n"
                          "Path=/games/Racing/racing.exe\r\nSwitch=-windowed\r\n");
        QTest::newRow("launch game first") << false << true << "" << "" << "" << ""
                                           << QByteArray("[General]\r\nVHF.Version=1.0\r\n"
                                                         "[Trainer]\r\nTrainerLaunchesGame=false\r\n"
                                                         "Path=\r\nSwitch=\r\n"
                                                         "[Game]\r\nLaunchGameFirst=true\r\n"
                                                         "Path=\r\nSwitch=\r\n");
    }

    // A new save must return code 0, write exactly the expected bytes, and clear the dirty flag.
    // It must also leave the name at "untitled" and write one title, the clean untitled one.
    void saveNewFile()
    {
        QFETCH(bool, trainerLaunchesGame);
        QFETCH(bool, launchGameFirst);
        QFETCH(QString, gamePath);
        QFETCH(QString, gameSwitch);
        QFETCH(QString, trainerPath);
        QFETCH(QString, trainerSwitch);
        QFETCH(QByteArray, bytes);
        store({trainerLaunchesGame, launchGameFirst, gamePath, gameSwitch, trainerPath,
               trainerSwitch});
        // The flag is made dirty first so the save's clearing of it shows; the titles are cleared
        // so only the save's own title remains.
        SFile::setFileFlag(SFile::True, m_window);
        m_window.titles.clear();
        const QString path = m_dir->filePath(QStringLiteral("Racing.vhf"));

        QCOMPARE(SFile::saveFile(m_window, path).code(), 0);

        QCOMPARE(readFile(path), bytes);
        QVERIFY(!SFile::getFileFlag());
        // Saving does not name the document; the caller does that.
        QCOMPARE(SFile::getFileName(false), QStringLiteral("untitled"));
        QCOMPARE(m_window.titles, QStringList{"untitled - " + kProduct});
    }

    void saveKeepsWhatItDoesNotOwn()
    {
        const QString path = m_dir->filePath(QStringLiteral("Racing.vhf"));
        QVERIFY(QFile::copy(QStringLiteral(VHOLT_FIXTURES "/varnfile/extra.vhf"), path));
        // The copy can be written to, whatever the permissions of the fixture it came from.
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
        store({false, true, "/games/Racing/racing.exe", "-new",
               "/games/Racing Trainer/trainer.exe", ""});

        // Byte-for-byte equality with extra-saved.vhf means the save changes only the keys it
        // writes and keeps everything else the fixture holds.
        QCOMPARE(SFile::saveFile(m_window, path).code(), 0);

        QCOMPARE(readFile(path), readFile(QStringLiteral(VHOLT_FIXTURES "/varnfile/extra-saved.vhf")));
    }

    void saveFailureKeepsOldFileAndFlag_data()
    {
        QTest::addColumn<QString>("where");
        QTest::newRow("read-only file") << "read-only";
        QTest::newRow("missing folder") << "missing";
        QTest::newRow("a folder") << "folder";
    }

    // A failed save must leave the old bytes, or the lack of a file, as it was, keep the document
    // dirty, write no title and leave no temporary file in the folder.
    void saveFailureKeepsOldFileAndFlag()
    {
        QFETCH(QString, where);
        const QByteArray old = "[General]\r\nVHF.Version=1.0\r\n[Game]\r\nPath=/old\r\n";
        QString path = m_dir->filePath(QStringLiteral("Racing.vhf"));
        if (where == QLatin1String("read-only")) {
            QVERIFY(writeFile(path, old));
            // Removing the owner's write bit makes the open for writing fail.
            QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup));
        } else if (where == QLatin1String("missing")) {
            path = m_dir->filePath(QStringLiteral("No Such Folder/Racing.vhf"));
        } else {
            // A folder stands where the file would go, so the save meets a directory.
            QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("Racing.vhf")));
        }
        SFile::setFileName(path);
        store({true, true, "/new/game", "-g", "/new/trainer", "-t"});
        SFile::setFileFlag(SFile::True, m_window);
        m_window.titles.clear();

        // Any nonzero code counts as failure; the exact code is not checked here.
        QVERIFY(SFile::saveFile(m_window, path).code() != 0);

        QVERIFY(SFile::getFileFlag());
        QVERIFY(m_window.titles.isEmpty());
        if (where == QLatin1String("read-only"))
            QCOMPARE(readFile(path), old);
        else if (where == QLatin1String("missing"))
            QVERIFY(!QFileInfo::exists(QFileInfo(path).absolutePath()));
        else
            QVERIFY(QFileInfo(path).isDir());
        // Nothing half-written is left beside it.
        const QStringList left = where == QLatin1String("read-only")
                                     ? QStringList{QStringLiteral("Racing.vhf")}
                                     : QStringList();
        // QDir::Hidden is included so a half-written dot-file would be listed; the folder row's
        // directory is left out by QDir::Files.
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), left);
        // Gives the owner write permission back before the directory is removed in cleanup().
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    }

    // code is the OpenResult as an int, with 0 for a file that loaded. Refused rows expect the
    // kSentinel fields, so a refused open must change nothing.
    void open_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("trainerLaunchesGame");
        QTest::addColumn<bool>("launchGameFirst");
        QTest::addColumn<QString>("gamePath");
        QTest::addColumn<QString>("gameSwitch");
        QTest::addColumn<QString>("trainerPath");
        QTest::addColumn<QString>("trainerSwitch");

        // The same body each time, with both booleans true and all four strings set; only the
        // version differs.
        const auto withVersion = [](const char *version) -> QByteArray {
            return QByteArray("[General]\r\nVHF.Version=") + version
                   + "\r\n[Trainer]\r\nTrainerLaunchesGame=true\r\nPath=/t/trainer.exe\r\n"
                     "Switch=-t\r\n[Game]\r\nLaunchGameFirst=true\r\nPath=/g/game.exe\r\n"
                     "Switch=-g\r\n";
        };
        const auto loaded = [](const char *name, const QByteArray &content) {
            QTest::newRow(name) << content << 0 << true << true << "/g/game.exe" << "-g"
                                << "/t/trainer.exe" << "-t";
        };
        const auto refused = [](const char *name, const QByteArray &content, SFile::OpenResult code) {
            QTest::newRow(name) << content << int(code) << kSentinel.trainerLaunchesGame
                                << kSentinel.launchGameFirst << kSentinel.gamePath
                                << kSentinel.gameSwitch << kSentinel.trainerPath
                                << kSentinel.trainerSwitch;
        };

        // A version equal to 1 loads however many zero parts follow: "1", "1.0", "1.00" and
        // "1.0.0".
        loaded("version 1", withVersion("1"));
        loaded("version 1.0", withVersion("1.0"));
        loaded("version 1.00", withVersion("1.00"));
        loaded("version 1.0.0", withVersion("1.0.0"));
        // Anything above 1 is NewerVersion, also when only a third part is higher.
        refused("version 1.1", withVersion("1.1"), SFile::OpenResult::NewerVersion);
        refused("version 1.0.1", withVersion("1.0.1"), SFile::OpenResult::NewerVersion);
        refused("version 2.0", withVersion("2.0"), SFile::OpenResult::NewerVersion);
        // A lower version, a version that is not a number, no version, bytes that are not INI at
        // all, and an empty file are all OlderVersion.
        refused("version 0.9", withVersion("0.9"), SFile::OpenResult::OlderVersion);
        refused("version not a number", withVersion("abc"), SFile::OpenResult::OlderVersion);
        refused("no version", QByteArray("[Game]\r\nPath=/g/game.exe\r\n"),
                SFile::OpenResult::OlderVersion);
        refused("not an INI file", QByteArray("PK\x03\x04\x00\x01\xff\xfe junk", 13),
                SFile::OpenResult::OlderVersion);
        refused("empty file", QByteArray(""), SFile::OpenResult::OlderVersion);
        // This value gets a code of its own, UnreadableVersion, not NewerVersion.
        refused("version 1.99999", withVersion("1.99999"), SFile::OpenResult::UnreadableVersion);

        // Only the exact lowercase "true" counts; "True" and "TRUE" read as false. These rows use
        // LF line ends, which open accepts as well as CRLF.
        QTest::newRow("only exact true is true")
            << QByteArray("[General]\nVHF.Version=1.0\n[Trainer]\nTrainerLaunchesGame=True\n"
                          "[Game]\nLaunchGameFirst=TRUE\n")
            << 0 << false << false << "" << "" << "" << "";
        // LaunchGameFirst=true in the same file shows that the other field is read while "1" is
        // not taken as true.
        QTest::newRow("1 is not true")
            << QByteArray("[General]\nVHF.Version=1.0\n[Trainer]\nTrainerLaunchesGame=1\n"
                          "[Game]\nLaunchGameFirst=true\n")
            << 0 << false << true << "" << "" << "" << "";
        // A missing Game section gives false and empty strings. Spaces around the switch value are
        // trimmed, so "  -x  \"y\" " becomes "-x  \"y\"", while the inner spaces, the quotes and
        // the path's backslashes stay.
        QTest::newRow("no game section")
            << QByteArray("[General]\nVHF.Version=1.0\n[Trainer]\nTrainerLaunchesGame=true\n"
                          "Path=C:\\Tools\\trainer.exe\nSwitch=  -x  \"y\" \n")
            << 0 << true << false << "" << "" << "C:\\Tools\\trainer.exe" << "-x  \"y\"";
    }

    // The document is named and made dirty before the open, so the check shows that open changes
    // only the six fields and neither the name, the flag nor the title.
    void open()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, code);
        const QString path = m_dir->filePath(QStringLiteral("Racing.vhf"));
        QVERIFY(writeFile(path, content));
        store(kSentinel);
        const QString name = QStringLiteral("/home/ann/Current.vhf");
        SFile::setFileName(name);
        SFile::setFileFlag(SFile::True, m_window);
        m_window.titles.clear();

        QCOMPARE(int(SFile::openFile(path).result), code);

        QFETCH(bool, trainerLaunchesGame);
        QFETCH(bool, launchGameFirst);
        QFETCH(QString, gamePath);
        QFETCH(QString, gameSwitch);
        QFETCH(QString, trainerPath);
        QFETCH(QString, trainerSwitch);
        verifyFields({trainerLaunchesGame, launchGameFirst, gamePath, gameSwitch, trainerPath,
                      trainerSwitch});
        // Naming the document and marking it clean is the caller's business.
        QCOMPARE(SFile::getFileName(false), name);
        QVERIFY(SFile::getFileFlag());
        QVERIFY(m_window.titles.isEmpty());
    }

    // A missing file, an empty path and a path below a plain file all give NoSuchFile with an
    // empty reason; a folder gives UnreadableFile and the reason "Is a directory".
    void openNothingThere_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("reason");
        const int none = int(SFile::OpenResult::NoSuchFile);
        QTest::newRow("missing file") << "Missing.vhf" << none << "";
        QTest::newRow("empty path") << "" << none << "";
        QTest::newRow("below a file") << "Plain.txt/Racing.vhf" << none << "";
        // There, but no file: said as what it is, not as missing.
        QTest::newRow("folder") << "Folder.vhf" << int(SFile::OpenResult::UnreadableFile)
                                << "Is a directory";
    }

    void openNothingThere()
    {
        QFETCH(QString, name);
        QFETCH(int, code);
        QFETCH(QString, reason);
        // m_dir is new for each row, so these are made again each time.
        QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("Folder.vhf")));
        QVERIFY(writeFile(m_dir->filePath(QStringLiteral("Plain.txt")), "text\n"));
        store(kSentinel);
        // An empty name gives a null path instead of the directory itself.
        const QString path = name.isEmpty() ? QString() : m_dir->filePath(name);

        const SFile::Opened opened = SFile::openFile(path);
        QCOMPARE(int(opened.result), code);
        QCOMPARE(opened.failure.reason, reason);

        verifyFields(kSentinel);
        // Still "untitled" from init(), since openFile never names the document.
        QCOMPARE(SFile::getFileName(false), QStringLiteral("untitled"));
    }

    // linkAtOpen puts a link at the name before the open; change replaces the name with a link to
    // the start-up file after the open.
    void saveGoesOnlyWhereTheDocumentWasOpened_data()
    {
        QTest::addColumn<bool>("linkAtOpen"); // Racing.vhf a link to Real.vhf when opened
        QTest::addColumn<QString>("change");  // made between Open and Save
        QTest::addColumn<bool>("saved");
        QTest::newRow("nothing changed") << false << "" << true;
        QTest::newRow("file replaced by a link to a start-up file") << false << "to profile" << false;
        QTest::newRow("saved through the link of the Open") << true << "" << true;
        QTest::newRow("link retargeted to a start-up file") << true << "to profile" << false;
    }

    // Someone puts a link where the VarnFile was, between Open and Save:
    // Save must not write into wherever it leads.
    void saveGoesOnlyWhereTheDocumentWasOpened()
    {
        QFETCH(bool, linkAtOpen);
        QFETCH(QString, change);
        QFETCH(bool, saved);
        const QString named = m_dir->filePath(QStringLiteral("Racing.vhf"));
        const QString real = m_dir->filePath(QStringLiteral("Real.vhf"));
        // A file the user never asked to write, whose bytes are checked after every save.
        const QString profile = m_dir->filePath(QStringLiteral(".profile"));
        const QByteArray profileBytes = "# ~/.profile\nexport PATH=\"$HOME/bin:$PATH\"\n";
        const QByteArray varnFile = "[General]\r\nVHF.Version=1.0\r\n[Game]\r\nPath=/g/old.exe\r\n";
        QVERIFY(writeFile(profile, profileBytes));
        // With a link at open, the VarnFile goes into Real.vhf and the name becomes a link to it;
        // otherwise it is a plain file at the name.
        QVERIFY(writeFile(linkAtOpen ? real : named, varnFile));
        if (linkAtOpen)
            QVERIFY(QFile::link(real, named));
        // The open goes through the name, following the link when there is one.
        QCOMPARE(int(SFile::openFile(named).result), 0);
        // The name is set after the open because open does not set it.
        SFile::setFileName(named);
        SFile::setGamePath(QStringLiteral("/g/new.exe"));
        SFile::setFileFlag(SFile::True, m_window);
        if (change == QLatin1String("to profile")) {
            // The name now leads to the start-up file: when there was no link this replaces the
            // file, and when there was one it retargets the link.
            QVERIFY(QFile::remove(named));
            QVERIFY(QFile::link(profile, named));
        }
        // Read through the name, so after the change these are the start-up file's bytes.
        const QByteArray before = readFile(named);
        m_window.titles.clear();

        const Result<void> result = SFile::saveFile(m_window, named);

        // In every row the start-up file must keep its bytes, saved or not.
        QCOMPARE(readFile(profile), profileBytes);
        // The flag is cleared only when the save went through.
        QCOMPARE(SFile::getFileFlag(), !saved);
        if (saved) {
            QVERIFY(result.ok());
            QVERIFY(readFile(named).contains("Path=/g/new.exe"));
            // A link that was there at open is kept and written through; a plain file stays plain.
            QCOMPARE(QFileInfo(named).isSymLink(), linkAtOpen);
            return;
        }
        // -1 is the code for a save refused because the name now leads somewhere else.
        QCOMPARE(result.code(), -1);
        // The message names both the VarnFile's path and where the link now leads.
        QCOMPARE(SFile::saveMessage(result.failure()),
                 QStringLiteral("The VarnFile \"%1\" has been replaced by a link to \"%2\" since it "
                                "was opened, so nothing was saved. Save the VarnFile under another name.")
                     .arg(named, profile));
        QCOMPARE(readFile(named), before);
        // The link is left as it was, still pointing at the start-up file.
        QCOMPARE(QFileInfo(named).symLinkTarget(), profile);
        QVERIFY(m_window.titles.isEmpty());

        // Another name is the user's choice: Save As goes where it leads.
        const QString copy = m_dir->filePath(QStringLiteral("Copy.vhf"));
        QVERIFY(SFile::saveFile(m_window, copy).ok());
        QVERIFY(readFile(copy).contains("Path=/g/new.exe"));
    }

    // Awkward values must come back unchanged. There is a path with non-ASCII letters, spaces and
    // brackets, a 300-character switch, and a path with ';' and '#'. There is also a switch with
    // spaces at both ends, quotes and '=', even though open trims spaces around a plain value.
    void saveThenOpenGivesTheSameDocument()
    {
        QString longSwitch;
        // Appends "-opt0=\"v 0\" ", then "-opt1=..." and so on until there are at least 300
        // characters; it is then cut to 299 and 'Z' is added, giving exactly 300.
        for (int i = 0; longSwitch.size() < 300; ++i)
            longSwitch += QStringLiteral("-opt%1=\"v %1\" ").arg(i);
        longSwitch.truncate(299);
        longSwitch += QLatin1Char('Z'); // the last character shows a cut
        QCOMPARE(longSwitch.size(), 300);

        const Fields doc{false, true,
                         QStringLiteral("/home/ann/.wine/drive_c/Program Files/Räcing [EU]/game.exe"),
                         longSwitch,
                         QStringLiteral("C:\\Trainers\\racing;trainer#1.exe"),
                         QStringLiteral("  padded \"quoted\" = value  ")};
        store(doc);
        const QString path = m_dir->filePath(QStringLiteral("Round Trip.vhf"));
        QCOMPARE(SFile::saveFile(m_window, path).code(), 0);

        // The fields are cleared first, so any value seen afterwards came from the file.
        SFile::resetFile();
        QCOMPARE(int(SFile::openFile(path).result), 0);

        verifyFields(doc);
    }
};

// Runs the tests under a QCoreApplication, without a GUI; the .moc include is needed because the
// Q_OBJECT class is defined in this .cpp file.
QTEST_GUILESS_MAIN(TestSFile)
#include "test_sfile.moc"
