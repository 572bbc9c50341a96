// Random Wine registry files: the reader must never crash or hang, and it
// finds nothing in a file that lacks the registry header.
#include "document/Registry.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The first line names the key and value to look up, the rest is the file.
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype split = bytes.indexOf('\n');
    const QByteArray query = split < 0 ? QByteArray() : bytes.left(split);
    const QByteArray hive = split < 0 ? bytes : bytes.mid(split + 1);
    const qsizetype bar = query.indexOf('|');
    const QString keyPath = QString::fromUtf8(bar < 0 ? query : query.left(bar));
    const QString valueName = bar < 0 ? QStringLiteral("HideFileExt") : QString::fromUtf8(query.mid(bar + 1));

    const auto value = Registry::readWineValue(hive, keyPath, valueName);
    if (value && !hive.startsWith("WINE REGISTRY Version 2"))
        abort(); // a file without the header is no registry
    return 0;
}
