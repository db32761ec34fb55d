#include "PlanViewGenerator.h"

#include "modeller/model/ImageNode.h"

#include "core/PlaneLineGeometry.h"
#include "scan/images/ImageInterface.h"

#include <algorithm>
#include <cmath>
#include <iostream>

namespace {

Vector apply(const double* m, const Vector& p)
{
    return Vector(m[0] * p.x + m[1] * p.y + m[2] * p.z + m[3], m[4] * p.x + m[5] * p.y + m[6] * p.z + m[7],
                  m[8] * p.x + m[9] * p.y + m[10] * p.z + m[11]);
}

// Threshold cells by the window's aspect ratio (columns / rows).
void thresholdCells(double aspect, int& d, int& e)
{
    struct Cells {
        double below;
        int d, e;
    };
    static const Cells table[] = {{0.09375, 1, 16}, {0.425, 2, 8}, {0.8, 3, 5}, {1.25, 4, 4}, {2.3529411764705883, 5, 3}, {10.666666666666666, 8, 2}};
    for (const Cells& c : table)
        if (aspect < c.below) {
            d = c.d;
            e = c.e;
            return;
        }
    d = 16;
    e = 1;
}

bool isMissing(QRgb pixel) { return (pixel & 0x00FFFFFFu) == (orthophotoMissingPixel & 0x00FFFFFFu); }

}  // namespace

void PlanViewGenerator::paintWindow(ImagePartialInfo& window)
{
    if (window.node == nullptr || window.node->getImage() == nullptr)
        return;
    paintWindowFrom(*window.node->getImage(), window);
}

void PlanViewGenerator::paintWindowFrom(ImageInterface& image, ImagePartialInfo& w)
{
    if (pixelsPerMetre <= 0 || orthophotoImage.isNull() ||
        orthophotoZBuffer.size() != std::size_t(width) * std::size_t(height))
        return;
    const int t = parameters.previewOnly ? 8 : 1;
    const int sizeX = image.getSizeX(), sizeY = image.getSizeY();
    // Bounds beyond the scan are cut to it (9999 stands for its last column).
    int maxCol = w.maxCol == 9999 ? sizeX : std::min(w.maxCol, sizeX);
    int maxRow = std::min(w.maxRow, sizeY);
    const int minCol = std::max(w.minCol, 0), minRow = std::max(w.minRow, 0);
    if (maxCol <= minCol || maxRow <= minRow)
        return;
    const double colSpan = maxCol - minCol, rowSpan = maxRow - minRow;

    int cellsD = 1, cellsE = 1;
    nearRange.clear();
    farRange.clear();
    if (parameters.enlargePixels) {
        thresholdCells(colSpan / rowSpan, cellsD, cellsE);
        angularStep = image.getRowAngleStep() * 0.017453292519943295;
        nearRange.assign(std::size_t(cellsD * cellsE), 0.0);
        farRange.assign(std::size_t(cellsD * cellsE), 0.0);
        const Vector n(parameters.planeNormal.x, parameters.planeNormal.y, parameters.planeNormal.z);
        for (int i = 0; i < cellsD; ++i)
            for (int j = 0; j < cellsE; ++j) {
                const int col = minCol + ((maxCol - minCol) / cellsD) * i;
                const int row = minRow + ((maxRow - minRow) / cellsE) * j;
                float p[3] = {0, 0, 0};
                image.getPoint(col, row, p);
                const double theta = angleBetween(n, Vector(p[0], p[1], p[2]));
                const double r = parameters.pixelSize / (std::tan(theta) - std::tan(theta - angularStep));
                nearRange[std::size_t(i * cellsE + j)] = r;
                farRange[std::size_t(i * cellsE + j)] = 1.6 * r;
            }
    }

    const Vector n(parameters.planeNormal.x, parameters.planeNormal.y, parameters.planeNormal.z);
    const double ppm = pixelsPerMetre;
    int smallest = 256, largest = 0;
    const PlanViewProgressStep step = planViewProgressStepCallback();
    for (int col = minCol; col < maxCol; col += t) {
        progressCount += t;
        if (progressCount % 100 == 0 && step != nullptr)
            step(progressHandle, progressCount, 0, 0);
        for (int row = minRow; row < maxRow; row += t) {
            if (!image.isValid(row, col))
                continue;
            Vector P;
            if (!image.getPointD(col, row, P))
                continue;
            const Vector W = apply(w.scanToWorld, P);
            double depth = 0.0;
            const Vector Q = projectOntoPlaneWithOffset(W, n, parameters.planeDistance, depth);
            const Vector plane = apply(worldToPlane, Q);
            const double dy = plane.y - minY, dz = plane.z - minZ;
            const double range = image.getRange(col, row);
            const int value =
                parameters.normaliseIntensity ? image.getCorrectedIntensity(col, row) : image.getIntensity(col, row);
            if (parameters.normaliseIntensity) {
                smallest = std::min(smallest, value);
                largest = std::max(largest, value);
            }
            int e = 0;
            if (parameters.enlargePixels) {
                const int ci = std::min(cellsD - 1, int(std::floor((col - minCol) / colSpan * cellsD)));
                const int cj = std::min(cellsE - 1, int(std::floor((row - minRow) / rowSpan * cellsE)));
                const std::size_t cell = std::size_t(ci * cellsE + cj);
                e = range < nearRange[cell] ? 0 : range < farRange[cell] ? 1
                                                                         : 2;
            }
            if (!(dy > 0 && dy < (width - e - t) / ppm && dz > 0 && dz < (height - e - t) / ppm &&
                  depth < parameters.depthForward && depth > -parameters.depthBackward))
                continue;
            const double x = ppm * dy, k = ppm * dz;
            if (e == 0)
                paintBlock(x, k, t, t, depth, value);
            else if (e == 1)
                for (int u = 0; u < 2; ++u)
                    for (int v = 0; v < 2; ++v)
                        paintBlock2x2(x + u, k + v, t, t, depth + 0.05, value);
            else
                for (int u = 0; u < 3; ++u)
                    for (int v = 0; v < 3; ++v)
                        paintBlock3x3(x + u, k + v, t, t, depth + 0.1, value);
        }
    }
    if (parameters.normaliseIntensity)
        std::cout << "mini " << smallest << " maxi " << largest << std::endl;
    nearRange.clear();
    farRange.clear();
}

void PlanViewGenerator::paintBlock(double x, double k, int nx, int ny, double depth, int value)
{
    paintBlockAt(x, k, nx, ny, depth, value);
}

void PlanViewGenerator::paintBlock2x2(double x, double k, int nx, int ny, double depth, int value)
{
    paintBlockAt(x, k, nx, ny, depth, value);
}

void PlanViewGenerator::paintBlock3x3(double x, double k, int nx, int ny, double depth, int value)
{
    paintBlockAt(x, k, nx, ny, depth, value);
}

void PlanViewGenerator::paintBlockAt(double x, double k, int nx, int ny, double depth, int value)
{
    const int c = int(x), kk = int(k);
    if (c < 0 || kk < 0 || c >= width || kk >= height)
        return;
    float* z = orthophotoZBuffer.data();
    // Only the block's first pixel decides.
    if (!(z[std::size_t(c) + std::size_t(kk) * std::size_t(width)] > depth))
        return;
    int g = 0;
    if (intensityMax != intensityMin) {
        const double level =
            (double(static_cast<std::uint16_t>(value)) - intensityMin) * 255.0 / (double(intensityMax) - intensityMin);
        g = int(std::clamp(std::trunc(level), 0.0, 255.0));
    }
    const QRgb grey = 0xFF000000u | QRgb(g) * 0x010101u;
    for (int i = 0; i < nx && c + i < width; ++i)
        for (int j = 0; j < ny && kk + j < height; ++j) {
            z[std::size_t(c + i) + std::size_t(kk + j) * std::size_t(width)] = float(depth);
            orthophotoImage.setPixel(c + i, height - kk - j - 1, grey);
        }
}

void PlanViewGenerator::fillMissingPixels(int limit)
{
    if (orthophotoImage.isNull())
        return;
    const int w = orthophotoImage.width(), h = orthophotoImage.height();
    int firstCount = -1;
    for (;;) {
        int filled = 0;
        for (int x = 1; x < w - 1; ++x)
            for (int y = 1; y < h - 1; ++y) {
                if (!isMissing(orthophotoImage.pixel(x, y)))
                    continue;
                int missing = 0, sum = 0;
                for (int dx = -1; dx <= 1; ++dx)
                    for (int dy = -1; dy <= 1; ++dy) {
                        if (dx == 0 && dy == 0)
                            continue;
                        const QRgb p = orthophotoImage.pixel(x + dx, y + dy);
                        if (isMissing(p))
                            ++missing;
                        else
                            sum += qBlue(p);
                    }
                if (missing > limit - 1 || missing == 8)
                    continue;
                const int g = sum / (8 - missing);
                orthophotoImage.setPixel(x, y, 0xFF000000u | QRgb(g) * 0x010101u);
                ++filled;
            }
        if (firstCount < 0)
            firstCount = filled;
        if (filled == 0 || filled < firstCount / 100)
            break;
    }
}
