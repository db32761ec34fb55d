// What a pipe's body says about it: its ends, radii, edge normals and the
// default end connectors, read afresh each time (nothing is cached). A solid
// pipe answers from its planar end faces and cylinder faces; a catalogue
// pipe (empty body) from its placement and length along local x. A pipe
// without body answers zeros rather than failing.
#include "PipeObject.h"

#include "modeller/entities/ObjectDrawers.h"

#include "modeller/solids/ATTRIB_CONNECT.h"
#include "modeller/solids/ATTRIB_KEY_STRING.h"
#include "modeller/solids/KernelCalls.h"

#include "kernel/Construction.h"
#include "kernel/ENTITY_LIST.h"
#include "kernel/Geometry.h"
#include "kernel/Queries.h"
#include "kernel/Topology.h"

#include <cmath>

namespace {

constexpr const char* sourcePath = "src\\Objects\\pipeObject";

Vector toVector(const SPAposition& p) { return Vector(p.x(), p.y(), p.z()); }
Vector toVector(const SPAvector& p) { return Vector(p.x(), p.y(), p.z()); }
SPAposition asPosition(const Vector& v) { return SPAposition(v.x, v.y, v.z); }
SPAvector asVector(const Vector& v) { return SPAvector(v.x, v.y, v.z); }

// Just the first shell of the first lump is looked at, so faces in other lumps do not count for
// the methods built on this.
FACE* firstFace(const BODY* body)
{
    if (body == nullptr || body->lump() == nullptr || body->lump()->shell() == nullptr)
        return nullptr;
    return body->lump()->shell()->face();
}

// The n-th (0 or 1) planar face of the first lump's first shell.
FACE* planarFace(const BODY* body, int which)
{
    int seen = 0;
    // The counter moves on for planar faces alone, because seen++ is not reached when the cast
    // fails. For faces cylinder, plane, plane, which = 1 gives the third.
    for (FACE* f = firstFace(body); f != nullptr; f = f->next())
        if (dynamic_cast<const PLANE*>(f->geometry()) != nullptr && seen++ == which)
            return f;
    return nullptr;
}

// The centre and normal of the circular edge bounding a planar face.
bool edgeCircle(const FACE* face, Vector& centre, Vector& normal)
{
    // One edge of the first loop is enough: in a hollow pipe the inner and outer circles of an end
    // share their centre.
    if (face == nullptr || face->loop() == nullptr || face->loop()->start() == nullptr)
        return false;
    const EDGE* edge = face->loop()->start()->edge();
    // The kernel keeps circles as ELLIPSE curves, and the ratio of the axes is not tested here, so
    // an elliptical edge is accepted as well.
    const auto* circle = edge ? dynamic_cast<const ELLIPSE*>(edge->geometry()) : nullptr;
    if (circle == nullptr)
        return false;
    centre = toVector(circle->centre());
    normal = toVector(SPAvector(circle->normal()));
    return true;
}

// The two radii of a solid pipe's cylinder faces: the first above 1e-5 goes
// into a, later ones into b.
void cylinderRadii(const BODY* body, double& a, double& b)
{
    a = b = 0.0;
    for (FACE* f = firstFace(body); f != nullptr; f = f->next()) {
        const auto* cone = dynamic_cast<const CONE*>(f->geometry());
        if (cone == nullptr)
            continue;
        // The kernel describes a cylinder as a cone without taper, and the length of the major
        // axis is its radius. Radii of 5 and 4 give a = 5 and b = 4, but the face order decides,
        // so callers must compare the two.
        const double r = vectorLength(toVector(cone->major_axis()));
        if (a < 0.00001)
            a = r;
        else
            b = r;
    }
}

}  // namespace

bool PipeObject::isSolid() const { return body != nullptr && body->lump() != nullptr; }

// Start and end are told apart by the order of the planar faces in the shell. localEnds uses the
// same order, so these faces and the end points agree.
FACE* PipeObject::getFirstEndFace() const { return isSolid() ? planarFace(body, 0) : nullptr; }
FACE* PipeObject::getSecondEndFace() const { return isSolid() ? planarFace(body, 1) : nullptr; }

// Gives the ends in body coordinates, before any transform. On false the contents of start and end
// are not to be used, since one of them may have been filled; the public getters answer zero then.
bool PipeObject::localEnds(Vector& start, Vector& end) const
{
    start = end = Vector();
    if (body == nullptr)
        return false;
    if (isSolid()) {
        Vector n;
        const bool a = edgeCircle(planarFace(body, 0), start, n);
        const bool b = edgeCircle(planarFace(body, 1), end, n);
        if (a && b)
            return true;
        // A solid without circular ends (a body made elsewhere): its run ends.
        ATTRIB_CONNECT* c0 = getConnector(0, 0);
        ATTRIB_CONNECT* c1 = getConnector(0, 1);
        if (c0 == nullptr || c1 == nullptr)
            return false;
        start = toVector(c0->getPosition());
        end = toVector(c1->getPosition());
        return true;
    }
    // A catalogue pipe starts at its local origin, which the reset above has already put in start.
    end = Vector(centrelineLength, 0.0, 0.0);
    return true;
}

Vector PipeObject::getStartPoint(Vector& out, const SPAtransf* transform)
{
    Vector end;
    if (!localEnds(out, end))
        return out = Vector();
    // A given transform replaces the body's own instead of being added to it. So null gives the
    // placed point, and an identity gives the point in body coordinates.
    if (transform)
        out = toVector(asPosition(out) * *transform);
    else if (body && body->transform())
        out = toVector(asPosition(out) * body->transform()->transform());
    return out;
}

Vector PipeObject::getEndPoint(Vector& out, const SPAtransf* transform)
{
    Vector start;
    // The arguments are swapped compared with getStartPoint, so out receives the far end.
    if (!localEnds(start, out))
        return out = Vector();
    if (transform)
        out = toVector(asPosition(out) * *transform);
    else if (body && body->transform())
        out = toVector(asPosition(out) * body->transform()->transform());
    return out;
}

Vector PipeObject::getStartEdgeNormal(const SPAtransf* transform) const
{
    Vector centre, n(0.0, 0.0, 1.0);
    // A catalogue pipe skips the edge lookup and keeps the preset (0,0,1). A solid without a
    // circular edge answers a zero vector, which relinkConnectors tests for.
    if (body == nullptr || (isSolid() && !edgeCircle(planarFace(body, 0), centre, n)))
        return Vector();
    if (transform)
        n = toVector(asVector(n) * *transform);
    else if (body->transform())
        n = toVector(asVector(n) * body->transform()->transform());
    return unitVector(n);
}

Vector PipeObject::getEndEdgeNormal(const SPAtransf* transform) const
{
    Vector centre, n(0.0, 0.0, 1.0);
    if (body == nullptr || (isSolid() && !edgeCircle(planarFace(body, 1), centre, n)))
        return Vector();
    if (transform)
        n = toVector(asVector(n) * *transform);
    else if (body->transform())
        n = toVector(asVector(n) * body->transform()->transform());
    return unitVector(n);
}

// For a catalogue pipe da is a diameter, so 0.2 gives 0.1, and a missing da gives 0. For a solid
// it is the larger of the two face radii, which is the outer one on a hollow pipe.
double PipeObject::getRadius()
{
    if (!isSolid()) {
        double da = 0.0;
        bool prefixed = false;
        return getKeyReal("da", da, prefixed) ? da * 0.5 : 0.0;
    }
    double a = 0.0, b = 0.0;
    cylinderRadii(body, a, b);
    if (!(a > 0.00001) && !(b > 0.00001))
        return 0.0;
    return a > b ? a : b;
}

// Needs two cylinder faces. On false out is left untouched, so a caller sets its own default, as
// exportMacro does.
bool PipeObject::getBoreRadius(double& out)
{
    if (!isSolid())
        return false;
    double a = 0.0, b = 0.0;
    cylinderRadii(body, a, b);
    if (!(a > 0.00001) || !(b > 0.00001))
        return false;
    out = a < b ? a : b;
    return true;
}

Vector PipeObject::getNearestPoint(Vector& out, const Vector& query, bool&)
{
    Vector s, e;
    getStartPoint(s, nullptr);
    getEndPoint(e, nullptr);
    const Vector axis = e - s;
    const double ll = axis * axis;
    // Projects the query on the line through both ends without limiting it to the pipe. From
    // (0,0,0) to (10,0,0), the query (15,3,0) gives (15,0,0). A pipe of zero length answers its
    // start, which avoids a division by zero.
    out = ll > 0.0 ? s + axis * (((query - s) * axis) / ll) : s;
    return out;
}

// Returns true even when a connector is missing, so both pointers have to be tested by the caller.
bool PipeObject::getEndConnectorPair(ATTRIB_CONNECT*& first, ATTRIB_CONNECT*& second)
{
    first = getConnector(0, 0);
    second = getConnector(0, 1);
    return true;
}

// Compares the length between b's run ends with the distance from point to the farther run end of
// a. With distances 2 and 5, b passes up to a length of 5. A missing object or run end answers
// false.
bool PipeObject::isWithinReach(const Vector& point, Global3DEntity* a, Global3DEntity* b)
{
    if (a == nullptr || b == nullptr)
        return false;
    Vector a0, a1, b0, b1;
    if (!a->getConnectorPositionByIds(a0, 0, 0) || !a->getConnectorPositionByIds(a1, 0, 1) ||
        !b->getConnectorPositionByIds(b0, 0, 0) || !b->getConnectorPositionByIds(b1, 0, 1))
        return false;
    const double reach = std::max(vectorLength(point - a0), vectorLength(point - a1));
    return vectorLength(b1 - b0) <= reach;
}

std::string PipeObject::getKeyword() const { return getKeyStringText() == nullptr ? "CYL" : ""; }

double PipeObject::getInsulationThickness()
{
    double fr = 0.0;
    bool prefixed = false;
    // fr is measured from the centreline, so the pipe's radius is taken off: 0.15 with a radius of
    // 0.1 gives 0.05.
    return getKeyReal("fr", fr, prefixed) ? fr - getRadius() : 0.0;
}

Vector PipeObject::getCentre(Vector& out, const SPAtransf* transform)
{
    Vector s, e;
    getStartPoint(s, transform);
    getEndPoint(e, transform);
    out = (s + e) * 0.5;
    return out;
}

int PipeObject::addDefaultConnectors()
{
    // A body that already has any connector is left alone, so a repeated call cannot add a second
    // pair.
    if (body == nullptr || listConnections(body).count() > 0)
        return 0;
    const SPAtransf identity;
    Vector s, e;
    // Connectors live in body coordinates, so the ends are read with an identity; the body's
    // transform would otherwise count twice.
    getStartPoint(s, &identity);
    getEndPoint(e, &identity);
    // Ends that coincide have no direction, so local x is used, the axis of a catalogue pipe.
    const Vector d = vectorLength(e - s) > 0.0 ? unitVector(e - s) : Vector(1.0, 0.0, 0.0);
    const Vector nS = getStartEdgeNormal(&identity);
    const Vector nE = getEndEdgeNormal(&identity);
    const double r = getRadius();
    runSolidApi(
        [&](outcome&) {
            auto* a = ACIS_NEW ATTRIB_CONNECT(body, asPosition(s), asVector(-d), asVector(nS), 0, 0);
            auto* b = ACIS_NEW ATTRIB_CONNECT(body, asPosition(e), asVector(d), asVector(nE), 0, 1);
            a->setRadius(r);
            b->setRadius(r);
        },
        ApiLocation{sourcePath, __LINE__});
    return 1;
}

void PipeObject::updateConnectorSizes()
{
    if (body == nullptr)
        return;
    const double r = getRadius();
    ENTITY_LIST list = listConnections(body);
    // Every connector on the body gets the pipe's radius, branch connections included, not just
    // the two run ends.
    for (int i = 0; i < list.count(); ++i)
        static_cast<ATTRIB_CONNECT*>(list[i])->setRadius(r);
}

// Counts the faces of the first shell by surface type and matches the counts to a shape. Counts
// that fit no pattern give ArUNKNOWN, as does a body without faces. A hollow pipe has two planes
// and two cylinder faces, so it is not reported as ArPIPE.
int classifyBodyShape(const BODY* body)
{
    FACE* f = firstFace(body);
    if (f == nullptr)
        return ArUNKNOWN;
    int planes = 0, cones = 0, spheres = 0, tori = 0;
    double sine = 0.0;
    for (; f != nullptr; f = f->next()) {
        const SURFACE* s = f->geometry();
        if (dynamic_cast<const PLANE*>(s))
            ++planes;
        else if (const auto* cone = dynamic_cast<const CONE*>(s)) {
            ++cones;
            sine = cone->sine_angle();
        } else if (dynamic_cast<const SPHERE*>(s))
            ++spheres;
        else if (dynamic_cast<const TORUS*>(s))
            ++tori;
    }
    if (planes == 2) {
        // sine belongs to the one cone counted. Near 0 the sides are parallel and the body is a
        // pipe; a value of 0.5 is a taper of 30 degrees and gives ArCONE.
        if (tori == 0 && cones == 1 && spheres == 0)
            return std::fabs(sine) < 0.01 ? ArPIPE : ArCONE;
        if (tori == 1 && cones == 0 && spheres == 0)
            return ArBEND;
    } else if (planes == 0) {
        if (tori == 0 && cones == 0 && spheres == 1)
            return ArSPHERE;
        if (tori == 1 && cones == 0 && spheres == 1)
            return ArDISHED_END;
    }
    return ArUNKNOWN;
}

bool PipeObject::drawConnectors()
{
    // The drawer is an optional hook; when none is set, the call still answers true.
    return objectDrawers().pipeConnectors ? objectDrawers().pipeConnectors(*this) : true;
}

bool PipeObject::setResolution(int n)
{
    return objectDrawers().pipePreview ? objectDrawers().pipePreview(*this, n) : true;
}
