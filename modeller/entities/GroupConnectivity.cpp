// A pipework group judged as one branch: the report of what keeps it from
// being a single run, the members' open-connection states lifted to the
// group, and the cutting of connections that lead out of the group.
#include "BranchOrdering.h"
#include "EntityTypes.h"
#include "GenericGroupObjectL.h"
#include "Global3DEntity.h"

#include "modeller/solids/ATTRIB_CONNECT.h"
#include "modeller/solids/KernelCalls.h"
#include "modeller/entities/EntityHost.h"

#include "kernel/Topology.h"

#include <cstring>
#include <map>
#include <set>
#include <string>

namespace {

// Both values start at -1, and the id is dropped because compatibility is judged by the type
// alone.
int connectorGroup(const ATTRIB_CONNECT* c)
{
    int t = -1, s = -1;
    c->getTypeAndId(t, s);
    return t;
}

// Guards the static_casts to Global3DEntity below; a null pointer counts as not an object.
bool isObject(const ThreeDEntity* e) { return e && e->getEntityKind() == EkOBJECT; }

// The buffer comes from new[] and includes the terminating zero, so whoever receives it must
// release it with delete[].
char* ownedCopy(const std::string& text)
{
    char* out = new char[text.size() + 1];
    std::memcpy(out, text.c_str(), text.size() + 1);
    return out;
}

}  // namespace

// Returns null when there is nothing to report, otherwise a text the caller owns. Each member
// object gets at most one note, and whether the notes are reported is decided only after all
// members have been looked at.
char* GenericGroupObjectL::checkBranchConnectivity()
{
    std::vector<ThreeDEntity*> members = listElements(children);
    if (members.size() < 2)
        return nullptr;
    // A pair in which one member is an actuator has no run to judge.
    if (members.size() == 2)
        for (ThreeDEntity* m : members)
            if (isObject(m) && static_cast<Global3DEntity*>(m)->isActuator())
                return nullptr;
    ATTRIB_CONNECT* last = nullptr;
    bool anyLast = false;
    int objects = 0;
    int branchEnds = 0;
    bool problem = false;
    std::map<int, std::string> notes;
    int number = 0;
    for (ThreeDEntity* m : members) {
        ++number;
        if (!isObject(m))
            continue;
        ++objects;
        auto* object = static_cast<Global3DEntity*>(m);
        if (object->isActuator())
            continue;
        // Distinct connections inside the group; a ring of neighbours ends at a connector seen before.
        std::set<ATTRIB_CONNECT*> seen;
        int count = 0;
        // The walk stops at a null neighbour or at a connector already in the set. Counting
        // happens before the null test, so the step that finds no neighbour counts too if its
        // connector is new; the count is therefore at least 1.
        for (;;) {
            Global3DEntity* neighbour = nextConnectedInGroup(*object, last);
            if (seen.count(last))
                break;
            seen.insert(last);
            ++count;
            if (neighbour == nullptr)
                break;
        }
        if (last)
            anyLast = true;
        std::string note;
        // A count of 1 marks an end of the branch. The note tells a free end from one joined to
        // something outside the group, but does not set the problem flag, because a good run has
        // two such ends.
        if (count == 1) {
            ++branchEnds;
            if (object->hasOpenConnection() || !object->hasForeignConnection())
                note = ": open connection!";
            else
                note = ": other branch connection!";
        }
        // Ends already have their note, so direction and connector type are tested only on the
        // remaining objects. Either failure sets the flag, which forces a report even when the
        // number of ends is right.
        if (note.empty() && last) {
            ATTRIB_CONNECT* partner = last->getConnectedPartner();
            if (!object->isConnectionValid(last)) {
                note = ": Invalid direction on leave connector";
                problem = true;
            } else if (partner && connectorGroup(last) != connectorGroup(partner)) {
                note = ": Connected to incompatible connector on another object!";
                problem = true;
            }
        }
        if (!note.empty())
            notes[number] = std::string(object->getName() ? object->getName() : "") + note;
    }
    // Exactly two ends, no flagged connector and at least one connection found make a single run,
    // and the notes on its ends are discarded. A detached third object would add another end,
    // giving three, and the report is written. Actuators count as objects but never as ends.
    if (objects == 0 || (branchEnds == 2 && !problem && anyLast))
        return nullptr;
    std::string text = "Detected problems in branch connectivity. \nReview connections on the following objects:\n\n";
    text += "Branch:\n\t";
    bool first = true;
    // Names run from this group outwards, so a group B inside A is shown as "B -> A".
    for (ThreeDEntity* g = this; g; g = g->getParentEntity()) {
        if (!first)
            text += " -> ";
        first = false;
        text += g->getName() ? g->getName() : "";
    }
    text += "\n\nObjects:\n\t";
    first = true;
    // The map is keyed by position in the member list, so the notes come out in member order
    // although the number is not printed.
    for (const auto& [n, line] : notes) {
        if (!first)
            text += "\n\t";
        first = false;
        text += line;
    }
    text += "\n\nThese may include the valid head and tail objects";
    return ownedCopy(text);
}

// Lifts an open connection of a member to the group, except where it is expected at either end of
// the run.
void GenericGroupObjectL::updateOpenConnectionStatus()
{
    // The ordering must come before the member list is read, because first and last position
    // decide below which members are ends.
    orderBranchByConnectivity(*this, false);
    const std::vector<ThreeDEntity*> members = listElements(children);
    for (std::size_t i = 0; i < members.size(); ++i) {
        ThreeDEntity* m = members[i];
        m->updateOpenConnectionStatus();
        // Of three members only the middle one is inner; with one or two there is none. A nested
        // composite group is considered at any position.
        const bool inner = i != 0 && i + 1 != members.size();
        if (!(m->getType() == ArCOMPOSITE_GROUP || inner) || !m->hasOpenConnection())
            continue;
        if (isObject(m) && m->getType() == ArSTANDARD_COMPONENT) {
            auto* component = static_cast<Global3DEntity*>(m);
            // A tee with at most one free end still passes the run through.
            const std::vector<ATTRIB_CONNECT*> connectors = component->connectorList();
            int unconnected = 0;
            for (ATTRIB_CONNECT* c : connectors)
                if (!c->isConnected())
                    ++unconnected;
            // With three connectors, one free end is passed over here, while two free ends mark
            // the group as open.
            if (component->getObjectCode() == 'h' && connectors.size() > 2 && unconnected < 2)
                continue;
        }
        setConnectionStatusBits(CsOPEN_END);
    }
}

void GenericGroupObjectL::updateOpenBranchStatus()
{
    for (ThreeDEntity* m : listElements(children)) {
        // The member's own state is refreshed before it is asked. Position plays no part here: an
        // open branch on the first or last member marks the group as well.
        m->updateOpenBranchStatus();
        if (m->hasOpenBranchConnection())
            setConnectionStatusBits(CsOPEN_BRANCH);
    }
}

// Disconnects members from objects whose direct parent is not this group. Connections between two
// direct members stay.
void GenericGroupObjectL::walkMemberConnections()
{
    for (ThreeDEntity* m : listElements(children)) {
        if (m->getType() == ArCOMPOSITE_GROUP) {
            // A nested group walks its own members, so the parent test there is made against the
            // nested group and not against this one.
            m->walkMemberConnections();
            continue;
        }
        if (!isObject(m))
            continue;
        auto* object = static_cast<Global3DEntity*>(m);
        ModelDocument* document = hostDocument(getHostNode());
        for (ATTRIB_CONNECT* c : object->connectorList()) {
            ATTRIB_CONNECT* partner = c->getConnectedPartner();
            if (partner == nullptr)
                continue;
            BODY* owner = Global3DEntity::getAttributeOwnerBody(partner);
            ThreeDEntity* other = owner ? documentFindObjectOfEntity(document, owner) : nullptr;
            // A partner whose owner body or document object cannot be found is left connected. The
            // test looks at the direct parent only, so a partner inside a nested group counts as
            // outside.
            if (other && other->getParentEntity() != this)
                runSolidApi([&](outcome&) { api_disconnect_attrib(c); },
                            ApiLocation{"src\\Objects\\genericGroupObject", __LINE__});
        }
    }
}
