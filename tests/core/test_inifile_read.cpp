// INIFile: the read rules as a table of cases, on bytes and on files; files
// that are missing or unusable; lines a read passes over.

#include "platform/INIFile.h"

#include "support/IniTestBytes.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace INIFile;

// Each case is checked on bytes in memory and on a file in one temporary directory; freshPath
// gives each file a new name.
class TestINIFileRead : public QObject {
    Q_OBJECT

private slots:
    void readRules_data();
    void readRules();
    void readMissingOrUnusable();
    void readPastSkippedLines_data();
    void readPastSkippedLines();

private:
    QTemporaryDir m_tmp;
    int m_count = 0;
    // The counter makes every call return a new file name, so no row reads a file that an earlier
    // row wrote.
    QString freshPath() { return m_tmp.filePath(QStringLiteral("f%1.ini").arg(++m_count)); }
};

// ---- reading --------------------------------------------------------------

void TestINIFileRead::readRules_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("defaultValue");
    QTest::addColumn<QString>("expected");

    // Every row that holds CR LF also runs with CR and with LF alone.
    auto row = [](const char *name, const QByteArray &data, const QString &s, const QString &k,
                  const QString &d, const QString &expected) {
        // A row without CR LF is added once, under its own name.
        if (!data.contains("\r\n")) {
            QTest::newRow(name) << data << s << k << d << expected;
            return;
        }
        // A row with CR LF is added once for each entry of lineEnds, its data converted by
        // withLineEnd and its name tagged with that ending.
        for (const LineEnd &e : lineEnds)
            QTest::addRow("%s [%s]", name, e.tag) << withLineEnd(data, e.eol) << s << k << d << expected;
    };

    // The Windows-compatible cases.
    row("F1 section1/name1", F1, "section1", "name1", "", "val1");
    // The section and key are matched without regard to letter case, so other casings find the
    // same value.
    row("F1 SECTION1/NaMe1", F1, "SECTION1", "NaMe1", "", "val1");
    row("F1 name2 loses quotes", F1, "section1", "name2", "", "val2");
    row("F1 name3 without = is missing", F1, "section1", "name3", "d", "d");
    row("F1 notakey", F1, "section1", "notakey", "default", "default");
    row("F1 notasection", F1, "notasection", "name1", "default", "default");
    row("F1 section2 is empty", F1, "section2", "name1", "d", "d");
    row("[ section1 ] header", B("[ section1 ]\r\nk=v\r\n"), "section1", "k", "", "v");
    // Only the first section with a given name counts: b stands in the second one, [S], so the
    // default comes back.
    row("only first section of a name", B("[s]\r\na=1\r\n[S]\r\nb=2\r\n"), "s", "b", "d", "d");
    // With two lines for the same key, the first line's value is returned.
    row("first entry wins", B("[s]\r\nk=1\r\nk=2\r\n"), "s", "k", "", "1");
    row("# is no comment", B("[s]\r\n#k=v\r\n"), "s", "#k", "", "v");

    // The rules behind them.
    row("; is no comment", B("[s]\r\n;k=v\r\n"), "s", ";k", "", "v");
    // The default loses trailing blanks: "x  " reads as "x".
    row("missing file default trimmed", QByteArray(), "section1", "name1", "x  ", "x");
    // Only the two trailing spaces go; the tab before them and the leading blanks stay.
    row("default keeps leading and other blanks", QByteArray(), "s", "k", "  x \t  ", "  x \t");
    row("empty default", QByteArray(), "s", "k", "", "");
    // A key with "=" and no value gives an empty string, not the default, unlike a line that has
    // no "=".
    row("name= is empty, not default", B("[s]\r\nk=\r\n"), "s", "k", "d", "");
    row("name= with blanks is empty", B("[s]\r\nk= \t \r\n"), "s", "k", "d", "");
    row("blanks around name and value", B("[s]\r\n \t k \t= \t v w \t\x1a\r\n"), "s", "k", "", "v w");
    row("value keeps later =", B("[s]\r\nk=v=w\r\n"), "s", "k", "", "v=w");
    row("single quotes", B("[s]\r\nk='v'\r\n"), "s", "k", "", "v");
    row("unmatched quotes stay", B("[s]\r\nk=\"v'\r\n"), "s", "k", "", "\"v'");
    // One quote is no pair, so it is returned as it stands.
    row("lone quote stays", B("[s]\r\nk=\"\r\n"), "s", "k", "d", "\"");
    row("empty quotes", B("[s]\r\nk=\"\"\r\n"), "s", "k", "d", "");
    // Only the first and last quotes are removed: "a"b" gives a"b.
    row("only the outer pair goes", B("[s]\r\nk=\"a\"b\"\r\n"), "s", "k", "", "a\"b");
    row("quoted blanks survive", B("[s]\r\nk= \"  x  \" \r\n"), "s", "k", "", "  x  ");
    row("quote inside only", B("[s]\r\nk=a\"b\r\n"), "s", "k", "", "a\"b");
    // The line "k" without "=" is the first line for k; it blocks the later k=1 and has no value,
    // so the default comes back.
    row("entry without = first wins", B("[s]\r\nk\r\nk=1\r\n"), "s", "k", "d", "d");
    row("text after ] ignored", B("[s] junk\r\nk=1\r\n"), "s", "k", "", "1");
    // The section name runs up to the last ']' on the line: "[a]b]x" gives a]b.
    row("name up to last ]", B("[a]b]x\r\nk=1\r\n"), "a]b", "k", "", "1");
    row("empty section name", B("[]\r\nk=1\r\n"), "", "k", "", "1");
    row("[ without ] is an entry", B("[s]\r\n[t\r\nk=1\r\n"), "s", "k", "", "1");
    // The same data as the row above: the line "[t" is no header, so no section t exists.
    row("[ without ] is no section", B("[s]\r\n[t\r\nk=1\r\n"), "t", "k", "d", "d");
    // Lines before the first header belong to no section, not even one with an empty name.
    row("unnamed region unreachable", B("k=1\r\n[s]\r\n"), "", "k", "d", "d");
    row("unnamed region not in s", B("k=1\r\n[s]\r\n"), "s", "k", "d", "d");
    row("requested names trimmed", B("[s]\r\nk=1\r\n"), " \ts ", "  k\t", "", "1");
    row("blank lines skipped", B("[s]\r\n\r\n  \t\r\nk=1\r\n"), "s", "k", "", "1");
    row("non-ASCII names, any case", QString("[Äpfel]\r\nSchlüssel=grün\r\n").toUtf8(),
        "äPFEL", "SCHLÜSSEL", "", "grün");
    // The NUL byte is kept inside the value and does not end it.
    row("NUL inside a value", B("[s]\r\nk=a\0b\r\n"), "s", "k", "", QString("a") + QChar(0) + "b");
    row("invalid UTF-8 elsewhere", B("\xff\r\n[s]\r\n\xc3\x28=1\r\nk=2\r\n"), "s", "k", "", "2");
    row("invalid UTF-8 read as replacement", B("[s]\r\nk=a\xff" "b\r\n"), "s", "k", "",
        QString("a") + QChar(0xFFFD) + "b");
    row("key later in file", B("[a]\r\nk=1\r\n[b]\r\nk=2\r\n"), "B", "K", "", "2");
    row("key of next section not found", B("[a]\r\n[b]\r\nk=2\r\n"), "a", "k", "d", "d");
    row("last line without end", B("[s]\r\nk=last"), "s", "k", "", "last");
    // Lines end at CR, at LF or at CR LF: "\r\r\n" gives a blank line, and b=3 is found after a
    // lone LF.
    row("mixed line ends", B("[s]\r\r\nk=1\ra=2\nb=3"), "s", "b", "", "3");
    row("UTF-8 mark skipped", B("\xEF\xBB\xBF[s]\r\nk=\xC3\xBC\r\n"), "s", "k", "", "ü");
    row("UTF-16LE", u16("[Sekt]\r\nSchlüssel= \"€ 𝄞 \" \r\n"), "sekt", "schlüssel", "", "€ 𝄞 ");
    row("UTF-16LE missing key", u16("[s]\r\nk=1\r\n"), "s", "j", "d ", "d");
    // The value is 300 characters long, and the read returns all of it.
    row("300 characters", "[s]\r\nk=" + longValue(300).toUtf8() + "\r\n", "s", "k", "", longValue(300));
}

// Each row is checked twice: readValue on the bytes, then readINI on a file with the same bytes.
void TestINIFileRead::readRules()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, defaultValue);
    QFETCH(QString, expected);

    QCOMPARE(readValue(data, section, key, defaultValue), expected);

    const QString path = freshPath();
    // With empty data no file is written, so readINI meets a missing file and must still give the
    // same default as readValue does on empty bytes.
    if (!data.isEmpty())
        QVERIFY(writeFile(path, data));
    QCOMPARE(readINI(path, section, key, defaultValue), expected);
}

// Each of these paths gives the default, trimmed as for a missing file: " d " comes back as " d".
void TestINIFileRead::readMissingOrUnusable()
{
    QCOMPARE(readINI(m_tmp.filePath("missing.ini"), "section1", "name1", "x  "), QString("x"));
    QCOMPARE(readINI(m_tmp.filePath("no/such/folder.ini"), "s", "k", "d"), QString("d"));
    QCOMPARE(readINI(QString(), "s", "k", " d "), QString(" d"));
    QCOMPARE(readINI(m_tmp.path(), "s", "k", "d"), QString("d")); // a folder
    // With no default argument, a missing key gives an empty QString.
    QCOMPARE(readINI(m_tmp.filePath("missing.ini"), "s", "k"), QString());
}

// Reads pass over lines that cannot hold what they look for many bytes at
// a time. Every line that can must still be seen, wherever it falls: each
// row puts its lines after 0 to 130 lines of padding (so they start at
// every offset within a block, and at the file's start) and before 0 to 66
// more (so they fall in a block and in the bytes after the last one).
void TestINIFileRead::readPastSkippedLines_data()
{
    QTest::addColumn<QByteArray>("prefix");
    QTest::addColumn<QByteArray>("pad");
    QTest::addColumn<QByteArray>("lines");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");

    // Each Case holds the lines that matter and the read that must find, or miss, a value in them.
    struct Case {
        const char *name;
        QByteArray lines;
        QString section, key, expected;
    };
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
    // No header pad ends with "[Game]" in a header of its own: there are plain lines, empty lines
    // with each line end, other headers, "[Game]" after other text, and '[' with no ']'.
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
    // The entry pads sit inside [Game] and are neither headers nor the wanted key; "Pat" is a
    // prefix of Path, and "x=[Game]" holds a header only after '='.
    const char *const entryPads[] = {"x\n", "\r\n", "\r", "\n", " \n", "p\n",
                                     "\xC3\xA9\n", "Pat\n", "x=[Game]\n", "k\n"};
    // Each header case is run with every pad, with and without the UTF-8 mark in front.
    for (const Case &c : headers)
        for (const char *pad : headerPads)
            for (const char *prefix : {"", "\xEF\xBB\xBF"})
                QTest::addRow("%s, pad %s%s", c.name, QByteArray(pad).toPercentEncoding().constData(),
                              *prefix ? ", UTF-8 mark" : "")
                    << QByteArray(prefix) << QByteArray(pad) << c.lines << c.section << c.key << c.expected;
    // The entry cases start with "[Game]\n", so the pad and the lines all fall inside the wanted
    // section.
    for (const Case &c : entries)
        for (const char *pad : entryPads)
            QTest::addRow("%s, pad %s", c.name, QByteArray(pad).toPercentEncoding().constData())
                << QByteArray("[Game]\n") << QByteArray(pad) << c.lines << c.section << c.key
                << c.expected;
}

void TestINIFileRead::readPastSkippedLines()
{
    QFETCH(QByteArray, prefix);
    QFETCH(QByteArray, pad);
    QFETCH(QByteArray, lines);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, expected);

    for (int before = 0; before <= 130; ++before) {
        // The counts 15–17 and 63–66 put the end of the data on both sides of those lengths of
        // padding.
        for (int after : {0, 1, 2, 3, 15, 16, 17, 63, 64, 65, 66}) {
            const QByteArray data = prefix + pad.repeated(before) + lines + pad.repeated(after);
            const QString got = readValue(data, section, key, QStringLiteral("d"));
            // QFAIL with a built message is used instead of QCOMPARE, so a failure names the
            // padding counts that broke the read.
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

QTEST_GUILESS_MAIN(TestINIFileRead)
#include "test_inifile_read.moc"
