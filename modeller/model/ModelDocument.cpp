// The model document's tree, settings, active groups and teardown.

#include "ModelDocument.h"

#include "ModelServices.h"
#include "ModelTrace.h"
#include "RotVkNode.h"
#include "SatFileReader.h"

#include "modeller/entities/ThreeDEntity.h"
#include "modeller/solids/ATTRIB_NODE_PTR.h"
#include "modeller/solids/AcisNode.h"

#include "kernel/ApiBracket.h"
#include "kernel/History.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <sstream>
#include <vector>

namespace {
ModelDocument* activeDocument = nullptr;
}  // namespace

ModelDocument::ModelDocument(threeDrawClass_c* owner) : owner(owner) { resetHistory(); }

ModelDocument::~ModelDocument()
{
    close();
    if (activeDocument == this) activeDocument = nullptr;
}

ModelDocument* ModelDocument::active() { return activeDocument; }

void ModelDocument::setActive(ModelDocument* document) { activeDocument = document; }

void ModelDocument::close()
{
    if (closed) return;
    closed = true;
    forgetDropSuspension(this);
    // The options' back-up size goes back when a model closes suspended.
    restoreSuspendedBackupSize();
    closing = true;
    // What the kernel records of the tree's teardown is no undo step of any
    // model: left pending it would join the next state noted, in whichever
    // window, and undoing that would bring this model's entities back into
    // another. The teardown gets a record of its own, dropped at once; the
    // changes already pending stay with the operation they belong to.
    api_bb_begin(FALSE);
    destroyTree();
    outcome torn(0);
    api_bb_end(torn, FALSE, TRUE);
    if (modelFile != nullptr) std::fclose(modelFile);
    modelFile = nullptr;
    // The kernel's history options go back to the model's settings and
    // the states go before the stream.
    resetHistory();
    delete history;
    history = nullptr;
}

// ---------------------------------------------------------------- the tree

void ModelDocument::createRootNode() { worldView = new RotVkNode(owner, nullptr, "baseNode"); }

void ModelDocument::createTree()
{
    createRootNode();
    addFixedViewpoint("CloudBasket");
    addFixedViewpoint("Clipboard");
}

RotVkNode* ModelDocument::addFixedViewpoint(const char* name)
{
    auto* node = new RotVkNode(owner, worldView, "ViewNode");
    node->setName(name);
    node->setVisible(false);
    node->setLocked(true);
    return node;
}

void ModelDocument::destroyTree()
{
    if (worldView == nullptr) return;
    worldView->clearNode();
    delete worldView;
    worldView = nullptr;
}

RotVkNode* ModelDocument::getCloudBasket() const { return worldView != nullptr ? worldView->getChildNode(0) : nullptr; }

RotVkNode* ModelDocument::getClipboard() const { return worldView != nullptr ? worldView->getChildNode(1) : nullptr; }

namespace {
RotVkNode* findNodeBelow(RotVkNode* node, const ENTITY* key)
{
    if (node == nullptr) return nullptr;
    if (node->getAcisNode() != nullptr && static_cast<const ENTITY*>(node->getAcisNode()) == key) return node;
    for (int i = 0; i < node->getChildCount(); ++i)
        if (RotVkNode* hit = findNodeBelow(node->getChildNode(i), key)) return hit;
    return nullptr;
}

bool groupNamed(ThreeDEntity* entity, const char* name)
{
    if (entity == nullptr) return false;
    if (entity->hasName(name)) return true;
    for (ThreeDEntity* member : listElements(entity->getChildren()))
        if (groupNamed(member, name)) return true;
    return false;
}

// The objects of the node and of every node below it.
bool nodeHoldsName(RotVkNode* node, const char* name)
{
    if (node == nullptr) return false;
    for (ThreeDEntity* object : listElements(node->getObjectList()))
        if (groupNamed(object, name)) return true;
    for (int i = 0; i < node->getChildCount(); ++i)
        if (nodeHoldsName(node->getChildNode(i), name)) return true;
    return false;
}
}  // namespace

RotVkNode* ModelDocument::findNode(const ENTITY* key) const
{
    if (key == nullptr) return nullptr;
    return findNodeBelow(worldView, key);
}

ThreeDEntity* ModelDocument::findObjectOfEntity(const ENTITY* entity) const
{
    if (entity == nullptr || worldView == nullptr) return nullptr;
    const ATTRIB_NODE_PTR* attrib = findNodePtrAttrib(entity);
    RotVkNode* node = nullptr;
    if (attrib != nullptr) node = attrib->node == nullptr ? worldView : findNode(attrib->node);
    if (node != nullptr) return node->findObjectForEntity(entity);
    return nullptr;
}

bool ModelDocument::isNameFree(const char* name) const
{
    if (name == nullptr || name[0] == '\0') return false;
    return !nodeHoldsName(worldView, name);
}

// ---------------------------------------------------------------- settings

double ModelDocument::getRegistrationThreshold(bool& angular) const
{
    angular = registrationAngular;
    return registrationThreshold;
}

void ModelDocument::setRegistrationThreshold(double threshold, bool angular)
{
    registrationThreshold = threshold;
    registrationAngular = angular;
}

int ModelDocument::getModelStandard(int typeCode, std::string& path) const
{
    auto it = standards.find(typeCode);
    if (it == standards.end()) return -1;
    path = it->second;
    return 1;
}

void ModelDocument::setModelStandard(int typeCode, const std::string& path)
{
    // An empty name takes the type's standard away.
    if (path.empty())
        standards.erase(typeCode);
    else
        standards[typeCode] = path;
}

void ModelDocument::getSystemTranslation(Vector& out, const Vector& v)
{
    if (!systemTranslationSet) {
        systemTranslation = v;
        systemTranslationSet = true;
    }
    out = systemTranslation;
}

std::string ModelDocument::getModelName() const
{
    const std::size_t slash = fileName.find_last_of("/\\");
    std::string base = slash == std::string::npos ? fileName : fileName.substr(slash + 1);
    const std::size_t dot = base.rfind('.');
    return dot == std::string::npos ? base : base.substr(0, dot);
}

// ---------------------------------------------------------------- active groups

ThreeDEntity* ModelDocument::getActiveGroup(int category) const
{
    return category >= 0 && category < activeGroupSlots ? activeGroups[category] : nullptr;
}

ThreeDEntity* ModelDocument::getFirstActiveGroup() const
{
    for (ThreeDEntity* group : activeGroups)
        if (group != nullptr) return group;
    return nullptr;
}

bool ModelDocument::isActiveGroup(const ThreeDEntity* entity) const
{
    if (entity == nullptr) return false;
    for (ThreeDEntity* group : activeGroups)
        if (group == entity) return true;
    return false;
}

void ModelDocument::forgetActiveGroup(const ThreeDEntity* group)
{
    for (ThreeDEntity*& slot : activeGroups)
        if (slot == group) slot = nullptr;
}

void ModelDocument::setActiveGroup(int category, ThreeDEntity* group)
{
    clearActiveGroups();
    if (category >= 0 && category < activeGroupSlots) activeGroups[category] = group;
}

void ModelDocument::clearActiveGroups()
{
    for (ThreeDEntity*& slot : activeGroups) slot = nullptr;
}

// ---------------------------------------------------------------- reading the project file

void ModelDocument::loadModel(SatFileReader& reader)
{
    if (!reader.succeeded() || worldView == nullptr) return;
    // While the file's nodes are rebuilt their scans are only looked for,
    // not loaded; the model's own mode comes back afterwards.
    const int readingMode = scanReadingMode;
    scanReadingMode = 2;
    modelTree::loadNaming = 1;
    // Each kind of window builds in its own way (a model window grows its
    // tree and makes its plan, a single-scan window fills its fixed tree).
    if (notify.buildFromEntityList) notify.buildFromEntityList(reader.getEntities());
    modelTree::loadNaming = 0;
    scanReadingMode = readingMode;
    FILE* file = reader.takeFile();
    if (file != nullptr) {
        if (modelFile != nullptr) std::fclose(modelFile);
        modelFile = file;
    }
    fileName = reader.getPath();
    noteHistoryState(1);
}

// ---- the documents by their windows

namespace {
// Few windows are open at once: a short list, searched from any thread.
std::mutex& ownedDocumentsMutex()
{
    static std::mutex m;
    return m;
}
std::vector<ModelDocument*>& ownedDocuments()
{
    static std::vector<ModelDocument*> all;
    return all;
}
}  // namespace

ModelDocument::OwnerListing::OwnerListing(ModelDocument* document) : document(document)
{
    if (document->owner == nullptr) return;
    const std::lock_guard lock(ownedDocumentsMutex());
    ownedDocuments().push_back(document);
}

ModelDocument::OwnerListing::~OwnerListing()
{
    const std::lock_guard lock(ownedDocumentsMutex());
    std::erase(ownedDocuments(), document);
}

ModelDocument* ModelDocument::ofOwner(const threeDrawClass_c* window)
{
    if (window == nullptr) return nullptr;
    const std::lock_guard lock(ownedDocumentsMutex());
    const auto& all = ownedDocuments();
    const auto it = std::find_if(all.begin(), all.end(), [window](const ModelDocument* d) { return d->owner == window; });
    return it != all.end() ? *it : nullptr;
}
