/*
 * Thins points by laying one voxel grid over all sources and keeping the first point found in each
 * occupied cell. The three scan variants each build a list of sources and a visitor that walks
 * their pixels, then hand both to thin. That walks twice, once to size the grid and once to fill
 * OccupiedCells and clear mask bits, and then sets the bits of the winners; the masks are
 * synchronised last. thinPointList uses the same cells for a plain list and prints the result
 * instead of marking it. Progress goes through one set of hooks shared by all calls.
 */
#include "PointThinning.h"

#include "core/Seam.h"
#include "scan/images/CartImage.h"
#include "scan/images/ImageCore.h"
#include "scan/masks/ImageMask.h"

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <ostream>

namespace {

// Installed by the host at start-up, before any worker; read after. The
// thinning itself runs on the thread that asks for it.
struct ThinningHooks {
    int (*begin)(const char*, int, int) = nullptr;
    void (*step)(int, int, int) = nullptr;
    void (*text)(const char*) = nullptr;
    void (*end)() = nullptr;
} hooks;

const double identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

inline void transform(const double* m, double x, double y, double z, double out[3])
{
    out[0] = m[0] * x + m[1] * y + m[2] * z + m[3];
    out[1] = m[4] * x + m[5] * y + m[6] * z + m[7];
    out[2] = m[8] * x + m[9] * y + m[10] * z + m[11];
}

// Counts visited pixels over both passes and reports every 1000th.
class ThinningProgress {
public:
    explicit ThinningProgress(int64_t pixels)
    {
        // Each pixel is visited in both passes, so 1500 pixels make a total of 3000 with reports
        // at 1000, 2000 and 3000. The cap keeps huge totals within an int.
        const int total = int(std::min<int64_t>(2 * pixels, 0x7fffffff));
        outer = hooks.begin ? hooks.begin("Thinning points", total, 0) != 0 : false;
        // Inside a display that was already running, this run's total is passed on as added steps.
        if (outer && hooks.step && hooks.text)
            hooks.step(0, total, 1);
    }
    ~ThinningProgress()
    {
        // Only the run whose begin opened the display may end it; an outer display is left to its
        // owner.
        if (hooks.begin && !outer && hooks.end)
            hooks.end();
    }
    void visited()
    {
        if (++count % 1000 == 0 && hooks.step)
            hooks.step(int(std::min<int64_t>(count, 0x7fffffff)), 0, 0);
    }

private:
    bool outer = false;
    int64_t count = 0;
};

// The box of all transformed points, starting at the origin.
struct Box {
    FloatVector low, high;
    void widen(const double p[3])
    {
        // Indexing from &low.x relies on x, y and z lying one after another in FloatVector.
        float* lo = &low.x;
        float* hi = &high.x;
        for (int k = 0; k < 3; ++k) {
            const float v = float(p[k]);
            // Because the box starts as the origin alone, points at x = 5 and x = 8 give 0 to 8,
            // not 5 to 8. A NaN fails both comparisons and leaves the box unchanged.
            if (v < lo[k])
                lo[k] = v;
            else if (v > hi[k])
                hi[k] = v;
        }
    }
};

struct Source {
    ImageCore* image;
    const double* matrix;
    ImageMask* mask;
};

// Packs 16 bits of source, 24 of row and 24 of column into the one value a cell can hold. Source
// 1, row 2, column 5 becomes 1 << 48 | 2 << 24 | 5, and thin takes it apart with the same shifts.
// Rows and columns above 16777215, or more than 65536 sources, would not survive the round trip.
uint64_t packPixel(size_t source, int column, int row)
{
    return (uint64_t(source) << 48) | (uint64_t(uint32_t(row) & 0xFFFFFF) << 24) | (uint32_t(column) & 0xFFFFFF);
}

ImageMask* thinMask(ImageCore* image, int displayFlag)
{
    ImageMask* mask = image->getImageMask(ThinPointsMask, false);
    // toggleVisible flips the state, so it is called only when the state differs from the wanted
    // one.
    if (mask && mask->isVisible() != (displayFlag != 0))
        mask->toggleVisible();
    return mask;
}

// The two passes over the sources. visit(source, f) calls f(column, row,
// kept, point) for every pixel of the source in visiting order.
template <class Visit>
void thin(std::vector<Source>& sources, int64_t pixels, float cellSize, Visit visit)
{
    ThinningProgress progress(pixels);
    Box box;
    // The first pass only measures: the grid's origin and size must be known before a cell address
    // can be worked out.
    for (Source& s : sources)
        visit(s, [&](int, int, bool kept, const double* p) {
            progress.visited();
            if (kept) {
                double q[3];
                transform(s.matrix, p[0], p[1], p[2], q);
                box.widen(q);
            }
        });
    VoxelGrid grid;
    grid.init(FloatVector(), box.low, box.high, cellSize);
    OccupiedCells cells(grid);
    for (size_t k = 0; k < sources.size(); ++k) {
        Source& s = sources[k];
        visit(s, [&](int column, int row, bool kept, const double* p) {
            progress.visited();
            if (!kept)
                return;
            double q[3];
            transform(s.matrix, p[0], p[1], p[2], q);
            const int64_t address = cells.addressOf(q[0], q[1], q[2]);
            // insert refuses an address it already holds, so the earliest pixel in visiting order
            // wins and earlier sources go before later ones.
            if (address >= 0)
                cells.insert(address, packPixel(k, column, row));
            if (s.mask)
                s.mask->clearPixel(row, column);
        });
    }
    // The winners are set only after all clearing is done. Two sources can share one mask, and a
    // later source's clearPixel could otherwise wipe out a winner of an earlier one.
    cells.forEach([&](int64_t, uint64_t value) {
        Source& s = sources[size_t(value >> 48)];
        if (s.mask)
            s.mask->setPixel(int((value >> 24) & 0xFFFFFF), int(value & 0xFFFFFF));
    });
}

}  // namespace

// ---- the occupied cells --------------------------------------------------------

OccupiedCells::OccupiedCells(const VoxelGrid& grid)
    : lowX(grid.low.x), lowY(grid.low.y), lowZ(grid.low.z), inverse(1.0 / double(grid.cellSize)),
      countX(grid.countX), countXY(int64_t(grid.countX) * grid.countY), table(1024)
{
}

int64_t OccupiedCells::addressOf(double x, double y, double z) const
{
    const double fx = (x - lowX) * inverse, fy = (y - lowY) * inverse, fz = (z - lowZ) * inverse;
    // Also refuses NaN; 2^40 cells per axis is beyond any grid we build.
    const double limit = 1099511627776.0;
    if (!(fx >= 0 && fy >= 0 && fz >= 0 && fx < limit && fy < limit && fz < limit))
        return -1;
    // The values are known to be non-negative and bounded here, so the conversion is defined and
    // truncation rounds down. With countX = 10 and countXY = 200, cell (3, 2, 1) gets 3 + 20 + 200
    // = 223.
    const int64_t ix = int64_t(fx), iy = int64_t(fy), iz = int64_t(fz);
    return ix + countX * iy + countXY * iz;
}

// Open addressing with linear probing. The address must not be negative, since -1 marks an empty
// slot.
bool OccupiedCells::insert(int64_t address, uint64_t value)
{
    // Keeps the table at most half full, so the probe below always meets an empty slot and ends. A
    // table of 1024 grows at the 513th entry.
    if ((used + 1) * 2 > table.size())
        grow();
    const size_t mask = table.size() - 1;
    // The low bits of the product depend only on the low bits of the address, so they are shifted
    // out before masking.
    size_t i = size_t(uint64_t(address) * 0x9E3779B97F4A7C15ull >> 20) & mask;
    for (;; i = (i + 1) & mask) {
        Slot& s = table[i];
        if (s.address == address)
            return false;
        if (s.address < 0) {
            s.address = address;
            s.value = value;
            ++used;
            return true;
        }
    }
}

// A slot's place depends on the table's size, so each entry is inserted anew. insert counts them
// again, hence used = 0, and the doubled table has room enough that it does not call grow in turn.
void OccupiedCells::grow()
{
    std::vector<Slot> old;
    old.swap(table);
    table.assign(old.size() * 2, Slot());
    used = 0;
    for (const Slot& s : old)
        if (s.address >= 0)
            insert(s.address, s.value);
}

std::vector<std::pair<int64_t, uint64_t>> OccupiedCells::sorted() const
{
    std::vector<std::pair<int64_t, uint64_t>> pairs;
    pairs.reserve(used);
    forEach([&](int64_t a, uint64_t v) { pairs.emplace_back(a, v); });
    // Addresses are unique, so they alone decide the order, which makes it independent of the
    // table's layout.
    std::sort(pairs.begin(), pairs.end());
    return pairs;
}

// ---- the three variants -----------------------------------------------------------

void thinScans(ImageCore* const* images, const double* matrices, int n, float cellSize, int displayFlag)
{
    std::vector<Source> sources;
    int64_t pixels = 0;
    for (int i = 0; images && i < n; ++i) {
        ImageCore* image = images[i];
        if (!image)
            continue;
        int c0, r0, c1, r1;
        image->getFirstPartialBox(c0, r0, c1, r1);
        pixels += int64_t(std::max(r1 - r0, 0)) * std::max(c1 - c0, 0);
        ImageMask* mask = thinMask(image, displayFlag);
        // Pixels the scan drops keep their draw-mask bit.
        if (ImageMask* draw = image->getImageMask(DrawMask, false); mask && draw && draw != mask)
            mask->copyFrom(*draw);
        // The matrix is found by the scan's place in the input, not in sources, so skipped null
        // images do not shift the pairing.
        sources.push_back({image, matrices ? matrices + 16 * i : identity, mask});
    }
    thin(sources, pixels, cellSize, [](Source& s, auto&& f) {
        int c0, r0, c1, r1;
        s.image->getFirstPartialBox(c0, r0, c1, r1);
        Vector v;
        for (int r = r0; r < r1; ++r)
            for (int c = c0; c < c1; ++c) {
                // isValid takes row before column, getPointDouble column before row. When kept is
                // false, v may still hold an earlier point; thin does not read it then.
                const bool kept = s.image->isValid(r, c) && s.image->getPointDouble(c, r, v);
                const double p[3] = {v.x, v.y, v.z};
                f(c, r, kept, p);
            }
    });
    for (Source& s : sources)
        s.image->syncMasks();
}

void thinGrids(const std::list<CartImage*>& grids, float cellSize, int displayFlag)
{
    std::vector<Source> sources;
    std::vector<const CartImage*> ofSource;
    int64_t pixels = 0;
    for (const CartImage* grid : grids) {
        if (!grid)
            continue;
        pixels += grid->cellCount();
        if (grid->isEmpty() || !grid->owner())
            continue;
        // sources and ofSource grow together, so a source's position in one finds its grid in the
        // other.
        sources.push_back({grid->owner(), grid->matrix(), thinMask(grid->owner(), displayFlag)});
        ofSource.push_back(grid);
    }
    const CartImage* const* gridOf = ofSource.data();
    const Source* first = sources.data();
    thin(sources, pixels, cellSize, [gridOf, first](Source& s, auto&& f) {
        // Works because thin passes references into the vector itself; a copied Source would give
        // a meaningless index.
        const CartImage& g = *gridOf[&s - first];
        const int across = g.cellsAcross(), down = g.cellsDown();
        for (int i = 0; i < across; ++i)
            for (int j = 0; j < down; ++j) {
                // Cell indices are turned into scan pixels for the validity test and the mask,
                // while the point comes from the grid. With a start column of 100 and a step of 4,
                // cell column 3 is scan column 112.
                const int column = g.startColumn() + i * g.columnStep();
                const int row = g.startRow() + j * g.rowStep();
                const float* q = g.cellPoint(i + int64_t(across) * j);
                const double p[3] = {q[0], q[1], q[2]};
                f(column, row, s.image->isValid(row, column) != 0, p);
            }
    });
    for (Source& s : sources)
        s.image->syncMasks();
}

void thinWindowScans(const std::vector<ImageCore*>& images, const std::vector<const double*>& matrices,
                     float cellSize, int displayFlag)
{
    std::vector<Source> sources;
    int64_t pixels = 0;
    for (size_t i = 0; i < images.size(); ++i) {
        ImageCore* image = images[i];
        if (!image || image->getImageFormat() != 1)
            continue;
        pixels += int64_t(image->getSizeX()) * image->getSizeY();
        // A matrix list shorter than the image list is allowed; the remaining images use the
        // identity.
        const double* m = i < matrices.size() && matrices[i] ? matrices[i] : identity;
        sources.push_back({image, m, thinMask(image, displayFlag)});
    }
    thin(sources, pixels, cellSize, [](Source& s, auto&& f) {
        const int w = s.image->getSizeX(), h = s.image->getSizeY();
        float q[3] = {0, 0, 0};
        // Goes column by column, whereas thinScans goes row by row, so the two can keep different
        // points of the same cell.
        for (int c = 0; c < w; ++c)
            for (int r = 0; r < h; ++r) {
                const bool kept = s.image->isValid(r, c) && s.image->pixelPoint(c, r, q);
                const double p[3] = {q[0], q[1], q[2]};
                f(c, r, kept, p);
            }
    });
    for (Source& s : sources)
        s.image->syncMasks();
}

void setThinningProgressBegin(int (*hook)(const char*, int, int)) { hooks.begin = hook; }
void setThinningProgressStep(void (*hook)(int, int, int)) { hooks.step = hook; }
void setThinningProgressText(void (*hook)(const char*)) { hooks.text = hook; }
void setThinningProgressEnd(void (*hook)()) { hooks.end = hook; }

void thinPointList(const std::vector<float>& points, int64_t count, float cellSize, std::ostream& out)
{
    // Limits count to whole points: 7 floats hold two, whatever count says.
    count = std::min<int64_t>(count, int64_t(points.size() / 3));
    if (count <= 0)
        return;
    Box box;
    for (int64_t i = 0; i < count; ++i) {
        const double p[3] = {points[3 * i], points[3 * i + 1], points[3 * i + 2]};
        box.widen(p);
    }
    VoxelGrid grid;
    grid.init(FloatVector(), box.low, box.high, cellSize);
    OccupiedCells cells(grid);
    for (int64_t i = 0; i < count; ++i) {
        const int64_t a = cells.addressOf(points[3 * i], points[3 * i + 1], points[3 * i + 2]);
        if (a >= 0)
            cells.insert(a, uint64_t(i));
    }
    // The caller's stream format is saved here and put back after printing.
    const std::ios::fmtflags flags = out.flags();
    const std::streamsize precision = out.precision();
    out << std::fixed << std::setprecision(4);
    for (const auto& [address, index] : cells.sorted())
        out << points[3 * index] << " " << points[3 * index + 1] << " " << points[3 * index + 2] << "\n";
    out.flags(flags);
    out.precision(precision);
}

// The seams declared here, in the list the start-up checks.
namespace {
// The lambdas read hooks when they are called, so they also see a hook installed after these
// objects were made.
const SeamListing listedSeam1("setThinningProgressBegin", [] { return static_cast<bool>(hooks.begin); });
const SeamListing listedSeam2("setThinningProgressStep", [] { return static_cast<bool>(hooks.step); });
const SeamListing listedSeam3("setThinningProgressText", [] { return static_cast<bool>(hooks.text); });
const SeamListing listedSeam4("setThinningProgressEnd", [] { return static_cast<bool>(hooks.end); });
}  // namespace
