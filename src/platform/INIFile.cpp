#include "platform/INIFile.h"

#include "platform/DiskFile.h"

#include <QtAlgorithms>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define INIFILE_SSE2 1
#endif

// The rules are those of the Windows profile functions. The file is parsed as
// bytes (or UTF-16 units), never split into QStrings line by line: only
// the names that must be compared beyond ASCII and the one value returned
// are decoded.

namespace INIFile {
namespace {

enum class Encoding {
    Local8Bit, // the system's 8-bit encoding, no mark (UTF-8 on Linux)
    Utf8Bom,   // starts with EF BB BF; the mark is kept
    Utf16LE,   // starts with FF FE; the mark is kept
};

struct Layout {
    Encoding encoding;
    qsizetype offset; // bytes of the mark
};

Layout layoutOf(const QByteArray &data)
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

// ---- several reads in one pass ---------------------------------------------
// A document's values are read together: one walk over the file for all of
// them keeps a large file's open as fast as a single read.

// A section some reads look in, and the keys they want from it. Reads that
// spell the section alike share it; others each walk with their own.
struct WantedKey {
    Name name;
    qsizetype read; // which of the reads
    bool found = false;
};
struct WantedSection {
    Name name;
    enum { Before, Inside, Past } state = Before;
    std::vector<WantedKey> keys;
    qsizetype left = 0; // keys not found yet
};

// ---- skipping lines that cannot matter -------------------------------------
// A line can only be a wanted section's header, or a wanted key's entry,
// if the first letter of its name is the first letter of a wanted name
// (letter case aside), or is no ASCII at all (Unicode folds some of those
// onto ASCII letters). Every other line is passed over without being read:
// a file of millions of short lines or headers costs little more than a
// look at each byte, sixteen at a time where the processor allows (a line
// at a time, it cost ten times its read). The lines that may matter are
// then read by nextLine as any other, so the rules stay in one place.

constexpr bool isLineEnd(uint c)
{
    return c == '\r' || c == '\n';
}

struct Skipper {
    // The ASCII first letters (lower case) of the names looked for; when
    // one of those names is empty or starts beyond ASCII, nothing is
    // skipped (active false).
    bool active = false;
    int count = 0;
    uchar firsts[8] = {};

    void clear()
    {
        active = true;
        count = 0;
    }
    void want(const Name &name)
    {
        if (!active)
            return;
        if (name.text.isEmpty() || name.text.front().unicode() >= 0x80) {
            active = false;
            return;
        }
        const auto c = uchar(foldAscii(name.text.front().unicode()));
        for (int i = 0; i < count; ++i)
            if (firsts[i] == c)
                return;
        if (count == int(sizeof firsts)) {
            active = false;
            return;
        }
        firsts[count++] = c;
    }
    bool wanted(uint c) const
    {
        if (c >= 0x80)
            return true;
        c = foldAscii(c);
        for (int i = 0; i < count; ++i)
            if (firsts[i] == c)
                return true;
        return false;
    }

    // Whether the line starting at `a` may be an entry with a wanted name,
    // or a section header (which every open section must see).
    bool entryMayMatter(const Units<1> &u, qsizetype a) const
    {
        while (a < u.n && isInlineBlank(u.p[a]))
            ++a;
        return a < u.n && !isLineEnd(u.p[a]) && (u.p[a] == '[' || wanted(u.p[a]));
    }
    // Whether the '[' at `at`, first on its line, may open a header with
    // a wanted name.
    bool headerMayMatter(const Units<1> &u, qsizetype at) const
    {
        ++at;
        while (at < u.n && isInlineBlank(u.p[at]))
            ++at;
        return at < u.n && !isLineEnd(u.p[at]) && wanted(u.p[at]);
    }

    // The first line start at or after `from` (a line start) of a line
    // that may be an entry with a wanted name or a header, else n.
    qsizetype nextEntry(const Units<1> &u, qsizetype from) const
    {
        if (!active || count == 0)
            return from;
#ifdef INIFILE_SSE2
        switch (count) {
        case 1: return entriesBy64<1>(u, from);
        case 2: return entriesBy64<2>(u, from);
        case 3: case 4: return entriesBy64<4>(u, from);
        default: return entriesBy64<8>(u, from);
        }
#else
        return entriesByByte(u, from, true);
#endif
    }

    // The first line start at or after `from` (a line start) of a line
    // that may be a header with a wanted name, else n.
    qsizetype nextHeader(const Units<1> &u, qsizetype from) const
    {
        if (!active || count == 0)
            return from;
#ifdef INIFILE_SSE2
        switch (count) {
        case 1: return headersBy64<1>(u, from);
        case 2: return headersBy64<2>(u, from);
        case 3: case 4: return headersBy64<4>(u, from);
        default: return headersBy64<8>(u, from);
        }
#else
        return headersByMemchr(u, from, from);
#endif
    }

private:
    // From `i` on, `atStart` saying whether i starts a line.
    qsizetype entriesByByte(const Units<1> &u, qsizetype i, bool atStart) const
    {
        for (; i < u.n; ++i) {
            if (atStart && entryMayMatter(u, i))
                return i;
            atStart = isLineEnd(u.p[i]);
        }
        return u.n;
    }

    // The line of the '[' at `at`, if that line may matter, else -1.
    // `from` is where the search began, a line start.
    qsizetype headerLine(const Units<1> &u, qsizetype from, qsizetype at) const
    {
        qsizetype start = at;
        while (start > from && isInlineBlank(u.p[start - 1]))
            --start;
        if (start != from && !isLineEnd(u.p[start - 1]))
            return -1; // a '[' inside a line
        return headerMayMatter(u, at) ? start : -1;
    }

    // Lines that do not open with '[' pass at memchr's pace.
    qsizetype headersByMemchr(const Units<1> &u, qsizetype from, qsizetype i) const
    {
        while (i < u.n) {
            const void *hit = std::memchr(u.p + i, '[', size_t(u.n - i));
            if (!hit)
                return u.n;
            const qsizetype at = static_cast<const uchar *>(hit) - u.p;
            if (const qsizetype start = headerLine(u, from, at); start >= 0)
                return start;
            i = at + 1;
        }
        return u.n;
    }

#ifdef INIFILE_SSE2
    // Sixteen bytes at a time: a bit for each byte that may stand first on
    // a line that matters. Bytes below 0x21 as signed (blanks, other
    // controls, and everything beyond ASCII) always may; the rest when
    // they are a wanted first letter once 0x20 is set (which folds letter
    // case, and lets a few other bytes through, to be weeded out after).
    static __m128i load(const uchar *p)
    {
        return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    }
    // The wanted first letters as vectors, the last one repeated up to N;
    // with 0x20 set, as the bytes they meet ('_' is 0x5F, '@' 0x40).
    template <int N>
    struct Letters {
        __m128i v[N];
    };
    template <int N>
    Letters<N> letters() const
    {
        Letters<N> l;
        for (int k = 0; k < N; ++k)
            l.v[k] = _mm_set1_epi8(char(firsts[std::min(k, count - 1)] | 0x20));
        return l;
    }
    template <int N, size_t... K>
    static uint mayStart(__m128i v, const Letters<N> &l, std::index_sequence<K...>)
    {
        const __m128i folded = _mm_or_si128(v, _mm_set1_epi8(0x20));
        __m128i hits = _mm_cmplt_epi8(v, _mm_set1_epi8(0x21));
        ((hits = _mm_or_si128(hits, _mm_cmpeq_epi8(folded, l.v[K]))), ...); // unrolled
        return uint(_mm_movemask_epi8(hits));
    }
    template <int N>
    static uint mayStart(__m128i v, const Letters<N> &l)
    {
        return mayStart(v, l, std::make_index_sequence<N>());
    }

    template <int N>
    qsizetype entriesBy64(const Units<1> &u, qsizetype from) const
    {
        const uchar *p = u.p;
        const Letters<N> l = letters<N>();
        const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n'), open = _mm_set1_epi8('[');
        quint64 carry = 1; // whether the byte before the block ends a line
        qsizetype i = from;
        for (; i + 64 <= u.n; i += 64) {
            quint64 ends = 0, opening = 0;
            const auto look = [&](int at) {
                const __m128i v = load(p + i + at);
                const auto e = uint(_mm_movemask_epi8(
                    _mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf))));
                const uint f = mayStart(v, l) | uint(_mm_movemask_epi8(_mm_cmpeq_epi8(v, open)));
                ends |= quint64(e) << at;
                opening |= quint64(f) << at;
            };
            look(0);
            look(16);
            look(32);
            look(48);
            const quint64 starts = ((ends << 1) | carry) & ~ends;
            carry = ends >> 63;
            for (quint64 m = starts & opening; m != 0; m &= m - 1) {
                const qsizetype at = i + qCountTrailingZeroBits(m);
                if (entryMayMatter(u, at))
                    return at;
            }
        }
        return entriesByByte(u, i, carry != 0);
    }

    // Dense '[' (a file of short headers) would stop memchr at every line;
    // here a block without '[' costs as little, and one with many is
    // judged at once: '[' after a line end or a blank, and before a
    // wanted first letter (or a blank).
    template <int N>
    qsizetype headersBy64(const Units<1> &u, qsizetype from) const
    {
        const uchar *p = u.p;
        const Letters<N> l = letters<N>();
        const __m128i open = _mm_set1_epi8('['), low = _mm_set1_epi8(0x21);
        qsizetype i = from;
        if (i < u.n) { // the byte with no byte before it to look at
            if (p[i] == '[')
                if (const qsizetype at = headerLine(u, from, i); at >= 0)
                    return at;
            ++i;
        }
        for (; i + 65 <= u.n; i += 64) {
            const __m128i b0 = _mm_cmpeq_epi8(load(p + i), open);
            const __m128i b1 = _mm_cmpeq_epi8(load(p + i + 16), open);
            const __m128i b2 = _mm_cmpeq_epi8(load(p + i + 32), open);
            const __m128i b3 = _mm_cmpeq_epi8(load(p + i + 48), open);
            if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(b0, b1), _mm_or_si128(b2, b3))) == 0)
                continue;
            quint64 m = quint64(uint(_mm_movemask_epi8(b0))) | quint64(uint(_mm_movemask_epi8(b1))) << 16
                        | quint64(uint(_mm_movemask_epi8(b2))) << 32
                        | quint64(uint(_mm_movemask_epi8(b3))) << 48;
            quint64 before = 0, after = 0;
            for (int at = 0; at < 64; at += 16) {
                before |= quint64(uint(_mm_movemask_epi8(_mm_cmplt_epi8(load(p + i + at - 1), low)))) << at;
                after |= quint64(mayStart(load(p + i + at + 1), l)) << at;
            }
            for (m &= before & after; m != 0; m &= m - 1)
                if (const qsizetype at = headerLine(u, from, i + qCountTrailingZeroBits(m)); at >= 0)
                    return at;
        }
        return headersByMemchr(u, from, i);
    }
#endif
};

// Fills hits[read] for every wanted key, as find would for each alone.
template <int W>
void findAll(const Units<W> &u, std::vector<WantedSection> &sections, std::vector<Hit> &hits)
{
    qsizetype open = qsizetype(sections.size()); // not yet Past
    qsizetype inside = 0;
    const auto leave = [&](WantedSection &s) {
        s.state = WantedSection::Past;
        --inside;
        --open;
    };
    // What may be skipped: headers of the sections not reached yet, and
    // entries of the keys not found yet in the sections open.
    Skipper headers, entries;
    const auto aim = [&] {
        headers.clear();
        entries.clear();
        for (const WantedSection &s : sections) {
            if (s.state == WantedSection::Before)
                headers.want(s.name);
            if (s.state == WantedSection::Inside)
                for (const WantedKey &k : s.keys)
                    if (!k.found)
                        entries.want(k.name);
        }
    };
    aim();
    Line line;
    while (open > 0) {
        if constexpr (W == 1)
            line.next = inside > 0 ? entries.nextEntry(u, line.next) : headers.nextHeader(u, line.next);
        if (!nextLine(u, line, inside > 0))
            break;
        bool moved = false; // a section opened or closed, or a key was found
        if (line.kind == Line::Header) {
            for (WantedSection &s : sections) {
                if (s.state == WantedSection::Inside) {
                    leave(s); // only the first section of the name counts
                    moved = true;
                } else if (s.state == WantedSection::Before
                           && u.nameEquals(line.nameStart, line.nameEnd, s.name)) {
                    s.state = WantedSection::Inside;
                    ++inside;
                    moved = true;
                }
            }
        } else if (inside > 0) {
            for (WantedSection &s : sections) {
                if (s.state != WantedSection::Inside)
                    continue;
                for (WantedKey &k : s.keys) {
                    if (k.found || !u.nameEquals(line.nameStart, line.nameEnd, k.name))
                        continue;
                    k.found = true;
                    takeEntry(u, hits[size_t(k.read)], line);
                    --s.left;
                    moved = true;
                }
                if (s.left == 0)
                    leave(s);
            }
        }
        if (moved)
            aim();
    }
}

// The stored value of a found entry, as the read rules give it.
template <int W>
QString storedValue(const Units<W> &u, const Hit &hit)
{
    qsizetype b = hit.valueStart, e = hit.valueEnd;
    if (e - b >= 2) {
        const uint q = u[b];
        if ((q == '"' || q == '\'') && u[e - 1] == q) {
            ++b;
            --e;
        }
    }
    return u.decode(b, e);
}

QString trimmedDefault(const QString &defaultValue)
{
    qsizetype n = defaultValue.size();
    while (n > 0 && defaultValue.at(n - 1) == u' ')
        --n;
    return defaultValue.left(n);
}

// The value as stored: every CR and every LF becomes one space.
QString valueToStore(const QString &value)
{
    QString v = value;
    for (QChar &c : v)
        if (c == u'\r' || c == u'\n')
            c = u' ';
    return v;
}

// A value that the read rules would change (blanks at either end, or one
// outer pair of quotes) goes inside one pair of double quotes, so that it
// reads back as written; any other value is written as it is.
QString quotedForFile(const QString &v)
{
    if (v.isEmpty())
        return v;
    const char16_t f = v.front().unicode(), l = v.back().unicode();
    const bool blankEdge = isBlank(f) || isBlank(l);
    const bool quoted = v.size() >= 2 && f == l && (f == u'"' || f == u'\'');
    if (blankEdge || quoted)
        return u'"' + v + u'"';
    return v;
}

template <int W>
bool applyWrite(QByteArray &data, const Layout &layout, const QString &sectionRaw,
                const QString &keyRaw, const QString &valueRaw)
{
    const Name section(sectionRaw, layout.encoding), key(keyRaw, layout.encoding);
    Units<W> u;
    u.p = reinterpret_cast<const uchar *>(data.constData()) + layout.offset;
    u.n = (data.size() - layout.offset) / W;
    u.encoding = layout.encoding;

    const QString value = valueToStore(valueRaw);
    const Hit hit = find(u, section, key);
    if (hit.key && hit.equals >= 0 && storedValue(u, hit) == value)
        return false;

    const QString text = quotedForFile(value);
    auto at = [&](qsizetype unit) { return layout.offset + unit * W; };
    auto enc = [&](const QString &s) { return Units<W>::encode(s, layout.encoding); };

    if (hit.key && hit.equals >= 0) {
        const qsizetype from = at(hit.valueStart);
        data.replace(from, at(hit.contentEnd) - from, enc(text));
    } else if (hit.key) {
        data.insert(at(hit.contentEnd), enc(u'=' + text));
    } else if (hit.section) {
        const QString eol = u.lineEnd();
        QString line;
        if (hit.insertNeedsEol)
            line += eol;
        line += key.text + u'=' + text + eol;
        data.insert(at(hit.insertAt), enc(line));
    } else {
        const QString eol = u.lineEnd();
        QString lines;
        if (u.n > 0 && u[u.n - 1] != '\r' && u[u.n - 1] != '\n')
            lines += eol;
        lines += u'[' + section.text + u']' + eol + key.text + u'=' + text + eol;
        data.insert(at(u.n), enc(lines));
    }
    return true;
}

// The first section named `sectionRaw`, its header line and every line up
// to the next header, taken out; false when there is none.
template <int W>
bool applyRemoval(QByteArray &data, const Layout &layout, const QString &sectionRaw)
{
    const Name section(sectionRaw, layout.encoding);
    Units<W> u;
    u.p = reinterpret_cast<const uchar *>(data.constData()) + layout.offset;
    u.n = (data.size() - layout.offset) / W;
    u.encoding = layout.encoding;

    // A header's line starts where its '[' is, less the blanks before it.
    auto lineStart = [&](const Line &header) {
        qsizetype at = header.nameStart;
        while (at > 0 && u[at] != '[')
            --at;
        while (at > 0 && isInlineBlank(u[at - 1]))
            --at;
        return at;
    };
    qsizetype from = -1, to = u.n;
    Line line;
    while (nextLine(u, line, from >= 0)) {
        if (line.kind != Line::Header)
            continue;
        if (from >= 0) {
            to = lineStart(line);
            break;
        }
        if (u.nameEquals(line.nameStart, line.nameEnd, section))
            from = lineStart(line);
    }
    if (from < 0)
        return false;
    data.remove(layout.offset + from * W, (to - from) * W);
    return true;
}

} // namespace

// ---- the interface --------------------------------------------------------

QString readValue(const QByteArray &data, const QString &section, const QString &key,
                  const QString &defaultValue)
{
    return readValues(data, {{section, key, defaultValue}}).constFirst();
}

QStringList readValues(const QByteArray &data, const QList<Lookup> &lookups)
{
    const Layout layout = layoutOf(data);
    std::vector<WantedSection> sections;
    for (qsizetype i = 0; i < lookups.size(); ++i) {
        const Name section(lookups[i].section, layout.encoding);
        auto s = std::find_if(sections.begin(), sections.end(), [&](const WantedSection &w) {
            return w.name.text == section.text;
        });
        if (s == sections.end())
            s = sections.insert(sections.end(), WantedSection{section, WantedSection::Before, {}, 0});
        s->keys.push_back({Name(lookups[i].key, layout.encoding), i, false});
        ++s->left;
    }
    std::vector<Hit> hits(size_t(lookups.size()));
    QStringList values;
    values.reserve(lookups.size());
    auto run = [&](auto units) {
        units.p = reinterpret_cast<const uchar *>(data.constData()) + layout.offset;
        units.encoding = layout.encoding;
        findAll(units, sections, hits);
        for (qsizetype i = 0; i < lookups.size(); ++i) {
            const Hit &hit = hits[size_t(i)];
            values << (hit.key && hit.equals >= 0 ? storedValue(units, hit)
                                                  : trimmedDefault(lookups[i].defaultValue));
        }
    };
    if (layout.encoding == Encoding::Utf16LE) {
        Units<2> u;
        u.n = (data.size() - layout.offset) / 2;
        run(u);
    } else {
        Units<1> u;
        u.n = data.size() - layout.offset;
        run(u);
    }
    return values;
}

bool writeValue(QByteArray &data, const QString &section, const QString &key,
                const QString &value)
{
    const Layout layout = layoutOf(data);
    if (layout.encoding == Encoding::Utf16LE)
        return applyWrite<2>(data, layout, section, key, value);
    return applyWrite<1>(data, layout, section, key, value);
}

bool removeSection(QByteArray &data, const QString &section)
{
    const Layout layout = layoutOf(data);
    bool removed = false;
    // Every section of the name: one left behind would be read in its place.
    while (layout.encoding == Encoding::Utf16LE ? applyRemoval<2>(data, layout, section)
                                                : applyRemoval<1>(data, layout, section))
        removed = true;
    return removed;
}

QString readINI(const QString &file, const QString &section, const QString &key,
                const QString &defaultValue)
{
    // Whatever cannot be read (missing, a folder, a pipe, too large) reads
    // as an empty file: every value its default.
    const Result<QByteArray> read = DiskFile::readFile(file);
    return readValue(read.ok() ? read.value() : QByteArray(), section, key, defaultValue);
}

Result<void> writeINI(const QString &file, const QString &section, const QString &key,
                      const QString &value)
{
    Batch batch(file);
    batch.write(section, key, value);
    return batch.commit();
}

Batch::Batch(QString file) : m_file(std::move(file)) {}

void Batch::write(const QString &section, const QString &key, const QString &value)
{
    m_changes.append({section, key, value, false});
}

void Batch::removeSection(const QString &section)
{
    m_changes.append({section, QString(), QString(), true});
}

void Batch::checkExisting(std::function<Result<void>(const QByteArray &)> check)
{
    m_check = std::move(check);
}

void Batch::keepOrigin(const DiskFile::Origin &origin)
{
    m_origin = origin;
}

Result<void> Batch::commit()
{
    if (m_file.isEmpty())
        return failureOf(ENOENT);
    // Before the read too: a link put there may lead to something that
    // cannot be read, and the user must learn of the link, not of that.
    if (m_origin)
        if (Result<void> there = DiskFile::checkOrigin(m_file, *m_origin); !there.ok())
            return there;
    DiskFile::Stamp read;
    Result<QByteArray> got = DiskFile::readFile(m_file, &read);
    if (!got.ok() && got.code() != ENOENT)
        return failureOf(got.code()); // never replace a file that could not be read
    if (got.ok() && m_check)
        if (Result<void> checked = m_check(got.value()); !checked.ok())
            return checked;
    QByteArray data = got.ok() ? std::move(got).value() : QByteArray();
    bool changed = false;
    for (const Change &c : std::as_const(m_changes))
        changed = (c.removal ? INIFile::removeSection(data, c.section)
                             : writeValue(data, c.section, c.key, c.value))
                  || changed;
    if (!changed)
        return {};
    // Only onto the file these bytes came from (or still no file).
    return DiskFile::replaceFile(m_file, data, &read, m_origin ? &*m_origin : nullptr);
}

} // namespace INIFile
