#include "platform/INIFile.h"

#include "platform/DiskFile.h"
#include "platform/INILineSkipper.h"
#include "platform/INILines.h"

#include <QtAlgorithms>

#include <algorithm>
#include <cerrno>
#include <utility>
#include <vector>

// The rules are those of the Windows profile functions. The file is parsed as
// bytes (or UTF-16 units), never split into QStrings line by line: only
// the names that must be compared beyond ASCII and the one value returned
// are decoded.

namespace INIFile {

using namespace Detail;

namespace {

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
        return got.failure(); // never replace a file that could not be read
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
