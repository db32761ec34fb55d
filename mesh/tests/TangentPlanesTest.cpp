#include "mesh/MeshTrace.h"
#include "mesh/PointNeighbours.h"
#include "mesh/TangentPlanes.h"

#include "CloudSupport.h"

#include "core/fit/RobustFitter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

class TraceLines {
public:
    TraceLines()
    {
        setMeshTraceSink([this](const std::string& line) { text += line; });
    }
    ~TraceLines() { setMeshTraceSink(nullptr); }
    int count(const std::string& what) const
    {
        int n = 0;
        for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++n;
        return n;
    }
    std::string text;
};

int quiet(const char*, int) { return 0; }

// Keeps the fitting engine's own failure messages out of the test output.
class QuietFitter {
public:
    QuietFitter() { setFitterMessageHook(quiet); }
    ~QuietFitter() { resetFitterMessageHook(); }
};

double dot(const Vector& a, const Vector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

TEST(TangentPlanes, ALonePointGetsAnAttemptThatFails)
{
    NeighbourCloud cloud;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            cloud.points.emplace_back(FloatVector(0.1f * static_cast<float>(i), 0.1f * static_cast<float>(j), 0.0f));
    cloud.points.emplace_back(FloatVector(5.0f, 5.0f, 5.0f));
    cloud.search(0.15);
    ASSERT_EQ(cloud.points.back().neighbourCount, 1);
    TraceLines trace;
    QuietFitter quietly;
    EXPECT_EQ(FindPlanes(cloud.points.data(), cloud.size(), cloud.grid, 256, nullptr), 0);
    EXPECT_FALSE(cloud.points.back().hasPlane);
    EXPECT_TRUE(cloud.points[4].hasPlane);
    EXPECT_NEAR(std::fabs(cloud.points[4].plane.normal.z), 1.0, 1e-9);
    EXPECT_NE(trace.text.find("  FindPlanes: Failed to fit 1 planes\n"), std::string::npos);
}

TEST(TangentPlanes, MissingPointsAreReported)
{
    SearchBox grid;
    testing::internal::CaptureStdout();
    EXPECT_EQ(FindPlanes(nullptr, 0, grid, 256, nullptr), 2);
    EXPECT_EQ(FindPlanesThreaded(nullptr, 0, grid, 256, nullptr, 3), 2);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Mesh:: Image must be of type Float\nMesh:: Image must be of type Float\n");
}

TEST(TangentPlanes, AFullNeighbourhoodIsFitted)
{
    // A 16 x 16 patch with a grain that takes in every point: 256 neighbours
    // each, the cap itself.
    NeighbourCloud cloud;
    for (int i = 0; i < 16; ++i)
        for (int j = 0; j < 16; ++j)
            cloud.points.emplace_back(FloatVector(0.01f * static_cast<float>(i), 0.01f * static_cast<float>(j), 0.0f));
    cloud.search(0.5);
    ASSERT_EQ(cloud.points[0].neighbourCount, 256);
    EXPECT_EQ(FindPlanes(cloud.points.data(), cloud.size(), cloud.grid, 256, nullptr), 0);
    for (const MeshPoint& p : cloud.points)
        EXPECT_TRUE(p.hasPlane);
}

// A noisy sphere of radius 1 around the centre.
void noisySphere(NeighbourCloud& cloud, const FloatVector& centre)
{
    makeSphere(cloud, 3000, 1.0f, centre);
    for (std::size_t i = 0; i < cloud.points.size(); ++i) {
        const float wobble = 0.002f * static_cast<float>(static_cast<int>(i * 7919 % 11) - 5) / 5.0f;
        cloud.points[i].at = centre + (cloud.points[i].at - centre) * (1.0f + wobble);
    }
    cloud.search(0.15);
}

TEST(TangentPlanes, ThreadedPlanesEqualTheSingleThreadedOnes)
{
    NeighbourCloud one, three;
    noisySphere(one, {});
    noisySphere(three, {});
    testing::internal::CaptureStdout();
    EXPECT_EQ(FindPlanes(one.points.data(), one.size(), one.grid, 256, nullptr), 0);
    EXPECT_EQ(FindPlanesThreaded(three.points.data(), three.size(), three.grid, 256, nullptr, 3), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Total number of points = 3000\n");
    // No thread count still fits on one thread.
    NeighbourCloud none;
    noisySphere(none, {});
    testing::internal::CaptureStdout();
    EXPECT_EQ(FindPlanesThreaded(none.points.data(), none.size(), none.grid, 256, nullptr, 0), 0);
    testing::internal::GetCapturedStdout();
    for (std::size_t i = 0; i < one.points.size(); ++i)
        ASSERT_EQ(none.points[i].plane.distance, one.points[i].plane.distance) << i;
    for (int i = 0; i < one.size(); ++i) {
        const MeshPoint& a = one.points[static_cast<std::size_t>(i)];
        const MeshPoint& b = three.points[static_cast<std::size_t>(i)];
        ASSERT_EQ(a.hasPlane, b.hasPlane) << i;
        EXPECT_EQ(a.plane.normal.x, b.plane.normal.x) << i;
        EXPECT_EQ(a.plane.normal.z, b.plane.normal.z) << i;
        EXPECT_EQ(a.plane.distance, b.plane.distance) << i;
    }
}

TEST(TangentPlanes, PlanesTakenInRunsAreTheSameOnOneThreadAndOnFour)
{
    // Many runs of points for the threads to take in turn, in the voxel
    // map's order, with stray points off the sphere for the fits to label
    // out.
    std::vector<NeighbourCloud> clouds(3);
    for (NeighbourCloud& cloud : clouds) {
        makeSphere(cloud, 24000, 1.0f, {});
        for (std::size_t i = 0; i < cloud.points.size(); ++i)
            if (i % 11 == 5)
                cloud.points[i].at = cloud.points[i].at * 1.02f;
        cloud.search(0.03);
    }
    const QuietFitter quiet;
    std::string traces[3];
    for (int c = 0; c < 3; ++c) {
        NeighbourCloud& cloud = clouds[static_cast<std::size_t>(c)];
        TraceLines trace;
        testing::internal::CaptureStdout();
        if (c == 0)
            EXPECT_EQ(FindPlanes(cloud.points.data(), cloud.size(), cloud.grid, 256, nullptr, &cloud.map), 0);
        else
            EXPECT_EQ(FindPlanesThreaded(cloud.points.data(), cloud.size(), cloud.grid, 256, nullptr, c == 1 ? 1 : 4,
                                         &cloud.map),
                      0);
        testing::internal::GetCapturedStdout();
        traces[c] = trace.text;
    }
    EXPECT_EQ(traces[1], traces[0]);
    EXPECT_EQ(traces[2], traces[0]);
    int planed = 0;
    for (std::size_t i = 0; i < clouds[0].points.size(); ++i) {
        const MeshPoint& a = clouds[0].points[i];
        planed += a.hasPlane;
        for (int c = 1; c < 3; ++c) {
            const MeshPoint& b = clouds[static_cast<std::size_t>(c)].points[i];
            ASSERT_EQ(a.hasPlane, b.hasPlane) << c << " " << i;
            EXPECT_EQ(a.plane.normal.x, b.plane.normal.x) << c << " " << i;
            EXPECT_EQ(a.plane.normal.y, b.plane.normal.y) << c << " " << i;
            EXPECT_EQ(a.plane.normal.z, b.plane.normal.z) << c << " " << i;
            EXPECT_EQ(a.plane.distance, b.plane.distance) << c << " " << i;
        }
    }
    EXPECT_GT(planed, 20000);
}

// A flat patch where every fifth point stands above the others: further
// than the inlier threshold from the plane of the rest, yet in their
// neighbourhoods.
void raisedPatch(NeighbourCloud& cloud)
{
    for (int i = 0; i < 20; ++i)
        for (int j = 0; j < 20; ++j) {
            const float lift = (i * 20 + j) % 5 == 0 ? 0.1f : 0.0005f * static_cast<float>((i * 7 + j * 3) % 5);
            cloud.points.emplace_back(FloatVector(0.05f * static_cast<float>(i), 0.05f * static_cast<float>(j), lift));
        }
    cloud.search(0.15);
}

// Most of each neighbourhood off the plane: three points in ten on it.
void mostlyScattered(NeighbourCloud& cloud)
{
    for (int i = 0; i < 400; ++i) {
        const float x = 0.05f * static_cast<float>(i % 20), y = 0.05f * static_cast<float>(i / 20);
        const float z = i % 10 < 3 ? 0.0f : 0.02f * static_cast<float>((i * 7919) % 13) - 0.12f;
        cloud.points.emplace_back(FloatVector(x, y, z));
    }
    cloud.search(0.15);
}

TEST(TangentPlanes, PlanesFittedInVoxelMapOrderAreTheSame)
{
    // Fitted in the points' own order, then in the map's on one thread and
    // on three: each point's plane is the same.
    struct Case {
        const char* name;
        std::function<void(NeighbourCloud&)> make;
    };
    const Case cases[] = {
        {"sphere", [](NeighbourCloud& c) { noisySphere(c, {0.5f, -0.25f, 2.0f}); }},
        {"raised patch", raisedPatch},
        {"mostly scattered", mostlyScattered},
    };
    QuietFitter quietly;
    for (const Case& c : cases) {
        NeighbourCloud own, mapped, threaded;
        c.make(own);
        c.make(mapped);
        c.make(threaded);
        ASSERT_EQ(FindPlanes(own.points.data(), own.size(), own.grid, 256, nullptr), 0) << c.name;
        ASSERT_EQ(FindPlanes(mapped.points.data(), mapped.size(), mapped.grid, 256, nullptr, &mapped.map), 0) << c.name;
        testing::internal::CaptureStdout();
        ASSERT_EQ(FindPlanesThreaded(threaded.points.data(), threaded.size(), threaded.grid, 256, nullptr, 3, &threaded.map), 0)
            << c.name;
        testing::internal::GetCapturedStdout();
        int planes = 0;
        for (std::size_t i = 0; i < own.points.size(); ++i)
            for (const NeighbourCloud* other : {&mapped, &threaded}) {
                const MeshPoint& a = own.points[i];
                const MeshPoint& b = other->points[i];
                ASSERT_EQ(b.hasPlane, a.hasPlane) << c.name << " " << i;
                planes += a.hasPlane;
                EXPECT_EQ(b.plane.normal.x, a.plane.normal.x) << c.name << " " << i;
                EXPECT_EQ(b.plane.normal.y, a.plane.normal.y) << c.name << " " << i;
                EXPECT_EQ(b.plane.normal.z, a.plane.normal.z) << c.name << " " << i;
                EXPECT_EQ(b.plane.distance, a.plane.distance) << c.name << " " << i;
                EXPECT_EQ(b.plane.centre.x, a.plane.centre.x) << c.name << " " << i;
            }
        EXPECT_GT(planes, 0) << c.name;
    }
}

TEST(TangentPlanes, PlanesAreTheGeneralFittersOnesToRounding)
{
    struct Case {
        const char* name;
        std::function<void(NeighbourCloud&)> make;
        // The general fitter's refinement stops once a run gains less than
        // a billionth of chi-square: short of the least-squares plane by up
        // to the root of that where the inliers are few and spread.
        double tolerance;
    };
    const Case cases[] = {
        {"sphere", [](NeighbourCloud& c) { noisySphere(c, {0.5f, -0.25f, 2.0f}); }, 1e-10},
        {"raised patch", raisedPatch, 1e-10},
        {"mostly scattered", mostlyScattered, 1e-5},
    };
    QuietFitter quietly;
    for (const Case& c : cases) {
        NeighbourCloud cloud;
        c.make(cloud);
        ASSERT_EQ(FindPlanes(cloud.points.data(), cloud.size(), cloud.grid, 256, nullptr), 0) << c.name;
        RobustFitter general(256, nullptr);
        general.setInlierThreshold(cloud.grid.grainSize * 0.5);
        general.setLabellingThreads(1);
        int planed = 0;
        double normalGap = 0.0, distanceGap = 0.0, centreGap = 0.0;
        for (int i = 0; i < cloud.size(); ++i) {
            const MeshPoint& p = cloud.points[static_cast<std::size_t>(i)];
            const int count = p.neighbourCount;
            ASSERT_GT(general.loadPoints(p.neighbours, &count), 0) << c.name << " " << i;
            general.setRandomSeed(static_cast<std::uint32_t>(i) + 1u);
            const std::unique_ptr<PlaneCore> plane(general.fitPlane(true));
            ASSERT_EQ(p.hasPlane, plane != nullptr) << c.name << " " << i;
            if (!plane)
                continue;
            ++planed;
            const double side = dot(p.plane.normal, plane->normal) < 0.0 ? -1.0 : 1.0;
            normalGap = std::max(normalGap, vectorLength(p.plane.normal * side - plane->normal));
            distanceGap = std::max(distanceGap, std::fabs(p.plane.distance * side - plane->distance));
            centreGap = std::max(centreGap, vectorLength(p.plane.centre - plane->centre));
        }
        EXPECT_GT(planed, cloud.size() / 2) << c.name;
        EXPECT_LT(normalGap, c.tolerance) << c.name;
        EXPECT_LT(distanceGap, c.tolerance) << c.name;
        // The same inliers, summed in the same order.
        EXPECT_EQ(centreGap, 0.0) << c.name;
    }
}

TEST(TangentPlanes, ASphereAndACylinderComeOutFacingOneWay)
{
    struct Case {
        const char* name;
        bool sphere;
        FloatVector eye;
    };
    for (const Case& c : {Case{"sphere, eye outside", true, {0, 0, 10}}, Case{"sphere, eye at origin", true, {0, 0, 0}},
                          Case{"cylinder", false, {3, 0, 1}}}) {
        NeighbourCloud cloud;
        const FloatVector centre = c.sphere ? FloatVector(0.5f, 0.0f, 0.0f) : FloatVector();
        if (c.sphere) {
            noisySphere(cloud, centre);
        } else {
            makeCylinder(cloud, 40, 60, 0.5f, 2.0f);
            cloud.search(0.12);
        }
        TraceLines trace;
        ASSERT_EQ(FindPlanes(cloud.points.data(), cloud.size(), cloud.grid, 256, nullptr), 0) << c.name;
        ASSERT_EQ(OrientPlanes(cloud.points.data(), cloud.size(), c.eye), 0) << c.name;
        EXPECT_EQ(trace.count("  MsTree: Contains "), 1) << c.name;
        int outward = 0, inward = 0;
        for (const MeshPoint& p : cloud.points) {
            ASSERT_TRUE(p.hasPlane);
            EXPECT_TRUE(p.oriented);
            FloatVector d = p.at - centre;
            if (!c.sphere)
                d.z = 0.0f;
            const double side = dot(p.plane.normal, Vector(d));
            outward += side > 0.0;
            inward += side < 0.0;
        }
        EXPECT_TRUE(outward == 0 || inward == 0) << c.name << ": " << outward << " out, " << inward << " in";
    }
}

TEST(TangentPlanes, EachSeparatePatchGetsASeedOfItsOwn)
{
    // Patch A lies flat under the eye, patch B stands upright far away.
    NeighbourCloud cloud;
    const int side = 6;
    for (int i = 0; i < side; ++i)
        for (int j = 0; j < side; ++j)
            cloud.points.emplace_back(FloatVector(0.1f * static_cast<float>(i), 0.1f * static_cast<float>(j), 0.0f));
    for (int i = 0; i < side; ++i)
        for (int j = 0; j < side; ++j)
            cloud.points.emplace_back(FloatVector(10.0f, 0.1f * static_cast<float>(i), 0.1f * static_cast<float>(j)));
    cloud.search(0.15);
    const int n = cloud.size(), half = side * side;
    for (int i = 0; i < n; ++i) {
        const double sign = (i * 5) % 3 == 0 ? 1.0 : -1.0;
        const Vector normal = i < half ? Vector(0, 0, sign) : Vector(sign, 0, 0);
        const PlaneCore plane(normal, 0.0);
        cloud.points[static_cast<std::size_t>(i)].setTangentPlane(&plane);
    }
    // The eye is nearest to the point (0.5, 0.4) of patch A, an inner one.
    const FloatVector eye(0.45f, 0.4f, 3.0f);
    TraceLines trace;
    ASSERT_EQ(OrientPlanes(cloud.points.data(), n, eye), 0);
    EXPECT_EQ(trace.count("  MsTree: Contains "), 2);
    // Each tree's walk reaches the whole of its patch.
    EXPECT_EQ(trace.count("  OrientPlanes: Nodes Visited: 36, "), 2) << trace.text;
    // Patch A turned away from the eye vector; patch B kept the side of its
    // first point with more than five planed neighbours (the eye vector
    // lies in its plane, so its seed is not turned).
    int firstOfB = -1;
    for (int i = half; i < n && firstOfB < 0; ++i)
        if (cloud.points[static_cast<std::size_t>(i)].planedNeighbours > 5)
            firstOfB = i;
    // An edge point, with six: the first seed needed more than six.
    ASSERT_EQ(firstOfB, half + 1);
    const double sideOfB = (firstOfB * 5) % 3 == 0 ? 1.0 : -1.0;
    for (int i = 0; i < n; ++i) {
        const MeshPoint& p = cloud.points[static_cast<std::size_t>(i)];
        EXPECT_TRUE(p.oriented) << i;
        if (i < half)
            EXPECT_EQ(p.plane.normal.z, -1.0) << i;
        else
            EXPECT_EQ(p.plane.normal.x, sideOfB) << i;
    }
}

TEST(TangentPlanes, RootsAreTakenInPointOrderAcrossBlocksOfPoints)
{
    // Patch A first, flat patches far off after it, then patch B, the
    // mirror image of A about the eye and two rows longer, beyond the first
    // block of points. The nearest points of A and B are equally near: the
    // first root is A's, the first in point order, on any threads, and
    // every patch is a tree of its own, grown in point order.
    NeighbourCloud cloud;
    const int side = 6, longer = 8, far = 230;
    auto patch = [&](float x0, float step, int rows) {
        for (int i = 0; i < side; ++i)
            for (int j = 0; j < rows; ++j)
                cloud.points.emplace_back(FloatVector(x0 + step * (0.1f * static_cast<float>(i)), 0.1f * static_cast<float>(j), 0.0f));
    };
    patch(-5.0f, -1.0f, side);
    for (int k = 0; k < far; ++k)
        patch(20.0f + static_cast<float>(k), 1.0f, side);
    const int firstOfB = cloud.size();
    patch(5.0f, 1.0f, longer);
    ASSERT_GT(firstOfB, 8192);
    cloud.search(0.15);
    const FloatVector eye(0.0f, 0.2f, 3.0f);
    for (const int threads : {1, 4}) {
        for (MeshPoint& p : cloud.points) {
            const PlaneCore plane(Vector(0, 0, 1), 0.0);
            p.setTangentPlane(&plane);
            p.oriented = 0;
            p.treeWeight = std::numeric_limits<double>::infinity();
        }
        TraceLines trace;
        ASSERT_EQ(OrientPlanes(cloud.points.data(), cloud.size(), eye, threads, &cloud.map), 0);
        std::string want = "  MsTree: Contains 35 connections\n\n";
        for (int k = 0; k < far; ++k)
            want += "  MsTree: Contains 35 connections\n\n";
        want += "  MsTree: Contains 47 connections\n\n";
        std::string got;
        for (auto at = trace.text.find("  MsTree: "); at != std::string::npos; at = trace.text.find("  MsTree: ", at + 1))
            got += trace.text.substr(at, trace.text.find('\n', at) - at + 2);
        EXPECT_EQ(got, want) << threads;
        for (const MeshPoint& p : cloud.points)
            ASSERT_TRUE(p.oriented) << threads;
    }
}

TEST(TangentPlanes, TheCrossingsAreWeighedFromTheNormalsOfPlanedNeighbours)
{
    // A cylinder whose planes lean at random, every seventh point without
    // one: each point is left with the count of its neighbours that have
    // planes and, against each of them, 1 - |n_p . n_b| (which no turn of
    // either plane changes), numbered in the map's order or the points'.
    for (const bool byMap : {true, false}) {
        NeighbourCloud cloud;
        makeCylinder(cloud, 30, 40, 0.5f, 1.5f);
        cloud.search(0.12);
        std::mt19937 random(4);
        std::uniform_real_distribution<double> lean(-0.5, 0.5);
        for (int i = 0; i < cloud.size(); ++i) {
            MeshPoint& p = cloud.points[static_cast<std::size_t>(i)];
            if (i % 7 == 3)
                continue;
            const double x = p.at.x + lean(random);
            const double y = p.at.y + lean(random);
            const double z = lean(random);
            const PlaneCore plane(unitVector(Vector(x, y, z)), 0.0);
            p.setTangentPlane(&plane);
        }
        ASSERT_EQ(OrientPlanes(cloud.points.data(), cloud.size(), {3, 0, 1}, 3, byMap ? &cloud.map : nullptr), 0);
        int planedPairs = 0;
        for (const MeshPoint& p : cloud.points) {
            int planed = 0;
            for (int j = 0; j < p.neighbourCount; ++j) {
                const MeshPoint* b = p.neighbour(j);
                if (!p.hasPlane || !b->hasPlane) {
                    EXPECT_EQ(p.weights[j], 0.0);
                    continue;
                }
                ++planed;
                EXPECT_EQ(p.weights[j], 1.0 - std::fabs(dot(p.plane.normal, b->plane.normal)));
            }
            EXPECT_EQ(p.planedNeighbours, p.hasPlane ? planed : 0);
            planedPairs += planed;
        }
        EXPECT_GT(planedPairs, 4 * cloud.size());
    }
}

TEST(TangentPlanes, TooFewPlanedNeighboursGiveNoSeed)
{
    // A line of points: three neighbours each, every one with a plane.
    NeighbourCloud cloud;
    for (int i = 0; i < 20; ++i)
        cloud.points.emplace_back(FloatVector(0.1f * static_cast<float>(i), 0.0f, 0.0f));
    cloud.search(0.15);
    for (MeshPoint& p : cloud.points) {
        const PlaneCore plane(Vector(0, 0, 1), 0.0);
        p.setTangentPlane(&plane);
    }
    testing::internal::CaptureStdout();
    EXPECT_EQ(OrientPlanes(cloud.points.data(), cloud.size(), {0, 0, 1}), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "No planes created. Grain size may be too small\nfor the density of points in this cloud.\n");
}

}  // namespace
