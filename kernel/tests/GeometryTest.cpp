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

}  // namespace
