#include "PrimitiveObjects.h"
