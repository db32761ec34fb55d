// The model tests make, load and edit objects as the program does: the
// entities' code and the tree reach the object classes through the slots
// the program's start-up fills.
#include "modeller/pipework/ObjectClassSlotsInstall.h"

#include <gtest/gtest.h>

namespace {

struct ObjectClassSlotsEnvironment : ::testing::Environment {
    void SetUp() override { installObjectClassSlots(); }
};

[[maybe_unused]] const ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new ObjectClassSlotsEnvironment);

}  // namespace
