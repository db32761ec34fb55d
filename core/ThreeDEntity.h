#pragma once

// The least of the model tree that frame transforms need: nodes with a
// placement in their parent's frame, and 3D entities hosted by a node and
// held in groups. The model-tree and object code build on these.

#include "kernel/SPAtransf.h"

// A model-tree node (world view, viewpoint, scan).
class VkNode
{
public:
    virtual ~VkNode() = default;

    VkNode* parentNode = nullptr;
    SPAtransf placement; // this node's frame in its parent's frame

    // Transform from this node's frame to world: its placement, then each
    // parent's in turn.
    virtual SPAtransf getTransfToWorld() const;
};

// A modelled object, or a group of them.
class ThreeDEntity
{
public:
    virtual ~ThreeDEntity() = default;

    VkNode* hostNode = nullptr;         // the node the object hangs under
    ThreeDEntity* parentGroup = nullptr; // the group holding it, if any
    SPAtransf placement;                // a group's own placement in its holder's frame

    virtual bool isGroup() const { return false; }

    // Transform from the entity's frame to world: (with includeOwn, the
    // entity's own placement when it is a group), then the placements of the
    // groups holding it, innermost first, then its host node's to-world
    // transform. An entity without a host node uses node. With no entity,
    // node's frame; with neither, the identity.
    static SPAtransf getTransfToWorld(const ThreeDEntity* entity, const VkNode* node, bool includeOwn);
};
