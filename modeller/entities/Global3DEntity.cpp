#include "Global3DEntity.h"

#include "BranchOrdering.h"
#include "DisplayLists.h"
#include "EntityFeatures.h"
#include "EntityHost.h"
#include "EntityTransforms.h"

#include "modeller/shell/BrowserServices.h"
#include "modeller/shell/ObjectInfoText.h"
#include "modeller/shell/DebugFlags.h"
#include "modeller/shell/EntityRowOps.h"
#include "modeller/shell/RunLog.h"
#include "modeller/solids/ATTRIB_CONNECT.h"
#include "modeller/solids/ATTRIB_FT.h"
#include "modeller/solids/ATTRIB_KEY_STRING.h"
#include "modeller/solids/ATTRIB_NODE_PTR.h"
#include "modeller/solids/AcisNode.h"
#include "modeller/solids/GroupNode.h"
#include "modeller/solids/KernelCalls.h"

#include "core/Matrix.h"
#include "kernel/Construction.h"
#include "kernel/ENTITY_LIST.h"
#include "kernel/Startup.h"
#include "kernel/Topology.h"

#include <cstring>
#include <iostream>

namespace {

constexpr const char* sourcePath = "src\\Objects\\global3DEntity";

template <class F>
outcome bracket(F f, int line)
{
    return runSolidApi([&](outcome&) { f(); }, ApiLocation{sourcePath, line});
}

ENTITY* acisNodeOf(const RotVkNode* node) { return reinterpret_cast<ENTITY*>(hostAcisNode(node)); }

EntityFeatures featuresOf(BODY* body) { return EntityFeatures(body, sourcePath); }

void typeAndSubtype(const ATTRIB_CONNECT* c, int& type, int& subtype) { c->getTypeAndId(type, subtype); }

}  // namespace

// ---------------------------------------------------------------- construction

Global3DEntity::Global3DEntity(RotVkNode* host)
{
    entityKind = EkOBJECT;
    setHostNode(host);
}

Global3DEntity::Global3DEntity(RotVkNode* host, ThreeDEntity* parent)
{
    entityKind = EkOBJECT;
    hostNode = host;
    parentEntity = parent;
}

Global3DEntity::Global3DEntity(BODY* b, RotVkNode* host, int mode)
{
    entityKind = EkOBJECT;
    body = b;
    refreshTransformCache();
    if (mode == 1) {
        bracket(
            [&] {
                setHostNode(host);
                attachNodePointer();
            },
            __LINE__);
    } else {
        readStoredState(false);
        bracket(
            [&] {
                setHostNode(host);
                writeNodePointer();
            },
            __LINE__);
    }
}

Global3DEntity::Global3DEntity(BODY* b, RotVkNode* host)
{
    entityKind = EkOBJECT;
    body = b;
    setHostNode(host);
    refreshTransformCache();
    if (body)
        readStoredState(true);
}

void Global3DEntity::readStoredState(bool takeType)
{
    if (ATTRIB_NODE_PTR* a = findNodePtrAttrib(body)) {
        if (takeType)
            setType(a->objectType);
        storeName(a->getName());
    }
    if (ATTRIB_FT* ft = findFeaturesAttrib(body)) {
        if (!ft->isEnabled())
            ThreeDEntity::deselect();
    }
}

Global3DEntity::~Global3DEntity()
{
    if (body) {
        for (ATTRIB_CONNECT* c : connectorList()) {
            if (!c->isConnected())
                continue;
            ATTRIB_CONNECT* partner = c->getConnectedPartner();
            int type = -1, subtype = -1;
            if (partner)
                typeAndSubtype(partner, type, subtype);
            if (partner && type == 4)
                api_delete_connection(partner);
            else
                api_disconnect_attrib(c);
        }
    }
    for (ThreeDEntity* child : listElements(children))
        delete child;
    children.removeAll();
    deleteBody();
    clearObjectInfoFor(this);
    unregisterLiveObject(this);
    connectorTypeTable.clear();
    keyStringCache.clear();
}

// ---------------------------------------------------------------- node pointer

void Global3DEntity::setHostNode(RotVkNode* node)
{
    hostNode = node;
    if (ATTRIB_NODE_PTR* a = findNodePtrAttrib(body))
        api_node_ptr_set_node(acisNodeOf(node), a);
}

void Global3DEntity::attachNodePointer()
{
    if (body == nullptr)
        return;
    bracket([&] { ACIS_NEW ATTRIB_NODE_PTR(body, acisNodeOf(hostNode), getType(), getName(), nullptr); }, __LINE__);
    refreshTransformCache();
}

BODY* Global3DEntity::writeNodePointer()
{
    if (body == nullptr)
        return nullptr;
    // Classes that make their body in place name it here.
    hostNoteBodyReplaced(this);
    bracket(
        [&] {
            if (ATTRIB_NODE_PTR* a = findNodePtrAttrib(body)) {
                api_node_ptr_set_node(acisNodeOf(hostNode), a);
                api_node_ptr_set_type(getType(), a);
                api_node_ptr_set_name(getName(), a);
            } else {
                ENTITY* parent = parentEntity ? parentEntity->getAcisEntity() : nullptr;
                ACIS_NEW ATTRIB_NODE_PTR(body, acisNodeOf(hostNode), getType(), getName(), parent);
            }
        },
        __LINE__);
    refreshTransformCache();
    return body;
}

void Global3DEntity::syncWithNodePointer(const ATTRIB_NODE_PTR* earlier)
{
    ATTRIB_NODE_PTR* current = findNodePtrAttrib(body);
    if (current == nullptr || earlier == nullptr)
        return;
    // Compared with where the object is now (not with the earlier attribute),
    // so that several changes of one state, or a second look, move it once.
    ENTITY* actualParent = parentEntity ? parentEntity->getAcisEntity() : nullptr;
    if (current->node != acisNodeOf(hostNode) || current->getParentEntity() != actualParent) {
        RotVkNode* node = hostNode ? windowFindNode(hostWindow(hostNode), current->node) : nullptr;
        ThreeDEntity* parentObject =
            (node && current->getParentEntity()) ? hostFindObjectForEntity(node, current->getParentEntity()) : nullptr;
        if (!isAcceptableNewParentOf(this, parentObject))
            parentObject = nullptr;
        if (current->getParentEntity() != actualParent) {
            // The row hangs under the old parent's row: it goes, and is made
            // again under the new parent's below.
            const bool shown = treeItem != nullptr;
            deleteTreeItem();
            if (parentEntity)
                parentEntity->getChildren().removeElement(this);
            else if (List<ThreeDEntity>* l = hostObjectList(hostNode))
                l->removeElement(this);
            parentEntity = parentObject;
            if (parentObject)
                parentObject->getChildren().addTail(this);
            else if (List<ThreeDEntity>* l = hostObjectList(node ? node : hostNode))
                l->addTail(this);
            if (node)
                sumOverBranch(this, [node](ThreeDEntity* e) {
                    e->assignHostNode(node);
                    return 0;
                });
            // Under a parent without a row yet (a group the roll brings back),
            // the group's refresh after the roll shows it.
            if (shown && hostNode && (parentEntity == nullptr || parentEntity->getTreeItem() != nullptr))
                sumOverBranch(this, [host = hostNode](ThreeDEntity* e) { return e->createTreeItem(host); });
        } else if (node && parentEntity == nullptr && node != hostNode) {
            // A top-level object that changed node changes list with it.
            if (List<ThreeDEntity>* l = hostObjectList(hostNode))
                l->removeElement(this);
            if (List<ThreeDEntity>* l = hostObjectList(node))
                l->addTail(this);
            hostNode = node;
            rebuildTreeItem(node);
        } else if (node) {
            hostNode = node;
        }
    }
    if (earlier->objectType != current->objectType || fitType != current->objectType)
        fitType = current->objectType;
    const char* now = current->getName();
    const char* mine = getName();
    if ((now ? std::string(now) : std::string()) != (mine ? std::string(mine) : std::string())) {
        // The attribute holds the name already: no kernel write while following it.
        storeName(now);
        if (treeItem)
            setItemText(treeItem, 0, QString::fromUtf8(now ? now : ""));
    }
    refreshTransformCache();
}

void Global3DEntity::copyInto(Global3DEntity* target)
{
    if (target == nullptr)
        return;
    bracket(
        [&] {
            target->setName(getName());
            BODY* copy = nullptr;
            if (body && api_copy_body(body, copy).ok())
                target->body = copy;
            target->setType(getType());
            target->centrelineLength = centrelineLength;
            if (ATTRIB_NODE_PTR* a = findNodePtrAttrib(target->body)) {
                ENTITY* parent = target->parentEntity ? target->parentEntity->getAcisEntity() : nullptr;
                a->setNodeAndParent(acisNodeOf(target->hostNode), parent);
            }
            target->problem = problem;
            target->shown = shown;
            target->refreshTransformCache();
        },
        __LINE__);
    // A body without solid gets its connectors from its class: the copy gets
    // them, the source stays as it was.
    if (target->body && !bodyHasSolid(target->body))
        target->addDefaultConnectors();
}

void Global3DEntity::replaceBody(BODY* newBody, bool carryPlacement)
{
    BODY* old = body;
    body = newBody;
    hostNoteBodyReplaced(this);
    writeNodePointer();
    if (carryPlacement)
        deleteDisplayLists();
    bracket(
        [&] {
            for (ThreeDEntity* child : listElements(children)) {
                if (BODY* cb = child->getBody()) {
                    if (ATTRIB_NODE_PTR* a = findNodePtrAttrib(cb))
                        a->setParentEntity(newBody);
                } else if (ENTITY* g = child->getAcisEntity(); g && isGroupNode(g)) {
                    auto* node = static_cast<GroupNode*>(g);
                    api_group_node_set_parent_entity(newBody, node);
                }
            }
            if (old && newBody) {
                if (ATTRIB_FT* ft = findFeaturesAttrib(old))
                    ft->move(newBody);
                if (ATTRIB_KEY_STRING* ks = findKeyStringAttrib(old))
                    ks->move(newBody);
            }
            relinkConnectors(old);
            if (carryPlacement && old && old->transform() && newBody)
                api_transform_entity(newBody, old->transform()->transform());
            alignRunConnectorsToPartners();
            if (old)
                api_del_entity(old);
            hasTransform = (newBody && newBody->transform()) ? 1 : 0;
            if (hasTransform)
                updateMatrixCache();
        },
        __LINE__);
}

void Global3DEntity::deleteBody()
{
    if (body == nullptr)
        return;
    const bool solid = bodyHasSolid(body);
    BODY* b = body;
    bracket([&] { api_del_entity(b); }, __LINE__);
    body = nullptr;
    if (solid)
        deleteDisplayLists();
}

const char* Global3DEntity::getKeyStringText() const
{
    ATTRIB_KEY_STRING* ks = findKeyStringAttrib(body);
    if (ks == nullptr)
        return nullptr;
    static thread_local std::string text;
    text = ks->getText();
    return text.c_str();
}

// ---------------------------------------------------------------- entity interface

int Global3DEntity::getPopUpMenuCode()
{
    switch (getType()) {
    case 1: return 16;
    case 2: return 8;
    case 3: return 3;
    case 4: return 4;
    case 5: return 6;
    case 6: return 7;
    case 7: return 2;
    case 8: return 5;
    case 9: return 1;
    case 10:
    case 33: return 10;
    case 11:
    case 31:
    case 32: return 9;
    case 12:
    case 34: return 11;
    case 13: return 12;
    case 14: return 13;
    case 15: return 14;
    case 24:
    case 25: return 15;
    case 35: return 17;
    default:
        std::cout << " Global3DEntity::getPopUpMenuCode ==> !!!!UNEXPECTED ENTRY INTO THIS FUNCTION!!!!!!!" << std::endl;
        return -1;
    }
}

void Global3DEntity::matchSearchTerms()
{
    if (ObjectSearchOffer offer = objectSearchOffer())
        offer(this);
}

void Global3DEntity::draw()
{
    if (drawSelf())
        ThreeDEntity::draw();
}

int Global3DEntity::collectSelected(int type, ThreeDEntity** array, int& count)
{
    if ((type != 0 && type != getType()) || !isSelected() || !isEnabled())
        return 0;
    if (array) {
        array[count] = this;
        ++count;
    }
    return 1;
}

ThreeDEntity* Global3DEntity::findByAcisEntity(const ENTITY* entity)
{
    return (entity != nullptr && entity == body) ? this : nullptr;
}

ENTITY* Global3DEntity::getAcisEntity()
{
    if (body == nullptr)
        entityMessage("Global3DEntity Points to NULL acis Body\nPlease Contact Support!!", 0);
    return body;
}

void Global3DEntity::reparent(RotVkNode* node, ThreeDEntity* parent, ThreeDEntity* after)
{
    // Refuse to hang the object under itself or under something below it.
    if (!isAcceptableNewParentOf(this, parent))
        return;
    if (node == nullptr)
        node = hostNode;
    // Connections do not follow an object into the Clipboard; they come back when it leaves.
    if (RotVkNode* clipboard = clipboardViewpointOf(hostNode)) {
        if (node == clipboard) {
            storeConnectionsIn(*clipboard);
            disconnectAll();
        } else if (hostNode == clipboard) {
            std::cout << "reconnecting" << std::endl;
            relinkConnectionsFrom(*clipboard);
        }
    }
    // The body keeps its place in the world: its coordinates pass from the
    // old parent's frame to the new one's. An object as parent lends its
    // frame without its own placement.
    RotVkNode* oldNode = hostNode;
    SPAtransf T;
    bracket(
        [&] {
            const bool oldWithOwn = !(parentEntity && parentEntity->getEntityKind() == EkOBJECT);
            const bool newWithOwn = !(parent && parent->getEntityKind() == EkOBJECT);
            const SPAtransf from = getTransfToWorld(parentEntity, oldNode, oldWithOwn);
            const SPAtransf to = getTransfToWorld(parent, node, newWithOwn);
            T = from.inverse() * to;
        },
        __LINE__);
    const bool moves = !(T == SPAtransf());
    if (ThreeDEntity* old = parentEntity)
        old->getChildren().removeElement(this);
    else if (List<ThreeDEntity>* l = hostObjectList(oldNode))
        l->removeElement(this);
    setParentEntity(parent);
    if (parent)
        insertAmongChildren(*parent, after);
    ATTRIB_NODE_PTR* a = findNodePtrAttrib(body);
    ENTITY* parentKernel = parent ? parent->getAcisEntity() : nullptr;
    if (a)
        bracket(
            [&] {
                if (moves)
                    api_transform_entity(body, T);
                if (node != oldNode)
                    a->setNodeAndParent(acisNodeOf(node), parentKernel);
                else
                    a->setParentEntity(parentKernel);
            },
            __LINE__);
    // The host node follows the list that holds the object, with or without a node pointer.
    hostNode = node;
    if (parent == nullptr)
        if (List<ThreeDEntity>* l = hostObjectList(node))
            l->addTail(this);
    if (node != oldNode)
        for (ThreeDEntity* child : listElements(children))
            sumOverBranch(child, [&](ThreeDEntity* e) {
                e->attachToNode(hostNode, moves ? &T : nullptr);
                return 0;
            });
    refreshTransformCache();
    windowNoteHistoryState(hostWindow(hostNode));
}

void Global3DEntity::insertAmongChildren(ThreeDEntity& parent, ThreeDEntity* after)
{
    List<ThreeDEntity>& members = parent.getChildren();
    if (after && after != this) {
        Node<ThreeDEntity>* n = members.head;
        for (int i = 0; i < members.count && n != nullptr; ++i, n = n->next)
            if (n->element == after) {
                if (n->next != nullptr && i + 1 < members.count)
                    members.insertBefore(n->next, this);
                else
                    members.addTail(this);
                return;
            }
    }
    insertChildByConnection(parent, this, nullptr, false);
}

int Global3DEntity::createTreeItem(RotVkNode* node)
{
    const int r = idItemCommon(node);
    if (r == 1) {
        if (hasPlan())
            refreshItemIcon(true);
        updateOpenConnectionStatus();
        refreshConnectionStatus();
    }
    return r;
}

void Global3DEntity::addToFrom3D() {}

int Global3DEntity::attachToNode(RotVkNode* node, const SPAtransf* transform)
{
    moveToNode(node, transform);
    return 0;
}

void Global3DEntity::setName(const char* text)
{
    storeName(text);
    if (treeItem)
        setItemText(treeItem, 0, QString::fromUtf8(text ? text : ""));
    if (ATTRIB_NODE_PTR* a = findNodePtrAttrib(body))
        api_node_ptr_set_name(text, a);
}

const char* Global3DEntity::getName() const { return name; }

void Global3DEntity::setType(int type)
{
    fitType = type;
    if (ATTRIB_NODE_PTR* a = findNodePtrAttrib(body))
        api_node_ptr_set_type(type, a);
}

int Global3DEntity::getType() const { return fitType; }

void Global3DEntity::enable()
{
    if (body == nullptr)
        return;
    featuresOf(body).clearDisabled();
    select();
}

void Global3DEntity::disable()
{
    if (body == nullptr)
        return;
    featuresOf(body).setDisabled();
    deselect();
}

bool Global3DEntity::isEnabled() const { return featuresOf(body).isEnabled(); }
int Global3DEntity::applyEnableTable(const int* table) { return applyEnableTableTo(*this, table); }
void Global3DEntity::clearParameter(int i) { featuresOf(body).clearParameter(i); }
void Global3DEntity::clearParameters() { featuresOf(body).clearParameters(); }
void Global3DEntity::setVectorParameter(int i, const Vector& v) { featuresOf(body).setVectorParameter(i, v); }
void Global3DEntity::setParameter(int i, double value) { featuresOf(body).setParameter(i, value); }
double Global3DEntity::getParameter(int i) const { return featuresOf(body).getParameter(i); }
bool Global3DEntity::hasParameter(int i) const { return featuresOf(body).hasParameter(i); }
bool Global3DEntity::hasColour() const { return featuresOf(body).hasColour(); }

// Only a flagged colour counts.
bool Global3DEntity::getColour(RGBColour& out) const
{
    const EntityFeatures features = featuresOf(body);
    return features.hasColour() && features.getColour(out);
}

void Global3DEntity::setColourRecursive(const RGBColour& c) { setColourOfBranch(*this, c); }

int Global3DEntity::setColourVisitor(const RGBColour& c)
{
    // The walk is part of one colour change (a branch, the connected
    // objects, an object moved under a coloured one) whose caller notes the
    // one undo step once it is whole: a step per object would make one
    // change take as many undos.
    storeColour(c);
    return 0;
}

void Global3DEntity::setColour(const RGBColour& c)
{
    // The change is one undo step.
    if (storeColour(c))
        windowNoteHistoryState(getGraphParent());
}

bool Global3DEntity::storeColour(const RGBColour& c)
{
    setDisplayColour(static_cast<float>(c.red), static_cast<float>(c.green), static_cast<float>(c.blue), 1.0f);
    const bool stored = featuresOf(body).setColour(c);
    if (!stored)
        entityMessage("Failed to set colour of object", 0);
    return stored;
}

void Global3DEntity::clearColourRecursive() { clearColourOfBranch(*this); }

void Global3DEntity::clearColour() { featuresOf(body).clearColour(); }

BODY* Global3DEntity::getBody() { return body; }

int Global3DEntity::getCsvPrintout(int show)
{
    showObjectInfoText("Object Info,130,Not implemented", show != 0);
    return 0;
}

int Global3DEntity::getPoints(void*, void*) { return 0; }

void Global3DEntity::setHighlightedRecursive(int flag) { setHighlightedOfBranch(*this, flag); }

int Global3DEntity::setHighlighted(int flag)
{
    highlighted = flag != 0 ? 1 : 0;
    return 0;
}

void Global3DEntity::visitVertices() {}

bool Global3DEntity::refreshConnectionStatus()
{
    updateOpenConnectionStatus();
    return true;
}

void Global3DEntity::refreshTreeStatus()
{
    updateOpenConnectionStatus();
    repaintItemList(treeItem);
}

bool Global3DEntity::getPlacement(Vector&, Vector&, int) { return false; }

void Global3DEntity::initialiseAttributes()
{
    ThreeDEntity::initialiseAttributes();
    if (parentEntity)
        parentEntity->initialiseAttributes();
}

// ---------------------------------------------------------------- added operations

bool Global3DEntity::isPipe() const { return false; }
bool Global3DEntity::isElbow() const { return false; }
bool Global3DEntity::isBend() const { return false; }
bool Global3DEntity::isFlange() const { return false; }
bool Global3DEntity::isValve() const { return false; }
bool Global3DEntity::isReducer() const { return false; }
bool Global3DEntity::isTee() const { return false; }
bool Global3DEntity::isNozzle() const { return false; }
bool Global3DEntity::isActuator() const { return false; }
bool Global3DEntity::isDishedEnd() const { return false; }
bool Global3DEntity::getTeeConnectors(ATTRIB_CONNECT*&, ATTRIB_CONNECT*&, ATTRIB_CONNECT*&) { return false; }

bool Global3DEntity::getRunConnectors(ATTRIB_CONNECT*& first, ATTRIB_CONNECT*& second)
{
    first = second = nullptr;
    if (isActuator())
        return true;
    if (parentEntity == nullptr)
        return false;
    ENTITY* reference = parentEntity->getAcisEntity();
    auto partnerInGroup = [&](ATTRIB_CONNECT* c) -> ATTRIB_CONNECT* {
        if (c == nullptr || !c->isConnected())
            return nullptr;
        ATTRIB_CONNECT* p = c->getConnectedPartner();
        Global3DEntity* owner = ownerObjectOf(p);
        if (owner && owner->getParentEntity() && owner->getParentEntity()->getAcisEntity() == reference)
            return p;
        return nullptr;
    };
    std::vector<ATTRIB_CONNECT*> kept;
    if (isTee()) {
        for (int sub = 0; sub < 3; ++sub)
            if (ATTRIB_CONNECT* p = partnerInGroup(getConnector(0, sub)))
                kept.push_back(p);
        if (kept.size() > 2)
            return false;
    } else {
        kept.push_back(partnerInGroup(getEndConnector(0)));
        kept.push_back(partnerInGroup(getEndConnector(1)));
    }
    first = kept.size() > 0 ? kept[0] : nullptr;
    second = kept.size() > 1 ? kept[1] : nullptr;
    return first != nullptr && second != nullptr;
}

int Global3DEntity::getFacetListId() const { return facetListId; }

int Global3DEntity::moveToNode(RotVkNode* node, const SPAtransf* transform)
{
    hostNode = node;
    if (ATTRIB_NODE_PTR* a = findNodePtrAttrib(body))
        bracket([&] { a->setNode(acisNodeOf(node)); }, __LINE__);
    if (transform)
        applyTransform(*transform);
    return 0;
}

bool Global3DEntity::isWithinReach(const Vector&, Global3DEntity*, Global3DEntity*) { return false; }
int Global3DEntity::rebuildCylinder(const Vector&, const Vector&, const SPAtransf*) { return 0; }
Vector Global3DEntity::getStartPoint(Vector& out, const SPAtransf*) { return out = Vector(); }
Vector Global3DEntity::getEndPoint(Vector& out, const SPAtransf*) { return out = Vector(); }
Vector Global3DEntity::getAxisDirection(const SPAtransf* transform)
{
    Vector S, E;
    getStartPoint(S, transform);
    getEndPoint(E, transform);
    return unitVector(E - S);
}

Vector Global3DEntity::getNearestPoint(Vector& out, const Vector&, bool& flag)
{
    flag = false;
    return out = Vector();
}
bool Global3DEntity::reservedSlot149(void*, void*, void*, void*) { return false; }
bool Global3DEntity::checkConnectors(int, std::ostream*) { return false; }
bool Global3DEntity::moveConnectorTo(const Vector&, const Vector&) { return false; }
void Global3DEntity::snapEndToObject(Global3DEntity*) {}
const char* Global3DEntity::slideTee(Global3DEntity*, ATTRIB_CONNECT*) { return nullptr; }
ATTRIB_CONNECT* Global3DEntity::getSharedConnection(Global3DEntity*) { return nullptr; }
void Global3DEntity::getMovableEnds(bool& first, bool& second, bool&) { first = second = true; }
void Global3DEntity::refreshBody() {}
Global3DEntity* Global3DEntity::splitAt(ATTRIB_CONNECT*&, ATTRIB_CONNECT*&, const Vector*, double) { return nullptr; }
bool Global3DEntity::collectExportPoints(int) { return true; }
bool Global3DEntity::getEndConnectorPair(ATTRIB_CONNECT*&, ATTRIB_CONNECT*&) { return false; }
void Global3DEntity::getVariant(int&) {}
FACE* Global3DEntity::getReferenceFace(FACE*&) { return nullptr; }

float Global3DEntity::updateLength()
{
    Vector a, b;
    getStartPoint(a, nullptr);
    getEndPoint(b, nullptr);
    centrelineLength = static_cast<float>(vectorLength(b - a));
    return centrelineLength;
}

ObjectSearchOffer& objectSearchOffer()
{
    static ObjectSearchOffer offer = nullptr;
    return offer;
}

bool bodyHasSolid(const BODY* b)
{
    if (b == nullptr)
        return false;
    for (LUMP* l = b->lump(); l != nullptr; l = l->next())
        for (SHELL* s = l->shell(); s != nullptr; s = s->next())
            if (s->face() != nullptr)
                return true;
    return false;
}
