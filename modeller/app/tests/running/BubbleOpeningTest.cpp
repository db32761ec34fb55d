// A scan opened on the command line whose bubble picture cannot be had: the
// user is told once, as an error, and no view or scan item is left behind.

#include "RunningProgram.h"

#include "Containers.h"
#include "PyxCommandObject.h"

#include <modeller/bubble/BubbleViewer.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace running;

// A converted scan one column wide: there is no turn to lay a bubble
// picture out on.
bool writeOneColumnScan(const std::string& path)
{
    PointGrid grid;
    grid.imageWidth = 1;
    grid.imageHeight = sphereScanHeight;
    for (int b = 45; b < 135; ++b) {
        const Vector p = sphereScanPoint(180.5, b + 0.5);
        grid.points.insert(grid.points.end(), {float(p.x), float(p.y), float(p.z)});
        grid.intensities.push_back(int16_t(100 + b % 50));
    }
    grid.columns = int32_t(grid.intensities.size());
    grid.rows = 1;
    ScannerAlder scan;
    if (!scan.buildFromPointGrid(grid))
        return false;
    return scan.saveWzcFile(path, false, false) == ScanWritten;
}

using BubbleOpening = RunningProgram;

TEST_F(BubbleOpening, AScanWithoutABubblePictureIsCancelledAndShowsNoView)
{
    const std::string path = file("narrow.wzc");
    ASSERT_TRUE(writeOneColumnScan(path));
    std::vector<int> cancelKinds;
    messageAnswerer = [&](const std::string& text, int kind) {
        if (text == "Operation cancelled: Unable to allocate enough memory")
            cancelKinds.push_back(kind);
        return 1;
    };
    int opened = -1;
    bool viewShown = true;
    run(
        [&](PyxInterface* window) {
            auto* commands = dynamic_cast<PyxCommandObject*>(pyxFnc);
            ASSERT_NE(commands, nullptr);
            opened = commands->standalone.count;
            const auto views = window->findChildren<TvBubbleView*>();
            viewShown = std::any_of(views.begin(), views.end(), [](TvBubbleView* v) { return v->isVisible(); });
        },
        path);
    EXPECT_EQ(cancelKinds, std::vector<int>{0}) << "the error once, for the one scan";
    EXPECT_EQ(opened, 0);
    EXPECT_FALSE(viewShown);
}

}  // namespace
