#pragma once

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <initializer_list>
#include <optional>

// Valve's text KeyValues, the format of Steam's .vdf and .acf files: pairs of
// a key and either a text or a block of further pairs in braces. Steam reads
// keys without regard to case, so the lookups here do too.
namespace KeyValues {

// Deeper nesting than any Steam file has; past it the input is refused
// rather than followed down, so that no file can exhaust the stack.
inline constexpr int MaxDepth = 64;

struct Node {
    QString key;
    QString value;      // a text pair's text; empty for a block
    QList<Node> children;
    bool block = false; // a { } block (possibly empty), not a text

    // The first direct child named `name` (case-insensitive), or null.
    const Node *child(QStringView name) const;
    // The child reached through `path`, one name per level, or null.
    const Node *find(std::initializer_list<QStringView> path) const;
    // The text of the direct child `name`; empty when there is none or it
    // is a block.
    QString text(QStringView name) const;

    bool operator==(const Node &other) const;
};

// The pairs in `data` as the children of a root block (key empty), or
// nothing when the text is malformed: an unterminated string or block, a
// brace where a key belongs, a key without a value, nesting deeper than
// MaxDepth. A UTF-8 byte order mark, "//" comments, conditionals such as
// [$WIN32] and #include / #base lines are skipped.
//
// With `only` (a path of keys, compared without regard to case), the whole
// text is still checked, but only pairs on that path and everything under
// its end are kept: a lookup in a large file then builds just the part it
// reads.
std::optional<Node> parse(QByteArrayView data, const QStringList &only = {});

} // namespace KeyValues
