#include "runners/WineBuild.h"

#include "runners/GamePath.h"

#include <QDir>
#include <QFileInfo>

namespace WineBuild {

namespace {

using GamePath::isExecutableFile;
using GamePath::isFile;
using GamePath::isFolder;

// Where a build keeps its Windows libraries, below its folder: Wine's own
// install (lib, lib64, or lib32 beside them) and Debian's multiarch one.
const char *const LibraryFolders[] = {"/lib/wine", "/lib64/wine", "/lib32/wine",
                                      "/lib/x86_64-linux-gnu/wine",
                                      "/lib/i386-linux-gnu/wine"};

} // namespace

Capability capabilityOf(const QString &wine)
{
    Capability capability;
    const QString program = QFileInfo(wine).canonicalFilePath();
    if (program.isEmpty())
        return capability;
    const QFileInfo folder(QFileInfo(program).path());
    QString root;
    if (folder.fileName() == QLatin1String("bin"))
        root = folder.path();
    else if (folder.filePath().endsWith(QLatin1String("/lib/wine")))
        root = folder.filePath().chopped(9);
    else
        return capability;
    capability.folder = root;

    // Debian splits Wine's loaders: /usr/lib/wine/wine64 (package wine64)
    // and /usr/lib/wine/wine (wine32:i386). Its /usr/bin/wine (package
    // wine) runs the 32-bit loader when it is executable, else the 64-bit
    // one, which cannot start 32-bit programs. Checked with Debian 12's
    // wine 8.0 (the file lists of wine, wine64, wine32 and libwine).
    if (isFile(root + QLatin1String("/lib/wine/wine64"))) {
        capability.debian = true;
        const bool runs32 = isExecutableFile(root + QLatin1String("/lib/wine/wine"))
                            && QFileInfo(program).fileName() != QLatin1String("wine64");
        capability.widths = runs32 ? Widths::Both : Widths::Only64Bit;
        return capability;
    }

    // Wine since 6.0 keeps each width's DLLs as Windows libraries in
    // <arch>-windows (a new-style WoW64 build has i386-windows without any
    // 32-bit Unix part, and runs 32-bit programs all the same); before, as
    // ELF libraries, the 32-bit ones in lib32, or in lib beside a lib64.
    // ntdll.dll is what every program loads first; Debian's 64-bit libwine
    // ships an i386-windows folder holding one unrelated DLL.
    bool has32 = false;
    bool has64 = false;
    for (const char *libraries : LibraryFolders) {
        const QString at = root + QLatin1String(libraries);
        has32 = has32 || isFile(at + QLatin1String("/i386-windows/ntdll.dll"));
        has64 = has64 || isFile(at + QLatin1String("/x86_64-windows/ntdll.dll"));
    }
    has32 = has32 || isFile(root + QLatin1String("/lib32/wine/ntdll.dll.so"))
            || (isFile(root + QLatin1String("/lib/wine/ntdll.dll.so"))
                && isFolder(root + QLatin1String("/lib64/wine")));
    has64 = has64 || isFile(root + QLatin1String("/lib64/wine/ntdll.dll.so"));
    capability.widths = has32 ? Widths::Both : has64 ? Widths::Only64Bit : Widths::Unknown;
    return capability;
}

} // namespace WineBuild
