#include "app/VHoltMod.h"
