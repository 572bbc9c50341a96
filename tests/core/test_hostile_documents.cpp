// VarnFiles come from other people and other machines: whatever bytes a
// file holds, openFile answers with one of its result codes, loads the
// document only on 0, and leaves the document alone on a refusal. The big
// files are made here, in a temporary folder, rather than kept as fixtures.
// (The empty file and the version "1.99999" are among test_sfile's cases.)

#include "document/SFile.h"
#include "platform/DiskFile.h"
#include "platform/INIFile.h"
#include "support/HostileFiles.h"
#include "support/ScriptedDialogs.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest/QtTest>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace {

constexpr qsizetype Megabyte = 1024 * 1024;

// Bytes from a literal, NULs included.
template <std::size_t N>
QByteArray B(const char (&s)[N])
{
    return QByteArray(s, qsizetype(N - 1));
}

// The six content fields as text, in the order
// TrainerLaunchesGame, LaunchGameFirst, game path, game switch,
// trainer path, trainer switch.
using Fields = QStringList;

// A refused open that stored anything shows against these.
const Fields kSentinel{"true", "false", "/sentinel/game", "-sg", "/sentinel/trainer", "-st"};

const QByteArray kHeader = "[General]\r\nVHF.Version=1.0\r\n";
const QByteArray kBody = "[Trainer]\r\nTrainerLaunchesGame=false\r\nPath=/t/trainer.exe\r\n"
                         "Switch=-t\r\n[Game]\r\nLaunchGameFirst=true\r\nPath=/g/game.exe\r\n"
                         "Switch=-g\r\n";
const Fields kBodyFields{"false", "true", "/g/game.exe", "-g", "/t/trainer.exe", "-t"};
const Fields kDefaults{"false", "false", "", "", "", ""};

QByteArray withVersion(const QByteArray &version)
{
    return "[General]\r\nVHF.Version=" + version + "\r\n" + kBody;
}

QByteArray garbage(qsizetype size, quint32 seed)
{
    QRandomGenerator random(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char &c : bytes)
        c = char(random.bounded(256));
    return bytes;
}

QByteArray utf16LE(const QString &text)
{
    QByteArray out;
    for (QChar c : text) {
        out += char(c.unicode() & 0xFF);
        out += char(c.unicode() >> 8);
    }
    return out;
}

QByteArray utf16BE(const QString &text)
{
    QByteArray out;
    for (QChar c : text) {
        out += char(c.unicode() >> 8);
        out += char(c.unicode() & 0xFF);
    }
    return out;
}

// About 50 MB of somebody's notes in sections of ten lines, with the
// document's own sections after them, so every read crosses the whole file.
QByteArray fiftyMegabytes()
{
    const qsizetype size = 50 * Megabyte;
    QByteArray data;
    data.reserve(size + 4096);
    data += kHeader;
    const QByteArray line = "Line=C:\\Games\\Some Title\\Saves\\slot.dat ; notes about the run "
                            "that went on for a while\r\n";
    for (int section = 0; data.size() < size; ++section) {
        data += "[Notes " + QByteArray::number(section) + "]\r\n";
        for (int i = 0; i < 10; ++i)
            data += line;
    }
    return data + kBody;
}

QByteArray manySections(int count, const QByteArray &name)
{
    QByteArray data = kHeader;
    for (int i = 0; i < count; ++i)
        data += "[" + (name.isEmpty() ? "Section " + QByteArray::number(i) : name) + "]\r\nPath=/s/"
                + QByteArray::number(i) + "\r\n";
    return data + kBody;
}

Fields currentFields()
{
    return {QLatin1String(SFile::getTrainerLaunchesGame() ? "true" : "false"),
            QLatin1String(SFile::getLaunchGameFirst() ? "true" : "false"),
            SFile::getGamePath(),
            SFile::getGameSwitch(),
            SFile::getTrainerPath(),
            SFile::getTrainerSwitch()};
}

void store(const Fields &f)
{
    SFile::setTrainerLaunchesGame(f[0] == QLatin1String("true"));
    SFile::setLaunchGameFirst(f[1] == QLatin1String("true"));
    SFile::setGamePath(f[2]);
    SFile::setGameSwitch(f[3]);
    SFile::setTrainerPath(f[4]);
    SFile::setTrainerSwitch(f[5]);
}

// What openFile answers, as "<code> |<reason>", so that a child can tell.
QByteArray openOutcome(const QString &path)
{
    const SFile::Opened opened = SFile::openFile(path);
    return QByteArray::number(int(opened.result)) + " |" + opened.failure.reason.toUtf8();
}

} // namespace

class TestHostileDocuments : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    ScriptedDialogs m_dialogs;
    TitleRecorder m_window;
    const QString m_name = QStringLiteral("/home/ann/Current.vhf");

    // A document with unsaved edits, as the window holds it when the user
    // chooses Open.
    void holdEditedDocument()
    {
        store(kSentinel);
        SFile::setFileName(m_name);
        SFile::setFileFlag(SFile::True, m_window);
        m_window.titles.clear();
    }

    void verifyNameFlagAndTitle()
    {
        // Naming the document and marking it clean is the caller's business.
        QCOMPARE(SFile::getFileName(false), m_name);
        QVERIFY(SFile::getFileFlag());
        QVERIFY(m_window.titles.isEmpty());
        QVERIFY(m_dialogs.messages.isEmpty());
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        setDialogs(&m_dialogs);
    }

    void hostileFile_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("code");
        QTest::addColumn<Fields>("fields"); // after the open; kSentinel when refused

        const int ok = int(SFile::OpenResult::Ok), older = int(SFile::OpenResult::OlderVersion),
                  newer = int(SFile::OpenResult::NewerVersion), unreadable = int(SFile::OpenResult::UnreadableVersion);

        QTest::newRow("binary garbage") << garbage(64 * 1024, 1) << older << kSentinel;
        QTest::newRow("garbage after the document")
            << kHeader + kBody + "\r\n" + garbage(64 * 1024, 2) << ok << kBodyFields;
        QTest::newRow("garbage before the document")
            << garbage(64 * 1024, 3) + "\r\n" + kHeader + kBody << ok << kBodyFields;

        QTest::newRow("only NUL bytes") << QByteArray(4096, '\0') << older << kSentinel;
        QTest::newRow("NUL bytes in values")
            << kHeader
                   + B("[Game]\r\nPath=/g/a\0b.exe\r\nSwitch=\0\r\n[Trainer]\r\nPath=\0/t\r\n")
            << ok
            << Fields{"false", "false", QStringLiteral("/g/a") + QChar(0) + QStringLiteral("b.exe"),
                      QString(QChar(0)), QChar(0) + QStringLiteral("/t"), ""};
        QTest::newRow("NUL lines between entries")
            << B("[General]\r\n\0\0\0\r\nVHF.Version=1.0\r\n\0\r\n") + kBody << ok
            << kBodyFields;
        QTest::newRow("NUL before the first header")
            << B("\0") + kHeader + kBody << older << kSentinel;

        QTest::newRow("50 MB") << fiftyMegabytes() << ok << kBodyFields;

        const QByteArray megabyteSwitch = QByteArray("-x ").repeated(Megabyte / 3) + "end";
        QTest::newRow("1 MB line before the document")
            << "; " + QByteArray(Megabyte, 'x') + "\r\n" + kHeader + kBody << ok << kBodyFields;
        QTest::newRow("1 MB switch")
            << kHeader + "[Game]\r\nSwitch=" + megabyteSwitch + "\r\n" << ok
            << Fields{"false", "false", "", QString::fromLatin1(megabyteSwitch), "", ""};
        QTest::newRow("1 MB last line without a line end")
            << kHeader + kBody + QByteArray(Megabyte, '[') << ok << kBodyFields;
        QTest::newRow("1 MB line of line ends") << QByteArray(Megabyte, '\r') << older << kSentinel;

        QTest::newRow("100,000 sections") << manySections(100000, QByteArray()) << ok
                                          << kBodyFields;
        // Only the first section of a name counts, however many follow.
        QTest::newRow("100,000 sections named Game")
            << manySections(100000, "Game") << ok
            << Fields{"false", "false", "/s/0", "", "/t/trainer.exe", "-t"};

        const QString text = QString::fromUtf8(kHeader)
                             + QStringLiteral("[Game]\r\nPath=/home/ann/Räcing [€]/game.exe\r\n"
                                              "[Trainer]\r\nSwitch=-\u4E2D\r\n");
        const Fields textFields{"false", "false", QStringLiteral("/home/ann/Räcing [€]/game.exe"),
                                "", "", QStringLiteral("-\u4E2D")};
        QTest::newRow("UTF-16LE with a mark") << "\xFF\xFE" + utf16LE(text) << ok << textFields;
        QTest::newRow("UTF-16LE with a mark, odd length")
            << "\xFF\xFE" + utf16LE(text) + "\x0A" << ok << textFields;
        QTest::newRow("UTF-16LE without a mark") << utf16LE(text) << older << kSentinel;
        QTest::newRow("UTF-16BE with a mark") << "\xFE\xFF" + utf16BE(text) << older << kSentinel;
        QTest::newRow("only a UTF-16 mark") << QByteArray("\xFF\xFE") << older << kSentinel;

        QTest::newRow("invalid UTF-8 in values")
            << kHeader + "[Game]\r\nPath=/g/\xFFgame.exe\r\n[Trainer]\r\nPath=/t/\xC3.exe\r\n"
                         "Switch=\xC0\x80\r\n"
            << ok
            << Fields{"false", "false", QStringLiteral("/g/\uFFFDgame.exe"), "",
                      QStringLiteral("/t/\uFFFD.exe"), QStringLiteral("\uFFFD\uFFFD")};
        // Not a digit, so the part counts as 0.
        QTest::newRow("invalid UTF-8 in the version") << withVersion("1.\xFF") << ok << kBodyFields;
        QTest::newRow("invalid UTF-8 in a section name")
            << kHeader + "[Gam\xE9]\r\nPath=/g\r\n" << ok << kDefaults;

        QTest::newRow("version &H10") << withVersion("&H10") << newer << kSentinel;
        QTest::newRow("version 1e5") << withVersion("1e5") << unreadable << kSentinel;
        QTest::newRow("version 1e4") << withVersion("1e4") << newer << kSentinel;
        QTest::newRow("version of 40,000 parts")
            << withVersion("1" + QByteArray(".0").repeated(40000)) << unreadable << kSentinel;

        QTest::newRow("header without ]")
            << "[General\r\nVHF.Version=1.0\r\n" + kBody << older << kSentinel;
        // The line is an ordinary entry of the section above it, and so
        // are the keys under it.
        QTest::newRow("later header without ]")
            << kHeader + "[Trainer]\r\nPath=/t\r\n[Game\r\nPath=/g\r\nSwitch=-g\r\n" << ok
            << Fields{"false", "false", "", "", "/t", "-g"};
    }

    void hostileFile()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, code);
        QFETCH(Fields, fields);
        const QString path = m_dir.filePath(QStringLiteral("Hostile.vhf"));
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QCOMPARE(file.write(content), content.size());
        }
        holdEditedDocument();

        QCOMPARE(int(SFile::openFile(path).result), code);

        const Fields got = currentFields();
        // A 1 MB field would drown the log; compare the sizes first.
        for (int i = 0; i < fields.size(); ++i) {
            QCOMPARE(got[i].size(), fields[i].size());
            QVERIFY2(got[i] == fields[i], qPrintable(QStringLiteral("field %1").arg(i)));
        }
        verifyNameFlagAndTitle();
        // Opening never rewrites what it read.
        QVERIFY(readFile(path) == content);

        // The open reads its seven values in one pass; each must be what
        // a read of its own gives.
        const QList<INIFile::Lookup> lookups{
            {"General", "VHF.Version", "0.0"}, {"Trainer", "TrainerLaunchesGame", "false"},
            {"Game", "LaunchGameFirst", "false"}, {"Game", "Path", ""}, {"Game", "Switch", ""},
            {"Trainer", "Path", ""},           {"Trainer", "Switch", ""}};
        const QStringList together = INIFile::readValues(content, lookups);
        QCOMPARE(together.size(), lookups.size());
        for (qsizetype i = 0; i < lookups.size(); ++i) {
            const QString alone = INIFile::readValue(content, lookups[i].section, lookups[i].key,
                                                     lookups[i].defaultValue);
            QVERIFY2(together[i] == alone, qPrintable(lookups[i].key));
        }
    }

    void specialFilesAreNoDocuments_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("outcome");
        const QByteArray unreadable = QByteArray::number(int(SFile::OpenResult::UnreadableFile)) + " |";
        for (const QString &kind : HostileFiles::kinds())
            if (!HostileFiles::looksLikeAFile(kind))
                QTest::newRow(qPrintable(kind))
                    << kind
                    << unreadable + DiskFile::readErrorText(HostileFiles::readError(kind)).toUtf8();
        QTest::newRow("dangling link")
            << "dangling" << QByteArray::number(int(SFile::OpenResult::NoSuchFile)) + " |";
    }

    // Pipes, devices, sockets and folders are no files: they cannot be read
    // (75, and what they are), while only a link that leads nowhere is no
    // such VarnFile (53). Reading one would wait for a writer forever or
    // never end, so the open runs in a child that must finish.
    void specialFilesAreNoDocuments()
    {
#ifdef Q_OS_UNIX
        QFETCH(QString, kind);
        QFETCH(QByteArray, outcome);
        const QString path = m_dir.filePath(QStringLiteral("special.vhf"));
        HostileFiles::Maker maker;
        if (kind == QLatin1String("dangling")) {
            QVERIFY(QFile::link(m_dir.filePath(QStringLiteral("gone.vhf")), path));
        } else {
            QString why;
            QVERIFY2(maker.make(kind, path, DiskFile::MaxFileSize, why), qPrintable(why));
        }
        holdEditedDocument();

        const HostileFiles::ChildResult r = HostileFiles::inChild([&] { return openOutcome(path); });
        QVERIFY2(r.status == HostileFiles::ChildResult::Done, HostileFiles::describe(r).constData());
        QCOMPARE(r.out, outcome);
        // Safe here now that the child came back.
        QCOMPARE(openOutcome(path), outcome);
        QCOMPARE(currentFields(), kSentinel);
        verifyNameFlagAndTitle();
        QVERIFY(QFileInfo(path).isDir() ? QDir(path).removeRecursively() : QFile::remove(path));
#else
        QSKIP("POSIX special files");
#endif
    }

    void unreadableFilesAreNoDocuments_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        for (const QString &kind : HostileFiles::kinds())
            if (HostileFiles::looksLikeAFile(kind))
                QTest::newRow(qPrintable(kind))
                    << kind << DiskFile::readErrorText(HostileFiles::readError(kind));
        QTest::newRow("no read permission") << "no read permission" << "Permission denied";
    }

    // A file that is there but cannot be read is not "an older VarnFile or
    // no VarnFile at all": the open says it cannot be read, and why, and
    // the document keeps what it held.
    void unreadableFilesAreNoDocuments()
    {
#ifdef Q_OS_UNIX
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("unreadable.vhf"));
        HostileFiles::Maker maker;
        const bool asNobody = kind == QLatin1String("no read permission");
        if (asNobody) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(kHeader + kBody);
            file.close();
            QCOMPARE(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
            QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0200), 0);
        } else {
            QString why;
            QVERIFY2(maker.make(kind, path, DiskFile::MaxFileSize, why), qPrintable(why));
        }
        holdEditedDocument();

        const HostileFiles::ChildResult r =
            HostileFiles::inChild([&] { return openOutcome(path); }, asNobody);
        if (r.status == HostileFiles::ChildResult::CannotDrop)
            QSKIP("root cannot drop its privileges here");
        QVERIFY2(r.status == HostileFiles::ChildResult::Done, HostileFiles::describe(r).constData());
        QCOMPARE(QString::fromUtf8(r.out),
                 QString::number(int(SFile::OpenResult::UnreadableFile)) + QStringLiteral(" |") + reason);

        // And here, where the document must stay as it was (root reads
        // what the other user could not).
        if (!asNobody || ::geteuid() != 0) {
            const SFile::Opened refused = SFile::openFile(path);
            QCOMPARE(int(refused.result), int(SFile::OpenResult::UnreadableFile));
            QCOMPARE(refused.failure.reason, reason);
        }
        QCOMPARE(currentFields(), kSentinel);
        verifyNameFlagAndTitle();
#else
        QSKIP("POSIX special files and permissions");
#endif
    }
};

QTEST_GUILESS_MAIN(TestHostileDocuments)
#include "test_hostile_documents.moc"
