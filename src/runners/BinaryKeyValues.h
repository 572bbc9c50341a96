#pragma once

#include "runners/KeyValues.h"

#include <QByteArray>

#include <optional>

// Valve's binary KeyValues, the form of Steam's userdata/<user>/config/
// shortcuts.vdf: each pair is a type byte, its key ending in a NUL byte,
// then its value; 0x08 ends a block.
namespace BinaryKeyValues {

// The type bytes the format knows.
enum Type : char {
    Block = 0x00,
    String = 0x01,  // UTF-8 ending in a NUL byte
    Int32 = 0x02,   // 4 bytes, little-endian, signed
    Float32 = 0x03,
    Pointer = 0x04, // 4 bytes
    WideString = 0x05, // UTF-16 ending in a 0 unit
    Color = 0x06,   // 4 bytes
    UInt64 = 0x07,
    End = 0x08,
    Int64 = 0x0A,
};

// The pairs in `data` as the children of the root, or nothing when the
// bytes are malformed: an unknown type, a key or string without its NUL, a
// number cut short, a block left open, nesting deeper than
// KeyValues::MaxDepth. The top level ends at its 0x08 or at the end of the
// bytes; anything after that 0x08 is not read (Steam has been seen to leave
// bytes there). `only` as for KeyValues::parse.
std::optional<KeyValues::Document> parse(const QByteArray &data, const KeyValues::Filter &only = {});

} // namespace BinaryKeyValues
