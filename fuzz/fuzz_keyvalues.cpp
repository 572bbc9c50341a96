// Random bytes as a .vdf file: never a crash or a hang, never a tree deeper
// than the limit, a document that holds nothing its tree does not show,
// and reading with a path filter must refuse exactly what the full reading
// refuses and keep exactly the filtered part of its tree.
#include "FuzzInput.h"
#include "KeyValuesTree.h"
#include "runners/KeyValues.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput in(data, size);
    const KeyValues::Filter only = filterFrom(in);
    const QByteArray text = in.rest();

    const auto full = KeyValues::parse(text);
    const auto filtered = KeyValues::parse(text, only);
    checkFiltered(full, filtered, only);
    return 0;
}
