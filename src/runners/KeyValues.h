#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QtGlobal>

#include <initializer_list>
#include <deque>
#include <optional>

// Valve's KeyValues, the format of Steam's .vdf and .acf files: pairs of a
// key and either a value or a block of further pairs. Steam reads keys
// without regard to case, so the lookups here do too. The text form is
// read here; the binary form (shortcuts.vdf) by BinaryKeyValues into the
// same Document.
namespace KeyValues {

// Deeper nesting than any Steam file has; past it the input is refused
// rather than followed down, so that no file can exhaust the stack.
inline constexpr int MaxDepth = 64;

// How a value is stored in the bytes it was read from.
enum class Kind : quint8 {
    Block,
    Text,        // UTF-8 as written
    EscapedText, // UTF-8 with backslash escapes still in it
    Int32,       // 4 bytes, little-endian, signed
    UInt64,      // 8 bytes, little-endian
    Int64,       // 8 bytes, little-endian, signed
    Float32,     // 4 bytes, little-endian
    WideText,    // UTF-16, little-endian
};

// One pair as a reader records it: where its key and value lie in the
// document's bytes. The pairs are kept in reading order, each block
// followed by everything inside it, in a store that grows piece by piece,
// so a document costs about 20 bytes per pair kept on top of its bytes,
// however its text is laid out, and growing never copies what it holds.
struct Entry {
    quint32 keyAt = 0;
    quint32 keyLength = 0;
    quint32 valueAt = 0;     // a block: the index just past its last pair
    quint32 valueLength = 0;
    Kind kind = Kind::Text;
    bool keyEscaped = false;
};

class Document;

// One pair of a document (the root: a block without key), or none. A view:
// valid while its document lives and is not moved.
class Pair {
public:
    Pair() = default;

    bool isNull() const { return m_document == nullptr; }
    explicit operator bool() const { return m_document != nullptr; }
    bool isBlock() const;
    QString key() const;
    // The value as text (numbers in decimal); empty for a block.
    QString value() const;

    // The first direct child named `name` (without regard to case), or none.
    Pair child(QStringView name) const;
    // The pair reached through `path`, one name per level, or none.
    Pair find(std::initializer_list<QStringView> path) const;
    // The value of the direct child `name`; empty when there is none or it
    // is a block.
    QString text(QStringView name) const;
    // The direct children in order: firstChild(), then nextSibling() until
    // none. children() makes a list of them.
    Pair firstChild() const;
    Pair nextSibling() const;
    QList<Pair> children() const;

private:
    friend class Document;
    Pair(const Document *document, quint32 index, quint32 parentEnd)
        : m_document(document), m_index(index), m_parentEnd(parentEnd)
    {
    }
    const Entry &entry() const;
    bool keyIs(QStringView name) const;
    // The index just past this pair and everything inside it.
    quint32 end() const;

    const Document *m_document = nullptr;
    quint32 m_index = 0;
    quint32 m_parentEnd = 0; // where the block that holds it ends
};

// The pairs read from some bytes, which it keeps.
class Document {
public:
    // `entries` starts with the root block; the readers make them.
    Document(QByteArray data, std::deque<Entry> entries);

    Pair root() const { return Pair(this, 0, quint32(m_entries.size())); }
    Pair child(QStringView name) const { return root().child(name); }
    Pair find(std::initializer_list<QStringView> path) const { return root().find(path); }
    // How many pairs it holds, the root included.
    qsizetype size() const { return qsizetype(m_entries.size()); }

private:
    friend class Pair;
    QByteArray m_data;
    std::deque<Entry> m_entries;
};

// Whether `raw` (UTF-8, escapes left in when `escaped`) spells `name`
// without regard to case. For the readers.
bool sameKey(QByteArrayView raw, bool escaped, QStringView name);

// What a reading keeps: for each level from the top, the keys kept there
// (compared without regard to case; an empty list keeps every key), and
// below the last level everything. Empty: everything. A lookup that names
// all it reads then holds just that, whatever else a file is made of.
using Filter = QList<QStringList>;

// Whether a pair with key `raw` at `depth` (the top level is 0), in a
// block that is kept, is kept too. For the readers.
bool keeps(const Filter &only, int depth, QByteArrayView raw, bool escaped);

// The text pairs in `data` as the children of the root, or nothing when the
// text is malformed: an unterminated string or block, a brace where a key
// belongs, a key without a value, nesting deeper than MaxDepth. A UTF-8
// byte order mark, "//" comments, conditionals such as [$WIN32] and
// #include / #base lines are skipped.
//
// With `only`, the whole text is still checked, but only the pairs it
// names are kept.
std::optional<Document> parse(const QByteArray &data, const Filter &only = {});

} // namespace KeyValues
