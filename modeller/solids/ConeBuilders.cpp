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

#include <algorithm>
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

// The end cuts trim the revolved cone's side only: an end disc that reaches
// past its cutting plane would leave a sliver of the disc standing beside the
// cut, which the cut does not make. The offset formulas tilt the discs so that
// they only nearly touch the planes, by an amount that grows with the taper,
// so each end is carried on along the cone's own line (the side surface is
// the same) until its disc lies wholly beyond its plane by the margin the
// straight cone is lengthened by. sigma is +1 when the cone runs towards +X,
// -1 when it runs towards -X.
void clearEndPlanes(SPAposition& S, SPAposition& E, double& r1, double& r2, double startPlane, double endPlane,
                    double sigma)
{
    constexpr double kClearance = 0.0001;
    const SPAvector axis = E - S;
    const double length = axis.len();
    if (length <= SPAresabs)
        return;
    const double run = sigma * axis.x();  // along X per unit of the line parameter
    const double dx = axis.x() / length;
    // How far a disc perpendicular to the axis reaches along X from its centre, per unit of radius.
    const double k = std::sqrt(std::max(0.0, 1.0 - dx * dx));
    const double taper = r2 - r1;  // change of radius per unit of the line parameter
    auto axisAt = [&](double t) { return sigma * (S.x() + t * axis.x()); };
    auto radiusAt = [&](double t) { return r1 + t * taper; };

    double t0 = 0.0;
    // The start disc's farthest point towards the end, against the start plane.
    if (axisAt(0) + radiusAt(0) * k > sigma * startPlane - kClearance / 2) {
        const double slope = run + taper * k;
        if (slope > 0)
            t0 = std::min(0.0, (sigma * startPlane - kClearance - axisAt(0) - r1 * k) / slope);
    }
    double t1 = 1.0;
    // The end disc's farthest point towards the start, against the end plane.
    if (axisAt(1) - radiusAt(1) * k < sigma * endPlane + kClearance / 2) {
        const double slope = run - taper * k;
        if (slope > 0) {
            const double t = (sigma * endPlane + kClearance - axisAt(0) + r1 * k) / slope;
            if (radiusAt(t) > SPAresabs)
                t1 = std::max(1.0, t);
        }
    }
    const SPAposition start = S + t0 * axis;
    const SPAposition end = S + t1 * axis;
    const double startRadius = radiusAt(t0);
    const double endRadius = radiusAt(t1);
    S = start;
    E = end;
    r1 = startRadius;
    r2 = endRadius;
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
        // In the X-Z plane, with x' running from the larger end towards the
        // smaller and z' towards the side the smaller end is moved to: the
        // larger end spans z' = -r1 .. r1 at x' = 0, the smaller one
        // c - r2 .. c + r2 at x' = L0. The cone is the right circular one
        // whose outline in that plane runs through those four points, so
        // that both cuts span their ends' full heights and, with the offset
        // equal to the fall in radius, one side runs exactly flat.
        const double outwards = flag ? -1.0 : 1.0;
        // A reducer lowered by a negative offset is the mirror image in Z of
        // one raised by as much, its flat side at the bottom.
        const double upwards = e > 0 ? 1.0 : -1.0;
        const double L0 = std::fabs(E0.x() - S0.x());
        const double c = upwards * (E0.z() + e - S0.z());
        const double topSlope = (c + r2 - r1) / L0;
        const double bottomSlope = (c - r2 + r1) / L0;
        const double topAngle = std::atan(topSlope);
        const double bottomAngle = std::atan(bottomSlope);
        const double halfAngle = (bottomAngle - topAngle) / 2;
        const double axisAngle = (bottomAngle + topAngle) / 2;
        // The point of the start plane as far from both outlines: the axis
        // passes through it at the mean of their angles.
        const double cosTop = std::cos(topAngle), cosBottom = std::cos(bottomAngle);
        const double z0 = r1 * (cosTop - cosBottom) / (cosTop + cosBottom);
        const double startRadius = (r1 - z0) * cosTop / std::cos(halfAngle);
        // Along the axis the radius falls by tan(halfAngle) per unit; the
        // axis point of the end plane lies L0 / cos(axisAngle) along it.
        const double run = L0 / std::cos(axisAngle);
        const double endRadius = startRadius - run * std::tan(halfAngle);
        S.set_x(S0.x());
        S.set_z(S0.z() + upwards * z0);
        E.set_x(S0.x() + outwards * L0);
        E.set_z(S0.z() + upwards * (z0 + L0 * std::tan(axisAngle)));
        E.set_y(S0.y());
        r1 = startRadius;
        r2 = endRadius;
    } else if (flag) {
        S.set_x(S.x() + 0.0001);
        E.set_x(E.x() - 0.0001);
    } else {
        S.set_x(S.x() - 0.0001);
        E.set_x(E.x() + 0.0001);
    }
    clearEndPlanes(S, E, r1, r2, S0.x(), E0.x(), flag ? -1.0 : 1.0);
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
