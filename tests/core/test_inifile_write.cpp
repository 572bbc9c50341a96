// INIFile: the write rules as a table of cases; round trips; byte-for-byte
// preservation and encodings of real files; writes that change nothing;
// removing a section.

#include "platform/INIFile.h"

#include "support/IniTestBytes.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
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

// Each case is checked in three ways: on bytes, through files and through one Batch, each file in
// its own temporary file from freshPath.
class TestINIFileWrite : public QObject {
    Q_OBJECT

private slots:
    void writeRules_data();
    void writeRules();

    void roundTrip_data();
    void roundTrip();
    void value300Characters();

    void preservesOddBytesFixture();
    void utf16FileFixture();

    void equalValueLeavesFileUntouched();
    void randomWritesTouchOnlyTheirKey();

    void removeSection_data();
    void removeSection();

private:
    QTemporaryDir m_tmp;
    int m_count = 0;
    QString freshPath() { return m_tmp.filePath(QStringLiteral("f%1.ini").arg(++m_count)); }
};

// ---- writing --------------------------------------------------------------

void TestINIFileWrite::writeRules_data()
{
    // noFile is true only in the "no file" row; there writeINI must create the file rather than
    // start from empty bytes.
    QTest::addColumn<bool>("noFile");
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QStringList>("writes"); // section, key, value, ...
    QTest::addColumn<QByteArray>("after");

    auto row = [](const QString &name, const QByteArray &before, const QStringList &writes,
                  const QByteArray &after) {
        // Every row added through this lambda starts from an existing file, even when its bytes
        // are empty.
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
    const QByteArray data31 = B("Data \0 before \0 first \0 section");
    // The size check shows that the NUL bytes inside the literal are part of the data: 31 bytes in
    // all.
    QCOMPARE(data31.size(), 31);
    // The data has no line end at its close, so one is added before the new section.
    row("31 bytes, no line end", data31, {"section1", "key1", "string1"},
        data31 + B("\r\n[section1]\r\nkey1=string1\r\n"));
    // Only the first k line is changed; the second keeps its value.
    row("first entry changes", B("[s]\r\nk=1\r\nk=2\r\n"), {"s", "k", "9"}, B("[s]\r\nk=9\r\nk=2\r\n"));
    // The key k keeps the blanks around its '='; the new key j goes after the last entry of s,
    // before the blank line, with the file's LF.
    row("spacing kept, new key before blank line", B("[s]\n; note\nk = 1\n\n[t]\n"),
        {"s", "k", "2", "s", "j", "3"}, B("[s]\n; note\nk = 2\nj=3\n\n[t]\n"));
    // K matches k, which keeps its own case and gains "=5".
    row("entry without = takes the value", B("[s]\r\nk\r\n"), {"s", "K", "5"}, B("[s]\r\nk=5\r\n"));
    // Blanks at either end are quoted, so trimming on read cannot remove them.
    row("leading and trailing blanks quoted", QByteArray(), {"s", "k", "  -x "},
        B("[s]\r\nk=\"  -x \"\r\n"));
    // CR and LF each become a space, so "a\r\nb" is stored as "a  b".
    row("CR LF become spaces", QByteArray(), {"s", "k", "a\r\nb"}, B("[s]\r\nk=a  b\r\n"));
    // A '[' line without ']' is an entry of the section it stands in, never
    // of the one being written.
    row("unclosed bracket line before the section", B("[bad\r\n[s]\r\n"), {"s", "[bad", "v"},
        B("[bad\r\n[s]\r\n[bad=v\r\n"));

    // F1 in its three line-end forms.
    for (const LineEnd &e : lineEnds) {
        // Each pass puts the input and the expected bytes into the same line-end form, so every
        // write rule is checked with CR LF, CR and LF alone.
        const QByteArray f1 = withLineEnd(F1, e.eol);
        auto f1row = [&](const char *name, const QStringList &w, const QByteArray &after) {
            row(QStringLiteral("F1 %1 [%2]").arg(name, e.tag), f1, w, withLineEnd(after, e.eol));
        };
        f1row("change name1", {"section1", "name1", "new"},
              B("[section1]\r\nname1=new\r\nname2=\"val2\"\r\nname3\r\nname4=a\r\n[section2]\r\n"));
        // The stored value "val2" with its quotes reads as val2, so the write changes nothing and
        // the file stays as it was.
        f1row("name2 equal after quotes", {"SECTION1", "NAME2", "val2"}, F1);
        // The value's quotes are wrapped in one more pair, so the read, which removes only the
        // outer pair, gives back "val2" with its quotes.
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
    row("equal empty value: no change", B("[s]\r\nk= \r\n"), {"s", "k", ""}, B("[s]\r\nk= \r\n"));
    // The blanks before the old value stay, and everything after its start, trailing blanks
    // included, is replaced.
    row("rest of the line replaced", B("[s]\nk =\t 1 \t\x1a\n"), {"s", "k", "22"}, B("[s]\nk =\t 22\n"));
    // The old value was only blanks: they stay, and the new value follows them.
    row("blank-only value", B("[s]\nk=   \n"), {"s", "k", "x"}, B("[s]\nk=   x\n"));
    // The leading blank and the blank after k stay, and "=v" goes after them.
    row("entry without = keeps its spacing", B("[s]\n k \n"), {"s", "k", "v"}, B("[s]\n k =v\n"));
    row("entry without = gets empty value", B("[s]\r\nk\r\n"), {"s", "k", ""}, B("[s]\r\nk=\r\n"));
    row("new key before the blank lines", B("[s]\r\nk=1\r\n\r\n  \r\n[t]\r\n"), {"s", "j", "2"},
        B("[s]\r\nk=1\r\nj=2\r\n\r\n  \r\n[t]\r\n"));
    row("comment lines belong to the section", B("[s]\nk=1\n# c\n\n"), {"s", "j", "2"},
        B("[s]\nk=1\n# c\nj=2\n\n"));
    row("new key in empty section", B("[s]\r\n\r\n[t]\r\n"), {"s", "k", "1"}, B("[s]\r\nk=1\r\n\r\n[t]\r\n"));
    // The header line has no line end, so CR LF is added before the new key.
    row("section header ends the file", B("[s]"), {"s", "k", "1"}, B("[s]\r\nk=1\r\n"));
    row("new key after unended line", B("[s]\nk=1"), {"s", "j", "2"}, B("[s]\nk=1\nj=2\n"));
    // Changing the last line keeps it without a line end.
    row("unended line changed", B("[s]\nk=1"), {"s", "k", "2"}, B("[s]\nk=2"));
    row("new section after line end", B("[s]\nk=1\n"), {"t", "a", "b"}, B("[s]\nk=1\n[t]\na=b\n"));
    row("new section after blank lines", B("[s]\nk=1\n\n"), {"t", "a", "b"}, B("[s]\nk=1\n\n[t]\na=b\n"));
    // The unended blank line gets a line end before the new header is added.
    row("new section after unended blanks", B("[s]\nk=1\n  "), {"t", "a", "b"}, B("[s]\nk=1\n  \n[t]\na=b\n"));
    // Both new lines use CR, the file's only line end.
    row("CR file", B("[s]\rk=1\r"), {"t", "a", "b", "s", "j", "2"}, B("[s]\rk=1\rj=2\r[t]\ra=b\r"));
    // The first line end in the file is LF, so the new lines use LF though a later line ends in CR
    // LF.
    row("first line end decides", B("[s]\nk=1\r\n"), {"t", "a", "b"}, B("[s]\nk=1\r\n[t]\na=b\n"));
    // k=1 stands before any header, so writing s/k adds a new section instead of changing it.
    row("unnamed region untouched", B("k=1\r\n"), {"s", "k", "2"}, B("k=1\r\n[s]\r\nk=2\r\n"));
    // b goes into the first [s]; the b=2 in the later [S] is left alone.
    row("first section of the name only", B("[s]\na=1\n[t]\n[S]\nb=2\n"), {"s", "b", "3"},
        B("[s]\na=1\nb=3\n[t]\n[S]\nb=2\n"));
    row("names written trimmed", QByteArray(), {" s\t", " k ", "v"}, B("[s]\r\nk=v\r\n"));
    row("name keeps the file's case", B("[Game]\r\nPath=a\r\n"), {"GAME", "PATH", "b"},
        B("[Game]\r\nPath=b\r\n"));
    // The names match across letter case beyond ASCII, and the file's own spelling stays.
    row("non-ASCII names", QString("[SECCIÓN]\r\nCLÉ=1\r\n").toUtf8(), {"sección", "clé", "valeur ü"},
        QString("[SECCIÓN]\r\nCLÉ=valeur ü\r\n").toUtf8());
    // LF in a section name becomes a space, as it does in a value.
    row("CR LF in a section name", QByteArray(), {"a\nb", "k", "v"}, B("[a b]\r\nk=v\r\n"));

    // Quoting so the value reads back as written.
    row("quotes: \"q\"", QByteArray(), {"s", "k", "\"q\""}, B("[s]\r\nk=\"\"q\"\"\r\n"));
    // A value that begins and ends with single quotes is wrapped in double quotes, since the read
    // would otherwise remove its outer pair.
    row("quotes: 'a'", QByteArray(), {"s", "k", "'a'"}, B("[s]\r\nk=\"'a'\"\r\n"));
    row("quotes: \"\"", QByteArray(), {"s", "k", "\"\""}, B("[s]\r\nk=\"\"\"\"\r\n"));
    // An unmatched quote is no pair, so it is stored without extra quotes.
    row("quotes: unmatched \"a", QByteArray(), {"s", "k", "\"a"}, B("[s]\r\nk=\"a\r\n"));
    row("quotes: lone \"", QByteArray(), {"s", "k", "\""}, B("[s]\r\nk=\"\r\n"));
    row("quotes: inside", QByteArray(), {"s", "k", "a \"b\" c"}, B("[s]\r\nk=a \"b\" c\r\n"));
    row("quotes: leading tab", QByteArray(), {"s", "k", "\tx"}, B("[s]\r\nk=\"\tx\"\r\n"));
    // The trailing CR becomes a blank, and a trailing blank is quoted.
    row("quotes: trailing CR", QByteArray(), {"s", "k", "x\r"}, B("[s]\r\nk=\"x \"\r\n"));
    row("quotes: trailing 1A", QByteArray(), {"s", "k", "x\x1a"}, B("[s]\r\nk=\"x\x1a\"\r\n"));
    // Blanks inside the value alone need no quotes.
    row("no quotes: inner blanks", QByteArray(), {"s", "k", "C:\\Program Files\\a b.exe"},
        B("[s]\r\nk=C:\\Program Files\\a b.exe\r\n"));

    // Bytes that are not text, and encodings.
    row("odd lines kept", B("\xfe\xff\0junk\r\n[s]\r\n  k  =  1  \r\n; \xc3\x28\r\n\tweird\x1a line\r\n[t]\r\nx=\0\xff\r\n"),
        {"s", "k", "2", "t", "y", "3"},
        B("\xfe\xff\0junk\r\n[s]\r\n  k  =  2\r\n; \xc3\x28\r\n\tweird\x1a line\r\n[t]\r\nx=\0\xff\r\ny=3\r\n"));
    row("UTF-8 mark kept", B("\xEF\xBB\xBF[s]\r\nk=1\r\n"), {"s", "k", "ü"}, B("\xEF\xBB\xBF[s]\r\nk=\xC3\xBC\r\n"));
    row("UTF-8 mark alone", B("\xEF\xBB\xBF"), {"s", "k", "v"}, B("\xEF\xBB\xBF[s]\r\nk=v\r\n"));
    row("UTF-16LE change", u16("[s]\r\nk=1\r\n"), {"s", "k", "ü2"}, u16("[s]\r\nk=ü2\r\n"));
    row("UTF-16LE new key and section", u16("[s]\nk=1\n\n"), {"s", "j", " 𝄞", "T", "a", "€"},
        u16("[s]\nk=1\nj=\" 𝄞\"\n\n[T]\na=€\n"));
    row("UTF-16LE mark alone", u16(""), {"s", "k", "v"}, u16("[s]\r\nk=v\r\n"));
    // The odd last byte stays the last byte after the new key.
    row("UTF-16LE odd last byte stays last", u16("[s]\r\n") + "X", {"s", "k", "v"},
        u16("[s]\r\nk=v\r\n") + "X");
}

void TestINIFileWrite::writeRules()
{
    QFETCH(bool, noFile);
    QFETCH(QByteArray, before);
    QFETCH(QStringList, writes);
    QFETCH(QByteArray, after);
    QCOMPARE(writes.size() % 3, 0);

    // On bytes.
    QByteArray data = before;
    bool anyChange = false;
    // The call stands before "||", so every write is made even after anyChange is already true.
    for (qsizetype i = 0; i < writes.size(); i += 3)
        anyChange = writeValue(data, writes[i], writes[i + 1], writes[i + 2]) || anyChange;
    QCOMPARE(data, after);
    // writeValue must say true for some write exactly when the bytes in the end differ from the
    // start.
    QCOMPARE(anyChange, before != after);

    // One writeINI after the other.
    const QString path = freshPath();
    // Without a file the first writeINI must create it.
    if (!noFile)
        QVERIFY(writeFile(path, before));
    for (qsizetype i = 0; i < writes.size(); i += 3)
        QCOMPARE(writeINI(path, writes[i], writes[i + 1], writes[i + 2]).code(), 0);
    QCOMPARE(readFile(path), after);

    // Each value reads back as written (CR and LF as spaces).
    for (qsizetype i = 0; i < writes.size(); i += 3) {
        QString expected = writes[i + 2];
        // The read gives CR and LF back as spaces, so the expected value is changed the same way.
        expected.replace('\r', ' ').replace('\n', ' ');
        QCOMPARE(readINI(path, writes[i], writes[i + 1], "<default>"), expected);
    }

    // One batch.
    const QString batchPath = freshPath();
    if (!noFile)
        QVERIFY(writeFile(batchPath, before));
    // All the writes in one batch must give the same bytes as the writes made one by one.
    Batch batch(batchPath);
    for (qsizetype i = 0; i < writes.size(); i += 3)
        batch.write(writes[i], writes[i + 1], writes[i + 2]);
    QCOMPARE(batch.commit().code(), 0);
    QCOMPARE(readFile(batchPath), after);
}

void TestINIFileWrite::roundTrip_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");

    QTest::newRow("300 characters") << longValue(300) << longValue(300);
    // 32767 characters must survive a write and a read in full.
    QTest::newRow("32767 characters") << longValue(32767) << longValue(32767);
    QTest::newRow("blanks around") << "  -x " << "  -x ";
    // CR and LF each become one space, so "a\r\nb" reads as "a  b" and keeps its length.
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

void TestINIFileWrite::roundTrip()
{
    QFETCH(QString, value);
    QFETCH(QString, expected);

    // The value is written to a missing file, a CR LF file, a file with the UTF-8 mark, LF line
    // ends and a second section, and one built by u16.
    const QByteArray starts[] = {
        QByteArray(),
        B("[s]\r\nk=old value\r\n"),
        B("\xEF\xBB\xBF[s]\nk=old\n[t]\n"),
        u16("[s]\r\nk=old\r\n"),
    };
    for (const QByteArray &start : starts) {
        const QString path = freshPath();
        // An empty start means no file is written before writeINI.
        if (!start.isEmpty())
            QVERIFY(writeFile(path, start));
        QCOMPARE(writeINI(path, "s", "k", value).code(), 0);
        QCOMPARE(readINI(path, "s", "k", "<default>"), expected);
        // Turning CR and LF into spaces keeps the length, so the read must return as many
        // characters as were written.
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

void TestINIFileWrite::value300Characters()
{
    // The old 254-character cut is gone: a 300-character switch survives a
    // save and an open, byte for byte in the file.
    const QString value = longValue(300);
    QCOMPARE(value.size(), 300);
    const QString path = freshPath();
    QCOMPARE(writeINI(path, "Game", "Switch", value).code(), 0);
    // The value has no blanks at its ends and no quotes, so it is stored unquoted, its UTF-8 bytes
    // exactly as given.
    QCOMPARE(readFile(path), "[Game]\r\nSwitch=" + value.toUtf8() + "\r\n");
    QCOMPARE(readINI(path, "Game", "Switch"), value);
    // Writing back the value just read must change nothing and leave the same value.
    QCOMPARE(writeINI(path, "Game", "Switch", readINI(path, "Game", "Switch")).code(), 0);
    QCOMPARE(readINI(path, "Game", "Switch"), value);
}

// ---- fixtures -------------------------------------------------------------

void TestINIFileWrite::preservesOddBytesFixture()
{
    const QString dir = QStringLiteral(VHOLT_FIXTURES "/ini/");
    const QByteArray before = readFile(dir + "odd-bytes.ini");
    const QByteArray expected = readFile(dir + "odd-bytes.expected.ini");
    // The fixture must hold a NUL byte, or the checks below would not cover bytes that are not
    // text.
    QVERIFY(before.contains('\0'));

    // The section and key are given in other cases than in the file and are still found.
    QCOMPARE(readValue(before, "game", "PATH"), QString("C:\\Games\\old.exe"));
    QCOMPARE(readValue(before, "Game", "Switch"), QString("-w ") + QChar(0) + " nul inside");
    QCOMPARE(readValue(before, "Game", "# hash comment"), QString("not special"));
    QCOMPARE(readValue(before, "Trainer", "Path"), QString("C:\\t r\\x.exe"));
    // The line for this key has no '=', so the read gives the default "d".
    QCOMPARE(readValue(before, "Game", "weird line without equals", "d"), QString("d"));

    const QString path = freshPath();
    QVERIFY(writeFile(path, before));
    QCOMPARE(writeINI(path, "Game", "Path", "/home/u/new game.exe").code(), 0);
    QCOMPARE(writeINI(path, "game", "Added", "  spaced ").code(), 0);
    QCOMPARE(writeINI(path, "New", "K", "v").code(), 0);
    // The value is already stored, so this write leaves the file as it was.
    QCOMPARE(writeINI(path, "Trainer", "PATH", "C:\\t r\\x.exe").code(), 0); // equal: no change
    QCOMPARE(readFile(path), expected);

    // Everything before the changed value, and from the next line on up
    // to the inserted key, is the same bytes.
    const qsizetype changed = before.indexOf("C:\\Games");
    // The bytes before the first changed value are the same in the expected file.
    QCOMPARE(expected.left(changed), before.left(changed));
    const qsizetype nextLine = before.indexOf("\tSwitch");
    // The +2 steps past the CR LF that ends the last entry, so blanks points to the first blank
    // line, before which the new key goes.
    const qsizetype blanks = before.indexOf("\r\n\r\n   \t \r\n[Trainer]") + 2;
    // The span from the Switch line up to the blank lines must appear unchanged, and then
    // everything from the blank lines to the end.
    QVERIFY(expected.contains(before.mid(nextLine, blanks - nextLine)));
    QVERIFY(expected.contains(before.mid(blanks)));
}

void TestINIFileWrite::utf16FileFixture()
{
    const QString dir = QStringLiteral(VHOLT_FIXTURES "/ini/");
    const QByteArray before = readFile(dir + "utf16le.ini");
    // The fixture must begin with the little-endian UTF-16 byte order mark.
    QVERIFY(before.startsWith("\xFF\xFE"));
    const QString path = freshPath();
    QVERIFY(writeFile(path, before));
    QCOMPARE(readINI(path, "general", "vhf.version"), QString("1.0"));
    QCOMPARE(readINI(path, "Game", "Path"), QString("C:\\Spiele\\Größe.exe"));
    QCOMPARE(writeINI(path, "Game", "Path", "/home/ü/ゲーム.exe").code(), 0);
    QCOMPARE(writeINI(path, "Game", "Note", "€").code(), 0);
    QCOMPARE(writeINI(path, "Trainer", "Path", "  x").code(), 0);
    // Switch is already empty, so this write changes nothing in the file.
    QCOMPARE(writeINI(path, "Game", "Switch", "").code(), 0); // equal: no change
    QCOMPARE(readFile(path), readFile(dir + "utf16le.expected.ini"));
    QCOMPARE(readINI(path, "Trainer", "Path"), QString("  x"));
}

// ---- not touching the file -------------------------------------------------

void TestINIFileWrite::equalValueLeavesFileUntouched()
{
#ifdef Q_OS_UNIX
    const QString path = freshPath();
    QVERIFY(writeFile(path, B("[s]\r\nk = \"1\"\r\nj=\r\n")));
    const QByteArray native = QFile::encodeName(path);
    // Setting both file times to a fixed past value makes a rewrite show up as a new st_mtime,
    // even within the same second.
    const struct timeval past[2] = {{1000000000, 0}, {1000000000, 0}};
    QCOMPARE(::utimes(native.constData(), past), 0);
    struct stat st0 {};
    QCOMPARE(::stat(native.constData(), &st0), 0);

    // These writes and the batch below store only values the file already holds, so the file must
    // not be touched.
    QCOMPARE(writeINI(path, "S", "K", "1").code(), 0);
    QCOMPARE(writeINI(path, "s", "j", "").code(), 0);
    Batch batch(path);
    batch.write("s", "k", "1");
    batch.write("s", "j", "");
    QCOMPARE(batch.commit().code(), 0);

    struct stat st1 {};
    QCOMPARE(::stat(native.constData(), &st1), 0);
    // Writing a new file and renaming it over the old one would give a new inode, so an equal
    // inode shows the file was not replaced.
    QCOMPARE(st1.st_ino, st0.st_ino); // not replaced
    QCOMPARE(st1.st_mtime, st0.st_mtime);
    QCOMPARE(readFile(path), B("[s]\r\nk = \"1\"\r\nj=\r\n"));

    // Even a read-only file: nothing to write is no failure.
    QCOMPARE(::chmod(native.constData(), 0444), 0);
    // On a read-only file an equal value still gives 0, since nothing is written; a new value
    // fails with EACCES.
    QCOMPARE(writeINI(path, "s", "k", "1").code(), 0);
    QCOMPARE(writeINI(path, "s", "k", "2").code(), EACCES);
    // The failed write must leave no file whose name holds ".tmp" in the directory.
    QCOMPARE(entriesOf(m_tmp.path()).filter(".tmp").size(), 0);
#else
    QSKIP("Needs POSIX file times");
#endif
}

void TestINIFileWrite::randomWritesTouchOnlyTheirKey()
{
    // Files made of odd fragments and random line ends; after every write
    // the key reads back as written, every other key reads as before, the
    // same write again changes nothing, and one batch gives the same bytes.
    const QList<QByteArray> fragments = {
        "[s]", "[S]", "[ t ]", "[t] x", "[u", "k=1", "K = 2 ", "k", "j=\"q\"", "; c",
        "#k=3", "", "  ", "\t", "\xc3\x28", B("a\0b=c"), "=x", "[]", "x=y=z", "\x1a", "j ="};
    const char *ends[] = {"\r\n", "\r", "\n"};
    const QStringList sections = {"s", "S", "t", "T", "u", "v"};
    const QStringList keys = {"k", "K", "j", "#k", "n"};
    const QStringList values = {"", "1", " 2", "\"q\"", "a\r\nb", "ü", "x=y", "'", "[h]", "k=1"};
    // readAll gives one result for each of 6 sections × 5 keys = 30 reads, in a fixed order: index
    // i is sections[i / 5] with keys[i % 5].
    auto readAll = [&](const QByteArray &data) {
        QStringList all;
        for (const QString &s : sections)
            for (const QString &k : keys)
                all << readValue(data, s, k, "<none>");
        return all;
    };
    // The fixed seed makes every run build the same 300 files and writes.
    QRandomGenerator rng(20261212);
    for (int round = 0; round < 300; ++round) {
        QByteArray data;
        // Each file has 0 to 11 lines, each a random fragment.
        const int lines = int(rng.bounded(12));
        for (int l = 0; l < lines; ++l) {
            data += fragments[rng.bounded(int(fragments.size()))];
            // The last line gets a line end only half of the time, so files without a final line
            // end are covered.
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
            const QStringList before = readAll(data);
            writeValue(data, s, k, v);
            QString expected = v;
            expected.replace('\r', ' ').replace('\n', ' ');
            // On failure the message holds the starting bytes, percent-encoded, so the case can be
            // repeated.
            QVERIFY2(readValue(data, s, k, "<none>") == expected, start.toPercentEncoding().constData());
            const QStringList after = readAll(data);
            for (qsizetype i = 0; i < after.size(); ++i) {
                const QString si = sections[i / keys.size()], ki = keys[i % keys.size()];
                // Only the pair just written may change; it is matched without regard to case, as
                // the reads do.
                if (si.compare(s, Qt::CaseInsensitive) == 0 && ki.compare(k, Qt::CaseInsensitive) == 0)
                    continue;
                QVERIFY2(after[i] == before[i], start.toPercentEncoding().constData());
            }
            QByteArray again = data;
            // Writing the same value again must report no change and leave the bytes alone.
            QVERIFY(!writeValue(again, s, k, v));
            QCOMPARE(again, data);
        }
        const QString path = freshPath();
        if (!start.isEmpty())
            QVERIFY(writeFile(path, start));
        Batch batch(path);
        for (qsizetype i = 0; i < writes.size(); i += 3)
            batch.write(writes[i], writes[i + 1], writes[i + 2]);
        QCOMPARE(batch.commit().code(), 0);
        // The four writes in one batch must give the same bytes as the writes made one by one on
        // data.
        QCOMPARE(readFile(path), data);
    }
}

void TestINIFileWrite::removeSection_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");

    QTest::newRow("middle") << QByteArray("[A]\r\na=1\r\n[Launch]\r\nx=1\r\n\r\n[B]\r\nb=2\r\n")
                            << QByteArray("[A]\r\na=1\r\n[B]\r\nb=2\r\n");
    QTest::newRow("last, unended") << QByteArray("[A]\na=1\n[Launch]\nx=1")
                                   << QByteArray("[A]\na=1\n");
    // The header has blanks before, inside and after its brackets and another case, and is still
    // matched; its whole line goes.
    QTest::newRow("case and blanks") << QByteArray("[A]\n  [ launch ]  \nx=1\n[B]\n")
                                     << QByteArray("[A]\n[B]\n");
    // Every section with the name is removed, not just the first one.
    QTest::newRow("every one of the name")
        << QByteArray("[Launch]\nx=1\n[A]\na=1\n[LAUNCH]\ny=2\n") << QByteArray("[A]\na=1\n");
    // A '[' line that is no header belongs to the section it stands in.
    QTest::newRow("bracket line inside") << QByteArray("[Launch]\n[x=1\n[A]\n")
                                         << QByteArray("[A]\n");
    // With no Launch section nothing changes, and removeSection must report false.
    QTest::newRow("none") << QByteArray("[A]\na=1\n") << QByteArray("[A]\na=1\n");
    QTest::newRow("utf-16") << u16("[A]\r\n[Launch]\r\nx=1\r\n[B]\r\n")
                            << u16("[A]\r\n[B]\r\n");
}

void TestINIFileWrite::removeSection()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);

    QByteArray data = before;
    // removeSection reports true exactly when the bytes change.
    QCOMPARE(INIFile::removeSection(data, QStringLiteral("Launch")), before != after);
    QCOMPARE(data, after);

    // In a batch, in order with the writes: written after the removal, the
    // section comes back with only the new key.
    const QString path = freshPath();
    QVERIFY(writeFile(path, before));
    Batch batch(path);
    // The write comes first, so the removal after it takes its new key too, and the file ends up
    // as the bytes-only result.
    batch.write(QStringLiteral("Launch"), QStringLiteral("old"), QStringLiteral("v"));
    batch.removeSection(QStringLiteral("Launch"));
    QCOMPARE(batch.commit().code(), 0);
    QCOMPARE(readFile(path), after);
    QCOMPARE(readINI(path, QStringLiteral("Launch"), QStringLiteral("old"), QStringLiteral("gone")),
             QStringLiteral("gone"));
}

QTEST_GUILESS_MAIN(TestINIFileWrite)
#include "test_inifile_write.moc"
