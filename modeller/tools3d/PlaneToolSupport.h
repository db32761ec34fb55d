#pragma once
// What the plane tools share: the kernel block a tool's plane edits run in,
// the highlight of a picked plane, the frames a position passes through
// between the window's world and a plane's body, and the model's ground plane.

#include "core/Vector.h"

#include <functional>

class PlaneObject;
class RotVkNode;
class ThreeDEntity;
class threeDrawClass_c;

namespace planetools {

// Runs the work as one kernel block; an exception inside it is recorded as a
// kernel error at the given line and the tool goes on after the block.
void kernelBlock(const std::function<void()>& work, int line);

// The picked object highlighted and drawn so.
void highlight(threeDrawClass_c* window, ThreeDEntity* object);

// Repaints the window twice (the second paint after the first's lists are made).
void repaintTwice(threeDrawClass_c* window);

// Group frame <-> body frame of the plane, and world <-> group frame
// (through the plane's host node).
Vector groupToBody(PlaneObject* plane, const Vector& group);
Vector bodyToGroup(PlaneObject* plane, const Vector& body);
Vector worldToGroup(PlaneObject* plane, const Vector& world);
Vector groupToWorld(PlaneObject* plane, const Vector& group);
inline Vector worldToBody(PlaneObject* plane, const Vector& world)
{
    return groupToBody(plane, worldToGroup(plane, world));
}
inline Vector bodyToWorld(PlaneObject* plane, const Vector& body)
{
    return groupToWorld(plane, bodyToGroup(plane, body));
}

// The ground plane of the window's model (null when none is set).
PlaneObject* groundPlaneOf(threeDrawClass_c* window);

// The plane's unit normal in the world (zero for a plane without one).
Vector worldNormal(PlaneObject* plane);

// The view turned face-on to a plane while a tool picks on it, and put back
// when the guard goes (or at `restore`); nothing happens without a ground plane.
class FaceOnView {
public:
    FaceOnView(threeDrawClass_c* window, PlaneObject* ground, PlaneObject* plane);
    ~FaceOnView() { restore(); }
    FaceOnView(const FaceOnView&) = delete;
    FaceOnView& operator=(const FaceOnView&) = delete;
    void restore();

private:
    threeDrawClass_c* window;
    bool saved = false;
    double rotation[16] = {};
    double translation[16] = {};
};

// The modal input filter of a tool: while it lives, input outside the
// window's GL view is held back (nothing without a view).
class ModalScope {
public:
    explicit ModalScope(threeDrawClass_c* window);
    ~ModalScope();
    ModalScope(const ModalScope&) = delete;
    ModalScope& operator=(const ModalScope&) = delete;

private:
    void* filter = nullptr;
};

}  // namespace planetools
