// The model tests draw objects as the program does: its views' drawers are
// installed once for the whole test program, as the program's start-up does.
#include "modeller/view3d/drawing/ObjectDrawersInstall.h"

#include <gtest/gtest.h>

namespace {

struct ObjectDrawersEnvironment : ::testing::Environment {
    void SetUp() override { installObjectDrawers(); }
};

[[maybe_unused]] const ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new ObjectDrawersEnvironment);

}  // namespace
