#pragma once
// The placement dialog of a model-tree node: a viewpoint or the world view.
// It edits the node's rotation vector and translation directly; Apply writes
// them into the node's kernel entity.

#include "PlacementPopUp.h"

class ViewpointPlacementTarget;

class ViewpointPlacementPopUp : public PlacementPopUp {
public:
    static constexpr int surveyTrafficLight = 124;

    explicit ViewpointPlacementPopUp(QWidget* frameParent);

    bool isObjectPlacement() override { return false; }
    bool isViewpointPlacement() override { return true; }
    void setTranslation(Vector translation) override;
    // The value is taken in world coordinates of the active window.
    void setTranslation(double value, int axis) override;
    void getTranslationVector(Vector& out) override;
    double getTranslation(int axis) override;
    PlacementWindow* getThreeDrawWindow() override;
    void setRotationDegs(double degrees, int axis) override;
    double getRotationDegs(int axis) override;
    // Adds one step to one component of the translation or of the rotation
    // vector.
    void step(bool translation, int axis, int direction) override;
    void recordApply() override;
    void resetMembers() override;
    void dynamic(bool on) override;

    void apply() override;

protected:
    // World coordinates only for a viewpoint that is not the survey one.
    bool translationWorldFlag() override;

private:
    ViewpointPlacementTarget* node() const;
};
