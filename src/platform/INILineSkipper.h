#pragma once

#include "platform/INILines.h"

#include <QtAlgorithms>

#include <algorithm>
#include <cstring>
#include <utility>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define INIFILE_SSE2 1
#endif

namespace INIFile::Detail {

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

} // namespace INIFile::Detail
