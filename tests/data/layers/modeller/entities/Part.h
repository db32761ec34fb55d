#pragma once
// A document header that reaches up into a window's header.
#include "modeller/plans/Sheet.h"
struct Part {};
