// Random bytes as a binary .vdf (shortcuts.vdf): never a crash or a hang,
// never a tree deeper than the limit, a document that holds nothing its
// tree does not show, a filtered reading that keeps exactly the filtered
// part of the full one; and the same bytes as the start of a well-formed
// file read the same whatever follows the top level's end.
#include "FuzzInput.h"
#include "KeyValuesTree.h"
#include "runners/BinaryKeyValues.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput in(data, size);
    const KeyValues::Filter only = filterFrom(in);
    const QByteArray bytes = in.rest();

    const auto full = BinaryKeyValues::parse(bytes);
    const auto filtered = BinaryKeyValues::parse(bytes, only);
    checkFiltered(full, filtered, only);

    // A top level ended by its 0x08 ignores what comes after it.
    if (full && !bytes.contains('\x08')) {
        const auto ended = BinaryKeyValues::parse(bytes + "\x08" + bytes);
        if (!ended || !(plainOf(ended->root()) == plainOf(full->root())))
            abort();
    }
    return 0;
}
