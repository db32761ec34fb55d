#pragma once
// The dialog that edits the values.
#include "modeller/dialogs/core/Values.h"
