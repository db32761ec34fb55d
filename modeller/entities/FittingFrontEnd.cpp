#include "FittingFrontEnd.h"

#include "CatalogueChoice.h"
#include "EntityHost.h"
#include "Global3DEntity.h"
#include "ComponentConnection.h"
#include "ModCntrlFunctions.h"
#include "ObjectMenus.h"
#include "UnFit.h"

#include "modeller/entities/Cloud.h"
#include "modeller/shell/BrowserServices.h"
#include "modeller/shell/MainWindowServices.h"
#include "modeller/shell/MessageBox.h"
#include "modeller/entities/ObjectClassSlots.h"
#include "modeller/solids/ATTRIB_FT.h"
#include "modeller/solids/ATTRIB_KEY_STRING.h"
#include "modeller/solids/GroupNode.h"
#include "modeller/solids/KernelCalls.h"

#include "kernel/Topology.h"

#include "core/Seam.h"
#include "core/fit/RobustFitter.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <new>
#include <set>
#include <string>

namespace ModellingControlFunctions {

Fitter& fitter()
{
    static Fitter f = nullptr;
    return f;
}

ThreeDEntity* pickFittingObject(threeDrawClass_c* window, int fitType)
{
    if (window == nullptr)
        return nullptr;
    if (pickObjectFunction() != nullptr)
        return windowPickObject(window, fitType);
    return windowOwnPickObject(window, fitType);
}

FitStatisticsHook& fitStatisticsHook()
{
    static FitStatisticsHook hook = nullptr;
    return hook;
}

namespace {

constexpr const char* outOfMemory = "Sorry, we don't have enough memory to realize this operation";

// Fit types whose entities hold member objects that are fitted with them.
bool holdsMembers(int type)
{
    return (type >= ArCBEAM && type <= ArUSER_DEFINED_PROFILE) || type == ArCOMPOSITE_GROUP ||
           type == ArPIPE_FLOW || (type >= ArUNIVERSAL_BEAM && type <= ArROUND_SECTION);
}

bool isGroup(const ThreeDEntity* e)
{
    return e->getType() == ArCOMPOSITE_GROUP || e->getType() == ArPIPE_FLOW || e->getEntityKind() == EkGROUP;
}

// Takes the entity out of the list that holds it (its parent's members or
// its node's objects).
void unlist(ThreeDEntity* e)
{
    if (ThreeDEntity* p = e->getParentEntity())
        p->getChildren().removeElement(e);
    else if (List<ThreeDEntity>* objects = hostObjectList(e->getHostNode()))
        objects->removeElement(e);
}

// Fits the entity by the fitter of its fit type; the object when it took
// the entity's place, else null with the pending changes rolled back.
Global3DEntity* fitInPlace(ThreeDEntity* unfitted)
{
    threeDrawClass_c* w = unfitted->getGraphParent();
    Fitter f = seamOrReport(fitter(), "fitter");
    Global3DEntity* object = f ? f(*unfitted) : nullptr;
    if (object != nullptr && replaceUnFit(unfitted, object)) {
        windowRedrawAndRefreshViews(w);
        return object;
    }
    windowRollBackHistoryState(w);
    return nullptr;
}

// The structure colour on the object's display and body, as part of the
// step being made (no step of its own).
void giveStructureColour(Global3DEntity* object)
{
    object->setDisplayColour(float(structureColour[0]), float(structureColour[1]), float(structureColour[2]), 1.0f);
    BODY* body = object->getBody();
    if (body == nullptr)
        return;
    runSolidApi([&](outcome&) {
        ATTRIB_FT* ft = findFeaturesAttrib(body);
        if (ft == nullptr)
            ft = ACIS_NEW ATTRIB_FT(body, 0, nullptr);
        ft->setColour(structureColour[0], structureColour[1], structureColour[2]);
    });
}

// Files a fitted object into the window's active group of its category: a
// catalogue object into the pipework group; anything else into the
// equipment group, else (coloured as structure) the structure group; with
// no such group it stays where it was fitted. The fit and its filing are
// one undo step.
void fileFittedObject(threeDrawClass_c* w, Global3DEntity* object)
{
    ThreeDEntity* group = nullptr;
    if (w == nullptr) {
        // Nothing to file into.
    } else if (findKeyStringAttrib(object->getBody()) != nullptr) {
        group = windowGetActiveGroup(w, GcPIPEWORK);
    } else {
        group = windowGetActiveGroup(w, GcEQUIPMENT);
        if (group == nullptr) {
            giveStructureColour(object);
            group = windowGetActiveGroup(w, GcSTRUCTURE);
        }
    }
    if (group != nullptr) {
        RotVkNode* node = group->getHostNode();
        object->reparent(node, group, nullptr);
        sumOverBranch(object, [node](ThreeDEntity* e) { return e->rebuildTreeItem(node); });
    }
    windowNoteHistoryState(w);
}

}  // namespace

UnFit* placeUnFit(const std::vector<Cloud*>& clouds, int fitType)
{
    if (clouds.empty())
        return nullptr;
    std::set<RotVkNode*> hosts;
    for (Cloud* c : clouds)
        hosts.insert(c ? c->getHostNode() : nullptr);
    RotVkNode* node = hosts.count(nullptr) ? nullptr : hostCommonAncestor(hosts);
    if (node == nullptr || hostIsLocked(node)) {
        showStatusMessage("Warning! : You cannot fit from this Cloud.");
        return nullptr;
    }
    threeDrawClass_c* w = hostWindow(node);
    ThreeDEntity* pipe = nullptr;
    if (fitType == ArFLANGE || fitType == ArDISHED_END) {
        windowClearHighlights(w);
        showStatusMessage("Select the cylinder to which you want add to.");
        pipe = pickFittingObject(w, ArPIPE);
        if (pipe == nullptr) {
            showStatusMessage("The flange can't be implicitly linked to parent pipe");
            return nullptr;
        }
        pipe->setHighlightedRecursive(1);
        windowRedrawHighlighted(w);
        node = pipe->getHostNode();
    }
    std::unique_ptr<char[]> name(hostDefaultObjectName(node, fitType));
    auto* unfit = new UnFit(node, pipe, 0, fitType, name ? name.get() : "");
    if (pipe)
        pipe->getChildren().addTail(unfit);
    else
        hostObjectList(node)->addTail(unfit);
    unfit->createTreeItem(node);
    // Steps of the fit: the fit's own state makes them one undo step, a
    // failed fit forgets them.
    windowRollBackHistoryState(w);
    for (Cloud* c : clouds) {
        c->deleteTreeItem();
        c->reparent(node, unfit, nullptr);
        windowRollBackHistoryState(w);
    }
    return unfit;
}

int replaceUnFit(ThreeDEntity* unfitted, Global3DEntity* object)
{
    if (unfitted == nullptr) {
        delete object;
        return 0;
    }
    if (object == nullptr) {
        showStatusMessage(outOfMemory);
        return 0;
    }
    if (object->getAcisEntity() == nullptr) {
        delete object;
        showStatusMessage("Acis encountered an error during the desired operation");
        return 0;
    }
    threeDrawClass_c* w = unfitted->getGraphParent();
    windowSetNodeExtras(w, true);
    RotVkNode* node = unfitted->getHostNode();
    ThreeDEntity* parent = unfitted->getParentEntity();
    hostAddObject(node, object, parent, 1);
    object->setName(unfitted->getName());
    // Every member (the clouds, and what hung on an object refitted) goes
    // over to the new object.
    for (ThreeDEntity* member : listElements(unfitted->getChildren())) {
        member->deleteTreeItem();
        member->reparent(object->getHostNode(), object, nullptr);
    }
    auto* unfit = dynamic_cast<UnFit*>(unfitted);
    ENTITY* holder = unfit ? static_cast<ENTITY*>(unfit->getGroupEntity()) : unfitted->getAcisEntity();
    if (holder != nullptr)
        if (ATTRIB_KEY_STRING* ks = findKeyStringAttrib(holder)) {
            BODY* body = object->getBody();
            runSolidApi([&](outcome&) { ks->move(body); });
            object->parseKeyValues();
        }
    object->addDefaultConnectors();
    sumOverBranch(object, [node](ThreeDEntity* e) { return e->rebuildTreeItem(node); });
    unfitted->deleteTreeItem();
    unlist(unfitted);
    runSolidApi([&](outcome&) { delete unfitted; });
    return 1;
}

int confirmRefit(ThreeDEntity* entity)
{
    if (entity == nullptr || entity->getType() == ArCLOUD || entity->getType() == ArPOINT)
        return 0;
    const int type = entity->getType();
    threeDrawClass_c* w = entity->getGraphParent();
    int result = 0;
    if ((holdsMembers(type) || isGroup(entity)) && entity->getChildren().count > 0) {
        // Pipes first: the other members (flanges, bends) hang on them.
        for (ThreeDEntity* m : listElements(entity->getChildren()))
            if (m->getType() == ArPIPE)
                result += confirmRefit(m) != 0;
        // The pipes fitted are new members now: read the list again.
        for (ThreeDEntity* m : listElements(entity->getChildren()))
            if (m->getType() != ArPIPE && m->getType() != ArCLOUD)
                result += confirmRefit(m) != 0;
        if (isGroup(entity))
            return result;
    }
    switch (type) {
    case ArDISHED_END:
    case ArCONE:
    case ArSPHERE:
    case ArFLANGE:
    case ArBEND:
    case ArPIPE:
    case ArROUND_SECTION:
    case ArPLANE:
    case ArMESH:
    case ArDMESH:
        break;
    default:
        // Steel sections are fitted by the section tools; nothing else here.
        return result;
    }
    Global3DEntity* made = fitInPlace(entity);
    if (made == nullptr)
        return result;
    ++result;
    fileFittedObject(w, made);
    if (type == ArPIPE)
        for (ThreeDEntity* m : listElements(made->getChildren()))
            result += confirmRefit(m) != 0;
    return result;
}

int retrieveCloudPoints(ThreeDEntity& entity, std::vector<Vector>& out)
{
    out.clear();
    std::vector<Cloud*> clouds;
    long long total = 0;
    for (ThreeDEntity* m : listElements(entity.getChildren()))
        if (auto* c = dynamic_cast<Cloud*>(m)) {
            clouds.push_back(c);
            total += c->getPointCount();
        }
    if (total <= 0) {
        showStatusMessage("No clouds or clouds are empty");
        return 0;
    }
    if (total > std::numeric_limits<int>::max()) {
        showStatusMessage(outOfMemory);
        return 0;
    }
    try {
        out.resize(static_cast<std::size_t>(total));
    } catch (const std::bad_alloc&) {
        out.clear();
        showStatusMessage(outOfMemory);
        return 0;
    }
    const ModelDocument* document = hostDocument(entity.getHostNode());
    int gathered = 0;
    for (Cloud* c : clouds)
        gathered += gatherCloudPoints(document, *c, out.data() + gathered, int(total) - gathered);
    out.resize(static_cast<std::size_t>(gathered));
    if (gathered == 0) {
        out.shrink_to_fit();
        // The clouds count points their scans no longer give (a scan
        // reloaded or its display grid gone): the fit has nothing to work on.
        const std::string text =
            "The clouds hold " + std::to_string(total) + " points, but none of them can be read from their scans";
        showStatusMessage(text.c_str());
    }
    return gathered;
}

int setUpFitter(ThreeDEntity& entity, std::unique_ptr<RobustFitter>& out)
{
    out.reset();
    std::vector<Vector> points;
    if (retrieveCloudPoints(entity, points) == 0)
        return 0;
    const RobustFitter defaults;
    std::unique_ptr<RobustFitter> f;
    try {
        f = std::make_unique<RobustFitter>(points.data(), int(points.size()), &defaults, 1);
    } catch (const std::bad_alloc&) {
        f.reset();
    }
    if (f == nullptr || f->status != FitOk || f->pointCount != int(points.size())) {
        showStatusMessage(outOfMemory);
        return 0;
    }
    if (threeDrawClass_c* w = entity.getGraphParent()) {
        double inlier = 0.0, trial = 0.0, minimumInliers = 0.0, convergence = 0.0, unused = 0.0;
        int iterations = 0;
        windowFittingValues(w, inlier, trial, minimumInliers, iterations, convergence, unused);
        f->setSettings(minimumInliers, trial, iterations, convergence, inlier);
        // The window's options dialog shows (and logs) the fit's statistics.
        if (FitStatisticsHook hook = seamOrReport(fitStatisticsHook(), "fitStatisticsHook"))
            hook(w, *f);
    }
    for (int i = 0; i < RobustFitter::maxFixedParameters; ++i)
        if (entity.hasParameter(i))
            f->fixParameter(i, entity.getParameter(i));
    out = std::move(f);
    return 1;
}

namespace {

// Asks to create the active group that will receive a fitted object (the
// root's create-group entry of the sub-entry) or to activate one; false
// when the user chose to activate one himself.
bool createReceivingGroup(RotVkNode* root, const char* text, int subEntry)
{
    if (showMessageWithButtons(text, "Create", "Activate", nullptr, 2) != 1) {
        hostRefreshModellingControl(root);
        return false;
    }
    int done = 0;
    linkCallModCtrlByPosition(root, nullptr, 0, 0, &done, subEntry);
    return true;
}

bool receivingGroupReady(threeDrawClass_c* w, int fitType)
{
    RotVkNode* root = windowFindNode(w, nullptr);
    if (fitType == ArPLANE && browserCurrentTask() == "Structure") {
        if (windowGetActiveGroup(w, GcSTRUCTURE) == nullptr &&
            !createReceivingGroup(root, "First create a new structure group, or activate an existing one", 2))
            return false;
    } else if (windowGetActiveGroup(w, GcEQUIPMENT) == nullptr &&
               !createReceivingGroup(root, "First create a new equipment group, or activate an existing one", 1)) {
        return false;
    }
    return windowGetActiveGroup(w, GcEQUIPMENT) != nullptr || windowGetActiveGroup(w, GcSTRUCTURE) != nullptr;
}

}  // namespace

void fitActiveCloud(threeDrawClass_c* window, int fitType)
{
    showStatusMessage(" ");
    if (windowIsSingle(window)) {
        showMessage("Invalid operation on a standalone scan", 0);
        return;
    }
    Cloud* cloud = windowSelectedCloud(window);
    if (cloud == nullptr) {
        showStatusMessage("No active Cloud");
        return;
    }
    if (!receivingGroupReady(window, fitType))
        return;
    RotVkNode* node = cloud->getHostNode();
    ThreeDEntity* parent = cloud->getParentEntity();
    UnFit* unfit = placeUnFit({cloud}, fitType);
    if (unfit == nullptr)
        return;
    cloud->setSelected(false);
    if (confirmRefit(unfit) != 0)
        return;
    showMessage("Fitting was unsuccessful.", 0);
    cloud->deleteTreeItem();
    cloud->reparent(node, parent, nullptr);
    cloud->createTreeItem(node);
    cloud->setSelected(true);
    unfit->deleteTreeItem();
    unlist(unfit);
    runSolidApi([&](outcome&) { delete unfit; });
    // The model is as it was before the fit.
    documentForgetOperationStates(documentOfWindow(window));
}

namespace {

// The reference direction a picked object offers, in the frame of its own
// node; false for a kind that offers none.
bool referenceDirection(ThreeDEntity* picked, Vector& direction)
{
    auto* object = dynamic_cast<Global3DEntity*>(picked);
    if (object == nullptr)
        return false;
    const int type = picked->getType();
    if (type == ArPLANE) {
        const auto& planeNormal = seamOrReport(objectClassSlots().planeNormal, "objectClassSlots.planeNormal");
        return planeNormal && planeNormal(*object, direction);
    }
    const bool axial = type == ArCONE || type == ArPIPE || type == ArROUND_SECTION ||
                       (type >= ArCBEAM && type <= ArUSER_DEFINED_PROFILE) ||
                       (type >= ArUNIVERSAL_BEAM && type <= ArANGLE);
    if (!axial)
        return false;
    direction = object->getAxisDirection(nullptr);
    return true;
}

// A direction in the frame of one node expressed in that of another: out to
// world through the first node's frames, then into the second's.
Vector directionBetweenNodes(const Vector& d, const RotVkNode* from, const RotVkNode* to)
{
    Vector v = d;
    if (from != nullptr) {
        Vector o, p;
        hostLocalToWorld(from, o, Vector(0.0, 0.0, 0.0));
        hostLocalToWorld(from, p, v);
        v = p - o;
    }
    if (to != nullptr) {
        Vector o, p;
        hostWorldToLocal(to, o, Vector(0.0, 0.0, 0.0));
        hostWorldToLocal(to, p, v);
        v = p - o;
    }
    return v;
}

}  // namespace

int fitWithReferenceOrientation(ThreeDEntity* entity)
{
    if (entity == nullptr)
        return -1;
    threeDrawClass_c* w = entity->getGraphParent();
    showStatusMessage("Select the object providing the reference orientation.\n"
                      "(E.g. plane, pipe, or any other other referencing object.)");
    ThreeDEntity* reference = nullptr;
    Vector d;
    for (;;) {
        reference = pickFittingObject(w, 0);
        if (reference == nullptr) {
            showStatusMessage("No object selected! Fitting cancelled.");
            return -1;
        }
        if (reference == entity) {
            showStatusMessage("The same object was selected. Fitting cancelled.");
            return -1;
        }
        // Objects that give no direction are passed over: the pick goes on.
        if (referenceDirection(reference, d))
            break;
    }
    reference->setHighlightedRecursive(1);
    windowRedrawHighlighted(w);
    // The fit works in the frame of the entity's node, so the direction goes
    // there from the frame of the reference's node.
    d = unitVector(directionBetweenNodes(d, reference->getHostNode(), entity->getHostNode()));
    char text[160];
    std::snprintf(text, sizeof text, "Calculating model of orientation [%f,%f,%f]...", d.x, d.y, d.z);
    showStatusMessage(text);
    if (entity->getType() == ArPIPE) {
        entity->setParameter(0, std::atan2(d.x, d.z));
        entity->setParameter(1, std::atan2(-d.y, std::sqrt(d.z * d.z + d.x * d.x)));
    } else if (entity->getType() == ArPLANE) {
        entity->setParameter(0, d.x);
        entity->setParameter(1, d.y);
        entity->setParameter(2, d.z);
    }
    return confirmRefit(entity);
}

int refitWithConstraints(ThreeDEntity* entity)
{
    if (entity == nullptr)
        return 0;
    const int type = entity->getType();
    if (type == ArSPHERE) {
        double diameter = 0.0;
        if (!chooseSphere(diameter))
            return -1;
        entity->setParameter(0, 0.5 * diameter);
    } else if (type == ArPIPE) {
        double diameter = 0.0;
        if (entity->getEntityKind() == EkOBJECT)
            if (auto* pipe = dynamic_cast<Global3DEntity*>(entity); pipe && pipe->isPipe())
                if (const auto radius = seamOrReport(objectClassSlots().pipeRadius, "objectClassSlots.pipeRadius"))
                    diameter = 2.0 * radius(*pipe);
        std::string size;
        if (!chooseStandardPipe(entity->getGraphParent(), size, diameter) || size.empty())
            return -1;
        entity->setParameter(2, 0.5 * diameter);
        if (auto* object = dynamic_cast<Global3DEntity*>(entity))
            object->setKeyStringText(size.c_str());
    } else {
        showStatusMessage("No suitable Object Type Selected! Fitting cancelled.");
        return 0;
    }
    return confirmRefit(entity);
}

}  // namespace ModellingControlFunctions

namespace {
const SeamListing listedSeam1("fitter", [] { return static_cast<bool>(ModellingControlFunctions::fitter()); });
const SeamListing listedSeam2("fitStatisticsHook",
                              [] { return static_cast<bool>(ModellingControlFunctions::fitStatisticsHook()); });
}  // namespace
