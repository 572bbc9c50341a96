#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <algorithm>
#include <cstring>
#include <utility>

// The rules of an INI file's lines, private to INIFile: what a line is,
// where its name and value are, and where a section and a key stand. The
// one place where the line rules live, so that writes and reads can never
// disagree on what a line is.
namespace INIFile::Detail {

enum class Encoding {
    Local8Bit, // the system's 8-bit encoding, no mark (UTF-8 on Linux)
    Utf8Bom,   // starts with EF BB BF; the mark is kept
    Utf16LE,   // starts with FF FE; the mark is kept
};

struct Layout {
    Encoding encoding;
    qsizetype offset; // bytes of the mark
};

inline Layout layoutOf(const QByteArray &data)
{
    const auto *p = reinterpret_cast<const uchar *>(data.constData());
    if (data.size() >= 2 && p[0] == 0xFF && p[1] == 0xFE)
        return {Encoding::Utf16LE, 2};
    if (data.size() >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF)
        return {Encoding::Utf8Bom, 3};
    return {Encoding::Local8Bit, 0};
}

// Bytes 0x09..0x0D, 0x20 and 0x1A: what a line loses at both ends.
constexpr bool isBlank(uint c)
{
    return c == 0x20 || (c >= 0x09 && c <= 0x0D) || c == 0x1A;
}
// The same without the line ends, for use inside a line.
constexpr bool isInlineBlank(uint c)
{
    return c == 0x20 || c == 0x09 || c == 0x0B || c == 0x0C || c == 0x1A;
}
constexpr uint foldAscii(uint c)
{
    return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
}

// A requested section or key name: trimmed as the lines are, with CR and
// LF made spaces so that a name never breaks the file's lines (ours).
struct Name {
    QString text;
    QByteArray bytes; // in the file's 8-bit encoding
    bool ascii = true;

    Name(const QString &raw, Encoding encoding)
    {
        text = raw;
        if (text.contains(u'\r') || text.contains(u'\n'))
            text.replace(u'\r', u' ').replace(u'\n', u' ');
        qsizetype a = 0, b = text.size();
        while (a < b && isBlank(text.at(a).unicode()))
            ++a;
        while (b > a && isBlank(text.at(b - 1).unicode()))
            --b;
        if (a > 0 || b < text.size())
            text = text.mid(a, b - a);
        for (QChar c : std::as_const(text))
            if (c.unicode() >= 0x80)
                ascii = false;
        if (encoding == Encoding::Utf8Bom)
            bytes = text.toUtf8();
        else if (encoding == Encoding::Local8Bit)
            bytes = text.toLocal8Bit();
    }
};

// The file's text as units: bytes (W == 1) or UTF-16LE units (W == 2).
template <int W>
struct Units {
    const uchar *p = nullptr;
    qsizetype n = 0;
    Encoding encoding = Encoding::Local8Bit;

    uint operator[](qsizetype i) const
    {
        if constexpr (W == 1)
            return p[i];
        else
            return uint(p[2 * i]) | (uint(p[2 * i + 1]) << 8);
    }

    QString decode(qsizetype b, qsizetype e) const
    {
        if constexpr (W == 1) {
            const char *s = reinterpret_cast<const char *>(p + b);
            return encoding == Encoding::Utf8Bom ? QString::fromUtf8(s, e - b)
                                                 : QString::fromLocal8Bit(s, e - b);
        } else {
            QString s(e - b, Qt::Uninitialized);
            QChar *d = s.data();
            for (qsizetype i = b; i < e; ++i)
                *d++ = QChar(char16_t((*this)[i]));
            return s;
        }
    }

    static QByteArray encode(const QString &s, Encoding encoding)
    {
        if constexpr (W == 1) {
            return encoding == Encoding::Utf8Bom ? s.toUtf8() : s.toLocal8Bit();
        } else {
            QByteArray out(s.size() * 2, Qt::Uninitialized);
            char *d = out.data();
            for (QChar c : s) {
                *d++ = char(c.unicode() & 0xFF);
                *d++ = char(c.unicode() >> 8);
            }
            return out;
        }
    }

    bool nameEquals(qsizetype b, qsizetype e, const Name &name) const
    {
        bool candidateAscii = true;
        if constexpr (W == 1) {
            const QByteArray &want = name.bytes;
            if (e - b == want.size()) {
                const auto *w = reinterpret_cast<const uchar *>(want.constData());
                qsizetype i = 0;
                for (; i < e - b; ++i)
                    if (foldAscii(p[b + i]) != foldAscii(w[i]))
                        break;
                if (i == e - b)
                    return true;
            }
        } else {
            const QString &want = name.text;
            if (e - b == want.size()) {
                qsizetype i = 0;
                for (; i < e - b; ++i)
                    if (foldAscii((*this)[b + i]) != foldAscii(want.at(i).unicode()))
                        break;
                if (i == e - b)
                    return true;
            }
        }
        for (qsizetype i = b; i < e && candidateAscii; ++i)
            if ((*this)[i] >= 0x80)
                candidateAscii = false;
        if (candidateAscii && name.ascii)
            return false;
        // Beyond ASCII: compare as text (rare, so the allocation is fine).
        return QString::compare(decode(b, e), name.text, Qt::CaseInsensitive) == 0;
    }

    // The first CR or LF at or after `i`, else n. The hot loop of every
    // read: bytes go eight at a time.
    qsizetype lineEndFrom(qsizetype i) const
    {
        if constexpr (W == 1) {
            constexpr quint64 ones = 0x0101010101010101ULL, highs = 0x8080808080808080ULL;
            while (i + 8 <= n) {
                quint64 v;
                std::memcpy(&v, p + i, 8);
                const quint64 cr = v ^ (ones * '\r'), lf = v ^ (ones * '\n');
                if (((cr - ones) & ~cr & highs) | ((lf - ones) & ~lf & highs))
                    break;
                i += 8;
            }
        }
        while (i < n) {
            const uint c = (*this)[i];
            if (c == '\r' || c == '\n')
                break;
            ++i;
        }
        return i;
    }

    // The line end the file uses: its first one, else CR LF.
    QString lineEnd() const
    {
        for (qsizetype i = 0; i < n; ++i) {
            const uint c = (*this)[i];
            if (c == '\n')
                return QStringLiteral("\n");
            if (c == '\r')
                return (i + 1 < n && (*this)[i + 1] == '\n') ? QStringLiteral("\r\n")
                                                              : QStringLiteral("\r");
        }
        return QStringLiteral("\r\n");
    }
};

// Where a section and a key are, in units.
struct Hit {
    bool section = false;
    // After the last non-blank line of the section (header included) and
    // its line end; insertNeedsEol when that line ends the file unended.
    qsizetype insertAt = 0;
    bool insertNeedsEol = false;

    bool key = false;
    qsizetype contentEnd = 0; // end of the key's line, before its line end
    qsizetype equals = -1;    // position of its '=', or -1 when it has none
    qsizetype valueStart = 0; // after the '=' and the blanks after it
    qsizetype valueEnd = 0;   // before the line's trailing blanks
};

// A line that is not blank, in units. The one place where the line rules
// live, so that writes and reads can never disagree on what a line is.
struct Line {
    // Unread: a line not starting with '[', looked at no further because
    // the caller had no section open.
    enum Kind { Header, Entry, Unread } kind = Unread;
    qsizetype end = 0;  // before its line end
    qsizetype next = 0; // where the following line starts
    qsizetype nameStart = 0, nameEnd = 0; // the section's or the key's name
    qsizetype equals = -1;    // an entry's first '=', or -1
    qsizetype contentEnd = 0; // before the line's trailing blanks
};

// The start of the first line at or after `i` (a line start) whose first
// non-blank is '[', or n: the bytes in between cannot matter while no
// wanted section is open, so they go by at memchr's pace.
Q_ALWAYS_INLINE qsizetype nextBracketLine(const Units<1> &u, qsizetype i)
{
    qsizetype from = i;
    while (from < u.n) {
        const void *hit = std::memchr(u.p + from, '[', size_t(u.n - from));
        if (!hit)
            return u.n;
        const qsizetype at = static_cast<const uchar *>(hit) - u.p;
        qsizetype start = at;
        while (start > i && isInlineBlank(u[start - 1]))
            --start;
        if (start == i || u[start - 1] == '\r' || u[start - 1] == '\n')
            return start;
        from = at + 1;
    }
    return u.n;
}

// Reads the first non-blank line from line.next (a line start) on into
// `line`; false when none is left. Without `entries` (the caller has no
// section open) only section headers matter, and in bytes the lines
// before the next '[' are skipped unread. Forced inline, as is
// nextBracketLine: it runs once a line, and as a call it slowed large
// files measurably.
template <int W>
Q_ALWAYS_INLINE bool nextLine(const Units<W> &u, Line &line, bool entries)
{
    const qsizetype n = u.n;
    qsizetype a = line.next;
    if constexpr (W == 1) {
        if (!entries)
            a = nextBracketLine(u, a);
    }
    while (a < n && isBlank(u[a])) // leading blanks, and whole blank lines
        ++a;
    if (a == n)
        return false;
    const qsizetype j = u.lineEndFrom(a);
    line.end = j;
    line.next = j;
    if (j < n) {
        line.next = j + 1;
        if (u[j] == '\r' && j + 1 < n && u[j + 1] == '\n')
            ++line.next;
    }
    const uint first = u[a];
    if (!entries && first != '[') {
        line.kind = Line::Unread;
        return true;
    }
    qsizetype b = j;
    while (b > a && isInlineBlank(u[b - 1]))
        --b;
    if (first == '[') {
        qsizetype r = b - 1;
        while (r > a && u[r] != ']')
            --r;
        if (r > a) {
            qsizetype nb = a + 1, ne = r;
            while (nb < ne && isBlank(u[nb]))
                ++nb;
            while (ne > nb && isBlank(u[ne - 1]))
                --ne;
            line.kind = Line::Header;
            line.nameStart = nb;
            line.nameEnd = ne;
            return true;
        }
    }
    qsizetype eq = a;
    while (eq < b && u[eq] != '=')
        ++eq;
    qsizetype ne = eq;
    while (ne > a && isBlank(u[ne - 1]))
        --ne;
    line.kind = Line::Entry;
    line.nameStart = a;
    line.nameEnd = ne;
    line.equals = eq < b ? eq : -1;
    line.contentEnd = b;
    return true;
}

// An entry as a hit, its value found here rather than in nextLine: only
// the entries asked for need it.
template <int W>
void takeEntry(const Units<W> &u, Hit &hit, const Line &line)
{
    hit.key = true;
    hit.contentEnd = line.end;
    if (line.equals < 0)
        return;
    qsizetype vs = line.equals + 1;
    while (vs < line.end && isInlineBlank(u[vs]))
        ++vs;
    hit.equals = line.equals;
    hit.valueStart = vs;
    hit.valueEnd = std::max(line.contentEnd, vs);
}

template <int W>
Hit find(const Units<W> &u, const Name &section, const Name &key)
{
    Hit hit;
    bool inTarget = false;
    Line line;
    while (nextLine(u, line, inTarget)) {
        if (line.kind == Line::Header) {
            if (inTarget)
                break; // only the first section of the name counts
            if (!u.nameEquals(line.nameStart, line.nameEnd, section))
                continue;
            inTarget = hit.section = true;
        } else if (!inTarget) {
            continue; // a '[' line that is no header belongs to the section before
        } else if (u.nameEquals(line.nameStart, line.nameEnd, key)) {
            takeEntry(u, hit, line);
            break; // the first entry of the name counts; nothing is inserted
        }
        hit.insertAt = line.next;
        hit.insertNeedsEol = (line.end == u.n);
    }
    return hit;
}

} // namespace INIFile::Detail
