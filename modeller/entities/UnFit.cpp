/*
 * Implements a group entity whose lasting state lives in a kernel group node: name, type,
 * parameters, colour and the disabled mark are read and written there, while the object holds its
 * place in the entity tree. Entity tree and kernel tree mirror each other, so a move asks the
 * kernel first and touches the object's own links only once that succeeds. A group either makes
 * its node or adopts an existing one, and deletes it on destruction. The consistency check
 * compares both sides, and the relinking at the end brings the object back in step with its node.
 */
#include "UnFit.h"

#include "EntityFeatures.h"
#include "EntityHost.h"
#include "GenericGroupObjectL.h"
#include "GroupNodeChecks.h"
#include "GroupNodeEntity.h"
#include "ObjectMenus.h"

#include "modeller/shell/EntityRowOps.h"
#include "modeller/shell/RunLog.h"
#include "modeller/solids/AcisNode.h"
#include "modeller/solids/GroupNode.h"
#include "modeller/solids/KernelCalls.h"

#include "kernel/ENTITY_LIST.h"
#include "kernel/Queries.h"
#include "kernel/Startup.h"

#include <iostream>

namespace {

constexpr const char* sourcePath = "src\\Objects\\unFit";

template <class F>
outcome bracket(F f, int line)
{
    return runSolidApi([&](outcome&) { f(); }, ApiLocation{sourcePath, line});
}

// Turns an outcome into a yes or no and reports a failure on the way, so that a kernel call can
// stand directly in a condition.
bool reported(const outcome& r, int line)
{
    if (!r.ok())
        reportApiError(r.error_number(), sourcePath, line);
    return r.ok();
}

// The cast neither checks nor adjusts the pointer, so it holds only while the node's ENTITY part
// starts at the node's own address.
ENTITY* acisNodeOf(const RotVkNode* node) { return reinterpret_cast<ENTITY*>(hostAcisNode(node)); }

EntityFeatures featuresOf(GroupNode* groupEntity) { return EntityFeatures(groupEntity, sourcePath); }

}  // namespace

// Makes the kernel node along with the object. The pointer is taken over only when the call
// succeeds; fitType is set beforehand because getType falls back on it without a node. The parent
// is only recorded here: entering the group in a member list is left to the caller.
UnFit::UnFit(RotVkNode* node, ThreeDEntity* parent, int position, int type, const char* groupName)
    : listPosition(position)
{
    hostNode = node;
    entityKind = EkUNFIT;
    parentEntity = parent;
    fitType = type;
    GroupNode* made = nullptr;
    if (api_make_group_node(acisNodeOf(node), parent ? parent->getAcisEntity() : nullptr, groupName, position, type,
                            GbUNFIT, made)
            .ok())
        groupEntity = made;
}

// Adopts an existing group node: type, parent and list position are read back from it, and a node
// marked disabled leaves the object deselected.
UnFit::UnFit(GroupNode* groupNode, RotVkNode* node) : groupEntity(groupNode)
{
    hostNode = node;
    entityKind = EkUNFIT;
    if (groupEntity) {
        fitType = groupEntity->getType();
        parentEntity = adoptGroupNode(groupEntity, node, sourcePath);
        listPosition = groupEntity->getPositionInList();
        if (!featuresOf(groupEntity).isEnabled())
            deselect();
    }
}

// The object owns its node, adopted or made. The members are released while that node still
// exists, and the pointer is dropped even when the kernel refuses the deletion.
UnFit::~UnFit()
{
    deleteTreeItem();
    children.freeNodes(1);
    if (groupEntity) {
        reported(api_del_entity(groupEntity), __LINE__);
        groupEntity = nullptr;
    }
}

// Several fit types share a menu: 11, 31 and 32 all give MtUNFIT_IBEAM. A type without a case,
// such as 8, prints the message and gives -1, which callers must not use as a menu code.
int UnFit::getPopUpMenuCode()
{
    switch (getType()) {
    case 2: return MtUNFIT_DISHED_END;
    case 3: return MtUNFIT_CONE;
    case 4: return MtUNFIT_SPHERE;
    case 5: return MtUNFIT_FLANGE;
    case 6: return MtUNFIT_BEND;
    case 7: return MtUNFIT_PIPE;
    case 9: return MtROUND_SECTION;
    case 10:
    case 33: return MtUNFIT_CBEAM;
    case 11:
    case 31:
    case 32: return MtUNFIT_IBEAM;
    case 12:
    case 34: return MtUNFIT_LBEAM;
    case 13: return MtUNFIT_TBEAM;
    case 14: return MtUNFIT_SQUARE_SECTION;
    case 15: return MtUNFIT_USER_PROFILE;
    case 24:
    case 25: return MtUNFIT_MESH;
    case 35: return MtCLOUD;
    default:
        std::cout << " UnFit::getPopUpMenuCode ==> !!!!UNEXPECTED ENTRY INTO THIS FUNCTION!!!!!!!" << std::endl;
        return -1;
    }
}

void UnFit::adjustMenuPopulationFlags(unsigned char*) {}
int UnFit::transformGeometry(const Vector&, const Vector&) { return 0; }

ThreeDEntity* UnFit::findByAcisEntity(const ENTITY* entity)
{
    // Tests this object only, not its members. Without the null test, a null entity would match a
    // group that has no node.
    return (entity && entity == groupEntity) ? this : nullptr;
}

ENTITY* UnFit::getAcisEntity() { return groupEntity; }

void UnFit::reparent(RotVkNode* node, ThreeDEntity* newParent, ThreeDEntity*)
{
    // A group placed under itself or one of its own members would close a cycle in the tree.
    if (!isAcceptableNewParentOf(this, newParent))
        return;
    ENTITY* newParentEntity = newParent ? newParent->getAcisEntity() : nullptr;
    // On the same node only the parent changes. With no parent before or after, the group is
    // already in place.
    if (node == hostNode) {
        if (newParent == nullptr && parentEntity == nullptr)
            return;
        // The kernel first: when it refuses, entity and kernel mirror stay as they were.
        if (groupEntity && !reported(api_group_node_set_parent_entity(newParentEntity, groupEntity), __LINE__))
            return;
        removeFromHolder(*this);
        appendToHolder(*this, newParent, hostNode);
        return;
    }
    if (groupEntity && !reported(api_group_node_set_parents(acisNodeOf(node), newParentEntity, groupEntity), __LINE__))
        return;
    // Removal comes before hostNode changes, since removeFromHolder gets nothing but the object
    // from which to find the old holder.
    removeFromHolder(*this);
    appendToHolder(*this, newParent, node);
    hostNode = node;
    // Members keep their parents and change only their node. For a member B holding C, B is
    // attached first, then C; this group was moved above.
    for (ThreeDEntity* member : listElements(children))
        sumOverBranch(member, [node](ThreeDEntity* e) { return e->attachToNode(node, nullptr); });
}

int UnFit::createTreeItem(RotVkNode* node) { return idItemCommon(node); }

void UnFit::addToFrom3D()
{
    std::cout << "UnFit::addToFrom3D ==> SURPRISED WE EVER GET IN HERE!! EXPECT TO ENTER "
                 "GenericGroupObjectL::addToFrom3D() INSTEAD!!"
              << std::endl;
    threeDrawClass_c* w = getGraphParent();
    if (!windowModellingControlShown(w) || treeItem == nullptr)
        return;
    windowClearHighlights(w);
    runPickLoop(this);
    windowClearHighlights(w);
}

// Changes the node alone, leaving parent and member lists untouched. The answer is 0 even after a
// refusal, so a sum over a branch does not reveal one.
int UnFit::attachToNode(RotVkNode* node, const SPAtransf*)
{
    // The kernel first, so that a refusal leaves both sides as they were.
    if (groupEntity && !reported(api_group_node_set_parent(acisNodeOf(node), groupEntity), __LINE__))
        return 0;
    hostNode = node;
    return 0;
}

// Runs through all the checks without stopping at the first mismatch, so one call logs each of
// them. The answer is 1 however many fail.
int UnFit::checkBody(RotVkNode* node)
{
    bool failed = findGroupNodeProblems(groupEntity, sourcePath);
    if (node != hostNode) {
        runLog << "Warning:  UnFit does not have correct "
               << "RotVkNode parent" << std::endl;
        failed = true;
    }
    if (parentEntity && groupEntity && parentEntity->getAcisEntity() != groupEntity->getParentEntity()) {
        runLog << "Warning: parent Entity of UnFit is not the "
               << "same as acis structure" << std::endl;
        failed = true;
    }
    // The kernel parent must match both the given node and the stored one.
    if (groupEntity && node && hostNode &&
        (groupEntity->getParent() != acisNodeOf(node) || groupEntity->getParent() != acisNodeOf(hostNode))) {
        runLog << "Warning: AcisNode of UnFit is not the same "
               << "as RotVkNode parent" << std::endl;
        failed = true;
    }
    if (!failed)
        return 0;
    markFailedGroupNodeEntity(*this, groupEntity, "parentEntity->getAcisEntity() : ", "unfitEntity->getNodeParent() : ",
                              arTypeName(getType()));
    return 1;
}

// The text is kept in the group node; the base class's name field plays no part here.
void UnFit::setName(const char* text) { setGroupNodeName(groupEntity, text, sourcePath); }

const char* UnFit::getName() const { return groupEntity ? groupEntity->getGroupName() : nullptr; }

void UnFit::setType(int type)
{
    // Both copies are written, so getType gives the same type from the node or from the fallback.
    setGroupNodeType(groupEntity, type, sourcePath);
    fitType = type;
}

int UnFit::getType() const { return groupEntity ? groupEntity->getType() : fitType; }

// The mark on the node and the selection change together; without a node neither does.
void UnFit::enable()
{
    if (groupEntity == nullptr)
        return;
    featuresOf(groupEntity).clearDisabled();
    select();
}

void UnFit::disable()
{
    if (groupEntity == nullptr)
        return;
    featuresOf(groupEntity).setDisabled();
    deselect();
}

bool UnFit::isEnabled() const { return featuresOf(groupEntity).isEnabled(); }
int UnFit::applyEnableTable(const int* table) { return applyEnableTableTo(*this, table); }
void UnFit::clearParameter(int i) { featuresOf(groupEntity).clearParameter(i); }
void UnFit::clearParameters() { featuresOf(groupEntity).clearParameters(); }
void UnFit::setVectorParameter(int i, const Vector& v) { featuresOf(groupEntity).setVectorParameter(i, v); }
void UnFit::setParameter(int i, double value) { featuresOf(groupEntity).setParameter(i, value); }
double UnFit::getParameter(int i) const { return featuresOf(groupEntity).getParameter(i); }
bool UnFit::hasParameter(int i) const { return featuresOf(groupEntity).hasParameter(i); }
bool UnFit::hasColour() const { return featuresOf(groupEntity).hasColour(); }
bool UnFit::getColour(RGBColour& out) const { return featuresOf(groupEntity).getColour(out); }
void UnFit::setColourRecursive(const RGBColour& c) { setColourOfBranch(*this, c); }

int UnFit::setColourVisitor(const RGBColour& c)
{
    setColour(c);
    return 0;
}

// The cached display colour stays as it is.
void UnFit::setColour(const RGBColour& c)
{
    if (groupEntity)
        featuresOf(groupEntity).setColour(c);
}

void UnFit::clearColourRecursive() { clearColourOfBranch(*this); }

void UnFit::clearColour()
{
    // Back to the default grey with the opacity kept: (1, 0, 0, 0.3) becomes (0.5, 0.5, 0.5, 0.3).
    setDisplayColour(0.5f, 0.5f, 0.5f, colour[3]);
    featuresOf(groupEntity).clearColour();
}

// A group has no body of its own, so callers must expect null.
BODY* UnFit::getBody() { return nullptr; }

void UnFit::setHighlightedRecursive(int flag) { setHighlightedOfBranch(*this, flag); }

int UnFit::setHighlighted(int flag)
{
    highlighted = flag != 0 ? 1 : 0;
    return 0;
}

// A null node means the copy stays on this group's node. The constructor gives the copy its own
// kernel node, and members are copied onto the same target only when withMembers is not 0.
ThreeDEntity* UnFit::copy(RotVkNode* node, ThreeDEntity* parent, int withMembers)
{
    RotVkNode* target = node ? node : hostNode;
    auto* c = new UnFit(target, parent, listPosition, getType(), getName());
    c->problem = problem;
    c->shown = shown;
    copyEnabledStateAndColour(*this, *c);
    if (withMembers)
        appendMemberCopies(*this, *c, target);
    return c;
}

int UnFit::relinkToNode(GroupNode* otherState, RotVkNode* node)
{
    if (groupEntity == nullptr || isGroupNodeInPlace(groupEntity, otherState, node, hostNode))
        return 0;
    deleteTreeItem();
    followGroupNode(*this, groupEntity, node);
    deleteTreeItem();
    // Tree items are rebuilt parents first, over the whole branch, and the summed answers are
    // returned; 0 also results when nothing had to move.
    return sumOverBranch(this, [node](ThreeDEntity* e) { return e->rebuildTreeItem(node); });
}

int UnFit::reservedGroupQuery() { return 0; }
