#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <optional>

// The one registry read the program makes. On Windows it asks the registry;
// elsewhere it reads the registry files of the user's Wine prefix.
namespace Registry {

inline constexpr qint32 HKEY_CLASSES_ROOT = qint32(0x80000000);
inline constexpr qint32 HKEY_CURRENT_USER = qint32(0x80000001);
inline constexpr qint32 HKEY_LOCAL_MACHINE = qint32(0x80000002);
inline constexpr qint32 HKEY_USERS = qint32(0x80000003);
inline constexpr qint32 HKEY_PERFORMANCE_DATA = qint32(0x80000004);
inline constexpr qint32 HKEY_CURRENT_CONFIG = qint32(0x80000005);
inline constexpr qint32 HKEY_DYN_DATA = qint32(0x80000006);

// The value as text, or "" when it cannot be had (on Linux also when the
// hive file is no regular file or over DiskFile's size limit). The answer
// is kept while the hive file stays as it was (same file, size and times),
// so asking again costs a stat, not a read.
QString getRegValue(qint32 rootKey, const QString &subKey, const QString &valueName);

// A value as the registry keeps it: its type number (1 text, 2 expandable
// text, 3 binary, 4 32-bit number, 7 text list, ...) and its data. Text
// types hold UTF-16LE, normally ending in a NUL unit.
struct Value
{
    quint32 type = 0;
    QByteArray data;
};

// Looks a value up in the bytes of a Wine registry file (user.reg or
// system.reg). `keyPath` is relative to the file's hive, with single
// backslashes between its components ("Software\Microsoft"); `valueName` ""
// is the key's default value. Nothing when the bytes are not a registry
// file, or the key or value is not there.
std::optional<Value> readWineValue(const QByteArray &hive, const QString &keyPath,
                                   const QString &valueName);

} // namespace Registry
