// Target location in the 2D window: kernel and box sizes, the window
// normalisation and the fixed-box saddle search, also where the box is
// clamped at the image's edge.

#include "modeller/shell/MessageBox.h"
#include "modeller/view2d/TwoDTargets.h"
#include "modeller/view2d/TwoDrawClass.h"
#include "modeller/view2d/targets/TargetLocate.h"

#include "scan/tests/ScanImageFixtures.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

// Checks target location from the bottom up: first the free functions for sizes, normalisation,
// rotation, box clamping and the saddle search, on numbers worked out by hand, then twoDrawClass_c
// on small scans from makeScan. The window tests create the application first, show a scan and
// choose a target type, and then judge both the returned TargetPos and what the scan has stored.
// Messages go to replaceable hooks shared by the whole process, so a test that sets one puts it
// back before it ends.
TEST(TwoDTargets, BoxSizesFollowTheScanHeader)
{
    // With k and m alike, key65 alone can change the answer: 12 and 63000 give 50/9 with 0 but
    // 20/5 with 16. Pairs that do not belong together, such as 12 with 125000, fall back to 20/9,
    // as a header of zeros does.
    struct Case {
        int k, m, key65, side, search;
    } cases[] = {
        {12, 63000, 0, 50, 9},
        {25, 125000, 0, 50, 9},
        {12, 63000, 16, 20, 5},
        {25, 125000, 16, 20, 5},
        {12, 125000, 0, 20, 9},
        {25, 250000, 16, 20, 9},
        {12, 250000, 0, 50, 11},
        {25, 500000, 16, 50, 11},
        {12, 500000, 0, 20, 9},
        {25, 63000, 0, 20, 9},
        {0, 0, 0, 20, 9},
    };
    for (const Case& c : cases) {
        const TargetBoxSize size = targetBoxSize(c.k, c.m, c.key65);
        EXPECT_EQ(size.side, c.side) << c.k << " " << c.m << " " << c.key65;
        EXPECT_EQ(size.search, c.search) << c.k << " " << c.m << " " << c.key65;
    }
}

TEST(TwoDTargets, KernelSizeIsEvenAndCappedAt80)
{
    // 0.17 m at 5 m with 1 mrad steps covers 16 pixels either way.
    EXPECT_EQ(targetKernelSize(5.0, 0.001, 0.001, 0.17), 16);
    // 13 pixels become 14.
    EXPECT_EQ(targetKernelSize(0.17 / (2 * std::tan(0.001) * 13.5), 0.001, 0.0, 0.17), 14);
    // 95 pixels become 80.
    EXPECT_EQ(targetKernelSize(0.17 / (2 * std::tan(0.0001) * 95.5), 0.0001, 0.0, 0.17), 80);
    // The size is the width over twice the range times the step's tangent, 0.17 / (2 * 5 * tan
    // 0.001) = 16.99, cut to 16. A range of 0 gives that quotient no finite value, so 0 is
    // expected instead.
    EXPECT_EQ(targetKernelSize(0.0, 0.001, 0.001, 0.17), 0) << "no range, no kernel";
}

TEST(TwoDTargets, NormalisedWindowLiesInTheUnitRange)
{
    // The mean is about 142 and sigma about 304, so 1000 lies some 2.8 sigma above the mean and
    // meets the clamp, while 0 to 70 stay within half a sigma of it.
    std::vector<double> values = {0, 10, 20, 30, 40, 50, 60, 70, 1000};
    // Only a pointer and two sizes are passed, so their product must not exceed what the vector
    // holds: 9 here, 12 below.
    normaliseWindowValues(values.data(), 3, 3);
    for (double v : values) {
        EXPECT_GE(v, 0.0);
        EXPECT_LE(v, 1.0);
    }
    EXPECT_DOUBLE_EQ(values.back(), 1.0) << "the outlier is clamped at 2 sigma";
    EXPECT_LT(values[0], values[4]);
    std::vector<double> constant(12, 7.0);
    normaliseWindowValues(constant.data(), 3, 4);
    for (double v : constant) EXPECT_DOUBLE_EQ(v, 0.5) << "no division by a zero sigma";
}

TEST(TwoDTargets, RotationByVectorTurnsAboutItsAxis)
{
    // The vector's direction is the axis and its length the angle in radians: a quarter turn about
    // z carries the x axis onto the y axis.
    const Vector r = rotateByVector(Vector(0, 0, M_PI / 2), Vector(1, 0, 0));
    EXPECT_NEAR(r.x, 0.0, 1e-12);
    EXPECT_NEAR(r.y, 1.0, 1e-12);
    // A zero vector has no direction to normalise; the point has to come back unchanged.
    const Vector same = rotateByVector(Vector(), Vector(1, 2, 3));
    EXPECT_DOUBLE_EQ(same.z, 3.0);
}

TEST(TwoDTargets, ClampedBoxStaysInsideTheImage)
{
    // Half size 10 about column 50 spans 40 up to but not including 60, hence 20 columns and not
    // 21.
    const TargetBox inside = clampedTargetBox(50, 40, 10, 100, 80);
    EXPECT_EQ(inside.columns(), 20);
    EXPECT_EQ(inside.rows(), 20);
    // Column 3 - 10 = -7 is raised to 0 while the far side stays at 3 + 10 = 13; the rows likewise
    // run from 0 to 12. The box shrinks and is not shifted back to full size.
    const TargetBox corner = clampedTargetBox(3, 2, 10, 100, 80);
    EXPECT_EQ(corner.x0, 0);
    EXPECT_EQ(corner.y0, 0);
    EXPECT_EQ(corner.columns(), 13);
    EXPECT_EQ(corner.rows(), 12);
    // Here even the far side, -30 + 10 = -20, lies left of the image, so nothing remains.
    EXPECT_TRUE(clampedTargetBox(-30, 5, 10, 100, 80).empty());
}

namespace {

// A checkerboard of columns x rows with its corner at (cx, cy).
std::vector<double> checkerboard(int columns, int rows, double cx, double cy)
{
    std::vector<double> v(size_t(columns) * size_t(rows));
    // Pixels are judged at their centres: with cx = 10, column 9 (9.5) is left of the corner and
    // column 10 (10.5) right of it. Quadrants on the same side in both directions are bright, the
    // mixed ones dark.
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            v[size_t(r) * size_t(columns) + size_t(c)] = ((c + 0.5 < cx) == (r + 0.5 < cy)) ? 200.0 : 20.0;
    return v;
}

}  // namespace

TEST(TwoDTargets, SaddleInAFullBoxIsTheCheckerboardCorner)
{
    std::vector<double> values = checkerboard(20, 20, 10, 10);
    // Starting at -1 makes the checks fail if the search answers true without writing a position.
    double x = -1, y = -1;
    ASSERT_TRUE(locateSaddleInBox(values, 20, 20, 9, x, y));
    // Positions count from pixel centres, so the corner between columns 9 and 10 is at 9.5.
    EXPECT_NEAR(x, 9.5, 1.0);
    EXPECT_NEAR(y, 9.5, 1.0);
}

TEST(TwoDTargets, SaddleInABoxClampedAtTheEdgeSeesOnlyTheClampedValues)
{
    // A box clamped to 13 x 20 at the left edge: exactly its 260 values are
    // searched (the sanitizer catches any read past them), and the corner
    // found lies inside the clamped box.
    std::vector<double> values = checkerboard(13, 20, 6, 10);
    // Dropping spare capacity lets the allocation end with the last value, so that a read beyond
    // it leaves the block.
    values.shrink_to_fit();
    double x = -1, y = -1;
    // The 20 goes before the 13 columns, the reverse of checkerboard's order; the square box above
    // cannot show a mix-up.
    ASSERT_TRUE(locateSaddleInBox(values, 20, 13, 5, x, y));
    EXPECT_GE(x, 0.0);
    EXPECT_LT(x, 13.0);
    EXPECT_NEAR(x, 5.5, 1.5);
    EXPECT_NEAR(y, 9.5, 1.5);
    // Ten values cannot fill 13 columns by 20 rows, and the search must refuse them instead of
    // reading on.
    std::vector<double> tooFew(10, 1.0);
    EXPECT_FALSE(locateSaddleInBox(tooFew, 20, 13, 5, x, y));
}

// ---- the window's automatic identification from two fixes

namespace {

// Qt allows one application object per process, so an existing one is reused. It keeps references
// to argc and argv, which is why these are static.
QApplication& targetsApp()
{
    static int argc = 1;
    static char name[] = "targets_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* instance = QApplication::instance() ? static_cast<QApplication*>(QApplication::instance())
                                                             : new QApplication(argc, argv);
    return *instance;
}

// What the replaced message box returns: 0 stands for No, 1 for Yes.
int answer = 0;
std::vector<std::string> asked;
int answerWith(const char* text, int kind)
{
    asked.push_back(std::string(text) + "/" + std::to_string(kind));
    return answer;
}

TargetPos datum(const char* name, float x, float y, float elevation)
{
    TargetPos t;
    t.name = name;
    t.x = x;
    t.y = y;
    t.elevation = elevation;
    return t;
}

}  // namespace

TEST(TwoDAutomaticTargets, RefusalsComeBeforeTheQuestionAndASecondRunIsRefused)
{
    targetsApp();
    const MessageBoxEntry previous = setMessageBoxEntry(&answerWith);
    asked.clear();
    twoDrawClass_c window(nullptr);
    EXPECT_EQ(window.automaticTargetFinder("A", "B"), -1) << "no scan shown";

    WZCImage scan;
    makeScan(scan, 40, 30);
    scan.setImageType(1);
    window.setScanImage(&scan);
    // From here each step supplies one missing piece and the result moves on by one: A in the scan
    // (-3), A's calibration (-4), then the same for B (-5, -6).
    TargetPos a = datum("A", 10, 10, 0), b = datum("B", 30, 12, 0);
    EXPECT_EQ(window.automaticTargetFinder("A", "B"), -3);
    scan.insertTarget(a, false);
    EXPECT_EQ(window.automaticTargetFinder("A", "B"), -4);
    scan.getCalibrationTargets()["A"] = datum("A", 8, 9, 5000);
    EXPECT_EQ(window.automaticTargetFinder("A", "B"), -5);
    scan.insertTarget(b, false);
    EXPECT_EQ(window.automaticTargetFinder("A", "B"), -6);
    scan.getCalibrationTargets()["B"] = datum("B", 27, 10, 15000);
    EXPECT_TRUE(asked.empty()) << "refusals are only answered by the result";

    answer = 0;
    // Declining and accepting both return 0; only automaticTargetsFound() tells them apart.
    EXPECT_EQ(window.automaticTargetFinder("A", "B"), 0);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], "Auto target finding is about to begin,\nusing target fixes A & B .\n\nContinue with "
                        "target finding?/3");
    EXPECT_FALSE(window.automaticTargetsFound()) << "a No does nothing";

    answer = 1;
    EXPECT_EQ(window.automaticTargetFinder("A", "B"), 0);
    EXPECT_TRUE(window.automaticTargetsFound());
    asked.clear();
    EXPECT_EQ(window.automaticTargetFinder("A", "B"), -2);
    EXPECT_TRUE(asked.empty()) << "a second run is refused without asking";
    // The scan is declared after the window and so destroyed before it; detaching keeps the window
    // from holding a pointer to a dead scan.
    window.setScanImage(nullptr);
    setMessageBoxEntry(previous);
}

TEST(TwoDAutomaticTargets, ANameWithFormatCharactersIsShownAsItIs)
{
    targetsApp();
    std::vector<std::string> told;
    // The lambda captures nothing and reaches the local vector through this static pointer, so the
    // hook must be cleared before the vector goes.
    static std::vector<std::string>* sink = nullptr;
    sink = &told;
    targets::setTargetMessageHook([](const char* text, int) {
        sink->push_back(text);
        return 0;
    });
    twoDrawClass_c window(nullptr);
    WZCImage scan;
    makeScan(scan, 40, 30);
    scan.setImageType(1);
    window.setScanImage(&scan);
    window.setImageKind(0);
    window.setTargetType(TwoDCheckerboardInBox);
    // A pick far outside the image clamps the box flat.
    TargetPos pick;
    // Taken as a format, %s and %n would call for arguments that are not there; the name must
    // reach the message unchanged.
    pick.name = "T%s%n";
    pick.x = -500;
    pick.y = 10;
    const TargetPos located = window.locateTargetInBox(pick, PartialBox_c());
    EXPECT_EQ(located.flags, 0);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0], "Problem locating target T%s%n !\n(Probably too near edge of image.)");
    EXPECT_EQ(scan.findTarget("T%s%n"), nullptr);
    targets::setTargetMessageHook(nullptr);
    window.setScanImage(nullptr);
}

TEST(TwoDTargetLocation, OnlyAShownIntensityImageOfAScanIsSearched)
{
    targetsApp();
    twoDrawClass_c window(nullptr);
    TargetPos pick;
    pick.name = "F1";
    pick.x = 20;
    pick.y = 15;
    EXPECT_EQ(window.findTargetNear(pick, 0, 0.17).flags, 0) << "no scan";
    WZCImage scan;
    makeScan(scan, 40, 30);
    scan.setImageType(1);
    window.setScanImage(&scan);
    window.setTargetType(TwoDFlatTarget);
    // Kind 1 shows the range image; the refusal must come although a scan is now attached.
    window.setImageKind(1);
    EXPECT_EQ(window.findTargetNear(pick, 0, 0.17).flags, 0) << "the range image is shown";
    EXPECT_EQ(scan.findTarget("F1"), nullptr);
    window.setScanImage(nullptr);
}

TEST(TwoDTargetLocation, AFlatTargetStaysAtTheClickedPixel)
{
    targetsApp();
    twoDrawClass_c window(nullptr);
    WZCImage scan;
    makeScan(scan, 60, 40);
    scan.setImageType(1);
    window.setScanImage(&scan);
    window.setImageKind(0);
    window.setTargetType(TwoDFlatTarget);
    TargetPos pick;
    pick.name = "F1";
    // The fractions are cut off, not rounded: 30.7 ends at 30, where rounding would give 31.
    pick.x = 30.7f;
    pick.y = 20.2f;
    const TargetPos located = window.findTargetNear(pick, 0, 0.17);
    ASSERT_EQ(located.flags, 1);
    EXPECT_EQ(located.x, 30.0f);
    EXPECT_EQ(located.y, 20.0f);
    EXPECT_EQ(located.kind, TwoDFlatTarget);
    EXPECT_EQ(located.hasOrientation, 1);
    // The result is returned and also kept in the scan under the picked name.
    TargetPos* stored = scan.findTarget("F1");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->symbol, 126);
    window.setScanImage(nullptr);
}

TEST(TwoDTargetLocation, ASphereThatCannotBeFittedIsReportedAndNotStored)
{
    targetsApp();
    // Static so that the captureless lambda can use it, and therefore cleared by hand.
    static std::vector<std::string> told;
    told.clear();
    targets::setTargetMessageHook([](const char* text, int kind) {
        told.push_back(std::string(text) + "/" + std::to_string(kind));
        return 0;
    });
    twoDrawClass_c window(nullptr);
    WZCImage scan;
    makeScan(scan, 60, 40);
    scan.setImageType(1);
    window.setScanImage(&scan);
    window.setImageKind(0);
    window.setTargetType(TwoDSphereTarget);
    // makeScan may bring targets of its own, so the count is compared with this one and not with
    // zero.
    const size_t before = scan.getTargets().size();
    TargetPos pick;
    pick.name = "S%d";
    pick.x = 30;
    pick.y = 20;
    const TargetPos located = window.findTargetNear(pick, 0, 0.17);
    EXPECT_EQ(located.flags, 0);
    EXPECT_EQ(scan.getTargets().size(), before) << "no target at the scanner's position";
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0], "Problem locating target S%d !\n/1");
    Vector centre;
    EXPECT_FALSE(window.fitSphereAtPixel(30, 20, centre)) << "a flat scan holds no sphere";
    targets::setTargetMessageHook(nullptr);
    window.setScanImage(nullptr);
    EXPECT_FALSE(window.fitSphereAtPixel(30, 20, centre)) << "no scan image";
}
