// The voxel surface of a solid, through the mesh model, decimation, a file
// and back, into a body the kernel's check passes.
#include "MeshTestSupport.h"

#include "mesh/CaseTable.h"
#include "mesh/MeshModel.h"
#include "mesh/SurfaceVoxel.h"

#include "kernel/ENTITY_LIST.h"
#include "kernel/Queries.h"
#include "kernel/Startup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

namespace {

class MeshPipeline : public MeshFolder {
protected:
    void SetUp() override
    {
        MeshFolder::SetUp();
        // A modeller left running by an earlier test is stopped first, so each test starts its
        // own. TearDown undoes the steps in reverse, the modeller before the folder.
        api_stop_modeller();
        ASSERT_TRUE(api_start_modeller(0).ok());
    }
    void TearDown() override
    {
        api_stop_modeller();
        MeshFolder::TearDown();
    }
    // Counts only the entries of ERROR_TYPE, so other findings of the check do not fail a test.
    // The list is deleted after the walk because the loop follows its links.
    static int errorsOf(BODY* body, int* faces = nullptr)
    {
        insanity_list* list = nullptr;
        EXPECT_TRUE(api_check_entity(body, &list).ok());
        int errors = 0;
        for (insanity_list* l = list; l; l = l->next())
            errors += l->data()->get_type() == ERROR_TYPE;
        delete list;
        if (faces) {
            ENTITY_LIST all;
            api_get_faces(body, all);
            *faces = all.count();
        }
        return errors;
    }
};

// A sphere of radius 3.3 sampled on a grid of unit cells.
void sphereSurface(TriangleList& triangles, VertexMap& vertices)
{
    // Ten unit cells from -5 reach +5 on each axis, so the sphere lies wholly inside the grid and
    // its surface comes out closed.
    const SurfaceGrid grid{FloatVector(-5.0f, -5.0f, -5.0f), 10, 10, 10, 1.0f};
    // Negative inside, positive outside: corner (8, 5, 5) is 3 from the centre and gives -0.3,
    // corner (9, 5, 5) gives 0.7.
    auto field = [](int i, int j, int k) {
        const float x = static_cast<float>(i) - 5.0f, y = static_cast<float>(j) - 5.0f, z = static_cast<float>(k) - 5.0f;
        return std::sqrt(x * x + y * y + z * z) - 3.3f;
    };
    VoxelMap voxels;
    for (int k = 0; k < grid.nz; ++k)
        for (int j = 0; j < grid.ny; ++j)
            for (int i = 0; i < grid.nx; ++i) {
                // The address runs fastest in i, then j, then k: cell (1, 2, 3) is 1 + 10 * (2 +
                // 10 * 3) = 321.
                const std::int32_t a = i + grid.nx * (j + grid.ny * k);
                SurfaceVoxel v(a, grid);
                float value[8];
                int cs = 0;
                for (int c = 0; c < 8; ++c) {
                    value[c] = field(i + cubeCornerOffset[c][0], j + cubeCornerOffset[c][1], k + cubeCornerOffset[c][2]);
                    // Bit c is set when corner c is inside; a value of exactly zero counts as
                    // outside. Case 0 is then a cell wholly outside and 255 one wholly inside, and
                    // neither holds any surface.
                    cs |= (value[c] < 0.0f) << c;
                }
                v.caseIndex = cs;
                v.skip = cs == 0 || cs == 255;
                const CaseRow& row = caseRow(cs);
                for (int n = 0; n < row[caserow::edgeCount]; ++n) {
                    const int e = row[static_cast<std::size_t>(caserow::edges + n)];
                    int in = cubeEdgeCorners[e][0], out = cubeEdgeCorners[e][1];
                    // The crossing is measured from the inside corner, so the ends are swapped if
                    // the table names the outside one first.
                    if (!((cs >> in) & 1))
                        std::swap(in, out);
                    // With -0.3 inside and 0.7 outside this is -0.3 / -1.0 = 0.3. The clamp keeps
                    // the crossing off the corners, where triangles would shrink to nothing.
                    // Crossings are stored by position n in the case row, not by edge number.
                    v.crossing[n] = std::clamp(value[in] / (value[in] - value[out]), 0.03f, 0.97f);
                }
                voxels.emplace(a, v);
            }
    // Captures of stdout cannot be nested, so this function must not be called while a test has
    // one open.
    testing::internal::CaptureStdout();
    triangulateVoxels(voxels, grid, triangles, vertices);
    testing::internal::GetCapturedStdout();
}

TEST_F(MeshPipeline, AVoxelSphereDecimatesSavesReadsBackAndBecomesABody)
{
    TriangleList triangles;
    VertexMap vertices;
    sphereSurface(triangles, vertices);
    // Taken now because the MeshModel constructor empties both lists.
    const std::size_t made = triangles.size();
    MeshModel mesh(triangles, vertices, MeshShadedGrey);
    ASSERT_EQ(mesh.triangles().size(), made);
    EXPECT_EQ(mesh.queueSize(), static_cast<std::size_t>(mesh.edgeCount()));  // closed: every edge has two faces

    testing::internal::CaptureStdout();
    mesh.decimate(15);  // 15 % of the triangles go
    testing::internal::GetCapturedStdout();
    const auto kept = mesh.triangles();
    EXPECT_LT(kept.size(), made);
    // Asked for 15 %, the decimation may overshoot, but by less than five points.
    EXPECT_GT(kept.size(), made * 80 / 100);
    // Half a cell of leeway around the radius, for the sampling and for vertices moved by
    // contraction.
    for (const Vector& v : mesh.vertices())
        EXPECT_NEAR(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z), 3.3, 0.5);

    for (const char* name : {"/sphere.smf", "/sphere.wrl"}) {
        ASSERT_TRUE(mesh.save(folder + name)) << name;
        MeshModel back(folder + name);
        ASSERT_TRUE(back.ok()) << name;
        // The triangles must come back with identical indices in the same order; coordinates need
        // only agree to 1e-4.
        EXPECT_EQ(back.triangles(), kept) << name;
        ASSERT_EQ(back.vertices().size(), mesh.vertices().size()) << name;
        for (std::size_t i = 0; i < back.vertices().size(); ++i)
            EXPECT_NEAR(back.vertices()[i].x, mesh.vertices()[i].x, 1e-4) << name;
        testing::internal::CaptureStdout();
        BODY* body = back.makeBody();
        testing::internal::GetCapturedStdout();
        ASSERT_NE(body, nullptr) << name;
        int faces = 0;
        EXPECT_EQ(errorsOf(body, &faces), 0) << name;
        // A body without faces could pass the check with no errors, so the faces are counted too.
        EXPECT_GT(faces, 0) << name;
    }
}

}  // namespace

namespace {

// Each percentage takes about its share of a closed mesh's triangles, up to
// the largest the options allow; none empties the mesh.
TEST_F(MeshPipeline, DecimationLeavesTheShareOfTrianglesItDoesNotTake)
{
    for (int percent : {10, 33, 50}) {
        TriangleList triangles;
        VertexMap vertices;
        // The surface is built anew for each percentage, since decimation changes the mesh and the
        // shares are measured from the full one.
        sphereSurface(triangles, vertices);
        MeshModel mesh(triangles, vertices, MeshShadedGrey);
        const double made = static_cast<double>(mesh.triangles().size());
        testing::internal::CaptureStdout();
        mesh.decimate(percent);
        testing::internal::GetCapturedStdout();
        const double kept = static_cast<double>(mesh.triangles().size()) / made;
        // For 33 % the kept share has to lie between 0.62 and 0.72.
        EXPECT_NEAR(kept, 1.0 - percent / 100.0, 0.05) << percent << " %";
    }
}

}  // namespace
