#pragma once

// A Wine user.reg of a chosen size, shaped as Wine writes one: keys in
// order, each with its "#time" line and a handful of values (texts with
// escaped paths, numbers, binary data over continuation lines, some
// non-ASCII names), with Explorer's "HideFileExt" set to 1 in a key about
// halfway.

#include <QByteArray>
#include <QString>

namespace WineRegistryFile {

inline QByteArray hexLines(int bytes, int seed)
{
    QByteArray out = "hex:";
    int onLine = 0;
    for (int i = 0; i < bytes; ++i) {
        out += QByteArray::number((seed * 31 + i * 7) & 0xff, 16).rightJustified(2, '0');
        if (i + 1 < bytes) {
            out += ',';
            if (++onLine == 25) {
                out += "\\\n  ";
                onLine = 0;
            }
        }
    }
    return out;
}

// A user.reg of about `size` bytes; the wanted key sits where its name
// sorts, about halfway.
inline QByteArray userReg(qsizetype size)
{
    QByteArray data;
    data.reserve(size + 4096);
    data += "WINE REGISTRY Version 2\n;; All keys relative to \\\\User\\\\S-1-5-21-0-0-0-1000\n\n"
            "#arch=win64\n\n";
    bool advancedDone = false;
    for (int k = 0; data.size() < size; ++k) {
        const QByteArray n = QByteArray::number(k);
        if (!advancedDone && data.size() > size / 2) {
            data += "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Explorer\\\\Advanced] "
                    "1700000000\n#time=1d9b0c6f1e2a3b4\n\"Hidden\"=dword:00000002\n"
                    "\"HideFileExt\"=dword:00000001\n\"ShowSuperHidden\"=dword:00000000\n\n";
            advancedDone = true;
        }
        data += "[Software\\\\Vendor " + QByteArray::number(k / 40) + "\\\\Product " + n
                + "\\\\Settings] 1700000000\n#time=1d9b0c6f1e2a3b4\n";
        data += "\"InstallPath\"=\"C:\\\\Program Files\\\\Vendor " + n + "\\\\Product\\\\bin\"\n";
        data += "\"Version\"=\"1." + n + ".0\"\n";
        data += "\"Enabled\"=dword:0000000" + QByteArray::number(k % 2) + "\n";
        data += "\"WindowPlacement\"=" + hexLines(44, k) + "\n";
        data += "\"Recent\"=str(7):\"C:\\\\a.txt\\0C:\\\\b.txt\\0\"\n";
        if (k % 10 == 0)
            data += "\"Caf\\x00e9 Name\"=\"Gr\\x00fc\\x00dfe \\x263a\"\n";
        if (k % 7 == 0)
            data += "\"Blob\"=" + hexLines(300, k) + "\n";
        data += "\n";
    }
    return data;
}

} // namespace WineRegistryFile
