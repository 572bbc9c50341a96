// INIFile: the read and write rules
// as tables of cases, on bytes and on files; byte-for-byte preservation;
// encodings; write failures; permissions, links and batches.

#include "platform/INIFile.h"

#include "platform/DiskFile.h"
#include "support/HostileFiles.h"
#include "support/TestFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QDirIterator>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>
#endif

using namespace INIFile;

namespace {

// Bytes from a literal, NULs included.
template <std::size_t N>
QByteArray B(const char (&s)[N])
{
    // Uses the array size minus the terminating NUL, so NULs inside the literal are kept. A
    // constructor taking a plain char pointer would stop at the first NUL. Example: B("a\0b") has
    // N = 4 and gives 3 bytes.
    return QByteArray(s, qsizetype(N - 1));
}

// A UTF-16LE file with its mark.
QByteArray u16(const QString &s)
{
    // Starts with the FF FE mark, then writes each UTF-16 code unit low byte first. Characters
    // beyond the BMP are already surrogate pairs in QString, so each one becomes four bytes.
    // Example: 'ü' (0x00FC) gives FC 00.
    QByteArray out("\xFF\xFE", 2);
    for (QChar c : s) {
        out.append(char(c.unicode() & 0xFF));
        out.append(char(c.unicode() >> 8));
    }
    return out;
}

// Shared fixture holding a quoted value, an entry without '=', and an empty last section. It is
// written with CR LF so that withLineEnd can derive its CR and LF forms.
const QByteArray F1 = B("[section1]\r\nname1=val1\r\nname2=\"val2\"\r\nname3\r\nname4=a\r\n[section2]\r\n");

// Pairs a line end with the tag that goes into row names.
struct LineEnd {
    const char *tag;
    const char *eol;
};
// The three line-end styles that rows with CR LF are repeated in.
const LineEnd lineEnds[] = {{"CRLF", "\r\n"}, {"CR", "\r"}, {"LF", "\n"}};

// Takes the data by value, so the caller's bytes stay as they are. Every CR LF pair is replaced; a
// lone CR or LF is left alone.
QByteArray withLineEnd(QByteArray data, const char *eol)
{
    return data.replace("\r\n", eol);
}

// Builds a Windows-style path of exactly n characters ending in ".exe". It appends numbered folder
// parts until the text reaches at least n characters, cuts it to n - 4, and adds the 4-character
// suffix. Example: n = 300 gives 296 + 4 = 300 characters.
QString longValue(int n)
{
    QString v;
    for (int i = 0; v.size() < n; ++i)
        v += QStringLiteral("C:\\Very Long Folder %1\\").arg(i);
    v.truncate(n - 4);
    return v + QStringLiteral(".exe");
}

#ifdef Q_OS_UNIX
// Returns the permission bits together with the setuid, setgid and sticky bits. A failed stat
// gives 0, so a missing file compares as mode 0.
mode_t modeOf(const QString &path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    return st.st_mode & 07777;
}
#endif

} // namespace

// Qt Test class: each private slot is a test, and each *_data slot fills that test's table of
// rows. The members below are shared by all tests in one run.
class TestINIFile : public QObject {
    Q_OBJECT

private slots:
    void readRules_data();
    void readRules();
    void readMissingOrUnusable();
    void readPastSkippedLines_data();
    void readPastSkippedLines();

    void writeRules_data();
    void writeRules();

    void roundTrip_data();
    void roundTrip();
    void value300Characters();

    void preservesOddBytesFixture();
    void utf16FileFixture();

    void equalValueLeavesFileUntouched();
    void randomWritesTouchOnlyTheirKey();

    void failsAndLeavesEverythingAsItWas_data();
    void failsAndLeavesEverythingAsItWas();
    void hostileFilesReadAsDefaults_data();
    void hostileFilesReadAsDefaults();

    void keepsPermissions_data();
    void keepsPermissions();
    void newFileFollowsUmask();
    void writesThroughSymlinks();

    void batchMatchesSequentialWrites_data();
    void batchMatchesSequentialWrites();
    void batchWithoutChangeLeavesFileAlone();
    void batchFailureLeavesFileIntact();

    void removeSection_data();
    void removeSection();

private:
    // One temporary folder lives for the whole test object. Files from every test and row pile up
    // in it until the run ends.
    QTemporaryDir m_tmp;
    int m_count = 0;
    // The counter is never reset, so each call names a file not used before in this run: f1.ini,
    // f2.ini and so on.
    QString freshPath() { return m_tmp.filePath(QStringLiteral("f%1.ini").arg(++m_count)); }
};

// ---- reading --------------------------------------------------------------

void TestINIFile::readRules_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("defaultValue");
    QTest::addColumn<QString>("expected");

    // Every row that holds CR LF also runs with CR and with LF alone.
    auto row = [](const char *name, const QByteArray &data, const QString &s, const QString &k,
                  const QString &d, const QString &expected) {
        // A row without CR LF, such as the empty data of the missing-file cases, is added once.
        // Any other row becomes three rows, named like "F1 section1/name1 [LF]", with its CR LF
        // pairs swapped for each line end.
        if (!data.contains("\r\n")) {
            QTest::newRow(name) << data << s << k << d << expected;
            return;
        }
        for (const LineEnd &e : lineEnds)
            QTest::addRow("%s [%s]", name, e.tag) << withLineEnd(data, e.eol) << s << k << d << expected;
    };

    // The Windows-compatible cases.
    row("F1 section1/name1", F1, "section1", "name1", "", "val1");
    // Section and key names match regardless of case.
    row("F1 SECTION1/NaMe1", F1, "SECTION1", "NaMe1", "", "val1");
    row("F1 name2 loses quotes", F1, "section1", "name2", "", "val2");
    // A line without '=' is no entry, so the lookup falls back to the default.
    row("F1 name3 without = is missing", F1, "section1", "name3", "d", "d");
    row("F1 notakey", F1, "section1", "notakey", "default", "default");
    row("F1 notasection", F1, "notasection", "name1", "default", "default");
    row("F1 section2 is empty", F1, "section2", "name1", "d", "d");
    // Blanks inside the brackets are trimmed from the section name.
    row("[ section1 ] header", B("[ section1 ]\r\nk=v\r\n"), "section1", "k", "", "v");
    // A later header whose name matches an earlier one regardless of case is not searched, so key
    // b is out of reach.
    row("only first section of a name", B("[s]\r\na=1\r\n[S]\r\nb=2\r\n"), "s", "b", "d", "d");
    row("first entry wins", B("[s]\r\nk=1\r\nk=2\r\n"), "s", "k", "", "1");
    row("# is no comment", B("[s]\r\n#k=v\r\n"), "s", "#k", "", "v");

    // The rules behind them.
    row("; is no comment", B("[s]\r\n;k=v\r\n"), "s", ";k", "", "v");
    // With no data, the default comes back with its trailing spaces removed.
    row("missing file default trimmed", QByteArray(), "section1", "name1", "x  ", "x");
    // Only trailing spaces go: the leading blanks and the tab before them stay.
    row("default keeps leading and other blanks", QByteArray(), "s", "k", "  x \t  ", "  x \t");
    row("empty default", QByteArray(), "s", "k", "", "");
    // An existing entry with nothing after '=' reads as empty, not as the default.
    row("name= is empty, not default", B("[s]\r\nk=\r\n"), "s", "k", "d", "");
    row("name= with blanks is empty", B("[s]\r\nk= \t \r\n"), "s", "k", "d", "");
    // Spaces and tabs around the name and the value are trimmed, and so is a trailing 0x1A byte.
    // The blank between v and w stays.
    row("blanks around name and value", B("[s]\r\n \t k \t= \t v w \t\x1a\r\n"), "s", "k", "", "v w");
    row("value keeps later =", B("[s]\r\nk=v=w\r\n"), "s", "k", "", "v=w");
    row("single quotes", B("[s]\r\nk='v'\r\n"), "s", "k", "", "v");
    // Quotes are removed only as a matching pair, so a value opened with " and closed with ' keeps
    // both.
    row("unmatched quotes stay", B("[s]\r\nk=\"v'\r\n"), "s", "k", "", "\"v'");
    row("lone quote stays", B("[s]\r\nk=\"\r\n"), "s", "k", "d", "\"");
    row("empty quotes", B("[s]\r\nk=\"\"\r\n"), "s", "k", "d", "");
    // Only the first and last characters are removed, so the inner quote survives.
    row("only the outer pair goes", B("[s]\r\nk=\"a\"b\"\r\n"), "s", "k", "", "a\"b");
    // Blanks are trimmed first and quotes removed after, so blanks inside the quotes are kept.
    row("quoted blanks survive", B("[s]\r\nk= \"  x  \" \r\n"), "s", "k", "", "  x  ");
    row("quote inside only", B("[s]\r\nk=a\"b\r\n"), "s", "k", "", "a\"b");
    // The earlier line without '=' does not count, yet it still keeps k=1 from being read.
    row("entry without = first wins", B("[s]\r\nk\r\nk=1\r\n"), "s", "k", "d", "d");
    row("text after ] ignored", B("[s] junk\r\nk=1\r\n"), "s", "k", "", "1");
    // The section name runs up to the last ']' on the line.
    row("name up to last ]", B("[a]b]x\r\nk=1\r\n"), "a]b", "k", "", "1");
    // "[]" opens a section whose name is empty, and lookups with an empty name reach it.
    row("empty section name", B("[]\r\nk=1\r\n"), "", "k", "", "1");
    row("[ without ] is an entry", B("[s]\r\n[t\r\nk=1\r\n"), "s", "k", "", "1");
    row("[ without ] is no section", B("[s]\r\n[t\r\nk=1\r\n"), "t", "k", "d", "d");
    // Entries before the first header belong to no section. Even an empty section name does not
    // reach them, as the next row shows for a named one.
    row("unnamed region unreachable", B("k=1\r\n[s]\r\n"), "", "k", "d", "d");
    row("unnamed region not in s", B("k=1\r\n[s]\r\n"), "s", "k", "d", "d");
    // The requested section and key are trimmed before they are compared.
    row("requested names trimmed", B("[s]\r\nk=1\r\n"), " \ts ", "  k\t", "", "1");
    row("blank lines skipped", B("[s]\r\n\r\n  \t\r\nk=1\r\n"), "s", "k", "", "1");
    // Case is ignored beyond ASCII too.
    row("non-ASCII names, any case", QString("[Äpfel]\r\nSchlüssel=grün\r\n").toUtf8(),
        "äPFEL", "SCHLÜSSEL", "", "grün");
    // A NUL byte inside a value comes back as QChar(0), not as the end of the value.
    row("NUL inside a value", B("[s]\r\nk=a\0b\r\n"), "s", "k", "", QString("a") + QChar(0) + "b");
    // Undecodable lines elsewhere in the file do not stop the search.
    row("invalid UTF-8 elsewhere", B("\xff\r\n[s]\r\n\xc3\x28=1\r\nk=2\r\n"), "s", "k", "", "2");
    // An undecodable byte inside the value reads as U+FFFD, the replacement character.
    row("invalid UTF-8 read as replacement", B("[s]\r\nk=a\xff" "b\r\n"), "s", "k", "",
        QString("a") + QChar(0xFFFD) + "b");
    row("key later in file", B("[a]\r\nk=1\r\n[b]\r\nk=2\r\n"), "B", "K", "", "2");
    row("key of next section not found", B("[a]\r\n[b]\r\nk=2\r\n"), "a", "k", "d", "d");
    row("last line without end", B("[s]\r\nk=last"), "s", "k", "", "last");
    // CR, LF and CR LF each end a line. "\r\r\n" is therefore a CR followed by a CR LF, which
    // leaves an empty line in between.
    row("mixed line ends", B("[s]\r\r\nk=1\ra=2\nb=3"), "s", "b", "", "3");
    row("UTF-8 mark skipped", B("\xEF\xBB\xBF[s]\r\nk=\xC3\xBC\r\n"), "s", "k", "", "ü");
    // A UTF-16LE file is decoded. The value is trimmed outside the quotes, its quotes are removed,
    // and the surrogate pair comes back whole.
    row("UTF-16LE", u16("[Sekt]\r\nSchlüssel= \"€ 𝄞 \" \r\n"), "sekt", "schlüssel", "", "€ 𝄞 ");
    row("UTF-16LE missing key", u16("[s]\r\nk=1\r\n"), "s", "j", "d ", "d");
    // A 300-character value comes back whole; this is the same value that value300Characters
    // stores.
    row("300 characters", "[s]\r\nk=" + longValue(300).toUtf8() + "\r\n", "s", "k", "", longValue(300));
}

void TestINIFile::readRules()
{
    // Each row is checked twice: on bytes with readValue and on a file with readINI. Both must
    // agree with the expected string.
    QFETCH(QByteArray, data);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, defaultValue);
    QFETCH(QString, expected);

    QCOMPARE(readValue(data, section, key, defaultValue), expected);

    const QString path = freshPath();
    // Empty data means no file is written, so readINI sees a path that does not exist and the
    // missing-file route is exercised.
    if (!data.isEmpty())
        QVERIFY(writeFile(path, data));
    QCOMPARE(readINI(path, section, key, defaultValue), expected);
}

void TestINIFile::readMissingOrUnusable()
{
    // Missing file, missing folder, null path and a folder all give the default, with its trailing
    // spaces removed as in readRules.
    QCOMPARE(readINI(m_tmp.filePath("missing.ini"), "section1", "name1", "x  "), QString("x"));
    QCOMPARE(readINI(m_tmp.filePath("no/such/folder.ini"), "s", "k", "d"), QString("d"));
    QCOMPARE(readINI(QString(), "s", "k", " d "), QString(" d"));
    QCOMPARE(readINI(m_tmp.path(), "s", "k", "d"), QString("d")); // a folder
    // The three-argument form uses an empty default.
    QCOMPARE(readINI(m_tmp.filePath("missing.ini"), "s", "k"), QString());
}

// Reads pass over lines that cannot hold what they look for many bytes at
// a time. Every line that can must still be seen, wherever it falls: each
// row puts its lines after 0 to 130 lines of padding (so they start at
// every offset within a block, and at the file's start) and before 0 to 66
// more (so they fall in a block and in the bytes after the last one).
void TestINIFile::readPastSkippedLines_data()
{
    // prefix goes before everything, pad is repeated before and after the tested lines, and lines
    // holds what must be found.
    QTest::addColumn<QByteArray>("prefix");
    QTest::addColumn<QByteArray>("pad");
    QTest::addColumn<QByteArray>("lines");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");

    struct Case {
        const char *name;
        QByteArray lines;
        QString section, key, expected;
    };
    // The Kelvin sign encoded as UTF-8 bytes. Rows using it expect "key" to match it once case is
    // folded.
    const QByteArray kelvin = QString(QChar(0x212A)).toUtf8(); // folds to k
    // Before the wanted section: only headers matter.
    const Case headers[] = {
        {"header", "[Game]\nPath=v\n", "Game", "Path", "v"},
        {"header after blanks", " \t[Game]\nPath=v\n", "game", "path", "v"},
        {"blanks inside header", "[ \tgAME ]\nPath=v\n", "Game", "Path", "v"},
        {"header beyond ASCII folds", "[" + kelvin + "ey]\nPath=v\n", "key", "Path", "v"},
        {"name starts beyond ASCII", QString("[Ärger]\nPath=v\n").toUtf8(), "ärger", "Path", "v"},
        {"name opening with _ (no letter case)", "[_x]\nPath=v\n", "_X", "Path", "v"},
        {"name opening with @", "[@x]\nPath=v\n", "@x", "Path", "v"},
        {"header after a line end in the pad", "\n[Game]\r\nPath=v\r\n", "GAME", "PATH", "v"},
    };
    // Lines that must not be taken for the wanted header: other headers, text before a bracket, a
    // '[' with no ']', and a header beyond ASCII.
    const char *const headerPads[] = {"x\n", "\r\n", "\r", "[p]\n", "[ p]\n", "x[Game]\n",
                                      "x [Game]\n", "[\xC3\xA9]\n", "\t\n", "[\n"};
    // Inside the wanted section: every header and the wanted key matter.
    const Case entries[] = {
        {"key", "Path=v\n", "Game", "Path", "v"},
        {"key after blanks, any case", " \tpATH = v\n", "Game", "Path", "v"},
        {"key beyond ASCII folds", kelvin + "ey=v\n", "Game", "key", "v"},
        {"key starts beyond ASCII", QString("Ärger=v\n").toUtf8(), "Game", "ärger", "v"},
        {"next header ends the section", "[Next]\nPath=bad\n", "Game", "Path", "d"},
        {"next header after blanks", "  [Next]\nPath=bad\n", "Game", "Path", "d"},
        {"[ without ] is an entry", "[x\nPath=v\n", "Game", "Path", "v"},
        {"key opening with [", "[k=v\n", "Game", "[K", "v"},
        {"key opening with ^", "^k=v\n", "Game", "^K", "v"},
    };
    // Lines inside [Game] that must not be taken for the key: a shorter prefix of Path, names
    // without '=', and header text sitting inside a value.
    const char *const entryPads[] = {"x\n", "\r\n", "\r", "\n", " \n", "p\n",
                                     "\xC3\xA9\n", "Pat\n", "x=[Game]\n", "k\n"};
    // Every header case is combined with every pad, with and without a UTF-8 mark: 8 × 10 × 2 =
    // 160 rows. The pad is percent-encoded in the row name so control bytes show in the output.
    for (const Case &c : headers)
        for (const char *pad : headerPads)
            for (const char *prefix : {"", "\xEF\xBB\xBF"})
                QTest::addRow("%s, pad %s%s", c.name, QByteArray(pad).toPercentEncoding().constData(),
                              *prefix ? ", UTF-8 mark" : "")
                    << QByteArray(prefix) << QByteArray(pad) << c.lines << c.section << c.key << c.expected;
    // Entry rows put "[Game]\n" first, so that pad and tested lines fall inside the wanted
    // section: 9 × 10 = 90 rows.
    for (const Case &c : entries)
        for (const char *pad : entryPads)
            QTest::addRow("%s, pad %s", c.name, QByteArray(pad).toPercentEncoding().constData())
                << QByteArray("[Game]\n") << QByteArray(pad) << c.lines << c.section << c.key
                << c.expected;
}

void TestINIFile::readPastSkippedLines()
{
    QFETCH(QByteArray, prefix);
    QFETCH(QByteArray, pad);
    QFETCH(QByteArray, lines);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, expected);

    // Each row is tried 131 × 11 = 1441 times. The after counts bunch around 16 and 64 so that the
    // tested lines end just before, at and just past those points.
    for (int before = 0; before <= 130; ++before) {
        for (int after : {0, 1, 2, 3, 15, 16, 17, 63, 64, 65, 66}) {
            const QByteArray data = prefix + pad.repeated(before) + lines + pad.repeated(after);
            const QString got = readValue(data, section, key, QStringLiteral("d"));
            // QFAIL with both counts names the failing combination, which a plain QCOMPARE inside
            // the loops would not.
            if (got != expected)
                QFAIL(qPrintable(QStringLiteral("%1 lines of padding before, %2 after: \"%3\"")
                                     .arg(before).arg(after).arg(got)));
            // Together with reads that widen what may not be skipped.
            const QStringList together = readValues(
                data, {{QStringLiteral("other"), QStringLiteral("z"), QString()},
                       {section, key, QStringLiteral("d")},
                       {section, QStringLiteral("zz"), QString()}});
            QCOMPARE(together.at(1), expected);
        }
    }
}

// ---- writing --------------------------------------------------------------

void TestINIFile::writeRules_data()
{
    QTest::addColumn<bool>("noFile");
    QTest::addColumn<QByteArray>("before");
    // A flat list of triples, applied in order.
    QTest::addColumn<QStringList>("writes"); // section, key, value, ...
    QTest::addColumn<QByteArray>("after");

    auto row = [](const QString &name, const QByteArray &before, const QStringList &writes,
                  const QByteArray &after) {
        // Rows added here always write their data to a file first, even empty data, so an empty
        // file stays apart from the "no file" row.
        QTest::addRow("%s", qPrintable(name)) << false << before << writes << after;
    };

    // The Windows-compatible cases.
    QTest::newRow("no file") << true << QByteArray() << QStringList{"App", "key", ""}
                             << B("[App]\r\nkey=\r\n");
    row("empty file", QByteArray(),
        {"App1", "key1", "string1", "App1", "key2", "string2", "App1", "key3", "string3",
         "App2", "key4", "string4", "App3", "key5", "string5"},
        B("[App1]\r\nkey1=string1\r\nkey2=string2\r\nkey3=string3\r\n[App2]\r\nkey4=string4\r\n"
          "[App3]\r\nkey5=string5\r\n"));
    // Checks that B kept all 31 bytes, NULs included.
    const QByteArray data31 = B("Data \0 before \0 first \0 section");
    QCOMPARE(data31.size(), 31);
    // The unended last line gets a CR LF before the new section is appended.
    row("31 bytes, no line end", data31, {"section1", "key1", "string1"},
        data31 + B("\r\n[section1]\r\nkey1=string1\r\n"));
    // Only the first of two duplicate entries changes.
    row("first entry changes", B("[s]\r\nk=1\r\nk=2\r\n"), {"s", "k", "9"}, B("[s]\r\nk=9\r\nk=2\r\n"));
    // The spacing of "k = 1" is kept and only the value changes. The new key goes after the
    // section's last entry line and before the blank line.
    row("spacing kept, new key before blank line", B("[s]\n; note\nk = 1\n\n[t]\n"),
        {"s", "k", "2", "s", "j", "3"}, B("[s]\n; note\nk = 2\nj=3\n\n[t]\n"));
    // The key's spelling in the file is kept, and the entry gains "=" and the value.
    row("entry without = takes the value", B("[s]\r\nk\r\n"), {"s", "K", "5"}, B("[s]\r\nk=5\r\n"));
    // Leading and trailing blanks are wrapped in quotes so that trimming on read does not lose
    // them.
    row("leading and trailing blanks quoted", QByteArray(), {"s", "k", "  -x "},
        B("[s]\r\nk=\"  -x \"\r\n"));
    // CR and LF each turn into one space: "a\r\nb" becomes "a  b", with two spaces.
    row("CR LF become spaces", QByteArray(), {"s", "k", "a\r\nb"}, B("[s]\r\nk=a  b\r\n"));
    // A '[' line without ']' is an entry of the section it stands in, never
    // of the one being written.
    row("unclosed bracket line before the section", B("[bad\r\n[s]\r\n"), {"s", "[bad", "v"},
        B("[bad\r\n[s]\r\n[bad=v\r\n"));

    // F1 in its three line-end forms.
    for (const LineEnd &e : lineEnds) {
        // Each F1 row is made in all three line-end forms, and its expected bytes are converted
        // the same way.
        const QByteArray f1 = withLineEnd(F1, e.eol);
        auto f1row = [&](const char *name, const QStringList &w, const QByteArray &after) {
            row(QStringLiteral("F1 %1 [%2]").arg(name, e.tag), f1, w, withLineEnd(after, e.eol));
        };
        f1row("change name1", {"section1", "name1", "new"},
              B("[section1]\r\nname1=new\r\nname2=\"val2\"\r\nname3\r\nname4=a\r\n[section2]\r\n"));
        // "val2" equals what reading gives once the quotes are removed, so nothing is written and
        // the file equals F1.
        f1row("name2 equal after quotes", {"SECTION1", "NAME2", "val2"}, F1);
        // A value that starts and ends with a quote gets one more pair, so reading removes only
        // the outer pair.
        f1row("name2 with quotes in value", {"section1", "name2", "\"val2\""},
              B("[section1]\r\nname1=val1\r\nname2=\"\"val2\"\"\r\nname3\r\nname4=a\r\n[section2]\r\n"));
        f1row("name3 takes =", {"section1", "name3", "x"},
              B("[section1]\r\nname1=val1\r\nname2=\"val2\"\r\nname3=x\r\nname4=a\r\n[section2]\r\n"));
        f1row("new key after name4", {"section1", "name5", "v"},
              B("[section1]\r\nname1=val1\r\nname2=\"val2\"\r\nname3\r\nname4=a\r\nname5=v\r\n[section2]\r\n"));
        f1row("new key in empty section2", {"section2", "k", "v"},
              B("[section1]\r\nname1=val1\r\nname2=\"val2\"\r\nname3\r\nname4=a\r\n[section2]\r\nk=v\r\n"));
        f1row("new section at the end", {"section3", "k", "v"},
              B("[section1]\r\nname1=val1\r\nname2=\"val2\"\r\nname3\r\nname4=a\r\n[section2]\r\n[section3]\r\nk=v\r\n"));
    }

    // Placement and the line being changed.
    row("equal value: no change", B("[s]\r\nk = 1 \r\n"), {"s", "k", "1"}, B("[s]\r\nk = 1 \r\n"));
    // A blank-only value already reads as empty, so storing "" changes nothing.
    row("equal empty value: no change", B("[s]\r\nk= \r\n"), {"s", "k", ""}, B("[s]\r\nk= \r\n"));
    // Blanks after '=' stay. Everything from the value to the line end, trailing blanks and 0x1A
    // included, is replaced.
    row("rest of the line replaced", B("[s]\nk =\t 1 \t\x1a\n"), {"s", "k", "22"}, B("[s]\nk =\t 22\n"));
    // A blank-only value keeps its blanks, and the new value follows them.
    row("blank-only value", B("[s]\nk=   \n"), {"s", "k", "x"}, B("[s]\nk=   x\n"));
    // An entry without '=' keeps its leading and trailing blank, and "=v" is appended.
    row("entry without = keeps its spacing", B("[s]\n k \n"), {"s", "k", "v"}, B("[s]\n k =v\n"));
    row("entry without = gets empty value", B("[s]\r\nk\r\n"), {"s", "k", ""}, B("[s]\r\nk=\r\n"));
    row("new key before the blank lines", B("[s]\r\nk=1\r\n\r\n  \r\n[t]\r\n"), {"s", "j", "2"},
        B("[s]\r\nk=1\r\nj=2\r\n\r\n  \r\n[t]\r\n"));
    row("comment lines belong to the section", B("[s]\nk=1\n# c\n\n"), {"s", "j", "2"},
        B("[s]\nk=1\n# c\nj=2\n\n"));
    row("new key in empty section", B("[s]\r\n\r\n[t]\r\n"), {"s", "k", "1"}, B("[s]\r\nk=1\r\n\r\n[t]\r\n"));
    // A header on an unended last line gets a line end, in the default CR LF, before the new key.
    row("section header ends the file", B("[s]"), {"s", "k", "1"}, B("[s]\r\nk=1\r\n"));
    // The file's LF style is used: the unended line gets a line end first, then the new line
    // follows.
    row("new key after unended line", B("[s]\nk=1"), {"s", "j", "2"}, B("[s]\nk=1\nj=2\n"));
    // A changed line that had no line end still has none.
    row("unended line changed", B("[s]\nk=1"), {"s", "k", "2"}, B("[s]\nk=2"));
    row("new section after line end", B("[s]\nk=1\n"), {"t", "a", "b"}, B("[s]\nk=1\n[t]\na=b\n"));
    row("new section after blank lines", B("[s]\nk=1\n\n"), {"t", "a", "b"}, B("[s]\nk=1\n\n[t]\na=b\n"));
    row("new section after unended blanks", B("[s]\nk=1\n  "), {"t", "a", "b"}, B("[s]\nk=1\n  \n[t]\na=b\n"));
    // In a CR file, added lines end in CR.
    row("CR file", B("[s]\rk=1\r"), {"t", "a", "b", "s", "j", "2"}, B("[s]\rk=1\rj=2\r[t]\ra=b\r"));
    // The first line end in the file sets the style of added lines, here LF, even though a CR LF
    // follows.
    row("first line end decides", B("[s]\nk=1\r\n"), {"t", "a", "b"}, B("[s]\nk=1\r\n[t]\na=b\n"));
    // Keys before the first header are not in [s], so a new [s] section is appended.
    row("unnamed region untouched", B("k=1\r\n"), {"s", "k", "2"}, B("k=1\r\n[s]\r\nk=2\r\n"));
    // Only the first [s] receives the key; the later [S] keeps b=2.
    row("first section of the name only", B("[s]\na=1\n[t]\n[S]\nb=2\n"), {"s", "b", "3"},
        B("[s]\na=1\nb=3\n[t]\n[S]\nb=2\n"));
    row("names written trimmed", QByteArray(), {" s\t", " k ", "v"}, B("[s]\r\nk=v\r\n"));
    // The file's spelling of header and key is kept; only the value changes.
    row("name keeps the file's case", B("[Game]\r\nPath=a\r\n"), {"GAME", "PATH", "b"},
        B("[Game]\r\nPath=b\r\n"));
    row("non-ASCII names", QString("[SECCIÓN]\r\nCLÉ=1\r\n").toUtf8(), {"sección", "clé", "valeur ü"},
        QString("[SECCIÓN]\r\nCLÉ=valeur ü\r\n").toUtf8());
    // CR and LF in a section name also become spaces.
    row("CR LF in a section name", QByteArray(), {"a\nb", "k", "v"}, B("[a b]\r\nk=v\r\n"));

    // Quoting so the value reads back as written.
    row("quotes: \"q\"", QByteArray(), {"s", "k", "\"q\""}, B("[s]\r\nk=\"\"q\"\"\r\n"));
    row("quotes: 'a'", QByteArray(), {"s", "k", "'a'"}, B("[s]\r\nk=\"'a'\"\r\n"));
    row("quotes: \"\"", QByteArray(), {"s", "k", "\"\""}, B("[s]\r\nk=\"\"\"\"\r\n"));
    // An unmatched quote would survive reading, so it is written bare.
    row("quotes: unmatched \"a", QByteArray(), {"s", "k", "\"a"}, B("[s]\r\nk=\"a\r\n"));
    row("quotes: lone \"", QByteArray(), {"s", "k", "\""}, B("[s]\r\nk=\"\r\n"));
    row("quotes: inside", QByteArray(), {"s", "k", "a \"b\" c"}, B("[s]\r\nk=a \"b\" c\r\n"));
    row("quotes: leading tab", QByteArray(), {"s", "k", "\tx"}, B("[s]\r\nk=\"\tx\"\r\n"));
    // The trailing CR becomes a space, and that trailing blank then needs quotes.
    row("quotes: trailing CR", QByteArray(), {"s", "k", "x\r"}, B("[s]\r\nk=\"x \"\r\n"));
    // A trailing 0x1A is trimmed on read, so it is quoted to survive.
    row("quotes: trailing 1A", QByteArray(), {"s", "k", "x\x1a"}, B("[s]\r\nk=\"x\x1a\"\r\n"));
    row("no quotes: inner blanks", QByteArray(), {"s", "k", "C:\\Program Files\\a b.exe"},
        B("[s]\r\nk=C:\\Program Files\\a b.exe\r\n"));

    // Bytes that are not text, and encodings.
    row("odd lines kept", B("\xfe\xff\0junk\r\n[s]\r\n  k  =  1  \r\n; \xc3\x28\r\n\tweird\x1a line\r\n[t]\r\nx=\0\xff\r\n"),
        {"s", "k", "2", "t", "y", "3"},
        B("\xfe\xff\0junk\r\n[s]\r\n  k  =  2\r\n; \xc3\x28\r\n\tweird\x1a line\r\n[t]\r\nx=\0\xff\r\ny=3\r\n"));
    row("UTF-8 mark kept", B("\xEF\xBB\xBF[s]\r\nk=1\r\n"), {"s", "k", "ü"}, B("\xEF\xBB\xBF[s]\r\nk=\xC3\xBC\r\n"));
    // A file holding only the UTF-8 mark keeps the mark, and CR LF is used for the new lines.
    row("UTF-8 mark alone", B("\xEF\xBB\xBF"), {"s", "k", "v"}, B("\xEF\xBB\xBF[s]\r\nk=v\r\n"));
    // A UTF-16LE file is written back as UTF-16LE.
    row("UTF-16LE change", u16("[s]\r\nk=1\r\n"), {"s", "k", "ü2"}, u16("[s]\r\nk=ü2\r\n"));
    row("UTF-16LE new key and section", u16("[s]\nk=1\n\n"), {"s", "j", " 𝄞", "T", "a", "€"},
        u16("[s]\nk=1\nj=\" 𝄞\"\n\n[T]\na=€\n"));
    row("UTF-16LE mark alone", u16(""), {"s", "k", "v"}, u16("[s]\r\nk=v\r\n"));
    // A trailing odd byte that cannot form a UTF-16 unit stays last, and the new lines go before
    // it.
    row("UTF-16LE odd last byte stays last", u16("[s]\r\n") + "X", {"s", "k", "v"},
        u16("[s]\r\nk=v\r\n") + "X");
}

void TestINIFile::writeRules()
{
    QFETCH(bool, noFile);
    QFETCH(QByteArray, before);
    QFETCH(QStringList, writes);
    QFETCH(QByteArray, after);
    // writes must hold whole section, key, value triples.
    QCOMPARE(writes.size() % 3, 0);

    // On bytes.
    QByteArray data = before;
    bool anyChange = false;
    for (qsizetype i = 0; i < writes.size(); i += 3)
        anyChange = writeValue(data, writes[i], writes[i + 1], writes[i + 2]) || anyChange;
    QCOMPARE(data, after);
    // writeValue reports true only when the bytes change, so the OR must match whether the final
    // bytes differ from the start.
    QCOMPARE(anyChange, before != after);

    // One writeINI after the other.
    const QString path = freshPath();
    if (!noFile)
        QVERIFY(writeFile(path, before));
    for (qsizetype i = 0; i < writes.size(); i += 3)
        QCOMPARE(writeINI(path, writes[i], writes[i + 1], writes[i + 2]).code(), 0);
    QCOMPARE(readFile(path), after);

    // Each value reads back as written (CR and LF as spaces).
    for (qsizetype i = 0; i < writes.size(); i += 3) {
        // Values read back with CR and LF as spaces, matching what the writer stores.
        QString expected = writes[i + 2];
        expected.replace('\r', ' ').replace('\n', ' ');
        // A default no row writes, so a missing key cannot pass for a stored value.
        QCOMPARE(readINI(path, writes[i], writes[i + 1], "<default>"), expected);
    }

    // One batch.
    const QString batchPath = freshPath();
    if (!noFile)
        QVERIFY(writeFile(batchPath, before));
    // The Batch queues the writes, and commit applies them all to the file at once.
    Batch batch(batchPath);
    for (qsizetype i = 0; i < writes.size(); i += 3)
        batch.write(writes[i], writes[i + 1], writes[i + 2]);
    QCOMPARE(batch.commit().code(), 0);
    QCOMPARE(readFile(batchPath), after);
}

void TestINIFile::roundTrip_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");

    QTest::newRow("300 characters") << longValue(300) << longValue(300);
    // 32767 characters: far past the 300 of value300Characters.
    QTest::newRow("32767 characters") << longValue(32767) << longValue(32767);
    QTest::newRow("blanks around") << "  -x " << "  -x ";
    // CR and LF each become a space, which keeps the length: 4 characters in, 4 out.
    QTest::newRow("CR LF") << "a\r\nb" << "a  b";
    QTest::newRow("lone CR") << "\r" << " ";
    QTest::newRow("LF inside") << "a\nb\n" << "a b ";
    QTest::newRow("double quotes") << "\"q\"" << "\"q\"";
    QTest::newRow("single quotes") << "'q'" << "'q'";
    QTest::newRow("two quotes") << "''" << "''";
    QTest::newRow("one quote") << "'" << "'";
    QTest::newRow("equals signs") << "x=y=z" << "x=y=z";
    QTest::newRow("looks like a header") << "[not a header]" << "[not a header]";
    QTest::newRow("looks like a comment") << "; c" << "; c";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("blank") << "   " << "   ";
    QTest::newRow("tab inside") << "a\tb" << "a\tb";
    QTest::newRow("NUL inside") << QString("a") + QChar(0) + "b" << QString("a") + QChar(0) + "b";
    QTest::newRow("beyond ASCII") << "ÄÖÜ € 𝄞 ゲーム" << "ÄÖÜ € 𝄞 ゲーム";
    QTest::newRow("switch with quotes") << "-game \"C:\\x y\\z.exe\" -w" << "-game \"C:\\x y\\z.exe\" -w";
}

void TestINIFile::roundTrip()
{
    QFETCH(QString, value);
    QFETCH(QString, expected);

    // Four starting states: no file, a CR LF file already holding k, a UTF-8-marked LF file with a
    // further [t], and a UTF-16LE file.
    const QByteArray starts[] = {
        QByteArray(),
        B("[s]\r\nk=old value\r\n"),
        B("\xEF\xBB\xBF[s]\nk=old\n[t]\n"),
        u16("[s]\r\nk=old\r\n"),
    };
    for (const QByteArray &start : starts) {
        const QString path = freshPath();
        // An empty start means no file is written, so the write makes it.
        if (!start.isEmpty())
            QVERIFY(writeFile(path, start));
        QCOMPARE(writeINI(path, "s", "k", value).code(), 0);
        QCOMPARE(readINI(path, "s", "k", "<default>"), expected);
        // The read-back length equals the written length, since each CR or LF becomes exactly one
        // space.
        QCOMPARE(readINI(path, "s", "k", "<default>").size(), value.size());
        // Storing it again is the same value: the file stays as it is.
        const QByteArray once = readFile(path);
        QCOMPARE(writeINI(path, "s", "k", value).code(), 0);
        QCOMPARE(readFile(path), once);
        // The other sections stay readable.
        if (start.contains('t'))
            QCOMPARE(readINI(path, "t", "k", "none"), QString("none"));
    }
}

void TestINIFile::value300Characters()
{
    // The old 254-character cut is gone: a 300-character switch survives a
    // save and an open, byte for byte in the file.
    const QString value = longValue(300);
    // Guards longValue itself before the file is checked.
    QCOMPARE(value.size(), 300);
    const QString path = freshPath();
    QCOMPARE(writeINI(path, "Game", "Switch", value).code(), 0);
    // Exact bytes: a new file with CR LF line ends, the value unquoted and unchanged.
    QCOMPARE(readFile(path), "[Game]\r\nSwitch=" + value.toUtf8() + "\r\n");
    QCOMPARE(readINI(path, "Game", "Switch"), value);
    // Writing back what was just read is an equal value, and the value still reads whole.
    QCOMPARE(writeINI(path, "Game", "Switch", readINI(path, "Game", "Switch")).code(), 0);
    QCOMPARE(readINI(path, "Game", "Switch"), value);
}

// ---- fixtures -------------------------------------------------------------

void TestINIFile::preservesOddBytesFixture()
{
    // The fixture folder comes from a macro set by the build.
    const QString dir = QStringLiteral(VHOLT_FIXTURES "/ini/");
    const QByteArray before = readFile(dir + "odd-bytes.ini");
    const QByteArray expected = readFile(dir + "odd-bytes.expected.ini");
    // Makes sure the fixture really holds a NUL byte, so the test exercises NUL preservation.
    QVERIFY(before.contains('\0'));

    // Lookups are case-insensitive, a NUL inside a value survives, '#' starts no comment, and a
    // line without '=' reads as the default.
    QCOMPARE(readValue(before, "game", "PATH"), QString("C:\\Games\\old.exe"));
    QCOMPARE(readValue(before, "Game", "Switch"), QString("-w ") + QChar(0) + " nul inside");
    QCOMPARE(readValue(before, "Game", "# hash comment"), QString("not special"));
    QCOMPARE(readValue(before, "Trainer", "Path"), QString("C:\\t r\\x.exe"));
    QCOMPARE(readValue(before, "Game", "weird line without equals", "d"), QString("d"));

    const QString path = freshPath();
    QVERIFY(writeFile(path, before));
    QCOMPARE(writeINI(path, "Game", "Path", "/home/u/new game.exe").code(), 0);
    QCOMPARE(writeINI(path, "game", "Added", "  spaced ").code(), 0);
    QCOMPARE(writeINI(path, "New", "K", "v").code(), 0);
    // This key already holds the value, so this write must leave the file's bytes alone.
    QCOMPARE(writeINI(path, "Trainer", "PATH", "C:\\t r\\x.exe").code(), 0); // equal: no change
    QCOMPARE(readFile(path), expected);

    // Everything before the changed value, and from the next line on up
    // to the inserted key, is the same bytes.
    const qsizetype changed = before.indexOf("C:\\Games");
    QCOMPARE(expected.left(changed), before.left(changed));
    // From the tab-led Switch line up to just after the first CR LF of the blank-line run before
    // [Trainer], the bytes are unchanged. That point is where the added key goes. From there to
    // the end the bytes are unchanged too.
    const qsizetype nextLine = before.indexOf("\tSwitch");
    const qsizetype blanks = before.indexOf("\r\n\r\n   \t \r\n[Trainer]") + 2;
    QVERIFY(expected.contains(before.mid(nextLine, blanks - nextLine)));
    QVERIFY(expected.contains(before.mid(blanks)));
}

void TestINIFile::utf16FileFixture()
{
    const QString dir = QStringLiteral(VHOLT_FIXTURES "/ini/");
    const QByteArray before = readFile(dir + "utf16le.ini");
    // Confirms the fixture starts with the UTF-16LE mark.
    QVERIFY(before.startsWith("\xFF\xFE"));
    const QString path = freshPath();
    QVERIFY(writeFile(path, before));
    QCOMPARE(readINI(path, "general", "vhf.version"), QString("1.0"));
    QCOMPARE(readINI(path, "Game", "Path"), QString("C:\\Spiele\\Größe.exe"));
    QCOMPARE(writeINI(path, "Game", "Path", "/home/ü/ゲーム.exe").code(), 0);
    QCOMPARE(writeINI(path, "Game", "Note", "€").code(), 0);
    QCOMPARE(writeINI(path, "Trainer", "Path", "  x").code(), 0);
    QCOMPARE(writeINI(path, "Game", "Switch", "").code(), 0); // equal: no change
    QCOMPARE(readFile(path), readFile(dir + "utf16le.expected.ini"));
    // The leading blanks survive in UTF-16 as well, by way of quoting.
    QCOMPARE(readINI(path, "Trainer", "Path"), QString("  x"));
}

// ---- not touching the file -------------------------------------------------

void TestINIFile::equalValueLeavesFileUntouched()
{
#ifdef Q_OS_UNIX
    const QString path = freshPath();
    // The quoted "1" and the empty j are both equal to the values written below.
    QVERIFY(writeFile(path, B("[s]\r\nk = \"1\"\r\nj=\r\n")));
    const QByteArray native = QFile::encodeName(path);
    // Both file times are set to a fixed point in the past. A rewrite within the same second would
    // then still show as a changed mtime.
    const struct timeval past[2] = {{1000000000, 0}, {1000000000, 0}};
    QCOMPARE(::utimes(native.constData(), past), 0);
    struct stat st0 {};
    QCOMPARE(::stat(native.constData(), &st0), 0);

    // "S" and "K" match s and k regardless of case, and "1" equals the quoted "1" once its quotes
    // are removed.
    QCOMPARE(writeINI(path, "S", "K", "1").code(), 0);
    QCOMPARE(writeINI(path, "s", "j", "").code(), 0);
    Batch batch(path);
    batch.write("s", "k", "1");
    batch.write("s", "j", "");
    QCOMPARE(batch.commit().code(), 0);

    struct stat st1 {};
    QCOMPARE(::stat(native.constData(), &st1), 0);
    // An equal inode shows the file was not replaced by a new one. An equal mtime shows it was not
    // written in place either.
    QCOMPARE(st1.st_ino, st0.st_ino); // not replaced
    QCOMPARE(st1.st_mtime, st0.st_mtime);
    QCOMPARE(readFile(path), B("[s]\r\nk = \"1\"\r\nj=\r\n"));

    // Even a read-only file: nothing to write is no failure.
    QCOMPARE(::chmod(native.constData(), 0444), 0);
    QCOMPARE(writeINI(path, "s", "k", "1").code(), 0);
    QCOMPARE(writeINI(path, "s", "k", "2").code(), EACCES);
    // No entry name containing ".tmp" is left in the shared folder after the failed write.
    QCOMPARE(entriesOf(m_tmp.path()).filter(".tmp").size(), 0);
#else
    QSKIP("Needs POSIX file times");
#endif
}

void TestINIFile::randomWritesTouchOnlyTheirKey()
{
    // Files made of odd fragments and random line ends; after every write
    // the key reads back as written, every other key reads as before, the
    // same write again changes nothing, and one batch gives the same bytes.
    const QList<QByteArray> fragments = {
        "[s]", "[S]", "[ t ]", "[t] x", "[u", "k=1", "K = 2 ", "k", "j=\"q\"", "; c",
        "#k=3", "", "  ", "\t", "\xc3\x28", B("a\0b=c"), "=x", "[]", "x=y=z", "\x1a", "j ="};
    // Each fragment line gets one of these ends at random.
    const char *ends[] = {"\r\n", "\r", "\n"};
    const QStringList sections = {"s", "S", "t", "T", "u", "v"};
    const QStringList keys = {"k", "K", "j", "#k", "n"};
    const QStringList values = {"", "1", " 2", "\"q\"", "a\r\nb", "ü", "x=y", "'", "[h]", "k=1"};
    auto readAll = [&](const QByteArray &data) {
        QStringList all;
        for (const QString &s : sections)
            for (const QString &k : keys)
                all << readValue(data, s, k, "<none>");
        return all;
    };
    // A fixed seed makes every round, and any failure, repeat from run to run.
    QRandomGenerator rng(20261212);
    for (int round = 0; round < 300; ++round) {
        QByteArray data;
        // 0 to 11 lines per file; 0 gives empty data.
        const int lines = int(rng.bounded(12));
        for (int l = 0; l < lines; ++l) {
            data += fragments[rng.bounded(int(fragments.size()))];
            // Every line but the last gets a line end. The last gets one half the time, so unended
            // last lines occur.
            if (l + 1 < lines || rng.bounded(2))
                data += ends[rng.bounded(3)];
        }
        const QByteArray start = data;
        QStringList writes;
        for (int w = 0; w < 4; ++w) {
            const QString s = sections[rng.bounded(int(sections.size()))];
            const QString k = keys[rng.bounded(int(keys.size()))];
            const QString v = values[rng.bounded(int(values.size()))];
            writes << s << k << v;
            // Reads all 6 × 5 = 30 section and key pairs before each write, to compare with the
            // reads after it.
            const QStringList before = readAll(data);
            writeValue(data, s, k, v);
            QString expected = v;
            expected.replace('\r', ' ').replace('\n', ' ');
            // The message is the starting file, percent-encoded, so a failing round can be
            // rebuilt.
            QVERIFY2(readValue(data, s, k, "<none>") == expected, start.toPercentEncoding().constData());
            const QStringList after = readAll(data);
            for (qsizetype i = 0; i < after.size(); ++i) {
                // Index i maps back to its pair: section i / 5, key i % 5. Example: i = 12 gives
                // sections[2] = "t" and keys[2] = "j".
                const QString si = sections[i / keys.size()], ki = keys[i % keys.size()];
                // Pairs matching the written one regardless of case are skipped: "s"/"S" and
                // "k"/"K" name the same entry.
                if (si.compare(s, Qt::CaseInsensitive) == 0 && ki.compare(k, Qt::CaseInsensitive) == 0)
                    continue;
                QVERIFY2(after[i] == before[i], start.toPercentEncoding().constData());
            }
            QByteArray again = data;
            // Repeating the same write must report no change and leave every byte as it was.
            QVERIFY(!writeValue(again, s, k, v));
            QCOMPARE(again, data);
        }
        const QString path = freshPath();
        // An empty start means no file, so the batch has to create it.
        if (!start.isEmpty())
            QVERIFY(writeFile(path, start));
        Batch batch(path);
        for (qsizetype i = 0; i < writes.size(); i += 3)
            batch.write(writes[i], writes[i + 1], writes[i + 2]);
        QCOMPARE(batch.commit().code(), 0);
        // One batch over the starting bytes must give exactly what the four writeValue calls gave.
        QCOMPARE(readFile(path), data);
    }
}

// ---- failures --------------------------------------------------------------

#ifdef Q_OS_UNIX
namespace {

// Every file and folder below `root`, with its kind, so that a failed write
// shows nothing made, moved or left behind.
QStringList treeOf(const QString &root)
{
    // Hidden and system entries are included so that leftover files cannot escape the comparison.
    QStringList out;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString entry = it.next();
        // Folders end in '/', so a file and a folder with the same name differ.
        out << QDir(root).relativeFilePath(entry) + (QFileInfo(entry).isDir() ? "/" : "");
    }
    // Sorted, so that the comparison does not depend on the order of traversal.
    out.sort();
    return out;
}

} // namespace
#endif

void TestINIFile::failsAndLeavesEverythingAsItWas_data()
{
    // "<empty>" stands for an empty but non-null path.
    QTest::addColumn<QString>("file");     // below a fresh folder; "<none>" is no path at all
    QTest::addColumn<QByteArray>("before"); // what the file holds; null for no file
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("newFile"); // a file to make in the same place, "" for none
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("reads"); // s/k as read, "d" the default

    // A null QByteArray, which the test takes as "no file". The B(...) rows are non-null.
    const QByteArray none;
    QTest::newRow("read-only file")
        << "ro.ini" << B("[s]\r\nk=1\r\n; keep \xff\r\n") << "read-only file" << "" << EACCES << "1";
    QTest::newRow("missing folder") << "no-such-folder/sub/x.ini" << none << "" << "" << ENOENT << "d";
    QTest::newRow("no path") << "<none>" << none << "" << "" << ENOENT << "d";
    QTest::newRow("empty path") << "<empty>" << none << "" << "" << ENOENT << "d";
    QTest::newRow("a folder") << "folder.ini" << none << "folder" << "" << EISDIR << "d";
    // The path's parent is a regular file, hence ENOTDIR.
    QTest::newRow("below a file") << "file/x.ini" << none << "file above" << "" << ENOTDIR << "d";
    // Root writes into read-only folders and reads unreadable files: those
    // two run as another user when the tests run as root.
    QTest::newRow("read-only folder")
        << "x.ini" << B("[s]\nk=1\n") << "read-only folder" << "new.ini" << EACCES << "1";
    // A file that cannot be read is never replaced by one made from nothing.
    QTest::newRow("unreadable file") << "secret.ini" << B("[s]\nk=1\n") << "unreadable" << "" << EACCES << "d";
    // With a file-size limit below the new file's size and SIGXFSZ ignored.
    QTest::newRow("file-size limit") << "limited.ini" << B("[s]\r\nk=C:\\g.exe\r\nSwitch=-w\r\n; \xff\0 end\r\n")
                                     << "file-size limit" << "limited.ini.new" << EFBIG << "C:\\g.exe";
}

// A write that fails says why, and leaves the file, its mode and its folder
// as they were: alone, through a batch, and for a new file in the same place.
// In a child, which drops root's privileges where permissions are tested
// and takes the file-size limit with it.
void TestINIFile::failsAndLeavesEverythingAsItWas()
{
#ifdef Q_OS_UNIX
    QFETCH(QString, file);
    QFETCH(QByteArray, before);
    QFETCH(QString, fault);
    QFETCH(QString, newFile);
    QFETCH(int, error);
    QFETCH(QString, reads);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = file == QLatin1String("<none>")    ? QString()
                         : file == QLatin1String("<empty>") ? QStringLiteral("")
                                                            : dir.filePath(file);
    if (!before.isNull())
        QVERIFY(writeFile(path, before));
    if (fault == QLatin1String("folder"))
        QVERIFY(QDir(dir.path()).mkdir(file));
    if (fault == QLatin1String("file above"))
        QVERIFY(writeFile(dir.filePath("file"), "x"));
    // Only these two faults run the child as another user. When the test runs as root, the folder
    // is handed over first through HostileFiles::giveTo.
    const bool asNobody = fault == QLatin1String("read-only folder") || fault == QLatin1String("unreadable");
    if (asNobody && ::geteuid() == 0)
        QVERIFY(HostileFiles::giveTo(dir.path(), HostileFiles::Nobody));
    const QByteArray folderName = QFile::encodeName(dir.path());
    const QByteArray fileName = QFile::encodeName(path);
    // Permissions change only after the file is written and the folder handed over, so the setup
    // itself does not hit the fault.
    if (fault == QLatin1String("read-only file"))
        QCOMPARE(::chmod(fileName.constData(), 0444), 0);
    if (fault == QLatin1String("unreadable"))
        QCOMPARE(::chmod(fileName.constData(), 0200), 0);
    if (fault == QLatin1String("read-only folder"))
        QCOMPARE(::chmod(folderName.constData(), 0555), 0);
    // The mode is taken before the child runs, for comparison afterwards; it is 0 where there is
    // no file.
    const mode_t mode = before.isNull() ? 0 : modeOf(path);
    const QStringList tree = treeOf(dir.path());
    // 20000 characters, far above the 4096 bytes the child may write.
    const QString big(20000, u'v');
    const QString value = fault == QLatin1String("file-size limit") ? big : QStringLiteral("2");

    // HostileFiles::inChild runs the lambda and returns its bytes as r.out. asNobody asks it to
    // drop root's privileges for this row.
    const HostileFiles::ChildResult r = HostileFiles::inChild(
        [&]() -> QByteArray {
            if (fault == QLatin1String("file-size limit")) {
                // The limit is set only inside the child, so the parent keeps writing freely.
                struct rlimit rl {};
                rl.rlim_cur = rl.rlim_max = 4096;
                if (::setrlimit(RLIMIT_FSIZE, &rl) != 0)
                    return "no limit";
                // SIGXFSZ is ignored, so writing past the limit returns EFBIG instead of ending
                // the child with the signal.
                std::signal(SIGXFSZ, SIG_IGN);
            }
            // Output is the value read, then the space-separated codes of a write to an existing
            // key, a write to a new section, one batch, and a new file if the row asks for one.
            QByteArray out = readINI(path, "s", "k", "d").toUtf8();
            out += ' ' + QByteArray::number(writeINI(path, "s", "k", value).code());
            out += ' ' + QByteArray::number(writeINI(path, "t", "new", value).code());
            Batch batch(path);
            batch.write("s", "k", value);
            batch.write("t", "new", value);
            out += ' ' + QByteArray::number(batch.commit().code());
            if (!newFile.isEmpty())
                out += ' ' + QByteArray::number(writeINI(dir.filePath(newFile), "s", "k", value).code());
            return out;
        },
        asNobody);
    // The mode after the child is taken before permissions are restored below.
    const mode_t modeAfter = before.isNull() ? 0 : modeOf(path);
    // Restored before any skip or check, on every route, so readFile can read the file and the
    // temporary folder can be removed.
    QCOMPARE(::chmod(folderName.constData(), 0700), 0);
    if (!before.isNull())
        QCOMPARE(::chmod(fileName.constData(), 0600), 0);
    if (r.status == HostileFiles::ChildResult::CannotDrop)
        QSKIP("root cannot drop its privileges here");
    QVERIFY2(r.status == HostileFiles::ChildResult::Done, HostileFiles::describe(r).constData());

    // Example, the "read-only file" row: "1" followed by three EACCES codes. The "read-only
    // folder" row adds a fourth for new.ini.
    QByteArray expected = reads.toUtf8();
    for (int i = 0; i < (newFile.isEmpty() ? 3 : 4); ++i)
        expected += ' ' + QByteArray::number(error);
    QCOMPARE(r.out, expected);
    QCOMPARE(modeAfter, mode);
    // Same tree: no temporary, backup or new file left behind, and nothing moved.
    QCOMPARE(treeOf(dir.path()), tree);
    if (!before.isNull())
        QCOMPARE(readFile(path), before);
    if (fault == QLatin1String("file above"))
        QCOMPARE(readFile(dir.filePath("file")), QByteArray("x"));
#else
    QSKIP("POSIX permissions");
#endif
}

void TestINIFile::hostileFilesReadAsDefaults_data()
{
    QTest::addColumn<QString>("kind");
#ifdef Q_OS_UNIX
    // The row kinds come from HostileFiles::kinds; other platforms get no rows.
    for (const QString &kind : HostileFiles::kinds())
        QTest::newRow(qPrintable(kind)) << kind;
#endif
}

// A settings file (or any INI file) that is a pipe, a device, a folder, or
// too large or endless to read: reads give their defaults at once, writes
// fail with the read's error and replace nothing. In a child, so that a
// read that blocks or aborts fails the test instead of stopping it.
void TestINIFile::hostileFilesReadAsDefaults()
{
#ifdef Q_OS_UNIX
    QFETCH(QString, kind);
    QTemporaryDir dir;
    const QString path = dir.filePath("VHolt.ini");
    HostileFiles::Maker maker;
    QString why;
    // Builds the given kind at the path, with DiskFile::MaxFileSize as the size limit passed in.
    // why receives the reason when this fails.
    QVERIFY2(maker.make(kind, path, DiskFile::MaxFileSize, why), qPrintable(why));
    struct stat before {};
    // lstat examines the entry itself rather than anything it points to.
    QCOMPARE(::lstat(QFile::encodeName(path).constData(), &before), 0);

    const HostileFiles::ChildResult r = HostileFiles::inChild([&]() -> QByteArray {
        const QString value = readINI(path, "General", "Path", "PATH_NAME");
        return value.toUtf8() + ' ' + QByteArray::number(writeINI(path, "General", "Path", "/opt/v").code());
    });
    QVERIFY2(r.status == HostileFiles::ChildResult::Done, HostileFiles::describe(r).constData());
    // The read gives the caller's default at once, and the write fails with the error that reading
    // this kind gives.
    QCOMPARE(r.out, "PATH_NAME " + QByteArray::number(HostileFiles::readError(kind)));
    struct stat after {};
    QCOMPARE(::lstat(QFile::encodeName(path).constData(), &after), 0);
    // Same inode, and no other entry in the folder: nothing was replaced or made.
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(entriesOf(dir.path()), QStringList{"VHolt.ini"});
#else
    QSKIP("POSIX special files");
#endif
}

// ---- permissions and links --------------------------------------------------

void TestINIFile::keepsPermissions_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("0600") << 0600;
    QTest::newRow("0640") << 0640;
    QTest::newRow("0604") << 0604;
    QTest::newRow("0664") << 0664;
    QTest::newRow("0755") << 0755;
}

// Both writeINI and a committed Batch must leave the mode exactly as set.
void TestINIFile::keepsPermissions()
{
#ifdef Q_OS_UNIX
    QFETCH(int, mode);
    const QString path = freshPath();
    QVERIFY(writeFile(path, "[s]\nk=1\n"));
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode_t(mode)), 0);
    QCOMPARE(writeINI(path, "s", "k", "2").code(), 0);
    QCOMPARE(modeOf(path), mode_t(mode));
    Batch batch(path);
    batch.write("s", "j", "3");
    QCOMPARE(batch.commit().code(), 0);
    QCOMPARE(modeOf(path), mode_t(mode));
    // The LF style of the file is kept for the added j line.
    QCOMPARE(readFile(path), QByteArray("[s]\nk=2\nj=3\n"));
#else
    QSKIP("POSIX permissions");
#endif
}

void TestINIFile::newFileFollowsUmask()
{
#ifdef Q_OS_UNIX
    // With umask 027, a file created with mode 0666 ends up 0666 & ~027 = 0640, which is what the
    // check expects.
    const mode_t old = ::umask(027);
    const QString path = freshPath();
    // The result is saved so that the umask is restored before any check can stop the test.
    const int rc = writeINI(path, "s", "k", "v").code();
    ::umask(old);
    QCOMPARE(rc, 0);
    QCOMPARE(modeOf(path), mode_t(0640));
#else
    QSKIP("POSIX permissions");
#endif
}

void TestINIFile::writesThroughSymlinks()
{
#ifdef Q_OS_UNIX
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir("real"));
    const QString target = dir.filePath("real/target.ini");
    QVERIFY(writeFile(target, "[s]\nk=1\n"));
    QCOMPARE(::chmod(QFile::encodeName(target).constData(), 0640), 0);

    auto isLink = [](const QString &p) {
        struct stat st {};
        return ::lstat(QFile::encodeName(p).constData(), &st) == 0 && S_ISLNK(st.st_mode);
    };
    auto link = [](const QString &to, const QString &at) {
        return ::symlink(QFile::encodeName(to).constData(), QFile::encodeName(at).constData()) == 0;
    };

    // An absolute link, a relative one and a chain of two.
    QVERIFY(link(target, dir.filePath("abs.ini")));
    // A relative link resolves from the link's own folder, giving real/target.ini.
    QVERIFY(link("real/target.ini", dir.filePath("rel.ini")));
    // chain.ini leads to rel.ini, which leads to real/target.ini.
    QVERIFY(link("rel.ini", dir.filePath("chain.ini")));

    QCOMPARE(writeINI(dir.filePath("abs.ini"), "s", "k", "2").code(), 0);
    QCOMPARE(writeINI(dir.filePath("rel.ini"), "s", "a", "3").code(), 0);
    Batch batch(dir.filePath("chain.ini"));
    batch.write("s", "b", "4");
    batch.write("t", "c", "5");
    QCOMPARE(batch.commit().code(), 0);

    // Writing through a link leaves the link in place instead of swapping in a regular file.
    for (const char *name : {"abs.ini", "rel.ini", "chain.ini"})
        QVERIFY2(isLink(dir.filePath(name)), name);
    // All four writes landed in the one target, in order, with its LF style kept.
    QCOMPARE(readFile(target), QByteArray("[s]\nk=2\na=3\nb=4\n[t]\nc=5\n"));
    QCOMPARE(modeOf(target), mode_t(0640));
    QCOMPARE(readINI(dir.filePath("chain.ini"), "t", "c"), QString("5"));
    // The target's folder holds only the target: nothing left over from the replacing writes.
    QCOMPARE(entriesOf(dir.filePath("real")), QStringList{"target.ini"});

    // A link to a file not made yet: the write makes the target.
    QVERIFY(link("real/later.ini", dir.filePath("dangling.ini")));
    QCOMPARE(writeINI(dir.filePath("dangling.ini"), "s", "k", "v").code(), 0);
    QVERIFY(isLink(dir.filePath("dangling.ini")));
    // A new file, so CR LF line ends.
    QCOMPARE(readFile(dir.filePath("real/later.ini")), QByteArray("[s]\r\nk=v\r\n"));

    // A loop of links is an error, and creates nothing.
    QVERIFY(link("loop2.ini", dir.filePath("loop1.ini")));
    QVERIFY(link("loop1.ini", dir.filePath("loop2.ini")));
    // Two links pointing at each other; the write fails with ELOOP.
    QCOMPARE(writeINI(dir.filePath("loop1.ini"), "s", "k", "v").code(), ELOOP);
#else
    QSKIP("POSIX links");
#endif
}

// ---- batches -----------------------------------------------------------------

void TestINIFile::batchMatchesSequentialWrites_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QStringList>("writes");

    // A full settings save: seven keys over three sections, including blanks around a value,
    // quotes, and a trailing CR LF.
    const QStringList save = {"General", "VHF.Version", "1.0",
                              "General", "LaunchGameFirst", "-1",
                              "General", "TrainerLaunchesGame", "0",
                              "Game", "Path", "C:\\Games\\g.exe",
                              "Game", "Switch", "  -w ",
                              "Trainer", "Path", "/home/u/t r.exe",
                              "Trainer", "Switch", "\"x\"\r\n"};
    QTest::newRow("save into no file") << QByteArray() << save;
    QTest::newRow("save into F1") << F1 << save;
    QTest::newRow("save into LF file") << withLineEnd(F1, "\n") << save;
    QTest::newRow("save into CR file") << withLineEnd(F1, "\r") << save;
    QTest::newRow("save into UTF-16LE") << u16("[Game]\r\nPath=x\r\n") << save;
    QTest::newRow("save into BOM file") << B("\xEF\xBB\xBF[Trainer]\nSwitch=\n\n") << save;
    // The same key three times: only the last value counts, whether applied at once or one by one.
    QTest::newRow("same key twice") << F1 << QStringList{"s", "k", "1", "s", "k", "2", "s", "k", "1"};
    // Writing and then restoring name1 ends with F1's bytes in both routes.
    QTest::newRow("write then restore") << F1 << QStringList{"section1", "name1", "x", "section1", "name1", "val1"};
    QTest::newRow("odd bytes") << B("\0\xff\r\n[Game]\r\n\tPath = a \r\n\r\n")
                               << QStringList{"Game", "Path", "b", "Game", "New", "c", "X", "y", "z"};
}

void TestINIFile::batchMatchesSequentialWrites()
{
    QFETCH(QByteArray, before);
    QFETCH(QStringList, writes);

    // "one" gets each write at once through writeINI, while "all" gets them through one batch
    // commit; the bytes must match.
    const QString one = freshPath(), all = freshPath();
    // Empty data means neither file exists beforehand.
    if (!before.isEmpty()) {
        QVERIFY(writeFile(one, before));
        QVERIFY(writeFile(all, before));
    }
    Batch batch(all);
    for (qsizetype i = 0; i < writes.size(); i += 3) {
        QCOMPARE(writeINI(one, writes[i], writes[i + 1], writes[i + 2]).code(), 0);
        batch.write(writes[i], writes[i + 1], writes[i + 2]);
    }
    QCOMPARE(batch.commit().code(), 0);
    QCOMPARE(readFile(all), readFile(one));
    // Committing again changes nothing.
    QCOMPARE(batch.commit().code(), 0);
    QCOMPARE(readFile(all), readFile(one));
}

void TestINIFile::batchWithoutChangeLeavesFileAlone()
{
    // An empty batch on a missing file makes no file.
    const QString missing = freshPath();
    // A temporary batch with no writes succeeds and creates nothing.
    QCOMPARE(Batch(missing).commit().code(), 0);
    QVERIFY(!QFile::exists(missing));

    // A batch with values on a missing file makes it, like writeINI.
    Batch make(missing);
    make.write("s", "k", "");
    QCOMPARE(make.commit().code(), 0);
    // A new file gets CR LF, as with writeINI.
    QCOMPARE(readFile(missing), QByteArray("[s]\r\nk=\r\n"));
}

void TestINIFile::batchFailureLeavesFileIntact()
{
#ifdef Q_OS_UNIX
    QTemporaryDir dir;
    const QString path = dir.filePath("doc.vhf");
    const QByteArray before = B("[General]\r\nVHF.Version=1.0\r\n[Game]\r\nPath=old\r\n");
    QVERIFY(writeFile(path, before));
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0444), 0);
    Batch batch(path);
    batch.write("Game", "Path", "new");
    batch.write("Trainer", "Path", "new");
    // The failed commit leaves the bytes as they were, and no other entry appears in the folder.
    QCOMPARE(batch.commit().code(), EACCES);
    QCOMPARE(readFile(path), before);
    QCOMPARE(entriesOf(dir.path()), QStringList{"doc.vhf"});

    // Once writable, the same batch goes through as one replace.
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0644), 0);
    // The batch still holds its writes after the failure, so the same commit succeeds once the
    // file is writable.
    QCOMPARE(batch.commit().code(), 0);
    QCOMPARE(readFile(path),
             B("[General]\r\nVHF.Version=1.0\r\n[Game]\r\nPath=new\r\n[Trainer]\r\nPath=new\r\n"));
#else
    QSKIP("POSIX permissions");
#endif
}

void TestINIFile::removeSection_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");

    // The removed section takes its trailing blank line with it.
    QTest::newRow("middle") << QByteArray("[A]\r\na=1\r\n[Launch]\r\nx=1\r\n\r\n[B]\r\nb=2\r\n")
                            << QByteArray("[A]\r\na=1\r\n[B]\r\nb=2\r\n");
    // An unended last section is removed; the line end of the line before it stays.
    QTest::newRow("last, unended") << QByteArray("[A]\na=1\n[Launch]\nx=1")
                                   << QByteArray("[A]\na=1\n");
    // The header is matched regardless of case and of blanks inside and around the brackets.
    QTest::newRow("case and blanks") << QByteArray("[A]\n  [ launch ]  \nx=1\n[B]\n")
                                     << QByteArray("[A]\n[B]\n");
    // Every section of the name is removed, not only the first as with writes.
    QTest::newRow("every one of the name")
        << QByteArray("[Launch]\nx=1\n[A]\na=1\n[LAUNCH]\ny=2\n") << QByteArray("[A]\na=1\n");
    // A '[' line that is no header belongs to the section it stands in.
    QTest::newRow("bracket line inside") << QByteArray("[Launch]\n[x=1\n[A]\n")
                                         << QByteArray("[A]\n");
    // Nothing matches, so the bytes stay the same and the call reports no change.
    QTest::newRow("none") << QByteArray("[A]\na=1\n") << QByteArray("[A]\na=1\n");
    QTest::newRow("utf-16") << u16("[A]\r\n[Launch]\r\nx=1\r\n[B]\r\n")
                            << u16("[A]\r\n[B]\r\n");
}

void TestINIFile::removeSection()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);

    QByteArray data = before;
    // removeSection reports true only when the bytes changed.
    QCOMPARE(INIFile::removeSection(data, QStringLiteral("Launch")), before != after);
    QCOMPARE(data, after);

    // In a batch, in order with the writes: written after the removal, the
    // section comes back with only the new key.
    const QString path = freshPath();
    QVERIFY(writeFile(path, before));
    Batch batch(path);
    // The write into Launch is queued before the removal, so the removal takes it along. The file
    // ends as after, and the key reads as the default.
    batch.write(QStringLiteral("Launch"), QStringLiteral("old"), QStringLiteral("v"));
    batch.removeSection(QStringLiteral("Launch"));
    QCOMPARE(batch.commit().code(), 0);
    QCOMPARE(readFile(path), after);
    QCOMPARE(readINI(path, QStringLiteral("Launch"), QStringLiteral("old"), QStringLiteral("gone")),
             QStringLiteral("gone"));
}

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestINIFile)
#include "test_inifile.moc"
