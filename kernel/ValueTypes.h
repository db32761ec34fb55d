#pragma once
// Every kernel value type in one include.
#include "Logical.h"
#include "SPAbox.h"
#include "SPAmatrix.h"
#include "SPAtransf.h"
#include "SPAvector.h"
