/*
 * Tests the search for survey triangles, the split of large surveys into regions, the renaming of
 * scan targets, and the text file of triangle names. A survey goes into findRegistrationTriangles,
 * which returns a tree of side lengths and fills in the names that belong to its nodes. Tree and
 * names then go together into matchTargetConstellation, which renames targets in the scan table
 * itself, so both must come from the same build. Random surveys use fixed seeds and can be
 * repeated exactly. The log and the progress functions are shared by the whole process, so tests
 * that set them put the former ones back.
 */
#include "modeller/registration/TargetConstellation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <cstdint>
#include <random>
#include <set>
#include <sstream>

namespace {

TargetTable tableOf(const std::vector<std::pair<std::string, Vector>>& targets)
{
    TargetTable table;
    // The name goes in twice, as the table's key and as the target's own name. A rename has to
    // change both, which the moved scan test checks.
    for (const auto& [name, p] : targets) table.emplace(name, TargetPos(name, FloatVector(p), FloatVector(), 0));
    return table;
}

// Quiet routines for the tests.
class ConstellationTest : public ::testing::Test {
protected:
    // The setter returns the log used until now, and TearDown puts it back. TearDown also runs
    // when an ASSERT ends a test early.
    void SetUp() override { saved = setConstellationLog(nullptr); }
    void TearDown() override { setConstellationLog(saved); }
    std::ostream* saved = nullptr;
};

// Uniform in [0, 1) from the generator's raw output (the same on any library).
double unit(std::mt19937& random) { return double(random()) / 4294967296.0; }

// A point with coordinates up to the extents, drawn in x, y, z order (not
// left to the order a compiler evaluates arguments in).
Vector randomPoint(std::mt19937& random, const Vector& extent)
{
    // The largest value of unit() is 4294967295 / 4294967296, just below 1, so an extent of 45
    // gives coordinates from 0 up to but not including 45.
    const double x = unit(random) * extent.x;
    const double y = unit(random) * extent.y;
    const double z = unit(random) * extent.z;
    return Vector(x, y, z);
}

// Survey targets spread through a plant's volume, at least 1.5 m apart.
std::vector<std::pair<std::string, Vector>> plantSurvey(int count, std::uint32_t seed)
{
    std::mt19937 random(seed);
    std::vector<std::pair<std::string, Vector>> out;
    // Draws until enough points are kept; one that lies too near an earlier point is thrown away.
    // The count must fit into 45 x 45 x 8 at this spacing, or the loop would not end.
    while (static_cast<int>(out.size()) < count) {
        const Vector p = randomPoint(random, Vector(45, 45, 8));
        bool apart = true;
        for (const auto& [name, q] : out) apart = apart && vectorLength(p - q) > 1.5;
        // Numbering follows the order of acceptance, so targets[i] is named S followed by 100 + i.
        if (apart) out.emplace_back("S" + std::to_string(out.size() + 100), p);
    }
    return out;
}

// A rigid motion: rotation by angle about a unit axis, then a shift.
struct Motion {
    Vector axis;
    double angle;
    Vector shift;
    Vector operator()(const Vector& p) const
    {
        // This is Rodrigues' formula: p cos + (k x p) sin + k (k . p)(1 - cos), then the shift.
        // With k along z and p = (1, 0, 0), the dot product is 0 and the cross product (0, 1, 0),
        // so p turns to (cos, sin, 0).
        const double c = std::cos(angle), s = std::sin(angle);
        const Vector k = axis;
        const double d = k.x * p.x + k.y * p.y + k.z * p.z;
        const Vector cross(k.y * p.z - k.z * p.y, k.z * p.x - k.x * p.z, k.x * p.y - k.y * p.x);
        return Vector(p.x * c + cross.x * s + k.x * d * (1 - c) + shift.x,
                      p.y * c + cross.y * s + k.y * d * (1 - c) + shift.y,
                      p.z * c + cross.z * s + k.z * d * (1 - c) + shift.z);
    }
};

// The names text of node m, split at its commas.
std::vector<std::string> cornersOf(const std::string& text)
{
    std::vector<std::string> out;
    std::stringstream in(text);
    // A name must not hold a comma, or its triangle would seem to have more than three corners.
    // The tests that reach corners by index check for three first.
    for (std::string part; std::getline(in, part, ',');) out.push_back(part);
    return out;
}

}  // namespace

TEST_F(ConstellationTest, EveryTreeNodeHoldsTheSidesOfTheTriangleItNames)
{
    const TargetTable survey = tableOf(plantSurvey(30, 7));
    TriangleNames names;
    int count = 0;
    const std::unique_ptr<KdTree> tree = findRegistrationTriangles(survey, 10.0, 18.0, names, count);
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(names.survey, surveyFingerprint(survey));
    ASSERT_EQ(count, names.count());
    ASSERT_EQ(tree->nodeCount, count);
    // Every triangle in each of its six vertex orders.
    EXPECT_EQ(count % 6, 0);
    std::set<std::string> seen;
    // Nodes and names are numbered from 1. names.names[0] is a filler that count() leaves out, so
    // the loop runs up to and including count.
    for (int m = 1; m <= count; ++m) {
        const std::vector<std::string> c = cornersOf(names.names[std::size_t(m)]);
        ASSERT_EQ(c.size(), 3u) << names.names[std::size_t(m)];
        const Vector a(survey.at(c[0]).position), b(survey.at(c[1]).position), d(survey.at(c[2]).position);
        const KdPoint& p = tree->nodes->at(m).point;
        // The sides run round the triangle in the order of its name: first to second corner,
        // second to third, third back to first. Positions are held in single precision, hence the
        // tolerance of 1e-4.
        EXPECT_NEAR(p.x, vectorLength(a - b), 1e-4);
        EXPECT_NEAR(p.y, vectorLength(b - d), 1e-4);
        EXPECT_NEAR(p.z, vectorLength(d - a), 1e-4);
        for (float side : {p.x, p.y, p.z}) {
            EXPECT_GT(side, 10.0f);
            EXPECT_LT(side, 18.0f);
        }
        // insert() reports false for a text it already holds. The six orders of one triangle are
        // six different texts, so they do not count as repeats.
        EXPECT_TRUE(seen.insert(names.names[std::size_t(m)]).second) << "twice: " << names.names[std::size_t(m)];
    }
}

TEST_F(ConstellationTest, TheSurveysExtremeTargetsTakePartInNoTriangle)
{
    const auto targets = plantSurvey(30, 11);
    const TargetTable survey = tableOf(targets);
    std::set<std::string> extremes;
    // Gathers the lowest and the highest target of each axis. One target can be extreme on two
    // axes, so the set may end up with fewer than six names.
    for (int axis = 0; axis < 3; ++axis) {
        auto value = [axis](const std::pair<std::string, Vector>& t) {
            return axis == 0 ? t.second.x : (axis == 1 ? t.second.y : t.second.z);
        };
        auto [low, high] = std::minmax_element(targets.begin(), targets.end(),
                                               [&](const auto& a, const auto& b) { return value(a) < value(b); });
        extremes.insert(low->first);
        extremes.insert(high->first);
    }
    TriangleNames names;
    int count = 0;
    // A null tree goes with zero triangles, so this check also makes sure that the loop below has
    // corners to look at.
    ASSERT_NE(findRegistrationTriangles(survey, 10.0, 18.0, names, count), nullptr);
    for (int m = 1; m <= count; ++m)
        for (const std::string& corner : cornersOf(names.names[std::size_t(m)]))
            EXPECT_EQ(extremes.count(corner), 0u) << corner;
}

TEST_F(ConstellationTest, OneTargetInsideTheOthersBoxMakesNoTriangle)
{
    // Only the middle target lies strictly inside the survey's box.
    const TargetTable survey = tableOf({{"A", Vector(0, 0, 0)},
                                        {"B", Vector(14, 1, 9)},
                                        {"C", Vector(3, 13, 4)},
                                        {"D", Vector(6, 5, 3)}});
    TriangleNames names;
    // Starting at -1 shows that the search itself writes the 0 when it finds nothing.
    int count = -1;
    // The limits 0 and 100 would admit all the sides between these four targets, so the null tree
    // comes from the border rule and not from the lengths.
    EXPECT_EQ(findRegistrationTriangles(survey, 0.0, 100.0, names, count), nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(names.count(), 0);
    EXPECT_EQ(findRegistrationTriangles(TargetTable(), 10.0, 18.0, names, count), nullptr);
}

TEST_F(ConstellationTest, ASurveyAtOneHeightStillMakesTriangles)
{
    // All targets at z = 2: only the x and y extremes are border targets.
    const TargetTable survey = tableOf({{"A", Vector(0, 0, 2)},
                                        {"B", Vector(40, 1, 2)},
                                        {"C", Vector(2, 40, 2)},
                                        {"D", Vector(38, 39, 2)},
                                        {"E", Vector(10, 10, 2)},
                                        {"F", Vector(22, 12, 2)},
                                        {"G", Vector(15, 24, 2)}});
    TriangleNames names;
    int count = -1;
    // The sides of E, F and G are about 12.17, 13.89 and 14.87, all inside the limits. D at (38,
    // 39) is within the box as well, but at least 27 away from these three, so it can take part in
    // no triangle.
    const auto tree = findRegistrationTriangles(survey, 10.0, 18.0, names, count);
    ASSERT_NE(tree, nullptr);
    // E, F and G lie inside; their one triangle is listed in its six orders.
    EXPECT_EQ(count, 6);
    for (int m = 1; m <= count; ++m) {
        const std::vector<std::string> corners = cornersOf(names.names[std::size_t(m)]);
        ASSERT_EQ(corners.size(), 3u);
        EXPECT_EQ(std::set<std::string>(corners.begin(), corners.end()), (std::set<std::string>{"E", "F", "G"}));
    }
}

TEST_F(ConstellationTest, SidesAtTheWindowsEndsExcludeTheTriangle)
{
    struct Case {
        // |PR| is the root of rx^2 + ry^2: (5, 12) gives 13, (9, 12) gives 15 and (6, 7) gives
        // 9.22. In the first and third rows the other two sides are equal and well inside, so |PQ|
        // alone decides. 10 and 18 are exact in binary, so those rows meet the limit itself and
        // not a rounded neighbour.
        double qx, rx, ry;
        int triangles;
    };
    // P Q R with P at the origin, Q on x, R above the middle; far targets
    // hold the survey's extremes so that P, Q and R lie inside its box.
    const Case cases[] = {
        {10.0, 5.0, 12.0, 0},  // |PQ| exactly 10
        {10.5, 5.0, 12.0, 6},  // all three sides inside
        {18.0, 9.0, 12.0, 0},  // |PQ| exactly 18
        {17.5, 9.0, 12.0, 6},  // all three sides inside
        {12.0, 6.0, 7.0, 0},   // |PR| below 10
    };
    for (const Case& c : cases) {
        const TargetTable survey = tableOf({{"P", Vector(0, 0, 0)},
                                            {"Q", Vector(c.qx, 0, 0)},
                                            {"R", Vector(c.rx, c.ry, 0)},
                                            {"X1", Vector(-100, 1, 1)},
                                            {"X2", Vector(100, 2, 2)},
                                            {"Y1", Vector(1, -100, 3)},
                                            {"Y2", Vector(2, 100, 4)},
                                            {"Z1", Vector(3, 1, -100)},
                                            {"Z2", Vector(4, 2, 100)}});
        TriangleNames names;
        int count = -1;
        const std::unique_ptr<KdTree> tree = findRegistrationTriangles(survey, 10.0, 18.0, names, count);
        EXPECT_EQ(count, c.triangles) << c.qx;
        // No triangles must give a null tree and not an empty one, so callers can test the pointer
        // alone.
        EXPECT_EQ(tree != nullptr, c.triangles > 0) << c.qx;
    }
}

TEST_F(ConstellationTest, LargeSurveysSplitIntoRegionsOfAtMost400)
{
    struct Case {
        int targets;
        std::size_t regions;
    };
    // 400 is the largest count that stays whole and 401 the smallest that is split. 1601 targets
    // would not fit into four regions of 400; they do because border targets belong to no region.
    for (const Case c : {Case{400, 1}, Case{401, 2}, Case{1601, 4}}) {
        std::vector<Vector> positions;
        for (const auto& [name, p] : plantSurvey(c.targets, 3)) positions.push_back(p);
        const SurveyRegions regions = splitSurveyIntoRegions(positions);
        ASSERT_EQ(regions.members.size(), c.regions) << c.targets;
        // Collects the members of all regions to find targets placed twice or lost. Of 1601
        // targets in 4 regions, at least 1601 - 6 - 3 = 1592 must arrive here.
        std::set<int> placed;
        for (std::size_t r = 0; r < c.regions; ++r) {
            EXPECT_LE(regions.members[r].size(), 400u);
            for (int i : regions.members[r]) {
                const Vector& p = positions[std::size_t(i)];
                // Both ends are strict, so a target exactly on a dividing plane is a member of
                // neither side.
                EXPECT_TRUE(p.x > regions.mins[r].x && p.x < regions.maxs[r].x && p.y > regions.mins[r].y && p.y < regions.maxs[r].y && p.z > regions.mins[r].z && p.z < regions.maxs[r].z);
                EXPECT_TRUE(placed.insert(i).second) << "in two regions: " << i;
            }
        }
        // Only border targets stay out: the six extremes at most, and the
        // splitting targets.
        EXPECT_GE(placed.size(), std::size_t(c.targets) - 6 - (c.regions - 1));
    }
    // 401: the root's x divides the two regions.
    std::vector<Vector> positions;
    for (const auto& [name, p] : plantSurvey(401, 3)) positions.push_back(p);
    const SurveyRegions two = splitSurveyIntoRegions(positions);
    EXPECT_EQ(two.maxs[0].x, two.mins[1].x);
    // Only x is cut by this split, so the upper y limit is the same for both regions.
    EXPECT_EQ(two.maxs[0].y, two.maxs[1].y);
}

TEST_F(ConstellationTest, MovedScansWithMissingExtraAndNoisyTargetsTakeTheirSurveyNames)
{
    const auto targets = plantSurvey(30, 7);
    const TargetTable survey = tableOf(targets);
    TriangleNames names;
    int count = 0;
    const std::unique_ptr<KdTree> tree = findRegistrationTriangles(survey, 10.0, 18.0, names, count);
    ASSERT_NE(tree, nullptr);

    struct Case {
        const char* what;
        Motion motion;
        int skipEvery;  // every n-th survey target is not seen (0: none)
        int extras;     // targets the survey does not hold
        double noise;   // largest error of each coordinate
    };
    // Three components of this size make an axis of length 1, which Motion relies on. The minus
    // sign in the last case does not alter the length.
    const double tilt = 1 / std::sqrt(3.0);
    const Case cases[] = {
        {"turned and moved", {Vector(0, 0, 1), 0.7, Vector(120, -40, 3)}, 0, 0, 0.0},
        {"tilted", {Vector(tilt, tilt, tilt), 2.1, Vector(-5, 8, 1)}, 0, 0, 0.0},
        {"targets missing", {Vector(0, 0, 1), -1.2, Vector(10, 10, 0)}, 3, 0, 0.0},
        {"extra targets", {Vector(0, 0, 1), 0.3, Vector(0, 50, 0)}, 0, 4, 0.0},
        {"noisy", {Vector(0, 0, 1), 2.5, Vector(7, 7, 7)}, 0, 0, 0.003},
        {"all at once", {Vector(tilt, -tilt, tilt), 0.9, Vector(30, 0, -2)}, 4, 3, 0.002},
    };
    for (const Case& c : cases) {
        // Each case starts the generator afresh, so adding or removing a case does not change the
        // noise and extras of the others.
        std::mt19937 random(99);
        std::vector<std::pair<std::string, Vector>> seen;
        std::map<std::string, std::string> twinOf;
        for (std::size_t i = 0; i < targets.size(); ++i) {
            // Every third means targets 0, 3, 6 up to 27, so 20 of 30 remain; every fourth leaves
            // 22. The test for zero has to come first, since a remainder by zero is undefined.
            if (c.skipEvery > 0 && i % std::size_t(c.skipEvery) == 0) continue;
            Vector p = c.motion(targets[i].second);
            // Points from 0 to 2 less 1 lie between -1 and 1, so the factor makes noise the
            // largest error of each coordinate, in both directions.
            p = p + (randomPoint(random, Vector(2, 2, 2)) - Vector(1, 1, 1)) * c.noise;
            // The prefix marks a target that still has its scan name. Survey names begin with a
            // capital S, so the checks below can tell the two apart by it.
            const std::string name = "scan_" + std::to_string(seen.size() + 10);
            seen.emplace_back(name, p);
            twinOf[name] = targets[i].first;
        }
        // Extras are moved like the rest but left out of twinOf. The x in their names keeps them
        // from clashing with scan_10 and its followers.
        for (int e = 0; e < c.extras; ++e)
            seen.emplace_back("scan_x" + std::to_string(e),
                              c.motion(randomPoint(random, Vector(45, 45, 8))));
        TargetTable scan = tableOf(seen);
        // Renaming replaces keys in the table, so the size is kept to show that no target gets
        // lost on the way.
        const std::size_t size = scan.size();

        // The limits are passed in the opposite order from the call that built the tree. Noise of
        // 0.003 at both ends changes a side by at most 2 * 0.003 * sqrt(3), about 0.0104, which is
        // well below the 0.05 given as tolerance.
        EXPECT_TRUE(matchTargetConstellation(*tree, scan, survey, 18.0, 10.0, 0.05, names)) << c.what;
        ASSERT_EQ(scan.size(), size) << c.what;
        // The twins that lie in a survey triangle the scan sees whole.
        std::set<std::string> seenTwins, inSeenTriangles;
        for (const auto& [name, twin] : twinOf) seenTwins.insert(twin);
        // A scan target can only be recognised through a survey triangle whose three corners are
        // all in the scan. The expected number is therefore counted from the triangles, as a
        // target may be seen and still belong to none.
        for (int m = 1; m <= count; ++m) {
            const std::vector<std::string> corners = cornersOf(names.names[std::size_t(m)]);
            if (std::all_of(corners.begin(), corners.end(),
                            [&](const std::string& corner) { return seenTwins.count(corner) != 0; }))
                inSeenTriangles.insert(corners.begin(), corners.end());
        }
        const int expected = static_cast<int>(inSeenTriangles.size());
        int named = 0;
        for (const auto& [key, target] : scan) {
            EXPECT_EQ(key, target.name) << c.what;
            if (key.rfind("scan_", 0) == 0) continue;
            ++named;
            // A renamed target carries its own twin's name; extras none.
            bool isTwin = false;
            for (const auto& [name, twin] : twinOf) isTwin = isTwin || twin == key;
            EXPECT_TRUE(isTwin) << c.what << ": " << key;
        }
        // Every target of a seen survey triangle is found.
        EXPECT_EQ(named, expected) << c.what;
        // One triangle is the smallest possible match. Without this, a case with nothing to expect
        // and nothing named would pass the comparison above.
        EXPECT_GE(named, 3) << c.what;
        for (const auto& [key, target] : scan)
            if (key.rfind("scan_", 0) != 0) {
                // The scan position sits where the survey twin's does after the motion.
                const Vector there = c.motion(Vector(survey.at(key).position));
                // Noise moves a point by at most 0.003 * sqrt(3), about 0.0052, so 0.01 is enough.
                // Survey targets stand more than 1.5 apart, so a name given to the wrong twin
                // would fail here.
                EXPECT_LT(vectorLength(Vector(target.position) - there), 0.01) << c.what << ": " << key;
            }
    }
}

TEST_F(ConstellationTest, ScansThatCannotMatchKeepTheirNames)
{
    const auto targets = plantSurvey(30, 7);
    const TargetTable survey = tableOf(targets);
    TriangleNames names;
    int count = 0;
    const std::unique_ptr<KdTree> tree = findRegistrationTriangles(survey, 10.0, 18.0, names, count);
    ASSERT_NE(tree, nullptr);

    // Two targets make no triangle.
    TargetTable two = tableOf({{"a", targets[1].second}, {"b", targets[2].second}});
    EXPECT_FALSE(matchTargetConstellation(*tree, two, survey, 18.0, 10.0, 0.05, names));
    EXPECT_EQ(two.count("a"), 1u);

    // Named already: nothing to change.
    TargetTable named = survey;
    // The result tells whether names changed and not whether the targets fit: this table is the
    // survey itself, so it fits perfectly and still gives false.
    EXPECT_FALSE(matchTargetConstellation(*tree, named, survey, 18.0, 10.0, 0.05, names));
    EXPECT_EQ(named.size(), survey.size());

    // A tolerance no larger than the first step searches nothing.
    TargetTable moved;
    for (const auto& [name, p] : targets) moved.emplace("m" + name, TargetPos("m" + name, FloatVector(p), FloatVector(), 0));
    // The refused call must leave the m names in place, because the next line uses the same table
    // again with a larger tolerance and expects it to be renamed.
    EXPECT_FALSE(matchTargetConstellation(*tree, moved, survey, 18.0, 10.0, 0.01, names));
    EXPECT_TRUE(matchTargetConstellation(*tree, moved, survey, 18.0, 10.0, 0.02, names));

    // Names that do not belong to the tree (too few, or not in the survey)
    // change nothing and read nothing outside them.
    TriangleNames few;
    // The one text has two corners instead of three, and the tree's nodes from 2 upwards have no
    // text at all.
    few.names = {std::string(), "S100,S101"};
    TargetTable third;
    for (const auto& [name, p] : targets) third.emplace("t" + name, TargetPos("t" + name, FloatVector(p), FloatVector(), 0));
    // third has to come out unchanged, since the check with foreign names below uses it again.
    EXPECT_FALSE(matchTargetConstellation(*tree, third, survey, 18.0, 10.0, 0.05, few));
    TriangleNames strangers = names;
    // Starts at 1 to keep the filler in place. The number of texts still fits the tree, but no
    // corner can be found in the survey.
    for (std::size_t m = 1; m < strangers.names.size(); ++m) strangers.names[m] = "N1,N2,N3";
    EXPECT_FALSE(matchTargetConstellation(*tree, third, survey, 18.0, 10.0, 0.05, strangers));
}

TEST_F(ConstellationTest, ANameTwoTargetsWouldTakeGoesToNeither)
{
    // Two scan triangles congruent to one survey triangle: both claim its names.
    const TargetTable survey = tableOf({{"P", Vector(0, 0, 0)},
                                        {"Q", Vector(11, 0, 0)},
                                        {"R", Vector(4, 13, 0)},
                                        {"X1", Vector(-100, 1, 1)},
                                        {"X2", Vector(100, 2, 2)},
                                        {"Y1", Vector(1, -100, 3)},
                                        {"Y2", Vector(2, 100, 4)},
                                        {"Z1", Vector(3, 1, -100)},
                                        {"Z2", Vector(4, 2, 100)}});
    TriangleNames names;
    int count = 0;
    const std::unique_ptr<KdTree> tree = findRegistrationTriangles(survey, 10.0, 18.0, names, count);
    ASSERT_NE(tree, nullptr);
    // d, e and f repeat a, b and c at a height of 200, so both groups have sides of 11, about
    // 14.76 and about 13.6. The gap is far beyond 18, so no triangle mixes the two.
    TargetTable scan = tableOf({{"a", Vector(0, 0, 0)},
                                {"b", Vector(11, 0, 0)},
                                {"c", Vector(4, 13, 0)},
                                {"d", Vector(0, 0, 200)},
                                {"e", Vector(11, 0, 200)},
                                {"f", Vector(4, 13, 200)}});
    // Nothing tells which group is the real one, so the rename is dropped for both and the call
    // reports no change.
    EXPECT_FALSE(matchTargetConstellation(*tree, scan, survey, 18.0, 10.0, 0.05, names));
    for (const char* name : {"a", "b", "c", "d", "e", "f"}) EXPECT_EQ(scan.count(name), 1u) << name;
}

TEST(TargetConstellation, TheFingerprintFollowsTheSurvey)
{
    const std::vector<std::pair<std::string, Vector>> surveyed = {
        {"S1", Vector(0, 0, 0)}, {"S2", Vector(6, 0, 0)}, {"S3", Vector(0, 8, 1)}};
    TargetTable survey = tableOf(surveyed);
    const std::string key = surveyFingerprint(survey);
    // A second table built from the same data gives the same key, so the key depends on the
    // contents and not on the object.
    EXPECT_EQ(surveyFingerprint(tableOf(surveyed)), key);
    survey.at("S3").position.x += 0.01f;
    EXPECT_NE(surveyFingerprint(survey), key);
    survey = tableOf(surveyed);
    // Names and positions are back to the start here, so the flag alone must change the key.
    survey.at("S3").setUseForRegistration(false);
    EXPECT_NE(surveyFingerprint(survey), key);
}

TEST(TargetConstellation, NamesRoundTripAndBadNamesFilesAreRefused)
{
    TriangleNames names;
    names.survey = "5-abc";
    names.names = {std::string(), "S1,S2,S3", "S2,S3,S1"};
    std::stringstream stream;
    ASSERT_TRUE(writeTriangleNames(stream, names));
    EXPECT_EQ(stream.str(), "2\n0:S1,S2,S3\n1:S2,S3,S1\n5-abc\n");
    TriangleNames back;
    ASSERT_TRUE(readTriangleNames(stream, back));
    EXPECT_EQ(back.survey, "5-abc");
    EXPECT_EQ(back.names, names.names);
    EXPECT_EQ(back.count(), 2);

    // A name holding a colon keeps it.
    std::istringstream colon("1\n0:A:1,B,C\nk\n");
    // Only the first colon ends the index; what follows it belongs to the text.
    ASSERT_TRUE(readTriangleNames(colon, back));
    EXPECT_EQ(back.names[1], "A:1,B,C");

    // Among the less plain cases are an index of -0, a negative count, a count too large for 32
    // bits, a colon with no digits before it, and a second numbered line where the survey's key is
    // due.
    for (const char* bad : {"", "2\n", "x\n0:a\nk\n", "2\n0:a\nk\n", "1\n1:a\nk\n", "2\n0:a\n2:b\nk\n",
                            "1\n0 a\nk\n", "1\n0:a\n", "1\n-0:a\nk\n", "-1\nk\n", "99999999999\n0:a\nk\n",
                            "1\n:a\nk\n", "1\n0:a\n0:b\n"}) {
        std::istringstream in(bad);
        TriangleNames refused;
        // Old contents are put in first, so the checks show that a refused read empties both
        // fields.
        refused.survey = "stale";
        refused.names = {std::string(), "x"};
        EXPECT_FALSE(readTriangleNames(in, refused)) << bad;
        EXPECT_TRUE(refused.survey.empty());
        EXPECT_TRUE(refused.names.empty());
    }
}

TEST(TargetConstellation, TheBuildPrintsItsRegionsAndTheMatchItsTriangles)
{
    // This test reads the log, so it does not use ConstellationTest, which switches the log off.
    std::ostringstream log;
    std::ostream* saved = setConstellationLog(&log);
    const TargetTable survey = tableOf(plantSurvey(30, 7));
    TriangleNames names;
    int count = 0;
    const std::unique_ptr<KdTree> tree = findRegistrationTriangles(survey, 10.0, 18.0, names, count);
    TargetTable scan;
    for (const auto& [name, target] : survey) scan.emplace("u" + name, TargetPos("u" + name, target.position, FloatVector(), 0));
    matchTargetConstellation(*tree, scan, survey, 18.0, 10.0, 0.05, names);
    // Must happen before log goes out of scope, or the routines would go on writing to a destroyed
    // stream.
    setConstellationLog(saved);
    for (const char* text : {"sMin :", "sMax :", "volume :", "regionMins[0] :", "regionCounts[0] :",
                             "numTriangles: ", "Testing for ", " to ", "Lengths: ", "result "})
        EXPECT_NE(log.str().find(text), std::string::npos) << text;
}

namespace {

// The progress functions are plain function pointers without user data, so what they record has to
// live outside the test. It is reset there before each use.
std::vector<std::string> progressTitles;
int progressDepth = 0, deepestProgress = 0;
void recordBegin(const char* title, int, bool)
{
    progressTitles.emplace_back(title);
    // The depth is raised before the comparison, so a stage opened while another is still open
    // would leave a 2 here.
    deepestProgress = std::max(deepestProgress, ++progressDepth);
}
bool recordEnd()
{
    --progressDepth;
    return true;
}

}  // namespace

TEST_F(ConstellationTest, EachStageShowsItsOwnProgressOneAtATime)
{
    progressTitles.clear();
    progressDepth = deepestProgress = 0;
    const KdProgressBeginFn begin = setKdProgressBegin(recordBegin);
    const KdProgressEndFn end = setKdProgressEnd(recordEnd);
    TriangleNames names, back;
    int count = 0;
    const std::unique_ptr<KdTree> tree = findRegistrationTriangles(tableOf(plantSurvey(30, 7)), 10.0, 18.0, names, count);
    std::stringstream file;
    const bool wrote = writeTriangleNames(file, names);
    const bool read = readTriangleNames(file, back);
    // The former functions return before the first ASSERT, so a failure cannot leave the recorders
    // in place for later tests.
    setKdProgressBegin(begin);
    setKdProgressEnd(end);
    ASSERT_NE(tree, nullptr);
    EXPECT_TRUE(wrote && read);
    // The one search call shows three stages, and writing and reading the names show one each, in
    // the order of the calls.
    EXPECT_EQ(progressTitles, (std::vector<std::string>{"Creating Registration Data Stage 1",
                                                        "Creating Registration Data Stage 2",
                                                        "Creating Registration Data Stage 3",
                                                        "Saving Registration Data Stage 2",
                                                        "Reading Registration Data Stage 2"}));
    // Zero means that each begin was met by an end, and the 1 below that no stage ran inside
    // another.
    EXPECT_EQ(progressDepth, 0);
    EXPECT_EQ(deepestProgress, 1);
}
