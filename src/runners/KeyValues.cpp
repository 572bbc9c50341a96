#include "runners/KeyValues.h"

#include <QByteArray>

#include <cstring>

namespace KeyValues {

const Node *Node::child(QStringView name) const
{
    for (const Node &c : children) {
        if (QStringView(c.key).compare(name, Qt::CaseInsensitive) == 0)
            return &c;
    }
    return nullptr;
}

const Node *Node::find(std::initializer_list<QStringView> path) const
{
    const Node *at = this;
    for (QStringView name : path) {
        at = at->child(name);
        if (!at)
            return nullptr;
    }
    return at;
}

QString Node::text(QStringView name) const
{
    const Node *c = child(name);
    return c && !c->block ? c->value : QString();
}

bool Node::operator==(const Node &other) const
{
    return block == other.block && key == other.key && value == other.value
           && children == other.children;
}

namespace {

enum class Kind { End, Text, Open, Close, Bad };

struct Token {
    Kind kind = Kind::End;
    QByteArrayView raw; // a text's bytes as written, without its quotes
    bool quoted = false;
    bool escaped = false; // holds a backslash: unescape before use
};

Token mark(Kind kind)
{
    Token t;
    t.kind = kind;
    return t;
}

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

QString decode(const Token &t)
{
    if (!t.escaped)
        return QString::fromUtf8(t.raw);
    QByteArray out;
    out.reserve(t.raw.size());
    for (qsizetype i = 0; i < t.raw.size(); ++i) {
        const char c = t.raw[i];
        if (c != '\\' || i + 1 >= t.raw.size()) {
            out += c;
            continue;
        }
        const char n = t.raw[++i];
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

class Parser {
public:
    Parser(QByteArrayView data, const QStringList &only) : m_data(data), m_only(only)
    {
        if (m_data.startsWith("\xEF\xBB\xBF"))
            m_pos = 3;
    }

    // The pairs up to the closing brace (or the end, at the top) into
    // `into`; null `into`: checked but not kept. False: malformed.
    bool block(Node *into, int depth)
    {
        for (;;) {
            const Token key = next();
            switch (key.kind) {
            case Kind::End:
                return depth == 0;
            case Kind::Close:
                return depth > 0;
            case Kind::Open:
            case Kind::Bad:
                return false;
            case Kind::Text:
                break;
            }
            if (!key.quoted
                && (key.raw.compare("#include", Qt::CaseInsensitive) == 0
                    || key.raw.compare("#base", Qt::CaseInsensitive) == 0)) {
                // Steam's own files never include others; the named file is
                // not followed.
                if (next().kind != Kind::Text)
                    return false;
                continue;
            }
            const Token value = next();
            if (value.kind != Kind::Text && value.kind != Kind::Open)
                return false;

            Node *kept = nullptr;
            if (into) {
                QString name = decode(key);
                if (depth >= m_only.size()
                    || name.compare(m_only.at(depth), Qt::CaseInsensitive) == 0) {
                    into->children.append(Node());
                    kept = &into->children.last();
                    kept->key = std::move(name);
                }
            }
            if (value.kind == Kind::Text) {
                if (kept)
                    kept->value = decode(value);
                continue;
            }
            if (depth + 1 > MaxDepth)
                return false;
            if (kept)
                kept->block = true;
            if (!block(kept, depth + 1))
                return false;
        }
    }

private:
    Token next()
    {
        for (;;) {
            while (m_pos < m_data.size() && isSpace(m_data[m_pos]))
                ++m_pos;
            if (m_pos >= m_data.size())
                return {};
            const char c = m_data[m_pos];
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
                if (close >= m_data.size() || m_data[close] != ']')
                    return mark(Kind::Bad);
                m_pos = close + 1;
                continue;
            }
            if (c == '{' || c == '}') {
                ++m_pos;
                return mark(c == '{' ? Kind::Open : Kind::Close);
            }
            if (c == '"')
                return quoted();
            const qsizetype start = m_pos;
            while (m_pos < m_data.size()) {
                const char d = m_data[m_pos];
                if (isSpace(d) || d == '"' || d == '{' || d == '}')
                    break;
                ++m_pos;
            }
            Token t = mark(Kind::Text);
            t.raw = m_data.sliced(start, m_pos - start);
            t.escaped = t.raw.contains('\\');
            return t;
        }
    }

    Token quoted()
    {
        const qsizetype start = ++m_pos;
        const char *const data = m_data.data();
        const char *const end = data + m_data.size();
        const char *p = data + start;
        bool escaped = false;
        for (;;) {
            // Most strings hold no backslash: find the closing quote at once.
            const auto *quote = static_cast<const char *>(std::memchr(p, '"', size_t(end - p)));
            if (!quote)
                return mark(Kind::Bad);
            const auto *backslash = static_cast<const char *>(std::memchr(p, '\\', size_t(quote - p)));
            if (!backslash) {
                Token t = mark(Kind::Text);
                t.raw = m_data.sliced(start, quote - data - start);
                t.quoted = true;
                t.escaped = escaped;
                m_pos = quote - data + 1;
                return t;
            }
            // The escaped character cannot end the string.
            escaped = true;
            p = backslash + 2;
            if (p >= end)
                return mark(Kind::Bad);
        }
    }

    void skipLine()
    {
        const qsizetype line = m_data.indexOf('\n', m_pos);
        m_pos = line < 0 ? m_data.size() : line + 1;
    }

    QByteArrayView m_data;
    const QStringList &m_only;
    qsizetype m_pos = 0;
};

} // namespace

std::optional<Node> parse(QByteArrayView data, const QStringList &only)
{
    Node root;
    root.block = true;
    Parser parser(data, only);
    if (!parser.block(&root, 0))
        return std::nullopt;
    return root;
}

} // namespace KeyValues
