#pragma once
// The active 3D window's bookkeeping sits beside the documents it reaches.
#include "modeller/model/ActiveThreeDrawWindow.h"
