/*
 * Wraps a kernel group node as a group of the model tree. The node holds the name, type, transform
 * and features, while the object holds the member list, the tree row and a cached matrix. Changes
 * go to the node first and the cache is then read back with refreshMatrixCache, because the
 * interactive move and reapplyTransform work from the cached copy. Moving a group to another
 * parent also corrects its transform so that it keeps its place in the world. Operations on
 * members walk the branch with visitors whose answers are summed. The free functions at the end
 * find groups by name and the body behind a connector attribute.
 */
#include "GenericGroupObjectL.h"

#include "Constraint.h"
#include "EntityFeatures.h"
#include "EntityHost.h"
#include "EntityTransforms.h"
#include "Global3DEntity.h"
#include "GroupAttributes.h"
#include "GroupNodeEntity.h"
#include "SpecSizeTable.h"
#include "ObjectDrawers.h"
#include "ObjectMenus.h"

#include "modeller/shell/BrowserServices.h"
#include "modeller/shell/EntityRowOps.h"
#include "modeller/shell/ListEntityHooks.h"
#include "modeller/shell/MainWindowServices.h"
#include "modeller/shell/MessageBox.h"
#include "modeller/shell/RunLog.h"
#include "modeller/solids/ATTRIB_CONNECT.h"
#include "modeller/solids/ATTRIB_KEY_STRING.h"
#include "modeller/solids/AcisNode.h"
#include "modeller/solids/GroupNode.h"
#include "modeller/solids/KernelCalls.h"

#include "core/TextFunctions.h"
#include "kernel/Startup.h"
#include "kernel/Topology.h"
#include "ManipulationState.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <iostream>

namespace {

constexpr const char* sourcePath = "src\\Objects\\genericGroupObject";

// Runs f inside the kernel's API frame and gives back the outcome. f takes no arguments, so its
// results leave through its captures.
template <class F>
outcome bracket(F f, int line)
{
    return runSolidApi([&](outcome&) { f(); }, ApiLocation{sourcePath, line});
}

// A kernel call that reports its failure in the program's form.
bool reported(const outcome& r, int line)
{
    // A success passes silently, so callers can use the answer as the condition for changing their
    // own lists after the kernel has agreed.
    if (!r.ok())
        reportApiError(r.error_number(), sourcePath, line);
    return r.ok();
}

ENTITY* acisNodeOf(const RotVkNode* node) { return reinterpret_cast<ENTITY*>(hostAcisNode(node)); }

// A view made anew for each call: features are read from and written to the node, and no copy is
// kept in the group object.
EntityFeatures featuresOf(GroupNode* groupEntity) { return EntityFeatures(groupEntity, sourcePath); }

}  // namespace

// ---------------------------------------------------------------- construction

GenericGroupObjectL::GenericGroupObjectL(RotVkNode* node, ThreeDEntity* parent, int position, int type,
                                         const char* groupName, int behaviour)
    : listPosition(position)
{
    entityKind = EkGROUP;
    hostNode = node;
    parentEntity = parent;
    fitType = type;
    ENTITY* parentGroupNode = parent ? parent->getAcisEntity() : nullptr;
    GroupNode* made = nullptr;
    // The node is taken over only when the kernel made it. The constructor records the parent but
    // enters the group in no member list; that is left to the caller.
    if (reported(api_make_group_node(acisNodeOf(node), parentGroupNode, groupName, position, type, behaviour, made),
                 __LINE__))
        groupEntity = made;
}

// Wraps a node that already exists: type, parent and list position are read back from it, where
// the other constructor writes them into a new one.
GenericGroupObjectL::GenericGroupObjectL(GroupNode* groupNode, RotVkNode* node) : groupEntity(groupNode)
{
    entityKind = EkGROUP;
    hostNode = node;
    refreshMatrixCache();
    if (groupEntity) {
        fitType = groupEntity->getType();
        parentEntity = adoptGroupNode(groupEntity, node, sourcePath);
        listPosition = groupEntity->getPositionInList();
        // Disabled groups and collections start unselected. enable() keeps the same rule by
        // passing collections over.
        if (!featuresOf(groupEntity).isEnabled() || groupEntity->getBehaviour() == GbCOLLECTION)
            deselect();
    }
}

GenericGroupObjectL::~GenericGroupObjectL()
{
    // The window may hold this group as its active one, so it has to let go before the object is
    // gone.
    windowClearActiveGroup(getGraphParent(), this);
    deleteTreeItem();
    for (ThreeDEntity* member : listElements(children))
        delete member;
    // The list still holds pointers to the deleted members; it is emptied so that none of them can
    // be followed.
    children.removeAll();
    if (groupEntity) {
        // The node goes last, after the members, whose own destructors may still need the kernel
        // group above them.
        reported(api_del_entity(groupEntity), __LINE__);
        groupEntity = nullptr;
    }
}

// ---------------------------------------------------------------- interface

int GenericGroupObjectL::getPopUpMenuCode()
{
    // Composite groups and pipe flows are the two types with a menu; another type gets -1, which
    // is no menu code.
    switch (getType()) {
    case ArCOMPOSITE_GROUP:
        return MtCOMPOSITE_GROUP;
    case ArPIPE_FLOW:
        return MtPIPE_FLOW;
    default:
        std::cout << " GenericGroupObjectL::getPopUpMenuCode ==> !!!!UNEXPECTED ENTRY INTO THIS FUNCTION!!!!!!!"
                  << std::endl;
        return -1;
    }
}

void GenericGroupObjectL::adjustMenuPopulationFlags(unsigned char* flags)
{
    flags[MeCLONE_PLANE] = 1;
    // The flag raised is that of the action that would change nothing: activate for a group
    // already active, deactivate for one that is not.
    if (isActiveGroupOfCategory())
        flags[MeACTIVATE_GROUP] = 1;
    else
        flags[MeDEACTIVATE_GROUP] = 1;
}

void GenericGroupObjectL::centreInView()
{
    Vector c;
    const SPAtransf identity;
    // The identity keeps the centre in the group's own frame. Passing null would apply the group's
    // transform here, and the next step would apply it a second time.
    getCentre(c, &identity);
    // As used here, getTransfToWorld gives the transform from the world into the group's frame, so
    // its inverse takes the centre out to the world.
    const SPAposition w = SPAposition(c.x, c.y, c.z) * getTransfToWorld(this, hostNode, true).inverse();
    windowLookAt(getGraphParent(), Vector(w.x(), w.y(), w.z()));
}

int GenericGroupObjectL::drawSelf() { return shown ? 1 : 0; }

void GenericGroupObjectL::draw()
{
    if (shown && objectDrawers().groupMembers)
        objectDrawers().groupMembers(*this);
}

// A group has no body of its own (getBody answers null), so there is no geometry to change.
int GenericGroupObjectL::transformGeometry(const Vector&, const Vector&) { return 0; }

bool GenericGroupObjectL::hasName(const char* text) const
{
    const char* n = getName();
    return n && text && std::strcmp(n, text) == 0;
}

ThreeDEntity* GenericGroupObjectL::findByAcisEntity(const ENTITY* entity)
{
    // The null test matters: without it a null entity would match a group that has no node.
    // Members are not searched.
    return (entity && entity == groupEntity) ? this : nullptr;
}

SPAtransf GenericGroupObjectL::getTransform()
{
    if (groupEntity && groupEntity->getTransform())
        return groupEntity->getTransform()->transform();
    return SPAtransf();
}

int GenericGroupObjectL::getMatrix(double out[16]) { return getBodyTransformMatrix(groupEntity, out); }

// Has to follow each change of the node's transform, else the next move or reapplyTransform starts
// from an old placement.
void GenericGroupObjectL::refreshMatrixCache() { hasTransform = getBodyTransformMatrix(groupEntity, matrix); }

ENTITY* GenericGroupObjectL::getAcisEntity()
{
    if (groupEntity == nullptr)
        showMessage("GenericGroupObjectL Points to NULL groupEntity\nPlease Contact Support", 0);
    return groupEntity;
}

void GenericGroupObjectL::reparent(RotVkNode* node, ThreeDEntity* newParent, ThreeDEntity*)
{
    if (newParent) {
        if (!isAcceptableNewParentOf(this, newParent)) {
            // The group would end up inside itself: every walk of the tree would never end.
            entityMessage("Cannot reparent this group onto that one: the new parent is the group itself or one of "
                          "its members",
                          0);
            return;
        }
        // An empty reason means that the drop is allowed. A null parent, which takes the group out
        // to the node itself, skips these checks and the question below.
        const std::string reason = checkDropCompatibility(newParent);
        if (!reason.empty()) {
            const std::string text = "Cannot reparent this group onto that one: " + reason;
            entityMessage(text.c_str(), 0);
            return;
        }
        // A collection takes the group whole, so there is nothing to ask.
        if (newParent->getGroupCategory() != GcCOLLECTION) {
            const int answer =
                showMessageWithButtons("Reparenting a group: transfer component objects or whole group",
                                       "Transfer Objects", "Reparent Group", "Cancel", 2);
            if (answer == 2)
                return;
            if (answer == 1) {
                for (ThreeDEntity* member : listElements(children)) {
                    // The member's row is deleted before the move, and rows for its whole branch
                    // are made afterwards, when the new parent is known.
                    member->deleteTreeItem();
                    member->reparent(node, newParent, nullptr);
                    sumOverBranch(member, [node](ThreeDEntity* e) { return e->createTreeItem(node); });
                }
                windowNoteHistoryState(getGraphParent());
            }
        }
    }
    reparentGroupInto(node, newParent);
}

// Does the move without asking. False means that it was refused, and then neither the lists nor
// the host node have changed.
bool GenericGroupObjectL::reparentGroupInto(RotVkNode* node, ThreeDEntity* newParent)
{
    if (!isAcceptableNewParentOf(this, newParent) || groupEntity == nullptr)
        return false;
    ThreeDEntity* oldParent = parentEntity;
    RotVkNode* oldHost = hostNode;
    SPAtransf F;
    bracket(
        [&] {
            // Transforms apply from left to right: old frame to world, then world to new frame.
            // With the old frame at x = 100 and the new one at x = 30, F shifts by 100 - 30 = 70,
            // so a group at 5 goes to 75 and stays at 105 in the world.
            F = getTransfToWorld(oldParent, oldHost, true).inverse() * getTransfToWorld(newParent, node, true);
        },
        __LINE__);
    ENTITY* newParentEntity = newParent ? newParent->getAcisEntity() : nullptr;
    if (node == hostNode) {
        // The group already lies directly on this node, so the move counts as done.
        if (newParent == nullptr && oldParent == nullptr)
            return true;
        // The kernel first: when it refuses, the group stays where it is.
        if (!reported(api_group_node_reparent(newParentEntity, F, groupEntity), __LINE__))
            return false;
        removeFromHolder(*this);
        appendToHolder(*this, newParent, node);
    } else {
        // Unlike the call for a move within one node, this one is not given F, so the transform is
        // applied separately below.
        if (!reported(api_group_node_set_parents(acisNodeOf(node), newParentEntity, groupEntity), __LINE__))
            return false;
        // removeFromHolder is given just the group, so it runs while hostNode still names the old
        // node.
        removeFromHolder(*this);
        appendToHolder(*this, newParent, node);
        hostNode = node;
        applyGroupTransform(F);
        // The members keep their place within the group. They need the new host node but no
        // transform, since the group's own transform has taken up the difference.
        for (ThreeDEntity* member : listElements(children))
            sumOverBranch(member, [node](ThreeDEntity* e) { return e->attachToNode(node, nullptr); });
    }
    refreshMatrixCache();
    return true;
}

// Gives the reason against a drop, or an empty string when there is none. Diameters are compared
// as text: "100" onto "150" is refused, and so is "100" onto "100.0". A group with a diameter and
// one without never go together, unless the target is a collection.
std::string GenericGroupObjectL::checkDropCompatibility(ThreeDEntity* target)
{
    if (target == nullptr || target->getGroupCategory() == GcCOLLECTION)
        return std::string();
    const std::string a = getAttribute("PipeD");
    const std::string b = target->getAttribute("PipeD");
    if (a.empty() != b.empty())
        return "cannot drop a pipework group onto a non-pipework group (or vice versa)";
    if (!a.empty() && a != b)
        return "different pipework diameters";
    return std::string();
}

int GenericGroupObjectL::createTreeItem(RotVkNode* node) { return idItemCommon(node); }

void GenericGroupObjectL::addToFrom3D()
{
    std::cout << "GenericGroupObjectL::addToFrom3D()" << std::endl;
    threeDrawClass_c* w = getGraphParent();
    if (!windowModellingControlShown(w) || treeItem == nullptr)
        return;
    // The group is made the active one of its category before the picking starts, and stays so
    // afterwards.
    windowSetActiveGroup(w, getGroupCategory(), this);
    windowClearHighlights(w);
    runPickLoop(this);
    windowClearHighlights(w);
}

void runPickLoop(ThreeDEntity* target)
{
    threeDrawClass_c* w = target->getGraphParent();
    // The kind is read from the tree row, so the loop needs a target with a row; addToFrom3D
    // checks this beforehand.
    const int kind = getItemKind(target->getTreeItem());
    if (kind != ArCOMPOSITE_GROUP && kind != ArPIPE_FLOW)
        return;
    showStatusMessage("Select Objects from the 3D Model Window. Press 'Escape' when finished.");
    // The hook may be unset. Each pick is then refused with a message, and the loop goes on.
    auto move = listEntityHooks().copyEntityToModCntrl;
    // A null pick ends the loop. A refused pick does not: the user gets a message and a beep and
    // can pick again.
    while (ThreeDEntity* picked = windowPickObject(w, 0)) {
        picked->setHighlightedRecursive(1);
        windowRedrawHighlighted(w);
        const char* refusal = nullptr;
        if (kind == ArPIPE_FLOW) {
            // A pipe flow takes pipes and bends only, while a composite leaves the decision to the
            // move hook.
            const int pickedKind = getItemKind(picked->getTreeItem());
            if (pickedKind == ArPIPE || pickedKind == ArBEND) {
                if (!move || !move(picked->getHostNode(), target->getHostNode(), picked, target, true, 1))
                    refusal = "Failed to add object to pipe-flow!";
            } else {
                refusal = "Cannot add this object to a pipe-flow!";
            }
        } else if (!move || !move(picked->getHostNode(), target->getHostNode(), picked, target, true, 1)) {
            refusal = "Failed to add object to composite!";
        }
        if (refusal) {
            showStatusMessage(refusal);
            std::cout << '\a' << std::flush;
        }
    }
}

// Serves as a visitor when a branch changes its node: the transform is ignored, and the answer 0
// adds nothing to the sum.
int GenericGroupObjectL::attachToNode(RotVkNode* node, const SPAtransf*)
{
    setHostNode(node);
    return 0;
}

void GenericGroupObjectL::setName(const char* text) { setGroupNodeName(groupEntity, text, sourcePath); }

const char* GenericGroupObjectL::getName() const { return groupEntity ? groupEntity->getGroupName() : nullptr; }

void GenericGroupObjectL::setType(int type)
{
    // The type is kept twice. getType answers from the node when there is one, and fitType stands
    // in when there is none.
    setGroupNodeType(groupEntity, type, sourcePath);
    fitType = type;
}

int GenericGroupObjectL::getType() const { return groupEntity ? groupEntity->getType() : fitType; }

// Worked out afresh at each call, with the first match deciding: a group with both a pipe diameter
// and a structure attribute is pipework. Without these attributes the members decide, so an empty
// group, or one holding just composite groups, is a collection, and adding a single pipe turns it
// into GcOTHER.
int GenericGroupObjectL::getGroupCategory()
{
    if (!getAttribute("PipeD").empty())
        return GcPIPEWORK;
    if (!getAttribute("Equipment").empty())
        return GcEQUIPMENT;
    if (!getAttribute("Structure").empty())
        return GcSTRUCTURE;
    for (ThreeDEntity* member : listElements(children))
        if (member->getType() != ArCOMPOSITE_GROUP)
            return GcOTHER;
    return GcCOLLECTION;
}

std::string GenericGroupObjectL::getKeyword() const { return "GROUP"; }

void GenericGroupObjectL::setAttributeMap(const AttributeMap& map) { storeGroupAttributes(*this, map); }

AttributeMap GenericGroupObjectL::getAttributeMap() { return readGroupAttributes(*this); }

// A missing key and an empty value give the same answer. The whole map is read again at each call,
// so for several keys it is cheaper to take the map once.
std::string GenericGroupObjectL::getAttribute(const std::string& key)
{
    const AttributeMap map = getAttributeMap();
    auto it = map.find(key);
    return it == map.end() ? std::string() : it->second;
}

bool GenericGroupObjectL::isPipework() { return groupHasPipeDiameter(*this); }

int GenericGroupObjectL::getCsvPrintout(int show)
{
    double G[16];
    // Elements 12 to 14 hold the translation. With the parents' transforms multiplied in, the row
    // shows the position outside all enclosing groups, not the one within the parent.
    getGroupMatrix(G, false);
    char row[160];
    std::snprintf(row, sizeof row, "Position,130,%.4f %.4f %.4f,", G[12], G[13], G[14]);
    groupCsvPrintout(*this, show != 0, row);
    return 0;
}

bool GenericGroupObjectL::getProperties(AttributeMap& map, std::string&, std::string&)
{
    return addGroupRating(*this, map);
}

double GenericGroupObjectL::getInsulationThickness() { return groupInsulationThickness(*this); }
double GenericGroupObjectL::getGasketThickness() { return groupGasketThickness(*this); }
void GenericGroupObjectL::initialiseAttributes() { initialiseGroupAttributes(*this); }
void GenericGroupObjectL::propagateSpecification() { propagateGroupPipingClass(*this); }

void GenericGroupObjectL::enable()
{
    if (groupEntity == nullptr || groupEntity->getBehaviour() == GbCOLLECTION)
        return;
    // The mark on the node is cleared as well as the selection set, because the constructor that
    // wraps an existing node reads that mark.
    featuresOf(groupEntity).clearDisabled();
    select();
}

void GenericGroupObjectL::disable()
{
    if (groupEntity == nullptr)
        return;
    featuresOf(groupEntity).setDisabled();
    deselect();
}

bool GenericGroupObjectL::isEnabled() const { return featuresOf(groupEntity).isEnabled(); }
int GenericGroupObjectL::applyEnableTable(const int* table) { return applyEnableTableTo(*this, table); }
void GenericGroupObjectL::clearParameter(int i) { featuresOf(groupEntity).clearParameter(i); }
void GenericGroupObjectL::clearParameters() { featuresOf(groupEntity).clearParameters(); }

void GenericGroupObjectL::setVectorParameter(int i, const Vector& v)
{
    featuresOf(groupEntity).setVectorParameter(i, v);
}

void GenericGroupObjectL::setParameter(int i, double value) { featuresOf(groupEntity).setParameter(i, value); }
double GenericGroupObjectL::getParameter(int i) const { return featuresOf(groupEntity).getParameter(i); }
bool GenericGroupObjectL::hasParameter(int i) const { return featuresOf(groupEntity).hasParameter(i); }
bool GenericGroupObjectL::hasColour() const { return featuresOf(groupEntity).hasColour(); }
bool GenericGroupObjectL::getColour(RGBColour& out) const { return featuresOf(groupEntity).getColour(out); }
void GenericGroupObjectL::setColourRecursive(const RGBColour& c) { setColourOfBranch(*this, c); }

int GenericGroupObjectL::setColourVisitor(const RGBColour& c)
{
    setColour(c);
    return 0;
}

void GenericGroupObjectL::setColour(const RGBColour& c)
{
    // The display colour is set even without a node; the colour feature is stored only when there
    // is one to hold it.
    setDisplayColour(static_cast<float>(c.red), static_cast<float>(c.green), static_cast<float>(c.blue), 1.0f);
    if (groupEntity)
        featuresOf(groupEntity).setColour(c);
}

void GenericGroupObjectL::clearColourRecursive() { clearColourOfBranch(*this); }

void GenericGroupObjectL::clearColour()
{
    // Back to mid grey with the present fourth component kept, whereas setColour sets that
    // component to 1.
    setDisplayColour(0.5f, 0.5f, 0.5f, colour[3]);
    featuresOf(groupEntity).clearColour();
}

BODY* GenericGroupObjectL::getBody() { return nullptr; }

void GenericGroupObjectL::applyGroupTransform(const SPAtransf& t)
{
    if (groupEntity)
        bracket(
            [&] {
                SPAtransf current;
                if (groupEntity->getTransform())
                    current = groupEntity->getTransform()->transform();
                // The new transform comes after the present one, so t is expressed in the parent's
                // frame. A node without a transform counts as identity.
                groupEntity->setTransform(current * t);
            },
            __LINE__);
    refreshMatrixCache();
}

void GenericGroupObjectL::rotateTranslate(const Vector& r, const Vector& t)
{
    // The rotation comes first and also swings the group's position about the parent's origin. A
    // group at (10, 0, 0), turned half round z and moved by (5, 0, 0), goes to (-10, 0, 0) and
    // ends at (-5, 0, 0).
    applyGroupTransform(rotationTransf(r) * translate_transf(SPAvector(t.x, t.y, t.z)));
}

// Here the cached matrix is the source and the node follows. The matrix is split into rotation and
// translation, and the transform rebuilt from them replaces the node's instead of being combined
// with it.
void GenericGroupObjectL::reapplyTransform()
{
    Vector r, t;
    matrixToRotationTranslation(matrix, r, t);
    const SPAtransf built = rotationTransf(r) * translate_transf(SPAvector(t.x, t.y, t.z));
    if (groupEntity)
        bracket([&] { groupEntity->setTransform(built); }, __LINE__);
    refreshMatrixCache();
}

void GenericGroupObjectL::setHighlightedRecursive(int flag) { setHighlightedOfBranch(*this, flag); }

int GenericGroupObjectL::setHighlighted(int flag)
{
    highlighted = flag != 0 ? 1 : 0;
    return 0;
}

ThreeDEntity* GenericGroupObjectL::copy(RotVkNode* node, ThreeDEntity* parent, int withMembers)
{
    RotVkNode* target = node ? node : hostNode;
    std::string newName = getName() ? getName() : "";
    threeDrawClass_c* w = hostWindow(target);
    // Asks until the name is free in the target's window, offering the last answer again.
    // Cancelling gives null before anything has been made.
    do {
        std::string answer;
        if (!renameObjectPromptBox(newName, "New Name", "Please enter a new name for the copied group", answer))
            return nullptr;
        newName = answer;
    } while (!windowIsNameFree(w, newName.c_str()));
    auto* c = new GenericGroupObjectL(target, parent, listPosition, getType(), newName.c_str(), GbGROUP);
    copyGroupState(c);
    // copyGroupState has just given the copy all the attributes of the source, so the new name has
    // to be written over the old one afterwards.
    AttributeMap map = c->getAttributeMap();
    map["Name"] = newName;
    c->setAttributeMap(map);
    if (withMembers)
        appendMemberCopies(*this, *c, target);
    // Has to follow the copying of the members, which it pairs by position. When a group was
    // copied without its members the counts differ and nothing is connected.
    copyMemberConnections(c);
    return c;
}

void GenericGroupObjectL::copyGroupState(GenericGroupObjectL* target)
{
    if (target == nullptr)
        return;
    target->problem = problem;
    target->shown = shown;
    copyEnabledStateAndColour(*this, *target);
    if (groupEntity && groupEntity->getTransform() && target->groupEntity) {
        const SPAtransf t = groupEntity->getTransform()->transform();
        // The source's placement replaces the copy's, with no correction for a different parent or
        // node.
        bracket([&] { target->groupEntity->setTransform(t); }, __LINE__);
    }
    target->refreshMatrixCache();
    target->setAttributeMap(getAttributeMap());
}

void GenericGroupObjectL::copyMemberConnections(GenericGroupObjectL* copy)
{
    if (copy == nullptr)
        return;
    const std::vector<ThreeDEntity*> mine = listElements(children);
    const std::vector<ThreeDEntity*> theirs = listElements(copy->getChildren());
    // Member i of the copy is taken to be the copy of member i here. With different counts that
    // pairing would join the wrong objects.
    if (mine.size() != theirs.size())
        return;
    // Position of the member that owns the body, or -1. The null test keeps nested groups, whose
    // body is null, from matching a connector without an owning body.
    auto indexOfBody = [&mine](const BODY* b) -> int {
        for (std::size_t i = 0; i < mine.size(); ++i)
            if (mine[i]->getBody() == b && b != nullptr)
                return static_cast<int>(i);
        return -1;
    };
    for (std::size_t i = 0; i < mine.size(); ++i) {
        if (mine[i]->getEntityKind() != EkOBJECT || theirs[i]->getEntityKind() != EkOBJECT)
            continue;
        auto* source = static_cast<Global3DEntity*>(mine[i]);
        auto* copied = static_cast<Global3DEntity*>(theirs[i]);
        for (ATTRIB_CONNECT* c : source->connectorList()) {
            if (!c->isConnected())
                continue;
            // A partner outside the group gives -1 and is passed over, so the copy is not tied to
            // the neighbours of the original.
            const int j = indexOfBody(ownerBodyOfAttribute(c->getConnectedPartner()));
            if (j < 0 || theirs[static_cast<std::size_t>(j)]->getEntityKind() != EkOBJECT)
                continue;
            auto* partnerCopy = static_cast<Global3DEntity*>(theirs[static_cast<std::size_t>(j)]);
            int ta = -1, ia = -1, tb = -1, ib = -1;
            c->getTypeAndId(ta, ia);
            c->getConnectedPartner()->getTypeAndId(tb, ib);
            // Type and id identify a connector within its object, so the same pair finds its
            // counterpart on the copy.
            ATTRIB_CONNECT* a = copied->getConnector(ta, ia);
            ATTRIB_CONNECT* b = partnerCopy->getConnector(tb, ib);
            // A connection inside the group is met twice, once from each end. If pipe 0 and bend 1
            // are joined, the pass over pipe 0 connects the copies, and the pass over bend 1 finds
            // them connected and leaves them alone.
            if (a && b && !a->isConnected() && !b->isConnected())
                api_connect_attribs(a, b);
        }
    }
}

// Gathers the objects of unknown type from the node's list into this group and rebuilds their tree
// rows under it.
void GenericGroupObjectL::adoptUnknownObjects()
{
    List<ThreeDEntity>* list = hostObjectList(hostNode);
    if (list == nullptr)
        return;
    for (ThreeDEntity* e : listElements(*list)) {
        if (e == this || e->getType() != ArUNKNOWN)
            continue;
        e->reparent(hostNode, this, nullptr);
        e->rebuildTreeItem(hostNode);
    }
}

// The plain mean of the centres of the direct member objects, so nested groups do not count and
// size carries no weight. Centres at (0, 0, 0) and (10, 0, 0) give (5, 0, 0), which the transform
// then moves. A null transform means the group's own.
Vector GenericGroupObjectL::getCentre(Vector& out, const SPAtransf* transform)
{
    Vector sum;
    int n = 0;
    for (ThreeDEntity* member : listElements(children)) {
        if (member->getEntityKind() != EkOBJECT)
            continue;
        Vector c;
        member->getCentre(c, nullptr);
        sum += c;
        ++n;
    }
    // Without member objects the sum stays zero, and the answer is the transformed origin of the
    // group.
    if (n > 0)
        sum = sum / n;
    const SPAtransf t = transform ? *transform : getTransform();
    const SPAposition p = SPAposition(sum.x, sum.y, sum.z) * t;
    out = Vector(p.x(), p.y(), p.z());
    return out;
}

bool GenericGroupObjectL::isCollection() const { return groupEntity && groupEntity->getBehaviour() == GbCOLLECTION; }

int GenericGroupObjectL::getBoundingBox(Vector& max, Vector& min, int)
{
    // The box starts inside out so that the first member sets both corners. An empty group leaves
    // it that way, which does no harm in a parent group's box, as min and max there ignore it.
    min = Vector(1e10, 1e10, 1e10);
    max = Vector(-1e10, -1e10, -1e10);
    for (ThreeDEntity* member : listElements(children)) {
        Vector mx, mn;
        member->getBoundingBox(mx, mn, 1);
        min = Vector(std::min(min.x, mn.x), std::min(min.y, mn.y), std::min(min.z, mn.z));
        max = Vector(std::max(max.x, mx.x), std::max(max.y, mx.y), std::max(max.z, mx.z));
    }
    return 0;
}

// Multiplies the group's matrix by those of its parent groups, from the inside out. Points are row
// vectors, with the translation in elements 12 to 14. A shift of 1 in x inside a parent shifted by
// 10 gives out[12] = 1 * 1 + 1 * 10 = 11. False means that no group on the way had a transform.
bool GenericGroupObjectL::getGroupMatrix(double out[16], bool rotationOnly)
{
    bool any = false;
    double own[16];
    if (getBodyTransformMatrix(groupEntity, own))
        any = true;
    if (rotationOnly)
        own[12] = own[13] = own[14] = 0.0;
    for (int i = 0; i < 16; ++i)
        out[i] = own[i];
    int steps = 0;
    // The step limit ends the walk even if the parent chain were to run in a circle.
    for (ThreeDEntity* p = parentEntity; p != nullptr && steps++ < 100000; p = p->getParentEntity()) {
        if (p->getEntityKind() != EkGROUP)
            continue;
        double m[16];
        if (!getBodyTransformMatrix(static_cast<GenericGroupObjectL*>(p)->groupEntity, m))
            continue;
        any = true;
        // The translation is dropped at each level, so that a parent's rotation has none to turn
        // and the product stays a pure rotation.
        if (rotationOnly)
            m[12] = m[13] = m[14] = 0.0;
        // Each sum reads a whole row of out, so the product is built aside and copied back when
        // complete.
        double product[16];
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) {
                double s = 0.0;
                for (int k = 0; k < 4; ++k)
                    s += out[r * 4 + k] * m[k * 4 + c];
                product[r * 4 + c] = s;
            }
        for (int i = 0; i < 16; ++i)
            out[i] = product[i];
    }
    return any;
}

// Brings the group into line with a node state that may have changed. Answers the sum of the tree
// rows made, or 0 when the group was already in place.
int GenericGroupObjectL::relinkToNode(GroupNode* otherState, RotVkNode* node)
{
    if (groupEntity == nullptr)
        return 0;
    if (isGroupNodeInPlace(groupEntity, otherState, node, hostNode)) {
        // The transform may differ even when the group has not changed its place, so the cache is
        // read again here too.
        refreshMatrixCache();
        return 0;
    }
    deleteTreeItem();
    followGroupNode(*this, groupEntity, node);
    const int made = sumOverBranch(this, [node](ThreeDEntity* e) { return e->createTreeItem(node); });
    refreshMatrixCache();
    return made;
}

int GenericGroupObjectL::reservedGroupQuery() { return 0; }

// Changes this group alone. Members get the new node through a walk over the branch that calls
// attachToNode on them.
int GenericGroupObjectL::setHostNode(RotVkNode* node)
{
    hostNode = node;
    if (groupEntity)
        reported(api_group_node_set_parent(acisNodeOf(node), groupEntity), __LINE__);
    return 0;
}

// Names may repeat, so passing the last hit as after finds the next one. That entity must be in
// the same list and bear the name itself, because others are skipped before the comparison and the
// search would then end with null.
GenericGroupObjectL* findGroupByName(RotVkNode* node, const char* groupName, ThreeDEntity* after)
{
    List<ThreeDEntity>* list = hostObjectList(node);
    if (list == nullptr || groupName == nullptr)
        return nullptr;
    bool passed = after == nullptr;
    for (ThreeDEntity* e : listElements(*list)) {
        if (e->getEntityKind() != EkGROUP || !e->hasName(groupName))
            continue;
        if (passed)
            return static_cast<GenericGroupObjectL*>(e);
        if (e == after)
            passed = true;
    }
    return nullptr;
}

// The attribute may sit on the body itself or on one of its faces, from which the way leads up
// through shell and lump. Other owners, or a face not yet built into a body, give null.
BODY* ownerBodyOfAttribute(const ENTITY* attribute)
{
    if (attribute == nullptr)
        return nullptr;
    ENTITY* owner = attribute->owner();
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

// The interactive move of a group moves the whole group as one object.
bool GenericGroupObjectL::slideAlongRun(int)
{
    threeDrawClass_c* window = hostWindow(hostNode);
    ManipulationState* state = windowManipulation(window);
    if (state == nullptr)
        return false;
    state->active = true;
    windowRedrawHighlighted(window);
    state->snapAngles = {0, 45, 90, 135, 180, -45, -90, -135};
    state->entities.assign(1, this);
    // The start matrix below is copied from the cache, so the cache has to match the node first.
    refreshMatrixCache();
    setHighlightedRecursive(1);
    std::array<double, 16> m;
    std::copy(matrix, matrix + 16, m.begin());
    // The group is the only moved object: no placement left from an earlier
    // move may stand for it.
    state->startMatrices.assign(1, m);
    // Start and current placement begin equal, and both lists have one entry to match the single
    // entity.
    state->currentMatrices.assign(1, m);
    windowRedrawHighlighted(window);
    return true;
}

// Releases the constraint of the host node and empties the entity and matrix lists together, so
// that their entries keep matching. The answer is false in every case.
bool GenericGroupObjectL::clearConstraints()
{
    hostSetConstraint(hostNode, nullptr);
    threeDrawClass_c* window = hostWindow(hostNode);
    if (ManipulationState* state = windowManipulation(window)) {
        state->entities.clear();
        state->startMatrices.clear();
        state->currentMatrices.clear();
        state->snapAngles.clear();
    }
    windowRepaint(window);
    return false;
}
