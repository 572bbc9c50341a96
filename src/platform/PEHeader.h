#pragma once

#include <QString>
#include <QtGlobal>

class QIODevice;

// What a Windows program's headers say about the processor it runs on: the
// DOS header's pointer to the PE header, the PE header's machine, and for a
// .NET program its CLR header. Only these few hundred bytes are read, each
// checked against the file's size, so a damaged or hostile file costs no
// more than a valid one.
namespace PEHeader {

// IMAGE_FILE_HEADER.Machine values that matter here.
enum Machine : quint16 {
    I386 = 0x014c,
    Amd64 = 0x8664,
    ArmNt = 0x01c4,
    Arm64 = 0xaa64,
};

enum class Status {
    NotWindows, // no "MZ": not a Windows program at all
    Damaged,    // "MZ", but the headers behind it are cut short or out of range
    Valid,
};

// The width a program runs at on a 64-bit x86 system.
enum class Width {
    Unknown, // not a valid image, or a machine other than x86
    Bits32,
    Bits64,
};

struct Image {
    Status status = Status::NotWindows;
    quint16 machine = 0;  // as the PE header names it
    bool dotNet = false;  // has a CLR header
    // A .NET program of IL only that does not ask for 32 bits ("AnyCPU"):
    // its header says i386, but it runs as a 64-bit process where it can.
    bool anyCpu = false;
    Width width = Width::Unknown;
};

// Reads the headers from `device` (open for reading, seekable).
Image read(QIODevice &device);
// The same for the file at `path`; NotWindows when it cannot be opened.
Image readFile(const QString &path);

} // namespace PEHeader
