/*
 * Builds to-world transforms by walking up parent links and multiplying each holder's placement on
 * the right, so the innermost frame applies first.
 */
#include "ThreeDEntity.h"

SPAtransf VkNode::getTransfToWorld() const
{
    SPAtransf t = placement;
    for (const VkNode* p = parentNode; p; p = p->parentNode)
        t = t * p->placement;
    return t;
}

SPAtransf ThreeDEntity::getTransfToWorld(const ThreeDEntity* entity, const VkNode* node, bool includeOwn)
{
    SPAtransf t;
    if (entity) {
        if (includeOwn && entity->isGroup())
            t = entity->placement;
        for (const ThreeDEntity* g = entity->parentGroup; g; g = g->parentGroup)
            t = t * g->placement;
        // The entity's own host node takes precedence over the one passed in.
        if (entity->hostNode)
            node = entity->hostNode;
    }
    if (node)
        t = t * node->getTransfToWorld();
    return t;
}
