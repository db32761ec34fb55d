#include "mesh/MeshTrace.h"
#include "mesh/MsTree.h"
#include "mesh/PointNeighbours.h"

#include "CloudSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <queue>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace {

// A small hand-made graph: each point's neighbour list and weights.
class Graph {
public:
    explicit Graph(int n) : points(static_cast<std::size_t>(n)), lists(static_cast<std::size_t>(n)),
                            weights(static_cast<std::size_t>(n)), entries(static_cast<std::size_t>(n))
    {
        for (int i = 0; i < n; ++i)
            points[static_cast<std::size_t>(i)].entry = &entries[static_cast<std::size_t>(i)];
    }
    void plane(int i, const Vector& normal) { points[static_cast<std::size_t>(i)].setTangentPlane(&normalPlane(normal)); }
    void link(int from, int to, double weight)
    {
        lists[static_cast<std::size_t>(from)].push_back(&points[static_cast<std::size_t>(to)]);
        weights[static_cast<std::size_t>(from)].push_back(weight);
        MeshPoint& p = points[static_cast<std::size_t>(from)];
        p.neighbours = lists[static_cast<std::size_t>(from)].data();
        p.weights = weights[static_cast<std::size_t>(from)].data();
        p.neighbourCount = static_cast<std::int32_t>(lists[static_cast<std::size_t>(from)].size());
    }
    MeshPoint& operator[](int i) { return points[static_cast<std::size_t>(i)]; }
    std::vector<MeshPoint*> children(int i)
    {
        std::vector<MeshPoint*> out;
        for (MeshPoint* c = points[static_cast<std::size_t>(i)].firstChild; c; c = c->nextSibling)
            out.push_back(c);
        return out;
    }
    bool reached(int i) const { return entries[static_cast<std::size_t>(i)].reached != 0; }
    // Moves every point's weights into one array, the runs in point order
    // one after the other, as the neighbour search lays out its pool.
    void pool()
    {
        pooled.clear();
        for (const std::vector<double>& w : weights)
            pooled.insert(pooled.end(), w.begin(), w.end());
        std::size_t start = 0;
        for (std::size_t i = 0; i < points.size(); ++i) {
            points[i].weights = weights[i].empty() ? nullptr : pooled.data() + start;
            start += weights[i].size();
        }
    }

private:
    PlaneCore& normalPlane(const Vector& n)
    {
        scratch.set(n, 0.0);
        return scratch;
    }
    std::vector<MeshPoint> points;
    std::vector<std::vector<MeshVertex*>> lists;
    std::vector<std::vector<double>> weights;
    std::vector<double> pooled;
    std::vector<PointVoxelEntry> entries;
    PlaneCore scratch;
};

// A random cloud of two halves joined nowhere, so two trees: each point's
// plane tilted at random toward a random side, every gap-th point (at
// offset) without a plane, links to random points of its own half.
struct TwoTrees {
    unsigned seed;
    int size;
    double tilt;
    int gap, offset;
    int links;

    void fill(Graph& g) const
    {
        std::mt19937 random(seed);
        std::uniform_int_distribution<int> pick(0, size / 2 - 1), weightStep(0, 9), side(0, 1);
        std::uniform_real_distribution<double> lean(-tilt, tilt);
        for (int i = 0; i < size; ++i) {
            const double s = side(random) ? 1.0 : -1.0;
            if (i % gap != offset) {
                // One draw a statement: the order of a call's arguments is
                // the compiler's choice.
                const double x = lean(random);
                const double y = lean(random);
                g.plane(i, unitVector(Vector(x, y, s)));
            }
            const int base = i < size / 2 ? 0 : size / 2;
            for (int k = 0; k < links; ++k) {
                const int to = base + pick(random);
                g.link(i, to, 0.1 * weightStep(random));
            }
        }
    }
};

// Each point's parent in the tree of Prim's algorithm grown from the root
// with every offer queued in a plain priority queue on (weight, order
// offered): -1 for the root, -2 for a point never reached. An offer at no
// finite weight is never taken.
std::vector<int> primParents(const std::vector<std::vector<std::pair<int, double>>>& edges, int root)
{
    std::vector<int> parents(edges.size(), -2);
    parents[static_cast<std::size_t>(root)] = -1;
    using Offer = std::tuple<double, long, int, int>;
    std::priority_queue<Offer, std::vector<Offer>, std::greater<>> queue;
    long order = 0;
    auto offer = [&](int from) {
        for (const auto& [to, w] : edges[static_cast<std::size_t>(from)])
            if (parents[static_cast<std::size_t>(to)] == -2 && w < std::numeric_limits<double>::infinity())
                queue.emplace(w, order++, from, to);
    };
    offer(root);
    while (!queue.empty()) {
        const auto [w, o, from, to] = queue.top();
        queue.pop();
        if (parents[static_cast<std::size_t>(to)] != -2)
            continue;
        parents[static_cast<std::size_t>(to)] = from;
        offer(to);
    }
    return parents;
}

class TraceLines {
public:
    TraceLines()
    {
        setMeshTraceSink([this](const std::string& line) { text += line; });
    }
    ~TraceLines() { setMeshTraceSink(nullptr); }
    std::string text;
};

TEST(MsTree, ARootWithoutPlanedNeighboursIsATreeOfOne)
{
    Graph g(3);
    g.plane(0, {0, 0, 1});
    g.link(0, 0, 0.0);
    g.link(0, 1, 0.0);
    g.link(0, 2, 0.0);
    g[0].oriented = 1;
    MsTree tree;
    TraceLines trace;
    tree.build(&g[0]);
    tree.orient(&g[0]);
    tree.report();
    EXPECT_EQ(tree.connections(), 0);
    EXPECT_EQ(tree.offered(), 0);
    EXPECT_EQ(tree.visited(), 1);
    EXPECT_EQ(trace.text, "  MsTree: Contains 0 connections\n\n  OrientPlanes: Nodes Visited: 1, Nodes Flipped: 0\n");
}

TEST(MsTree, EqualWeightsLeaveInTheOrderOffered)
{
    // The queue on pointers, then on the cloud's point indices.
    for (const bool onIndices : {false, true}) {
        SCOPED_TRACE(onIndices);
        // The root offers a (0.1) and b (0.5); a then offers b at 0.5 as well.
        // The root's connection to b came first, so b is the root's child.
        Graph g(3);
        for (int i = 0; i < 3; ++i)
            g.plane(i, {0, 0, 1});
        g.link(0, 1, 0.1);
        g.link(0, 2, 0.5);
        g.link(1, 2, 0.5);
        g.link(2, 1, 0.5);
        g[0].oriented = 1;
        MsTree tree;
        if (onIndices)
            tree.setCloud(&g[0], 3);
        tree.build(&g[0]);
        EXPECT_EQ(tree.connections(), 2);
        EXPECT_EQ(tree.offered(), 3);
        EXPECT_EQ(g.children(0), (std::vector<MeshPoint*>{&g[1], &g[2]}));
        EXPECT_TRUE(g.children(1).empty());

        // Equal weights straight from the root: children in list order.
        Graph h(4);
        for (int i = 0; i < 4; ++i)
            h.plane(i, {0, 0, 1});
        h.link(0, 3, 0.2);
        h.link(0, 1, 0.2);
        h.link(0, 2, 0.2);
        h[0].oriented = 1;
        if (onIndices)
            tree.setCloud(&h[0], 4);
        tree.build(&h[0]);
        EXPECT_EQ(h.children(0), (std::vector<MeshPoint*>{&h[3], &h[1], &h[2]}));
    }
}

TEST(MsTree, ACheaperCrossingOfferedLaterTakesThePoint)
{
    // The queue on pointers, then on the cloud's point indices.
    for (const bool onIndices : {false, true}) {
        SCOPED_TRACE(onIndices);
        // The root offers b at 0.5 first, then a at 0.1; a offers b at 0.05:
        // b hangs from a, though the root's dearer offer came first.
        Graph g(3);
        for (int i = 0; i < 3; ++i)
            g.plane(i, {0, 0, 1});
        g.link(0, 2, 0.5);
        g.link(0, 1, 0.1);
        g.link(1, 2, 0.05);
        g[0].oriented = 1;
        MsTree tree;
        if (onIndices)
            tree.setCloud(&g[0], 3);
        tree.build(&g[0]);
        EXPECT_EQ(g.children(0), (std::vector<MeshPoint*>{&g[1]}));
        EXPECT_EQ(g.children(1), (std::vector<MeshPoint*>{&g[2]}));
    }
}

TEST(MsTree, TheTreeIsPrimsOverEveryOffer)
{
    // The queue on pointers, then on the cloud's point indices.
    for (const bool onIndices : {false, true}) {
        SCOPED_TRACE(onIndices);
        // A random graph with many ties, beside Prim's algorithm that queues
        // every offer in a plain priority queue: each point has the same parent.
        constexpr int n = 600;
        std::mt19937 random(5);
        std::uniform_int_distribution<int> pick(0, n - 1), weightStep(0, 9);
        Graph g(n);
        std::vector<std::vector<std::pair<int, double>>> edges(n);
        for (int i = 0; i < n; ++i) {
            g.plane(i, {0, 0, 1});
            for (int k = 0; k < 12; ++k) {
                const int j = pick(random);
                const double w = 0.1 * weightStep(random);
                g.link(i, j, w);
                edges[static_cast<std::size_t>(i)].emplace_back(j, w);
            }
        }
        const std::vector<int> expected = primParents(edges, 0);

        g[0].oriented = 1;
        MsTree tree;
        if (onIndices)
            tree.setCloud(&g[0], n);
        tree.build(&g[0]);
        std::vector<int> parents(n, -2);
        parents[0] = -1;
        for (int i = 0; i < n; ++i)
            for (MeshPoint* c : g.children(i))
                parents[static_cast<std::size_t>(c - &g[0])] = i;
        EXPECT_EQ(parents, expected);
    }
}

TEST(MsTree, TheTreeIsPrimsAtEveryScaleOfWeight)
{
    // Large random graphs whose weights span the scales a queue by bands of
    // weight must keep in order: across many octaves, both zeros and small
    // negatives, both sides of band edges, far above any normal's weight,
    // and continuous ones over a frontier of thousands. Each point's parent
    // is the one Prim's algorithm over every offer gives, with the weights
    // in runs of their own and in one pool in point order.
    const double edge = std::ldexp(1.0, -10);
    struct Case {
        const char* name;
        std::function<double(std::mt19937&)> weight;
    };
    const Case cases[] = {
        {"octaves",
         [](std::mt19937& r) { return std::ldexp(1.0 + std::uniform_real_distribution<double>(0, 1)(r), -std::uniform_int_distribution<int>(0, 60)(r)); }},
        {"zeros and negatives",
         [](std::mt19937& r) {
             const double some[] = {-0.0, 0.0, -1e-16, -2.2e-16, 1e-300, std::ldexp(1.0, -40),
                                    std::nextafter(std::ldexp(1.0, -40), 0.0), 1e-3, 0.25};
             return some[std::uniform_int_distribution<int>(0, 8)(r)];
         }},
        {"band edges",
         [edge](std::mt19937& r) {
             const double at = edge * (1.0 + std::uniform_int_distribution<int>(0, 3)(r) / 256.0);
             const int side = std::uniform_int_distribution<int>(0, 2)(r);
             return side == 0 ? std::nextafter(at, 0.0) : side == 1 ? at
                                                                    : std::nextafter(at, 1.0);
         }},
        {"beyond any normal's",
         [](std::mt19937& r) {
             const double some[] = {2.0, 15.999, 16.0, std::nextafter(16.0, 0.0), 1e6, 1e300, 0.5};
             return some[std::uniform_int_distribution<int>(0, 6)(r)];
         }},
        {"continuous", [](std::mt19937& r) { return std::uniform_real_distribution<double>(0, 1)(r); }},
        // Few weights, each many times over: the cheapest bands overfill
        // the heap, which hands the dearer back to their lists.
        {"tenths", [](std::mt19937& r) { return 0.1 * std::uniform_int_distribution<int>(0, 9)(r); }},
        {"two", [](std::mt19937& r) { return std::uniform_int_distribution<int>(0, 7)(r) ? 0.5 : 0.25; }},
    };
    constexpr int n = 20000;
    for (const Case& c : cases)
        for (const bool pooled : {false, true}) {
            std::mt19937 random(9);
            std::uniform_int_distribution<int> pick(0, n - 1);
            Graph g(n);
            std::vector<std::vector<std::pair<int, double>>> edges(n);
            for (int i = 0; i < n; ++i) {
                g.plane(i, {0, 0, 1});
                for (int k = 0; k < 12; ++k) {
                    const int j = pick(random);
                    const double w = c.weight(random);
                    g.link(i, j, w);
                    edges[static_cast<std::size_t>(i)].emplace_back(j, w);
                }
            }
            if (pooled)
                g.pool();
            const std::vector<int> expected = primParents(edges, 0);
            g[0].oriented = 1;
            MsTree tree;
            tree.setCloud(&g[0], n);
            tree.build(&g[0]);
            std::vector<int> parents(n, -2);
            parents[0] = -1;
            for (int i = 0; i < n; ++i)
                for (MeshPoint* child : g.children(i))
                    parents[static_cast<std::size_t>(child - &g[0])] = i;
            EXPECT_EQ(parents, expected) << c.name << (pooled ? ", pooled" : "");
            EXPECT_EQ(tree.connections(), n - static_cast<int>(std::count(expected.begin(), expected.end(), -2)) - 1)
                << c.name;
        }
}

TEST(MsTree, ATreeBuiltOrientedTurnsThePlanesAsTheWalkDoes)
{
    // Two trees in one cloud, each point's plane on a random side, some
    // points without a plane: the walk over the child lists and the flips
    // made as points join leave the same sides, marks and counts.
    constexpr int n = 800;
    const TwoTrees cloud{11, n, 0.3, 17, 5, 10};
    auto make = [&](Graph& g) { cloud.fill(g); };
    Graph walked(n), turned(n);
    make(walked);
    make(turned);
    MsTree a, b;
    a.setCloud(&walked[0], n);
    b.setCloud(&turned[0], n);
    for (const int root : {0, n / 2}) {
        walked[root].oriented = 1;
        a.build(&walked[root]);
        a.orient(&walked[root]);
        turned[root].oriented = 1;
        b.buildOriented(&turned[root]);
        EXPECT_EQ(b.connections(), a.connections()) << root;
        b.orient(&turned[root]);
        EXPECT_EQ(b.visited(), a.visited()) << root;
        EXPECT_EQ(b.flipped(), a.flipped()) << root;
        EXPECT_GT(a.flipped(), 0) << root;
    }
    for (int i = 0; i < n; ++i) {
        EXPECT_EQ(turned[i].oriented, walked[i].oriented) << i;
        EXPECT_EQ(turned.reached(i), walked.reached(i)) << i;
        EXPECT_EQ(turned[i].plane.normal.z, walked[i].plane.normal.z) << i;
        EXPECT_TRUE(turned.children(i).empty()) << i;
    }
}

TEST(MsTree, TheTreesDoNotDependOnTheNumberingTheVoxelMapGives)
{
    // Two trees in one cloud with planes on random sides, built once in the
    // points' own order and once numbered by a voxel map whose keys shuffle
    // the points; maps that miss a point or hold one twice are not taken.
    constexpr int n = 700;
    const TwoTrees cloud{23, n, 0.4, 13, 4, 9};
    auto make = [&](Graph& g) { cloud.fill(g); };
    enum class Held {
        every,
        oneShort,
        oneTwice
    };
    struct Case {
        const char* name;
        Held held;
        bool oriented;  // built oriented, else walked over child lists
    };
    const Case cases[] = {
        {"shuffled, oriented", Held::every, true},
        {"shuffled, walked", Held::every, false},
        {"one short, oriented", Held::oneShort, true},
        {"one twice, oriented", Held::oneTwice, true},
    };
    for (const Case& c : cases) {
        Graph plain(n), numbered(n);
        make(plain);
        make(numbered);
        std::vector<int> keys(n);
        for (int i = 0; i < n; ++i)
            keys[static_cast<std::size_t>(i)] = i;
        std::shuffle(keys.begin(), keys.end(), std::mt19937(3));
        std::vector<PointVoxelMap::value_type> entries;
        for (int i = 0; i < n; ++i) {
            if (c.held == Held::oneShort && i == 7)
                continue;
            PointVoxelEntry e;
            e.point = &numbered[c.held == Held::oneTwice && i == 9 ? 8 : i];
            entries.emplace_back(keys[static_cast<std::size_t>(i)], e);
        }
        PointVoxelMap map;
        map.build(std::move(entries));
        MsTree a, b;
        a.setCloud(&plain[0], n);
        b.setCloud(&numbered[0], n, 2, &map);
        for (const int root : {0, n / 2}) {
            plain[root].oriented = 1;
            numbered[root].oriented = 1;
            if (c.oriented) {
                a.buildOriented(&plain[root]);
                b.buildOriented(&numbered[root]);
            } else {
                a.build(&plain[root]);
                b.build(&numbered[root]);
                for (int i = 0; i < n; ++i) {
                    std::vector<MeshPoint*> want;
                    for (MeshPoint* p : plain.children(i))
                        want.push_back(&numbered[static_cast<int>(p - &plain[0])]);
                    ASSERT_EQ(numbered.children(i), want) << c.name << " " << i;
                }
            }
            a.orient(&plain[root]);
            b.orient(&numbered[root]);
            EXPECT_EQ(b.connections(), a.connections()) << c.name << " " << root;
            EXPECT_EQ(b.offered(), a.offered()) << c.name << " " << root;
            EXPECT_EQ(b.visited(), a.visited()) << c.name << " " << root;
            EXPECT_EQ(b.flipped(), a.flipped()) << c.name << " " << root;
            EXPECT_GT(a.flipped(), 0) << c.name << " " << root;
        }
        for (int i = 0; i < n; ++i) {
            EXPECT_EQ(numbered[i].oriented, plain[i].oriented) << c.name << " " << i;
            EXPECT_EQ(numbered.reached(i), plain.reached(i)) << c.name << " " << i;
            EXPECT_EQ(numbered[i].plane.normal.z, plain[i].plane.normal.z) << c.name << " " << i;
            EXPECT_EQ(numbered[i].plane.distance, plain[i].plane.distance) << c.name << " " << i;
        }
    }
}

TEST(MsTree, ALargeTreeBuiltOrientedLeavesTheSameMarksOnOneThreadAndOnFour)
{
    // Trees of many thousands of points, which take their marks and sides
    // while they grow when threads are given: every count, mark and side
    // is the walk's, on one thread and on four.
    constexpr int n = 200000;
    const TwoTrees cloud{31, n, 0.4, 19, 3, 5};
    Graph walked(n);
    cloud.fill(walked);
    MsTree reference;
    reference.setCloud(&walked[0], n);
    std::vector<std::array<std::int32_t, 3>> counts;
    for (const int root : {0, n / 2}) {
        walked[root].oriented = 1;
        reference.build(&walked[root]);
        reference.orient(&walked[root]);
        counts.push_back({reference.connections(), reference.visited(), reference.flipped()});
    }
    ASSERT_GT(counts[0][0], n / 4);
    for (const int threads : {1, 4}) {
        SCOPED_TRACE(threads);
        Graph turned(n);
        cloud.fill(turned);
        MsTree tree;
        tree.setCloud(&turned[0], n, threads);
        for (std::size_t t = 0; t < 2; ++t) {
            const int root = t == 0 ? 0 : n / 2;
            turned[root].oriented = 1;
            tree.buildOriented(&turned[root]);
            tree.orient(&turned[root]);
            EXPECT_EQ(tree.connections(), counts[t][0]) << root;
            EXPECT_EQ(tree.visited(), counts[t][1]) << root;
            EXPECT_EQ(tree.flipped(), counts[t][2]) << root;
        }
        int differing = 0;
        for (int i = 0; i < n; ++i)
            differing += turned[i].oriented != walked[i].oriented || turned.reached(i) != walked.reached(i) ||
                         turned[i].plane.normal.z != walked[i].plane.normal.z;
        EXPECT_EQ(differing, 0);
    }
}

TEST(MsTree, TheWalkFlipsAgainstTheParentAsItStandsAfterItsOwnFlip)
{
    struct Case {
        const char* name;
        Vector a, b;
        Vector aAfter, bAfter;
        int flipped;
    };
    const Case cases[] = {
        {"chain", {0, 0, -1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}, 1},
        {"perpendicular", {1, 0, 0}, {-1, 0, 0}, {1, 0, 0}, {1, 0, 0}, 1},
        {"agreeing", {0, 0.6, 0.8}, {0, 0.6, 0.8}, {0, 0.6, 0.8}, {0, 0.6, 0.8}, 0},
    };
    for (const Case& c : cases) {
        Graph g(3);
        g.plane(0, {0, 0, 1});
        g.plane(1, c.a);
        g.plane(2, c.b);
        g.link(0, 1, 0.0);
        g.link(1, 2, 0.0);
        g[0].oriented = 1;
        MsTree tree;
        tree.build(&g[0]);
        tree.orient(&g[0]);
        EXPECT_EQ(tree.visited(), 3) << c.name;
        EXPECT_EQ(tree.flipped(), c.flipped) << c.name;
        EXPECT_EQ(g[1].plane.normal.z, c.aAfter.z) << c.name;
        EXPECT_EQ(g[1].plane.normal.x, c.aAfter.x) << c.name;
        EXPECT_EQ(g[2].plane.normal.z, c.bAfter.z) << c.name;
        EXPECT_EQ(g[2].plane.normal.x, c.bAfter.x) << c.name;
        EXPECT_FALSE(g.reached(0)) << c.name;
        EXPECT_TRUE(g.reached(1)) << c.name;
        EXPECT_TRUE(g.reached(2)) << c.name;
        // The walk consumed the child lists.
        EXPECT_TRUE(g.children(0).empty()) << c.name;
        EXPECT_TRUE(g.children(1).empty()) << c.name;
    }
}

TEST(MsTree, ATreeBuiltOrientedFromATurnedRootTurnsThePlanesAsTheWalkDoes)
{
    // The cloud taken in first, then the root turned (as the orientation
    // turns a root that faces away from the eye), then the tree: its
    // children turn against the root as it stands, not as it was taken.
    // A chain through normals at right angles (a dot of zero, of either
    // sign once a side has turned) turns nothing across them.
    struct Case {
        const char* name;
        Vector root, a, b, c;
        bool turnRoot;
    };
    const Case cases[] = {
        {"root turned", {0, 0, 1}, {0, 0.6, 0.8}, {0, -0.6, -0.8}, {0.6, 0, -0.8}, true},
        {"root as taken", {0, 0, 1}, {0, 0.6, 0.8}, {0, -0.6, -0.8}, {0.6, 0, -0.8}, false},
        {"right angles, root turned", {0, 0, 1}, {1, 0, 0}, {0, 0, -1}, {-1, 0, 0}, true},
        {"right angles", {0, 0, -1}, {0, 1, 0}, {0, 0, 1}, {0, -1, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto make = [&](Graph& g) {
            g.plane(0, c.root);
            g.plane(1, c.a);
            g.plane(2, c.b);
            g.plane(3, c.c);
            g.link(0, 1, 0.0);
            g.link(1, 2, 0.1);
            g.link(2, 3, 0.2);
            g.link(1, 3, 0.3);
        };
        Graph walked(4), turned(4);
        make(walked);
        make(turned);
        MsTree a, b;
        a.setCloud(&walked[0], 4);
        b.setCloud(&turned[0], 4);
        for (Graph* g : {&walked, &turned}) {
            if (c.turnRoot)
                (*g)[0].plane.flip();
            (*g)[0].oriented = 1;
        }
        a.build(&walked[0]);
        a.orient(&walked[0]);
        b.buildOriented(&turned[0]);
        b.orient(&turned[0]);
        EXPECT_EQ(b.flipped(), a.flipped());
        EXPECT_EQ(b.visited(), 4);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(turned[i].plane.normal.x, walked[i].plane.normal.x) << i;
            EXPECT_EQ(turned[i].plane.normal.y, walked[i].plane.normal.y) << i;
            EXPECT_EQ(turned[i].plane.normal.z, walked[i].plane.normal.z) << i;
        }
    }
}

TEST(MsTree, LaterTreesNeverEnterEarlierOnes)
{
    // The queue on pointers, then on the cloud's point indices, where the
    // cloud is taken in before the first root is marked, as the
    // orientation does.
    for (const bool onIndices : {false, true}) {
        SCOPED_TRACE(onIndices);
        Graph g(5);
        for (int i = 0; i < 5; ++i)
            g.plane(i, {0, 0, 1});
        g.link(0, 1, 0.0);
        g.link(2, 3, 0.0);
        g.link(2, 1, 0.0);
        g.link(3, 0, 0.0);
        g.link(3, 4, 0.5);
        g.link(4, 2, 0.0);
        MsTree tree;
        if (onIndices)
            tree.setCloud(&g[0], 5);
        g[0].oriented = 1;
        tree.build(&g[0]);
        EXPECT_EQ(tree.connections(), 1);
        g[2].oriented = 1;
        tree.build(&g[2]);
        EXPECT_EQ(tree.connections(), 2);
        EXPECT_EQ(g.children(0), (std::vector<MeshPoint*>{&g[1]}));
        EXPECT_EQ(g.children(2), (std::vector<MeshPoint*>{&g[3]}));
        EXPECT_EQ(g.children(3), (std::vector<MeshPoint*>{&g[4]}));
        EXPECT_TRUE(g.children(4).empty());
    }
}

TEST(MsTree, AChainAsLongAsAScanLineIsWalkedWithoutRunningOutOfStack)
{
    // A tree as deep as the cloud is long; a recursive walk would need a
    // call frame per point.
    const int n = 300000;
    Graph g(n);
    for (int i = 0; i < n; ++i) {
        g.plane(i, {0, 0, i % 2 == 0 ? 1.0 : -1.0});
        if (i + 1 < n)
            g.link(i, i + 1, 0.0);
    }
    g[0].oriented = 1;
    MsTree tree;
    tree.build(&g[0]);
    tree.orient(&g[0]);
    EXPECT_EQ(tree.connections(), n - 1);
    EXPECT_EQ(tree.visited(), n);
    EXPECT_EQ(tree.flipped(), n / 2);
    EXPECT_EQ(g[n - 1].plane.normal.z, 1.0);
}

// Planes with the true normals, every third one turned round; one tree from
// the first point, which faces outwards, must turn the rest outwards too.
void orientWholeCloud(NeighbourCloud& cloud, const std::function<Vector(const FloatVector&)>& outward)
{
    for (int i = 0; i < cloud.size(); ++i) {
        MeshPoint& p = cloud.points[static_cast<std::size_t>(i)];
        Vector n = outward(p.at);
        if (i % 3 == 1)
            n = -n;
        PlaneCore plane(n, n.x * p.at.x + n.y * p.at.y + n.z * p.at.z);
        p.setTangentPlane(&plane);
    }
    for (MeshPoint& p : cloud.points)
        for (int j = 0; j < p.neighbourCount; ++j) {
            const Vector& a = p.plane.normal;
            const Vector& b = p.neighbour(j)->plane.normal;
            p.weights[j] = 1.0 - std::fabs(a.x * b.x + a.y * b.y + a.z * b.z);
        }
    MeshPoint& root = cloud.points[0];
    root.oriented = 1;
    MsTree tree;
    tree.build(&root);
    tree.orient(&root);
    EXPECT_EQ(tree.connections(), cloud.size() - 1);
    EXPECT_EQ(tree.visited(), cloud.size());
    int inward = 0;
    for (const MeshPoint& p : cloud.points) {
        const Vector o = outward(p.at);
        inward += p.plane.normal.x * o.x + p.plane.normal.y * o.y + p.plane.normal.z * o.z <= 0.0;
        // The plane's offset turned with its normal.
        EXPECT_NEAR(p.plane.normal.x * p.at.x + p.plane.normal.y * p.at.y + p.plane.normal.z * p.at.z,
                    p.plane.distance, 1e-5);
    }
    EXPECT_EQ(inward, 0);
}

TEST(MsTree, OrientsASphereAndACylinderConsistently)
{
    {
        NeighbourCloud sphere;
        const FloatVector centre(2.0f, -1.0f, 0.5f);
        makeSphere(sphere, 3000, 1.0f, centre);
        sphere.search(0.15);
        orientWholeCloud(sphere, [&](const FloatVector& p) {
            const FloatVector d = p - centre;
            const double l = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
            return Vector(d.x / l, d.y / l, d.z / l);
        });
    }
    {
        NeighbourCloud cylinder;
        makeCylinder(cylinder, 40, 60, 0.5f, 2.0f);
        cylinder.search(0.12);
        orientWholeCloud(cylinder, [](const FloatVector& p) {
            const double l = std::sqrt(p.x * p.x + p.y * p.y);
            return Vector(p.x / l, p.y / l, 0.0);
        });
    }
}

}  // namespace
