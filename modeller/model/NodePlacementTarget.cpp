/*
 * Lets the placement dialog edit a tree node through an adapter. The setters change the node's
 * vectors, nodeUpdate carries them into the matrices and the window, and storeTransform passes
 * them to the kernel node, from which updateFromAcisNode can bring the recorded placement back.
 * The adapter kept here tells the closing functions which node the dialog is showing.
 */
#include "NodePlacementTarget.h"

#include "RotVkNode.h"

#include "modeller/solids/AcisNode.h"

#include <iostream>
#include <memory>

namespace {

// Owns the adapter of the node on show, so that it outlives placement(). Null until a dialog has
// been filled, and again after the node is forgotten or the dialog destroyed.
std::unique_ptr<NodePlacementTarget> shown;

}  // namespace

std::string NodePlacementTarget::getName() const { return node->getNameString(); }

PlacementWindow* NodePlacementTarget::getWindow() const { return lookUpPlacementWindow(node->getWindow()); }

int NodePlacementTarget::getLevel() const { return node->getLevel(); }

Vector NodePlacementTarget::getRotation() const { return node->getRotation(); }

void NodePlacementTarget::setRotation(const Vector& rotation)
{
    // The node takes both vectors together, so the current translation is handed back to keep it.
    node->setTransformVectors(rotation, node->getTranslation());
}

Vector NodePlacementTarget::getTranslation() const { return node->getTranslation(); }

void NodePlacementTarget::setTranslation(const Vector& translation)
{
    node->setTransformVectors(node->getRotation(), translation);
}

void NodePlacementTarget::nodeUpdate()
{
    // The matrices do not follow the setters by themselves: they are rebuilt first, so that the
    // later steps do not meet the old placement.
    node->refreshMatrices();
    node->transformChanged();
    refreshTrafficLights();
    node->repaintWindow();
}

void NodePlacementTarget::refreshTrafficLights()
{
    node->applyTrafficLight(true);
    node->refreshItemIcon();
}

int NodePlacementTarget::getTrafficLight() const { return node->getTrafficLight(); }

int NodePlacementTarget::storeTransform() { return node->updateAcisNode(); }

bool NodePlacementTarget::hasAcisNode() const { return node->getAcisNode() != nullptr; }

void NodePlacementTarget::updateFromAcisNode()
{
    // The recorded placement only: name, parent and level are not the
    // dialog's to change.
    const AcisNode* recorded = node->getAcisNode();
    // Without a kernel node there is nothing to go back to and the edited vectors stay.
    if (recorded == nullptr)
        return;
    node->setTransformVectors(Vector(recorded->rotation[0], recorded->rotation[1], recorded->rotation[2]),
                              Vector(recorded->translation[0], recorded->translation[1], recorded->translation[2]));
    node->refreshMatrices();
}

void NodePlacementTarget::setViewStatic(bool viewStatic) { node->setViewStatic(viewStatic ? 1 : 0); }

void RotVkNode::placement()
{
    viewFromNode();
    PlacementPopUp* dialog = placementDialogOf(false, true);
    auto target = std::make_unique<NodePlacementTarget>(this);
    const int borderColour = 0;
    // On failure the new adapter is freed at the return, and shown still names the node it named
    // before.
    if (dialog == nullptr || populatePlacementDialog(target.get(), dialog, getNameString().c_str(), borderColour) != 0) {
        std::cout << "RotVkNode::placement ==> Error populating Viewpoint Placement pop-up dialogue !!" << std::endl;
        return;
    }
    // The earlier adapter is freed only here, after the dialog has been filled from the new one.
    shown = std::move(target);
    if (showPlacementDialog(dialog) != 0)
        std::cout << "RotVkNode::placement ==> Error showing Viewpoint Placement pop-up dialogue !!" << std::endl;
}

void RotVkNode::updateViewpointPlacement()
{
    // Only the node the dialog shows: refilling it with another node would
    // drop the user's unrecorded edits of that one.
    PlacementPopUp* dialog = placementDialogOf(false, false);
    if (dialog == nullptr || !shown || shown->getNode() != this)
        return;
    if (populatePlacementDialog(shown.get(), dialog, getNameString().c_str(), 0) != 0)
        std::cout << "RotVkNode::updateViewpointPlacement ==> Error populating Viewpoint Placement pop-up dialogue !!"
                  << std::endl;
}

PlacementPopUp* viewpointPlacementDialog() { return placementDialogOf(false, false); }

RotVkNode* viewpointPlacementNode() { return shown ? shown->getNode() : nullptr; }

void forgetViewpointPlacementOf(const RotVkNode* node)
{
    // Deleting any other node leaves the dialog and its edits alone.
    if (!shown || shown->getNode() != node)
        return;
    if (PlacementPopUp* dialog = placementDialogOf(false, false))
        clearPlacementDialog(dialog, true);
    shown.reset();
}

void destroyViewpointPlacementDialog()
{
    // The dialog goes before the adapter it was filled from.
    destroyPlacementDialog(false);
    shown.reset();
}
