/*
 * Grows labelled pixel regions over an image and fits a plane or cylinder to their points, and
 * builds the edge mask that can bound such growth. computeEdgeMask clears mask 4 where the surface
 * bends, and growImageRegion treats cleared pixels as barriers, so the mask has to be computed
 * before growing for it to have an effect. Both read 3D points through pointOf, which takes column
 * before row, while pixel pairs and mask calls use row first.
 */
#include "ImageRegionGrow.h"

#include "ImageCore.h"
#include "ImageMask.h"
#include "RegionFit.h"

#include "core/fit/PlaneFits.h"
#include "core/fit/RobustFitter.h"
#include "core/fit/ShapeFits.h"

#include <cmath>
#include <cstdlib>
#include <deque>
#include <vector>

namespace {

// Leaves p untouched when the image has no point at the pixel.
bool pointOf(ImageCore* image, int column, int row, Vector& p)
{
    float f[3] = {0, 0, 0};
    if (!image->getPoint(column, row, f))
        return false;
    p = Vector(f[0], f[1], f[2]);
    return true;
}

} // namespace

// Floods breadth-first over the four direct neighbours, collecting points as pixels leave the
// queue, then fits them. labels, and edges when given, are row-major arrays of image size, where
// label -1 means free. id must not be -1, since the new label is what keeps a pixel from being
// queued again.
int growImageRegion(ImageCore* image, const uint8_t* edges, int32_t* labels, int row0, int column0, int row1,
                    int column1, int id, RegionFit& region, const RegionFitKinds& kinds, const RobustFitter* fitter)
{
    if (!image || !labels)
        return -1;
    const int width = image->getSizeX(), height = image->getSizeY();
    const ImageMask* edgeMask = image->hasImageMask(4) ? image->findImageMask(4) : nullptr;
    // The bounds test comes first because the index is only meaningful inside the image. An edge
    // mask whose size differs from the image's is ignored.
    auto open = [&](int r, int c) {
        if (r < 0 || c < 0 || r >= height || c >= width)
            return false;
        const size_t i = size_t(r) * size_t(width) + size_t(c);
        if (labels[i] != -1 || (edges && edges[i]) || !image->isValid(r, c))
            return false;
        return !(edgeMask && edgeMask->getWidth() == width && edgeMask->getHeight() == height &&
                 edgeMask->testPixel(r, c) == 0);
    };
    // The seed line, pixel by pixel.
    std::vector<std::pair<int, int>> seed;
    {
        // Bresenham's line, both ends included. From (0, 0) to (1, 3) err starts at 2 and the
        // pixels are (0, 0), (0, 1), (1, 2), (1, 3).
        int r = row0, c = column0;
        const int dr = std::abs(row1 - row0), dc = std::abs(column1 - column0);
        const int sr = row0 < row1 ? 1 : -1, sc = column0 < column1 ? 1 : -1;
        int err = dc - dr;
        for (;;) {
            // Nothing has been labelled yet, so giving up here leaves labels and region as they
            // were.
            if (!open(r, c))
                return -1;
            seed.emplace_back(r, c);
            if (r == row1 && c == column1)
                break;
            const int e2 = 2 * err;
            if (e2 > -dr) {
                err -= dr;
                c += sc;
            }
            if (e2 < dc) {
                err += dc;
                r += sr;
            }
        }
    }
    region.pixels.clear();
    region.workPixels.clear();
    std::deque<std::pair<int, int>> queue;
    for (const auto& [r, c] : seed) {
        const size_t i = size_t(r) * size_t(width) + size_t(c);
        if (labels[i] == -1) {
            // Labelled on entering the queue, not on leaving it, so two neighbours cannot both
            // queue the same pixel.
            labels[i] = id;
            queue.emplace_back(r, c);
        }
    }
    region.firstRow = region.lastRow = row0;
    region.firstColumn = region.lastColumn = column0;
    std::vector<Vector> points;
    while (!queue.empty()) {
        const auto [r, c] = queue.front();
        queue.pop_front();
        region.pixels.emplace_back(r, c);
        region.firstRow = std::min(region.firstRow, r);
        region.lastRow = std::max(region.lastRow, r);
        region.firstColumn = std::min(region.firstColumn, c);
        region.lastColumn = std::max(region.lastColumn, c);
        Vector p;
        // A pixel without a point still belongs to the region and passes growth on, but adds
        // nothing to the fit, so n can be smaller than the pixel count.
        if (pointOf(image, c, r, p))
            points.push_back(p);
        static const int nr[4] = {-1, 1, 0, 0}, nc[4] = {0, 0, -1, 1};
        for (int k = 0; k < 4; ++k) {
            const int rr = r + nr[k], cc = c + nc[k];
            if (open(rr, cc)) {
                labels[size_t(rr) * size_t(width) + size_t(cc)] = id;
                queue.emplace_back(rr, cc);
            }
        }
    }
    const int n = int(points.size());
    region.kind = 0;
    // The smallest share of points a surface must explain; with 0.3 and 200 points, at least 60.
    const double wanted = fitter ? fitter->minInlierFraction : 0.3;
    double bestRms = 1e300;
    if (kinds.plane && n >= 3) {
        Vector normal;
        double offset = 0, fraction = 0, rms = 0;
        std::vector<uint8_t> flags(static_cast<size_t>(n));
        if (fitPlaneToPoints(points.data(), n, fitter, normal, offset, fraction, rms, flags.data()) &&
            fraction >= wanted) {
            region.kind = 1;
            region.setPlane(normal, offset);
            bestRms = rms;
        }
    }
    if (kinds.cylinder && n >= 6) {
        Vector start, end;
        double radius = 0, fraction = 0, rms = 0;
        std::vector<uint8_t> flags(static_cast<size_t>(n));
        // An accepted plane takes precedence: the cylinder is taken only while kind is still 0.
        if (fitCylinderSpan(points.data(), flags.data(), n, fitter, start, end, radius, fraction, rms) &&
            fraction >= wanted && rms < bestRms && region.kind == 0) {
            region.kind = 2;
            region.setCylinder(radius, start, end);
        }
    }
    if (region.kind == 0) {
        // Growth entered only pixels labelled -1, so writing -1 restores the labels exactly.
        // region.pixels and the bounds stay filled.
        for (const auto& [r, c] : region.pixels)
            labels[size_t(r) * size_t(width) + size_t(c)] = -1;
        return 0;
    }
    return 1;
}

bool computeEdgeMask(ImageCore* image, double angle, int step, int)
{
    if (!image)
        return false;
    ImageMask* mask = image->getImageMask(4, false);
    if (!mask)
        return false;
    const int width = image->getSizeX(), height = image->getSizeY();
    if (mask->getWidth() != width || mask->getHeight() != height)
        return false;
    if (step < 1)
        step = 1;
    // A larger turn has a smaller cosine, so turns tests for less than the limit: at 30 degrees
    // the limit is about 0.866, and a 60 degree turn, with cosine 0.5, is an edge.
    const double limit = std::cos(angle * M_PI / 180.0);
    auto turns = [&](const Vector& a, const Vector& p, const Vector& b) {
        const Vector u = p - a, v = b - p;
        // Coinciding points give no direction to normalise, so they count as no turn.
        if (vectorLengthSquared(u) == 0 || vectorLengthSquared(v) == 0)
            return false;
        return dotProduct(unitVector(u), unitVector(v)) < limit;
    };
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c) {
            Vector p, a, b;
            bool edge = false;
            if (pointOf(image, c, r, p)) {
                // The row direction is tried first, the column direction only if that found no
                // edge. A direction is skipped when a neighbour lies outside the image or has no
                // point.
                if (c - step >= 0 && c + step < width && pointOf(image, c - step, r, a) && pointOf(image, c + step, r, b))
                    edge = turns(a, p, b);
                if (!edge && r - step >= 0 && r + step < height && pointOf(image, c, r - step, a) &&
                    pointOf(image, c, r + step, b))
                    edge = turns(a, p, b);
            }
            // Both outcomes are written, so the mask's earlier content is fully replaced. Pixels
            // without a point are set, not marked as edges.
            if (edge)
                mask->clearPixel(r, c);
            else
                mask->setPixel(r, c);
        }
    return true;
}
