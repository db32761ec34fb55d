/*
 * Checks the steps that cut a scan by a volume and turn it into sections and profiles. Clipping
 * changes the validity of the scan's pixels, while the two collectors append to a vector and
 * advance a running index that tells how many entries are filled. Profile records, made by hand
 * here, are then binned by angle and slice into a text grid.
 */
#include "ScanImageFixtures.h"
#include "scan/volumes/VolumeSections.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The matrices are row by row, with the translation in the fourth column, as the 7 in "back" below
// shows.
const double identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

}  // namespace

TEST(ClipImageToVolume, StepTwoVisitsEvenColumnsAndRowsOnly)
{
    WZCImage scan;
    makeScan(scan, 6, 4);
    // A volume far from every point: each visited kept pixel is clipped.
    VoxelGrid volume;
    volume.low = FloatVector(100, 100, 100);
    volume.high = FloatVector(101, 101, 101);
    volume.cellSize = 0.5f;
    clipImageToVolume(volume, &scan, identity, 2);
    // The mask is rebuilt after clipping and before isValid is asked. Note that isValid takes the
    // row first.
    scan.rebuildDrawMask();
    for (int c = 0; c < 6; ++c)
        for (int r = 0; r < 4; ++r)
            EXPECT_EQ(scan.isValid(r, c), (c % 2 == 0 && r % 2 == 0) ? 0 : 1) << c << "," << r;
}

TEST(ClipImageToVolume, PointsInsideStay)
{
    WZCImage scan;
    makeScan(scan, 6, 4);
    VoxelGrid volume;
    volume.low = FloatVector(-1, -1, -1);
    volume.high = FloatVector(1, 1, 1.02f);  // cuts the far columns (z up to 1.053)
    volume.cellSize = 0.25f;
    clipImageToVolume(volume, &scan, identity, 1);
    scan.rebuildDrawMask();
    EXPECT_EQ(scan.isValid(0, 0), 1);
    EXPECT_EQ(scan.isValid(3, 5), 0);
    const FloatVector limit = volumeAddressLimit(volume);
    // This x lies 0.1 below the corner, or -0.4 cells. Truncated to an integer that would become
    // cell 0, so the sign has to be tested before truncation.
    const float below[3] = {-1.1f, 0, 0};
    EXPECT_FALSE(insideVolume(volume, limit, below));  // less than a cell below the corner is outside
}

TEST(SectionPoints, FlattenedAndGrownInSteps)
{
    WZCImage scan;
    makeScan(scan, 3, 2);
    std::vector<FloatVector> points;
    int64_t index = 0;
    const double shift[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const double back[16] = {1, 0, 0, 7, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    collectSectionPoints(points, index, &scan, shift, back);
    // The vector grows to 500000 entries at once, so the index, not size(), gives the number of
    // points: 3 * 2 = 6.
    EXPECT_EQ(index, 6);
    EXPECT_EQ(points.size(), 500000u);
    // The point is flattened to x = 0, and "back" then adds 7.
    EXPECT_FLOAT_EQ(points[0].x, 7.0f);
    float p[3];
    scan.getPoint(0, 1, p);
    EXPECT_FLOAT_EQ(points[1].z, p[2]);  // rows within the first column come first
}

TEST(ProfileGrid, BinsSlicesAndTheClosingAngle)
{
    const float pi = float(M_PI);
    std::vector<ProfileRecord> records = {
        {0, 2.0f, -pi, 10},   // bin 0 of slice 0
        {1, 3.0f, 0.0f, 20},  // the middle bin of slice 1
        {0, 4.0f, pi, 30},    // exactly pi: bin 0 of slice 0, not slice 1
        {-1, 9.0f, 0.0f, 1},  // outside the slices
        {2, 9.0f, 0.0f, 1},
    };
    std::ostringstream out;
    writeProfileGrid(records, int64_t(records.size()), 10.0f, 2, out, 1250);  // 4 bins
    const std::vector<std::string> l = lines(out.str());
    // Two header lines give the bins and slices, then each cell has a line, empty ones included.
    // Cell lines run by slice, then bin: bin 2 of slice 1 is 1 * 4 + 2 = 6, thus l[8]. Its second
    // number is the slice's start, 1 * 10 / 2 = 5.
    ASSERT_EQ(l.size(), 2u + 8u);
    EXPECT_EQ(l[0], "4");
    EXPECT_EQ(l[1], "2");
    EXPECT_EQ(l[2], "0 0 4 30");  // the later record overwrites
    EXPECT_EQ(l[3], "1 0 0 0");
    // An angle of pi left as bin 4 would have landed in this cell, 0 * 4 + 4.
    EXPECT_EQ(l[6], "0 5 0 0");
    EXPECT_EQ(l[8], "2 5 3 20");
    std::ostringstream none;
    writeProfileGrid(records, 5, 10.0f, 2, none, 0);
    // With a last argument of 0 not even the header is written.
    EXPECT_EQ(none.str(), "");
}

TEST(ProfileRecords, EveryStepthRowAndColumn)
{
    WZCImage scan;
    makeScan(scan, 4, 4);
    std::vector<ProfileRecord> records;
    int64_t index = 0;
    collectProfileRecords(records, index, 10.0, &scan, identity, identity, 2);
    // Step 2 on a 4 by 4 scan takes indices 0 and 2 each way, so 4 records.
    EXPECT_EQ(index, 4);
    float p[3];
    // The second record is (2, 0), so the first index advances fastest, the reverse of
    // collectSectionPoints.
    scan.getPoint(2, 0, p);
    EXPECT_FLOAT_EQ(records[1].radius, std::sqrt(p[1] * p[1] + p[2] * p[2]));
    // Radius and angle are taken around the x axis, with angle 0 along positive z.
    EXPECT_FLOAT_EQ(records[1].angle, std::atan2(p[1], p[2]));
    EXPECT_EQ(records[1].intensity, float(scan.getIntensity(2, 0)));
}
