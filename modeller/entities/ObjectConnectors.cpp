// Objects' connectors: listing, lookup, positions in the three frames,
// links, checks and the connection-status bits.
#include "EntityHost.h"
#include "EntityTransforms.h"
#include "Global3DEntity.h"

#include "modeller/shell/MainWindowServices.h"
#include "modeller/solids/ATTRIB_CONNECT.h"
#include "modeller/solids/KernelCalls.h"

#include "core/MatrixStack.h"
#include "core/PlaneLineGeometry.h"
#include "kernel/ATTRIB.h"
#include "kernel/ENTITY_LIST.h"
#include "kernel/Topology.h"

#include <algorithm>
#include <cmath>

namespace {

// One degree in radians, the tolerance of areConnectorsInLine and isConnectionValid.
constexpr double oneDegree = 0.017453292519943295;

Vector toVector(const SPAposition& p) { return Vector(p.x(), p.y(), p.z()); }
Vector toVector(const SPAvector& v) { return Vector(v.x(), v.y(), v.z()); }

// The program-wide placement transform used by getPlacedConnectorFrame.
SPAtransf& currentPlacement() { return workingTransform(); }

}  // namespace

// A connector hangs on a body or on one of its faces. From a face the climb goes through shell and
// lump, and a face not yet built into a body gives null, as does any other kind of owner.
BODY* Global3DEntity::getAttributeOwnerBody(const ATTRIB_CONNECT* connector)
{
    if (connector == nullptr)
        return nullptr;
    ENTITY* owner = connector->entity();
    if (owner == nullptr)
        return nullptr;
    if (is_BODY(owner))
        return static_cast<BODY*>(owner);
    if (owner->identity(0) == FACE_TYPE) {
        auto* f = static_cast<FACE*>(owner);
        if (f->shell() && f->shell()->lump())
            return f->shell()->lump()->body();
    }
    return nullptr;
}

// Tries the cheapest answer first: this object's own body, then the objects under the host node,
// then findObjectOfBody. An owner that is not of kind EkOBJECT gives null, so callers must check
// the result.
Global3DEntity* Global3DEntity::ownerObjectOf(const ATTRIB_CONNECT* connector) const
{
    BODY* b = getAttributeOwnerBody(connector);
    if (b == nullptr)
        return nullptr;
    if (b == body)
        return const_cast<Global3DEntity*>(this);
    ThreeDEntity* found = nullptr;
    if (hostNode)
        found = hostFindObjectByBody(hostNode, b);
    if (found == nullptr)
        found = findObjectOfBody(b);
    return (found && found->getEntityKind() == EkOBJECT) ? static_cast<Global3DEntity*>(found) : nullptr;
}

// The callback answers false so that findConnection goes on to the next connector instead of
// stopping. The result is a separate list, which lets transferRunConnectors move or delete
// connectors while it loops.
std::vector<ATTRIB_CONNECT*> Global3DEntity::connectorList() const
{
    std::vector<ATTRIB_CONNECT*> out;
    findConnection(body, [&out](ATTRIB_CONNECT* c) {
        out.push_back(c);
        return false;
    });
    return out;
}

int Global3DEntity::countFreeConnectors() const
{
    int n = 0;
    findConnection(body, [&n](ATTRIB_CONNECT* c) {
        // Type 3 is left out here; a free connector of that type is reported through the
        // CsOPEN_BRANCH bit in updateOpenBranchStatus.
        if (!c->isConnected() && connectorTypeOf(c) != 3)
            ++n;
        return false;
    });
    return n;
}

// True for three or more connectors with at most one free: 4 connectors with 1 free pass, 4 with 2
// free do not. Unlike countFreeConnectors, type 3 counts here too.
bool Global3DEntity::isMostlyConnected() const
{
    const std::vector<ATTRIB_CONNECT*> all = connectorList();
    if (all.size() <= 2)
        return false;
    int free = 0;
    for (ATTRIB_CONNECT* c : all)
        if (!c->isConnected())
            ++free;
    return free < 2;
}

bool Global3DEntity::hasConnectedConnector() const
{
    return findConnection(body, [](ATTRIB_CONNECT* c) { return c->isConnected(); }) != nullptr;
}

int Global3DEntity::nextConnectorSubtype(int type) const
{
    // Starting at -1 makes the first subtype 0 when the type has no connector yet. Gaps are not
    // filled: with subtypes 0 and 2 present the answer is 3.
    int highest = -1;
    findConnection(body, [type, &highest](ATTRIB_CONNECT* c) {
        if (connectorTypeOf(c) == type && connectorSubtypeOf(c) > highest)
            highest = connectorSubtypeOf(c);
        return false;
    });
    return highest + 1;
}

// Gathers the bodies at the far side of the connected connectors, not the connectors themselves.
// The bodies are added to whatever out already holds.
ENTITY_LIST& Global3DEntity::getConnectors(ENTITY_LIST& out)
{
    for (ATTRIB_CONNECT* c : connectorList())
        if (c->isConnected())
            if (BODY* b = getAttributeOwnerBody(c->getConnectedPartner()))
                out.add(b);
    return out;
}

ATTRIB_CONNECT* Global3DEntity::getConnector(int type, int subtype) const
{
    return findConnection(body, [type, subtype](ATTRIB_CONNECT* c) {
        return connectorTypeOf(c) == type && connectorSubtypeOf(c) == subtype;
    });
}

ATTRIB_CONNECT* Global3DEntity::getConnectorByType(int type) const
{
    return findConnection(body, [type](ATTRIB_CONNECT* c) { return connectorTypeOf(c) == type; });
}

ATTRIB_CONNECT* Global3DEntity::getConnectorBySubtype(int subtype) const
{
    return findConnection(body, [subtype](ATTRIB_CONNECT* c) { return connectorSubtypeOf(c) == subtype; });
}

ATTRIB_CONNECT* Global3DEntity::findFreeConnectorOfType(int type) const
{
    return findConnection(body,
                          [type](ATTRIB_CONNECT* c) { return !c->isConnected() && connectorTypeOf(c) == type; });
}

// The ends of a run are the connectors of type 0, told apart by subtype; transferRunConnectors
// relies on the same numbering, 0 and 1.
ATTRIB_CONNECT* Global3DEntity::getEndConnector(int end) const { return getConnector(0, end); }

namespace {
// Shared search behind the two nearest-connector lookups; a type of -1 matches every type.
// Distances are taken after the body's transform, so point must be given in that same frame and
// not in world coordinates.
template <class Accept>
ATTRIB_CONNECT* nearest(const Global3DEntity& object, BODY* body, const Vector& point, int type, Accept accept)
{
    ATTRIB_CONNECT* best = nullptr;
    // Also the search limit: a connector 1000000 or more away is never returned.
    double bound = 1000000.0;
    findConnection(body, [&](ATTRIB_CONNECT* c) {
        if ((type != -1 && connectorTypeOf(c) != type) || !accept(c))
            return false;
        Vector p;
        object.getConnectorPosition(p, c);
        const double d = vectorLength(p - point);
        // The strict comparison keeps the first connector found when two are equally near.
        if (d < bound) {
            bound = d;
            best = c;
        }
        return false;
    });
    return best;
}
}  // namespace

ATTRIB_CONNECT* Global3DEntity::findNearestConnector(const Vector& point, int type) const
{
    return nearest(*this, body, point, type, [](ATTRIB_CONNECT*) { return true; });
}

ATTRIB_CONNECT* Global3DEntity::findNearestFreeConnector(const Vector& point, int type) const
{
    return nearest(*this, body, point, type, [](ATTRIB_CONNECT* c) { return !c->isConnected(); });
}

// Connectors of types 3 and 4 are passed over even when asked for by type. A negative type accepts
// the remaining types, and a null except leaves nothing out.
ATTRIB_CONNECT* Global3DEntity::findConnectedConnector(int type, const ATTRIB_CONNECT* except) const
{
    return findConnection(body, [type, except](ATTRIB_CONNECT* c) {
        const int t = connectorTypeOf(c);
        return c != except && c->isConnected() && t != 3 && t != 4 && (type < 0 || t == type);
    });
}

// Finds the way on through the object when entering at c. Walking along a line of objects depends
// on it, as isPatchOrientationValid does to reach a neighbour's far end.
ATTRIB_CONNECT* Global3DEntity::getOtherConnector(const ATTRIB_CONNECT* c, bool sameGroupOnly)
{
    const bool tee = getObjectCode() == 'h';
    ATTRIB_CONNECT* remembered = nullptr;
    const int cSub = c ? connectorSubtypeOf(c) : -1;
    for (ATTRIB_CONNECT* k : connectorList()) {
        if (k == c)
            continue;
        // The group test applies only to connected connectors, by comparing the parent of the
        // object at the other side. A free connector has no such object and stays a candidate.
        if (k->isConnected() && sameGroupOnly) {
            Global3DEntity* owner = ownerObjectOf(k->getConnectedPartner());
            if (owner == nullptr || owner->getParentEntity() != parentEntity)
                continue;
        }
        if (tee) {
            // For object code 'h', entering at subtype 0 looks for subtype 1, and entering
            // anywhere else, or with c null (cSub is -1), looks for subtype 0. Entering at subtype
            // 2 thus leads to 0.
            const bool qualifies = (cSub != 0) ? connectorSubtypeOf(k) == 0 : connectorSubtypeOf(k) == 1;
            if (qualifies && k->isConnected())
                return k;
            // Fallback when no qualifying connector is connected: the last candidate visited is
            // returned, so the result can be a free connector.
            remembered = k;
        } else {
            const int t = connectorTypeOf(k);
            if (t != 3 && t != 4)
                return k;
        }
    }
    return remembered;
}

// When no connector has these ids, out keeps its former value.
bool Global3DEntity::getConnectorPositionByIds(Vector& out, int type, int subtype) const
{
    ATTRIB_CONNECT* c = getConnector(type, subtype);
    if (c == nullptr)
        return false;
    getConnectorPosition(out, c);
    return true;
}

// The position as the connector holds it, without the body's transform; getConnectorPosition
// applies that transform and getConnectorPositionWorld goes on to the world.
Vector Global3DEntity::getStoredConnectorPosition(Vector& out, const ATTRIB_CONNECT* c) const
{
    out = c ? toVector(c->getPosition()) : Vector();
    return out;
}

Vector Global3DEntity::getConnectorPosition(Vector& out, const ATTRIB_CONNECT* c) const
{
    if (c == nullptr)
        return out = Vector();
    SPAtransf B;
    bodyTransform(B);
    out = toVector(c->getPosition() * B);
    return out;
}

Vector Global3DEntity::getConnectorDirection(Vector& out, const ATTRIB_CONNECT* c) const
{
    if (c == nullptr)
        return out = Vector();
    SPAtransf B;
    bodyTransform(B);
    // Multiplied as an SPAvector, the direction is turned by the transform but not shifted by its
    // translation. Turning it into an SPAposition first would add the body's offset.
    out = toVector(c->getDirection() * B);
    return out;
}

Vector Global3DEntity::getConnectorReference(Vector& out, const ATTRIB_CONNECT* c) const
{
    if (c == nullptr)
        return out = Vector();
    SPAtransf B;
    bodyTransform(B);
    out = toVector(c->getUpDirection() * B);
    return out;
}

Vector Global3DEntity::getConnectorPositionWorld(Vector& out, const ATTRIB_CONNECT* c) const
{
    // Without a connector the default vector is still carried through placementToWorld, whereas
    // the direction and reference versions return it unchanged.
    Vector placed;
    if (c)
        getConnectorPosition(placed, c);
    out = toVector(SPAposition(placed.x, placed.y, placed.z) * placementToWorld());
    return out;
}

Vector Global3DEntity::getConnectorDirectionWorld(Vector& out, const ATTRIB_CONNECT* c) const
{
    if (c == nullptr)
        return out = Vector();
    Vector placed;
    getConnectorDirection(placed, c);
    out = toVector(SPAvector(placed.x, placed.y, placed.z) * placementToWorld());
    return out;
}

Vector Global3DEntity::getConnectorReferenceWorld(Vector& out, const ATTRIB_CONNECT* c) const
{
    if (c == nullptr)
        return out = Vector();
    Vector placed;
    getConnectorReference(placed, c);
    out = toVector(SPAvector(placed.x, placed.y, placed.z) * placementToWorld());
    return out;
}

// The angle is in radians and taken in world coordinates, because the two objects may stand in
// different frames. Connectors that face each other squarely give about pi, not 0.
double Global3DEntity::getConnectorAngle(const ATTRIB_CONNECT* a, const ATTRIB_CONNECT* b,
                                         const Global3DEntity* other) const
{
    Vector da, db;
    getConnectorDirectionWorld(da, a);
    if (other)
        other->getConnectorDirectionWorld(db, b);
    return angleBetween(da, db);
}

void Global3DEntity::getPlacedConnectorFrame(const ATTRIB_CONNECT* c, Vector& position, Vector& direction,
                                             Vector& reference, Vector& side) const
{
    if (c == nullptr) {
        position = direction = reference = side = Vector();
        return;
    }
    // The frame follows the program-wide working transform, not this object's bodyTransform, so
    // the caller must have set that transform beforehand.
    const SPAtransf& P = currentPlacement();
    position = toVector(c->getPosition() * P);
    direction = toVector(c->getDirection() * P);
    reference = toVector(c->getUpDirection() * P);
    // Only side is brought to unit length; direction and reference keep the length they have after
    // the transform.
    side = unitVector(crossProduct(direction, reference));
}

Vector Global3DEntity::intersectConnectorPlane(Vector& out, const ATTRIB_CONNECT* c, const Vector& a,
                                               const Vector& b) const
{
    Vector p, d;
    getConnectorPosition(p, c);
    getConnectorDirection(d, c);
    // The plane passes through the connector with its direction as normal, and d * p is the dot
    // product that gives its offset. With d (0,0,1) and p (5,5,3) the offset is 3, the plane z =
    // 3.
    out = intersectSegmentWithPlane(a, b, d, d * p);
    return out;
}

// Tells whether the point lies outside a wide cone ahead of the connector. For unit vectors the
// length of v - d is 2 sin(angle / 2), which passes 1 at 60 degrees: a point 45 degrees off gives
// 0.77 and is not away, one 90 degrees off gives 1.41 and is.
bool Global3DEntity::isPointAwayFromConnector(const Vector& point, const ATTRIB_CONNECT* c) const
{
    Vector p, d;
    getConnectorPosition(p, c);
    getConnectorDirection(d, c);
    Vector v = point - p;
    normaliseInPlace(v);
    return vectorLength(v - d) > 1.0;
}

bool Global3DEntity::areConnectorsInLine(ATTRIB_CONNECT* a, ATTRIB_CONNECT* b)
{
    if (a == nullptr || b == nullptr)
        return false;
    // The directions are compared as stored, so both connectors should belong to the same body.
    // Pointing the same way or opposite ways both count; a sideways offset is not noticed here but
    // in checkEccentricity.
    const double theta = angleBetween(toVector(a->getDirection()), toVector(b->getDirection()));
    return std::fabs(theta - M_PI) <= oneDegree || std::fabs(theta) <= oneDegree;
}

// Returns 0 for a straight run, 1 for an elbow, a bend or ends that are not in line, and 2 for
// parallel ends whose axes are offset.
int Global3DEntity::checkEccentricity(ATTRIB_CONNECT* a, ATTRIB_CONNECT* b)
{
    // Without both connectors there is no run to judge: it counts as straight.
    if (a == nullptr || b == nullptr)
        return 0;
    if (isElbow() || isBend() || !areConnectorsInLine(a, b))
        return 1;
    // Offset: the distance of one end from the other's axis.
    const Vector d = unitVector(toVector(a->getDirection()));
    const Vector v = toVector(a->getPosition()) - toVector(b->getPosition());
    const double along = v * d;
    // Pythagoras on the vector between the ends: with d (1,0,0) and v (-10,0,-3), v * v is 109,
    // along is -10 and the offset is 3, which returns 2. The max keeps a rounding error below zero
    // from making the root a NaN.
    const double offset = std::sqrt(std::max(0.0, v * v - along * along));
    return offset > 0.0001 ? 2 : 0;
}

// A connector without a partner, or whose partner's object cannot be found, counts as valid
// because there is nothing to contradict it. A connector on another body, or one joined to its own
// object, does not.
bool Global3DEntity::isConnectionValid(ATTRIB_CONNECT* c)
{
    if (c == nullptr)
        return true;
    if (getAttributeOwnerBody(c) != body)
        return false;
    ATTRIB_CONNECT* partner = c->getPartner();
    if (partner == nullptr)
        return true;
    Global3DEntity* other = ownerObjectOf(partner);
    if (other == nullptr)
        return true;
    if (other == this)
        return false;
    Vector a, b;
    getConnectorDirectionWorld(a, c);
    other->getConnectorDirectionWorld(b, partner);
    // Only directions that agree within one degree are refused, since mated connectors should face
    // each other. An angle of 180 degrees passes, and so does 90, so this is no test of exact
    // alignment.
    return angleBetween(a, b) > oneDegree;
}

// Checks that the neighbouring pipe or component lies behind the direction of c. Whenever no such
// neighbour or far connector can be found, the answer is true.
bool Global3DEntity::isPatchOrientationValid(const ATTRIB_CONNECT* c)
{
    if (c == nullptr)
        return true;
    Vector d;
    getConnectorDirection(d, c);
    ATTRIB_CONNECT* k = nullptr;
    Global3DEntity* next = nullptr;
    for (ATTRIB_CONNECT* candidate : connectorList()) {
        if (candidate == c || !candidate->isConnected())
            continue;
        Global3DEntity* o = ownerObjectOf(candidate->getConnectedPartner());
        // The first neighbour under the same parent that is not an actuator decides; later ones
        // are not looked at.
        if (o && !o->isActuator() && o->getParentEntity() == parentEntity) {
            k = candidate;
            next = o;
            break;
        }
    }
    if (next == nullptr || (next->getType() != ArPIPE && next->getType() != ArSTANDARD_COMPONENT))
        return true;
    ATTRIB_CONNECT* kp = k->getConnectedPartner();
    if (kp == nullptr)
        return true;
    ATTRIB_CONNECT* f = next->getOtherConnector(kp, true);
    if (f == nullptr)
        return true;
    Vector pk, pf;
    getConnectorPosition(pk, k);
    next->getConnectorPosition(pf, f);
    // The dot product is positive when the neighbour runs against d. With d (0,0,1) and k at z =
    // 0, a far end at z = -50 gives 50 and is valid, one at z = 50 gives -50 and is not.
    return (pk - pf) * d >= 0;
}

bool Global3DEntity::getFreeConnectorPositionIn(Global3DEntity* other, Vector& out)
{
    ATTRIB_CONNECT* free = findConnection(body, [](ATTRIB_CONNECT* c) { return !c->isConnected(); });
    if (free == nullptr || other == nullptr)
        return false;
    Vector p;
    getConnectorPosition(p, free);
    const SPAtransf T = getRelativeTransform(other->getHostNode(), hostNode, other->getParentEntity(), parentEntity);
    // T leads from the other object's frame into this one, as in mateToConnector, so its inverse
    // is needed to go the opposite way.
    out = toVector(SPAposition(p.x, p.y, p.z) * T.inverse());
    return true;
}

void Global3DEntity::connectConnectors(ATTRIB_CONNECT* a, ATTRIB_CONNECT* b)
{
    if (a == nullptr || b == nullptr)
        return;
    api_connect_attribs(a, b);
}

int Global3DEntity::disconnectConnector(ATTRIB_CONNECT* c)
{
    if (c && c->isConnected())
        api_disconnect_attrib(c);
    return 0;
}

// Hands the connectors of a former body over to the current one, so that links survive when the
// body is replaced. Returns 1 when there were connectors to move, otherwise 0.
int Global3DEntity::relinkConnectors(BODY* formerBody)
{
    if (formerBody == nullptr || body == nullptr)
        return 0;
    // The connectors are collected before the first move, because moving them changes what hangs
    // on formerBody.
    ENTITY_LIST list = listConnections(formerBody);
    if (list.count() == 0)
        return 0;
    for (int i = 0; i < list.count(); ++i)
        static_cast<ATTRIB_CONNECT*>(list[i])->move(body);
    return 1;
}

// Moves this object so that connector m meets connector n face to face, with their up directions
// matched. The other object stays where it is.
void Global3DEntity::mateToConnector(ATTRIB_CONNECT* m, ThreeDEntity* otherEntity, ATTRIB_CONNECT* n)
{
    if (m == nullptr || n == nullptr || otherEntity == nullptr || otherEntity->getEntityKind() != EkOBJECT)
        return;
    auto* O = static_cast<Global3DEntity*>(otherEntity);
    const SPAtransf T = getRelativeTransform(O->getHostNode(), hostNode, O->getParentEntity(), parentEntity);
    SPAtransf B;
    bodyTransform(B);
    const Vector a = toVector(m->getDirection() * B);
    const Vector u = toVector(m->getUpDirection() * B);
    const Vector p = toVector(m->getPosition() * B);
    SPAtransf OB;
    O->bodyTransform(OB);
    // OB places the connector in the other object's frame and T brings it into this one's; only
    // then can it be compared with a, u and p.
    const Vector b = toVector(n->getDirection() * OB * T);
    const Vector w = toVector(n->getUpDirection() * OB * T);
    const Vector q = toVector(n->getPosition() * OB * T);
    // The direction of n is negated so that m ends up pointing against it. Unit lengths leave
    // r3solve with directions alone to match.
    const Vector ua = unitVector(a), uminusb = unitVector(-b), uu = unitVector(u), uw = unitVector(w);
    const double pa[3] = {ua.x, ua.y, ua.z}, pb[3] = {uminusb.x, uminusb.y, uminusb.z};
    const double pu[3] = {uu.x, uu.y, uu.z}, pw[3] = {uw.x, uw.y, uw.z};
    double r[3] = {0, 0, 0};
    r3solve(pa, pb, pu, pw, r);
    // The factors act from left to right: p goes to the origin, the object turns about it, and the
    // origin goes to q. Turning before the first shift would swing p away and m would miss n.
    const SPAtransf M = translate_transf(SPAvector(-p.x, -p.y, -p.z)) * rotationTransf(Vector(r[0], r[1], r[2])) *
                        translate_transf(SPAvector(q.x, q.y, q.z));
    applyTransform(M);
}

// Sorts the type 4 connectors between this run and other, for instance after a run has been
// divided. Each one stays, is deleted or moves to other, depending on where its partner lies
// relative to the type 0 ends of both runs.
void Global3DEntity::transferRunConnectors(Global3DEntity* other)
{
    if (other == nullptr)
        return;
    ATTRIB_CONNECT* e0 = getConnector(0, 0);
    ATTRIB_CONNECT* e1 = getConnector(0, 1);
    ATTRIB_CONNECT* f0 = other->getConnector(0, 0);
    ATTRIB_CONNECT* f1 = other->getConnector(0, 1);
    for (ATTRIB_CONNECT* s : connectorList()) {
        if (connectorTypeOf(s) != 4)
            continue;
        ATTRIB_CONNECT* partner = s->getPartner();
        if (partner == nullptr || !partner->isConnected())
            continue;
        Global3DEntity* po = ownerObjectOf(partner);
        if (po == nullptr)
            continue;
        Vector q, qd, qr;
        po->getConnectorPosition(q, partner);
        po->getConnectorDirection(qd, partner);
        po->getConnectorReference(qr, partner);
        // With ends at x = 0 facing -x and x = 10 facing +x, a partner at (4,0,1) is away from
        // both and its connector stays here. One at (12,0,1) lies ahead of the second end, so this
        // run gives the connector up.
        const bool awayMine = isPointAwayFromConnector(q, e0) && isPointAwayFromConnector(q, e1);
        if (awayMine)
            continue;
        const bool awayOther = other->isPointAwayFromConnector(q, f0) && other->isPointAwayFromConnector(q, f1);
        // The partner lies ahead of an end of the other run as well, so neither run can carry the
        // connection.
        if (!awayOther) {
            api_delete_connection(s);
            continue;
        }
        const SPAtransf T = ThreeDEntity::getTransfToWorld(other, other->getHostNode(), true);
        const SPAposition tq = SPAposition(q.x, q.y, q.z) * T;
        // The tips of the direction and reference are transformed as points; subtracting the
        // transformed origin afterwards cancels the translation and leaves the turned vectors.
        const SPAposition td = SPAposition(q.x + qd.x, q.y + qd.y, q.z + qd.z) * T;
        const SPAposition tr = SPAposition(q.x + qr.x, q.y + qr.y, q.z + qr.z) * T;
        const SPAvector dir = td - tq;
        const SPAvector ref = tr - tq;
        api_connection_set_position(s, tq);
        // Reversed so that the connector faces its partner; the reference is kept the same way
        // round on both.
        api_connection_set_direction(s, -dir);
        api_connection_set_up_direction(s, ref);
        BODY* target = other->getBody();
        runSolidApi([&](outcome&) { s->move(target); });
    }
}

// Resets each connected type 4 connector to its partner's position, with the direction reversed
// and the same reference. It changes the connectors only, not the body or the partner.
void Global3DEntity::alignRunConnectorsToPartners()
{
    const SPAtransf T = ThreeDEntity::getTransfToWorld(this, hostNode, true);
    for (ATTRIB_CONNECT* s : connectorList()) {
        if (connectorTypeOf(s) != 4 || !s->isConnected())
            continue;
        ATTRIB_CONNECT* partner = s->getConnectedPartner();
        Global3DEntity* po = ownerObjectOf(partner);
        if (po == nullptr)
            continue;
        Vector q, qd, qr;
        po->getConnectorPosition(q, partner);
        po->getConnectorDirection(qd, partner);
        po->getConnectorReference(qr, partner);
        const SPAposition tq = SPAposition(q.x, q.y, q.z) * T;
        const SPAvector dir = SPAvector(qd.x, qd.y, qd.z) * T;
        const SPAvector ref = SPAvector(qr.x, qr.y, qr.z) * T;
        api_connection_set_position(s, tq);
        api_connection_set_direction(s, -dir);
        api_connection_set_up_direction(s, ref);
    }
}

void Global3DEntity::updateOpenBranchStatus()
{
    // Cleared first, so that the bit goes away once the last free connector of type 3 has been
    // connected.
    clearConnectionStatusBits(CsOPEN_BRANCH);
    if (findConnection(body, [](ATTRIB_CONNECT* c) { return connectorTypeOf(c) == 3 && !c->isConnected(); }))
        setConnectionStatusBits(CsOPEN_BRANCH);
}

// Reads the bit as last set and checks no geometry itself.
bool Global3DEntity::hasMisalignedConnection() const { return (connectionStatus & CsMISALIGNED) != 0; }

void Global3DEntity::highlightConnector(int subtype, int type, int)
{
    // The old highlight has to go before selectedConnector is overwritten, as no other reference
    // to that connector is kept here. When the lookup finds nothing, selectedConnector becomes
    // null.
    if (selectedConnector)
        ATTRIB_CONNECT::setConnectionHighlight(selectedConnector, false);
    selectedConnector = getConnector(type, subtype);
    if (selectedConnector) {
        ATTRIB_CONNECT::setConnectionHighlight(selectedConnector, true);
        hostRepaint(hostNode);
    }
}

// Takes subtype before type, the reverse of getConnector; both are int, so the compiler would not
// catch a swap.
void highlightObjectConnector(Global3DEntity* object, int subtype, int type, int unused)
{
    if (object)
        object->highlightConnector(subtype, type, unused);
}
