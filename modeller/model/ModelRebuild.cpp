// Rebuilding a model tree from a restored project file, gathering the tree's
// entities for a save, and the lost objects of a load.

#include "ImageNode.h"
#include "core/Seam.h"
#include "core/SeamStatus.h"
#include "ModelDocument.h"
#include "ModelRebuild.h"
#include "ModelServices.h"
#include "ModelTrace.h"
#include "NodeTransforms.h"
#include "RotVkNode.h"

#include "modeller/entities/EntityTypes.h"
#include "modeller/entities/ThreeDEntity.h"
#include "modeller/shell/EntityRowOps.h"
#include "modeller/solids/ATTRIB_KEY_STRING.h"
#include "modeller/solids/ATTRIB_LABEL.h"
#include "modeller/solids/KernelCalls.h"
#include "modeller/solids/ATTRIB_NODE_PTR.h"
#include "modeller/solids/AcisNode.h"
#include "modeller/solids/GroupNode.h"
#include "modeller/solids/RotationTranslation.h"
#include "modeller/solids/SolidRegistry.h"

#include "kernel/ENTITY_LIST.h"
#include "kernel/Construction.h"
#include "kernel/PointerTable.h"
#include "kernel/Topology.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <functional>
#include <numeric>
#include <span>
#include <vector>

namespace {
// An empty factory slot leaves a model without its objects: say so.
constexpr const char* kFactories = "setDefaultObjectFactories";
ComponentTypeFromName componentTypeSlot = nullptr;

ClaimedBodies claimed;
std::set<ENTITY*> connected;
// Bodies of the last top-level rebuild that name a node, in list order.
std::vector<ENTITY*> restoredNodeBodies;

std::vector<std::string> splitFields(const std::string& text)
{
    std::vector<std::string> fields(1);
    for (char c : text) {
        if (c == ' ' || c == ',')
            fields.emplace_back();
        else
            fields.back().push_back(c);
    }
    return fields;
}

bool parseReal(const std::string& text, double& out)
{
    const char* first = text.data();
    const char* last = first + text.size();
    auto [end, error] = std::from_chars(first, last, out);
    return error == std::errc() && end == last && std::isfinite(out);
}

bool parseInt(const std::string& text, long& out)
{
    const char* first = text.data();
    const char* last = first + text.size();
    if (first != last && *first == '+') ++first;
    auto [end, error] = std::from_chars(first, last, out);
    return error == std::errc() && end != first;
}

// The whole text after the key and its blank.
std::string valueAfterKey(const std::string& text)
{
    const std::size_t blank = text.find(' ');
    return blank == std::string::npos ? std::string() : text.substr(blank + 1);
}

// What the rebuild finds for each node entity (null: the world view's):
// its child nodes, bodies and group nodes, in list order. The entities lie
// in one array, each node's run after the last, so that a model of many
// bodies costs no array of its own per node and none regrown.
class EntityIndex {
public:
    enum class Kind : unsigned char {
        Node,
        Body,
        Group
    };
    struct Entry {
        ENTITY* entity;
        // Where the rebuild reads next after the entity (a body's node
        // pointer as the list had it): fetched ahead only, never read.
        const void* ahead;
        Kind kind;
    };

    explicit EntityIndex(std::size_t capacity) { noted.reserve(capacity); }

    // Notes an entity of the node, in list order (before finish).
    void add(const ENTITY* node, ENTITY* entity, Kind kind, const void* ahead = nullptr)
    {
        unsigned& run = node != nullptr ? runOfNode[node] : worldRun;
        if (run == 0) run = ++runCount;
        noted.push_back({run - 1, {entity, ahead, kind}});
        if (kind != Kind::Node) ++objects;
    }

    // The run of the node entity becomes the world view's, in place of
    // whatever the world view had.
    void giveToWorld(const ENTITY* node)
    {
        unsigned* run = runOfNode.find(node);
        if (run == nullptr) return;
        worldRun = *run;
        runOfNode.erase(node);
    }

    // Lays the runs out side by side, each in list order.
    void finish()
    {
        runStart.assign(runCount + 1, 0);
        for (const Noted& n : noted) ++runStart[n.run + 1];
        std::partial_sum(runStart.begin(), runStart.end(), runStart.begin());
        std::vector<std::size_t> next(runStart.begin(), runStart.end() - 1);
        entries.resize(noted.size());
        for (const Noted& n : noted) entries[next[n.run]++] = n.entry;
        noted.clear();
        noted.shrink_to_fit();
    }

    // The node's run, taken: a node taken again finds nothing.
    std::span<const Entry> take(const ENTITY* node)
    {
        unsigned* run = node != nullptr ? runOfNode.find(node) : &worldRun;
        if (run == nullptr || *run == 0) return {};
        const unsigned r = *run - 1;
        *run = 0;
        return std::span<const Entry>(entries).subspan(runStart[r], runStart[r + 1] - runStart[r]);
    }

    // The bodies and group nodes noted: the objects the rebuild may make.
    std::size_t objectCount() const { return objects; }

private:
    struct Noted {
        unsigned run;
        Entry entry;
    };
    // Each node's run number plus one; 0 for a run taken.
    PointerTable<ENTITY, unsigned> runOfNode;
    unsigned worldRun = 0;
    unsigned runCount = 0;
    std::size_t objects = 0;
    std::vector<Noted> noted;
    std::vector<std::size_t> runStart;
    std::vector<Entry> entries;
};

struct RebuildContext {
    explicit RebuildContext(std::size_t entities) : byNode(entities) {}
    EntityIndex byNode;
    Vector offset;
};

bool isBody(const ENTITY* e) { return e != nullptr && is_BODY(e); }
}  // namespace

ComponentTypeFromName& componentTypeFromNameHook() { return componentTypeSlot; }

ComponentTypeName& componentTypeNameHook()
{
    static ComponentTypeName slot = nullptr;
    return slot;
}

ClaimedBodies& claimedBodies() { return claimed; }
std::set<ENTITY*>& connectedBodies() { return connected; }

bool readNamedEntry(const char* labelText, threeDrawClass_c* window, Vector& offset)
{
    ModelDocument* document = ModelDocument::ofOwner(window);
    if (labelText == nullptr || document == nullptr) return false;
    const std::string text = labelText;
    const std::vector<std::string> fields = splitFields(text);
    const std::string& key = fields[0];
    if (key == "schema") {
        if (fields.size() == 2) document->setSchemaName(fields[1]);
        return false;
    }
    if (key == "RegistrationThreshold") {
        if (fields.size() != 2) return false;
        const std::string& value = fields[1];
        const std::size_t bar = value.find('_');
        double threshold = 0;
        if (!parseReal(value.substr(0, bar), threshold)) return false;
        long flag = 0;
        const bool angular = bar != std::string::npos && parseInt(value.substr(bar + 1), flag) && flag > 0;
        document->setRegistrationThreshold(threshold, angular);
        return false;
    }
    if (key == "relativePathToScans") {
        // The path is written as it is: it may hold blanks and commas.
        if (text.size() > key.size() && text[key.size()] == ' ') document->setRelativePathToScans(valueAfterKey(text));
        return false;
    }
    if (key.rfind("Standard_", 0) == 0) {
        std::string path = valueAfterKey(text);
        if (fields.size() < 2 || path.empty()) return false;
        // The type name was written with its blanks as "_".
        std::string typeName = key.substr(std::strlen("Standard_"));
        for (char& c : typeName)
            if (c == '_') c = ' ';
        for (char& c : path)
            if (c == '\\') c = ' ';
        if (componentTypeSlot != nullptr)
            document->setModelStandard(componentTypeSlot(typeName.c_str()), path);
        else
            reportUnsetSeam("componentTypeFromNameHook");
        return false;
    }
    if (key == "systemTranslation") {
        if (fields.size() != 4) return false;
        double x = 0, y = 0, z = 0;
        if (!parseReal(fields[1], x) || !parseReal(fields[2], y) || !parseReal(fields[3], z)) return false;
        const Vector v(x, y, z);
        Vector w;
        document->getSystemTranslation(w, v);
        offset = v - w;
        return true;
    }
    return false;
}

// ---------------------------------------------------------------- rebuild

namespace {
void moveObjectByOffset(ThreeDEntity* object, const Vector& offset)
{
    const double length = std::sqrt(offset.x * offset.x + offset.y * offset.y + offset.z * offset.z);
    if (length <= 0.0001) return;
    object->rotateTranslate(Vector(), offset);
    object->reapplyTransform();
}

void moveViewpointByOffset(RotVkNode* node, const Vector& offset)
{
    double q[16], s[16], rm[16], tm[16];
    identityMatrix(q);
    identityMatrix(s);
    s[12] = offset.x;
    s[13] = offset.y;
    s[14] = offset.z;
    composeRigidTransform(node->getRotationMatrix(), q, node->getTranslationMatrix(), s, rm, tm);
    std::memcpy(node->getRotationMatrix(), rm, sizeof rm);
    std::memcpy(node->getTranslationMatrix(), tm, sizeof tm);
    Vector r, t;
    rigidTransformFromMatrices(rm, tm, r, t);
    node->setTransform(r, t);
}

void fillNode(RotVkNode* node, RebuildContext& context, bool topLevel);

void buildChildNode(RotVkNode* node, AcisNode* entity, RebuildContext& context, bool topLevel)
{
    threeDrawClass_c* window = node->getWindow();
    RotVkNode* child = nullptr;
    if (entity->level == 1)
        child = new RotVkNode(window, node, entity);
    else
        child = new ImageNode(window, node, entity);
    if (entity->level == 1 && topLevel) moveViewpointByOffset(child, context.offset);
    child->idItem();
    fillNode(child, context, false);
    if (auto* scan = dynamic_cast<ImageNode*>(child)) scan->postLoad();
}

void buildBody(RotVkNode* node, BODY* body, RebuildContext& context, bool topLevel)
{
    const ATTRIB_NODE_PTR* attrib = findNodePtrAttrib(body);
    if (attrib == nullptr || !seamOrReport(bodyObjectFactory(), kFactories)) return;
    ThreeDEntity* object = bodyObjectFactory()(body, node, attrib->objectType);
    if (object == nullptr) return;
    claimed.add(body);
    rememberObjectForEntity(body, object);
    ThreeDEntity* group = node->findObjectForEntity(attrib->parentEntity);
    // A damaged file can name a body as its own group: the object would sit
    // in its own member list, out of the tree's reach, and never be freed.
    if (group == object) group = nullptr;
    node->addObject(object, group, 1);
    if (topLevel && object->getParentEntity() == nullptr) moveObjectByOffset(object, context.offset);
}

void buildGroup(RotVkNode* node, GroupNode* groupNode, RebuildContext& context, bool topLevel)
{
    const int behaviour = groupNode->getBehaviour();
    if (behaviour < 1 || behaviour > 4 || !seamOrReport(groupObjectFactory(), kFactories)) return;
    ThreeDEntity* group = groupObjectFactory()(groupNode, node);
    if (group == nullptr) return;
    rememberObjectForEntity(groupNode, group);
    ThreeDEntity* parent = node->findObjectForEntity(groupNode->getParentEntity());
    if (parent == group) parent = nullptr;
    if (parent != nullptr)
        parent->getChildren().addTail(group);
    else
        node->getObjectList().addTail(group);
    group->assignHostNode(node);
    group->setParentEntity(parent);
    if (topLevel && behaviour == 1 && parent == nullptr) moveObjectByOffset(group, context.offset);
}

// How many entries of a node's run the rebuild fetches ahead of the one it builds.
constexpr std::size_t kFetchAhead = 4;

void fillNode(RotVkNode* node, RebuildContext& context, bool topLevel)
{
    // Take the run: each entity is built once, and a corrupt file whose
    // node entities point at each other cannot bring a node back here.
    const std::span<const EntityIndex::Entry> run = context.byNode.take(node->getAcisNode());
    for (std::size_t i = 0; i < run.size(); ++i) {
        // A node's bodies lie far apart in memory when the list gave the
        // nodes their bodies in turn: fetching a few entries ahead waits
        // on several at once instead of on each in turn.
        if (i + kFetchAhead < run.size()) {
            __builtin_prefetch(run[i + kFetchAhead].entity);
            __builtin_prefetch(run[i + kFetchAhead].ahead);
        }
        const EntityIndex::Entry& entry = run[i];
        switch (entry.kind) {
        case EntityIndex::Kind::Node: {
            auto* entity = static_cast<AcisNode*>(entry.entity);
            // Only the next level down: viewpoints under the world view,
            // scan nodes under a viewpoint.
            if (entity->level == node->getLevel() + 1 && entity->level <= 2)
                buildChildNode(node, entity, context, topLevel);
            break;
        }
        case EntityIndex::Kind::Body: buildBody(node, static_cast<BODY*>(entry.entity), context, topLevel); break;
        case EntityIndex::Kind::Group:
            buildGroup(node, static_cast<GroupNode*>(entry.entity), context, topLevel);
            break;
        }
    }
}
}  // namespace

void RotVkNode::buildFromAcisList(ENTITY_LIST& list, ENTITY* parentEntity)
{
    ModelDocument* document = getDocument();
    const bool topLevel = document != nullptr && document->getRootNode() == this;
    const int n = list.count();
    RebuildContext context(static_cast<std::size_t>(n));
    int every = n / 20;
    if (every < 1) every = 1;
    if (topLevel) {
        rvkTrace("RotVkNode::buildFromAcisList");
        std::string label = modelTree::loadLabel;
        if (label.empty()) label = document->getHolderName();
        if (label.empty()) label = "model";
        startProgress(20, ("Loading " + label).c_str(), false);
        document->toggleNodeExtras();
        restoredNodeBodies.clear();
        // An import's rebuild looks for no lost bodies and leaves what it
        // built here: bodies read since may lie at those addresses.
        claimed.clear();
    }
    for (int i = 0; i < n; ++i) {
        ENTITY* e = list[i];
        if (e == nullptr) continue;
        if (topLevel && i % every == 0) stepProgress();
        if (e->identity(0) == ATTRIB_LABEL_TYPE) {
            if (topLevel) readNamedEntry(static_cast<ATTRIB_LABEL*>(e)->label, window, context.offset);
        } else if (e->identity(0) == ATTRIB_KEY_STRING_TYPE) {
        } else if (isAcisNode(e)) {
            context.byNode.add(static_cast<AcisNode*>(e)->parent, e, EntityIndex::Kind::Node);
        } else if (isBody(e)) {
            const ATTRIB_NODE_PTR* attrib = findNodePtrAttrib(e);
            if (attrib != nullptr) {
                context.byNode.add(attrib->node, e, EntityIndex::Kind::Body, attrib);
                if (topLevel) restoredNodeBodies.push_back(e);
            }
        } else if (isGroupNode(e)) {
            context.byNode.add(static_cast<GroupNode*>(e)->getParent(), e, EntityIndex::Kind::Group);
        } else {
            rvkTrace("buildFromAcisList unhandled level");
            rvkTrace("type:", e->type_name());
        }
    }
    // This node's own entities: those that name its node entity (the given
    // parent entity for the world view, which has none).
    if (acisNode == nullptr && parentEntity != nullptr) context.byNode.giveToWorld(parentEntity);
    context.byNode.finish();
    // Room for an object of every body and group noted, made at once
    // rather than regrown a doubling at a time over the build.
    claimed.reserve(claimed.size() + context.byNode.objectCount());
    reserveEntityObjectCache(context.byNode.objectCount());
    fillNode(this, context, topLevel);
    if (topLevel) {
        clearEntityObjectCache();
        document->toggleNodeExtras();
        endProgress();
    }
}

void RotVkNode::buildAcisAsSingle(ENTITY_LIST& list)
{
    // The cloud basket is never saved: nothing in a file is its own, and
    // the viewpoint beside it at the same level takes that level's objects.
    const ModelDocument* document = getDocument();
    if (document != nullptr && document->getCloudBasket() == this) return;
    const bool topLevel = document != nullptr && document->getRootNode() == this;
    if (topLevel) {
        std::string label = document->getHolderName();
        if (label.empty()) label = "model";
        startProgress(20, ("Loading " + label).c_str(), false);
        claimed.clear();
    }
    const int n = list.count();
    for (int i = 0; i < n; ++i) {
        ENTITY* e = list[i];
        if (e == nullptr) continue;
        if (isGroupNode(e)) {
            auto* groupNode = static_cast<GroupNode*>(e);
            const ENTITY* nodeEntity = groupNode->getParent();
            const int nodeLevel = nodeEntity != nullptr && isAcisNode(nodeEntity)
                                      ? static_cast<const AcisNode*>(nodeEntity)->level
                                      : 0;
            if (nodeLevel == level && seamOrReport(groupObjectFactory(), kFactories)) {
                ThreeDEntity* group = groupObjectFactory()(groupNode, this);
                if (group != nullptr) {
                    rememberObjectForEntity(groupNode, group);
                    ThreeDEntity* parent = findObjectForEntity(groupNode->getParentEntity());
                    if (parent != nullptr && parent != group)
                        parent->getChildren().addTail(group);
                    else
                        objects.addTail(group);
                    group->assignHostNode(this);
                    group->setParentEntity(parent != group ? parent : nullptr);
                }
            }
        } else if (isBody(e)) {
            const ATTRIB_NODE_PTR* attrib = findNodePtrAttrib(e);
            // A body is built once, by the first node of its level.
            if (attrib == nullptr || claimed.contains(e) || !seamOrReport(bodyObjectFactory(), kFactories)) continue;
            const int nodeLevel =
                attrib->node != nullptr && isAcisNode(attrib->node) ? static_cast<AcisNode*>(attrib->node)->level : 0;
            if (nodeLevel != level) continue;
            ThreeDEntity* object = bodyObjectFactory()(static_cast<BODY*>(e), this, attrib->objectType);
            if (object == nullptr) continue;
            claimed.add(e);
            rememberObjectForEntity(e, object);
            addObject(object, findObjectForEntity(attrib->parentEntity), 0);
        }
    }
    for (int i = 0; i < getChildCount(); ++i) getChildNode(i)->buildAcisAsSingle(list);
    if (topLevel) {
        // No lost-object search follows a single-scan build.
        claimed.clear();
        clearEntityObjectCache();
        endProgress();
    }
}

ThreeDEntity* RotVkNode::getReferenceGroup()
{
    RotVkNode* world = getWorldView();
    if (world == nullptr) world = this;
    if (world->referenceGroup == nullptr) world->referenceGroup = world->findObjectByName("Reference");
    return world->referenceGroup;
}

void RotVkNode::collectLostObjects()
{
    std::vector<ENTITY*> candidates;
    // Bodies that some object's connectors point at.
    sumOverNodeObjects(
        [](ThreeDEntity* top, void*) {
            return RotVkNode::sumOverObjectTree(
                top,
                [](ThreeDEntity* x, void*) {
                    ENTITY_LIST partners;
                    x->getConnectors(partners);
                    for (int i = 0; i < partners.count(); ++i)
                        if (partners[i] != nullptr) connected.insert(partners[i]);
                    return 0;
                },
                nullptr);
        },
        nullptr, 1);
    // Those the rebuild claimed are left out here already: a model whose
    // every body found its node (the usual case) then gathers no list as
    // long as the model.
    candidates.reserve(connected.size());
    for (ENTITY* body : connected)
        if (!claimed.contains(body)) candidates.push_back(body);
    // Bodies whose node is not in the file: kept, so the next save does not lose them.
    for (ENTITY* body : restoredNodeBodies)
        if (!claimed.contains(body) && !connected.count(body)) candidates.push_back(body);
    ThreeDEntity* lostGroup = findObjectByName("Lost Objects");
    int adopted = 0;
    for (ENTITY* e : candidates) {
        if (claimed.contains(e) || !isBody(e)) continue;
        const ATTRIB_NODE_PTR* attrib = findNodePtrAttrib(e);
        if (attrib == nullptr || !seamOrReport(bodyObjectFactory(), kFactories)) continue;
        ThreeDEntity* object = bodyObjectFactory()(static_cast<BODY*>(e), this, attrib->objectType);
        if (object == nullptr) continue;
        claimed.add(e);
        if (lostGroup == nullptr && newGroupFactory() != nullptr) {
            lostGroup = newGroupFactory()(this, ArCOMPOSITE_GROUP, "Lost Objects");
            if (lostGroup != nullptr) objects.addTail(lostGroup);
        }
        addObject(object, lostGroup, 1);
        ++adopted;
    }
    claimed.clear();
    connected.clear();
    restoredNodeBodies.clear();
    if (adopted > 0)
        modelMessage("Extra objects were found in the sat file.  These have been put in a group called \"Lost "
                     "Objects\".",
                     7);
}

// ---------------------------------------------------------------- saving

void RotVkNode::addSatEntitiesFromGroupList(ENTITY_LIST& list, ThreeDEntity* object)
{
    if (object == nullptr) return;
    ENTITY* entity = object->getAcisEntity();
    if (entity == nullptr || object->hasProblem() || object->getType() == ArCLOUD) {
        rvkTrace("RotVkNode::addSatEntitiesFromGroupList ==> Entity has error!! Object ",
                 object->getName() != nullptr ? object->getName() : "", " ", getName());
        return;
    }
    rvkTrace("RotVkNode::addSatEntitiesFromGroupList adding ", object->getName() != nullptr ? object->getName() : "");
    list.add(entity);
    for (ThreeDEntity* member : listElements(object->getChildren())) addSatEntitiesFromGroupList(list, member);
}

namespace {
// A group the user picked in its list, or one inside a picked group.
bool itemMarkedInBranch(ThreeDEntity* object)
{
    int steps = 0;
    for (ThreeDEntity* e = object; e != nullptr && steps < 100000; e = e->getParentEntity(), ++steps)
        if (e->getTreeItem() != nullptr && isItemSelected(e->getTreeItem())) return true;
    return false;
}
}  // namespace

void RotVkNode::collectSaveEntities(ENTITY_LIST& list, int mode,
                                    std::vector<std::pair<AcisNode*, std::string>>* storedNames)
{
    if (locked) return;
    if (acisNode != nullptr) {
        if (level == 2) {
            const char* stored = acisNode->getName();
            const char* slash = std::strrchr(stored, '\\');
            if (slash != nullptr) {
                // Made for the file only: a noted change here would become an
                // undo step of its own, or ride with the user's next one.
                const std::string cut = slash + 1;
                if (storedNames != nullptr) storedNames->emplace_back(acisNode, stored);
                acisNode->setName(cut.c_str());
            }
        }
        list.add(acisNode);
    }
    for (ThreeDEntity* object : listElements(objects)) {
        const char* objectName = object->getName();
        if (objectName != nullptr && std::strcmp(objectName, "Measured Pipes") == 0) continue;
        if (mode != 0) {
            const int type = object->getType();
            if (type != ArREFERENCE_GROUP && !(type == ArCOMPOSITE_GROUP && itemMarkedInBranch(object))) continue;
        }
        const int before = list.count();
        addSatEntitiesFromGroupList(list, object);
        if (list.count() > before && object->getType() != ArREFERENCE_GROUP) ++modelTree::savedObjectCount;
    }
    for (int i = 0; i < getChildCount(); ++i) getChildNode(i)->collectSaveEntities(list, mode, storedNames);
}

int RotVkNode::collectWorldBodies(ENTITY_LIST& list)
{
    if (locked) return 0;
    ENTITY_LIST own;
    int hidden = 0;
    for (int i = 0; i < getChildCount(); ++i) hidden += getChildNode(i)->collectWorldBodies(own);
    // A group has no body of its own: its members (and the groups inside
    // it) give theirs, so that a fitted model, whose objects all sit in
    // groups, is exported whole.
    std::function<int(ThreeDEntity*)> collect = [&](ThreeDEntity* object) {
        if (object->getEntityKind() != EkGROUP) return object->collectExportBody(own);
        int groupHidden = 0;
        for (ThreeDEntity* member : listElements(object->getChildren())) groupHidden += collect(member);
        return groupHidden;
    };
    for (ThreeDEntity* object : listElements(objects)) hidden += collect(object);
    for (int i = 0; i < own.count(); ++i) {
        applyRotationTranslation(rotation, translation, own[i]);
        list.add(own[i]);
    }
    return hidden;
}

void RotVkNode::removeDuplicateChildren()
{
    for (int i = 0; i < getChildCount(); ++i) {
        for (int j = i + 1; j < getChildCount(); ++j) {
            RotVkNode* first = getChildNode(i);
            RotVkNode* second = getChildNode(j);
            if (std::strcmp(first->getName(), second->getName()) != 0) continue;
            if (first->getChildCount() == 0) {
                rvkDelete(first);
                --i;
                break;
            }
            rvkDelete(second);
            --j;
        }
    }
}

// ---------------------------------------------------------------- kernel functions

BODY* combineBodies(ENTITY_LIST& list)
{
    BODY* first = nullptr;
    for (int i = 0; i < list.count(); ++i) {
        ENTITY* e = list[i];
        if (!isBody(e)) continue;
        if (first == nullptr) {
            first = static_cast<BODY*>(e);
            continue;
        }
        outcome result = api_combine_body(static_cast<BODY*>(e), first);
        if (!result.ok()) reportApiError(result.error_number(), satIOSource, __LINE__);
    }
    return first;
}

void replaceKeyString(ENTITY* entity, const char* text)
{
    if (entity == nullptr) return;
    outcome result = runSolidApi(
        [&](outcome&) {
            for (int type : {ATTRIB_KEY_STRING_TYPE, ATTRIB_LABEL_TYPE}) {
                while (ATTRIB* a = find_leaf_attrib(entity, type)) a->lose();
            }
            auto* key = new ATTRIB_KEY_STRING(entity, text != nullptr ? text : "", nullptr);
            key->setEncrypted(false);
        },
        {satIOSource, __LINE__});
    (void)result;
}

// The seams declared here, in the list the start-up checks.
namespace {
const SeamListing listedSeam1("componentTypeNameHook", [] { return static_cast<bool>(componentTypeNameHook()); });
const SeamListing listedSeam2("componentTypeFromNameHook", [] { return static_cast<bool>(componentTypeFromNameHook()); });
}  // namespace
