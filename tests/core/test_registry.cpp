/*
 * Checks how Registry reads values from Wine's registry hive files. readWineValue parses hive
 * bytes handed to it directly. getRegValue answers a query by finding the prefix through
 * WINEPREFIX or ~/.wine, reading user.reg or system.reg there and turning the value into text. The
 * rows cover the hive syntax (escapes, continuation lines, repeated keys, malformed lines), the
 * size limits of an answer, which root is read from which file, hostile files in place of
 * user.reg, and that a kept answer follows every change to the file. Tests that set HOME or
 * WINEPREFIX restore both through EnvironmentGuard when they return.
 */
#include "document/Registry.h"
#include "platform/DiskFile.h"
#include "support/HostileFiles.h"
#include "support/TestFiles.h"

#include <QtTest>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#endif

using namespace Registry;

namespace {

// A query key uses single backslashes, while AdvancedLine, like a hive file, doubles each one.
// Rows pairing the two therefore check that the reader undoes the doubling.
const QString AdvancedKey = QStringLiteral(R"(Software\Microsoft\Windows\CurrentVersion\Explorer\Advanced)");

// How the key's line reads in a Wine hive file.
const QByteArray AdvancedLine =
    R"([Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Advanced] 1700000000)" "\n"
    "#time=1d9b0c6f1e2a3b4\n";

// Every row built with hive() starts with the version 2 header. The rows "no header", "other
// version" and "header after a byte-order mark" show that bytes without exactly this first line
// give no value.
QByteArray hive(const QByteArray &body)
{
    return "WINE REGISTRY Version 2\n;; All keys relative to \\\\User\\\\S-1-5-21-0-0-0-1000\n\n"
           "#arch=win64\n\n"
           + body;
}

// Writes each UTF-16 code unit low byte first and ends with a two-byte NUL, the form in which text
// values are compared. For example, "x" gives the four bytes 'x', 0, 0, 0.
QByteArray utf16z(const QString &text)
{
    QByteArray data;
    for (const QChar c : text) {
        data.append(char(c.unicode() & 0xff));
        data.append(char(c.unicode() >> 8));
    }
    return data + QByteArray(2, '\0');
}

// Restores the test environment's HOME and WINEPREFIX.
class EnvironmentGuard
{
public:
    // Both variables are read when the guard is made and written back when it goes out of scope,
    // so a test that changes them leaves the next test with the values it started with.
    EnvironmentGuard() : m_home(qgetenv("HOME")), m_prefix(qgetenv("WINEPREFIX")) {}
    ~EnvironmentGuard()
    {
        qputenv("HOME", m_home);
        qputenv("WINEPREFIX", m_prefix);
    }

private:
    QByteArray m_home;
    QByteArray m_prefix;
};

} // namespace

class TestRegistry : public QObject
{
    Q_OBJECT

private slots:
    void readsHiveFiles_data();
    void readsHiveFiles();
    void answersQueries_data();
    void answersQueries();
    void findsThePrefix_data();
    void findsThePrefix();
    void hostileHiveFiles_data();
    void hostileHiveFiles();
    void seesEveryChange_data();
    void seesEveryChange();
};

// Rows that expect no value still supply a type of 0 and empty data; readsHiveFiles compares those
// two only when found is true.
void TestRegistry::readsHiveFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("found");
    QTest::addColumn<uint>("type");
    QTest::addColumn<QByteArray>("data");

    // The data that a dword of 1 or of 2 gives, as the dword rows pair them. Several rows tell
    // which of two lines won by which of these comes back.
    const QByteArray one("\x01\0\0\0", 4);
    const QByteArray two("\x02\0\0\0", 4);
    const QString k = "Software\\K";
    // Lets each row start from QTest::newRow and keep streaming its columns into the returned
    // QTestData.
    const auto row = [](const char *name) -> QTestData & { return QTest::newRow(name); };

    row("dword") << hive(AdvancedLine + "\"HideFileExt\"=dword:00000001\n")
                 << AdvancedKey << "HideFileExt" << true << 4u << one;
    row("names ignore case") << hive(AdvancedLine + "\"hidefileext\"=dword:00000001\n")
                             << AdvancedKey.toUpper() << "HIDEFILEEXT" << true << 4u << one;
    // One part of the key name comes as a \x escape and another as UTF-8 bytes, and the query
    // gives both in another case. Case must therefore be ignored beyond ASCII, after the escapes
    // are undone.
    row("non-ASCII key names ignore case")
        << hive("[Software\\\\\\x00dcber\\\\Gr\xc3\xbc\xc3\x9f""e]\n\"v\"=dword:00000001\n")
        << "software\\\u00fcBER\\GR\u00dc\u00dfE" << "v" << true << 4u << one;
    // A backslash before ] keeps it in the name; only the unescaped ] ends the key, giving
    // Software\a]b.
    row("escaped bracket in key name") << hive("[Software\\\\a\\]b]\n\"v\"=dword:00000001\n")
                                       << "Software\\a]b" << "v" << true << 4u << one;
    // "v" and "V" are one name once case is ignored, so the second line replaces the first and the
    // data is two.
    row("later value wins") << hive("[Software\\\\K]\n\"v\"=dword:00000001\n\"V\"=dword:00000002\n")
                            << k << "v" << true << 4u << two;
    // A key that comes back later adds to what it already had. The latest line for a name wins,
    // even across another key in between, while names given only once keep their values (next
    // row).
    row("key given again, later value wins")
        << hive("[Software\\\\K]\n\"v\"=dword:00000001\n[Software\\\\L]\n\"v\"=dword:00000003\n"
                "[Software\\\\K]\n\"v\"=dword:00000002\n")
        << k << "v" << true << 4u << two;
    row("key given again keeps earlier values")
        << hive("[Software\\\\K]\n\"v\"=dword:00000001\n[Software\\\\K]\n\"w\"=dword:00000002\n")
        << k << "v" << true << 4u << one;
    // A line whose data cannot be read is dropped without touching the earlier value: dword:zz
    // leaves the value at one.
    row("malformed later value keeps the earlier")
        << hive("[Software\\\\K]\n\"v\"=dword:00000001\n\"v\"=dword:zz\n") << k << "v" << true << 4u << one;
    row("string escapes")
        << hive(R"([Software\\K]
"v"="a\\b\"c\n\r\t\0d\x263a\101\x41z\q\[\]\x"
)") << k << "v" << true << 1u
        << utf16z(QString("a\\b\"c\n\r\t") + QChar(0) + "d\u263aAAzq[]x");
    // An octal escape reads at most three digits: \1012 is \101, an A, followed by the digit 2.
    row("octal escape stops after three digits")
        << hive("[Software\\\\K]\n\"v\"=\"\\1012\"\n") << k << "v" << true << 1u << utf16z("A2");
    row("UTF-8 text") << hive("[Software\\\\K]\n\"v\"=\"gr\xc3\xbc\xc3\x9f""e\"\n") << k << "v" << true
                      << 1u << utf16z("gr\u00fc\u00dfe");
    row("str:") << hive("[Software\\\\K]\n\"v\"=str:\"x\"\n") << k << "v" << true << 1u << utf16z("x");
    // The number in str(n) becomes the type (2 here, 7 below), and \0 inside the string stays a
    // NUL character in the data.
    row("expandable string") << hive("[Software\\\\K]\n\"v\"=str(2):\"%TEMP%\"\n") << k << "v" << true
                             << 2u << utf16z("%TEMP%");
    row("string list") << hive("[Software\\\\K]\n\"v\"=str(7):\"a\\0b\\0\"\n") << k << "v" << true
                       << 7u << utf16z(QString("a") + QChar(0) + "b" + QChar(0));
    // A backslash at the end of a line carries the data onto the next line. Blanks and tabs around
    // a byte are skipped, and the line after the last continuation is read as a value line again.
    row("binary over continuation lines")
        << hive("[Software\\\\K]\n\"v\"=hex:01,02,\\\n  03 ,ff\\\n\t00\n\"w\"=dword:00000001\n")
        << k << "v" << true << 3u << QByteArray("\x01\x02\x03\xff\x00", 5);
    // The line after "hex:01,\" belongs to that value even though it looks like a key line, so key
    // L never opens.
    row("continuation lines are not keys")
        << hive("[Software\\\\K]\n\"x\"=hex:01,\\\n[Software\\\\L]\n\"v\"=dword:00000001\n")
        << "Software\\L" << "v" << false << 0u << QByteArray();
    // The number in hex(...) is hexadecimal: b gives type 11, and the eight bytes come back as
    // written.
    row("numbered type") << hive("[Software\\\\K]\n\"v\"=hex(b):01,00,00,00,00,00,00,00\n") << k << "v"
                         << true << 11u << QByteArray("\x01\0\0\0\0\0\0\0", 8);
    row("binary without data") << hive("[Software\\\\K]\n\"v\"=hex:\n") << k << "v" << true << 3u
                               << QByteArray();
    // @ names the default value, which a query reaches with the empty name.
    row("default value") << hive("[Software\\\\K]\n@=\"d\"\n\"v\"=\"x\"\n") << k << "" << true << 1u
                         << utf16z("d");
    row("blanks and indentation")
        << hive("  [Software\\\\K]\n\t\"v\" =  dword:00000002\n") << k << "v" << true << 4u << two;
    // Lines may end in CR LF, and a key line may carry more text after its ].
    row("CR LF lines")
        << QByteArray("WINE REGISTRY Version 2\r\n\r\n[Software\\\\K] 1\r\n\"v\"=\"x\"\r\n")
        << k << "v" << true << 1u << utf16z("x");
    // Lines starting with ; or # are skipped even when they look like values.
    row("comments and options are no values")
        << hive("[Software\\\\K]\n;\"v\"=dword:00000001\n#\"v\"=dword:00000001\n") << k << "v"
        << false << 0u << QByteArray();
    row("missing value") << hive("[Software\\\\K]\n\"w\"=dword:00000001\n") << k << "v" << false << 0u
                         << QByteArray();
    // Keys match only as a whole: neither a subkey nor a parent answers for K.
    row("subkey is another key") << hive("[Software\\\\K\\\\Sub]\n\"v\"=dword:00000001\n") << k << "v"
                                 << false << 0u << QByteArray();
    row("parent is another key") << hive("[Software\\\\K]\n\"v\"=dword:00000001\n") << k + "\\Sub"
                                 << "v" << false << 0u << QByteArray();
    // A value line before the first key line belongs to no key.
    row("value before any key") << hive("\"v\"=dword:00000001\n[Software\\\\K]\n") << k << "v" << false
                                << 0u << QByteArray();
    // A [ line without its ] ends the earlier key without opening another, so the next value
    // belongs to neither of them.
    row("value after an unclosed key line")
        << hive("[Software\\\\K]\n\"w\"=dword:00000001\n[Software\\\\K\n\"v\"=dword:00000001\n")
        << k << "v" << false << 0u << QByteArray();
    // Nine digits are refused even though they would fit in 32 bits; every dword row that finds a
    // value uses eight.
    row("nine-digit dword") << hive("[Software\\\\K]\n\"v\"=dword:000000001\n") << k << "v" << false
                            << 0u << QByteArray();
    // A byte token above ff is refused; leading zeros alone do not make a token too large (see
    // "long byte token").
    row("byte above ff") << hive("[Software\\\\K]\n\"v\"=hex:100\n") << k << "v" << false << 0u
                         << QByteArray();
    // The backslash escapes the closing quote, so the string never ends and the value is dropped.
    row("unterminated string") << hive("[Software\\\\K]\n\"v\"=\"abc\\\"\n") << k << "v" << false << 0u
                               << QByteArray();
    // A continuation with no line after it drops the value.
    row("continuation at the end of the file") << hive("[Software\\\\K]\n\"v\"=hex:01,\\") << k << "v"
                                               << false << 0u << QByteArray();
    row("no header") << QByteArray("[Software\\\\K]\n\"v\"=dword:00000001\n") << k << "v" << false << 0u
                     << QByteArray();
    row("other version") << QByteArray("WINE REGISTRY Version 1\n[Software\\\\K]\n\"v\"=dword:00000001\n")
                         << k << "v" << false << 0u << QByteArray();
    // A byte-order mark before the header counts as a missing header.
    row("header after a byte-order mark")
        << QByteArray("\xef\xbb\xbfWINE REGISTRY Version 2\n[Software\\\\K]\n\"v\"=dword:00000001\n")
        << k << "v" << false << 0u << QByteArray();
    row("empty") << QByteArray() << k << "v" << false << 0u << QByteArray();

    // Large hostile inputs: the answer must still be right.
    const int megabyte = 1 << 20;
    // 1 << 20 is 1048576, and a fifth of it is 209715. That many lines of "01," followed by a
    // backslash give 209715 bytes of 01, then the 02 of the last line.
    row("many continuation lines")
        << hive("[Software\\\\K]\n\"v\"=hex:" + QByteArray("01,\\\n").repeated(megabyte / 5) + "02\n")
        << k << "v" << true << 3u << QByteArray(megabyte / 5, '\x01') + '\x02';
    // A million zeros followed by 7 is the single byte 07: the token's value counts, not its
    // length, unlike the nine-digit dword above.
    row("long byte token") << hive("[Software\\\\K]\n\"v\"=hex:" + QByteArray(megabyte, '0') + "7\n")
                           << k << "v" << true << 3u << QByteArray("\x07");
    // 524288 escaped backslashes with no closing quote: the string is unterminated, so there is no
    // value.
    row("long string of escapes")
        << hive("[Software\\\\K]\n\"v\"=\"" + QByteArray("\\\\").repeated(megabyte / 2) + "\n")
        << k << "v" << false << 0u << QByteArray();
    // A key line of a million k's names no key the query asks for, so the value under it is not
    // found.
    row("long key line") << hive("[" + QByteArray(megabyte, 'k') + "]\n\"v\"=dword:00000001\n") << k
                         << "v" << false << 0u << QByteArray();
    // A megabyte of [ with no line end must still give no value.
    row("one long line of brackets") << hive(QByteArray(megabyte, '[')) << k << "v" << false << 0u
                                     << QByteArray();
}

// Type and data are compared only when a value is expected, since not-found rows carry
// placeholders.
void TestRegistry::readsHiveFiles()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, key);
    QFETCH(QString, name);
    QFETCH(bool, found);
    QFETCH(uint, type);
    QFETCH(QByteArray, data);

    const std::optional<Value> value = readWineValue(bytes, key, name);
    QCOMPARE(value.has_value(), found);
    if (found) {
        QCOMPARE(value->type, type);
        QCOMPARE(value->data, data);
    }
}

void TestRegistry::answersQueries_data()
{
    QTest::addColumn<int>("root");
    QTest::addColumn<QByteArray>("userValue");   // value line under the key in user.reg
    QTest::addColumn<QByteArray>("systemValue"); // the same in system.reg
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");

    const int user = HKEY_CURRENT_USER;
    const QByteArray hide = "\"HideFileExt\"=dword:00000001\n";
    // Each row made this way puts its line under AdvancedKey in user.reg, leaves system.reg out
    // and reads through the user root.
    const auto row = [&](const char *name, const QByteArray &userValue, const QString &expected) {
        QTest::newRow(name) << user << userValue << QByteArray() << AdvancedKey << expected;
    };

    row("number 1", hide, "1");
    row("number 0", "\"HideFileExt\"=dword:00000000\n", "0");
    // A dword answer is read as signed 32 bits: ffffffff gives -1.
    row("number read as signed", "\"HideFileExt\"=dword:ffffffff\n", "-1");
    // A quoted string's trailing NUL is not part of the answer.
    row("text 1 without its NUL", "\"HideFileExt\"=\"1\"\n", "1");
    row("expandable text", "\"HideFileExt\"=str(2):\"%x%\"\n", "%x%");
    row("empty text", "\"HideFileExt\"=\"\"\n", "");
    row("binary without data", "\"HideFileExt\"=hex:\n", "");
    // The answer drops its last unit as if it were a terminator. The three bytes 41,42,43 give AB,
    // and type-1 data 61,00,62,00 with no NUL gives a.
    row("binary loses its last byte", "\"HideFileExt\"=hex:41,42,43\n", "AB");
    row("text without NUL loses its last character", "\"HideFileExt\"=hex(1):61,00,62,00\n", "a");
    row("text list", "\"HideFileExt\"=str(7):\"a\\0b\\0\"\n", QString("a") + QChar(0) + "b" + QChar(0));
    // These rows pin a limit of 255 bytes, counted in UTF-8 together with the dropped last unit.
    // 254 x plus the NUL fit and 255 do not. 127 two-byte characters are 254 bytes and fit, while
    // 128 are 256 and give the empty answer, as does anything longer.
    row("text of 254 bytes", "\"HideFileExt\"=\"" + QByteArray(254, 'x') + "\"\n", QString(254, u'x'));
    row("text of 255 bytes", "\"HideFileExt\"=\"" + QByteArray(255, 'x') + "\"\n", "");
    row("text of 300 bytes", "\"HideFileExt\"=\"" + QByteArray(300, 'x') + "\"\n", "");
    row("text of 127 two-byte characters",
        "\"HideFileExt\"=\"" + QByteArray("\xc3\xa9").repeated(127) + "\"\n", QString(127, u'\u00e9'));
    row("text of 128 two-byte characters",
        "\"HideFileExt\"=\"" + QByteArray("\xc3\xa9").repeated(128) + "\"\n", "");
    // Binary data keeps the same limit: 255 bytes lose the last one and give 254 A's, while 256
    // bytes give nothing.
    row("binary of 255 bytes", "\"HideFileExt\"=hex:" + QByteArray("41,").repeated(255) + "\n",
        QString(254, u'A'));
    row("binary of 256 bytes", "\"HideFileExt\"=hex:" + QByteArray("41,").repeated(256) + "\n", "");
    // hex(4) data is read low byte first and may be shorter than four bytes: 01,01 is 1 + 1 × 256
    // = 257. Five bytes, or none, give the empty answer.
    row("number of two bytes", "\"HideFileExt\"=hex(4):01,01\n", "257");
    row("number of five bytes", "\"HideFileExt\"=hex(4):01,00,00,00,00\n", "");
    row("number without data", "\"HideFileExt\"=hex(4):\n", "");
    // The only value line names ShowSuperHidden, so the HideFileExt query finds nothing.
    row("missing value", "\"ShowSuperHidden\"=dword:00000001\n", "");

    QTest::newRow("missing key") << user << hide << QByteArray() << AdvancedKey + "\\Folder" << "";
    // The machine root is answered from system.reg alone, and the user root from user.reg alone
    // (next row).
    QTest::newRow("machine hive") << int(HKEY_LOCAL_MACHINE) << QByteArray() << hide << AdvancedKey
                                  << "1";
    QTest::newRow("user hive only for the user") << user << QByteArray() << hide << AdvancedKey << "";
    // Both files hold the value, yet these roots read neither, so the answer is empty. The same
    // holds for the out-of-range numbers below.
    for (const qint32 root : {HKEY_CLASSES_ROOT, HKEY_USERS, HKEY_PERFORMANCE_DATA,
                              HKEY_CURRENT_CONFIG, HKEY_DYN_DATA})
        QTest::addRow("root %x has no file", uint(root)) << int(root) << hide << hide << AdvancedKey << "";
    for (const qint32 root : {0, 5, 0x7fffffff, qint32(0x80000007), qint32(0x80000001 + 0x10000), -1})
        QTest::addRow("root %x out of range", uint(root)) << int(root) << hide << hide << AdvancedKey
                                                          << "";
}

void TestRegistry::answersQueries()
{
    QFETCH(int, root);
    QFETCH(QByteArray, userValue);
    QFETCH(QByteArray, systemValue);
    QFETCH(QString, key);
    QFETCH(QString, expected);

    // Each row gets its own prefix folder, named by WINEPREFIX, so one row's files never reach
    // another. A file is written only when its column holds a value line, always under
    // AdvancedLine.
    QTemporaryDir prefix;
    QVERIFY(prefix.isValid());
    EnvironmentGuard guard;
    qputenv("WINEPREFIX", QFile::encodeName(prefix.path()));
    if (!userValue.isEmpty())
        QVERIFY(writeFile(prefix.filePath("user.reg"), hive(AdvancedLine + userValue)));
    if (!systemValue.isEmpty())
        QVERIFY(writeFile(prefix.filePath("system.reg"), hive(AdvancedLine + systemValue)));

    // Always asks for HideFileExt, so a row hides that value by naming another one.
    QCOMPARE(getRegValue(root, key, "HideFileExt"), expected);
}

void TestRegistry::findsThePrefix_data()
{
    QTest::addColumn<QString>("prefix");   // WINEPREFIX below the temporary folder; "-" unsets it
    QTest::addColumn<QString>("hiveAt");   // folder of user.reg below the temporary folder
    QTest::addColumn<QString>("expected");

    QTest::newRow("WINEPREFIX") << "games" << "games" << "1";
    // Once WINEPREFIX is set, ~/.wine is not read, even where only ~/.wine holds the file; the
    // next row shows the same when WINEPREFIX names no folder.
    QTest::newRow("WINEPREFIX before ~/.wine") << "games" << "home/.wine" << "";
    QTest::newRow("missing prefix") << "nowhere" << "home/.wine" << "";
    QTest::newRow("~/.wine without WINEPREFIX") << "-" << "home/.wine" << "1";
    QTest::newRow("no ~/.wine either") << "-" << "games" << "";
}

void TestRegistry::findsThePrefix()
{
    QFETCH(QString, prefix);
    QFETCH(QString, hiveAt);
    QFETCH(QString, expected);

    QTemporaryDir temp;
    QVERIFY(temp.isValid());
    // Both folders exist in every row, so only where user.reg lies and what the variables say
    // decide the answer.
    QVERIFY(QDir(temp.path()).mkpath("games"));
    QVERIFY(QDir(temp.path()).mkpath("home/.wine"));
    QVERIFY(writeFile(temp.filePath(hiveAt + "/user.reg"), hive(AdvancedLine + "\"HideFileExt\"=dword:00000001\n")));

    EnvironmentGuard guard;
    qputenv("HOME", QFile::encodeName(temp.filePath("home")));
    // "-" in the column leaves WINEPREFIX unset, so only HOME points the way.
    if (prefix == "-")
        qunsetenv("WINEPREFIX");
    else
        qputenv("WINEPREFIX", QFile::encodeName(temp.filePath(prefix)));

    QCOMPARE(getRegValue(HKEY_CURRENT_USER, AdvancedKey, "HideFileExt"), expected);
}

void TestRegistry::hostileHiveFiles_data()
{
    QTest::addColumn<QString>("kind");
#ifdef Q_OS_UNIX
    // The kinds come from HostileFiles and need POSIX special files, so rows are added only on
    // Unix.
    for (const QString &kind : HostileFiles::kinds())
        QTest::newRow(qPrintable(kind)) << kind;
#endif
}

// A user.reg that is a pipe (read at every title, it would hang the window
// at each keystroke), a device, a folder, or too large or endless to read:
// no registry, so no value, at once. In a child, so that a hang or an
// abort fails the test instead of stopping it.
void TestRegistry::hostileHiveFiles()
{
#ifdef Q_OS_UNIX
    QFETCH(QString, kind);
    QTemporaryDir prefix;
    QVERIFY(prefix.isValid());
    EnvironmentGuard guard;
    qputenv("WINEPREFIX", QFile::encodeName(prefix.path()));
    HostileFiles::Maker maker;
    QString why;
    // The maker gets DiskFile::MaxFileSize for building each kind; if it fails, why holds the
    // reason that QVERIFY2 prints.
    QVERIFY2(maker.make(kind, prefix.filePath("user.reg"), DiskFile::MaxFileSize, why), qPrintable(why));

    // The answer leaves the child between brackets, so an empty value shows as "[]" and cannot be
    // taken for a child that printed nothing.
    const HostileFiles::ChildResult r = HostileFiles::inChild([]() -> QByteArray {
        return "[" + getRegValue(HKEY_CURRENT_USER, AdvancedKey, "HideFileExt").toUtf8() + "]";
    });
    // Any status other than Done fails the row with describe()'s account of how the child ended.
    QVERIFY2(r.status == HostileFiles::ChildResult::Done, HostileFiles::describe(r).constData());
    QCOMPARE(r.out, QByteArray("[]"));
#else
    QSKIP("POSIX special files");
#endif
}

void TestRegistry::seesEveryChange_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("new file renamed over it, same size") << "renamed";
    QTest::newRow("rewritten in place, same size") << "in place";
    QTest::newRow("rewritten in place, same size and modification time") << "in place, same time";
    QTest::newRow("grown") << "grown";
    QTest::newRow("removed") << "removed";
    QTest::newRow("made a pipe") << "pipe";
}

// The answer is kept while the hive stands as it was; any change to it is
// seen at the next question.
void TestRegistry::seesEveryChange()
{
    QFETCH(QString, how);
    QTemporaryDir prefix;
    QVERIFY(prefix.isValid());
    EnvironmentGuard guard;
    qputenv("WINEPREFIX", QFile::encodeName(prefix.path()));
    const QString file = prefix.filePath("user.reg");
    const QByteArray hide = hive(AdvancedLine + "\"HideFileExt\"=dword:00000001\n");
    const QByteArray show = hive(AdvancedLine + "\"HideFileExt\"=dword:00000000\n");
    QVERIFY(writeFile(file, hide));
    // Asked three times over, the unchanged file must give the same answer each time.
    for (int i = 0; i < 3; ++i)
        QCOMPARE(getRegValue(HKEY_CURRENT_USER, AdvancedKey, "HideFileExt"), QString("1"));
    // Other questions of the same file keep their own answers.
    QCOMPARE(getRegValue(HKEY_CURRENT_USER, AdvancedKey, "ShowSuperHidden"), QString());

    // Where file times are coarse (a clock tick of up to 10 ms), a rewrite
    // at once could carry the very times of the first write.
    QThread::msleep(20);
    // Each branch below either turns the file into show or removes it. show differs from hide in
    // one digit, so the renamed and in-place kinds keep the file's size.
    QString expected = "0";
    const QByteArray native = QFile::encodeName(file);
    if (how == "renamed") {
        QVERIFY(writeFile(file + ".new", show));
        // Renaming a new file over the old one puts another file at the path in one step.
        QCOMPARE(::rename(QFile::encodeName(file + ".new").constData(), native.constData()), 0);
    } else if (how.startsWith("in place")) {
        // The times from before the rewrite are put back after it, so size and modification time
        // both match the first file and only the contents differ.
        struct stat st {};
        QCOMPARE(::stat(native.constData(), &st), 0);
        QVERIFY(writeFile(file, show));
        if (how == "in place, same time") {
            const struct timespec times[2] = {st.st_atim, st.st_mtim};
            QCOMPARE(::utimensat(AT_FDCWD, native.constData(), times, 0), 0);
        }
    } else if (how == "grown") {
        // The extra key line makes the file larger than the first one.
        QVERIFY(writeFile(file, show + "[Software\\\\Other] 1\n"));
    } else if (how == "removed") {
        QVERIFY(QFile::remove(file));
        expected = "";
    } else if (how == "pipe") {
        QVERIFY(QFile::remove(file));
        // A FIFO now stands at the path, and it must give no value, as a removed file does.
        QCOMPARE(::mkfifo(native.constData(), 0600), 0);
        expected = "";
    }
    // The first query after the change must already see it, whatever kind of change it was.
    QCOMPARE(getRegValue(HKEY_CURRENT_USER, AdvancedKey, "HideFileExt"), expected);
    QCOMPARE(getRegValue(HKEY_CURRENT_USER, AdvancedKey, "ShowSuperHidden"), QString());
}

QTEST_GUILESS_MAIN(TestRegistry)
#include "test_registry.moc"
