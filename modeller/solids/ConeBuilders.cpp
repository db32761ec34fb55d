#include "ConeBuilders.h"

#include "BuilderSupport.h"
#include "KernelCalls.h"
#include "PlaneBuilders.h"
#include "RotationTranslation.h"

#include "core/PlaneLineGeometry.h"
#include "kernel/Booleans.h"
#include "kernel/Construction.h"
#include "kernel/Sweep.h"
#include "kernel/Topology.h"

#include <cmath>
#include <numbers>
#include <utility>

namespace {

const char* const kSource = "src\\ApiTRV\\makeConePos";

FACE* endFace(const SPAposition& centre, const SPAunit_vector& normal, const SPAvector& major, FACE* next,
              EDGE*& edge)
{
    VERTEX* vertex = ACIS_NEW VERTEX(ACIS_NEW APOINT(centre + major));
    edge = ACIS_NEW EDGE(vertex, vertex, ACIS_NEW ELLIPSE(centre, normal, major, 1.0), FORWARD, 9, NULL_REF);
    COEDGE* coedge = ACIS_NEW COEDGE(edge, FORWARD, nullptr, nullptr);
    return ACIS_NEW FACE(ACIS_NEW LOOP(coedge, nullptr), next, ACIS_NEW PLANE(centre, normal), FORWARD);
}

// Cuts the cone flat with a square sheet through corners; the cone keeps
// what lies behind the sheet. False after a reported failure.
bool cutEnd(const SPAposition corners[4], BODY* cone)
{
    BODY* sheet = nullptr;
    outcome made = api_make_plane(corners, 4, sheet);
    if (!made.ok()) {
        reportApiError(made.error_number(), kSource, __LINE__);
        return false;
    }
    outcome cut = api_intersect(sheet, cone);
    if (!cut.ok()) {
        reportApiError(cut.error_number(), kSource, __LINE__);
        return false;
    }
    return true;
}

}  // namespace

BODY* makeCone(const SPAposition& start, const SPAposition& end, double r1, double r2)
{
    SPAposition S = start;
    SPAposition E = end;
    if (r2 > r1) {
        std::swap(S, E);
        std::swap(r1, r2);
    }
    const SPAunit_vector d = normalise(E - S);
    const SPAunit_vector n = seamDirection(d);
    EDGE* smallEdge = nullptr;
    EDGE* largeEdge = nullptr;
    FACE* smallFace = endFace(E, d, n * r2, nullptr, smallEdge);
    FACE* largeFace = endFace(S, -d, n * r1, smallFace, largeEdge);
    const double L = (E - S).len();
    const double w = r1 - r2;
    const double s = std::sqrt(L * L + w * w);
    COEDGE* c1 = ACIS_NEW COEDGE(largeEdge, REVERSED, nullptr, nullptr);
    COEDGE* c2 = ACIS_NEW COEDGE(smallEdge, REVERSED, nullptr, nullptr);
    LOOP* l2 = ACIS_NEW LOOP(c2, nullptr);
    LOOP* l1 = ACIS_NEW LOOP(c1, l2);
    FACE* side = ACIS_NEW FACE(l1, largeFace, ACIS_NEW CONE(S, -d, n * r1, 1.0, w / s, L / s), FORWARD);
    return bodyAroundFaces(side);
}

outcome api_make_cone_pos(double sx, double sy, double sz, double ex, double ey, double ez, double startRadius,
                          double endRadius, BODY*& body)
{
    return runSolidApi([&](outcome& result) {
        const Vector S(sx, sy, sz);
        const Vector axis = unitVector(Vector(ex, ey, ez) - S);
        Vector R;
        triadRotationVector(axis, Vector(1, 0, 0), perpendicularVector(axis), Vector(0, 1, 0), R);
        R = -R;
        const double L = vectorLength(Vector(ex, ey, ez) - S);
        BODY* made = makeCone(SPAposition(0, 0, 0), SPAposition(L, 0, 0), startRadius, endRadius);
        body = made;
        if (made)
            applyRotationTranslation(R, S, made);
        result = made ? outcome(0) : outcome(solidApiFailure);
    });
}

BODY* makeConePos(const SPAposition& start, const SPAposition& end, double r1, double r2, double e)
{
    SPAposition S = start;
    SPAposition E = end;
    if (r2 > r1) {
        std::swap(S, E);
        std::swap(r1, r2);
    }
    const bool flag = E.x() - S.x() < 0;
    const SPAposition S0 = S;
    const SPAposition E0 = E;
    if (std::fabs(e) > 0.00001) {
        E.set_z(E.z() + e);
        const double L = (E - S).len();
        const double phi = std::atan2(2.0 * (r1 - r2), L);
        const double beta = std::numbers::pi / 2 - phi;
        const double h = phi / 2;
        const double gamma = std::numbers::pi - (h + beta);
        const double R1 = r1 / std::cos(h);
        S.set_x(S.x() - R1 * std::sin(h));
        S.set_z(S.z() + r1 - R1 * std::cos(h));
        const double u = r2 * std::sin(beta) / std::sin(gamma);
        E.set_x(E.x() + u * std::sin(h));
        E.set_z(E.z() + r2 - u * std::cos(h));
        r1 = R1;
        r2 = u;
    } else if (flag) {
        S.set_x(S.x() + 0.0001);
        E.set_x(E.x() - 0.0001);
    } else {
        S.set_x(S.x() - 0.0001);
        E.set_x(E.x() + 0.0001);
    }
    const SPAunit_vector d = normalise(E - S);
    const SPAunit_vector n = seamDirection(d);
    const SPAvector m2 = n * r2;
    const SPAvector m1 = n * r1;

    VERTEX* pathVertex = ACIS_NEW VERTEX(ACIS_NEW APOINT(E + m2));
    EDGE* path = ACIS_NEW EDGE(pathVertex, pathVertex, ACIS_NEW ELLIPSE(E, d, m2, 1.0), flag ? REVERSED : FORWARD, 9,
                               NULL_REF);

    EDGE* line = nullptr;
    outcome o = api_mk_ed_line(S + m1, E + m2, line);
    if (!o.ok()) {
        reportApiError(o.error_number(), kSource, __LINE__);
        return nullptr;
    }
    BODY* cone = nullptr;
    EDGE* edges[1] = {line};
    o = api_make_ewire(1, edges, cone);
    if (!o.ok()) {
        reportApiError(o.error_number(), kSource, __LINE__);
        return nullptr;
    }
    sweep_options options;
    options.set_close_to_axis(TRUE);
    BODY* swept = nullptr;
    o = api_sweep_with_options(cone, path, &options, swept);
    if (!o.ok()) {
        reportApiError(o.error_number(), kSource, __LINE__);
        return nullptr;
    }
    api_del_entity(path);

    const SPAvector Y(0, 100, 0);
    const SPAvector Z(0, 0, 100);
    const SPAposition startCorners[4] = {S0 + Z, flag ? S0 - Y : S0 + Y, S0 - Z, flag ? S0 + Y : S0 - Y};
    // An end left uncut would leave the cone lengthened or tilted past its
    // end plane: that is a failure, not a cone.
    if (!cutEnd(startCorners, cone))
        return nullptr;
    const SPAposition endCorners[4] = {E0 + Z, flag ? E0 + Y : E0 - Y, E0 - Z, flag ? E0 - Y : E0 + Y};
    if (!cutEnd(endCorners, cone))
        return nullptr;
    return cone;
}

outcome api_make_cone_offset(double sx, double sy, double sz, double ex, double ey, double ez, double r1, double r2,
                             double e, BODY*& body)
{
    return runSolidApi([&](outcome& result) {
        BODY* made = makeConePos(SPAposition(sx, sy, sz), SPAposition(ex, ey, ez), r1, r2, e);
        body = made;
        result = made ? outcome(0) : outcome(solidApiFailure);
    });
}
