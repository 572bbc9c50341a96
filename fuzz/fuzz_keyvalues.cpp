// Random bytes as a .vdf file: never a crash or a hang, never a tree deeper
// than the limit, and reading with a path filter must refuse exactly what
// the full reading refuses and keep exactly the filtered part of its tree.
#include "FuzzInput.h"
#include "runners/KeyValues.h"

#include <cstdint>
#include <cstdlib>

namespace {

using KeyValues::Node;

int depthOf(const Node &node)
{
    int deepest = 0;
    for (const Node &c : node.children)
        deepest = qMax(deepest, c.block ? 1 + depthOf(c) : 0);
    return deepest;
}

// What the filter should keep of a full tree: at each level above the end
// of `only`, the pairs named by it.
Node pruned(const Node &node, const QStringList &only, int level)
{
    Node out = node;
    out.children.clear();
    for (const Node &c : node.children) {
        if (level < only.size() && c.key.compare(only.at(level), Qt::CaseInsensitive) != 0)
            continue;
        out.children.append(c.block ? pruned(c, only, level + 1) : c);
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput in(data, size);
    QStringList only;
    const unsigned levels = in.below(4);
    for (unsigned i = 0; i < levels; ++i)
        only.append(in.text(3, "aAbB0"));
    const QByteArray text = in.rest();

    const auto full = KeyValues::parse(text);
    const auto filtered = KeyValues::parse(text, only);
    if (full.has_value() != filtered.has_value())
        abort();
    if (!full)
        return 0;
    if (depthOf(*full) > KeyValues::MaxDepth)
        abort();
    if (!(pruned(*full, only, 0) == *filtered))
        abort();
    return 0;
}
