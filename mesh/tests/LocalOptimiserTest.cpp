// The optimiser's local moves on small meshes with data points.
#include "OptiFixture.h"

#include "mesh/LocalOptimiser.h"
#include "scan/support/RandomUnit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

// Gives (n + 1) * (n + 1) points over the unit square at height z, with normally distributed noise
// in z alone. The generator is seeded here, so equal arguments give equal points.
std::vector<DataPoint> planePoints(int n, double z, double noise = 0.0)
{
    std::mt19937 random(11);
    // The distribution needs a positive deviation, so 1.0 is put in when there is no noise. It is
    // never drawn from in that case.
    std::normal_distribution<double> e(0.0, noise > 0.0 ? noise : 1.0);
    std::vector<DataPoint> data;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) {
            DataPoint d;
            d.position = Vector(static_cast<double>(i) / n, static_cast<double>(j) / n, z + (noise > 0.0 ? e(random) : 0.0));
            // The index must equal the position in the vector, because expectConsistentPoints
            // looks points up by it.
            d.index = static_cast<std::int32_t>(data.size());
            data.push_back(d);
        }
    return data;
}

// Every point and face agree on which face holds which point.
void expectConsistentPoints(OptiMesh& m, const std::vector<DataPoint>& data)
{
    // A failed ASSERT leaves only this helper, so the calling test goes on after it.
    std::size_t listed = 0;
    for (auto& [id, f] : m.faces())
        for (std::int32_t i : f.points) {
            ASSERT_EQ(data[static_cast<std::size_t>(i)].closestFace, &f);
            ++listed;
        }
    // A point may be without a face, so only those that have one are counted. Equal totals show
    // that no point names a face that does not list it.
    std::size_t held = 0;
    for (const DataPoint& d : data)
        held += d.closestFace ? 1 : 0;
    EXPECT_EQ(listed, held);
}

TEST(VertexStar, WithoutPointsTheCentreGoesToTheRingsCentroid)
{
    std::vector<DataPoint> data;
    OptiMesh m(vertexMap({{1, {0.3f, 0.2f, 0.1f}}, {2, {1, 0, 0}}, {3, {0, 1, 0}}, {4, {-1, 0, 0}}, {5, {0, -1, 0}}}),
               {tri(1, 2, 3), tri(1, 3, 4), tri(1, 4, 5), tri(1, 5, 2)});
    VertexStar star(data, m.vertexById(1));
    EXPECT_TRUE(star.closed);
    // The centre has four neighbours, but a closed ring takes one more entry than that.
    ASSERT_EQ(star.ring.size(), 5u);
    Vector x = m.vertexById(1)->position;
    const double E = star.optimalPosition(x, 0.5, 3);
    EXPECT_NEAR(x.x, 0.0, 1e-12);
    EXPECT_NEAR(x.y, 0.0, 1e-12);
    EXPECT_NEAR(x.z, 0.0, 1e-12);
    // Without points only the springs count: four edges of length 1 from the origin, times the
    // spring constant 0.5, give 2.
    EXPECT_NEAR(E, 0.5 * 4.0, 1e-12);
    // No rounds leave the position; an empty ring has no energy to give.
    Vector y(9, 9, 9);
    EXPECT_EQ(star.optimalPosition(y, 0.5, 0), 0.0);
    EXPECT_EQ(y.x, 9.0);
    VertexStar empty(data);
    EXPECT_EQ(empty.optimalPosition(y, 0.5, 1), 1e30);
}

TEST(LocalMoves, IllegalMovesAnswerThree)
{
    // One square of two triangles: every vertex is on the boundary.
    std::vector<DataPoint> data = planePoints(4, 0.0);
    OptiMesh m(vertexMap({{1, {0, 0, 0}}, {2, {1, 0, 0}}, {3, {1, 1, 0}}, {4, {0, 1, 0}}}),
               {tri(1, 2, 3), tri(1, 3, 4)});
    m.GlobalProject(data, m.boundingBox());
    LocalOptimiser local(m, data, 1e-5, 0.01);
    // Both triangles have the diagonal as a side, so collapsing it would leave no face at all.
    OptiEdge* diagonal = m.vertexById(1)->edgeTo(m.vertexById(3));
    // Only one triangle lies on this side, and a swap needs the opposite corners of two.
    OptiEdge* side = m.vertexById(1)->edgeTo(m.vertexById(2));
    // The diagonal joins two boundary vertices through the inside.
    EXPECT_EQ(local.tryCollapse(diagonal, 4), 3);
    // A boundary edge is never swapped.
    EXPECT_EQ(local.trySwap(side, 3), 3);
}

TEST(LocalMoves, SplittingABoundaryEdgeCostsMoreThanItGains)
{
    // The points bulge out over the middle of the square's lower side, so
    // a split pays for itself only while the vertex is cheap.
    auto run = [](double representation) {
        std::vector<DataPoint> data;
        for (int i = 0; i <= 20; ++i) {
            DataPoint d;
            d.position = Vector(i / 20.0, 0.25 * std::sin(M_PI * i / 20.0), 0.2);
            d.index = i;
            data.push_back(d);
        }
        OptiMesh m(vertexMap({{1, {0, 0, 0}}, {2, {1, 0, 0}}, {3, {1, 1, 0}}, {4, {0, 1, 0}}}),
                   {tri(1, 2, 3), tri(1, 3, 4)});
        m.GlobalProject(data, m.boundingBox());
        LocalOptimiser local(m, data, representation, 1e-4);
        // Answer 0 means the split was made, so the square's four vertices become five. Answer 1
        // means it was tried and turned down, and the mesh must be valid after that too.
        const int result = local.trySplit(m.vertexById(1)->edgeTo(m.vertexById(2)), 3, 4);
        EXPECT_TRUE(m.isValid());
        if (result == 0) {
            EXPECT_EQ(m.vertexCount(), 5u);
            expectConsistentPoints(m, data);
        }
        return result;
    };
    EXPECT_EQ(run(0.0), 0);
    // The 21 points hang 0.2 above the flat square, so their squared distances sum to 21 * 0.04 =
    // 0.84. No split can win back the price of 10 for a vertex.
    EXPECT_EQ(run(10.0), 1);
}

TEST(LocalOptimiser, APlaneOfPointsThinsAFineGridAndKeepsItsBookkeeping)
{
    // The optimiser draws from this shared generator, so it is seeded to make the run repeatable.
    seedRandomUnit(5);
    GridMesh g = gridMesh(8, 1.0 / 8.0, [](double x, double y) { return 0.002 * std::sin(9 * x + 4 * y); });
    OptiMesh m(g.vertices, g.triangles);
    std::vector<DataPoint> data = planePoints(40, 0.0, 0.001);
    m.GlobalProject(data, m.boundingBox());
    const std::size_t before = m.vertexCount();
    LocalOptimiser local(m, data, 1e-4, 1e-4);
    // Every edge starts as a candidate, and run() ends only when none is left. The points lie
    // almost in a plane, which far fewer vertices can describe, so the count has to fall.
    EXPECT_EQ(local.candidateCount(), m.edgeCount());
    local.run();
    EXPECT_EQ(local.candidateCount(), 0u);
    EXPECT_TRUE(m.isValid());
    EXPECT_LT(m.vertexCount(), before);
    expectConsistentPoints(m, data);
}

TEST(LocalOptimiser, RunsRepeatWithTheSameSeed)
{
    auto run = [] {
        // Seeding inside the lambda restarts the sequence for each run. Seeded once outside, the
        // second run would go on where the first one stopped.
        seedRandomUnit(9);
        GridMesh g = gridMesh(6, 1.0 / 6.0);
        OptiMesh m(g.vertices, g.triangles);
        std::vector<DataPoint> data = planePoints(30, 0.0, 0.002);
        m.GlobalProject(data, m.boundingBox());
        LocalOptimiser(m, data, 1e-4, 1e-3).run();
        std::vector<double> z;
        for (auto& [id, v] : m.vertices())
            z.push_back(v.position.z);
        return std::make_pair(m.vertexCount(), z);
    };
    // The heights are compared exactly, without a tolerance, so one different move or a changed
    // order of the sums would show.
    EXPECT_EQ(run(), run());
}

TEST(LocalOptimiser, CandidatesAreAddedOnceAndRemovedInConstantTime)
{
    GridMesh g = gridMesh(2);
    OptiMesh m(g.vertices, g.triangles);
    std::vector<DataPoint> data;
    LocalOptimiser local(m, data, 1e-5, 0.01);
    const std::size_t all = local.candidateCount();
    local.removeCandidate(3);
    // Removing an edge that is no longer a candidate must change nothing, so the count falls by
    // one and not by two.
    local.removeCandidate(3);
    EXPECT_EQ(local.candidateCount(), all - 1);
    EXPECT_FALSE(local.isCandidate(3));
    // Edge 3 comes back among the edges around this vertex. The others there are still candidates,
    // and the count would pass the original total if they were added again.
    local.addCandidatesAround(m.vertexById(5));
    EXPECT_EQ(local.candidateCount(), all);
}

}  // namespace
