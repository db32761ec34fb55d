#pragma once
// The gizmo dragged to move and turn a model object: three coloured
// translation axes and three rotation rings about a centre. It is a box whose
// six faces are the axes' pick handles and whose twelve edges are the rings';
// the box itself is never drawn.

#include "ManipulatorShapes.h"

class TransformFrame : public BboxObject {
public:
    TransformFrame(ShapeChain* chain, int id, double halfX, double halfZ, double halfY);

    // kind 0 translation, 1 rotation, 2 both.
    void draw(int kind) override;
    void drawPickPass(int kind) override;
    void drawTranslationAxes();
    void drawRotationRings();
    void pickTranslationAxes();
    void pickRotationRings();
    void updateRadius();
    void drawHoveredHandle(PickObject* part);
    void drawDraggedHandle(PickObject* part);
    void drawHandlePoint(PickObject* part);

    // The translation handle of axis 0, 1, 2 (the last face whose normal
    // lies along it) and the rotation handle (the last edge along it).
    FaceObject* translationHandle(int axis) const;
    EdgeObject* rotationHandle(int axis) const;
    // The point under the mouse on a ring or axis handle, in the frame; false
    // for other parts or when the mouse gives no point.
    bool handlePoint(const ManipulatorView& view, PickObject* part, int mouseX, int mouseY, Vector& point) const;
    // The straight line a ring about axis is drawn as when seen edge-on.
    static Vector edgeOnDirection(const ManipulatorView& view, const Vector& axis);

    double radius = 0.0;

private:
    void ring(const ManipulatorView& view, const Vector& axis);
    double edgeOnThreshold() const;
    bool rotationFlag(int axis) const;
    bool translationFlag(int axis) const;
};
