// The queries read a search-order copy of the tree with small subtrees
// scanned as buckets. These tests hold its answers to three references on
// the same tree: the plain recursion over the nodes (node, low subtree, high
// subtree), the walk over the node array (findNearestInNodes and
// findInBoxInNodes), and a brute-force pass over the points in search order.
#include "core/KdTree.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

KdTree makeTree(const std::vector<KdPoint>& pts, int dims, int threads = 0)
{
    KdTree t;
    EXPECT_TRUE(t.buildFromPoints(pts.data(), static_cast<std::int32_t>(pts.size()), dims, nullptr, threads));
    return t;
}

// Node indices in search order.
std::vector<std::int32_t> searchOrder(const KdTree& t)
{
    std::vector<std::int32_t> out, stack;
    if (t.rootIndex > 0)
        stack.push_back(t.rootIndex);
    while (!stack.empty()) {
        const std::int32_t i = stack.back();
        stack.pop_back();
        out.push_back(i);
        const KdNode& n = t.nodes->at(i);
        if (n.highChild > 0)
            stack.push_back(n.highChild);
        if (n.lowChild > 0)
            stack.push_back(n.lowChild);
    }
    return out;
}

double distanceOf(const KdPoint& q, const KdPoint& p)
{
    const KdPoint d = q - p;
    return std::sqrt(double(d.x) * d.x + double(d.y) * d.y + double(d.z) * d.z);
}

struct Hit {
    bool found;
    std::int32_t index;
    double radius;
    bool operator==(const Hit&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Hit& h)
{
    return os << (h.found ? "found " : "none ") << h.index << " at " << h.radius;
}

// The plain recursion, as literally as it reads.
void literalNearest(const KdTree& t, std::int32_t i, const KdPoint& q, std::int32_t& index, double& r)
{
    const KdNode& n = t.nodes->at(i);
    const int a = n.splitAxis;
    if (std::fabs(q[a] - n.point[a]) <= r) {
        const double dist = distanceOf(q, n.point);
        if (dist <= r) {
            index = n.pointIndex;
            r = dist;
        }
    }
    if (n.point[a] + r >= q[a] && n.lowChild > 0)
        literalNearest(t, n.lowChild, q, index, r);
    if (n.point[a] - r <= q[a] && n.highChild > 0)
        literalNearest(t, n.highChild, q, index, r);
}

Hit literal(const KdTree& t, const KdPoint& q, double radius)
{
    std::int32_t index = -1;
    if (t.rootIndex > 0)
        literalNearest(t, t.rootIndex, q, index, radius);
    return {index > 0, index, radius};
}

// Every point within the radius, the nearest, the last in search order of
// equals.
Hit brute(const KdTree& t, const KdPoint& q, double radius, const std::vector<std::int32_t>& order)
{
    Hit h{false, -1, radius};
    for (std::int32_t i : order) {
        const KdNode& n = t.nodes->at(i);
        const double d = distanceOf(q, n.point);
        if (d <= h.radius)
            h = {true, n.pointIndex, d};
    }
    return h;
}

Hit brute(const KdTree& t, const KdPoint& q, double radius) { return brute(t, q, radius, searchOrder(t)); }

Hit fast(const KdTree& t, const KdPoint& q, double radius)
{
    std::int32_t index = 7;
    const bool found = t.findNearest(q, index, radius);
    return {found, index, radius};
}

Hit inNodes(const KdTree& t, const KdPoint& q, double radius)
{
    std::int32_t index = 7;
    const bool found = t.findNearestInNodes(q, index, radius);
    return {found, index, radius};
}

void literalBox(const KdTree& t, std::int32_t i, const KdPoint& lo, const KdPoint& hi, std::vector<std::int32_t>& out)
{
    const KdNode& n = t.nodes->at(i);
    const KdPoint& p = n.point;
    if (lo.x < p.x && p.x < hi.x && lo.y < p.y && p.y < hi.y && lo.z < p.z && p.z < hi.z)
        out.push_back(n.pointIndex);
    const int a = n.splitAxis;
    if (lo[a] <= p[a] && n.lowChild > 0)
        literalBox(t, n.lowChild, lo, hi, out);
    if (p[a] <= hi[a] && n.highChild > 0)
        literalBox(t, n.highChild, lo, hi, out);
}

std::vector<std::int32_t> bruteBox(const KdTree& t, const KdPoint& lo, const KdPoint& hi)
{
    std::vector<std::int32_t> out;
    for (std::int32_t i : searchOrder(t)) {
        const KdPoint& p = t.nodes->at(i).point;
        if (lo.x < p.x && p.x < hi.x && lo.y < p.y && p.y < hi.y && lo.z < p.z && p.z < hi.z)
            out.push_back(t.nodes->at(i).pointIndex);
    }
    return out;
}

// Queries near and on the points, between lattice points and outside the
// cloud; boxes around them of several sizes.
std::vector<KdPoint> queriesFor(const std::vector<KdPoint>& pts, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> u(-12.0f, 12.0f);
    std::vector<KdPoint> qs;
    for (int k = 0; k < 60; ++k)
        qs.emplace_back(u(rng), u(rng), u(rng));
    for (std::size_t i = 0; i < pts.size() && qs.size() < 120; i += 1 + pts.size() / 40)
        qs.push_back(KdPoint::coordinatesOf(pts[i]));
    for (int k = 0; k < 30; ++k)
        qs.emplace_back(0.5f * float(k % 5), 0.5f * float((k / 5) % 3), 0.5f * float(k % 2));
    qs.emplace_back(0.0f, 0.0f, 0.0f);
    qs.emplace_back(-0.0f, 0.0f, -0.0f);
    return qs;
}

struct Cloud {
    const char* name;
    std::vector<KdPoint> points;
};

std::vector<Cloud> numericClouds()
{
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> u(-10.0f, 10.0f);
    std::uniform_int_distribution<int> lattice(0, 3);
    auto make = [&](std::size_t n, auto&& f) {
        std::vector<KdPoint> p(n);
        for (std::size_t i = 0; i < n; ++i)
            p[i] = f(i);
        return p;
    };
    std::vector<Cloud> clouds;
    clouds.push_back({"uniform", make(3000, [&](std::size_t) { return KdPoint(u(rng), u(rng), u(rng)); })});
    clouds.push_back({"each point three times", make(1500, [&](std::size_t i) {
                          static KdPoint last;
                          if (i % 3 == 0)
                              last = KdPoint(u(rng), u(rng), u(rng));
                          return last;
                      })});
    clouds.push_back({"one point repeated", make(700, [](std::size_t) { return KdPoint(1.5f, -2.0f, 0.25f); })});
    clouds.push_back({"small integer lattice, many ties", make(2000, [&](std::size_t) {
                          return KdPoint(float(lattice(rng)), float(lattice(rng)), float(lattice(rng)));
                      })});
    clouds.push_back({"on a line", make(900, [&](std::size_t) { return KdPoint(u(rng), 2.0f, -1.0f); })});
    clouds.push_back({"in a plane", make(1200, [&](std::size_t) { return KdPoint(u(rng), u(rng), 0.0f); })});
    clouds.push_back({"two far clusters", make(1000, [&](std::size_t i) {
                          const float off = i % 2 ? 5000.0f : -5000.0f;
                          return KdPoint(off + 0.01f * u(rng), 0.01f * u(rng), off + 0.01f * u(rng));
                      })});
    clouds.push_back({"signed zeros", make(300, [&](std::size_t i) {
                          const float z = i % 2 ? -0.0f : 0.0f;
                          return KdPoint(i % 3 ? z : 1.0f, i % 5 ? -z : 0.5f, z);
                      })});
    clouds.push_back({"sorted along x", make(800, [](std::size_t i) {
                          return KdPoint(float(i) * 0.01f, float(i % 7), float(i % 11));
                      })});
    for (std::size_t n = 1; n <= 40; ++n)
        clouds.push_back({"small", make(n, [&](std::size_t) {
                              return KdPoint(float(lattice(rng)), u(rng), float(lattice(rng)));
                          })});
    return clouds;
}

void expectSameAnswers(const KdTree& t, const std::vector<KdPoint>& queries, bool literalToo)
{
    ASSERT_TRUE(t.hasQueryLayout());
    const double radii[] = {0.0, 0.05, 0.5, 1.0, 3.0, 1e9, INFINITY};
    for (const KdPoint& q : queries) {
        for (double radius : radii) {
            SCOPED_TRACE(::testing::Message() << "query " << q.x << " " << q.y << " " << q.z << " radius " << radius);
            const Hit expected = brute(t, q, radius);
            ASSERT_EQ(fast(t, q, radius), expected);
            ASSERT_EQ(inNodes(t, q, radius), expected);
            if (literalToo) {
                ASSERT_EQ(literal(t, q, radius), expected);
            }
        }
        for (float half : {0.0f, 0.3f, 1.0f, 4.0f, 1e30f, -1.0f, -2.0f}) {
            const KdPoint h(half, half * 0.5f, half * 2.0f);
            KdPoint lo = q - h, hi = q + h;
            if (half < 0) {
                // Sides one step outside whole numbers (lattice planes,
                // splits of the lattice clouds) or exactly on them.
                for (int a = 0; a < 3; ++a) {
                    lo[a] = std::floor(q[a]) - 1.0f;
                    hi[a] = std::ceil(q[a]) + 1.0f;
                    if (half == -1.0f) {
                        lo[a] = std::nextafter(lo[a], -inf);
                        hi[a] = std::nextafter(hi[a], inf);
                    }
                }
            }
            const std::vector<std::int32_t> expected = bruteBox(t, lo, hi);
            std::vector<std::int32_t> got{-5}, nodesGot{-5};
            t.findInBox(lo, hi, t.rootIndex, got);
            t.findInBoxInNodes(lo, hi, t.rootIndex, nodesGot);
            ASSERT_EQ(got.front(), -5);  // appended, not cleared
            got.erase(got.begin());
            nodesGot.erase(nodesGot.begin());
            ASSERT_EQ(got, expected) << "box half " << half;
            ASSERT_EQ(nodesGot, expected) << "box half " << half;
            if (literalToo) {
                std::vector<std::int32_t> lit;
                literalBox(t, t.rootIndex, lo, hi, lit);
                ASSERT_EQ(lit, expected) << "box half " << half;
            }
        }
    }
}

TEST(KdTreeQueryTest, CopyAnswersAsThePlainSearchOnNumericClouds)
{
    unsigned seed = 1;
    for (const Cloud& c : numericClouds()) {
        for (int dims : {2, 3}) {
            SCOPED_TRACE(std::string(c.name) + " n " + std::to_string(c.points.size()) + " dims " +
                         std::to_string(dims));
            const KdTree t = makeTree(c.points, dims);
            expectSameAnswers(t, queriesFor(c.points, seed++), true);
        }
    }
}

// A cloud deep enough that searches go on below the breadth-first copy of
// the top levels, with subtrees there still larger than a bucket: answers
// as brute force, ties included (every point twice, on a lattice).
TEST(KdTreeQueryTest, LargeCloudAnswersAsBruteForce)
{
    std::mt19937 rng(91);
    std::uniform_real_distribution<float> u(0.0f, 10.0f);
    std::uniform_int_distribution<int> lattice(0, 200);
    constexpr std::size_t n = 2300000;
    std::vector<KdPoint> pts(n);
    for (std::size_t i = 0; i < n; ++i)
        pts[i] = i % 2 ? pts[i - 1]
                       : KdPoint(0.05f * float(lattice(rng)), 0.05f * float(lattice(rng)), 0.05f * float(lattice(rng)));
    const KdTree t = makeTree(pts, 3);
    ASSERT_TRUE(t.hasQueryLayout());
    const std::vector<std::int32_t> order = searchOrder(t);
    for (int k = 0; k < 12; ++k) {
        const KdPoint q = k % 3 ? KdPoint(u(rng), u(rng), u(rng)) : KdPoint::coordinatesOf(pts[rng() % n]);
        for (double radius : {0.0, 0.03, 1e9}) {
            SCOPED_TRACE(::testing::Message() << "query " << q.x << " " << q.y << " " << q.z << " radius " << radius);
            const Hit expected = brute(t, q, radius, order);
            ASSERT_EQ(fast(t, q, radius), expected);
            ASSERT_EQ(inNodes(t, q, radius), expected);
        }
    }
}

// A subtree below a split that is not a number is still searched: its
// points are numbers on that axis and can be nearest. The plain recursion
// compares with the split and so passes them over.
TEST(KdTreeQueryTest, PointsBelowASplitThatIsNotANumberAreFound)
{
    // Most points without an x: the root splits at NaN, every point with an
    // x lies below it, in subtrees larger than a bucket.
    {
        std::vector<KdPoint> pts;
        for (int i = 0; i < 90; ++i)
            pts.emplace_back(i % 3 ? nan : float(i), float(i % 7), float(i % 5));
        const KdTree t = makeTree(pts, 3);
        ASSERT_TRUE(std::isnan(t.nodes->at(t.rootIndex).point.x));
        std::size_t literalMisses = 0;
        for (int i = 0; i < 90; i += 3) {
            const KdPoint q(float(i) + 0.25f, float(i % 7), float(i % 5));
            const Hit expected{true, i + 1, 0.25};
            ASSERT_EQ(brute(t, q, 1.0), expected);
            ASSERT_EQ(fast(t, q, 1.0), expected);
            ASSERT_EQ(inNodes(t, q, 1.0), expected);
            literalMisses += literal(t, q, 1.0) != expected;
            const KdPoint h(0.5f, 0.5f, 0.5f);
            std::vector<std::int32_t> got, nodesGot;
            t.findInBox(q - h, q + h, t.rootIndex, got);
            t.findInBoxInNodes(q - h, q + h, t.rootIndex, nodesGot);
            ASSERT_EQ(got, (std::vector<std::int32_t>{i + 1}));
            ASSERT_EQ(nodesGot, got);
        }
        EXPECT_GT(literalMisses, 0u);
    }

    // Sorted on x: point 3 (x 1), then the two NaNs; the root is point 1
    // (NaN), point 3 its low child.
    const std::vector<KdPoint> pts{{nan, 0, 0}, {nan, 0, 0}, {1, 1, 1}};
    const KdTree t = makeTree(pts, 3);
    ASSERT_EQ(t.rootIndex, 1);
    ASSERT_EQ(t.nodes->at(1).lowChild, 3);
    const KdPoint q(1, 1, 1.5f);
    EXPECT_EQ(literal(t, q, 10.0), (Hit{false, -1, 10.0}));  // the fault the search avoids
    EXPECT_EQ(fast(t, q, 10.0), (Hit{true, 3, 0.5}));
    EXPECT_EQ(inNodes(t, q, 10.0), (Hit{true, 3, 0.5}));
    std::vector<std::int32_t> got, nodesGot;
    t.findInBox(KdPoint(0, 0, 0), KdPoint(2, 2, 2), t.rootIndex, got);
    t.findInBoxInNodes(KdPoint(0, 0, 0), KdPoint(2, 2, 2), t.rootIndex, nodesGot);
    EXPECT_EQ(got, (std::vector<std::int32_t>{3}));
    EXPECT_EQ(nodesGot, (std::vector<std::int32_t>{3}));
}

TEST(KdTreeQueryTest, CloudsWithNaNAndInfinityAnswerAsBruteForce)
{
    std::mt19937 rng(77);
    std::uniform_real_distribution<float> u(-10.0f, 10.0f);
    for (int variant = 0; variant < 3; ++variant) {
        std::vector<KdPoint> pts(4000);
        for (std::size_t i = 0; i < pts.size(); ++i) {
            pts[i] = KdPoint(u(rng), u(rng), u(rng));
            // Invalid scan returns as NaN: scattered, then half the cloud.
            if ((variant == 0 && i % 7 == 0) || (variant == 1 && i % 2 == 0))
                pts[i][static_cast<int>(i % 3)] = nan;
            if (variant == 2 && i % 11 == 0)
                pts[i][static_cast<int>(i % 3)] = i % 2 ? inf : -inf;
        }
        for (int dims : {2, 3}) {
            SCOPED_TRACE("variant " + std::to_string(variant) + " dims " + std::to_string(dims));
            const KdTree t = makeTree(pts, dims);
            expectSameAnswers(t, queriesFor(pts, 40u + static_cast<unsigned>(variant)), false);
        }
    }
}

// The distance across a split is taken in single precision, as the point
// test takes it. With coordinates 2^25 apart the difference rounds down, and
// a radius between the rounded and the exact difference must not drop the
// side that holds the nearest point.
TEST(KdTreeQueryTest, SideWithinRadiusInSinglePrecisionIsSearched)
{
    // Sorted on x: a far point and two at |x| 3 (by index); the root is the
    // first of the two, off the axis, the other lies on the query's far side.
    struct Case {
        std::vector<KdPoint> pts;
        float qx;
        std::int32_t root, nearest;
    };
    const Case cases[] = {
        {{{3, 0, 0}, {3, 5, 0}, {1e10f, 0, 0}}, 33554440.0f, 2, 1},      // nearest below the split
        {{{-3, 5, 0}, {-3, 0, 0}, {-1e10f, 0, 0}}, -33554440.0f, 1, 2},  // nearest above it
    };
    for (const Case& c : cases) {
        const KdTree t = makeTree(c.pts, 3);
        ASSERT_EQ(t.rootIndex, c.root);
        const KdPoint q(c.qx, 0, 0);  // |q| - 3 rounds to 33554436
        const double radius = 33554436.5;
        const Hit expected{true, c.nearest, 33554436.0};
        EXPECT_EQ(brute(t, q, radius), expected);
        EXPECT_EQ(fast(t, q, radius), expected);
        EXPECT_EQ(inNodes(t, q, radius), expected);
        EXPECT_NE(literal(t, q, radius), expected);  // |p - q| > r exactly: the plain recursion stops
    }

    // The same through inner nodes of a larger tree: few distinct x, far
    // queries, radii in the window between each rounded and exact distance.
    std::mt19937 rng(6);
    std::uniform_int_distribution<int> pick(0, 3);
    std::uniform_real_distribution<float> u(-2.0f, 2.0f);
    const float xs[] = {-3.0f, -1.0f, 3.0f, 5.0f};
    std::vector<KdPoint> pts(300);
    for (KdPoint& p : pts)
        p = KdPoint(xs[pick(rng)], u(rng), u(rng));
    for (int dims : {2, 3}) {
        const KdTree t = makeTree(pts, dims);
        std::size_t literalMisses = 0;
        for (float qx : {33554440.0f, -33554440.0f, 33554448.0f, -67108880.0f}) {
            for (float x : xs) {
                const KdPoint q(qx, 0.0f, 0.0f);
                const double radius = std::fabs(double(qx - x)) + 0.5;
                const Hit expected = brute(t, q, radius);
                ASSERT_EQ(fast(t, q, radius), expected) << qx << " " << x;
                ASSERT_EQ(inNodes(t, q, radius), expected) << qx << " " << x;
                literalMisses += literal(t, q, radius) != expected;
            }
        }
        EXPECT_GT(literalMisses, 0u);  // the window is hit
    }
}

TEST(KdTreeQueryTest, QueriesAndRadiiThatAreNotNumbersFindNothing)
{
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    std::vector<KdPoint> pts(500);
    for (KdPoint& p : pts)
        p = KdPoint(u(rng), u(rng), u(rng));
    const KdTree t = makeTree(pts, 3);
    struct Case {
        KdPoint q;
        double radius;
    };
    const Case cases[] = {
        {{nan, 0, 0}, 10.0},
        {{0, nan, 0}, 10.0},
        {{0, 0, nan}, INFINITY},
        {{0, 0, 0}, std::nan("")},
        {{0, 0, 0}, -1.0},
        {{0, 0, 0}, -INFINITY},
    };
    for (const Case& c : cases) {
        const Hit none{false, -1, c.radius};
        const Hit f = fast(t, c.q, c.radius), n = inNodes(t, c.q, c.radius), l = literal(t, c.q, c.radius);
        EXPECT_FALSE(f.found);
        EXPECT_EQ(f.index, -1);
        EXPECT_EQ(std::isnan(f.radius), std::isnan(c.radius));
        if (!std::isnan(c.radius)) {
            EXPECT_EQ(f, none);
            EXPECT_EQ(n, none);
            EXPECT_EQ(l, none);
        }
    }
    for (const KdPoint& bad : {KdPoint(nan, 0, 0), KdPoint(0, 0, nan)}) {
        std::vector<std::int32_t> got, nodesGot;
        t.findInBox(bad, KdPoint(2, 2, 2), t.rootIndex, got);
        t.findInBox(KdPoint(-2, -2, -2), bad, t.rootIndex, got);
        t.findInBoxInNodes(bad, KdPoint(2, 2, 2), t.rootIndex, nodesGot);
        EXPECT_TRUE(got.empty());
        EXPECT_TRUE(nodesGot.empty());
    }
}

TEST(KdTreeQueryTest, OneThreadBuildsTheSameTree)
{
    std::mt19937 rng(9);
    std::uniform_real_distribution<float> u(0.0f, 10.0f);
    std::vector<KdPoint> pts(200000);
    for (std::size_t i = 0; i < pts.size(); ++i)
        pts[i] = i % 5 == 0 && i > 0 ? pts[i - 1] : KdPoint(u(rng), u(rng), u(rng));
    for (int dims : {2, 3}) {
        const KdTree all = makeTree(pts, dims, 0), one = makeTree(pts, dims, 1);
        ASSERT_EQ(all.rootIndex, one.rootIndex);
        for (std::int32_t i = 1; i <= all.nodeCount; ++i) {
            ASSERT_EQ(all.nodes->at(i).lowChild, one.nodes->at(i).lowChild) << i;
            ASSERT_EQ(all.nodes->at(i).highChild, one.nodes->at(i).highChild) << i;
            ASSERT_EQ(all.nodes->at(i).splitAxis, one.nodes->at(i).splitAxis) << i;
        }
        for (int k = 0; k < 200; ++k) {
            const KdPoint q(u(rng), u(rng), u(rng));
            ASSERT_EQ(fast(all, q, 0.05), inNodes(all, q, 0.05));
            ASSERT_EQ(fast(one, q, 1e9), inNodes(all, q, 1e9));
        }
    }
}

// The build picks each median by selection; the split of the presorted
// columns (sortNodes and build) must give the same tree, also where the
// order is delicate: both zeros, NaN, infinities, repeats.
TEST(KdTreeQueryTest, SelectionBuildsTheTreeOfTheColumnSplit)
{
    std::mt19937 rng(15);
    std::uniform_int_distribution<int> pick(0, 7);
    const float values[] = {-0.0f, 0.0f, nan, inf, -inf, 1.0f, -1.0f, 1e-40f};
    std::vector<KdPoint> pts(20000);
    for (KdPoint& p : pts)
        p = KdPoint(values[pick(rng)], values[pick(rng)], values[pick(rng)]);
    for (int dims : {2, 3}) {
        const KdTree built = makeTree(pts, dims, 1);
        KdTree hand;
        ASSERT_TRUE(hand.allocateNodes(static_cast<std::int32_t>(pts.size())));
        for (std::int32_t i = 1; i <= hand.nodeCount; ++i) {
            hand.nodes->at(i).pointIndex = i;
            hand.nodes->at(i).point = pts[static_cast<std::size_t>(i - 1)];
        }
        IntGrid2D grid(1, 0, hand.nodeCount, 2);
        for (int c = 0; c < 3; ++c) {
            KdNodeArray copy = *hand.nodes;
            copy.sortNodes(c == 0 ? kdCompareX : (c == 1 ? kdCompareY : kdCompareZ));
            for (std::int32_t r = 1; r <= hand.nodeCount; ++r)
                grid.cellAt(r, c) = copy.at(r).pointIndex;
        }
        hand.rootIndex = grid.cellAt((hand.nodeCount + 1) / 2, 0);
        hand.build(0, 0, 0, grid, dims);
        ASSERT_EQ(built.rootIndex, hand.rootIndex);
        for (std::int32_t i = 1; i <= built.nodeCount; ++i) {
            ASSERT_EQ(built.nodes->at(i).lowChild, hand.nodes->at(i).lowChild) << i;
            ASSERT_EQ(built.nodes->at(i).highChild, hand.nodes->at(i).highChild) << i;
            ASSERT_EQ(built.nodes->at(i).splitAxis, hand.nodes->at(i).splitAxis) << i;
        }
    }
}

std::string streamOf(const KdTree& t)
{
    std::ostringstream os(std::ios::binary);
    EXPECT_TRUE(writeKdTree(os, t, "Saving Registration Data"));
    return os.str();
}

TEST(KdTreeQueryTest, ReadAndHandBuiltTreesGetTheCopy)
{
    std::mt19937 rng(4);
    std::uniform_real_distribution<float> u(-5.0f, 5.0f);
    std::vector<KdPoint> pts(3000);
    for (KdPoint& p : pts)
        p = KdPoint(u(rng), u(rng), u(rng));
    const KdTree built = makeTree(pts, 3);
    const std::vector<KdPoint> queries = queriesFor(pts, 8);

    KdTree read;
    std::istringstream is(streamOf(built), std::ios::binary);
    ASSERT_TRUE(readKdTree(is, read, "Reading Reference Registration Data"));
    expectSameAnswers(read, queries, true);

    // The build as its steps read: allocate, fill, sort columns, split.
    KdTree hand;
    ASSERT_TRUE(hand.allocateNodes(static_cast<std::int32_t>(pts.size())));
    for (std::int32_t i = 1; i <= hand.nodeCount; ++i) {
        hand.nodes->at(i).pointIndex = i;
        hand.nodes->at(i).point = pts[static_cast<std::size_t>(i - 1)];
    }
    EXPECT_FALSE(hand.hasQueryLayout());
    IntGrid2D grid(1, 0, hand.nodeCount, 2);
    for (int c = 0; c < 3; ++c) {
        KdNodeArray copy = *hand.nodes;
        copy.sortNodes(c == 0 ? kdCompareX : (c == 1 ? kdCompareY : kdCompareZ));
        for (std::int32_t r = 1; r <= hand.nodeCount; ++r)
            grid.cellAt(r, c) = copy.at(r).pointIndex;
    }
    hand.rootIndex = grid.cellAt((hand.nodeCount + 1) / 2, 0);
    hand.build(0, 0, 0, grid, 3);
    expectSameAnswers(hand, queries, true);
}

// A tree from a file need not be balanced: a chain of high children, each
// node one step further along x, every subtree longer than a bucket.
TEST(KdTreeQueryTest, UnbalancedTreeFromAStream)
{
    KdTree chain;
    const std::int32_t n = 100;
    ASSERT_TRUE(chain.allocateNodes(n));
    for (std::int32_t i = 1; i <= n; ++i) {
        KdNode& node = chain.nodes->at(i);
        node.pointIndex = i;
        node.point = KdPoint(float(i), float(i % 3), 0.5f * float(i % 2));
        node.splitAxis = 0;
        node.highChild = i < n ? i + 1 : 0;
        node.lowChild = 0;
    }
    chain.rootIndex = 1;
    KdTree read;
    std::istringstream is(streamOf(chain), std::ios::binary);
    ASSERT_TRUE(readKdTree(is, read, "Reading Scene Registration Data"));
    std::vector<KdPoint> queries;
    for (int k = -2; k < 2 * n + 4; ++k)
        queries.emplace_back(0.5f * float(k), 1.0f, 0.25f);
    expectSameAnswers(read, queries, true);
}

TEST(KdTreeQueryTest, CopyFollowsTheNodes)
{
    const std::vector<KdPoint> pts{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}};
    KdTree t = makeTree(pts, 3);
    ASSERT_TRUE(t.hasQueryLayout());

    // A point moved by hand is found where it now is once the copy is made
    // again; a moved point that keeps the split order is the case the
    // queries can serve.
    t.nodes->at(4).point = KdPoint(3, 0, 1);
    t.refreshQueryLayout();
    EXPECT_EQ(fast(t, KdPoint(3, 0, 1), 0.1), (Hit{true, 4, 0.0}));

    // Replaced members: the copy made from the old array is not used.
    KdTree other = makeTree({{9, 9, 9}}, 3);
    t.nodes = std::move(other.nodes);
    t.rootIndex = 1;
    EXPECT_FALSE(t.hasQueryLayout());
    EXPECT_EQ(fast(t, KdPoint(9, 9, 9), 0.5), (Hit{true, 1, 0.0}));

    t.clear();
    EXPECT_FALSE(t.hasQueryLayout());
    EXPECT_EQ(fast(t, KdPoint(9, 9, 9), 0.5), (Hit{false, -1, 0.5}));

    // Moved trees keep their copy.
    KdTree moved = makeTree(pts, 2);
    KdTree target = std::move(moved);
    EXPECT_TRUE(target.hasQueryLayout());
    EXPECT_EQ(fast(target, KdPoint(2, 0.2f, 0), 1.0), inNodes(target, KdPoint(2, 0.2f, 0), 1.0));
}

// A box search from a node other than the root lists that subtree only.
TEST(KdTreeQueryTest, BoxFromAnInnerNode)
{
    std::mt19937 rng(12);
    std::uniform_real_distribution<float> u(-3.0f, 3.0f);
    std::vector<KdPoint> pts(500);
    for (KdPoint& p : pts)
        p = KdPoint(u(rng), u(rng), u(rng));
    const KdTree t = makeTree(pts, 3);
    const std::int32_t start = t.nodes->at(t.rootIndex).highChild;
    std::vector<std::int32_t> got, expected;
    t.findInBox(KdPoint(-2, -2, -2), KdPoint(2, 2, 2), start, got);
    literalBox(t, start, KdPoint(-2, -2, -2), KdPoint(2, 2, 2), expected);
    EXPECT_FALSE(got.empty());
    EXPECT_EQ(got, expected);
}

}  // namespace
