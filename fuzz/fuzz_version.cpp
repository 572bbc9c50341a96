// Random pairs of version strings: never a crash, and the order is
// antisymmetric whenever both comparisons succeed.
#include "platform/VersionCompare.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype split = bytes.indexOf('\n');
    const QString first = QString::fromUtf8(split < 0 ? bytes : bytes.left(split));
    const QString second = split < 0 ? QString() : QString::fromUtf8(bytes.mid(split + 1));

    const auto ab = VersionCompare::compareVersions(first, second);
    const auto ba = VersionCompare::compareVersions(second, first);
    if (ab.ok() && (ab.value() < -1 || ab.value() > 1))
        abort();
    if (ab.ok() && ba.ok() && ab.value() != -ba.value())
        abort();
    if (ab.ok() && first == second && ab.value() != 0)
        abort();
    return 0;
}
