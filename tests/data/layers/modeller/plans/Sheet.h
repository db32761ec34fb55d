#pragma once
// A window's header that includes the document back.
#include "Part.h"
struct Sheet {};
