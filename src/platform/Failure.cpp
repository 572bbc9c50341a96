#include "platform/Failure.h"

#include <system_error>

QString errorText(int error)
{
    return QString::fromLocal8Bit(std::generic_category().message(error));
}

Failure failureOf(int error)
{
    return {error, errorText(error)};
}
