// The nodes' drawing and view motion, as the window that shows them does it.

#include "NodeDrawers.h"

#include "ImageNode.h"
#include "RotVkNode.h"

namespace {
// Passes the nodes' drawing and view-motion calls on to functions held in one shared table,
// testing the slot before each call. RotVkNode goes through the plain slots and the ImageNode
// versions through the scan slots, so filling draw3D alone does not make scans draw.
const SeamListing listedSeam("nodeDrawers", [] { return nodeDrawers().members(); });
}  // namespace

NodeDrawers& nodeDrawers()
{
    // Built on the first call, so the table is ready even when a static initialiser in another
    // source file asks for it early.
    static NodeDrawers drawers;
    return drawers;
}

void RotVkNode::draw3D(int flag)
{
    if (nodeDrawers().draw3D)
        nodeDrawers().draw3D(*this, flag);
}

void RotVkNode::drawOnPlan(int flag)
{
    if (nodeDrawers().drawOnPlan)
        nodeDrawers().drawOnPlan(*this, flag);
}

void RotVkNode::rotateAbout(const Vector& angles, const Vector& point)
{
    if (nodeDrawers().rotateAbout)
        nodeDrawers().rotateAbout(*this, angles, point);
}

void RotVkNode::moveToViewpoint()
{
    if (nodeDrawers().moveToViewpoint)
        nodeDrawers().moveToViewpoint(*this);
}

void RotVkNode::moveToTarget(const TargetPos* target)
{
    if (nodeDrawers().moveToTarget)
        nodeDrawers().moveToTarget(*this, target);
}

void ImageNode::draw3D(int highlight)
{
    if (nodeDrawers().scanDraw3D)
        nodeDrawers().scanDraw3D(*this, highlight);
}

void ImageNode::drawOnPlan(int flag)
{
    if (nodeDrawers().scanDrawOnPlan)
        nodeDrawers().scanDrawOnPlan(*this, flag);
}

void ImageNode::rotateAbout(const Vector& angles, const Vector& point)
{
    if (nodeDrawers().scanRotateAbout)
        nodeDrawers().scanRotateAbout(*this, angles, point);
}
