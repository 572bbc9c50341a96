#pragma once

// One folder for the whole run of a fuzz target; on tmpfs when there is
// one, where the flush to disk costs nothing and the fuzzer runs many
// times faster.

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdlib>

inline const QTemporaryDir &fuzzFolder()
{
    static const QTemporaryDir dir(QFileInfo(QStringLiteral("/dev/shm")).isWritable()
                                       ? QStringLiteral("/dev/shm/vholt-fuzz-XXXXXX")
                                       : QDir::tempPath() + QStringLiteral("/vholt-fuzz-XXXXXX"));
    if (!dir.isValid())
        abort();
    return dir;
}
