/*
 * Stores the clipped mark as the disabled state of the group node's features attribute, changing
 * it inside kernel API calls.
 */
#include "CloudClipping.h"

#include "Cloud.h"

#include "modeller/solids/ATTRIB_FT.h"
#include "modeller/solids/GroupNode.h"
#include "modeller/solids/KernelCalls.h"

#include "kernel/ApiBracket.h"

// Without a group node or attribute the cloud counts as not clipped.
bool cloudIsClipped(const Cloud& cloud)
{
    const ATTRIB_FT* ft = cloud.getGroupEntity() ? findFeaturesAttrib(cloud.getGroupEntity()) : nullptr;
    return ft != nullptr && !ft->isEnabled();
}

bool cloudSetClipped(Cloud& cloud)
{
    // Deselection comes first and stands even when the result is false.
    cloud.setSelected(false);
    GroupNode* node = cloud.getGroupEntity();
    if (node == nullptr)
        return false;
    const outcome r = runSolidApi([&](outcome&) {
        ATTRIB_FT* ft = findFeaturesAttrib(node);
        if (ft == nullptr)
            ft = ACIS_NEW ATTRIB_FT(node, 0, nullptr);
        ft->setDisabled();
    });
    return r.ok();
}

bool cloudClearClipped(Cloud& cloud)
{
    GroupNode* node = cloud.getGroupEntity();
    // With nothing to clear this succeeds, whereas cloudSetClipped fails without a group node.
    if (node == nullptr || findFeaturesAttrib(node) == nullptr)
        return true;
    const outcome r = runSolidApi([&](outcome&) { findFeaturesAttrib(node)->setEnabled(); });
    return r.ok();
}
