/*
 * Checks what the kernel answers about bodies it has built: bounding boxes, whether a point lies
 * inside, what the entity check reports, and which topology a body or face lists. The tests build
 * small shapes whose answers can be worked out by hand, run the query and compare. API calls
 * return an outcome that is tested before the result is used, so a failed call is not mistaken for
 * a wrong answer. Several queries are also given a null entity and must answer with error 1001.
 */
#include "Shapes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

class Queries : public KernelTest {};

// Compares the two corners axis by axis within an absolute tolerance, which leaves room for
// rounding in turned and swept shapes. A failure prints the axis, 0 for x up to 2 for z.
void expect_box(const SPAbox& b, const SPAposition& lo, const SPAposition& hi, double tol = 1e-12)
{
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(b.low().coordinate(i), lo.coordinate(i), tol) << i;
        EXPECT_NEAR(b.high().coordinate(i), hi.coordinate(i), tol) << i;
    }
}

TEST_F(Queries, TightBoxesInBodyCoordinates)
{
    BODY* pipe = make_pipe({0, 0, 0}, {2, 0, 0}, 1);
    ASSERT_TRUE(api_apply_transf(pipe, translate_transf({5, 5, 5})).ok());
    // Counting the body's own shift by 5 would give {5, 4, 4} to {7, 6, 6} here.
    expect_box(get_body_box(pipe), {0, -1, -1}, {2, 1, 1});
    // A given transform is applied exactly, the body's own one is not.
    const SPAtransf rot = rotate_transf(M_PI / 2, {0, 0, 1});
    // A quarter turn about z takes (x, y) to (-y, x): the pipe's x range 0..2 becomes its y range,
    // and its y range -1..1 becomes x.
    expect_box(get_body_box(pipe, &rot), {-1, 0, -1}, {1, 2, 1});
    expect_box(get_body_box(make_sphere_body({1, 2, 3}, 0.5)), {0.5, 1.5, 2.5}, {1.5, 2.5, 3.5});
    // Quarter torus: circle r = 0.1 at (1, 0, 0) swept to (0, -1, 0).
    // The end circles lie in the planes y = 0 and x = 0.
    expect_box(get_body_box(make_bend({0, 0, 0}, {1, 0, 0}, {0, -1, 0}, 0.1, M_PI / 2)), {0, -1.1, -0.1},
               {1.1, 0, 0.1});
    // A half turn reaches y = -1.1 inside the torus face, between its end circles.
    expect_box(get_body_box(make_bend({0, 0, 0}, {1, 0, 0}, {0, -1, 0}, 0.1, M_PI)), {-1.1, -1.1, -0.1},
               {1.1, 0, 0.1});
    BODY* cone = make_cone({0, 0, 0}, {0, 0, 2}, 1, 0.5);
    expect_box(get_body_box(cone), {-1, -1, 0}, {1, 1, 2});
    BODY* empty = nullptr;
    ASSERT_TRUE(in_bracket([&] { empty = ACIS_NEW BODY(); }).ok());
    EXPECT_TRUE(get_body_box(empty).empty());
    // The corner is compared exactly: code that reads an empty box without asking empty() first
    // meets 1e37 as its low x.
    EXPECT_EQ(get_body_box(empty).low().x(), 1e37);
    SPAbox eb;
    EDGE* arc = nullptr;
    ASSERT_TRUE(api_mk_ed_ellipse({0, 0, 0}, {0, 0, 1}, {1, 0, 0}, 1, 0, M_PI / 2, arc).ok());
    ASSERT_TRUE(api_get_entity_box(arc, eb).ok());
    // The arc runs from angle 0 to a right angle, so only that quarter counts; the whole circle
    // would reach down to -1 in x and y.
    expect_box(eb, {0, 0, 0}, {1, 1, 0});
    EXPECT_EQ(api_get_entity_box(nullptr, eb).error_number(), 1001);
}

TEST_F(Queries, PointContainment)
{
    BODY* pipe = make_pipe({0, 0, 0}, {2, 0, 0}, 1);
    // The last point lies within the pipe's bounding box but sqrt(0.64 + 0.64) = 1.13 from its
    // axis, so a test against the box alone would call it inside.
    struct Case {
        SPAposition p;
        point_containment want;
    } cases[] = {
        {{1, 0, 0}, point_inside},
        {{1, 0.99, 0}, point_inside},
        {{3, 0, 0}, point_outside},
        {{1, 1.01, 0}, point_outside},
        {{1, 1, 0}, point_boundary},
        {{0, 0.5, 0.2}, point_boundary},
        {{1, 0, -1}, point_boundary},
        {{2, 0, 0}, point_boundary},
        {{1, 0.8, 0.8}, point_outside},
    };
    for (const Case& c : cases) {
        // Starts as unknown, so a call that reports success without writing an answer fails the
        // comparison.
        point_containment pc = point_unknown;
        ASSERT_TRUE(api_point_in_body(c.p, pipe, pc).ok());
        EXPECT_EQ(pc, c.want) << c.p.x() << " " << c.p.y() << " " << c.p.z();
        // The pipe is a single lump, so asking the lump directly must agree with asking the body.
        EXPECT_EQ(point_in_lump(c.p, pipe->lump()), c.want);
    }
    // The slab fills z from -0.5 to 0 around a hole of radius 1 on the z axis: the origin's column
    // is empty, and (1, 0, -0.25) lies on the hole's wall.
    BODY* slab = make_holed_slab(0.5, 1);
    const Case slab_cases[] = {
        {{0, 0, -0.25}, point_outside},
        {{1.5, 0, -0.25}, point_inside},
        {{1, 0, -0.25}, point_boundary},
        {{1.5, 1.5, 0}, point_boundary},
        {{1.5, 1.5, 0.1}, point_outside},
        {{0, 1.99, -0.49}, point_inside},
    };
    for (const Case& c : slab_cases) {
        point_containment pc = point_unknown;
        ASSERT_TRUE(api_point_in_body(c.p, slab, pc).ok());
        EXPECT_EQ(pc, c.want) << c.p.x() << " " << c.p.y() << " " << c.p.z();
    }
    // A sheet has no inside.
    BODY* sheet = make_polygon_sheet({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    point_containment pc = point_unknown;
    ASSERT_TRUE(api_point_in_body({0.5, 0.5, 0}, sheet, pc).ok());
    EXPECT_EQ(pc, point_boundary);
    ASSERT_TRUE(api_point_in_body({0.5, 0.5, 0.5}, sheet, pc).ok());
    EXPECT_EQ(pc, point_outside);
    EXPECT_EQ(api_point_in_body({0, 0, 0}, nullptr, pc).error_number(), 1001);
}

// Runs the entity check and returns the ids of its findings in list order, repeats included. With
// a report string, the check also writes its text to a temporary file, which is appended to the
// string.
std::vector<int> findings(const ENTITY* e, std::string* report = nullptr)
{
    insanity_list* list = nullptr;
    FILE* f = report ? std::tmpfile() : nullptr;
    EXPECT_TRUE(api_check_entity(e, &list, f).ok());
    std::vector<int> ids;
    for (insanity_list* l = list; l; l = l->next())
        ids.push_back(l->data()->get_insane_id());
    // The caller owns the list, so the ids are copied out before it is deleted; with no findings
    // this deletes null, which does nothing.
    delete list;
    if (f) {
        // The check left the file position after its text, so reading has to start over from the
        // beginning.
        std::rewind(f);
        char buf[256];
        while (std::fgets(buf, sizeof buf, f))
            *report += buf;
        std::fclose(f);
    }
    return ids;
}

TEST_F(Queries, EntityCheck)
{
    EXPECT_TRUE(findings(make_pipe({0, 0, 0}, {1, 0, 0}, 1)).empty());
    EXPECT_TRUE(findings(make_bend({0, 0, 0}, {1, 0, 0}, {0, -1, 0}, 0.1, 1)).empty());
    EXPECT_TRUE(findings(make_holed_slab(0.1, 1)).empty());
    std::string report;
    BODY* sphere = make_sphere_body({0, 0, 0}, 1);
    // A sound sphere is not free of findings: the check notes its surface singularity as
    // information, and the lines below confirm that type and the face it names.
    EXPECT_EQ(findings(sphere, &report), std::vector<int>({12}));
    EXPECT_EQ(report, "INFO 12 face: surface singularity inside the face\n");
    insanity_list* list = nullptr;
    ASSERT_TRUE(api_check_entity(sphere, &list).ok());
    EXPECT_EQ(list->data()->get_type(), INFO_TYPE);
    EXPECT_EQ(list->data()->get_ent(), sphere->lump()->shell()->face());
    delete list;
    // An open mesh: every boundary edge has one coedge.
    const std::vector<int> open = findings(make_polygon_sheet({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}));
    // A triangle has three boundary edges, and each one is reported by itself.
    EXPECT_EQ(open, std::vector<int>({5, 5, 5}));
    // A broken ring.
    BODY* cube = nullptr;
    ASSERT_TRUE(api_make_cuboid(1, 1, 1, cube).ok());
    COEDGE* c = cube->lump()->shell()->face()->loop()->start();
    ASSERT_TRUE(in_bracket([&] { c->next()->set_next(nullptr); }).ok());
    const std::vector<int> broken = findings(cube);
    // A cut ring may upset more than one check, so only the presence of finding 2 is required.
    EXPECT_NE(std::find(broken.begin(), broken.end(), 2), broken.end());
    // Entities without topology give nothing.
    TRANSFORM* t = nullptr;
    ASSERT_TRUE(in_bracket([&] { t = ACIS_NEW TRANSFORM(); }).ok());
    EXPECT_TRUE(findings(t).empty());
    EXPECT_EQ(api_check_entity(nullptr).error_number(), 1001);
}

TEST_F(Queries, SplineTestsFindNoneInKernelBodies)
{
    BODY* b = make_bend({0, 0, 0}, {1, 0, 0}, {0, -1, 0}, 0.1, 1);
    ENTITY_LIST faces, edges, coedges;
    ASSERT_TRUE(api_get_faces(b, faces).ok());
    ASSERT_TRUE(api_get_edges(b, edges).ok());
    ASSERT_TRUE(api_get_coedges(b, coedges).ok());
    // The casts below rely on each list holding just the kind that was asked for.
    for (int i = 0; i < faces.count(); ++i)
        EXPECT_NE(static_cast<FACE*>(faces[i])->geometry()->identity(), SPLINE_TYPE);
    for (int i = 0; i < edges.count(); ++i)
        EXPECT_NE(static_cast<EDGE*>(edges[i])->geometry()->identity(), INTCURVE_TYPE);
    for (int i = 0; i < coedges.count(); ++i)
        EXPECT_EQ(static_cast<COEDGE*>(coedges[i])->geometry(), nullptr);
}

// Every list of a cuboid, and of a face of it: each kind once, coedges,
// edges and vertices in the order of the loops' rings.
TEST_F(Queries, ListsOfABodyFollowItsLoops)
{
    BODY* b = nullptr;
    ASSERT_TRUE(api_make_cuboid(1, 2, 3, b).ok());
    ENTITY_LIST faces;
    ASSERT_TRUE(api_get_faces(b, faces).ok());
    ASSERT_EQ(faces.count(), 6);
    FACE* face = static_cast<FACE*>(faces[0]);
    std::vector<ENTITY*> ring, ringEdges, ringStarts;
    // Walks the ring once. The walk ends on coming back to the start, or on null if the ring is
    // open.
    for (COEDGE* c = face->loop()->start(); c != nullptr;) {
        ring.push_back(c);
        ringEdges.push_back(c->edge());
        ringStarts.push_back(c->start());
        c = c->next();
        if (c == face->loop()->start())
            break;
    }
    const auto listed = [](const ENTITY_LIST& l) {
        std::vector<ENTITY*> out;
        for (int i = 0; i < l.count(); ++i)
            out.push_back(l[i]);
        return out;
    };
    // One row per listing function. The same function is called on the body, where the count is
    // compared, and on one face, where the entities and their order are; a null ofFace skips the
    // face.
    struct Case {
        const char* what;
        outcome (*get)(ENTITY*, ENTITY_LIST&);
        int ofBody;
        const std::vector<ENTITY*>* ofFace;
    };
    const std::vector<ENTITY*> oneLoop{face->loop()};
    const std::vector<ENTITY*> theFace{face};
    // Six faces of four coedges give 24, but each edge is shared by two coedges and each vertex by
    // several, so a list that kept repeats would exceed 12 edges and 8 vertices.
    for (const Case& c : {Case{"faces", &api_get_faces, 6, &theFace}, Case{"loops", &api_get_loops, 6, &oneLoop},
                          Case{"coedges", &api_get_coedges, 24, &ring}, Case{"edges", &api_get_edges, 12, &ringEdges},
                          Case{"vertices", &api_get_vertices, 8, &ringStarts}, Case{"lumps", &api_get_lumps, 1, nullptr},
                          Case{"shells", &api_get_shells, 1, nullptr}, Case{"wires", &api_get_wires, 0, nullptr}}) {
        ENTITY_LIST all, ofFace;
        ASSERT_TRUE(c.get(b, all).ok()) << c.what;
        EXPECT_EQ(all.count(), c.ofBody) << c.what;
        if (c.ofFace == nullptr)
            continue;
        ASSERT_TRUE(c.get(face, ofFace).ok()) << c.what;
        EXPECT_EQ(listed(ofFace), *c.ofFace) << c.what;
    }
}

}  // namespace
