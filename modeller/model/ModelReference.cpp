// The world view's Reference group: the display lists its objects share by
// key, the merge of a second Reference group after an import, the merge of
// groups of one name, and the repair of a model's stale connector links.

#include "ModelReference.h"

#include "core/Seam.h"
#include "ModelTrace.h"
#include "RotVkNode.h"

#include "modeller/entities/EntityTypes.h"
#include "modeller/entities/GenericGroupObjectL.h"
#include "modeller/entities/Global3DEntity.h"
#include "modeller/entities/ThreeDEntity.h"
#include "modeller/shell/RunLog.h"
#include "modeller/solids/ATTRIB_CONNECT.h"
#include "modeller/solids/ATTRIB_KEY_STRING.h"
#include "modeller/solids/KernelCalls.h"

#include "kernel/Construction.h"
#include "kernel/ENTITY_LIST.h"
#include "kernel/SPAtransf.h"
#include "kernel/Topology.h"

#include <iostream>
#include <map>

#include <vector>

namespace {
// Copies the elements out before a caller acts on them, because the merges take objects out of the
// very list being walked. The walk stops at the count or at a null link, whichever comes first,
// and empty slots are left out.
std::vector<ThreeDEntity*> elementsOf(List<ThreeDEntity>& list)
{
    std::vector<ThreeDEntity*> out;
    Node<ThreeDEntity>* item = list.head;
    for (int i = 0; i < list.count && item != nullptr; ++i, item = item->next)
        if (item->element != nullptr) out.push_back(item->element);
    return out;
}

// Depth first, with the parent ahead of its members, so a group itself is in the result as well as
// what it holds.
void collectTree(ThreeDEntity* object, std::vector<ThreeDEntity*>& out)
{
    out.push_back(object);
    for (ThreeDEntity* member : elementsOf(object->getChildren())) collectTree(member, out);
}

// Moves object under group on node: rows off, the kernel move, rows back.
void moveInto(ThreeDEntity* object, RotVkNode* node, ThreeDEntity* group)
{
    object->deleteTreeItem();
    if (object->getEntityKind() == EkGROUP)
        if (auto* g = dynamic_cast<GenericGroupObjectL*>(object)) {
            g->reparentGroupInto(node, group);
            sumOverBranch(object, [node](ThreeDEntity* e) { return e->createTreeItem(node); });
            return;
        }
    object->reparent(node, group, nullptr);
    sumOverBranch(object, [node](ThreeDEntity* e) { return e->createTreeItem(node); });
}
}  // namespace

// Handing out a reference lets the 3D window assign its function through the same call that
// readers use.
ReferenceFacetFunction& referenceFacetHook()
{
    static ReferenceFacetFunction hook = nullptr;
    return hook;
}

BODY* findReferenceBody(RotVkNode* worldView, const std::string& key)
{
    if (worldView == nullptr) return nullptr;
    ThreeDEntity* reference = worldView->getReferenceGroup();
    if (reference == nullptr) return nullptr;
    for (ThreeDEntity* member : elementsOf(reference->getChildren()))
        if (member->getEntityKind() == EkOBJECT && referenceKeyOf(member) == key) return member->getBody();
    return nullptr;
}

// Refills existing lists in place and makes no new ones: a member whose list id is still 0 is left
// for buildReferenceDisplayLists.
void RotVkNode::refacetReferenceGroup()
{
    RotVkNode* world = getWorldView();
    if (world == nullptr) world = this;
    ThreeDEntity* reference = world->getReferenceGroup();
    if (reference == nullptr) return;
    ReferenceFacetFunction facet = referenceFacetHook();
    if (facet == nullptr) return;
    for (ThreeDEntity* member : elementsOf(reference->getChildren())) {
        auto* g = dynamic_cast<Global3DEntity*>(member);
        if (g == nullptr || member->getEntityKind() != EkOBJECT || g->getBody() == nullptr) continue;
        // buildReferenceDisplayLists stores the shared list's number negated, while the faceter
        // takes the plain number: a stored -7 is passed as 7.
        const int id = g->getFacetListId() < 0 ? -g->getFacetListId() : g->getFacetListId();
        if (id != 0) facet(window, g->getBody(), id);
    }
}

// Members with one key share one list through the world view's displayLists. If two members have
// the same key and the faceter returns 12 for the first, the second finds 12 in the map, and both
// end up holding -12.
void RotVkNode::buildReferenceDisplayLists()
{
    RotVkNode* world = getWorldView();
    if (world == nullptr) world = this;
    ThreeDEntity* reference = world->getReferenceGroup();
    if (reference == nullptr) return;
    ReferenceFacetFunction facet = referenceFacetHook();
    for (ThreeDEntity* member : elementsOf(reference->getChildren())) {
        auto* g = dynamic_cast<Global3DEntity*>(member);
        if (g == nullptr || member->getEntityKind() != EkOBJECT || findKeyStringAttrib(g->getBody()) == nullptr)
            continue;
        const std::string key = referenceKeyOf(member);
        auto found = world->displayLists.find(key);
        int id = found != world->displayLists.end() ? found->second : 0;
        // A stored 0 counts as missing, so a key entered while no faceter was available, or whose
        // faceting failed, is tried again on the next call.
        if (found == world->displayLists.end() || id == 0) {
            // Faceting needs the window's GL context; without one the key is
            // known but has no list yet.
            id = facet != nullptr ? facet(window, g->getBody(), 0) : 0;
            world->displayLists[key] = id;
        }
        g->setFacetListId(-id);
    }
}

// Keeps the first Reference group and brings over the second one's objects whose key has no
// display list yet; an object whose key already has one is taken as a duplicate and stays behind.
// One extra group is handled per call.
void RotVkNode::mergeReferenceGroups()
{
    RotVkNode* world = getWorldView();
    if (world == nullptr) world = this;
    GenericGroupObjectL* first = findGroupByName(world, "Reference", nullptr);
    if (first == nullptr) return;
    GenericGroupObjectL* second = findGroupByName(world, "Reference", first);
    if (second == nullptr) return;
    world->referenceGroup = first;
    for (ThreeDEntity* member : elementsOf(second->getChildren())) {
        if (member->getEntityKind() != EkOBJECT) continue;
        auto known = world->displayLists.find(referenceKeyOf(member));
        if (known != world->displayLists.end() && known->second != 0) continue;
        moveInto(member, world, first);
    }
    // Out of the object list before the delete, so that the list does not hold a pointer to a
    // destroyed group.
    world->objects.removeElement(second);
    delete second;
}

// Works on this node's own top-level groups, not on the world view's. With groups named A, B, A,
// the third is emptied into the first and B is untouched; the earliest group of a name is the one
// kept.
void RotVkNode::mergeSameNamedGroups()
{
    std::vector<ThreeDEntity*> groups;
    for (ThreeDEntity* o : elementsOf(objects))
        if (o->getEntityKind() == EkGROUP && dynamic_cast<GenericGroupObjectL*>(o) != nullptr) groups.push_back(o);
    for (std::size_t i = 0; i < groups.size(); ++i) {
        ThreeDEntity* keep = groups[i];
        if (keep == nullptr || keep->getName() == nullptr) continue;
        for (std::size_t j = i + 1; j < groups.size(); ++j) {
            ThreeDEntity* other = groups[j];
            if (other == nullptr || other->getName() == nullptr || std::string(other->getName()) != keep->getName())
                continue;
            rvkTrace("RotVkNode::mergeSameNamedGroups ==> merging ", keep->getName());
            for (ThreeDEntity* member : elementsOf(other->getChildren())) moveInto(member, this, keep);
            // Only an emptied group goes: a member the kernel would not move stays in it.
            if (other->getChildren().count == 0) {
                // referenceGroup may point at the group about to be deleted, so it moves to the
                // kept one first.
                if (referenceGroup == other) referenceGroup = keep;
                objects.removeElement(other);
                delete other;
            }
            // Cleared even when the group survived with members left in it, so the outer loop does
            // not read a deleted group or merge a leftover one again.
            groups[j] = nullptr;
        }
    }
}

// Collects the objects of the world view, its viewpoints and their child nodes first, so that the
// repair then works on a fixed list.
void RotVkNode::repairModel()
{
    RotVkNode* world = getWorldView();
    if (world == nullptr) world = this;
    std::vector<ThreeDEntity*> gathered;
    for (ThreeDEntity* o : elementsOf(world->objects)) collectTree(o, gathered);
    // Children 0 and 1 are the nodes that ModellingControl::initialise shows as cloud basket and
    // clipboard; the viewpoints start at 2.
    for (int i = 2; i < world->getChildCount(); ++i) {
        RotVkNode* viewpoint = world->getChildNode(i);
        for (ThreeDEntity* o : elementsOf(viewpoint->objects)) collectTree(o, gathered);
        for (int k = 0; k < viewpoint->getChildCount(); ++k)
            for (ThreeDEntity* o : elementsOf(viewpoint->getChildNode(k)->objects)) collectTree(o, gathered);
    }
    ThreeDEntity* reference = world->getReferenceGroup();
    for (ThreeDEntity* object : gathered) {
        auto* g = dynamic_cast<Global3DEntity*>(object);
        const char* name = object->getName() != nullptr ? object->getName() : "";
        if (g != nullptr) {
            for (ATTRIB_CONNECT* c : g->connectorList()) {
                if (c == nullptr || c->getPartner() == nullptr || c->isConnected()) continue;
                int type = 0;
                int id = 0;
                c->getTypeAndId(type, id);
                runLog << "Component " << name << std::endl;
                runLog << "Connector id " << id << " type " << type
                       << " has non-null connectedTo but isConnected is false: fixing" << std::endl;
                runSolidApi(
                    [c](outcome&) {
                        // The kernel needs the old state saved before an entity changes, so that
                        // the change can be rolled back.
                        c->backup();
                        c->clearLinks();
                    },
                    {rotVkNodeSource, __LINE__});
            }
        }
        if (object->getType() == ArBEND) runLog << "found bend " << name << std::endl;
        if (object->getType() == ArPIPE && object->hasProblem()) runLog << "found pipe with error " << name << std::endl;
        const bool catalogue = object->getType() == ArSTANDARD_COMPONENT;
        if (catalogue && object->getParentEntity() != reference) {
            // The connectors of a catalogue component come back from its
            // catalogue body, which the component engine makes.
            if (CatalogueRepairFunction repair = catalogueRepairHook()) {
                // The repair must be the first test, since it has to run for each catalogue
                // component outside the Reference group. The marks are cleared here only for a
                // remade one with object code 101 whose st value is Bend.
                if (repair(object) && g != nullptr && g->getObjectCode() == 101 && keyValueOf(g, "st") == "Bend") {
                    runLog << "found standard component custom bend " << name << std::endl;
                    object->clearProblem();
                    object->enable();
                }
            }
            continue;
        }
        if (catalogue) continue;
        object->clearProblem();
        object->enable();
    }
}

CatalogueRepairFunction& catalogueRepairHook()
{
    static CatalogueRepairFunction hook = nullptr;
    return hook;
}

// ---------------------------------------------------------------- aligning catalogue components

namespace {
// Joins the two key values with an underscore: st Bend and cn X1 give Bend_X1. The display lists
// go by referenceKeyOf instead.
std::string alignmentKey(Global3DEntity* object) { return keyValueOf(object, "st") + "_" + keyValueOf(object, "cn"); }

// The body's own kernel transform; false (and the identity) without one.
bool transformOf(BODY* body, SPAtransf& out)
{
    if (body != nullptr && body->transform() != nullptr) {
        out = body->transform()->transform();
        return true;
    }
    out = SPAtransf();
    return false;
}

void reportFailure(const outcome& result, int line)
{
    if (!result.ok()) reportApiError(result.error_number(), rotVkNodeSource, line);
}

// Groups are left out but still searched, and a member counts by its own selection and enabled
// state whatever its parent's are.
void gatherShown(ThreeDEntity* object, std::vector<ThreeDEntity*>& out)
{
    if (object->getEntityKind() != EkGROUP && object->isSelected() && object->isEnabled()) out.push_back(object);
    for (ThreeDEntity* member : elementsOf(object->getChildren())) gatherShown(member, out);
}
}  // namespace

// For each selected and enabled catalogue component outside the Reference group, finds the
// reference object of the same alignment key and re-expresses the component relative to that
// object's transform. Afterwards the catalogue objects in the Reference group lose their own
// transforms, and the group is faceted again.
void RotVkNode::alignToReferenceGroup()
{
    RotVkNode* world = getWorldView();
    if (world == nullptr) world = this;
    std::vector<ThreeDEntity*> gathered;
    for (ThreeDEntity* o : elementsOf(world->objects)) gatherShown(o, gathered);
    for (int i = 2; i < world->getChildCount(); ++i) {
        RotVkNode* viewpoint = world->getChildNode(i);
        for (ThreeDEntity* o : elementsOf(viewpoint->objects)) gatherShown(o, gathered);
        for (int k = 0; k < viewpoint->getChildCount(); ++k)
            for (ThreeDEntity* o : elementsOf(viewpoint->getChildNode(k)->objects)) gatherShown(o, gathered);
    }
    if (world->referenceGroup == nullptr) world->referenceGroup = findGroupByName(world, "Reference", nullptr);
    ThreeDEntity* reference = world->referenceGroup;
    if (reference == nullptr) {
        runLog << "No reference group found" << std::endl;
        return;
    }
    // Remembers the reference object found for a key. A miss is not remembered, so each component
    // without a reference searches again and logs its own line.
    std::map<std::string, Global3DEntity*> table;
    for (ThreeDEntity* object : gathered) {
        if (object->getType() != ArSTANDARD_COMPONENT || object->getParentEntity() == reference) continue;
        auto* component = dynamic_cast<Global3DEntity*>(object);
        if (component == nullptr || component->getBody() == nullptr) continue;
        const std::string key = alignmentKey(component);
        auto found = table.find(key);
        if (found == table.end()) {
            for (ThreeDEntity* member : elementsOf(reference->getChildren())) {
                auto* r = dynamic_cast<Global3DEntity*>(member);
                if (r == nullptr || member->getEntityKind() != EkOBJECT || findKeyStringAttrib(r->getBody()) == nullptr)
                    continue;
                if (alignmentKey(r) == key) {
                    found = table.emplace(key, r).first;
                    break;
                }
            }
        }
        if (found == table.end()) {
            runLog << "Failed to find reference for " << key << std::endl;
            continue;
        }
        SPAtransf R;
        if (!transformOf(found->second->getBody(), R)) continue;
        std::cout << key << std::endl;
        R.print(nullptr);
        SPAtransf O;
        // A component body without a transform leaves O as the identity, and T is then just the
        // inverse of R.
        transformOf(component->getBody(), O);
        // R followed by T equals O. With shifts along x of 10 for R and 15 for O, T shifts by 5: a
        // connector at 1 becomes 11 through R, and T takes it to 16, the same place as 1 through
        // O.
        const SPAtransf T = R.inverse() * O;
        ENTITY_LIST connectors = listConnections(component->getBody());
        for (int i = 0; i < connectors.count(); ++i) {
            auto* c = dynamic_cast<ATTRIB_CONNECT*>(connectors[i]);
            if (c == nullptr) continue;
            api_connection_set_direction(c, c->getDirection() * R);
            api_connection_set_position(c, c->getPosition() * R);
            api_connection_set_up_direction(c, c->getUpDirection() * R);
        }
        BODY* body = component->getBody();
        const outcome outer = runSolidApi([&](outcome&) {
            // The old transform goes first, so that T replaces it and is not multiplied onto it.
            // Each call reports its own failure, apart from the outer outcome.
            reportFailure(api_remove_transf(body), 12653);
            reportFailure(api_transform_entity(body, T), 12654);
        });
        reportFailure(outer, 12655);
        // The body's transform and its connectors have both changed, so what the component cached
        // or drew from them is renewed.
        component->refreshTransformCache();
        component->deleteConnectorDisplayList();
    }
    // Has to follow the component loop, which still reads these transforms as R. Pipes are only
    // reported, while catalogue objects have their transform set to null.
    for (ThreeDEntity* member : elementsOf(reference->getChildren())) {
        auto* r = dynamic_cast<Global3DEntity*>(member);
        if (r == nullptr || member->getEntityKind() != EkOBJECT || r->getBody() == nullptr) continue;
        SPAtransf t;
        if (member->getType() == ArPIPE && transformOf(r->getBody(), t)) {
            std::cout << "IM A TRANSFORM, GET ME OUTTA HERE! (pipes shouldnt have transforms):" << std::endl;
            t.print(nullptr);
        } else if (member->getType() == ArSTANDARD_COMPONENT) {
            BODY* body = r->getBody();
            const outcome outer = runSolidApi([&](outcome&) { reportFailure(api_change_body_trans(body, nullptr), 12692); });
            reportFailure(outer, 12693);
            r->refreshTransformCache();
        }
    }
    // The lists may have been filled from bodies that still had a transform, so they are refilled
    // under their old numbers.
    refacetReferenceGroup();
}

// The seams declared here, in the list the start-up checks.
namespace {
const SeamListing listedSeam1("referenceFacetHook", [] { return static_cast<bool>(referenceFacetHook()); });
const SeamListing listedSeam2("catalogueRepairHook", [] { return static_cast<bool>(catalogueRepairHook()); });
}  // namespace
