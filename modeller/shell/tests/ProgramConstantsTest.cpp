#include "ProgramConstants.h"
#include "ProgressMeter.h"
#include "RunLog.h"

#include <cstring>

#include <gtest/gtest.h>

TEST(ProgramConstants, ParameterLookupStopsAtTheFirstMissingName)
{
    EXPECT_STREQ(firstMissingParameter(cylinderParameterNames, {{"radius", 1.0}}), "len");
    EXPECT_EQ(firstMissingParameter(cylinderParameterNames, {{"radius", 1.0}, {"len", 2.0}}), nullptr);
    EXPECT_STREQ(firstMissingParameter(coneParameterNames, {{"radius1", 1.0}, {"len", 2.0}}), "radius2");
}

TEST(ProgramConstants, MapTextForm)
{
    EXPECT_EQ(encodeParameterMap({{"cl", "Bend"}, {"dp", "Piping"}}), "cl+Bend-dp+Piping");
    EXPECT_EQ(encodeParameterMap({{"cn", "a+b-c"}}), "cn+a\\+b\\-c");
    EXPECT_EQ(encodeParameterMap({}), "");
}

TEST(ProgramConstants, DirectionWords)
{
    EXPECT_STREQ(singleDirectionWord(0.9999995, 0.001, 0), "E");
    EXPECT_EQ(singleDirectionWord(0.99, 0.14, 0), nullptr);
    EXPECT_STREQ(singleDirectionWord(0, -1, 0), "S");
    EXPECT_STREQ(singleDirectionWord(0, 0, -1), "D");
    EXPECT_STREQ(directionWords[1].word, "W");
}

// The frame colours are checked where a frame draws its border
// (BackingFrameTest); these starting values have no other check.
TEST(ProgramConstants, StartingValues)
{
    EXPECT_EQ(macroPipingClassName + ".csv", "ab.csv");
    EXPECT_EQ(componentSizeText, "1");
    EXPECT_EQ(voxelCornerOffsets[7], (std::array<float, 3>{1, 1, 1}));
    EXPECT_EQ(viewRoutinePoints[29][3], 1.0f);
    int fields = 0;
    for (const char* p = centrePointTemplate; (p = std::strstr(p, "%s")); p += 2)
        ++fields;
    EXPECT_EQ(fields, 10);
    EXPECT_GE(captureBuffer().capacity(), 10485760u);
    EXPECT_TRUE(captureBuffer().empty());
}

TEST(ProgramRecords, StartingStateBeforeStartUp)
{
    EXPECT_EQ(progressMeter, nullptr);
    EXPECT_EQ(batchProgressMeter, nullptr);
    EXPECT_STREQ(versionLabel, "3.96 ");
    EXPECT_STREQ(programDisplayName, "Pyx Plastor");
}
