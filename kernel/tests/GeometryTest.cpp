#include "TestEntities.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

class Geometry : public KernelTest {};

void expectNear(const SPAposition& a, const SPAposition& b)
{
    EXPECT_NEAR(a.x(), b.x(), 1e-12);
    EXPECT_NEAR(a.y(), b.y(), 1e-12);
    EXPECT_NEAR(a.z(), b.z(), 1e-12);
}

TEST_F(Geometry, ConeRadiusGrowsWithSineOverCosineAlongTheNormal)
{
    // From radius 1 at S = origin to radius 2 at E = (0, 0, 3): normal -d, w = r1 - r2, L = 3.
    const double w = -1, L = 3, s = std::sqrt(w * w + L * L);
    CONE* cone = nullptr;
    ASSERT_TRUE(in_bracket([&] {
                    cone = ACIS_NEW CONE(SPAposition(0, 0, 0), SPAunit_vector(0, 0, -1), SPAvector(1, 0, 0), 1, w / s, L / s);
                }).ok());
    expectNear(cone->eval_position(SPApar_pos(0, 0)), SPAposition(1, 0, 0));
    expectNear(cone->eval_position(SPApar_pos(0, -3)), SPAposition(2, 0, 3));
    const SPApar_pos uv = cone->param(SPAposition(0, 2, 3));
    EXPECT_NEAR(uv.v, -3, 1e-12);
    // The normal points away from the axis.
    EXPECT_GT(cone->eval_normal(SPApar_pos(0, -1)).x(), 0);
    CONE* cyl = nullptr;
    ASSERT_TRUE(in_bracket([&] { cyl = ACIS_NEW CONE(SPAposition(), SPAunit_vector(1, 0, 0), SPAvector(0, 0.5, 0), 1, 0, 1); }).ok());
    EXPECT_TRUE(cyl->cylinder());
    expectNear(cyl->eval_position(SPApar_pos(M_PI / 2, 2)), SPAposition(2, 0, 0.5));
    EXPECT_NEAR(cyl->eval_normal(SPApar_pos(M_PI / 2, 2)).z(), 1.0, 1e-12);
}

TEST_F(Geometry, NaturalEdgeRanges)
{
    EDGE* quarter = nullptr;
    EDGE* rest = nullptr;
    EDGE* full = nullptr;
    EDGE* line = nullptr;
    ASSERT_TRUE(in_bracket([&] {
                    VERTEX* a = ACIS_NEW VERTEX(ACIS_NEW APOINT(1, 0, 0));
                    VERTEX* b = ACIS_NEW VERTEX(ACIS_NEW APOINT(0, 1, 0));
                    auto circle = [] { return ACIS_NEW ELLIPSE(SPAposition(), SPAunit_vector(0, 0, 1), SPAvector(1, 0, 0), 1); };
                    quarter = ACIS_NEW EDGE(a, b, circle());
                    rest = ACIS_NEW EDGE(b, a, circle());
                    full = ACIS_NEW EDGE(a, a, circle());
                    line = ACIS_NEW EDGE(a, b, ACIS_NEW STRAIGHT(SPAposition(1, 0, 0), SPAunit_vector(-1, 1, 0)));
                }).ok());
    EXPECT_NEAR(quarter->param_range().start_pt(), 0, 1e-12);
    EXPECT_NEAR(quarter->param_range().end_pt(), M_PI / 2, 1e-12);
    EXPECT_NEAR(rest->param_range().start_pt(), M_PI / 2, 1e-12);
    EXPECT_NEAR(rest->param_range().end_pt(), 2 * M_PI, 1e-12);
    EXPECT_NEAR(full->param_range().length(), 2 * M_PI, 1e-12);
    EXPECT_NEAR(line->param_range().end_pt(), std::sqrt(2.0), 1e-12);
    // The first edge made at a vertex becomes its edge.
    EXPECT_EQ(quarter->start()->edge(), quarter);
    EXPECT_EQ(quarter->start()->count_edges(), 1);
}

TEST_F(Geometry, CubeTopologyRules)
{
    BODY* cube = nullptr;
    ASSERT_TRUE(in_bracket([&] { cube = make_unit_cube(); }).ok());
    int faces = 0;
    for (FACE* f = cube->lump()->shell()->face(); f; f = f->next(), ++faces) {
        const SPAunit_vector n = static_cast<PLANE*>(f->geometry())->normal();
        COEDGE* c = f->loop()->start();
        int n_coedges = 0;
        do {
            // Two coedges per edge, of opposite sense, partners of each other.
            ASSERT_NE(c->partner(), nullptr);
            EXPECT_EQ(c->partner()->partner(), c);
            EXPECT_NE(c->partner()->sense(), c->sense());
            EXPECT_EQ(c->partner()->edge(), c->edge());
            EXPECT_EQ(c->end(), c->next()->start());
            // Anticlockwise about the outward normal.
            const SPAvector e1 = c->end()->geometry()->coords() - c->start()->geometry()->coords();
            const SPAvector e2 = c->next()->end()->geometry()->coords() - c->next()->start()->geometry()->coords();
            EXPECT_GT((e1 * e2) % n, 0);
            c = c->next();
            ++n_coedges;
        } while (c != f->loop()->start());
        EXPECT_EQ(n_coedges, 4);
    }
    EXPECT_EQ(faces, 6);
    EXPECT_EQ(cube->wire(), nullptr);
}

TEST_F(Geometry, LosingOneFaceKeepsTheEdgesItShares)
{
    BODY* cube = nullptr;
    ASSERT_TRUE(in_bracket([&] { cube = make_unit_cube(); }).ok());
    FACE* bottom = cube->lump()->shell()->face();
    COEDGE* c = bottom->loop()->start();
    EDGE* shared = c->edge();
    COEDGE* other = c->partner();
    ASSERT_TRUE(in_bracket([&] {
                    cube->lump()->shell()->set_face(bottom->next());
                    bottom->lose();
                }).ok());
    EXPECT_TRUE(c->is_lost());
    EXPECT_FALSE(shared->is_lost());
    EXPECT_EQ(shared->coedge(), other);
    EXPECT_EQ(other->partner(), nullptr);
}

// A closed cylinder built face by face the way the program's cylinder builder does.
BODY* build_cylinder(const SPAposition& S, const SPAposition& E, double r)
{
    const SPAunit_vector d = normalise(E - S);
    SPAvector seam = x_axis * d;
    if ((y_axis * d).len() > seam.len())
        seam = y_axis * d;
    if ((z_axis * d).len() > seam.len())
        seam = z_axis * d;
    const SPAvector m = normalise(seam) * r;
    VERTEX* ve = ACIS_NEW VERTEX(ACIS_NEW APOINT(E + m));
    EDGE* ee = ACIS_NEW EDGE(ve, ve, ACIS_NEW ELLIPSE(E, d, m, 1), FORWARD, 9, NULL_REF);
    FACE* far_face = ACIS_NEW FACE(ACIS_NEW LOOP(ACIS_NEW COEDGE(ee, FORWARD, nullptr, nullptr)), nullptr,
                                   ACIS_NEW PLANE(E, d), FORWARD);
    VERTEX* vs = ACIS_NEW VERTEX(ACIS_NEW APOINT(S + m));
    EDGE* es = ACIS_NEW EDGE(vs, vs, ACIS_NEW ELLIPSE(S, -d, m, 1), FORWARD, 9, NULL_REF);
    FACE* start_face = ACIS_NEW FACE(ACIS_NEW LOOP(ACIS_NEW COEDGE(es, FORWARD, nullptr, nullptr)), far_face,
                                     ACIS_NEW PLANE(S, -d), FORWARD);
    COEDGE* cs = ACIS_NEW COEDGE(es, REVERSED, nullptr, nullptr);
    COEDGE* ce = ACIS_NEW COEDGE(ee, REVERSED, nullptr, nullptr);
    LOOP* loops = ACIS_NEW LOOP(cs, ACIS_NEW LOOP(ce));
    FACE* side = ACIS_NEW FACE(loops, start_face, ACIS_NEW CONE(S, d, m, 1, 0, 1), FORWARD);
    return ACIS_NEW BODY(ACIS_NEW LUMP(ACIS_NEW SHELL(side)));
}

TEST_F(Geometry, CylinderBuiltFaceByFace)
{
    BODY* body = nullptr;
    ASSERT_TRUE(in_bracket([&] {
                    body = build_cylinder(SPAposition(0, 0, 0), SPAposition(2, 0, 0), 1);
                    body->set_transform(ACIS_NEW TRANSFORM(applyRotationTranslation(SPAvector(0, 0, M_PI / 2), SPAvector(1, 1, 1))));
                }).ok());
    FACE* side = body->lump()->shell()->face();
    ASSERT_TRUE(is_CONE(side->geometry()));
    EXPECT_EQ(side->geometry()->identity(0), CONE_TYPE);
    FACE* start = side->next();
    FACE* far_face = start->next();
    EXPECT_EQ(far_face->next(), nullptr);
    ASSERT_EQ(start->geometry()->identity(), PLANE_TYPE);
    COEDGE* c = start->loop()->start();
    EXPECT_EQ(c->next(), c);
    EXPECT_EQ(c->previous(), c);
    EXPECT_EQ(c->partner(), side->loop()->start());
    EXPECT_EQ(side->loop()->start()->sense(), REVERSED);
    EXPECT_EQ(side->loop()->next()->start()->edge(), far_face->loop()->start()->edge());
    const ELLIPSE* circle = static_cast<const ELLIPSE*>(c->edge()->geometry());
    EXPECT_EQ(circle->centre(), SPAposition(0, 0, 0));
    EXPECT_NEAR(circle->major_axis().len(), 1.0, 1e-15);
    EXPECT_NEAR(c->edge()->param_range().length(), 2 * M_PI, 1e-12);
    EXPECT_EQ(c->edge()->convexity(), 9);
    // World position of the far circle's vertex through the body transform.
    const SPAposition w = far_face->loop()->start()->start()->geometry()->coords() * body->transform()->transform();
    EXPECT_NEAR(w.x(), 1.0, 1e-12);
    EXPECT_NEAR(w.y(), 3.0, 1e-12);

    ENTITY_LIST list, back;
    list.add(body);
    std::string s;
    ASSERT_TRUE(save_entity_list_to_string(s, TRUE, list).ok());
    ASSERT_TRUE(restore_entity_list_from_string(s, TRUE, back).ok());
    BODY* copy = nullptr;
    ASSERT_TRUE(api_copy_body(static_cast<BODY*>(back[0]), copy).ok());
    EXPECT_EQ(copy->lump()->shell()->face()->loop()->next()->start()->partner()->loop()->face()->next(), nullptr);
    EXPECT_EQ(copy->transform()->transform(), body->transform()->transform());
}

}  // namespace
