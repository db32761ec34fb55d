#pragma once
// What the model tree asks of the point and plane classes: the target
// points it makes and finds, and the ground plane it owns. Those classes sit
// above the tree; each fills its slots where it is linked, as soon as its
// code is loaded, so a program that can make such an object has them.

#include "core/SeamStatus.h"

class Global3DEntity;
class PlaneObject;
class RotVkNode;
class ThreeDEntity;
struct Vector;

struct TreePrimitiveSlots {
    // A new point object at position (host node's frame, metres), named when
    // a name is given; its body is null when the build failed.
    Global3DEntity* (*newPoint)(const Vector& position, RotVkNode* host, const char* name) = nullptr;
    // Whether the object is a point object.
    bool (*isPoint)(const ThreeDEntity* object) = nullptr;
    // Whether the object is a point object whose body has the target connector.
    bool (*hasTargetConnector)(const ThreeDEntity* object) = nullptr;
    // Attaches the target connector to a point object (replacing one there
    // was): position, the target's normal as direction, the up direction,
    // with the connector id (targetType the index) or without.
    void (*addTargetConnector)(ThreeDEntity& point, const Vector& position, const Vector& direction,
                               const Vector& up, bool hasId, bool targetType) = nullptr;
    // Deletes a plane object.
    void (*deletePlane)(PlaneObject* plane) = nullptr;
    // Each slot by name and whether it is filled.
    SeamMembers members() const
    {
        return {SEAM_MEMBER(newPoint), SEAM_MEMBER(isPoint), SEAM_MEMBER(hasTargetConnector),
                SEAM_MEMBER(addTargetConnector), SEAM_MEMBER(deletePlane)};
    }
};
static_assert(sizeof(TreePrimitiveSlots) == 5 * sizeof(void (*)()), "a new slot is listed in members()");
TreePrimitiveSlots& treePrimitiveSlots();
