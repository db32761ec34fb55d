// Components that come from the catalogue outside a patch: a component
// placed freely at a point (a nozzle on no pipe), and a catalogue bend that
// replaces a bend the user reshaped with the gizmo. Both leave their changes
// pending: every state noted here is an undo step of its own, and the caller
// notes the one step of the whole operation.

#include "GroupSaving.h"

#include "modeller/pipework/ForgeModelBuild.h"
#include "modeller/entities/ComponentConnection.h"
#include "modeller/entities/Global3DEntity.h"
#include "modeller/model/RotVkNode.h"
#include "modeller/entities/BendSolver.h"
#include "modeller/pipework/ComponentPatching.h"
#include "modeller/pipework/PipeworkPatching.h"
#include "modeller/pipework/StandardComponent.h"
#include "modeller/view3d/dialogs/StandardsPromptBox.h"
#include "modeller/shell/MainWindowServices.h"
#include "modeller/shell/RunLog.h"
#include "modeller/entities/EntityTypes.h"
#include "modeller/solids/ATTRIB_CONNECT.h"
#include "modeller/solids/FitTypes.h"
#include "modeller/solids/KernelCalls.h"
#include "kernel/Construction.h"

#include <iostream>

namespace {

// The categories choose which active group receives a new component: a rebuilt bend goes to the
// pipework group, a freely placed component to the equipment group.
constexpr int pipeworkCategory = 1;
constexpr int equipmentCategory = 2;
constexpr int catalogueBendType = 111;

// The model node, else the window's root.
RotVkNode* modelNodeOf(const threeDrawClass_c* window)
{
    RotVkNode* node = window->getModelNode();
    return node != nullptr ? node : window->getRootNode();
}

// The model object whose body carries the connector; null when the connector is null, has no owner
// body, or the body belongs to no Global3DEntity.
Global3DEntity* ownerOf(threeDrawClass_c* window, const ATTRIB_CONNECT* connector)
{
    BODY* body = connector ? Global3DEntity::getAttributeOwnerBody(connector) : nullptr;
    return body ? dynamic_cast<Global3DEntity*>(window->findObjectOfEntity(reinterpret_cast<const ENTITY*>(body)))
                : nullptr;
}

}  // namespace

// Lets the user choose a nozzle, builds it joined to nothing and shifts its body by the position.
// False when nothing was chosen or the build failed. A failed shift is only reported, and the
// component is still added to the model.
bool threeDrawClass_c::placeCatalogueComponent(const Vector& position)
{
    std::string name;
    selectComponentFromStandardsTable(name, ArNOZZLE, std::string(), std::string(), std::string());
    if (name.empty())
        return false;
    std::string standard, chosenName;
    if (standardsTablesBox() != nullptr)
        getStandardComponentData(chosenName, standard);
    RotVkNode* node = modelNodeOf(this);
    StandardComponent* component = nullptr;
    if (!buildPipeworkComponent(node, nullptr, component, name, standard) || component == nullptr)
        return false;
    component->setColour(RGBColour{0.0, 0.75, 0.0});
    const outcome moved = runSolidApi([&](outcome&) {
        if (BODY* body = component->getBody())
            api_transform_entity(body, translate_transf(SPAvector(position.x, position.y, position.z)));
    });
    if (!moved.ok())
        reportApiError(moved.error_number(), "src\\ThreeDraw\\drawPoints", __LINE__);
    component->refreshTransformCache();
    component->reparent(node, getActiveGroup(equipmentCategory), nullptr);
    if (BubbleOverlayOffer offer = bubbleOverlayOffer())
        offer(component);
    component->createTreeItem(node);
    return true;
}

// Swaps the bend for a catalogue one with the solver's angle and radii. The old bend is at first
// only disconnected and is deleted once the new one fits, so a refusal can restore the joints.
// Returns the replacement, or null with the old bend kept.
StandardComponent* threeDrawClass_c::rebuildStandardBend(BendSolver* solution, Global3DEntity* bend)
{
    if (solution == nullptr || bend == nullptr)
        return nullptr;
    ATTRIB_CONNECT* endA = bend->getConnector(0, 0);
    ATTRIB_CONNECT* endB = bend->getConnector(0, 1);
    ATTRIB_CONNECT* partnerA = endA ? endA->getConnectedPartner() : nullptr;
    ATTRIB_CONNECT* partnerB = endB ? endB->getConnectedPartner() : nullptr;
    // The replacement is fitted between two neighbours, so a bend with a free end is left
    // untouched. The partners are read before the disconnection because the failure path needs
    // them to join the ends again.
    if (partnerA == nullptr || partnerB == nullptr)
        return nullptr;
    Global3DEntity* first = ownerOf(this, partnerA);
    Global3DEntity* second = ownerOf(this, partnerB);
    if (first == nullptr || second == nullptr)
        return nullptr;

    // Makes the old bend's parent the active pipework group while the bend still exists. The
    // reparent after a successful fit reads that group back, which puts the replacement where the
    // old bend was.
    setActiveGroup(pipeworkCategory, bend->getParentEntity());
    Global3DEntity::disconnectConnector(endA);
    Global3DEntity::disconnectConnector(endB);

    bool prefixed = false;
    std::string size, name, standard;
    bend->getKeyString("sz", size, prefixed);
    bend->getKeyString("cn", name, prefixed);
    bend->getKeyString("st", standard, prefixed);
    // Keeps the part before the first slash: ELBOW/90 becomes ELBOW. Without a slash, find returns
    // npos and the whole name stays.
    name = name.substr(0, name.find('/'));

    RotVkNode* host = first->getHostNode();
    StandardComponent* replacement =
        makeCustomBend(host, solution->getAngle(), solution->getPipeRadius(), solution->getBendRadius(), size, name,
                       standard, catalogueBendType);
    std::string failure;
    if (replacement == nullptr) {
        failure = "The catalogue bend could not be made";
    } else {
        // The replacement is in the node's list and has its key values parsed before it is fitted.
        // A set result from fitBendBetween carries the reason for a refusal; an empty one means
        // the bend fits.
        host->getObjectList().addTail(replacement);
        replacement->parseKeyValues();
        if (Global3DEntity::PatchResult refused = first->fitBendBetween(second, replacement, false))
            failure = *refused;
    }
    if (failure.empty()) {
        deletePatchedObject(bend);
        replacement->reparent(modelNodeOf(this), getActiveGroup(pipeworkCategory), nullptr);
        replacement->createTreeItem(modelNodeOf(this));
        return replacement;
    }
    std::cout << failure << std::endl;
    showStatusMessage(failure.c_str());
    if (replacement != nullptr)
        deletePatchedObject(replacement);
    // The old bend was not deleted on this path, so its connectors can be joined to their partners
    // again. The replacement is removed first, or it could still hold one of those partners.
    Global3DEntity::connectConnectors(endA, partnerA);
    Global3DEntity::connectConnectors(endB, partnerB);
    return nullptr;
}
