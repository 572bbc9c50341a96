// The disk layer on real files: random starting bytes, then rounds of
// random writes, each round committed by an INIFile::Batch (or one
// writeINI) through DiskFile's atomic replace, by an unnamed temporary
// file or a named one. After every commit the file read back is exactly
// what the same writes give on bytes in memory, a commit that changes
// nothing leaves the file alone, and no temporary file is left beside it.
#include "platform/DiskFile.h"
#include "platform/INIFile.h"

#include "FuzzFolder.h"
#include "FuzzInput.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

namespace {

QString name(FuzzInput &in)
{
    static const char *const names[] = {"General", "Game", "Trainer", "Path", "Switch", "k", "K", "x y"};
    return in.flag() ? QString::fromLatin1(names[in.below(8)]) : in.text(6, "abAB01 [];=#.");
}

QStringList entries()
{
    return QDir(fuzzFolder().path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System
                                           | QDir::NoDotAndDotDot);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput in(data, size);
    const QString path = fuzzFolder().filePath(QStringLiteral("doc.vhf"));
    QFile::remove(path);

    QByteArray memory;
    bool exists = in.flag();
    if (exists) {
        memory = in.bytes(200);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(memory) != memory.size())
            abort();
    }
    DiskFile::Testing::setUnnamedTemporaryFiles(in.flag());

    for (int round = 0; round < 4 && !in.atEnd(); ++round) {
        const unsigned writes = 1 + in.below(4);
        INIFile::Batch batch(path);
        bool changed = false;
        QString section, key, value;
        for (unsigned w = 0; w < writes; ++w) {
            section = name(in);
            key = name(in);
            value = in.text(12);
            batch.write(section, key, value);
            changed = INIFile::writeValue(memory, section, key, value) || changed;
        }
        const int result = writes == 1 && in.flag() ? INIFile::writeINI(path, section, key, value).code()
                                                    : batch.commit().code();
        if (result != 0)
            abort();
        exists = exists || changed;

        const Result<QByteArray> read = DiskFile::readFile(path);
        if (exists ? !read.ok() || read.value() != memory : read.code() != ENOENT)
            abort();
        if (entries() != (exists ? QStringList{QStringLiteral("doc.vhf")} : QStringList{}))
            abort();
        if (exists && INIFile::readINI(path, section, key, QStringLiteral("\x01"))
                          != INIFile::readValue(memory, section, key, QStringLiteral("\x01")))
            abort();
    }
    return 0;
}
