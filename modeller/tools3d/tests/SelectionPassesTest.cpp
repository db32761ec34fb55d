// The scan-point selection passes over display grids: the nearest point
// within 100 pixels, marking inside an outline, and the selection buffer.
#include "modeller/entities/tests/window/CloudFixture.h"

#include "modeller/tools3d/SelectionPasses.h"
#include "modeller/view3d/OglClass.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <utility>
#include <memory>
#include <vector>

namespace {

// Sets up one scan seen from straight above one of its valid cells, so that the cell's window
// position is known before any pass runs. SetUp finds the cell, places the eye over it and hands
// the resulting matrix to the grid; the tests then pick around the middle of the window and
// compare with nearestDistance, which measures all valid cells by projection.
class SelectionPassesTest : public CloudTest {
protected:
    void SetUp() override
    {
        CloudTest::SetUp();
        gl = std::make_unique<OglClass>(window);
        // A window of 200 by 200 pixels puts the middle at (100, 100), the position the tests pick
        // at, and the corners at 0 and 199.
        gl->resize(200, 200);
        window->setOglClass(gl.get());
        window->setPerspective(true);
        scan = addScan("C:/scans/s1.wzc", view);
        // The grid is a member of the scan, so this pointer is good only as long as the scan is.
        grid = &scan->overviewGrid;
        // Looking down onto the first valid cell from 10 units above it.
        for (std::int64_t cell = 0; cell < grid->cellCount() && !found; ++cell) {
            // Cells are numbered row by row. In a grid 10 cells across, cell 23 is column 23 % 10
            // = 3 and row 23 / 10 = 2. Note that isValid takes the row first.
            const int column = static_cast<int>(cell % grid->cellsAcross()), row = static_cast<int>(cell / grid->cellsAcross());
            if (!scan->isValid(row, column)) continue;
            const float* p = grid->cellPoint(cell);
            target = Vector(p[0], p[1], p[2]);
            found = true;
        }
        // The eye position is built from target, so a scan without a valid cell has to stop the
        // set-up here.
        ASSERT_TRUE(found);
        window->setEyePosition(target.x, target.y, target.z + 10);
        window->setViewpoint(Vector(0, 0, -1), Vector(0, 1, 0));
        // Done last, because the matrices follow from the eye and the viewpoint set just above;
        // taken earlier, they would describe another view than the one projectToScreen uses.
        grid->setMatrix(window->collectNodeViewMatrices()[2].data());
    }
    void TearDown() override
    {
        // The window holds a plain pointer to gl, so it is told to forget it before gl is
        // destroyed. Both happen before the base tear-down, as gl was made for the fixture's
        // window.
        window->setOglClass(nullptr);
        gl.reset();
        CloudTest::TearDown();
    }
    // The smallest distance (pixels) from (x, y) to a valid cell's window position.
    double nearestDistance(double x, double y) const
    {
        // Larger than any pixel distance, so the first valid cell replaces it; without a valid
        // cell it is returned as it is.
        double best = 1e300;
        for (std::int64_t cell = 0; cell < grid->cellCount(); ++cell) {
            const int column = static_cast<int>(cell % grid->cellsAcross()), row = static_cast<int>(cell / grid->cellsAcross());
            if (!scan->isValid(row, column)) continue;
            const float* p = grid->cellPoint(cell);
            const Vector at = window->projectToScreen(Vector(p[0], p[1], p[2]));
            best = std::min(best, std::hypot(at.x - x, at.y - y));
        }
        return best;
    }

    std::unique_ptr<OglClass> gl;
    WZCImage* scan = nullptr;
    CartImage* grid = nullptr;
    Vector target;
    bool found = false;
};

}  // namespace

TEST_F(SelectionPassesTest, TheNearestPointLiesWithinAHundredPixels)
{
    const Vector centre = window->projectToScreen(target);
    EXPECT_NEAR(centre.x, 100, 1);
    EXPECT_NEAR(centre.y, 100, 1);
    Vector point;
    ImageCore* owner = nullptr;
    ASSERT_EQ(window->selectGridPoints({grid}, 100, 100, 9, 9, &point, &owner, 0), 1);
    EXPECT_EQ(owner, static_cast<ImageCore*>(scan));
    EXPECT_EQ(window->getSelectedGrid(), grid);
    // The point found is projected back to the window. It must lie within one pixel of the pick,
    // which is much stricter than the 100 pixel limit, because the target cell sits in the middle.
    EXPECT_LT(std::hypot(window->projectToScreen(point).x - 100, window->projectToScreen(point).y - 100), 1.0);

    // A corner of the window whose every point is farther than 100 pixels
    // (the pick rectangle covering the whole window): nothing, a repaint.
    bool farCorner = false;
    for (const auto& [x, y] : std::initializer_list<std::pair<int, int>>{{0, 0}, {199, 0}, {0, 199}, {199, 199}}) {
        // The limit is 100 pixels; a corner counts as far only above 101, so that rounding at the
        // edge cannot decide the result.
        if (nearestDistance(x, y) <= 101) continue;
        farCorner = true;
        const int repaints = window->getRepaintCount();
        EXPECT_EQ(window->selectGridPoints({grid}, x, y, 400, 400, &point, &owner, 0), 0);
        // Exactly one repaint for the pass that finds nothing, counted from the value read just
        // before the call.
        EXPECT_EQ(window->getRepaintCount(), repaints + 1);
    }
    // Without this the test would pass unnoticed if all four corners had a point nearby and the
    // loop skipped each of them.
    EXPECT_TRUE(farCorner);
}

TEST_F(SelectionPassesTest, AnOutlineOfTwoPointsSearchesAndOfThreeMarks)
{
    Vector point;
    // Two points enclose no area, so the pass still looks for the nearest point: it answers 1 and
    // marks nothing.
    gl->getLassoPoints() = {Vector(90, 90, 0), Vector(110, 110, 0)};
    EXPECT_EQ(window->selectGridPoints({grid}, 100, 100, 9, 9, &point, nullptr, 0), 1);
    EXPECT_EQ(grid->pickedCount(), 0);

    // A square from 95 to 105 pixels in both directions, with the target cell at about (100, 100)
    // inside it. The pass marks points in the grid and answers 0, as no single point is picked.
    gl->getLassoPoints() = {Vector(95, 95, 0), Vector(105, 95, 0), Vector(105, 105, 0), Vector(95, 105, 0)};
    EXPECT_EQ(window->selectGridPoints({grid}, 100, 100, 10, 10, &point, nullptr, 0), 0);
    EXPECT_GE(grid->pickedCount(), 1);
}

TEST_F(SelectionPassesTest, AnOverflowMakesTheNextPassUseTheEnlargedBuffer)
{
    setDefaultSelectionBufferSize(4);  // one hit record of one name
    Vector point;
    window->selectGridPoints({grid}, 100, 100, 400, 400, &point, nullptr, 0);
    EXPECT_EQ(window->getSelectionHitCount(), -1);
    // One record with one name takes four entries, so four times the cell count leaves room for a
    // hit on every cell: 100 cells need 400 entries.
    ASSERT_TRUE(allocateEnlargedSelectionBuffer(4 * grid->cellCount()));
    // The hit count of the last pass decides: after -1 the enlarged buffer is chosen, while 0 in
    // the next check gives the default one of 4 entries.
    EXPECT_EQ(chooseSelectionBuffer(window->getSelectionHitCount()).size, std::size_t(4 * grid->cellCount()));
    EXPECT_EQ(chooseSelectionBuffer(0).size, 4u);
    EXPECT_EQ(window->selectGridPoints({grid}, 100, 100, 400, 400, &point, nullptr, 0), 1);
    EXPECT_GT(window->getSelectionHitCount(), 1);
    // Both buffer settings live outside the fixture, so they are put back for the tests that run
    // later.
    freeEnlargedSelectionBuffer();
    setDefaultSelectionBufferSize(defaultSelectionEntries);
}

TEST(SelectionBufferRecords, HitsPastTheBufferAreAnOverflow)
{
    std::uint32_t words[8] = {};
    SelectionHits hits(SelectionBuffer{words, 8});
    const std::uint32_t names[3] = {2, 8, 17};
    // A record is three words followed by its names, here 3 + 3 = 6 of the 8 words. Word 0 holds
    // the number of names and word 5 the last name. The second record would need 12 words, so the
    // result turns to -1.
    hits.add(names, 3, 0.5);
    EXPECT_EQ(hits.result(), 1);
    EXPECT_EQ(words[0], 3u);
    EXPECT_EQ(words[5], 17u);
    hits.add(names, 3, 0.5);
    EXPECT_EQ(hits.result(), -1);
}
