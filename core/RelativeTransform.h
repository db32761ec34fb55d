#pragma once

// Transforms between the frames of objects in the model, through the kernel.

#include "Vector.h"
#include "kernel/SPAtransf.h"

class VkNode;
class ThreeDEntity;

// The inverse of side A's to-world transform, then side B's. Each side is its
// entity's frame (groups count with their own placement), or its node's
// frame when the entity is null. Runs in one kernel API block; when the
// kernel reports an error in it, the identity.
SPAtransf getRelativeTransform(const VkNode* nodeA, const VkNode* nodeB,
                               const ThreeDEntity* entityA, const ThreeDEntity* entityB);

// position * transform, as a Vector.
Vector transformPosition(const SPAposition& position, const SPAtransf& transform);
