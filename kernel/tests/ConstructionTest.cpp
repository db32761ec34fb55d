/*
 * Builds small wires, sheets and solids through the modelling API and checks the resulting
 * topology, geometry, error numbers and attribute callbacks against values worked out by hand. The
 * usual path starts with edges, joins them into a wire body, covers or sweeps the wire into faces,
 * then examines the body by walking its lists, running the entity checker, or faceting it to
 * measure area and volume. Setup steps use ASSERT because later lines dereference their results,
 * while the properties under test mostly use EXPECT so that one mismatch does not hide the next.
 * Several tests share a callback log and its parallel list of targets, which they clear before an
 * exact comparison.
 */
#include "Shapes.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

class Construction : public KernelTest {};

// Anticlockwise seen from +Z, so a sheet made from it faces +Z. The side is 1, which makes a swept
// volume equal to the sweep distance.
const std::vector<SPAposition> kSquare = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};

// Gives the normal of the face rather than of its surface: a REVERSED face points against its
// plane. The cast is unchecked, so the face must lie on a PLANE.
SPAunit_vector plane_face_normal(FACE* f)
{
    const SPAunit_vector n = static_cast<PLANE*>(f->geometry())->normal();
    return f->sense() == REVERSED ? -n : n;
}

// The tolerance applies to each component separately, not to the length of the difference.
void expect_near(const SPAvector& a, const SPAvector& b, double tol = 1e-9)
{
    EXPECT_NEAR(a.x(), b.x(), tol);
    EXPECT_NEAR(a.y(), b.y(), tol);
    EXPECT_NEAR(a.z(), b.z(), tol);
}
// Subtracting the origin turns both points into vectors, so the overload above does the
// comparison.
void expect_near(const SPAposition& a, const SPAposition& b, double tol = 1e-9)
{
    expect_near(a - SPAposition(), b - SPAposition(), tol);
}

// A negative id counts the findings whose id is not 12; any other id counts exact matches. Curved
// sheets can carry a 12 without being broken, as the crown sphere in the dished end test does, so
// "no findings" is written as count_findings(b, -1) == 0.
int count_findings(const ENTITY* e, int id)
{
    // Starting from null means that an entity without findings gives a count of 0, and the delete
    // below then does nothing.
    insanity_list* list = nullptr;
    EXPECT_TRUE(api_check_entity(e, &list).ok());
    int n = 0;
    for (insanity_list* l = list; l; l = l->next())
        if (id < 0 ? l->data()->get_insane_id() != 12 : l->data()->get_insane_id() == id)
            ++n;
    delete list;
    return n;
}

TEST_F(Construction, MakeEwireChoosesSensesInGivenOrder)
{
    EDGE* e[3] = {};
    ASSERT_TRUE(api_curve_line({0, 0, 0}, {1, 0, 0}, e[0]).ok());
    // Drawn from (1, 1) to (1, 0), against the direction of travel. The wire has to go from (1, 0)
    // to (1, 1), so this edge's coedge must come out REVERSED while its neighbours stay FORWARD.
    ASSERT_TRUE(api_curve_line({1, 1, 0}, {1, 0, 0}, e[1]).ok());
    ASSERT_TRUE(api_curve_line({1, 1, 0}, {0, 0, 0}, e[2]).ok());
    BODY* w = nullptr;
    ASSERT_TRUE(api_make_ewire(3, e, w).ok());
    COEDGE* c = w->lump()->shell()->wire()->coedge();
    EXPECT_EQ(w->wire(), w->lump()->shell()->wire());
    const REVBIT senses[3] = {FORWARD, REVERSED, FORWARD};
    // The coedge advances together with i, so after three steps c should be back at the first
    // coedge. The check after the loop uses this to prove that the ring closes.
    for (int i = 0; i < 3; ++i, c = c->next()) {
        EXPECT_EQ(c->edge(), e[i]);
        EXPECT_EQ(c->sense(), senses[i]);
        EXPECT_EQ(c->end(), c->next()->start());  // joints share one vertex
    }
    EXPECT_EQ(c, w->wire()->coedge());

    // The first edge is reversed when its start meets the second.
    EDGE* f[2] = {};
    // This edge runs from (1, 0) to (0, 0), and the next one starts at (1, 0). Travelling it
    // backwards gives the path (0, 0), (1, 0), (1, 1), which has three distinct vertices.
    ASSERT_TRUE(api_curve_line({1, 0, 0}, {0, 0, 0}, f[0]).ok());
    ASSERT_TRUE(api_curve_line({1, 0, 0}, {1, 1, 0}, f[1]).ok());
    BODY* w2 = nullptr;
    ASSERT_TRUE(api_make_ewire(2, f, w2).ok());
    EXPECT_EQ(w2->wire()->coedge()->sense(), REVERSED);
    EXPECT_EQ(w2->wire()->coedge()->next()->sense(), FORWARD);
    // An open wire lists its last end too.
    ENTITY_LIST vs;
    ASSERT_TRUE(api_get_vertices(w2, vs).ok());
    EXPECT_EQ(vs.count(), 3);

    EDGE* g[2] = {};
    ASSERT_TRUE(api_curve_line({0, 0, 0}, {1, 0, 0}, g[0]).ok());
    ASSERT_TRUE(api_curve_line({2, 0, 0}, {3, 0, 0}, g[1]).ok());
    // A non-null starting value makes the null check below meaningful: it can pass only if the
    // failing call itself resets the output.
    BODY* gap = reinterpret_cast<BODY*>(1);
    EXPECT_EQ(api_make_ewire(2, g, gap).error_number(), 1104);
    EXPECT_EQ(gap, nullptr);
    // The failed call must not leave a coedge on an input edge, even though it was given a usable
    // first edge.
    EXPECT_EQ(g[0]->coedge(), nullptr);
    EDGE* same = nullptr;
    // Equal end points give a line of zero length, which has no direction and is refused with
    // 1105.
    EXPECT_EQ(api_curve_line({0, 0, 0}, {0, 0, 0}, same).error_number(), 1105);
}

TEST_F(Construction, CoverWireIsRightHandedWithRootAtFirstVertex)
{
    // The polygon sits away from the origin, so a plane root left at (0, 0, 0) could not pass for
    // the first vertex.
    BODY* b = make_polygon_sheet({{2, 2, 1}, {3, 2, 1}, {3, 3, 1}, {2, 3, 1}});
    FACE* f = b->lump()->shell()->face();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->next(), nullptr);
    EXPECT_EQ(b->wire(), nullptr);
    EXPECT_EQ(f->sense(), FORWARD);
    expect_near(plane_face_normal(f), SPAvector(0, 0, 1));
    expect_near(static_cast<PLANE*>(f->geometry())->root_point(), SPAposition(2, 2, 1));
    EXPECT_EQ(f->loop()->start()->start()->geometry()->coords(), SPAposition(2, 2, 1));
    EXPECT_EQ(count_findings(b, 5), 4);  // a sheet: every edge has one coedge

    // Clockwise gives -Z.
    BODY* cw = make_polygon_sheet({{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}});
    expect_near(plane_face_normal(cw->lump()->shell()->face()), SPAvector(0, 0, -1));

    // Open and non-planar wires.
    EDGE* e[3] = {};
    ASSERT_TRUE(api_curve_line({0, 0, 0}, {1, 0, 0}, e[0]).ok());
    ASSERT_TRUE(api_curve_line({1, 0, 0}, {1, 1, 0}, e[1]).ok());
    BODY* open = nullptr;
    // The count of 2 leaves the path ending at (1, 1), so the wire is valid but open. Covering it
    // gives 1103.
    ASSERT_TRUE(api_make_ewire(2, e, open).ok());
    FACE* none = nullptr;
    EXPECT_EQ(api_cover_wire(open->wire(), nullptr, none).error_number(), 1103);
    // The refused cover must leave the wire in its body, so the caller still has its input.
    EXPECT_NE(open->wire(), nullptr);
    ENTITY_LIST bent;
    // Closed, but with the third corner lifted to z = 0.1 while the other three stay at z = 0. No
    // single plane holds the four corners, so the error is 1101 and not the open-wire 1103.
    for (auto [a, z] : std::vector<std::pair<SPAposition, SPAposition>>{
             {{0, 0, 0}, {1, 0, 0}}, {{1, 0, 0}, {1, 1, 0.1}}, {{1, 1, 0.1}, {0, 1, 0}}, {{0, 1, 0}, {0, 0, 0}}}) {
        EDGE* x = nullptr;
        ASSERT_TRUE(api_curve_line(a, z, x).ok());
        bent.add(x);
    }
    BODY* nb = nullptr;
    ASSERT_TRUE(create_wire_from_edge_list(bent, nb).ok());
    EXPECT_EQ(api_cover_wire(nb->wire(), nullptr, none).error_number(), 1101);
}

TEST_F(Construction, SweepFaceNormBuildsBehindTheFace)
{
    BODY* b = make_polygon_sheet(kSquare);
    FACE* f = b->lump()->shell()->face();
    REC_ATTRIB* rec = nullptr;
    ASSERT_TRUE(in_bracket([&] { rec = ACIS_NEW REC_ATTRIB(f, 7); }).ok());
    (void)rec;
    ASSERT_TRUE(api_body_to_2d(b).ok());
    // The sweep distance is 0.01. The solid grows against the face normal, so the profile stays at
    // z = 0 and the far cap lies at z = -0.01.
    ASSERT_TRUE(api_sw_face_norm(f, TRUE, 0.01, 0, 0).ok());
    const std::vector<FACE*> faces = [&] {
        std::vector<FACE*> v;
        for (FACE* x = b->lump()->shell()->face(); x; x = x->next())
            v.push_back(x);
        return v;
    }();
    // An assertion, because faces[0], faces[1] and faces[5] are read below. Six is the profile,
    // one side for each of the four edges, and the far cap.
    ASSERT_EQ(faces.size(), 6u);
    EXPECT_EQ(faces[0], f);
    // Only the profile face lies in the profile plane with the profile normal.
    for (std::size_t i = 0; i < faces.size(); ++i) {
        const SPAunit_vector n = plane_face_normal(faces[i]);
        const SPAposition r = static_cast<PLANE*>(faces[i]->geometry())->root_point();
        // The dot product is the plane's signed distance from the origin. The distance test alone
        // is not enough: the side planes x = 0 and y = 0 also pass through the origin, and only
        // their normals rule them out. The far cap fails both parts, with distance 0.01 and normal
        // -Z.
        const bool marked = std::fabs((r - SPAposition()) % n - 0.0) < 1e-7 && (n - SPAvector(0, 0, 1)).len() < 1e-5;
        EXPECT_EQ(marked, i == 0) << i;
    }
    // The far cap keeps a surface normal of +Z, like the profile, and is turned outward by its
    // sense. Reading the PLANE's normal without the sense would therefore give the wrong side.
    EXPECT_EQ(faces[5]->sense(), REVERSED);
    expect_near(static_cast<PLANE*>(faces[5]->geometry())->normal(), SPAvector(0, 0, 1));
    // getThickness: (B - B') . n with B' the start of partner.previous.
    COEDGE* c = f->loop()->start();
    const SPAposition B = c->end()->geometry()->coords();
    const SPAposition Bp = c->partner()->previous()->start()->geometry()->coords();
    EXPECT_NEAR((B - Bp) % SPAvector(0, 0, 1), 0.01, 1e-15);
    // Lateral loop of profile coedge A->B: [B->A, A->A', A'->B', B'->B].
    COEDGE* k = c->partner();
    EXPECT_EQ(k->loop()->face(), faces[1]);
    EXPECT_EQ(k->start(), c->end());
    EXPECT_EQ(k->next()->start(), c->start());
    EXPECT_EQ(count_findings(b, -1), 0);  // closed: every edge two opposite partners
    const SPAbox box = get_body_box(b);
    EXPECT_NEAR(box.low().z(), -0.01, 1e-15);
    EXPECT_NEAR(box.high().z(), 0, 1e-15);
    EXPECT_NEAR(facet(b).volume(), 0.01, 1e-12);
    EXPECT_EQ(faces[0]->sides(), SINGLE_SIDED);
    // The far cap is a copy of the face.
    EXPECT_NE(std::find(REC_ATTRIB::log().begin(), REC_ATTRIB::log().end(), "copy 7"), REC_ATTRIB::log().end());
}

TEST_F(Construction, SweepFaceNormOfArcsAndHoles)
{
    // Disc of radius 1 (one full circle): [disc, cylinder side, far disc].
    EDGE* circle = nullptr;
    // One edge whose start and end meet, so a wire of a single coedge is already closed and can be
    // covered.
    ASSERT_TRUE(api_mk_ed_ellipse({0, 0, 0}, {0, 0, 1}, {1, 0, 0}, 1, 0, 2 * M_PI, circle).ok());
    BODY* b = nullptr;
    ASSERT_TRUE(api_make_ewire(1, &circle, b).ok());
    FACE* f = nullptr;
    ASSERT_TRUE(api_cover_wire(b->wire(), nullptr, f).ok());
    expect_near(plane_face_normal(f), SPAvector(0, 0, 1));
    ASSERT_TRUE(api_sw_face_norm(f, TRUE, 2, 0, 0).ok());
    FACE* side = f->next();
    ASSERT_TRUE(is_CONE(side->geometry()));
    ASSERT_NE(side->loop()->next(), nullptr);  // two loops, no seam
    EXPECT_EQ(count_findings(b, -1), 0);
    const Mesh m = facet(b, 10, 0.001);
    // The exact volume is pi * 1 * 1 * 2. Facets replace the circle by chords, so the comparison
    // allows 1 percent where the flat-sided solids can use 1e-12.
    EXPECT_NEAR(m.volume(), 2 * M_PI, 2 * M_PI * 0.01);
}

TEST_F(Construction, CuboidFaceOrderAndVolume)
{
    BODY* b = nullptr;
    ASSERT_TRUE(api_make_cuboid(2, 3, 4, b).ok());
    // The face order is part of the contract: bottom, top, -Y, +X, +Y, -X. The unhook test relies
    // on it when it takes the second face as the top.
    const SPAvector normals[6] = {{0, 0, -1}, {0, 0, 1}, {0, -1, 0}, {1, 0, 0}, {0, 1, 0}, {-1, 0, 0}};
    int i = 0;
    for (FACE* f = b->lump()->shell()->face(); f; f = f->next(), ++i)
        expect_near(plane_face_normal(f), normals[i]);
    EXPECT_EQ(i, 6);
    EXPECT_EQ(count_findings(b, -1), 0);
    EXPECT_NEAR(facet(b).volume(), 24, 1e-12);
    const SPAbox box = get_body_box(b);
    // The cuboid is centred on the origin, so sizes 2, 3 and 4 give half extents of 1, 1.5 and 2.
    EXPECT_EQ(box.low(), SPAposition(-1, -1.5, -2));
    EXPECT_EQ(box.high(), SPAposition(1, 1.5, 2));
    BODY* bad = nullptr;
    // A zero width would give a solid without volume, and is refused with 1003.
    EXPECT_EQ(api_make_cuboid(0, 1, 1, bad).error_number(), 1003);
}

TEST_F(Construction, QuarterTurnBendIsATorusBetweenTwoPlaneCaps)
{
    // C = origin, S = (1, 0, 0), start direction (0, -1, 0), r = 0.1, a quarter turn.
    BODY* b = make_bend({0, 0, 0}, {1, 0, 0}, {0, -1, 0}, 0.1, M_PI / 2);
    ASSERT_NE(b, nullptr);
    FACE* tor = b->lump()->shell()->face();
    ASSERT_TRUE(is_TORUS(tor->geometry()));
    auto* t = static_cast<TORUS*>(tor->geometry());
    // The major radius is the distance from C to S, here 1; the minor radius is the r passed in.
    EXPECT_NEAR(t->major_radius(), 1, 1e-12);
    EXPECT_NEAR(t->minor_radius(), 0.1, 1e-12);
    FACE* start = tor->next();
    FACE* end = start->next();
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(end->next(), nullptr);
    // Loop 1 of the torus is the start circle at S, shared with the start cap.
    EXPECT_EQ(tor->loop()->start()->edge(), start->loop()->start()->edge());
    expect_near(static_cast<ELLIPSE*>(tor->loop()->start()->edge()->geometry())->centre(), SPAposition(1, 0, 0));
    expect_near(static_cast<ELLIPSE*>(tor->loop()->next()->start()->edge()->geometry())->centre(), SPAposition(0, -1, 0));
    // Caps face out of the solid. The start cap looks against the start direction (0, -1, 0),
    // giving (0, 1, 0). After a quarter turn the section is at (0, -1, 0) and moving along (-1, 0,
    // 0), so the end cap faces that way.
    expect_near(plane_face_normal(start), SPAvector(0, 1, 0));
    expect_near(plane_face_normal(end), SPAvector(-1, 0, 0));
    EXPECT_EQ(count_findings(b, -1), 0);
    const Mesh m = facet(b, 5, 0.0005);
    // Section area times the length of the centre path: pi * 0.1 * 0.1 * (1 * pi / 2), about
    // 0.0493, with 1 percent allowed for faceting.
    EXPECT_NEAR(m.volume(), M_PI * 0.01 * M_PI / 2, 0.01 * M_PI * 0.01 * M_PI / 2);
    // A full turn puts both torus loops on the profile edge.
    BODY* ring = make_bend({0, 0, 0}, {1, 0, 0}, {0, -1, 0}, 0.1, 2 * M_PI);
    FACE* rt = ring->lump()->shell()->face();
    EXPECT_EQ(rt->next(), nullptr);
    EXPECT_EQ(rt->loop()->start()->edge(), rt->loop()->next()->start()->edge());
    EXPECT_NEAR(facet(ring, 5, 0.0005).volume(), 2 * M_PI * M_PI * 0.01, 0.01 * 2 * M_PI * M_PI * 0.01);
}

TEST_F(Construction, ConeOfRevolution)
{
    BODY* b = make_cone({0, 0, 0}, {2, 0, 0}, 1, 0.5);
    FACE* cone = b->lump()->shell()->face();
    ASSERT_TRUE(is_CONE(cone->geometry()));
    FACE* s = cone->next();
    FACE* e = s->next();
    expect_near(plane_face_normal(s), SPAvector(-1, 0, 0));
    expect_near(plane_face_normal(e), SPAvector(1, 0, 0));
    EXPECT_NEAR(static_cast<ELLIPSE*>(cone->loop()->start()->edge()->geometry())->major_axis().len(), 1, 1e-12);
    EXPECT_EQ(count_findings(b, -1), 0);
    // Volume of a truncated cone, pi * h / 3 * (R * R + R * r + r * r). With h = 2, R = 1 and r =
    // 0.5 this is about 3.665.
    const double v = M_PI * 2 / 3 * (1 + 0.5 + 0.25);
    EXPECT_NEAR(facet(b, 5, 0.0005).volume(), v, v * 0.005);
    // The cone surface's radius follows |major| + h sine / cosine.
    auto* c = static_cast<CONE*>(cone->geometry());
    // The radius falls by 0.25 per unit of height, from 1 at the origin to 1 - 2 * 0.25 = 0.5 at x
    // = 2. The height parameter is -2 there, so it decreases towards the narrow end.
    EXPECT_NEAR((c->eval_position(SPApar_pos(0, -2)) - SPAposition(2, 0, 0)).len(), 0.5, 1e-12);
}

TEST_F(Construction, DishedEndFromTangentArcs)
{
    const SPAposition Cc(-0.806, 0, 0), apex(0.194, 0, 0);
    const double Rc = 1, rk = 0.1;
    // For the knuckle circle to touch the crown from inside, the centres must be Rc - rk = 0.9
    // apart. With the knuckle centre at y = 0.4, the x offset is sqrt(0.81 - 0.16), about 0.8062,
    // which puts xk at about 0.0002.
    const double xk = Cc.x() + std::sqrt((Rc - rk) * (Rc - rk) - 0.4 * 0.4);
    const SPAposition Ck(xk, 0.4, 0);
    // The touching point lies on the line through both centres, at distance Rc from the crown
    // centre: about (0.0898, 0.4444, 0).
    const SPAposition J = Cc + Rc * normalise(Ck - Cc);
    // The crown and knuckle circles touch in one point.
    EDGE* crown_circle = nullptr;
    EDGE* knuckle_circle = nullptr;
    ASSERT_TRUE(api_mk_ed_ellipse(Cc, {0, 0, 1}, {Rc, 0, 0}, 1, 0, 2 * M_PI, crown_circle).ok());
    ASSERT_TRUE(api_mk_ed_ellipse(Ck, {0, 0, 1}, {rk, 0, 0}, 1, 0, 2 * M_PI, knuckle_circle).ok());
    curve_curve_int* ints = nullptr;
    ASSERT_TRUE(api_intersect_curves(crown_circle, knuckle_circle, FALSE, ints).ok());
    ASSERT_NE(ints, nullptr);
    // Near a tangency two close roots can appear for one contact. The list must hold a single
    // entry, so such a pair has to be merged.
    EXPECT_EQ(ints->next, nullptr);
    EXPECT_LT(distance_to_point(ints->int_point, J), 1e-6);
    delete_curve_curve_ints(ints);

    const SPAunit_vector z(0, 0, 1);
    EDGE* e[2] = {};
    // Both arcs run anticlockwise about +Z. The crown arc goes from angle 0 at the apex to about
    // 26.4 degrees at J, and the knuckle arc continues from J to 90 degrees at (xk, 0.5). Sharing
    // J exactly is what lets the two edges join into one wire.
    ASSERT_TRUE(api_curve_arc_center_edge(Cc, apex, J, &z, e[0]).ok());
    ASSERT_TRUE(api_curve_arc_center_edge(Ck, J, SPAposition(xk, 0.5, 0), &z, e[1]).ok());
    BODY* profile = nullptr;
    ASSERT_TRUE(api_make_ewire(2, e, profile).ok());
    EDGE* axis_circle = nullptr;
    ASSERT_TRUE(api_mk_ed_ellipse({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 1, 0, 2 * M_PI, axis_circle).ok());
    BODY* path = nullptr;
    ASSERT_TRUE(api_make_ewire(1, &axis_circle, path).ok());
    // The swept faces replace the wire inside the profile body itself. That is why the faces are
    // read from profile below and its wire is expected to be null.
    ASSERT_TRUE(api_sw_chain_wire(profile->wire()->coedge(), path->wire(), 0, 0).ok());
    FACE* crown = profile->lump()->shell()->face();
    ASSERT_TRUE(is_SPHERE(crown->geometry()));
    FACE* knuckle = crown->next();
    ASSERT_TRUE(is_TORUS(knuckle->geometry()));
    EXPECT_EQ(knuckle->next(), nullptr);
    EXPECT_EQ(crown->loop()->next(), nullptr);  // the apex is on the axis: one loop
    // Knuckle loops: the junction, then the rim.
    EXPECT_EQ(knuckle->loop()->start()->edge(), crown->loop()->start()->edge());
    // The rim radius is the height of the knuckle arc's end above the axis: 0.4 + 0.1 = 0.5.
    EXPECT_NEAR(static_cast<ELLIPSE*>(knuckle->loop()->next()->start()->edge()->geometry())->major_axis().len(), 0.5, 1e-9);
    EXPECT_EQ(profile->wire(), nullptr);
    EXPECT_EQ(count_findings(profile, 5), 1);   // the open rim
    EXPECT_EQ(count_findings(profile, 12), 1);  // the crown sphere
    const Mesh m = facet(profile, 5, 0.0005);
    double crown_area = 0;
    // Three entries of tri make one triangle, and face names its owner. Half the length of the
    // cross product of two sides is the triangle's area, so this sums the crown without the
    // knuckle.
    for (std::size_t t = 0; t < m.face.size(); ++t)
        if (m.face[t] == crown)
            crown_area += 0.5 * ((m.pos[m.tri[3 * t + 1]] - m.pos[m.tri[3 * t]]) * (m.pos[m.tri[3 * t + 2]] - m.pos[m.tri[3 * t]])).len();
    // A spherical cap has area 2 * pi * R * h. Here h is 0.194 - 0.0898, about 0.104, so the
    // expected area is about 0.655.
    const double h = apex.x() - J.x();
    EXPECT_NEAR(crown_area, 2 * M_PI * Rc * h, 2 * M_PI * Rc * h * 0.01);
}

TEST_F(Construction, IntersectionsAndSelfIntersection)
{
    EDGE* l1 = nullptr;
    EDGE* l2 = nullptr;
    EDGE* c = nullptr;
    ASSERT_TRUE(api_curve_line({-2, 0, 0}, {2, 0, 0}, l1).ok());
    ASSERT_TRUE(api_curve_line({0, -2, 0}, {0, -1.5, 0}, l2).ok());
    ASSERT_TRUE(api_mk_ed_ellipse({0, 0, 0}, {0, 0, 1}, {1, 0, 0}, 1, 0, 2 * M_PI, c).ok());
    curve_curve_int* ints = nullptr;
    ASSERT_TRUE(api_intersect_curves(l1, c, TRUE, ints).ok());
    ASSERT_NE(ints, nullptr);
    ASSERT_NE(ints->next, nullptr);
    // The x axis meets the unit circle at x = -1 and x = 1. Results must be ordered by the
    // parameter on the first curve, so the first entry is (-1, 0, 0).
    EXPECT_LT(ints->param1, ints->next->param1);
    expect_near(ints->int_point, SPAposition(-1, 0, 0));
    delete_curve_curve_ints(ints);
    // Bounded: the second line stops short of the first.
    ASSERT_TRUE(api_intersect_curves(l1, l2, TRUE, ints).ok());
    EXPECT_EQ(ints, nullptr);
    // With the limits off, the same edges count as full lines, x = 0 and y = 0, and meet at the
    // origin.
    ASSERT_TRUE(api_intersect_curves(l1, l2, FALSE, ints).ok());
    ASSERT_NE(ints, nullptr);
    delete_curve_curve_ints(ints);

    BODY* bow = nullptr;
    {
        ENTITY_LIST edges;
        // Visiting the corners in this order makes the first edge and the third cross at (0.5,
        // 0.5, 0). The modulo below joins the last corner to the first, so the wire is closed and
        // its only fault is the crossing.
        const std::vector<SPAposition> p = {{0, 0, 0}, {1, 1, 0}, {1, 0, 0}, {0, 1, 0}};
        for (std::size_t i = 0; i < p.size(); ++i) {
            EDGE* e = nullptr;
            ASSERT_TRUE(api_curve_line(p[i], p[(i + 1) % p.size()], e).ok());
            edges.add(e);
        }
        ASSERT_TRUE(create_wire_from_edge_list(edges, bow).ok());
    }
    EXPECT_EQ(api_check_wire_self_inters(bow).error_number(), 1102);
    ENTITY_LIST sq;
    for (std::size_t i = 0; i < kSquare.size(); ++i) {
        EDGE* e = nullptr;
        ASSERT_TRUE(api_curve_line(kSquare[i], kSquare[(i + 1) % 4], e).ok());
        sq.add(e);
    }
    BODY* square = nullptr;
    ASSERT_TRUE(create_wire_from_edge_list(sq, square).ok());
    // The square's edges touch at shared corners. Those joints must not count as
    // self-intersections.
    EXPECT_TRUE(api_check_wire_self_inters(square).ok());
    SPAposition s, e;
    ASSERT_TRUE(api_get_curve_ends(l2, s, e).ok());
    EXPECT_EQ(s, SPAposition(0, -2, 0));
    EXPECT_EQ(e, SPAposition(0, -1.5, 0));
}

// Arcs on one circle coincide wherever their ranges overlap, so there are no isolated crossing
// points to look for. The check has to compare the angular ranges in a common direction, which the
// changes of normal and major axis make harder.
TEST_F(Construction, ArcsOfOneCircleCrossOnlyWhereTheyOverlap)
{
    // An angle a starts at the major axis and turns anticlockwise about the normal. With nz = 1
    // and mx = -1 the point is (-cos a, -sin a); with nz = -1 and mx = -1 it is (-cos a, sin a).
    struct Arc {
        double nz;  // the normal is (0, 0, nz)
        double mx;  // the major axis is (mx, 0, 0)
        double a0, a1;
    };
    struct Case {
        const char* name;
        std::vector<Arc> arcs;  // on the unit circle about the origin, in wire order
        // The expected error number of the check, where 0 means that it succeeds.
        int error;
    } cases[] = {
        {"two half circles", {{1, 1, 0, M_PI}, {1, -1, 0, M_PI}}, 0},
        {"two half circles of opposed normals", {{1, 1, 0, M_PI}, {-1, -1, M_PI, 2 * M_PI}}, 0},
        {"four quarters", {{1, 1, 0, M_PI / 2}, {1, 1, M_PI / 2, M_PI}, {1, -1, 0, M_PI / 2}, {1, -1, M_PI / 2, M_PI}}, 0},
        {"a half circle run back over", {{1, 1, 0, M_PI}, {-1, -1, 0, M_PI}}, 1102},
        {"an arc running on past the start", {{1, 1, 0, M_PI}, {1, -1, 0, 1.5 * M_PI}}, 1102},
    };
    // The opposed-normals case passes because angles pi to 2 * pi about -Z trace the lower half.
    // Angles 0 to pi with the same axes trace the upper half again, hence 1102. In the last case
    // the second arc runs from (-1, 0) past (1, 0) up to (0, 1), covering the first quarter of the
    // first arc.
    for (const Case& c : cases) {
        ENTITY_LIST edges;
        for (const Arc& a : c.arcs) {
            EDGE* e = nullptr;
            ASSERT_TRUE(api_mk_ed_ellipse({0, 0, 0}, {0, 0, a.nz}, {a.mx, 0, 0}, 1, a.a0, a.a1, e).ok()) << c.name;
            edges.add(e);
        }
        BODY* wire = nullptr;
        ASSERT_TRUE(create_wire_from_edge_list(edges, wire).ok()) << c.name;
        EXPECT_EQ(api_check_wire_self_inters(wire).error_number(), c.error) << c.name;
    }
}

TEST_F(Construction, ModifyEllipseMovesTheVertices)
{
    EDGE* arc = nullptr;
    ASSERT_TRUE(api_mk_ed_ellipse({0, 0, 0}, {0, 0, 1}, {1, 0, 0}, 1, 0, M_PI / 2, arc).ok());
    // Centre (1, 1), radius 2 and a half turn put the ends at (1 + 2, 1) and (1 - 2, 1). The edge
    // existed before the change, so its vertices have to be moved along with the curve.
    ASSERT_TRUE(api_modify_ellipse(arc, {1, 1, 0}, {0, 0, 1}, {2, 0, 0}, 1, 0, M_PI).ok());
    expect_near(arc->start_pos(), SPAposition(3, 1, 0));
    expect_near(arc->end_pos(), SPAposition(-1, 1, 0));
    EXPECT_NEAR(arc->param_range().length(), M_PI, 1e-15);
}

TEST_F(Construction, TransformsComposeRemoveAndBake)
{
    BODY* b = nullptr;
    ASSERT_TRUE(api_make_cuboid(1, 1, 1, b).ok());
    const SPAtransf T1 = translate_transf({1, 0, 0});
    const SPAtransf T2 = rotate_transf(M_PI / 2, {0, 0, 1});
    ASSERT_TRUE(api_transform_entity(b, T1).ok());
    ASSERT_TRUE(api_apply_transf(b, T2).ok());
    // Positions multiply from the left, so T1 * T2 applies T1 first. The order matters: swapping
    // the factors would turn the cube before shifting it.
    EXPECT_EQ(b->transform()->transform(), T1 * T2);
    VERTEX* v = b->lump()->shell()->face()->loop()->start()->start();
    const SPAposition local = v->geometry()->coords();
    EXPECT_EQ(local, SPAposition(-0.5, -0.5, -0.5));  // geometry untouched
    // The corner (-0.5, -0.5, -0.5) shifts to (0.5, -0.5, -0.5), then turns to (0.5, 0.5, -0.5).
    // The checks below compare against this world position.
    const SPAposition world = local * b->transform()->transform();
    // change_body_trans keeps the world positions.
    TRANSFORM* t3 = nullptr;
    ASSERT_TRUE(in_bracket([&] { t3 = ACIS_NEW TRANSFORM(translate_transf({0, 5, 0})); }).ok());
    // To keep the world position under a shift of 5 along Y, the stored corner must become (0.5,
    // -4.5, -0.5).
    ASSERT_TRUE(api_change_body_trans(b, t3).ok());
    EXPECT_EQ(b->transform(), t3);
    expect_near(v->geometry()->coords() * t3->transform(), world);
    // A null transform makes local and world coordinates the same, so the world position ends up
    // in the geometry itself.
    ASSERT_TRUE(api_change_body_trans(b, nullptr).ok());
    EXPECT_EQ(b->transform(), nullptr);
    expect_near(v->geometry()->coords(), world);
    // remove_transf discards without moving anything.
    ASSERT_TRUE(api_apply_transf(b, T1).ok());
    ASSERT_TRUE(api_remove_transf(b).ok());
    EXPECT_EQ(b->transform(), nullptr);
    expect_near(v->geometry()->coords(), world);
    // On a non-body the geometry moves and the attributes hear of it.
    EDGE* e = nullptr;
    ASSERT_TRUE(api_curve_line({0, 0, 0}, {1, 0, 0}, e).ok());
    ASSERT_TRUE(in_bracket([&] { ACIS_NEW REC_ATTRIB(e, 3); }).ok());
    ASSERT_TRUE(api_transform_entity(e, T1).ok());
    EXPECT_EQ(e->start_pos(), SPAposition(1, 0, 0));
    EXPECT_EQ(REC_ATTRIB::log().back(), "trans 3");
}

TEST_F(Construction, CombineSeparateAndUnhook)
{
    BODY* a = nullptr;
    BODY* b = nullptr;
    ASSERT_TRUE(api_make_cuboid(1, 1, 1, a).ok());
    ASSERT_TRUE(api_make_cuboid(1, 1, 1, b).ok());
    ASSERT_TRUE(api_apply_transf(a, translate_transf({10, 0, 0})).ok());
    ASSERT_TRUE(api_apply_transf(b, translate_transf({0, 0, 3})).ok());
    ASSERT_TRUE(in_bracket([&] { ACIS_NEW REC_ATTRIB(a, 1); ACIS_NEW REC_ATTRIB(b, 2); }).ok());
    LUMP* la = a->lump();
    LUMP* lb = b->lump();
    // The first argument is the body that is used up and the second the one that survives. Its
    // lump is appended after the lump already there.
    ASSERT_TRUE(api_combine_body(b, a).ok());
    EXPECT_TRUE(b->is_lost());
    EXPECT_EQ(a->lump(), la);
    EXPECT_EQ(la->next(), lb);
    EXPECT_EQ(lb->body(), a);
    // b's geometry re-expressed in a's coordinates: world (0, 0, 3) -> local (-10, 0, 3).
    SPAbox box;
    ASSERT_TRUE(api_get_entity_box(lb, box).ok());
    expect_near(box.mid(), SPAposition(-10, 0, 3));

    // The combine has logged merges, which would spoil the exact comparison after the separation.
    REC_ATTRIB::log().clear();
    int n = 0;
    BODY** parts = nullptr;
    // The input body stays on as parts[0] with its first lump and its transform, so a single new
    // body is made. The array itself belongs to the caller, who frees it below.
    ASSERT_TRUE(api_separate_body(a, n, parts).ok());
    ASSERT_EQ(n, 2);
    EXPECT_EQ(parts[0], a);
    EXPECT_EQ(a->lump(), la);
    EXPECT_EQ(la->next(), nullptr);
    EXPECT_NE(a->transform(), nullptr);
    EXPECT_EQ(parts[1]->lump(), lb);
    EXPECT_EQ(parts[1]->transform(), nullptr);
    EXPECT_EQ(REC_ATTRIB::log(), std::vector<std::string>({"split 1 piece"}));
    ACIS_DELETE[] parts;

    // Unhook the top face of a cube: the new sheet's first face, own edges.
    BODY* c = nullptr;
    ASSERT_TRUE(api_make_cuboid(1, 1, 1, c).ok());
    FACE* top = c->lump()->shell()->face()->next();
    BODY* sheet = nullptr;
    ASSERT_TRUE(api_unhook_face(top, sheet).ok());
    EXPECT_EQ(sheet->lump()->shell()->face(), top);
    EXPECT_EQ(sheet->transform(), nullptr);
    ENTITY_LIST rest;
    ASSERT_TRUE(api_get_faces(c, rest).ok());
    EXPECT_EQ(rest.count(), 5);
    // The four edges around the removed face each lose one of their two coedges. Both the new
    // sheet and the cube, now open at the top, therefore report four open edges.
    EXPECT_EQ(count_findings(sheet, 5), 4);
    EXPECT_EQ(count_findings(c, 5), 4);
    EXPECT_EQ(count_findings(sheet, 3) + count_findings(c, 3) + count_findings(c, 1), 0);
}

// Each operation tells the attributes of what it merges, copies, reverses or splits.
TEST_F(Construction, OperationsFireTheirOwnerCallbacks)
{
    // api_combine_body: merge_owner, TRUE on the from-body, FALSE on the to-body.
    BODY* from = nullptr;
    BODY* to = nullptr;
    ASSERT_TRUE(api_make_cuboid(1, 1, 1, from).ok());
    ASSERT_TRUE(api_make_cuboid(1, 1, 1, to).ok());
    ASSERT_TRUE(in_bracket([&] { ACIS_NEW REC_ATTRIB(from, 1); ACIS_NEW REC_ATTRIB(to, 2); }).ok());
    ASSERT_TRUE(api_combine_body(from, to).ok());
    EXPECT_EQ(REC_ATTRIB::log(), std::vector<std::string>({"merge 1 deleting", "merge 2"}));
    // Targets line up with log entries: each attribute is handed the other body of the merge.
    EXPECT_EQ(REC_ATTRIB::targets(), std::vector<ENTITY*>({to, from}));

    // api_separate_body: split_owner once per new body, given that body.
    BODY* third = nullptr;
    ASSERT_TRUE(api_make_cuboid(1, 1, 1, third).ok());
    ASSERT_TRUE(api_combine_body(third, to).ok());
    // Combining the third body logs another merge on the survivor, so both lists are emptied
    // before the split is examined.
    REC_ATTRIB::log().clear();
    REC_ATTRIB::targets().clear();
    int n = 0;
    BODY** parts = nullptr;
    ASSERT_TRUE(api_separate_body(to, n, parts).ok());
    ASSERT_EQ(n, 3);
    // Three lumps give three bodies, but the input body is reused for the first, so the split is
    // reported twice.
    EXPECT_EQ(REC_ATTRIB::log(), std::vector<std::string>({"split 2 piece", "split 2 piece"}));
    EXPECT_EQ(REC_ATTRIB::targets(), std::vector<ENTITY*>({parts[1], parts[2]}));
    ACIS_DELETE[] parts;

    // api_reverse_face and api_reverse_body: reverse_owner of each face turned.
    BODY* cube = nullptr;
    ASSERT_TRUE(api_make_cuboid(1, 1, 1, cube).ok());
    FACE* f0 = cube->lump()->shell()->face();
    FACE* f1 = f0->next();
    ASSERT_TRUE(in_bracket([&] { ACIS_NEW REC_ATTRIB(f0, 3); ACIS_NEW REC_ATTRIB(f1, 4); }).ok());
    REC_ATTRIB::log().clear();
    ASSERT_TRUE(api_reverse_face(f1).ok());
    EXPECT_EQ(REC_ATTRIB::log(), std::vector<std::string>({"reverse 4"}));
    REC_ATTRIB::log().clear();
    ASSERT_TRUE(api_reverse_body(cube).ok());
    // Six faces are turned, but just two of them carry an attribute, so the log has two lines, in
    // face order.
    EXPECT_EQ(REC_ATTRIB::log(), std::vector<std::string>({"reverse 3", "reverse 4"}));

    // api_copy_body copies through copy_data: no copy_owner.
    REC_ATTRIB::log().clear();
    BODY* copy = nullptr;
    ASSERT_TRUE(api_copy_body(cube, copy).ok());
    EXPECT_TRUE(REC_ATTRIB::log().empty());

    // api_sw_face_norm: copy_owner of the face, its loop, coedges, edges and
    // vertices, each given its counterpart on the far cap.
    BODY* sheet = make_polygon_sheet(kSquare);
    FACE* f = sheet->lump()->shell()->face();
    LOOP* l = f->loop();
    COEDGE* c = l->start();
    EDGE* e = c->edge();
    VERTEX* v = c->start();
    ASSERT_TRUE(in_bracket([&] {
                    ACIS_NEW REC_ATTRIB(f, 5);
                    ACIS_NEW REC_ATTRIB(l, 6);
                    ACIS_NEW REC_ATTRIB(c, 7);
                    ACIS_NEW REC_ATTRIB(e, 8);
                    ACIS_NEW REC_ATTRIB(v, 9);
                }).ok());
    REC_ATTRIB::log().clear();
    REC_ATTRIB::targets().clear();
    ASSERT_TRUE(api_sw_face_norm(f, TRUE, 0.5, 0, 0).ok());
    // This must be an assertion, since t[0] to t[4] are indexed below and the two lists run in
    // parallel.
    ASSERT_EQ(REC_ATTRIB::log(), std::vector<std::string>({"copy 5", "copy 6", "copy 7", "copy 8", "copy 9"}));
    FACE* far_face = nullptr;
    // Leaves far_face at the last face of the shell, which is where the sweep puts the far cap.
    for (FACE* x = sheet->lump()->shell()->face(); x; x = x->next())
        far_face = x;
    const std::vector<ENTITY*>& t = REC_ATTRIB::targets();
    EXPECT_EQ(t[0], far_face);
    EXPECT_EQ(t[1], far_face->loop());
    ASSERT_TRUE(is_COEDGE(t[2]));
    EXPECT_EQ(static_cast<COEDGE*>(t[2])->loop(), far_face->loop());
    EXPECT_EQ(static_cast<COEDGE*>(t[2])->edge(), t[3]);
    ASSERT_TRUE(is_VERTEX(t[4]));
    expect_near(static_cast<VERTEX*>(t[4])->geometry()->coords(), v->geometry()->coords() - SPAvector(0, 0, 0.5));
}

TEST_F(Construction, ReverseFaceKeepsTheWindingRule)
{
    BODY* b = make_polygon_sheet(kSquare);
    FACE* f = b->lump()->shell()->face();
    ASSERT_TRUE(in_bracket([&] { ACIS_NEW REC_ATTRIB(f, 4); }).ok());
    COEDGE* c0 = f->loop()->start();
    COEDGE* c1 = c0->next();
    ASSERT_TRUE(api_reverse_face(f).ok());
    EXPECT_EQ(f->sense(), REVERSED);
    // Turning the face flips its normal, so the loop must run the other way to stay anticlockwise
    // about it. The links swap, making the old next coedge the previous one, and each coedge sense
    // flips as well.
    EXPECT_EQ(c0->previous(), c1);
    EXPECT_EQ(c0->sense(), REVERSED);
    logical ext = FALSE;
    ASSERT_TRUE(api_loop_external(f->loop(), &ext).ok());
    EXPECT_TRUE(ext);
    EXPECT_EQ(REC_ATTRIB::log().back(), "reverse 4");
    // Anticlockwise about the outward normal still.
    EXPECT_GT(facet(b).area(), 0.99);
    BODY* cube = nullptr;
    ASSERT_TRUE(api_make_cuboid(1, 1, 1, cube).ok());
    ASSERT_TRUE(api_reverse_body(cube).ok());
    EXPECT_EQ(count_findings(cube, -1), 0);
    // Reversing the whole cube keeps it consistent, so the checker finds nothing, but its normals
    // point inward. The signed volume becomes -1.
    EXPECT_NEAR(facet(cube).volume(), -1, 1e-12);
    EXPECT_TRUE(api_clean_body(cube).ok());
}

TEST_F(Construction, LoopExternalOnAFaceWithAHole)
{
    BODY* slab = make_polygon_sheet({{-2, -2, 0}, {2, -2, 0}, {2, 2, 0}, {-2, 2, 0}});
    FACE* f = slab->lump()->shell()->face();
    LOOP* hole = nullptr;
    ASSERT_TRUE(in_bracket([&] {
                    VERTEX* v = ACIS_NEW VERTEX(ACIS_NEW APOINT(1, 0, 0));
                    // A closed edge: the vertex (1, 0, 0) serves as both ends and is the circle's
                    // point at parameter 0.
                    EDGE* e = ACIS_NEW EDGE(v, v, ACIS_NEW ELLIPSE({0, 0, 0}, {0, 0, 1}, {1, 0, 0}, 1), FORWARD, 0, NULL_REF);
                    // The circle runs anticlockwise about +Z, so the REVERSED coedge makes the
                    // loop clockwise. That direction is what marks it as a hole in a face with
                    // normal +Z.
                    hole = ACIS_NEW LOOP(ACIS_NEW COEDGE(e, REVERSED, nullptr, nullptr));
                    // The link from the outer loop and the link back to the face are both needed:
                    // one lets a walk over the face reach the hole, the other lets the hole find
                    // its face.
                    f->loop()->set_next(hole);
                    hole->set_face(f);
                }).ok());
    // Preset to the opposite of the expected answer, so the test fails if the call leaves the
    // output alone.
    logical ext = TRUE;
    ASSERT_TRUE(api_loop_external(hole, &ext).ok());
    EXPECT_FALSE(ext);
    ASSERT_TRUE(api_loop_external(f->loop(), &ext).ok());
    EXPECT_TRUE(ext);
    // A 4 by 4 square less the unit disc: 16 - pi, about 12.858.
    EXPECT_NEAR(facet(slab, 10, 0.0001).area(), 16 - M_PI, 0.01);
}

TEST_F(Construction, ListsFollowLoopOrder)
{
    BODY* b = nullptr;
    ASSERT_TRUE(api_make_cuboid(2, 2, 2, b).ok());
    ENTITY_LIST faces, edges, vertices, coedges, none;
    ASSERT_TRUE(api_get_faces(b, faces).ok());
    ASSERT_TRUE(api_get_edges(b, edges).ok());
    ASSERT_TRUE(api_get_vertices(b, vertices).ok());
    ASSERT_TRUE(api_get_coedges(b, coedges).ok());
    EXPECT_EQ(faces.count(), 6);
    EXPECT_EQ(edges.count(), 12);
    EXPECT_EQ(vertices.count(), 8);
    // Six loops of four coedges, which is two for each of the 12 edges. Edges and vertices shared
    // between faces are listed once.
    EXPECT_EQ(coedges.count(), 24);
    // The bottom face's loop: corners 0, 3, 2, 1 first.
    const SPAposition first4[4] = {{-1, -1, -1}, {-1, 1, -1}, {1, 1, -1}, {1, -1, -1}};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(static_cast<VERTEX*>(vertices[i])->geometry()->coords(), first4[i]);
    EXPECT_EQ(coedges[0], static_cast<FACE*>(faces[0])->loop()->start());
    TRANSFORM* t = nullptr;
    ASSERT_TRUE(in_bracket([&] { t = ACIS_NEW TRANSFORM(); }).ok());
    // An entity without faces is a valid question with an empty answer, whereas a null entity is
    // an error, 1001.
    ASSERT_TRUE(api_get_faces(t, none).ok());
    EXPECT_EQ(none.count(), 0);
    EXPECT_EQ(api_get_faces(nullptr, none).error_number(), 1001);
    EXPECT_EQ(api_del_entity(nullptr).error_number(), 1001);
}

}  // namespace

namespace {

class ChainSweep : public KernelTest {};

TEST_F(ChainSweep, LinesGiveConesCylindersAndPlanes)
{
    // The X axis is the axis of revolution and z is the radius. The first line climbs from the
    // axis to radius 1, giving a cone; the second keeps radius 1, giving a cylinder; the third
    // stays at x = 2 and widens to radius 2, giving a flat ring.
    const std::vector<SPAposition> p = {{0, 0, 0}, {1, 0, 1}, {2, 0, 1}, {2, 0, 2}};
    EDGE* e[3] = {};
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(api_curve_line(p[i], p[i + 1], e[i]).ok());
    BODY* profile = nullptr;
    ASSERT_TRUE(api_make_ewire(3, e, profile).ok());
    EDGE* axis = nullptr;
    ASSERT_TRUE(api_mk_ed_ellipse({0, 0, 0}, {1, 0, 0}, {0, 0, 1}, 1, 0, 2 * M_PI, axis).ok());
    BODY* path = nullptr;
    ASSERT_TRUE(api_make_ewire(1, &axis, path).ok());
    ASSERT_TRUE(api_sw_chain_wire(profile->wire()->coedge(), path->wire(), 0, 0).ok());
    ENTITY_LIST fl;
    ASSERT_TRUE(api_get_faces(profile, fl).ok());
    ASSERT_EQ(fl.count(), 3);
    auto* cone = static_cast<FACE*>(fl[0]);
    auto* cyl = static_cast<FACE*>(fl[1]);
    auto* annulus = static_cast<FACE*>(fl[2]);
    ASSERT_TRUE(is_CONE(cone->geometry()));
    EXPECT_NE(static_cast<CONE*>(cone->geometry())->sine_angle(), 0);
    EXPECT_EQ(cone->loop()->next(), nullptr);  // the start is on the axis
    ASSERT_TRUE(is_CONE(cyl->geometry()));
    // A cylinder is stored as a CONE too, so is_CONE cannot tell them apart and the cylinder()
    // test is needed.
    EXPECT_TRUE(static_cast<CONE*>(cyl->geometry())->cylinder());
    ASSERT_TRUE(is_PLANE(annulus->geometry()));
    EXPECT_EQ(count_findings(profile, 5), 1);  // the open outer rim
    const Mesh m = facet(profile, 2, 1e-5);
    double area[3] = {0, 0, 0};
    for (std::size_t t = 0; t < m.face.size(); ++t) {
        const double a = 0.5 * ((m.pos[m.tri[3 * t + 1]] - m.pos[m.tri[3 * t]]) * (m.pos[m.tri[3 * t + 2]] - m.pos[m.tri[3 * t]])).len();
        // Triangles that belong to neither the cone nor the cylinder go to the ring. This is sound
        // because the face count was asserted to be 3.
        area[m.face[t] == cone ? 0 : m.face[t] == cyl ? 1
                                                      : 2] += a;
    }
    // Cone: pi * radius 1 * slant length sqrt(2). Cylinder: 2 * pi * 1 * 1. Ring: pi * (2 * 2 - 1
    // * 1) = 3 * pi.
    EXPECT_NEAR(area[0], M_PI * std::sqrt(2.0), 0.01);
    EXPECT_NEAR(area[1], 2 * M_PI, 0.01);
    EXPECT_NEAR(area[2], 3 * M_PI, 0.01);
}

}  // namespace
