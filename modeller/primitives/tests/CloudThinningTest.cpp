// Thinning a cloud: one point kept per occupied cube, in a copy made active
// instead of the cloud.

#include "CloudFixture.h"

#include <string>

namespace {

class CloudThinning : public CloudTest {
protected:
    // Thins the cloud and answers what it wrote to standard output.
    static std::string thin(Cloud* cloud, float spacing)
    {
        // Capturing must start before the call. Fetching the text ends the capture, which lets the
        // next call begin its own, since only one can run at a time.
        testing::internal::CaptureStdout();
        cloud->thin(spacing);
        return testing::internal::GetCapturedStdout();
    }
    // Relies on the copy being appended at the tail of the node's list; the result is null when
    // the last element is not a cloud.
    Cloud* thinnedCopyIn(RotVkNode* node) { return dynamic_cast<Cloud*>(node->getObjectList().tail->element); }
};

}  // namespace

TEST_F(CloudThinning, KeepsOnePointPerOccupiedCell)
{
    // Points are pairs of row and column, both in what is set and in what should remain.
    struct Case {
        const char* what;
        float step;  // the grid's point spacing
        std::vector<std::pair<int, int>> pixels;
        float spacing;
        std::vector<std::pair<int, int>> kept;
    };
    // The first point met goes by row and then column, not by the order listed: {1, 3} wins over
    // {2, 0}. In the last case the points span 4000 by 6000 units, which at a spacing of 0.000001
    // makes 4e9 by 6e9 cells, or 2.4e19, more than the 1.8e19 that 64 bits can number.
    const std::vector<Case> cases = {
        {"a single point", 1.0f, {{1, 2}}, 0.5f, {{1, 2}}},
        {"two points in one cell: the first met", 0.01f, {{0, 1}, {0, 0}}, 1.0f, {{0, 0}}},
        {"two points in one cell across rows", 0.01f, {{2, 0}, {1, 3}}, 1.0f, {{1, 3}}},
        {"two points three spacings apart", 1.0f, {{0, 0}, {0, 3}}, 1.0f, {{0, 0}, {0, 3}}},
        {"a fine grid over the whole cloud", 1.0f, {{0, 0}, {2, 3}, {1, 1}}, 0.0001f, {{0, 0}, {1, 1}, {2, 3}}},
        {"a grid of more cells than 64 bits number", 2000.0f, {{0, 0}, {2, 3}, {1, 1}}, 0.000001f, {{0, 0}, {1, 1}, {2, 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own node, so a count of 2 below means the cloud and its copy.
        auto* node = new RotVkNode(window, window->getRootNode(), c.what);
        XYZImage* grid = addGrid("g.XYZim", node, nullptr, 4, 3, c.step);
        // Sizes are given as columns and then rows (4 by 3), whereas setPixel and testPixel take
        // the row first.
        auto* m = new SubMask(0, 0, 4, 3, 4, 3);
        for (auto [r, col] : c.pixels)
            m->setPixel(r, col);
        m->attachToGrid(grid);
        Cloud* cloud = pick(node, {m});
        cloud->setSelected(true);
        const std::string out = thin(cloud, c.spacing);
        EXPECT_EQ(out, "Points in " + std::to_string(c.pixels.size()) + " Points out " + std::to_string(c.kept.size()) +
                           "\n");
        ASSERT_EQ(node->getObjectList().count, 2);
        Cloud* thinned = thinnedCopyIn(node);
        ASSERT_NE(thinned, cloud);
        const SubMask* kept = subCloud(*thinned, 0).getSubMask();
        ASSERT_NE(kept, nullptr);
        for (int r = 0; r < 3; ++r)
            for (int col = 0; col < 4; ++col) {
                // Every pixel of the mask is compared, so a surplus point fails as surely as a
                // missing one.
                const bool expected = std::find(c.kept.begin(), c.kept.end(), std::pair{r, col}) != c.kept.end();
                EXPECT_EQ(kept->testPixel(r, col), expected) << r << "," << col;
            }
        EXPECT_EQ(thinned->getPointCount(), int(c.kept.size()));
        EXPECT_STREQ(kept->getName(), "unsaved");
        // The source keeps its points and steps back for the copy.
        EXPECT_EQ(cloud->getPointCount(), int(c.pixels.size()));
        EXPECT_FALSE(cloud->isSelected());
        EXPECT_TRUE(thinned->isSelected());
        EXPECT_EQ(window->getActiveClouds(), std::vector<Cloud*>{thinned});
        // The window is shared by all cases. Deselecting the copy keeps it out of the next case's
        // list of active clouds.
        thinned->setSelected(false);
    }
}

TEST_F(CloudThinning, CopyIsNamedAfterTheCloudAndNotedInTheHistory)
{
    XYZImage* grid = addGrid("g.XYZim", view);
    Cloud* cloud = pick(view, {patch(grid, {{0, 0}, {2, 2}})}, "pipe run");
    // Remembered so that the history is checked by its growth, whatever it held before.
    const int states = window->getNamedStateCount();
    thin(cloud, 0.1f);
    Cloud* thinned = thinnedCopyIn(view);
    EXPECT_STREQ(thinned->getName(), "pipe run_thinned");
    EXPECT_EQ(thinned->getPositionInList(), cloud->getPositionInList());
    EXPECT_EQ(window->getNamedStateCount(), states + 1);
    // Thinning a thinned cloud adds the suffix once more, and the list then holds the cloud, its
    // copy and the copy's copy.
    thin(thinned, 0.1f);
    EXPECT_STREQ(thinnedCopyIn(view)->getName(), "pipe run_thinned_thinned");
    EXPECT_EQ(view->getObjectList().count, 3);

    // A cloud without points still gets its empty, active copy.
    Cloud* empty = pick(view, {}, "empty");
    EXPECT_EQ(thin(empty, 0.1f), "Points in 0 Points out 0\n");
    EXPECT_STREQ(thinnedCopyIn(view)->getName(), "empty_thinned");
    EXPECT_TRUE(thinnedCopyIn(view)->isSelected());
    // Other entities are not thinned.
    auto* object = new PlainObject(makeCube(), view);
    // Placed at the tail, so a copy added by mistake would displace it in the last check.
    view->getObjectList().addTail(object);
    testing::internal::CaptureStdout();
    thinCloud(object, 0.1f);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(view->getObjectList().tail->element, object);
}

TEST_F(CloudThinning, ScanImageAndPointGridPatchesAreWalkedAlike)
{
    WZCImage* scan = addScan("C:\\Scans\\s1.wzc", view);
    auto* onScan = new SubMask(0, 0, 16, 8, 16, 8);
    // Five scan pixels here and two grid points below make the 7 points going in.
    for (int c = 0; c < 5; ++c)
        onScan->setPixel(3, c);
    ASSERT_TRUE(onScan->attachToImage(scan));
    // The grid lies far from the scan's points: its two points are kept apart from them.
    XYZImage* grid = addGrid("g.XYZim", view, nullptr, 4, 3, 1000.0f);
    Cloud* cloud = pick(view, {onScan, patch(grid, {{0, 0}, {2, 3}})});
    ASSERT_EQ(cloud->getSubClouds().count, 2);
    // With cubes of 1000 the five scan points fall into one, while the grid points, 2000 and 3000
    // apart along the two axes, keep a cube each: 1 + 2 = 3 points out.
    const std::string out = thin(cloud, 1000.0f);
    // Only the start of the line is compared here; the points kept are counted per patch below.
    EXPECT_EQ(out.rfind("Points in 7 Points out ", 0), 0u) << out;
    Cloud* thinned = thinnedCopyIn(view);
    EXPECT_EQ(subCloud(*thinned, 0).getSubMask()->setCellCount, 1) << "the scan's points lie within a metre";
    EXPECT_EQ(subCloud(*thinned, 1).getSubMask()->setCellCount, 2);
    EXPECT_EQ(thinned->getPointCount(), 3);
}

TEST_F(CloudThinning, ScanThatWentAwayStopsTheThinningWithNothingLeftBehind)
{
    ImageNode* holder = nullptr;
    XYZImage* grid = addGrid("g.XYZim", view, &holder);
    Cloud* cloud = pick(view, {patch(grid, {{0, 0}, {1, 1}})});
    cloud->setSelected(true);
    // The image is taken away after the cloud was picked, so the cloud still has a patch whose
    // grid is gone.
    holder->adoptImage(nullptr);
    // Read after the image was dropped, so that a difference can only come from the thinning.
    const int states = window->getNamedStateCount();
    // Empty output shows that the thinning stopped before its line of counts.
    EXPECT_EQ(thin(cloud, 0.5f), "");
    EXPECT_EQ(view->getObjectList().count, 1);
    EXPECT_TRUE(cloud->isSelected());
    EXPECT_EQ(window->getActiveClouds(), std::vector<Cloud*>{cloud});
    EXPECT_EQ(window->getNamedStateCount(), states);
}
