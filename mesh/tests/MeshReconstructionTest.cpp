// The reconstruction driver in the mesh fit's calling order, from a picked
// cloud to a mesh, and on through decimation, a file and a body.
#include "MeshTestSupport.h"

#include "mesh/MeshModel.h"
#include "mesh/MeshReconstruction.h"
#include "mesh/MeshTrace.h"
#include "core/fit/FitStatus.h"
#include "core/fit/RobustFitter.h"
#include "core/fit/ShapeFits.h"
#include "scan/support/RandomUnit.h"

#include "kernel/ENTITY_LIST.h"
#include "kernel/Queries.h"
#include "kernel/Startup.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

std::vector<std::string>& messages()
{
    static std::vector<std::string> all;
    return all;
}
void keepMessage(const char* text, int level) { messages().push_back(std::string(text) + " " + std::to_string(level)); }

struct TraceLines {
    TraceLines()
    {
        setMeshTraceSink([this](const std::string& line) { text += line; });
    }
    ~TraceLines() { setMeshTraceSink(nullptr); }
    std::string text;
};

// A cylinder of radius 0.15 m and length 0.4 m along z, points about 5 mm
// apart, each moved off the surface by noise of 1 mm.
void noisyCylinder(Mesh& mesh, const FloatVector& shift = {})
{
    std::mt19937 random(7);
    std::normal_distribution<float> noise(0.0f, 0.001f);
    const int rings = 80, perRing = 190;
    for (int k = 0; k < rings; ++k)
        for (int i = 0; i < perRing; ++i) {
            const double a = 2.0 * M_PI * (i + 0.5 * (k % 2)) / perRing;
            const float r = 0.15f + noise(random);
            mesh.points().emplace_back(shift + FloatVector(static_cast<float>(r * std::cos(a)), static_cast<float>(r * std::sin(a)),
                                                           0.4f * static_cast<float>(k) / (rings - 1) + noise(random)));
            mesh.points().back().intensity = static_cast<std::uint16_t>(1000 + k);
        }
}

float nearestPoint(const FloatVector& v, const std::vector<Vector>& points)
{
    double best = 1e30;
    for (const Vector& p : points) {
        const double dx = p.x - v.x, dy = p.y - v.y, dz = p.z - v.z;
        best = std::min(best, dx * dx + dy * dy + dz * dz);
    }
    return static_cast<float>(std::sqrt(best));
}

TEST(MeshReconstruction, AMeshWithoutPointsFailsBothStages)
{
    messages().clear();
    setMeshMessageHook(keepMessage);
    Mesh mesh;
    mesh.setParameters(FloatVector(), 0, 0.02, 1.0, 0, 1);
    EXPECT_FALSE(mesh.computeTangentPlanes());
    setMeshMessageHook(nullptr);
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0], "Mesh:: Image must be of type Float 0");
    std::vector<Vector> data;
    TriangleList triangles;
    VertexMap vertices;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(mesh.buildSurface(data, triangles, vertices));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_TRUE(triangles.empty());
}

TEST(MeshReconstruction, TheDefaultMessageHookPrintsTheTextAndLevel)
{
    testing::internal::CaptureStdout();
    meshMessage(meshStatusText(3), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Mesh:: Image must be of type Float 0\n");
    EXPECT_STREQ(meshStatusText(1), "Mesh:: Status ok");
    EXPECT_STREQ(meshStatusText(0), "Mesh:: Could not open %s file");
    EXPECT_STREQ(meshStatusText(5), "");
}

TEST(MeshReconstruction, TheNoiseFactorMultipliesTheGrainSize)
{
    const TraceLines trace;
    Mesh mesh;
    noisyCylinder(mesh);
    mesh.setParameters(FloatVector(2.0f, 0.0f, 0.2f), 0, 0.02, 1.5, 0, 1);
    testing::internal::CaptureStdout();
    ASSERT_TRUE(mesh.computeTangentPlanes());
    testing::internal::GetCapturedStdout();
    EXPECT_DOUBLE_EQ(mesh.grainSize(), 0.03);
    EXPECT_FLOAT_EQ(mesh.searchGrid().grainSize, 0.03f);
    EXPECT_NE(trace.text.find("  ManualGrainSize: distance: 0.0200\n\n"), std::string::npos);
    EXPECT_EQ(mesh.searchGrid().nx % 2, 0);
}

TEST(MeshReconstruction, TheIntensityRangeOfNoPointsIsEmpty)
{
    Mesh mesh;
    std::uint16_t lo = 0, hi = 1;
    mesh.getIntensityRange(lo, hi);
    EXPECT_EQ(lo, 65535);
    EXPECT_EQ(hi, 0);
    EXPECT_EQ(meshIntensityRange().minimum, 65535);
}

TEST(MeshReconstruction, TheIntensityRangeIsTheCloudsOnAnyThreads)
{
    // Over several blocks of points, the extremes in different ones. The
    // range is the library's: put back after, for the meshes of other tests.
    const MeshIntensityRange kept = meshIntensityRange();
    for (const int threads : {1, 4, 0}) {
        Mesh mesh;
        mesh.setParameters(FloatVector(), 0, 0.02, 1.0, 0, threads);
        for (int i = 0; i < 30000; ++i) {
            mesh.points().emplace_back(FloatVector(static_cast<float>(i), 0.0f, 0.0f));
            mesh.points().back().intensity = static_cast<std::uint16_t>(1000 + i % 500);
        }
        mesh.points()[20001].intensity = 7;
        mesh.points()[3].intensity = 60000;
        std::uint16_t lo = 0, hi = 0;
        mesh.getIntensityRange(lo, hi);
        EXPECT_EQ(lo, 7) << threads;
        EXPECT_EQ(hi, 60000) << threads;
        EXPECT_EQ(meshIntensityRange().minimum, 7) << threads;
        EXPECT_EQ(meshIntensityRange().maximum, 60000) << threads;
    }
    meshIntensityRange() = kept;
}

TEST(MeshReconstruction, AGrainOfNothingFailsInsteadOfMakingAGrid)
{
    testing::internal::CaptureStdout();
    Mesh mesh;
    noisyCylinder(mesh);
    mesh.setParameters(FloatVector(), 0, 0.0, 1.0, 0, 1);
    EXPECT_FALSE(mesh.computeTangentPlanes());
    // Cells so small that the grid's indices would not fit 32 bits.
    Mesh fine;
    noisyCylinder(fine);
    fine.setParameters(FloatVector(), 0, 1e-4, 1.0, 0, 1);
    EXPECT_FALSE(fine.computeTangentPlanes());
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(mesh.failed());
    EXPECT_TRUE(fine.failed());
}

TEST(MeshReconstruction, PlanesFoundOnThreadsGiveTheSameSurface)
{
    TriangleList triangles[2];
    VertexMap vertices[2];
    const std::uint8_t modes[2] = {0, 2};
    testing::internal::CaptureStdout();
    for (int k = 0; k < 2; ++k) {
        Mesh mesh;
        noisyCylinder(mesh);
        mesh.setParameters(FloatVector(2.0f, 0.0f, 0.2f), 0, 0.02, 1.0, modes[k], 3);
        ASSERT_TRUE(mesh.computeTangentPlanes());
        std::vector<Vector> data;
        ASSERT_TRUE(mesh.buildSurface(data, triangles[k], vertices[k]));
    }
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(triangles[0].size(), triangles[1].size());
    ASSERT_EQ(vertices[0].size(), vertices[1].size());
    for (std::size_t i = 0; i < triangles[0].size(); ++i)
        for (int c = 0; c < 3; ++c)
            ASSERT_EQ(triangles[0][i].corners[c], triangles[1][i].corners[c]);
    for (const auto& [id, v] : vertices[0])
        ASSERT_EQ(vectorLength(vertices[1].at(id).position - v.position), 0.0f) << id;
}

TEST(MeshReconstruction, PointsWithoutAnOrientedPlaneAreNotAmongTheDataPoints)
{
    Mesh mesh;
    noisyCylinder(mesh);
    // A stray point with no neighbour but itself gets no plane.
    mesh.points().emplace_back(FloatVector(1.0f, 1.0f, 1.0f));
    mesh.setParameters(FloatVector(2.0f, 0.0f, 0.2f), 0, 0.02, 1.0, 0, 1);
    testing::internal::CaptureStdout();
    ASSERT_TRUE(mesh.computeTangentPlanes());
    std::vector<Vector> data;
    TriangleList triangles;
    VertexMap vertices;
    ASSERT_TRUE(mesh.buildSurface(data, triangles, vertices));
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(mesh.points().back().oriented);
    int oriented = 0;
    for (const MeshPoint& p : mesh.points())
        oriented += p.oriented != 0;
    EXPECT_EQ(data.size(), static_cast<std::size_t>(oriented));
    for (const Vector& p : data)
        EXPECT_LT(std::hypot(p.x, p.y), 0.2);
}

// A stepped sheet with a bent edge, sampled in random order, as a scan
// seldom is: the points of one voxel and of neighbouring voxels sit far
// apart in the array, so any change in the order neighbours, planes or
// voxels are visited shows in the mesh.
void shuffledStep(Mesh& mesh, int count)
{
    std::mt19937 random(23);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    std::normal_distribution<float> noise(0.0f, 0.0008f);
    for (int i = 0; i < count; ++i) {
        const float s = 0.6f * u(random), v = 0.3f * u(random), n = noise(random);
        FloatVector p;
        if (s < 0.25f)
            p = FloatVector(s, v, n);
        else if (s < 0.3f)
            p = FloatVector(0.25f + n, v, s - 0.25f);
        else
            p = FloatVector(s - 0.05f, v, 0.05f + 0.2f * (s - 0.3f) * (s - 0.3f) + n);
        mesh.points().emplace_back(p);
        mesh.points().back().intensity = static_cast<std::uint16_t>(i % 977);
    }
}

// FNV-1a over the bytes of a value.
template <typename T>
void mix(std::uint64_t& h, const T& value)
{
    unsigned char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    for (unsigned char b : bytes)
        h = (h ^ b) * 1099511628211ull;
}

struct Made {
    std::uint64_t hash = 14695981039346656037ull;
    std::size_t triangles = 0, vertices = 0, data = 0;
};

Made reconstruct(std::uint8_t planeFinding, int threads, int colourMode)
{
    // The grain estimate samples from the program's random source.
    seedRandomUnit(1);
    // Grown voxels take the library's intensity range, which other tests
    // take from their clouds: this mesh is the one of no range taken.
    const MeshIntensityRange kept = meshIntensityRange();
    meshIntensityRange() = MeshIntensityRange{};
    Mesh mesh;
    shuffledStep(mesh, 40000);
    mesh.setColourMode(colourMode);
    mesh.setParameters(FloatVector(0.3f, 0.15f, 1.5f), 1, 0.02, 1.3, planeFinding, threads);
    Made made;
    std::vector<Vector> data;
    TriangleList triangles;
    VertexMap vertices;
    testing::internal::CaptureStdout();
    const bool built = mesh.computeTangentPlanes() && mesh.buildSurface(data, triangles, vertices);
    testing::internal::GetCapturedStdout();
    meshIntensityRange() = kept;
    if (!built)
        return made;
    mix(made.hash, mesh.grainSize());
    for (const SurfaceTriangle& t : triangles)
        mix(made.hash, t);
    for (const auto& [id, v] : vertices) {
        mix(made.hash, id);
        mix(made.hash, v.position);
        mix(made.hash, v.edgeKey);
        mix(made.hash, v.useCount);
    }
    for (const Vector& p : data)
        mix(made.hash, p);
    made.triangles = triangles.size();
    made.vertices = vertices.size();
    made.data = data.size();
    return made;
}

TEST(MeshReconstruction, AShuffledCloudGivesTheSameMeshOnAnyThreadsAsItAlwaysHas)
{
    struct Case {
        std::uint8_t planeFinding;
        int threads, colourMode;
    };
    // The mesh this cloud has always given, bit for bit.
    const Made expected = reconstruct(0, 1, 1);
    EXPECT_EQ(expected.hash, 0x2634e6833f7e3fc0ull);
    EXPECT_EQ(expected.triangles, 12229u);
    EXPECT_EQ(expected.vertices, 6315u);
    EXPECT_EQ(expected.data, 40000u);
    for (const Case c : {Case{2, 4, 1}, Case{2, 7, 1}, Case{0, 0, 1}}) {
        const Made made = reconstruct(c.planeFinding, c.threads, c.colourMode);
        EXPECT_EQ(made.hash, expected.hash) << c.threads;
        EXPECT_EQ(made.triangles, expected.triangles) << c.threads;
        EXPECT_EQ(made.vertices, expected.vertices) << c.threads;
    }
}

class MeshReconstructionToBody : public MeshFolder {
protected:
    void SetUp() override
    {
        MeshFolder::SetUp();
        api_stop_modeller();
        ASSERT_TRUE(api_start_modeller(0).ok());
    }
    void TearDown() override
    {
        api_stop_modeller();
        MeshFolder::TearDown();
    }
};

TEST_F(MeshReconstructionToBody, ANoisyCylinderBecomesAMeshNearItsPointsAndABody)
{
    // Far from the origin, as a site's coordinates are: the offset brings the
    // points near it for the reconstruction and the surface back after it.
    const FloatVector site(1000.0f, -2000.0f, 30.0f);
    Mesh mesh;
    noisyCylinder(mesh, site);
    mesh.setOffset(site);
    mesh.setColourMode(1);
    mesh.setParameters(site + FloatVector(2.0f, 0.0f, 0.2f), 0, 0.02, 1.0, 0, 1);
    testing::internal::CaptureStdout();
    ASSERT_TRUE(mesh.computeTangentPlanes());
    std::uint16_t lo = 0, hi = 0;
    mesh.getIntensityRange(lo, hi);
    EXPECT_EQ(lo, 1000);
    EXPECT_EQ(hi, 1079);
    std::vector<Vector> data;
    TriangleList triangles;
    VertexMap vertices;
    ASSERT_TRUE(mesh.buildSurface(data, triangles, vertices));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Thin Triangles: "), std::string::npos);

    // Nearly every point was oriented and is handed back where it was.
    EXPECT_GT(data.size(), mesh.points().size() * 9 / 10);
    EXPECT_NEAR(std::hypot(data[0].x - site.x, data[0].y - site.y), 0.15, 0.01);
    ASSERT_GT(triangles.size(), 1000u);
    const float grain = static_cast<float>(mesh.grainSize());
    int far = 0;
    for (const auto& [id, v] : vertices)
        far += nearestPoint(v.position, data) > grain;
    EXPECT_EQ(far, 0);
    for (const SurfaceTriangle& t : triangles)
        EXPECT_TRUE(t.label >= 1000 && t.label <= 1079) << t.label;

    MeshModel model(triangles, vertices, MeshIntensity, meshIntensityRange());
    ASSERT_FALSE(model.triangles().empty());
    const std::size_t made = model.triangles().size();
    testing::internal::CaptureStdout();
    model.decimate(30);
    testing::internal::GetCapturedStdout();
    const auto kept = model.triangles();
    EXPECT_LT(kept.size(), made);
    for (const char* name : {"/cylinder.smf", "/cylinder.wrl"}) {
        ASSERT_TRUE(model.save(folder + name)) << name;
        MeshModel back(folder + name);
        ASSERT_TRUE(back.ok()) << name;
        EXPECT_EQ(back.triangles(), kept) << name;
        testing::internal::CaptureStdout();
        BODY* body = back.makeBody();
        testing::internal::GetCapturedStdout();
        ASSERT_NE(body, nullptr) << name;
        insanity_list* list = nullptr;
        EXPECT_TRUE(api_check_entity(body, &list).ok()) << name;
        int errors = 0;
        for (insanity_list* l = list; l; l = l->next())
            errors += l->data()->get_type() == ERROR_TYPE;
        delete list;
        EXPECT_EQ(errors, 0) << name;
    }
}

std::atomic<int> fitterMessagesSeen{0};
int countFitterMessage(const char*, int)
{
    ++fitterMessagesSeen;
    return 0;
}

// A sphere fit to two points: the engine reports that the cloud is too small.
int failingSphereFit()
{
    const Vector two[2] = {Vector(0, 0, 0), Vector(1, 0, 0)};
    RobustFitter engine(two, 2, nullptr, 1);
    delete fitSphere(engine);
    return engine.status;
}

// A reconstruction's plane finding on one thread while another thread's
// fits fail: the reconstruction's engines stay quiet, and every failure of
// the other thread still reaches the program's hook.
TEST(MeshReconstruction, PlaneFindingLeavesOtherThreadsFitMessagesAlone)
{
    const FitterMessageHook saved = getFitterMessageHook();
    setFitterMessageHook(countFitterMessage);
    fitterMessagesSeen = 0;
    ASSERT_EQ(failingSphereFit(), FitCloudTooSmall);
    const int perFit = fitterMessagesSeen.exchange(0);
    ASSERT_GT(perFit, 0);

    std::atomic<bool> fitsDone{false};
    std::atomic<int> meshes{0};
    std::thread meshing([&] {
        while (!fitsDone) {
            Mesh mesh;
            noisyCylinder(mesh);
            mesh.setParameters(FloatVector(2.0f, 0.0f, 0.2f), 0, 0.02, 1.0, 2, 2);
            if (mesh.computeTangentPlanes())
                ++meshes;
        }
    });
    // The fits go on until the reconstruction has run three times, so that
    // they fall throughout all of its stages.
    int fits = 0;
    int wrongStatus = 0;
    testing::internal::CaptureStdout();
    while (meshes < 3) {
        if (failingSphereFit() != FitCloudTooSmall)
            ++wrongStatus;
        if (++fits % 10 == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    fitsDone = true;
    meshing.join();
    testing::internal::GetCapturedStdout();
    const FitterMessageHook after = getFitterMessageHook();
    setFitterMessageHook(saved);

    EXPECT_EQ(wrongStatus, 0);
    EXPECT_EQ(fitterMessagesSeen.load(), fits * perFit);
    EXPECT_EQ(after, &countFitterMessage);
}

}  // namespace
