#include "document/Registry.h"
