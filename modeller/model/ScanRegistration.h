#pragma once
// Scan registration helpers of the model tree that need no scan node.

#include "RotVkNode.h"

#include <string>

// Names the scan's targets after the survey targets whose distance pattern
// they match (the survey-side data built once per survey and kept in memory
// and in the model's two cache files); true when a target was renamed.
bool matchWithRegistrationData(const std::string& modelName, TargetMap& scanTargets, const TargetMap& survey,
                               double tolerance);
// Drops the in-memory survey-side data (tests; a closed model).
void forgetRegistrationData();
