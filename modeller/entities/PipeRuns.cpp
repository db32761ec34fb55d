// Geometric answers about an object in its pipe run: the connectors by which
// the flow enters and leaves it, the signed angle to another object's
// connector, the bend solver of an elbow between two pipes, a turn about a
// connector's axis and the distance measured between the end planes.
#include "EntityTransforms.h"
#include "Global3DEntity.h"

#include "modeller/entities/BendSolver.h"
#include "modeller/solids/ATTRIB_CONNECT.h"

#include "kernel/SPAtransf.h"

#include <algorithm>
#include <cmath>
#include <iostream>

namespace {

constexpr double degreesToRadians = 0.017453292519943295;

Vector toVec(const SPAposition& p) { return Vector(p.x(), p.y(), p.z()); }
SPAposition toPos(const Vector& v) { return SPAposition(v.x, v.y, v.z); }

ENTITY* parentKernelEntity(const ThreeDEntity* e)
{
    // Null when there is no parent or the parent has no kernel entity. Callers must not take two
    // nulls for the same group.
    ThreeDEntity* p = e ? e->getParentEntity() : nullptr;
    return p ? p->getAcisEntity() : nullptr;
}

// The direction carried as a point through T, less the carried origin.
Vector carryDirection(const Vector& d, const SPAtransf& T)
{
    // The subtraction cancels the translation of T, leaving its effect on the direction alone.
    return toVec(toPos(d) * T) - toVec(SPAposition(0, 0, 0) * T);
}

}  // namespace

// A group counts as single when it has one member, or two of which the first is an actuator. The
// entity kind is tested before the cast, because isActuator is asked of a Global3DEntity.
bool isSingleComponentGroup(ThreeDEntity* group)
{
    if (group == nullptr)
        return false;
    const std::vector<ThreeDEntity*> members = listElements(group->getChildren());
    if (members.size() == 1)
        return true;
    if (members.size() == 2 && members[0]->getEntityKind() == EkOBJECT)
        return static_cast<Global3DEntity*>(members[0])->isActuator();
    return false;
}

// Picks the connectors by which flow enters and leaves, using the parents of the neighbouring
// objects. True means that both are connected and both neighbours have the same parent entity; in
// and out may well be set when the answer is false. An index is written only together with its
// connector.
bool Global3DEntity::getFlowConnectors(Global3DEntity* previous, void*, ATTRIB_CONNECT*& in, ATTRIB_CONNECT*& out,
                                       int& inIndex, int& outIndex)
{
    in = out = nullptr;
    if (parentEntity == nullptr)
        return false;
    ENTITY* group = parentEntity->getAcisEntity();
    if (group == nullptr)
        return false;
    const std::vector<ATTRIB_CONNECT*> connectors = connectorList();
    const int count = static_cast<int>(connectors.size());
    // A lone connector serves as both entry and exit, and the answer is false since nothing can
    // pass through.
    if (count == 1) {
        in = out = connectors[0];
        inIndex = outIndex = count;
        return false;
    }
    // Connected connectors first, then the free ones, each in body order;
    // the index counts from the end of the body's order.
    struct Entry {
        ATTRIB_CONNECT* connector;
        int index;
    };
    std::vector<Entry> sequence;
    // Two passes keep body order within each half while putting connected connectors first. With
    // three connectors, the first in the body has index 3 and the last index 1, whatever their
    // place in the sequence.
    for (int pass = 0; pass < 2; ++pass)
        for (int i = 0; i < count; ++i)
            if (connectors[static_cast<std::size_t>(i)]->isConnected() == (pass == 0))
                sequence.push_back({connectors[static_cast<std::size_t>(i)], count - i});
    const bool pipe = isPipe();
    // Connectors of type 3 never take part in the flow; on a pipe only type 0 does.
    auto considered = [pipe](const ATTRIB_CONNECT* k) {
        const int type = connectorTypeOf(k);
        return type != 3 && (!pipe || type == 0);
    };
    auto setIn = [&](const Entry& e) {
        in = e.connector;
        inIndex = e.index;
    };
    auto setOut = [&](const Entry& e) {
        out = e.connector;
        outIndex = e.index;
    };

    // With no previous object, a neighbour in the same group suggests the exit and one outside it
    // the entry. Take A joined to an outside pipe and B to a pipe of the group: A becomes in and B
    // becomes out. The final answer is still false, as the two neighbours have different parents.
    if (previous == nullptr) {
        for (const Entry& e : sequence) {
            if (!considered(e.connector) || !e.connector->isConnected())
                continue;
            Global3DEntity* owner = ownerObjectOf(e.connector->getConnectedPartner());
            if (owner == nullptr || owner->isActuator())
                continue;
            if (parentKernelEntity(owner) == group) {
                if (out == nullptr)
                    setOut(e);
                else if (in == nullptr)
                    setIn(e);
            } else if (in == nullptr) {
                setIn(e);
            } else if (out == nullptr && isSingleComponentGroup(parentEntity)) {
                setOut(e);
            }
        }
        // Free connectors only fill the places that the connected ones left empty, entry first.
        for (const Entry& e : sequence) {
            if (!considered(e.connector) || e.connector->isConnected())
                continue;
            if (in == nullptr)
                setIn(e);
            else if (out == nullptr)
                setOut(e);
        }
    } else {
        for (const Entry& e : sequence) {
            if (!considered(e.connector))
                continue;
            ATTRIB_CONNECT* partner = e.connector->getConnectedPartner();
            if (partner != nullptr) {
                Global3DEntity* owner = ownerObjectOf(partner);
                if (owner == nullptr || owner->isActuator())
                    continue;
                if (parentKernelEntity(owner) == group) {
                    // The previous object fixes the entry. Another neighbour in the group takes
                    // the exit even if it is already set, so it replaces an outside neighbour met
                    // earlier; outside neighbours and free connectors only claim an empty exit.
                    if (owner == previous)
                        setIn(e);
                    else
                        setOut(e);
                } else if (out == nullptr) {
                    setOut(e);
                }
            } else if (out == nullptr) {
                setOut(e);
            } else if (in == nullptr) {
                setIn(e);
            }
        }
    }
    if (in == nullptr || out == nullptr || !in->isConnected() || !out->isConnected())
        return false;
    Global3DEntity* a = ownerObjectOf(in->getConnectedPartner());
    Global3DEntity* b = ownerObjectOf(out->getConnectedPartner());
    if (a == nullptr || b == nullptr)
        return false;
    ENTITY* ga = parentKernelEntity(a);
    // The null test matters: two neighbours without a parent entity would otherwise compare as
    // equal.
    return ga != nullptr && ga == parentKernelEntity(b);
}

// Measures from the direction of p to that of q, with q's direction first carried into this
// object's frame. The direction of this object's other connector decides the side, which extends
// the result to the range 0 to 2 pi. Without an owner for q the answer is 0.
double Global3DEntity::getSignedAngleTo(ATTRIB_CONNECT* p, ATTRIB_CONNECT* q)
{
    Global3DEntity* other = ownerObjectOf(q);
    if (p == nullptr || q == nullptr || other == nullptr)
        return 0.0;
    Vector r, s, w;
    getConnectorDirection(r, p);
    getConnectorDirection(s, getOtherConnector(p, false));
    other->getConnectorDirection(w, q);
    const SPAtransf rel = getRelativeTransform(other->getHostNode(), hostNode, other->getParentEntity(), parentEntity);
    const Vector v = carryDirection(w, rel);
    // Rounding can push the product of two unit vectors slightly beyond 1, where acos gives NaN;
    // the clamp prevents that.
    const double a = std::acos(std::clamp(dotProduct(r, v), -1.0, 1.0));
    const Vector b = unitVector(crossProduct(r, v));
    // With r = (1, 0, 0) and v = (0, 1, 0), a is pi/2 and b is (0, 0, 1). If s is also (0, 0, 1)
    // the distance is 0 and the result 3 pi/2; if s is (0, 0, -1) the distance is 2 and the result
    // pi/2.
    return vectorLength(b - s) > 1.0 ? M_PI - a : M_PI + a;
}

// Needs object code 101 or 111 and a connected object at both ends, otherwise the answer is null.
// The solver is created with new and not kept here, so the caller takes it over.
BendSolver* Global3DEntity::makeBendSolverForElbow()
{
    const int code = getObjectCode();
    if (code != 101 && code != 111)
        return nullptr;
    ATTRIB_CONNECT* ends[2] = {getConnector(0, 0), getConnector(0, 1)};
    Global3DEntity* pipes[2] = {nullptr, nullptr};
    Vector bendEnd[2], otherEnd[2];
    for (int i = 0; i < 2; ++i) {
        if (ends[i] == nullptr || !ends[i]->isConnected())
            return nullptr;
        ATTRIB_CONNECT* partner = ends[i]->getConnectedPartner();
        pipes[i] = ownerObjectOf(partner);
        if (pipes[i] == nullptr)
            return nullptr;
        const SPAtransf rel =
            getRelativeTransform(pipes[i]->getHostNode(), hostNode, pipes[i]->getParentEntity(), parentEntity);
        Vector w;
        pipes[i]->getConnectorPositionWorld(w, partner);
        bendEnd[i] = toVec(toPos(w) * rel);
        pipes[i]->getConnectorPositionWorld(w, pipes[i]->getOtherConnector(partner, false));
        otherEnd[i] = toVec(toPos(w) * rel);
    }
    double outer = 0, inner = 0, degrees = 0;
    bool prefixed = false;
    getKeyReal("ro", outer, prefixed);
    getKeyReal("ri", inner, prefixed);
    getKeyReal("an", degrees, prefixed);
    const double angle = degrees * degreesToRadians;
    // The two keys are the outer and inner radii of the bend: half their difference is the pipe's
    // radius, half their sum that of the centre line. With ro = 0.4 and ri = 0.2 these are 0.1 and
    // 0.3.
    const double pipeRadius = (outer - inner) * 0.5;
    const double bendRadius = (outer + inner) * 0.5;
    std::cout << "pipe1BendEnd: " << bendEnd[0] << std::endl;
    std::cout << "pipe1OtherEnd: " << otherEnd[0] << std::endl;
    std::cout << "pipe2BendEnd: " << bendEnd[1] << std::endl;
    std::cout << "pipe2OtherEnd: " << otherEnd[1] << std::endl;
    auto* solver =
        new BendSolver(bendEnd[0], otherEnd[0], bendEnd[1], otherEnd[1], bendRadius, pipeRadius, angle);
    // Selection is dropped only once the solver exists; the early returns leave it untouched.
    deselect();
    pipes[0]->deselect();
    pipes[1]->deselect();
    return solver;
}

// Turns the object by an angle in radians about the axis through connector k. When k is null one
// is chosen from the type and object code; 0 means none was found and the placement is unchanged,
// 1 that it was turned.
int Global3DEntity::rotateAboutConnector(double angle, ATTRIB_CONNECT* k)
{
    if (k == nullptr) {
        int type = -1;
        int subtype = 0;
        if (getType() == ArSTANDARD_COMPONENT) {
            switch (getObjectCode()) {
            case 100:
            case 102:
            case 112: type = 2; break;
            case 101:
            case 111:
                // For these codes a connected connector is preferred; if there is none, the lookup
                // below falls back to type 0, subtype 0.
                k = findConnectedConnector(0, nullptr);
                type = 0;
                break;
            case 103:
            case 104: type = 0; break;
            case 106: type = 3; break;
            case 110: type = 4; break;
            default: return 0;
            }
        } else if (getType() == 5 || getType() == ArPIPE || getType() == 28 || getType() == 30) {
            type = 0;
        } else {
            return 0;
        }
        if (k == nullptr)
            k = getConnector(type, subtype);
        if (k == nullptr)
            return 0;
    }
    Vector r, t;
    matrixToRotationTranslation(matrix, r, t);
    const SPAtransf P = rotationTransf(r) * translate_transf(SPAvector(t.x, t.y, t.z));
    const SPAposition p = k->getPosition() * P;
    const SPAvector d = k->getDirection() * P;
    const SPAvector toOrigin(-p.x(), -p.y(), -p.z());
    // Transforms apply from left to right: place the object, bring p to the origin, turn, move
    // back, so p itself stays fixed. With p = (2, 0, 0), the z axis and pi/2, a placed point (3,
    // 0, 0) goes through (1, 0, 0) and (0, 1, 0) to (2, 1, 0).
    const SPAtransf turned =
        P * translate_transf(toOrigin) * rotate_transf(angle, d) * translate_transf(SPAvector(p.x(), p.y(), p.z()));
    const SPAvector moved = turned.translation();
    placementMatrix(transfRotationVector(turned), Vector(moved.x(), moved.y(), moved.z()), matrix);
    hasTransform = 1;
    // Comes last because the matrix and the flag must already hold the new placement.
    reapplyTransform();
    return 1;
}

// Adds the distance of a from one end plane to the distance of b from the other. Each plane passes
// through a connector's position with its direction as normal. A missing end connector gives 0.
double Global3DEntity::measureBetweenEndPlanes(const Vector& a, const Vector& b)
{
    ATTRIB_CONNECT* k0 = getConnector(0, 0);
    ATTRIB_CONNECT* k1 = getConnector(0, 1);
    if (k0 == nullptr || k1 == nullptr)
        return 0.0;
    Vector c0, c1, d0, d1;
    getConnectorPosition(c0, k0);
    getConnectorPosition(c1, k1);
    getConnectorDirection(d0, k0);
    getConnectorDirection(d1, k1);
    const double o0 = dotProduct(c0, d0);
    const double o1 = dotProduct(c1, d1);
    double diameter = 0;
    bool prefixed = false;
    const double r = getKeyReal("dd", diameter, prefixed) ? diameter / 2 : k0->getRadius();
    double first = 0, second = 0;
    // Point a belongs to the end whose centre lies closest to one radius away. With r = 1, centres
    // (0, 0, 0) and (10, 0, 0) and a = (0.5, 1, 0), the misfits are about 0.12 and 8.55, so a is
    // measured from plane 0 and b from plane 1. A tie takes the other branch.
    if (std::fabs(r - vectorLength(a - c1)) > std::fabs(r - vectorLength(a - c0))) {
        first = std::fabs(o0 - dotProduct(d0, a));
        second = std::fabs(o1 - dotProduct(d1, b));
    } else {
        first = std::fabs(o1 - dotProduct(d1, a));
        second = std::fabs(o0 - dotProduct(d0, b));
    }
    return static_cast<float>(first) + second;
}
