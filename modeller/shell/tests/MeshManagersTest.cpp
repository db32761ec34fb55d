// The program's mesh managers driven through the kernel's protocol as the
// faceter calls it, their output read back.

#include "modeller/shell/KernelStartup.h"
#include "modeller/shell/MeshManagers.h"

#include <REFINEMENT.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Triangle {
    SPAposition a, b, c;
};

// One entity of the given triangles, its nodes in order, announced as the
// kernel does; the polygon's nodes in the given index order.
void feed(MESH_MANAGER& m, const std::vector<SPAposition>& nodes, const std::vector<std::vector<int>>& polygons)
{
    m.begin_global_mesh_output(nullptr);
    // The third count is the total of polygon corners. It is taken as three per polygon, so
    // callers must pass triangles.
    m.announce_counts(static_cast<int>(polygons.size()), static_cast<int>(nodes.size()),
                      3 * static_cast<int>(polygons.size()));
    // The nodes go out before the polygons that refer to them by index. Each carries the normal
    // +z, which a manager can fall back on when no surface is given.
    for (std::size_t i = 0; i < nodes.size(); ++i)
        m.announce_indexed_node(static_cast<int>(i), SPApar_pos(), nodes[i], SPAunit_vector(0, 0, 1));
    for (std::size_t p = 0; p < polygons.size(); ++p) {
        m.start_indexed_polygon(static_cast<int>(p), static_cast<int>(polygons[p].size()), 0);
        // j is the corner's position in the polygon, and polygons[p][j] is the node that stands
        // there.
        for (std::size_t j = 0; j < polygons[p].size(); ++j)
            m.announce_indexed_polynode(static_cast<int>(p), static_cast<int>(j), polygons[p][j]);
        m.end_indexed_polygon(static_cast<int>(p));
    }
    m.end_global_mesh_output(nullptr);
}

// Reads back what a manager wrote through the same stream. C requires a flush or a repositioning
// between writing and reading on one stream. The file stays open, and the caller closes it.
std::string readAll(FILE* f)
{
    std::fflush(f);
    std::rewind(f);
    std::string text;
    char buffer[4096];
    std::size_t n;
    // Appending by count rather than as a C string keeps the last, shorter block exact.
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        text.append(buffer, n);
    return text;
}

// getline drops the line ends and also returns a last line that has none, so the comparisons do
// not notice a missing final newline.
std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

// Lies in the plane z = 0 and runs anticlockwise seen from +z, so its normal is (0, 0, 1).
const std::vector<SPAposition> unitTriangle = {SPAposition(0, 0, 0), SPAposition(1, 0, 0), SPAposition(0, 1, 0)};

TEST(MeshManagers, StlWritesOneFacetScaledBetweenSolidAndEndSolid)
{
    STL_SCALE_MESH_MANAGER stl(nullptr);
    FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    stl.setOutputFile(f);
    feed(stl, unitTriangle, {{0, 1, 2}});
    char normal[128];
    // Formatted with the C library instead of written out, so the exponent has the same form as in
    // the manager's output.
    std::snprintf(normal, sizeof normal, "  facet normal %le %le %le", 0.0, 0.0, 1.0);
    // Coordinates are multiplied by 1000, so the corner at x = 1 is written as 1000.000000, while
    // the normal stays a unit vector.
    const std::vector<std::string> expected = {"solid ascii",
                                               normal,
                                               "    outer loop",
                                               "      vertex   0.000000 0.000000 0.000000",
                                               "      vertex   1000.000000 0.000000 0.000000",
                                               "      vertex   0.000000 1000.000000 0.000000",
                                               "    endloop",
                                               "  endfacet",
                                               "end solid"};
    EXPECT_EQ(lines(readAll(f)), expected);
    std::fclose(f);
}

TEST(MeshManagers, NodesOutOfOrderOrUnknownAreReportedAndSkipped)
{
    STL_SCALE_MESH_MANAGER stl(nullptr);
    FILE* f = std::tmpfile();
    stl.setOutputFile(f);
    // feed() is bypassed so that bad calls can be slipped in. No node is announced, so the count
    // of 3 alone makes 0 to 2 the valid node numbers.
    stl.announce_counts(1, 3, 3);
    stl.start_indexed_polygon(0, 3, 0);
    testing::internal::CaptureStderr();
    stl.announce_indexed_polynode(0, 0, 0);
    stl.announce_indexed_polynode(0, 2, 2);  // index 1 skipped: out of order
    stl.announce_indexed_polynode(0, 1, 7);  // no such node
    // Both refused calls left position 1 open, so the polygon carries on from there. Positions
    // must arrive as 0, 1, 2, but the node numbers may come in any order.
    stl.announce_indexed_polynode(0, 1, 2);
    stl.announce_indexed_polynode(0, 2, 1);  // node order 0, 2, 1 is accepted
    const std::string errors = testing::internal::GetCapturedStderr();
    // One message for each refused call, in the order of the calls.
    EXPECT_EQ(errors, "ERROR: Nodes appearing in STL_SCALE_MESH_MANAGER in unexpected order\n"
                      "INVALID NODE NUMBER ON POLYGON 0\n");
    // Five corners were offered and two refused, which leaves three.
    EXPECT_EQ(stl.polygonNodeCount(), 3);
    std::fclose(f);
}

TEST(MeshManagers, VrmlTurnsTheModelsZIntoItsY)
{
    VRML_MESH_MANAGER vrml(nullptr);
    FILE* f = std::tmpfile();
    vrml.set_output_file(f);
    feed(vrml, {SPAposition(1, 2, 3), SPAposition(0, 0, 0), SPAposition(1, 0, 0)}, {{0, 1, 2}});
    const std::vector<std::string> got = lines(readAll(f));
    ASSERT_GE(got.size(), 1u);
    // (x, y, z) becomes (x, z, -y), so (1, 2, 3) gives (1, 3, -2). The minus sign makes this a
    // rotation; without it the model would be mirrored and its triangles turned inside out.
    EXPECT_EQ(got[0], "1.000000 3.000000 -2.000000");
    const std::vector<std::string> tail(got.end() - 4, got.end());
    // The point list has to be closed before coordIndex opens. In VRML, -1 ends the index list of
    // one face.
    EXPECT_EQ(tail, (std::vector<std::string>{"\t\t\t\t\t]", "\t\t\t\t}", "\t\t\t\tcoordIndex [", "0 1 2 -1"}));
    std::fclose(f);
}

TEST(MeshManagers, IgripRecordsAreFifteenLinesPerTriangle)
{
    TRV_MESH_MANAGER trv(nullptr);
    FILE* f = std::tmpfile();
    trv.setIgripMode(true, f);
    feed(trv, unitTriangle, {{0, 1, 2}});
    const std::vector<std::string> got = lines(readAll(f));
    EXPECT_EQ(got.size(), 15u);
    EXPECT_EQ(got[0], "-2");
    EXPECT_EQ(got[2], "3");
    // The second corner, written in model units, without the STL manager's factor of 1000.
    EXPECT_EQ(got[4], "1.000000 0.000000 0.000000");
    EXPECT_EQ(trv.igripRecordCount(), 1);
    EXPECT_EQ(trv.floatCount(), 0);  // nothing into the display arrays meanwhile
    std::fclose(f);
}

TEST(MeshManagers, TheDisplayArraysGrowWithTheBody)
{
    TRV_MESH_MANAGER trv(nullptr);
    // Far more triangles than a fixed array of 65536 floats holds.
    const int count = 30000;
    std::vector<SPAposition> nodes;
    std::vector<std::vector<int>> polygons;
    for (int i = 0; i < count; ++i) {
        nodes.emplace_back(i, 0, 0);
        nodes.emplace_back(i + 1, 0, 0);
        nodes.emplace_back(i, 1, 0);
        // No nodes are shared: triangle i owns nodes 3i to 3i + 2.
        polygons.push_back({3 * i, 3 * i + 1, 3 * i + 2});
    }
    feed(trv, nodes, polygons);
    // Stops the test on a short array, since the checks below index its last triangle.
    ASSERT_EQ(trv.floatCount(), 9 * count);
    // Nine floats per triangle, and offset 3 is the x of its second corner. For the last triangle,
    // i = 29999, that is i + 1 = 30000.
    EXPECT_FLOAT_EQ(trv.vertexArray()[9 * (count - 1) + 3], static_cast<float>(count));
    // Without a surface the faceter's normal is used.
    EXPECT_FLOAT_EQ(trv.normalArray()[9 * count - 1], 1.0f);
    trv.clearArrays();
    EXPECT_EQ(trv.floatCount(), 0);
}

TEST(MeshManagers, TheRefinementSwitchReachesAllThree)
{
    ASSERT_EQ(setUpFaceter(), 0);
    // The index runs against the flag: false selects refinement 1 and true selects refinement 0.
    selectRefinement(false);
    logical use = FALSE;
    REFINEMENT* out = nullptr;
    // The three have different classes, and the casts give the list one element type.
    for (ProgramMeshManager* m : {static_cast<ProgramMeshManager*>(programMeshManager()),
                                  static_cast<ProgramMeshManager*>(stlMeshManager()),
                                  static_cast<ProgramMeshManager*>(vrmlMeshManager())}) {
        m->check_applicable_refinement(nullptr, use, out);
        EXPECT_EQ(out, programRefinement(1));
    }
    // The switch also reaches a manager that already exists, with no new faceter set-up.
    selectRefinement(true);
    programMeshManager()->check_applicable_refinement(nullptr, use, out);
    EXPECT_EQ(out, programRefinement(0));
    freeFaceting();
}

}  // namespace
