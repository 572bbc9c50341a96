/*
 * Parses the binary format into a flat list of Entry records that point into the input bytes by
 * offset. parse seeds slot 0 as the root and runs Reader::block recursively. Each kept block's
 * children take the slots after it, up to the index its valueAt holds. The filter decides per key
 * what is kept, but dropped pairs are still read through so the position stays right.
 */
#include "runners/BinaryKeyValues.h"

#include <cstring>
#include <deque>

namespace BinaryKeyValues {

namespace {

using KeyValues::Entry;
using KeyValues::Kind;

class Reader {
public:
    Reader(const QByteArray &data, const KeyValues::Filter &only, std::deque<Entry> &out)
        : m_data(data), m_only(only), m_out(out)
    {
    }

    // The pairs up to the block's 0x08 (at the top, also the end of the
    // bytes); `keep`: the block they are in is kept. False: malformed.
    bool block(bool keep, int depth)
    {
        for (;;) {
            // Running out of bytes is accepted only at the top, where the format may end without
            // its 0x08; deeper, it means a block was left open.
            if (m_pos >= m_data.size())
                return depth == 0;
            const char type = m_data[m_pos++];
            if (type == End)
                return true;
            qsizetype keyLength = 0;
            const qsizetype keyAt = m_pos;
            if (!string(&keyLength))
                return false;
            // Inside a dropped block every pair is dropped too, whatever the filter says.
            const bool kept =
                keep && KeyValues::keeps(m_only, depth, QByteArrayView(m_data).sliced(keyAt, keyLength), false);
            // Taken before the children are pushed, so the block's own entry can be found again to
            // patch its end.
            const size_t index = m_out.size();
            Entry e;
            e.keyAt = quint32(keyAt);
            e.keyLength = quint32(keyLength);
            e.valueAt = quint32(m_pos);
            switch (type) {
            case Block:
                if (depth + 1 > KeyValues::MaxDepth)
                    return false;
                if (kept) {
                    e.kind = Kind::Block;
                    m_out.push_back(e);
                }
                if (!block(kept, depth + 1))
                    return false;
                // The end index comes after the last kept descendant: a block at slot 3 with two
                // kept children gets 6.
                if (kept)
                    m_out[index].valueAt = quint32(m_out.size());
                // continue rather than break, since the block entry was pushed before its children
                // and must not be pushed again below.
                continue;
            case String: {
                qsizetype length = 0;
                if (!string(&length))
                    return false;
                e.kind = Kind::Text;
                e.valueLength = quint32(length);
                break;
            }
            case WideString: {
                // 16-bit units up to a 0 unit.
                qsizetype at = m_pos;
                // Steps in whole units from the value's start, so a zero pair straddling two units
                // is not taken as the end; valueLength counts bytes without the terminator.
                while (at + 1 < m_data.size() && (m_data[at] != 0 || m_data[at + 1] != 0))
                    at += 2;
                if (at + 1 >= m_data.size())
                    return false;
                e.kind = Kind::WideText;
                e.valueLength = quint32(at - m_pos);
                m_pos = at + 2;
                break;
            }
            case Int32:
            case Pointer:
            case Color:
                if (!skip(4))
                    return false;
                e.kind = Kind::Int32;
                break;
            case Float32:
                if (!skip(4))
                    return false;
                e.kind = Kind::Float32;
                break;
            case UInt64:
                if (!skip(8))
                    return false;
                e.kind = Kind::UInt64;
                break;
            case Int64:
                if (!skip(8))
                    return false;
                e.kind = Kind::Int64;
                break;
            default:
                return false;
            }
            if (kept)
                m_out.push_back(e);
        }
    }

private:
    // Bytes up to a NUL, which is passed over; false: none.
    bool string(qsizetype *length)
    {
        const char *from = m_data.constData() + m_pos;
        // The search is bounded by the bytes left, so a key or string reaching the end without its
        // NUL fails.
        const auto *nul = static_cast<const char *>(std::memchr(from, 0, size_t(m_data.size() - m_pos)));
        if (!nul)
            return false;
        *length = nul - from;
        m_pos += *length + 1;
        return true;
    }

    bool skip(qsizetype bytes)
    {
        // Compares what remains with the count needed: with 3 bytes left, an Int64 fails.
        if (m_data.size() - m_pos < bytes)
            return false;
        m_pos += bytes;
        return true;
    }

    const QByteArray &m_data;
    const KeyValues::Filter &m_only;
    std::deque<Entry> &m_out;
    qsizetype m_pos = 0;
};

} // namespace

std::optional<KeyValues::Document> parse(const QByteArray &data, const KeyValues::Filter &only)
{
    // Entry offsets are 32-bit, so input that large is refused before any offset could be cut
    // short.
    if (data.size() >= qsizetype(0xffffffffu))
        return std::nullopt;
    // The root's kind and end are filled in only after the whole read, when its end index is
    // known.
    std::deque<Entry> entries(1);
    Reader reader(data, only, entries);
    if (!reader.block(true, 0))
        return std::nullopt;
    entries[0].kind = Kind::Block;
    entries[0].valueAt = quint32(entries.size());
    return KeyValues::Document(data, std::move(entries));
}

} // namespace BinaryKeyValues
