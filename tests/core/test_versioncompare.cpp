/*
 * Checks VersionCompare's compareVersions and partValue against Qt data tables of strings and
 * expected results. Each outcome overload folds a result into an int, mapping a failed reading to
 * Fails, so success and failure fit one int column. compares also checks the swapped order, and
 * readsPartValues checks each part both alone and after "1.". copesWithHugeInput feeds
 * megabyte-sized strings and expects either a plain result or a failure.
 */
#include "platform/VersionCompare.h"

#include <QtTest>

using VersionCompare::compareVersions;
using VersionCompare::partValue;

namespace {

// Stands for "no result" in the tables: the comparison or the reading failed.
constexpr int Fails = 1000;

// An empty optional becomes Fails; otherwise the qint16 is widened to int.
int outcome(std::optional<qint16> result)
{
    return result ? int(*result) : Fails;
}

// Same folding for a Result, through ok() and value().
int outcome(const Result<qint16> &result)
{
    return result.ok() ? int(result.value()) : Fails;
}

// `parts` parts separated by dots, every one "0" except the last.
QString dotted(int parts, const QString &last)
{
    // Example: dotted(3, "5") runs the loop twice and gives "0.0.5"; each "0." is two characters,
    // hence the reserve.
    QString text;
    text.reserve(parts * 2);
    for (int i = 1; i < parts; ++i)
        text += QLatin1String("0.");
    return text + last;
}

} // namespace

class TestVersionCompare : public QObject
{
    Q_OBJECT

private slots:
    void compares_data();
    void compares();
    void readsPartValues_data();
    void readsPartValues();
    void copesWithHugeInput_data();
    void copesWithHugeInput();
};

void TestVersionCompare::compares_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<int>("expected");

    // Parts compare as numbers: 10 > 9 gives 1, though "1.10" sorts before "1.9" as text.
    QTest::newRow("numbers, not text") << "1.10" << "1.9" << 1;
    QTest::newRow("missing part is 0") << "1.0" << "1" << 0;
    QTest::newRow("two missing parts are 0") << "1" << "1.0.0" << 0;
    QTest::newRow("unversioned document is older") << "0.0" << "1.0" << -1;
    QTest::newRow("equal") << "1.0" << "1.0" << 0;
    QTest::newRow("newer") << "2.0" << "1.0" << 1;
    QTest::newRow("empty against 0.0") << "" << "0.0" << 0;
    QTest::newRow("empty against 1.0") << "" << "1.0" << -1;
    QTest::newRow("both empty") << "" << "" << 0;
    QTest::newRow("fewer parts but higher") << "2" << "1.9.9" << 1;
    QTest::newRow("trailing letters ignored") << "1.0beta" << "1.0" << 0;
    QTest::newRow("letters read as 0") << "abc" << "0" << 0;
    QTest::newRow("empty part is 0") << "1..2" << "1.0.2" << 0;
    QTest::newRow("leading blank") << " 1.0" << "1.0" << 0;
    QTest::newRow("negative part") << "1.-1" << "1.0" << -1;
    // The first part already decides (2 > 1), so the out-of-range 99999 does not make this row
    // fail.
    QTest::newRow("decided before an oversized part") << "2.0" << "1.99999" << 1;
    // Here the first parts tie, so 99999 is reached; it exceeds 32767 and the comparison fails.
    QTest::newRow("oversized part is read") << "1.99999" << "1.0" << Fails;
    QTest::newRow("part of forty thousand") << "40000" << "1" << Fails;
    // 1E5 reads as 100000, beyond the 16-bit range.
    QTest::newRow("part with exponent") << "1E5" << "1" << Fails;
    QTest::newRow("oversized part in second") << "1.0" << "1.40000" << Fails;
    // Rows at the part-count edge: 32769 parts fail even when the first part decides. 32768 equal
    // parts fail, while a differing 32768th part still gives 1. 32767 equal parts compare equal.
    QTest::newRow("32769 parts, differing at once")
        << "1." + dotted(32768, "0") << "0" << Fails;
    QTest::newRow("32768 parts, all equal") << dotted(32768, "0") << "0" << Fails;
    QTest::newRow("32768 parts on both sides, all equal")
        << dotted(32768, "0") << dotted(32768, "0") << Fails;
    QTest::newRow("32768 parts, last one differs") << dotted(32768, "1") << "0" << 1;
    QTest::newRow("32767 parts, all equal") << dotted(32767, "0") << "0" << 0;
}

void TestVersionCompare::compares()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(int, expected);

    QCOMPARE(outcome(compareVersions(first, second)), expected);
    // Swapping the arguments must negate the result; rows expected to fail are checked in one
    // order only.
    if (expected != Fails)
        QCOMPARE(outcome(compareVersions(second, first)), -expected);
}

void TestVersionCompare::readsPartValues_data()
{
    QTest::addColumn<QString>("part");
    QTest::addColumn<int>("expected");

    QTest::newRow("empty") << "" << 0;
    QTest::newRow("blanks only") << " \t\n" << 0;
    QTest::newRow("plus sign") << "+7" << 7;
    // Space, tab and newline inside a part are skipped, so this reads 1234; the carriage return in
    // the row below ends the number instead.
    QTest::newRow("blanks inside digits") << "1 2\t3\n4" << 1234;
    QTest::newRow("blanks around sign") << "\t- 3" << -3;
    QTest::newRow("carriage return stops") << "1\r2" << 1;
    QTest::newRow("double sign") << "--5" << 0;
    QTest::newRow("leading zeros") << "0000000000000000000012" << 12;
    QTest::newRow("exponent E") << "1E2" << 100;
    // D or d is taken as an exponent letter like E: 3d3 is 3000.
    QTest::newRow("exponent d") << "3d3" << 3000;
    QTest::newRow("exponent with plus") << "2e+1" << 20;
    QTest::newRow("exponent without digits") << "1E" << 1;
    QTest::newRow("exponent sign without digits") << "1E-" << 1;
    QTest::newRow("exponent alone") << "E5" << 0;
    QTest::newRow("highest") << "32767" << 32767;
    QTest::newRow("lowest") << "-32768" << -32768;
    QTest::newRow("one above") << "32768" << Fails;
    QTest::newRow("one below") << "-32769" << Fails;
    QTest::newRow("zero with huge exponent") << "0E999999999999999999999" << 0;
    QTest::newRow("tiny") << "7E-99999999999999999999" << 0;
    // Fractions round half to even: 1.5 to 2, 2.5 to 2, 3.5 to 4, -2.5 to -2.
    QTest::newRow("1.5 to 2") << "15E-1" << 2;
    QTest::newRow("2.5 to 2") << "25E-1" << 2;
    QTest::newRow("3.5 to 4") << "35E-1" << 4;
    QTest::newRow("-2.5 to -2") << "-25E-1" << -2;
    QTest::newRow("0.5 to 0") << "5E-1" << 0;
    QTest::newRow("-0.5 to 0") << "-5E-1" << 0;
    QTest::newRow("0.51 to 1") << "51E-2" << 1;
    // 2.5000000000000000000001 lies just above the half, so it rounds up to 3.
    QTest::newRow("just above a half") << "25000000000000000000001E-22" << 3;
    QTest::newRow("0.09 to 0") << "9E-2" << 0;
    // 32767.5 rounds to the even 32768, which overflows; -32768.5 rounds to the even -32768, which
    // fits.
    QTest::newRow("32767.5 overflows") << "327675E-1" << Fails;
    QTest::newRow("-32768.5 to -32768") << "-327685E-1" << -32768;
    QTest::newRow("-32768.6 overflows") << "-327686E-1" << Fails;
    QTest::newRow("hex") << "&H1f" << 31;
    QTest::newRow("hex lower prefix, blanks") << "& h 1 0" << 16;
    QTest::newRow("hex stops at non-digit") << "&H1G" << 1;
    QTest::newRow("hex without digits") << "&H" << 0;
    // Hex is read as a 16-bit pattern: FFFF is -1 and 8000 is -32768.
    QTest::newRow("hex 16-bit pattern") << "&HFFFF" << -1;
    QTest::newRow("hex 8000") << "&H8000" << -32768;
    QTest::newRow("hex 7FFF") << "&H7FFF" << 32767;
    QTest::newRow("hex above 16 bits") << "&H10000" << Fails;
    // A 32-bit pattern is accepted when its value fits 16 bits signed. A trailing & reads FFFF as
    // the long 65535, which does not fit.
    QTest::newRow("hex 32-bit pattern") << "&HFFFFFFFF" << -1;
    QTest::newRow("hex 32-bit low") << "&HFFFF8000" << -32768;
    QTest::newRow("hex as long") << "&HFFFF&" << Fails;
    QTest::newRow("hex small as long") << "&H10&" << 16;
    QTest::newRow("hex beyond 32 bits") << "&H100000000" << Fails;
    QTest::newRow("hex leading zeros") << "&H000000000000000001" << 1;
    // Octal 17 is 15; 177777 is the all-ones 16-bit pattern, -1.
    QTest::newRow("octal") << "&O17" << 15;
    QTest::newRow("octal 16-bit pattern") << "&o177777" << -1;
    // 8 is not an octal digit, so reading stops with nothing read: 0.
    QTest::newRow("octal stops at 8") << "&O8" << 0;
    QTest::newRow("unknown prefix") << "&X1" << 0;
    QTest::newRow("sign before prefix") << "-&H10" << 0;
}

void TestVersionCompare::readsPartValues()
{
    QFETCH(QString, part);
    QFETCH(int, expected);

    // After reading alone, the part must read the same inside a version: "1."+part must equal
    // "1."+expected, and a failing part fails the whole comparison.
    QCOMPARE(outcome(partValue(part)), expected);
    // A part is read the same way inside a version string.
    if (expected != Fails)
        QCOMPARE(outcome(compareVersions("1." + part, "1." + QString::number(expected))), 0);
    else
        QCOMPARE(outcome(compareVersions("1." + part, "1")), Fails);
}

void TestVersionCompare::copesWithHugeInput_data()
{
    // 1048576 characters.
    constexpr int Megabyte = 1 << 20;
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<int>("expected");

    // 524288 parts, far above the part-count limit seen in compares_data.
    QTest::newRow("half a million parts") << QString("1.").repeated(Megabyte / 2) << "1" << Fails;
    QTest::newRow("dots only") << QString(Megabyte, u'.') << "" << Fails;
    QTest::newRow("long run of zeros") << QString(Megabyte, u'0') + "7" << "7" << 0;
    QTest::newRow("long run of blanks") << QString(Megabyte, u' ') + "7.1" << "7.2" << -1;
    // 2 followed by 1048576 zeros, times 10 to the -1048576, is exactly 2.
    QTest::newRow("long mantissa, long negative exponent")
        << "2" + QString(Megabyte, u'0') + "E-" + QString::number(Megabyte) << "2" << 0;
    QTest::newRow("long exponent") << "1E" + QString(Megabyte, u'9') << "1" << Fails;
    QTest::newRow("long hex") << "&H" + QString(Megabyte, u'F') << "0" << Fails;
    // Each part is 30 blanks plus "1." (32 characters), so the first string is about 1 MB; its
    // last part 2 beats 1.
    QTest::newRow("32767 long parts")
        << QString(QString(30, u' ') + "1.").repeated(32767) + "2"
        << QString("1.").repeated(32767) + "1" << 1;
}

void TestVersionCompare::copesWithHugeInput()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(int, expected);

    // Only one order is checked here.
    QCOMPARE(outcome(compareVersions(first, second)), expected);
}

QTEST_GUILESS_MAIN(TestVersionCompare)
#include "test_versioncompare.moc"
