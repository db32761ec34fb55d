/*
 * Implements the life of a node in the model tree: building, naming, holding objects, moving,
 * copying, deleting and mirroring itself in a kernel node. State flows both ways between the two:
 * setName, link and updateAcisNode write members into the kernel node, while updateFromAcisNode
 * reads them back after undo or redo. The flag modelTree::syncingWithKernel stops that second
 * direction from echoing into the kernel. The window pointer leads to the ModelDocument, and
 * through it to the world view and the viewing node, so it has to be set before methods that need
 * either. The object list owns its elements: the destructor deletes them before it lets go of the
 * kernel node.
 */
#include "RotVkNode.h"

#include "ModelDocument.h"

#include "CloudRegistration.h"
#include "ImageNode.h"
#include "ModelRebuild.h"
#include "ModelServices.h"
#include "ModelTrace.h"
#include "NodeMenuHooks.h"
#include "NodeMenus.h"
#include "NodePlacementTarget.h"
#include "NodeTransforms.h"
#include "RegistrationData.h"
#include "RegistrationTable.h"
#include "TreePrimitives.h"

#include "modeller/entities/EntityTypes.h"
#include "modeller/shell/BrowserServices.h"
#include "modeller/shell/EntityRowOps.h"
#include "modeller/entities/ThreeDEntity.h"
#include "modeller/solids/ATTRIB_NODE_PTR.h"
#include "modeller/solids/AcisNode.h"
#include "modeller/solids/KernelCalls.h"

#include "core/SeamStatus.h"
#include "kernel/Topology.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace {
// Returns a new[] buffer that the caller releases with delete[], or null for null. The name member
// is freed with delete[], so it has to be filled from here.
char* copyText(const char* s)
{
    if (s == nullptr) return nullptr;
    const std::size_t n = std::strlen(s);
    char* c = new char[n + 1];
    // n + 1 bytes take the terminating zero along.
    std::memcpy(c, s, n + 1);
    return c;
}

}  // namespace

// ---------------------------------------------------------------- construction

RotVkNode::RotVkNode(threeDrawClass_c* w, RotVkNode* parent, const char* label) : VkNode(label, parent, label)
{
    initialise();
    window = w;
    // Level has to be final before setName, which tests it for the uniqueness rule and for writing
    // the kernel node. A node under a viewpoint (level 1) gets 2.
    level = parent != nullptr ? parent->level + 1 : 0;
    announce();
    // Creates the kernel node for levels 1 and 2, with an empty name. Unless a load or import is
    // running, a second unnamed viewpoint clashes with the first and becomes "_1".
    setName("");
}

// Here the level comes from the entity and not from the parent. With a null entity the level stays
// 0 and the vectors stay as initialise left them.
RotVkNode::RotVkNode(threeDrawClass_c* w, RotVkNode* parent, AcisNode* entity) : VkNode("VkNode", parent, "VkNode")
{
    initialise();
    window = w;
    acisNode = entity;
    if (entity != nullptr) {
        rotation = Vector(entity->rotation[0], entity->rotation[1], entity->rotation[2]);
        translation = Vector(entity->translation[0], entity->translation[1], entity->translation[2]);
        level = entity->level;
    }
    // The vectors were assigned directly, so the two matrices have to be brought in line before
    // anything reads them.
    refreshMatrices();
    announce();
    // Copy the name first: setName frees the old one and writes the entity.
    std::string stored = entity != nullptr ? entity->getName() : "";
    // acisNode is already set, so this updates the existing kernel node and creates no second one;
    // while syncing with the kernel it writes nothing.
    setName(stored.c_str());
}

void RotVkNode::announce() const
{
    rvkTrace("RotVkNode::RotVkNode ", static_cast<const void*>(this), "; level = ", level);
    buildNodeMenus();
}

// Pointers are overwritten without being freed, so this suits only a node that owns nothing yet.
// Name, window and level are left alone; they rely on their member initialisers and the
// constructors.
void RotVkNode::initialise()
{
    // Falls back to console output only when no message callback was installed earlier.
    if (messageCallback() == nullptr) setMessageCallback(printMessageToConsole);
    controlEntry = nullptr;
    imageLoadCount = 0;
    acisNode = nullptr;
    groundPlane = nullptr;
    registrationData = nullptr;
    visible = 1;
    viewStatic = 1;
    locked = 0;
    identityMatrix(rotationMatrix);
    identityMatrix(translationMatrix);
    rotation = Vector();
    translation = Vector();
    markerCount = 0;
    browserItem = nullptr;
    progressTotal = progressCount = 0;
    progressRunning = 0;
    activeViewpoint = 0;
    referenceGroup = nullptr;
    displayLists.clear();
    connectorLinks.clear();
    targets.clear();
    objects.removeAll();
}

// Order matters: outside references to the node go first, then its objects and rows, then the name
// and the kernel node. The objects are thus deleted while the node's name and kernel node still
// exist.
RotVkNode::~RotVkNode()
{
    rvkTrace("RotVkNode::~RotVkNode ", static_cast<const void*>(this), "; level = ", level);
    std::vector<RotVkNode*>& clipboard = nodeClipboard();
    // The clipboard does not own its nodes, so a dying node has to take itself out or a later
    // paste would follow a dangling pointer. Erasing every match also covers duplicates.
    clipboard.erase(std::remove(clipboard.begin(), clipboard.end(), this), clipboard.end());
    forgetNodeInSelectionRun(this);
    forgetViewpointPlacementOf(this);
    forgetRegistrationNode(this);
    // The document must not keep a deleted node as its viewing node.
    if (ModelDocument* document = getDocument(); document != nullptr && document->getViewingNode() == this)
        document->setViewpointNode(nullptr);
    setGroundPlane(nullptr);
    deleteObjectsOfList();
    removeFromModCntrl();
    controlEntry = nullptr;
    deleteBrowserItems();
    delete[] name;
    name = nullptr;
    // Deletes the kernel entity too. A caller that wants the entity to survive sets acisNode to
    // null first, as updateFromAcisNode does.
    deleteAcisNode();
    freeRegistrationTree();
    forgetCloudRegistrationNode(this);
    displayLists.clear();
    connectorLinks.clear();
    targets.clear();
}

void RotVkNode::deleteObjectsOfList()
{
    // Deleting an object unlinks it from this list (and from any group).
    while (objects.head != nullptr) {
        ThreeDEntity* object = objects.head->element;
        Node<ThreeDEntity>* before = objects.head;
        delete object;
        // If the head is unchanged, the object did not unlink itself and its list node is removed
        // by hand. Either way the head moves on, so the loop ends.
        if (objects.head == before) objects.deleteNode(before);
    }
}

// Empties the node but leaves it alive; rvkDelete follows it with delete. The loops end only
// because deleting a child lowers the parent's child count.
void RotVkNode::clearNode()
{
    rvkTrace("RotVkNode::clearNode");
    if (level == 0) {
        while (getChildCount() > 0) {
            auto* viewpoint = static_cast<RotVkNode*>(getChild(getChildCount() - 1));
            viewpoint->clearNode();
            delete viewpoint;
        }
    } else if (level == 1) {
        while (getChildCount() > 0) delete static_cast<RotVkNode*>(getChild(getChildCount() - 1));
    }
}

// Resetting the pointer makes repeated calls harmless, which matters because setActiveViewpoint
// also runs this over the tree.
void RotVkNode::freeRegistrationTree()
{
    delete registrationData;
    registrationData = nullptr;
}

// ---------------------------------------------------------------- virtual operations

void RotVkNode::reservedOperation() {}

// Links in the tree first, then mirrors the new parent in the kernel. updateFromAcisNode calls
// VkNode::link directly instead, since the kernel already holds that parent.
int RotVkNode::link(VkNode* parent)
{
    if (parent == nullptr) return failure;
    VkNode::link(parent);
    linkAcisNode(parent);
    return success;
}

// This and the following one-line operations are neutral defaults: they change nothing and answer
// 0 where a result is due. A derived node overrides those it supports.
void RotVkNode::moveToPoint(const Vector&) {}
void RotVkNode::moveToTarget() {}
int RotVkNode::loadImage(void*) { return 0; }
int RotVkNode::loadImage2() { return 0; }
int RotVkNode::unloadImage() { return 0; }
int RotVkNode::takeActiveImage() { return 0; }
int RotVkNode::registration() { return 0; }
void RotVkNode::displayImage() { rvkTrace("RotVkNode::displayImage(void)"); }
void RotVkNode::displayBubble(int) { rvkTrace("RotVkNode::displayBubble(void)"); }

// Only passes the call on to the children. An override that does work of its own has to call this
// as well, or the nodes below are not told.
void RotVkNode::transformChanged()
{
    for (int i = 0; i < getChildCount(); ++i) getChildNode(i)->transformChanged();
}

void RotVkNode::removeTarget(const char*) {}
void RotVkNode::renameTarget(const char*, const char*) {}
void RotVkNode::reservedOperation2() {}
void RotVkNode::showMask(int) {}
// Answers one of two kinds: level 0 gives 6, any other level gives 7. The scan node kind is never
// returned here.
int RotVkNode::getNodeKind() const { return level == 0 ? kindWorldView : kindViewpoint; }
bool RotVkNode::setTargetFlag(const char*, int) { return true; }

// ---------------------------------------------------------------- names

const char* RotVkNode::getName() const
{
    rvkTrace("RotVkNode::getName");
    // Never null, even before a name is set. The pointer is good only until the next setName,
    // which frees the buffer.
    return name != nullptr ? name : "";
}

std::string RotVkNode::getNameString() const { return getName(); }

int RotVkNode::nameExists(const char* text) const
{
    if (level != 1) return -1;
    if (text == nullptr) return 0;
    // A viewpoint's own name counts as free, so renaming it to itself is accepted.
    if (name != nullptr && std::strcmp(text, name) == 0) return 0;
    RotVkNode* world = getWorldView();
    // Without a document there is no world view to ask, so the direct parent supplies the
    // siblings.
    if (world == nullptr) world = getParentNode();
    if (world == nullptr) return 0;
    for (int i = 0; i < world->getChildCount(); ++i) {
        RotVkNode* child = world->getChildNode(i);
        if (child != this && child->name != nullptr && std::strcmp(child->name, text) == 0) return 1;
    }
    return 0;
}

// A null text leaves the name untouched. The text is copied before the old name is freed, so
// passing getName() is allowed.
void RotVkNode::setName(const char* text)
{
    if (text == nullptr) return;
    std::string candidate = text;
    // Slashes never reach the stored name: "A/B" becomes "A\B".
    for (char& c : candidate)
        if (c == '/') c = '\\';
    delete[] name;
    // With name null, nameExists has no own name to short-cut on and compares each candidate with
    // the siblings alone.
    name = nullptr;
    // Only viewpoints need unique names, and loading or importing keeps stored names even when
    // they clash.
    if (!modelTree::importNaming && !modelTree::loadNaming && level == 1 && nameExists(candidate.c_str()) == 1) {
        std::string tried;
        // Tries suffixes until one is free. If "Scan" is taken, pasting gives "Scan copy", then
        // "Scan copy2"; otherwise it gives "Scan_1", then "Scan_2".
        for (int n = 1;; ++n) {
            if (modelTree::copyNaming)
                tried = candidate + " copy" + (n == 1 ? std::string() : std::to_string(n));
            else
                tried = candidate + "_" + std::to_string(n);
            if (nameExists(tried.c_str()) != 1) break;
        }
        candidate = tried;
    }
    name = copyText(candidate.c_str());
    // Every name change ends up in the kernel node, which is created here if the node has none yet
    // and its level is 1 or 2.
    updateAcisNode();
    rvkTrace("RotVkNode::setName ==> nodeName=||", name, "||");
}

bool RotVkNode::renameNode(const char* text)
{
    rvkTrace("RotVkNode::renameNode ==> neuName = ", text != nullptr ? text : "");
    if (text == nullptr) return false;
    // A clash is refused here, because setName would not fail but quietly add a suffix.
    if (level == 1 && nameExists(text) == 1) return false;
    setName(text);
    // Reads the name back instead of showing the text, since setName may have altered it.
    const QString shown = QString::fromLocal8Bit(getName());
    if (browserItem != nullptr) setItemText(browserItem, 0, shown);
    if (isModellingControlShown())
        if (EntityListViewItem* row = getModellingControlItem()) setItemText(row, 0, shown);
    updateViewpointPlacement();
    if (ModelDocument* document = getDocument()) document->noteHistoryState(1);
    return true;
}

// Asks again until a name is accepted or the prompt is cancelled.
void RotVkNode::rename()
{
    rvkTrace("RotVkNode::rename");
    std::string current = getName() != nullptr ? getName() : "";
    for (;;) {
        std::string answer;
        if (!renameObjectPromptBox(current, "Enter New Name", "New Name", answer)) return;
        if (answer.empty()) {
            modelMessage("Invalid Viewpoint name!\nPlease use a different name.", 0);
        } else if (!renameNode(answer.c_str())) {
            modelMessage("A Viewpoint with this name already exists!\nPlease use a different name.", 0);
            // A rejected duplicate is offered again for editing; after an empty answer the
            // previous suggestion stays.
            current = answer;
        } else {
            return;
        }
    }
}

// The number is the current length of the node's own list, whatever the types in it; group members
// do not count. With four objects, type 7 gives "pipe4". Types not listed give null, and addObject
// then leaves the object unnamed.
char* RotVkNode::defaultObjectName(int fitType) const
{
    const char* format = nullptr;
    switch (fitType) {
    case 1: format = "unknown%d"; break;
    case 2: format = "dished-end%d"; break;
    case 3: format = "cone%d"; break;
    case 4: format = "sphere%d"; break;
    case 5: format = "flange%d"; break;
    case 6: format = "bend%d"; break;
    case 7: format = "pipe%d"; break;
    case 8: format = "point%d"; break;
    case 9: format = "plane%d"; break;
    case 10: format = "C-beam%d"; break;
    case 11: format = "I-beam%d"; break;
    case 12: format = "L-beam%d"; break;
    case 13: format = "T-beam%d"; break;
    case 14: format = "square_section%d"; break;
    case 15: format = "userProfile%d"; break;
    case 20: format = "composite%d"; break;
    case 21: format = "flow%d"; break;
    case 24:
    case 25: format = "mesh%d"; break;
    case 26: format = "valve%d"; break;
    case 31: format = "beam%d"; break;
    case 32: format = "column%d"; break;
    case 33:
    case 34: format = "channel%d"; break;
    case 35: format = "round_section%d"; break;
    case 36: format = "actuator%d"; break;
    default: return nullptr;
    }
    char text[64];
    std::snprintf(text, sizeof text, format, objects.count);
    return copyText(text);
}

// ---------------------------------------------------------------- objects

namespace {
// Records the node (and, when given, the group's entity) in the body's
// node-pointer attribute, in one kernel step.
void recordInNodePointer(ThreeDEntity* object, ENTITY* nodeEntity, bool setNode, ENTITY* groupEntity, bool setGroup)
{
    BODY* body = object->getBody();
    ATTRIB_NODE_PTR* attrib = body != nullptr ? findNodePtrAttrib(body) : nullptr;
    if (attrib == nullptr) return;
    outcome result = runSolidApi(
        [&](outcome&) {
            // Flags and not null tests decide what is written, because null is a valid value: a
            // world view has no kernel node, so addObject passes a null node entity for it.
            if (setGroup) attrib->setParentEntity(groupEntity);
            if (setNode) attrib->setNode(nodeEntity);
        },
        {rotVkNodeSource, __LINE__});
    (void)result;
}
}  // namespace

// The object lands in exactly one list, the group's children or the node's own. Its name, host and
// parent are set before its tree row is created at the end.
void RotVkNode::addObject(ThreeDEntity* object, ThreeDEntity* group, int append)
{
    if (object == nullptr) return;
    if (object->getType() == ArPOINT) {
        RotVkNode* parent = getParentNode();
        if (parent != nullptr && std::strcmp(parent->getName(), "Survey") == 0) object->clearDrawMarks();
    }
    if (group != nullptr) recordInNodePointer(object, nullptr, false, group->getAcisEntity(), true);
    // The default name is taken before the object is appended, so the first pipe on an empty node
    // is "pipe0".
    if (object->getName() == nullptr || object->getName()[0] == '\0') {
        char* defaultName = defaultObjectName(object->getType());
        if (defaultName != nullptr) object->setName(defaultName);
        delete[] defaultName;
    }
    object->assignHostNode(this);
    // Separate from the group entry above: here only the node is recorded, and the false flag
    // keeps the group entity already written.
    recordInNodePointer(object, acisNode, true, nullptr, false);
    if (group != nullptr) {
        (void)append;  // connection order comes with the branch ordering; members are appended
        group->getChildren().addTail(object);
    } else {
        objects.addTail(object);
    }
    object->setParentEntity(group);
    if (modelTree::checkBodies && (group == nullptr || !group->isCollection())) object->checkBody(this);
    object->createTreeItem(this);
}

// Unlike addObject, this gives no default name and does not write the node-pointer attribute: the
// body already carries the restored state, so the attribute is only read.
ThreeDEntity* createObjectForNodeBody(RotVkNode* node, BODY* body, ThreeDEntity* group)
{
    if (node == nullptr || body == nullptr) return nullptr;
    const ATTRIB_NODE_PTR* attrib = findNodePtrAttrib(body);
    // A body without the attribute passes -1 to the factory as its fit type.
    const int fitType = attrib != nullptr ? attrib->objectType : -1;
    if (!seamOrReport(bodyObjectFactory(), "setDefaultObjectFactories")) return nullptr;
    ThreeDEntity* object = bodyObjectFactory()(body, node, fitType);
    if (object == nullptr) return nullptr;
    if (group != nullptr)
        group->getChildren().addTail(object);
    else
        node->getObjectList().addTail(object);
    object->assignHostNode(node);
    object->setParentEntity(group);
    object->createTreeItem(node);
    return object;
}

// Without copy both lists hold the same objects, so only one of them may delete them. A list
// created here for a null target belongs to the caller.
List<ThreeDEntity>* copyObjectList(List<ThreeDEntity>* target, List<ThreeDEntity>& source, RotVkNode* node, int copy,
                                   int flag)
{
    if (target == nullptr) target = new List<ThreeDEntity>;
    for (ThreeDEntity* element : listElements(source)) {
        if (copy) {
            ThreeDEntity* duplicate = element->copy(node, nullptr, flag);
            // An element whose copy fails is skipped, so the target can end up shorter than the
            // source.
            if (duplicate != nullptr) target->addTail(duplicate);
        } else {
            target->addTail(element);
        }
    }
    return target;
}

// ---------------------------------------------------------------- structure

RotVkNode* RotVkNode::getParentNode() const { return static_cast<RotVkNode*>(getParent(0)); }

// The cast is unchecked: every child in this tree has to be a RotVkNode.
RotVkNode* RotVkNode::getChildNode(int i) const { return static_cast<RotVkNode*>(getChild(i)); }

void RotVkNode::repaintWindow() const
{
    if (const ModelDocument* document = getDocument()) document->repaintWindow();
}

// The document is looked up through the window on each call, so changing the window moves the node
// to another document.
ModelDocument* RotVkNode::getDocument() const { return ModelDocument::ofOwner(window); }

// Asks the document for its root and does not climb the parents, so it answers null without a
// document even if the node has a parent.
RotVkNode* RotVkNode::getWorldView() const
{
    const ModelDocument* document = getDocument();
    return document != nullptr ? document->getRootNode() : nullptr;
}

RotVkNode* RotVkNode::getViewingNode() const
{
    const ModelDocument* document = getDocument();
    return document != nullptr ? document->getViewingNode() : nullptr;
}

bool RotVkNode::isViewingNode() const { return getViewingNode() == this; }

bool RotVkNode::isPerspectiveView() const { return getDocument() != nullptr && getDocument()->isPerspective(); }

void RotVkNode::getEyePosition(Vector& out) const
{
    // Without a document the caller's vector keeps its old value.
    if (const ModelDocument* document = getDocument()) out = document->getEyePosition();
}

bool RotVkNode::isWindowClosing() const { return getDocument() != nullptr && getDocument()->isClosing(); }

// Copies contents, not position in the tree: parent, window and target map are not assigned. The
// object copies are appended to whatever this node already holds.
RotVkNode& RotVkNode::operator=(const RotVkNode& source)
{
    if (this == &source) return *this;
    rvkTrace("RotVkNode::operator=");
    // Goes through the uniqueness rule, so assigning a viewpoint to a sibling yields a suffixed
    // name.
    setName(source.name != nullptr ? source.name : "");
    setRegistrationState(source.getRegistrationState());
    rotation = source.rotation;
    translation = source.translation;
    // setName wrote the kernel node with the old vectors, so it is written again now that the new
    // ones are in place.
    updateAcisNode();
    std::memcpy(rotationMatrix, source.rotationMatrix, sizeof rotationMatrix);
    std::memcpy(translationMatrix, source.translationMatrix, sizeof translationMatrix);
    copyObjectList(&objects, const_cast<List<ThreeDEntity>&>(source.objects), this, 1, 0);
    idItemModCtrlSetup(0);
    reparent3DObjectList(objects);
    idItem();
    viewStatic = source.viewStatic;
    if (ModelDocument* document = getDocument()) document->setViewpointNode(document->getViewingNode());
    setVisibility(source.visible != 0);
    level = source.level;
    activeViewpoint = source.activeViewpoint;
    return *this;
}

// Accepts a viewpoint onto a world view or a scan node onto a viewpoint, and changes nothing
// otherwise. It moves the window, rows and display state; link is not called here.
void RotVkNode::moveSubGraph(RotVkNode* target, int flag)
{
    const bool allowed = target != nullptr && ((level == 1 && target->level == 0) || (level == 2 && target->level == 1));
    if (!allowed) {
        rvkTrace("RotVkNode::moveSubGraph ==> invalid move!");
        return;
    }
    // Done while window still points at the old document, which would otherwise keep viewing from
    // a node that has left it.
    if (ModelDocument* document = getDocument(); document != nullptr && document->getViewingNode() == this)
        document->setViewpointNode(nullptr);
    if (level == 2) {
        deleteBrowserItems();
        window = target->window;
        idItem();
    } else {
        moveNode(target);
    }
    viewStatic = 1;
    if (ModelDocument* document = getDocument()) document->setViewpointNode(document->getViewingNode());
    deleteDisplayLists(objects);
    (void)flag;
    // The children take their window from this node, so it has to be updated first. Each level 2
    // child moved onto this level 1 node passes the test above.
    for (int i = 0; i < getChildCount(); ++i) {
        rvkTrace("RotVkNode::moveSubGraph ==> moving child ", i);
        getChildNode(i)->moveSubGraph(this, 0);
    }
}

void RotVkNode::moveNode(RotVkNode* worldView)
{
    if (worldView == nullptr || level != 1 || worldView->level != 0) {
        rvkTrace("RotVkNode::moveNode ==> invalid move!");
        return;
    }
    if (controlEntry != nullptr) removeFromModCntrl();
    // The old rows go before window changes, and idItem then makes the new ones for the new
    // window.
    deleteBrowserItems();
    window = worldView->window;
    idItem();
}

RotVkNode* RotVkNode::getActiveViewpoint() const
{
    RotVkNode* world = getWorldView();
    if (world == nullptr) return nullptr;
    RotVkNode* found = nullptr;
    for (int i = 0; i < world->getChildCount(); ++i) {
        RotVkNode* child = world->getChildNode(i);
        // If several viewpoints carry the flag, the last one wins; setActiveViewpoint keeps it to
        // one.
        if (child->level == 1 && child->activeViewpoint) found = child;
    }
    return found;
}

void RotVkNode::setActiveViewpoint(RotVkNode* viewpoint)
{
    RotVkNode* world = getWorldView();
    if (world == nullptr) return;
    // Registration data is dropped across the tree whenever the reference changes, even when it is
    // only being cleared with null.
    world->applyToNodes(
        [](RotVkNode* n) {
            n->freeRegistrationTree();
            return 1;
        },
        1);
    // Clearing every flag before setting one keeps at most one active viewpoint.
    for (int i = 0; i < world->getChildCount(); ++i) world->getChildNode(i)->activeViewpoint = 0;
    if (viewpoint == nullptr) return;
    viewpoint->activeViewpoint = 1;
    // The surveyed targets of the new reference are matched against the survey's points.
    auto match = nodeMenuHooks().matchSurveyTarget;
    // Matching is optional: without the hook the new reference still stands.
    if (match == nullptr) return;
    std::vector<RotVkNode*> surveyNodes;
    world->findNodesByItemKind(surveyNodes, 140);
    std::set<ThreeDEntity*> surveyObjects;
    for (RotVkNode* survey : surveyNodes) {
        Node<ThreeDEntity>* item = survey->objects.head;
        for (int i = 0; i < survey->objects.count && item != nullptr; ++i, item = item->next)
            if (item->element != nullptr) surveyObjects.insert(item->element);
    }
    // The callback receives a name that lives in the map being walked, so it must not erase
    // entries from that map.
    for (int i = 0; i < viewpoint->getChildCount(); ++i)
        for (const auto& [targetName, target] : viewpoint->getChildNode(i)->targets)
            if (target.getSymbol() == 126 && target.isUsedForRegistration()) match(world, surveyObjects, targetName);
}

// The world view is never deleted this way.
void rvkDelete(RotVkNode* node)
{
    if (node == nullptr || node->getLevel() == 0) return;
    if (node->getLevel() == 2) {
        auto* scan = dynamic_cast<ImageNode*>(node);
        RotVkNode* parent = node->getParentNode();
        // The parent counts loaded images, so it is told while the scan can still say that it is
        // loaded.
        if (scan != nullptr && scan->isScanLoaded() && parent != nullptr) parent->noteImageUnloaded();
    }
    node->clearNode();
    delete node;
}

// ---------------------------------------------------------------- the kernel node

int RotVkNode::updateAcisNode()
{
    if (level != 1 && level != 2) return 0;
    // During a kernel roll an existing kernel node is the source and must not be overwritten. A
    // node without one still gets it created.
    if (modelTree::syncingWithKernel && acisNode != nullptr) return level;
    RotVkNode* parent = getParentNode();
    // The world view has no kernel node, so a viewpoint is stored with a null parent.
    // updateFromAcisNode reads a null parent as the root.
    ENTITY* parentEntity = parent != nullptr ? parent->acisNode : nullptr;
    const char* text = name != nullptr ? name : "";
    // Creation passes every value in one call. If it fails, acisNode stays null and the next
    // update tries again; the level is returned all the same.
    if (acisNode == nullptr) {
        AcisNode* created = nullptr;
        outcome result = api_node_create(rotation.x, rotation.y, rotation.z, translation.x, translation.y,
                                         translation.z, level, parentEntity, text, created);
        if (!result.ok())
            reportApiError(result.error_number(), rotVkSatSource, __LINE__);
        else
            acisNode = created;
        return level;
    }
    // Each setter is reported separately, so one failure does not keep the others from being
    // written.
    auto report = [](const outcome& r, int line) {
        if (!r.ok()) reportApiError(r.error_number(), rotVkSatSource, line);
    };
    report(api_node_set_rotation(rotation.x, rotation.y, rotation.z, acisNode), __LINE__);
    report(api_node_set_translation(translation.x, translation.y, translation.z, acisNode), __LINE__);
    report(api_node_set_level(level, acisNode), __LINE__);
    report(api_node_set_parent(parentEntity, acisNode), __LINE__);
    report(api_node_set_name(text, acisNode), __LINE__);
    return level;
}

void RotVkNode::linkAcisNode(VkNode* parent)
{
    if (acisNode == nullptr || modelTree::syncingWithKernel) return;
    auto* p = static_cast<RotVkNode*>(parent);
    ENTITY* parentEntity = p != nullptr ? p->acisNode : nullptr;
    outcome result = api_node_set_parent(parentEntity, acisNode);
    if (!result.ok()) reportApiError(result.error_number(), rotVkSatSource, __LINE__);
}

void RotVkNode::deleteAcisNode()
{
    if (acisNode == nullptr) return;
    outcome result = api_del_entity(acisNode);
    if (!result.ok()) reportApiError(result.error_number(), rotVkSatSource, __LINE__);
    // Forgotten even after a failed deletion, so the entity is not deleted twice.
    acisNode = nullptr;
}

// May delete the node itself, so a caller must not touch it afterwards without checking that it
// still exists. A null previous means everything is read anew.
void RotVkNode::updateFromAcisNode(const AcisNode* previous)
{
    if (acisNode == nullptr) return;
    if (previous == nullptr || previous->parent != acisNode->parent) {
        RotVkNode* parent = getParentNode();
        if (parent != nullptr) VkNode::unlink(parent);
        RotVkNode* newParent = nullptr;
        if (const ModelDocument* document = getDocument())
            newParent = acisNode->parent == nullptr ? document->getRootNode() : document->findNode(acisNode->parent);
        // No parent for the restored state means the node has no place in the tree. Clearing
        // acisNode first keeps the destructor from deleting the kernel's entity.
        if (newParent == nullptr) {
            // The entity stays with the kernel's state: only the node goes.
            acisNode = nullptr;
            clearNode();
            delete this;
            return;
        }
        VkNode::link(newParent);
    }
    if (previous == nullptr || previous->level != acisNode->level) level = acisNode->level;
    // Differences up to this size count as no movement: a shift of 0.0000005 leaves vectors and
    // matrices as they are.
    const double tolerance = 1e-6;
    bool moved = previous == nullptr;
    // Starting with moved true for a null previous also keeps the loop from dereferencing it.
    for (int i = 0; i < 3 && !moved; ++i)
        moved = std::abs(previous->rotation[i] - acisNode->rotation[i]) > tolerance ||
                std::abs(previous->translation[i] - acisNode->translation[i]) > tolerance;
    if (moved) {
        rotation = Vector(acisNode->rotation[0], acisNode->rotation[1], acisNode->rotation[2]);
        translation = Vector(acisNode->translation[0], acisNode->translation[1], acisNode->translation[2]);
        refreshMatrices();
    }
    if (previous == nullptr || std::strcmp(previous->getName(), acisNode->getName()) != 0) {
        // Take the name as stored, without writing it back.
        delete[] name;
        // Bypasses setName, which could add a suffix or replace slashes and so drift from the
        // kernel's name.
        name = copyText(acisNode->getName());
    }
}

int RotVkNode::getRegistrationState() const { return acisNode != nullptr ? acisNode->getRegistrationState() : -1; }

void RotVkNode::setRegistrationState(int state)
{
    if (acisNode == nullptr) return;
    outcome result = runSolidApi(
        [&](outcome&) {
            // backup has to precede the change, so that the kernel's history holds the old state
            // for undo.
            acisNode->backup();
            acisNode->registrationState = state;
        },
        {rotVkSatSource, __LINE__});
    (void)result;
}

// ---------------------------------------------------------------- progress

void RotVkNode::startProgress(int total, const char* title, bool withCancel)
{
    ProgressStartFunction start = progressStartCallback();
    if (start == nullptr) return;
    const int answer = start(title, total, withCancel);
    // An answer of 0 means the display started; any other leaves the run unmarked, and endProgress
    // then does nothing.
    progressRunning = answer == 0 ? 1 : 0;
    if (answer == 0) {
        progressTotal = total;
        progressCount = 0;
    }
}

void RotVkNode::stepProgress()
{
    ProgressStepFunction step = progressStepCallback();
    if (step == nullptr) return;
    // Reports the count before raising it, so three steps report 0, 1 and 2.
    step(progressCount, 0, false);
    ++progressCount;
}

void RotVkNode::endProgress()
{
    ProgressEndFunction end = progressEndCallback();
    if (!progressRunning || end == nullptr) return;
    // The state is cleared before the callback, so a nested endProgress call finds nothing
    // running.
    progressRunning = 0;
    progressTotal = 0;
    progressCount = 0;
    end();
}

// ---------------------------------------------------------------- rows

void RotVkNode::forgetBrowserItems()
{
    // The rows are only forgotten, not deleted, because their list view owns them.
    browserItem = nullptr;
    for (int i = 0; i < getChildCount(); ++i) getChildNode(i)->forgetBrowserItems();
}

// The node takes over the plane and deletes the one it replaces. Without the equality test,
// setting the same plane again would delete it and keep a dangling pointer.
void RotVkNode::setGroundPlane(PlaneObject* plane)
{
    if (plane == groundPlane)
        return;
    if (groundPlane != nullptr)
        treePrimitiveSlots().deletePlane(groundPlane);
    groundPlane = plane;
}
