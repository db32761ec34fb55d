#include "ScanImageFixtures.h"
#include "scan/images/XYZim.h"
#include "scan/volumes/PointThinning.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// A one-row point grid holding the given points, every pixel kept.
void makeGrid(XYZim& grid, const std::vector<FloatVector>& points)
{
    ASSERT_TRUE(grid.allocateGrid(int(points.size()), 1, false, false, true));
    float* p = grid.getPointArray();
    for (size_t i = 0; i < points.size(); ++i) {
        p[3 * i] = points[i].x;
        p[3 * i + 1] = points[i].y;
        p[3 * i + 2] = points[i].z;
    }
}

std::string keptBits(XYZim& grid)
{
    ImageMask* mask = grid.getImageMask(ThinPointsMask);
    std::string bits;
    for (int c = 0; c < grid.getSizeX(); ++c)
        bits += mask->testPixel(0, c) ? '1' : '0';
    return bits;
}

struct ProgressLog {
    static inline std::vector<std::string> calls;
    static inline int beginAnswer = 0;
    static int begin(const char* title, int total, int cancel)
    {
        calls.push_back(std::string("begin ") + title + " " + std::to_string(total) + " " + std::to_string(cancel));
        return beginAnswer;
    }
    static void step(int s, int added, int absolute)
    {
        calls.push_back("step " + std::to_string(s) + " " + std::to_string(added) + " " + std::to_string(absolute));
    }
    static void text(const char*) {}
    static void end() { calls.push_back("end"); }
};

}  // namespace

TEST(ThinScans, FirstScanWinsSharedCells)
{
    XYZim a, b;
    makeGrid(a, {{1, 1, 1}, {5, 5, 5}});
    makeGrid(b, {{1.1f, 1.1f, 1.1f}, {9, 9, 9}, {5.2f, 5.3f, 5.1f}});
    ImageCore* scans[3] = {&a, nullptr, &b};
    thinScans(scans, nullptr, 3, 1.0f, 1);
    EXPECT_EQ(keptBits(a), "11");
    EXPECT_EQ(keptBits(b), "010");
    EXPECT_TRUE(a.getImageMask(ThinPointsMask)->isVisible());
    // The other order: the second scan's points now win.
    // Thinned-away points are gone from the combined mask, so thinning again
    // starts without them.
    EXPECT_EQ(b.isValid(0, 0), 0);
    // The other order: the other scan's points win.
    XYZim a2, b2;
    makeGrid(a2, {{1, 1, 1}, {5, 5, 5}});
    makeGrid(b2, {{1.1f, 1.1f, 1.1f}, {9, 9, 9}, {5.2f, 5.3f, 5.1f}});
    ImageCore* swapped[2] = {&b2, &a2};
    thinScans(swapped, nullptr, 2, 1.0f, 0);
    EXPECT_EQ(keptBits(b2), "111");
    EXPECT_EQ(keptBits(a2), "00");
    EXPECT_FALSE(a2.getImageMask(ThinPointsMask)->isVisible());
}

TEST(ThinScans, MatricesMoveScansIntoOneFrame)
{
    XYZim a, b;
    makeGrid(a, {{1, 1, 1}});
    makeGrid(b, {{-99, 1, 1}});
    // b's matrix moves its point by +100 in x onto a's point.
    double m[32] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1,
                    1, 0, 0, 100, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    ImageCore* scans[2] = {&a, &b};
    thinScans(scans, m, 2, 0.5f, 1);
    EXPECT_EQ(keptBits(a), "1");
    EXPECT_EQ(keptBits(b), "0");
}

TEST(ThinScans, OversizedCellAndFarPoints)
{
    XYZim a, b;
    makeGrid(a, {{1, 2, 3}, {2, 3, 1}, {3, 1, 2}});
    makeGrid(b, {{1.5f, 1.5f, 1.5f}});
    ImageCore* scans[2] = {&a, &b};
    thinScans(scans, nullptr, 2, 100.0f, 1);
    EXPECT_EQ(keptBits(a) + keptBits(b), "1000");
    // Far from the origin with a small cell: a grid of ~10^13 cells, only the
    // occupied ones stored, neighbouring cells kept apart.
    XYZim far;
    makeGrid(far, {{5000, 5000, 5000}, {5000.3f, 5000, 5000}, {5000.05f, 5000, 5000}, {-5000, -5000, -5000}});
    ImageCore* one[1] = {&far};
    thinScans(one, nullptr, 1, 0.2f, 1);
    EXPECT_EQ(keptBits(far), "1101");
}

TEST(ThinScans, OuterProgressStaysOpen)
{
    setThinningProgressBegin(ProgressLog::begin);
    setThinningProgressStep(ProgressLog::step);
    setThinningProgressText(ProgressLog::text);
    setThinningProgressEnd(ProgressLog::end);
    std::vector<FloatVector> points(700, FloatVector(1, 1, 1));
    XYZim a;
    makeGrid(a, points);
    ImageCore* scans[1] = {&a};
    for (int outer : {0, 1}) {
        ProgressLog::calls.clear();
        ProgressLog::beginAnswer = outer;
        thinScans(scans, nullptr, 1, 1.0f, 1);
        std::vector<std::string> expected = {"begin Thinning points 1400 0"};
        if (outer)
            expected.push_back("step 0 1400 1");
        expected.push_back("step 1000 0 0");
        if (!outer)
            expected.push_back("end");
        EXPECT_EQ(ProgressLog::calls, expected) << outer;
    }
    setThinningProgressBegin(nullptr);
    setThinningProgressStep(nullptr);
    setThinningProgressText(nullptr);
    setThinningProgressEnd(nullptr);
}

TEST(ThinWindowScans, OnlyScanImagesAndDroppedPixelsKeepTheirBits)
{
    WZCImage scan;
    makeScan(scan, 6, 4);
    scan.getImageMask(DeletionMask, false)->clearPixel(1, 2);
    scan.rebuildDrawMask();
    ImageMask* thin = scan.getImageMask(ThinPointsMask, false);
    thin->setAll(1);
    thin->clearPixel(2, 3);
    XYZim grid;
    makeGrid(grid, {{1, 1, 1}});
    grid.getImageMask(ThinPointsMask)->setAll(1);
    // Moved clear of the origin, whose corner bounds the grid: no point then
    // lies on a cell boundary.
    const double shift[16] = {1, 0, 0, 10, 0, 1, 0, 10, 0, 0, 1, 10, 0, 0, 0, 1};
    thinWindowScans({&grid, nullptr, &scan}, {nullptr, nullptr, shift}, 100.0f, 1);
    EXPECT_EQ(keptBits(grid), "1");  // a point grid takes no part
    int kept = 0;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 6; ++c)
            kept += thin->testPixel(r, c);
    // One point for the one cell, plus the dropped pixel's own bit.
    EXPECT_EQ(kept, 2);
    EXPECT_EQ(thin->testPixel(1, 2), 1);
    EXPECT_EQ(thin->testPixel(0, 0), 1);  // column 0, row 0 is visited first
}

TEST(ThinPointList, OneLinePerCellInAddressOrder)
{
    std::ostringstream empty;
    thinPointList({}, 0, 1.0f, empty);
    EXPECT_EQ(empty.str(), "");
    const std::vector<float> points = {3, 0, 0, 1, 0, 0, 1.2f, 0, 0, 9, 9, 9};
    std::ostringstream out;
    thinPointList(points, 3, 1.0f, out);
    EXPECT_EQ(out.str(), "1.0000 0.0000 0.0000\n3.0000 0.0000 0.0000\n");
}
