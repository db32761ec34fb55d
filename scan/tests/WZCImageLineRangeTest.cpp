#include "scan/images/WZCImage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

constexpr double degree = std::numbers::pi / 180.0;

// A scan of `columns` columns whose line records carry encoder counts
// (100 counts a degree) from the given function of the column.
template <typename Counts>
void setLines(WZCImage& scan, int columns, Counts counts)
{
    scan.setSize(columns, 4);
    scan.encoderList().clear();
    for (int x = 0; x < columns; ++x)
        scan.encoderList().push_back(EncoderRecord{4, x, 0, counts(x), 0, 0});
}

struct RangeCase {
    const char* what;
    int columns;
    bool oneSided;
    bool ownTurnRule;
    int firstCount;  // encoder count of column 0; 100 more each column
    int startLine, stopLine, endLine;
    double startDegrees, endDegrees;
};

}  // namespace

TEST(WZCImageAzimuthRange, TurnColumnsAndWhereTheTurnRepeatsItself)
{
    // Two-sided scans: the front half of n lines sweeps n/2 - 1 degrees and
    // column c lies at c * sweep / (n/2) degrees.
    const RangeCase cases[] = {
        {"half turn past 180 degrees", 400, false, false, 0, 0, 181, 200, 0.0, 199.0 * 199.0 / 200.0},
        {"half turn short of 180 degrees", 200, false, false, 0, 0, 100, 100, 0.0, 99.0 * 99.0 / 100.0},
        {"wide half turn, half-turn rule", 600, false, false, 0, 0, 181, 300, 0.0, 299.0 * 299.0 / 300.0},
        {"wide half turn, its own full-turn rule", 600, false, true, 0, 0, 300, 300, 0.0, 299.0 * 299.0 / 300.0},
        {"one-sided full turn", 400, true, false, 0, 0, 360, 400, 0.0, 399.0},
        {"one-sided turn through 360 degrees", 400, true, false, 18000, 0, 360, 400, 180.0, 579.0},
    };
    for (const RangeCase& c : cases) {
        SCOPED_TRACE(c.what);
        WZCImage scan;
        scan.oneSidedScan = c.oneSided ? 1.0f : 0.0f;
        setLines(scan, c.columns, [&](int x) { return (c.firstCount + 100 * x) % 36000; });
        double start = -1, end = -1;
        int startLine = -1, stopLine = -1, endLine = -1;
        scan.getAzimuthRange(c.ownTurnRule, start, end, startLine, stopLine, endLine);
        EXPECT_EQ(startLine, c.startLine);
        EXPECT_EQ(stopLine, c.stopLine);
        EXPECT_EQ(endLine, c.endLine);
        EXPECT_NEAR(start, c.startDegrees * degree, 1e-5);
        EXPECT_NEAR(end, c.endDegrees * degree, 1e-5);
    }
}

TEST(WZCImageAzimuthRange, NarrowWideScanIsMarkedAndEmptySweepTakesTheHeaderStep)
{
    WZCImage narrow;
    // 10002 columns whose front half sweeps 40 degrees.
    setLines(narrow, 10002, [](int x) { return x * 4 / 5; });
    double start = 0, end = 0;
    int startLine = 0, stopLine = 0, endLine = 0;
    narrow.getAzimuthRange(true, start, end, startLine, stopLine, endLine);
    EXPECT_EQ(startLine, -999999);
    EXPECT_EQ(endLine, 5001);

    WZCImage tenThousand;
    setLines(tenThousand, 10000, [](int x) { return x * 4 / 5; });
    tenThousand.getAzimuthRange(true, start, end, startLine, stopLine, endLine);
    EXPECT_EQ(startLine, 0) << "10000 columns are not too many";

    // Without line azimuths the turn is the header's degrees a count times
    // the columns of the turn.
    WZCImage flat;
    flat.setSize(100, 4);
    flat.setHeaderParameter(40, 0.5);
    flat.parseHeaderBlock();
    flat.getAzimuthRange(false, start, end, startLine, stopLine, endLine);
    EXPECT_EQ(endLine, 50);
    EXPECT_NEAR(start, 0.0, 1e-12);
    EXPECT_NEAR(end, 25.0 * degree, 1e-9);
    EXPECT_EQ(stopLine, 50);

    WZCImage none;
    none.getAzimuthRange(false, start, end, startLine, stopLine, endLine);
    EXPECT_EQ(endLine, 0);
    EXPECT_EQ(stopLine, 0);
    EXPECT_EQ(end, 0.0);
}

TEST(WZCImageRowOffset, ElevationOffsetInWholeRowsOfTwoSidedScans)
{
    WZCImage scan;
    scan.elevationDegreesPerCount = 0.018f;
    scan.rowStepValue = 1;
    scan.elevationOffset = 0.06f;  // 3.33 rows
    EXPECT_EQ(scan.getRowOffset(), 3);
    scan.elevationOffset = -0.06f;
    EXPECT_EQ(scan.getRowOffset(), -3);
    scan.rowStepValue = 2;  // rows of 0.036 degrees
    scan.elevationOffset = 0.08f;
    EXPECT_EQ(scan.getRowOffset(), 2);
    scan.oneSidedScan = 1.0f;
    EXPECT_EQ(scan.getRowOffset(), 0) << "one-sided: no second half";
    scan.oneSidedScan = 0.0f;
    scan.elevationDegreesPerCount = 0.0f;
    EXPECT_EQ(scan.getRowOffset(), 0) << "no row step";
}
