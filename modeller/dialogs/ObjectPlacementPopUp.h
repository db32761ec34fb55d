#pragma once
// The placement dialog of a modelled object. It edits the object's cached
// placement matrix; the body keeps its transform until Apply records it.

#include "PlacementPopUp.h"

class ObjectPlacementTarget;

class ObjectPlacementPopUp : public PlacementPopUp {
public:
    explicit ObjectPlacementPopUp(QWidget* frameParent);

    bool isObjectPlacement() override { return true; }
    bool isViewpointPlacement() override { return false; }
    void setTranslation(Vector translation) override;
    void setTranslation(double value, int axis) override;
    void getTranslationVector(Vector& out) override;
    double getTranslation(int axis) override;
    PlacementWindow* getThreeDrawWindow() override;
    void setRotationDegs(double degrees, int axis) override;
    double getRotationDegs(int axis) override;
    // Moves or turns the object in the reference frame chosen by the frame
    // buttons: "Connector" and "Worldview" use the parent's axes, "Viewpoint"
    // the placement frame's own; the turn is about the frame's origin, the
    // object's centre ("Worldview") or the view centre ("Rotation Point").
    // With no button on the matrix is only normalised.
    void step(bool translation, int axis, int direction) override;
    void recordApply() override;
    void resetMembers() override;
    void dynamic(bool) override {}

private:
    ObjectPlacementTarget* object() const;
    // The object's placement split, or false without an object.
    bool split(Vector& r, Vector& t) const;
    // Builds the matrix from r and t, marks it transformed and redraws.
    void rebuild(const Vector& r, const Vector& t);
    void redraw();
};
