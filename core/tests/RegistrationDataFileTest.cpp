// The registration data file as the scan processor writes it beside a scan
// and the modelling program reads it: a tree of sample points through a
// real file, checked byte by byte.

#include "core/KdTree.h"
#include "core/NativePath.h"
#include "core/ReplaceFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <stdlib.h>
#include <unistd.h>

namespace {

class RegistrationFile : public testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/wzr-file-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        path_ = dir_ + "/scan.wzr";
    }
    void TearDown() override
    {
        ::unlink(path_.c_str());
        ::rmdir(dir_.c_str());
    }

    std::string save(const KdTree& tree)
    {
        ReplaceFile file(path_);
        EXPECT_TRUE(file.isOpen());
        EXPECT_TRUE(writeKdTree(file.out(), tree, "Saving Registration Data"));
        EXPECT_TRUE(file.commit());
        std::ifstream in(nativePath(path_), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    void overwrite(const std::string& bytes)
    {
        std::ofstream out(nativePath(path_), std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    bool load(KdTree& tree)
    {
        std::ifstream in(nativePath(path_), std::ios::binary);
        return readKdTree(in, tree, "Reading Reference Registration Data");
    }

    std::string dir_;
    std::string path_;
};

int32_t i32(const std::string& s, std::size_t at)
{
    int32_t v;
    std::memcpy(&v, s.data() + at, 4);
    return v;
}

// Field of node i's record.
int32_t field(const std::string& s, int node, int offset) { return i32(s, 140 + 42 * (node - 1) + offset); }

}  // namespace

TEST_F(RegistrationFile, SmallTreesAreLaidOutAsMediansOfTheirXOrder)
{
    struct Case {
        std::vector<KdPoint> points;
        int32_t root;
        int32_t upper;  // root's upper child (0 or -1 for none)
        int32_t lower;
        uint8_t upperAxis;  // split axis of the upper child
    };
    const Case cases[] = {
        {{{5, 6, 7}}, 1, 0, 0, 0},
        // The first in x order is the root, the second its upper child on y.
        {{{2, 0, 0}, {1, 0, 0}}, 2, 1, 0, 1},
        // Four points: the second in x order is the root, the first below.
        {{{3, 0, 0}, {1, 0, 0}, {4, 0, 0}, {2, 0, 0}}, 4, -1, 2, 1},
    };
    for (const Case& c : cases) {
        KdTree tree;
        ASSERT_TRUE(tree.buildFromPoints(c.points.data(), int32_t(c.points.size()), 3));
        const std::string s = save(tree);
        const int n = int(c.points.size());
        ASSERT_EQ(s.size(), 140u + 42u * std::size_t(n));
        EXPECT_EQ(s.substr(0, 4), std::string("WZR\x01", 4));
        EXPECT_EQ(i32(s, 128), 1);
        EXPECT_EQ(i32(s, 132), c.root);
        EXPECT_EQ(i32(s, 136), n);
        EXPECT_EQ(s[140 + 42 * (c.root - 1) + 12], 0) << "the root splits along x";
        const int32_t upper = field(s, c.root, 4);
        const int32_t lower = field(s, c.root, 8);
        if (c.upper > 0) {
            EXPECT_EQ(upper, c.upper);
        } else if (c.upper == 0) {
            EXPECT_LE(upper, 0);
        } else {
            // The upper subtree holds the third and fourth points in x order.
            ASSERT_GT(upper, 0);
            EXPECT_TRUE(upper == 1 || upper == 3);
            EXPECT_EQ(s[140 + 42 * (upper - 1) + 12], char(c.upperAxis));
        }
        if (c.lower > 0) {
            EXPECT_EQ(lower, c.lower);
        } else {
            EXPECT_LE(lower, 0);
        }
        if (c.upper > 0) {
            EXPECT_EQ(s[140 + 42 * (c.upper - 1) + 12], char(c.upperAxis));
        }

        KdTree back;
        ASSERT_TRUE(load(back));
        EXPECT_EQ(back.rootIndex, c.root);
        EXPECT_EQ(back.nodeCount, n);
    }
}

TEST_F(RegistrationFile, NodesWithoutPlanesCarryAZeroPlaneVector)
{
    const std::vector<KdPoint> points{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    KdTree tree;
    ASSERT_TRUE(tree.buildFromPoints(points.data(), 3, 3));
    const std::string s = save(tree);
    for (int node = 1; node <= 3; ++node)
        EXPECT_EQ(s.substr(140 + 42 * std::size_t(node - 1) + 26, 12), std::string(12, '\0'));
    KdTree back;
    ASSERT_TRUE(load(back));
    for (int node = 1; node <= 3; ++node) {
        const KdPoint& plane = back.nodes->at(node).normal;
        EXPECT_EQ(plane.x * plane.x + plane.y * plane.y + plane.z * plane.z, 0.0f);
    }
}

TEST_F(RegistrationFile, ALongerHeaderMovesTheTreeDescriptionAndOtherVersionsAreRefused)
{
    const std::vector<KdPoint> points{{1, 0, 0}, {2, 0, 0}};
    KdTree tree;
    ASSERT_TRUE(tree.buildFromPoints(points.data(), 2, 3));
    const std::string s = save(tree);

    // Bytes 5 and 6 holding 200 and 0: the description follows at 200.
    std::string longer = s;
    longer.insert(128, std::string(72, '\0'));
    longer[5] = char(200);
    longer[6] = 0;
    overwrite(longer);
    KdTree back;
    ASSERT_TRUE(load(back));
    EXPECT_EQ(back.rootIndex, 1);
    EXPECT_EQ(back.nodeCount, 2);

    // A version this program cannot read is refused rather than taken as an
    // empty tree, which would pass for a scan without registration data.
    std::string version2 = s;
    version2[3] = 2;
    overwrite(version2);
    KdTree refused;
    EXPECT_FALSE(load(refused));
    EXPECT_EQ(refused.nodeCount, 0);

    std::string wrongMagic = s;
    wrongMagic[0] = 'X';
    overwrite(wrongMagic);
    EXPECT_FALSE(load(refused));
}
