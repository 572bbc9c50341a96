#pragma once

// The fuzzer's bytes taken a piece at a time; past their end every piece
// is zero or empty, so a short input is still a whole case.

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

class FuzzInput {
public:
    FuzzInput(const uint8_t *data, size_t size)
        : m_bytes(reinterpret_cast<const char *>(data), qsizetype(size))
    {
    }

    bool atEnd() const { return m_pos >= m_bytes.size(); }

    uint8_t byte() { return atEnd() ? 0 : uint8_t(m_bytes[m_pos++]); }
    bool flag() { return byte() & 1; }
    // 0 .. n - 1
    unsigned below(unsigned n) { return n == 0 ? 0 : byte() % n; }

    // Up to `max` bytes, as many as the next byte says.
    QByteArray bytes(unsigned max)
    {
        const qsizetype n = qMin(qsizetype(below(max + 1)), m_bytes.size() - m_pos);
        const QByteArray out = n > 0 ? m_bytes.mid(m_pos, n) : QByteArray();
        m_pos += qMax(n, qsizetype(0));
        return out;
    }

    // Text of up to `max` characters drawn from `alphabet`, or (when the
    // alphabet is empty) any characters: ASCII, Latin, CJK and beyond the
    // BMP, with control characters among them.
    QString text(unsigned max, const char *alphabet = "")
    {
        QString out;
        const unsigned n = below(max + 1);
        const QByteArray letters(alphabet);
        for (unsigned i = 0; i < n; ++i) {
            const uint8_t b = byte();
            if (!letters.isEmpty()) {
                out += QLatin1Char(letters[b % letters.size()]);
                continue;
            }
            switch (b >> 6) {
            case 0:
            case 1:
                out += QChar(char16_t(b & 0x7f));
                break;
            case 2:
                out += QChar(char16_t(0xa0 + (b & 0x3f) * 3));
                break;
            default:
                if (b & 1)
                    out += QChar(char16_t(0x4e00 + (b & 0x3e) * 91));
                else {
                    const char32_t c = 0x1f600u + (b & 0x3e);
                    out += QChar(QChar::highSurrogate(c));
                    out += QChar(QChar::lowSurrogate(c));
                }
                break;
            }
        }
        return out;
    }

    QByteArray rest()
    {
        const QByteArray out = atEnd() ? QByteArray() : m_bytes.mid(m_pos);
        m_pos = m_bytes.size();
        return out;
    }

private:
    QByteArray m_bytes;
    qsizetype m_pos = 0;
};
