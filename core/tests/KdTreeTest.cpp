/*
 * Checks a k-d tree over 3D points from build to query, stream form and progress reports. Points
 * go in as a plain array and come back as nodes numbered from 1, so pts[k] is point k + 1 in the
 * assertions. Small trees are compared with links worked out by hand, larger ones with a
 * brute-force scan, a plain recursive search or a second build over presorted columns. The stream
 * tests write a tree to a string, alter bytes at fixed offsets and read it back. The progress
 * tests share one global log, which a fixture clears before it installs the recording hooks and
 * which the hooks then fill.
 */
#include "core/KdTree.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <latch>
#include <random>
#include <sstream>
#include <streambuf>
#include <string>
#include <thread>
#include <vector>

namespace {

// The same seed gives the same points on every run of one build. C++ leaves open which of the
// three draws in the constructor call is made first, so a test should derive its expectations from
// the returned points, not from coordinates noted down elsewhere.
std::vector<KdPoint> randomPoints(int n, unsigned seed, float extent = 10.0f)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> d(-extent, extent);
    std::vector<KdPoint> pts(static_cast<std::size_t>(n));
    for (KdPoint& p : pts)
        p = KdPoint(d(rng), d(rng), d(rng));
    return pts;
}

// A failed build is reported here but does not stop the caller, which still gets the tree back.
// The points are only needed during this call by the tests that pass a temporary vector.
KdTree makeTree(const std::vector<KdPoint>& pts, int dims)
{
    KdTree t;
    EXPECT_TRUE(t.buildFromPoints(pts.data(), static_cast<std::int32_t>(pts.size()), dims));
    return t;
}

// Point indices of the subtree under node (empty for "none").
std::vector<std::int32_t> subtree(const KdTree& t, std::int32_t node)
{
    std::vector<std::int32_t> out;
    // The lambda is held in a std::function so that it can call itself by name. It yields
    // preorder: node, low subtree, high subtree. The box query test relies on that order; tests
    // that only care about membership sort the result first.
    std::function<void(std::int32_t)> walk = [&](std::int32_t i) {
        // Both 0 and -1 occur as "no child": allocated tree nodes start at 0, a node on its own
        // starts at -1.
        if (i <= 0)
            return;
        const KdNode& n = t.nodes->at(i);
        out.push_back(n.pointIndex);
        walk(n.lowChild);
        walk(n.highChild);
    };
    walk(node);
    return out;
}

// Gives the distance of the closest point, or infinity for an empty list, so that no finite radius
// would count as a hit.
double bruteNearest(const std::vector<KdPoint>& pts, const KdPoint& q)
{
    double best = INFINITY;
    for (const KdPoint& p : pts) {
        // The differences are taken in float and only then widened to double. Callers compare the
        // result with the tree's distance for exact equality, so a change in the rounding steps
        // here would make them fail.
        const float dx = q.x - p.x, dy = q.y - p.y, dz = q.z - p.z;
        best = std::min(best, std::sqrt(double(dx) * dx + double(dy) * dy + double(dz) * dz));
    }
    return best;
}

// ---- build -------------------------------------------------------------------

TEST(KdTreeTest, SinglePointIsRootWithoutChildren)
{
    // A lone point is its own median. The children are tested with <= 0 because either value for
    // "none" is acceptable.
    const std::vector<KdPoint> pts{{5, 6, 7}};
    KdTree t = makeTree(pts, 3);
    EXPECT_EQ(t.rootIndex, 1);
    EXPECT_EQ(t.nodeCount, 1);
    EXPECT_LE(t.nodes->at(1).lowChild, 0);
    EXPECT_LE(t.nodes->at(1).highChild, 0);
}

TEST(KdTreeTest, TwoPointsSecondIsHighChildSplittingOnY)
{
    // With two points the lower one is the median, so the other has to go high. Point 2 has x = 0
    // and becomes the root, point 1 has x = 1 and becomes its high child, one level down and
    // therefore on axis 1.
    const std::vector<KdPoint> pts{{1, 0, 0}, {0, 0, 0}};
    KdTree t = makeTree(pts, 3);
    // The lower point along x is point 2.
    EXPECT_EQ(t.rootIndex, 2);
    EXPECT_EQ(t.nodes->at(2).highChild, 1);
    EXPECT_LE(t.nodes->at(2).lowChild, 0);
    EXPECT_EQ(t.nodes->at(2).splitAxis, 0);
    EXPECT_EQ(t.nodes->at(1).splitAxis, 1);
}

TEST(KdTreeTest, FourPointsAlongXSplitAtSecond)
{
    // Sorted by x the points are 2, 4, 1, 3. For an even count the lower of the two middle points
    // is the median, here the second, which leaves one point below it and two above.
    const std::vector<KdPoint> pts{{3, 0, 0}, {1, 0, 0}, {4, 0, 0}, {2, 0, 0}};
    KdTree t = makeTree(pts, 3);
    ASSERT_EQ(t.rootIndex, 4);  // x = 2
    const KdNode& root = t.nodes->at(4);
    EXPECT_EQ(subtree(t, root.lowChild), (std::vector<std::int32_t>{2}));
    std::vector<std::int32_t> high = subtree(t, root.highChild);
    // Which of the two is the parent depends on the split along y, so only membership is checked.
    std::sort(high.begin(), high.end());
    EXPECT_EQ(high, (std::vector<std::int32_t>{1, 3}));
}

TEST(KdTreeTest, EqualCoordinatesOrderedByIndex)
{
    // All x equal: the median is point 3 of 5, smaller indices go low.
    const std::vector<KdPoint> pts(5, KdPoint(1, 1, 1));
    KdTree t = makeTree(pts, 3);
    ASSERT_EQ(t.rootIndex, 3);
    // Ties are broken by point index, so equal points still have one definite order and the split
    // stays even: two on each side of point 3.
    std::vector<std::int32_t> low = subtree(t, t.nodes->at(3).lowChild);
    std::vector<std::int32_t> high = subtree(t, t.nodes->at(3).highChild);
    std::sort(low.begin(), low.end());
    std::sort(high.begin(), high.end());
    EXPECT_EQ(low, (std::vector<std::int32_t>{1, 2}));
    EXPECT_EQ(high, (std::vector<std::int32_t>{4, 5}));
}

// Every node splits its subtree by (coordinate, index), sizes differ by at
// most one, every node is reached once, and node i holds point i.
void checkInvariants(const KdTree& t, int dims)
{
    // Nodes are numbered from 1, so the extra element lets the node index be used directly;
    // element 0 stays unused.
    std::vector<int> seen(static_cast<std::size_t>(t.nodeCount) + 1, 0);
    // Returns the number of nodes under i, so the balance of a node can be checked once both of
    // its subtrees are counted. The axis passed down is the one the level should have, not the one
    // stored in the node.
    std::function<int(std::int32_t, int)> walk = [&](std::int32_t i, int axis) -> int {
        if (i <= 0)
            return 0;
        const KdNode& n = t.nodes->at(i);
        EXPECT_EQ(n.pointIndex, i);
        EXPECT_EQ(n.splitAxis, axis);
        ++seen[static_cast<std::size_t>(i)];
        // The whole subtree is compared with the node, not just the direct child, since a
        // misplaced point further down would still break the pruning in the queries. The result
        // must be -1 or 1: 0 would need equal coordinates and equal indices.
        for (std::int32_t e : subtree(t, n.lowChild))
            EXPECT_EQ(kdCompareOnAxis(t.nodes->at(e), n, axis), -1);
        for (std::int32_t e : subtree(t, n.highChild))
            EXPECT_EQ(kdCompareOnAxis(t.nodes->at(e), n, axis), 1);
        // For dims 3 the levels use axes 0, 1, 2, 0 and so on; for dims 2 they use 0, 1, 0.
        const int next = (axis + 1) % dims;
        const int low = walk(n.lowChild, next), high = walk(n.highChild, next);
        EXPECT_LE(std::abs(low - high), 1);
        return 1 + low + high;
    };
    // The walked total and the per-node counts together rule out both lost and doubly linked
    // nodes.
    EXPECT_EQ(walk(t.rootIndex, 0), t.nodeCount);
    for (std::int32_t i = 1; i <= t.nodeCount; ++i)
        EXPECT_EQ(seen[static_cast<std::size_t>(i)], 1);
}

TEST(KdTreeTest, BalancedAndOrderedForBothDims)
{
    for (int dims : {2, 3}) {
        for (int n : {1, 2, 3, 7, 64, 1000}) {
            // The assertions sit in helpers shared by twelve combinations, so the trace is what
            // tells which one failed.
            SCOPED_TRACE("dims " + std::to_string(dims) + " n " + std::to_string(n));
            std::vector<KdPoint> pts = randomPoints(n, 17u + static_cast<unsigned>(n));
            // Some duplicates, so that ties are exercised.
            for (std::size_t i = 3; i < pts.size(); i += 5)
                pts[i] = pts[i - 3];
            KdTree t = makeTree(pts, dims);
            checkInvariants(t, dims);
            if (dims == 2) {
                for (const KdNode& node : t.nodes->nodes)
                    EXPECT_NE(node.splitAxis, 2);
            }
        }
    }
}

TEST(KdTreeTest, PointsThatAreNotNumbersStillBuildOneTree)
{
    // NaN compares false with every number, so a plain < on such coordinates gives no consistent
    // order. A build that relied on one could lose a point or place it twice, which the index
    // check below would show.
    std::vector<KdPoint> pts = randomPoints(50000, 12);
    // Indices 0, 7, 14 get the NaN in x, y and z in turn, so each split axis meets some.
    for (std::size_t i = 0; i < pts.size(); i += 7)
        pts[i][static_cast<int>(i % 3)] = std::nanf("");
    for (int dims : {2, 3}) {
        KdTree t = makeTree(pts, dims);
        std::vector<std::int32_t> all = subtree(t, t.rootIndex);
        // After sorting, the list must read 1 to 50000 without gaps or repeats.
        std::sort(all.begin(), all.end());
        ASSERT_EQ(all.size(), pts.size());
        for (std::size_t i = 0; i < all.size(); ++i)
            ASSERT_EQ(all[i], static_cast<std::int32_t>(i + 1));
        std::int32_t index = 0;
        double r = 0.5;
        // Index 1 is not a multiple of 7, so this point has three ordinary coordinates. It must
        // find itself at distance 0 even though the tree holds NaN nodes, and the radius shrinks
        // from 0.5 to 0.
        const KdPoint& q = pts[1];
        EXPECT_TRUE(t.findNearest(q, index, r));
        EXPECT_EQ(r, 0.0);
    }
}

TEST(KdTreeTest, LargeBuildUsesThreadsAndStaysBalanced)
{
    const std::vector<KdPoint> pts = randomPoints(100000, 5);
    KdTree t = makeTree(pts, 3);
    // Compare against the single-level public split over the same columns.
    KdTree u;
    // The second tree is filled by hand because build works on nodes that already hold their
    // points, with point i in node i.
    ASSERT_TRUE(u.allocateNodes(static_cast<std::int32_t>(pts.size())));
    for (std::int32_t i = 1; i <= u.nodeCount; ++i) {
        u.nodes->at(i).pointIndex = i;
        u.nodes->at(i).point = pts[static_cast<std::size_t>(i - 1)];
    }
    // Rows 1 to nodeCount run along a sorted order, and columns 0 to 2 are the axes x, y and z.
    // Both bounds of a range are inclusive.
    IntGrid2D grid(1, 0, u.nodeCount, 2);
    for (int c = 0; c < 3; ++c) {
        // A copy is sorted, because sorting u.nodes itself would move points out of the slot that
        // carries their index. Only the resulting order of indices goes into the grid.
        KdNodeArray copy = *u.nodes;
        copy.sortNodes(c == 0 ? kdCompareX : (c == 1 ? kdCompareY : kdCompareZ));
        for (std::int32_t r = 1; r <= u.nodeCount; ++r)
            grid.cellAt(r, c) = copy.at(r).pointIndex;
    }
    u.build(0, 0, 0, grid, 3);
    // Both trees keep point i in node i, so equal links and axes slot by slot mean the same tree.
    // Ties are settled by index, which leaves one correct result to compare against.
    for (std::int32_t i = 1; i <= t.nodeCount; ++i) {
        ASSERT_EQ(t.nodes->at(i).lowChild, u.nodes->at(i).lowChild) << i;
        ASSERT_EQ(t.nodes->at(i).highChild, u.nodes->at(i).highChild) << i;
        ASSERT_EQ(t.nodes->at(i).splitAxis, u.nodes->at(i).splitAxis) << i;
    }
}

TEST(KdTreeTest, AllocateAndClear)
{
    KdTree t;
    EXPECT_EQ(t.firstIndex, 1);
    EXPECT_EQ(t.rootIndex, 0);
    EXPECT_EQ(t.nodes, nullptr);
    ASSERT_TRUE(t.allocateNodes(3));
    EXPECT_EQ(t.nodeCount, 3);
    EXPECT_TRUE(t.nodes->at(3).hasPoint);
    EXPECT_TRUE(t.nodes->at(3).hasNormal);
    // Allocated nodes start with child 0, unlike a single KdNode, whose children start at -1.
    EXPECT_EQ(t.nodes->at(3).lowChild, 0);
    t.clear();
    EXPECT_EQ(t.nodeCount, 0);
    EXPECT_EQ(t.nodes, nullptr);
    ASSERT_TRUE(t.allocateNodes(2));
    // A negative count is refused and also drops the two nodes allocated just before, so the tree
    // ends up empty rather than keeping its old contents.
    EXPECT_FALSE(t.allocateNodes(-1));
    EXPECT_EQ(t.nodeCount, 0);
    EXPECT_EQ(t.nodes, nullptr);
}

// ---- records -------------------------------------------------------------------

TEST(KdTreeTest, CompareOnAxisTable)
{
    struct Case {
        float a;
        std::int32_t ia;
        float b;
        std::int32_t ib;
        int expected;
    };
    // The coordinate decides first and the index only breaks ties: 1 against 2 gives -1 although
    // index 5 is above index 1. The result is 0 only when both agree.
    const Case cases[] = {
        {1, 5, 2, 1, -1},
        {2, 1, 1, 5, 1},
        {1, 1, 1, 2, -1},
        {1, 2, 1, 1, 1},
        {1, 3, 1, 3, 0},
    };
    for (int axis = 0; axis < 3; ++axis) {
        for (const Case& c : cases) {
            KdNode a, b;
            a.pointIndex = c.ia;
            b.pointIndex = c.ib;
            a.point[axis] = c.a;
            b.point[axis] = c.b;
            EXPECT_EQ(kdCompareOnAxis(a, b, axis), c.expected);
            bool (*less)(const KdNode&, const KdNode&) = axis == 0 ? kdCompareX : (axis == 1 ? kdCompareY : kdCompareZ);
            // The per-axis predicates must be strict, so the row with result 0 has to give false,
            // as a sort predicate requires for equal elements.
            EXPECT_EQ(less(a, b), c.expected < 0);
        }
    }
}

TEST(KdTreeTest, SortNodesIsStable)
{
    // The slots run from 1 to 4 inclusive. They receive indices 10, 9, 8, 7 and flags 0, 1, 2, 3,
    // so a flag shows where a node started.
    KdNodeArray a(1, 4);
    const float xs[] = {2, 1, 2, 1};
    for (int i = 0; i < 4; ++i) {
        a.at(i + 1).point.x = xs[i];
        a.at(i + 1).pointIndex = 10 - i;  // descending, so X ties put larger index first... by index
        a.at(i + 1).flag = static_cast<std::int8_t>(i);
    }
    // Sorting by index reverses the slots, which sets up the flag order 3, 2, 1, 0 for the second
    // sort.
    a.sortNodes(kdCompareIndex);
    EXPECT_EQ(a.at(1).pointIndex, 7);
    EXPECT_EQ(a.at(4).pointIndex, 10);
    // Stable under a predicate with equal keys: compare only on flag parity.
    a.sortNodes([](const KdNode& l, const KdNode& r) { return (l.flag & 1) < (r.flag & 1); });
    // Even flags come first. Within each parity the earlier order must survive: 2 before 0, then 3
    // before 1. An unstable sort could swap either pair.
    EXPECT_EQ(a.at(1).flag, 2);  // flags were 3,2,1,0 by index order
    EXPECT_EQ(a.at(2).flag, 0);
    EXPECT_EQ(a.at(3).flag, 3);
    EXPECT_EQ(a.at(4).flag, 1);
}

TEST(KdTreeTest, NodeCopyAndReset)
{
    KdNode n;
    EXPECT_EQ(n.highChild, -1);
    EXPECT_EQ(n.lowChild, -1);
    n.pointIndex = 4;
    n.flag = 3;
    n.hasPoint = n.hasNormal = true;
    n.point = KdPoint(1, 2, 3);
    n.point.imageX = 7;
    n.normal = KdPoint(0, 0, 1);
    n.normal.imageY = 9;
    const KdNode c(n);
    EXPECT_EQ(c.flag, 3);
    EXPECT_EQ(c.point.imageX, 7);
    EXPECT_EQ(c.normal.z, 1.0f);
    // A copied node keeps the image position of its point but not that of its normal, which comes
    // back as 0.
    EXPECT_EQ(c.normal.imageY, 0);
    KdNode d;
    d = n;
    EXPECT_EQ(d.pointIndex, 4);
    d.reset();
    EXPECT_EQ(d.pointIndex, 0);
    EXPECT_EQ(d.highChild, -1);
    EXPECT_FALSE(d.hasPoint);
    EXPECT_FALSE(d.hasNormal);
}

TEST(KdTreeTest, PointOperations)
{
    KdPoint a(1, 2, 2);
    a.imageX = 5;
    // coordinatesOf takes over x, y and z only; the image position starts again at 0. The sum of
    // two points drops it too, although a carries imageX 5 here.
    const KdPoint b = KdPoint::coordinatesOf(a);
    EXPECT_EQ(b.imageX, 0);
    EXPECT_EQ(b.z, 2.0f);
    EXPECT_DOUBLE_EQ(a.length(), 3.0);
    const KdPoint s = a + b, d = a - b;
    EXPECT_EQ(s.y, 4.0f);
    EXPECT_EQ(s.imageX, 0);
    EXPECT_EQ(d.length(), 0.0);
    // Indexing gives a reference, so writing element 1 changes y.
    a[1] = 9;
    EXPECT_EQ(a.y, 9.0f);
}

TEST(KdTreeTest, IntGridLayout)
{
    IntGrid2D g(1, 0, 4, 2);
    EXPECT_EQ(g.width, 4);
    EXPECT_EQ(g.height, 3);
    g.cellAt(3, 2) = 42;
    // Cells lie row by row, offset by the lower bounds: (3, 2) is at 2 * 4 + (3 - 1) = 10.
    EXPECT_EQ(g.cells[2 * 4 + 2], 42);
    EXPECT_EQ(g.cellAt(1, 0), 0);
}

// ---- queries -------------------------------------------------------------------

TEST(KdTreeTest, NearestAtExactRadius)
{
    // Point 1 lies at distance 5 from the origin. The radius is both input and output: an
    // inclusive limit on entry, the distance found on success, and unchanged on a miss.
    const std::vector<KdPoint> pts{{3, 4, 0}, {10, 10, 10}};
    KdTree t = makeTree(pts, 3);
    struct Case {
        KdPoint q;
        double radius;
        bool found;
        std::int32_t index;
        double after;
    };
    const Case cases[] = {
        {{0, 0, 0}, 5.0, true, 1, 5.0},  // exactly at the radius
        {{0, 0, 0}, 4.999, false, -1, 4.999},
        {{3, 4, 0}, 0.0, true, 1, 0.0},  // radius 0: only the equal point
        {{3, 4, 0.5f}, 0.0, false, -1, 0.0},
        {{10, 10, 9}, 100.0, true, 2, 1.0},
    };
    for (const Case& c : cases) {
        // An arbitrary start value shows that a miss really writes -1 and does not just leave the
        // argument alone.
        std::int32_t index = 123;
        double r = c.radius;
        EXPECT_EQ(t.findNearest(c.q, index, r), c.found);
        EXPECT_EQ(index, c.index);
        EXPECT_DOUBLE_EQ(r, c.after);
    }
}

TEST(KdTreeTest, NearestMatchesBruteForce)
{
    for (int dims : {2, 3}) {
        const std::vector<KdPoint> pts = randomPoints(2000, 99);
        KdTree t = makeTree(pts, dims);
        // The queries reach out to 12 while the points stay within 10, so some lie outside the
        // cloud.
        const std::vector<KdPoint> queries = randomPoints(300, 7, 12.0f);
        for (const KdPoint& q : queries) {
            // The small radii give misses as well as hits. At 50 there is always a hit, since no
            // two coordinates differ by more than 22 and the distance is thus at most about 38.1.
            for (double radius : {0.3, 1.0, 50.0}) {
                const double expected = bruteNearest(pts, q);
                std::int32_t index = 0;
                double r = radius;
                const bool found = t.findNearest(q, index, r);
                ASSERT_EQ(found, expected <= radius);
                if (found) {
                    // Exact equality is intended, as the distance must come from the same float
                    // differences and double sums as in bruteNearest.
                    EXPECT_EQ(r, expected);
                    // The returned index is checked through its distance, so the test does not
                    // depend on which of several equally near points is chosen.
                    const KdPoint& p = pts[static_cast<std::size_t>(index - 1)];
                    const float dx = q.x - p.x, dy = q.y - p.y, dz = q.z - p.z;
                    EXPECT_EQ(std::sqrt(double(dx) * dx + double(dy) * dy + double(dz) * dz), expected);
                } else {
                    EXPECT_EQ(index, -1);
                    EXPECT_EQ(r, radius);
                }
            }
        }
    }
}

// The search as a plain recursion in the order node, low, high: the
// reference for which of several equally distant points wins.
void referenceNearest(const KdTree& t, std::int32_t i, const KdPoint& q, std::int32_t& index, double& r)
{
    // The caller must pass an existing node; an index of 0 or below is filtered out before each
    // recursive call.
    const KdNode& n = t.nodes->at(i);
    const int a = n.splitAxis;
    // The distance along one axis never exceeds the full distance, so a node further off than r on
    // its split axis can be skipped without a square root.
    if (std::fabs(q[a] - n.point[a]) <= r) {
        const KdPoint d = q - n.point;
        const double dist = std::sqrt(double(d.x) * d.x + double(d.y) * d.y + double(d.z) * d.z);
        // With <= a later point at the same distance replaces an earlier one, so the last of
        // several equals to be visited wins. A plain < would keep the first instead.
        if (dist <= r) {
            index = n.pointIndex;
            r = dist;
        }
    }
    // The tests read r after this node, and the high side after the low subtree, may have shrunk
    // it. They include equality because points with the same coordinate can lie on either side of
    // the split, sorted there by index.
    if (n.point[a] + r >= q[a] && n.lowChild > 0)
        referenceNearest(t, n.lowChild, q, index, r);
    if (n.point[a] - r <= q[a] && n.highChild > 0)
        referenceNearest(t, n.highChild, q, index, r);
}

TEST(KdTreeTest, EquidistantPointsResolvedInSearchOrder)
{
    // Integer lattice with repeats and half-integer queries: many ties.
    std::mt19937 rng(21);
    // Coordinates 0 to 4 allow 125 lattice sites, so 400 points must contain repeats.
    std::uniform_int_distribution<int> c(0, 4);
    std::vector<KdPoint> pts(400);
    for (KdPoint& p : pts)
        p = KdPoint(float(c(rng)), float(c(rng)), float(c(rng)));
    for (int dims : {2, 3}) {
        KdTree t = makeTree(pts, dims);
        for (int k = 0; k < 500; ++k) {
            // The three low bits of k choose which coordinates get a half: c = 3 gives 0.5 * 6 = 3
            // without it and 0.5 * 7 = 3.5 with it. A query thus falls on a site or midway between
            // sites.
            const KdPoint q(0.5f * float(c(rng) * 2 + (k & 1)), 0.5f * float(c(rng) * 2 + ((k >> 1) & 1)),
                            0.5f * float(c(rng) * 2 + ((k >> 2) & 1)));
            // 0.866... is half the square root of 3, the distance from the centre of a unit cell
            // to its eight corners, so this radius puts ties exactly on the limit. 0.5 does the
            // same for the middle of an edge.
            for (double radius : {0.0, 0.5, 0.8660254037844386, 3.0}) {
                std::int32_t expected = -1, got = 0;
                double re = radius, rg = radius;
                referenceNearest(t, t.rootIndex, q, expected, re);
                t.findNearest(q, got, rg);
                // The index itself must match, not just the distance. On a miss both sides must be
                // -1, which findNearest has to write over the initial 0.
                ASSERT_EQ(got, expected);
                ASSERT_EQ(rg, re);
            }
        }
    }
}

TEST(KdTreeTest, QueriesOnEmptyTree)
{
    // The root of an empty tree is 0, and both queries must take that as "no nodes" even though no
    // node array exists.
    KdTree t;
    std::int32_t index = 5;
    double r = 1.0;
    EXPECT_FALSE(t.findNearest(KdPoint(), index, r));
    EXPECT_EQ(index, -1);
    std::vector<std::int32_t> out;
    t.findInBox(KdPoint(-1, -1, -1), KdPoint(1, 1, 1), t.rootIndex, out);
    EXPECT_TRUE(out.empty());
}

TEST(KdTreeTest, BoxExcludesBoundaryAndMatchesBruteForce)
{
    // Points on each face of the box [0,2]^3 and one inside.
    const std::vector<KdPoint> edge{{0, 1, 1}, {2, 1, 1}, {1, 0, 1}, {1, 2, 1}, {1, 1, 0}, {1, 1, 2}, {1, 1, 1}};
    // Built with two dimensions, so z never splits and must still be tested point by point. The
    // six points on the faces are excluded because the bounds are strict.
    KdTree e = makeTree(edge, 2);
    std::vector<std::int32_t> inside{99};
    e.findInBox(KdPoint(0, 0, 0), KdPoint(2, 2, 2), e.rootIndex, inside);
    EXPECT_EQ(inside, (std::vector<std::int32_t>{99, 7}));  // appended, not cleared

    const std::vector<KdPoint> pts = randomPoints(3000, 3);
    for (int dims : {2, 3}) {
        KdTree t = makeTree(pts, dims);
        const KdPoint centre(1, -2, 0.5f), half(3, 4, 2);
        // The box runs from (-2, -6, -1.5) to (4, 2, 2.5), well inside the cloud.
        const KdPoint lo = centre - half, hi = centre + half;
        std::vector<std::int32_t> got;
        t.findInBox(lo, hi, t.rootIndex, got);
        std::vector<std::int32_t> expected;
        for (std::size_t i = 0; i < pts.size(); ++i) {
            const KdPoint& p = pts[i];
            if (lo.x < p.x && p.x < hi.x && lo.y < p.y && p.y < hi.y && lo.z < p.z && p.z < hi.z)
                expected.push_back(static_cast<std::int32_t>(i + 1));
        }
        // Order: node, low subtree, high subtree.
        std::vector<std::int32_t> preorder;
        // Filtering the preorder list by the brute-force hits gives the sequence the query must
        // produce.
        for (std::int32_t i : subtree(t, t.rootIndex))
            if (std::find(expected.begin(), expected.end(), i) != expected.end())
                preorder.push_back(i);
        EXPECT_EQ(got, preorder);
        // The comparison above would miss a hit that the tree itself had lost, since it would be
        // absent from both lists; the count against the brute-force result catches that.
        EXPECT_EQ(got.size(), expected.size());
    }
}

// ---- stream form ---------------------------------------------------------------

std::string streamOf(const KdTree& t)
{
    // Writing also calls any installed progress hooks, so a test that uses this helper and then
    // inspects the log must clear it first.
    std::ostringstream os(std::ios::binary);
    EXPECT_TRUE(writeKdTree(os, t, "Saving Registration Data"));
    return os.str();
}

// Reads four bytes with the lowest first, whatever the byte order of the machine: 29 00 00 00 in
// hex gives 41.
std::int32_t i32At(const std::string& s, std::size_t at)
{
    std::uint32_t v = 0;
    // Starts at the highest byte and shifts it up. Without the cast to unsigned char, a byte of
    // 0x80 or more could be sign-extended and overwrite the bits above it.
    for (int k = 3; k >= 0; --k)
        v = (v << 8) | static_cast<unsigned char>(s[at + static_cast<std::size_t>(k)]);
    return static_cast<std::int32_t>(v);
}

// The counterpart of i32At: it overwrites four bytes in place and leaves the length as it is.
// Going through unsigned makes -1 come out as four bytes of 0xff.
void putI32At(std::string& s, std::size_t at, std::int32_t value)
{
    const auto v = static_cast<std::uint32_t>(value);
    for (int k = 0; k < 4; ++k)
        s[at + static_cast<std::size_t>(k)] = static_cast<char>((v >> (8 * k)) & 0xff);
}

// The result tells whether the read succeeded; t may have been changed even when it is false.
bool readFrom(const std::string& bytes, KdTree& t)
{
    std::istringstream is(bytes, std::ios::binary);
    return readKdTree(is, t, "Reading Reference Registration Data");
}

TEST(KdTreeStreamTest, HeaderAndNodeRecordBytes)
{
    std::vector<KdPoint> pts{{1.5f, -2.0f, 3.25f}, {0, 0, 0}, {-1, 4, 2}};
    pts[0].imageX = 0x1234;
    pts[0].imageY = 0xBEEF;
    const std::vector<KdPoint> normals{{0, 0, 1}, {1, 0, 0}, {0, 1, 0}};
    KdTree t;
    ASSERT_TRUE(t.buildFromPoints(pts.data(), 3, 3, normals.data()));
    const std::string s = streamOf(t);
    // 128 bytes of header, 12 for first index, root and node count, then 42 per node: 266 for
    // three nodes.
    ASSERT_EQ(s.size(), 128u + 12u + 3u * 42u);

    // The magic is followed by the version in byte 3 and the header length from byte 5, low byte
    // first. The remaining bytes must be zero.
    std::string header(128, '\0');
    header[0] = 'W';
    header[1] = 'Z';
    header[2] = 'R';
    header[3] = 1;
    header[5] = static_cast<char>(128);
    EXPECT_EQ(s.substr(0, 128), header);

    EXPECT_EQ(i32At(s, 128), 1);
    EXPECT_EQ(i32At(s, 132), t.rootIndex);
    EXPECT_EQ(i32At(s, 136), 3);

    const KdNode& n1 = t.nodes->at(1);
    unsigned char expected[42] = {};
    // Writes the low byte first by shifting, so the expected record does not depend on the byte
    // order of the machine running the test.
    auto put = [&](int at, std::uint32_t v, int bytes) {
        for (int k = 0; k < bytes; ++k)
            expected[at + k] = static_cast<unsigned char>(v >> (8 * k));
    };
    put(0, 1, 4);
    // The high child is stored before the low child, which is easy to swap by mistake.
    put(4, static_cast<std::uint32_t>(n1.highChild), 4);
    put(8, static_cast<std::uint32_t>(n1.lowChild), 4);
    expected[12] = static_cast<unsigned char>(n1.splitAxis);
    expected[13] = 0;
    put(14, 0x3FC00000u, 4);  // 1.5f
    put(18, 0xC0000000u, 4);  // -2.0f
    put(22, 0x40500000u, 4);  // 3.25f
    put(26, 0, 4);
    put(30, 0, 4);
    put(34, 0x3F800000u, 4);  // normal z = 1
    // The image position belongs to the point but is stored after the normal, at the end of the
    // record. 0xBEEF is above 0x7FFF and so needs the full unsigned 16 bits.
    put(38, 0x1234, 2);
    put(40, 0xBEEF, 2);
    EXPECT_EQ(0, std::memcmp(s.data() + 140, expected, 42));
}

TEST(KdTreeStreamTest, RoundTrip)
{
    std::vector<KdPoint> pts = randomPoints(500, 11);
    for (std::size_t i = 0; i < pts.size(); ++i) {
        pts[i].imageX = static_cast<std::uint16_t>(i);
        pts[i].imageY = static_cast<std::uint16_t>(3 * i);
    }
    KdTree t = makeTree(pts, 2);
    t.nodes->at(7).flag = 5;  // carried through unchanged
    const std::string s = streamOf(t);
    KdTree r;
    ASSERT_TRUE(readFrom(s, r));
    EXPECT_EQ(r.firstIndex, 1);
    EXPECT_EQ(r.rootIndex, t.rootIndex);
    ASSERT_EQ(r.nodeCount, t.nodeCount);
    for (std::int32_t i = 1; i <= t.nodeCount; ++i) {
        const KdNode &a = t.nodes->at(i), &b = r.nodes->at(i);
        ASSERT_EQ(a.pointIndex, b.pointIndex);
        ASSERT_EQ(a.lowChild, b.lowChild);
        ASSERT_EQ(a.highChild, b.highChild);
        ASSERT_EQ(a.splitAxis, b.splitAxis);
        ASSERT_EQ(a.flag, b.flag);
        // Compares the raw bytes of the point, image position included, so even a change from 0.0
        // to -0.0 would show.
        ASSERT_EQ(0, std::memcmp(&a.point, &b.point, sizeof(KdPoint)));
    }
    // Writing the tree that was read must reproduce the stream, which also covers the normals not
    // compared above.
    EXPECT_EQ(streamOf(r), s);
    std::int32_t index;
    double radius = 100;
    // pts[42] is point 43, so the tree read back must answer queries as well as look alike.
    ASSERT_TRUE(r.findNearest(pts[42], index, radius));
    EXPECT_EQ(index, 43);
}

TEST(KdTreeStreamTest, NodeWithoutNormalWritesZeros)
{
    KdNode n;
    n.pointIndex = 1;
    n.hasPoint = true;
    n.point = KdPoint(1, 2, 3);
    n.normal = KdPoint(7, 7, 7);  // not present, so not written
    std::ostringstream os(std::ios::binary);
    ASSERT_TRUE(writeKdNode(os, n));
    const std::string s = os.str();
    ASSERT_EQ(s.size(), 42u);
    // The normal takes bytes 26 to 37. It is filled with zeros when hasNormal is false, even
    // though the field holds 7s.
    EXPECT_EQ(s.substr(26, 12), std::string(12, '\0'));
    std::istringstream is(s, std::ios::binary);
    KdNode back;
    ASSERT_TRUE(readKdNode(is, back));
    // The record has no mark for a missing normal, so a node that was read reports one, here with
    // zero length. The difference is lost in a round trip.
    EXPECT_TRUE(back.hasNormal);
    EXPECT_EQ(back.normal.x, 0.0f);
    EXPECT_EQ(back.normal.z, 0.0f);
    EXPECT_EQ(back.point.y, 2.0f);
    std::istringstream shortStream(s.substr(0, 41), std::ios::binary);
    EXPECT_FALSE(readKdNode(shortStream, back));
}

TEST(KdTreeStreamTest, EmptyTreeRoundTrip)
{
    KdTree t;
    const std::string s = streamOf(t);
    // Just the header and the three integers. Zero nodes is a valid tree and must read back
    // successfully, although its root is 0.
    EXPECT_EQ(s.size(), 140u);
    KdTree r;
    EXPECT_TRUE(readFrom(s, r));
    EXPECT_EQ(r.nodeCount, 0);
}

TEST(KdTreeStreamTest, LongerHeaderIsPassedOver)
{
    const std::vector<KdPoint> pts = randomPoints(10, 4);
    KdTree t = makeTree(pts, 3);
    std::string s = streamOf(t);
    // 72 extra bytes bring the header to 200, the length then put into byte 5. A reader that
    // assumed 128 would take the filler for the first index, root and count.
    s.insert(128, std::string(72, '\x7f'));
    s[5] = static_cast<char>(200);
    KdTree r;
    ASSERT_TRUE(readFrom(s, r));
    EXPECT_EQ(r.nodeCount, 10);
    EXPECT_EQ(r.rootIndex, t.rootIndex);
}

// Every way a stream can be malformed is refused; a failure in the header
// leaves the tree as it was.
TEST(KdTreeStreamTest, CorruptStreamsAreRejected)
{
    const std::vector<KdPoint> pts = randomPoints(40, 8);
    KdTree good = makeTree(pts, 3);
    const std::string s = streamOf(good);
    const std::size_t node1 = 140, nodeOf = 42;
    // Finds the first node without children, whose link fields can be redirected without cutting
    // off another node. The stray link is then the only thing wrong in those cases.
    const std::int32_t leaf = [&] {
        for (std::int32_t i = 1; i <= good.nodeCount; ++i)
            if (good.nodes->at(i).lowChild <= 0 && good.nodes->at(i).highChild <= 0)
                return i;
        return 0;
    }();
    // Offset of the root's record. Within a record the high child is at +4, the low child at +8
    // and the split axis at +12.
    const std::size_t rootAt = node1 + static_cast<std::size_t>(good.rootIndex - 1) * nodeOf;

    struct Case {
        const char* what;
        std::function<void(std::string&)> corrupt;
        bool headerOnly;
    };
    // The tree has 40 nodes, so 41 is the first index out of range and, as a count, asks for one
    // record more than the stream holds. The link cases keep their indices in range, so a range
    // check alone would let them pass.
    const Case cases[] = {
        {"wrong magic", [](std::string& b) { b[1] = 'X'; }, true},
        {"version 2", [](std::string& b) { b[3] = 2; }, true},
        {"version 0", [](std::string& b) { b[3] = 0; }, true},
        {"header length below 128", [](std::string& b) { b[5] = 100; }, true},
        {"header length beyond the stream", [](std::string& b) { b[5] = 0; b[6] = 0x40; }, true},
        {"negative node count", [](std::string& b) { putI32At(b, 136, -1); }, true},
        {"node count beyond the stream", [](std::string& b) { putI32At(b, 136, 41); }, true},
        {"huge node count", [](std::string& b) { putI32At(b, 136, 0x7fffffff); }, true},
        {"root out of range", [](std::string& b) { putI32At(b, 132, 41); }, false},
        {"root zero", [](std::string& b) { putI32At(b, 132, 0); }, false},
        {"child out of range", [&](std::string& b) { putI32At(b, rootAt + 4, 41); }, false},
        {"point index zero", [&](std::string& b) { putI32At(b, node1 + 5 * nodeOf, 0); }, false},
        {"point index out of range", [&](std::string& b) { putI32At(b, node1 + 5 * nodeOf, 1000); }, false},
        {"split axis 3", [&](std::string& b) { b[node1 + 12] = 3; }, false},
        {"split axis negative", [&](std::string& b) { b[node1 + 12] = static_cast<char>(-1); }, false},
        {"child linked back to the root",
         [&](std::string& b) { putI32At(b, node1 + static_cast<std::size_t>(leaf - 1) * nodeOf + 8, good.rootIndex); }, false},
        {"node linked twice", [&](std::string& b) {
             // The root's low child also becomes the high child of the leaf and so has two
             // parents.
             const std::int32_t low = i32At(b, rootAt + 8);
             putI32At(b, node1 + static_cast<std::size_t>(leaf - 1) * nodeOf + 4, low);
         },
         false},
        {"node linked to itself", [&](std::string& b) { putI32At(b, node1 + static_cast<std::size_t>(leaf - 1) * nodeOf + 4, leaf); }, false},
        {"unreachable node", [&](std::string& b) { putI32At(b, rootAt + 4, 0); }, false},
    };
    // The cases compute offsets from leaf - 1, so none of them may run with leaf at 0.
    ASSERT_GT(leaf, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bytes = s;
        c.corrupt(bytes);
        // The target already holds three nodes, which makes the two kinds of failure
        // distinguishable: they survive a bad header, whereas a fault found in the root or the
        // nodes leaves no node array.
        KdTree t = makeTree(randomPoints(3, 1), 3);
        EXPECT_FALSE(readFrom(bytes, t));
        if (c.headerOnly)
            EXPECT_EQ(t.nodeCount, 3);
        else
            EXPECT_EQ(t.nodes, nullptr);
    }
}

TEST(KdTreeStreamTest, EveryTruncationIsRejected)
{
    const std::vector<KdPoint> pts = randomPoints(5, 2);
    const std::string s = streamOf(makeTree(pts, 3));
    // Five nodes make 350 bytes, and each length from 0 to 349 must fail, whether it ends inside
    // the header, the counts or a record.
    for (std::size_t len = 0; len < s.size(); ++len) {
        KdTree t;
        EXPECT_FALSE(readFrom(s.substr(0, len), t)) << len;
        EXPECT_EQ(t.nodeCount, 0);
    }
    KdTree t;
    // Bytes after the last node are no error, as the count tells where the tree ends.
    EXPECT_TRUE(readFrom(s + "trailing", t));
}

// A stream that cannot seek or tell its size, as a pipe.
class PipeBuffer : public std::streambuf {
public:
    // Only the read area is set up. Seeking is left to std::streambuf, whose default reports
    // failure, and once the bytes are used up its default underflow reports the end of the stream.
    explicit PipeBuffer(std::string bytes) : bytes_(std::move(bytes))
    {
        char* b = bytes_.data();
        setg(b, b, b + bytes_.size());
    }

private:
    // The read area points into this string, so it must not be changed or resized while the buffer
    // is in use.
    std::string bytes_;
};

TEST(KdTreeStreamTest, UnseekableStream)
{
    const std::vector<KdPoint> pts = randomPoints(3000, 6);
    KdTree t = makeTree(pts, 3);
    const std::string s = streamOf(t);
    {
        PipeBuffer buf(s);
        std::istream is(&buf);
        KdTree r;
        ASSERT_TRUE(readKdTree(is, r, "Reading Scene Registration Data"));
        EXPECT_EQ(r.nodeCount, 3000);
        EXPECT_EQ(streamOf(r), s);
    }
    {
        // With no size to compare the count against, the missing byte can only show when the last
        // record is read.
        std::string bad = s.substr(0, s.size() - 1);
        PipeBuffer buf(bad);
        std::istream is(&buf);
        KdTree r;
        EXPECT_FALSE(readKdTree(is, r, "x"));
    }
    {
        // Only the header and counts are left, claiming 2147483647 nodes. At 42 bytes each that
        // would be about 90 GB, and the reader has to fail on the missing data although it cannot
        // learn the size beforehand.
        std::string huge = s.substr(0, 140);
        putI32At(huge, 136, 0x7fffffff);
        PipeBuffer buf(huge);
        std::istream is(&buf);
        KdTree r;
        EXPECT_FALSE(readKdTree(is, r, "x"));
    }
}

// ---- progress hooks ------------------------------------------------------------

std::vector<std::string> progressCalls;

// The hooks are plain functions without a context argument, so they record into the global log. It
// has no lock, so at most one thread at a time may report progress in these tests.
void recordBegin(const char* title, int steps, bool cancel)
{
    progressCalls.push_back(std::string("begin ") + title + " " + std::to_string(steps) + (cancel ? " c" : ""));
}
void recordStep(int step, int steps, bool absolute)
{
    progressCalls.push_back("step " + std::to_string(step) + "/" + std::to_string(steps) + (absolute ? " abs" : ""));
}
void recordText(const char* text) { progressCalls.push_back(std::string("text ") + text); }
bool recordEnd()
{
    progressCalls.push_back("end");
    return true;
}

class KdProgressTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        progressCalls.clear();
        // The setter returns the hook that is now installed, not the one it replaced.
        EXPECT_EQ(setKdProgressBegin(recordBegin), recordBegin);
        EXPECT_EQ(setKdProgressStep(recordStep), recordStep);
        EXPECT_EQ(setKdProgressText(recordText), recordText);
        EXPECT_EQ(setKdProgressEnd(recordEnd), recordEnd);
    }
    void TearDown() override
    {
        // Hooks stay installed until replaced, so without this later tests would keep writing to
        // the log.
        setKdProgressBegin(nullptr);
        setKdProgressStep(nullptr);
        setKdProgressText(nullptr);
        setKdProgressEnd(nullptr);
    }
};

std::vector<std::string> expectedCalls(const std::string& title, int steps)
{
    // The total is 20 regardless of how many steps are really shown. The begin entry has no " c",
    // so the hook must be called with cancel false.
    std::vector<std::string> v{"begin " + title + " 20"};
    for (int k = 0; k < steps; ++k)
        v.push_back("step " + std::to_string(k) + "/20 abs");
    v.push_back("end");
    return v;
}

TEST_F(KdProgressTest, TwentyStepsOverWriteAndRead)
{
    // 100 nodes: s = 5, steps before nodes 1, 6, ..., 96.
    const std::vector<KdPoint> pts = randomPoints(100, 9);
    KdTree t = makeTree(pts, 3);
    std::ostringstream os(std::ios::binary);
    ASSERT_TRUE(writeKdTree(os, t, "Saving Registration Data Stage 1"));
    EXPECT_EQ(progressCalls, expectedCalls("Saving Registration Data Stage 1", 20));

    // Writing filled the log, so it is emptied for reading to be compared on its own. Reading must
    // report in the same pattern.
    progressCalls.clear();
    std::istringstream is(os.str(), std::ios::binary);
    KdTree r;
    ASSERT_TRUE(readKdTree(is, r, "Reading Model Registration Data"));
    EXPECT_EQ(progressCalls, expectedCalls("Reading Model Registration Data", 20));
}

TEST_F(KdProgressTest, SmallTreeHasNoSteps)
{
    // Below 40 nodes the stride is 1 and i mod 1 is never 1.
    const std::vector<KdPoint> pts = randomPoints(30, 9);
    std::ostringstream os(std::ios::binary);
    writeKdTree(os, makeTree(pts, 3), "t");
    EXPECT_EQ(progressCalls, expectedCalls("t", 0));
}

TEST_F(KdProgressTest, FailedReadStillEndsProgress)
{
    const std::vector<KdPoint> pts = randomPoints(100, 9);
    std::string s = streamOf(makeTree(pts, 3));
    // Building the stream above has logged a complete run of its own, whose "end" would otherwise
    // satisfy the check below.
    progressCalls.clear();
    s[140 + 12] = 7;  // bad split axis, found after all nodes are read
    KdTree r;
    EXPECT_FALSE(readFrom(s, r));
    ASSERT_FALSE(progressCalls.empty());
    EXPECT_EQ(progressCalls.back(), "end");
}

TEST_F(KdProgressTest, NothingWithoutBeginHook)
{
    // The step, text and end hooks are still installed, but without a begin hook they must not be
    // called either.
    setKdProgressBegin(nullptr);
    std::ostringstream os(std::ios::binary);
    writeKdTree(os, makeTree(randomPoints(100, 1), 3), "t");
    EXPECT_TRUE(progressCalls.empty());
}

// A thread that silences the trees' progress for its own run shows none,
// while a transfer on another thread at the same time still shows all of
// its progress through the installed hooks.
TEST_F(KdProgressTest, SilencingOneThreadLeavesTheOthersProgress)
{
    // Built before the thread starts and const from then on, so both threads can read it without a
    // lock.
    const KdTree big = makeTree(randomPoints(2000, 4), 3);
    std::atomic<int> silentFaults{0};
    // Holds both threads until the other has arrived, so the silent writes and the shown one have
    // a chance to overlap.
    std::latch start(2);
    std::thread silent([&] {
        // Silence lasts as long as this object lives, here the whole thread body. It is created
        // before the latch, so it is in force before either thread starts to write.
        const KdProgressSilenced quiet;
        start.arrive_and_wait();
        for (int i = 0; i < 50; ++i) {
            std::ostringstream os(std::ios::binary);
            // Inside the silenced thread the getters must give null although the hooks are
            // installed for the rest of the program.
            if (!writeKdTree(os, big, "silent") || kdProgressBegin() || kdProgressStep() || kdProgressEnd())
                ++silentFaults;
        }
    });
    start.arrive_and_wait();
    std::ostringstream os(std::ios::binary);
    ASSERT_TRUE(writeKdTree(os, big, "shown"));
    // The join comes before the checks, so that a hook wrongly called from the silent thread
    // cannot still be adding to the log while it is compared.
    silent.join();
    EXPECT_EQ(silentFaults.load(), 0);
    EXPECT_EQ(progressCalls, expectedCalls("shown", 20));
    EXPECT_EQ(kdProgressBegin(), recordBegin);
}

// ---- fuzz corpus -----------------------------------------------------------------

TEST(KdTreeStreamTest, FuzzCorpusReadsWithoutFault)
{
    // The path is built from the test data directory, and lexically_normal resolves the ".." parts
    // in the text alone, without looking at the disk.
    const std::filesystem::path corpus =
        (std::filesystem::path(TEST_DATA_DIR) / ".." / ".." / "fuzz" / "corpus" / "wzr_reader").lexically_normal();
    // A missing corpus skips the test rather than failing it.
    if (!std::filesystem::is_directory(corpus))
        GTEST_SKIP() << "no corpus at " << corpus;
    for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
        if (!entry.is_regular_file())
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        KdTree t;
        // For files not named below either result is accepted; what counts is that the reader
        // returns.
        const bool read = readKdTree(in, t, "corpus");
        // The seeds written by hand, byte by byte, for the format.
        const std::string name = entry.path().filename().string();
        if (name == "three_points.wzr" || name == "empty_tree.wzr") {
            EXPECT_TRUE(read) << name;
        }
        if (name == "three_points.wzr" && read) {
            EXPECT_EQ(t.rootIndex, 2);
            EXPECT_EQ(t.nodes->at(1).point.imageX, 10);
            std::int32_t index = 0;
            double r = 0.6;
            // Only point 3 may be the answer within 0.6 of this query, which ties the seed's
            // coordinates and links together.
            EXPECT_TRUE(t.findNearest(KdPoint(1.9f, 0.1f, 0), index, r));
            EXPECT_EQ(index, 3);
        }
        if (name == "version2.wzr" || name == "truncated.wzr" || name == "cycle.wzr") {
            EXPECT_FALSE(read) << name;
        }
        if (read) {
            // A tree that reads must be safe to query.
            std::int32_t index = 0;
            double r = 1e30;
            // A miss is allowed here, since a file may hold an empty tree. A hit must name an
            // existing point.
            if (t.findNearest(KdPoint(), index, r)) {
                EXPECT_GE(index, 1);
                EXPECT_LE(index, t.nodeCount);
            }
            std::vector<std::int32_t> out;
            t.findInBox(KdPoint(-1e30f, -1e30f, -1e30f), KdPoint(1e30f, 1e30f, 1e30f), t.rootIndex, out);
            // A larger result would mean that a node was visited twice, as through a shared child
            // or a cycle.
            EXPECT_LE(out.size(), static_cast<std::size_t>(t.nodeCount));
        }
    }
}

}  // namespace
