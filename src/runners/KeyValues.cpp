/*
 * Reads the text form of Valve's KeyValues into a flat, reading-order list of Entry records that
 * point into the kept bytes, and lets Pair walk that list as a tree. Parser::block reads
 * recursively and pushes each kept pair before its contents. Once a block's contents are read, it
 * sets that block's valueAt to the index just past them, so Pair::end can jump over a whole block
 * to its next sibling. The Filter decides, level by level, which keys are recorded, while dropped
 * blocks are still read to check the text. Key lookups go through sameKey, which decodes escapes
 * only when it must.
 */
#include "runners/KeyValues.h"

#include <QtEndian>

#include <bit>
#include <cstring>

namespace KeyValues {

namespace {

QString decodeText(QByteArrayView raw, bool escaped)
{
    if (!escaped)
        return QString::fromUtf8(raw);
    QByteArray out;
    out.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        if (c != '\\' || i + 1 >= raw.size()) {
            out += c;
            continue;
        }
        const char n = raw[++i];
        switch (n) {
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case '\\': out += '\\'; break;
        case '"': out += '"'; break;
        default: // Windows paths written without doubling keep their backslash
            out += '\\';
            out += n;
            break;
        }
    }
    return QString::fromUtf8(out);
}

char asciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

} // namespace

// For example "AppState" and "appstate" are both plain ASCII with 8 bytes each, so they match
// after lowering. An escaped key always takes the decoding path, since an escape changes its
// length.
bool sameKey(QByteArrayView raw, bool escaped, QStringView name)
{
    // Plain ASCII on both sides is compared in place: a lookup among many
    // keys then makes no strings.
    bool ascii = !escaped;
    for (qsizetype i = 0; ascii && i < raw.size(); ++i)
        ascii = uchar(raw[i]) < 0x80;
    for (qsizetype i = 0; ascii && i < name.size(); ++i)
        ascii = name[i].unicode() < 0x80;
    if (ascii) {
        if (raw.size() != name.size())
            return false;
        for (qsizetype i = 0; i < raw.size(); ++i) {
            if (asciiLower(raw[i]) != asciiLower(char(name[i].unicode())))
                return false;
        }
        return true;
    }
    return decodeText(raw, escaped).compare(name, Qt::CaseInsensitive) == 0;
}

// With only = {{"AppState"}, {}}, depth 0 keeps only AppState and depth 1 keeps every key, as does
// any depth of 2 or more.
bool keeps(const Filter &only, int depth, QByteArrayView raw, bool escaped)
{
    if (depth >= only.size() || only.at(depth).isEmpty())
        return true;
    for (const QString &name : only.at(depth)) {
        if (sameKey(raw, escaped, name))
            return true;
    }
    return false;
}

// An empty list still gets a root block whose valueAt of 1 ends just past itself, so root() is
// valid and has no children.
Document::Document(QByteArray data, std::deque<Entry> entries)
    : m_data(std::move(data)), m_entries(std::move(entries))
{
    if (m_entries.empty()) {
        Entry root;
        root.kind = Kind::Block;
        root.valueAt = 1;
        m_entries.push_back(root);
    }
}

// Needs a pair with a document; callers check that before calling.
const Entry &Pair::entry() const
{
    return m_document->m_entries[m_index];
}

bool Pair::isBlock() const
{
    return m_document && entry().kind == Kind::Block;
}

bool Pair::keyIs(QStringView name) const
{
    const Entry &e = entry();
    return sameKey(QByteArrayView(m_document->m_data).sliced(e.keyAt, e.keyLength), e.keyEscaped, name);
}

QString Pair::key() const
{
    if (!m_document)
        return {};
    const Entry &e = entry();
    return decodeText(QByteArrayView(m_document->m_data).sliced(e.keyAt, e.keyLength), e.keyEscaped);
}

// The number kinds read a fixed width at valueAt, so valueLength matters only for text. WideText
// takes valueLength / 2 code units, and an odd last byte is dropped.
QString Pair::value() const
{
    if (!m_document)
        return {};
    const Entry &e = entry();
    const char *at = m_document->m_data.constData() + e.valueAt;
    switch (e.kind) {
    case Kind::Block:
        return {};
    case Kind::Text:
    case Kind::EscapedText:
        return decodeText(QByteArrayView(at, e.valueLength), e.kind == Kind::EscapedText);
    case Kind::Int32:
        return QString::number(qFromLittleEndian<qint32>(at));
    case Kind::UInt64:
        return QString::number(qFromLittleEndian<quint64>(at));
    case Kind::Int64:
        return QString::number(qFromLittleEndian<qint64>(at));
    case Kind::Float32:
        return QString::number(std::bit_cast<float>(qFromLittleEndian<quint32>(at)));
    case Kind::WideText: {
        QString out(e.valueLength / 2, Qt::Uninitialized);
        for (qsizetype i = 0; i < out.size(); ++i)
            out[i] = QChar(qFromLittleEndian<quint16>(at + 2 * i));
        return out;
    }
    }
    return {};
}

// A block's valueAt is the index past everything inside it; any other pair takes one entry. For
// example, a block at 1 that holds pairs 2 and 3 has valueAt 4, so its next sibling is at 4.
quint32 Pair::end() const
{
    const Entry &e = entry();
    return e.kind == Kind::Block ? e.valueAt : m_index + 1;
}

// An empty block ends at m_index + 1 and so has no first child. Children are bounded by this
// block's end.
Pair Pair::firstChild() const
{
    if (!isBlock() || m_index + 1 >= end())
        return {};
    return Pair(m_document, m_index + 1, end());
}

// Stops at the end of the enclosing block, so a walk never runs into an uncle.
Pair Pair::nextSibling() const
{
    if (!m_document)
        return {};
    const quint32 next = end();
    return next < m_parentEnd ? Pair(m_document, next, m_parentEnd) : Pair();
}

Pair Pair::child(QStringView name) const
{
    for (Pair c = firstChild(); c; c = c.nextSibling()) {
        if (c.keyIs(name))
            return c;
    }
    return {};
}

// An empty path yields this pair itself.
Pair Pair::find(std::initializer_list<QStringView> path) const
{
    Pair at = *this;
    for (QStringView name : path) {
        at = at.child(name);
        if (!at)
            return {};
    }
    return at;
}

QString Pair::text(QStringView name) const
{
    const Pair c = child(name);
    return c && !c.isBlock() ? c.value() : QString();
}

QList<Pair> Pair::children() const
{
    QList<Pair> out;
    for (Pair c = firstChild(); c; c = c.nextSibling())
        out.append(c);
    return out;
}

namespace {

// End is the default kind, so `return {}` in next() means the input is used up.
enum class Token { End, Text, Open, Close, Bad };

struct Lexeme {
    Token kind = Token::End;
    QByteArrayView raw; // a text's bytes as written, without its quotes
    bool quoted = false;
    bool escaped = false; // holds a backslash: unescape before use
};

Lexeme mark(Token kind)
{
    Lexeme t;
    t.kind = kind;
    return t;
}

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

class Parser {
public:
    Parser(const QByteArray &data, const Filter &only, std::deque<Entry> &out)
        : m_data(data), m_only(only), m_out(out)
    {
        // Skipping the byte order mark moves only the position, so every offset still counts from
        // the start of the bytes the document keeps.
        if (m_data.startsWith("\xEF\xBB\xBF"))
            m_pos = 3;
    }

    // The pairs up to the closing brace (or the end, at the top); `keep`:
    // the block they are in is kept. False: malformed.
    bool block(bool keep, int depth)
    {
        // Running out of input is valid only at the top level, and a closing brace only inside a
        // block.
        for (;;) {
            const Lexeme key = next();
            switch (key.kind) {
            case Token::End:
                return depth == 0;
            case Token::Close:
                return depth > 0;
            case Token::Open:
            case Token::Bad:
                return false;
            case Token::Text:
                break;
            }
            // Only an unquoted #include or #base is a directive; its file name token is read and
            // dropped.
            if (!key.quoted
                && (key.raw.compare("#include", Qt::CaseInsensitive) == 0
                    || key.raw.compare("#base", Qt::CaseInsensitive) == 0)) {
                // Steam's own files never include others; the named file is
                // not followed.
                if (next().kind != Token::Text)
                    return false;
                continue;
            }
            const Lexeme value = next();
            if (value.kind != Token::Text && value.kind != Token::Open)
                return false;

            // A pair is kept only if its block is kept. Its contents are still read below with
            // kept false, so a dropped block is checked but records nothing.
            const bool kept = keep && keeps(m_only, depth, key.raw, key.escaped);
            // The index is taken before the push, so the block's entry can be found again after
            // its contents are read.
            const size_t index = m_out.size();
            if (kept) {
                Entry e;
                e.keyAt = offsetOf(key.raw);
                e.keyLength = quint32(key.raw.size());
                e.keyEscaped = key.escaped;
                if (value.kind == Token::Text) {
                    e.kind = value.escaped ? Kind::EscapedText : Kind::Text;
                    e.valueAt = offsetOf(value.raw);
                    e.valueLength = quint32(value.raw.size());
                } else {
                    e.kind = Kind::Block;
                }
                m_out.push_back(e);
            }
            if (value.kind == Token::Text)
                continue;
            // Refuses deeper nesting before recursing, so the depth of recursion stays at most
            // MaxDepth.
            if (depth + 1 > MaxDepth)
                return false;
            if (!block(kept, depth + 1))
                return false;
            // Set only after the contents are read: entries.size() is then the index just past the
            // block's last descendant.
            if (kept)
                m_out[index].valueAt = quint32(m_out.size());
        }
    }

private:
    // Every raw view points into m_data, so the difference is its offset. parse() has already kept
    // the size below 32 bits.
    quint32 offsetOf(QByteArrayView raw) const { return quint32(raw.data() - m_data.constData()); }

    Lexeme next()
    {
        for (;;) {
            while (m_pos < m_data.size() && isSpace(m_data[m_pos]))
                ++m_pos;
            if (m_pos >= m_data.size())
                return {};
            const char c = m_data[m_pos];
            // A single '/' is an ordinary character of unquoted text; only "//" starts a comment.
            if (c == '/' && m_pos + 1 < m_data.size() && m_data[m_pos + 1] == '/') {
                skipLine();
                continue;
            }
            if (c == '[') {
                // A platform condition ([$WIN32], [!$X360]) applies the pair
                // only on some systems; every pair is read here, so it is
                // skipped. It never spans lines.
                qsizetype close = m_pos + 1;
                while (close < m_data.size() && m_data[close] != ']' && m_data[close] != '\n')
                    ++close;
                // A condition with no ']' before the line or the input ends makes the text
                // malformed.
                if (close >= m_data.size() || m_data[close] != ']')
                    return mark(Token::Bad);
                m_pos = close + 1;
                continue;
            }
            if (c == '{' || c == '}') {
                ++m_pos;
                return mark(c == '{' ? Token::Open : Token::Close);
            }
            if (c == '"')
                return quoted();
            // Unquoted text ends at white space, a quote or a brace, so key{ splits into the text
            // "key" and a brace. '[' and '/' inside it are kept.
            const qsizetype start = m_pos;
            while (m_pos < m_data.size()) {
                const char d = m_data[m_pos];
                if (isSpace(d) || d == '"' || d == '{' || d == '}')
                    break;
                ++m_pos;
            }
            Lexeme t = mark(Token::Text);
            t.raw = QByteArrayView(m_data).sliced(start, m_pos - start);
            t.escaped = t.raw.contains('\\');
            return t;
        }
    }

    // For "a\"b", the first quote found follows a backslash, so the search resumes past the
    // escaped quote. The next quote has no backslash before it and closes the string, giving the
    // raw bytes a\"b marked escaped.
    Lexeme quoted()
    {
        const qsizetype start = ++m_pos;
        const char *const data = m_data.constData();
        const char *const end = data + m_data.size();
        const char *p = data + start;
        bool escaped = false;
        for (;;) {
            // Most strings hold no backslash: find the closing quote at once.
            const auto *quote = static_cast<const char *>(std::memchr(p, '"', size_t(end - p)));
            if (!quote)
                return mark(Token::Bad);
            const auto *backslash = static_cast<const char *>(std::memchr(p, '\\', size_t(quote - p)));
            if (!backslash) {
                Lexeme t = mark(Token::Text);
                t.raw = QByteArrayView(m_data).sliced(start, quote - data - start);
                t.quoted = true;
                t.escaped = escaped;
                m_pos = quote - data + 1;
                return t;
            }
            // The escaped character cannot end the string.
            escaped = true;
            p = backslash + 2;
            // A backslash at or just before the end leaves no closing quote.
            if (p >= end)
                return mark(Token::Bad);
        }
    }

    void skipLine()
    {
        const qsizetype line = m_data.indexOf('\n', m_pos);
        // Without a newline the comment runs to the end of the input.
        m_pos = line < 0 ? m_data.size() : line + 1;
    }

    const QByteArray &m_data;
    const Filter &m_only;
    std::deque<Entry> &m_out;
    qsizetype m_pos = 0;
};

} // namespace

std::optional<Document> parse(const QByteArray &data, const Filter &only)
{
    // Offsets are kept in 32 bits; no file the readers take comes near.
    if (data.size() >= qsizetype(0xffffffffu))
        return std::nullopt;
    // Index 0 is reserved for the root before reading, so top-level pairs start at 1. Afterwards
    // the root becomes a block whose end is the total count.
    std::deque<Entry> entries(1);
    Parser parser(data, only, entries);
    if (!parser.block(true, 0))
        return std::nullopt;
    entries[0].kind = Kind::Block;
    entries[0].valueAt = quint32(entries.size());
    return Document(data, std::move(entries));
}

} // namespace KeyValues
