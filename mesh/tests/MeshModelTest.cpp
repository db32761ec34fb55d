#include "MeshTestSupport.h"

#include "mesh/MeshColour.h"
#include "mesh/MeshModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

TEST(MeshColour, FifteenBitColours)
{
    struct Case {
        float r, g, b;
        std::uint16_t code;
        int br, bg, bb;  // decoded bytes
    };
    const Case cases[] = {
        {0.3f, 0.6f, 0.9f, (9 << 10) | (19 << 5) | 28, 72, 152, 224},
        {1.0f, 0.5f, 0.0f, (31 << 10) | (16 << 5) | 0, 248, 128, 0},  // 1.0 is the top byte, not past it
        {1.5f, -0.2f, 0.999f, (31 << 10) | (0 << 5) | 31, 248, 0, 248},
        {0.1f, 0.1f, 0.1f, (3 << 10) | (3 << 5) | 3, 144, 144, 144},  // a dark grey is lifted
        {0.0f, 0.0f, 0.0f, 0, 120, 120, 120},
        {0.8f, 0.8f, 0.8f, (25 << 10) | (25 << 5) | 25, 200, 200, 200},  // a light grey is not
        {1.0f, 1.0f, 1.0f, 0x7fff, 248, 248, 248},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(encodeRgb15(c.r, c.g, c.b), c.code) << c.r << " " << c.g << " " << c.b;
        const Rgb15Bytes bytes = decodeRgb15(c.code);
        EXPECT_EQ(bytes.r, c.br) << c.code;
        EXPECT_EQ(bytes.g, c.bg) << c.code;
        EXPECT_EQ(bytes.b, c.bb) << c.code;
        float rgb[3];
        rgb15Components(c.code, rgb);
        EXPECT_FLOAT_EQ(rgb[0], static_cast<float>(c.br) / 256.0f);
    }
    EXPECT_EQ(colourByte(1.0f), 255);
    EXPECT_EQ(colourByte(0.99999f), 255);
    EXPECT_EQ(colourByte(0.5f), 128);
    EXPECT_EQ(greyValue(0.5f), 32767);
    EXPECT_EQ(greyValue(1.0f), 65535);
    EXPECT_EQ(greyValue(2.0f), 65535);
    EXPECT_EQ(greyValue(-1.0f), 0);
}

TEST(MeshModel, ShadesFollowTheLightAndVerticesAverageThem)
{
    // Two triangles facing +z and -z.
    MeshModel mesh;
    ASSERT_TRUE(mesh.readText("v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 0\nf 1 2 3\nf 1 3 2\n", false));
    const auto& t = mesh.triangleRecords();
    ASSERT_EQ(t.size(), 3u);
    const double up = std::trunc((((0.577 + 1.0) * 0.3) + 0.4) * 65535.0);
    const double down = std::trunc((((-0.577 + 1.0) * 0.3) + 0.4) * 65535.0);
    EXPECT_NEAR(t[1].colour, up, 1.0);
    EXPECT_NEAR(t[2].colour, down, 1.0);
    EXPECT_GT(t[2].colour, 30000);
    const auto& v = mesh.vertexRecords();
    EXPECT_EQ(v[1].colour, (t[1].colour + t[2].colour) / 2);
    EXPECT_EQ(v[1].colourComputed, 1);
    EXPECT_EQ(v[4].triangles.size(), 0u);
    for (std::size_t i = 1; i < t.size(); ++i) {
        EXPECT_GE(t[i].shade, 0.0f);
        EXPECT_LE(t[i].shade, 1.0f);
    }
}

// A triangle whose cross product overflows in single precision has no
// finite normal; it takes the grey of a triangle that faces no way (the
// degenerate one beside it), not a colour cast from a NaN.
TEST(MeshModel, ATriangleWithoutAFiniteNormalIsShadedAsOneFacingNoWay)
{
    const float flat = ((0.0f + 1.0f) * 0.3f + 0.4f) * 65535.0f;
    const char* const cases[] = {
        "v 1e20 0 0\nv 0 1e20 0\nv 0 0 1e20\nf 1 2 3\n",      // the products overflow
        "v -3e38 0 0\nv 3e38 0 0\nv 0 3e38 0\nf 1 2 3\n",     // so do the edges themselves
        "v 1e20 1 0\nv -1e20 0 0\nv 0 1e20 1e-3\nf 1 2 3\n",  // one product finite, others not
    };
    for (const char* text : cases) {
        MeshModel mesh;
        const std::string withFlat = std::string(text) + "v 0 0 0\nv 1 0 0\nv 2 0 0\nf 4 5 6\n";
        ASSERT_TRUE(mesh.readText(withFlat, false)) << text;
        const auto& t = mesh.triangleRecords();
        ASSERT_EQ(t.size(), 3u) << text;
        EXPECT_NEAR(t[2].colour, flat, 1.0) << "the degenerate triangle";
        EXPECT_EQ(t[1].colour, t[2].colour) << text;
        EXPECT_EQ(mesh.vertexRecords()[1].colour, t[1].colour) << text;
    }
}

TEST(MeshModel, BuiltFromTheReconstructionsLists)
{
    VertexMap vertices;
    const FloatVector at[4] = {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {0, 0, 2}};
    for (int id = 1; id <= 4; ++id) {
        SurfaceVertex v;
        v.id = id;
        v.position = at[id - 1];
        vertices.emplace(id, v);
    }
    // Tetrahedron, outward wound; the fourth word carries colour and label.
    TriangleList triangles = {{{1, 3, 2}, 7, 1}, {{1, 2, 4}, 8, 2}, {{2, 3, 4}, 9, 3}, {{1, 4, 3}, 10, 4}};
    MeshModel mesh(triangles, vertices, MeshIntensity, MeshIntensityRange{8, 9});
    EXPECT_TRUE(vertices.empty());
    EXPECT_TRUE(triangles.empty());
    EXPECT_TRUE(mesh.ok());
    const auto& t = mesh.triangleRecords();
    ASSERT_EQ(t.size(), 5u);
    EXPECT_EQ(t[2].colour, 8);
    EXPECT_EQ(t[2].label, 2);
    EXPECT_EQ(t[2].corners[2], 4);
    EXPECT_FLOAT_EQ(t[1].normal.z, -1.0f);
    // Vertex 1 lies on triangles 1, 2 and 4 of colours 7, 8, 10: only 8 is in range.
    EXPECT_EQ(mesh.vertexRecords()[1].colour, 8);
    // Vertex 2 on 1, 2, 3: 8 and 9 count.
    EXPECT_EQ(mesh.vertexRecords()[2].colour, 8);
    EXPECT_FLOAT_EQ(mesh.centre().x, 1.0f);
    EXPECT_FLOAT_EQ(mesh.vertexRecords()[2].s, 1.0f);
    EXPECT_FLOAT_EQ(mesh.vertexRecords()[4].t, 1.0f);
    // Every edge of a closed tetrahedron has two faces and waits in the queue.
    EXPECT_EQ(mesh.queueSize(), 6u);
    int pairs = 0;
    for (std::size_t i = 1; i < mesh.pairRecords().size(); ++i) {
        const DeciPair& p = mesh.pairRecords()[i];
        EXPECT_EQ(p.faceCount, 2);
        EXPECT_TRUE(p.valid);
        EXPECT_LT(p.a, p.b);
        ++pairs;
    }
    EXPECT_EQ(pairs, 6);
    for (std::size_t i = 1; i <= 4; ++i)
        EXPECT_EQ(mesh.vertexRecords()[i].pairs.size(), 3u);
}

TEST(MeshModel, QuadricsWeighPlanesByArea)
{
    const Quadric plane = Quadric::ofPlane(0, 0, 1, -1, 3);  // z = 1
    EXPECT_FLOAT_EQ(plane.error(FloatVector(5, 7, 1)), 0.0f);
    EXPECT_FLOAT_EQ(plane.error(FloatVector(0, 0, 3)), 4.0f);
    Quadric scaled = plane;
    scaled.scale(2);
    EXPECT_FLOAT_EQ(scaled.error(FloatVector(0, 0, 3)), 8.0f);
    EXPECT_FLOAT_EQ(scaled.weight, 3.0f);
    scaled += plane;
    EXPECT_FLOAT_EQ(scaled.error(FloatVector(0, 0, 3)), 12.0f);
    EXPECT_FLOAT_EQ(scaled.weight, 6.0f);

    // A right triangle of legs 2 in z = 0 has area 2: its corners carry 2 x plane.
    MeshModel mesh;
    ASSERT_TRUE(mesh.readText("v 0 0 0\nv 2 0 0\nv 0 2 0\nf 1 2 3\n", false));
    EXPECT_FLOAT_EQ(mesh.vertexRecords()[1].quadric.error(FloatVector(0, 0, 1)), 2.0f);
    EXPECT_FLOAT_EQ(mesh.vertexRecords()[1].quadric.weight, 2.0f);
    // An open triangle: no pair has two faces, the queue is empty.
    EXPECT_EQ(mesh.queueSize(), 0u);
    testing::internal::CaptureStdout();
    mesh.decimate(100);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), " Removed 0\n");
    EXPECT_EQ(mesh.triangles().size(), 1u);
}

TEST(MeshModel, AThirdFaceOnAnEdgeIsDisabled)
{
    MeshModel mesh;
    ASSERT_TRUE(mesh.readText("v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 -1 0\nv 0 0 1\nf 1 2 3\nf 2 1 4\nf 1 2 5\n", false));
    const auto& t = mesh.triangleRecords();
    EXPECT_EQ(t[1].inUse, 1);
    EXPECT_EQ(t[2].inUse, 1);
    EXPECT_EQ(t[3].inUse, 0);
    EXPECT_EQ(mesh.triangles().size(), 2u);
}

TEST(MeshModel, DecimationTakesItsShareOfTheTriangles)
{
    MeshModel mesh;
    ASSERT_TRUE(mesh.readText(octahedronSmf, false));
    ASSERT_EQ(mesh.queueSize(), 12u);
    testing::internal::CaptureStdout();
    mesh.decimate(0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), " Removed 0\n");
    EXPECT_EQ(mesh.triangles().size(), 8u);

    testing::internal::CaptureStdout();
    mesh.decimate(10);  // trunc(0.4): nothing
    EXPECT_EQ(testing::internal::GetCapturedStdout(), " Removed 0\n");
    testing::internal::CaptureStdout();
    mesh.decimate(25);  // a quarter of eight triangles: one pair
    EXPECT_EQ(testing::internal::GetCapturedStdout(), " Removed 1\n");
    EXPECT_EQ(mesh.triangles().size(), 6u);
    EXPECT_EQ(mesh.vertices().size(), 5u);
    // Still closed: every edge in each direction once.
    std::map<std::pair<int, int>, int> directed;
    for (const auto& t : mesh.triangles())
        for (int k = 0; k < 3; ++k)
            ++directed[{t[k], t[(k + 1) % 3]}];
    for (const auto& [e, n] : directed) {
        EXPECT_EQ(n, 1);
        EXPECT_EQ(directed.count({e.second, e.first}), 1u);
    }
    // The kept vertex sits at the middle of the contracted edge: one of the
    // vertices is now at distance 1/sqrt(2) from the centre.
    int halfway = 0;
    for (const Vector& v : mesh.vertices())
        halfway += std::fabs(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z) - std::sqrt(0.5)) < 1e-6;
    EXPECT_EQ(halfway, 1);
    const int contracted = [&] {
        int n = 0;
        for (const DeciPair& p : mesh.pairRecords())
            n += p.contracted;
        return n;
    }();
    EXPECT_EQ(contracted, 1);
}

TEST(MeshModel, ATetrahedronLosesItsMirroredPairAfterOneContraction)
{
    MeshModel mesh;
    ASSERT_TRUE(mesh.readText(tetrahedronSmf, false));
    testing::internal::CaptureStdout();
    mesh.decimate(25);  // trunc(0.5): nothing
    EXPECT_EQ(testing::internal::GetCapturedStdout(), " Removed 0\n");
    EXPECT_EQ(mesh.triangles().size(), 4u);
    testing::internal::CaptureStdout();
    mesh.decimate(50);  // one pair: the two triangles left face each other
    const std::string said = testing::internal::GetCapturedStdout();
    EXPECT_NE(said.find("Found Mirrored Triangles\n"), std::string::npos) << said;
    EXPECT_NE(said.find(" Removed 1\n"), std::string::npos) << said;
    EXPECT_EQ(mesh.triangles().size(), 0u);
    EXPECT_EQ(mesh.vertices().size(), 3u);
}

// The octahedron of octahedronSmf scaled, its vertices numbered from first + 1.
std::string scaledOctahedron(double scale, int first)
{
    const int corners[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    const int faces[8][3] = {{1, 3, 5}, {3, 2, 5}, {2, 4, 5}, {4, 1, 5}, {3, 1, 6}, {2, 3, 6}, {4, 2, 6}, {1, 4, 6}};
    std::string text;
    char line[96];
    for (const auto& c : corners) {
        std::snprintf(line, sizeof line, "v %.9g %.9g %.9g\n", c[0] * scale, c[1] * scale, c[2] * scale);
        text += line;
    }
    for (const auto& f : faces) {
        std::snprintf(line, sizeof line, "f %d %d %d\n", f[0] + first, f[1] + first, f[2] + first);
        text += line;
    }
    return text;
}

TEST(MeshModel, PairsWhoseErrorOverflowsAreContractedLast)
{
    // Beside a unit octahedron, one so large that its quadrics overflow
    // single precision and the errors of its pairs are not numbers.
    struct Case {
        double scale;
        bool hugeFirst;
    };
    for (const Case c : {Case{1e19, true}, Case{1e20, true}, Case{1e20, false}, Case{3e38, true}}) {
        const std::string what = "scale " + std::to_string(c.scale) + (c.hugeFirst ? ", huge first" : ", huge last");
        const int hugeFirst = c.hugeFirst ? 1 : 7;  // its vertices hugeFirst .. hugeFirst + 5
        MeshModel mesh;
        ASSERT_TRUE(mesh.readText(c.hugeFirst ? scaledOctahedron(c.scale, 0) + scaledOctahedron(1, 6)
                                              : scaledOctahedron(1, 0) + scaledOctahedron(c.scale, 6),
                                  false))
            << what;
        ASSERT_EQ(mesh.queueSize(), 24u) << what;
        const auto queuedCosts = [&mesh] {
            std::vector<float> costs;
            for (const DeciPair& p : mesh.pairRecords())
                if (p.queued)
                    costs.push_back(p.cost);
            return costs;
        };
        for (const float cost : queuedCosts())
            EXPECT_FALSE(std::isnan(cost)) << what << ": a queue key that orders with nothing";

        // One contraction (13 % of 16 triangles, halved, truncated): the
        // cheapest pair, one of the small octahedron; the large one is untouched.
        testing::internal::CaptureStdout();
        mesh.decimate(13);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), " Removed 1\n") << what;
        for (const DeciPair& p : mesh.pairRecords())
            EXPECT_TRUE(!p.contracted || p.a < hugeFirst || p.a >= hugeFirst + 6)
                << what << ": contracted " << p.a << "-" << p.b;
        EXPECT_EQ(mesh.triangles().size(), 14u) << what;
        EXPECT_EQ(mesh.vertices().size(), 11u) << what;
        for (std::int32_t v = hugeFirst; v < hugeFirst + 6; ++v)
            EXPECT_EQ(mesh.vertexRecords()[static_cast<std::size_t>(v)].inUse, 1) << what << ": vertex " << v;

        // Then the rest, the large octahedron among it: still a mesh of
        // distinct, finite corners, and still no key that is not a number.
        testing::internal::CaptureStdout();
        mesh.decimate(100);
        testing::internal::GetCapturedStdout();
        for (const float cost : queuedCosts())
            EXPECT_FALSE(std::isnan(cost)) << what;
        for (const Vector& v : mesh.vertices())
            EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z)) << what;
        for (const auto& t : mesh.triangles())
            EXPECT_TRUE(t[0] != t[1] && t[1] != t[2] && t[0] != t[2]) << what;
    }
}

TEST(MeshModel, ClearEmptiesTheModel)
{
    MeshModel mesh;
    ASSERT_TRUE(mesh.readText(tetrahedronSmf, false));
    mesh.clear();
    EXPECT_FALSE(mesh.ok());
    EXPECT_TRUE(mesh.vertexRecords().empty());
    EXPECT_TRUE(mesh.triangleRecords().empty());
    EXPECT_EQ(mesh.queueSize(), 0u);
}

}  // namespace
