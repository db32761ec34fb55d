#pragma once

// The string helpers shared by both programs: path text and general text.
#include "PathFunctions.h"
#include "TextFunctions.h"
