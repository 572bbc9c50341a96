#pragma once

// The headers of a Windows program laid out as the PE format has them (and
// as linkers write them: DOS header, PE header at 0x80, one .text section
// at file offset 0x200), for tests that need a program of a given machine
// without a compiler for it.

#include <QByteArray>
#include <QtGlobal>

#include <optional>

namespace PEImage {

inline void putWord(QByteArray &bytes, qsizetype at, quint16 value)
{
    bytes[at] = char(value & 0xff);
    bytes[at + 1] = char(value >> 8);
}

inline void putDword(QByteArray &bytes, qsizetype at, quint32 value)
{
    putWord(bytes, at, quint16(value & 0xffff));
    putWord(bytes, at + 2, quint16(value >> 16));
}

// IMAGE_COR20_HEADER flags
inline constexpr quint32 IlOnly = 0x1;
inline constexpr quint32 Requires32Bit = 0x2;
inline constexpr quint32 Prefers32Bit = 0x20000;

inline constexpr qsizetype PeAt = 0x80;
inline constexpr qsizetype OptionalAt = PeAt + 24;

// A program for `machine` (0x14c i386, 0x8664 AMD64, ...), PE32+ when
// `plus`; a .NET program when `corFlags` is given, its CLR header at the
// start of .text as compilers put it.
inline QByteArray image(quint16 machine, bool plus, std::optional<quint32> corFlags = {})
{
    QByteArray bytes(0x400, '\0');
    bytes[0] = 'M';
    bytes[1] = 'Z';
    putDword(bytes, 0x3c, quint32(PeAt));
    bytes.replace(PeAt, 4, QByteArray("PE\0\0", 4));
    const quint16 optionalSize = plus ? 240 : 224;
    putWord(bytes, PeAt + 4, machine);
    putWord(bytes, PeAt + 6, 1); // sections
    putWord(bytes, PeAt + 20, optionalSize);
    putWord(bytes, PeAt + 22, plus ? 0x0022 : 0x0102); // executable (large address / 32-bit)
    putWord(bytes, OptionalAt, plus ? 0x20b : 0x10b);
    putDword(bytes, OptionalAt + 60, 0x200); // SizeOfHeaders
    const qsizetype countAt = OptionalAt + (plus ? 108 : 92);
    putDword(bytes, countAt, 16);
    if (corFlags) {
        const qsizetype com = countAt + 4 + 14 * 8;
        putDword(bytes, com, 0x2008);
        putDword(bytes, com + 4, 72);
    }
    const qsizetype section = OptionalAt + optionalSize;
    bytes.replace(section, 5, QByteArray(".text"));
    putDword(bytes, section + 8, 0x1000);  // VirtualSize
    putDword(bytes, section + 12, 0x2000); // VirtualAddress
    putDword(bytes, section + 16, 0x200);  // SizeOfRawData
    putDword(bytes, section + 20, 0x200);  // PointerToRawData
    if (corFlags) {
        putDword(bytes, 0x208, 72); // cb
        putWord(bytes, 0x20c, 2);
        putWord(bytes, 0x20e, 5);
        putDword(bytes, 0x208 + 16, *corFlags);
    }
    return bytes;
}

inline QByteArray i386Program()
{
    return image(0x14c, false);
}

inline QByteArray amd64Program()
{
    return image(0x8664, true);
}

} // namespace PEImage
