#include "EqualisationCurve.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<uint16_t> fullCurve(const std::vector<uint16_t>& values)
{
    // 65536 samples read the full curve entry by entry.
    std::vector<uint16_t> curve(65536, 0xFFFF);
    EXPECT_TRUE(buildEqualisationCurve(values.data(), values.size(), curve.data(), 65536));
    return curve;
}

}  // namespace

TEST(EqualisationCurve, WithoutPointsTheCurveClimbsOneStepPerValueUpToTheTop)
{
    const std::vector<uint16_t> curve = fullCurve({0, 0, 0, 0});
    for (int i : {0, 1, 100, 16382})
        EXPECT_EQ(curve[i], i + 1) << i;
    EXPECT_EQ(curve[16383], 16384);
    EXPECT_EQ(curve[65535], 16384);
}

TEST(EqualisationCurve, BandsOfEqualCountRiseInEqualStepsAndSaturateBeyondTheLimits)
{
    // 100 and 300 twice each, 200 once: lower limit 100, upper 300; 5 points
    // over 3 distinct values give a quota of 1, so each occurring value cuts.
    const std::vector<uint16_t> curve = fullCurve({100, 100, 200, 300, 300, 0});
    const int step = 16384 / 3;
    struct Case {
        int value;
        int level;
    };
    const Case cases[] = {{0, 0}, {99, 0}, {100, step}, {199, step}, {200, 2 * step}, {299, 2 * step}, {300, 16384}, {301, 16384}, {65535, 16384}};
    for (const Case& c : cases)
        EXPECT_EQ(curve[c.value], c.level) << c.value;
}

TEST(EqualisationCurve, ValuesSeenOnceFallBackToMinimumAndMaximum)
{
    // Quota 1 over 1000..1003: cuts at every value from the minimum to the
    // maximum, each a quarter of the scale.
    const std::vector<uint16_t> curve = fullCurve({1003, 1000, 1001, 1002});
    EXPECT_EQ(curve[999], 0);
    EXPECT_EQ(curve[1000], 4096);
    EXPECT_EQ(curve[1003], 16384);
}

TEST(EqualisationCurve, SamplesReadEverySixtyFourthEntryAndZeroSamplesWriteNothing)
{
    const std::vector<uint16_t> values = {500, 500, 9000, 9000, 40000, 40000};
    const std::vector<uint16_t> full = fullCurve(values);
    std::vector<uint16_t> sampled(1024, 0);
    ASSERT_TRUE(buildEqualisationCurve(values.data(), values.size(), sampled.data(), 1024));
    for (int m = 0; m < 1024; ++m)
        ASSERT_EQ(sampled[m], full[64 * m]) << m;

    uint16_t untouched[2] = {7, 7};
    EXPECT_TRUE(buildEqualisationCurve(values.data(), values.size(), untouched, 0));
    EXPECT_EQ(untouched[0], 7);
}
