#pragma once

#include "document/Registry.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// What Registry.cpp gives the file that answers getRegValue on each
// system: RegistryWine.cpp (a Wine prefix's registry files) or
// Registry_win.cpp (Windows's own registry).
namespace Registry::Detail {

inline constexpr quint32 TypeString = 1;
inline constexpr quint32 TypeExpandString = 2;
inline constexpr quint32 TypeBinary = 3;
inline constexpr quint32 TypeDword = 4;
inline constexpr quint32 TypeMultiString = 7;

// The value is read into a buffer of this many bytes; longer data does not
// fit and reads as nothing.
inline constexpr qsizetype ReadBufferSize = 255;

bool isRootKey(qint32 rootKey);

// The text the program makes of a value's data, given as the ANSI-function
// query hands it over (text types already in the 8-bit code page, with
// their NUL). A value without data is nothing, whatever its type. A 32-bit
// number is read a second time into a number that starts at 0, so shorter
// data fills its low bytes and longer data fails.
QString textOfData(quint32 type, const QByteArray &data);

} // namespace Registry::Detail
