#pragma once
// A modelled entity (object or group) as the object placement dialog places
// it, and the program-wide object placement dialog itself: made on first
// use, filled from the entity menus, cleared and hidden when the entity it
// shows is deleted.

#include "modeller/dialogs/core/PlacementTarget.h"

class PlacementPopUp;
class ThreeDEntity;

class EntityPlacementTarget : public ObjectPlacementTarget {
public:
    explicit EntityPlacementTarget(ThreeDEntity* entity) : entity(entity) {}

    ThreeDEntity* getEntity() const { return entity; }

    std::string getName() const override;
    PlacementWindow* getWindow() const override;
    void getCachedMatrix(double matrix[16]) const override;
    void setCachedMatrix(const double matrix[16], bool hasTransform) override;
    bool getMatrix(double matrix[16]) const override;
    void reapplyTransform() override;
    Vector getCentre(const SPAtransf& placement) const override;
    // The transform from world into the parent entity's frame (the host
    // node's without a parent): it carries world directions into the frame
    // the placement matrix is written in.
    SPAtransf getParentTransfToWorld() const override;
    Vector getRotationPoint() const override;

private:
    ThreeDEntity* entity;
};

// Shows the object placement dialog for the entity: 0 when it was filled and
// shown, -2 when the dialog could not be made.
int showObjectPlacement(ThreeDEntity* entity);
// The dialog, or null before the first showObjectPlacement.
PlacementPopUp* objectPlacementDialog();
// The entity the dialog shows, or null.
ThreeDEntity* objectPlacementEntity();
// Fills the entity menus' placement entry and the entity-destroyed hook.
void installObjectPlacement();
// Deletes the dialog (tests and the program's end).
void destroyObjectPlacementDialog();
