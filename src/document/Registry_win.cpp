// getRegValue on Windows: the registry itself. Not compiled by the Linux
// builds, so nothing here has been built or run with them.

#include "document/Registry.h"

#include "document/RegistryData.h"

#include <cstring>

#define NOMINMAX
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace Registry {

using namespace Detail;

QString getRegValue(qint32 rootKey, const QString &subKey, const QString &valueName)
{
    if (!isRootKey(rootKey))
        return QString();
    // The predefined root handles are sign-extended 32-bit values.
    const HKEY root = reinterpret_cast<HKEY>(static_cast<LONG_PTR>(rootKey));
    const QByteArray keyPath = subKey.toLocal8Bit();
    const QByteArray name = valueName.toLocal8Bit();

    HKEY key = nullptr;
    if (RegOpenKeyExA(root, keyPath.constData(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return QString();

    QString result;
    char buffer[ReadBufferSize];
    std::memset(buffer, ' ', sizeof buffer);
    DWORD type = 0;
    DWORD size = DWORD(ReadBufferSize);
    if (RegQueryValueExA(key, name.constData(), nullptr, &type,
                         reinterpret_cast<BYTE *>(buffer), &size) == ERROR_SUCCESS) {
        if (type == REG_DWORD && size > 0) {
            qint32 number = 0;
            DWORD numberSize = sizeof number;
            if (RegQueryValueExA(key, name.constData(), nullptr, &type,
                                 reinterpret_cast<BYTE *>(&number), &numberSize) == ERROR_SUCCESS)
                result = QString::number(number);
        } else if (type != REG_DWORD) {
            result = textOfData(type, QByteArray(buffer, qsizetype(size)));
        }
    }
    RegCloseKey(key);
    return result;
}

} // namespace Registry
