/*
 * Turns bodies into triangle meshes and measures the result against the refinement asked for:
 * segments per arc, the order of the mesh manager's calls, closed edges, distance from the exact
 * surface, angles between normals, and volume. The mesh is read as three node indices per triangle
 * in tri, one face per triangle, and a position and normal per node. Shape tables pair a function
 * that makes a body with what is expected of it, and each shape is made anew for each pair of
 * tolerances. The mesh manager is a setting outside the tests, so a test that installs a local one
 * takes it out again before the object ends.
 */
#include "Shapes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <tuple>

namespace {

class Faceting : public KernelTest {};

// The normal tolerance is in degrees: 45 gives 8 segments for a full turn below. The deviation is
// a length in the units of the model.
REFINEMENT refinement(double normal_tol, double dev)
{
    REFINEMENT r;
    r.set_mode(1);
    r.set_surf_mode(0);
    r.set_normal_tol(normal_tol);
    r.set_surface_deviation(dev);
    return r;
}

using Key = std::tuple<double, double, double, double, double, double>;
// Coordinates are compared exactly, with no tolerance, so two faces that meet must give equal
// positions along their common edge.
Key key(const SPAposition& a, const SPAposition& b) { return {a.x(), a.y(), a.z(), b.x(), b.y(), b.z()}; }

// Every directed triangle edge has its opposite somewhere in the mesh.
bool watertight(const Mesh& m)
{
    // Edges are keyed by position and not by node index, because faces that meet may have nodes of
    // their own with different normals.
    std::map<Key, int> count;
    for (std::size_t t = 0; t < m.tri.size(); t += 3)
        for (int k = 0; k < 3; ++k)
            ++count[key(m.pos[m.tri[t + k]], m.pos[m.tri[t + (k + 1) % 3]])];
    for (const auto& [k, n] : count) {
        // The same edge run the other way. The counts must agree too: an edge used twice in one
        // direction needs two opposites. An empty mesh would pass, which is why callers check for
        // triangles first.
        const Key back{std::get<3>(k), std::get<4>(k), std::get<5>(k), std::get<0>(k), std::get<1>(k), std::get<2>(k)};
        auto it = count.find(back);
        if (it == count.end() || it->second != n)
            return false;
    }
    return true;
}

// Largest distance of triangle samples from their face's surface, and
// largest angle (degrees) between node normals along a triangle edge.
void quality(const Mesh& m, double& dev, double& angle, double& winding)
{
    dev = angle = 0;
    // The worst agreement found between a triangle's own normal and the sum of its node normals,
    // as a cosine. It starts at 1, full agreement, and falls; a negative value means a triangle
    // turned the wrong way round.
    winding = 1;
    for (std::size_t t = 0; t < m.face.size(); ++t) {
        const SPAposition& a = m.pos[m.tri[3 * t]];
        const SPAposition& b = m.pos[m.tri[3 * t + 1]];
        const SPAposition& c = m.pos[m.tri[3 * t + 2]];
        const SURFACE* s = m.face[t]->geometry();
        // Steps of one eighth with u + v up to 1 give 45 samples per triangle, corners and edges
        // included.
        for (double u = 0; u <= 1.0001; u += 0.125)
            for (double v = 0; u + v <= 1.0001; v += 0.125)
                dev = std::max(dev, distance_to_surface(s, a + u * (b - a) + v * (c - a)));
        for (int k = 0; k < 3; ++k) {
            const SPAunit_vector& n0 = m.normal[m.tri[3 * t + k]];
            const SPAunit_vector& n1 = m.normal[m.tri[3 * t + (k + 1) % 3]];
            // The product of two equal unit normals can round to just above 1, where acos gives no
            // number; the min prevents that.
            angle = std::max(angle, std::acos(std::min(1.0, n0 % n1)) * 180 / M_PI);
        }
        const SPAvector tn = (b - a) * (c - a);
        // A triangle with almost no area has no dependable normal, so it is left out of the
        // winding check, though not out of the other two.
        if (tn.len() > 1e-14)
            winding = std::min(winding, normalise(tn) % normalise(m.normal[m.tri[3 * t]] + m.normal[m.tri[3 * t + 1]] + m.normal[m.tri[3 * t + 2]]));
    }
}

TEST_F(Faceting, SegmentCountsForSmallRadii)
{
    // With radius 0.1 the angle decides: 360 / 45 is 8, and 360 / 18 is 20 on the next line. With
    // radius 1 the deviation decides: 15 segments would stand off by 1 - cos(12 degrees), about
    // 0.0219, and 16 by about 0.0192, which is within 0.02.
    EXPECT_EQ(facet_arc_segments(2 * M_PI, 0.1, refinement(45, 0.02)), 8);
    EXPECT_EQ(facet_arc_segments(2 * M_PI, 0.1, refinement(18, 0.02)), 20);
    EXPECT_EQ(facet_arc_segments(2 * M_PI, 1, refinement(45, 0.02)), 16);
    // With both tolerances zero neither asks for more, and three segments remain as the least for
    // a full turn.
    EXPECT_EQ(facet_arc_segments(2 * M_PI, 0.001, refinement(0, 0)), 3);
    EXPECT_EQ(facet_arc_segments(2 * M_PI, 1e6, refinement(1, 1e-9)), kMaxArcSegments);
    // A 20 m circle at 0.5 mm needs more than the old cap of 256 segments.
    const int big = facet_arc_segments(2 * M_PI, 20, refinement(45, 0.0005));
    EXPECT_GT(big, 256);
    // A chord over an angle of 2 pi / n stands off from its arc by r * (1 - cos(pi / n)) at its
    // middle.
    EXPECT_LE(20 * (1 - std::cos(M_PI / big)), 0.0005);
    // Half the deviation each way: the half chords squared add up to the full budget.
    const int half = facet_arc_segments(2 * M_PI, 1, refinement(45, 0.02), kDoublyCurvedShare);
    // The budget here is 1 - 0.98 * 0.98 = 0.0396 for two squared half chords, so a half chord may
    // be about 0.1407, which takes at least 23 segments.
    EXPECT_LE(2 * std::pow(std::sin(M_PI / half), 2), 1 - std::pow(1 - 0.02, 2));
    // An arc of no length still counts as one segment, so a caller never gets zero.
    EXPECT_EQ(facet_arc_segments(0, 1, refinement(45, 0.02)), 1);
}

TEST_F(Faceting, ManagerReceivesTheCallsInOrder)
{
    BODY* pipe = make_pipe({0, 0, 0}, {2, 0, 0}, 0.1);
    // The pipe ends at x = 2 in its own coordinates. Moving it by 100 makes it plain below whether
    // the transform got into the mesh.
    ASSERT_TRUE(api_apply_transf(pipe, translate_transf({100, 0, 0})).ok());
    RecordingManager mm;
    REFINEMENT coarse = refinement(45, 0.02);
    ASSERT_TRUE(api_set_mesh_manager(&mm).ok());
    ASSERT_TRUE(api_set_default_refinement(&coarse).ok());
    MESH_MANAGER* got = nullptr;
    ASSERT_TRUE(api_get_mesh_manager(got).ok());
    EXPECT_EQ(got, &mm);
    ASSERT_TRUE(api_facet_entity(pipe).ok());
    // The recorder notes "node" once for all nodes and "face" once for each face, here the side
    // and two caps. What is checked is that the counts come first and the nodes come before the
    // faces that use them.
    EXPECT_EQ(mm.calls, std::vector<std::string>({"begin", "counts", "node", "face", "face", "face", "end"}));
    const int polys = static_cast<int>(mm.mesh.face.size());
    EXPECT_EQ(mm.counts[0], polys);
    EXPECT_EQ(mm.counts[1], static_cast<int>(mm.mesh.pos.size()));
    // The third count is the number of triangle corners, three for each polygon, and not the
    // number of distinct nodes.
    EXPECT_EQ(mm.counts[2], 3 * polys);
    // 8 segments around: side 16 triangles, each cap 6.
    EXPECT_EQ(polys, 16 + 6 + 6);
    EXPECT_LE(polys, 40);
    EXPECT_TRUE(watertight(mm.mesh));
    double dev, angle, winding;
    quality(mm.mesh, dev, angle, winding);
    EXPECT_GT(winding, 0.99);
    // Body coordinates: the body transform is not applied.
    for (const SPAposition& p : mm.mesh.pos)
        EXPECT_LE(p.x(), 2 + 1e-12);
    // Faces in list order.
    EXPECT_EQ(mm.mesh.face.front(), pipe->lump()->shell()->face());
    EXPECT_EQ(mm.mesh.face.back(), pipe->lump()->shell()->face()->next()->next());
    // The manager is a local of this test, so it must be taken out before it goes out of scope, or
    // the next facetting would call a dead object.
    api_set_mesh_manager(nullptr);
}

TEST_F(Faceting, NullEntityEmptyBodyAndNoManager)
{
    RecordingManager mm;
    api_set_mesh_manager(&mm);
    EXPECT_EQ(api_facet_entity(nullptr).error_number(), 1001);
    BODY* empty = nullptr;
    ASSERT_TRUE(in_bracket([&] { empty = ACIS_NEW BODY(); }).ok());
    ASSERT_TRUE(api_facet_entity(empty).ok());
    // A body without faces still gets the opening and closing calls with zero counts, so a manager
    // can rely on them as a pair.
    EXPECT_EQ(mm.calls, std::vector<std::string>({"begin", "counts", "end"}));
    EXPECT_EQ(mm.counts[0] + mm.counts[1] + mm.counts[2], 0);
    api_set_mesh_manager(nullptr);
    BODY* cube = nullptr;
    ASSERT_TRUE(api_make_cuboid(1, 1, 1, cube).ok());
    EXPECT_TRUE(api_facet_entity(cube).ok());  // dropped
}

// Asks for nodes with data and records which of the two overloads is called. The polygon calls are
// overridden to do nothing, so the nodes are the only thing gathered.
class DataManager : public RecordingManager {
public:
    logical need_indexed_polynode_with_data() override { return TRUE; }
    void announce_indexed_polynode(int, int, int) override { ++plain; }
    void announce_indexed_polynode(ENTITY* f, int, int, void* data) override
    {
        EXPECT_TRUE(is_FACE(f));
        // The data pointer is used as an integer carried in a pointer and is never followed.
        nodes.push_back(static_cast<int>(reinterpret_cast<std::intptr_t>(data)));
    }
    void start_indexed_polygon(int, int, int) override {}
    void end_indexed_polygon(int) override {}
    int plain = 0;
    std::vector<int> nodes;
};

TEST_F(Faceting, PolynodesWithDataWhenAsked)
{
    BODY* cube = nullptr;
    ASSERT_TRUE(api_make_cuboid(1, 1, 1, cube).ok());
    DataManager mm;
    api_set_mesh_manager(&mm);
    ASSERT_TRUE(api_facet_entity(cube).ok());
    api_set_mesh_manager(nullptr);
    EXPECT_EQ(mm.plain, 0);
    // Six faces of two triangles with three corners each: a node is announced per triangle corner,
    // not once per corner of the cube.
    EXPECT_EQ(mm.nodes.size(), 36u);
}

// A shape with its exact volume. The flag convex adds the demand that the mesh encloses no more
// than that; it is off for the slab, where chords across the hole's wall lie inside the hole and
// so add volume.
struct Case {
    const char* name;
    BODY* (*make)();
    double volume;
    bool convex = true;
};

BODY* cylinder() { return make_pipe({0, 0, 0}, {3, 0, 0}, 1); }
BODY* cone() { return make_cone({0, 0, 0}, {0, 0, 2}, 1, 0.4); }
BODY* sphere() { return make_sphere_body({1, 2, 3}, 1.5); }
BODY* bend() { return make_bend({0, 0, 0}, {2, 0, 0}, {0, 1, 0}, 0.5, M_PI / 3); }
BODY* holed() { return make_holed_slab(0.3, 1); }

TEST_F(Faceting, SurfacesWithinTheRefinementTolerances)
{
    // Exact volumes: for the cone, pi * h / 3 * (R * R + R * r + r * r) with h = 2, R = 1 and r =
    // 0.4; for the bend, the tube's section pi * 0.25 times the length 2 * pi / 3 of its centre
    // line.
    const Case cases[] = {
        {"cylinder", cylinder, M_PI * 3},
        {"cone", cone, M_PI * 2 / 3 * (1 + 0.4 + 0.16)},
        {"sphere", sphere, 4.0 / 3 * M_PI * 1.5 * 1.5 * 1.5},
        {"torus segment", bend, M_PI * 0.25 * 2 * M_PI / 3},
        {"holed slab", holed, (16 - M_PI) * 0.3, false},
    };
    for (const Case& c : cases)
        for (auto [tol, d] : {std::pair{45.0, 0.02}, std::pair{18.0, 0.02}, std::pair{5.0, 0.001}}) {
            SCOPED_TRACE(std::string(c.name) + " " + std::to_string(tol));
            BODY* b = c.make();
            const Mesh m = facet(b, tol, d);
            ASSERT_FALSE(m.face.empty());
            EXPECT_TRUE(watertight(m));
            double dev, angle, winding;
            quality(m, dev, angle, winding);
            EXPECT_LE(dev, d * (1 + 1e-9));
            // An edge may cross a cell from corner to corner and turn in both directions at once,
            // which can come to about 1.41 times the tolerance for one direction.
            EXPECT_LE(angle, tol * 1.5 + 1e-9);
            EXPECT_GT(winding, 0.5);
            // Volume within what the deviation allows over the surface.
            EXPECT_NEAR(m.volume(), c.volume, d * m.area() + 1e-9);
            if (c.convex) {
                EXPECT_LT(m.volume(), c.volume + 1e-9);  // chords cut inside convex surfaces
            }
        }
}

// A dished end: a crown sphere cap from the axis to the junction, then a
// knuckle torus band out to the rim, revolved a full turn about x.
BODY* dished_end()
{
    const SPAposition Cc(-0.806, 0, 0), apex(0.194, 0, 0);
    const double Rc = 1, rk = 0.1;
    // Places the knuckle's centre at height 0.4 and at distance Rc - rk = 0.9 from the crown's
    // centre: sqrt(0.81 - 0.16) is about 0.806, so xk comes out close to 0. J then lies on the
    // line through both centres, 1 from one and 0.1 from the other, so the two arcs meet without a
    // kink.
    const double xk = Cc.x() + std::sqrt((Rc - rk) * (Rc - rk) - 0.4 * 0.4);
    const SPAposition Ck(xk, 0.4, 0);
    const SPAposition J = Cc + Rc * normalise(Ck - Cc);
    const SPAunit_vector z(0, 0, 1);
    EDGE* e[2] = {};
    BODY* profile = nullptr;
    EDGE* axis_circle = nullptr;
    BODY* path = nullptr;
    // The steps build on each other and stop at the first that fails. The caller then gets null,
    // which the test checks before it facets.
    if (!api_curve_arc_center_edge(Cc, apex, J, &z, e[0]).ok() ||
        !api_curve_arc_center_edge(Ck, J, SPAposition(xk, 0.5, 0), &z, e[1]).ok() ||
        !api_make_ewire(2, e, profile).ok() ||
        !api_mk_ed_ellipse({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 1, 0, 2 * M_PI, axis_circle).ok() ||
        !api_make_ewire(1, &axis_circle, path).ok() ||
        !api_sw_chain_wire(profile->wire()->coedge(), path->wire(), 0, 0).ok())
        return nullptr;
    // The sweep turns the profile wire itself into the surface body, so this is the finished shape
    // and not the wire.
    return profile;
}

// A spherical zone between two circles, revolved about x from an arc whose
// ends are both off the axis.
BODY* sphere_zone()
{
    const SPAunit_vector z(0, 0, 1);
    EDGE* arc = nullptr;
    BODY* profile = nullptr;
    EDGE* axis_circle = nullptr;
    BODY* path = nullptr;
    // Angles measured from the y axis, so the distance from the x axis is their cosine: about 0.83
    // at one end and 0.45 at the other. Neither is zero, so the zone has a circle at both ends and
    // no pole.
    const double a0 = -0.6, a1 = 1.1;
    if (!api_curve_arc_center_edge({0, 0, 0}, SPAposition(std::sin(a0), std::cos(a0), 0), SPAposition(std::sin(a1), std::cos(a1), 0), &z, arc).ok() ||
        !api_make_ewire(1, &arc, profile).ok() ||
        !api_mk_ed_ellipse({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 1, 0, 2 * M_PI, axis_circle).ok() ||
        !api_make_ewire(1, &axis_circle, path).ok() ||
        !api_sw_chain_wire(profile->wire()->coedge(), path->wire(), 0, 0).ok())
        return nullptr;
    return profile;
}

BODY* small_sphere() { return make_sphere_body({0, 0, 0}, 0.25); }
BODY* big_sphere() { return make_sphere_body({0, 0, 0}, 15); }
BODY* thin_bend() { return make_bend({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 0.05, M_PI / 2); }
// Bend radius 0.6 with a tube of 0.5 leaves an inner radius of just 0.1, so the curvature differs
// strongly between the inside and the outside of the bend.
BODY* fat_bend() { return make_bend({0, 0, 0}, {0.6, 0, 0}, {0, 1, 0}, 0.5, 1.5 * M_PI); }
BODY* big_pipe() { return make_pipe({0, 0, 0}, {0, 0, 1}, 20); }
BODY* short_cone() { return make_cone({0, 0, 0}, {0, 0, 0.5}, 1, 0.25); }
BODY* big_cone() { return make_cone({0, 0, 0}, {0, 0, 3}, 25, 12); }

// Largest distance from its face's exact surface of any triangle vertex, edge
// midpoint or centroid: the chord heights of both directions show at the
// midpoints of the cell diagonals on spheres and tori.
double largest_deviation(const Mesh& m)
{
    double dev = 0;
    for (std::size_t t = 0; t < m.face.size(); ++t) {
        const SPAposition& a = m.pos[m.tri[3 * t]];
        const SPAposition& b = m.pos[m.tri[3 * t + 1]];
        const SPAposition& c = m.pos[m.tri[3 * t + 2]];
        const SURFACE* s = m.face[t]->geometry();
        const SPAvector ab = b - a, ac = c - a;
        // The three corners, the three edge midpoints and the centroid.
        for (const SPAposition& p : {a, b, c, a + 0.5 * ab, a + 0.5 * ac, b + 0.5 * (c - b), a + (ab + ac) / 3})
            dev = std::max(dev, distance_to_surface(s, p));
    }
    return dev;
}

TEST_F(Faceting, EveryTriangleWithinTheSurfaceDeviation)
{
    const struct {
        const char* name;
        BODY* (*make)();
        // False for the two swept wires, which are open sheets: the edges along their rims have no
        // opposite, so the mesh cannot be watertight.
        bool closed = true;
    } shapes[] = {
        {"sphere r 0.25", small_sphere},
        {"sphere r 15", big_sphere},
        {"thin bend", thin_bend},
        {"fat bend", fat_bend},
        {"dished end", dished_end, false},
        {"sphere zone", sphere_zone, false},
        {"cylinder r 20", big_pipe},
        {"cone", short_cone},
        {"cone r 25", big_cone},
    };
    // The tolerance pairs let either limit decide. At 10 degrees and 0.005 the sphere of radius
    // 0.25 is held by the angle, with a chord height near 0.001, while at radius 20 the same angle
    // would leave about 0.076, so the deviation must ask for more segments.
    for (const auto& shape : shapes)
        for (auto [tol, d] : {std::pair{45.0, 0.02}, std::pair{45.0, 0.002}, std::pair{90.0, 0.0005}, std::pair{10.0, 0.005}}) {
            SCOPED_TRACE(std::string(shape.name) + " at " + std::to_string(d));
            BODY* b = shape.make();
            ASSERT_NE(b, nullptr);
            const Mesh m = facet(b, tol, d);
            ASSERT_FALSE(m.face.empty());
            if (shape.closed) {
                EXPECT_TRUE(watertight(m));
            }
            // The factor leaves room for rounding alone; the deviation is a hard limit here, not
            // an average.
            EXPECT_LE(largest_deviation(m), d * (1 + 1e-9));
        }
}

}  // namespace
