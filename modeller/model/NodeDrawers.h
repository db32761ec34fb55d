#pragma once
// What the nodes ask of the window that shows them: drawing a viewpoint or a
// scan in the 3D window and on the plan, and moving the view about or onto a
// node. The view library fills these at start-up (installObjectDrawers);
// unset, a node draws nothing and the view stays where it is.

#include "core/Seam.h"

class ImageNode;
class RotVkNode;
class TargetPos;
struct Vector;

struct NodeDrawers {
    void (*draw3D)(RotVkNode& node, int flag) = nullptr;
    void (*drawOnPlan)(RotVkNode& node, int flag) = nullptr;
    void (*rotateAbout)(RotVkNode& node, const Vector& angles, const Vector& point) = nullptr;
    void (*moveToViewpoint)(RotVkNode& node) = nullptr;
    void (*moveToTarget)(RotVkNode& node, const TargetPos* target) = nullptr;
    // A scan node: its points and coverage, then what every node draws.
    void (*scanDraw3D)(ImageNode& node, int highlight) = nullptr;
    void (*scanDrawOnPlan)(ImageNode& node, int flag) = nullptr;
    void (*scanRotateAbout)(ImageNode& node, const Vector& angles, const Vector& point) = nullptr;

    SeamMembers members() const
    {
        return {SEAM_MEMBER(draw3D), SEAM_MEMBER(drawOnPlan), SEAM_MEMBER(rotateAbout),
                SEAM_MEMBER(moveToViewpoint), SEAM_MEMBER(moveToTarget), SEAM_MEMBER(scanDraw3D),
                SEAM_MEMBER(scanDrawOnPlan), SEAM_MEMBER(scanRotateAbout)};
    }
};
static_assert(sizeof(NodeDrawers) == 8 * sizeof(void (*)()), "a new slot is listed in members()");

NodeDrawers& nodeDrawers();
