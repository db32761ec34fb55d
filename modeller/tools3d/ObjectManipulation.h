#pragma once
// The object and group manipulation tool (threeDrawClass_c::manipulateObjects)
// and what it shares with its end of the manipulation.

#include "modeller/view3d/ThreeDrawClass.h"

namespace manipulation {
// Adds one step of a drag to the amounts: the chain sends the amount since
// the drag began (restart at a new drag), kind 1 a rotation. A translation
// of objects that slide along their run adds to the slide distance too.
void accumulate(threeDrawClass_c::ManipulationAmounts& amounts, double& lastAmount, double amount, int kind,
                bool restart, bool slidesAlongRun);
}  // namespace manipulation
