// The model tests reach the plan windows as the program does: the planes and
// the model report find them through the hooks the program's start-up fills.
#include "modeller/plans/DXFHooked.h"

#include <gtest/gtest.h>

namespace {

struct PlanWindowHooksEnvironment : ::testing::Environment {
    void SetUp() override { installPlanWindowHooks(); }
};

[[maybe_unused]] const ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new PlanWindowHooksEnvironment);

}  // namespace
