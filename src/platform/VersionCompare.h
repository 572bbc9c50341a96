#pragma once

#include "platform/Failure.h"

#include <QString>
#include <QStringView>
#include <QtGlobal>
#include <optional>

// Orders dotted version strings numerically, part by part.
namespace VersionCompare {

// 1 when `first` is the higher version, -1 when it is the lower, 0 when
// equal; the failure EOVERFLOW when a part or the number of parts
// overflows 16 bits.
Result<qint16> compareVersions(QString first, QString second);

qint16 maxInt(qint16 a, qint16 b);

// The value of one part (the text between two dots): the number it begins
// with, rounded half to even; no value when that lies outside 16 bits.
std::optional<qint16> partValue(QStringView part);

} // namespace VersionCompare
