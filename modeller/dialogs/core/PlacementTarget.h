#pragma once
// What the placement dialogs need of the things they place. The dialogs
// never see a model object or a tree node: each side hands them an adapter
// that implements one of these interfaces, and keeps it alive while the
// dialog points at it (the dialog owns nothing of it). No widgets here:
// PlacementWindow's own read-outs and the position texts are the dialogs'
// (modeller/dialogs/PlacementTarget.h).

#include "core/Vector.h"
#include "kernel/SPAtransf.h"

#include <string>

class QLineEdit;

// The 3D window a target is drawn in, as far as the placement dialogs use it.
class PlacementWindow {
public:
    virtual ~PlacementWindow() = default;

    // The model's system translation (its global coordinate offset).
    virtual Vector getReferencePoint() const { return {}; }
    // True when the options show object positions in world coordinates
    // ("ObjectInfoInWorldCoords" set).
    virtual bool showsWorldCoordinates() const;

    // The compact read-out of formatPositionText: with world set and world
    // coordinates shown, the system translation is added first.
    virtual std::string formatPosition(const Vector& position, bool world) const;
    // Reads the three fields as lengths within [minimum, maximum]; false as
    // soon as one is refused. With world set and world coordinates shown the
    // bounds move by the system translation and the result is taken back
    // into model coordinates.
    virtual bool readPositionFields(Vector& out, QLineEdit* x, QLineEdit* y, QLineEdit* z, double minimum,
                                    double maximum, bool world) const;

    // Redraws the window and refreshes the model tree.
    virtual void redrawAndRefreshTree() {}
    // Commits one undo step of the window's model (argument 1).
    virtual void noteHistoryState(int) {}
    // The border colour number of the window's frame.
    virtual int getBorderColour() const { return 0; }
};

class PlacementTarget {
public:
    virtual ~PlacementTarget() = default;
    // The name shown in the dialog.
    virtual std::string getName() const = 0;
    // The target's 3D window, or null.
    virtual PlacementWindow* getWindow() const = 0;
};

// A modelled object. Its placement is a cached 4 x 4 row-major matrix (rows
// 0-2 the rotation, row 3 the translation, column 3 (0, 0, 0, 1)) with a
// has-transform flag; its body keeps the recorded placement.
class ObjectPlacementTarget : public PlacementTarget {
public:
    virtual void getCachedMatrix(double matrix[16]) const = 0;
    // Stores the matrix as the cached placement and sets the has-transform
    // flag; the window draws the object with it.
    virtual void setCachedMatrix(const double matrix[16], bool hasTransform) = 0;
    // The body's own transform in the same layout (the identity when it has
    // none); true when the body is transformed.
    virtual bool getMatrix(double matrix[16]) const = 0;
    // Makes the cached matrix the body's transform.
    virtual void reapplyTransform() = 0;
    // The object's centre with the given transform as its placement.
    virtual Vector getCentre(const SPAtransf& placement) const = 0;
    // The to-world transform of the object's parent entity (of its host node
    // when it has no parent).
    virtual SPAtransf getParentTransfToWorld() const = 0;
    // The window's view centre carried into the object's frame.
    virtual Vector getRotationPoint() const = 0;
};

// A model-tree node: the world view (level 0) or a viewpoint (level 1).
class ViewpointPlacementTarget : public PlacementTarget {
public:
    virtual int getLevel() const = 0;
    // The rotation vector (axis times angle, radians) and the translation
    // (metres, in the parent's frame).
    virtual Vector getRotation() const = 0;
    virtual void setRotation(const Vector& rotation) = 0;
    virtual Vector getTranslation() const = 0;
    virtual void setTranslation(const Vector& translation) = 0;
    // After a change of rotation or translation: rebuild the node's drawing
    // matrices, pass the change to its children, refresh the registration
    // icons and repaint its window.
    virtual void nodeUpdate() = 0;
    virtual void refreshTrafficLights() = 0;
    // The node's registration icon code; 124 marks a survey viewpoint.
    virtual int getTrafficLight() const = 0;
    // Writes the placement into the node's kernel node entity, creating it
    // when there is none.
    virtual int storeTransform() = 0;
    virtual bool hasAcisNode() const = 0;
    // Reads rotation and translation back from the kernel node entity.
    virtual void updateFromAcisNode() = 0;
    virtual void setViewStatic(bool viewStatic) = 0;
};
