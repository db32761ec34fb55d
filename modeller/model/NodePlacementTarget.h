#pragma once
// A model-tree node (the world view or a viewpoint) as the viewpoint
// placement dialog places it, and the program-wide viewpoint placement
// dialog: made once by RotVkNode::placement, cleared and hidden when the node
// it shows is deleted.

#include "modeller/dialogs/core/PlacementTarget.h"
#include "modeller/entities/PlacementDialogs.h"

class RotVkNode;

class NodePlacementTarget : public ViewpointPlacementTarget {
public:
    explicit NodePlacementTarget(RotVkNode* node) : node(node) {}

    RotVkNode* getNode() const { return node; }

    std::string getName() const override;
    PlacementWindow* getWindow() const override;
    int getLevel() const override;
    Vector getRotation() const override;
    // The two setters change the node's vectors only: its kernel node keeps
    // the recorded placement until storeTransform.
    void setRotation(const Vector& rotation) override;
    Vector getTranslation() const override;
    void setTranslation(const Vector& translation) override;
    void nodeUpdate() override;
    void refreshTrafficLights() override;
    int getTrafficLight() const override;
    int storeTransform() override;
    bool hasAcisNode() const override;
    void updateFromAcisNode() override;
    void setViewStatic(bool viewStatic) override;

private:
    RotVkNode* node;
};

// The dialog, or null before the first RotVkNode::placement.
PlacementPopUp* viewpointPlacementDialog();
// The node the dialog shows, or null.
RotVkNode* viewpointPlacementNode();
// Clears and hides the dialog when it shows the node (the node's destructor
// calls this).
void forgetViewpointPlacementOf(const RotVkNode* node);
// Deletes the dialog (tests and the program's end).
void destroyViewpointPlacementDialog();
