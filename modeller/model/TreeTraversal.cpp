// The walks over the model tree (nodes, their objects and the objects'
// members, depth first) and the lookups built on them. Each level's count is
// read once before the level is walked: the lists must not change length
// during a walk.

#include "BodyIndex.h"
#include "ModelTrace.h"
#include "ModelDocument.h"
#include "RotVkNode.h"

#include "modeller/shell/EntityRowOps.h"
#include "modeller/entities/ThreeDEntity.h"

#include "kernel/PointerTable.h"

#include <cstring>
#include <vector>

namespace {
// One flat table: a rebuild remembers an object for each of a model's
// bodies, and a lookup costs one probe with no block of its own per entry.
PointerTable<ENTITY, ThreeDEntity*>& entityObjectCache()
{
    static PointerTable<ENTITY, ThreeDEntity*> cache;
    return cache;
}

// Calls f on each element of the list (count read once).
template <class F>
void forEachObject(List<ThreeDEntity>& list, F&& f)
{
    const int n = list.count;
    Node<ThreeDEntity>* node = list.head;
    for (int i = 0; i < n && node != nullptr; ++i) {
        Node<ThreeDEntity>* following = node->next;
        f(node->element);
        node = following;
    }
}

bool namesEqual(const char* a, const char* b) { return a != nullptr && b != nullptr && std::strcmp(a, b) == 0; }

void enterObject(ThreeDEntity* object)
{
    modelTree::currentPlainObject = object->getEntityKind() == EkOBJECT ? object : nullptr;
    ++modelTree::visitDepth;
}
}  // namespace

void forgetCachedObject(ThreeDEntity* object)
{
    forgetIndexedObject(object);
    auto& cache = entityObjectCache();
    if (cache.empty()) return;
    std::vector<const ENTITY*> gone;
    cache.forEach([&](const ENTITY* entity, ThreeDEntity* cached) {
        if (cached == object) gone.push_back(entity);
    });
    for (const ENTITY* entity : gone) cache.erase(entity);
}

void clearEntityObjectCache() { entityObjectCache().clear(); }

void rememberObjectForEntity(const ENTITY* entity, ThreeDEntity* object)
{
    if (entity != nullptr && object != nullptr) entityObjectCache()[entity] = object;
}

void reserveEntityObjectCache(std::size_t n)
{
    auto& cache = entityObjectCache();
    cache.reserve(cache.size() + n);
}

// ---------------------------------------------------------------- walks over nodes

int RotVkNode::applyToNodes(NodeFunction f, int recurse)
{
    if (locked) return lockedValue;
    const int result = f(this);
    if (!recurse) return result;
    const int n = getChildCount();
    for (int i = 0; i < n; ++i) getChildNode(i)->applyToNodes(f, recurse);
    return n;
}

void RotVkNode::traverseNodes(NodeFunction f, int recurse)
{
    if (locked) return;
    if (f == &RotVkNode::setUpModellingControl && isModellingControlShown()) {
        // Set-up through a walk is counted: past the limit the walk stops
        // calling until a full refresh makes the count negative (unlimited).
        int* counter = getDocument()->modellingControlSetupCounter();
        if (counter != nullptr && *counter >= 0 && ++*counter > 20) return;
    }
    f(this);
    if (!recurse) return;
    const int n = getChildCount();
    for (int i = 0; i < n; ++i) getChildNode(i)->traverseNodes(f, recurse);
}

int RotVkNode::traverseTree(MemberFunction f, int recurse)
{
    rvkTrace("RotVkNode::traverseTree(void(ThreeDEntity::*func)(void),int) ==> ", static_cast<const void*>(this));
    if (locked) return lockedValue;
    forEachObject(objects, [f](ThreeDEntity* o) { (o->*f)(); });
    if (recurse) {
        const int n = getChildCount();
        for (int i = 0; i < n; ++i) getChildNode(i)->traverseTree(f, recurse);
    }
    return 0;
}

int RotVkNode::traverseTree(IntMemberFunction f, int recurse)
{
    rvkTrace("RotVkNode::traverseTree(void(ThreeDEntity::*func)(void),int) ==> ", static_cast<const void*>(this));
    if (locked) return lockedValue;
    int result = 0;
    forEachObject(objects, [f, &result](ThreeDEntity* o) { result = (o->*f)(); });
    if (recurse) {
        const int n = getChildCount();
        for (int i = 0; i < n; ++i) result = getChildNode(i)->traverseTree(f, recurse);
    }
    return result;
}

int RotVkNode::sumOverNodeObjects(ObjectDataFunction f, void* data, int recurse)
{
    if (locked) return 0;
    int sum = 0;
    forEachObject(objects, [&](ThreeDEntity* o) { sum += f(o, data); });
    if (recurse) {
        const int n = getChildCount();
        for (int i = 0; i < n; ++i) sum += getChildNode(i)->sumOverNodeObjects(f, data, recurse);
    }
    return sum;
}

int RotVkNode::sumOverNodeObjects3(ObjectData2Function f, void* a, void* data, int recurse)
{
    if (locked) return 0;
    int sum = 0;
    forEachObject(objects, [&](ThreeDEntity* o) { sum += f(o, a, data); });
    if (recurse) {
        const int n = getChildCount();
        for (int i = 0; i < n; ++i) sum += getChildNode(i)->sumOverNodeObjects3(f, a, data, recurse);
    }
    return sum;
}

int sumOverObjectTree2(ThreeDEntity* object, RotVkNode::ObjectData2Function f, void* p, void* data)
{
    if (object == nullptr) return 0;
    int sum = f(object, p, data);
    forEachObject(object->getChildren(), [&](ThreeDEntity* m) { sum += sumOverObjectTree2(m, f, p, data); });
    return sum;
}

int RotVkNode::visitNodesChildrenFirst(RotVkNode* node, ObjectData2Function f, void* p, void* data)
{
    if (node == nullptr) return 0;
    int result = 0;
    const int n = node->getChildCount();
    for (int i = 0; i < n; ++i) result = visitNodesChildrenFirst(node->getChildNode(i), f, p, data);
    ++modelTree::visitDepth;
    forEachObject(node->objects, [&](ThreeDEntity* o) { result = sumOverObjectTree2(o, f, p, data); });
    --modelTree::visitDepth;
    return result;
}

bool RotVkNode::visitAllWhile(RotVkNode* node, ObjectPredicate f)
{
    if (node == nullptr) return true;
    const int n = node->getChildCount();
    for (int i = 0; i < n; ++i)
        if (!visitAllWhile(node->getChildNode(i), f)) return false;
    ++modelTree::visitDepth;
    bool ok = true;
    const int count = node->objects.count;
    Node<ThreeDEntity>* item = node->objects.head;
    for (int i = 0; i < count && item != nullptr && ok; ++i, item = item->next) ok = visitObjectTreeWhile(item->element, f);
    --modelTree::visitDepth;
    return ok;
}

// ---------------------------------------------------------------- walks over an object tree

int RotVkNode::visitObjectTree(ThreeDEntity* object, ObjectFunction f)
{
    if (object == nullptr) return modelTree::visitDepth;
    f(object);
    enterObject(object);
    forEachObject(object->getChildren(), [f](ThreeDEntity* m) { visitObjectTree(m, f); });
    object->writeMacroEnd();
    return --modelTree::visitDepth;
}

int RotVkNode::sumVisitObjectTree(ThreeDEntity* object, ObjectFunction f)
{
    if (object == nullptr) return 0;
    int sum = f(object);
    enterObject(object);
    forEachObject(object->getChildren(), [&](ThreeDEntity* m) { sum += sumVisitObjectTree(m, f); });
    object->writeMacroEnd();
    --modelTree::visitDepth;
    return sum;
}

bool RotVkNode::visitObjectTreeWhile(ThreeDEntity* object, ObjectPredicate f)
{
    if (object == nullptr) return true;
    if (!f(object)) return false;
    enterObject(object);
    List<ThreeDEntity>& members = object->getChildren();
    const int n = members.count;
    Node<ThreeDEntity>* item = members.head;
    for (int i = 0; i < n && item != nullptr; ++i, item = item->next)
        if (!visitObjectTreeWhile(item->element, f)) {
            --modelTree::visitDepth;
            return false;
        }
    object->writeMacroEnd();
    --modelTree::visitDepth;
    return true;
}

ThreeDEntity* RotVkNode::findInObjectTree(ThreeDEntity* object, ObjectFinder f, void* data)
{
    if (object == nullptr) return nullptr;
    if (ThreeDEntity* hit = f(object, data)) return hit;
    List<ThreeDEntity>& members = object->getChildren();
    const int n = members.count;
    Node<ThreeDEntity>* item = members.head;
    for (int i = 0; i < n && item != nullptr; ++i, item = item->next)
        if (ThreeDEntity* hit = findInObjectTree(item->element, f, data)) return hit;
    return nullptr;
}

int RotVkNode::sumOverObjectTree(ThreeDEntity* object, ObjectDataFunction f, void* data)
{
    if (object == nullptr) return 0;
    int sum = f(object, data);
    forEachObject(object->getChildren(), [&](ThreeDEntity* m) { sum += sumOverObjectTree(m, f, data); });
    return sum;
}

int RotVkNode::sumOverObjectTree3(ThreeDEntity* object, ObjectData3Function f, void* a, void* r, void* data)
{
    int sum = f(object, a, r, data);
    forEachObject(object->getChildren(), [&](ThreeDEntity* m) { sum += sumOverObjectTree3(m, f, a, r, data); });
    return sum;
}

bool RotVkNode::orOverObjectTree(ThreeDEntity* object, ObjectDataPredicate f, void* data)
{
    if (object == nullptr) return false;
    bool any = f(object, data);
    forEachObject(object->getChildren(), [&](ThreeDEntity* m) { any = orOverObjectTree(m, f, data) || any; });
    return any;
}

int RotVkNode::sumOverObjectTreeInt(ThreeDEntity* object, ObjectIntFunction f, int value)
{
    if (object == nullptr) return 0;
    int sum = f(object, value);
    forEachObject(object->getChildren(), [&](ThreeDEntity* m) { sum += sumOverObjectTreeInt(m, f, value); });
    return sum;
}

int RotVkNode::countObjectTree(ThreeDEntity* object)
{
    if (object == nullptr) return 0;
    int count = 1;
    forEachObject(object->getChildren(), [&](ThreeDEntity* m) { count += countObjectTree(m); });
    return count;
}

// ---------------------------------------------------------------- operations built on the walks

int RotVkNode::countObjects()
{
    int count = 0;
    forEachObject(objects, [&](ThreeDEntity* o) { count += countObjectTree(o); });
    for (int i = 0; i < getChildCount(); ++i) count += getChildNode(i)->countObjects();
    return count;
}

int RotVkNode::countProblemObjects(List<ThreeDEntity>& list)
{
    int count = 0;
    forEachObject(list, [&](ThreeDEntity* o) {
        count += sumOverObjectTree(
            o, [](ThreeDEntity* x, void*) { return x->hasProblem() ? 1 : 0; }, nullptr);
    });
    return count;
}

int RotVkNode::countProblemObjectsInTree()
{
    if (window == nullptr) return 0;
    int count = countProblemObjects(objects);
    for (int i = 0; i < getChildCount(); ++i) count += getChildNode(i)->countProblemObjectsInTree();
    return count;
}

int RotVkNode::countStructureErrors()
{
    int count = 0;
    forEachObject(objects, [&](ThreeDEntity* o) {
        count += sumOverObjectTree(
            o, [](ThreeDEntity* x, void* node) { return x->checkBody(static_cast<RotVkNode*>(node)) != 0 ? 1 : 0; },
            this);
    });
    for (int i = 0; i < getChildCount(); ++i) count += getChildNode(i)->countStructureErrors();
    return count;
}

void RotVkNode::clearConnectionStatuses() { traverseTree(&ThreeDEntity::clearConnectionStatusRecursive, 1); }

void RotVkNode::refreshConnectionStatuses()
{
    traverseTree(&ThreeDEntity::updateOpenConnectionStatus, 1);
    traverseTree(&ThreeDEntity::updateOpenBranchStatus, 1);
    traverseTree(&ThreeDEntity::updateAlignmentStatus, 1);
}

void RotVkNode::propagateToObjects(unsigned value)
{
    for (int i = 0; i < getChildCount(); ++i) getChildNode(i)->propagateToObjects(value);
    forEachObject(objects, [value](ThreeDEntity* o) { o->clearDrawMarksRecursive(value); });
}

void RotVkNode::deleteDisplayLists(List<ThreeDEntity>& list)
{
    RotVkNode* world = getWorldView();
    ThreeDEntity* reference = world != nullptr ? world->referenceGroup : nullptr;
    forEachObject(list, [reference](ThreeDEntity* o) {
        if (o == reference) return;
        sumOverObjectTree(
            o, [](ThreeDEntity* x, void*) { return x->deleteDisplayLists(); }, nullptr);
    });
}

void RotVkNode::deleteDisplayListsRecursive()
{
    deleteDisplayLists(objects);
    for (int i = 0; i < getChildCount(); ++i) getChildNode(i)->deleteDisplayListsRecursive();
}

int RotVkNode::clearDisplayListsAndObjects()
{
    displayLists.clear();
    if (objects.count == 0) return 0;
    deleteObjectsOfList();
    return 1;
}

void RotVkNode::reparent3DObjectList(List<ThreeDEntity>& list)
{
    if (!isModellingControlShown() || controlEntry == nullptr) return;
    rvkTrace("RotVkNode::reparent3DObjectList ==> listLength = ", list.count);
    forEachObject(list, [this](ThreeDEntity* o) {
        sumOverObjectTree(
            o, [](ThreeDEntity* x, void* node) { return x->createTreeItem(static_cast<RotVkNode*>(node)); },
            this);
    });
}

void RotVkNode::recreateObjectItems()
{
    if (isModellingControlShown()) reparent3DObjectList(objects);
}

void RotVkNode::recreateAllObjectItems()
{
    if (!isModellingControlShown()) return;
    traverseNodes(
        [](RotVkNode* n) {
            n->recreateObjectItems();
            return 1;
        },
        1);
}

// ---------------------------------------------------------------- lookups

ThreeDEntity* RotVkNode::findObjectForEntity(const ENTITY* entity)
{
    if (entity == nullptr) return nullptr;
    auto& cache = entityObjectCache();
    if (ThreeDEntity* const* cached = cache.find(entity)) return *cached;
    Node<ThreeDEntity>* item = objects.head;
    for (int i = 0; i < objects.count && item != nullptr; ++i, item = item->next)
        if (ThreeDEntity* hit = findObjectByBodyIn(item->element, entity)) {
            cache[entity] = hit;
            return hit;
        }
    return nullptr;
}

ThreeDEntity* RotVkNode::findObjectByBody(const ENTITY* entity)
{
    if (entity == nullptr) return nullptr;
    if (ThreeDEntity* known = indexedObjectByBody(this, entity)) return known;
    // The table names no object for it: none answers, or one answers whose
    // body was replaced since the table asked it, which the walk finds.
    Node<ThreeDEntity>* item = objects.head;
    for (int i = 0; i < objects.count && item != nullptr; ++i, item = item->next)
        // Each entity answers only for its own kernel entity, so members of
        // groups are reached through the object tree.
        if (ThreeDEntity* hit = findInObjectTree(
                item->element,
                [](ThreeDEntity* x, void* e) { return x->findByAcisEntity(static_cast<const ENTITY*>(e)); },
                const_cast<ENTITY*>(entity))) {
            noteObjectByBody(this, entity, hit);
            return hit;
        }
    return nullptr;
}

ThreeDEntity* RotVkNode::findObjectByName(const char* text)
{
    Node<ThreeDEntity>* item = objects.head;
    for (int i = 0; i < objects.count && item != nullptr; ++i, item = item->next)
        if (namesEqual(item->element->getName(), text)) return item->element;
    return nullptr;
}

void RotVkNode::deleteObjectByName(const char* text)
{
    if (ThreeDEntity* hit = findObjectByName(text)) {
        delete hit;
    } else {
        for (ThreeDEntity* o : listElements(objects)) {
            ThreeDEntity* member = findInObjectTree(
                o,
                [](ThreeDEntity* x, void* t) {
                    return namesEqual(x->getName(), static_cast<const char*>(t)) ? x : nullptr;
                },
                const_cast<char*>(text));
            if (member != nullptr && member != o) {
                delete member;
                break;
            }
        }
    }
    for (int i = 0; i < getChildCount(); ++i) getChildNode(i)->deleteObjectByName(text);
}

void RotVkNode::renameObjectByName(const char* text, const char* newName)
{
    auto searchNode = [&](RotVkNode* n) {
        ThreeDEntity* hit = n->findObjectByName(text);
        if (hit != nullptr) hit->setName(newName);
        return hit != nullptr;
    };
    if (searchNode(this)) return;
    for (int i = 0; i < getChildCount(); ++i)
        if (searchNode(getChildNode(i))) return;
    for (int i = 0; i < getChildCount(); ++i)
        for (int j = 0; j < getChildNode(i)->getChildCount(); ++j)
            if (searchNode(getChildNode(i)->getChildNode(j))) return;
}

int RotVkNode::findDisplayList(const std::string& key) const
{
    auto it = displayLists.find(key);
    return it != displayLists.end() ? it->second : 0;
}

RotVkNode* RotVkNode::findImageNodeByName(const char* text)
{
    RotVkNode* world = getWorldView();
    if (world == nullptr) world = this;
    for (int i = 0; i < world->getChildCount(); ++i) {
        RotVkNode* viewpoint = world->getChildNode(i);
        for (int j = 0; j < viewpoint->getChildCount(); ++j) {
            RotVkNode* scan = viewpoint->getChildNode(j);
            if (namesEqual(scan->name, text)) return scan;
        }
    }
    return nullptr;
}

RotVkNode* RotVkNode::findNodeByItemKind(int kind)
{
    // A node's tree item says its kind; a node without one yet (a model
    // being read) answers the kind its item would get.
    const auto kindOf = [](const RotVkNode* node) {
        return node->browserItem != nullptr ? getItemKind(node->browserItem) : node->itemKind();
    };
    for (int i = 0; i < getChildCount(); ++i) {
        RotVkNode* child = getChildNode(i);
        if (kindOf(child) == kind) return child;
        for (int j = 0; j < child->getChildCount(); ++j)
            if (kindOf(child->getChildNode(j)) == kind) return child->getChildNode(j);
    }
    return nullptr;
}
