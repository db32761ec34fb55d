/*
 * Checks boolean subtraction and trimming by a sheet against results known in closed form: face
 * and loop counts, volumes, ellipse radii and error numbers. In both calls the first body is the
 * tool and the second is changed in place. A successful call uses the tool up, while a refused one
 * leaves both bodies as they were. Later groups repeat such cuts under rollback, on partial
 * cylinders, in longer building sequences, and through save, restore and copy. Volumes come from
 * facets, so curved bodies get wider tolerances than flat ones.
 */
#include "Booleans.h"
#include "Shapes.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

class Booleans : public KernelTest {};

// Keeps the order in which the kernel lists the faces; the tests rely on it when they index the
// result. EXPECT is used because the ASSERT macros need a function that returns void.
std::vector<FACE*> faces(BODY* b)
{
    ENTITY_LIST l;
    EXPECT_TRUE(api_get_faces(b, l).ok());
    std::vector<FACE*> out;
    for (int i = 0; i < l.count(); ++i)
        out.push_back(static_cast<FACE*>(l[i]));
    return out;
}

int loops(FACE* f)
{
    int n = 0;
    for (LOOP* l = f->loop(); l; l = l->next())
        ++n;
    return n;
}

// Reports each problem the checker finds as a test failure, except those with id 12, which are
// tolerated. The loop does not stop at the first problem, so one run shows them all.
bool clean(BODY* b)
{
    insanity_list* list = nullptr;
    EXPECT_TRUE(api_check_entity(b, &list).ok());
    bool ok = true;
    for (insanity_list* l = list; l; l = l->next())
        if (l->data()->get_insane_id() != 12) {
            ADD_FAILURE() << l->data()->get_insane_id() << " " << l->data()->get_message();
            ok = false;
        }
    delete list;
    return ok;
}

// Prism tool: the outline at z = 0 swept down by depth (the way the hole cutter builds it).
BODY* prism(const std::vector<SPAposition>& outline, double depth) { return make_slab(outline, depth); }

// Builds a cylinder from a full circle about +z: the circle becomes a wire body, the wire is
// covered with a face, and the face is swept by depth. All of this happens in the one body b,
// which is why b is returned after the sweep.
BODY* round_prism(const SPAposition& c, double r, double depth)
{
    EDGE* circle = nullptr;
    EXPECT_TRUE(api_mk_ed_ellipse(c, {0, 0, 1}, {r, 0, 0}, 1, 0, 2 * M_PI, circle).ok());
    BODY* b = nullptr;
    EXPECT_TRUE(api_make_ewire(1, &circle, b).ok());
    FACE* f = nullptr;
    EXPECT_TRUE(api_cover_wire(b->wire(), nullptr, f).ok());
    EXPECT_TRUE(api_sw_face_norm(f, TRUE, depth, 0, 0).ok());
    return b;
}

// Makes a square of side 2 * half centred on c and perpendicular to n. Since y is u cross x, the
// corners run counter-clockwise about n, so the sheet faces along n. A trim keeps the material
// behind it, on the side away from n.
BODY* sheet(const SPAposition& c, const SPAvector& n, double half)
{
    const SPAunit_vector u = normalise(n);
    const SPAunit_vector x = orthogonal(u);
    const SPAunit_vector y = normalise(u * x);
    return make_polygon_sheet({c - half * x - half * y, c + half * x - half * y, c + half * x + half * y, c - half * x + half * y});
}

// A 4 by 4 outline, area 16, counter-clockwise seen from above. The volumes expected below start
// from this area times the thickness.
const std::vector<SPAposition> kSlab = {{-2, -2, 0}, {2, -2, 0}, {2, 2, 0}, {-2, 2, 0}};

TEST_F(Booleans, HoleInsideASlab)
{
    BODY* slab = make_slab(kSlab, 0.1);
    FACE* top = slab->lump()->shell()->face();
    // Marks the top face so the test can tell that the cut keeps this very face and its attribute
    // instead of building a new one.
    ASSERT_TRUE(in_bracket([&] { ACIS_NEW REC_ATTRIB(top, 876); }).ok());
    BODY* tool = prism({{-0.5, -0.5, 0}, {0.5, -0.5, 0}, {0.5, 0.5, 0}, {-0.5, 0.5, 0}}, 2);
    ASSERT_TRUE(api_boolean(tool, slab, SUBTRACTION, NDBOOL_KEEP_NEITHER).ok());
    EXPECT_TRUE(tool->is_lost());
    const std::vector<FACE*> f = faces(slab);
    // Six faces of the slab plus four walls of the square hole. The old faces keep their places
    // and the walls are appended.
    ASSERT_EQ(f.size(), 10u);
    EXPECT_EQ(f[0], top);
    EXPECT_EQ(loops(top), 2);
    EXPECT_EQ(loops(f[5]), 2);  // the far cap
    logical ext = TRUE;
    // The hole loop is added behind the outer boundary, so the first loop must be external and the
    // second not.
    ASSERT_TRUE(api_loop_external(top->loop()->next(), &ext).ok());
    EXPECT_FALSE(ext);
    ASSERT_TRUE(api_loop_external(top->loop(), &ext).ok());
    EXPECT_TRUE(ext);
    EXPECT_NE(find_leaf_attrib(top, REC_ATTRIB_TYPE), nullptr);
    EXPECT_TRUE(clean(slab));
    EXPECT_NEAR(facet(slab).volume(), 15 * 0.1, 1e-12);
    point_containment pc;
    // Halfway through the thickness and in the middle of the hole, so the point counts as outside
    // although the outer boundary surrounds it.
    ASSERT_TRUE(api_point_in_body({0, 0, -0.05}, slab, pc).ok());
    EXPECT_EQ(pc, point_outside);

    // A round hole beside it: a cylinder face appended, analytic volume.
    BODY* round = round_prism({1.2, 1.2, 0}, 0.5, 2);
    // The circle spans 0.7 to 1.7 in x and y, clear of the square hole that ends at 0.5 and of the
    // slab edge at 2, so it adds a third loop to the top face.
    ASSERT_TRUE(api_boolean(round, slab, SUBTRACTION).ok());
    EXPECT_EQ(loops(top), 3);
    EXPECT_TRUE(is_CONE(faces(slab).back()->geometry()));
    EXPECT_TRUE(clean(slab));
    EXPECT_NEAR(facet(slab, 5, 0.0001).volume(), (15 - M_PI * 0.25) * 0.1, 0.001);
}

TEST_F(Booleans, HoleOutsideChangesNothingAndFailuresKeepBoth)
{
    BODY* slab = make_slab(kSlab, 0.1);
    BODY* far = prism({{5, 5, 0}, {6, 5, 0}, {6, 6, 0}, {5, 6, 0}}, 2);
    // A tool that misses the slab is a success that removes nothing, and the tool is used up all
    // the same.
    ASSERT_TRUE(api_boolean(far, slab, SUBTRACTION).ok());
    EXPECT_EQ(faces(slab).size(), 6u);
    EXPECT_TRUE(far->is_lost());
    // Not a supported case: both unchanged.
    BODY* tool = prism({{-0.5, -0.5, 0}, {0.5, -0.5, 0}, {0.5, 0.5, 0}, {-0.5, 0.5, 0}}, 2);
    EXPECT_EQ(api_boolean(tool, slab, UNION).error_number(), 1200);
    BODY* shallow = prism({{-0.5, -0.5, 0}, {0.5, -0.5, 0}, {0.5, 0.5, 0}, {-0.5, 0.5, 0}}, 0.05);
    // At depth 0.05 the tool stops halfway through the 0.1 slab and would leave a pocket; a
    // through hole is required, hence the refusal.
    EXPECT_EQ(api_boolean(shallow, slab, SUBTRACTION).error_number(), 1200);
    EXPECT_FALSE(tool->is_lost());
    EXPECT_FALSE(shallow->is_lost());
    EXPECT_EQ(faces(slab).size(), 6u);
    EXPECT_EQ(loops(slab->lump()->shell()->face()), 1);
    EXPECT_EQ(api_boolean(nullptr, slab, SUBTRACTION).error_number(), 1001);
}

TEST_F(Booleans, HollowPipe)
{
    BODY* pipe = make_pipe({0, 0, 0}, {2, 0, 0}, 1);
    BODY* cutter = make_pipe({-1, 0, 0}, {3, 0, 0}, 0.4);
    // Both bodies get the same placement, so they stay coaxial while the cut has to cope with
    // transforms that are not the identity.
    const SPAtransf place = rotate_transf(0.3, {0, 1, 1}) * translate_transf({5, 6, 7});
    ASSERT_TRUE(api_apply_transf(pipe, place).ok());
    ASSERT_TRUE(api_apply_transf(cutter, place).ok());
    ASSERT_TRUE(api_boolean(cutter, pipe, SUBTRACTION).ok());
    EXPECT_TRUE(cutter->is_lost());
    const std::vector<FACE*> f = faces(pipe);
    ASSERT_EQ(f.size(), 4u);
    EXPECT_TRUE(is_CONE(f[0]->geometry()));
    EXPECT_TRUE(is_CONE(f[3]->geometry()));
    // The bore's surface must face its own axis, away from the material, so the face uses the cone
    // geometry reversed.
    EXPECT_EQ(f[3]->sense(), REVERSED);
    EXPECT_NEAR(static_cast<CONE*>(f[3]->geometry())->major_axis().len(), 0.4, 1e-12);
    // On both end caps the outer circle of radius 1 comes first and the bore's circle of radius
    // 0.4 second.
    for (int i : {1, 2}) {
        ASSERT_EQ(loops(f[i]), 2);
        EXPECT_NEAR(static_cast<ELLIPSE*>(f[i]->loop()->start()->edge()->geometry())->major_axis().len(), 1, 1e-12);
        EXPECT_NEAR(static_cast<ELLIPSE*>(f[i]->loop()->next()->start()->edge()->geometry())->major_axis().len(), 0.4, 1e-12);
    }
    EXPECT_TRUE(clean(pipe));
    // The cut must leave the pipe's placement exactly as it was.
    EXPECT_EQ(pipe->transform()->transform(), place);
    EXPECT_NEAR(facet(pipe, 5, 0.0001).volume(), M_PI * (1 - 0.16) * 2, 0.01);
    // Bored already at least that wide: unchanged.
    BODY* again = make_pipe({-1, 0, 0}, {3, 0, 0}, 0.3);
    // A cutter of radius 0.3 fits inside the existing bore of 0.4, so there is nothing to remove
    // and the call still succeeds.
    ASSERT_TRUE(api_apply_transf(again, place).ok());
    ASSERT_TRUE(api_boolean(again, pipe, SUBTRACTION).ok());
    EXPECT_EQ(faces(pipe).size(), 4u);
    // Not coaxial.
    BODY* frustum = make_cone({0, 0, 0}, {2, 0, 0}, 1, 0.6);
    BODY* off = make_pipe({-1, 0.1, 0}, {3, 0.1, 0}, 0.3);
    // The cutter's axis runs parallel to the frustum's but 0.1 beside it, which has an error
    // number of its own.
    EXPECT_EQ(api_boolean(off, frustum, SUBTRACTION).error_number(), 1202);
    EXPECT_FALSE(off->is_lost());
    BODY* wide = make_pipe({-1, 0, 0}, {3, 0, 0}, 0.7);
    // Radius 0.7 is wider than the frustum's small end of 0.6, so the bore would break out through
    // the side.
    EXPECT_EQ(api_boolean(wide, frustum, SUBTRACTION).error_number(), 1200);
    BODY* thin = make_pipe({-1, 0, 0}, {3, 0, 0}, 0.2);
    ASSERT_TRUE(api_boolean(thin, frustum, SUBTRACTION).ok());
    EXPECT_TRUE(clean(frustum));
    // Frustum volume pi * h / 3 * (R * R + R * r + r * r) with h = 2, R = 1 and r = 0.6, less a
    // bore of radius 0.2 and length 2: about 4.105 - 0.251 = 3.854.
    const double v = M_PI * 2 / 3 * (1 + 0.6 + 0.36) - M_PI * 0.04 * 2;
    EXPECT_NEAR(facet(frustum, 5, 0.0001).volume(), v, 0.01);
}

TEST_F(Booleans, PerpendicularTrimGivesACircle)
{
    BODY* pipe = make_pipe({0, 0, 0}, {10, 0, 0}, 1);
    FACE* side = pipe->lump()->shell()->face();
    // The sheet faces +x at x = 8, so the part from 0 to 8 stays and the volume falls from 10 pi
    // to 8 pi.
    ASSERT_TRUE(api_intersect(sheet({8, 0, 0}, {1, 0, 0}, 100), pipe).ok());
    const std::vector<FACE*> f = faces(pipe);
    ASSERT_EQ(f.size(), 3u);
    EXPECT_EQ(f[0], side);
    ASSERT_TRUE(is_PLANE(f[2]->geometry()));  // in the far cap's place
    auto* el = static_cast<ELLIPSE*>(f[2]->loop()->start()->edge()->geometry());
    EXPECT_NEAR(el->radius_ratio(), 1, 1e-12);
    EXPECT_NEAR(el->major_axis().len(), 1, 1e-12);
    EXPECT_NEAR(el->centre().x(), 8, 1e-12);
    EXPECT_TRUE(clean(pipe));
    EXPECT_NEAR(facet(pipe, 5, 0.0001).volume(), 8 * M_PI, 0.01);
    const SPAbox box = get_body_box(pipe);
    // The box must follow the cut; one remembered from before the trim would still reach x = 10.
    EXPECT_NEAR(box.high().x(), 8, 1e-12);
}

TEST_F(Booleans, TiltedTrimGivesTheAnalyticEllipse)
{
    const double th = M_PI / 6;
    BODY* pipe = make_pipe({0, 0, 0}, {10, 0, 0}, 1);
    BODY* tool = sheet({8, 0, 0}, {std::cos(th), 0, std::sin(th)}, 100);
    ASSERT_TRUE(api_intersect(tool, pipe).ok());
    EXPECT_TRUE(tool->is_lost());
    FACE* cap = faces(pipe)[2];
    auto* el = static_cast<ELLIPSE*>(cap->loop()->start()->edge()->geometry());
    EXPECT_NEAR(el->radius_ratio(), std::cos(th), 1e-12);
    // A plane tilted by 30 degrees cuts a cylinder of radius 1 in an ellipse with minor radius 1
    // and major radius 1 / cos(30) = 1.155, so the ratio is 0.866.
    EXPECT_NEAR(el->major_axis().len(), 1 / std::cos(th), 1e-12);
    EXPECT_TRUE(clean(pipe));
    // Still 8 pi despite the tilt: the plane crosses the axis at x = 8, and what it adds on one
    // side of the axis it takes away on the other.
    EXPECT_NEAR(facet(pipe, 5, 0.0001).volume(), 8 * M_PI, 0.01);
    // A tilted frustum cut across: the section stays on the cone.
    BODY* cone = make_cone({0, 0, 0}, {10, 0, 0}, 1, 0.5);
    // The normal leans in both y and z, so the section is not lined up with a coordinate plane.
    ASSERT_TRUE(api_intersect(sheet({9, 0, 0}, {std::cos(0.4), 0.2, std::sin(0.4)}, 100), cone).ok());
    EXPECT_TRUE(clean(cone));
    FACE* section = faces(cone)[2];
    EDGE* e = section->loop()->start()->edge();
    const CONE* surf = static_cast<CONE*>(faces(cone)[0]->geometry());
    for (int i = 0; i < 16; ++i) {
        // Samples the section edge at 16 points round the full turn. Each point is split into a
        // height h along the cone's axis and a distance rho from it, and rho must equal the cone's
        // radius at that height.
        const SPAposition p = e->geometry()->eval(2 * M_PI * i / 16);
        const SPAvector d = p - surf->centre();
        const double h = d % surf->normal();
        const double rho = (d - h * surf->normal()).len();
        EXPECT_NEAR(rho, surf->major_axis().len() + h * surf->sine_angle() / surf->cosine_angle(), 1e-9);
    }
}

TEST_F(Booleans, ObliqueCutOfAPrismAndTheOtherSide)
{
    BODY* bar = nullptr;
    ASSERT_TRUE(api_make_cuboid(10, 1, 1, bar).ok());
    ASSERT_TRUE(api_intersect(sheet({3, 0, 0}, {1, 0.3, 0.2}, 100), bar).ok());
    EXPECT_TRUE(clean(bar));
    EXPECT_EQ(faces(bar).size(), 6u);
    // The bar runs from -5 to 5 and the plane crosses its axis at x = 3, which leaves 8 of the 10.
    // Over the cross-section the plane ranges from 2.75 to 3.25, so it stays clear of the end face
    // and the tilt averages out.
    EXPECT_NEAR(facet(bar).volume(), 8, 1e-9);
    // A reversed sheet keeps the other side.
    BODY* other = nullptr;
    ASSERT_TRUE(api_make_cuboid(10, 1, 1, other).ok());
    BODY* s = sheet({3, 0, 0}, {1, 0.3, 0.2}, 100);
    // Reversing turns the sheet's front to -x, so the short end from 3 to 5 is kept. Its volume of
    // 2 and the 8 above make up the whole bar.
    ASSERT_TRUE(api_reverse_body(s).ok());
    ASSERT_TRUE(api_intersect(s, other).ok());
    EXPECT_TRUE(clean(other));
    EXPECT_NEAR(facet(other).volume(), 2, 1e-9);
}

TEST_F(Booleans, InFrontBehindAndTooSmall)
{
    BODY* pipe = make_pipe({0, 0, 0}, {10, 0, 0}, 1);
    ASSERT_TRUE(api_intersect(sheet({20, 0, 0}, {1, 0, 0}, 100), pipe).ok());
    EXPECT_EQ(faces(pipe).size(), 3u);  // wholly behind
    BODY* small = sheet({8, 0, 0}, {1, 0, 0}, 0.5);
    // The 1 by 1 sheet does not cover the pipe's section of radius 1, so it cannot part the body;
    // both bodies must survive the refusal.
    EXPECT_EQ(api_intersect(small, pipe).error_number(), 1201);
    EXPECT_FALSE(small->is_lost());
    EXPECT_EQ(faces(pipe).size(), 3u);
    EXPECT_TRUE(clean(pipe));
    // Zero tolerance: after a refused and an empty trim the end cap must not have moved at all.
    EXPECT_NEAR(static_cast<ELLIPSE*>(faces(pipe)[2]->loop()->start()->edge()->geometry())->centre().x(), 10, 0);
    // The whole pipe lies in front of this sheet, so nothing is kept. The call succeeds and leaves
    // a body without lumps.
    ASSERT_TRUE(api_intersect(sheet({-20, 0, 0}, {1, 0, 0}, 100), pipe).ok());
    EXPECT_EQ(pipe->lump(), nullptr);  // wholly in front
}

TEST_F(Booleans, HoleAcrossCutsTheSlabInTwo)
{
    BODY* slab = make_slab(kSlab, 0.1);
    FACE* top = slab->lump()->shell()->face();
    ASSERT_TRUE(in_bracket([&] { ACIS_NEW REC_ATTRIB(top, 876); }).ok());
    // A hole first, in what becomes the right part.
    ASSERT_TRUE(api_boolean(prism({{1, 1, 0}, {1.5, 1, 0}, {1.5, 1.5, 0}, {1, 1.5, 0}}, 2), slab, SUBTRACTION).ok());
    // The tool is 1 wide and reaches from y = -3 to 3, beyond the slab's edges at -2 and 2, so it
    // cuts right across and leaves two lumps.
    BODY* tool = prism({{-0.5, -3, 0}, {0.5, -3, 0}, {0.5, 3, 0}, {-0.5, 3, 0}}, 2);
    // Clears entries left by the setup and the first hole, so the count below covers this cut
    // alone.
    REC_ATTRIB::log().clear();
    ASSERT_TRUE(api_boolean(tool, slab, SUBTRACTION).ok());
    // Both pieces of the marked face are told (the plane mark copies itself there).
    EXPECT_EQ(std::count(REC_ATTRIB::log().begin(), REC_ATTRIB::log().end(), "split 876 piece"), 2);
    ASSERT_NE(slab->lump(), nullptr);
    ASSERT_NE(slab->lump()->next(), nullptr);
    EXPECT_EQ(slab->lump()->next()->next(), nullptr);
    EXPECT_TRUE(clean(slab));
    // From the area of 16 the slot takes 1 * 4 and the earlier square hole 0.5 * 0.5, leaving
    // 11.75 * 0.1 = 1.175.
    EXPECT_NEAR(facet(slab).volume(), (16 - 4 - 0.25) * 0.1, 1e-12);
    int n = 0;
    BODY** parts = nullptr;
    ASSERT_TRUE(api_separate_body(slab, n, parts).ok());
    ASSERT_EQ(n, 2);
    double total = 0;
    for (int i = 0; i < n; ++i) {
        EXPECT_TRUE(clean(parts[i]));
        total += facet(parts[i]).volume();
    }
    // The left part has 1.5 * 4 * 0.1 = 0.6 and the right part, which carries the hole, 0.575;
    // together they must match the slab before separation.
    EXPECT_NEAR(total, 1.175, 1e-12);
    // The array belongs to the caller, and freeing it does not delete the bodies it points to.
    ACIS_DELETE[] parts;
    // Arcs may only cut holes that lie inside.
    BODY* other = make_slab(kSlab, 0.1);
    BODY* round = round_prism({2, 0, 0}, 0.5, 2);
    // The circle is centred on the slab's edge at x = 2, so its arc would have to become part of
    // the outer boundary.
    EXPECT_EQ(api_boolean(round, other, SUBTRACTION).error_number(), 1200);
    EXPECT_EQ(faces(other).size(), 6u);
}

}  // namespace

namespace {

class BooleanHistory : public KernelTest {};

// The operations are undone and redone as one step each.
TEST_F(BooleanHistory, RollBackAndForwardAcrossCuts)
{
    BODY* pipe = make_pipe({0, 0, 0}, {10, 0, 0}, 1);
    DELTA_STATE* ds = nullptr;
    // Closes the state that holds the new pipe. The trim and the bore that follow share the next
    // state, so one roll undoes both.
    ASSERT_TRUE(api_note_state(ds).ok());
    ASSERT_TRUE(api_intersect(sheet({8, 0, 0}, {1, 0, 0}, 100), pipe).ok());
    ASSERT_TRUE(api_boolean(make_pipe({-1, 0, 0}, {11, 0, 0}, 0.5), pipe, SUBTRACTION).ok());
    ASSERT_TRUE(api_note_state(ds).ok());
    const double cut = facet(pipe, 5, 0.0001).volume();
    // A length of 8 with radius 1 and a bore of 0.5 leaves 1 - 0.25 = 0.75 of the full section.
    EXPECT_NEAR(cut, 8 * M_PI * 0.75, 0.01);
    int n = 0;
    ASSERT_TRUE(api_roll_n_states(nullptr, -1, n).ok());
    EXPECT_EQ(n, -1);
    // Back to the side and two caps at full length, seen through the same pipe pointer, which
    // stays valid across the rolls.
    EXPECT_EQ(faces(pipe).size(), 3u);
    EXPECT_TRUE(clean(pipe));
    EXPECT_NEAR(facet(pipe, 5, 0.0001).volume(), 10 * M_PI, 0.01);
    ASSERT_TRUE(api_roll_n_states(nullptr, 1, n).ok());
    EXPECT_EQ(faces(pipe).size(), 4u);
    EXPECT_TRUE(clean(pipe));
    // Far tighter than the comparison with pi, because rolling forward has to bring back the same
    // geometry and with it the same facets.
    EXPECT_NEAR(facet(pipe, 5, 0.0001).volume(), cut, 1e-9);
}

}  // namespace

namespace {

class BooleanPatches : public KernelTest {};

TEST_F(BooleanPatches, ObliqueCutAcrossACylinderPatch)
{
    // Half disc x >= 0 of radius 1, swept down by 10: a cylinder patch and a plane side.
    const SPAunit_vector z(0, 0, 1);
    EDGE* e[2] = {};
    // Counter-clockwise about z from (0, -1, 0) to (0, 1, 0), so the arc passes through (1, 0, 0).
    // The line then closes the outline along x = 0.
    ASSERT_TRUE(api_curve_arc_center_edge({0, 0, 0}, {0, -1, 0}, {0, 1, 0}, &z, e[0]).ok());
    ASSERT_TRUE(api_curve_line({0, 1, 0}, {0, -1, 0}, e[1]).ok());
    BODY* bar = nullptr;
    ASSERT_TRUE(api_make_ewire(2, e, bar).ok());
    FACE* f = nullptr;
    ASSERT_TRUE(api_cover_wire(bar->wire(), nullptr, f).ok());
    ASSERT_TRUE(api_sw_face_norm(f, TRUE, 10, 0, 0).ok());
    EXPECT_NEAR(facet(bar, 2, 1e-5).volume(), 5 * M_PI, 5 * M_PI * 1e-3);
    // The centroid of a half disc of radius 1 lies at 4 / (3 pi) = 0.424 from its straight side. A
    // plane through that line at z = -5 leaves the section's area times 5, whatever its tilt, as
    // long as it misses both caps.
    const SPAposition through(4 / (3 * M_PI), 0, -5);
    ASSERT_TRUE(api_intersect(sheet(through, {0.2, 0.1, 1}, 5), bar).ok());
    EXPECT_TRUE(clean(bar));
    // Cylinder patch, flat side, the new section and the cap at z = -10.
    EXPECT_EQ(faces(bar).size(), 4u);
    EXPECT_NEAR(facet(bar, 2, 1e-5).volume(), M_PI / 2 * 5, M_PI / 2 * 5 * 1e-3);
}

}  // namespace

namespace {

class BuilderFlows : public KernelTest {};

// The offset cone: tilted and lengthened in X-Z, swept, then cut square at both ends.
TEST_F(BuilderFlows, OffsetConeCutAtBothEnds)
{
    SPAposition S(0, 0, 0), E(10, 0, 0);
    double r1 = 2, r2 = 1;
    const double e = 0.5;
    // S and E are shifted below, but the two cutting planes must stay at the ends asked for, so
    // those are kept here.
    const SPAposition S0 = S, E0 = E;
    E.set_z(E.z() + e);
    const double L = (E - S).len();
    // The numbers give L = 10.012, phi = 0.197 and h = 0.099. The angle gamma works out as pi / 2
    // + h.
    const double phi = std::atan2(2 * (r1 - r2), L), beta = M_PI / 2 - phi, h = phi / 2, gamma = M_PI - (h + beta);
    const double R1 = r1 / std::cos(h);
    // Moves the start back by about 0.198 so the tilted cone reaches past x = 0. The end moves out
    // to about 10.097 in the same way, which gives both square cuts material to remove.
    S.set_x(S.x() - R1 * std::sin(h));
    S.set_z(S.z() + r1 - R1 * std::cos(h));
    const double u = r2 * std::sin(beta) / std::sin(gamma);
    E.set_x(E.x() + u * std::sin(h));
    E.set_z(E.z() + r2 - u * std::cos(h));
    r1 = R1;
    r2 = u;
    BODY* cone = make_cone(S, E, r1, r2);
    ASSERT_NE(cone, nullptr);
    // Corner orders right-handed about the direction away from the other end.
    BODY* start = make_polygon_sheet({S0 + SPAvector(0, 0, 100), S0 + SPAvector(0, 100, 0), S0 - SPAvector(0, 0, 100),
                                      S0 - SPAvector(0, 100, 0)});
    // Runs round the opposite way to the start sheet, so the two face apart and each cut keeps the
    // part between them.
    BODY* end = make_polygon_sheet({E0 + SPAvector(0, 0, 100), E0 - SPAvector(0, 100, 0), E0 - SPAvector(0, 0, 100),
                                    E0 + SPAvector(0, 100, 0)});
    ASSERT_TRUE(api_intersect(start, cone).ok());
    ASSERT_TRUE(api_intersect(end, cone).ok());
    EXPECT_TRUE(clean(cone));
    const SPAbox box = get_body_box(cone);
    EXPECT_NEAR(box.low().x(), 0, 1e-9);
    EXPECT_NEAR(box.high().x(), 10, 1e-9);
    const std::vector<FACE*> f = faces(cone);
    ASSERT_EQ(f.size(), 3u);
    EXPECT_TRUE(is_CONE(f[0]->geometry()));
    // The caps must face outwards: the start cap along -x, the end cap along +x.
    EXPECT_NEAR(static_cast<PLANE*>(f[1]->geometry())->normal().x(), -1, 1e-12);
    EXPECT_NEAR(static_cast<PLANE*>(f[2]->geometry())->normal().x(), 1, 1e-12);
    const Mesh m = facet(cone, 5, 0.001);
    EXPECT_GT(m.volume(), 0);
}

// The dished-end builder's own steps: arcs trimmed at their tangent point, then swept.
TEST_F(BuilderFlows, DishedEndSteps)
{
    const SPAunit_vector n(1, 0, 0), u1(0, 1, 0), u2(0, 0, 1);
    const SPAposition C(0, 0, 0);
    // With these sizes A = 0.4 and X = sqrt(0.81 - 0.16) = 0.806. That puts the centres O and K
    // exactly Rc - rk = 0.9 apart, so the small arc touches the large one from inside.
    const double D = 1, rk = 0.1, Rc = 1, A = D / 2 - rk, X = std::sqrt((Rc - rk) * (Rc - rk) - A * A);
    EDGE* circle = nullptr;
    ASSERT_TRUE(api_mk_ed_ellipse(C, n, A * u2, 1, 0, 2 * M_PI, circle).ok());
    BODY* path = nullptr;
    ASSERT_TRUE(api_make_ewire(1, &circle, path).ok());
    const SPAposition K = C + A * u2, O = C - X * n;
    EDGE* crown = nullptr;
    EDGE* knuckle = nullptr;
    // Angles run from u2 towards n, because u1 cross u2 is n. At 0 the crown is at its outer side,
    // at pi / 2 on the axis.
    ASSERT_TRUE(api_mk_ed_ellipse(O, u1, Rc * u2, 1, 0, M_PI / 2, crown).ok());
    ASSERT_TRUE(api_mk_ed_ellipse(K, u1, rk * u2, 1, 0, M_PI / 2, knuckle).ok());
    curve_curve_int* ints = nullptr;
    ASSERT_TRUE(api_intersect_curves(crown, knuckle, TRUE, ints).ok());
    ASSERT_NE(ints, nullptr);
    // Arcs that touch meet in one point; a second entry would mean that the tangency was taken for
    // a crossing.
    EXPECT_EQ(ints->next, nullptr);
    // Copied out before the list that holds it is freed.
    const SPAposition P = ints->int_point;
    delete_curve_curve_ints(ints);
    SPAposition s, e;
    ASSERT_TRUE(api_get_curve_ends(knuckle, s, e).ok());
    // The angle from the arc's start to the tangent point, about 1.11 here. The clamp keeps
    // rounding from pushing the cosine past 1, where acos returns NaN.
    const double k = std::acos(std::max(-1.0, std::min(1.0, normalise(P - K) % normalise(s - K))));
    ASSERT_TRUE(api_modify_ellipse(knuckle, K, u1, rk * u2, 1, 0, k).ok());
    ASSERT_TRUE(api_get_curve_ends(crown, s, e).ok());
    const double c = std::acos(std::max(-1.0, std::min(1.0, normalise(P - O) % normalise(s - O))));
    // Keeps the crown from the tangent point to the axis, while the knuckle above keeps its start
    // up to that point, so the two arcs join end to end.
    ASSERT_TRUE(api_modify_ellipse(crown, O, u1, Rc * u2, 1, c, M_PI / 2).ok());
    EDGE* both[2] = {crown, knuckle};
    BODY* profile = nullptr;
    ASSERT_TRUE(api_make_ewire(2, both, profile).ok());
    ASSERT_TRUE(api_sw_chain_wire(profile->wire()->coedge(), path->wire(), 0.0, 0).ok());
    // The path wire is still there after the sweep and has to be deleted separately.
    ASSERT_TRUE(api_del_entity(path).ok());
    const std::vector<FACE*> f = faces(profile);
    ASSERT_EQ(f.size(), 2u);
    EXPECT_TRUE(is_SPHERE(f[0]->geometry()));
    EXPECT_TRUE(is_TORUS(f[1]->geometry()));
    auto* sphere = static_cast<SPHERE*>(f[0]->geometry());
    EXPECT_NEAR(sphere->centre().x(), -X, 1e-12);
    EXPECT_NEAR(sphere->centre().x() + Rc, 0.194, 1e-3);
    auto* rim = static_cast<ELLIPSE*>(f[1]->loop()->next()->start()->edge()->geometry());
    // The outer rim has radius A + rk = 0.4 + 0.1, which is D / 2.
    EXPECT_NEAR(rim->major_axis().len(), 0.5, 1e-12);
    const SPAbox box = get_body_box(profile);
    // The top of the crown lies at Rc - X = 0.194 on the axis, and the rim, where the knuckle
    // starts, at x = 0.
    EXPECT_NEAR(box.high().x(), Rc - X, 1e-9);
    EXPECT_NEAR(box.high().z(), 0.5, 1e-9);
    EXPECT_NEAR(box.low().x(), 0, 1e-9);
}

}  // namespace

namespace {

class BooleanFiles : public KernelTest {};

TEST_F(BooleanFiles, ResultsSurviveSaveRestoreAndCopy)
{
    BODY* slab = make_holed_slab(0.2, 0.7);
    ASSERT_TRUE(api_boolean(prism({{-1.8, -1.8, 0}, {-1.2, -1.8, 0}, {-1.2, -1.2, 0}, {-1.8, -1.2, 0}}, 4), slab, SUBTRACTION).ok());
    BODY* cone = make_cone({0, 0, 0}, {10, 0, 0}, 1, 0.5);
    ASSERT_TRUE(api_intersect(sheet({9, 0, 0}, {1, 0.1, 0.3}, 100), cone).ok());
    // Takes a flat body with several holes and a cone with an elliptical section through the same
    // round trips, in text and in binary form.
    for (BODY* b : {slab, cone}) {
        const double v = facet(b, 10, 0.001).volume();
        for (logical text : {TRUE, FALSE}) {
            ENTITY_LIST list, back;
            list.add(b);
            std::string s;
            ASSERT_TRUE(save_entity_list_to_string(s, text, list).ok());
            ASSERT_TRUE(restore_entity_list_from_string(s, text, back).ok());
            ASSERT_EQ(back.count(), 1);
            BODY* r = static_cast<BODY*>(back[0]);
            EXPECT_TRUE(clean(r));
            // Compared with the volume before saving and not with a formula: the restored body
            // must give the same facets, so the tolerance can be tight even for the cone.
            EXPECT_NEAR(facet(r, 10, 0.001).volume(), v, 1e-12);
        }
        BODY* copy = nullptr;
        ASSERT_TRUE(api_copy_body(b, copy).ok());
        EXPECT_TRUE(clean(copy));
        EXPECT_NEAR(facet(copy, 10, 0.001).volume(), v, 1e-12);
    }
}

}  // namespace
