// The start-up as a user meets it: the settings file, its question, the
// library folder, the exit codes of a refused start, About and the updater.

#include "app/VHoltMod.h"
#include "platform/DiskFile.h"
#include "platform/INIFile.h"
#include "platform/SpecialFolder.h"
#include "support/HostileFiles.h"
#include "support/ScriptedDialogs.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <memory>
#include <sys/resource.h>

using namespace VHoltMod;

namespace {

// The message texts are compared literally with what the program shows, so a changed prompt must
// be changed here too.
const QString ProductName = QStringLiteral("Quillmarsh Varnholt");
const QString SettingsQuestion = QStringLiteral(
    "The Quillmarsh Varnholt configuration settings need to be updated.  Do that now?");
const QString LibraryQuestion = QStringLiteral("The VarnFile folder does not exist.  Create it?");
const QString LibraryCreated = QStringLiteral("VarnFile Library successfully created at: ");
const QString StopMessage = QStringLiteral(
    "Quillmarsh Varnholt requires that you create a VarnFile folder.  Now exiting!");
// getLibraryFolder returns this text in place of a path whenever no library folder results.
const QString Marker = QStringLiteral("NO_FOLDER_CREATED");

using Answers = QList<int>;

// Lets no file grow past zero bytes while it lives, which makes every file
// write fail with EFBIG even for root, where permission bits stop nothing.
class NoFileWrites {
public:
    NoFileWrites()
    {
        // SIGXFSZ is ignored before the limit drops, so a write past the limit fails with EFBIG
        // instead of ending the process by the signal's default action.
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit none = m_old;
        // Only the soft limit is lowered, and any process may raise its soft limit back up to the
        // hard limit, so the destructor needs no privilege.
        none.rlim_cur = 0;
        m_ok = setrlimit(RLIMIT_FSIZE, &none) == 0;
    }
    ~NoFileWrites()
    {
        // Undone in reverse order: the limit goes back before the handler.
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    bool ok() const { return m_ok; }

private:
    rlimit m_old {};
    void (*m_oldHandler)(int) = nullptr;
    bool m_ok = false;
};

} // namespace

class TestStartup : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void firstStartCreatesSettingsFile_data();
    void firstStartCreatesSettingsFile();
    void existingSettingsFileIsLeftAlone();
    void settingsQuestion_data();
    void settingsQuestion();
    void startUpOutcome_data();
    void startUpOutcome();
    void firstStartOnABareAccount();
    void settingsFileThatCannotBeUsed_data();
    void settingsFileThatCannotBeUsed();
    void libraryFolder_data();
    void libraryFolder();
    void libraryFailureIsNeverAnnouncedAsSuccess_data();
    void libraryFailureIsNeverAnnouncedAsSuccess();
    void aboutText();
    void updater();
    void updaterThatCannotStart();

private:
    QString home() const { return m_home->path(); }
    QString documents() const { return home() + QStringLiteral("/Documents"); }
    // Asks SpecialFolder rather than building the path, so it follows the XDG_CONFIG_HOME that
    // init sets.
    QString appData() const { return SpecialFolder::getSpecialFolder(SpecialFolder::CSIDL_APPDATA); }
    QString settingsPath() const { return appData() + QStringLiteral("/Quillmarsh/Varnholt/VHolt.ini"); }
    QString library() const { return documents() + QStringLiteral("/My VarnFiles"); }
    // Fills in the places a table row can only name.
    QString expand(QString text) const
    {
        // "{prog}" becomes the program folder, "{docs}" the documents folder, and every '@' the
        // home, so "@/Elsewhere" becomes home + "/Elsewhere". A row therefore cannot hold a
        // literal '@'.
        return text.replace(QStringLiteral("{prog}"), programFolder())
            .replace(QStringLiteral("{docs}"), documents())
            .replace(u'@', home());
    }
    QByteArray expand(const QByteArray &text) const { return expand(QString::fromUtf8(text)).toUtf8(); }
    // A null libraryRecord writes no [Library] section, while an empty one writes an empty Folder
    // value. Lines end in CRLF, as in the file settingsCheck writes itself.
    void writeCurrentSettings(const QString &libraryRecord = QString())
    {
        QByteArray content = "[General]\r\nVersion=1.0.4\r\nPath=" + programFolder().toUtf8() + "\r\n";
        if (!libraryRecord.isNull())
            content += "[Library]\r\nFolder=" + libraryRecord.toUtf8() + "\r\n";
        QVERIFY(writeFile(settingsPath(), content));
    }
    void answer(const Answers &answers)
    {
        // Answers are queued in the order the dialogs will ask. cleanup fails the test if one is
        // left over.
        for (int a : answers)
            m_dialogs->answers.enqueue(Dialogs::Answer(a));
    }
    QStringList styles() const
    {
        // Styles become decimal strings so that table rows can list them as text.
        QStringList out;
        for (const auto &m : m_dialogs->messages)
            out << QString::number(m.style);
        return out;
    }

    // Holds HOME, XDG_CONFIG_HOME and XDG_DATA_HOME in that order, read once in initTestCase.
    QByteArray m_savedEnv[3];
    // Resetting the pointer deletes the temporary home with its contents.
    std::unique_ptr<QTemporaryDir> m_home;
    std::unique_ptr<ScriptedDialogs> m_dialogs;
};

void TestStartup::initTestCase()
{
    m_savedEnv[0] = qgetenv("HOME");
    m_savedEnv[1] = qgetenv("XDG_CONFIG_HOME");
    m_savedEnv[2] = qgetenv("XDG_DATA_HOME");
}

// Every test function gets a home of its own, so no start-up sees what the
// one before left, and nothing reaches the real home.
void TestStartup::init()
{
    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid());
    qputenv("HOME", home().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home() + QStringLiteral("/.config")).toUtf8());
    qputenv("XDG_DATA_HOME", (home() + QStringLiteral("/.local/share")).toUtf8());
    QVERIFY(QDir().mkpath(home() + QStringLiteral("/.config")));
    QVERIFY(QDir().mkpath(documents()));
    // Before any test writes settings, app data must resolve inside the fake home.
    QVERIFY2(appData().startsWith(home() + u'/'), qPrintable(appData()));
    // library() and "{docs}" rely on documents resolving to home/Documents.
    QCOMPARE(SpecialFolder::getSpecialFolder(SpecialFolder::CSIDL_PERSONAL), documents());

    m_dialogs = std::make_unique<ScriptedDialogs>();
    // The program's messages go to the scripted dialogs. cleanup sets the pointer back to null
    // before the object is destroyed, so no dangling pointer stays registered.
    setDialogs(m_dialogs.get());
}

void TestStartup::cleanup()
{
    // Checked first, while the dialogs still exist. The program folder override, the dialogs and
    // the home are undone after it.
    QVERIFY2(m_dialogs->answers.isEmpty(), "a scripted answer was never asked for");
    setProgramFolderForTesting(QString());
    setDialogs(nullptr);
    m_dialogs.reset();
    m_home.reset();
}

void TestStartup::cleanupTestCase()
{
    qputenv("HOME", m_savedEnv[0]);
    qputenv("XDG_CONFIG_HOME", m_savedEnv[1]);
    qputenv("XDG_DATA_HOME", m_savedEnv[2]);
}

void TestStartup::firstStartCreatesSettingsFile_data()
{
    // A neighbouring file is put into whichever folder exists, to show that creating the settings
    // file leaves the file untouched.
    QTest::addColumn<QString>("existingFolder"); // "" = not even the company folder
    QTest::newRow("neither folder exists") << QString();
    QTest::newRow("company folder exists") << QStringLiteral("/Quillmarsh");
    QTest::newRow("both folders exist") << QStringLiteral("/Quillmarsh/Varnholt");
}

void TestStartup::firstStartCreatesSettingsFile()
{
    QFETCH(QString, existingFolder);
    QString neighbour;
    if (!existingFolder.isEmpty()) {
        neighbour = appData() + existingFolder + QStringLiteral("/other.ini");
        QVERIFY(writeFile(neighbour, "[keep]\nme=1\n"));
    }
    // Before the first start the folder is known, but the file is reported as an empty string
    // because it does not exist yet.
    QCOMPARE(getSettingsFolder(), appData() + QStringLiteral("/Quillmarsh/Varnholt"));
    QCOMPARE(getSettingsFile(), QString());

    // A first start creates the file without any question. The file holds only Version and Path,
    // and Path is the program folder with no trailing separator.
    QVERIFY(settingsCheck());

    QCOMPARE(m_dialogs->texts(), QStringList());
    QCOMPARE(getSettingsFile(), settingsPath());
    QCOMPARE(readFile(settingsPath()),
             "[General]\r\nVersion=1.0.4\r\nPath=" + programFolder().toUtf8() + "\r\n");
    QVERIFY(!programFolder().endsWith(u'/'));
    if (!neighbour.isEmpty())
        QCOMPARE(readFile(neighbour), QByteArray("[keep]\nme=1\n"));
}

void TestStartup::existingSettingsFileIsLeftAlone()
{
    // An older version, a comment and a library record pointing nowhere, with a matching Path:
    // none of these makes settingsCheck ask or rewrite, and the file must stay byte for byte.
    const QByteArray content = "; mine\r\n[General]\r\nVersion=0.9.1\r\nPath=" + programFolder().toUtf8()
        + "\r\n\r\n[Library]\r\nFolder=/nowhere\r\n";
    QVERIFY(writeFile(settingsPath(), content));

    QVERIFY(settingsCheck());

    QCOMPARE(m_dialogs->texts(), QStringList());
    QCOMPARE(readFile(settingsPath()), content);
}

void TestStartup::settingsQuestion_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("reply");
    QTest::addColumn<bool>("goesOn");
    QTest::addColumn<QString>("pathAfter");
    QTest::addColumn<bool>("asksAgain");

    // Yes rewrites Path to the program folder. No and Cancel leave the file as it was and are
    // asked again at the next start, and only Cancel stops the start.
    const QByteArray moved = "[General]\r\nVersion=1.0.4\r\nPath=/opt/Old Place\r\n";
    QTest::newRow("moved, Yes") << moved << int(Dialogs::Yes) << true << "{prog}" << false;
    QTest::newRow("moved, No") << moved << int(Dialogs::No) << true << "/opt/Old Place" << true;
    QTest::newRow("moved, Cancel") << moved << int(Dialogs::Cancel) << false << "/opt/Old Place" << true;
    // Path is the program folder in capitals and is still asked about, so the comparison is
    // case-sensitive.
    QTest::newRow("letter case differs, Yes")
        << QByteArray("[General]\r\nPath={PROG}\r\n") << int(Dialogs::Yes) << true << "{prog}" << false;
    QTest::newRow("letter case differs, No")
        << QByteArray("[General]\r\nPath={PROG}\r\n") << int(Dialogs::No) << true << "{PROG}" << true;
    QTest::newRow("no Path key, Yes")
        << QByteArray("[General]\r\nVersion=1.0.4\r\n") << int(Dialogs::Yes) << true << "{prog}" << false;
    // With no Path key and the answer No, nothing is written, so readINI returns its default
    // "PATH_NAME".
    QTest::newRow("no Path key, No")
        << QByteArray("[General]\r\nVersion=1.0.4\r\n") << int(Dialogs::No) << true << "PATH_NAME" << true;
}

void TestStartup::settingsQuestion()
{
    QFETCH(QByteArray, content);
    QFETCH(int, reply);
    QFETCH(bool, goesOn);
    QFETCH(QString, pathAfter);
    QFETCH(bool, asksAgain);
    const QByteArray upper = programFolder().toUpper().toUtf8();
    // Without letters, the capitalised folder would equal the real one and the case rows would
    // test nothing.
    QVERIFY2(upper != programFolder().toUtf8(), "the program folder needs letters for this test");
    content.replace("{PROG}", upper);
    // "{PROG}" is filled here and "{prog}" later by expand.
    pathAfter.replace(QStringLiteral("{PROG}"), QString::fromUtf8(upper));
    QVERIFY(writeFile(settingsPath(), content));
    answer({reply});

    QCOMPARE(settingsCheck(), goesOn);

    QCOMPARE(m_dialogs->texts(), QStringList{SettingsQuestion});
    QCOMPARE(m_dialogs->messages[0].style, Dialogs::YesNoCancelQuestion);
    QCOMPARE(m_dialogs->messages[0].title, ProductName);
    // Only a Yes may change the file.
    if (reply != Dialogs::Yes)
        QCOMPARE(readFile(settingsPath()), content);
    QCOMPARE(INIFile::readINI(settingsPath(), "General", "Path", "PATH_NAME"), expand(pathAfter));

    // The next start.
    m_dialogs->clear();
    // After a No or Cancel the question comes back, and the No given here lets that start go on.
    if (asksAgain)
        answer({Dialogs::No});
    QVERIFY(settingsCheck());
    QCOMPARE(m_dialogs->messages.size(), asksAgain ? 1 : 0);
}

void TestStartup::startUpOutcome_data()
{
    QTest::addColumn<QByteArray>("settings"); // "" = no settings file
    QTest::addColumn<bool>("libraryReady");
    QTest::addColumn<Answers>("answers");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QStringList>("styles");
    QTest::addColumn<bool>("windowShown");

    const QByteArray current = "[General]\r\nVersion=1.0.4\r\nPath={prog}\r\n";
    // No settings file and no library: the library is asked for and announced, and the window's 42
    // becomes the exit code.
    QTest::newRow("first start")
        << QByteArray() << false << Answers{Dialogs::Yes} << 42
        << QStringList{LibraryQuestion, LibraryCreated + "{docs}/My VarnFiles"}
        << QStringList{"36", "64"} << true;
    QTest::newRow("everything in place") << current << true << Answers{} << 42 << QStringList{}
                                         << QStringList{} << true;
    // Cancel ends the start at the settings question, before any library step, whether a library
    // exists or not.
    QTest::newRow("moved program, Cancel")
        << QByteArray("[General]\r\nPath=/opt/Old\r\n") << true << Answers{Dialogs::Cancel} << 4
        << QStringList{SettingsQuestion} << QStringList{"35"} << false;
    QTest::newRow("moved program, Cancel, no library either")
        << QByteArray("[General]\r\nPath=/opt/Old\r\n") << false << Answers{Dialogs::Cancel} << 4
        << QStringList{SettingsQuestion} << QStringList{"35"} << false;
    QTest::newRow("moved program, Yes") << QByteArray("[General]\r\nPath=/opt/Old\r\n") << true
                                        << Answers{Dialogs::Yes} << 42 << QStringList{SettingsQuestion}
                                        << QStringList{"35"} << true;
    // A refused library ends the start with the stop message, and the window is never shown.
    QTest::newRow("library refused")
        << current << false << Answers{Dialogs::No} << 1 << QStringList{LibraryQuestion, StopMessage}
        << QStringList{"36", "16"} << false;
}

void TestStartup::startUpOutcome()
{
    QFETCH(QByteArray, settings);
    QFETCH(bool, libraryReady);
    QFETCH(Answers, answers);
    QFETCH(int, exitCode);
    QFETCH(QStringList, texts);
    QFETCH(QStringList, styles);
    QFETCH(bool, windowShown);
    if (!settings.isEmpty()) {
        // The library record is added only for rows whose folder will exist.
        if (libraryReady)
            settings += "[Library]\r\nFolder={docs}/My VarnFiles\r\n";
        QVERIFY(writeFile(settingsPath(), expand(settings)));
    }
    if (libraryReady)
        QVERIFY(QDir().mkpath(library()));
    // Taken before Main, so a cancelled start can be shown to have left the file as it was.
    const QByteArray before = readFile(settingsPath());
    answer(answers);

    bool shown = false;
    // Main calls the lambda only when the start gets through. Rows that get through expect its 42
    // back as Main's result.
    const int code = Main([&] {
        shown = true;
        return 42;
    });

    QCOMPARE(code, exitCode);
    QCOMPARE(shown, windowShown);
    for (QString &t : texts)
        t = expand(t);
    QCOMPARE(m_dialogs->texts(), texts);
    QCOMPARE(this->styles(), styles);
    // Every message must carry the product name as its title.
    for (const auto &m : m_dialogs->messages)
        QCOMPARE(m.title, ProductName);
    if (code == ExitSettingsCancelled)
        QCOMPARE(readFile(settingsPath()), before);
}

// A new Linux account may have neither its configuration folder nor a
// documents folder; the first start still succeeds and asks only for the
// library.
void TestStartup::firstStartOnABareAccount()
{
    // With no configuration folder and no documents folder, Main must make the parents of both the
    // settings file and the library itself.
    QVERIFY(QDir(home() + QStringLiteral("/.config")).removeRecursively());
    QVERIFY(QDir(documents()).removeRecursively());
    answer({Dialogs::Yes});

    QCOMPARE(Main([] { return 42; }), 42);

    QCOMPARE(m_dialogs->texts(), (QStringList{LibraryQuestion, LibraryCreated + library()}));
    QVERIFY(SpecialFolder::folderExists(library()));
    // The settings file ends up with the [General] section followed by the [Library] record.
    QCOMPARE(readFile(settingsPath()), "[General]\r\nVersion=1.0.4\r\nPath=" + programFolder().toUtf8()
                                          + "\r\n[Library]\r\nFolder=" + library().toUtf8() + "\r\n");
}

void TestStartup::settingsFileThatCannotBeUsed_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    // The reason column is the text the message must show in parentheses.
    QTest::newRow("folder") << "folder" << "Is a directory";
    QTest::newRow("named pipe") << "named pipe" << "not a regular file";
    QTest::newRow("device") << "link to /dev/zero" << "not a regular file";
    // The sparse file is one byte over DiskFile::MaxFileSize, the limit passed to the maker below.
    QTest::newRow("too large") << "sparse file one byte over the limit" << "larger than 128 MB";
}

// Something put where the settings file belongs: the one message names the
// file and what is wrong with it (not the documents folder, as each later
// step would), and the start ends before any question.
void TestStartup::settingsFileThatCannotBeUsed()
{
#ifdef Q_OS_UNIX
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    QVERIFY(QDir().mkpath(QFileInfo(settingsPath()).absolutePath()));
    HostileFiles::Maker maker;
    QString why;
    QVERIFY2(maker.make(kind, settingsPath(), DiskFile::MaxFileSize, why), qPrintable(why));
    struct stat before {};
    // lstat, not stat, so the link row records the link itself and not /dev/zero.
    QCOMPARE(::lstat(QFile::encodeName(settingsPath()).constData(), &before), 0);

    bool shown = false;
    const int code = Main([&] {
        shown = true;
        return 42;
    });

    // Even though the fault is in the settings file, the exit code is ExitNoLibrary.
    QCOMPARE(code, ExitNoLibrary);
    QVERIFY(!shown);
    QCOMPARE(m_dialogs->texts(),
             QStringList{QStringLiteral("The settings file \"%1\" cannot be used (%2). Move it out of "
                                        "the way, then start Quillmarsh Varnholt again.")
                             .arg(settingsPath(), reason)});
    QCOMPARE(m_dialogs->messages[0].style, Dialogs::OkCritical);
    QCOMPARE(m_dialogs->messages[0].title, ProductName);
    struct stat after {};
    QCOMPARE(::lstat(QFile::encodeName(settingsPath()).constData(), &after), 0);
    // The same inode and mode afterwards show that Main neither replaced nor changed what it
    // found.
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(after.st_mode, before.st_mode);
    QVERIFY(!QFileInfo::exists(library()));
#else
    QSKIP("POSIX special files");
#endif
}

void TestStartup::libraryFolder_data()
{
    // A null record means no [Library] section. "NONE" in recordAfter is the readINI default,
    // meaning no record was written.
    QTest::addColumn<QString>("record"); // null = none
    QTest::addColumn<bool>("myVarnFilesThere");
    QTest::addColumn<bool>("createIfMissing");
    QTest::addColumn<bool>("askFirst");
    QTest::addColumn<Answers>("answers");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QString>("recordAfter");

    const QString lib = QStringLiteral("{docs}/My VarnFiles");
    const QString created = LibraryCreated + lib;
    const QString none;
    QTest::newRow("no record, no folder, Yes")
        << none << false << true << true << Answers{Dialogs::Yes} << lib
        << QStringList{LibraryQuestion, created} << lib;
    // A My VarnFiles folder that already holds a file is still announced as created after Yes, and
    // its file is kept.
    QTest::newRow("no record, folder already there, Yes")
        << none << true << true << true << Answers{Dialogs::Yes} << lib
        << QStringList{LibraryQuestion, created} << lib;
    QTest::newRow("no record, No") << none << false << true << true << Answers{Dialogs::No} << Marker
                                   << QStringList{LibraryQuestion} << "NONE";
    // createIfMissing without askFirst creates the folder and announces it without a question.
    QTest::newRow("no record, create without asking")
        << none << false << true << false << Answers{} << lib << QStringList{created} << lib;
    // Without createIfMissing, nothing is shown and Marker comes back, whatever askFirst says.
    QTest::newRow("no record, dialogs' call")
        << none << false << false << false << Answers{} << Marker << QStringList{} << "NONE";
    QTest::newRow("no record, no creating, asking ignored")
        << none << false << false << true << Answers{} << Marker << QStringList{} << "NONE";
    // A recorded folder that exists is returned as it is, with no dialogs.
    QTest::newRow("recorded folder elsewhere")
        << "@/Elsewhere" << false << true << true << Answers{} << "@/Elsewhere"
        << QStringList{} << "@/Elsewhere";
    QTest::newRow("recorded folder elsewhere, dialogs' call")
        << "@/Elsewhere" << false << false << false << Answers{} << "@/Elsewhere"
        << QStringList{} << "@/Elsewhere";
    // A recorded folder that is gone is replaced by one in the documents folder, and the record is
    // updated.
    QTest::newRow("recorded folder gone, Yes")
        << "@/Gone" << false << true << true << Answers{Dialogs::Yes} << lib
        << QStringList{LibraryQuestion, created} << lib;
    // Without creating, a gone folder gives Marker and the old record is kept.
    QTest::newRow("recorded folder gone, dialogs' call")
        << "@/Gone" << false << false << false << Answers{} << Marker << QStringList{}
        << "@/Gone";
}

void TestStartup::libraryFolder()
{
    QFETCH(QString, record);
    QFETCH(bool, myVarnFilesThere);
    QFETCH(bool, createIfMissing);
    QFETCH(bool, askFirst);
    QFETCH(Answers, answers);
    QFETCH(QString, result);
    QFETCH(QStringList, texts);
    QFETCH(QString, recordAfter);
    writeCurrentSettings(record.isNull() ? QString() : expand(record));
    // Elsewhere always exists, so the "@/Elsewhere" rows see a real folder. Gone is never made.
    QVERIFY(QDir().mkpath(home() + QStringLiteral("/Elsewhere")));
    if (myVarnFilesThere)
        QVERIFY(writeFile(library() + QStringLiteral("/kept.vhf"), "[General]\r\n"));
    answer(answers);

    QCOMPARE(getLibraryFolder(createIfMissing, askFirst), expand(result));

    for (QString &t : texts)
        t = expand(t);
    QCOMPARE(m_dialogs->texts(), texts);
    for (const auto &m : m_dialogs->messages) {
        // The question uses the Yes/No style, and every other message here is informational.
        QCOMPARE(m.style, m.text == LibraryQuestion ? Dialogs::YesNoQuestion : Dialogs::OkInformation);
        QCOMPARE(m.title, ProductName);
    }
    QCOMPARE(INIFile::readINI(settingsPath(), "Library", "Folder", "NONE"), expand(recordAfter));
    // A library is only ever made in the documents folder, never at an old place.
    QCOMPARE(QFileInfo::exists(library()), myVarnFilesThere || result == QStringLiteral("{docs}/My VarnFiles"));
    QVERIFY(!QFileInfo::exists(home() + QStringLiteral("/Gone")));
    if (myVarnFilesThere)
        QCOMPARE(readFile(library() + QStringLiteral("/kept.vhf")), QByteArray("[General]\r\n"));
}

void TestStartup::libraryFailureIsNeverAnnouncedAsSuccess_data()
{
    QTest::addColumn<bool>("documentsThere");
    QTest::addColumn<bool>("recordWritable");
    QTest::addColumn<bool>("libraryAfter");
    QTest::addColumn<QString>("named"); // the path the message names
    // A file stands where the documents folder belongs. The second row instead blocks every file
    // write, so the folder is made but the record cannot be written.
    QTest::newRow("folder cannot be created") << false << true << false << "documents";
    // Once the folder is made it stays, but without a record it is no
    // library; the message names the file that could not be written.
    QTest::newRow("record cannot be written") << true << false << true << "settings";
}

void TestStartup::libraryFailureIsNeverAnnouncedAsSuccess()
{
    QFETCH(bool, documentsThere);
    QFETCH(bool, recordWritable);
    QFETCH(bool, libraryAfter);
    QFETCH(QString, named);
    // Written with no library record. The snapshot must still match after either failure.
    writeCurrentSettings();
    const QByteArray before = readFile(settingsPath());
    if (!documentsThere) {
        // A file where the documents folder should be: nothing can be made
        // inside it, whoever runs the test.
        QVERIFY(QDir(documents()).removeRecursively());
        QVERIFY(writeFile(documents(), "not a folder\n"));
    }
    answer({Dialogs::Yes});

    QString result;
    if (recordWritable) {
        result = getLibraryFolder(true, true);
    } else {
        // The limit is scoped to the one call, and its destructor lifts it before the checks read
        // any file.
        NoFileWrites limit;
        QVERIFY(limit.ok());
        result = getLibraryFolder(true, true);
    }

    QCOMPARE(result, Marker);
    QCOMPARE(m_dialogs->messages.size(), 2);
    QCOMPARE(m_dialogs->messages[0].text, LibraryQuestion);
    const auto &error = m_dialogs->messages[1];
    // The error must read as a nonzero, possibly negative, number, " - ", a reason, CRLF, and then
    // a path.
    const QRegularExpression shape(QStringLiteral("^(-?[1-9][0-9]*) - (.+)\r\n(.*)$"),
                                   QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = shape.match(error.text);
    QVERIFY2(match.hasMatch(), qPrintable(error.text));
    // The path named is the documents folder when the folder failed, and the settings file when
    // the record failed.
    QCOMPARE(match.captured(3), named == QLatin1String("documents") ? documents() : settingsPath());
    QCOMPARE(error.style, Dialogs::OkOnly);
    QCOMPARE(error.title, ProductName);
    QCOMPARE(readFile(settingsPath()), before);
    QCOMPARE(QFileInfo::exists(library()), libraryAfter);

    // The start-up then stops rather than run without a library.
    m_dialogs->clear();
    answer({Dialogs::No});
    // With still no library and the answer No, libraryCheck fails and shows the stop message as
    // critical.
    QVERIFY(!libraryCheck());
    QCOMPARE(m_dialogs->texts(), (QStringList{LibraryQuestion, StopMessage}));
    QCOMPARE(m_dialogs->messages[1].style, Dialogs::OkCritical);
}

void TestStartup::aboutText()
{
    showAbout();
    QCOMPARE(m_dialogs->messages.size(), 1);
    QCOMPARE(m_dialogs->messages[0].text,
             QString::fromUtf8("Quillmarsh Varnholt v1.0.4\r\n\r\nCopyright \u00A9 2026 Quillmarsh"));
    QCOMPARE(m_dialogs->messages[0].style, Dialogs::OkInformation);
    QCOMPARE(m_dialogs->messages[0].title, ProductName);
}

void TestStartup::updater()
{
    // The folder name has a space, and the updater path is the program folder plus "/update.exe".
    const QString folder = home() + QStringLiteral("/Program Files/VHolt");
    QVERIFY(QDir().mkpath(folder));
    setProgramFolderForTesting(folder);
    QCOMPARE(updaterPath(), folder + QStringLiteral("/update.exe"));

    QVERIFY(!updaterPresent());
    // A missing updater gives a warning and starts nothing.
    checkForUpdate();
    QCOMPARE(m_dialogs->texts(), QStringList{QStringLiteral("The updater is missing!")});
    QCOMPARE(m_dialogs->messages[0].style, Dialogs::OkExclamation);
    QCOMPARE(m_dialogs->messages[0].title, ProductName);

    // A real updater stand-in: it reports how many arguments it was given.
    const QString started = home() + QStringLiteral("/started");
    // The script writes its argument count to a .part file and renames it, so the polled file only
    // appears once complete. "0\n" means the updater got no arguments.
    writeFile(updaterPath(), "#!/bin/sh\necho \"$#\" > '" + started.toUtf8() + ".part'\nmv '"
                                + started.toUtf8() + ".part' '" + started.toUtf8() + "'\n");
    QVERIFY(QFile::setPermissions(updaterPath(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QVERIFY(updaterPresent());
    m_dialogs->clear();

    checkForUpdate();

    QCOMPARE(m_dialogs->texts(), QStringList());
    // The start is not waited for, so the test polls for up to 20 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(started), 20000);
    QCOMPARE(readFile(started), QByteArray("0\n"));

    // Gone after the program started: said, not attempted.
    QVERIFY(QFile::remove(started));
    // Removing the updater after a successful start must be noticed, so presence is checked again
    // on each call.
    QVERIFY(QFile::remove(updaterPath()));
    QVERIFY(!updaterPresent());
    checkForUpdate();
    QCOMPARE(m_dialogs->texts(), QStringList{QStringLiteral("The updater is missing!")});
}

void TestStartup::updaterThatCannotStart()
{
    const QString folder = home() + QStringLiteral("/program");
    setProgramFolderForTesting(folder);
    // Not executable by anyone, so not even root can start it.
    QVERIFY(writeFile(updaterPath(), "#!/bin/sh\n"));
    // With no execute bit for anyone, even root cannot run the script.
    QVERIFY(QFile::setPermissions(updaterPath(), QFile::ReadOwner | QFile::WriteOwner));

    checkForUpdate();

    QCOMPARE(m_dialogs->messages.size(), 1);
    QVERIFY2(m_dialogs->messages[0].text.startsWith(QStringLiteral("Could not start ") + updaterPath()
                                                    + QStringLiteral(":\n")),
             qPrintable(m_dialogs->messages[0].text));
    // The message must be longer than the prefix with nothing after it, so some reason follows the
    // colon.
    QVERIFY(m_dialogs->messages[0].text.size()
            > QString(QStringLiteral("Could not start :\n") + updaterPath()).size());
    QCOMPARE(m_dialogs->messages[0].style, Dialogs::OkExclamation);
}

QTEST_GUILESS_MAIN(TestStartup)
#include "test_startup.moc"
