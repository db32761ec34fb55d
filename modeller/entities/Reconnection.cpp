// Objects' connection queries: the open-end, foreign-link and alignment
// status bits, partners and reachable objects, end connectors, the
// connection-type tables of key "ct" and the connector item menu filter.
#include "Global3DEntity.h"

#include "EntityHost.h"
#include "EntityTypes.h"

#include "modeller/solids/ATTRIB_CONNECT.h"

#include <cmath>
#include <cstdlib>
#include <iostream>
#include <set>
#include <numbers>

namespace {

void typeAndSubtypeOf(const ATTRIB_CONNECT* c, int& type, int& subtype)
{
    // Both start at -1, so an identity that getTypeAndId leaves unset does not pass for connector
    // (0, 0).
    type = -1;
    subtype = -1;
    c->getTypeAndId(type, subtype);
}

int connectorType(const ATTRIB_CONNECT* c)
{
    int t = -1, s = -1;
    typeAndSubtypeOf(c, t, s);
    return t;
}

Vector toVector(const SPAposition& p) { return Vector(p.x(), p.y(), p.z()); }

// The "ct" text split at commas; a backslash keeps the comma after it in the field.
std::vector<std::string> splitTypeFields(const std::string& text)
{
    // "0,1,5" gives three fields, and "a\,b,c" gives "a,b" and "c". A trailing comma adds an empty
    // last field, whereas empty text gives no fields at all.
    std::vector<std::string> fields;
    std::string field;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == ',') {
            field += ',';
            ++i;
        } else if (text[i] == ',') {
            fields.push_back(field);
            field.clear();
        } else {
            field += text[i];
        }
    }
    if (!text.empty())
        fields.push_back(field);
    return fields;
}

// The triples of key "ct"; false when the field count is not a multiple of three.
bool readTypeTriples(Global3DEntity& object, std::map<std::pair<int, int>, int>& triples, bool& any)
{
    // "0,0,3,0,1,4" maps (0, 0) to 3 and (0, 1) to 4. A repeated pair keeps its first end type
    // because emplace does not overwrite, and a field that is not a number reads as 0. Missing
    // text succeeds with no triples and leaves any false.
    std::string text;
    bool prefixed = false;
    object.getKeyString("ct", text, prefixed);
    const std::vector<std::string> fields = splitTypeFields(text);
    any = !fields.empty();
    if (fields.size() % 3 != 0)
        return false;
    for (std::size_t i = 0; i < fields.size(); i += 3) {
        const int type = std::atoi(fields[i].c_str());
        const int subtype = std::atoi(fields[i + 1].c_str());
        const int endType = std::atoi(fields[i + 2].c_str());
        triples.emplace(std::make_pair(type, subtype), endType);
    }
    return true;
}

void enterConnector(std::map<std::pair<int, int>, int>& table, const std::map<std::pair<int, int>, int>& triples,
                    const ATTRIB_CONNECT* c)
{
    int t = -1, s = -1;
    typeAndSubtypeOf(c, t, s);
    const auto it = triples.find({t, s});
    // A connector without a triple is still entered, with -1 as its end type, so the table shows
    // that it exists.
    table[{t, s}] = it == triples.end() ? -1 : it->second;
}

void collectLiveConnectors(ThreeDEntity* entity, std::map<ATTRIB_CONNECT*, Global3DEntity*>& out)
{
    if (entity == nullptr)
        return;
    // The kind test is what makes the static_cast valid; groups add nothing themselves but have
    // their members visited below.
    if (entity->getEntityKind() == EkOBJECT)
        static_cast<Global3DEntity*>(entity)->registerConnectors(out);
    for (ThreeDEntity* member : listElements(entity->getChildren()))
        collectLiveConnectors(member, out);
}

void collectLiveConnectors(RotVkNode* node, std::map<ATTRIB_CONNECT*, Global3DEntity*>& out)
{
    if (node == nullptr)
        return;
    for (ThreeDEntity* e : listElements(*hostObjectList(node)))
        collectLiveConnectors(e, out);
    for (int i = 0; i < hostChildCount(node); ++i)
        collectLiveConnectors(hostChildNode(node, i), out);
}

}  // namespace

RotVkNode* clipboardViewpointOf(const RotVkNode* node)
{
    RotVkNode* world = hostWorldView(node);
    // The clipboard is the second child of the world view, so a world with fewer than two children
    // has none.
    return hostChildCount(world) > 1 ? hostChildNode(world, 1) : nullptr;
}

void Global3DEntity::storeConnectionsIn(RotVkNode& clipboard)
{
    std::map<ENTITY*, ENTITY*>& links = hostConnectorLinks(clipboard);
    for (ATTRIB_CONNECT* c : connectorList())
        if (ATTRIB_CONNECT* p = c->getConnectedPartner()) {
            // The link is stored in both directions, so either of the two objects can find it
            // again by its own connector.
            links[c] = p;
            links[p] = c;
        }
}

void Global3DEntity::relinkConnectionsFrom(RotVkNode& clipboard)
{
    std::map<ENTITY*, ENTITY*>& links = hostConnectorLinks(clipboard);
    if (links.empty())
        return;
    // A stored partner may have gone with its object: only connectors of
    // objects still in the model are followed.
    std::map<ATTRIB_CONNECT*, Global3DEntity*> live;
    collectLiveConnectors(hostWorldView(hostNode), live);
    for (ATTRIB_CONNECT* c : connectorList()) {
        const auto it = links.find(c);
        if (it == links.end())
            continue;
        // p may point to a connector that is already deleted. It is used only as a key until the
        // live map has confirmed it, and must not be dereferenced before that.
        auto* p = static_cast<ATTRIB_CONNECT*>(it->second);
        // Both directions are removed at once, so a stored link is tried a single time, even when
        // one of the tests below rejects it.
        links.erase(it);
        links.erase(p);
        const auto owner = live.find(p);
        if (owner == live.end())
            continue;
        if (owner->second == this || owner->second->getHostNode() == &clipboard)
            continue;
        // Both connectors must still be free; a connection made since the link was stored takes
        // precedence.
        if (!c->isConnected() && !p->isConnected())
            connectConnectors(c, p);
    }
}

void Global3DEntity::updateOpenConnectionStatus()
{
    // Old bits go first, so members of a structure end up with neither. The first open end also
    // ends the check, which means connectors after it are not examined for foreign links.
    clearConnectionStatusBits(CsOPEN_END | CsFOREIGN_LINK);
    // Members of a structure never show connection status.
    if (parentEntity && parentEntity->getEntityKind() == EkGROUP && parentEntity->getGroupCategory() == GcSTRUCTURE)
        return;
    for (ATTRIB_CONNECT* c : connectorList()) {
        if (connectorType(c) == 3)
            continue;
        if (!c->isConnected()) {
            setConnectionStatusBits(CsOPEN_END);
            return;
        }
        Global3DEntity* owner = ownerObjectOf(c->getConnectedPartner());
        // A link is foreign only when both objects have a parent and the parents differ; a partner
        // outside any group does not count.
        if (owner && owner->getParentEntity() && parentEntity && owner->getParentEntity() != parentEntity)
            setConnectionStatusBits(CsFOREIGN_LINK);
    }
}

void Global3DEntity::updateAlignmentStatus()
{
    for (ATTRIB_CONNECT* c : connectorList()) {
        if (!c->isConnected() || connectorType(c) == 3)
            continue;
        ATTRIB_CONNECT* partner = c->getConnectedPartner();
        Global3DEntity* owner = ownerObjectOf(partner);
        if (owner == nullptr)
            continue;
        Vector d1, d2;
        getConnectorDirectionWorld(d1, c);
        owner->getConnectorDirectionWorld(d2, partner);
        // Properly joined connectors point against each other, at an angle of pi. A joint at 179.9
        // degrees is about 0.0017 radians off and is marked. The bit is only set here, so a stale
        // one has to be cleared beforehand.
        if (std::fabs(std::numbers::pi - angleBetween(d1, d2)) > 0.0001)
            setConnectionStatusBits(CsMISALIGNED);
    }
}

std::vector<ATTRIB_CONNECT*> Global3DEntity::getConnectedPartners() const
{
    std::vector<ATTRIB_CONNECT*> partners;
    for (ATTRIB_CONNECT* c : connectorList())
        if (ATTRIB_CONNECT* p = c->getConnectedPartner())
            partners.push_back(p);
    return partners;
}

// Gives one entry per connected connector, so an object joined by two connectors appears twice.
std::vector<ThreeDEntity*> Global3DEntity::getConnectedObjects()
{
    std::vector<ThreeDEntity*> objects;
    for (ATTRIB_CONNECT* p : getConnectedPartners())
        if (Global3DEntity* owner = ownerObjectOf(p))
            objects.push_back(owner);
    return objects;
}

ATTRIB_CONNECT* Global3DEntity::findConnectorLinkedTo(const ThreeDEntity* object) const
{
    // Without this test a null object would match a connector whose partner has no owner.
    if (object == nullptr)
        return nullptr;
    for (ATTRIB_CONNECT* c : connectorList())
        if (c->isConnected() && ownerObjectOf(c->getConnectedPartner()) == object)
            return c;
    return nullptr;
}

bool Global3DEntity::isLinkedToComponentConnectorType(const ATTRIB_CONNECT* connector, int type) const
{
    if (connector == nullptr || !connector->isConnected())
        return false;
    ATTRIB_CONNECT* partner = connector->getConnectedPartner();
    Global3DEntity* owner = ownerObjectOf(partner);
    return owner && owner->getType() == ArSTANDARD_COMPONENT && connectorType(partner) == type;
}

bool Global3DEntity::propagateAlongConnections(std::vector<Global3DEntity*>& list,
                                               const ATTRIB_CONNECT* connector) const
{
    // An explicit stack instead of recursion: a long run must not exhaust the call stack.
    struct Step {
        Global3DEntity* object;
        std::vector<ATTRIB_CONNECT*> connectors;
        std::size_t next;
    };
    // list serves as both the result and the set of visited objects: anything already in it stops
    // the walk, which also ends loops. The starting object is not entered, so it turns up only
    // when the run leads back to it. The answer is false in every case; callers read the list.
    std::vector<Step> stack;
    auto enter = [&](const ATTRIB_CONNECT* k, const Global3DEntity* asker) {
        if (k == nullptr || !k->isConnected())
            return;
        ATTRIB_CONNECT* q = k->getConnectedPartner();
        Global3DEntity* o = asker->ownerObjectOf(q);
        if (o == nullptr)
            return;
        for (Global3DEntity* seen : list)
            if (seen == o)
                return;
        list.push_back(o);
        std::vector<ATTRIB_CONNECT*> rest;
        for (ATTRIB_CONNECT* c : o->connectorList())
            if (c != q && c->isConnected())
                rest.push_back(c);
        stack.push_back({o, std::move(rest), 0});
    };
    enter(connector, this);
    while (!stack.empty()) {
        Step& top = stack.back();
        if (top.next >= top.connectors.size()) {
            stack.pop_back();
            continue;
        }
        // next is raised and k is copied before enter runs, because its push_back may move the
        // stack's storage and leave top dangling.
        ATTRIB_CONNECT* k = top.connectors[top.next++];
        enter(k, top.object);
    }
    return false;
}

void Global3DEntity::registerConnectors(std::map<ATTRIB_CONNECT*, Global3DEntity*>& map)
{
    for (ATTRIB_CONNECT* c : connectorList())
        map.emplace(c, this);
}

bool Global3DEntity::isOutermostConnector(const ATTRIB_CONNECT* connector,
                                          const std::map<ATTRIB_CONNECT*, Global3DEntity*>& map) const
{
    Vector p0, n;
    getConnectorPositionWorld(p0, connector);
    getConnectorDirectionWorld(n, connector);
    // Counts how many other connectors lie ahead of this one along its direction; it is outermost
    // when all or none do. At x = 0 pointing to +x, others at -1 and -3 give 1 and 3, none
    // negative, so true; one more at +2 gives -2 and makes it false. Another connector at the same
    // point answers false at once, and an empty map answers true.
    int negative = 0, total = 0;
    for (const auto& [c, object] : map) {
        if (c == connector || object == nullptr)
            continue;
        Vector p;
        object->getConnectorPositionWorld(p, c);
        if (vectorLength(p0 - p) < 1e-6)
            return false;
        ++total;
        if (n * (p0 - p) < 0.0)
            ++negative;
    }
    return negative == total || negative == 0;
}

ATTRIB_CONNECT* Global3DEntity::getEndConnector(bool far) const
{
    // The map sorts by type, then subtype, and only its two lowest identities are compared; a
    // repeated identity keeps the first connector.
    std::map<std::pair<int, int>, ATTRIB_CONNECT*> byIdentity;
    for (ATTRIB_CONNECT* c : connectorList()) {
        int t = -1, s = -1;
        typeAndSubtypeOf(c, t, s);
        byIdentity.emplace(std::make_pair(t, s), c);
    }
    if (byIdentity.empty() || (byIdentity.size() == 1 && far))
        return nullptr;
    auto it = byIdentity.begin();
    ATTRIB_CONNECT* first = it->second;
    if (++it == byIdentity.end())
        return first;
    ATTRIB_CONNECT* second = it->second;
    // The near end is the one closer to the origin of the connectors' own coordinates. With
    // distances 0 and 0.5, near gives first and far gives second. At equal distances near gives
    // second and far gives first, so the two queries still differ.
    const double d1 = vectorLength(toVector(first->getPosition()));
    const double d2 = vectorLength(toVector(second->getPosition()));
    if (far)
        return d2 > d1 ? second : first;
    return d1 < d2 ? first : second;
}

bool Global3DEntity::buildConnectionTypeTable(std::map<std::pair<int, int>, int>& table)
{
    table.clear();
    std::map<std::pair<int, int>, int> triples;
    bool any = false;
    if (!readTypeTriples(*this, triples, any))
        return false;
    const std::vector<ATTRIB_CONNECT*> connectors = connectorList();
    // The table is filled even when there is no "ct" text; each end type is then -1 and the answer
    // is false. A wrong field count leaves the table empty.
    for (ATTRIB_CONNECT* c : connectors)
        enterConnector(table, triples, c);
    return any && !connectors.empty();
}

bool Global3DEntity::buildConnectorTypeEntry(std::map<std::pair<int, int>, int>& table,
                                             const ATTRIB_CONNECT* connector)
{
    table.clear();
    std::map<std::pair<int, int>, int> triples;
    bool any = false;
    if (!readTypeTriples(*this, triples, any) || connector == nullptr)
        return false;
    enterConnector(table, triples, connector);
    return any;
}

void Global3DEntity::commonConnectionKeys(std::vector<int>& out, const std::map<int, int>& a,
                                          const std::map<int, int>& b)
{
    out.clear();
    // The keys come out in ascending order, and the values play no part.
    for (const auto& [key, value] : a)
        if (b.count(key))
            out.push_back(key);
}

void fillConnectorMenuFilter(const Global3DEntity* object, int& count, std::vector<std::string>& hidden)
{
    const ATTRIB_CONNECT* h = object ? object->getHighlightedConnector() : nullptr;
    // The actuator entry stays visible only for a highlighted, unconnected connector of type 3.
    // count is raised, not set, so it must hold a valid number on entry.
    const bool freeBranchPoint = h && connectorType(h) == 3 && !h->isConnected();
    if (!freeBranchPoint) {
        hidden.emplace_back("&Add Actuator");
        ++count;
    }
}
