#include "platform/VersionCompare.h"

#include <QByteArray>

#include <cerrno>

namespace VersionCompare {

namespace {

constexpr qint64 Int16Min = -32768;
constexpr qint64 Int16Max = 32767;

// Hand-edited version strings carry stray blanks and line breaks ("1. 0");
// they are skipped wherever they stand, even inside the digits.
bool isIgnored(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\n';
}

int digitValue(char16_t c, int radix)
{
    int d = -1;
    if (c >= u'0' && c <= u'9')
        d = c - u'0';
    else if (c >= u'a' && c <= u'f')
        d = c - u'a' + 10;
    else if (c >= u'A' && c <= u'F')
        d = c - u'A' + 10;
    return d < radix ? d : -1;
}

// The characters of one part with the ignored ones stepped over.
class Reader
{
public:
    explicit Reader(QStringView text)
        : m_pos(text.utf16()), m_end(text.utf16() + text.size())
    {
        skipIgnored();
    }

    // 0 at the end; a NUL in the text stops the number just the same.
    char16_t peek() const { return m_pos == m_end ? u'\0' : *m_pos; }

    void next()
    {
        ++m_pos;
        skipIgnored();
    }

    int digit(int radix) const { return m_pos == m_end ? -1 : digitValue(*m_pos, radix); }

private:
    void skipIgnored()
    {
        while (m_pos != m_end && isIgnored(*m_pos))
            ++m_pos;
    }

    const char16_t *m_pos;
    const char16_t *m_end;
};

std::optional<qint16> inInt16(qint64 value)
{
    if (value < Int16Min || value > Int16Max)
        return std::nullopt;
    return qint16(value);
}

// "&H" and "&O" numbers follow the old conversion's literal rules, so that a
// version compares the same way here as in earlier releases: a value that
// fits in four hex digits (0..0xFFFF) is a 16-bit pattern, so "&HFFFF" is -1
// and "&H8000" is -32768; a larger one up to 0xFFFFFFFF is a 32-bit pattern
// ("&HFFFFFFFF" is -1, "&H10000" is 65536 and overflows). A trailing "&"
// asks for the 32-bit reading ("&HFFFF&" is 65535 and overflows). Anything
// beyond 32 bits overflows. A prefix without digits is 0. No sign may stand
// before the prefix.
std::optional<qint16> radixValue(Reader &reader, int radix)
{
    quint64 value = 0;
    bool beyond32Bits = false;
    for (int d = reader.digit(radix); d >= 0; d = reader.digit(radix)) {
        if (!beyond32Bits) {
            value = value * quint64(radix) + quint64(d);
            beyond32Bits = value > 0xFFFFFFFFu;
        }
        reader.next();
    }
    if (beyond32Bits)
        return std::nullopt;
    const bool asLong = reader.peek() == u'&';
    if (value <= 0xFFFFu && !asLong)
        return qint16(quint16(value));
    return inInt16(qint32(quint32(value)));
}

std::optional<qint16> decimalValue(Reader &reader)
{
    bool negative = false;
    if (reader.peek() == u'+' || reader.peek() == u'-') {
        negative = reader.peek() == u'-';
        reader.next();
    }

    // Only the significant digits are kept; the exponent that follows
    // decides where the decimal point falls among them.
    QByteArray digits;
    bool anyDigit = false;
    for (int d = reader.digit(10); d >= 0; d = reader.digit(10)) {
        anyDigit = true;
        if (d != 0 || !digits.isEmpty())
            digits.append(char('0' + d));
        reader.next();
    }
    if (!anyDigit)
        return qint16(0);

    // Clamped far beyond any exponent that could still give a 16-bit value,
    // so that a thousand-digit exponent neither overflows nor matters.
    constexpr qint64 ExponentLimit = qint64(1) << 40;
    qint64 exponent = 0;
    const char16_t marker = reader.peek();
    if (marker == u'E' || marker == u'e' || marker == u'D' || marker == u'd') {
        reader.next();
        bool negativeExponent = false;
        if (reader.peek() == u'+' || reader.peek() == u'-') {
            negativeExponent = reader.peek() == u'-';
            reader.next();
        }
        for (int d = reader.digit(10); d >= 0; d = reader.digit(10)) {
            exponent = qMin(exponent * 10 + d, ExponentLimit);
            reader.next();
        }
        if (negativeExponent)
            exponent = -exponent;
    }

    if (digits.isEmpty())
        return qint16(0);

    // Number of digits before the decimal point; six or more (the leading
    // digit is never 0) is at least 100000.
    const qint64 wholeDigits = qint64(digits.size()) + exponent;
    if (wholeDigits > 5)
        return std::nullopt;
    if (wholeDigits < 0)
        return qint16(0); // below 0.1

    qint64 whole = 0;
    for (qint64 i = 0; i < wholeDigits; ++i)
        whole = whole * 10 + (i < digits.size() ? digits.at(i) - '0' : 0);

    if (wholeDigits < digits.size()) {
        const int firstDropped = digits.at(wholeDigits) - '0';
        bool restNonZero = false;
        for (qsizetype i = wholeDigits + 1; i < digits.size() && !restNonZero; ++i)
            restNonZero = digits.at(i) != '0';
        if (firstDropped > 5 || (firstDropped == 5 && (restNonZero || whole % 2 == 1)))
            ++whole;
    }
    return inInt16(negative ? -whole : whole);
}

// Hands out the parts of a string one after the other, so that parts after
// the first unequal pair are never looked at.
class Parts
{
public:
    explicit Parts(const QString &text) : m_text(text) {}

    QStringView next()
    {
        const qsizetype dot = m_text.indexOf(u'.', m_start);
        const qsizetype end = dot < 0 ? m_text.size() : dot;
        const QStringView part = QStringView(m_text).mid(m_start, end - m_start);
        m_start = end + 1;
        return part;
    }

private:
    const QString &m_text;
    qsizetype m_start = 0;
};

// The number of the last part, as a 16-bit value: -1 for the empty string,
// which has no parts at all.
std::optional<qint16> lastIndex(const QString &text)
{
    if (text.isEmpty())
        return qint16(-1);
    const qsizetype dots = text.count(u'.');
    if (dots > Int16Max)
        return std::nullopt;
    return qint16(dots);
}

// Too many parts, or a part too large for 16 bits.
Failure overflow()
{
    return failureOf(EOVERFLOW);
}

} // namespace

std::optional<qint16> partValue(QStringView part)
{
    Reader reader(part);
    if (reader.peek() == u'&') {
        reader.next();
        const char16_t prefix = reader.peek();
        if (prefix == u'H' || prefix == u'h') {
            reader.next();
            return radixValue(reader, 16);
        }
        if (prefix == u'O' || prefix == u'o') {
            reader.next();
            return radixValue(reader, 8);
        }
        return qint16(0);
    }
    return decimalValue(reader);
}

qint16 maxInt(qint16 a, qint16 b)
{
    return a > b ? a : b;
}

Result<qint16> compareVersions(QString first, QString second)
{
    const std::optional<qint16> a = lastIndex(first);
    if (!a)
        return overflow();
    const std::optional<qint16> b = lastIndex(second);
    if (!b)
        return overflow();
    const qint16 n = maxInt(*a, *b);

    Parts firstParts(first);
    Parts secondParts(second);
    for (qint32 i = 0; i <= n; ++i) {
        qint16 x = 0;
        if (i <= *a) {
            const std::optional<qint16> value = partValue(firstParts.next());
            if (!value)
                return overflow();
            x = *value;
        }
        qint16 y = 0;
        if (i <= *b) {
            const std::optional<qint16> value = partValue(secondParts.next());
            if (!value)
                return overflow();
            y = *value;
        }
        if (x > y)
            return qint16(1);
        if (x < y)
            return qint16(-1);
    }
    // The part counter is 16 bits wide: after visiting index 32767 without a
    // difference it cannot step on, and the comparison fails.
    if (n == Int16Max)
        return overflow();
    return qint16(0);
}

} // namespace VersionCompare
