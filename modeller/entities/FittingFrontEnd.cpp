#include "FittingFrontEnd.h"

#include "EntityHost.h"
#include "Global3DEntity.h"
#include "ModCntrlFunctions.h"
#include "ObjectMenus.h"
#include "UnFit.h"

#include "modeller/model/RotVkNode.h"
#include "modeller/primitives/Cloud.h"
#include "modeller/shell/BrowserEntries.h"
#include "modeller/shell/MainWindowServices.h"
#include "modeller/shell/MessageBox.h"
#include "modeller/solids/ATTRIB_KEY_STRING.h"
#include "modeller/solids/GroupNode.h"
#include "modeller/solids/KernelCalls.h"
#include "modeller/view3d/ThreeDrawClass.h"

#include "kernel/Topology.h"

#include <cstdio>
#include <memory>

namespace ModellingControlFunctions {

Fitter& fitter()
{
    static Fitter f = nullptr;
    return f;
}

UnFit* createUnFitForClouds(const std::vector<Cloud*>& clouds, int fitType)
{
    RotVkNode* node = nullptr;
    for (Cloud* c : clouds) {
        if (c == nullptr || (node != nullptr && c->getHostNode() != node)) {
            node = nullptr;
            break;
        }
        node = c->getHostNode();
    }
    if (node == nullptr || node->isLocked()) {
        showStatusMessage("Warning! : You cannot fit from this Cloud.");
        return nullptr;
    }
    threeDrawClass_c* w = node->getWindow();
    ThreeDEntity* pipe = nullptr;
    if (fitType == ArFLANGE || fitType == ArDISHED_END) {
        windowClearHighlights(w);
        showStatusMessage("Select the cylinder to which you want add to.");
        pipe = windowPickObject(w, ArPIPE);
        if (pipe == nullptr)
            return nullptr;
        pipe->setHighlightedRecursive(1);
        node = pipe->getHostNode();
    }
    std::unique_ptr<char[]> name(node->defaultObjectName(fitType));
    auto* unfit = new UnFit(node, pipe, 0, fitType, name ? name.get() : "");
    if (pipe)
        pipe->getChildren().addTail(unfit);
    else
        node->getObjectList().addTail(unfit);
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

int replaceUnFit(UnFit* unfit, Global3DEntity* object)
{
    if (unfit == nullptr)
        return 0;
    if (object == nullptr) {
        showStatusMessage("Fitting was unsuccessful.");
        return 0;
    }
    if (object->getAcisEntity() == nullptr) {
        delete object;
        showStatusMessage("Acis encountered an error during the desired operation");
        return 0;
    }
    RotVkNode* node = unfit->getHostNode();
    ThreeDEntity* parent = unfit->getParentEntity();
    node->addObject(object, parent, 1);
    object->setName(unfit->getName());
    for (ThreeDEntity* member : listElements(unfit->getChildren()))
        if (auto* cloud = dynamic_cast<Cloud*>(member)) {
            cloud->deleteTreeItem();
            cloud->reparent(object->getHostNode(), object, nullptr);
        }
    if (GroupNode* g = unfit->getGroupEntity())
        if (ATTRIB_KEY_STRING* ks = findKeyStringAttrib(g)) {
            BODY* body = object->getBody();
            runSolidApi([&](outcome&) { ks->move(body); });
            object->parseKeyValues();
        }
    object->addDefaultConnectors();
    sumOverBranch(object, [node](ThreeDEntity* e) { return e->rebuildTreeItem(node); });
    if (parent)
        parent->getChildren().removeElement(unfit);
    else
        node->getObjectList().removeElement(unfit);
    runSolidApi([&](outcome&) { delete unfit; });
    return 1;
}

namespace {

int fitUnFit(UnFit* unfit)
{
    Fitter f = fitter();
    threeDrawClass_c* w = unfit->getGraphParent();
    Global3DEntity* object = f ? f(*unfit) : nullptr;
    if (replaceUnFit(unfit, object)) {
        windowNoteHistoryState(w);
        return 1;
    }
    windowRollBackHistoryState(w);
    return 0;
}

}  // namespace

int confirmRefit(ThreeDEntity* entity)
{
    if (entity == nullptr || entity->getType() == ArCLOUD || entity->getType() == ArPOINT)
        return 0;
    if (auto* unfit = dynamic_cast<UnFit*>(entity))
        return fitUnFit(unfit);
    if (entity->getEntityKind() == EkGROUP) {
        int fitted = 0;
        const std::vector<ThreeDEntity*> members = listElements(entity->getChildren());
        for (ThreeDEntity* m : members)
            if (m->getType() == ArPIPE)
                fitted += confirmRefit(m);
        for (ThreeDEntity* m : members)
            if (m->getType() != ArPIPE)
                fitted += confirmRefit(m);
        return fitted;
    }
    auto* object = dynamic_cast<Global3DEntity*>(entity);
    if (object == nullptr)
        return 0;
    std::vector<Cloud*> clouds;
    for (ThreeDEntity* m : listElements(object->getChildren()))
        if (auto* c = dynamic_cast<Cloud*>(m))
            clouds.push_back(c);
    if (clouds.empty())
        return 0;
    char question[512];
    std::snprintf(question, sizeof question,
                  "The actual %s has already been fitted!\nDo you want to refit the object,\ndiscarding previous "
                  "results?\n",
                  object->getName() ? object->getName() : "");
    if (showMessage(question, 5) != 1)
        return 0;
    // The clouds go back under an unfitted group in the object's place; the
    // new object replaces it, and the old object goes when that succeeded.
    RotVkNode* node = object->getHostNode();
    ThreeDEntity* parent = object->getParentEntity();
    std::unique_ptr<char[]> fallback(node ? node->defaultObjectName(object->getType()) : nullptr);
    auto* unfit = new UnFit(node, parent, 0, object->getType(),
                            object->getName() ? object->getName() : (fallback ? fallback.get() : ""));
    if (parent)
        parent->getChildren().addTail(unfit);
    else
        node->getObjectList().addTail(unfit);
    for (Cloud* c : clouds) {
        c->deleteTreeItem();
        c->reparent(node, unfit, nullptr);
    }
    unfit->createTreeItem(node);
    threeDrawClass_c* w = object->getGraphParent();
    Fitter f = fitter();
    Global3DEntity* made = f ? f(*unfit) : nullptr;
    if (made == nullptr || made->getAcisEntity() == nullptr) {
        // Nothing fitted: the clouds return to the object, which stays.
        delete made;
        for (ThreeDEntity* m : listElements(unfit->getChildren()))
            if (auto* c = dynamic_cast<Cloud*>(m)) {
                c->deleteTreeItem();
                c->reparent(node, object, nullptr);
                c->createTreeItem(node);
            }
        if (parent)
            parent->getChildren().removeElement(unfit);
        else
            node->getObjectList().removeElement(unfit);
        runSolidApi([&](outcome&) { delete unfit; });
        showStatusMessage("Fitting was unsuccessful.");
        windowRollBackHistoryState(w);
        return 0;
    }
    replaceUnFit(unfit, made);
    if (object->getParentEntity())
        object->getParentEntity()->getChildren().removeElement(object);
    else
        node->getObjectList().removeElement(object);
    runSolidApi([&](outcome&) { delete object; });
    windowNoteHistoryState(w);
    return 1;
}

namespace {

// Asks to create the active group that will receive a fitted object (the
// root's create-group entry of the sub-entry) or to activate one; false
// when the user chose to activate one himself.
bool createReceivingGroup(RotVkNode* root, const char* text, int subEntry)
{
    if (showMessageWithButtons(text, "Create", "Activate", nullptr, 2) != 1) {
        if (root)
            root->refreshModellingControl();
        return false;
    }
    int done = 0;
    linkCallModCtrlByPosition(root, nullptr, 0, 0, &done, subEntry);
    return true;
}

bool receivingGroupReady(threeDrawClass_c* w, int fitType)
{
    RotVkNode* root = w->getRootNode();
    if (fitType == ArPLANE && browserCurrentTask() == "Structure") {
        if (w->getActiveGroup(GcSTRUCTURE) == nullptr &&
            !createReceivingGroup(root, "First create a new structure group, or activate an existing one", 2))
            return false;
    } else if (w->getActiveGroup(GcEQUIPMENT) == nullptr &&
               !createReceivingGroup(root, "First create a new equipment group, or activate an existing one", 1)) {
        return false;
    }
    return w->getActiveGroup(GcEQUIPMENT) != nullptr || w->getActiveGroup(GcSTRUCTURE) != nullptr;
}

}  // namespace

void fitActiveCloud(threeDrawClass_c* window, int fitType)
{
    Cloud* cloud = window ? window->getActiveCloud() : nullptr;
    if (cloud == nullptr) {
        showStatusMessage("No active Cloud");
        return;
    }
    if (!receivingGroupReady(window, fitType))
        return;
    RotVkNode* node = cloud->getHostNode();
    ThreeDEntity* parent = cloud->getParentEntity();
    UnFit* unfit = createUnFitForClouds({cloud}, fitType);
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
    if (ThreeDEntity* p = unfit->getParentEntity())
        p->getChildren().removeElement(unfit);
    else
        unfit->getHostNode()->getObjectList().removeElement(unfit);
    runSolidApi([&](outcome&) { delete unfit; });
    // The model is as it was before the fit.
    window->forgetOperationStates();
}

ReferenceFitter& referenceFitter()
{
    static ReferenceFitter f = nullptr;
    return f;
}

int fitWithReferenceOrientation(ThreeDEntity* entity)
{
    if (entity == nullptr)
        return -1;
    threeDrawClass_c* w = entity->getGraphParent();
    ThreeDEntity* reference = windowPickObject(w, 0);
    if (reference == nullptr || reference == entity)
        return -1;
    auto* unfit = dynamic_cast<UnFit*>(entity);
    ReferenceFitter f = referenceFitter();
    if (unfit == nullptr || f == nullptr)
        return 0;
    if (replaceUnFit(unfit, f(*unfit, *reference))) {
        windowNoteHistoryState(w);
        return 1;
    }
    windowRollBackHistoryState(w);
    return 0;
}

}  // namespace ModellingControlFunctions
