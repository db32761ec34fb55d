#include "ThreeDEntity.h"

#include "core/Seam.h"
#include "EntityHost.h"
#include "EntityTransforms.h"
#include "ObjectMenus.h"

#include "modeller/shell/ObjectInfoText.h"
#include "modeller/shell/DebugFlags.h"
#include "modeller/shell/EntityRowOps.h"
#include "modeller/shell/MessageBox.h"
#include "modeller/shell/RunLog.h"
#include "modeller/solids/ATTRIB_CONNECT.h"
#include "modeller/solids/ATTRIB_NODE_PTR.h"
#include "modeller/solids/GroupNode.h"

#include "kernel/ENTITY_LIST.h"
#include "kernel/Queries.h"
#include "kernel/SPAbox.h"
#include "kernel/Topology.h"

#include <cstring>
#include <iostream>

namespace {

AttributeMap& plantTable()
{
    static AttributeMap table;
    return table;
}

int defaultEntityMessage(const char* text, int kind)
{
    if (modelEntityDebug)
        runLog << kind << " " << (text ? text : "") << std::endl;
    return 1;
}

EntityMessageFunction& messageSlot()
{
    static EntityMessageFunction slot = nullptr;
    return slot;
}

void trace(const char* text)
{
    if (modelEntityDebug)
        runLog << text << std::endl;
}

BODY* bodyOf(ENTITY* e) { return (e && is_BODY(e)) ? static_cast<BODY*>(e) : nullptr; }

}  // namespace

void setEntityMessageFunction(EntityMessageFunction function) { messageSlot() = function; }
EntityMessageFunction getEntityMessageFunction() { return messageSlot(); }
int entityMessage(const char* text, int kind)
{
    EntityMessageFunction f = messageSlot() ? messageSlot() : defaultEntityMessage;
    return f(text, kind);
}

std::vector<ThreeDEntity*> listElements(const List<ThreeDEntity>& list)
{
    std::vector<ThreeDEntity*> out;
    out.reserve(static_cast<std::size_t>(list.count));
    Node<ThreeDEntity>* n = list.head;
    for (int i = 0; i < list.count && n != nullptr; ++i, n = n->next)
        out.push_back(n->element);
    return out;
}

// ---------------------------------------------------------------- lifecycle

ThreeDEntity::ThreeDEntity()
{
    if (messageSlot() == nullptr)
        messageSlot() = defaultEntityMessage;
    initialiseModCntrlMenus();
}

ThreeDEntity::~ThreeDEntity()
{
    delete[] name;
    name = nullptr;
    deleteTreeItem();
    if (EntityDestroyedHook hook = entityDestroyedHook())
        hook(this);
    if (hostNode)
        hostForgetCachedObject(this);
    children.removeAll();
}

EntityDestroyedHook& entityDestroyedHook()
{
    static EntityDestroyedHook hook = nullptr;
    return hook;
}

void ThreeDEntity::storeName(const char* text)
{
    delete[] name;
    name = nullptr;
    if (text) {
        const std::size_t n = std::strlen(text);
        name = new char[n + 1];
        std::memcpy(name, text, n + 1);
    }
}

// ---------------------------------------------------------------- base behaviour

void ThreeDEntity::print()
{
    std::cout << static_cast<const void*>(this) << std::endl
              << (getName() ? getName() : "") << std::endl;
}

int ThreeDEntity::getPopUpMenuCode() { return 0; }
void ThreeDEntity::adjustMenuPopulationFlags(unsigned char*) {}
void ThreeDEntity::centreInView() {}
bool ThreeDEntity::setResolution(int) { return true; }
void ThreeDEntity::writeMacroEnd() {}
ThreeDEntity* ThreeDEntity::setParentEntity(ThreeDEntity* parent) { return parentEntity = parent; }
ThreeDEntity* ThreeDEntity::getParentEntity() const { return parentEntity; }
void ThreeDEntity::rebuildBody() {}
void ThreeDEntity::matchSearchTerms() {}
int ThreeDEntity::drawSelf() { return 1; }
void ThreeDEntity::drawGeometry(int) {}
void ThreeDEntity::draw()
{
    for (ThreeDEntity* child : listElements(children))
        child->draw();
}
EntityKind ThreeDEntity::getEntityKind() const { return entityKind; }
int ThreeDEntity::collectSelected(int, ThreeDEntity**, int&) { return 0; }
bool ThreeDEntity::hasName(const char*) const { return false; }
int ThreeDEntity::deleteDisplayLists() { return 0; }
int ThreeDEntity::collectExportBody(ENTITY_LIST&) { return 0; }
BODY* ThreeDEntity::getExportBody() { return nullptr; }
SPAtransf ThreeDEntity::getTransform() { return SPAtransf(); }
int ThreeDEntity::getMatrix(double out[16])
{
    for (int i = 0; i < 16; ++i)
        out[i] = (i % 5 == 0) ? 1.0 : 0.0;
    return 0;
}
char* ThreeDEntity::checkBranchConnectivity() { return nullptr; }
bool ThreeDEntity::printConnections() { return true; }
int ThreeDEntity::moveUnusedToCloudBasket(int) { return 0; }
int ThreeDEntity::moveToCloudBasket(int) { return 0; }
void ThreeDEntity::setAttributeMap(const AttributeMap&) {}
AttributeMap ThreeDEntity::getAttributeMap() { return {}; }

const char* ThreeDEntity::getTag() const
{
    const char* n = getName();
    if (n && n[0] == ':')
        return n + 1;
    return nullptr;
}

void ThreeDEntity::setTag(const char* text)
{
    const std::string tagged = std::string(":") + (text ? text : "");
    setName(tagged.c_str());
}

void ThreeDEntity::setType(int) {}
int ThreeDEntity::getType() const { return 0; }
int ThreeDEntity::getGroupCategory() { return GcOTHER; }
std::string ThreeDEntity::getKeyword() const { return std::string(); }

std::string ThreeDEntity::getLabel() const
{
    std::string label = getKeyword();
    if (const char* tag = getTag())
        label += std::string(" ") + tag;
    return label;
}

ThreeDEntity* ThreeDEntity::matchAttribute(const char* key, const char* value)
{
    if (key == nullptr || value == nullptr)
        return nullptr;
    return getAttribute(key) == value ? this : nullptr;
}

void ThreeDEntity::enable() {}
void ThreeDEntity::disable() {}
bool ThreeDEntity::isEnabled() const { return true; }
bool ThreeDEntity::isSelected() const { return shown != 0; }

void ThreeDEntity::refreshItemIcon(bool planMark)
{
    if (treeItem == nullptr)
        return;
    if (problem)
        setEntityItemIcon(treeItem, isEnabled(), true, true, false, false, false, GcPIPEWORK);
    else
        setEntityItemIcon(treeItem, isEnabled(), isSelected(), false, false, false, planMark, getGroupCategory());
    // The check mark follows the shown state even when no picture could be made.
    setItemCheckedQuietly(treeItem, problem ? true : isSelected());
}

bool ThreeDEntity::select()
{
    if (!isEnabled())
        return false;
    shown = 1;
    refreshItemIcon(hasPlan());
    return true;
}

int ThreeDEntity::deselect()
{
    shown = 0;
    refreshItemIcon(false);
    return 0;
}

int ThreeDEntity::applyEnableTable(const int*) { return 0; }
void ThreeDEntity::clearParameter(int) {}
void ThreeDEntity::clearParameters() {}
void ThreeDEntity::setVectorParameter(int, const Vector&) {}
void ThreeDEntity::setParameter(int, double) {}
double ThreeDEntity::getParameter(int) const { return 0.0; }
bool ThreeDEntity::hasParameter(int) const { return false; }
bool ThreeDEntity::hasColour() const { return false; }
bool ThreeDEntity::getColour(RGBColour&) const { return false; }
void ThreeDEntity::setColourRecursive(const RGBColour&) {}
int ThreeDEntity::setColourVisitor(const RGBColour&) { return 0; }
void ThreeDEntity::setColour(const RGBColour&) {}
void ThreeDEntity::clearColourRecursive() {}
void ThreeDEntity::clearColour() {}
void ThreeDEntity::reservedNoOp() {}
void ThreeDEntity::rotateTranslate(const Vector&, const Vector&) {}
void ThreeDEntity::applyTransform(const SPAtransf&) {}
int ThreeDEntity::relinkConnectors(BODY*) { return 0; }
int ThreeDEntity::getInformation(int) { return 0; }
int ThreeDEntity::getCsvPrintout(int show)
{
    showObjectInfoText("Object Info,130,Not implemented", show != 0);
    return 0;
}
void ThreeDEntity::reapplyTransform() {}
int ThreeDEntity::updateMatrixCache() { return 0; }
int ThreeDEntity::addDefaultConnectors() { return 0; }
bool ThreeDEntity::hasPlan() { return false; }
int ThreeDEntity::getPoints(void*, void*) { return 1; }
void ThreeDEntity::setHighlightedRecursive(int) {}
int ThreeDEntity::setHighlighted(int) { return 0; }
int ThreeDEntity::exportStep() { return 1; }
bool ThreeDEntity::hasStepProfile() { return false; }
int ThreeDEntity::exportMacro() { return 1; }
int ThreeDEntity::collectForExport(void*) { return 1; }
int ThreeDEntity::reservedAnswerOne() { return 1; }
void ThreeDEntity::printNearestVertex() {}
void ThreeDEntity::visitVertices() {}
void ThreeDEntity::adoptUnknownObjects() {}
int ThreeDEntity::reservedPairQuery(void*, void*) { return 0; }
bool ThreeDEntity::drawConnectors() { return false; }
void ThreeDEntity::updateConnectorSizes() {}
void ThreeDEntity::updateOpenConnectionStatus() {}
void ThreeDEntity::updateOpenBranchStatus() {}
void ThreeDEntity::updateAlignmentStatus() {}

bool ThreeDEntity::hasOpenConnection() const
{
    if (getType() == ArPOINT)
        return false;
    return (connectionStatus & CsOPEN_END) != 0;
}
bool ThreeDEntity::hasForeignConnection() const { return (connectionStatus & CsFOREIGN_LINK) != 0; }
bool ThreeDEntity::hasOpenBranchConnection() const { return (connectionStatus & CsOPEN_BRANCH) != 0; }
bool ThreeDEntity::hasMisalignedConnection() const { return false; }

Vector ThreeDEntity::getCentre(Vector& out, const SPAtransf*)
{
    out = Vector();
    return out;
}

ENTITY_LIST& ThreeDEntity::getConnectors(ENTITY_LIST& out) { return out; }
std::vector<ThreeDEntity*> ThreeDEntity::getConnectedObjects() { return {}; }

ATTRIB_CONNECT* ThreeDEntity::findConnectorNear(const Vector& point)
{
    BODY* body = bodyOf(getAcisEntity());
    ENTITY_LIST list = listConnections(body);
    ATTRIB_CONNECT* best = nullptr;
    double bound = 1.0e10;
    for (int i = 0; i < list.count(); ++i) {
        auto* c = static_cast<ATTRIB_CONNECT*>(list[i]);
        const SPAposition p = c->getPosition();
        const double d = vectorLength(Vector(p.x(), p.y(), p.z()) - point);
        if (d < bound) {
            bound = d;
            best = c;
        }
    }
    return best;
}

void ThreeDEntity::mateToConnector(ATTRIB_CONNECT*, ThreeDEntity*, ATTRIB_CONNECT*) {}
bool ThreeDEntity::isConnectionValid(ATTRIB_CONNECT*) { return true; }
bool ThreeDEntity::refreshConnectionStatus() { return false; }

void ThreeDEntity::disconnectAll()
{
    BODY* body = bodyOf(getAcisEntity());
    ENTITY_LIST list = listConnections(body);
    int unlinked = 0;
    for (int i = 0; i < list.count(); ++i) {
        auto* c = static_cast<ATTRIB_CONNECT*>(list[i]);
        if (c->isConnected()) {
            api_disconnect_attrib(c);
            ++unlinked;
        }
    }
    if (unlinked > 0)
        windowNoteHistoryState(getGraphParent());
}

void ThreeDEntity::refreshTreeStatus() {}

Vector ThreeDEntity::getOrientation(Vector& out, const SPAtransf& transform)
{
    out = transfRotationVector(transform);
    return out;
}

bool ThreeDEntity::getPlacement(Vector& centre, Vector& orientation, int)
{
    const SPAtransf t = getTransfToWorld(this, hostNode, true);
    const SPAtransf ti = t.inverse();
    getCentre(centre, &ti);
    getOrientation(orientation, ti);
    return true;
}

bool ThreeDEntity::sampleInteriorPoints(double, std::vector<Vector>*) { return false; }
bool ThreeDEntity::samplePoints(double spacing, std::vector<Vector>* points)
{
    return sampleInteriorPoints(spacing, points);
}

bool ThreeDEntity::dumpConsistency(RotVkNode* node, ENTITY* parent, int depth)
{
    const std::string tabs(static_cast<std::size_t>(depth > 0 ? depth : 0), '\t');
    std::ostream& out = std::cout;
    bool ok = true;
    out << tabs << "Name: " << (getName() ? getName() : "") << "\n";
    out << tabs << "Object pointer: " << static_cast<const void*>(this) << "\n";
    out << tabs << "Type: " << getType() << "\n";
    ENTITY* e = getAcisEntity();
    ENTITY* nodeEntity = reinterpret_cast<ENTITY*>(hostAcisNode(node));
    if (e && is_BODY(e)) {
        ATTRIB_NODE_PTR* a = findNodePtrAttrib(e);
        if (a && a->node == nodeEntity) {
            out << tabs << "BODYNode ok "
                << "\n";
            out << tabs << "BODYNode attr " << static_cast<const void*>(a) << "\n";
        } else {
            out << tabs << "Error located "
                << "\n";
            ok = false;
        }
        if (parent) {
            if (a && a->getParentEntity() == parent) {
                out << tabs << "ParentEntity ok"
                    << "\n";
            } else {
                out << tabs << "ParentEntity error located " << static_cast<const void*>(a ? a->getParentEntity() : nullptr)
                    << " " << static_cast<const void*>(parent) << "\n";
                ok = false;
            }
        }
    } else if (e && isGroupNode(e)) {
        auto* g = static_cast<GroupNode*>(e);
        if (g->getParent() == nodeEntity) {
            out << tabs << "GroupNode " << static_cast<const void*>(g) << " ok "
                << "\n";
            out << tabs << "GroupNode parentEntity " << static_cast<const void*>(g->getParentEntity()) << "\n";
        } else {
            out << tabs << "Error located "
                << "\n";
            ok = false;
        }
        switch (g->getBehaviour()) {
        case GbGROUP:
            out << tabs << "GroupNode behaving as a GGO "
                << "\n";
            break;
        case GbUNFIT:
            out << tabs << "GroupNode behaving as an UnFit "
                << "\n";
            break;
        case GbCLOUD:
            out << tabs << "GroupNode behaving as a Cloud "
                << "\n";
            break;
        default:
            break;
        }
        out.flush();
        g->check(out, tabs.c_str());
    } else if (e) {
        out << tabs << "Other existingEntity->identity(BODY_LEVEL) " << e->identity(1) << "\n";
    }
    int number = 1;
    for (ThreeDEntity* child : listElements(children)) {
        out << tabs << "Item Number " << number++ << "\n";
        if (!child->dumpConsistency(node, parent, depth + 1))
            ok = false;
    }
    out.flush();
    return ok;
}

bool ThreeDEntity::isCollection() const { return false; }
int ThreeDEntity::getBoundingBox(Vector&, Vector&, int) { return 0; }
bool ThreeDEntity::slideAlongRun(int) { return false; }
bool ThreeDEntity::clearConstraints() { return false; }
bool ThreeDEntity::getGroupMatrix(double[16], bool) { return false; }
void ThreeDEntity::reservedNotify() {}
std::string ThreeDEntity::getAttribute(const std::string&) { return std::string(); }
bool ThreeDEntity::getProperties(AttributeMap&, std::string&, std::string&) { return false; }
double ThreeDEntity::getInsulationThickness() { return 0.0; }
double ThreeDEntity::getGasketThickness() { return 0.0; }

void ThreeDEntity::initialiseAttributes()
{
    AttributeMap& t = plantTable();
    if (!t.empty())
        return;
    t = {{pipingClassAttribute, "SPEC NOT SET"}, {"Standard", "STANDARD NOT SET"}, {"Table", "TABLE NOT SET"}, {"Description", "DESC NOT SET"}, {"ShortDescription", "DES NOT SET "}, {"LineNumber", "LINE NUM NOT SET"}, {"Area", " AREA NOT SET"}, {"MainSize", "SIZE NOT SET"}, {"Schedule", "SCHEDULE NOT SET"}, {"InsulationThick", "No"}, {"InsulationSpec", "INSL NOT SET"}, {"Service", "SERVICE NOT SET"}, {"Tag", ""}};
}

void ThreeDEntity::walkMemberConnections() {}
void ThreeDEntity::propagateSpecification() {}

std::string ThreeDEntity::getPlantAttribute(const std::string& key)
{
    const AttributeMap& t = plantTable();
    auto it = t.find(key);
    return it == t.end() ? std::string("Unspecified") : it->second;
}

void ThreeDEntity::setPlantAttribute(const std::string& key, const std::string& value)
{
    AttributeMap& t = plantTable();
    auto it = t.find(key);
    if (it != t.end())
        it->second = value;
}

const AttributeMap& ThreeDEntity::plantAttributes() { return plantTable(); }
void ThreeDEntity::clearPlantAttributes() { plantTable().clear(); }

// ---------------------------------------------------------------- tree items

int ThreeDEntity::idItemCommon(RotVkNode* node)
{
    if (isCollection())
        return 0;
    trace("ThreeDEntity::idItemCommon");
    hostNode = node;
    if (node == nullptr || !hostHasModellingControl(node) || treeItem != nullptr)
        return 0;
    const char* itemName = getName() ? getName() : "";
    EntityListViewItem* item = nullptr;
    if (parentEntity) {
        EntityListViewItem* after = nullptr;
        EntityListViewItem* previous = nullptr;
        for (ThreeDEntity* sibling : listElements(parentEntity->getChildren())) {
            if (sibling == this) {
                after = previous;
                break;
            }
            previous = sibling->getTreeItem();
        }
        EntityListViewItem* parentItem = parentEntity->getTreeItem();
        if (parentItem == nullptr) {
            runLog << "ThreeDEntity::idItemCommon ==> treeObjectParent is NULL !!" << std::endl;
            return 0;
        }
        item = newEntityRow(parentItem, after, this, true, itemName, getType(), getEntityKind(), isEnabled(),
                            isSelected(), false, hasPlan(), true, false, getGroupCategory());
    } else {
        GenericListView* list = hostModellingControlList(node, true);
        if (list)
            item = newEntityRow(list, this, true, itemName, getType(), getEntityKind(), isEnabled(), isSelected(),
                                false, hasPlan(), false, getGroupCategory());
    }
    treeItem = item;
    if (item == nullptr) {
        reportOutOfMemory();
        runLog << "ThreeDEntity::idItemCommon ==> out of memory!" << std::endl;
        return 0;
    }
    if (problem)
        disable();
    refreshItemIcon(false);
    return 1;
}

int ThreeDEntity::deleteTreeItem()
{
    EntityListViewItem* item = treeItem;
    // Items below die with their parent item: forget them first.
    const int visited = sumOverBranch(this, [](ThreeDEntity* e) {
        e->clearTreeItemPointer();
        return 1;
    });
    deleteEntityRow(item);
    return visited;
}

int ThreeDEntity::rebuildTreeItem(RotVkNode* node)
{
    deleteTreeItem();
    return createTreeItem(node);
}

// ---------------------------------------------------------------- relations

threeDrawClass_c* ThreeDEntity::getGraphParent() const { return hostWindow(hostNode); }

void ThreeDEntity::clearDrawMarksRecursive(unsigned bits)
{
    for (ThreeDEntity* child : listElements(children))
        child->clearDrawMarksRecursive(bits);
    drawMarks &= ~bits;
}

void ThreeDEntity::clearConnectionStatusRecursive()
{
    if (connectionStatus == 0)
        return;
    connectionStatus = 0;
    for (ThreeDEntity* child : listElements(children))
        child->clearConnectionStatusRecursive();
}

bool ThreeDEntity::hasAncestor(const ThreeDEntity* entity) const
{
    // Bounded: a parent chain longer than any tree can be is a cycle.
    int steps = 0;
    for (const ThreeDEntity* p = parentEntity; p != nullptr && steps < 100000; p = p->parentEntity, ++steps)
        if (p == entity)
            return true;
    return false;
}

bool ThreeDEntity::isInBranch(const ThreeDEntity* entity) const
{
    auto* self = const_cast<ThreeDEntity*>(this);
    return sumOverBranch(self, [entity](ThreeDEntity* e) { return e->isSameEntity(entity); }) == 1;
}

bool ThreeDEntity::hasSelectedAncestor() const
{
    for (const ThreeDEntity* p = parentEntity; p != nullptr; p = p->parentEntity)
        if (p->treeItem && isItemSelected(p->treeItem))
            return true;
    return false;
}

bool ThreeDEntity::isActiveGroupOfCategory()
{
    threeDrawClass_c* w = getGraphParent();
    if (w == nullptr)
        return false;
    return windowGetActiveGroup(w, getGroupCategory()) == this;
}

ThreeDEntity* ThreeDEntity::findObjectOfBody(const ENTITY* body) const
{
    ATTRIB_NODE_PTR* a = findNodePtrAttrib(body);
    if (a == nullptr || hostNode == nullptr)
        return nullptr;
    RotVkNode* node = windowFindNode(hostWindow(hostNode), a->node);
    if (node == nullptr)
        return nullptr;
    return hostFindObjectByBody(node, body);
}

void ThreeDEntity::hiLiteIn3Draw(bool flag)
{
    trace("ThreeDEntity::hiLiteIn3Draw");
    threeDrawClass_c* w = getGraphParent();
    if (w == nullptr) {
        runLog << "ThreeDEntity::hiLiteIn3Draw ==> ERROR !! no threeDrawClass_c !!" << std::endl;
        return;
    }
    windowClearHighlights(w);
    setHighlightedRecursive(flag ? 1 : 0);
    windowRedrawHighlighted(w);
    getCsvPrintout(0);
}

void ThreeDEntity::setCurrentEntity(bool clear)
{
    if (hostNode == nullptr)
        return;
    windowSetCurrentEntity(getGraphParent(), clear ? nullptr : this);
}

void ThreeDEntity::showBranch()
{
    if (isCollection())
        return;
    sumOverBranch(this, [](ThreeDEntity* e) {
        e->select();
        return 0;
    });
    for (ThreeDEntity* p = parentEntity; p != nullptr; p = p->getParentEntity())
        p->select();
}

void ThreeDEntity::hideBranch()
{
    sumOverBranch(this, [](ThreeDEntity* e) { return e->deselect(); });
}

// A cloud's enable and disable are its clipped mark, which moves only with
// its points (the clip and retrieve actions): branch switches pass clouds by.
void ThreeDEntity::enableBranch()
{
    sumOverBranch(this, [](ThreeDEntity* e) {
        if (e->getEntityKind() != EkCLOUD)
            e->enable();
        return 0;
    });
    hostSetTargetFlag(hostNode, getName(), 1);
}

void ThreeDEntity::disableBranch()
{
    sumOverBranch(this, [](ThreeDEntity* e) {
        if (e->getEntityKind() != EkCLOUD)
            e->disable();
        return 0;
    });
    hostSetTargetFlag(hostNode, getName(), 0);
}

void ThreeDEntity::rebuildBranchBodies()
{
    sumOverBranch(this, [](ThreeDEntity* e) {
        e->rebuildBody();
        return 0;
    });
}

void ThreeDEntity::matchSearchTermsInBranch()
{
    sumOverBranch(this, [](ThreeDEntity* e) {
        e->matchSearchTerms();
        return 0;
    });
}

int ThreeDEntity::moveUnusedCloudsToBasket(int value)
{
    return sumOverBranch(this, [value](ThreeDEntity* e) { return e->moveUnusedToCloudBasket(value); });
}

int ThreeDEntity::moveCloudsToBasket(int value)
{
    return sumOverBranch(this, [value](ThreeDEntity* e) { return e->moveToCloudBasket(value); });
}

int ThreeDEntity::sumGetPoints(void* first, void* second)
{
    sumOverBranch(this, [first, second](ThreeDEntity* e) { return e->getPoints(first, second); });
    return 1;
}

void ThreeDEntity::deleteDescendantByName(const char* text)
{
    if (text == nullptr)
        return;
    for (ThreeDEntity* child : listElements(children)) {
        const char* n = child->getName();
        if (n && std::strcmp(n, text) == 0) {
            child->deleteTreeItem();
            delete child;
            return;
        }
        child->deleteDescendantByName(text);
    }
}

// ---------------------------------------------------------------- module functions

int pointInBody(const Vector& point, BODY* body, bool checkBoxFirst)
{
    if (body == nullptr)
        return 3;
    const SPAposition p(point.x, point.y, point.z);
    if (checkBoxFirst) {
        SPAbox box;
        if (api_get_entity_box(body, box).ok() && !(box >> p))
            return 3;
    }
    // The kernel tests the body's lumps in turn and answers the first hit.
    point_containment pc = point_outside;
    if (!api_point_in_body(p, body, pc, checkBoxFirst ? TRUE : FALSE).ok())
        return 3;
    if (pc == point_inside)
        return 1;
    if (pc == point_boundary)
        return 2;
    return 3;
}

extern "C" {
int entityGetPopUpMenuCode(ThreeDEntity* entity) { return entity ? entity->getPopUpMenuCode() : -1; }
void entityHiLiteIn3Draw(ThreeDEntity* entity, int flag)
{
    if (entity)
        entity->hiLiteIn3Draw(flag != 0);
}
int entityCentreInView(ThreeDEntity* entity)
{
    if (entity)
        entity->centreInView();
    return 0;
}
int entitySetCurrentEntity(ThreeDEntity* entity, int clear)
{
    if (entity)
        entity->setCurrentEntity(clear != 0);
    return 0;
}
int entityIsActiveGroup(RotVkNode* node, ThreeDEntity* entity)
{
    if (node == nullptr || entity == nullptr)
        return 0;
    return windowIsActiveGroup(hostWindow(node), entity) ? 1 : 0;
}
int entityHasOpenConnection(ThreeDEntity* entity) { return entity && entity->hasOpenConnection() ? 1 : 0; }
int entityHasForeignConnection(ThreeDEntity* entity) { return entity && entity->hasForeignConnection() ? 1 : 0; }
int entityHasOpenBranchConnection(ThreeDEntity* entity) { return entity && entity->hasOpenBranchConnection() ? 1 : 0; }
int entityHasMisalignedConnection(ThreeDEntity* entity) { return entity && entity->hasMisalignedConnection() ? 1 : 0; }
}

bool isAcceptableNewParentOf(const ThreeDEntity* entity, const ThreeDEntity* candidate)
{
    if (candidate == nullptr || entity == nullptr)
        return true;
    if (candidate == entity)
        return false;
    return !candidate->hasAncestor(entity);
}

// The seams declared here, in the list the start-up checks.
namespace {
const SeamListing listedSeam1("entityDestroyedHook", [] { return static_cast<bool>(entityDestroyedHook()); });
const SeamListing listedSeam2("setEntityMessageFunction", [] { return static_cast<bool>(messageSlot()); });
}  // namespace

ThreeDEntity* findObjectByBodyIn(ThreeDEntity* object, const ENTITY* entity)
{
    if (object == nullptr || entity == nullptr)
        return nullptr;
    if (object->getAcisEntity() == entity)
        return object;
    List<ThreeDEntity>& members = object->getChildren();
    Node<ThreeDEntity>* item = members.head;
    for (int i = 0; i < members.count && item != nullptr; ++i, item = item->next)
        if (ThreeDEntity* hit = findObjectByBodyIn(item->element, entity))
            return hit;
    return nullptr;
}
