/*
 * Checks that the targets of a moved scan take over the names of their survey twins, and that the
 * lists stored beside the tree can be tied to one survey and read back. The scan is derived from
 * the survey's own positions, so the twin of each scan target is known by its index. The build on
 * the survey comes first, because the match needs both its tree and its lists.
 */
#include "modeller/registration/NameMatching.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

namespace {

TargetTable tableOf(const std::vector<std::pair<std::string, Vector>>& targets)
{
    TargetTable table;
    for (const auto& [name, p] : targets) table.emplace(name, TargetPos(name, FloatVector(p), FloatVector(), 0));
    return table;
}

const std::vector<std::pair<std::string, Vector>> surveyed = {
    {"S1", Vector(0, 0, 0)},   {"S2", Vector(6, 0, 0)},  {"S3", Vector(0, 8, 1)},
    {"S4", Vector(7, 9, 0.5)}, {"S5", Vector(3, 4, 3)},
};

// The survey as a scanner turned by 30 degrees and moved sees it, unnamed.
TargetTable scanOfSurvey(int count)
{
    // A turn about z and a shift by 20 along x keep distances as they are: S2 at (6, 0, 0) is seen
    // at about (25.2, 3, 0), still 6 from the image of S1.
    const double a = M_PI / 6;
    std::vector<std::pair<std::string, Vector>> seen;
    for (int i = 0; i < count; ++i) {
        const Vector p = surveyed[static_cast<std::size_t>(i)].second;
        seen.emplace_back("unnamed_" + std::to_string(i),
                          Vector(std::cos(a) * p.x - std::sin(a) * p.y + 20, std::sin(a) * p.x + std::cos(a) * p.y, p.z));
    }
    return tableOf(seen);
}

}  // namespace

TEST(NameMatching, ScanTargetsTakeTheNamesOfTheirSurveyTwins)
{
    const TargetTable survey = tableOf(surveyed);
    Stage1Lists lists;
    std::unique_ptr<KdTree> data = buildStage1Data(survey, 10.0, 18.0, lists);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(lists.key, surveyFingerprint(survey));
    EXPECT_FALSE(lists.entries.empty());

    TargetTable scan = scanOfSurvey(4);
    // The limits go in as 18.0, 10.0 here but as 10.0, 18.0 into the build. S5 is not in this
    // scan, so the match must also work on a part of the survey.
    EXPECT_TRUE(matchTargetNames(*data, scan, survey, 18.0, 10.0, 0.05, lists));
    ASSERT_EQ(scan.size(), 4u);
    for (const char* name : {"S1", "S2", "S3", "S4"}) {
        ASSERT_EQ(scan.count(name), 1u) << name;
        EXPECT_EQ(scan.at(name).name, name);
    }
    // Named already: nothing more to do.
    EXPECT_FALSE(matchTargetNames(*data, scan, survey, 18.0, 10.0, 0.05, lists));
    // Two targets make no triangle.
    TargetTable two = scanOfSurvey(2);
    EXPECT_FALSE(matchTargetNames(*data, two, survey, 18.0, 10.0, 0.05, lists));
}

TEST(NameMatching, TheFingerprintFollowsTheSurvey)
{
    TargetTable survey = tableOf(surveyed);
    const std::string key = surveyFingerprint(survey);
    EXPECT_EQ(surveyFingerprint(tableOf(surveyed)), key);
    survey.at("S3").position.x += 0.01f;
    EXPECT_NE(surveyFingerprint(survey), key);
    survey = tableOf(surveyed);
    survey.at("S3").setUseForRegistration(false);
    EXPECT_NE(surveyFingerprint(survey), key);
}

TEST(NameMatching, ListsRoundTripAndBadListsAreRefused)
{
    Stage1Lists lists;
    lists.key = "5-abc";
    lists.entries = {"S1\tS2\tS3", "S2\tS3\tS4"};
    std::stringstream stream;
    ASSERT_TRUE(saveStage1Lists(stream, lists));
    // The count leaves out the key, so two entries give a 2 followed by three numbered lines, the
    // key being number 0.
    EXPECT_EQ(stream.str(), "2\n0:5-abc\n1:S1\tS2\tS3\n2:S2\tS3\tS4\n");
    Stage1Lists back;
    ASSERT_TRUE(readStage1Lists(stream, back));
    EXPECT_EQ(back.key, "5-abc");
    EXPECT_EQ(back.entries, lists.entries);

    // The last three fail on an entry too few, on index 2 where 1 is due, and on a missing colon.
    for (const char* bad : {"", "2\n", "x\n0:k\n", "2\n0:k\n1:a\n", "1\n0:k\n2:a\n", "1\n0:k\n1 a\n"}) {
        std::istringstream in(bad);
        Stage1Lists refused;
        // An old key shows that a refused read clears the lists instead of leaving them as they
        // were.
        refused.key = "stale";
        EXPECT_FALSE(readStage1Lists(in, refused)) << bad;
        EXPECT_TRUE(refused.key.empty());
    }
}
