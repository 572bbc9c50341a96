#include "document/Registry.h"

#include "document/RegistryData.h"

#include <QByteArrayView>

#include <array>
#include <cstring>
#include <vector>

namespace Registry {

namespace Detail {

namespace {

// The roots the registry has.
constexpr qint32 FirstRootKey = HKEY_CLASSES_ROOT;
constexpr qint32 LastRootKey = HKEY_DYN_DATA;

} // namespace

bool isRootKey(qint32 rootKey)
{
    return rootKey >= FirstRootKey && rootKey <= LastRootKey;
}

QString textOfData(quint32 type, const QByteArray &data)
{
    const qsizetype size = data.size();
    if (size == 0 || size > ReadBufferSize)
        return QString();
    if (type == TypeDword) {
        if (size > 4)
            return QString();
        quint32 number = 0;
        for (qsizetype i = 0; i < size; ++i)
            number |= quint32(uchar(data.at(i))) << (8 * i);
        return QString::number(qint32(number));
    }
    // The last byte is the terminating NUL of a text; other types lose their
    // last byte too, as they did in earlier releases.
    return QString::fromLocal8Bit(data.constData(), size - 1);
}

} // namespace Detail

using namespace Detail;

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f' || c == '\n';
}

// The value of each byte as a hex digit, or -1.
constexpr auto HexDigits = [] {
    std::array<signed char, 256> digits {};
    for (int c = 0; c < 256; ++c)
        digits[size_t(c)] = c >= '0' && c <= '9'   ? static_cast<signed char>(c - '0')
                            : c >= 'a' && c <= 'f' ? static_cast<signed char>(c - 'a' + 10)
                            : c >= 'A' && c <= 'F' ? static_cast<signed char>(c - 'A' + 10)
                                                   : static_cast<signed char>(-1);
    return digits;
}();

int hexDigit(char c)
{
    return HexDigits[uchar(c)];
}

// The rest of a line as it is being parsed.
struct Cursor
{
    const char *pos;
    const char *end;

    bool atEnd() const { return pos == end; }
    char peek() const { return pos == end ? '\0' : *pos; }
    void skipBlanks()
    {
        while (pos != end && isBlank(*pos))
            ++pos;
    }
    bool take(QByteArrayView word)
    {
        if (end - pos < word.size() || std::memcmp(pos, word.data(), size_t(word.size())) != 0)
            return false;
        pos += word.size();
        return true;
    }
};

class Lines
{
public:
    explicit Lines(const QByteArray &bytes) : m_pos(bytes.constData()), m_end(m_pos + bytes.size()) {}

    // The next line without its line end (LF, or CR LF).
    bool next(Cursor &line)
    {
        if (m_pos == m_end)
            return false;
        const void *found = std::memchr(m_pos, '\n', size_t(m_end - m_pos));
        const char *lineEnd = found ? static_cast<const char *>(found) : m_end;
        line = {m_pos, lineEnd};
        if (line.end != line.pos && line.end[-1] == '\r')
            --line.end;
        m_pos = found ? lineEnd + 1 : m_end;
        return true;
    }

private:
    const char *m_pos;
    const char *m_end;
};

// Reads escaped text up to an unescaped `terminator` and steps past it.
// Plain bytes are UTF-8; escapes give UTF-16 units. False when the
// terminator never comes.
bool readEscaped(Cursor &cursor, char terminator, QString &text)
{
    text.clear();
    const char *run = cursor.pos;
    const auto flush = [&](const char *upTo) {
        if (upTo != run)
            text += QString::fromUtf8(run, upTo - run);
    };
    while (!cursor.atEnd()) {
        const char c = *cursor.pos;
        if (c == terminator) {
            flush(cursor.pos);
            ++cursor.pos;
            return true;
        }
        if (c != '\\') {
            ++cursor.pos;
            continue;
        }
        flush(cursor.pos);
        ++cursor.pos;
        if (cursor.atEnd())
            return false;
        const char escaped = *cursor.pos++;
        run = cursor.pos;
        switch (escaped) {
        case 'a': text += QChar(u'\a'); break;
        case 'b': text += QChar(u'\b'); break;
        case 'e': text += QChar(char16_t(0x1b)); break;
        case 'f': text += QChar(u'\f'); break;
        case 'n': text += QChar(u'\n'); break;
        case 'r': text += QChar(u'\r'); break;
        case 't': text += QChar(u'\t'); break;
        case 'v': text += QChar(u'\v'); break;
        case 'x': {
            unsigned unit = 0;
            int digits = 0;
            for (; digits < 4 && hexDigit(cursor.peek()) >= 0; ++digits)
                unit = unit * 16 + unsigned(hexDigit(*cursor.pos++));
            if (digits == 0)
                text += QChar(u'x');
            else
                text += QChar(char16_t(unit));
            run = cursor.pos;
            break;
        }
        case '0': case '1': case '2': case '3':
        case '4': case '5': case '6': case '7': {
            unsigned unit = unsigned(escaped - '0');
            for (int digits = 1; digits < 3 && cursor.peek() >= '0' && cursor.peek() <= '7'; ++digits)
                unit = unit * 8 + unsigned(*cursor.pos++ - '0');
            text += QChar(char16_t(unit));
            run = cursor.pos;
            break;
        }
        default:
            // "\\", "\"", "\[" and the like stand for the character itself,
            // which then starts the next run of plain bytes.
            run = cursor.pos - 1;
            break;
        }
    }
    return false;
}

QByteArray utf16WithNul(const QString &text)
{
    QByteArray data;
    data.reserve((text.size() + 1) * 2);
    for (const QChar c : text) {
        data.append(char(c.unicode() & 0xff));
        data.append(char(c.unicode() >> 8));
    }
    data.append('\0');
    data.append('\0');
    return data;
}

// Comma-separated bytes in hex, continued on the next line after a trailing
// backslash. `data` may be null when the value is not wanted: the lines it
// spans are still consumed.
bool readHexBytes(Cursor &cursor, Lines &lines, QByteArray *data)
{
    for (;;) {
        if (!data) {
            // Data nobody wants, in the form Wine writes it ("hh,hh,..."):
            // each "hh," before a digit is one byte the rules below would
            // step over just the same.
            const char *p = cursor.pos;
            while (cursor.end - p >= 4 && p[2] == ',' && hexDigit(p[0]) >= 0 && hexDigit(p[1]) >= 0
                   && hexDigit(p[3]) >= 0)
                p += 3;
            cursor.pos = p;
        }
        while (hexDigit(cursor.peek()) >= 0) {
            unsigned byte = 0;
            while (hexDigit(cursor.peek()) >= 0) {
                byte = byte * 16 + unsigned(hexDigit(*cursor.pos++));
                if (byte > 0xff)
                    return false;
            }
            if (data)
                data->append(char(byte));
            cursor.skipBlanks();
            if (cursor.peek() == ',')
                ++cursor.pos;
            cursor.skipBlanks();
        }
        cursor.skipBlanks();
        if (cursor.atEnd())
            return true;
        if (cursor.peek() != '\\' || !lines.next(cursor))
            return false;
        cursor.skipBlanks();
    }
}

// Up to eight hex digits as a 32-bit number.
bool readHexNumber(Cursor &cursor, quint32 &number)
{
    number = 0;
    int digits = 0;
    for (; hexDigit(cursor.peek()) >= 0; ++digits) {
        if (digits == 8)
            return false;
        number = number * 16 + quint32(hexDigit(*cursor.pos++));
    }
    return digits > 0;
}

// The data after "name=". `wanted` is false for values that are only
// stepped over. False for data the format does not allow.
bool readData(Cursor &cursor, Lines &lines, bool wanted, Value &value)
{
    const auto readString = [&](quint32 type) {
        QString text;
        if (!readEscaped(cursor, '"', text))
            return false;
        value = {type, utf16WithNul(text)};
        return true;
    };
    if (cursor.take("\""))
        return !wanted || readString(TypeString);
    if (cursor.take("str:\""))
        return !wanted || readString(TypeString);
    if (cursor.take("str(2):\""))
        return !wanted || readString(TypeExpandString);
    if (cursor.take("str(7):\""))
        return !wanted || readString(TypeMultiString);
    if (cursor.take("dword:")) {
        quint32 number = 0;
        if (!readHexNumber(cursor, number))
            return false;
        const char bytes[4] = {char(number & 0xff), char((number >> 8) & 0xff),
                               char((number >> 16) & 0xff), char(number >> 24)};
        value = {TypeDword, QByteArray(bytes, 4)};
        return true;
    }
    quint32 type = TypeBinary;
    if (cursor.take("hex(")) {
        if (!readHexNumber(cursor, type) || !cursor.take("):"))
            return false;
    } else if (!cursor.take("hex:")) {
        return false;
    }
    QByteArray data;
    if (!readHexBytes(cursor, lines, wanted ? &data : nullptr))
        return false;
    value = {type, data};
    return true;
}

// Steps past escaped text up to an unescaped `terminator`, as readEscaped
// does, without decoding it. False when the terminator never comes.
bool skipEscaped(Cursor &cursor, char terminator)
{
    while (!cursor.atEnd()) {
        const char c = *cursor.pos++;
        if (c == terminator)
            return true;
        if (c == '\\') {
            if (cursor.atEnd())
                return false;
            ++cursor.pos; // the digits of \x and octal escapes are never a terminator
        }
    }
    return false;
}

// A wanted name, for telling from the raw bytes of a key line whether it
// names the wanted key: nearly every line is plain ASCII, and comparing its
// bytes settles it without decoding the line into a QString.
class WantedName
{
public:
    enum Match { No, Yes, Undecided };

    explicit WantedName(const QString &name)
    {
        // Folded unit by unit, as the case-insensitive comparison folds.
        // Surrogates stay as they are: an ASCII byte never matches one.
        m_folded.reserve(size_t(name.size()));
        for (const QChar c : name)
            m_folded.push_back(c.isSurrogate() ? c.unicode() : c.toCaseFolded().unicode());
    }

    // Compares the escaped text at `cursor` up to an unescaped `terminator`
    // (what readEscaped would decode) with the name, ignoring case.
    // Undecided where that takes decoding: bytes beyond ASCII (UTF-8), or
    // escapes that stand for other characters than the one escaped.
    Match compare(Cursor cursor, char terminator) const
    {
        size_t i = 0;
        while (!cursor.atEnd()) {
            uchar c = uchar(*cursor.pos++);
            if (c == uchar(terminator))
                return i == m_folded.size() ? Yes : No;
            if (c == '\\') {
                if (cursor.atEnd())
                    return No; // readEscaped fails: no name at all
                c = uchar(*cursor.pos++);
                if (c >= 0x80 || std::strchr("abefnrtvx01234567", c))
                    return Undecided;
            } else if (c >= 0x80) {
                return Undecided;
            }
            const char16_t folded = c >= 'A' && c <= 'Z' ? char16_t(c | 0x20) : char16_t(c);
            // What came before was plain ASCII, so character i of the
            // decoded text is this one: a difference here settles it.
            if (i == m_folded.size() || m_folded[i] != folded)
                return No;
            ++i;
        }
        return No; // never terminated: readEscaped fails
    }

private:
    std::vector<char16_t> m_folded;
};

// Steps past a value line outside the wanted key (at its '@' or '"').
// Such a value matters only when its data runs on over the next lines,
// which must not be taken for keys; data runs on only at a backslash.
void skipValue(Cursor line, Lines &lines)
{
    if (!std::memchr(line.pos, '\\', size_t(line.end - line.pos)))
        return;
    const bool named = line.peek() == '"';
    ++line.pos;
    if (named && !skipEscaped(line, '"'))
        return;
    line.skipBlanks();
    if (!line.take("="))
        return;
    line.skipBlanks();
    Value ignored;
    readData(line, lines, false, ignored);
}

} // namespace

std::optional<Value> readWineValue(const QByteArray &hive, const QString &keyPath,
                                   const QString &valueName)
{
    Lines lines(hive);
    Cursor line{nullptr, nullptr};
    if (!lines.next(line) || QByteArrayView(line.pos, line.end - line.pos) != "WINE REGISTRY Version 2")
        return std::nullopt;

    // A key may appear more than once; its values then add up, and a value
    // given again replaces the earlier one.
    std::optional<Value> found;
    bool inKey = false;
    QString text;
    const WantedName wantedKey(keyPath);
    while (lines.next(line)) {
        line.skipBlanks();
        switch (line.peek()) {
        case '[':
            ++line.pos;
            switch (wantedKey.compare(line, ']')) {
            case WantedName::Yes:
                inKey = true;
                break;
            case WantedName::No:
                inKey = false;
                break;
            case WantedName::Undecided:
                inKey = readEscaped(line, ']', text)
                        && text.compare(keyPath, Qt::CaseInsensitive) == 0;
                break;
            }
            break;
        case '@':
        case '"': {
            if (!inKey) {
                skipValue(line, lines);
                break;
            }
            bool nameMatches = false;
            if (line.peek() == '@') {
                ++line.pos;
                nameMatches = valueName.isEmpty();
            } else {
                ++line.pos;
                if (!readEscaped(line, '"', text))
                    break;
                nameMatches = text.compare(valueName, Qt::CaseInsensitive) == 0;
            }
            line.skipBlanks();
            if (!line.take("="))
                break;
            line.skipBlanks();
            const bool wanted = nameMatches;
            Value value;
            // Read even when not wanted: hex data may run on over the
            // following lines, which must not be taken for keys or values.
            if (readData(line, lines, wanted, value) && wanted)
                found = value;
            break;
        }
        default:
            // Comments (";"), options of the key ("#time=") and lines this
            // reader does not know carry nothing it looks for.
            break;
        }
    }
    return found;
}

} // namespace Registry
