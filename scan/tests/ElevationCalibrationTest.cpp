// Elevation offset from the header table and the scanner calibration file,
// and the report of targets measured from both faces.

#include "scan/images/WZCImageCore.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>

namespace {

class ElevationCalibration : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The value is copied into a string before setenv runs, as the pointer from getenv may not
        // survive a change to the environment.
        const char* home = std::getenv("HOME");
        savedHome = home ? home : "";
        setenv("HOME", dir.path().toStdString().c_str(), 1);
        scan.elevationVelocity = 25.0f;
        scan.filterBankValue = 125000;
        scan.elevationDegreesPerCount = 0.018f;
        scan.rowStepValue = 1;
        scan.scannerID = 1234;
        // Three offset entries; the second matches speed and filter bank.
        scan.setHeaderParameter(15100, int32_t(9));
        // Entry 0 differs from the scan in speed alone and entry 2 in filter bank alone, so the
        // lookup has to compare both to arrive at 0.1.
        const double speeds[] = {12.5, 25.0, 25.0};
        const int32_t banks[] = {125000, 125000, 250000};
        const double offsets[] = {0.3, 0.1, 0.2};
        for (int k = 0; k < 3; ++k) {
            // Entry k takes three parameters from 15101 + 3k on; for k = 1 they are speed 15104,
            // bank 15105 and offset 15106. The 9 above counts values, not entries.
            scan.setHeaderParameter(15101 + 3 * k, speeds[k]);
            scan.setHeaderParameter(15102 + 3 * k, banks[k]);
            scan.setHeaderParameter(15103 + 3 * k, offsets[k]);
        }
    }
    void TearDown() override { setenv("HOME", savedHome.c_str(), 1); }

    QTemporaryDir dir;
    std::string savedHome;
    WZCImageCore scan;
};

TargetPos target(const std::string& name, float azimuth, float elevation)
{
    TargetPos t;
    t.name = name;
    t.azimuth = azimuth;
    t.elevation = elevation;
    return t;
}

}  // namespace

TEST_F(ElevationCalibration, HeaderOffsetLessWholeRowsWithoutCalibrationFile)
{
    scan.setHeaderParameter(15001, int32_t(1));
    scan.elevationCalibrationReport(false);
    // 0.1 radians is 5.7296 degrees, or 318.3 rows of 0.018 degrees; taking 318 rows (5.724) off
    // leaves about 0.0056.
    const double o = 0.1 * 180.0 / M_PI, w = double(0.018f);
    EXPECT_NEAR(scan.elevationOffset, o - w * std::trunc(o / w), 1e-5);
}

TEST_F(ElevationCalibration, CalibrationFileOffsetForTheScansSpeedAndBank)
{
    scan.setHeaderParameter(15001, int32_t(2));
    // The file is named after the scanner ID, and its key spells out bank 125000 and speed 25. The
    // unnamed stream closes at the end of the statement, so the line is written out before the
    // report runs.
    std::ofstream(dir.path().toStdString() + "/1234.ini") << "elevationOffset125K25rps 0.01\n";
    scan.elevationCalibrationReport(false);
    EXPECT_NEAR(scan.elevationOffset, 0.01 * 180.0 / M_PI, 1e-5);
    // Forced: less the whole rows of the header's offset.
    scan.elevationCalibrationReport(true);
    // The file gives 0.573 degrees and the header's whole rows come to 5.724, so the forced offset
    // is negative, about -5.151.
    const double o = 0.1 * 180.0 / M_PI, w = double(0.018f);
    EXPECT_NEAR(scan.elevationOffset, 0.01 * 180.0 / M_PI - w * std::trunc(o / w), 1e-4);
}

TEST_F(ElevationCalibration, ReportOfTargetsSeenFromBothFaces)
{
    scan.setHeaderParameter(15001, int32_t(1));
    scan.insertTarget(target("T3.1", 5000, 4000), false);
    scan.insertTarget(target("T3.2", 23000, 16000), false);
    // T4 has no second sighting, unlike T3.1 and T3.2, which pair up by the name before the dot.
    scan.insertTarget(target("T4.1", 6000, 4000), false);
    const std::string report = scan.elevationCalibrationReport(false);
    // A search with rfind from position 0 can match only there, so the report has to begin with
    // this text.
    EXPECT_EQ(report.rfind("\nTarget T3 Distance ", 0), 0u) << report;
    EXPECT_EQ(report.find("Target T4"), std::string::npos);
    EXPECT_NE(report.find("\nCumulative distance: "), std::string::npos);
    EXPECT_NE(report.find("Mean Distance: "), std::string::npos);
    // One pair: both difference lists are too short for statistics.
    const std::string tooFew = "Error: 1 items in diffList\n";
    const size_t first = report.find(tooFew);
    ASSERT_NE(first, std::string::npos);
    EXPECT_NE(report.find(tooFew, first + 1), std::string::npos);
}

TEST(DiffListReport, Cases)
{
    struct Case {
        std::vector<float> values;
        std::string text;
    };
    // For 1 and 3 the squared deviations add up to 2; divided by n - 1 = 1 that is variance 2,
    // with root 1.41421, and half of that root is the rms shown. The offset is half the mean.
    // Fewer than two values get the error line alone.
    const Case cases[] = {
        {{}, "Error: 0 items in diffList\n"},
        {{0.5f}, "Error: 1 items in diffList\n"},
        {{1.0f, 3.0f}, "Error 2 Mean 2 rms 0.707107 Offset is 1\nvariance 2 standardDeviation 1.41421\n"},
        {{2.0f, 2.0f, 2.0f}, "Error 3 Mean 2 rms 0 Offset is 1\nvariance 0 standardDeviation 0\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WZCImageCore::diffListReport(c.values), c.text);
}
