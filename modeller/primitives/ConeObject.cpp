/*
 * Builds a cone as a kernel body and answers every question about its shape by reading that body
 * again. capCircle finds the two plane caps, and the point and radius getters, snapping,
 * extending, comparing and exporting all rest on it, so no stored dimension can disagree with the
 * body. An end is moved by building a whole new body from the points and radii read back and
 * putting it in place of the old one. Pointed ends are tiny circles in the body; taperRadius turns
 * them into a true zero wherever the taper is worked out.
 */
#include "ConeObject.h"

#include "BendObject.h"
#include "BodyGeometry.h"
#include "QuorbelMacroWriters.h"

#include "modeller/entities/PlantDesignExport.h"
#include "modeller/export/ExportNames.h"
#include "modeller/export/ShapeWriters.h"
#include "modeller/model/RotVkNode.h"
#include "modeller/solids/ConeBuilders.h"
#include "modeller/entities/EntityHost.h"
#include "modeller/model/ModelDocument.h"

#include "core/PlaneLineGeometry.h"
#include "kernel/Geometry.h"
#include "kernel/Topology.h"

#include <algorithm>
#include <cmath>
#include <iostream>

using namespace bodygeometry;

namespace {

constexpr const char* sourcePath = "src\\Objects\\coneObject";

// A radius read back as the apex radius stands for a pointed end.
double taperRadius(double r) { return r <= ConeObject::apexRadius * (1.0 + 1e-9) ? 0.0 : r; }

}  // namespace

ConeObject::ConeObject(const Vector& S, const Vector& E, double r1, double r2, RotVkNode* host) : Global3DEntity(host)
{
    build(S, E, r1, r2);
}

ConeObject::ConeObject(const Vector& S, const Vector& E, double r1, double r2, RotVkNode* host, const char* text,
                       ThreeDEntity* parent)
    : Global3DEntity(host)
{
    parentEntity = parent;
    build(S, E, r1, r2);
    // Only a cone that got its body is named, so a failed build leaves both body and name unset
    // here.
    if (text && body)
        setName(text);
}

void ConeObject::build(const Vector& S, const Vector& E, double r1, double r2)
{
    bracket(sourcePath, __LINE__, [&](outcome& result) {
        setType(ArCONE);
        r1 = std::max(r1, apexRadius);
        r2 = std::max(r2, apexRadius);
        BODY* made = nullptr;
        result = api_make_cone_pos(S.x, S.y, S.z, E.x, E.y, E.z, r1, r2, made);
        // body is assigned only after the kernel reports success, so a failed build never leaves a
        // doubtful pointer in the entity.
        if (!result.ok())
            return;
        body = made;
        writeNodePointer();
    });
    refreshTransformCache();
}

ConeObject::ConeObject(BODY* b, RotVkNode* host, int type) : Global3DEntity(b, host)
{
    fitType = type;
    writeNodePointer();
}

ConeObject::ConeObject(BODY* b, RotVkNode* host) : Global3DEntity(b, host)
{
    // A negative type means that the base constructor found none, so the cone falls back to its
    // own type.
    if (getType() < 0)
        fitType = ArCONE;
}

ConeObject::~ConeObject() = default;

// Picks a cap by its rank among the plane faces in the body's face list: 0 is the first, 1 the
// second. The transform is applied to the centre alone; the radius is that of the circle as
// stored. Both outputs stay untouched when the result is false, so callers must preset them.
bool ConeObject::capCircle(int which, Vector* centre, double* radius, const SPAtransf* transform) const
{
    int planes = 0;
    for (const FACE* f = firstFace(body); f; f = f->next()) {
        // The counter moves on only for plane faces, because the earlier conditions end the test
        // for the others. With faces plane, cone, plane and which = 1, the cone is not counted and
        // the third face is taken.
        if (f->geometry() == nullptr || !is_PLANE(f->geometry()) || planes++ != which)
            continue;
        SPAposition c;
        SPAunit_vector n;
        SPAvector major;
        if (!loopCircle(f->loop(), c, n, major))
            return false;
        if (centre)
            *centre = placedPosition(body, c, transform);
        if (radius)
            *radius = major.len();
        return true;
    }
    return false;
}

Vector ConeObject::getStartPoint(Vector& out, const SPAtransf* transform)
{
    // Cleared first because capCircle writes nothing when it fails; this is what makes the answer
    // zero for a cone without caps.
    out = Vector();
    capCircle(0, &out, nullptr, transform);
    return out;
}

Vector ConeObject::getEndPoint(Vector& out, const SPAtransf* transform)
{
    out = Vector();
    capCircle(1, &out, nullptr, transform);
    return out;
}

double ConeObject::getStartRadius() const
{
    double r = 0.0;
    return capCircle(0, nullptr, &r, nullptr) ? r : 0.0;
}

double ConeObject::getEndRadius() const
{
    double r = 0.0;
    return capCircle(1, nullptr, &r, nullptr) ? r : 0.0;
}

Vector ConeObject::getCentre(Vector& out, const SPAtransf* transform)
{
    return BendObject::getCentre(*this, out, transform);
}

Vector ConeObject::getSnapPoint(const Vector& point, bool&)
{
    Vector S, E;
    getStartPoint(S, nullptr);
    getEndPoint(E, nullptr);
    const Vector u = unitVector(E - S);
    // The plane stands square to the axis and passes through the point, so its crossing with the
    // axis is the foot of the point.
    Vector F = intersectSegmentWithPlane(S, E, u, u * point);
    const double rStart = taperRadius(getStartRadius()), rEnd = taperRadius(getEndRadius());
    const double d1 = vectorLength(F - S), d2 = vectorLength(F - E);
    // A positive product means that both ends lie on the same side of the foot, so it is outside
    // the cone and its radius must be extrapolated. The test for unequal distances keeps the
    // divisors below from being zero.
    if ((F - S) * (F - E) > 0.0 && d1 != d2) {
        const double r = d1 < d2 ? rStart - (rEnd - rStart) * d1 / (d2 - d1) : rEnd + (rEnd - rStart) * d2 / (d1 - d2);
        // A negative radius means that the foot has passed the apex, so it is set back to where
        // the taper reaches zero. With radii 0.3 and 0.1 and length 2, a foot 4 from the start
        // gets radius -0.1; the factor is 2 * 0.3 / -0.2 = -3, which puts F 3 from the start
        // towards the end.
        if (r < 0.0 && rEnd != rStart)
            F = S - u * (vectorLength(E - S) * rStart / (rEnd - rStart));
    }
    return F;
}

Vector ConeObject::project2DPtOnAxis(double x, double y)
{
    RotVkNode* host = getHostNode();
    threeDrawClass_c* window = host ? host->getWindow() : nullptr;
    if (window == nullptr) {
        std::cout << "Error in ConeObject::project2DPtOnAxis" << std::endl;
        return Vector();
    }
    // The point of the axis nearest the view ray through the pick (an
    // upright cone has no crossing with the ray in the world's XY plane).
    Vector local;
    axisPointUnderPick(x, y, local);
    bool found = false;
    // Snapping again applies the apex limit to the picked point too.
    return getSnapPoint(local, found);
}

// Works out the radius at the target from the present taper, then builds a new cone between the
// target and the end that stays. The target is used as given and is expected to lie on the axis,
// since the distances to both ends stand for positions along it.
int ConeObject::extendTo(const Vector& target, bool start)
{
    Vector S, E;
    getStartPoint(S, nullptr);
    getEndPoint(E, nullptr);
    double rStart = taperRadius(getStartRadius()), rEnd = taperRadius(getEndRadius());
    Vector a = target;
    const double d1 = vectorLength(a - S), d2 = vectorLength(a - E);
    double r = 0.0;
    // Between the ends the radius is interpolated: radii 0.3 and 0.1, length 2 and a target 0.5
    // from the start give 0.3 - 0.2 * 0.5 / 2 = 0.25. Equal distances come here as well, since the
    // other branches divide by their difference.
    if ((a - S) * (a - E) < 0.0 || d1 == d2) {
        r = d1 + d2 > 0.0 ? rStart + (rEnd - rStart) * d1 / (d1 + d2) : rStart;
    } else if (d1 < d2) {
        if (rStart != 0.0) {
            // Beyond the start d2 - d1 is the cone's length, so this carries the taper on: radii
            // 0.3 and 0.1, length 2 and a target 1 before the start give 0.3 + 0.2 * 1 / 2 = 0.4.
            r = rStart - (rEnd - rStart) * d1 / (d2 - d1);
        } else {
            // Nothing lies beyond an apex: the cone stays as it is.
            a = S;
            r = apexRadius;
            // When the end is the one to move, the old end takes the start's place. Otherwise both
            // ends of the new cone would be the apex and its length zero. The result covers the
            // same space with start and end exchanged.
            if (!start) {
                S = E;
                rStart = rEnd;
            }
        }
    } else if (rEnd != 0.0) {
        r = rEnd + (rEnd - rStart) * d2 / (d1 - d2);
    } else {
        // The mirror case of a pointed start: the target is held at the end's apex, and moving the
        // start exchanges the ends for the same reason.
        a = E;
        r = apexRadius;
        if (start) {
            E = S;
            rEnd = rStart;
        }
    }
    // The taper was worked out with true zeros; the radii are raised again because the body is
    // built with no radius below apexRadius.
    r = std::max(r, apexRadius);
    if (start)
        rEnd = std::max(rEnd, apexRadius);
    else
        rStart = std::max(rStart, apexRadius);
    // The three points are taken back through the body's own transform, so the new geometry is
    // built in the frame beneath it. The radii go in unchanged.
    if (body && body->transform()) {
        const SPAtransf inverse = body->transform()->transform().inverse();
        a = toVector(toPosition(a) * inverse);
        S = toVector(toPosition(S) * inverse);
        E = toVector(toPosition(E) * inverse);
    }
    const Vector from = start ? a : S, to = start ? E : a;
    const double rFrom = start ? r : rStart, rTo = start ? rEnd : r;
    BODY* made = nullptr;
    const outcome built = bracket(sourcePath, __LINE__, [&](outcome& result) {
        result = api_make_cone_pos(from.x, from.y, from.z, to.x, to.y, to.z, rFrom, rTo, made);
    });
    // The old body is still in place at this point, so a failure only has to delete whatever was
    // made.
    if (!built.ok() || made == nullptr) {
        if (made)
            bracket(sourcePath, __LINE__, [&](outcome& result) { result = api_del_entity(made); });
        return 0;
    }
    replaceBody(made, true);
    return 1;
}

int ConeObject::extendStartTo(const Vector& position) { return extendTo(position, true); }
int ConeObject::extendEndTo(const Vector& position) { return extendTo(position, false); }

int ConeObject::extendNearerEndTo(const Vector& position, const Vector& reference)
{
    Vector S, E;
    getStartPoint(S, nullptr);
    getEndPoint(E, nullptr);
    // The reference point alone decides which end moves; the target plays no part in the choice.
    if (vectorLength(reference - S) < vectorLength(reference - E))
        return extendStartTo(position);
    return extendEndTo(position);
}

bool ConeObject::isDuplicateOf(Global3DEntity* other) { return isDuplicateOf(other, nullptr, nullptr); }

bool ConeObject::isDuplicateOf(Global3DEntity* other, const SPAtransf* mine, const SPAtransf* theirs)
{
    auto* cone = dynamic_cast<ConeObject*>(other);
    if (other == nullptr || cone == nullptr || other->getType() != getType())
        return false;
    struct Narrow {
        Vector P, Q, D;
        double rStart, rEnd;
        double taper;
        bool valid;
    };
    // Brings a cone into one standard form, narrow end first and taper never negative, so that two
    // cones fitted in opposite directions can be compared.
    auto narrowFirst = [](ConeObject& c, const SPAtransf* t) {
        Narrow n{};
        c.getStartPoint(n.P, t);
        c.getEndPoint(n.Q, t);
        n.D = c.getAxisDirection(t);
        n.rStart = c.getStartRadius();
        n.rEnd = c.getEndRadius();
        const bool startIsApex = taperRadius(n.rStart) == 0.0;
        // At most one end becomes zero. If both were at the apex radius, the end would keep its
        // 0.00001.
        if (startIsApex)
            n.rStart = 0.0;
        else if (taperRadius(n.rEnd) == 0.0)
            n.rEnd = 0.0;
        if (n.rEnd < n.rStart) {
            std::swap(n.P, n.Q);
            std::swap(n.rStart, n.rEnd);
            n.D = -n.D;
        }
        const double length = vectorLength(n.Q - n.P);
        // A cone without caps has both points at zero, so it fails here and matches nothing.
        n.valid = length > 0.0;
        n.taper = n.valid ? (n.rEnd - n.rStart) / length : 0.0;
        return n;
    };
    const Narrow a = narrowFirst(*this, mine), b = narrowFirst(*cone, theirs);
    if (!a.valid || !b.valid)
        return false;
    // Two straight tubes have no taper to compare; a straight one and a
    // tapered one are not the same.
    constexpr double straight = 1e-12;
    const bool aStraight = std::fabs(a.taper) <= straight, bStraight = std::fabs(b.taper) <= straight;
    if (aStraight != bStraight)
        return false;
    // Both ratios are tested because either taper may be the larger: 0.10 against 0.12 gives 0.83
    // and passes, 0.10 against 0.13 gives 0.77 and fails. Straight cones never get here, so
    // neither divisor is zero.
    if (!aStraight && (a.taper / b.taper < 0.8 || b.taper / a.taper < 0.8))
        return false;
    // The factor turns radians into degrees for the limit of 3.
    const double angle = clampedAcos(unitVector(a.D) * unitVector(b.D)) * 57.29577951308232;
    if (angle > 3.0)
        return false;
    // The distance is taken to the axis as an endless line, so a shift along the axis does not
    // count.
    return pointLineDistance(a.D, a.P, b.P) <= 0.05;
}

ThreeDEntity* ConeObject::copy(RotVkNode* node, ThreeDEntity* parent, int deep)
{
    return bodygeometry::copyWithChildren(*this, node, parent, deep, ArCONE);
}

int ConeObject::exportMacro()
{
    if (!isSelected())
        return 0;
    MacroExportState& s = macroExportState();
    // Level and colour go out before the cone, since MicroStation applies the active settings to
    // elements placed afterwards.
    if (s.microStation && s.exportTextStream)
        *s.exportTextStream << "\t MbeSendCommand \"ACTIVE LEVEL 6\"" << '\n'
                            << "\t MbeSendCommand \"ACTIVE COLOR 4\"" << '\n';
    const ModelDocument* document = hostDocument(getHostNode());
    const SPAtransf T = getTransfFromToNode(this, document ? document->getRootNode() : nullptr, true);
    Vector P, Q;
    getStartPoint(P, &T);
    getEndPoint(Q, &T);
    const Vector D = getAxisDirection(&T);
    // The radii go to the writers as read back, so a pointed end is handed over as 0.00001 and not
    // as zero.
    const double rStart = getStartRadius(), rEnd = getEndRadius();
    const double L = vectorLength(P - Q);
    const std::string name = getName() ? getName() : "";
    if (s.microStation) {
        if (s.exportTextStream)
            writeBasicCone(*s.exportTextStream, P, rStart, D, L, rEnd, Q);
        sendConeToCad(P, rStart, D, L, rEnd, Q);
    }
    // Without a file of its own this format shares the text stream; with neither, no element name
    // is used up.
    if (s.ddp)
        if (std::ostream* out = s.ddpFile ? s.ddpFile : s.exportTextStream)
            writeDdpCone(*out, nextExportElementName(), P, Q, rStart, rEnd, 0.0, 0.0, D, L);
    if (s.macro) {
        const std::string element = nextExportElementName();
        if (s.depth < 3)
            throwWrongQuorbelLevel(name.c_str());
        writeQuorbelSnout(element.c_str(), P, Q, rStart, rEnd, L);
    }
    // The SCAD records are in the cone's own frame.
    if (s.obj && s.exportTextStream) {
        Vector S0, E0;
        getStartPoint(S0, nullptr);
        getEndPoint(E0, nullptr);
        std::ostream& out = *s.exportTextStream;
        out << "Extruded Section " << '\n'
            << "Type "
            << "Reducer" << '\n'
            << "Name " << recordSafeName(name, 0) << '\n'
            << "Start " << S0 << '\n'
            << "End " << E0 << '\n'
            << "Length " << vectorLength(S0 - E0) << '\n'
            << "Radius Start" << rStart << '\n'
            << "Radius End" << rEnd << '\n';
    }
    return 1;
}
