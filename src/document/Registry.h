#pragma once

#include <QString>
#include <QtGlobal>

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

// The value as text, or "" when it cannot be had.
QString getRegValue(qint32 rootKey, const QString &subKey, const QString &valueName);

} // namespace Registry
