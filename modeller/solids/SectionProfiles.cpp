/*
 * Builds planar profile faces for sweeping. makeProfileBody does the general work: it drops
 * straight steps of no length, chains one edge and coedge per remaining step into a closed ring,
 * and wraps the ring in a loop, a face and a body. The square section feeds it a table of steps,
 * while the round one makes its single circular edge directly. The api calls run a builder inside
 * runSolidApi and turn a null body into solidApiFailure.
 */
#include "SectionProfiles.h"

#include "BuilderSupport.h"
#include "KernelCalls.h"

#include "kernel/Topology.h"

#include <cmath>
#include <vector>

namespace {

const SPAunit_vector kProfileNormal(0, 1, 0);

FACE* profileFace(COEDGE* first)
{
    return ACIS_NEW FACE(ACIS_NEW LOOP(first, nullptr), nullptr, ACIS_NEW PLANE(SPAposition(0, 0, 0), kProfileNormal),
                         FORWARD);
}

// A null made still overwrites body, so after refused dimensions the caller's pointer is null and
// not a stale body.
outcome fromBuilder(BODY* made, BODY*& body)
{
    body = made;
    return made ? outcome(0) : outcome(solidApiFailure);
}

}  // namespace

BODY* makeProfileBody(double x0, double z0, const ProfileStep* given, int givenCount)
{
    // A straight step of no length (a web face of zero height, which the
    // limits allow) makes no edge: its ends are one vertex.
    std::vector<ProfileStep> kept;
    kept.reserve(givenCount);
    // px and pz follow the last kept point, so several tiny steps in a row are measured together
    // and their sum is not lost.
    double px = x0, pz = z0;
    for (int i = 0; i < givenCount; ++i) {
        const ProfileStep& step = given[i];
        if (!step.arc && std::hypot(step.x - px, step.z - pz) <= SPAresabs)
            continue;
        kept.push_back(step);
        px = step.x;
        pz = step.z;
    }
    const ProfileStep* steps = kept.data();
    const int count = static_cast<int>(kept.size());
    if (count == 0)
        return nullptr;
    VERTEX* first = ACIS_NEW VERTEX(ACIS_NEW APOINT(x0, 0, z0));
    VERTEX* from = first;
    SPAposition fromPos(x0, 0, z0);
    COEDGE* firstCoedge = nullptr;
    COEDGE* previous = nullptr;
    for (int i = 0; i < count; ++i) {
        const ProfileStep& step = steps[i];
        const SPAposition toPos(step.x, 0, step.z);
        // The last edge ends at the first vertex itself, which closes the ring. Its curve still
        // uses the step's own coordinates, so the last step must lie at (x0, z0).
        VERTEX* to = i + 1 == count ? first : ACIS_NEW VERTEX(ACIS_NEW APOINT(toPos));
        CURVE* curve = nullptr;
        REVBIT sense = FORWARD;
        if (step.arc) {
            const SPAposition centre(step.cx, 0, step.cz);
            // The major axis runs from the centre to the end of the arc the
            // curve starts at: the edge's start, or its end when reversed.
            const SPAposition curveStart = step.reversed ? toPos : fromPos;
            // About +Y an anticlockwise arc turns from +z towards +x. A rounded outer corner
            // follows that turn; a root fillet goes against it, so its curve starts at the far
            // end.
            curve = ACIS_NEW ELLIPSE(centre, kProfileNormal, curveStart - centre, 1.0);
            sense = step.reversed ? REVERSED : FORWARD;
        } else {
            curve = ACIS_NEW STRAIGHT(fromPos, normalise(toPos - fromPos));
        }
        // A reversed edge still runs from the previous point to this one; its
        // curve runs the other way.
        EDGE* edge = ACIS_NEW EDGE(from, to, curve, sense, 0, NULL_REF);
        COEDGE* coedge = ACIS_NEW COEDGE(edge, FORWARD, nullptr, nullptr);
        if (previous)
            previous->set_next(coedge);
        else
            firstCoedge = coedge;
        coedge->set_previous(previous);
        previous = coedge;
        from = to;
        fromPos = toPos;
    }
    previous->set_next(firstCoedge);
    firstCoedge->set_previous(previous);
    return bodyAroundFaces(profileFace(firstCoedge));
}

BODY* makeSquareSectionProfile(double h, double w, double wb)
{
    // The negated test refuses NaN as well. With w = 50 and wb = 10, r is 5 and the flat between
    // the corners is 40.
    if (!(wb > 0 && w > wb && h > wb))
        return nullptr;
    const double r = wb / 2;
    const ProfileStep steps[8] = {
        {0, h - r},
        {r, h, true, r, h - r},
        {w - r, h},
        {w, h - r, true, w - r, h - r},
        {w, r},
        {w - r, 0, true, w - r, r},
        {r, 0},
        {0, r, true, r, r},
    };
    return makeProfileBody(0, r, steps, 8);
}

BODY* makeRoundSectionProfile(double d, double th)
{
    const double radius = d / 2;
    // th counts only in this test: d = 10 with th = 5 gives null, with th = 4 the disc of radius
    // 5.
    if (!(radius > 0 && radius - th > 0))
        return nullptr;
    const SPAposition start(radius, 0, 0);
    VERTEX* vertex = ACIS_NEW VERTEX(ACIS_NEW APOINT(start));
    EDGE* edge = ACIS_NEW EDGE(vertex, vertex, ACIS_NEW ELLIPSE(SPAposition(0, 0, 0), kProfileNormal, SPAvector(radius, 0, 0), 1.0),
                               FORWARD, 0, NULL_REF);
    COEDGE* coedge = ACIS_NEW COEDGE(edge, FORWARD, nullptr, nullptr);
    return bodyAroundFaces(profileFace(coedge));
}

outcome api_make_square_section(double h, double w, double wb, BODY*& body)
{
    return runSolidApi([&](outcome& result) { result = fromBuilder(makeSquareSectionProfile(h, w, wb), body); });
}

outcome api_make_round_section(double d, double th, BODY*& body)
{
    return runSolidApi([&](outcome& result) { result = fromBuilder(makeRoundSectionProfile(d, th), body); });
}

outcome api_make_empty_body(BODY*& body)
{
    return runSolidApi([&](outcome& result) { result = fromBuilder(ACIS_NEW BODY(nullptr), body); });
}
