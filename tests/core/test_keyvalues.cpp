/*
 * Checks the KeyValues parser by flattening each parsed tree to one line with dump and comparing
 * it with an expected string, or with the Malformed marker when parse refuses the text. The parses
 * table covers well-formed text, comments, escapes, directive and conditional lines, line ends and
 * a byte order mark, malformed input and nesting depth. The keepsOnlyThePath table parses with a
 * Filter of per-level key sets and expects only matching paths to remain. looksUpWithoutCase
 * checks that child, text and find match keys regardless of case. Every tree goes through outcome,
 * which also requires the document to store exactly the pairs its dump shows.
 */
#include "runners/KeyValues.h"
#include "support/KeyValuesDump.h"

#include <QtTest>

using KeyValues::Pair;
using KeyValuesDump::dump;
using KeyValuesDump::Malformed;
using KeyValuesDump::pairs;

namespace {

// The tree as one line; and a document holds nothing its tree does not
// show, so what is passed over costs nothing.
QString outcome(const std::optional<KeyValues::Document> &tree)
{
    // An absent document means the text was refused; turning that into the Malformed string lets
    // refusals sit in the same expected column as any dump.
    if (!tree)
        return Malformed;
    // size() must be the root plus every pair below it. If a filtered parse stored 5 nodes but its
    // root holds 3 pairs, this yields "HOLDS 5 PAIRS FOR 3", which matches no expected row.
    if (tree->size() != 1 + pairs(tree->root()))
        return QStringLiteral("HOLDS %1 PAIRS FOR %2").arg(tree->size()).arg(pairs(tree->root()));
    return dump(tree->root());
}

// Builds depth opening blocks around one pair, for example nested(2) gives "a {a {k v}}", which
// dumps as "a{a{k=v}}".
QByteArray nested(int depth)
{
    return QByteArray("a {").repeated(depth) + QByteArray("k v") + QByteArray("}").repeated(depth);
}

} // namespace

class TestKeyValues : public QObject
{
    Q_OBJECT

private slots:
    void parses_data();
    void parses();
    void keepsOnlyThePath_data();
    void keepsOnlyThePath();
    void looksUpWithoutCase();
};

void TestKeyValues::parses_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("expected");

    // Well-formed
    QTest::newRow("empty") << QByteArray() << QString();
    // Blanks and comments alone still give a document, not a refusal, and its dump is empty, just
    // as for empty input.
    QTest::newRow("only blanks and comments") << QByteArray(" \n\t// nothing\n") << QString();
    QTest::newRow("one pair") << QByteArray("\"a\" \"b\"") << "a=b";
    QTest::newRow("empty value") << QByteArray("\"a\" \"\"") << "a=";
    QTest::newRow("appmanifest")
        << QByteArray("\"AppState\"\n{\n\t\"appid\"\t\t\"620\"\n\t\"name\"\t\t\"Portal 2\"\n"
                      "\t\"installdir\"\t\t\"Portal 2\"\n\t\"UserConfig\"\n\t{\n\t}\n}\n")
        << "AppState{appid=620, name=Portal 2, installdir=Portal 2, UserConfig{}}";
    QTest::newRow("unquoted tokens") << QByteArray("key value\nblock { x 1 }") << "key=value, block{x=1}";
    // Braces end an unquoted token with no whitespace needed, so "a{b c}d e" splits into a, a
    // block, d and e.
    QTest::newRow("braces end unquoted tokens") << QByteArray("a{b c}d e") << "a{b=c}, d=e";
    QTest::newRow("quotes end unquoted tokens") << QByteArray("a\"b\" c\"d\"") << "a=b, c=d";
    QTest::newRow("several top-level pairs") << QByteArray("a 1 b { } c 3") << "a=1, b{}, c=3";
    // Repeated keys are not merged; both pairs stay, in the order they were read.
    QTest::newRow("duplicate keys kept in order") << QByteArray("a 1 a 2") << "a=1, a=2";
    QTest::newRow("non-ASCII") << QByteArray("\"name\" \"Caf\xC3\xA9 \xE2\x98\xBA\"")
                               << QString::fromUtf8("name=Caf\xC3\xA9 \xE2\x98\xBA");
    QTest::newRow("value spans lines") << QByteArray("a \"x\ny\"") << "a=x\ny";
    // A "//" inside an unquoted token does not start a comment, while the row below shows that a
    // lone slash is plain text.
    QTest::newRow("URL as an unquoted value") << QByteArray("a http://x/y") << "a=http://x/y";

    // Comments
    QTest::newRow("comment after a pair") << QByteArray("a b // c d\ne f") << "a=b, e=f";
    QTest::newRow("comment between key and block") << QByteArray("a // x\n{ b c }") << "a{b=c}";
    QTest::newRow("comment at the end without newline") << QByteArray("a b //") << "a=b";
    QTest::newRow("slashes in a quoted string") << QByteArray("a \"//b\"") << "a=//b";
    QTest::newRow("single slash is text") << QByteArray("a /b") << "a=/b";

    // Escapes
    QTest::newRow("escaped quote") << QByteArray("a \"x\\\"y\"") << "a=x\"y";
    QTest::newRow("escaped backslash") << QByteArray("a \"C:\\\\Steam\"") << "a=C:\\Steam";
    QTest::newRow("newline and tab") << QByteArray("a \"1\\n2\\t3\"") << "a=1\n2\t3";
    // An escape the parser does not know keeps both the backslash and the next character.
    QTest::newRow("unknown escape kept") << QByteArray("a \"C:\\Games\"") << "a=C:\\Games";
    // The doubled backslash is one escaped backslash, so the quote after it closes the string and
    // "b c" is read as a second pair.
    QTest::newRow("escaped backslash before closing quote") << QByteArray("a \"x\\\\\" b c")
                                                            << "a=x\\, b=c";
    QTest::newRow("escape in a key") << QByteArray("\"k\\\"ey\" v") << "k\"ey=v";

    // Lines Steam's reader skips
    QTest::newRow("#include and #base ignored")
        << QByteArray("#include \"other.vdf\"\n#base base.vdf\na b") << "a=b";
    // Unlike the rows above it, a #base with no following file name is refused rather than
    // skipped.
    QTest::newRow("#base without a file") << QByteArray("#base") << Malformed;
    QTest::newRow("conditional after a value ignored")
        << QByteArray("a \"1\" [$WIN32]\nb \"2\" [!$X360]") << "a=1, b=2";
    QTest::newRow("conditional before a block ignored") << QByteArray("a [$LINUX] { b c }") << "a{b=c}";
    QTest::newRow("unterminated conditional") << QByteArray("a b [$WIN32\n") << Malformed;

    // Line ends and byte order mark
    QTest::newRow("CRLF") << QByteArray("\"a\"\r\n{\r\n\t\"b\" \"c\" // x\r\n}\r\n") << "a{b=c}";
    QTest::newRow("BOM") << QByteArray("\xEF\xBB\xBF\"a\" \"b\"") << "a=b";
    QTest::newRow("BOM only") << QByteArray("\xEF\xBB\xBF") << QString();

    // Malformed
    QTest::newRow("unterminated string") << QByteArray("a \"b") << Malformed;
    QTest::newRow("unterminated key") << QByteArray("\"a") << Malformed;
    // The last backslash escapes the closing quote, so the string never ends.
    QTest::newRow("backslash at the end of a string") << QByteArray("a \"b\\\"") << Malformed;
    QTest::newRow("unterminated block") << QByteArray("a { b c") << Malformed;
    QTest::newRow("unterminated inner block") << QByteArray("a { b { c d }") << Malformed;
    QTest::newRow("stray closing brace") << QByteArray("a b }") << Malformed;
    QTest::newRow("closing brace first") << QByteArray("}") << Malformed;
    QTest::newRow("block without key") << QByteArray("{ a b }") << Malformed;
    // Three tokens at one level leave the last key, "c", with no value.
    QTest::newRow("key without value") << QByteArray("a b c") << Malformed;
    // Inside the block the key "a" meets a closing brace where its value should be.
    QTest::newRow("key then closing brace") << QByteArray("x { a }") << Malformed;

    // Depth
    QTest::newRow("deepest nesting allowed")
        << nested(KeyValues::MaxDepth) << QString(QString(QLatin1String("a{")).repeated(KeyValues::MaxDepth) + QLatin1String("k=v") + QString(QLatin1Char('}')).repeated(KeyValues::MaxDepth));
    // MaxDepth levels parse, as the row above shows, and one more level is refused.
    QTest::newRow("one level too deep") << nested(KeyValues::MaxDepth + 1) << Malformed;
    // A very deep run of opening blocks that never closes is also refused as malformed.
    QTest::newRow("far too deep, unterminated") << QByteArray("a {").repeated(100000) << Malformed;
    // The length 5 is given so the QByteArray keeps the NUL byte; the NUL stays part of the
    // unquoted key as a character.
    QTest::newRow("NUL bytes") << QByteArray("a\0b c", 5) << QString(QLatin1String("a") + QChar(0) + QLatin1String("b=c"));
}

void TestKeyValues::parses()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, expected);
    // Every row goes through outcome, so the document's size is checked as well as its dump.
    QCOMPARE(outcome(KeyValues::parse(text)), expected);
}

void TestKeyValues::keepsOnlyThePath_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<KeyValues::Filter>("only");
    QTest::addColumn<QString>("expected");

    const QByteArray config("\"InstallConfigStore\" {\n"
                            "  \"Software\" { \"Valve\" { \"Steam\" {\n"
                            "    \"AutoUpdateWindowEnabled\" \"0\"\n"
                            "    \"CompatToolMapping\" { \"0\" { \"name\" \"proton_9\" \"priority\" \"75\" }\n"
                            "      \"620\" { \"name\" \"GE-Proton9-20\" } \"440\" { \"name\" \"proton_8\" } }\n"
                            "    \"Accounts\" { \"u\" { \"SteamID\" \"1\" } }\n"
                            "  } } }\n"
                            "  \"Music\" { \"x\" \"y\" }\n"
                            "}\n");
    // Keys here differ in case from the text ("software", "VALVE") and still match, so filter
    // matching ignores case.
    const KeyValues::Filter mapping{{QStringLiteral("InstallConfigStore")}, {QStringLiteral("software")},
                                    {QStringLiteral("VALVE")}, {QStringLiteral("Steam")},
                                    {QStringLiteral("CompatToolMapping")}};
    QTest::newRow("the mapping and all under it")
        << config << mapping
        << "InstallConfigStore{Software{Valve{Steam{CompatToolMapping{0{name=proton_9, priority=75}, "
           "620{name=GE-Proton9-20}, 440{name=proton_8}}}}}}";
    // Adds two levels below the mapping: only keys 620 and 0 are kept at the sixth level, and only
    // name below them, so priority and 440 are dropped.
    QTest::newRow("two keys of a level, one below")
        << config << mapping + KeyValues::Filter{{QStringLiteral("620"), QStringLiteral("0")}, {QStringLiteral("NAME")}}
        << "InstallConfigStore{Software{Valve{Steam{CompatToolMapping{0{name=proton_9}, 620{name=GE-Proton9-20}}}}}}";
    // An empty level matches any key. Software is kept but emptied, because Valve does not match
    // X; Music keeps x=y because x matches X regardless of case.
    QTest::newRow("any key of a level")
        << config << KeyValues::Filter{{QStringLiteral("installconfigstore")}, {}, {QStringLiteral("X")}}
        << "InstallConfigStore{Software{}, Music{x=y}}";
    // A root key that matches nothing gives an empty tree, not a refusal.
    QTest::newRow("a path that is not there")
        << config << KeyValues::Filter{{QStringLiteral("Other")}} << QString();
    // When the filter ends at Music, everything below Music is kept.
    QTest::newRow("a short path keeps all under it")
        << config << KeyValues::Filter{{QStringLiteral("installconfigstore")}, {QStringLiteral("music")}}
        << "InstallConfigStore{Music{x=y}}";
    // Parts the filter skips are still checked, so the unclosed block after a refuses the whole
    // text.
    QTest::newRow("damage off the path still refuses")
        << QByteArray("a { b c }\nz { y") << KeyValues::Filter{{QStringLiteral("a")}} << Malformed;
    QTest::newRow("too deep off the path still refuses")
        << QByteArray("k v\n" + nested(KeyValues::MaxDepth + 1)) << KeyValues::Filter{{QStringLiteral("k")}}
        << Malformed;
}

void TestKeyValues::keepsOnlyThePath()
{
    QFETCH(QByteArray, text);
    QFETCH(KeyValues::Filter, only);
    QFETCH(QString, expected);
    // outcome's size check makes sure that pairs dropped by the filter are not stored in the
    // document.
    QCOMPARE(outcome(KeyValues::parse(text, only)), expected);
}

// Looks keys up in cases other than the text's: child on the document, text on a pair and find
// along a path.
void TestKeyValues::looksUpWithoutCase()
{
    const auto tree = KeyValues::parse("\"AppState\" { \"appID\" \"620\" \"Name\" \"Portal 2\" \"UserConfig\" { } "
                                       "\"Caf\xC3\xA9\" \"x\" \"k\\\"ey\" \"y\" }");
    QVERIFY(tree);
    const Pair state = tree->child(u"appstate");
    // The returned Pair tests true only when the key was found.
    QVERIFY(state);
    QCOMPARE(state.text(u"APPID"), QStringLiteral("620"));
    QCOMPARE(state.text(u"name"), QStringLiteral("Portal 2"));
    QCOMPARE(state.text(u"userconfig"), QString()); // a block has no text
    QCOMPARE(state.text(u"missing"), QString());
    // The non-ASCII key is written in another case than in the text and still matches.
    QCOMPARE(state.text(u"CAF\u00C9"), QStringLiteral("x")); // beyond ASCII
    // The key is compared after its escape is undone, so the stored key holds a plain quote.
    QCOMPARE(state.text(u"K\"EY"), QStringLiteral("y"));     // behind an escape
    QVERIFY(tree->find({u"APPSTATE", u"userCONFIG"}));
    // The path fails because Name holds a plain value, which has no children to go deeper into.
    QVERIFY(!tree->find({u"AppState", u"Name", u"deeper"}));
}

QTEST_APPLESS_MAIN(TestKeyValues)
#include "test_keyvalues.moc"
