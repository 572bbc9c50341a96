#include "platform/PEHeader.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>

namespace PEHeader {

namespace {

// Offsets and sizes of the Microsoft PE format.
constexpr qint64 DosHeaderSize = 64;
constexpr qint64 NewHeaderPointer = 0x3c; // e_lfanew
constexpr qint64 FileHeaderSize = 20;     // after the 4-byte "PE\0\0"
constexpr quint16 Pe32Magic = 0x10b;
constexpr quint16 Pe32PlusMagic = 0x20b;
constexpr qint64 SectionHeaderSize = 40;
// The Windows loader refuses more sections than this.
constexpr quint16 MaxSections = 96;
constexpr quint32 ComDescriptorIndex = 14; // IMAGE_DIRECTORY_ENTRY_COM_DESCRIPTOR
constexpr qint64 CorFlagsOffset = 16;      // IMAGE_COR20_HEADER.Flags
constexpr quint32 CorIlOnly = 0x1;
constexpr quint32 Cor32BitRequired = 0x2;

// `length` bytes at `offset`, or nothing when any of them lies outside the
// device.
QByteArray bytesAt(QIODevice &device, qint64 offset, qint64 length)
{
    const qint64 size = device.size();
    if (offset < 0 || length < 0 || offset > size || length > size - offset)
        return {};
    if (!device.seek(offset))
        return {};
    const QByteArray bytes = device.read(length);
    return bytes.size() == length ? bytes : QByteArray();
}

quint16 word(const QByteArray &bytes, qint64 at)
{
    return quint16(quint8(bytes[at]) | quint8(bytes[at + 1]) << 8);
}

quint32 dword(const QByteArray &bytes, qint64 at)
{
    return quint32(word(bytes, at)) | quint32(word(bytes, at + 2)) << 16;
}

struct Section {
    quint32 virtualAddress = 0;
    quint32 virtualSize = 0;
    quint32 rawSize = 0;
    quint32 rawPointer = 0;
};

// Where the address `rva` of the loaded image lies in the file; -1: nowhere.
qint64 fileOffsetOf(quint32 rva, const QByteArray &sections, quint16 count, quint32 headersSize)
{
    if (rva < headersSize)
        return rva;
    for (quint16 i = 0; i < count; ++i) {
        const qint64 at = qint64(i) * SectionHeaderSize;
        const Section section{dword(sections, at + 12), dword(sections, at + 8),
                              dword(sections, at + 16), dword(sections, at + 20)};
        const quint64 into = quint64(rva) - section.virtualAddress;
        if (rva >= section.virtualAddress && into < section.rawSize)
            return qint64(section.rawPointer) + qint64(into);
    }
    return -1;
}

} // namespace

Image read(QIODevice &device)
{
    Image image;
    const QByteArray dos = bytesAt(device, 0, DosHeaderSize);
    if (bytesAt(device, 0, 2) != QByteArrayLiteral("MZ"))
        return image;
    image.status = Status::Damaged;
    if (dos.isEmpty())
        return image;

    const qint64 peAt = dword(dos, NewHeaderPointer);
    const QByteArray pe = bytesAt(device, peAt, 4 + FileHeaderSize);
    if (pe.isEmpty() || !pe.startsWith(QByteArrayLiteral("PE\0\0")))
        return image;
    image.machine = word(pe, 4);
    const quint16 sectionCount = word(pe, 6);
    const quint16 optionalSize = word(pe, 20);

    // The optional header says whether the image is 32- or 64-bit and where
    // a .NET program's CLR header is.
    const QByteArray optional = bytesAt(device, peAt + 4 + FileHeaderSize, optionalSize);
    if (optionalSize < 2 || optional.isEmpty() || sectionCount > MaxSections)
        return image;
    const quint16 magic = word(optional, 0);
    const bool plus = magic == Pe32PlusMagic;
    if (magic != Pe32Magic && !plus)
        return image;
    if ((image.machine == I386 && plus) || (image.machine == Amd64 && !plus))
        return image;

    const qint64 countAt = plus ? 108 : 92; // NumberOfRvaAndSizes
    const qint64 directoriesAt = countAt + 4;
    const qint64 comAt = directoriesAt + qint64(ComDescriptorIndex) * 8;
    if (optional.size() >= countAt + 4 && dword(optional, countAt) > ComDescriptorIndex
        && optional.size() >= comAt + 8 && dword(optional, comAt) != 0) {
        const QByteArray sections = bytesAt(device, peAt + 4 + FileHeaderSize + optionalSize,
                                            qint64(sectionCount) * SectionHeaderSize);
        const quint32 headersSize = optional.size() >= 64 ? dword(optional, 60) : 0;
        if (sectionCount > 0 && sections.isEmpty())
            return image;
        const qint64 corAt =
            fileOffsetOf(dword(optional, comAt), sections, sectionCount, headersSize);
        const QByteArray flags = bytesAt(device, corAt + CorFlagsOffset, 4);
        if (corAt < 0 || flags.isEmpty())
            return image;
        image.dotNet = true;
        const quint32 corFlags = dword(flags, 0);
        // As Wine's loader decides it: IL alone, not bound to 32 bits.
        image.anyCpu = !plus && (corFlags & CorIlOnly) && !(corFlags & Cor32BitRequired);
    }

    image.status = Status::Valid;
    if (image.machine == Amd64 || (image.machine == I386 && image.anyCpu))
        image.width = Width::Bits64;
    else if (image.machine == I386)
        image.width = Width::Bits32;
    return image;
}

Image readFile(const QString &path)
{
    // A pipe or device is no program, and opening a pipe would wait for a
    // writer.
    if (!QFileInfo(path).isFile())
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.isSequential())
        return {};
    return read(file);
}

} // namespace PEHeader
