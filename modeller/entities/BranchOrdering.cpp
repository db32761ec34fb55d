/*
 * Puts the members of a group in the order in which their connectors join them, and keeps names
 * unique and tree items in step when entities are inserted, reordered or cloned. Neighbours are
 * found by going from a connector to its partner and then to the object owning that partner;
 * nextConnectedInGroup takes one such step and walkRun repeats it to the end of the run. A walk
 * carries a cursor, the connector on the current object that the next step must not use, so it
 * does not turn straight back. Reordering works out the complete new order first and changes the
 * child list and tree items only when that order accounts for all members.
 */
#include "BranchOrdering.h"

#include "EntityHost.h"
#include "EntityTypes.h"
#include "GenericGroupObjectL.h"
#include "Global3DEntity.h"
#include "ThreeDEntity.h"

#include "modeller/shell/MessageBox.h"
#include "modeller/shell/RunLog.h"
#include "modeller/solids/ATTRIB_CONNECT.h"

#include "kernel/Topology.h"

#include <algorithm>
#include <cstring>
#include <set>

namespace {

int connectorType(const ATTRIB_CONNECT* c)
{
    int type = -1, subtype = -1;
    c->getTypeAndId(type, subtype);
    return type;
}

bool isRunConnector(const ATTRIB_CONNECT* c)
{
    // A connector whose type getTypeAndId leaves unset keeps -1 and so counts as a run connector.
    const int t = connectorType(c);
    return t != 3 && t != 4;
}

Global3DEntity* asObject(ThreeDEntity* e)
{
    // The kind is tested before the cast, so null and entities of another kind both give null;
    // callers use this as their object test.
    return e && e->getEntityKind() == EkOBJECT ? dynamic_cast<Global3DEntity*>(e) : nullptr;
}

bool isActuatorObject(ThreeDEntity* e)
{
    Global3DEntity* o = asObject(e);
    return o != nullptr && o->isActuator();
}

// The object that owns a connector: the asker's own lookup, or else the
// object trees of the asker's host node (members of groups included).
Global3DEntity* ownerOf(const Global3DEntity& asker, const ATTRIB_CONNECT* c)
{
    if (c == nullptr)
        return nullptr;
    if (Global3DEntity* o = asker.ownerObjectOf(c))
        return o;
    BODY* body = Global3DEntity::getAttributeOwnerBody(c);
    RotVkNode* host = asker.getHostNode();
    if (body == nullptr || host == nullptr)
        return nullptr;
    // The first tree that holds the body ends the search, even if what it finds is not an object;
    // asObject then turns it into null.
    for (ThreeDEntity* top : listElements(*hostObjectList(host)))
        if (ThreeDEntity* found = findObjectByBodyIn(top, body))
            return asObject(found);
    return nullptr;
}

// The owner of a connector's partner, or null.
Global3DEntity* partnerOwner(const Global3DEntity& object, const ATTRIB_CONNECT* c)
{
    return c ? ownerOf(object, c->getConnectedPartner()) : nullptr;
}

// The object's other connector from c, skipping connections that lead out of
// its group (a tee pairs its run ends with its branch).
ATTRIB_CONNECT* otherConnectorInGroup(Global3DEntity& object, const ATTRIB_CONNECT* c)
{
    const bool tee = object.getObjectCode() == 'h';
    int type = -1, cSub = -1;
    if (c)
        c->getTypeAndId(type, cSub);
    // Only a tee fills this: it holds the last candidate that did not qualify, so a tee can still
    // answer a connector when no connected one fits. Other objects answer null once their
    // connectors are used up.
    ATTRIB_CONNECT* remembered = nullptr;
    for (ATTRIB_CONNECT* k : object.connectorList()) {
        if (k == c)
            continue;
        // Only connected ends are checked for their group. An open end passes, so the answer may
        // be unconnected and callers have to test it before asking for its partner.
        if (k->isConnected()) {
            Global3DEntity* owner = partnerOwner(object, k);
            if (owner == nullptr || owner->getParentEntity() != object.getParentEntity())
                continue;
        }
        int kType = -1, kSub = -1;
        k->getTypeAndId(kType, kSub);
        if (tee) {
            // Entered at subtype 0, a tee is left at subtype 1; entered at any other subtype, at
            // subtype 0. With c null cSub stays -1, so subtype 0 is sought.
            const bool qualifies = cSub != 0 ? kSub == 0 : kSub == 1;
            if (qualifies && k->isConnected())
                return k;
            remembered = k;
        } else if (kType != 3 && kType != 4) {
            return k;
        }
    }
    return remembered;
}

// Walks along the run from start (cursor null), calling visit on start and
// on every object reached, until the run ends or comes back to an object
// already reached. Answers the last object reached.
template <class Visit>
Global3DEntity* walkRun(Global3DEntity* start, Visit&& visit)
{
    std::set<const ThreeDEntity*> reached{start};
    visit(start);
    Global3DEntity* at = start;
    ATTRIB_CONNECT* cursor = nullptr;
    // The call moves cursor to the connector on at that leads to next. Its partner, set below,
    // sits on next itself, which is what the following step has to skip.
    while (Global3DEntity* next = nextConnectedInGroup(*at, cursor)) {
        if (!reached.insert(next).second)
            break;
        visit(next);
        // The neighbour leaves out the connection just crossed.
        cursor = cursor ? cursor->getConnectedPartner() : nullptr;
        at = next;
    }
    return at;
}

// Item creation stores the node it is given as the entity's host node, so
// each entity gets its own host node back (never the world view).
void recreateItems(const std::vector<ThreeDEntity*>& order)
{
    for (ThreeDEntity* e : order)
        sumOverBranch(e, [](ThreeDEntity* o) { return o->createTreeItem(o->getHostNode()); });
}

const List<ThreeDEntity>* siblingList(const ThreeDEntity& entity, const ThreeDEntity* parent)
{
    // Without a parent the siblings are the top-level objects of the entity's own host node.
    if (parent)
        return &parent->getChildren();
    return hostObjectList(entity.getHostNode());
}

// The comparison is exact, including case; unnamed siblings are passed over, and a missing list
// means that no name is taken.
bool nameTaken(const List<ThreeDEntity>* siblings, const std::string& name)
{
    if (siblings == nullptr)
        return false;
    for (ThreeDEntity* s : listElements(*siblings))
        if (const char* n = s->getName(); n && name == n)
            return true;
    return false;
}

// digits + 1 in decimal, any length, without leading zeros.
std::string incremented(const std::string& digits)
{
    // An empty text or one of zeros only becomes empty here and ends as "1". "099" becomes "99",
    // the loop turns it into "00", and the inserted digit makes "100". Working on text avoids
    // integer overflow for long digit runs.
    std::string d = digits.substr(std::min(digits.find_first_not_of('0'), digits.size()));
    int i = static_cast<int>(d.size()) - 1;
    for (; i >= 0 && d[static_cast<std::size_t>(i)] == '9'; --i)
        d[static_cast<std::size_t>(i)] = '0';
    if (i < 0)
        d.insert(d.begin(), '1');
    else
        ++d[static_cast<std::size_t>(i)];
    return d;
}

void append(ThreeDEntity* parent, RotVkNode* node, ThreeDEntity* e)
{
    if (parent)
        parent->getChildren().addTail(e);
    else if (List<ThreeDEntity>* l = hostObjectList(node))
        l->addTail(e);
}

}  // namespace

// Finds the first connection other than cursor that leads to a non-actuator object with the same
// parent, and stores it in cursor. The scan restarts at the head of the list each time, so
// repeated calls on an object with connections A and B give A, B, A. When nothing is found cursor
// keeps its value; groups and actuators have no next object.
Global3DEntity* nextConnectedInGroup(Global3DEntity& object, ATTRIB_CONNECT*& cursor)
{
    if (object.getEntityKind() == EkGROUP || object.isActuator())
        return nullptr;
    for (ATTRIB_CONNECT* c : object.connectorList()) {
        if (c == cursor || !c->isConnected())
            continue;
        Global3DEntity* owner = partnerOwner(object, c);
        if (owner && owner->getEntityKind() == EkOBJECT && !owner->isActuator() &&
            owner->getParentEntity() == object.getParentEntity()) {
            cursor = c;
            return owner;
        }
    }
    return nullptr;
}

// Open ends count too: the connector's type is tested, not whether it has a partner.
int countConnections(const Global3DEntity& object)
{
    int n = 0;
    for (ATTRIB_CONNECT* c : object.connectorList())
        if (isRunConnector(c))
            ++n;
    return n;
}

void insertChildByConnection(ThreeDEntity& parent, ThreeDEntity* entity, ThreeDEntity* neighbour, bool append)
{
    if (entity == nullptr)
        return;
    List<ThreeDEntity>& members = parent.getChildren();
    const std::vector<ThreeDEntity*> list = listElements(members);
    auto isMember = [&](const ThreeDEntity* e) { return e && std::find(list.begin(), list.end(), e) != list.end(); };
    // Walks the live list rather than the snapshot, and falls back to the tail when the wanted
    // member is not there.
    auto insertBefore = [&](ThreeDEntity* at) {
        Node<ThreeDEntity>* n = members.head;
        for (int i = 0; i < members.count && n != nullptr; ++i, n = n->next)
            if (n->element == at) {
                members.insertBefore(n, entity);
                return;
            }
        members.addTail(entity);
    };
    // A neighbour that is a member decides the place before anything else, even when append is
    // set.
    if (neighbour && isMember(neighbour)) {
        insertBefore(neighbour);
        return;
    }
    Global3DEntity* object = asObject(entity);
    ATTRIB_CONNECT* c1 = object ? object->findConnectedConnector(-1, nullptr) : nullptr;
    if (append || c1 == nullptr) {
        members.addTail(entity);
        return;
    }
    ATTRIB_CONNECT* c2 = object->findConnectedConnector(-1, c1);
    ThreeDEntity* a = partnerOwner(*object, c1);
    ThreeDEntity* b = c2 ? partnerOwner(*object, c2) : nullptr;
    if (a == nullptr && b == nullptr) {
        members.addTail(entity);
        return;
    }
    if (a && b) {
        for (ThreeDEntity* m : list)
            if (m == a || m == b) {
                insertBefore(m);
                return;
            }
    }
    // A neighbour at either end of the list is extended outwards: with members A, B, C, an entity
    // joined to A goes to the head and one joined to C to the tail. A neighbour in the middle gets
    // the entity right behind it, by inserting before its successor.
    if (list.empty() || list.front() == a || list.front() == b) {
        members.addHead(entity);
    } else if (list.back() == a || list.back() == b) {
        members.addTail(entity);
    } else if (a && isMember(a)) {
        auto it = std::find(list.begin(), list.end(), a);
        if (it + 1 == list.end())
            members.addTail(entity);
        else
            insertBefore(*(it + 1));
    } else {
        members.addTail(entity);
    }
}

bool orderBranchByConnectivity(ThreeDEntity& group, bool report)
{
    // A text means the check failed. The caller owns it, so it is released whether or not it was
    // shown.
    if (char* text = group.checkBranchConnectivity()) {
        if (report)
            showMessage(text, 1);
        delete[] text;
        return false;
    }
    const std::vector<ThreeDEntity*> members = listElements(group.getChildren());
    if (members.size() <= 2)
        return true;
    // Actuators cannot start the walk, because nextConnectedInGroup answers null for them.
    Global3DEntity* start = nullptr;
    for (ThreeDEntity* m : members)
        if (asObject(m) && !isActuatorObject(m)) {
            start = asObject(m);
            break;
        }
    bool anyObject = false;
    for (ThreeDEntity* m : members)
        anyObject = anyObject || m->getEntityKind() == EkOBJECT;
    if (!anyObject)
        return true;

    // Actuators go first, in their present order. The walk never reaches them, so they must be
    // added here for the sizes to match below.
    std::vector<ThreeDEntity*> order;
    for (ThreeDEntity* m : members)
        if (isActuatorObject(m))
            order.push_back(m);
    if (start) {
        // The start object's distinct connections in the group.
        std::set<const ATTRIB_CONNECT*> seen;
        int count = 0;
        ATTRIB_CONNECT* cursor = nullptr;
        // Ends when a connector repeats or the start has no connection at all. A start with one
        // connection gives 1, since the second call leaves cursor on the same connector; one with
        // none also gives 1, from the null cursor; one inside the run gives 2.
        for (;;) {
            Global3DEntity* next = nextConnectedInGroup(*start, cursor);
            if (seen.count(cursor) != 0)
                break;
            seen.insert(cursor);
            ++count;
            if (next == nullptr)
                break;
        }
        Global3DEntity* end = start;
        // A start inside the run sees only one side of it. The first walk therefore goes to an
        // end, and the second collects the whole run from there.
        if (count > 1)
            end = walkRun(start, [](Global3DEntity*) {});
        walkRun(end, [&](Global3DEntity* o) { order.push_back(o); });
    }
    // The collected objects are distinct, so equal sizes mean that no member was left out. A
    // nested group or a separate piece makes the order shorter; the test stands before any change,
    // so the group then stays as it was.
    if (order.size() != members.size()) {
        if (report)
            showMessage("Problem ordering branch by connectivity, aborting!", 1);
        return false;
    }
    if (order == members)
        return true;
    // Tree items are deleted while the entities are still listed; new ones are made only after the
    // list has its final order.
    for (ThreeDEntity* e : order) {
        e->deleteTreeItem();
        group.getChildren().removeElement(e);
    }
    for (ThreeDEntity* e : order)
        group.getChildren().addTail(e);
    recreateItems(order);
    return true;
}

// Writes to the run log and changes nothing in the group. A null entity, a group of at most one
// member and a group without connections all answer true.
bool reportGroupConnectivity(ThreeDEntity* entity)
{
    if (entity == nullptr)
        return true;
    const std::vector<ThreeDEntity*> members = listElements(entity->getChildren());
    if (members.size() <= 1)
        return true;
    Global3DEntity* member = nullptr;
    ATTRIB_CONNECT* c = nullptr;
    for (ThreeDEntity* m : members)
        if (Global3DEntity* o = asObject(m))
            if ((c = o->findConnectedConnector(-1, nullptr)) != nullptr) {
                member = o;
                break;
            }
    if (member == nullptr) {
        runLog << "No connected objects in group " << (entity->getName() ? entity->getName() : "") << std::endl;
        return true;
    }
    // Walk away from the member to one end of its run.
    std::set<const ThreeDEntity*> reached{member};
    for (;;) {
        ATTRIB_CONNECT* p = c->getConnectedPartner();
        Global3DEntity* o = ownerOf(*member, p);
        // The only case that answers false: the partner's owner cannot be found, or it is the
        // member the walk began at.
        if (o == nullptr || o == member)
            return false;
        if (!reached.insert(o).second)
            break;  // a ring: its end is where the walk came back
        ATTRIB_CONNECT* n = otherConnectorInGroup(*o, p);
        if (n == nullptr)
            break;
        // An open connector is kept in c as well, so the count back can start from the free end
        // and leave that connector out.
        c = n;
        if (!n->isConnected())
            break;
    }
    // Count back along the run from that end: the objects reached, each once.
    Global3DEntity* e = ownerOf(*member, c);
    std::set<const ThreeDEntity*> counted;
    if (e)
        counted.insert(e);
    while (e) {
        ATTRIB_CONNECT* n = otherConnectorInGroup(*e, c);
        if (n == nullptr || !n->isConnected())
            break;
        // The partner lies on the next object and becomes the connector to leave out there, as the
        // cursor does in walkRun.
        ATTRIB_CONNECT* p = n->getConnectedPartner();
        e = ownerOf(*member, p);
        if (e == nullptr || !counted.insert(e).second)
            break;
        c = p;
    }
    // For a run A-B-C with open ends in a group of five, the walk stops at one free end, counts
    // three objects back and logs 3 of 5. The count is never given as less than 2.
    const int count = std::max<int>(2, static_cast<int>(counted.size()));
    if (count < static_cast<int>(members.size()))
        runLog << count << " connected objects in group " << (entity->getName() ? entity->getName() : "")
               << " which contains " << members.size() << " objects" << std::endl;
    return true;
}

bool appendReversed(const std::vector<ThreeDEntity*>& source, std::vector<ThreeDEntity*>& target)
{
    // What target already holds stays in front. The two must be different vectors, since inserting
    // a vector's own range into itself is undefined.
    target.insert(target.end(), source.rbegin(), source.rend());
    return true;
}

// Counts up the number at the end of the name until no sibling has it: "Pipe9" becomes "Pipe10",
// "Valve" becomes "Valve1", and "P007" becomes "P8" because leading zeros are dropped. The entity
// is not left out of the comparison, so its own listed name counts as taken.
std::string makeUniqueName(const ThreeDEntity& entity, const std::string& name, const ThreeDEntity* parent)
{
    // One character is kept back for the terminator that makeUniqueNameInBuffer writes.
    constexpr std::size_t limit = uniqueNameBufferSize - 1;
    const List<ThreeDEntity>* siblings = siblingList(entity, parent);
    std::string current = name.substr(0, limit);
    while (nameTaken(siblings, current)) {
        const std::size_t digitsAt = current.find_last_not_of("0123456789") + 1;  // npos + 1 == 0
        std::string base = current.substr(0, digitsAt);
        const std::string number = incremented(current.substr(digitsAt));
        if (number.size() >= limit)
            break;  // no room for any base: keep the last name tried
        // With a limit of 8, a taken "Valve2x9" gives base "Valve2x" and number "10", one too
        // long. The base is cut to "Valve2", then to "Valve", and the next try is "Valve10";
        // keeping the 2 would have made the number read 210.
        if (base.size() + number.size() > limit) {
            // The base gives way to the number; digits it would end in would
            // join the number and break the counting.
            base.resize(limit - number.size());
            while (!base.empty() && base.back() >= '0' && base.back() <= '9')
                base.pop_back();
        }
        current = base + number;
    }
    return current;
}

// The buffer must have room for uniqueNameBufferSize characters, as the new name can be longer
// than the old one. Reading is bounded by the same size, and makeUniqueName keeps its answer
// within it, so the copy with its terminator fits.
void makeUniqueNameInBuffer(const ThreeDEntity& entity, char* buffer, const ThreeDEntity* parent)
{
    if (buffer == nullptr)
        return;
    const std::string name = makeUniqueName(entity, std::string(buffer, strnlen(buffer, uniqueNameBufferSize - 1)),
                                            parent);
    std::memcpy(buffer, name.c_str(), name.size() + 1);
}

int cloneAlongVector(ThreeDEntity& entity, const Vector& base, const Vector& direction, int count, double step,
                     RotVkNode* node, ThreeDEntity* parent)
{
    const double length = vectorLength(direction);
    // A zero direction gives a zero unit vector instead of a division by zero; all copies then
    // land at base.
    const Vector unit = length > 0.0 ? direction * (1.0 / length) : Vector();
    // Kept as text: a copy may rename its source (a catalogue component goes
    // back to its catalogue name), which frees the name the entity holds.
    const std::string own = entity.getName() ? entity.getName() : "";
    // Several copies are gathered in a new group that takes the source's name and becomes their
    // parent; a single copy goes directly under the given parent.
    if (count > 1) {
        auto* group = new GenericGroupObjectL(node, parent, 0, ArCOMPOSITE_GROUP, own.c_str(), GbGROUP);
        append(parent, node, group);
        parent = group;
    }
    for (int q = 1; q <= count; ++q) {
        // Counting starts at 1, so the first copy is already one step away: direction (0,0,2),
        // step 500 and a zero base give z offsets of 500, 1000, 1500. The length of direction has
        // no influence.
        const Vector offset = base + unit * (q * step);
        const std::string name = makeUniqueName(entity, own + std::to_string(q), parent);
        ThreeDEntity* copy = entity.copy(node, parent, 0);
        if (copy == nullptr)
            continue;
        // Set after copying, so that this name replaces whatever name the copy came with.
        copy->setName(name.c_str());
        if (copy->getParentEntity() != parent)
            copy->setParentEntity(parent);
        append(parent, node, copy);
        copy->rotateTranslate(Vector(), offset);
    }
    // Items are made after the loop, when all copies are listed, named and moved. With a parent,
    // its whole branch gets them on the given node.
    if (parent)
        sumOverBranch(parent, [node](ThreeDEntity* o) { return o->createTreeItem(node); });
    else
        // The walk reaches the objects of the nodes below too: each keeps its own host node.
        hostVisitNodesChildrenFirst(
            node, [](ThreeDEntity* o, void*, void*) { return o->createTreeItem(o->getHostNode()); }, node, nullptr);
    if (RotVkNode* host = entity.getHostNode()) {
        documentNoteHistoryState(hostDocument(host), 0);
        hostRepaint(host);
    }
    // The same value whatever the number of copies made, so it does not tell a caller whether any
    // copy failed.
    return 42;
}
