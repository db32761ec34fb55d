/*
 * Builds kernel bodies from small meshes given as text and compares their topology with the
 * triangles they came from. Each test runs in a freshly started modeller, reads a mesh with
 * readText and makes the body through made(), which also catches what is printed meanwhile. The
 * body is then examined through the kernel's queries and through findings(), which runs the
 * kernel's own check and returns the ids of what it reports. In these tests id 5 marks an edge
 * with a single coedge, so an open mesh gives one for each of its border edges.
 */
#include "MeshTestSupport.h"

#include "mesh/MeshModel.h"

#include "kernel/ApiBracket.h"
#include "kernel/ENTITY_LIST.h"
#include "kernel/Queries.h"
#include "kernel/Startup.h"
#include "kernel/Topology.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

class MeshBody : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Stopping first clears a modeller that an earlier test in the same program may have left
        // running.
        api_stop_modeller();
        ASSERT_TRUE(api_start_modeller(0).ok());
    }
    void TearDown() override { api_stop_modeller(); }

    // The finding ids of the kernel's check.
    static std::vector<int> findings(BODY* body)
    {
        insanity_list* list = nullptr;
        // EXPECT is used because ASSERT cannot stand in a function that returns a value.
        EXPECT_TRUE(api_check_entity(body, &list).ok());
        std::vector<int> ids;
        // The findings form a chain that the caller has to free, so the ids are copied out before
        // it is deleted.
        for (insanity_list* l = list; l; l = l->next())
            ids.push_back(l->data()->get_insane_id());
        delete list;
        return ids;
    }
    // Takes the query as a function pointer, so one helper serves faces, edges and vertices alike.
    static int count(BODY* body, outcome (*get)(ENTITY*, ENTITY_LIST&))
    {
        ENTITY_LIST list;
        EXPECT_TRUE(get(body, list).ok());
        return list.count();
    }
    // Builds the body with the check's report captured.
    static BODY* made(MeshModel& mesh, std::string* said = nullptr)
    {
        testing::internal::CaptureStdout();
        BODY* body = mesh.makeBody();
        // Fetching the text also ends the capture. GoogleTest allows one capture of stdout at a
        // time, so it must end before made() is called again.
        const std::string out = testing::internal::GetCapturedStdout();
        if (said)
            *said = out;
        return body;
    }
};

TEST_F(MeshBody, AClosedMeshGivesEdgesOfTwoOppositeCoedges)
{
    MeshModel mesh;
    ASSERT_TRUE(mesh.readText(octahedronSmf, false));
    std::string said;
    BODY* body = made(mesh, &said);
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(said, "");  // the check found nothing to report
    EXPECT_TRUE(findings(body).empty());
    // Eight triangles have 24 sides, and pairing them gives 12 edges. With 6 vertices that is 6 -
    // 12 + 8 = 2, as for any closed surface without holes.
    EXPECT_EQ(count(body, api_get_faces), 8);
    EXPECT_EQ(count(body, api_get_vertices), 6);
    ENTITY_LIST edges;
    ASSERT_TRUE(api_get_edges(body, edges).ok());
    ASSERT_EQ(edges.count(), 12);
    for (int i = 0; i < edges.count(); ++i) {
        const EDGE* e = static_cast<EDGE*>(edges[i]);
        const COEDGE* c = e->coedge();
        ASSERT_NE(c, nullptr);
        ASSERT_NE(c->partner(), nullptr);
        EXPECT_EQ(c->partner()->partner(), c);
        // Neighbouring triangles run along their common edge in opposite directions, so the two
        // coedges must differ in sense.
        EXPECT_NE(c->sense(), c->partner()->sense());
        // Every vertex lists the edges meeting it.
        for (const VERTEX* end : {e->start(), e->end()}) {
            bool listed = false;
            for (int j = 0; j < end->count_edges(); ++j)
                listed = listed || end->edge(j) == e;
            EXPECT_TRUE(listed);
            EXPECT_EQ(end->count_edges(), 4);
        }
    }
    // Each face's loop runs its triangle's corners in order, the first
    // coedge starting at the first corner.
    ENTITY_LIST coedges;
    ASSERT_TRUE(api_get_coedges(body, coedges).ok());
    EXPECT_EQ(coedges.count(), 24);
    for (int i = 0; i < coedges.count(); ++i) {
        const COEDGE* c = static_cast<COEDGE*>(coedges[i]);
        EXPECT_EQ(c->next()->previous(), c);
        EXPECT_EQ(c->end(), c->next()->start());
        EXPECT_EQ(c->next()->next()->next(), c);
    }
}

TEST_F(MeshBody, SliversAndCollinearTrianglesGiveNoFace)
{
    // Two triangles over the edge 1-2; the third is a sliver on 2-3 and the
    // fourth has collinear corners.
    MeshModel mesh;
    ASSERT_TRUE(mesh.readText("v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 -1 0\nv 1 0.00005 0\nv 0 2 0\nv 0 3 0\n"
                              "f 1 2 3\nf 2 1 4\nf 2 5 3\nf 3 6 7\n",
                              false));
    // The reader keeps all four triangles. It is makeBody that passes over the two without a
    // usable area.
    ASSERT_EQ(mesh.triangles().size(), 4u);
    BODY* body = made(mesh);
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(count(body, api_get_faces), 2);
    const std::vector<int> ids = findings(body);
    // The four outer edges of the two faces have one coedge each (warnings).
    EXPECT_EQ(std::multiset<int>(ids.begin(), ids.end()), (std::multiset<int>{5, 5, 5, 5}));
}

TEST_F(MeshBody, TrianglesRunningOneWayOverAnEdgeGetAnEdgeEach)
{
    // Both triangles run 1 -> 2: the second gets its own edge there.
    MeshModel mesh;
    ASSERT_TRUE(mesh.readText("v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 -1 0\nf 1 2 3\nf 1 2 4\n", false));
    BODY* body = made(mesh);
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(count(body, api_get_faces), 2);
    // Two coedges of one edge must run in opposite directions, which these cannot. Nothing is
    // shared, so 2 * 3 = 6 edges remain, each with one coedge and one finding.
    EXPECT_EQ(count(body, api_get_edges), 6);
    const std::vector<int> ids = findings(body);
    EXPECT_EQ(std::multiset<int>(ids.begin(), ids.end()), (std::multiset<int>{5, 5, 5, 5, 5, 5}));
}

TEST_F(MeshBody, NoUsableTriangleGivesAShellWithoutFaces)
{
    MeshModel mesh;
    ASSERT_TRUE(mesh.readText("v 0 0 0\nv 1 0 0\nv 2 0 0\nf 1 2 3\n", false));
    BODY* body = made(mesh);
    ASSERT_NE(body, nullptr);
    // The body keeps its lump and shell even with nothing to put in them, so code that walks down
    // from the body meets a null face and not a null shell.
    ASSERT_NE(body->lump(), nullptr);
    ASSERT_NE(body->lump()->shell(), nullptr);
    EXPECT_EQ(body->lump()->shell()->face(), nullptr);
    EXPECT_TRUE(findings(body).empty());
}

TEST_F(MeshBody, TheBodyIsMovedByTheOffset)
{
    MeshModel mesh;
    ASSERT_TRUE(mesh.readText(octahedronSmf, false));
    mesh.setOffset(FloatVector(10, 0, 0));
    BODY* body = made(mesh);
    ASSERT_NE(body, nullptr);
    EXPECT_TRUE(findings(body).empty());
    ASSERT_NE(body->transform(), nullptr);
    // The offset sits in the body's transform, so a corner at x = -1 lands at -1 + 10 = 9 once the
    // transform is applied.
    const SPAposition moved = SPAposition(-1, 0, 0) * body->transform()->transform();
    EXPECT_NEAR(moved.x(), 9.0, 1e-9);
    EXPECT_NEAR(moved.y(), 0.0, 1e-9);
}

TEST_F(MeshBody, FailedKernelCallsAreReportedAndTheBodyStillComes)
{
    MeshModel mesh;
    ASSERT_TRUE(mesh.readText(octahedronSmf, false));
    // Makes the next call of the named function fail with error 1001. The check serves only to
    // report, so makeBody must print the error and still return the body.
    kernel_fail_next("api_check_entity", 1001);
    std::string said;
    BODY* body = made(mesh, &said);
    // Clears the setting, so a failure that was not used up cannot reach a later call.
    kernel_fail_next(nullptr, 0);
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(said, "API Error:1001 in file: libs\\Mesh\\decimationSat at line: 175\n\t  ===> null entity given\n\a\n");
    EXPECT_EQ(count(body, api_get_faces), 8);
}

}  // namespace
