/*
 * Builds small ACIS bodies for tests and gives the numbers to check them with: the area and volume
 * of a recorded mesh, and a point's distance from a surface. Bodies come about in three ways:
 * covering a wire and sweeping the face, sweeping a circle or line along a curve, or wiring
 * topology by hand inside in_bracket. Outcomes are checked with EXPECT_TRUE, which records a
 * failure but lets the helper run on. In the vector arithmetic, * between two vectors is the cross
 * product and % the dot product.
 */
#include "Shapes.h"

#include <cmath>

BODY* make_polygon_sheet(const std::vector<SPAposition>& pts)
{
    ENTITY_LIST edges;
    for (std::size_t i = 0; i < pts.size(); ++i) {
        // The modulo closes the outline: with four points, the edge for i = 3 runs from pts[3]
        // back to pts[0], so callers must not repeat the first point.
        EDGE* e = nullptr;
        EXPECT_TRUE(api_curve_line(pts[i], pts[(i + 1) % pts.size()], e).ok());
        edges.add(e);
    }
    BODY* body = nullptr;
    EXPECT_TRUE(create_wire_from_edge_list(edges, body).ok());
    FACE* f = nullptr;
    EXPECT_TRUE(api_cover_wire(body->wire(), nullptr, f).ok());
    return body;
}

BODY* make_slab(const std::vector<SPAposition>& pts, double t)
{
    BODY* b = make_polygon_sheet(pts);
    EXPECT_TRUE(api_body_to_2d(b).ok());
    EXPECT_TRUE(api_sw_face_norm(b->lump()->shell()->face(), TRUE, t, 0, 0).ok());
    return b;
}

BODY* make_pipe(const SPAposition& S, const SPAposition& E, double r)
{
    BODY* body = nullptr;
    EXPECT_TRUE(in_bracket([&] {
                    const SPAunit_vector d = normalise(E - S);
                    // m is perpendicular to the axis and has length r, so it serves both as the
                    // circles' major axis and as the offset to their seam vertices.
                    const SPAvector m = normalise(orthogonal(d)) * r;
                    VERTEX* ve = ACIS_NEW VERTEX(ACIS_NEW APOINT(E + m));
                    // A full circle needs just one vertex, used as both start and end.
                    EDGE* ee = ACIS_NEW EDGE(ve, ve, ACIS_NEW ELLIPSE(E, d, m, 1), FORWARD, 9, NULL_REF);
                    FACE* far_face = ACIS_NEW FACE(ACIS_NEW LOOP(ACIS_NEW COEDGE(ee, FORWARD, nullptr, nullptr)), nullptr,
                                                   ACIS_NEW PLANE(E, d), FORWARD);
                    VERTEX* vs = ACIS_NEW VERTEX(ACIS_NEW APOINT(S + m));
                    EDGE* es = ACIS_NEW EDGE(vs, vs, ACIS_NEW ELLIPSE(S, -d, m, 1), FORWARD, 9, NULL_REF);
                    // Faces are chained through their next argument, so far_face has to exist
                    // first; the shell later receives only the head of the chain, side.
                    FACE* start_face = ACIS_NEW FACE(ACIS_NEW LOOP(ACIS_NEW COEDGE(es, FORWARD, nullptr, nullptr)), far_face,
                                                     ACIS_NEW PLANE(S, -d), FORWARD);
                    // The side reuses both cap edges with REVERSED coedges, so each edge joins two
                    // faces that traverse it in opposite directions.
                    LOOP* loops = ACIS_NEW LOOP(ACIS_NEW COEDGE(es, REVERSED, nullptr, nullptr),
                                                ACIS_NEW LOOP(ACIS_NEW COEDGE(ee, REVERSED, nullptr, nullptr)));
                    FACE* side = ACIS_NEW FACE(loops, start_face, ACIS_NEW CONE(S, d, m, 1, 0, 1), FORWARD);
                    body = ACIS_NEW BODY(ACIS_NEW LUMP(ACIS_NEW SHELL(side)));
                }).ok());
    return body;
}

BODY* make_bend(const SPAposition& C, const SPAposition& S, const SPAvector& V, double r, double angle)
{
    EDGE* circle = nullptr;
    const SPAunit_vector n = normalise(V);
    EXPECT_TRUE(api_mk_ed_ellipse(S, n, r * orthogonal(n), 1, 0, 2 * M_PI, circle).ok());
    BODY* profile = nullptr;
    EXPECT_TRUE(api_make_ewire(1, &circle, profile).ok());
    // With V perpendicular to S - C, this axis makes the path leave S along V. For C = (0,0,0), S
    // = (2,0,0), V = (0,1,0) it is +z, and the arc starts towards +y. If V is parallel to S - C
    // the cross product is zero and gives no axis.
    const SPAunit_vector axis = normalise((S - C) * V);
    EDGE* path = nullptr;
    EXPECT_TRUE(api_mk_ed_ellipse(C, axis, S - C, 1, 0, angle, path).ok());
    BODY* result = nullptr;
    sweep_options opts;
    EXPECT_TRUE(api_sweep_with_options(profile, path, &opts, result).ok());
    api_del_entity(path);
    return result;
}

BODY* make_cone(const SPAposition& S, const SPAposition& E, double r1, double r2)
{
    const SPAunit_vector d = normalise(E - S);
    const SPAunit_vector m = orthogonal(d);
    EDGE* line = nullptr;
    EXPECT_TRUE(api_mk_ed_line(S + r1 * m, E + r2 * m, line).ok());
    BODY* profile = nullptr;
    EXPECT_TRUE(api_make_ewire(1, &line, profile).ok());
    EDGE* path = nullptr;
    // When r2 is 0 the line ends on the axis at E and a circle of radius r2 would collapse, so a
    // unit radius stands in.
    EXPECT_TRUE(api_mk_ed_ellipse(E, d, r2 > 0 ? r2 * m : SPAvector(m), 1, 0, 2 * M_PI, path).ok());
    sweep_options opts;
    opts.set_close_to_axis(TRUE);
    BODY* result = nullptr;
    EXPECT_TRUE(api_sweep_with_options(profile, path, &opts, result).ok());
    api_del_entity(path);
    return result;
}

double Mesh::area() const
{
    double a = 0;
    for (std::size_t t = 0; t < tri.size(); t += 3)
        a += 0.5 * ((pos[tri[t + 1]] - pos[tri[t]]) * (pos[tri[t + 2]] - pos[tri[t]])).len();
    return a;
}

// Sums signed tetrahedra between the origin and each triangle. The total is the enclosed volume
// only for a closed, consistently oriented mesh, positive when the triangles wind outwards. The
// triangle (1,0,0), (0,1,0), (0,0,1) contributes 1/6.
double Mesh::volume() const
{
    double v = 0;
    for (std::size_t t = 0; t < tri.size(); t += 3) {
        const SPAvector a = pos[tri[t]] - SPAposition(), b = pos[tri[t + 1]] - SPAposition(),
                        c = pos[tri[t + 2]] - SPAposition();
        v += (a % (b * c)) / 6.0;
    }
    return v;
}

Mesh facet(ENTITY* e, double normal_tol, double dev)
{
    RecordingManager mm;
    REFINEMENT ref;
    ref.set_normal_tol(normal_tol);
    ref.set_surface_deviation(dev);
    api_set_mesh_manager(&mm);
    api_set_default_refinement(&ref);
    EXPECT_TRUE(api_facet_entity(e).ok());
    // Both registered pointers refer to locals, so they are cleared before mm and ref go out of
    // scope.
    api_set_mesh_manager(nullptr);
    api_set_default_refinement(nullptr);
    return mm.mesh;
}

BODY* make_holed_slab(double t, double rh)
{
    BODY* slab = make_polygon_sheet({{-2, -2, 0}, {2, -2, 0}, {2, 2, 0}, {-2, 2, 0}});
    FACE* f = slab->lump()->shell()->face();
    EXPECT_TRUE(in_bracket([&] {
                    VERTEX* v = ACIS_NEW VERTEX(ACIS_NEW APOINT(rh, 0, 0));
                    EDGE* e = ACIS_NEW EDGE(v, v, ACIS_NEW ELLIPSE({0, 0, 0}, {0, 0, 1}, {rh, 0, 0}, 1), FORWARD, 0, NULL_REF);
                    // The square runs counterclockwise seen from +z, and so does the circle;
                    // REVERSED makes the hole run the other way, as an inner boundary must. rh has
                    // to stay below 2 to fit inside the square.
                    LOOP* hole = ACIS_NEW LOOP(ACIS_NEW COEDGE(e, REVERSED, nullptr, nullptr));
                    f->loop()->set_next(hole);
                    hole->set_face(f);
                }).ok());
    EXPECT_TRUE(api_sw_face_norm(f, TRUE, t, 0, 0).ok());
    return slab;
}

BODY* make_sphere_body(const SPAposition& c, double r)
{
    BODY* b = nullptr;
    EXPECT_TRUE(in_bracket([&] {
                    // A complete sphere has no boundary, hence a face without a loop.
                    b = ACIS_NEW BODY(ACIS_NEW LUMP(ACIS_NEW SHELL(ACIS_NEW FACE(nullptr, nullptr, ACIS_NEW SPHERE(c, r), FORWARD))));
                }).ok());
    return b;
}

// Unsigned distance to the unbounded surface, ignoring any face trimming. Anything that is not a
// plane, sphere or torus is cast to CONE, so callers must pass one of these four types.
double distance_to_surface(const SURFACE* s, const SPAposition& p)
{
    if (is_PLANE(s)) {
        auto* pl = static_cast<const PLANE*>(s);
        return std::fabs((p - pl->root_point()) % pl->normal());
    }
    if (is_SPHERE(s)) {
        auto* sp = static_cast<const SPHERE*>(s);
        return std::fabs((p - sp->centre()).len() - sp->radius());
    }
    if (is_TORUS(s)) {
        auto* t = static_cast<const TORUS*>(s);
        const SPAvector d = p - t->centre();
        const double z = d % t->normal();
        const double rho = (d - z * t->normal()).len();
        // In the half-plane through the axis the tube is a circle centred at (major, 0). With
        // radii 5 and 1, rho = 5 and z = 3 give 3 - 1 = 2.
        return std::fabs(std::hypot(rho - t->major_radius(), z) - t->minor_radius());
    }
    auto* c = static_cast<const CONE*>(s);
    const SPAvector d = p - c->centre();
    const double h = d % c->normal();
    const double rho = (d - h * c->normal()).len();
    const double r0 = c->major_axis().len() + h * c->sine_angle() / c->cosine_angle();
    // The radial gap is scaled by the cosine to measure perpendicular to the slanted side. With
    // base radius 1, sine 0.6, cosine 0.8 and h = 4, r0 is 4; rho = 9 then gives 5 * 0.8 = 4. Only
    // the major axis length is used, so the cross-section must be circular.
    return std::fabs((rho - r0) * c->cosine_angle());
}
