#include "ScanImageFixtures.h"

#include <gtest/gtest.h>

namespace {

// A 9 x 9 scan of even ranges and bright pixels, with angular steps.
void makeFlatScan(WZCImage& scan)
{
    makeScan(scan, 9, 9);
    for (int c = 0; c < 9; ++c)
        for (int r = 0; r < 9; ++r) {
            scan.intensityImageRef().setPixel(c, r, 1000);
            scan.rangeImageRef().setPixel(c, r, 3000);
        }
    scan.azimuthCountsPerLine = 10.0f;
    scan.azimuthCountsPerRevolution = 36000;
    scan.rowStepValue = 10;
    scan.elevationCountsPerRevolution = 36000;
}

int masked(WZCImage& scan, int c, int r)
{
    return scan.getImageMask(MixedPixelMask, false)->testPixel(r, c) ? 0 : 1;
}

}  // namespace

TEST(MixedPixelsByRange, NeighbourVotesAgainstThreshold)
{
    struct Case {
        bool diagonalsToo;
        int votes;
        int expected;
    } cases[] = {
        {false, 3, 1},  // four exceeding axis neighbours: masked at T = 3
        {false, 4, 0},  // kept at T = 4
        {true, 7, 1},
        {true, 8, 0},  // T = 8: no pixel can be masked by its neighbours
    };
    for (const Case& c : cases) {
        WZCImage scan;
        makeFlatScan(scan);
        for (auto [dc, dr] : {std::pair{-1, 0}, {1, 0}, {0, -1}, {0, 1}})
            scan.rangeImageRef().setPixel(4 + dc, 4 + dr, 9000);
        if (c.diagonalsToo)
            for (auto [dc, dr] : {std::pair{-1, -1}, {1, 1}, {1, -1}, {-1, 1}})
                scan.rangeImageRef().setPixel(4 + dc, 4 + dr, 9000);
        scan.maskMixedPixelsByRange(1, 1, 8, 8, 80.0f, c.votes, 1);
        EXPECT_EQ(masked(scan, 4, 4), c.expected) << c.votes << " diagonals " << c.diagonalsToo;
        EXPECT_TRUE(scan.getImageMask(MixedPixelMask, false)->isVisible());
        EXPECT_EQ(masked(scan, 2, 2), 0);
    }
}

TEST(MixedPixelsByRange, BorderRuleAndZeroAngleCounts)
{
    WZCImage scan;
    makeFlatScan(scan);
    scan.intensityImageRef().setPixel(4, 0, 200);
    scan.intensityImageRef().setPixel(5, 0, 199);
    scan.intensityImageRef().setPixel(8, 3, 199);
    scan.intensityImageRef().setPixel(4, 4, 10);  // inside: the border rule does not reach it
    for (auto [dc, dr] : {std::pair{-1, 0}, {1, 0}, {0, -1}, {0, 1}})
        scan.rangeImageRef().setPixel(4 + dc, 4 + dr, 9000);
    // No angular steps in the header: the neighbour tests are skipped.
    scan.azimuthCountsPerRevolution = 0;
    scan.WZCImageCore::maskMixedPixels(80.0f, 0, 0);  // the scan file object's own slot
    EXPECT_EQ(masked(scan, 4, 4), 0);
    EXPECT_EQ(masked(scan, 4, 0), 0);
    EXPECT_EQ(masked(scan, 5, 0), 1);
    EXPECT_EQ(masked(scan, 8, 3), 1);
    EXPECT_FALSE(scan.getImageMask(MixedPixelMask, false)->isVisible());
    // The mask is reset by every run.
    scan.intensityImageRef().setPixel(5, 0, 1000);
    scan.azimuthCountsPerRevolution = 36000;
    scan.maskMixedPixelsByRange(1, 1, 8, 8, 80.0f, 3, 1);
    EXPECT_EQ(masked(scan, 5, 0), 0);
    EXPECT_EQ(masked(scan, 4, 4), 1);
}
