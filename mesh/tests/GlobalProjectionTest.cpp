// The projection of data points onto the optimiser's mesh and the fit of
// the vertex positions to them.
#include "OptiFixture.h"

#include "mesh/FaceGrid.h"
#include "mesh/OptiMesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

// The index is what a face stores in its list of points. A single point may keep the default 0,
// but a test that looks points up in a vector has to pass each point's position there.
DataPoint pointAt(const Vector& p, std::int32_t index = 0)
{
    DataPoint d;
    d.position = p;
    d.index = index;
    return d;
}

// The weights belong to the corners (0,0,0), (1,0,0) and (0,1,0) in that order, whichever corner
// the face itself puts first. The distance is squared.
struct ProjectionCase {
    Vector point;
    double weights[3];
    double distance2;
};

class ProjectionOntoOneFace : public ::testing::TestWithParam<ProjectionCase> {
};

TEST_P(ProjectionOntoOneFace, GivesTheNearestPointOfTheTriangle)
{
    const ProjectionCase c = GetParam();
    OptiMesh m(vertexMap({{1, {0, 0, 0}}, {2, {1, 0, 0}}, {3, {0, 1, 0}}}), {tri(1, 2, 3)});
    OptiFace* f = m.faceById(1);
    // The frame is computed before the face is tested, the same order bruteForce keeps.
    f->computeFrame();
    DataPoint d = pointAt(c.point);
    d.testFace(f);
    ASSERT_EQ(d.closestFace, f);
    EXPECT_NEAR(d.squaredDistance(), c.distance2, 1e-12);
    // The weights belong to the face's corners in its own order.
    const Vector corners[3] = {f->firstCorner()->position, f->secondCorner()->position, f->thirdCorner()->position};
    // Comparing the rebuilt positions instead of the raw weights makes the test independent of the
    // corner the face starts with. All corners have z = 0, so x and y are enough.
    Vector projected;
    for (int k = 0; k < 3; ++k)
        projected = projected + d.barycentric[k] * corners[k];
    Vector expected;
    const Vector ordered[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    for (int k = 0; k < 3; ++k)
        expected = expected + c.weights[k] * ordered[k];
    EXPECT_NEAR(projected.x, expected.x, 1e-12);
    EXPECT_NEAR(projected.y, expected.y, 1e-12);
    EXPECT_NEAR(d.barycentric[0] + d.barycentric[1] + d.barycentric[2], 1.0, 1e-12);
    EXPECT_EQ(f->points.size(), 1u);
}

// The cases cover the inside, the three corners and one side. The point (3,-1,0) is nearest to
// corner (1,0,0), giving 2*2 + 1*1 = 5, and (0.5,-2,0) falls on the middle of the lower side,
// giving 2*2 = 4.
INSTANTIATE_TEST_SUITE_P(Points, ProjectionOntoOneFace,
                         ::testing::Values(ProjectionCase{{0.25, 0.25, 1}, {0.5, 0.25, 0.25}, 1.0},
                                           ProjectionCase{{-1, -1, 0}, {1, 0, 0}, 2.0},
                                           ProjectionCase{{3, -1, 0}, {0, 1, 0}, 5.0},
                                           ProjectionCase{{-1, 3, 0}, {0, 0, 1}, 5.0},
                                           ProjectionCase{{0.5, -2, 0}, {0.5, 0.5, 0}, 4.0}));

TEST(DataPoint, ADegenerateTriangleGivesEqualWeights)
{
    DataPoint d = pointAt({0.5, 1, 0});
    double w[3];
    // The three corners lie on one line, so the area is zero and no unique weights exist. Equal
    // thirds still sum to 1.
    d.barycentricOnTriangle({0, 0, 0}, {1, 0, 0}, {2, 0, 0}, w);
    for (double x : w)
        EXPECT_DOUBLE_EQ(x, 1.0 / 3.0);
}

TEST(DataPoint, AFaceFoundAgainListsThePointOnce)
{
    OptiMesh m(vertexMap({{1, {0, 0, 0}}, {2, {1, 0, 0}}, {3, {0, 1, 0}}, {4, {1, 1, 0}}}),
               {tri(1, 2, 3), tri(3, 2, 4)});
    OptiFace* a = m.faceById(1);
    OptiFace* b = m.faceById(2);
    DataPoint d = pointAt({0.2, 0.2, 0.5}, 7);
    d.setClosest(a, 0.25);
    // The same face with a smaller distance must update the distance without listing index 7
    // again. The later move to the other face has to take the index out of the first list.
    d.setClosest(a, 0.2);
    EXPECT_EQ(a->points, std::vector<std::int32_t>{7});
    d.setClosest(b, 0.1);
    EXPECT_TRUE(a->points.empty());
    EXPECT_EQ(b->points, std::vector<std::int32_t>{7});
    EXPECT_EQ(d.squaredDistance(), 0.1);
}

// The squared distance to the nearest face, trying every face of a
// separate copy of the mesh (a test face lists the point it accepts).
double bruteForce(const GridMesh& g, const Vector& p, double lift = 0.0)
{
    OptiMesh copy(g.vertices, g.triangles);
    // The lift is applied before computeFrame runs, so the faces are tested where they stand after
    // it.
    for (auto& [id, v] : copy.vertices())
        v.position.z += lift;
    // One point goes through all the faces and keeps the best one so far, so what it holds after
    // the loop is the minimum.
    DataPoint alone = pointAt(p);
    for (auto& [id, f] : copy.faces()) {
        f.computeFrame();
        alone.testFace(&f);
    }
    return alone.squaredDistance();
}

// A wavy 12 x 12 grid and points around it.
struct WavyCase {
    GridMesh grid = gridMesh(12, 1.0 / 12.0, [](double x, double y) { return 0.05 * std::sin(7 * x) * std::cos(5 * y); });
    std::vector<DataPoint> data;
    WavyCase()
    {
        // The fixed seed gives the same points on every run. Coordinates x and y reach 0.1 beyond
        // the unit square, and z stays between -0.18 and 0.18, so points fall on both sides of the
        // surface and past its border.
        std::mt19937 random(3);
        std::uniform_real_distribution<double> u(-0.1, 1.1);
        for (int i = 0; i < 400; ++i)
            data.push_back(pointAt({u(random), u(random), 0.3 * u(random) - 0.15}, i));
    }
};

TEST(GlobalProject, FindsTheSameFaceDistanceAsTryingEveryFace)
{
    WavyCase c;
    OptiMesh m(c.grid.vertices, c.grid.triangles);
    m.GlobalProject(c.data, m.boundingBox());
    // The binary search below needs each face's list in ascending order, so it checks the order of
    // the indices as well as their presence.
    for (DataPoint& p : c.data) {
        ASSERT_NE(p.closestFace, nullptr);
        EXPECT_NEAR(p.squaredDistance(), bruteForce(c.grid, p.position), 1e-12) << "point " << p.index;
        // The face lists the point.
        EXPECT_TRUE(std::binary_search(p.closestFace->points.begin(), p.closestFace->points.end(), p.index));
    }
    // Every listed point names its face back.
    std::size_t listed = 0;
    for (auto& [id, f] : m.faces())
        for (std::int32_t i : f.points) {
            EXPECT_EQ(c.data[static_cast<std::size_t>(i)].closestFace, &f);
            ++listed;
        }
    // Each listed index has named its own face, so a total equal to the number of points also
    // rules out a point listed twice or left out.
    EXPECT_EQ(listed, c.data.size());
}

TEST(GlobalProject, AMovedMeshIsProjectedAfresh)
{
    WavyCase c;
    OptiMesh m(c.grid.vertices, c.grid.triangles);
    m.GlobalProject(c.data, m.boundingBox());
    // Lift the mesh: the distances the points found before are stale.
    for (auto& [id, v] : m.vertices())
        v.position.z += 2.0;
    // The points lie within 0.18 of z = 0 and the mesh is now near z = 2, so the true squared
    // distances exceed 3. The small ones from the first projection would win every comparison if
    // they were kept. The bounding box is taken again because the mesh has moved.
    m.GlobalProject(c.data, m.boundingBox());
    for (DataPoint& p : c.data)
        EXPECT_NEAR(p.squaredDistance(), bruteForce(c.grid, p.position, 2.0), 1e-9);
}

TEST(VertexFit, TheProblemHasOneRowPerPointAndEdge)
{
    WavyCase c;
    OptiMesh m(c.grid.vertices, c.grid.triangles);
    m.GlobalProject(c.data, m.boundingBox());
    VertexFitProblem problem;
    m.vertexFitProblem(c.data, 0.01, problem);
    EXPECT_EQ(problem.rows, static_cast<std::int32_t>(c.data.size() + m.edgeCount()));
    EXPECT_EQ(problem.columns, static_cast<std::int32_t>(m.vertexCount()));
    // A point's row holds its three corner weights and an edge's row holds its two ends. The edge
    // rows come last, so the final two entries are one spring: sqrt(0.01) = 0.1, once with each
    // sign.
    EXPECT_EQ(problem.entries.size(), 3 * c.data.size() + 2 * m.edgeCount());
    // The spring rows carry +-sqrt(kappa).
    const SparseEntry& last = problem.entries.back();
    EXPECT_DOUBLE_EQ(last.value, -0.1);
    EXPECT_DOUBLE_EQ(problem.entries[problem.entries.size() - 2].value, 0.1);
    // The right-hand side is indexed by axis and then by row, and the first row belongs to the
    // first point.
    EXPECT_EQ(problem.rhs[2][0], c.data[0].position.z);
}

TEST(VertexFit, AFlatMeshMovesOntoRaisedPoints)
{
    GridMesh g = gridMesh(6, 1.0 / 6.0);
    OptiMesh m(g.vertices, g.triangles);
    std::vector<DataPoint> data;
    // The 61 x 61 points take their index from the vector's size before they are added, so index
    // and position agree. GlobalProject is not called here, so localFit has to find the faces
    // itself.
    for (int j = 0; j <= 60; ++j)
        for (int i = 0; i <= 60; ++i)
            data.push_back(pointAt({i / 60.0, j / 60.0, 0.1}, static_cast<std::int32_t>(data.size())));
    m.localFit(data, 1e-6, 2);
    EXPECT_EQ(m.changed, 1);
    for (auto& [id, v] : m.vertices())
        EXPECT_NEAR(v.position.z, 0.1, 1e-3);
    EXPECT_TRUE(m.isValid());
}

TEST(FaceGrid, CellsCoverTheBoxWithTruncatedCounts)
{
    FaceGrid grid({0, 0, 0}, {1, 0.5, 0}, 0.3);
    // Each count is the extent over the cell size, cut to a whole number, plus one: 1 / 0.3 gives
    // 3 + 1, 0.5 / 0.3 gives 1 + 1, and the flat z axis still gets one cell.
    EXPECT_EQ(grid.count(0), 4);
    EXPECT_EQ(grid.count(1), 2);
    EXPECT_EQ(grid.count(2), 1);
    // The x index runs fastest: 1 + 1 * 4 = 5.
    EXPECT_EQ(grid.cellIndex(1, 1, 0), 5);
}

TEST(FaceGrid, APointFarOutsideTheMeshStillFindsAFace)
{
    WavyCase c;
    OptiMesh m(c.grid.vertices, c.grid.triangles);
    std::vector<DataPoint> far = {pointAt({5, 5, 5}, 0), pointAt({-3, 0.5, 0}, 1)};
    // The box passed is the mesh's own and contains neither point, so the search has to start from
    // outside the grid and still reach the nearest face.
    m.GlobalProject(far, m.boundingBox());
    for (DataPoint& p : far)
        EXPECT_NEAR(p.squaredDistance(), bruteForce(c.grid, p.position), 1e-9);
}

}  // namespace
