/*
 * Checks BinaryKeyValues::parse against byte strings in the binary key-value format. Each row of
 * parses_data pairs some input bytes with the text that KeyValuesDump::dump makes of the parsed
 * tree, or with Malformed when parse must give no tree. parses also checks that the tree holds
 * nothing beyond what the dump shows, by comparing size() with one plus the pairs counted under
 * the root. keepsOnlyThePath gives parse a lookup path and checks that only that path, and the
 * keys named at its end, survive; it then finds them again without regard to case.
 */
#include "runners/BinaryKeyValues.h"
#include "support/KeyValuesDump.h"

#include <QtTest>

using KeyValues::Pair;
using KeyValuesDump::dump;
using KeyValuesDump::Malformed;
using KeyValuesDump::pairs;

namespace {

// The bytes of a literal, NUL bytes and all.
template <qsizetype N>
QByteArray bytes(const char (&text)[N])
{
    // N counts the literal's closing NUL, which is dropped, while NULs inside the text are kept
    // because the length is given rather than searched for; bytes("\x08") is one byte long.
    return QByteArray(text, N - 1);
}

// One non-Steam game in shortcuts.vdf as the Steam client writes it.
QByteArray steamShortcuts()
{
    // Blocks nest as the expected dump shows: shortcuts, then entry 0, then tags inside it. The
    // four end bytes at the tail close tags, entry 0, shortcuts and the top level, in that order.
    return bytes("\0shortcuts\0"
                 "\0" "0\0"
                 "\x02" "appid\0\x5d\x1e\x4c\x9a"
                 "\x01" "AppName\0Other Game\0"
                 "\x01" "Exe\0\"/home/u/Games/Other Game/other.exe\"\0"
                 "\x01" "StartDir\0\"/home/u/Games/Other Game/\"\0"
                 "\x01" "icon\0\0"
                 "\x01" "ShortcutPath\0\0"
                 "\x01" "LaunchOptions\0\0"
                 "\x02" "IsHidden\0\0\0\0\0"
                 "\x02" "AllowDesktopConfig\0\x01\0\0\0"
                 "\x02" "AllowOverlay\0\x01\0\0\0"
                 "\x02" "OpenVR\0\0\0\0\0"
                 "\x02" "Devkit\0\0\0\0\0"
                 "\x01" "DevkitGameID\0\0"
                 "\x02" "DevkitOverrideAppID\0\0\0\0\0"
                 "\x02" "LastPlayTime\0\x00\xf1\x53\x65"
                 "\x01" "FlatpakAppID\0\0"
                 "\0tags\0"
                 "\x01" "0\0favorite\0"
                 "\x08"
                 "\x08"
                 "\x08"
                 "\x08");
}

} // namespace

// QtTest runs each private slot as a test and feeds parses one row at a time from parses_data.
class TestBinaryKeyValues : public QObject
{
    Q_OBJECT

private slots:
    void parses_data();
    void parses();
    void keepsOnlyThePath();
};

// The rows split in two. Those that parse expect dump's text, with pairs joined by ", " and blocks
// written as key{...}. Those that must fail expect Malformed.
void TestBinaryKeyValues::parses_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("expected");

    // Empty input and a lone end byte both give an empty root, which dumps as an empty string.
    QTest::newRow("empty") << QByteArray() << QString();
    QTest::newRow("only the end") << bytes("\x08") << QString();
    QTest::newRow("one string") << bytes("\x01" "a\0b\0\x08") << "a=b";
    // The top level may end where the bytes end, without its end byte; a nested block may not (see
    // "block left open").
    QTest::newRow("the top level ending with the bytes") << bytes("\x01" "a\0b\0") << "a=b";
    // Parsing stops at the top level's end byte, so the unknown type byte after it is never read,
    // unlike in the "unknown type" row.
    QTest::newRow("bytes after the top level's end are not read")
        << bytes("\x01" "a\0b\0\x08\x09garbage") << "a=b";
    QTest::newRow("empty key and value") << bytes("\x01\0\0\x08") << "=";
    QTest::newRow("nested blocks") << bytes("\0s\0\0" "0\0\x01k\0v\0\x08\x08\x08") << "s{0{k=v}}";
    // The four bytes are taken little-endian and signed. As unsigned they are 0x9A4C1E5D, which
    // keepsOnlyThePath checks; with the top bit set, this dumps as -1706287523.
    QTest::newRow("int32 is signed") << bytes("\x02" "appid\0\x5d\x1e\x4c\x9a") << "appid=-1706287523";
    QTest::newRow("pointer and color as int32")
        << bytes("\x04p\0\x01\0\0\0\x06" "c\0\xff\xff\xff\xff") << "p=1, c=-1";
    QTest::newRow("uint64") << bytes("\x07u\0\xff\xff\xff\xff\xff\xff\xff\xff") << "u=18446744073709551615";
    QTest::newRow("int64") << bytes("\x0ai\0\xfe\xff\xff\xff\xff\xff\xff\xff") << "i=-2";
    QTest::newRow("float32") << bytes("\x03" "f\0\0\0\xc0\x3f") << "f=1.5";
    QTest::newRow("wide string") << bytes("\x05w\0h\0\xe9\0\0\0") << QString::fromUtf8("w=h\xc3\xa9");
    QTest::newRow("UTF-8 key and value") << bytes("\x01" "caf\xc3\xa9\0\xe2\x98\xba\0")
                                         << QString::fromUtf8("caf\xc3\xa9=\xe2\x98\xba");
    QTest::newRow("shortcuts.vdf as Steam writes it")
        << steamShortcuts()
        << "shortcuts{0{appid=-1706287523, AppName=Other Game, Exe=\"/home/u/Games/Other Game/other.exe\", "
           "StartDir=\"/home/u/Games/Other Game/\", icon=, ShortcutPath=, LaunchOptions=, IsHidden=0, "
           "AllowDesktopConfig=1, AllowOverlay=1, OpenVR=0, Devkit=0, DevkitGameID=, DevkitOverrideAppID=0, "
           "LastPlayTime=1700000000, FlatpakAppID=, tags{0=favorite}}}";

    // From here on, parse must refuse the whole input rather than give a partial tree.
    QTest::newRow("unknown type") << bytes("\x09x\0\x08") << Malformed;
    // An end byte that is not this format's own is refused, not taken as an end.
    QTest::newRow("the other format's end byte") << bytes("\0s\0\x0b") << Malformed;
    QTest::newRow("key without its NUL") << bytes("\x01" "abc") << Malformed;
    QTest::newRow("string without its NUL") << bytes("\x01" "a\0bc") << Malformed;
    QTest::newRow("int32 cut short") << bytes("\x02" "a\0\x01\x02\x03") << Malformed;
    QTest::newRow("int64 cut short") << bytes("\x0a" "a\0\x01\x02\x03\x04\x05\x06\x07") << Malformed;
    QTest::newRow("wide string without its end") << bytes("\x05w\0h\0i") << Malformed;
    QTest::newRow("block left open") << bytes("\0s\0\x01k\0v\0") << Malformed;
    QTest::newRow("shortcuts.vdf cut short") << steamShortcuts().chopped(3) << Malformed;
    // MaxDepth blocks, each named a, closed by MaxDepth end bytes, still parse: were MaxDepth 3,
    // the dump would read a{a{a{}}}.
    QTest::newRow("deepest nesting allowed")
        << QByteArray(QByteArray("\0a\0", 3).repeated(KeyValues::MaxDepth) + QByteArray("\x08").repeated(KeyValues::MaxDepth))
        << QString(QString(QLatin1String("a{")).repeated(KeyValues::MaxDepth)
                   + QString(QLatin1Char('}')).repeated(KeyValues::MaxDepth));
    QTest::newRow("one level too deep")
        << QByteArray(QByteArray("\0a\0", 3).repeated(KeyValues::MaxDepth + 1)
                      + QByteArray("\x08").repeated(KeyValues::MaxDepth + 1))
        << Malformed;
    // This is far past MaxDepth and never closed, so it is refused whichever limit parse meets
    // first.
    QTest::newRow("far too deep, unterminated") << QByteArray("\0a\0", 3).repeated(100000) << Malformed;
}

void TestBinaryKeyValues::parses()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, expected);
    // parse gives a value that tests false on malformed bytes; the comparison then uses Malformed
    // itself.
    const auto tree = BinaryKeyValues::parse(data);
    QCOMPARE(tree ? dump(tree->root()) : Malformed, expected);
    // Nothing is held that the tree does not show.
    if (tree)
        QCOMPARE(tree->size(), qsizetype(1 + pairs(tree->root())));
}

// A lookup keeps the path it asks for and all under its end, and the
// lookups find keys without regard to case, as Steam's own do ("exe" in
// older files, "Exe" in newer).
void TestBinaryKeyValues::keepsOnlyThePath()
{
    // A string pair placed before the shortcuts block lies outside the looked-up path, so the dump
    // must not show it.
    const QByteArray data = bytes("\x01" "before\0x\0") + steamShortcuts();
    // The path has three steps: the top key written as SHORTCUTS, an empty step under which entry
    // 0 is kept, and the keys to keep inside it, where exe matches Exe.
    const auto tree = BinaryKeyValues::parse(
        data, {{QStringLiteral("SHORTCUTS")}, {}, {QStringLiteral("appid"), QStringLiteral("exe"), QStringLiteral("AppName")}});
    QVERIFY(tree);
    // The kept keys appear in file order and in the file's own case, not in the order or case
    // asked for.
    QCOMPARE(dump(tree->root()),
             QStringLiteral("shortcuts{0{appid=-1706287523, AppName=Other Game, "
                            "Exe=\"/home/u/Games/Other Game/other.exe\"}}"));
    const Pair shortcut = tree->find({u"shortcuts", u"0"});
    QCOMPARE(shortcut.text(u"exe"), QStringLiteral("\"/home/u/Games/Other Game/other.exe\""));
    QCOMPARE(shortcut.text(u"APPNAME"), QStringLiteral("Other Game"));
    // text gives the int32 as signed decimal; toLongLong and the cast to quint32 bring back the
    // unsigned value of the four bytes.
    QCOMPARE(quint32(shortcut.text(u"appid").toLongLong()), 0x9A4C1E5Du);
    // The lookup drops the rest from the tree itself, not only from the dump.
    QCOMPARE(tree->size(), qsizetype(1 + pairs(tree->root())));
}

// No application object is made, since nothing here needs one.
QTEST_APPLESS_MAIN(TestBinaryKeyValues)
#include "test_binarykeyvalues.moc"
