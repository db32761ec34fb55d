/*
 * Checks what running a browser entry does, and how the scans of two viewpoints are compared by
 * distance. Running a target marks it, clears the marks of the others in its node's target map and
 * moves the node's 2D window to the target's image position; other entries go through their row in
 * a list view, or answer their run mode. The distance tests put small synthetic grids under two
 * viewpoints and read the counts, statistics and bins, either from the returned result or from the
 * last one kept by the model. Scans get their image through adoptImage, so no scan file is read.
 */
#include "ModelTreeFixture.h"
#include "modeller/model/DistanceDistribution.h"
#include "modeller/model/ImageNode.h"
#include "modeller/model/ModelItems.h"
#include "modeller/shell/EntityListViewItem.h"
#include "modeller/shell/GenericListView.h"
#include "modeller/shell/ProcessFlags.h"
#include "modeller/view2d/TwoDrawClass.h"
#include "modeller/view3d/ActiveThreeDrawWindow.h"
#include "scan/images/XYZImage.h"
#include "scan/targets/TargetPos.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

class BrowserNodeEntriesTest : public ModelTreeTest {
protected:
    void SetUp() override
    {
        ModelTreeTest::SetUp();
        testApplication();
    }
    // The new node has no image yet; a test that needs points calls adoptImage on it, and one that
    // leaves this out has an unloaded scan.
    ImageNode* addScan(threeDrawClass_c& window, RotVkNode* viewpoint, const char* reference)
    {
        auto* scan = new ImageNode(&window, viewpoint, "ImageNode");
        scan->setName(reference);
        return scan;
    }
    // A point grid of width x height whose points come from f (column, row).
    static XYZImage* gridOf(int width, int height, const std::function<Vector(int, int)>& f)
    {
        auto* image = new XYZImage;
        EXPECT_TRUE(image->allocateGrid(width, height, true, true, true));
        float* points = image->getPointArray();
        for (int row = 0; row < height; ++row)
            for (int column = 0; column < width; ++column) {
                const Vector p = f(column, row);
                // Cells are stored row by row, three floats each: in an 8 wide grid, column 5 of
                // row 4 starts at float 3 * (5 + 4 * 8) = 111.
                float* q = points + 3 * (column + row * width);
                q[0] = float(p.x);
                q[1] = float(p.y);
                q[2] = float(p.z);
            }
        return image;
    }
};

// An entry that its list view runs.
class ListRunEntry : public CompBrowserEntry {
public:
    // The 0 here is the answer expected below whenever the entry has no list view or no row to run
    // through.
    int getEntryType() const override { return 0; }
};

TEST_F(BrowserNodeEntriesTest, ATargetEntryTurnsItsScansTwoDWindowAndIsTheOnlyMarkedOne)
{
    threeDrawMulti_c window;
    ImageNode* scan = addScan(window, addViewpoint(window, "V"), "Scans\\g.XYZim");
    scan->adoptImage(gridOf(8, 6, [](int c, int r) { return Vector(c, r, 1.0); }));
    // Must come before displayImage, since the checks below read the 2D window that it opens.
    useBubbleViewForScans = 0;
    scan->displayImage();
    ASSERT_NE(scan->getTwoDWindow(), nullptr);

    auto& targets = scan->getTargets();
    TargetPos& first = targets.emplace("T1", TargetPos("T1", FloatVector(1, 2, 3), FloatVector(0, 0, 0), 0))
                           .first->second;
    TargetPos& second = targets.emplace("T2", TargetPos("T2", FloatVector(4, 5, 6), FloatVector(0, 0, 0), 0))
                            .first->second;
    // Ties each entry to both the map and the node: the run has to get from a bare target to its
    // scan's window and to the other marks.
    for (auto& [name, target] : targets) {
        target.ownerList = &targets;
        target.setParentNode(scan);
    }
    // x and y are the position in the image (column and row), separate from the 3D position given
    // to the constructor. The fractions tell truncation from rounding: 3.7 must show column 3, not
    // 4.
    first.x = 3.7f;
    first.y = 2.2f;
    second.x = 5.0f;
    second.y = 4.0f;
    // Marked beforehand, so that running the second target has a mark to clear.
    first.activeMark = 1;

    EXPECT_EQ(rvkRunBrowserEntry(nullptr, &second), 1);
    EXPECT_EQ(second.activeMark, 1);
    EXPECT_EQ(first.activeMark, 0) << "the other entries' marks are cleared";
    EXPECT_EQ(scan->getTwoDWindow()->getShownColumn(), 5);
    EXPECT_EQ(scan->getTwoDWindow()->getShownRow(), 4);

    EXPECT_EQ(rvkRunBrowserEntry(nullptr, &first), 1);
    EXPECT_EQ(first.activeMark, 1);
    EXPECT_EQ(second.activeMark, 0);
    EXPECT_EQ(scan->getTwoDWindow()->getShownColumn(), 3) << "the image position is truncated";
    EXPECT_EQ(scan->getTwoDWindow()->getShownRow(), 2);

    // A target that its node's map no longer holds leaves the window alone.
    TargetPos stray("T9", FloatVector(0, 0, 0), FloatVector(0, 0, 0), 0);
    // The stray knows its node but was never put in the map. Its x would show column 1, so a
    // window still at column 3 proves that it was not used.
    stray.setParentNode(scan);
    stray.x = 1.0f;
    EXPECT_EQ(rvkRunBrowserEntry(nullptr, &stray), 1);
    EXPECT_EQ(scan->getTwoDWindow()->getShownColumn(), 3);
}

TEST_F(BrowserNodeEntriesTest, ATargetOfANodeWithoutTwoDWindowOnlyGetsItsMark)
{
    threeDrawMulti_c window;
    ImageNode* scan = addScan(window, addViewpoint(window, "V"), "Scans\\g.XYZim");
    TargetPos& target =
        scan->getTargets().emplace("T1", TargetPos("T1", FloatVector(1, 2, 3), FloatVector(0, 0, 0), 0)).first->second;
    target.setParentNode(scan);
    EXPECT_EQ(rvkRunBrowserEntry(nullptr, &target), 1);
    EXPECT_EQ(target.activeMark, 1);
    EXPECT_EQ(scan->getTwoDWindow(), nullptr);

    TargetPos orphan;  // no node at all
    EXPECT_EQ(rvkRunBrowserEntry(nullptr, &orphan), 1);
    EXPECT_EQ(orphan.activeMark, 1);
}

TEST_F(BrowserNodeEntriesTest, OtherEntriesRunThroughTheirListViewOrAnswerTheirRunMode)
{
    EXPECT_EQ(rvkRunBrowserEntry(nullptr, nullptr), 0);

    ListRunEntry plain;
    EXPECT_EQ(rvkRunBrowserEntry(nullptr, &plain), 0) << "no list view: the run mode";

    CompBrowserEntry other;  // neither a target nor an entry its list view runs
    EXPECT_EQ(rvkRunBrowserEntry(nullptr, &other), other.getEntryType());

    if (testApplication() == nullptr) GTEST_SKIP() << "no widget application in this process";
    GenericListView list(nullptr, nullptr, browserPageRole, nullptr, "model page");
    EXPECT_EQ(rvkRunBrowserEntry(&list, &plain), 0) << "an entry without a row";
    // The row alone does not link the entry to the list; setTreeItem below does, and after it the
    // same call answers 1 instead of 0.
    auto* item = new EntityListViewItem(&list, &plain, false, "entry", 104, 0, true, true, false, false, false, 0);
    plain.setTreeItem(item);
    EXPECT_EQ(rvkRunBrowserEntry(&list, &plain), 1);
    EXPECT_EQ(list.getCurrentItem(), item);
    // The list is declared after the entry and so is destroyed first; clearing the pointer keeps
    // the entry from holding a row that is gone.
    plain.setTreeItem(nullptr);
}

TEST_F(BrowserNodeEntriesTest, DistanceDistributionOfTwoShiftedGrids)
{
    threeDrawMulti_c scene, reference;
    // The first viewpoint of each world view (a new model's first child).
    RotVkNode* a = scene.getRootNode()->getChildNode(0);
    RotVkNode* b = reference.getRootNode()->getChildNode(0);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // A second viewpoint without scans: if the comparison took this one instead of the first
    // child, nothing would be compared.
    addViewpoint(scene, "Later");
    ImageNode* sa = addScan(scene, a, "Scans\\a.XYZim");
    ImageNode* sb = addScan(reference, b, "Scans\\b.XYZim");
    // A 10 x 10 grid at 1 m spacing, and the same grid lifted by 0.25 m
    // except its last column, lifted by 3 m (beyond the threshold).
    sb->adoptImage(gridOf(10, 10, [](int c, int r) { return Vector(c + 1, r + 1, 0.0); }));
    // The + 1 keeps every point off the origin, where a grid cell counts as empty; without it the
    // flat grid would lose its first cell.
    sa->adoptImage(gridOf(10, 10, [](int c, int r) { return Vector(c + 1, r + 1, c == 9 ? 3.0 : 0.25); }));

    ASSERT_EQ(rvkCompareFirstViewpoints(scene.getRootNode(), reference.getRootNode(), 1.0), 1);
    const DistanceDistribution& d = lastDistanceDistribution();
    EXPECT_EQ(d.compared, 100);
    EXPECT_EQ(d.matched, 90);
    // Mean and rms cover the matched points alone. With the ten points at 3 m included, the mean
    // would be (90 * 0.25 + 10 * 3) / 100 = 0.525.
    EXPECT_NEAR(d.mean, 0.25, 1e-6);
    EXPECT_NEAR(d.rms, 0.25, 1e-6);
    EXPECT_NEAR(d.maximum, 0.25, 1e-6);
    ASSERT_EQ(d.bins.size(), 20u);
    EXPECT_EQ(d.bins[5], 90) << "0.25 of a 1.0 threshold falls in the sixth of twenty bins";

    // The viewpoint's transform moves its scans in the world.
    a->setFullTransform(Vector(0, 0, 0), Vector(0, 0, -0.25));
    // The shift brings 90 points to distance 0, hence the first bin; the last column drops from 3
    // to 2.75 m, still beyond the threshold, so the matched count stays.
    computeDistanceDistribution(a, b, 1.0);
    EXPECT_EQ(lastDistanceDistribution().matched, 90);
    EXPECT_NEAR(lastDistanceDistribution().maximum, 0.0, 1e-6);
    EXPECT_EQ(lastDistanceDistribution().bins[0], 90);
}

TEST_F(BrowserNodeEntriesTest, DistanceDistributionWithNothingToCompare)
{
    threeDrawMulti_c scene, reference;
    RotVkNode* a = addViewpoint(scene, "A");
    RotVkNode* b = addViewpoint(reference, "B");
    addScan(scene, a, "Scans\\unloaded.XYZim");
    addScan(reference, b, "Scans\\b.XYZim")
        ->adoptImage(gridOf(3, 3, [](int c, int r) { return Vector(c + 1, r + 1, 0.0); }));

    struct Case {
        RotVkNode* a;
        RotVkNode* b;
        double threshold;
    };
    // An unloaded scan on either side, a missing viewpoint, and thresholds that are zero, negative
    // or NaN. NaN needs its own case because every ordered comparison with it is false, so a plain
    // "threshold <= 0" test would let it pass.
    for (const Case& c : {Case{a, b, 1.0}, Case{b, a, 1.0}, Case{nullptr, b, 1.0}, Case{b, b, 0.0},
                          Case{b, b, -1.0}, Case{b, b, std::nan("")}}) {
        const DistanceDistribution d = computeDistanceDistribution(c.a, c.b, c.threshold);
        EXPECT_EQ(d.compared, 0);
        EXPECT_EQ(d.matched, 0);
    }
    // The same pair with a usable threshold matches all 3 x 3 points, so the zeros above came from
    // the threshold and not from the scan.
    EXPECT_EQ(computeDistanceDistribution(b, b, 1.0).matched, 9) << "a scan against itself";
    // Missing roots still answer 1, and the kept result is replaced by an empty one, so figures of
    // an earlier comparison do not linger.
    EXPECT_EQ(rvkCompareFirstViewpoints(nullptr, nullptr, 1.0), 1);
    EXPECT_EQ(lastDistanceDistribution().compared, 0);
}

}  // namespace
