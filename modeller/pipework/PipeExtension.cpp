// Pipes made between two points and pipes stretched to a point: the ends
// (0,0) and (0,1) of a pipe are the run ends that the other objects of a run
// connect to, and the body is a cylinder between them.
#include "PipeObject.h"

#include "modeller/solids/ATTRIB_CONNECT.h"
#include "modeller/solids/ATTRIB_KEY_STRING.h"
#include "modeller/solids/ATTRIB_NODE_PTR.h"
#include "modeller/solids/CylinderBuilders.h"
#include "modeller/solids/KernelCalls.h"

#include "modeller/entities/EntityTransforms.h"
#include "modeller/shell/MainWindowServices.h"
#include "modeller/entities/EntityHost.h"
#include "modeller/model/ModelDocument.h"

#include "kernel/Construction.h"
#include "kernel/ENTITY_LIST.h"
#include "kernel/Startup.h"
#include "kernel/Topology.h"

#include "core/KeyValueText.h"
#include "core/PlaneLineGeometry.h"

#include <cmath>

namespace {

constexpr const char* sourcePath = "src\\Objects\\pipeObject";

// The line is passed in so that the ApiLocation names the calling place instead of this helper.
template <class F>
void bracket(F f, int line)
{
    runSolidApi([&](outcome&) { f(); }, ApiLocation{sourcePath, line});
}

SPAposition asPosition(const Vector& v) { return SPAposition(v.x, v.y, v.z); }
// The message shown when the kernel gives no body for a reshaped pipe.
constexpr const char* noBodyMessage = "The pipe could not be rebuilt; it keeps its former shape.";
SPAvector asVector(const Vector& v) { return SPAvector(v.x, v.y, v.z); }
Vector toVector(const SPAposition& p) { return Vector(p.x(), p.y(), p.z()); }

// The roll of a pipe from a to b: the part of reference - a across the axis.
Vector rollDirection(const Vector& a, const Vector& b, const Vector& reference)
{
    const Vector axis = unitVector(b - a);
    const Vector r = reference - a;
    // Taking away the part along the axis leaves the sideways part. For a pipe from (0,0,0) to
    // (10,0,0) and reference (3,4,0), the part along is 3, across is (0,4,0) and the roll is
    // (0,1,0).
    const Vector across = r - axis * (r * axis);
    // A reference on the axis gives no sideways part, so some perpendicular is used instead of
    // dividing by almost zero.
    return vectorLength(across) < 1e-12 ? perpendicularVector(axis) : unitVector(across);
}

}  // namespace

// Makes the cylinder and its two run ends from the given points, with a roll taken from reference.
// Bad input or a failed cylinder leaves body null without a message, so a caller has to check for
// a body afterwards.
PipeObject::PipeObject(const Vector& a, const Vector& b, const Vector& reference, double radius, RotVkNode* node,
                       const char* text, ThreeDEntity* parent, const std::string& sizeText)
    : Global3DEntity(node, parent)
{
    fitType = ArPIPE;
    storeName(text);
    // Written as a negated comparison so that a NaN radius is refused along with zero and negative
    // ones. Ends closer than 1e-9 give no usable axis.
    if (!(radius > 0.0) || vectorLength(b - a) < 1e-9)
        return;
    BODY* made = makeCylinder(asPosition(a), asPosition(b), radius);
    if (made == nullptr)
        return;
    body = made;
    const Vector axis = unitVector(b - a);
    const Vector up = rollDirection(a, b, reference);
    bracket(
        [&] {
            // Both connectors point out of the pipe, so the start takes the reversed axis. They
            // share one up direction, which keeps the roll the same at both ends.
            auto* start = ACIS_NEW ATTRIB_CONNECT(body, asPosition(a), asVector(-axis), asVector(up), 0, 0);
            auto* end = ACIS_NEW ATTRIB_CONNECT(body, asPosition(b), asVector(axis), asVector(up), 0, 1);
            start->setRadius(radius);
            end->setRadius(radius);
            // The size text is escaped because it is stored inside key text, where a raw key sign
            // would be read as structure.
            if (!sizeText.empty())
                ACIS_NEW ATTRIB_KEY_STRING(body, ("de-" + escapeKeySigns(sizeText)).c_str(), nullptr);
        },
        __LINE__);
    // The node pointer has to be on the body before the lookup below can find it and give it a
    // parent.
    attachNodePointer();
    if (parent)
        if (ATTRIB_NODE_PTR* attribute = findNodePtrAttrib(body))
            api_node_ptr_set_parent(parent->getAcisEntity(), attribute);
}

// Has no reference point, so the connectors come from addDefaultConnectors, which reads the ends
// back from the finished body. A failure is reported and leaves the pipe without body, connectors
// or node pointer.
PipeObject::PipeObject(const Vector& start, const Vector& end, double radius, RotVkNode* node)
    : Global3DEntity(node)
{
    fitType = ArPIPE;
    if (radius > 0.0 && vectorLength(end - start) >= 1e-9)
        body = makeCylinder(asPosition(start), asPosition(end), radius);
    if (body == nullptr) {
        reportApiError(0, sourcePath, __LINE__);
        return;
    }
    addDefaultConnectors();
    writeNodePointer();
}

PipeObject::PipeObject(const Vector& start, const Vector& end, double radius, RotVkNode* node, const char* name,
                       ThreeDEntity* parent)
    : Global3DEntity(node, parent)
{
    fitType = ArPIPE;
    if (radius > 0.0 && vectorLength(end - start) >= 1e-9)
        body = makeCylinder(asPosition(start), asPosition(end), radius);
    if (body == nullptr) {
        reportApiError(0, sourcePath, __LINE__);
        return;
    }
    addDefaultConnectors();
    writeNodePointer();
    // The name is set last, once the body and its node pointer exist; a pipe whose body failed
    // returns earlier and stays unnamed.
    if (name != nullptr)
        setName(name);
}

// The common last step of the reshaping methods. A null body shows the message and changes
// nothing, so they can pass on a failed result directly. The transform cache is refreshed after
// the swap because it was filled from the former body.
bool PipeObject::takeBody(BODY* made)
{
    if (made == nullptr) {
        showStatusMessage(noBodyMessage);
        return false;
    }
    replaceBody(made, true);
    refreshTransformCache();
    return true;
}

namespace {
// The inverse of the body's own transform (identity without one).
SPAtransf inverseBodyTransform(const BODY* body)
{
    return body && body->transform() ? body->transform()->transform().inverse() : SPAtransf();
}
}  // namespace

// Takes both ends in the outer frame and builds the cylinder in the body's own coordinates.
// Returns 1 when the body was replaced and 0 when the old one was kept.
int PipeObject::rebuildCylinder(const Vector& start, const Vector& end, const SPAtransf* frame)
{
    const double r = getRadius();
    SPAtransf toLocal = frame ? frame->inverse() : SPAtransf();
    // The frame is undone first and the body's transform second. With no frame and a body shifted
    // by (10,0,0), a start at (12,0,0) becomes (2,0,0) locally; skipping this would apply the
    // shift twice.
    if (body && body->transform())
        toLocal = toLocal * inverseBodyTransform(body);
    const Vector a = toVector(asPosition(start) * toLocal);
    const Vector b = toVector(asPosition(end) * toLocal);
    BODY* made = r > 0.0 && vectorLength(b - a) >= 1e-9 ? makeCylinder(asPosition(a), asPosition(b), r) : nullptr;
    return takeBody(made) ? 1 : 0;
}

void PipeObject::setStartPoint(const Vector& start, const SPAtransf* frame)
{
    Vector kept;
    // The far end is read before the rebuild, since afterwards it could no longer be taken from
    // the old body.
    getEndPoint(kept, nullptr);
    rebuildCylinder(start, kept, frame ? frame : nullptr);
}

void PipeObject::setEndPoint(const Vector& end, const SPAtransf* frame)
{
    Vector kept;
    getStartPoint(kept, nullptr);
    rebuildCylinder(kept, end, frame ? frame : nullptr);
}

// Keeps both ends and changes the thickness. Without force an equal radius returns 0 at once, so 0
// can mean no change was needed as well as failure.
int PipeObject::setRadius(double radius, int force)
{
    if (!force && radius == getRadius())
        return 0;
    if (body == nullptr || !(radius > 0.0))
        return 0;
    Vector s, e;
    getStartPoint(s, nullptr);
    getEndPoint(e, nullptr);
    const SPAtransf toLocal = inverseBodyTransform(body);
    const Vector a = toVector(asPosition(s) * toLocal), b = toVector(asPosition(e) * toLocal);
    BODY* made = vectorLength(b - a) >= 1e-9 ? makeCylinder(asPosition(a), asPosition(b), radius) : nullptr;
    return takeBody(made) ? 1 : 0;
}

// Moves the end nearer to near onto point and holds the other end. The return value is
// hasTransform on every path, so it does not tell whether the pipe was stretched.
int PipeObject::extendToPoint(const Vector& point, const Vector& near)
{
    ATTRIB_CONNECT* a = getConnector(0, 0);
    ATTRIB_CONNECT* b = getConnector(0, 1);
    double radius = getRadius();
    // A body that cannot give a radius may still have one recorded on its first connector.
    if (!(radius > 0.0) && a)
        radius = a->getRadius();
    if (getBody() == nullptr || a == nullptr || b == nullptr) {
        // A pipe that lost its body is built afresh from near to point.
        if (!(radius > 0.0) || vectorLength(point - near) < 1e-9)
            return hasTransform;
        BODY* made = makeCylinder(asPosition(near), asPosition(point), radius);
        if (made == nullptr) {
            showStatusMessage(noBodyMessage);
            return hasTransform;
        }
        replaceBody(made, false);
        const Vector axis = unitVector(point - near);
        const Vector up = perpendicularVector(axis);
        bracket(
            [&] {
                // The lost body took its connectors with it, so new ones are made: (0,0) at near
                // and (0,1) at point, both facing outwards.
                ACIS_NEW ATTRIB_CONNECT(body, asPosition(near), asVector(-axis), asVector(up), 0, 0);
                ACIS_NEW ATTRIB_CONNECT(body, asPosition(point), asVector(axis), asVector(up), 0, 1);
            },
            __LINE__);
        refreshTransformCache();
        deleteDisplayLists();
        return hasTransform;
    }
    Vector S, E;
    getStartPoint(S, nullptr);
    getEndPoint(E, nullptr);
    const SPAtransf toLocal = inverseBodyTransform(body);
    BODY* made = nullptr;
    if (isSolid()) {
        // On equal distances the start moves.
        const bool movesStart = vectorLength(S - near) <= vectorLength(E - near);
        // The new ends keep their roles: a moved start is still the first point, so the pipe's
        // direction is not reversed by stretching it at the start.
        const Vector ownA = toVector(asPosition(movesStart ? point : S) * toLocal);
        const Vector ownB = toVector(asPosition(movesStart ? E : point) * toLocal);
        if (vectorLength(ownB - ownA) >= 1e-9 && radius > 0.0)
            made = makeCylinder(asPosition(ownA), asPosition(ownB), radius);
    } else {
        // On equal distances the end moves.
        const bool movesStart = vectorLength(E - near) > vectorLength(S - near);
        const Vector kept = movesStart ? E : S;
        const Vector ownA = toVector(asPosition(movesStart ? point : S) * toLocal);
        const Vector ownB = toVector(asPosition(movesStart ? E : point) * toLocal);
        if (vectorLength(ownB - ownA) >= 1e-9) {
            // The roll argument is a point and not a direction, hence the offset from ownA.
            const Vector roll = ownA + perpendicularVector(unitVector(ownB - ownA));
            if (!api_make_cyl_placeholder(ownA, ownB, roll, radius, made).ok())
                made = nullptr;
        }
        if (made != nullptr) {
            // localEnds takes a catalogue pipe's far end from this length, so it must follow the
            // new shape. Holding (0,0,0) and stretching to (5,0,0) stores 5. It is set only once
            // the placeholder body exists, so a failure keeps the old length.
            centrelineLength = static_cast<float>(vectorLength(kept - point));
            if (ModelDocument* document = hostDocument(getHostNode()))
                document->noteHistoryState(0);
        }
    }
    if (made == nullptr) {
        showStatusMessage(noBodyMessage);
        return hasTransform;
    }
    replaceBody(made, true);
    deleteConnectorDisplayList();
    refreshTransformCache();
    return hasTransform;
}

// Carries the connectors of the former body over to the new one and sets the first two of type 0
// on its ends. Returns 1 when both were placed and 0 otherwise.
int PipeObject::relinkConnectors(BODY* formerBody)
{
    if (formerBody == nullptr || body == nullptr)
        return 0;
    ENTITY_LIST list = listConnections(formerBody);
    const int n = list.count();
    if (n == 0)
        return 0;
    ATTRIB_CONNECT* A = nullptr;
    ATTRIB_CONNECT* B = nullptr;
    int i = 0;
    // Stops just after the second type 0 connector, and the last loop goes on from the same i. For
    // types 0, 1, 0, 0 the second is moved here, the first and third become A and B, and the
    // fourth is moved at the end.
    for (; i < n && B == nullptr; ++i) {
        auto* c = static_cast<ATTRIB_CONNECT*>(list[i]);
        if (connectorTypeOf(c) != 0)
            c->move(body);
        else if (A == nullptr)
            A = c;
        else
            B = c;
    }
    // With fewer than two run ends there is no axis to compare, so a single one is moved over with
    // its position unchanged.
    if (B == nullptr) {
        if (A)
            A->move(body);
        return 0;
    }
    // An explicit identity keeps the ends in body coordinates, where connector positions are
    // stored; a null pointer would apply the body's transform.
    const SPAtransf identity;
    Vector S, E;
    getStartPoint(S, &identity);
    getEndPoint(E, &identity);
    const Vector u = vectorLength(E - S) > 0.0 ? unitVector(E - S) : Vector(1.0, 0.0, 0.0);
    const Vector nS = getStartEdgeNormal(&identity), nE = getEndEdgeNormal(&identity);
    const Vector pA = toVector(A->getPosition()), pB = toVector(B->getPosition());
    bool misaligned = false;
    if (vectorLength(pB - pA) > 0.0) {
        double c = u * unitVector(pB - pA);
        // Rounding can push the product of two unit vectors slightly past 1, and acos would then
        // give NaN.
        c = c > 1.0 ? 1.0 : (c < -1.0 ? -1.0 : c);
        // Measures how far the far end swings sideways. At an angle of 0.001 radians a length of 2
        // gives 0.002 and keeps its connections, while a length of 5 gives 0.005 and loses them.
        // An exactly reversed axis also counts as aligned.
        misaligned = vectorLength(E - S) * std::sin(std::acos(c)) > 0.003;
    }
    // N is the connector nearer the new start, whichever came first in the list; on equal
    // distances B takes the start.
    ATTRIB_CONNECT* N = vectorLength(pA - S) < vectorLength(pB - S) ? A : B;
    ATTRIB_CONNECT* F = N == A ? B : A;
    if (misaligned) {
        disconnectConnector(N);
        disconnectConnector(F);
    }
    N->move(body);
    F->move(body);
    api_connection_set_position(N, asPosition(S));
    api_connection_set_direction(N, asVector(-u));
    // A zero normal means the end has no circular edge, so the connector keeps its former up
    // direction.
    if (vectorLength(nS) > 0.0)
        api_connection_set_up_direction(N, asVector(nS));
    api_connection_set_position(F, asPosition(E));
    api_connection_set_direction(F, asVector(u));
    if (vectorLength(nE) > 0.0)
        api_connection_set_up_direction(F, asVector(nE));
    for (; i < n; ++i)
        static_cast<ATTRIB_CONNECT*>(list[i])->move(body);
    return 1;
}

// Stretches this pipe to the connector of other that mates with it. Nothing happens when there is
// no mating connector or when this pipe lacks one of its run ends.
void PipeObject::snapEndToObject(Global3DEntity* other)
{
    if (other == nullptr)
        return;
    // Positions from other are in its own frame and have to be brought into this pipe's frame
    // before distances are compared.
    const SPAtransf T = getRelativeTransform(other->getHostNode(), getHostNode(), other->getParentEntity(),
                                             getParentEntity());
    ATTRIB_CONNECT* K1 = getCommonTypeConnector(other, 0);
    ATTRIB_CONNECT* K2 = findMatingConnector(other, false);
    if (K2 == nullptr)
        return;
    Vector p1, p2;
    if (K1)
        other->getConnectorPosition(p1, K1);
    other->getConnectorPosition(p2, K2);
    p1 = toVector(asPosition(p1) * T);
    p2 = toVector(asPosition(p2) * T);
    ATTRIB_CONNECT* c0 = getConnector(0, 0);
    ATTRIB_CONNECT* c1 = getConnector(0, 1);
    if (c0 == nullptr || c1 == nullptr)
        return;
    Vector q0, q1;
    getConnectorPosition(q0, c0);
    getConnectorPosition(q1, c1);
    // The target is the mating connector p2. The end closer to p1 is passed as near, which makes
    // extendToPoint move that one; on equal distances it is the second end.
    extendToPoint(p2, vectorLength(p1 - q1) <= vectorLength(p1 - q0) ? q1 : q0);
}

// Asks both objects, and needs a mate from each side. The connector returned belongs to other, not
// to this pipe.
ATTRIB_CONNECT* PipeObject::getSharedConnection(Global3DEntity* other)
{
    if (other == nullptr || findMatingConnector(other, false) == nullptr)
        return nullptr;
    return other->findMatingConnector(this, false);
}

// Cuts or lengthens the pipe to where its line meets the plane and returns the connector that was
// moved. Null means that nothing was moved.
ATTRIB_CONNECT* PipeObject::trimToPlane(const Vector& n, double d, bool useFreeEnd)
{
    ATTRIB_CONNECT* c0 = getConnector(0, 0);
    ATTRIB_CONNECT* c1 = getConnector(0, 1);
    if (c0 == nullptr || c1 == nullptr)
        return nullptr;
    Vector p0, p1;
    getConnectorPosition(p0, c0);
    getConnectorPosition(p1, c1);
    const Vector x = intersectSegmentWithPlane(p0, p1, n, d);
    // With exactly one free end, that end is moved whatever side of the plane it is on, so the
    // connected end stays in place.
    if (useFreeEnd && countFreeConnectors() == 1) {
        if (!c0->isConnected()) {
            moveConnectorTo(x, p0);
            return c0;
        }
        if (!c1->isConnected()) {
            moveConnectorTo(x, p1);
            return c1;
        }
    }
    auto angleTo = [&](ATTRIB_CONNECT* c) {
        Vector dir;
        getConnectorDirection(dir, c);
        double k = unitVector(n) * unitVector(dir);
        return std::acos(k > 1.0 ? 1.0 : (k < -1.0 ? -1.0 : k));
    };
    // The end that faces along n is held and the other moves. For a pipe along +x and n = (1,0,0),
    // c1 is at angle 0 and c0 at 180 degrees, so c0 moves. Equal angles move c1. The point is
    // tested against the held connector first.
    if (angleTo(c1) < angleTo(c0)) {
        if (!isPointAwayFromConnector(x, c1))
            return nullptr;
        moveConnectorTo(x, p0);
        return c0;
    }
    if (!isPointAwayFromConnector(x, c0))
        return nullptr;
    moveConnectorTo(x, p1);
    return c1;
}

void PipeObject::refreshBody()
{
    // The radius is its own current value, so without force the call would return before
    // rebuilding anything.
    setRadius(getRadius(), 1);
    clearProblem();
    enable();
}
