/*
 * Makes a pipe bend as a solid by sweeping a closed circle along an arc. makeBend derives the
 * arc's axis first, wraps the circle and the arc each in a wire body, and sweeps one along the
 * other. A kernel call that fails is reported and ends the work with null, which api_make_bend
 * turns into solidApiFailure.
 */
#include "BendBuilder.h"

#include "KernelCalls.h"

#include "kernel/Construction.h"
#include "kernel/ErrorTables.h"
#include "kernel/Sweep.h"
#include "kernel/Topology.h"

#include <numbers>

namespace {
const char* const kSource = "src\\ApiTRV\\makeBend";
}

BODY* makeBend(double cx, double cy, double cz, double sx, double sy, double sz, double vx, double vy, double vz,
               double r, double A)
{
    const SPAposition C(cx, cy, cz);
    const SPAposition S(sx, sy, sz);
    const SPAvector V(vx, vy, vz);
    // Both results are unit vectors and * is the cross product. With S - C along +X and V along
    // +Y, u is +Z, so a positive turn about u leaves S in the direction of V.
    const SPAunit_vector n = normalise(V);
    const SPAunit_vector u = normalise((S - C) * V);
    if (u.len() == 0.0) {
        // No arc axis: the kernel refuses the zero direction, and so do we.
        reportApiError(spaacis_geom_errmod.message_code(0), kSource, __LINE__);
        return nullptr;
    }

    EDGE* circle = nullptr;
    // u is perpendicular to n, so it can serve as the circle's major axis; its length r sets the
    // tube radius.
    outcome o = api_mk_ed_ellipse(S, n, u * r, 1.0, 0.0, 2 * std::numbers::pi, circle);
    if (!o.ok()) {
        reportApiError(o.error_number(), kSource, __LINE__);
        return nullptr;
    }
    BODY* profile = nullptr;
    EDGE* profileEdges[1] = {circle};
    o = api_make_ewire(1, profileEdges, profile);
    if (!o.ok()) {
        reportApiError(o.error_number(), kSource, __LINE__);
        return nullptr;
    }
    EDGE* arc = nullptr;
    // The major axis S - C makes parameter 0 fall on S, where the profile circle lies, and gives
    // the bend radius as its length.
    o = api_mk_ed_ellipse(C, u, S - C, 1.0, 0.0, A, arc);
    if (!o.ok()) {
        reportApiError(o.error_number(), kSource, __LINE__);
        return nullptr;
    }
    BODY* path = nullptr;
    EDGE* pathEdges[1] = {arc};
    o = api_make_ewire(1, pathEdges, path);
    if (!o.ok()) {
        reportApiError(o.error_number(), kSource, __LINE__);
        return nullptr;
    }
    sweep_options options;
    BODY* swept = nullptr;
    o = api_sweep_with_options(profile, path, &options, swept);
    if (!o.ok()) {
        reportApiError(o.error_number(), kSource, __LINE__);
        return nullptr;
    }
    // The sweep turns the profile body itself into the solid, so only the path is deleted.
    api_del_entity(path);
    return profile;
}

outcome api_make_bend(double cx, double cy, double cz, double sx, double sy, double sz, double vx, double vy,
                      double vz, double r, double A, BODY*& body)
{
    return runSolidApi([&](outcome& result) {
        BODY* made = makeBend(cx, cy, cz, sx, sy, sz, vx, vy, vz, r, A);
        body = made;
        result = made ? outcome(0) : outcome(solidApiFailure);
    });
}
