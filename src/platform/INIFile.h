#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// Reads and writes INI files the way the Windows profile-string functions
// do, so files made on either side open on the other. Every byte a write
// does not need to change is kept as it was.
namespace INIFile {

// One value, or `defaultValue` (less its trailing spaces) when the file,
// the section or the key is missing. Never cut short.
QString readINI(const QString &file, const QString &section, const QString &key,
                const QString &defaultValue = QString());

// Stores one value (CR and LF each become a space). Returns 0 on success,
// otherwise the platform's error number; the old file is then untouched.
int writeINI(const QString &file, const QString &section, const QString &key,
             const QString &value);

// Several writes to one file committed as one atomic replace. The result
// is byte for byte what the same writeINI calls made one by one give.
class Batch {
public:
    explicit Batch(QString file);
    void write(const QString &section, const QString &key, const QString &value);
    // 0 on success, else the platform's error number with the file untouched.
    int commit();

private:
    struct Change {
        QString section, key, value;
    };
    QString m_file;
    QList<Change> m_changes;
};

// The rules on bytes, without the disk: `data` is a whole file as stored.
QString readValue(const QByteArray &data, const QString &section, const QString &key,
                  const QString &defaultValue = QString());
// Applies one write to `data` in place; returns false when nothing changed.
bool writeValue(QByteArray &data, const QString &section, const QString &key,
                const QString &value);

} // namespace INIFile
