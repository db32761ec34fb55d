// DXF floor plans hooked onto a model through a plane: the plane gives the
// plan its elevation and its body carries the link to the plan's placement
// entity, so that saving keeps the plan and loading hooks it on again.

#include "PlaneObject.h"

#include "modeller/dialogs/core/PlanPlacement.h"
#include "modeller/entities/ModCntrlFunctions.h"
#include "modeller/model/DXFHookedData.h"
#include "modeller/model/ModelDocument.h"
#include "modeller/model/PlanWindowHooks.h"
#include "modeller/model/RotVkNode.h"
#include "modeller/model/support/SearchPath.h"
#include "modeller/shell/DebugFlags.h"
#include "modeller/shell/EntityRowOps.h"
#include "modeller/shell/MessageBox.h"
#include "modeller/shell/RunLog.h"
#include "modeller/solids/ATTRIB_FLOORPLANPTR.h"
#include "modeller/solids/ATTRIB_GIFIMAGE.h"
#include "modeller/solids/ENTITY_FLOORPLAN.h"
#include "modeller/solids/KernelCalls.h"

#include "kernel/Startup.h"
#include "kernel/Topology.h"

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

namespace {

// The plan placement question; without a dialog the placement is cancelled.
int attachPlanPrompt(PlanPlacement& placement)
{
    // The hook is looked up at each call, so a dialog registered later is still found. Callers
    // take 0 as acceptance and every other answer, the -1 included, as a cancel.
    auto prompt = entityPrompts().attachPlanPrompt;
    return prompt ? prompt(placement) : -1;
}

constexpr const char* sourcePath = "src\\Objects\\planeObject";

// attachStandaloneDxf refuses a body that already has this attribute, so the first one found is
// taken as the plane's plan. A null body answers null, just like a body without a plan.
ATTRIB_FLOORPLANPTR* planAttribute(BODY* body)
{
    return body ? static_cast<ATTRIB_FLOORPLANPTR*>(find_leaf_attrib(body, ATTRIB_FLOORPLANPTR_TYPE)) : nullptr;
}

// The stored name as the model keeps it (backslashes), found through the
// search path only; empty when not found.
std::string findPlanFile(const char* stored)
{
    std::string name = stored ? stored : "";
    // Separators are unified before the search: "plans/hall.dxf" is looked up as "plans\hall.dxf".
    // A null or empty stored name returns just below, without a search.
    std::replace(name.begin(), name.end(), '/', '\\');
    if (name.empty())
        return "";
    return findFileInSearchPath(enabledSearchDirectories(), name, true);
}

// The model of a multi-scan window (the one plans are hooked onto), or null.
ModelDocument* multiScanModelOf(const RotVkNode* node)
{
    // A null node, a node without a document and a single-scan window all give null, so callers
    // need one test only.
    ModelDocument* document = node ? node->getDocument() : nullptr;
    return document && !document->isSingleScan() ? document : nullptr;
}

// Cuts after the last separator of either kind: "plans\old/hall.dxf" gives "hall.dxf", a bare
// "hall.dxf" comes back whole, and a path ending in a separator gives an empty name.
std::string baseNameOf(const std::string& path)
{
    const size_t cut = path.find_last_of("\\/");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

void logPlan(const char* text)
{
    if (dxfPlanDebug)
        runLog << text << std::endl;
}

}  // namespace

// Hooks the active stand-alone plan onto the model and links it to this plane. Nothing is created
// before the user accepts the placement. Answers 0 when done, 7 when the plane already has a plan,
// 1 without an active plan, 5 when the model has a plan of that name, 4 on cancel, and 2 without a
// host node or when hooking or linking fails; other codes are passed on from the node.
int PlaneObject::attachStandaloneDxf()
{
    if (planAttribute(body)) {
        showMessage("A Plan is already attached to this Plane!", 0);
        return 7;
    }
    const PlanWindowHooks& plans = planWindowHooks();
    DXFSingle* single = plans.activeStandalonePlan ? plans.activeStandalonePlan() : nullptr;
    // The hooks are optional, so each is tested before it is called; a missing facts hook is
    // reported like a missing plan.
    if (single == nullptr || !plans.standalonePlanFacts) {
        showMessage("No active Plan! First select a Plan.", 0);
        return 1;
    }
    const PlanWindowFacts facts = plans.standalonePlanFacts(single);
    if (dxfPlanDebug)
        runLog << "PlaneObject::attachStandaloneDxf ==> active DXFSingle = ||" << facts.baseName << "||" << std::endl;
    RotVkNode* host = getHostNode();
    if (host == nullptr)
        return 2;
    // The node refuses a single-scan window (6) and finds a plan of this name
    // already hooked onto the model.
    DXFHooked* existing = nullptr;
    // Only a check at this stage: the answer and existing decide whether to go on, and the plan
    // itself is added by addHookedPlan further down.
    const int checked = host->attachStandaloneDxf(facts.baseName.c_str(), existing, dxfPlanDebug);
    if (checked != 0)
        return checked;
    if (existing != nullptr) {
        showMessage("A Plan with this name is already attached to the Model!", 0);
        return 5;
    }
    PlanPlacement placement;
    placement.name = facts.baseName;
    const FloatVector lowerCorner = facts.minCorner, upperCorner = facts.maxCorner;
    const float lower[3] = {lowerCorner.x, lowerCorner.y, lowerCorner.z};
    const float upper[3] = {upperCorner.x, upperCorner.y, upperCorner.z};
    // The casts drop the fraction: corners at x = -2.5 and 10.0 give a width of 12, not 12.5. With
    // unknown extents the size fields keep the values PlanPlacement starts with.
    if (facts.extentsKnown) {
        placement.width = static_cast<int>(upper[0] - lower[0]);
        placement.height = static_cast<int>(upper[1] - lower[1]);
    }
    if (attachPlanPrompt(placement) != 0) {
        logPlan("PlaneObject::attachStandaloneDxf ==> Operation cancelled !");
        return 4;
    }
    // Filled only after the prompt, because origin, angle, limits and reference points all come
    // from the placement the user has just confirmed.
    auto data = std::make_unique<DXFHookedData>();
    data->setFilename(facts.fileName);
    float origin[3];
    planOrigin(placement, origin);
    data->setOrigin(origin[0], origin[1], origin[2]);
    data->setDirection(placement.angle);
    data->setScanSitesLimits(placement.scanSitesLower, placement.scanSitesUpper);
    data->setEyeHeightDbleClick(placement.eyeHeight);
    data->setModelRefPoint(placement.modelRefX, placement.modelRefY);
    data->setPlanRefPoint(placement.planRefX, placement.planRefY);
    Vector root;
    // Only the z of the plane's root point is used below; it is the elevation handed to the node.
    getRootPoint(root, nullptr);
    // Starts null and is filled in by addHookedPlan; the attribute made below then points the
    // plane's body at this entity.
    ENTITY_FLOORPLAN* entity = nullptr;
    // The node owns the data from here on, whatever it answers.
    const int hooked = host->addHookedPlan(data.release(), entity, static_cast<float>(root.z), placement.scaling,
                                           facts.extentsKnown, lowerCorner, upperCorner, dxfPlanDebug);
    // The node's answers 1 and 2 are both reported as 2 here, while attachReferencedDxf reports
    // the same two as 1. Codes of the two methods must not be compared with each other.
    if (hooked == 1 || hooked == 2)
        return 2;
    if (hooked != 0)
        return hooked;
    // The new pointer is not kept: the attribute belongs to the body, and planAttribute finds it
    // there later.
    const outcome linked = runSolidApi([&](outcome&) { ACIS_NEW ATTRIB_FLOORPLANPTR(1, body, entity); },
                                       ApiLocation{sourcePath, __LINE__});
    // Without the link no plane would lead to the plan, and neither relocateDxf nor detachDxf
    // could reach it. The plan just hooked on is therefore taken off again.
    if (!linked.ok()) {
        host->removeHookedPlan(host->retrieveDxfHooked(entity));
        return 2;
    }
    // The last flag marks the tree item as carrying a plan; detachDxf makes the same call with
    // false.
    setEntityItemIcon(getTreeItem(), isEnabled(), isSelected(), false, false, false, true, GcPIPEWORK);
    // The stand-alone plan window has done its work.
    if (plans.closeStandalonePlan)
        plans.closeStandalonePlan(single);
    return 0;
}

// Lets the user change the placement of the plan already linked to this plane. Answers 0 when
// done, 7 without a plan, 4 on cancel and 1 when the hooked plan, its data, a needed hook or a
// multi-scan model is missing.
int PlaneObject::relocateDxf()
{
    ATTRIB_FLOORPLANPTR* attrib = planAttribute(body);
    if (attrib == nullptr) {
        showMessage("There is no Plan attached to this Plane!", 0);
        return 7;
    }
    RotVkNode* host = getHostNode();
    const PlanWindowHooks& plans = planWindowHooks();
    // The body knows only the entity; the node turns it into the hooked plan that is on display.
    DXFHooked* plan = host != nullptr ? host->retrieveDxfHooked(attrib->getFloorPlan()) : nullptr;
    ModelDocument* model = multiScanModelOf(host);
    if (plan == nullptr || !plans.hookedDataOf || !plans.hookedPlanFacts || !plans.relocateHookedPlan)
        return 1;
    DXFHookedData* data = plans.hookedDataOf(plan);
    if (data == nullptr || model == nullptr)
        return 1;
    // A reference to the plan's own data, not a copy: every setter below changes the live plan.
    // That is why the setters wait until the prompt has been accepted.
    DXFHookedData& d = *data;
    const PlanWindowFacts facts = plans.hookedPlanFacts(plan);
    // The dialog starts from the present values, so whatever the user leaves alone is written back
    // unchanged.
    PlanPlacement placement;
    placement.name = baseNameOf(d.getFileName());
    if (facts.extentsKnown) {
        placement.width = static_cast<int>(facts.maxCorner.x - facts.minCorner.x);
        placement.height = static_cast<int>(facts.maxCorner.y - facts.minCorner.y);
    }
    placement.scaling = facts.scale;
    placement.angle = d.getDirection();
    d.getModelRefPoint(placement.modelRefX, placement.modelRefY);
    d.getPlanRefPoint(placement.planRefX, placement.planRefY);
    placement.scanSitesLower = d.getScanSitesLowerLimit();
    placement.scanSitesUpper = d.getScanSitesUpperLimit();
    placement.eyeHeight = d.getEyeHeightDbleClick();
    // Stays zero for a model without a system translation, so the relocation below can pass it on
    // in either case.
    Vector translation(0, 0, 0);
    if (model->hasSystemTranslation())
        model->getSystemTranslation(translation, Vector());
    if (attachPlanPrompt(placement) != 0) {
        logPlan("PlaneObject::relocateDxf ==> Operation cancelled !");
        return 4;
    }
    // The placement changes in place: the plan keeps its pictures.
    float origin[3];
    planOrigin(placement, origin);
    d.setOrigin(origin[0], origin[1], origin[2]);
    d.setDirection(placement.angle);
    d.setScanSitesLimits(placement.scanSitesLower, placement.scanSitesUpper);
    d.setEyeHeightDbleClick(placement.eyeHeight);
    d.setModelRefPoint(placement.modelRefX, placement.modelRefY);
    d.setPlanRefPoint(placement.planRefX, placement.planRefY);
    // The setters change only the data; this call applies it to the plan. The height is the one
    // read before the prompt, so the plane's root point is not consulted again.
    plans.relocateHookedPlan(plan, &d, facts.height, placement.scaling, translation);
    return 0;
}

// Removes the plan from the model and its link from the plane. Modes 1 and 2 tell the user and go
// on, mode 3 asks first, and any other mode works without a message. Answers 0 when done, 1 when
// the user declines, 2 when no hooked plan is found and 3 when the plane has none.
int PlaneObject::detachDxf(int mode)
{
    ATTRIB_FLOORPLANPTR* attrib = planAttribute(body);
    if (attrib == nullptr) {
        showMessage("There is no Plan attached to this Plane!", 0);
        return 3;
    }
    ENTITY_FLOORPLAN* entity = attrib->getFloorPlan();
    // Copied into a string before anything is removed. A null entity or file name gives an empty
    // name in the messages.
    const std::string name = baseNameOf(entity && entity->getPlanFileName() ? entity->getPlanFileName() : "");
    if (mode == 1 || mode == 2) {
        const std::string text = "NB. You are deleting a Plane that has\nPlan \"" + name +
                                 "\" attached to it.\n\nThe Plan is being removed from the model.";
        showMessage(text.c_str(), 1);
    } else if (mode == 3) {
        const std::string text = "Are you sure you wish to remove \"" + name + "\"?";
        // Only the answer 1 goes on; any other reply leaves plan and link as they were.
        if (showMessage(text.c_str(), 3) != 1)
            return 1;
    }
    RotVkNode* host = getHostNode();
    DXFHooked* plan = host != nullptr ? host->retrieveDxfHooked(entity) : nullptr;
    if (plan == nullptr)
        return 2;
    // Fetched now because planDetached is called at the end. After the next line the plan pointer
    // must not be used again.
    ModelDocument* document = host->getDocument();
    host->removeHookedPlan(plan);
    runSolidApi(
        [&](outcome&) {
            // Unhooked first, so that the body's attribute list no longer holds the attribute when
            // it is deleted.
            attrib->unhook();
            api_del_entity(attrib);
        },
        ApiLocation{sourcePath, __LINE__});
    // The mark goes only after the link has been removed; the early returns above leave the icon
    // alone.
    setEntityItemIcon(getTreeItem(), isEnabled(), isSelected(), false, false, false, false, GcPIPEWORK);
    // A model window keeps a plan to draw on: with its last plan gone it makes
    // its empty one again. A window that is closing gets none.
    if (document != nullptr && !host->isWindowClosing() && document->notifications().planDetached)
        document->notifications().planDetached();
    return 0;
}

// Rebuilds the hooked plan of a loaded model from the entity behind attrib, with no dialog.
// Answers 0 when done, 7 or 6 for a null attribute or entity, 5 when the plan file is not found, 2
// when a picture cannot be added and 1 without a host node or when hooking fails with 1 or 2.
int PlaneObject::attachReferencedDxf(ATTRIB_FLOORPLANPTR* attrib)
{
    logPlan("PlaneObject::attachReferencedDxf");
    if (attrib == nullptr) {
        std::cout << "PlaneObject::attachReferencedDxf ==>acisAttrib is NULL!" << std::endl;
        return 7;
    }
    ENTITY_FLOORPLAN* entity = attrib->getFloorPlan();
    if (entity == nullptr) {
        std::cout << "PlaneObject::attachReferencedDxf ==>acisEntity is NULL!" << std::endl;
        return 6;
    }
    const std::string found = findPlanFile(entity->getPlanFileName());
    if (found.empty()) {
        logPlan("PlaneObject::attachReferencedDxf ==> could not build filename of Plan !");
        return 5;
    }
    auto data = std::make_unique<DXFHookedData>();
    // The path found now is used, not the stored one, so the model still loads its plan after the
    // files have moved to another search directory.
    data->setFilename(found);
    const SPAposition o = entity->getOrigin();
    data->setOrigin(static_cast<float>(o.x()), static_cast<float>(o.y()), static_cast<float>(o.z()));
    data->setDirection(entity->getDirection());
    data->setScanSitesLimits(entity->getScanSitesLowerLimit(), entity->getScanSitesUpperLimit());
    data->setEyeHeightDbleClick(entity->getEyeHeightDbleClick());
    data->setModelRefPoint(entity->getModelRefPntX(), entity->getModelRefPntY());
    data->setPlanRefPoint(entity->getPlanRefPntX(), entity->getPlanRefPntY());
    for (ATTRIB* a = find_leaf_attrib(entity, ATTRIB_GIFIMAGE_TYPE); a; a = find_next_leaf_attrib(a)) {
        auto* image = static_cast<ATTRIB_GIFIMAGE*>(a);
        const std::string picture = findPlanFile(image->getFileName());
        if (picture.empty()) {
            logPlan("PlaneObject::attachReferencedDxf ==> could not build filename of Picture !");
            // A missing picture costs only itself: the loop goes on with the next one and the plan
            // is still hooked on.
            continue;
        }
        auto* p = new DXFPictureData;
        p->setFilename(picture.c_str());
        const SPAposition at = image->getPosition();
        // Only x and y are taken from the stored position; z is set to 0.
        p->setPosition(FloatVector(static_cast<float>(at.x()), static_cast<float>(at.y()), 0.0f));
        p->setDirection(image->getDirection());
        p->setStandalone(image->getViewerShown() != 0);
        // The stored attribute is written again, not doubled.
        ATTRIB_GIFIMAGE* stored = image;
        if (data->addPictureData(p, entity, stored) != 0) {
            showMessage("Error attaching Picture!", 0);
            return 2;
        }
    }
    Vector root;
    // As in attachStandaloneDxf, the elevation comes from the plane and not from the entity.
    getRootPoint(root, nullptr);
    const SPAposition lo = entity->getWindowMinEdgeCorner(), hi = entity->getWindowMaxEdgeCorner();
    const FloatVector lower(static_cast<float>(lo.x()), static_cast<float>(lo.y()), static_cast<float>(lo.z()));
    const FloatVector upper(static_cast<float>(hi.x()), static_cast<float>(hi.y()), static_cast<float>(hi.z()));
    // Already set, unlike the null entity of attachStandaloneDxf: the plan is hooked on with its
    // stored entity. The extents are passed as known because the corners were saved with it.
    ENTITY_FLOORPLAN* slot = entity;
    RotVkNode* host = getHostNode();
    if (host == nullptr)
        return 1;
    // The node owns the data from here on, whatever it answers.
    const int hooked = host->addHookedPlan(data.release(), slot, static_cast<float>(root.z), entity->getScale(), true,
                                           lower, upper, dxfPlanDebug);
    if (hooked == 1 || hooked == 2)
        return 1;
    if (hooked != 0)
        return hooked;
    setEntityItemIcon(getTreeItem(), isEnabled(), isSelected(), false, false, false, true, GcPIPEWORK);
    return 0;
}

// Connects the menu actions to the methods above. The services take any entity, so each lambda
// checks for a plane first.
void installPlanePlanServices()
{
    MenuActionServices& services = menuActionServices();
    services.attachStandaloneDxf = [](ThreeDEntity& plane) {
        if (auto* p = dynamic_cast<PlaneObject*>(&plane))
            p->attachStandaloneDxf();
    };
    services.relocateDxf = [](ThreeDEntity& plane) {
        if (auto* p = dynamic_cast<PlaneObject*>(&plane))
            p->relocateDxf();
    };
    services.detachDxf = [](ThreeDEntity& plane, int mode) {
        auto* p = dynamic_cast<PlaneObject*>(&plane);
        // An entity that is no plane answers 3, the same code detachDxf gives for a plane without
        // a plan.
        return p != nullptr ? p->detachDxf(mode) : 3;
    };
}
