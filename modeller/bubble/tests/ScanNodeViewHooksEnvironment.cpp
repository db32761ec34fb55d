// The model tests reach the scan nodes' views as the program does: the nodes
// open and drive them through the hooks the program's start-up fills, and a
// 2D window and a bubble viewer becoming active show each other inactive.
#include "modeller/bubble/BubbleViewer.h"
#include "modeller/bubble/ImageNodeViewers.h"
#include "modeller/view2d/TwoDrawClass.h"

#include <gtest/gtest.h>

namespace {

struct ScanNodeViewHooksEnvironment : ::testing::Environment {
    void SetUp() override
    {
        installScanNodeViewHooks();
        bubbleViewerHooks().deactivateTwoDrawWindow = deactivateActiveTwoDrawWindow;
        twoDrawWindowHooks().deactivateBubbleViewer = deactivateActiveBubbleViewer;
    }
};

[[maybe_unused]] const ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new ScanNodeViewHooksEnvironment);

}  // namespace
