// Point objects as registration targets: the surveyed control points and
// the bundle's averaged targets are point objects whose body carries a
// target connector (type 10) with the target's orientation and type byte.

#include "PrimitiveObjects.h"

#include "modeller/solids/ATTRIB_CONNECT.h"
#include "modeller/solids/KernelCalls.h"
#include "modeller/solids/SphereBuilder.h"

#include "scan/TargetPos.h"

#include "kernel/ApiBracket.h"
#include "kernel/Topology.h"

#include <map>
#include <set>
#include <string>

namespace {
// The radius of the sphere that stands for a point.
constexpr double pointRadius = 0.01;
constexpr int targetConnectorType = 10;
}  // namespace

PointObject::PointObject(const Vector& position, RotVkNode* host, const char* text) : PrimitiveObject(host, nullptr)
{
    hostNode = host;
    if (text != nullptr)
        storeName(text);
    BODY* made = nullptr;
    if (api_make_sphere(SPAposition(position.x, position.y, position.z), pointRadius, made).ok() && made != nullptr)
        replaceBody(made, false);
}

ATTRIB_CONNECT* PointObject::getTargetConnector() const
{
    for (ATTRIB_CONNECT* c : connectorList()) {
        int type = -1, id = -1;
        c->getTypeAndId(type, id);
        if (type == targetConnectorType)
            return c;
    }
    return nullptr;
}

bool PointObject::isTargetPoint() const { return getTargetConnector() != nullptr; }

void PointObject::setTargetData(const Vector& position, const Vector& orientation, const Vector& perpendicular,
                                bool enabled, int typeByte)
{
    BODY* b = getBody();
    if (b == nullptr)
        return;
    // A point carries one target connector: a new one replaces the old.
    if (ATTRIB_CONNECT* old = getTargetConnector())
        api_delete_connection(old);
    runSolidApi([&](outcome&) {
        ACIS_NEW ATTRIB_CONNECT(b, SPAposition(position.x, position.y, position.z),
                                SPAvector(orientation.x, orientation.y, orientation.z),
                                SPAvector(perpendicular.x, perpendicular.y, perpendicular.z),
                                enabled ? targetConnectorType : -1, typeByte & 0xFF);
    });
}

int PointObject::getPoints(void* first, void* second)
{
    auto* map = static_cast<std::map<std::string, TargetPos>*>(first);
    auto* repeated = static_cast<std::set<std::string>*>(second);
    const char* text = getName();
    if (map == nullptr || text == nullptr)
        return 0;
    if (map->count(text) != 0) {
        if (repeated != nullptr)
            repeated->insert(text);
        return 0;
    }
    Vector centre;
    getCentre(centre, nullptr);
    FloatVector orientation;
    int typeByte = 0;
    bool hasOrientation = false;
    if (ATTRIB_CONNECT* c = getTargetConnector()) {
        const SPAvector d = c->getDirection();
        orientation = FloatVector(Vector(d.x(), d.y(), d.z()));
        hasOrientation = vectorLength(orientation) > 0.0f;
        int type = -1;
        c->getTypeAndId(type, typeByte);
    }
    TargetPos target(text, FloatVector(centre), orientation, 0);
    target.typeCode = static_cast<uint8_t>(typeByte);
    target.hasOrientation = hasOrientation ? 1 : 0;
    target.usedForRegistration = isEnabled() ? 1 : 0;
    target.userData = this;
    map->emplace(text, target);
    return 1;
}
