// Cloud capture from the lasso outline: the points of the shown scans that
// lie inside the outline become one new cloud, one sub-mask per scan.
#include "CloudCapture.h"

#include "SelectionPasses.h"
#include "ToolPicks.h"

#include "modeller/model/ImageNode.h"
#include "modeller/model/ModelServices.h"
#include "modeller/model/RotVkNode.h"
#include "modeller/entities/Cloud.h"
#include "modeller/entities/SelectionOutline.h"
#include "modeller/shell/MainWindowServices.h"
#include "modeller/view3d/OglClass.h"
#include "modeller/view3d/ThreeDrawClass.h"
#include "scan/images/CartImage.h"
#include "scan/images/WZCImage.h"
#include "scan/images/XYZim.h"
#include "scan/masks/SubMask.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <memory>
#include <set>
#include <thread>
#include <vector>

// Turns a lasso outline in the 3D window into one new cloud with a sub-mask for each grid that has
// picks. The display grids are tried first: their picked cells become the cloud, or in clouds-only
// drawing the outline just trims the shown clouds. Without such grids the point grids are rendered
// into a selection buffer, at coarser strides if it overflows, and the hits inside the outline are
// kept. Both ways number their clouds from this one counter, and a cloud that ends up with no
// sub-clouds is deleted and the history rolled back.
int& cloudNameCounter()
{
    static int counter = 0;
    return counter;
}

std::string nextCloudName()
{
    // The number is used before it moves on, so the first name is cloudNo0. At INT_MAX it starts
    // again from 0, since adding one would overflow.
    int& counter = cloudNameCounter();
    std::string name = "cloudNo" + std::to_string(counter);
    counter = counter == INT_MAX ? 0 : counter + 1;
    return name;
}

namespace {

// The window's outline (window pixels, y from the top) emptied on every path.
struct OutlineConsumer {
    OglClass* view;
    ~OutlineConsumer()
    {
        // This empties the window's live list, so code that needs the points after this object is
        // gone must hold a copy.
        if (view != nullptr) view->getLassoPoints().clear();
    }
};

// The picking polygon of a new cloud: the outline carried into model
// coordinates on the near plane of the current view, and the eye.
SelectionOutline* pickingPolygon(const threeDrawClass_c& window, const std::vector<Vector>& outline)
{
    // The caller owns the polygon until it is handed to a cloud with setPickPolygon, and must
    // delete it if no cloud comes about.
    auto* polygon = new SelectionOutline;
    polygon->points.reserve(outline.size());
    for (const Vector& p : outline)
        polygon->points.push_back(window.unprojectFromScreen(std::trunc(p.x), std::trunc(p.y), 0.0));
    polygon->viewerPosition = window.getViewerPosition(window.getRootNode());
    return polygon;
}

// The hits of one point grid's selection render: the pixels it draws for
// selection at the stride, as its pick drawing walks them (its partial boxes,
// the whole grid without any, none in clouds-only drawing; then its active
// clouds), whose points fall into the rectangle. The boxes' rows are split
// among threads, each collecting its hits in row order, so the records come
// out in the order one pass would write them; a thread stops collecting once
// it holds more than the buffer can take (the render overflows then anyway).
void renderPointGrid(XYZim& grid, bool cloudsOnly, int stride, const double* clip, const int viewport[4],
                     const PickRectangle& rect, std::uint32_t slot, std::size_t capacity, SelectionHits& hits)
{
    const int w = grid.width(), h = grid.height();
    // The stride divides and advances the loops below, so a value under 1 would divide by zero or
    // never end.
    stride = std::max(1, stride);
    const float* points = grid.getPointArray();
    // A record's names are the scan slot, the constant 8 that the reader checks for, and the pixel
    // index, which is filled in for each hit.
    std::uint32_t names[3] = {slot, 8, 0};
    if (!cloudsOnly) {
        List<PartialInfo_c> boxes;
        grid.appendPartialBoxes(boxes);
        Node<PartialInfo_c>* node = boxes.head;
        for (int b = 0; b < boxes.count && node != nullptr; ++b, node = node->nextNode()) {
            const PartialInfo_c& box = *node->element;
            // The upper bounds are exclusive and the box is cut to the grid: rows -3 to 20 on a
            // grid of 15 rows are walked as 0 to 14. A box with nothing left is skipped.
            const int r0 = std::max(0, box.row0), r1 = std::min(box.row1, h);
            const int c0 = std::max(0, box.column0), c1 = std::min(box.column1, w);
            if (r0 >= r1 || c0 >= c1) continue;
            // Rounded up so that the last partial step counts: rows 10 to 21 at stride 5 give (11
            // + 4) / 5 = 3, namely 10, 15 and 20.
            const int rows = (r1 - r0 + stride - 1) / stride;
            const std::int64_t work = std::int64_t(rows) * ((c1 - c0 + stride - 1) / stride);
            // One thread for each 250000 pixels, at most 8 and no more than the machine reports: a
            // million pixels on eight cores use 4. The lower bound of 1 also covers
            // hardware_concurrency returning 0.
            const int threads = static_cast<int>(std::clamp<std::int64_t>(
                std::min<std::int64_t>(std::thread::hardware_concurrency(), work / 250000), 1, 8));
            struct Hit {
                std::uint32_t index;
                double depth;
            };
            std::vector<std::vector<Hit>> found(static_cast<std::size_t>(threads));
            // A record of three names takes six buffer entries, so capacity / 6 records fit. The
            // one extra lets the render still notice the overflow.
            const std::size_t limit = capacity / 6 + 1;
            auto band = [&](int t) {
                std::vector<Hit>& out = found[static_cast<std::size_t>(t)];
                // Neighbouring bands share their boundary, so no row is lost or done twice: 10
                // rows on 3 threads become 0 to 3, 3 to 6 and 6 to 10, the upper ends exclusive.
                const int first = rows * t / threads, last = rows * (t + 1) / threads;
                // The limit is looked at once a row, so a band can run past it by the hits of one
                // row.
                for (int k = first; k < last && out.size() <= limit; ++k) {
                    const int r = r0 + k * stride;
                    for (int c = c0; c < c1; c += stride) {
                        if (!grid.isValid(r, c)) continue;
                        // Multiplied in 64 bits, because row times width could overflow an int on
                        // a large grid.
                        const std::int64_t index = std::int64_t(r) * w + c;
                        double x = 0, y = 0, depth = 0;
                        if (projectToWindow(clip, viewport, points + 3 * index, x, y, depth) && rect.contains(x, y))
                            out.push_back(Hit{static_cast<std::uint32_t>(index), depth});
                    }
                }
            };
            if (threads == 1) {
                band(0);
            } else {
                std::vector<std::thread> pool;
                pool.reserve(static_cast<std::size_t>(threads));
                for (int t = 0; t < threads; ++t) pool.emplace_back(band, t);
                // The joins must come before the results are read. Until then each thread writes
                // only to its own vector, so no lock is needed.
                for (std::thread& thread : pool) thread.join();
            }
            // Going through the bands in thread order restores row order, and hits is filled by
            // this thread alone.
            for (const std::vector<Hit>& part : found)
                for (const Hit& hit : part) {
                    names[2] = hit.index;
                    hits.add(names, 3, hit.depth);
                }
        }
        boxes.freeNodes(1);
    }
    // Clouds are walked in both drawing modes. A pixel that lies in a box and in a cloud gives two
    // records, both naming the same pixel for the mask.
    grid.forEachActiveCloud([&](SubMask& cloud) {
        grid.forEachCloudPixel(cloud, stride, [&](int r, int c) {
            const std::int64_t index = std::int64_t(r) * w + c;
            double x = 0, y = 0, depth = 0;
            if (projectToWindow(clip, viewport, points + 3 * index, x, y, depth) && rect.contains(x, y)) {
                names[2] = static_cast<std::uint32_t>(index);
                hits.add(names, 3, depth);
            }
        });
    });
}

// The angle in degrees between the scanner's rays through two neighbouring
// picked cells of a grid (points in the scan's own frame, the scanner at
// its origin); 0 when no two such cells hold points.
double cellAngleDegrees(const CartImage& grid)
{
    const std::int64_t cells = grid.cellCount();
    for (std::int64_t cell = 0; cell + 1 < cells; ++cell) {
        // The last cell of a row has its successor in the next row, so it can't start a pair: with
        // 4 cells across, cell 3 is passed over.
        if (!grid.isPicked(cell) || (cell + 1) % grid.cellsAcross() == 0) continue;
        const float* a = grid.cellPoint(cell);
        const float* b = grid.cellPoint(cell + 1);
        const Vector p(a[0], a[1], a[2]), q(b[0], b[1], b[2]);
        const double lengths = vectorLength(p) * vectorLength(q);
        // A zero length means a cell without a usable ray. The clamp is needed because rounding
        // can push the cosine just past 1, where acos gives no number.
        if (lengths > 0.0) return std::acos(std::clamp(p * q / lengths, -1.0, 1.0)) * 180.0 / M_PI;
    }
    return 0.0;
}

// The status of a capture whose cells all came from scans' overview grids
// of more than one pixel a cell: such a cloud is a sample of the scan, too
// sparse for most fits. Empty when a grid of full density contributed.
std::string overviewOnlyStatus(const std::vector<CartImage*>& grids)
{
    const CartImage* coarsest = nullptr;
    for (const CartImage* grid : grids) {
        // Grids that gave no cells have no say in whether the cloud is sparse.
        if (grid == nullptr || grid->pickedCount() <= 0 || grid->owner() == nullptr) continue;
        const auto* scan = dynamic_cast<const WZCImage*>(grid->owner());
        // The overview is recognised by its address, as it is a member of the scan itself; a
        // partial box's grid never matches.
        const bool overview = scan != nullptr && grid == &scan->overviewGrid;
        // One dense contributor is enough to drop the warning, and an overview of one pixel a cell
        // counts as dense.
        if (!overview || (grid->columnStep() <= 1 && grid->rowStep() <= 1)) return {};
        // Coarseness goes by the column step alone, and on a tie the earlier grid stays.
        if (coarsest == nullptr || grid->columnStep() > coarsest->columnStep()) coarsest = grid;
    }
    if (coarsest == nullptr) return {};
    const double degrees = cellAngleDegrees(*coarsest);
    char angle[48] = "";
    // Without a measured angle the text stays empty and the message simply leaves that part out.
    if (degrees > 0.0) std::snprintf(angle, sizeof angle, ", about %.1f degrees", degrees);
    char text[256];
    std::snprintf(text, sizeof text,
                  "Cloud of overview points only (one a cell of %d x %d scan pixels%s): for full density, "
                  "draw a partial box on the scan's 2D window and capture again.",
                  coarsest->columnStep(), coarsest->rowStep(), angle);
    return text;
}

}  // namespace

int threeDrawClass_c::createCloudFromSelection(int mode)
{
    if (oglClass == nullptr) return 0;
    // A copy, because the display grid path empties the live list, and the point path tests its
    // hits against these points later on.
    const std::vector<Vector> outline = oglClass->getLassoPoints();
    OutlineConsumer consumeOutline{oglClass};

    // The pick region: the outline's bounding box in whole pixels.
    int minX = 10000, minY = 10000, maxX = 0, maxY = 0;
    for (const Vector& p : outline) {
        const int x = static_cast<int>(p.x), y = static_cast<int>(p.y);
        minX = std::min(minX, x);
        minY = std::min(minY, y);
        maxX = std::max(maxX, x);
        maxY = std::max(maxY, y);
    }
    const int width = maxX - minX, height = maxY - minY;
    // The region is kept as centre and size: x from 101 to 204 gives a width of 103 and a centre
    // of 101 + 51 = 152.
    pickRegion[0] = minX + width / 2;
    pickRegion[1] = minY + height / 2;
    pickRegion[2] = width;
    pickRegion[3] = height;
    selectionHitCount = 0;

    // Any display grid at all settles the capture here, even if none of its cells was picked; the
    // point path is only for windows without such grids.
    if (captureFromDisplayGrids() > 0) return 0;

    // ---- the point path -------------------------------------------------------------
    const int rememberedStride = getOglClassSubDraw();
    const int rememberedStoredStride = getOglClassSubDrawStore();
    LoadedScanLists lists;
    listLoadedScans(lists);
    const std::vector<std::array<double, 16>> matrices = collectNodeViewMatrices();
    double projection[16];
    int viewport[4];
    const bool projected = windowProjection(*this, projection, viewport);
    std::vector<std::array<double, 16>> clips(matrices.size());
    // One clip matrix for each scan slot, projection and view combined. Without a projection they
    // stay unfilled, and the render below then draws no slot.
    for (std::size_t i = 0; i < matrices.size(); ++i)
        if (projected) multiplyMatrices(projection, matrices[i].data(), clips[i].data());
    const PickRectangle rect = PickRectangle::around(pickRegion[0], pickRegion[1], pickRegion[2], pickRegion[3]);

    // One selection render at the window's stride; names (slot, 8, index).
    SelectionBuffer buffer;
    // The hit count is both input and output. Its value before the call chooses the buffer, 0 for
    // the default and -1 for the enlarged one, and afterwards it holds the number of records or -1
    // for an overflow.
    auto render = [&] {
        buffer = chooseSelectionBuffer(selectionHitCount);
        SelectionHits hits(buffer);
        const int stride = getOglClassSubDraw();
        for (std::size_t slot = 0; projected && slot < lists.pointImages.size() && slot < clips.size(); ++slot) {
            XYZim* grid = lists.pointImages[slot];
            // Skipped grids keep their slot number, so the names in the records still index the
            // lists, nodes and matrices.
            if (grid == nullptr || grid->getPointArray() == nullptr) continue;
            renderPointGrid(*grid, cloudsOnly, stride, clips[slot].data(), viewport, rect,
                            static_cast<std::uint32_t>(slot), buffer.size, hits);
        }
        selectionHitCount = hits.result();
    };
    render();

    bool overflowed = false;
    bool tooMany = false;
    if (selectionHitCount == -1) {
        // Count at a coarser stride, size one buffer from the count with a
        // tenth to spare, and take every point at the window's stride.
        overflowed = true;
        std::int64_t stride = rememberedStride < 1 ? 1 : rememberedStride;
        while (selectionHitCount == -1 && !tooMany) {
            // Tested before multiplying, so the stride always fits the int that the setter takes.
            if (stride > INT_MAX / 5) {
                tooMany = true;  // even one point in the buffer's worth does not fit
                break;
            }
            // Each round draws about a 25th of the pixels of the one before, as both rows and
            // columns thin out fivefold.
            stride *= 5;
            setOglClassSubDraw(static_cast<int>(stride));
            selectionHitCount = 0;  // the default buffer
            render();
        }
        if (!tooMany) {
            // Scales the coarse count back up to every pixel, at six entries a record. With 10000
            // hits at stride 5 that is 25 * 10000 * 6 * 1.1, about 1650000 entries. It reckons
            // with stride 1, so a window drawing at a wider stride gets more room than it needs.
            const double wanted = static_cast<double>(stride) * static_cast<double>(stride) *
                                  static_cast<double>(selectionHitCount) * 6.0 * 1.1;
            // Converting a double beyond the 64-bit range is undefined, so such a size is capped
            // first.
            const std::uint64_t entries =
                wanted >= 18446744073709551615.0 ? UINT64_MAX : static_cast<std::uint64_t>(wanted);
            // At least six entries, room for one record, even if the coarse render hit nothing.
            tooMany = !allocateEnlargedSelectionBuffer(std::max<std::uint64_t>(entries, 6));
            if (!tooMany) {
                // The window's own stride has to be back before the last render, or the cloud
                // would be made from the thinned points.
                setOglClassSubDraw(rememberedStride);
                selectionHitCount = -1;  // the enlarged buffer
                std::cout << "Allocated buffer of size " << entries << std::endl;
                render();
                std::cout << "Hits got was " << selectionHitCount << std::endl;
            }
        }
        if (tooMany) modelMessage(tooManyPointsText, 0);
    }

    if (!tooMany) {
        // ---- the hits inside the outline, per scan slot ------------------------------------
        const std::size_t slotCount = lists.pointImages.size();
        std::vector<std::vector<std::int32_t>> picks(slotCount);
        std::vector<RotVkNode*> pickedNodes;
        const int hitCount = selectionHitCount;
        // A count of 0 or -1 leaves the picks empty, and the capture then ends in the empty
        // selection message.
        if (hitCount > 0) {
            // A first pass over the records only counts, so that each slot's list can be reserved
            // in one go.
            std::vector<std::size_t> perSlot(slotCount, 0);
            const std::uint32_t* at = buffer.data;
            // A record starts with its number of names and two depth entries, and the names follow
            // from at[3]. With three names the next record is 3 + 3 = 6 entries on.
            for (int h = 0; h < hitCount; at += 3 + at[0], ++h)
                if (at[0] == 3 && at[3] < slotCount) ++perSlot[at[3]];
            for (std::size_t s = 0; s < slotCount; ++s) picks[s].reserve(perSlot[s]);
            at = buffer.data;
            for (int h = 0; h < hitCount; at += 3 + at[0], ++h) {
                if (at[0] != 3 || at[4] != 8 || at[3] >= slotCount) continue;
                const std::size_t slot = at[3];
                XYZim* grid = lists.pointImages[slot];
                if (grid == nullptr) continue;
                double x = 0, y = 0, depth = 0;
                // Records hold no window position, so the point is projected again. The render
                // tested only the bounding rectangle; the outline itself is tested next.
                if (!projectToWindow(clips[slot].data(), viewport, grid->getPointArray() + 3 * std::size_t(at[5]), x, y,
                                     depth))
                    continue;
                if (!isInsidePolygon(outline.data(), static_cast<int>(outline.size()), x, y)) continue;
                // The first pick of a slot enters its node, so each slot adds its node once.
                if (picks[slot].empty()) pickedNodes.push_back(lists.nodes[slot]);
                picks[slot].push_back(static_cast<std::int32_t>(at[5]));
            }
        }
        RotVkNode* host =
            pickedNodes.empty() ? nullptr : findCommonAncestor(pickedNodes.data(), static_cast<int>(pickedNodes.size()));
        // The name is taken before it is known whether a cloud results, so an empty capture uses
        // up a number too.
        const std::string name = nextCloudName();

        // ---- one sub-mask per scan over the extent of its picks ------------------------------
        List<SubMask> masks;
        int total = 0;
        for (std::size_t slot = 0; slot < slotCount; ++slot) {
            XYZim* grid = lists.pointImages[slot];
            if (grid == nullptr || picks[slot].empty()) continue;
            const int w = grid->width();
            int c0 = INT_MAX, r0 = INT_MAX, c1 = -1, r1 = -1;
            for (std::int32_t index : picks[slot]) {
                // The index splits into row and column by the width: 2005 in a grid 1000 wide is
                // row 2, column 5.
                c0 = std::min(c0, index % w);
                c1 = std::max(c1, index % w);
                r0 = std::min(r0, index / w);
                r1 = std::max(r1, index / w);
            }
            // The extent includes both ends, hence the + 1: a single picked pixel gives a mask of
            // 1 by 1.
            auto* mask = new SubMask(c0, r0, c1 - c0 + 1, r1 - r0 + 1, w, grid->height());
            mask->clearAll();
            // Invalid pixels must be set along with the picks here, or the inversion would bring
            // them into the cloud.
            if (mode == 0) {
                // The image's own clipped pixels over the region, the picks added, inverted.
                for (int r = r0; r <= r1; ++r)
                    for (int c = c0; c <= c1; ++c)
                        if (!grid->isValid(r, c)) mask->setPixel(r, c);
                mask->inverted = 1;
            }
            for (std::int32_t index : picks[slot]) mask->setPixel(index / w, index % w);
            // The count is read just below, so it has to be renewed after the pixels were set
            // directly.
            mask->recount();
            List<PartialInfo_c> partials;
            grid->appendPartialBoxes(partials);
            mask->copyPartialsFrom(partials);
            partials.freeNodes(1);
            total += mask->setCellCount;
            if (mask->setCellCount == 0) {
                // Not yet in the list, so the mask has to be deleted here.
                delete mask;
                continue;
            }
            mask->attachToGrid(grid);
            masks.addTail(mask);
        }
        showCloudPointCount(total);

        if (masks.count == 0) {
            modelMessage(pointSelectionEmptyText, 1);
        } else {
            SelectionOutline* polygon = pickingPolygon(*this, outline);
            ThreeDEntity* parent = nullptr;
            // The new cloud goes under an existing one only if that is the single active cloud,
            // sits on the same node and clouds alone are drawn.
            if (cloudsOnly && getActiveClouds().size() == 1 && getActiveClouds().front()->getHostNode() == host)
                parent = getActiveClouds().front();
            auto* cloud = new Cloud(masks, host, parent, 1, name.c_str());
            // Construction reports no error of its own; having sub-clouds is the sign that the
            // masks were taken up.
            if (cloud->getSubClouds().count > 0) {
                noteHistoryState(1);
                showModellingControl(0);
                if (getRootNode() != nullptr) getRootNode()->showInModellingControl();
                deselectAllClouds();
                cloud->createTreeItem(host);
                if (Cloud* left = getSelectedObject()) left->setSelected(false);
                cloud->setSelected(true);
                // From here the cloud has the polygon, which is why only the failure branch
                // deletes it.
                cloud->setPickPolygon(polygon);
            } else {
                delete polygon;
                delete cloud;
                // Masks still in the list were not taken up, so they are freed here, and the
                // pending history state is dropped after that.
                if (masks.count > 0) {
                    modelMessage(cloudCreationFailedText, 1);
                    masks.freeNodes(1);
                }
                masks.freeNodes(0);
                rollBackHistoryState(1);
            }
        }
    }

    // Every path: the enlarged buffer goes, the strides are as they were.
    if (hasEnlargedSelectionBuffer()) freeEnlargedSelectionBuffer();
    // Only the overflow path changes the strides, so only it has to put them back.
    if (overflowed) {
        setOglClassSubDraw(rememberedStride);
        setOglClassSubDrawStore(rememberedStoredStride);
    }
    return 0;
}

// Returns the number of display grids found, which the caller reads as "handled" when above 0.
// That holds even if nothing was picked or the shown clouds were only trimmed.
int threeDrawClass_c::captureFromDisplayGrids()
{
    LoadedScanLists lists;
    listLoadedScans(lists);
    const std::vector<std::array<double, 16>> matrices = collectNodeViewMatrices();
    std::vector<CartImage*> grids;
    std::vector<RotVkNode*> gridNodes;
    std::vector<SubMask*> masks;
    for (std::size_t slot = 0; slot < lists.scanImages.size() && slot < matrices.size(); ++slot) {
        auto* scan = dynamic_cast<WZCImage*>(lists.scanImages[slot]);
        if (scan == nullptr) continue;
        // Each grid gets its slot's current view matrix before any picking, and grids and
        // gridNodes grow together so that an index means the same in both.
        auto take = [&](CartImage* grid) {
            grid->setMatrix(matrices[slot].data());
            grids.push_back(grid);
            gridNodes.push_back(lists.nodes[slot]);
        };
        if (scanDrawing && !scan->overviewGrid.isEmpty()) take(&scan->overviewGrid);
        Node<PartialBox>* box = scan->partialBoxes.head;
        for (int b = 0; b < scan->partialBoxes.count && box != nullptr; ++b, box = box->nextNode()) {
            const CartImage* grid = scan->findGridOfBox(box->element);
            if (grid != nullptr && grid->owner() != nullptr) take(const_cast<CartImage*>(grid));
        }
        Node<SubMask>* cloud = scan->clouds.head;
        for (int k = 0; k < scan->clouds.count && cloud != nullptr; ++k, cloud = cloud->nextNode())
            masks.push_back(cloud->element);
    }
    // Leaves before the consumer below exists, so the outline is still there for the caller, whose
    // own consumer empties it.
    if (grids.empty()) return 0;
    OutlineConsumer consumeOutline{oglClass};
    const int x = static_cast<int>(pickRegion[0]), y = static_cast<int>(pickRegion[1]);
    const int w = static_cast<int>(pickRegion[2]), h = static_cast<int>(pickRegion[3]);
    if (cloudsOnly) {
        // The lasso trims the shown clouds to the outline; no new cloud.
        markScanPointsInOutline(masks, x, y, w, h);
        return static_cast<int>(grids.size());
    }
    // Fewer than three points enclose no area. The pick sets are then cleared, or cells picked
    // earlier would end up in the new cloud.
    const bool closed = oglClass != nullptr && oglClass->getLassoPoints().size() >= 3;
    if (closed) {
        selectGridPoints(grids, x, y, w, h, nullptr, nullptr, 0);
    } else {
        for (CartImage* grid : grids) grid->clearPickSet();
    }
    cloudFromGridCells(grids, gridNodes);
    return static_cast<int>(grids.size());
}

// Works from the cells already picked in each grid, so the picking must have been done just
// before. The window's outline must still be there as well, as the polygon is made from it.
void threeDrawClass_c::cloudFromGridCells(const std::vector<CartImage*>& grids, const std::vector<RotVkNode*>& nodes)
{
    // A set, because a scan's overview and its partial boxes all bring the same node.
    std::set<RotVkNode*> hosts;
    List<SubMask> masks;
    for (std::size_t g = 0; g < grids.size(); ++g) {
        CartImage* grid = grids[g];
        if (grid == nullptr || grid->pickedCount() <= 0 || grid->owner() == nullptr) continue;
        if (g < nodes.size() && nodes[g] != nullptr) hosts.insert(nodes[g]);
        // The mask is measured in scan pixels, not cells: 100 cells across at a column step of 4
        // make it 400 wide. The steps are passed too, as only one pixel of each cell gets set.
        auto* mask = new SubMask(grid->startColumn(), grid->startRow(), grid->cellsAcross() * grid->columnStep(),
                                 grid->cellsDown() * grid->rowStep(), grid->imageWidth(), grid->imageHeight(),
                                 grid->columnStep(), grid->rowStep());
        mask->clearAll();
        const std::int64_t cells = grid->cellCount();
        for (std::int64_t cell = 0; cell < cells; ++cell) {
            if (!grid->isPicked(cell)) continue;
            const int i = static_cast<int>(cell / grid->cellsAcross());
            const int j = static_cast<int>(cell % grid->cellsAcross());
            // Maps a cell to the first pixel it stands for. With 100 cells across, cell 205 is i =
            // 2 and j = 5; from start row 10 at a row step of 4 it lands in row 18.
            mask->setPixel(grid->startRow() + i * grid->rowStep(), grid->startColumn() + j * grid->columnStep());
        }
        mask->recount();
        mask->attachToImage(grid->owner());
        // The grid's address serves as the tag, so the mask can be matched to the grid it came
        // from.
        mask->setTag(reinterpret_cast<std::intptr_t>(grid));
        masks.addTail(mask);
    }
    const std::string name = nextCloudName();
    if (masks.count == 0) {
        modelMessage(gridSelectionEmptyText, 1);
        return;
    }
    const std::vector<Vector> outline = oglClass != nullptr ? oglClass->getLassoPoints() : std::vector<Vector>();
    SelectionOutline* polygon = pickingPolygon(*this, outline);
    RotVkNode* host = findCommonAncestorOfSet(hosts);
    auto* cloud = new Cloud(masks, host, nullptr, 1, name.c_str());
    if (cloud->getSubClouds().count > 0) {
        noteHistoryState(0);
        // The cloud is created under the scans' common node and then moved to that node's world
        // view, or to the root if there is no common node. The tree item is made under the same
        // place.
        RotVkNode* world = host != nullptr ? host->getWorldView() : getRootNode();
        if (world != nullptr && world != host) cloud->reparent(world, nullptr, nullptr);
        noteHistoryState(0);
        showModellingControl(0);
        if (getRootNode() != nullptr) getRootNode()->showInModellingControl();
        deselectAllClouds();
        cloud->createTreeItem(world);
        cloud->setSelected(true);
        cloud->setPickPolygon(polygon);
        noteHistoryState(1);
        // The hint about sparse points comes only after a cloud was really made, and an empty text
        // leaves the status line alone.
        if (const std::string sparse = overviewOnlyStatus(grids); !sparse.empty())
            showStatusMessage(sparse.c_str());
        return;
    }
    // The polygon was never handed over, so it goes together with the cloud. Masks the cloud did
    // not take are freed next, and the history is rolled back last.
    delete polygon;
    delete cloud;
    if (masks.count > 0) {
        modelMessage(cloudCreationFailedText, 1);
        masks.freeNodes(1);
    }
    masks.freeNodes(0);
    rollBackHistoryState(1);
}
