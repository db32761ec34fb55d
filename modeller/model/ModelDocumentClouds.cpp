// The model's active clouds and its walks over the scans its scan nodes hold.
#include "ModelDocument.h"

#include "ImageNode.h"

#include "scan/images/ImageInterface.h"
#include "scan/images/XYZim.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// Every scan node of the tree with a loaded scan, in tree order, until f answers true.
template <class F>
RotVkNode* findLoadedScanNode(RotVkNode* root, F&& f)
{
    if (root == nullptr)
        return nullptr;
    // Only two levels are walked: the root's children and their children. A scan node hung
    // directly under the root or deeper down is not reached.
    for (int i = 0; i < root->getChildCount(); ++i) {
        RotVkNode* viewpoint = root->getChildNode(i);
        for (int j = 0; viewpoint != nullptr && j < viewpoint->getChildCount(); ++j) {
            auto* scan = dynamic_cast<ImageNode*>(viewpoint->getChildNode(j));
            // f is called only for nodes whose image is loaded, so callers may use getImage()
            // without a null test.
            if (scan != nullptr && scan->getImage() != nullptr && f(*scan))
                return scan;
        }
    }
    return nullptr;
}

// Null when the node has no image, or when its image is not a point grid.
XYZim* pointGridOf(const ImageNode& node)
{
    ImageInterface* image = node.getImage();
    return image != nullptr && image->isPointGrid() ? dynamic_cast<XYZim*>(image) : nullptr;
}

}  // namespace

void ModelDocument::setActiveCloud(Cloud* cloud, bool on)
{
    if (cloud == nullptr)
        return;
    const auto at = std::find(activeClouds.begin(), activeClouds.end(), cloud);
    // Kept once only: a cloud that took itself out must leave no pointer behind.
    if (on && at == activeClouds.end())
        activeClouds.push_back(cloud);
    else if (!on && at != activeClouds.end())
        activeClouds.erase(at);
}

// Returns how many scans the operation ran on; 0 also when no operation is given. The visitor
// answers false throughout, so the walk never stops early.
int ModelDocument::forEachLoadedScan(void (XYZim::*operation)(int index), bool rangeDefault)
{
    if (operation == nullptr)
        return 0;
    std::vector<ImageNode*> processed;
    findLoadedScanNode(getRootNode(), [&](ImageNode& node) {
        XYZim* grid = pointGridOf(node);
        if (grid == nullptr || !node.isVisible() || grid->getPointArray() == nullptr)
            return false;
        // The default is written into the scan's own header and stays there after the call; a
        // value other than exactly 0 is kept.
        if (rangeDefault && grid->header.ambiguityInterval == 0.0)
            grid->header.ambiguityInterval = 12.5199;
        grid->applyToSelectedPixels(operation);
        processed.push_back(&node);
        return false;
    });
    if (processed.empty())
        return 0;
    // Images are refreshed only after the whole walk, and one redraw then serves all of them.
    for (ImageNode* node : processed)
        node->refreshTwoDImage();
    redraw();
    return static_cast<int>(processed.size());
}

RotVkNode* ModelDocument::findScanNode(const char* name, const int window[4], const ImageCore* image) const
{
    // Copies of a scan node hold grids of one name: the image itself decides first.
    if (image != nullptr)
        if (RotVkNode* holder = findLoadedScanNode(getRootNode(), [image](ImageNode& node) {
                return static_cast<const ImageCore*>(node.getImage()) == image;
            }))
            return holder;
    // Reached also when an image was given but no node holds it: the name then decides.
    if (name == nullptr)
        return nullptr;
    return findLoadedScanNode(getRootNode(), [&](ImageNode& node) {
        if (const XYZim* grid = pointGridOf(node)) {
            int w[4];
            grid->getWindow(w[0], w[1], w[2], w[3]);
            // A null window accepts any window; otherwise all four values must agree in order, so
            // {0, 9, 0, 5} does not match {0, 9, 0, 6}.
            return grid->getName() != nullptr && std::strcmp(grid->getName(), name) == 0 &&
                   (window == nullptr || std::equal(w, w + 4, window));
        }
        // For an image that is not a point grid the name alone decides and window is ignored.
        return ImageCore::getName(node.getImage()) == name;
    });
}

XYZim* ModelDocument::findScanImage(const char* name, const int window[4]) const
{
    // The first node that matches settles the answer: null if it holds no point grid.
    const auto* node = dynamic_cast<const ImageNode*>(findScanNode(name, window));
    return node != nullptr ? pointGridOf(*node) : nullptr;
}
