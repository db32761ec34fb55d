#include "PipeHealing.h"

#include "ToolPicks.h"

#include "core/List.h"
#include "modeller/model/RotVkNode.h"
#include "modeller/primitives/Cloud.h"
#include "modeller/view3d/SelectionOutline.h"
#include "modeller/view3d/ThreeDrawClass.h"
#include "scan/ImageInterface.h"
#include "scan/SubMask.h"

#include <algorithm>
#include <climits>
#include <cmath>

int& outlineCloudCounter()
{
    static int counter = 0;
    return counter;
}

int cloudFromImageOutline(threeDrawClass_c* window, const std::vector<Vector>& outline, ImageInterface* image)
{
    if (window == nullptr || image == nullptr || outline.empty()) return 1;
    int c0 = INT_MAX, r0 = INT_MAX, c1 = INT_MIN, r1 = INT_MIN;
    for (const Vector& p : outline) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return 1;
        const int c = static_cast<int>(p.x), r = static_cast<int>(p.y);
        c0 = std::min(c0, c);
        c1 = std::max(c1, c);
        r0 = std::min(r0, r);
        r1 = std::max(r1, r);
    }
    // Only the part of the box on the image can hold pixels.
    c0 = std::max(c0, 0);
    r0 = std::max(r0, 0);
    c1 = std::min(c1, image->getSizeX() - 1);
    r1 = std::min(r1, image->getSizeY() - 1);
    const std::string name = "Cloud" + std::to_string(outlineCloudCounter()++);
    if (c1 < c0 || r1 < r0) return 1;

    auto* mask = new SubMask(c0, r0, c1 - c0 + 1, r1 - r0 + 1, image->getSizeX(), image->getSizeY(), 1, 1);
    mask->clearAll();
    mask->attachToImage(image);
    auto* polygon = new SelectionOutline;
    std::vector<Vector> points3D;
    points3D.reserve(outline.size());
    for (const Vector& p : outline) {
        Vector at;
        image->getPointD(static_cast<int>(p.x), static_cast<int>(p.y), at);
        points3D.push_back(at);
    }
    polygon->points = points3D;
    polygon->flag = 1;
    mask->setOutline(points3D.data(), static_cast<int>(points3D.size()));
    for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c)
            if (isInsidePolygon(outline, Vector(c, r, 0))) mask->setPixel(r, c);
    mask->recount();

    List<SubMask> masks;
    masks.addTail(mask);
    RotVkNode* host = window->findScanNodeOfImage(image);
    auto* cloud = new Cloud(masks, host, nullptr, 1, name.c_str());
    if (cloud->getSubClouds().count == 0) {
        delete polygon;
        delete cloud;
        masks.freeNodes(1);
        return 1;
    }
    masks.freeNodes(0);
    cloud->setPickPolygon(polygon);
    window->showModellingControl(0);
    window->deselectAllClouds();
    cloud->createTreeItem(host);
    cloud->setSelected(true);
    return 1;
}
