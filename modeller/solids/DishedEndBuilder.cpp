/*
 * Makes a dished end by revolving a two-arc outline, a large crown and a small knuckle, about the
 * axis n through C. Both arcs are drawn as quarter circles, intersected, and trimmed to their
 * meeting point before they are joined into one wire. That wire is swept round a circle about C
 * and itself becomes the returned body.
 */
#include "DishedEndBuilder.h"

#include "KernelCalls.h"

#include "kernel/Construction.h"
#include "kernel/Sweep.h"
#include "kernel/Topology.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

const char* const kSource = "src\\ApiTRV\\makeDishedEnd";

bool failed(const outcome& o, int line)
{
    if (o.ok())
        return false;
    reportApiError(o.error_number(), kSource, line);
    return true;
}

double clampedAngle(const SPAvector& a, const SPAvector& b)
{
    // Rounding can push the dot product of two unit vectors just past 1, where acos gives NaN.
    return std::acos(std::clamp(normalise(a) % normalise(b), -1.0, 1.0));
}

}  // namespace

BODY* makeDishedEnd(double nx, double ny, double nz, double cx, double cy, double cz, double rk, double D, double Rc)
{
    const SPAunit_vector n = normalise(SPAvector(nx, ny, nz));
    const SPAposition C(cx, cy, cz);
    // A is the knuckle centre's distance from the axis and X the crown centre's depth below C.
    // With D = 1000, Rc = 1000 and rk = 100, A is 400 and X is sqrt(900² - 400²), about 806.2. The
    // centres are then Rc - rk apart, so the arcs touch tangentially.
    const double A = D / 2 - rk;
    const double crownSquared = (Rc - rk) * (Rc - rk) - A * A;
    // Written as a negated >= so that NaN is refused too.
    if (!(crownSquared >= 0.0) || n.len() == 0.0)
        return nullptr;
    const double X = std::sqrt(crownSquared);

    // The axis picked is never parallel to n, so the cross product below cannot vanish. For n = +Z
    // it stays +X, giving u1 = -Y and u2 = +X.
    SPAvector reference(1, 0, 0);
    if (std::fabs(n.x()) > std::fabs(n.y()))
        reference = SPAvector(0, 1, 0);
    if (std::fabs(n.x()) > std::fabs(n.z()))
        reference = SPAvector(0, 0, 1);
    const SPAunit_vector u1 = normalise(reference * n);
    const SPAunit_vector u2 = normalise(n * u1);
    const double halfTurn = std::numbers::pi / 2;

    EDGE* rimCircle = nullptr;
    if (failed(api_mk_ed_ellipse(C, n, u2 * A, 1.0, 0.0, 2 * std::numbers::pi, rimCircle), __LINE__))
        return nullptr;
    BODY* path = nullptr;
    EDGE* pathEdges[1] = {rimCircle};
    if (failed(api_make_ewire(1, pathEdges, path), __LINE__))
        return nullptr;

    // About u1 both arcs start along u2 and turn towards n, so they lie in one half-plane through
    // the axis.
    const SPAposition K = C + u2 * A;
    const SPAposition O = C - n * X;
    EDGE* crown = nullptr;
    if (failed(api_mk_ed_ellipse(O, u1, u2 * Rc, 1.0, 0.0, halfTurn, crown), __LINE__))
        return nullptr;
    EDGE* knuckle = nullptr;
    if (failed(api_mk_ed_ellipse(K, u1, u2 * rk, 1.0, 0.0, halfTurn, knuckle), __LINE__))
        return nullptr;

    curve_curve_int* meetings = nullptr;
    if (failed(api_intersect_curves(crown, knuckle, TRUE, meetings), __LINE__))
        return nullptr;
    if (!meetings)
        return nullptr;
    const SPAposition P = meetings->int_point;
    delete_curve_curve_ints(meetings);

    SPAposition knuckleStart, knuckleEnd;
    if (failed(api_get_curve_ends(knuckle, knuckleStart, knuckleEnd), __LINE__))
        return nullptr;
    // The knuckle keeps 0 to k and the crown c to a quarter turn. In the example above both angles
    // are about 63.6 degrees, since O, K and P lie on one line.
    const double k = clampedAngle(P - K, knuckleStart - K);
    if (failed(api_modify_ellipse(knuckle, K, u1, u2 * rk, 1.0, 0.0, k), __LINE__))
        return nullptr;

    SPAposition crownStart, crownEnd;
    if (failed(api_get_curve_ends(crown, crownStart, crownEnd), __LINE__))
        return nullptr;
    const double c = clampedAngle(P - O, crownStart - O);
    if (failed(api_modify_ellipse(crown, O, u1, u2 * Rc, 1.0, c, halfTurn), __LINE__))
        return nullptr;

    BODY* profile = nullptr;
    EDGE* profileEdges[2] = {crown, knuckle};
    if (failed(api_make_ewire(2, profileEdges, profile), __LINE__))
        return nullptr;
    if (failed(api_sw_chain_wire(profile->wire()->coedge(), path->wire(), 0.0, 0), __LINE__))
        return nullptr;
    path->lose();
    return profile;
}

outcome api_make_dished_end(double nx, double ny, double nz, double cx, double cy, double cz, double rk, double D,
                            double Rc, BODY*& body)
{
    return runSolidApi([&](outcome& result) {
        BODY* made = makeDishedEnd(nx, ny, nz, cx, cy, cz, rk, D, Rc);
        body = made;
        result = made ? outcome(0) : outcome(solidApiFailure);
    });
}
