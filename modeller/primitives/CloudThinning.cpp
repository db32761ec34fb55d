// Thinning a cloud: a copy whose masks keep one point per occupied cube of a
// grid laid over the cloud's points, in the frame of the cloud's node.
#include "Cloud.h"

#include "modeller/entities/EntityHost.h"
#include "modeller/model/ModelDocument.h"
#include "modeller/model/RotVkNode.h"
#include "modeller/solids/ATTRIB_SUBMASK.h"

#include "core/Matrix.h"
#include "scan/images/CartImage.h"
#include "scan/images/WZCImage.h"
#include "scan/images/XYZim.h"
#include "scan/masks/SubMask.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <compare>
#include <cstdint>
#include <iostream>
#include <map>
#include <string>
#include <vector>

namespace {

enum class Walk {
    done,
    skipped,
    missing
};

// Walks the set pixels of one patch (rows outer, columns inner, ascending;
// one pixel per mask cell of a scan image) and hands f each point, taken
// into the cloud node's frame, with its pixel. missing: the scan holding the
// patch is not to be had; skipped: no mask, or a transform that cannot be built.
template <class F>
Walk walkPatch(const ModelDocument* document, const SubCloud& patch, F&& f)
{
    SubMask* m = patch.getSubMask();
    const ATTRIB_SUBMASK* a = patch.getAttribute();
    if (m == nullptr || a == nullptr)
        return Walk::skipped;
    const float* gridPoints = nullptr;
    int64_t gridPixels = 0;
    const CartImage* partial = nullptr;
    if (XYZim* owner = m->getGridOwner()) {
        // The mask's own grid: copies of a scan node hold grids of one name and window.
        const int w[4] = {a->getWindowMinX(), a->getWindowMinY(), a->getWindow2(), a->getWindow3()};
        const RotVkNode* holder = document ? document->findScanNode(a->getXYZimName(), w, owner) : nullptr;
        XYZim* grid = holder ? owner : nullptr;
        if (grid == nullptr || grid->getPointArray() == nullptr)
            return Walk::missing;
        gridPoints = grid->getPointArray();
        gridPixels = grid->pixelCount();
    } else if (m->getScanOwner() != nullptr) {
        partial = m->getScanOwner()->findPartialInfo(*m);
        if (partial == nullptr)
            return Walk::missing;
    } else {
        return Walk::missing;
    }
    matrixStatus = 0;
    const Matrix t = patchTransform(*a);
    if (matrixStatus != 0 || t.data == nullptr) {
        matrixStatus = 0;
        return Walk::skipped;
    }
    const double* T = t.data;
    const int rowStep = gridPoints ? 1 : std::max(1, m->cellHeight);
    const int columnStep = gridPoints ? 1 : std::max(1, m->cellWidth);
    const int64_t rowEnd = int64_t(m->row0) + m->regionHeight, columnEnd = int64_t(m->column0) + m->regionWidth;
    auto visit = [&](int64_t r, int64_t c) {
        const int64_t index = r * m->imageWidth + c;
        FloatVector p;
        if (gridPoints) {
            if (index < 0 || index >= gridPixels)
                return;
            p = FloatVector(gridPoints[3 * index], gridPoints[3 * index + 1], gridPoints[3 * index + 2]);
        } else {
            p = partial->getPointAt(index);
        }
        const float q[3] = {float(T[0] * p.x + T[1] * p.y + T[2] * p.z + T[3]),
                            float(T[4] * p.x + T[5] * p.y + T[6] * p.z + T[7]),
                            float(T[8] * p.x + T[9] * p.y + T[10] * p.z + T[11])};
        // A point that is not finite lies in no cell.
        if (std::isfinite(q[0]) && std::isfinite(q[1]) && std::isfinite(q[2]))
            f(q, int(r), int(c), m);
    };
    const uint32_t* words = m->getWords();
    const bool oneVisitPerCell = rowStep == m->cellHeight && columnStep == m->cellWidth;
    if (words != nullptr && !m->isInverted() && oneVisitPerCell && m->cellWidth > 0 &&
        m->regionWidth % m->cellWidth == 0) {
        // The walk visits one pixel per cell, so the set bits of each row of
        // cells are the pixels: whole empty words are passed over at once.
        const int64_t cellsPerRow = m->regionWidth / m->cellWidth;
        const int64_t bits = int64_t(m->wordCount) * 32;
        for (int64_t r = m->row0, cellRow = 0; r < rowEnd; r += rowStep, ++cellRow) {
            const int64_t first = cellRow * cellsPerRow, last = std::min(first + cellsPerRow, bits);
            for (int64_t k = first; k < last;) {
                const uint32_t word = words[k >> 5] << (k & 31);
                if (word == 0) {
                    k = (k | 31) + 1;
                    continue;
                }
                k += std::countl_zero(word);
                if (k >= last)
                    break;
                visit(r, m->column0 + (k - first) * columnStep);
                ++k;
            }
        }
        return Walk::done;
    }
    for (int64_t r = m->row0; r < rowEnd; r += rowStep)
        for (int64_t c = m->column0; c < columnEnd; c += columnStep)
            if (m->testPixel(int(r), int(c)))
                visit(r, c);
    return Walk::done;
}

// A cell by its indices along the axes; compared as z, then y, then x, so
// that the order is that of the linear key x + y nx + z nx ny without its
// overflow for fine grids over large clouds.
struct CellKey {
    int64_t z, y, x;
    auto operator<=>(const CellKey&) const = default;
};

struct KeptPixel {
    int row = 0, column = 0;
    SubMask* mask = nullptr;
};

int64_t cellIndex(float offset)
{
    constexpr float limit = 4.0e18f;
    if (!(offset > 0.0f))
        return 0;
    return offset >= limit ? int64_t(limit) : int64_t(offset);
}

// The occupied cells of a grid whose cells can be numbered in 64 bits
// (x + y nx + z nx ny): an open-addressing table of the first pixel met in
// each cell. The probes read only the keys, one contiguous array, and a
// point in the cell of the point before it (a scan's neighbouring pixels
// mostly share a cell) is passed over without a probe. Memory grows with
// the occupied cells; no allocation per point.
class CellTable {
public:
    // A cell met before keeps its first pixel.
    void insert(uint64_t key, const KeptPixel& pixel)
    {
        if (key == last_)
            return;
        last_ = key;
        if (2 * (count_ + 1) > keys_.size())
            grow();
        const std::size_t mask = keys_.size() - 1;
        std::size_t i = slotOf(key);
        while (keys_[i] != kEmpty) {
            if (keys_[i] == key)
                return;
            i = (i + 1) & mask;
        }
        keys_[i] = key;
        pixels_[i] = pixel;
        ++count_;
    }
    std::size_t size() const { return count_; }
    // Every kept pixel, in no particular order.
    template <class F>
    void forEach(F&& f) const
    {
        for (std::size_t i = 0; i < keys_.size(); ++i)
            if (keys_[i] != kEmpty)
                f(pixels_[i]);
    }

private:
    static constexpr uint64_t kEmpty = ~uint64_t(0);
    std::size_t slotOf(uint64_t key) const
    {
        // Runs of eight cells along x share one cache line of keys (a scan
        // row walks along such runs, and the next row meets them again);
        // Fibonacci hashing spreads the runs over the table.
        const uint64_t run = ((key >> 3) * 0x9E3779B97F4A7C15ull) >> (shift_ + 3);
        return std::size_t((run << 3) | (key & 7));
    }
    void grow()
    {
        std::vector<uint64_t> oldKeys = std::move(keys_);
        std::vector<KeptPixel> oldPixels = std::move(pixels_);
        const std::size_t capacity = oldKeys.empty() ? std::size_t(1) << 16 : oldKeys.size() * 2;
        keys_.assign(capacity, kEmpty);
        pixels_.resize(capacity);
        shift_ = 64 - std::countr_zero(capacity);
        const std::size_t mask = capacity - 1;
        for (std::size_t k = 0; k < oldKeys.size(); ++k) {
            if (oldKeys[k] == kEmpty)
                continue;
            std::size_t i = slotOf(oldKeys[k]);
            while (keys_[i] != kEmpty)
                i = (i + 1) & mask;
            keys_[i] = oldKeys[k];
            pixels_[i] = oldPixels[k];
        }
    }
    std::vector<uint64_t> keys_;
    std::vector<KeptPixel> pixels_;
    std::size_t count_ = 0;
    uint64_t last_ = kEmpty;
    int shift_ = 64;
};

// Every patch of the cloud walked; false as soon as one is missing.
template <class F>
bool walkCloud(const ModelDocument* document, const Cloud& cloud, F&& f)
{
    Node<SubCloud>* n = cloud.getSubClouds().head;
    for (int i = 0; i < cloud.getSubClouds().count && n != nullptr; ++i, n = n->next)
        if (walkPatch(document, *n->element, f) == Walk::missing)
            return false;
    return true;
}

}  // namespace

void thinCloud(ThreeDEntity* entity, float spacing)
{
    if (entity == nullptr || entity->getEntityKind() != EkCLOUD || !(spacing > 0.0f))
        return;
    auto* source = dynamic_cast<Cloud*>(entity);
    if (source == nullptr)
        return;
    ModelDocument* document = hostDocument(source->getHostNode());
    auto* thinned = new Cloud(*source);

    int64_t pointsIn = 0;
    float low[3] = {0, 0, 0}, high[3] = {0, 0, 0};
    const bool found = walkCloud(document, *thinned, [&](const float* q, int, int, SubMask*) {
        for (int k = 0; k < 3; ++k) {
            if (pointsIn == 0 || q[k] < low[k])
                low[k] = q[k];
            if (pointsIn == 0 || q[k] > high[k])
                high[k] = q[k];
        }
        ++pointsIn;
    });
    // A scan that went away: the copy would keep every point under the
    // source's name, so it goes again and the source stays as it was.
    auto dropCopy = [&] {
        if (ThreeDEntity* p = thinned->getParentEntity())
            p->getChildren().removeElement(thinned);
        else if (RotVkNode* node = thinned->getHostNode())
            node->getObjectList().removeElement(thinned);
        delete thinned;
    };
    if (!found) {
        dropCopy();
        return;
    }

    const float inverse = 1.0f / spacing;
    const float origin[3] = {low[0] - spacing, low[1] - spacing, low[2] - spacing};
    // The cell counts of the grid from the origin to the far corner.
    double cells[3];
    for (int k = 0; k < 3; ++k)
        cells[k] = std::ceil((double(high[k]) + spacing - origin[k]) / spacing);
    // Setting a mask's pixels does not depend on their order: the kept
    // pixels are set as the table holds them, with no sort.
    std::vector<KeptPixel> kept;
    bool walked = false;
    if (cells[0] * cells[1] * cells[2] < 9.0e18) {
        const uint64_t nx = uint64_t(cells[0]), nxy = nx * uint64_t(cells[1]);
        CellTable table;
        walked = walkCloud(document, *thinned, [&](const float* q, int row, int column, SubMask* mask) {
            const uint64_t key = uint64_t(cellIndex((q[0] - origin[0]) * inverse)) +
                                 uint64_t(cellIndex((q[1] - origin[1]) * inverse)) * nx +
                                 uint64_t(cellIndex((q[2] - origin[2]) * inverse)) * nxy;
            table.insert(key, KeptPixel{row, column, mask});
        });
        if (walked) {
            kept.reserve(table.size());
            table.forEach([&](const KeptPixel& pixel) { kept.push_back(pixel); });
        }
    } else {
        // A grid too fine to number its cells in 64 bits: keyed by the three indices.
        std::map<CellKey, KeptPixel> cellsKept;
        walked = walkCloud(document, *thinned, [&](const float* q, int row, int column, SubMask* mask) {
            const CellKey key{cellIndex((q[2] - origin[2]) * inverse), cellIndex((q[1] - origin[1]) * inverse),
                              cellIndex((q[0] - origin[0]) * inverse)};
            cellsKept.try_emplace(key, KeptPixel{row, column, mask});
        });
        for (const auto& [key, pixel] : cellsKept)
            kept.push_back(pixel);
    }
    if (!walked) {
        dropCopy();
        return;
    }

    Node<SubCloud>* n = thinned->getSubClouds().head;
    for (int i = 0; i < thinned->getSubClouds().count && n != nullptr; ++i, n = n->next)
        if (SubMask* m = n->element->getSubMask())
            m->clearAll();
    std::cout << "Points in " << pointsIn << " Points out " << kept.size() << std::endl;
    for (const KeptPixel& pixel : kept)
        pixel.mask->setPixel(pixel.row, pixel.column);

    source->setSelected(false);
    thinned->setSelected(true);
    thinned->recountPoints();
    const std::string name = std::string(source->getName()) + "_thinned";
    thinned->setName(name.c_str());
    thinned->createTreeItem(thinned->getHostNode());
    if (document)
        document->noteHistoryState(1);
}

int gatherCloudPoints(const ModelDocument* document, const Cloud& cloud, Vector* out, int capacity)
{
    int gathered = 0;
    for (const Node<SubCloud>* n = cloud.getSubClouds().head; n != nullptr && gathered < capacity; n = n->next) {
        walkPatch(document, *n->element, [&](const float* q, int, int, SubMask*) {
            if (gathered < capacity)
                out[gathered++] = Vector(q[0], q[1], q[2]);
        });
    }
    return gathered;
}
