#pragma once

#include "runners/KeyValues.h"

#include <QString>
#include <QStringList>

// KeyValues trees as the tests' tables write them.
namespace KeyValuesDump {

// Stands for "refused as malformed" in the tables.
inline const QString Malformed = QStringLiteral("MALFORMED");

// A tree as one line: text pairs as key=value, blocks as key{...}, siblings
// separated by ", ".
inline QString dump(const KeyValues::Pair &pair)
{
    QStringList parts;
    for (const KeyValues::Pair &c : pair.children())
        parts.append(c.isBlock() ? QString(c.key() + QLatin1Char('{') + dump(c) + QLatin1Char('}'))
                                 : QString(c.key() + QLatin1Char('=') + c.value()));
    return parts.join(QLatin1String(", "));
}

// How many pairs the tree holds below `pair`.
inline int pairs(const KeyValues::Pair &pair)
{
    int n = 0;
    for (const KeyValues::Pair &c : pair.children())
        n += 1 + (c.isBlock() ? pairs(c) : 0);
    return n;
}

} // namespace KeyValuesDump
