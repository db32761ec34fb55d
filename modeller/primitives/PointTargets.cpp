// Point objects as registration targets: the surveyed control points and
// the bundle's averaged targets are point objects whose body carries a
// target connector (group 10) with the target's orientation and type, and
// whose host node keeps their target under their name.

#include "PointObject.h"

#include "modeller/model/RotVkNode.h"
#include "modeller/solids/ATTRIB_CONNECT.h"
#include "modeller/solids/AcisNode.h"
#include "modeller/solids/KernelCalls.h"

#include "scan/targets/TargetPos.h"

#include "kernel/Topology.h"

#include <map>
#include <set>
#include <string>

namespace {
constexpr int targetConnectorGroup = 10;
}  // namespace

// Judged by the registration state of the host's ACIS node alone, not by connectors, so the answer
// can differ from hasTargetConnector. Without a host or ACIS node it is false.
bool PointObject::isTargetPoint() const
{
    const AcisNode* kernelNode = hostNode ? hostNode->getAcisNode() : nullptr;
    if (kernelNode == nullptr)
        return false;
    const int state = kernelNode->getRegistrationState();
    return state == 200 || state == 201 || state == 202;
}

// Returns the first connector of group 10 in list order, or null. Both ids start at -1, which
// matches no target.
ATTRIB_CONNECT* PointObject::getTargetConnector() const
{
    for (ATTRIB_CONNECT* c : connectorList()) {
        int group = -1, index = -1;
        c->getTypeAndId(group, index);
        if (group == targetConnectorGroup)
            return c;
    }
    return nullptr;
}

bool PointObject::hasTargetConnector() const { return getTargetConnector() != nullptr; }

Vector PointObject::addTargetConnector(const Vector& position, const Vector& direction, const Vector& up, bool hasId,
                                       bool targetType)
{
    BODY* b = getBody();
    if (b == nullptr)
        return Vector();
    // A point carries one target connector: a new one replaces the old.
    if (ATTRIB_CONNECT* old = getTargetConnector())
        api_delete_connection(old);
    runSolidApi([&](outcome&) {
        // The attribute attaches itself to the body it is constructed with, so the pointer is not
        // kept. With an id the pair is group 10 and index 1 or 0 by targetType; without one both
        // are -1.
        ACIS_NEW ATTRIB_CONNECT(b, SPAposition(position.x, position.y, position.z),
                                SPAvector(direction.x, direction.y, direction.z), SPAvector(up.x, up.y, up.z),
                                hasId ? targetConnectorGroup : -1, hasId ? (targetType ? 1 : 0) : -1);
    });
    // The connectors have changed, so the display list made from the former ones is dropped.
    deleteConnectorDisplayList();
    return Vector();
}

// Adds this point to the caller's map and returns 1, or 0 if nothing was added. The void pointers
// are cast unchecked: first must be a std::map of std::string to TargetPos, second a std::set of
// std::string or null.
int PointObject::getPoints(void* first, void* second)
{
    auto* map = static_cast<std::map<std::string, TargetPos>*>(first);
    auto* repeated = static_cast<std::set<std::string>*>(second);
    const char* text = getName();
    if (map == nullptr || text == nullptr)
        return 0;
    // The first point of a name keeps its entry; a later one just has its name noted in the set.
    if (map->count(text) != 0) {
        if (repeated != nullptr)
            repeated->insert(text);
        return 0;
    }
    Vector centre;
    getCentre(centre, nullptr);
    FloatVector orientation;
    int type = 0;
    bool hasOrientation = false;
    if (ATTRIB_CONNECT* c = getTargetConnector()) {
        const SPAvector d = c->getDirection();
        orientation = FloatVector(Vector(d.x(), d.y(), d.z()));
        // A connector with a zero direction still supplies the type, but the target is marked as
        // having no orientation.
        hasOrientation = vectorLength(orientation) > 0.0f;
        int group = -1, index = -1;
        c->getTypeAndId(group, index);
        // Index 1 gives type 1, while 0 and -1 give type 0, in line with what addTargetConnector
        // stores.
        type = index > 0 ? 1 : 0;
    }
    TargetPos target(text, FloatVector(centre), orientation, 0);
    target.typeCode = static_cast<uint8_t>(type);
    target.hasOrientation = hasOrientation ? 1 : 0;
    target.usedForRegistration = isEnabled() ? 1 : 0;
    // A plain pointer back to this object, so it must not be followed once the point is gone.
    target.userData = this;
    map->emplace(text, target);
    return 1;
}
