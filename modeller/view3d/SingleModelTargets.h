#pragma once
// The one open model: the scan views predict and grade targets only when
// exactly one model window is open, and then against its targets.

#include "modeller/model/RotVkNode.h"

#include <string>

class threeDrawMulti_c;

// The model window when exactly one is open, else null.
threeDrawMulti_c* singleModelWindow();
// The targets of the one open model's tree (name -> target) into out, which
// is emptied first; false (out left empty) without exactly one model window.
bool collectSingleModelTargets(TargetMap& out);
// The holder name of the one open model; false (name unchanged) without
// exactly one model window.
bool getSingleModelName(std::string& name);
