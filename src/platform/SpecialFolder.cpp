#include "platform/SpecialFolder.h"
