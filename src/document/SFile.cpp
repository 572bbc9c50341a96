#include "document/SFile.h"
