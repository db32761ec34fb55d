// Thinning a cloud: one point kept per occupied cube, in a copy made active
// instead of the cloud.

#include "CloudFixture.h"

#include <map>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace {

class CloudThinning : public CloudTest {
protected:
    // Thins the cloud and answers what it wrote to standard output.
    static std::string thin(Cloud* cloud, float spacing)
    {
        testing::internal::CaptureStdout();
        cloud->thin(spacing);
        return testing::internal::GetCapturedStdout();
    }
    Cloud* thinnedCopyIn(RotVkNode* node) { return dynamic_cast<Cloud*>(node->getObjectList().tail->element); }
};

}  // namespace

TEST_F(CloudThinning, KeepsOnePointPerOccupiedCell)
{
    struct Case {
        const char* what;
        float step;  // the grid's point spacing
        std::vector<std::pair<int, int>> pixels;
        float spacing;
        std::vector<std::pair<int, int>> kept;
    };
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
        auto* node = new RotVkNode(window, window->getRootNode(), c.what);
        XYZImage* grid = addGrid("g.XYZim", node, nullptr, 4, 3, c.step);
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
        thinned->setSelected(false);
    }
}

TEST_F(CloudThinning, CopyIsNamedAfterTheCloudAndNotedInTheHistory)
{
    XYZImage* grid = addGrid("g.XYZim", view);
    Cloud* cloud = pick(view, {patch(grid, {{0, 0}, {2, 2}})}, "pipe run");
    const int states = window->getNamedStateCount();
    thin(cloud, 0.1f);
    Cloud* thinned = thinnedCopyIn(view);
    EXPECT_STREQ(thinned->getName(), "pipe run_thinned");
    EXPECT_EQ(thinned->getPositionInList(), cloud->getPositionInList());
    EXPECT_EQ(window->getNamedStateCount(), states + 1);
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
    for (int c = 0; c < 5; ++c)
        onScan->setPixel(3, c);
    ASSERT_TRUE(onScan->attachToImage(scan));
    // The grid lies far from the scan's points: its two points are kept apart from them.
    XYZImage* grid = addGrid("g.XYZim", view, nullptr, 4, 3, 1000.0f);
    Cloud* cloud = pick(view, {onScan, patch(grid, {{0, 0}, {2, 3}})});
    ASSERT_EQ(cloud->getSubClouds().count, 2);
    const std::string out = thin(cloud, 1000.0f);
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
    holder->adoptImage(nullptr);
    const int states = window->getNamedStateCount();
    EXPECT_EQ(thin(cloud, 0.5f), "");
    EXPECT_EQ(view->getObjectList().count, 1);
    EXPECT_TRUE(cloud->isSelected());
    EXPECT_EQ(window->getActiveClouds(), std::vector<Cloud*>{cloud});
    EXPECT_EQ(window->getNamedStateCount(), states);
}

TEST_F(CloudThinning, AWalkSharedOutBetweenThreadsKeepsTheFirstPixelOfEachCell)
{
    // Two grids over the same places, each of more pixels than are walked on
    // one thread, with scattered masks: neighbouring rows share cells, and
    // every cell of the second grid is one of the first's, so a cell met in
    // two stretches of the walk must keep the pixel of the earlier one. A
    // grid of few cells for its points marks them in bits; one far point
    // makes the grid too large for that, and the cells go to tables.
    for (const bool farPoint : {false, true}) {
        SCOPED_TRACE(farPoint ? "cells in tables" : "cells in bits");
        auto* node = new RotVkNode(window, window->getRootNode(), farPoint ? "far" : "near");
        constexpr int width = 1100, height = 1000;
        constexpr float step = 0.01f, spacing = 0.0317f;
        std::vector<SubMask*> masks;
        std::mt19937 random(7);
        for (const char* name : {"a.XYZim", "b.XYZim"}) {
            XYZImage* grid = addGrid(name, node, nullptr, width, height, step);
            auto* m = new SubMask(0, 0, width, height, width, height);
            std::bernoulli_distribution pick(masks.empty() ? 0.3 : 0.6);
            for (int r = 0; r < height; ++r)
                for (int c = 0; c < width; ++c)
                    if (pick(random))
                        m->setPixel(r, c);
            m->attachToGrid(grid);
            masks.push_back(m);
        }
        // The first pixel of each cell in the walk's order: patches, then rows,
        // then columns; the cells as the thinning numbers them.
        const float inverse = 1.0f / spacing, origin = 0.0f - spacing;
        std::map<std::tuple<int64_t, int64_t, bool>, std::tuple<int, int, int>> first;
        int64_t pointsIn = 0;
        for (int k = 0; k < 2; ++k)
            for (int r = 0; r < height; ++r)
                for (int c = 0; c < width; ++c)
                    if (masks[std::size_t(k)]->testPixel(r, c)) {
                        ++pointsIn;
                        first.try_emplace({int64_t((float(c) * step - origin) * inverse),
                                           int64_t((float(r) * step - origin) * inverse), false},
                                          k, r, c);
                    }
        if (farPoint) {
            // (0, 0, 10 km): alone in its cell.
            XYZImage* grid = addGrid("c.XYZim", node, nullptr, 4, 3, 1000.0f);
            auto* m = new SubMask(0, 0, 4, 3, 4, 3);
            m->setPixel(0, 0);
            m->attachToGrid(grid);
            masks.push_back(m);
            ++pointsIn;
            first.try_emplace({0, 0, true}, 2, 0, 0);
        }
        Cloud* cloud = farPoint ? pick(node, {masks[0], masks[1], masks[2]}) : pick(node, {masks[0], masks[1]});
        EXPECT_EQ(thin(cloud, spacing), "Points in " + std::to_string(pointsIn) + " Points out " +
                                            std::to_string(first.size()) + "\n");
        Cloud* thinned = thinnedCopyIn(node);
        std::vector<std::vector<char>> expected(masks.size(), std::vector<char>(std::size_t(width) * height, 0));
        for (const auto& [cell, pixel] : first)
            expected[std::size_t(std::get<0>(pixel))][std::size_t(std::get<1>(pixel)) * width + std::get<2>(pixel)] = 1;
        for (std::size_t k = 0; k < masks.size(); ++k) {
            const SubMask* kept = subCloud(*thinned, int(k)).getSubMask();
            ASSERT_NE(kept, nullptr);
            const int rows = k < 2 ? height : 3, columns = k < 2 ? width : 4;
            int wrong = 0;
            for (int r = 0; r < rows; ++r)
                for (int c = 0; c < columns; ++c)
                    if (kept->testPixel(r, c) != (expected[k][std::size_t(r) * width + c] != 0) && ++wrong <= 5)
                        ADD_FAILURE() << "patch " << k << " pixel " << r << "," << c;
            EXPECT_EQ(wrong, 0) << "patch " << k;
        }
        thinned->setSelected(false);
    }
}
