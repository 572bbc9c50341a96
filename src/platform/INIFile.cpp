#include "platform/INIFile.h"
