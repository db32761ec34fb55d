/*
 * Builds cylinders directly from topology, without sweeps or booleans: two end faces create the
 * circle edges, and a side face then uses the same edges in reverse. Faces are made last to first,
 * because each takes the next one in the chain when it is constructed. The api functions run these
 * builders inside runSolidApi and turn a null body into solidApiFailure. Some build along +X from
 * the origin and leave the placement to a transform, others work straight in the coordinates they
 * are given.
 */
#include "CylinderBuilders.h"

#include "ATTRIB_LABEL.h"
#include "BuilderSupport.h"
#include "KernelCalls.h"
#include "RotationTranslation.h"

#include "core/PlaneLineGeometry.h"
#include "kernel/Topology.h"

#include <cstdio>

namespace {

const char* const kTraceName = "api_make_cyl_pos";

// One planar end: a circle edge from a vertex on it to itself, its coedge,
// loop and face.
FACE* makeEndFace(const SPAposition& centre, const SPAunit_vector& normal, const SPAvector& major, double ratio,
                  FACE* next, EDGE*& edge)
{
    // The vertex sits at centre + major, the point where the ellipse's parameter is zero, so the
    // edge can start and end on it and close after a full turn.
    VERTEX* vertex = ACIS_NEW VERTEX(ACIS_NEW APOINT(centre + major));
    edge = ACIS_NEW EDGE(vertex, vertex, ACIS_NEW ELLIPSE(centre, normal, major, ratio), FORWARD, 9, NULL_REF);
    COEDGE* coedge = ACIS_NEW COEDGE(edge, FORWARD, nullptr, nullptr);
    return ACIS_NEW FACE(ACIS_NEW LOOP(coedge, nullptr), next, ACIS_NEW PLANE(centre, normal), FORWARD);
}

// The side face on the two circles, first loop on the first one.
FACE* makeSideFace(EDGE* first, EDGE* second, SURFACE* surface, FACE* next)
{
    // The end faces use these edges FORWARD, so the side must use them REVERSED: in a closed shell
    // each edge is run once in each direction.
    COEDGE* c1 = ACIS_NEW COEDGE(first, REVERSED, nullptr, nullptr);
    COEDGE* c2 = ACIS_NEW COEDGE(second, REVERSED, nullptr, nullptr);
    LOOP* l2 = ACIS_NEW LOOP(c2, nullptr);
    LOOP* l1 = ACIS_NEW LOOP(c1, l2);
    return ACIS_NEW FACE(l1, next, surface, FORWARD);
}

// The rotation vector turning +X into axis (and the plane of axis and
// inPlane into the XY plane, the other way round).
Vector placementRotation(const Vector& axis, const Vector& inPlane)
{
    // The triad call yields the turn that carries axis onto +X; negating a rotation vector gives
    // the opposite turn, from +X onto axis.
    Vector R;
    triadRotationVector(axis, Vector(1, 0, 0), inPlane, Vector(0, 1, 0), R);
    return -R;
}

void setFromBody(outcome& result, BODY* made)
{
    result = made ? outcome(0) : outcome(solidApiFailure);
}

BODY* placeholderBody(double length)
{
    BODY* body = ACIS_NEW BODY(nullptr);
    // %f writes six decimals, so a length of 2.5 gives "length 2.500000". Code that reads the
    // label back depends on this form.
    char text[64];
    std::snprintf(text, sizeof text, "length %f", length);
    ACIS_NEW ATTRIB_LABEL(body, text, nullptr);
    return body;
}

}  // namespace

BODY* makeCylinder(const SPAposition& S, const SPAposition& E, double r)
{
    const SPAunit_vector d = normalise(E - S);
    const SPAvector m = seamDirection(d) * r;
    EDGE* farEdge = nullptr;
    EDGE* startEdge = nullptr;
    // The end normals point out of the solid, d at E and -d at S. The far face comes first because
    // the start face links to it.
    FACE* farFace = makeEndFace(E, d, m, 1.0, nullptr, farEdge);
    FACE* startFace = makeEndFace(S, -d, m, 1.0, farFace, startEdge);
    // A sine of 0 and a cosine of 1 make the CONE a cylinder whose radius is the length of m.
    FACE* side = makeSideFace(startEdge, farEdge, ACIS_NEW CONE(S, d, m, 1.0, 0.0, 1.0), startFace);
    return bodyAroundFaces(side);
}

BODY* makeCylPE(const SPAposition& P, const SPAposition& Q, BODY* reference)
{
    // The search below covers just the first shell of the first lump.
    if (!reference || !reference->lump() || !reference->lump()->shell())
        return nullptr;
    FACE* faceA = nullptr;
    FACE* faceB = nullptr;
    const ELLIPSE* circleA = nullptr;
    const ELLIPSE* circleB = nullptr;
    double r = 0.0;
    bool haveRadius = false;
    for (FACE* f = reference->lump()->shell()->face(); f; f = f->next()) {
        const SURFACE* surface = f->geometry();
        if (is_PLANE(surface)) {
            // Only an end bounded by a circle gives a centre to use.
            const LOOP* loop = f->loop();
            const COEDGE* first = loop ? loop->start() : nullptr;
            const CURVE* curve = first && first->edge() ? first->edge()->geometry() : nullptr;
            if (!is_ELLIPSE(curve))
                continue;
            // The first circular end found becomes A and a later one B, so a B implies an A and
            // the test after the loop needs to check only faceB.
            if (!faceA) {
                faceA = f;
                circleA = static_cast<const ELLIPSE*>(curve);
            } else {
                faceB = f;
                circleB = static_cast<const ELLIPSE*>(curve);
            }
        } else if (is_CONE(surface)) {
            r = static_cast<const CONE*>(surface)->major_axis().len();
            haveRadius = true;
        }
    }
    if (!faceB || !haveRadius)
        return nullptr;

    // The end nearer Q gives way to P. With A at x = 0, B at x = 10, Q at 9 and P at 15, dA is 9
    // and dB is 1, so B moves and the result runs from 0 to 15. On a tie A moves.
    SPAposition A = circleA->centre();
    SPAposition B = circleB->centre();
    const double dA = (A - Q).len();
    const double dB = (B - Q).len();
    if (dA > dB)
        B = P;
    else
        A = P;
    // The axis is taken after the move, so it tilts when P lies off the reference's axis.
    const SPAunit_vector d = normalise(B - A);
    const SPAvector m = seamDirection(d) * r;

    EDGE* edgeB = nullptr;
    FACE* newB = nullptr;
    // B stayed in place here, so its plane and ellipse are copied, which keeps a slanted end
    // slanted. The stored normal may point either way and is turned to agree with d, out of the
    // solid. A moved end gets a square circle instead.
    if (dA < dB) {
        SPAunit_vector normal = circleB->normal();
        if (normal % d < 0)
            normal = -normal;
        newB = makeEndFace(B, normal, circleB->major_axis(), circleB->radius_ratio(), nullptr, edgeB);
    } else {
        newB = makeEndFace(B, d, m, 1.0, nullptr, edgeB);
    }
    EDGE* edgeA = nullptr;
    FACE* newA = nullptr;
    // The same for a kept A, whose outward side is against d. When dA equals dB neither branch
    // copies, and both ends are made square.
    if (dA > dB) {
        SPAunit_vector normal = circleA->normal();
        if (normal % d > 0)
            normal = -normal;
        newA = makeEndFace(A, normal, circleA->major_axis(), circleA->radius_ratio(), newB, edgeA);
    } else {
        newA = makeEndFace(A, -d, m, 1.0, newB, edgeA);
    }
    FACE* side = makeSideFace(edgeA, edgeB, ACIS_NEW CONE(A, d, m, 1.0, 0.0, 1.0), newA);
    return bodyAroundFaces(side);
}

outcome api_make_cyl_pos(double sx, double sy, double sz, double ex, double ey, double ez, double radius,
                         BODY*& body)
{
    return runSolidApi(
        [&](outcome& result) {
            const double r = radius < 0.001 ? 0.01 : radius;
            const Vector S(sx, sy, sz);
            const Vector axis = unitVector(Vector(ex, ey, ez) - S);
            const Vector R = placementRotation(axis, perpendicularVector(axis));
            const double L = vectorLength(Vector(ex, ey, ez) - S);
            BODY* made = makeCylinder(SPAposition(0, 0, 0), SPAposition(L, 0, 0), r);
            body = made;
            setFromBody(result, made);
            if (made)
                applyRotationTranslation(R, S, made);
        },
        {}, kTraceName);
}

// The radius is unnamed because nothing here uses it; the label records the length alone.
outcome api_make_cyl_placeholder(double sx, double sy, double sz, double ex, double ey, double ez, double,
                                 BODY*& body)
{
    return runSolidApi(
        [&](outcome& result) {
            const Vector S(sx, sy, sz);
            const Vector axis = unitVector(Vector(ex, ey, ez) - S);
            const Vector R = placementRotation(axis, perpendicularVector(axis));
            BODY* made = placeholderBody(vectorLength(Vector(ex, ey, ez) - S));
            body = made;
            setFromBody(result, made);
            applyRotationTranslation(R, S, made);
        },
        {}, kTraceName);
}

outcome api_make_cyl_placeholder(const Vector& start, const Vector& end, const Vector& roll, double, BODY*& body)
{
    return runSolidApi(
        [&](outcome& result) {
            // A roll point on the axis line gives no plane to turn into; any
            // perpendicular keeps the axis placed right.
            const Vector axis = end - start;
            // Crossed with the unit axis, this gives the roll point's distance from the axis line.
            // The limit grows with the distance from start: at 1000 units it is about 1e-9. A roll
            // point equal to start also takes the fallback.
            Vector inPlane = roll - start;
            if (vectorLength(crossProduct(unitVector(axis), inPlane)) <= 1e-12 * (1.0 + vectorLength(inPlane)))
                inPlane = perpendicularVector(unitVector(axis));
            const Vector R = placementRotation(axis, inPlane);
            BODY* made = placeholderBody(vectorLength(start - end));
            body = made;
            setFromBody(result, made);
            applyRotationTranslation(R, start, made);
        },
        {}, kTraceName);
}

outcome api_make_cyl_in_place(double sx, double sy, double sz, double ex, double ey, double ez, double radius,
                              BODY*& body)
{
    return runSolidApi(
        [&](outcome& result) {
            BODY* made = makeCylinder(SPAposition(sx, sy, sz), SPAposition(ex, ey, ez), radius);
            body = made;
            setFromBody(result, made);
        },
        {}, kTraceName);
}

outcome api_make_cyl_pe(const SPAposition& P, const SPAposition& Q, BODY* reference, BODY*& body)
{
    return runSolidApi(
        [&](outcome& result) {
            SPAposition p = P;
            SPAposition q = Q;
            // The reference's faces are stored before its transform, while P and Q arrive after
            // it. If the reference is moved by 5 along X, a P at x = 15 becomes x = 10 here.
            if (reference && reference->transform()) {
                const SPAtransf inverse = reference->transform()->transform().inverse();
                p = p * inverse;
                q = q * inverse;
            }
            BODY* made = makeCylPE(p, q, reference);
            body = made;
            setFromBody(result, made);
        },
        {}, kTraceName);
}
