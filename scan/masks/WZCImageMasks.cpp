/*
 * Decides which points of a scan image count, by setting and clearing bits in its masks, where a
 * clear bit leaves the pixel out. One pass clears pixels that are steep against too many
 * neighbours; another keeps at most one point per voxel inside a grid and every valid point
 * outside it. Both finish with syncMasks once their bits are written. The last method combines
 * selected mask types afresh on each call and stores the number of remaining pixels in the header.
 */
#include "scan/images/WZCImage.h"

#include "MixedPixelTest.h"
#include "scan/volumes/VoxelGrid.h"

#include "scanexchange/Xpoint.h"

#include <cmath>
#include <new>
#include <string>
#include <unordered_map>

namespace {

// Two neighbouring points are steep against each other when the step
// between them runs nearly along the ray of the first.
int directionExceeds(const float* a, const float* b, double threshold)
{
    // With p = (10, 0, 0) and q = (10.5, 0.05, 0) the step is (0.5, 0.05, 0), and 0.995 of its
    // unit vector lies along the ray. An angle of 10 degrees gives the threshold 0.985, so this
    // pair is steep.
    const Vector p(a[0], a[1], a[2]), q(b[0], b[1], b[2]);
    const Vector d = q - p;
    // A zero length has no direction to normalise, so a point at the origin or a neighbour equal
    // to the first point counts as not steep.
    if (vectorLengthSquared(p) == 0.0 || vectorLengthSquared(q) == 0.0 || vectorLengthSquared(d) == 0.0)
        return 0;
    return std::fabs(dotProduct(unitVector(p), unitVector(d))) > threshold ? 1 : 0;
}

}  // namespace

void WZCImage::maskMixedPixels(float angle, int maxNeighbours, int visible)
{
    // An image without boxes gets one covering it whole for this run and loses it again after the
    // loop.
    bool addedWhole = false;
    if (partialBoxes.length() == 0) {
        addPartialBox(0, 0, getSizeX(), getSizeY());
        gridOfBox(partialBoxes.tail->element).temporary = 1;
        addedWhole = true;
    }
    List<PartialBox> work;
    appendPartialBoxes(work);
    const int n = work.length();
    ImageMask* mask = cartesianPoints ? getImageMask(MixedPixelMask, false) : nullptr;
    const double threshold = std::fabs(std::cos(angle * M_PI / 180.0));
    const int w = getSizeX(), h = getSizeY();

    int i = 0;
    for (Node<PartialBox>* node = work.head; node; node = node->next, ++i) {
        const PartialBox* box = node->element;
        const std::string text = "Running mixed pixel on " + getName() + " partial " + std::to_string(i + 1) +
                                 " of " + std::to_string(n);
        bool owns = false;
        if (scanHooks.progressBegin)
            owns = scanHooks.progressBegin(text.c_str(), 20, 0) == 0;
        // When progressBegin does not answer 0 the display belongs to someone else: it is only
        // relabelled and restarted here, and never ended.
        if (!owns && scanHooks.progressStep && scanHooks.progressCurrent) {
            if (scanHooks.progressText)
                scanHooks.progressText(text.c_str());
            scanHooks.progressStep(scanHooks.progressCurrent(), 20, 1);
        }
        if (!cartesianPoints) {
            maskMixedPixelsInBox(angle, maxNeighbours, visible, box->column0, box->row0, box->column1, box->row1, 1);
        } else if (mask) {
            // The loops read one neighbour on each side, so column 0 and row 0 are skipped and the
            // far limits stay inside the image. Pixels the loops do not reach keep the mask bits
            // they had.
            const int c0 = box->column0 == 0 ? 1 : box->column0, r0 = box->row0 == 0 ? 1 : box->row0;
            const int c1 = std::min(box->column1, w - 1), r1 = std::min(box->row1, h - 1);
            const int every = (c1 - c0) / 20 > 0 ? (c1 - c0) / 20 : 1;
            float P[3][3][3];
            for (int x = c0; x < c1 - 1; ++x) {
                if ((x - c0) % every == 0 && scanHooks.progressStep && scanHooks.progressCurrent)
                    scanHooks.progressStep(scanHooks.progressCurrent() + 1, 0, 0);
                for (int y = r0; y < r1 - 1; ++y) {
                    for (int dx = -1; dx <= 1; ++dx)
                        for (int dy = -1; dy <= 1; ++dy) {
                            float* p = P[dx + 1][dy + 1];
                            // Clearing first keeps the previous pixel's values out should getPoint
                            // leave p untouched; a zero point then counts as not steep.
                            p[0] = p[1] = p[2] = 0.0f;
                            getPoint(x + dx, y + dy, p);
                        }
                    auto t = [&](int dx, int dy) { return directionExceeds(P[1][1], P[dx + 1][dy + 1], threshold); };
                    int count = t(1, 0) + t(-1, 0);
                    // Further pairs are tested only while the verdict is open: with maxNeighbours
                    // 2, three steep points among the first four decide it and the diagonals are
                    // skipped.
                    if (count <= maxNeighbours)
                        count += t(0, -1) + t(0, 1);
                    if (count <= maxNeighbours)
                        count += t(-1, 1) + t(1, -1);
                    if (count <= maxNeighbours)
                        count += t(-1, -1) + t(1, 1);
                    if (count > maxNeighbours)
                        mask->clearPixel(y, x);
                    else
                        mask->setPixel(y, x);
                }
            }
        }
        if (owns && scanHooks.progressEnd)
            scanHooks.progressEnd();
    }
    if (addedWhole)
        clearPartialBoxes();
    syncMasks();
    work.freeNodes(1);
    if (!cartesianPoints)
        buildDisplayLookupTable();
    else
        autoContrast(0);
}

// The edge length c divides the coordinates and must not be zero. The answer is 0 on success and
// on failure alike, so callers cannot tell them apart by it.
int WZCImage::thinForRegistration(const FloatVector& lower, const FloatVector& upper, float c)
{
    const int W = getSizeX(), H = getSizeY();
    // For each row, the voxel of the last point inside the grid met in an earlier column; 0 until
    // there is one.
    std::unique_ptr<int64_t[]> rowCells(new (std::nothrow) int64_t[size_t(H > 0 ? H : 1)]());
    if (!rowCells)
        return 0;
    VoxelGrid grid;
    grid.init((lower + upper) / 2.0f, lower, upper, c);
    ImageMask* mask = getImageMask(ThinPointsMask, false);
    if (!mask)
        return 0;
    mask->setAll(0);

    progressOwned = 0;
    if (scanHooks.progressBegin) {
        const int answer = scanHooks.progressBegin("Registration. Phase 1 ...", 50, 0);
        progressOwned = answer == 0 ? 1 : 0;
        if (answer != 0 && scanHooks.progressStep)
            scanHooks.progressStep(0, 50, 0);
    }
    std::unordered_map<int64_t, Xpoint> table;
    int64_t lastCell = 0;
    const int every = W < 50 ? 1 : W / 50;
    for (int x = 0; x < W; ++x) {
        if (x % every == 0 && scanHooks.progressStep && scanHooks.progressCurrent) {
            const int p = scanHooks.progressCurrent();
            scanHooks.progressStep(p == 49 ? p : p + 1, 0, 0);
        }
        for (int y = 0; y < H; ++y) {
            if (!isValid(y, x))
                continue;
            float P[3] = {0, 0, 0};
            getPointAt(float(x), float(y), P);
            const int cx = int((P[0] - grid.low.x) / c), cy = int((P[1] - grid.low.y) / c),
                      cz = int((P[2] - grid.low.z) / c);
            if (grid.contains(cx, cy, cz)) {
                // Voxels are numbered with x running fastest: in a grid of 10 x 10 x 10, voxel (2,
                // 3, 1) is 100 + 30 + 2 = 132.
                const int64_t E = int64_t(cz) * grid.countX * grid.countY + int64_t(cy) * grid.countX + cx;
                const int64_t prev = rowCells[size_t(y)];
                rowCells[size_t(y)] = E;
                // The two comparisons spare a table lookup for runs of points in one voxel. If a
                // voxel comes back later, try_emplace keeps its first pixel. As 0 is the starting
                // value of both, voxel 0 is not recorded.
                if (E != prev && E != lastCell && E > 0 && E < grid.cellTotal)
                    table.try_emplace(E, x, y);
                lastCell = E;
            } else {
                mask->setPixel(y, x);
            }
        }
    }
    rowCells.reset();
    for (const auto& entry : table)
        mask->setPixel(entry.second.row, entry.second.column);
    mask->setFlag(true);
    syncMasks();
    return 0;
}

void WZCImage::countUnmaskedPixels()
{
    const int W = getSizeX(), H = getSizeY();
    ImageMask sum("SumMask", 0, W, H, true, true);
    sum.setAll(1);
    for (const ImageMask* m : getMasks()) {
        const int t = m->getType();
        if (t == 4 || t == 8 || t == 9 || t == 11 || t == 12 || t == 13 || t == 14)
            sum |= *m;
    }
    int64_t removed = 0;
    for (int x = 0; x < W; ++x)
        for (int y = 0; y < H; ++y)
            if (sum.testPixel(y, x) == 0)
                ++removed;
    // An image of 100 x 50 pixels with 200 clear bits stores 4800.
    setHeaderParameter(15900, int32_t(int64_t(W) * H - removed));
}
