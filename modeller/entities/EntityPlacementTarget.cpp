/*
 * Connects one entity at a time to the shared placement dialog. The dialog is filled with a raw
 * pointer to a target object that this code owns, so the target must outlive the dialog's use of
 * it. Showing another entity therefore fills the dialog before the old target is released, and
 * deleting the shown entity clears the dialog first. The target's methods pass matrix, name and
 * centre requests on to the entity.
 */
#include "EntityPlacementTarget.h"

#include "EntityHost.h"
#include "EntityTransforms.h"
#include "ModCntrlFunctions.h"
#include "PlacementDialogs.h"
#include "ThreeDEntity.h"

#include "core/RelativeTransform.h"

#include <memory>

namespace {

std::unique_ptr<EntityPlacementTarget> shown;
// The hook that was installed before ours; entityDestroyed calls it first, for every entity, so
// that earlier listeners keep working.
EntityDestroyedHook previousDestroyedHook = nullptr;

void entityDestroyed(ThreeDEntity* entity)
{
    if (previousDestroyedHook)
        previousDestroyedHook(entity);
    if (!shown || shown->getEntity() != entity)
        return;
    // The dialog must not keep pointing at a deleted entity.
    if (PlacementPopUp* dialog = placementDialogOf(true, false))
        clearPlacementDialog(dialog, true);
    shown.reset();
}

}  // namespace

std::string EntityPlacementTarget::getName() const
{
    // A std::string cannot be built from a null pointer, so an unnamed entity yields an empty one.
    const char* name = entity->getName();
    return name ? name : "";
}

PlacementWindow* EntityPlacementTarget::getWindow() const { return lookUpPlacementWindow(entity->getGraphParent()); }

void EntityPlacementTarget::getCachedMatrix(double matrix[16]) const
{
    const double* cached = entity->matrixData();
    for (int i = 0; i < 16; ++i)
        matrix[i] = cached[i];
}

void EntityPlacementTarget::setCachedMatrix(const double matrix[16], bool hasTransform)
{
    double* cached = entity->matrixData();
    for (int i = 0; i < 16; ++i)
        cached[i] = matrix[i];
    entity->setHasTransform(hasTransform);
}

bool EntityPlacementTarget::getMatrix(double matrix[16]) const { return entity->getMatrix(matrix) != 0; }

void EntityPlacementTarget::reapplyTransform() { entity->reapplyTransform(); }

Vector EntityPlacementTarget::getCentre(const SPAtransf& placement) const
{
    Vector centre;
    entity->getCentre(centre, &placement);
    return centre;
}

SPAtransf EntityPlacementTarget::getParentTransfToWorld() const
{
    return ThreeDEntity::getTransfToWorld(entity->getParentEntity(), entity->getHostNode(), true);
}

// The view's centre, carried from the document root's frame into that of the entity's parent; the
// zero vector when the window gives no centre.
Vector EntityPlacementTarget::getRotationPoint() const
{
    threeDrawClass_c* window = entity->getGraphParent();
    Vector centre;
    if (!windowViewCentre(window, centre))
        return {};
    const SPAtransf relative = getRelativeTransform(documentRootNode(documentOfWindow(window)), entity->getHostNode(),
                                                    nullptr, entity->getParentEntity());
    return transformPosition(SPAposition(centre.x, centre.y, centre.z), relative);
}

int showObjectPlacement(ThreeDEntity* entity)
{
    if (entity == nullptr)
        return -2;
    PlacementPopUp* dialog = placementDialogOf(true, true);
    if (dialog == nullptr)
        return -2;
    // The old target goes only after the dialog points at the new one.
    auto target = std::make_unique<EntityPlacementTarget>(entity);
    const int borderColour = 0;
    // The name is a temporary string, so its characters are valid only during this call.
    if (populatePlacementDialog(target.get(), dialog, target->getName().c_str(), borderColour) != 0)
        return -2;
    shown = std::move(target);
    return showPlacementDialog(dialog);
}

PlacementPopUp* objectPlacementDialog() { return placementDialogOf(true, false); }

ThreeDEntity* objectPlacementEntity() { return shown ? shown->getEntity() : nullptr; }

void installObjectPlacement()
{
    entityPrompts().showObjectPlacement = showObjectPlacement;
    EntityDestroyedHook& hook = entityDestroyedHook();
    // Makes repeated installation harmless: saving our own hook as the previous one would make
    // entityDestroyed call itself without end.
    if (hook != entityDestroyed) {
        previousDestroyedHook = hook;
        hook = entityDestroyed;
    }
}

void destroyObjectPlacementDialog()
{
    // The dialog goes first, because it may still point at the target released next.
    destroyPlacementDialog(true);
    shown.reset();
}
