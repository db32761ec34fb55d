/*
 * Feeds small text files to readCalibrationFile and checks which fields of a ScannerCalibration
 * record change. The fixture makes a fresh temporary directory before each test and removes it
 * afterwards, and its write helper reuses one path, so a second write within a test replaces the
 * first file. A field that the text does not name must keep the value it had before the call, so
 * several tests compare the record with a default-constructed one.
 */
#include "scan/scanner/ScannerCalibration.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include <stdlib.h>

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

class ScannerCalibrationTest : public testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp fills in the X's in place, so this has to be a writable array and not a pointer
        // to a literal.
        char pattern[] = "/tmp/calibration-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(pattern));
        dir_ = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string write(const std::string& content)
    {
        const std::string path = dir_ + "/1234.ini";
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before a reader opens it.
        std::ofstream(path) << content;
        return path;
    }
    std::string dir_;
};

}  // namespace

TEST_F(ScannerCalibrationTest, Defaults)
{
    ScannerCalibration c;
    EXPECT_DOUBLE_EQ(-1.0, c.skew[0]);
    EXPECT_DOUBLE_EQ(0.0, c.skew[1]);
    EXPECT_DOUBLE_EQ(0.112, c.rangeToReference);
    EXPECT_DOUBLE_EQ(0.0, c.elevationOffset1K3_12_5rps);
    EXPECT_DOUBLE_EQ(0.0, c.azimuthEncoderPhase);
}

TEST_F(ScannerCalibrationTest, SkewAndRangeToReference)
{
    ScannerCalibration c;
    // Blanks, commas, semicolons and newlines all separate tokens, and a run such as "; " counts
    // as one separator, so Skew takes 0.1, 0.2 and 0.3 and the next token is a key again.
    ASSERT_TRUE(readCalibrationFile(c, write("Skew 0.1, 0.2; 0.3\nrangeToReference 0.2\n")));
    EXPECT_DOUBLE_EQ(0.1, c.skew[0]);
    EXPECT_DOUBLE_EQ(0.2, c.skew[1]);
    EXPECT_DOUBLE_EQ(0.3, c.skew[2]);
    EXPECT_DOUBLE_EQ(0.2, c.rangeToReference);
    const ScannerCalibration defaults;
    EXPECT_DOUBLE_EQ(defaults.mirrorCorrectionAngle, c.mirrorCorrectionAngle);
    EXPECT_DOUBLE_EQ(defaults.elevationOffset500K25rps, c.elevationOffset500K25rps);
}

TEST_F(ScannerCalibrationTest, EachKeyFillsItsOwnField)
{
    struct Case {
        const char* text;
        double ScannerCalibration::*field;
        double value;
    };
    const Case cases[] = {
        {"elevationOffset1K3_12_5rps 0.5", &ScannerCalibration::elevationOffset1K3_12_5rps, 0.5},
        {"MirrorCorrectionAngle\t-0.25", &ScannerCalibration::mirrorCorrectionAngle, -0.25},
        {"azimumthEncoderGain;1e-3", &ScannerCalibration::azimuthEncoderGain, 1e-3},
        {"azimumthEncoderPhase 0.75", &ScannerCalibration::azimuthEncoderPhase, 0.75},
        {"elevationOffset25K33rps 2", &ScannerCalibration::elevationOffset25K33rps, 2.0},
        {"elevationOffset10K12_5rps,, 3", &ScannerCalibration::elevationOffset10K12_5rps, 3.0},
        {"CotanCorrection abc", &ScannerCalibration::cotanCorrection, 0.0},  // not a number
    };
    for (const Case& c : cases) {
        ScannerCalibration record;
        // Starting from 9 shows that the "abc" case really stores 0; in the other cases the 9 has
        // to survive.
        record.cotanCorrection = 9.0;
        ASSERT_TRUE(readCalibrationFile(record, write(c.text))) << c.text;
        EXPECT_DOUBLE_EQ(c.value, record.*c.field) << c.text;
        // No other field moved.
        ScannerCalibration expected;
        expected.cotanCorrection = 9.0;
        expected.*c.field = c.value;
        // A byte compare covers fields that nobody listed here. It relies on the record holding
        // plain values without padding, whose bytes could differ between equal records.
        EXPECT_EQ(0, std::memcmp(&expected, &record, sizeof record)) << c.text;
    }
}

TEST_F(ScannerCalibrationTest, CorrectlySpeltEncoderKeyIsNotTheFilesKey)
{
    ScannerCalibration c;
    // An unknown key is no error: the call still returns true, and the 5 lands nowhere.
    ASSERT_TRUE(readCalibrationFile(c, write("azimuthEncoderGain 5\n")));
    EXPECT_DOUBLE_EQ(0.0, c.azimuthEncoderGain);
}

TEST_F(ScannerCalibrationTest, MissingValuesAtTheEndLeaveTheFieldAndEndTheWalk)
{
    ScannerCalibration c;
    // Skew needs three numbers and the text ends after two, so neither 1 nor 2 is stored, while
    // the 4 read before it stays.
    ASSERT_TRUE(readCalibrationFile(c, write("CotanCorrection 4\nSkew 1 2\n")));
    EXPECT_DOUBLE_EQ(4.0, c.cotanCorrection);
    EXPECT_DOUBLE_EQ(-1.0, c.skew[0]);
    EXPECT_DOUBLE_EQ(0.0, c.skew[1]);
    ASSERT_TRUE(readCalibrationFile(c, write("rangeToReference")));
    EXPECT_DOUBLE_EQ(0.112, c.rangeToReference);
}

TEST_F(ScannerCalibrationTest, SomeOffsetsAreEchoed)
{
    ScannerCalibration c;
    CaptureStdout();
    ASSERT_TRUE(readCalibrationFile(
        c, write("elevationOffset159K25rps 0.5\nelevationOffset500K25rps 0.25\n"
                 "elevationOffset26K25rps 2\n")));
    // The 500K value is read without being printed, so its line is absent between the other two.
    EXPECT_EQ("elevationOffset159K25rps: 0.5\nelevationOffset26K25rps: 2\n", GetCapturedStdout());
}

TEST_F(ScannerCalibrationTest, MissingFileLeavesTheRecord)
{
    ScannerCalibration c;
    // 7 differs from the default of -1, so a failed read that reset the record would show.
    c.skew[0] = 7.0;
    EXPECT_FALSE(readCalibrationFile(c, dir_ + "/none.ini"));
    EXPECT_DOUBLE_EQ(7.0, c.skew[0]);
}
