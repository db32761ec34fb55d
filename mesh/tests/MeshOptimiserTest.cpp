// The mesh optimiser's driver: settings, refusals and a whole run.
#include "OptiFixture.h"

#include "mesh/MeshOptimiser.h"
#include "mesh/MeshReconstruction.h"
#include "mesh/MeshTrace.h"
#include "scan/support/RandomUnit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

// The list is static because keepMessage is a free function with no object to write to. It
// outlives each Capture, whose constructor empties it, so a test sees just the messages sent since
// its own Capture began.
std::vector<std::string>& messages()
{
    static std::vector<std::string> all;
    return all;
}
// The level is appended after a space, which is why the expected texts below end in " 0".
void keepMessage(const char* text, int level) { messages().push_back(std::string(text) + " " + std::to_string(level)); }

struct Capture {
    Capture()
    {
        messages().clear();
        setMeshMessageHook(keepMessage);
        // The sink holds a pointer to this object, so a Capture must stay where it was built and
        // must not be copied. The destructor takes the sink away before the trace string dies.
        setMeshTraceSink([this](const std::string& line) { trace += line; });
    }
    ~Capture()
    {
        setMeshMessageHook(nullptr);
        setMeshTraceSink(nullptr);
    }
    std::string trace;
};

// A bumpy square sheet of side 2 m far from the origin, as a coarse
// reconstruction of it and the noisy points it came from.
struct Sheet {
    // A float near 2000 has a spacing of about 0.00012 m, so this offset brings single precision
    // rounding into the test while leaving it well under the tolerances used below.
    Vector offset{1000.0, 2000.0, 30.0};
    GridMesh grid;
    std::vector<Vector> points;
    static double height(double x, double y) { return 0.1 * std::sin(2.0 * x) * std::cos(1.5 * y); }
    Sheet()
    {
        // The mesh starts 2 cm above the surface the points are sampled from, which gives the fit
        // a known error to remove.
        grid = gridMesh(8, 0.25, [](double x, double y) { return height(x, y) + 0.02; });
        // The shift comes after the heights are computed, since height() expects coordinates
        // measured from the sheet's own corner.
        for (auto& [id, v] : grid.vertices)
            v.position = v.position + FloatVector(offset);
        // The constant seed gives every Sheet of one build the same noise.
        std::mt19937 random(21);
        std::normal_distribution<double> noise(0.0, 0.001);
        for (int j = 0; j <= 60; ++j)
            for (int i = 0; i <= 60; ++i) {
                // Dividing by 60 with 61 steps puts points on both borders: i = 0 gives 0 and i =
                // 60 gives 2.0, 3721 points in all, about 3.3 cm apart.
                const double x = 2.0 * i / 60.0, y = 2.0 * j / 60.0;
                points.push_back(offset + Vector(x, y, height(x, y) + noise(random)));
            }
    }
};

struct AccuracyCase {
    double accuracy;
    int iterations;
    double representation;
    int cycles;
};

class OptimiserSettings : public ::testing::TestWithParam<AccuracyCase> {
};

TEST_P(OptimiserSettings, ClampAccuracyAndCycles)
{
    const AccuracyCase c = GetParam();
    Sheet s;
    MeshOptimiser o(s.points, s.grid.triangles, s.grid.vertices);
    // Accuracy is held to 0..10 and the cycles to 1..4: -3 gives the constant of 0, 42 that of 10,
    // and 9 iterations become 4. Between the ends, five steps of accuracy divide the constant by
    // ten. The constant is compared by relative error because it is so small.
    o.setAccuracy(c.accuracy, c.iterations, true, -1);
    EXPECT_NEAR(o.representationConstant(), c.representation, c.representation * 1e-12);
    EXPECT_EQ(o.cycles(), c.cycles);
}

INSTANTIATE_TEST_SUITE_P(Table, OptimiserSettings,
                         ::testing::Values(AccuracyCase{-3, 0, 1e-4, 1}, AccuracyCase{0, 1, 1e-4, 1},
                                           AccuracyCase{5, 2, 1e-5, 2}, AccuracyCase{10, 4, 1e-6, 4},
                                           AccuracyCase{42, 9, 1e-6, 4}));

TEST(MeshOptimiser, TheScheduleEndsAfterFourSpringConstants)
{
    EXPECT_EQ(MeshOptimiser::springSchedule[0], 0.01);
    EXPECT_EQ(MeshOptimiser::springSchedule[3], 1e-8);
    // The negative fifth entry marks the end of the schedule, so a new constant has to go in
    // before it.
    EXPECT_LT(MeshOptimiser::springSchedule[4], 0.0);
}

TEST(MeshOptimiser, EmptyInputsAreRefusedWithTheirMessage)
{
    Capture capture;
    Sheet s;
    {
        MeshOptimiser o(s.points, {}, {});
        EXPECT_FALSE(o.optimise());
        EXPECT_TRUE(o.failed());
    }
    {
        MeshOptimiser o({}, s.grid.triangles, s.grid.vertices);
        EXPECT_FALSE(o.optimise());
    }
    ASSERT_EQ(messages().size(), 2u);
    EXPECT_EQ(messages()[0], "Optimisation ==> The mesh is empty. 0");
    EXPECT_EQ(messages()[1], "Optimisation ==> The data set is empty. 0");
}

TEST(MeshOptimiser, ATriangleNamingAMissingVertexFailsOnce)
{
    Capture capture;
    Sheet s;
    TriangleList t = s.grid.triangles;
    // No vertex is numbered 999. The constructor already notices this, so failed() is true before
    // run() is called, and run() must then refuse without sending a second message.
    t.push_back(tri(1, 2, 999));
    MeshOptimiser o(s.points, t, s.grid.vertices);
    EXPECT_TRUE(o.failed());
    // A recognisable triangle is put in first, so that clearing or overwriting the output on
    // failure would show.
    TriangleList outT = {tri(7, 8, 9)};
    VertexMap outV;
    EXPECT_FALSE(o.run(outT, outV));
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0], "Optimisation ==> There isn't enough memory for the specified function. 0");
    // A failed run leaves the caller's lists alone.
    EXPECT_EQ(outT.size(), 1u);
    EXPECT_EQ(outT[0].corners[0], 7);
}

TEST(MeshOptimiser, AnInvalidMeshIsReportedOnceAndNeverFilled)
{
    Capture capture;
    // Three faces on one edge cannot be repaired.
    const VertexMap v = vertexMap({{1, {0, 0, 0}}, {2, {1, 0, 0}}, {3, {0, 1, 0}}, {4, {0, -1, 0}}, {5, {0, 0, 1}}});
    // All three triangles use edge 1-2, and the first and third even run along it in the same
    // direction.
    MeshOptimiser o({Vector(0.1, 0.1, 0)}, {tri(1, 2, 3), tri(2, 1, 4), tri(1, 2, 5)}, v);
    TriangleList outT;
    VertexMap outV;
    EXPECT_FALSE(o.run(outT, outV));
    EXPECT_TRUE(outT.empty());
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0], "Optimisation ==> The mesh is not valid. Optimisation process aborts. 0");
    EXPECT_EQ(capture.trace.find("FillInHoles"), std::string::npos);
}

TEST(MeshOptimiser, WithoutHoleFillingTheDriverGoesStraightToReduction)
{
    Capture capture;
    // The random source is shared by the whole program, so it is seeded here to keep the run
    // independent of the tests before it.
    seedRandomUnit(1);
    Sheet s;
    MeshOptimiser o(s.points, s.grid.triangles, s.grid.vertices);
    // The third argument switches hole filling off. One iteration means one cycle, hence the check
    // that the trace has no second.
    o.setAccuracy(5, 1, false, -1);
    ASSERT_TRUE(o.optimise());
    EXPECT_EQ(capture.trace.find("FillInHoles"), std::string::npos);
    EXPECT_NE(capture.trace.find("  Reduction: "), std::string::npos);
    EXPECT_NE(capture.trace.find("  Optimisation: End of the cycle n. 1\n"), std::string::npos);
    EXPECT_EQ(capture.trace.find("End of the cycle n. 2"), std::string::npos);
}

TEST(MeshOptimiser, ARunFitsTheSheetAndAnswersInModelCoordinates)
{
    Capture capture;
    seedRandomUnit(1);
    Sheet s;
    MeshOptimiser o(s.points, s.grid.triangles, s.grid.vertices);
    o.setAccuracy(5, 2, true, -1);
    TriangleList outT;
    VertexMap outV;
    ASSERT_TRUE(o.run(outT, outV));
    ASSERT_FALSE(outT.empty());
    // The sheet is 2 m long in x and y but only about 0.2 m high, so the scale matches its longer
    // sides.
    EXPECT_NEAR(o.normalisingBox().scale, 2.0, 0.05);

    // Vertices numbered 1, 2, 3 ... near the true surface, in model units.
    std::int32_t expected = 1;
    double worst = 0.0;
    for (const auto& [id, vertex] : outV) {
        // Ids must come out in iteration order without a gap, so the first missing number fails
        // here.
        EXPECT_EQ(id, expected++);
        const Vector p = Vector(vertex.position) - s.offset;
        EXPECT_GT(p.x, -0.05);
        EXPECT_LT(p.x, 2.05);
        // This is the vertical distance to the noise-free surface, taken after the offset is
        // removed. An unfitted mesh would score about 0.02 and fail the limit of 0.01.
        worst = std::max(worst, std::fabs(p.z - Sheet::height(p.x, p.y)));
    }
    // Started 2 cm off the points; the fit brings it within the noise and
    // the float rounding of coordinates near 2000 m.
    EXPECT_LT(worst, 0.01);
    // Triangles and vertices have to be renumbered together, or a corner would name an id absent
    // from the map.
    for (const SurfaceTriangle& t : outT)
        for (int k = 0; k < 3; ++k)
            EXPECT_TRUE(outV.count(t.corners[k]) == 1);
    EXPECT_NE(capture.trace.find("Finished"), std::string::npos);
    EXPECT_TRUE(o.mesh()->isValid());
}

}  // namespace
