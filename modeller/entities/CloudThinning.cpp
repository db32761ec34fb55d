// Thinning a cloud: a copy whose masks keep one point per occupied cube of a
// grid laid over the cloud's points, in the frame of the cloud's node.
#include "Cloud.h"

#include "modeller/entities/EntityHost.h"
#include "modeller/solids/ATTRIB_SUBMASK.h"

#include "core/Matrix.h"
#include "core/fit/ParallelBlocks.h"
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
#include <utility>
#include <vector>

namespace {

enum class Walk {
    done,
    skipped,
    missing
};

// One patch made ready to walk: where its points come from, its transform
// into the cloud node's frame, and the rows it covers. missing: the scan
// holding the patch is not to be had; skipped: no mask, or a transform that
// cannot be built.
struct PatchWalk {
    Walk status = Walk::skipped;
    SubMask* mask = nullptr;
    const float* gridPoints = nullptr;
    int64_t gridPixels = 0;
    const CartImage* partial = nullptr;
    double T[12] = {};
    int rowStep = 1, columnStep = 1;
    int64_t rowEnd = 0, columnEnd = 0;
    // The number of rows the walk visits, and the pixels each may visit.
    int64_t rows() const { return mask ? (rowEnd - mask->row0 + rowStep - 1) / rowStep : 0; }
    int64_t rowWidth() const { return mask ? (columnEnd - mask->column0 + columnStep - 1) / columnStep : 0; }
};

PatchWalk preparePatch(const ModelDocument* document, const SubCloud& patch)
{
    PatchWalk w;
    SubMask* m = patch.getSubMask();
    const ATTRIB_SUBMASK* a = patch.getAttribute();
    if (m == nullptr || a == nullptr)
        return w;
    if (XYZim* owner = m->getGridOwner()) {
        // The mask's own grid: copies of a scan node hold grids of one name and window.
        const int window[4] = {a->getWindowMinX(), a->getWindowMinY(), a->getWindow2(), a->getWindow3()};
        const RotVkNode* holder = documentFindScanNode(document, a->getXYZimName(), window, owner);
        XYZim* grid = holder ? owner : nullptr;
        if (grid == nullptr || grid->getPointArray() == nullptr) {
            w.status = Walk::missing;
            return w;
        }
        w.gridPoints = grid->getPointArray();
        w.gridPixels = grid->pixelCount();
    } else if (m->getScanOwner() != nullptr) {
        w.partial = m->getScanOwner()->findPartialInfo(*m);
        if (w.partial == nullptr) {
            w.status = Walk::missing;
            return w;
        }
    } else {
        w.status = Walk::missing;
        return w;
    }
    matrixStatus = 0;
    const Matrix t = patchTransform(*a);
    if (matrixStatus != 0 || t.data == nullptr) {
        matrixStatus = 0;
        return w;
    }
    std::copy(t.data, t.data + 12, w.T);
    w.mask = m;
    w.rowStep = w.gridPoints ? 1 : std::max(1, m->cellHeight);
    w.columnStep = w.gridPoints ? 1 : std::max(1, m->cellWidth);
    w.rowEnd = int64_t(m->row0) + m->regionHeight;
    w.columnEnd = int64_t(m->column0) + m->regionWidth;
    w.status = Walk::done;
    return w;
}

// Points of one stretch of a walk, handed on together so that the work on
// them runs in tight loops over contiguous arrays rather than a call per
// point: each entry with its pixel and its point in the cloud node's frame.
struct PointBatch {
    static constexpr int capacity = 512;
    int count = 0;
    SubMask* mask = nullptr;
    int rows[capacity];
    int columns[capacity];
    float q[capacity][3];
};

// The point of a pixel taken into the cloud node's frame; false when it is
// not finite, and so lies in no cell.
inline bool transformed(const double* T, const FloatVector& p, float* q)
{
    q[0] = float(T[0] * p.x + T[1] * p.y + T[2] * p.z + T[3]);
    q[1] = float(T[4] * p.x + T[5] * p.y + T[6] * p.z + T[7]);
    q[2] = float(T[8] * p.x + T[9] * p.y + T[10] * p.z + T[11]);
    return std::isfinite(q[0]) && std::isfinite(q[1]) && std::isfinite(q[2]);
}

// Walks the set pixels of the walk's rows [firstRow, lastRow) (counted from
// the patch's first row; rows outer, columns inner, ascending; one pixel per
// mask cell of a scan image) and hands g batches of their points, taken
// into the cloud node's frame, in that order. Only for a walk that is done.
template <class G>
void walkBatches(const PatchWalk& w, int64_t firstRow, int64_t lastRow, G&& g)
{
    SubMask* m = w.mask;
    const double* T = w.T;
    PointBatch batch;
    batch.mask = m;
    const int64_t imageWidth = m->imageWidth;
    const float* gridPoints = w.gridPoints;
    const int64_t gridPixels = w.gridPixels;
    // Pixels [c, c + n * step) of row r, in order.
    auto visitSpan = [&](int64_t r, int64_t c, int64_t n, int64_t step) {
        for (int64_t j = 0; j < n; ++j, c += step) {
            const int64_t index = r * imageWidth + c;
            FloatVector p;
            if (gridPoints) {
                if (index < 0 || index >= gridPixels)
                    continue;
                p = FloatVector(gridPoints[3 * index], gridPoints[3 * index + 1], gridPoints[3 * index + 2]);
            } else {
                p = w.partial->getPointAt(index);
            }
            const int i = batch.count;
            if (!transformed(T, p, batch.q[i]))
                continue;
            batch.rows[i] = int(r);
            batch.columns[i] = int(c);
            if (++batch.count == PointBatch::capacity) {
                g(std::as_const(batch));
                batch.count = 0;
            }
        }
    };
    const int64_t rowBegin = m->row0 + firstRow * w.rowStep;
    const int64_t rowStop = std::min(w.rowEnd, m->row0 + lastRow * w.rowStep);
    const uint32_t* words = m->getWords();
    const bool oneVisitPerCell = w.rowStep == m->cellHeight && w.columnStep == m->cellWidth;
    if (words != nullptr && !m->isInverted() && oneVisitPerCell && m->cellWidth > 0 &&
        m->regionWidth % m->cellWidth == 0) {
        // The walk visits one pixel per cell, so the set bits of each row of
        // cells are the pixels: whole empty words are passed over at once,
        // and each run of set bits is one span.
        const int64_t cellsPerRow = m->regionWidth / m->cellWidth;
        const int64_t bits = int64_t(m->wordCount) * 32;
        for (int64_t r = rowBegin, cellRow = firstRow; r < rowStop; r += w.rowStep, ++cellRow) {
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
                // The ones from k to the end of its word at most.
                const int64_t ones = std::min<int64_t>(std::countl_one(words[k >> 5] << (k & 31)), last - k);
                visitSpan(r, m->column0 + (k - first) * w.columnStep, ones, w.columnStep);
                k += ones;
            }
        }
    } else {
        for (int64_t r = rowBegin; r < rowStop; r += w.rowStep)
            for (int64_t c = m->column0; c < w.columnEnd; c += w.columnStep)
                if (m->testPixel(int(r), int(c)))
                    visitSpan(r, c, 1, w.columnStep);
    }
    if (batch.count > 0)
        g(std::as_const(batch));
}

// As walkBatches, one point at a time: f(q, row, column, mask).
template <class F>
void walkRows(const PatchWalk& w, int64_t firstRow, int64_t lastRow, F&& f)
{
    walkBatches(w, firstRow, lastRow, [&f](const PointBatch& b) {
        for (int i = 0; i < b.count; ++i)
            f(b.q[i], b.rows[i], b.columns[i], b.mask);
    });
}

template <class F>
Walk walkPatch(const ModelDocument* document, const SubCloud& patch, F&& f)
{
    const PatchWalk w = preparePatch(document, patch);
    if (w.status == Walk::done)
        walkRows(w, 0, w.rows(), f);
    return w.status;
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
    // A cell met before keeps its first pixel; true when the cell is new.
    bool insert(uint64_t key, const KeptPixel& pixel)
    {
        if (key == last_)
            return false;
        last_ = key;
        if (2 * (count_ + 1) > keys_.size())
            grow();
        const std::size_t mask = keys_.size() - 1;
        std::size_t i = slotOf(key);
        while (keys_[i] != kEmpty) {
            if (keys_[i] == key)
                return false;
            i = (i + 1) & mask;
        }
        keys_[i] = key;
        pixels_[i] = pixel;
        ++count_;
        return true;
    }
    std::size_t size() const { return count_; }
    bool contains(uint64_t key) const
    {
        if (keys_.empty())
            return false;
        const std::size_t mask = keys_.size() - 1;
        for (std::size_t i = slotOf(key); keys_[i] != kEmpty; i = (i + 1) & mask)
            if (keys_[i] == key)
                return true;
        return false;
    }
    // Every cell with its kept pixel, in no particular order.
    template <class F>
    void forEach(F&& f) const
    {
        for (std::size_t i = 0; i < keys_.size(); ++i)
            if (keys_[i] != kEmpty)
                f(keys_[i], pixels_[i]);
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

// A run of rows of one patch: the piece of work the passes share out
// between threads, in walk order.
struct RowRun {
    const PatchWalk* walk = nullptr;
    int64_t first = 0, last = 0;
};

// The points of one run and the box around them.
struct RunBounds {
    int64_t count = 0;
    float low[3] = {0, 0, 0}, high[3] = {0, 0, 0};
    void add(const float* q)
    {
        for (int k = 0; k < 3; ++k) {
            if (count == 0 || q[k] < low[k])
                low[k] = q[k];
            if (count == 0 || q[k] > high[k])
                high[k] = q[k];
        }
        ++count;
    }
    // As adding the points one by one, with the first-point test out of the
    // loop so that the comparisons run as minimum and maximum steps.
    void add(const PointBatch& b)
    {
        if (b.count == 0)
            return;
        if (count == 0)
            for (int k = 0; k < 3; ++k)
                low[k] = high[k] = b.q[0][k];
        float lo[3] = {low[0], low[1], low[2]}, hi[3] = {high[0], high[1], high[2]};
        for (int i = 0; i < b.count; ++i)
            for (int k = 0; k < 3; ++k) {
                const float v = b.q[i][k];
                lo[k] = v < lo[k] ? v : lo[k];
                hi[k] = v > hi[k] ? v : hi[k];
            }
        for (int k = 0; k < 3; ++k) {
            low[k] = lo[k];
            high[k] = hi[k];
        }
        count += b.count;
    }
    void add(const RunBounds& other)
    {
        if (other.count == 0)
            return;
        for (int k = 0; k < 3; ++k) {
            if (count == 0 || other.low[k] < low[k])
                low[k] = other.low[k];
            if (count == 0 || other.high[k] > high[k])
                high[k] = other.high[k];
        }
        count += other.count;
    }
};

// Runs job(j) for every j in [0, jobs) on the process's workers, up to
// `threads` threads with the calling one; an exception of a job is thrown
// again here.
template <class F>
void runJobs(int threads, int64_t jobs, F&& job)
{
    auto one = [&job](int j) { job(int64_t(j)); };
    using One = decltype(one);
    parallelblocks::runBlocks(
        int(jobs), threads, [](void* c, int j) { (*static_cast<One*>(c))(j); }, &one);
}

// The kept pixels of the stretches, one after another.
void joinKept(std::vector<std::vector<KeptPixel>>& keptBy, std::vector<KeptPixel>& kept)
{
    std::size_t total = 0;
    for (const std::vector<KeptPixel>& k : keptBy)
        total += k.size();
    kept.reserve(total);
    for (std::vector<KeptPixel>& k : keptBy) {
        kept.insert(kept.end(), k.begin(), k.end());
        k = std::vector<KeptPixel>();
    }
}

// The bits of a grid marked one per cell and thread take at least this
// much memory if need be, at most eight bytes a point beyond it, and never
// more than the cap; a grid of more cells goes to the tables.
constexpr double minBitBytes = double(1 << 24);
constexpr double maxBitBytes = double(1 << 30);

// Pixels a run covers at most; small enough that the threads share the
// work evenly, large enough that a run costs more than taking it.
constexpr int64_t runPixels = int64_t(1) << 16;
// Below this many pixels the walk stays on the calling thread.
constexpr int64_t pixelsForThreads = int64_t(1) << 20;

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

    // A scan that went away: the copy would keep every point under the
    // source's name, so it goes again and the source stays as it was.
    auto dropCopy = [&] {
        if (ThreeDEntity* p = thinned->getParentEntity())
            p->getChildren().removeElement(thinned);
        else if (List<ThreeDEntity>* objects = hostObjectList(thinned->getHostNode()))
            objects->removeElement(thinned);
        delete thinned;
    };
    std::vector<PatchWalk> walks;
    {
        Node<SubCloud>* n = thinned->getSubClouds().head;
        for (int i = 0; i < thinned->getSubClouds().count && n != nullptr; ++i, n = n->next) {
            PatchWalk w = preparePatch(document, *n->element);
            if (w.status == Walk::missing) {
                dropCopy();
                return;
            }
            if (w.status == Walk::done)
                walks.push_back(w);
        }
    }
    // The patches cut into runs of rows, in walk order: each pass shares the
    // runs out between threads, and the first pixel met in a cell is the one
    // the whole walk in this order would meet first.
    std::vector<RowRun> runs;
    int64_t area = 0;
    for (const PatchWalk& w : walks) {
        const int64_t rows = w.rows(), width = std::max<int64_t>(1, w.rowWidth());
        const int64_t rowsPerRun = std::max<int64_t>(1, runPixels / width);
        for (int64_t r = 0; r < rows; r += rowsPerRun)
            runs.push_back(RowRun{&w, r, std::min(rows, r + rowsPerRun)});
        area += rows * width;
    }
    const int threads = area >= pixelsForThreads ? parallelblocks::threadsFor(0) : 1;

    std::vector<RunBounds> runBounds(runs.size());
    runJobs(threads, int64_t(runs.size()), [&](int64_t j) {
        RunBounds& b = runBounds[std::size_t(j)];
        walkBatches(*runs[std::size_t(j)].walk, runs[std::size_t(j)].first, runs[std::size_t(j)].last,
                    [&b](const PointBatch& batch) { b.add(batch); });
    });
    RunBounds bounds;
    for (const RunBounds& b : runBounds)
        bounds.add(b);
    const int64_t pointsIn = bounds.count;
    const float* low = bounds.low;
    const float* high = bounds.high;

    const float inverse = 1.0f / spacing;
    const float origin[3] = {low[0] - spacing, low[1] - spacing, low[2] - spacing};
    // The cell counts of the grid from the origin to the far corner.
    double cells[3];
    for (int k = 0; k < 3; ++k)
        cells[k] = std::ceil((double(high[k]) + spacing - origin[k]) / spacing);
    // Setting a mask's pixels does not depend on their order: the kept
    // pixels are set as the table holds them, with no sort.
    std::vector<KeptPixel> kept;
    if (cells[0] * cells[1] * cells[2] < 9.0e18) {
        const uint64_t nx = uint64_t(cells[0]), nxy = nx * uint64_t(cells[1]);
        // Each thread takes one stretch of runs, about as many points as
        // the others, so that the stretches in their order are the walk.
        const int groups = int(std::min<int64_t>(threads, int64_t(runs.size())));
        std::vector<std::size_t> groupStart(std::size_t(groups) + 1, runs.size());
        groupStart[0] = 0;
        for (std::size_t i = 0, g = 1, seen = 0; i < runs.size() && g < std::size_t(groups); ++i) {
            seen += std::size_t(runBounds[i].count);
            while (g < std::size_t(groups) && seen * std::size_t(groups) >= std::size_t(pointsIn) * g)
                groupStart[g++] = i + 1;
        }
        // The cell keys of a batch's points, in its order.
        auto keysOf = [&](const PointBatch& b, uint64_t* keys) {
            for (int i = 0; i < b.count; ++i)
                keys[i] = uint64_t(cellIndex((b.q[i][0] - origin[0]) * inverse)) +
                          uint64_t(cellIndex((b.q[i][1] - origin[1]) * inverse)) * nx +
                          uint64_t(cellIndex((b.q[i][2] - origin[2]) * inverse)) * nxy;
        };
        // A grid of few cells for its points is marked in one bit per cell
        // and thread: a point costs one bit test in a small array, and the
        // cells met by a stretch are listed as they are first met. A key past
        // the bits (a point rounded beyond the far corner) goes to a table.
        const double gridCells = cells[0] * cells[1] * cells[2];
        const double bitBytes = double(groups) * std::ceil(gridCells / 64.0) * 8.0;
        const double bitBudget = std::min(maxBitBytes, std::max(minBitBytes, 8.0 * double(pointsIn)));
        if (bitBytes <= bitBudget) {
            const uint64_t bitCount = uint64_t(std::ceil(gridCells / 64.0)) * 64;
            std::vector<std::vector<uint64_t>> bitsBy(std::size_t(std::max(groups, 1)));
            std::vector<CellTable> beyondBy(bitsBy.size());
            std::vector<std::vector<std::pair<uint64_t, KeptPixel>>> metBy(bitsBy.size());
            auto marked = [&](std::size_t g, uint64_t key) {
                return key < bitCount ? (bitsBy[g][key >> 6] >> (key & 63) & 1) != 0 : beyondBy[g].contains(key);
            };
            runJobs(groups, groups, [&](int64_t g) {
                std::vector<uint64_t>& bits = bitsBy[std::size_t(g)];
                CellTable& beyond = beyondBy[std::size_t(g)];
                std::vector<std::pair<uint64_t, KeptPixel>>& met = metBy[std::size_t(g)];
                bits.assign(bitCount / 64, 0);
                uint64_t last = ~uint64_t(0);
                uint64_t keys[PointBatch::capacity];
                for (std::size_t i = groupStart[std::size_t(g)]; i < groupStart[std::size_t(g) + 1]; ++i)
                    walkBatches(*runs[i].walk, runs[i].first, runs[i].last, [&](const PointBatch& b) {
                        keysOf(b, keys);
                        for (int k = 0; k < b.count; ++k) {
                            const uint64_t key = keys[k];
                            if (key == last)
                                continue;
                            last = key;
                            const KeptPixel pixel{b.rows[k], b.columns[k], b.mask};
                            if (key < bitCount) {
                                uint64_t& word = bits[key >> 6];
                                const uint64_t bit = uint64_t(1) << (key & 63);
                                if ((word & bit) != 0)
                                    continue;
                                word |= bit;
                                met.emplace_back(key, pixel);
                            } else if (beyond.insert(key, pixel)) {
                                met.emplace_back(key, pixel);
                            }
                        }
                    });
            });
            // A cell met by several stretches keeps the pixel of the first.
            std::vector<std::vector<KeptPixel>> keptBy(bitsBy.size());
            runJobs(groups, groups, [&](int64_t g) {
                std::vector<KeptPixel>& mine = keptBy[std::size_t(g)];
                mine.reserve(metBy[std::size_t(g)].size());
                for (const auto& [key, pixel] : metBy[std::size_t(g)]) {
                    bool earlier = false;
                    for (std::size_t e = 0; e < std::size_t(g) && !earlier; ++e)
                        earlier = marked(e, key);
                    if (!earlier)
                        mine.push_back(pixel);
                }
                metBy[std::size_t(g)] = {};
            });
            bitsBy.clear();
            joinKept(keptBy, kept);
        } else {
            std::vector<CellTable> tables(std::size_t(std::max(groups, 1)));
            runJobs(groups, groups, [&](int64_t g) {
                CellTable& table = tables[std::size_t(g)];
                uint64_t keys[PointBatch::capacity];
                for (std::size_t i = groupStart[std::size_t(g)]; i < groupStart[std::size_t(g) + 1]; ++i)
                    walkBatches(*runs[i].walk, runs[i].first, runs[i].last, [&](const PointBatch& b) {
                        keysOf(b, keys);
                        for (int k = 0; k < b.count; ++k)
                            table.insert(keys[k], KeptPixel{b.rows[k], b.columns[k], b.mask});
                    });
            });
            // A cell met by several stretches keeps the pixel of the first: each
            // stretch drops the cells an earlier one holds. The tables are only
            // read here, so the stretches are judged side by side.
            std::vector<std::vector<KeptPixel>> keptBy(tables.size());
            runJobs(groups, groups, [&](int64_t g) {
                std::vector<KeptPixel>& mine = keptBy[std::size_t(g)];
                mine.reserve(tables[std::size_t(g)].size());
                tables[std::size_t(g)].forEach([&](uint64_t key, const KeptPixel& pixel) {
                    for (int64_t earlier = 0; earlier < g; ++earlier)
                        if (tables[std::size_t(earlier)].contains(key))
                            return;
                    mine.push_back(pixel);
                });
            });
            joinKept(keptBy, kept);
        }
    } else {
        // A grid too fine to number its cells in 64 bits: keyed by the three indices.
        std::map<CellKey, KeptPixel> cellsKept;
        for (const RowRun& run : runs)
            walkRows(*run.walk, run.first, run.last, [&](const float* q, int row, int column, SubMask* mask) {
                const CellKey key{cellIndex((q[2] - origin[2]) * inverse), cellIndex((q[1] - origin[1]) * inverse),
                                  cellIndex((q[0] - origin[0]) * inverse)};
                cellsKept.try_emplace(key, KeptPixel{row, column, mask});
            });
        for (const auto& [key, pixel] : cellsKept)
            kept.push_back(pixel);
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
    documentNoteHistoryState(document, 1);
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
