#pragma once

// What the KeyValues fuzz targets check of a reading: a document's tree as
// plain values, and the rules every reading must keep.

#include "runners/KeyValues.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdlib>
#include <optional>

struct PlainPair {
    QString key;
    QString value;
    bool block = false;
    QList<PlainPair> children;

    bool operator==(const PlainPair &) const = default;
};

inline PlainPair plainOf(const KeyValues::Pair &pair)
{
    PlainPair out{pair.key(), pair.value(), pair.isBlock(), {}};
    for (const KeyValues::Pair &c : pair.children())
        out.children.append(plainOf(c));
    return out;
}

inline int depthOf(const PlainPair &pair)
{
    int deepest = 0;
    for (const PlainPair &c : pair.children)
        deepest = qMax(deepest, c.block ? 1 + depthOf(c) : 0);
    return deepest;
}

inline qsizetype pairsIn(const PlainPair &pair)
{
    qsizetype n = 0;
    for (const PlainPair &c : pair.children)
        n += 1 + pairsIn(c);
    return n;
}

// What the filter should keep of a full tree: at each level it names
// keys for, the pairs named by one of them.
inline PlainPair pruned(const PlainPair &pair, const KeyValues::Filter &only, int level)
{
    PlainPair out = pair;
    out.children.clear();
    for (const PlainPair &c : pair.children) {
        if (level < only.size() && !only.at(level).isEmpty()) {
            bool named = false;
            for (const QString &name : only.at(level))
                named = named || c.key.compare(name, Qt::CaseInsensitive) == 0;
            if (!named)
                continue;
        }
        out.children.append(c.block ? pruned(c, only, level + 1) : c);
    }
    return out;
}

// A filter drawn from the input: up to three levels, each naming up to
// two short keys or (none) every key.
template <typename Input>
KeyValues::Filter filterFrom(Input &in)
{
    KeyValues::Filter only;
    const unsigned levels = in.below(4);
    for (unsigned i = 0; i < levels; ++i) {
        QStringList names;
        const unsigned n = in.below(3);
        for (unsigned k = 0; k < n; ++k)
            names.append(in.text(3, "aAbB0"));
        only.append(names);
    }
    return only;
}

// Aborts unless the full reading and the filtered one agree, and each
// holds exactly the pairs its tree shows, no deeper than the limit.
inline void checkFiltered(const std::optional<KeyValues::Document> &full,
                          const std::optional<KeyValues::Document> &filtered, const KeyValues::Filter &only)
{
    if (full.has_value() != filtered.has_value())
        abort();
    if (!full)
        return;
    const PlainPair whole = plainOf(full->root());
    const PlainPair part = plainOf(filtered->root());
    if (depthOf(whole) > KeyValues::MaxDepth)
        abort();
    if (full->size() != 1 + pairsIn(whole) || filtered->size() != 1 + pairsIn(part))
        abort();
    if (!(pruned(whole, only, 0) == part))
        abort();
}
