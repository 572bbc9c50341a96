#pragma once

#include <QString>

// What a Wine build can run, told from its own files, never by running it.
namespace WineBuild {

enum class Widths {
    Unknown,   // a layout not known here: taken to run both
    Both,      // 32-bit and 64-bit programs
    Only64Bit, // 64-bit programs only
};

struct Capability {
    Widths widths = Widths::Unknown;
    // Debian's (and its derivatives') packaging, whose 32-bit part is the
    // package wine32:i386.
    bool debian = false;
    QString folder; // the build's folder (the one holding bin/), for messages
};

// What the Wine build whose "wine" program is `wine` (absolute) can run.
// Proton builds are not asked: they always run both.
Capability capabilityOf(const QString &wine);

} // namespace WineBuild
