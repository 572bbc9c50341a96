#pragma once

#include "platform/DiskFile.h"
#include "platform/Failure.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// Reads and writes INI files the way the Windows profile-string functions
// do, so files made on either side open on the other. Every byte a write
// does not need to change is kept as it was. Names compare without regard
// to case; lines end in CR, LF or CR LF; files are in the system's 8-bit
// encoding (UTF-8 here), or UTF-16LE when they start with FF FE, or UTF-8
// after an EF BB BF mark, each written back as it came.
namespace INIFile {

// One value, or `defaultValue` (less its trailing spaces) when the file,
// the section or the key is missing, or the path is empty or unreadable
// (DiskFile::readFile: no regular file, or one over its size limit).
// Never cut short.
QString readINI(const QString &file, const QString &section, const QString &key,
                const QString &defaultValue = QString());

// Stores one value (CR and LF each become a space). The failure's code is
// the platform's error number (errno: ENOENT for an empty path
// or a missing folder, EACCES for a read-only file or folder, EFBIG or
// ENOSPC when the new file does not fit, ...); the old file is then
// untouched. A value equal to the stored one changes nothing and leaves
// the file alone (success). Otherwise the file is replaced at once
// (DiskFile::replaceFile: a temporary file in the same folder, flushed to
// disk, given the old file's permissions, renamed over it); a symbolic link
// is written through to its target. A missing file is created when its
// folder exists. A file that cannot be read is never replaced: its read
// error is the result (EINVAL for a pipe or device, EFBIG over the reader's
// size limit).
Result<void> writeINI(const QString &file, const QString &section, const QString &key,
                      const QString &value);

// Several writes to one file committed as one atomic replace. The result
// is byte for byte what the same writeINI calls made one by one give.
class Batch {
public:
    explicit Batch(QString file);
    // Records one write; nothing is read or written until commit().
    void write(const QString &section, const QString &key, const QString &value);
    // Records the removal of every section named `section`, with its header
    // and all its lines, in order with the writes.
    void removeSection(const QString &section);
    // Has commit() show the bytes of the file as it read them to `check`
    // before changing anything; a failure it returns is commit()'s, with
    // nothing written. Not called when there is no file yet.
    void checkExisting(std::function<Result<void>(const QByteArray &existing)> check);
    // Has commit() go only where the path led when the document was read
    // from it (DiskFile::checkOrigin): ELOOP otherwise, before anything is
    // read, and again at the replace.
    void keepOrigin(const DiskFile::Origin &origin);
    // Reads the file once, applies the writes in order, and replaces the
    // file once. Success also when nothing changed (the file is then not
    // touched, and a missing one not created); else the failure carries the
    // platform's error number, with the file untouched. The replace goes only onto the
    // file that was read: EBUSY when the path leads to another file by then
    // (a link retargeted, the file replaced, or one made where there was
    // none). The writes stay recorded.
    Result<void> commit();

private:
    struct Change {
        QString section, key, value;
        bool removal = false;
    };
    QString m_file;
    QList<Change> m_changes;
    std::function<Result<void>(const QByteArray &)> m_check;
    std::optional<DiskFile::Origin> m_origin;
};

// The rules on bytes, without the disk: `data` is a whole file as stored.
QString readValue(const QByteArray &data, const QString &section, const QString &key,
                  const QString &defaultValue = QString());
// Several reads of the same bytes in one pass over them: the values in the
// order of `lookups`, each what readValue gives for it.
struct Lookup {
    QString section, key, defaultValue;
};
QStringList readValues(const QByteArray &data, const QList<Lookup> &lookups);
// Takes every section named `section` out of `data`: its header line and
// all lines up to the next header (or the end). False when there was none.
bool removeSection(QByteArray &data, const QString &section);
// Applies one write to `data` in place; returns false when nothing changed.
bool writeValue(QByteArray &data, const QString &section, const QString &key,
                const QString &value);

} // namespace INIFile
