// The CAD link's volume capture on the active 3D window.

#include "VolumeCapture.h"

#include "modeller/model/ImageNode.h"
#include "modeller/model/RotVkNode.h"
#include "modeller/view3d/OglClass.h"
#include "modeller/view3d/ThreeDrawClass.h"
#include "core/LUDecomposition.h"
#include "scan/images/CartImage.h"
#include "scan/volumes/FrustumWindow.h"
#include "scan/images/PartialBox.h"
#include "scan/images/WZCImage.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

namespace {

// Columns a display grid of a volume box is thinned to, about.
constexpr int gridColumnTarget = 300;

VolumeScanWindowFinder& finderSlot()
{
    static VolumeScanWindowFinder finder = frustumVolumeScanWindow;
    return finder;
}

}  // namespace

VolumeScanWindow frustumVolumeScanWindow(const Frustum& volume, const double* worldToScan, ImageInterface* image)
{
    VolumeScanWindow window;
    if (image == nullptr) return window;
    const int width = image->getSizeX(), height = image->getSizeY();
    int minColumn = width, maxColumn = 0, minRow = height, maxRow = 0;
    bool originWithin = false, crosses = false, zPierces = false;
    double minRange = 100000.0, maxRange = 0.0;
    frustumScanWindow(volume, worldToScan, image, minColumn, maxColumn, minRow, maxRow, originWithin, crosses,
                      zPierces, minRange, maxRange);
    window.firstColumn = minColumn;
    window.lastColumn = maxColumn;
    window.firstRow = minRow;
    window.lastRow = maxRow;
    // A volume around the scanner, or one its vertical axis passes through,
    // is seen in every column.
    window.wholeImage = originWithin || zPierces;
    window.wrapped = crosses && !window.wholeImage;
    window.minRange = minRange;
    window.maxRange = maxRange;
    return window;
}

VolumeScanWindowFinder setVolumeScanWindowFinder(VolumeScanWindowFinder finder)
{
    VolumeScanWindowFinder before = finderSlot();
    finderSlot() = finder != nullptr ? finder : frustumVolumeScanWindow;
    return before;
}

int volumeColumnSpan(const VolumeScanWindow& window, int imageWidth)
{
    return window.wrapped ? window.lastColumn + imageWidth - window.firstColumn
                          : window.lastColumn - window.firstColumn;
}

int volumeSubsampleFactor(int columnSpan)
{
    const int s = static_cast<int>(std::ceil(static_cast<double>(columnSpan) / gridColumnTarget));
    if (s <= 1) return 1;
    for (int f : {2, 4, 8, 16})
        if (f >= s) return f;
    return 32;
}

std::vector<VolumeBoxLayout> volumeBoxLayouts(const VolumeScanWindow& window, int imageWidth, int step)
{
    std::vector<VolumeBoxLayout> boxes;
    if (step < 1) step = 1;
    // Both last pixels are inside the box: the grid's first and last cells
    // lie on the box's first and last pixels or before the last one.
    auto add = [&](int firstColumn, int lastColumn) {
        if (lastColumn < firstColumn || window.lastRow < window.firstRow) return;
        VolumeBoxLayout box;
        box.column0 = firstColumn;
        box.row0 = window.firstRow;
        box.column1 = lastColumn + 1;
        box.row1 = window.lastRow + 1;
        box.cellsAcross = (lastColumn - firstColumn) / step + 1;
        box.cellsDown = (window.lastRow - window.firstRow) / step + 1;
        boxes.push_back(box);
    };
    if (window.wrapped) {
        add(0, window.lastColumn);
        add(window.firstColumn, imageWidth - 1);
    } else {
        add(window.firstColumn, window.lastColumn);
    }
    return boxes;
}

void threeDrawClass_c::captureVolume(const Vector& centre, double sizeX, double sizeY, double sizeZ,
                                     unsigned char clip, unsigned char box)
{
    // The box is looked at straight down its z axis from model coordinates.
    double savedRotation[16], savedTranslation[16];
    std::memcpy(savedRotation, viewRotation, sizeof savedRotation);
    std::memcpy(savedTranslation, viewTranslation, sizeof savedTranslation);
    static constexpr double identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::memcpy(viewRotation, identity, sizeof identity);
    std::memcpy(viewTranslation, identity, sizeof identity);

    const double mid[3] = {centre.x, centre.y, centre.z};
    const double size[3] = {sizeX, sizeY, sizeZ};
    double lo[3], hi[3];
    for (int i = 0; i < 3; ++i) {
        lo[i] = mid[i] - size[i] * 0.5;
        hi[i] = mid[i] + size[i] * 0.5;
        if (lo[i] > hi[i]) std::swap(lo[i], hi[i]);
    }
    if (clip && oglClass != nullptr) oglClass->setOrthographicBox(hi[1], lo[1], lo[0], hi[0], -hi[2], -lo[2]);

    std::vector<ImageInterface*> images;
    std::vector<twoDrawClass_c*> windows;
    std::vector<RotVkNode*> nodes;
    listScanImages(images, windows, nodes);
    const std::vector<std::array<double, 16>> matrices = collectNodeViewMatrices();

    FrustumBox corners;
    corners.minimum = FloatVector(static_cast<float>(lo[0]), static_cast<float>(lo[1]), static_cast<float>(lo[2]));
    corners.maximum = FloatVector(static_cast<float>(hi[0]), static_cast<float>(hi[1]), static_cast<float>(hi[2]));
    Frustum volume;
    frustumFromBox(volume, corners);

    std::vector<CartImage*> grids;
    std::vector<RotVkNode*> gridNodes;
    for (std::size_t i = 0; i < images.size() && i < nodes.size(); ++i) {
        ImageInterface* image = images[i];
        RotVkNode* node = nodes[i];
        if (image == nullptr || node == nullptr || image->getImageType() != 1) continue;
        if (image->getSizeX() <= 1 || image->getSizeY() <= 1) continue;

        double combined[16], scanToWorld[16], worldToScan[16];
        node->getCombinedTransform(combined, 0);
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) scanToWorld[r * 4 + c] = combined[c * 4 + r];
        minv(4, scanToWorld, worldToScan);
        const VolumeScanWindow seen = finderSlot()(volume, worldToScan, image);

        auto* scanNode = dynamic_cast<ImageNode*>(node);
        if (scanNode != nullptr && scanNode->getImage() != nullptr) {
            // Only the columns the volume needs are read when the scan is
            // loaded again; the reload may put a new image in the node.
            scanNode->addPendingColumnRange(seen.firstColumn, seen.lastColumn, seen.wholeImage, seen.wrapped,
                                            image->getSizeX());
            scanNode->loadImage2();
            scanNode->refreshTwoDImage();
            image = scanNode->getImage();
        }
        auto* scan = dynamic_cast<WZCImage*>(image);
        if (scan == nullptr) continue;
        const int width = scan->getSizeX(), height = scan->getSizeY();
        const int step = volumeSubsampleFactor(volumeColumnSpan(seen, width));
        if (!box) continue;
        for (const VolumeBoxLayout& layout : volumeBoxLayouts(seen, width, step)) {
            PartialBox* partial = scan->addPartialBox(layout.column0, layout.row0, layout.column1, layout.row1);
            partial->gridStep = step;
            partial->volumeMark = 1;
            CartImage& grid = scan->gridOfBox(partial);
            if (!grid.allocate(width, height, layout.column0, layout.row0, layout.cellsAcross, layout.cellsDown,
                               step, step, scan))
                continue;
            grid.fill(seen.minRange, seen.maxRange, scan->displayLookupTable(), false);
            if (i < matrices.size()) grid.setMatrix(matrices[i].data());
            if (!grid.allocatePickSet()) continue;
            grid.clearPickSet();
            grids.push_back(&grid);
            gridNodes.push_back(node);
        }
    }

    if (!grids.empty() && clip) {
        const auto now = std::chrono::system_clock::now().time_since_epoch();
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now);
        const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(now - seconds);
        markGridPointsInView(grids, static_cast<long>(seconds.count()), static_cast<int>(millis.count()));
        cloudFromGridCells(grids, gridNodes);
    }

    std::memcpy(viewRotation, savedRotation, sizeof savedRotation);
    std::memcpy(viewTranslation, savedTranslation, sizeof savedTranslation);
    if (clip && oglClass != nullptr) oglClass->setPerspectiveProjection();
    repaint();
}
