// The model tests reach the scan nodes' views as the program does: the nodes
// open and drive them through the hooks the program's start-up fills.
#include "modeller/bubble/ImageNodeViewers.h"

#include <gtest/gtest.h>

namespace {

struct ScanNodeViewHooksEnvironment : ::testing::Environment {
    void SetUp() override { installScanNodeViewHooks(); }
};

[[maybe_unused]] const ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new ScanNodeViewHooksEnvironment);

}  // namespace
