// Scan-point selection passes over display grids and sub-masks, the
// selection buffer they write into, and the fitted cubes' outlines.
#include "SelectionPasses.h"

#include "ToolDrawing.h"
#include "ToolPicks.h"

#include "modeller/shell/RunLog.h"
#include "modeller/view3d/OglClass.h"
#include "modeller/view3d/ThreeDrawClass.h"
#include "scan/images/CartImage.h"
#include "scan/images/WZCImage.h"
#include "scan/masks/SubMask.h"

#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <new>
#include <thread>
#include <vector>

// Projects scan points to window pixels and keeps those inside a pick rectangle or lasso, writing
// the hits as records into a shared selection buffer. Each pass follows one path: take the view's
// projection, multiply it by the grid's matrix, choose a buffer, collect hits, then walk the
// records to find the nearest cell, mark grid cells or rebuild a mask. The window's
// selectionHitCount links the passes, because the count left by one decides which buffer the next
// receives. The buffers are common to all windows, so a pass must finish reading its records
// before another starts. Cube outlines are drawn separately and use none of this.
bool selectionWithoutPickRectangle = false;

namespace {

// Sizes and the limit count 32-bit entries, not bytes or hits. enlargedSize is 0 whenever enlarged
// is null, and the default buffer stays null until a pass first asks for it.
struct SelectionBufferRecord {
    std::unique_ptr<std::uint32_t[]> defaultBuffer;
    std::size_t defaultSize = defaultSelectionEntries;
    std::unique_ptr<std::uint32_t[]> enlarged;
    std::size_t enlargedSize = 0;
    std::uint64_t enlargedLimit = std::uint64_t(1) << 32;
};

// One instance serves the whole program and is built on the first call. Nothing here locks it.
SelectionBufferRecord& record()
{
    static SelectionBufferRecord r;
    return r;
}

// The outline of the window's lasso (window pixels, y from the top).
const std::vector<Vector>* outlineOf(threeDrawClass_c& window)
{
    // The result is null when the window has no GL view, so callers test it before looking at the
    // points.
    OglClass* view = window.getOglClass();
    return view != nullptr ? &view->getLassoPoints() : nullptr;
}

// One selection pass over a display grid: every cell it draws for selection
// (valid pixels) whose point falls into the rectangle, named by its index.
// The columns of cells are split among threads, each collecting its hits in
// drawing order, so the records come out as one pass writes them; a thread
// stops collecting once it holds more than the buffer can take.
int selectCells(CartImage& grid, const double clip[16], const int viewport[4], const PickRectangle& rect,
                SelectionHits& hits, std::size_t capacity)
{
    ImageCore* image = grid.owner();
    if (image == nullptr || grid.isEmpty()) return hits.result();
    const int across = grid.cellsAcross(), down = grid.cellsDown();
    const std::int64_t work = std::int64_t(across) * down;
    // One thread per 250000 cells, bounded by the hardware and by 8: a grid of 1000 by 1000 cells
    // asks for 4. Small grids give 0, as does a hardware count that is unknown, and the clamp
    // turns both into 1.
    const int threads = static_cast<int>(
        std::clamp<std::int64_t>(std::min<std::int64_t>(std::thread::hardware_concurrency(), work / 250000), 1, 8));
    struct Hit {
        std::uint32_t cell;
        double depth;
    };
    std::vector<std::vector<Hit>> found(static_cast<std::size_t>(threads));
    // A hit takes four entries, so a capacity of 4096 holds 1024 hits and gives a limit of 1025.
    // The check runs once per column, so a thread may pass the limit within a column, but it then
    // starts no other. What it holds by then is already more than the buffer can take.
    const std::size_t limit = capacity / 4 + 1;
    auto band = [&](int t) {
        std::vector<Hit>& out = found[static_cast<std::size_t>(t)];
        // Multiplying before dividing makes neighbouring bands meet without gap or overlap: 1000
        // columns on 3 threads give 0-333, 333-666 and 666-1000, with each end excluded. The
        // 64-bit product cannot overflow.
        const int first = static_cast<int>(std::int64_t(across) * t / threads);
        const int last = static_cast<int>(std::int64_t(across) * (t + 1) / threads);
        for (int i = first; i < last && out.size() <= limit; ++i)
            for (int j = 0; j < down; ++j) {
                const int column = grid.startColumn() + i * grid.columnStep();
                const int row = grid.startRow() + j * grid.rowStep();
                if (!image->isValid(row, column)) continue;
                // The name counts along the rows although the loops run down the columns: with 100
                // cells across, i = 3 and j = 2 give cell 203.
                const std::int64_t cell = std::int64_t(j) * across + i;
                double x = 0, y = 0, depth = 0;
                if (projectToWindow(clip, viewport, grid.cellPoint(cell), x, y, depth) && rect.contains(x, y))
                    out.push_back(Hit{static_cast<std::uint32_t>(cell), depth});
            }
    };
    if (threads == 1) {
        band(0);
    } else {
        // Each thread appends only to its own element of found, which was sized beforehand, so no
        // lock is needed. The joins must come before the merge below reads those lists.
        std::vector<std::thread> pool;
        pool.reserve(static_cast<std::size_t>(threads));
        for (int t = 0; t < threads; ++t) pool.emplace_back(band, t);
        for (std::thread& thread : pool) thread.join();
    }
    // Joining the bands in thread order restores the column order of a single pass. Only the
    // calling thread writes to the shared buffer.
    for (const std::vector<Hit>& part : found)
        for (const Hit& hit : part) hits.add(&hit.cell, 1, hit.depth);
    return hits.result();
}

void logElapsed(const char* label, std::chrono::steady_clock::time_point start)
{
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    runLog << label << ms.count() / 1000 << "." << ms.count() % 1000 << std::endl;
}

}  // namespace

void setDefaultSelectionBufferSize(std::size_t entries)
{
    // Only drops the old buffer; the next chooseSelectionBuffer allocates the new size. A
    // SelectionBuffer handed out earlier points at freed memory after this call.
    record().defaultBuffer.reset();
    record().defaultSize = entries;
}

std::size_t getDefaultSelectionBufferSize() { return record().defaultSize; }

SelectionBuffer chooseSelectionBuffer(int hitCount)
{
    SelectionBufferRecord& r = record();
    // A count of -1 from the previous pass selects the enlarged buffer, if one is allocated. With
    // any other count the default buffer is used, even while an enlarged one exists.
    if (hitCount == -1 && r.enlarged) return SelectionBuffer{r.enlarged.get(), r.enlargedSize};
    if (!r.defaultBuffer && r.defaultSize > 0) {
        r.defaultBuffer.reset(new (std::nothrow) std::uint32_t[r.defaultSize]);
        // The allocation does not throw, so a shortage of memory shows as a buffer with no data
        // and size 0. A default size of 0 ends the same way through the return below.
        if (!r.defaultBuffer) return SelectionBuffer{};
    }
    return SelectionBuffer{r.defaultBuffer.get(), r.defaultBuffer ? r.defaultSize : 0};
}

bool allocateEnlargedSelectionBuffer(std::uint64_t entries)
{
    SelectionBufferRecord& r = record();
    // The old buffer goes first, so the two never occupy memory together. The price is that a
    // refused or failed request leaves no enlarged buffer at all.
    r.enlarged.reset();
    r.enlargedSize = 0;
    // The last test keeps the byte count, four per entry, within size_t. The default limit of 2^32
    // entries would be 16 GiB.
    if (entries == 0 || entries > r.enlargedLimit || entries > std::numeric_limits<std::size_t>::max() / 4)
        return false;
    r.enlarged.reset(new (std::nothrow) std::uint32_t[static_cast<std::size_t>(entries)]);
    if (!r.enlarged) return false;
    r.enlargedSize = static_cast<std::size_t>(entries);
    return true;
}

void freeEnlargedSelectionBuffer()
{
    record().enlarged.reset();
    record().enlargedSize = 0;
}

bool hasEnlargedSelectionBuffer() { return record().enlarged != nullptr; }
// The limit is read only when a buffer is allocated; one that already exists is kept even if it is
// larger.
void setEnlargedSelectionLimit(std::uint64_t entries) { record().enlargedLimit = entries; }
std::uint64_t getEnlargedSelectionLimit() { return record().enlargedLimit; }

void multiplyMatrices(const double* a, const double* b, double* out)
{
    // Matrices are stored by column, as OpenGL does, and the result is a times b, so b acts on a
    // point first. For example, out[12] is a[0]*b[12] + a[4]*b[13] + a[8]*b[14] + a[12]*b[15]. The
    // product is built in c so that out may be the same array as a or b.
    double c[16];
    for (int col = 0; col < 4; ++col)
        for (int row = 0; row < 4; ++row) {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k) sum += a[k * 4 + row] * b[col * 4 + k];
            c[col * 4 + row] = sum;
        }
    for (int i = 0; i < 16; ++i) out[i] = c[i];
}

bool windowProjection(const threeDrawClass_c& window, double projection[16], int viewport[4])
{
    const OglClass* view = window.getOglClass();
    if (view == nullptr) return false;
    const int width = view->pixelWidth();
    const int height = view->pixelHeight();
    if (width <= 0 || height <= 0) return false;
    // Needed only to satisfy the call: the passes combine the projection with each grid's own
    // matrix instead. On a false return neither output has been written.
    double modelView[16];
    view->viewMatrices(width, height, projection, modelView);
    viewport[0] = 0;
    viewport[1] = 0;
    viewport[2] = width;
    viewport[3] = height;
    return true;
}

int threeDrawClass_c::selectGridPoints(const std::vector<CartImage*>& grids, int x, int y, int pickWidth,
                                       int pickHeight, Vector* point, ImageCore** owner, int)
{
    double projection[16];
    int viewport[4];
    const std::vector<Vector>* outline = outlineOf(*this);
    // Three points make an area, and from then on the pass marks every hit inside the outline.
    // With fewer it looks for the single cell nearest to the click. Marking never sets found, so
    // it ends with a repaint and a return of 0.
    const bool marking = outline != nullptr && outline->size() >= 3;
    bool found = false;
    Vector best;
    ImageCore* bestOwner = nullptr;
    if (windowProjection(*this, projection, viewport)) {
        // A cell must lie less than 100 pixels from the click to win, even when the pick rectangle
        // is switched off. The strict comparison below lets the first of two equally near cells
        // stand, across all grids.
        double bestDistance = 100.0;
        const PickRectangle rect =
            selectionWithoutPickRectangle ? PickRectangle::everything() : PickRectangle::around(x, y, pickWidth, pickHeight);
        for (CartImage* grid : grids) {
            if (grid == nullptr) continue;
            double clip[16];
            multiplyMatrices(projection, grid->matrix(), clip);
            const SelectionBuffer buffer = chooseSelectionBuffer(selectionHitCount);
            SelectionHits hits(buffer);
            // Earlier marks are dropped in both modes, before it is known whether this grid has
            // any hits.
            grid->clearPickSet();
            if (marking && !grid->allocatePickSet()) continue;
            selectionHitCount = selectCells(*grid, clip, viewport, rect, hits, buffer.size);
            const std::uint32_t* at = buffer.data;
            // A negative count runs the loop zero times. The step of four entries relies on
            // selectCells giving each hit exactly one name, found at index 3.
            for (int h = 0; h < selectionHitCount; ++h, at += 4) {
                const std::int64_t cell = at[3];
                double wx = 0, wy = 0, depth = 0;
                if (!projectToWindow(clip, viewport, grid->cellPoint(cell), wx, wy, depth)) continue;
                if (marking) {
                    if (isInsidePolygon(outline->data(), static_cast<int>(outline->size()), wx, wy))
                        grid->setPicked(cell);
                    continue;
                }
                const double d = std::hypot(wx - x, wy - y);
                if (d < bestDistance) {
                    bestDistance = d;
                    // The current cell and selectedGrid change with each improvement, so they are
                    // set even when the caller passes no point and gets 0 back.
                    grid->setCurrentCell(cell);
                    selectedGrid = grid;
                    const float* p = grid->cellPoint(cell);
                    best = Vector(p[0], p[1], p[2]);
                    bestOwner = grid->owner();
                    found = true;
                }
            }
        }
    }
    if (point != nullptr && found) {
        *point = best;
        if (owner != nullptr) *owner = bestOwner;
        return 1;
    }
    repaint();
    return 0;
}

int threeDrawClass_c::markGridPointsInView(const std::vector<CartImage*>& grids, long startSeconds,
                                           int startMilliseconds)
{
    // The caller's start as a point of the steady clock.
    const auto now = std::chrono::steady_clock::now();
    const auto wallNow = std::chrono::system_clock::now().time_since_epoch();
    const auto callerStart = std::chrono::seconds(startSeconds) + std::chrono::milliseconds(startMilliseconds);
    // The two clocks are read together and only the elapsed time is carried over: a wall clock at
    // 1000.250 s and a start of 998 s and 750 ms put start 1.5 s before now. It serves the log
    // lines alone.
    const auto start = now - std::chrono::duration_cast<std::chrono::steady_clock::duration>(wallNow - callerStart);
    double projection[16];
    int viewport[4];
    if (windowProjection(*this, projection, viewport)) {
        for (CartImage* grid : grids) {
            if (grid == nullptr) continue;
            logElapsed("Start cart ", start);
            double clip[16];
            multiplyMatrices(projection, grid->matrix(), clip);
            const SelectionBuffer buffer = chooseSelectionBuffer(selectionHitCount);
            SelectionHits hits(buffer);
            grid->clearPickSet();
            // A grid whose pick set cannot be allocated is skipped; the others are still marked.
            if (!grid->allocatePickSet()) continue;
            logElapsed("about to draw ", start);
            // Seen means inside the view volume: within the viewport as well
            // as between the near and far planes.
            const PickRectangle seen{0.0, 0.0, static_cast<double>(viewport[2]), static_cast<double>(viewport[3]), false};
            selectionHitCount = selectCells(*grid, clip, viewport, seen, hits, buffer.size);
            logElapsed("draw done ", start);
            logElapsed("about to mask ", start);
            const std::uint32_t* at = buffer.data;
            for (int h = 0; h < selectionHitCount; ++h, at += 4) grid->setPicked(at[3]);
            logElapsed("mask done ", start);
        }
    }
    repaint();
    return 0;
}

void threeDrawClass_c::markScanPointsInOutline(const std::vector<SubMask*>& masks, int x, int y, int pickWidth,
                                               int pickHeight)
{
    double projection[16];
    int viewport[4];
    const std::vector<Vector>* outline = outlineOf(*this);
    if (outline != nullptr && windowProjection(*this, projection, viewport)) {
        const PickRectangle rect = PickRectangle::around(x, y, pickWidth, pickHeight);
        std::vector<std::int64_t> kept;
        for (SubMask* mask : masks) {
            WZCImage* scan = mask != nullptr ? mask->getScanOwner() : nullptr;
            if (scan == nullptr) continue;
            // The grid made for this mask is preferred, with the scan's overview grid as the
            // fallback. An empty grid leaves the mask untouched.
            const CartImage* grid = scan->findPartialInfo(*mask);
            if (grid == nullptr) grid = &scan->overviewGrid;
            if (grid->isEmpty()) continue;
            double clip[16];
            multiplyMatrices(projection, grid->matrix(), clip);
            const SelectionBuffer buffer = chooseSelectionBuffer(selectionHitCount);
            SelectionHits hits(buffer);
            const int width = mask->imageWidth;
            // The mask's set points, named by their pixel index.
            for (int r = mask->row0; r < mask->row0 + mask->regionHeight; ++r)
                for (int c = mask->column0; c < mask->column0 + mask->regionWidth; ++c) {
                    if (!mask->testPixel(r, c)) continue;
                    const std::int64_t pixel = std::int64_t(r) * width + c;
                    // A set pixel without a cell in the chosen grid gives no hit, so it is not
                    // among those set again below.
                    if (grid->cellOfPixel(pixel) < 0) continue;
                    const FloatVector p = grid->getPointAt(pixel);
                    const float xyz[3] = {p.x, p.y, p.z};
                    double wx = 0, wy = 0, depth = 0;
                    if (!projectToWindow(clip, viewport, xyz, wx, wy, depth) || !rect.contains(wx, wy)) continue;
                    const auto name = static_cast<std::uint32_t>(pixel);
                    hits.add(&name, 1, depth);
                }
            selectionHitCount = hits.result();
            kept.clear();
            const std::uint32_t* at = buffer.data;
            for (int h = 0; h < selectionHitCount; ++h, at += 4) {
                const std::int64_t pixel = at[3];
                const FloatVector p = grid->getPointAt(pixel);
                const float xyz[3] = {p.x, p.y, p.z};
                double wx = 0, wy = 0, depth = 0;
                if (projectToWindow(clip, viewport, xyz, wx, wy, depth) &&
                    isInsidePolygon(outline->data(), static_cast<int>(outline->size()), wx, wy))
                    kept.push_back(pixel);
            }
            // The mask is emptied only after kept is complete, then refilled from it. Row and
            // column come back from the pixel index: with a width of 2000, pixel 6005 is row 3,
            // column 5.
            mask->clearAll();
            for (std::int64_t pixel : kept) mask->setPixel(static_cast<int>(pixel / width), static_cast<int>(pixel % width));
            mask->recount();
        }
    }
    repaint();
}

void threeDrawClass_c::drawCubes()
{
    for (const std::unique_ptr<Cube>& cube : cubes) {
        if (!cube) continue;
        const FloatVector a = cube->getCorner1(false);
        const FloatVector b = cube->getCorner2(false);
        const float first[3] = {a.x, a.y, a.z};
        const float second[3] = {b.x, b.y, b.z};
        // The push and pop confine each cube's transform to its own edges; without them the
        // transforms would accumulate from cube to cube.
        glPushMatrix();
        glMultMatrixd(cube->transform);
        glBegin(GL_LINES);
        for (const BoxEdge& e : boxEdges(first, second)) {
            // Edges along the first axis are red and the rest green. The colour is not restored,
            // so whatever is drawn next must set its own.
            if (e.axis == 0)
                glColor3f(1, 0, 0);
            else
                glColor3f(0, 1, 0);
            glVertex3d(e.from.x, e.from.y, e.from.z);
            glVertex3d(e.to.x, e.to.y, e.to.z);
        }
        glEnd();
        glPopMatrix();
    }
}
