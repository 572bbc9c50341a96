#include "platform/VersionCompare.h"
