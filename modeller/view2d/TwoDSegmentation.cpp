/*
 * Splits a scan image into surfaces and turns a chosen region into a 3D plane or pipe with its
 * point cloud. segmentationCommand acts on the active 2D window: 0 marks the surface boundaries in
 * the image's mask and then starts the engine, another value asks for a line and fits the region
 * it picks. The start must have succeeded before a region can be selected, and after a selection a
 * new start is refused until the partial view changes. The fitted region goes from the engine to
 * createNew3DModel, which rolls the history back when no object results. While a view composes its
 * picture, overlayChanged paints the engine's edges and regions over it.
 */
#include "TwoDSegmentation.h"

#include "core/Seam.h"
#include "TwoDrawClass.h"

#include "modeller/model/ImageNode.h"
#include "modeller/pipework/PipeObject.h"
#include "modeller/entities/Cloud.h"
#include "modeller/primitives/PlaneObject.h"
#include "modeller/entities/SelectionOutline.h"
#include "modeller/shell/InputFilters.h"
#include "modeller/shell/MainWindowServices.h"
#include "modeller/solids/KernelCalls.h"
#include "modeller/solids/PlaneBuilders.h"
#include "modeller/view3d/Options3D.h"
#include "modeller/view3d/ThreeDrawClass.h"

#include "core/fit/RobustFitter.h"
#include "scan/images/ImageCore.h"
#include "scan/images/ImageInterface.h"
#include "scan/images/WZCImage.h"
#include "scan/images/XYZim.h"
#include "scan/masks/ImageMask.h"
#include "scan/regions/ImageRegionHooks.h"
#include "scan/masks/SubMask.h"

#include <QApplication>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <memory>
#include <thread>
#include <vector>

namespace {

void printSegmentationMessage(const char* text) { std::cout << text << std::endl; }
// Never null: the setter puts the printing default back when it is given null.
SegmentationMessageFunction messageFunction = &printSegmentationMessage;

// The sums over the points of a window that its covariance is made from:
// count, x, y, z, xx, xy, xz, yy, yz, zz.
using Moments = std::array<double, 10>;

// The order of the ten sums is fixed: normalOf reads them by index, and normalColumn adds them
// entry by entry.
inline void addPoint(Moments& m, const float* p)
{
    const double x = p[0], y = p[1], z = p[2];
    m[0] += 1;
    m[1] += x;
    m[2] += y;
    m[3] += z;
    m[4] += x * x;
    m[5] += x * y;
    m[6] += x * z;
    m[7] += y * y;
    m[8] += y * z;
    m[9] += z * z;
}

// The unit eigenvector of the smallest eigenvalue of the window's
// covariance; zero with fewer than three points or points on a line. The
// adjugate of the covariance has the same eigenvectors with the eigenvalue
// products l1 l2 >= l1 l3 >= l2 l3, so the normal is its dominant direction:
// its largest column, refined by two power steps, without solving the
// characteristic cubic at every pixel.
inline void normalOf(const Moments& m, float* out)
{
    // A zero vector means no normal; normalColumn turns it into the hasNormal flag.
    out[0] = out[1] = out[2] = 0.0f;
    const double n = m[0];
    if (n < 3)
        return;
    const double cx = m[1] / n, cy = m[2] / n, cz = m[3] / n;
    // Each covariance entry is the mean of the products less the product of the means, so the sums
    // alone are enough and the points needn't be visited again.
    const double a = m[4] / n - cx * cx, b = m[5] / n - cx * cy, c = m[6] / n - cx * cz;
    const double d = m[7] / n - cy * cy, e = m[8] / n - cy * cz, f = m[9] / n - cz * cz;
    // Adjugate of [[a b c] [b d e] [c e f]] (symmetric).
    const double A = d * f - e * e, B = c * e - b * f, C = b * e - c * d;
    const double D = a * f - c * c, E = b * c - a * e, F = a * d - b * b;
    // Points on a line (or one point): no plane, no normal.
    const double trace = a + d + f;
    // Cofactors grow with the square of the trace, so the limit holds whatever the unit of the
    // points. For points along the x axis only a is non-zero, all cofactors are 0 and the window
    // is refused. The negated comparison refuses NaN too.
    if (!(std::max({A, D, F}) > 1e-12 * trace * trace))
        return;
    double v[3];
    // The largest diagonal entry marks the largest column. A flat patch with a = d = 1 and the
    // rest 0 has A = D = 0 and F = 1, so the start is (0, 0, 1), its normal.
    if (A >= D && A >= F)
        v[0] = A, v[1] = B, v[2] = C;
    else if (D >= F)
        v[0] = B, v[1] = D, v[2] = E;
    else
        v[0] = C, v[1] = E, v[2] = F;
    for (int step = 0; step < 2; ++step) {
        const double x = A * v[0] + B * v[1] + C * v[2];
        const double y = B * v[0] + D * v[1] + E * v[2];
        const double z = C * v[0] + E * v[1] + F * v[2];
        // Dividing by the largest component at each step keeps the values from running out of
        // range; the length is made 1 only at the end.
        const double scale = std::max({std::fabs(x), std::fabs(y), std::fabs(z)});
        if (!(scale > 0) || !std::isfinite(scale))
            return;
        v[0] = x / scale, v[1] = y / scale, v[2] = z / scale;
    }
    const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (!(length > 0) || !std::isfinite(length))
        return;
    out[0] = float(v[0] / length);
    out[1] = float(v[1] / length);
    out[2] = float(v[2] / length);
}

// The work of one band of columns [c0, c1) of the marked range: rings of n
// columns of points, of their vertical window sums and of normals, so that
// no more than a few columns are held whatever the image's size.
struct BoundaryBand {
    ImageCore& image;
    // n is the odd side of the window and h = n / 2 the pixels on each side of its centre.
    int width, height, n, h;
    // Two normals whose cosine falls below this make a boundary.
    double cosLimit;
    // Shared by the bands, which clear bits in it at the same time.
    uint32_t* maskWords;

    void run(int c0, int c1) const
    {
        const int H = height;
        // Columns c0 - 2h .. c1 + 2h - 1 of points feed normals of columns
        // c0 - h .. c1 + h - 1, which the marks of c0 .. c1 - 1 compare.
        const int ring = 2 * n;
        std::vector<float> points(size_t(ring) * size_t(H) * 4);  // x, y, z, valid
        std::vector<Moments> columnSums(size_t(ring) * size_t(H));
        std::vector<float> normals(size_t(ring) * size_t(H) * 3);
        std::vector<uint8_t> hasNormal(size_t(ring) * size_t(H));
        // The second modulo keeps the slot in 0 .. ring - 1 for negative columns too: in a ring of
        // 10, -1 goes to 9.
        auto slot = [&](int c) { return size_t(((c % ring) + ring) % ring); };

        // A normal needs a full window, so none is made in the outer h columns. With h = 2 and c0
        // = 2 the first normal is column 2 and the first point column 0.
        const int firstNormal = std::max(h, c0 - h), lastNormal = std::min(width - h, c1 + h);
        const int firstPoint = std::max(0, firstNormal - h), lastPoint = std::min(width, lastNormal + h);
        // Both counters only move forward, so a band reads each of its columns once.
        int nextPoint = firstPoint, nextNormal = firstNormal;

        auto readColumn = [&](int c) {
            float* column = points.data() + slot(c) * size_t(H) * 4;
            for (int r = 0; r < H; ++r) {
                float* p = column + size_t(r) * 4;
                // The fourth float is the valid flag. A point with a non-finite coordinate counts
                // as missing, because one NaN would spoil the sums of every window that holds it.
                p[3] = image.getPoint(c, r, p) && std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2])
                           ? 1.0f
                           : 0.0f;
            }
            Moments* sums = columnSums.data() + slot(c) * size_t(H);
            // Summing each column first lets the windows that overlap it share the result: a
            // normal then adds n ready sums instead of n x n points.
            for (int r = h; r < H - h; ++r) {
                Moments m{};
                for (int dy = -h; dy <= h; ++dy) {
                    const float* q = column + size_t(r + dy) * 4;
                    if (q[3] != 0.0f)
                        addPoint(m, q);
                }
                sums[r] = m;
            }
        };
        auto normalColumn = [&](int c) {
            float* out = normals.data() + slot(c) * size_t(H) * 3;
            uint8_t* has = hasNormal.data() + slot(c) * size_t(H);
            // The slot still holds the flags of an older column, and rows outside h .. H - h - 1
            // are not written below.
            std::fill(has, has + H, uint8_t(0));
            for (int r = h; r < H - h; ++r) {
                Moments m{};
                for (int dx = -h; dx <= h; ++dx) {
                    const Moments& s = columnSums[slot(c + dx) * size_t(H) + size_t(r)];
                    for (int k = 0; k < 10; ++k)
                        m[size_t(k)] += s[size_t(k)];
                }
                float* v = out + size_t(r) * 3;
                normalOf(m, v);
                has[r] = (v[0] != 0.0f || v[1] != 0.0f || v[2] != 0.0f) ? 1 : 0;
            }
        };
        for (int c = c0; c < c1; ++c) {
            // Normals up to column c + h, points up to c + 2h.
            const int needNormal = std::min(lastNormal, c + h + 1);
            // The first column of a band fills the ring, up to n normals; after that each step
            // adds one column until the right edge is reached.
            while (nextNormal < needNormal) {
                // All points under the window of the next normal must be read before normalColumn
                // sums them.
                while (nextPoint < std::min(lastPoint, nextNormal + h + 1))
                    readColumn(nextPoint++);
                normalColumn(nextNormal++);
            }
            for (int r = h; r < H - h; ++r) {
                const size_t here = slot(c) * size_t(H) + size_t(r);
                const float* a = normals.data() + here * 3;
                // A pixel without points round it has nothing to compare.
                bool boundary = false;
                if (hasNormal[here] == 0)
                    continue;
                // Compares the pixel with each neighbour in its n x n window that has a normal;
                // the first one too far off in direction settles it.
                for (int dx = -h; dx <= h && !boundary; ++dx) {
                    const int cc = c + dx;
                    if (cc < h || cc >= width - h)
                        continue;
                    for (int dy = -h; dy <= h; ++dy) {
                        const size_t there = slot(cc) * size_t(H) + size_t(r + dy);
                        // Rows near the top and bottom have no normals, and a neighbour without
                        // one says nothing about a boundary.
                        if (r + dy < h || r + dy >= H - h || hasNormal[there] == 0)
                            continue;
                        const float* b = normals.data() + there * 3;
                        // A normal's sign is arbitrary: opposite normals are one direction.
                        const double cosine = std::fabs(double(a[0]) * b[0] + double(a[1]) * b[1] + double(a[2]) * b[2]);
                        if (cosine < cosLimit) {
                            boundary = true;
                            break;
                        }
                    }
                }
                if (boundary) {
                    // The mask holds 32 pixels a word, row by row, the first pixel in the highest
                    // bit. With width 100, row 1 and column 5 give i = 105: word 3, bit 9 from the
                    // top, 0x00400000.
                    const uint64_t i = uint64_t(r) * uint64_t(width) + uint64_t(c);
                    // Pixels of two neighbouring bands can share a word, so a plain read and write
                    // could lose a cleared bit. Relaxed order is enough, since bits are only
                    // cleared and the joins come before the mask is used.
                    std::atomic_ref<uint32_t> word(maskWords[i >> 5]);
                    word.fetch_and(~(0x80000000u >> (i & 31)), std::memory_order_relaxed);
                }
            }
        }
    }
};

}  // namespace

// Null brings back the printing default.
void setSegmentationMessageFunction(SegmentationMessageFunction f)
{
    messageFunction = f ? f : &printSegmentationMessage;
}

void segmentationMessage(const char* text)
{
    if (messageFunction)
        messageFunction(text);
}

// Clears the mask bit of each pixel where the surface direction turns sharply. Returns false for n
// below 2 or when no mask of the image's size is to be had; an image too small for a window still
// returns true, with no boundary marked. With threads at 0 or less the number of hardware threads
// is used.
bool markSurfaceBoundaries(ImageCore& image, int n, int threads)
{
    if (n < 2)
        return false;
    // The window needs a centre pixel, so an even size goes up by one: 4 becomes 5 and h is 2.
    if (n % 2 == 0)
        ++n;
    const int h = n / 2;
    const int width = image.getSizeX(), height = image.getSizeY();
    // Has to be asked before getImageMask, which may make the mask; the answer decides whether it
    // is filled below.
    const bool existed = image.hasImageMask(MixedPixelMask);
    ImageMask* mask = image.getImageMask(MixedPixelMask, false);
    if (!mask)
        mask = image.findImageMask(MixedPixelMask);
    // The bands compute bit positions from the image's width, so a mask of another size would be
    // written at the wrong places.
    if (!mask || mask->getWidth() != width || mask->getHeight() != height || !mask->getWords())
        return false;
    // A mask made for the pass keeps every pixel but the boundaries; an
    // existing one keeps what it already marks.
    if (!existed)
        mask->setAll(1);
    const int c0 = h, c1 = width - h;
    if (c1 > c0 && height - h > h) {
        // The limit is an angle of 0.6 radians, about 34 degrees, between two normals.
        BoundaryBand band{image, width, height, n, h, std::cos(0.6), mask->getWords()};
        if (threads <= 0)
            threads = int(std::max(1u, std::thread::hardware_concurrency()));
        // An image in mapped mode is read by one thread only.
        if (ImageCore::isMappedMode(&image))
            threads = 1;
        // Bands narrower than a few windows would mostly redo their overlap.
        threads = std::max(1, std::min(threads, (c1 - c0) / (8 * n)));
        // A band gets at least 8n columns: with n = 5, a width of 100 leaves 96 columns and 96 /
        // 40 allows two threads. Narrower images run on the calling thread.
        if (threads == 1) {
            band.run(c0, c1);
        } else {
            std::vector<std::thread> workers;
            // Rounded up, so the bands cover all columns; the last may be shorter, or empty and
            // then gets no thread.
            const int span = (c1 - c0 + threads - 1) / threads;
            for (int t = 0; t < threads; ++t) {
                const int a = c0 + t * span, b = std::min(c1, a + span);
                if (a < b)
                    workers.emplace_back([&band, a, b] { band.run(a, b); });
            }
            // The workers use band by reference, so all must end before it goes out of scope.
            for (std::thread& w : workers)
                w.join();
        }
    }
    image.syncMasks();
    return true;
}

// ---- Segmentation2D ------------------------------------------------------------------------

Segmentation2D::Segmentation2D(twoDrawClass_c* window) : owner(window) {}

Segmentation2D::~Segmentation2D() { engine.reset(); }

bool Segmentation2D::run()
{
    ImageCore* image = owner ? owner->segmentationImage() : nullptr;
    const bool ok = image != nullptr && engine.init(image);
    // Set before the refresh, because overlayChanged paints only while this flag is up.
    active = ok;
    if (owner)
        owner->refreshImage();
    if (ok) {
        char text[64];
        std::snprintf(text, sizeof text, "Segmentation is %sactive.", "");
        showStatusMessage(text);
    } else {
        showStatusMessage("");
    }
    return ok;
}

// Writes 1 for each pixel to be segmented into a buffer of width x height bytes. With a partial
// box, the bytes outside it keep what the caller put there.
void Segmentation2D::markWorkingRegion(uint8_t* buffer)
{
    ImageCore* image = owner ? owner->segmentationImage() : nullptr;
    if (!buffer || !image)
        return;
    const int w = image->getSizeX(), h = image->getSizeY();
    if (w <= 0 || h <= 0)
        return;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    if (image->getPartialBoxCount() > 0 && image->getFirstPartialBox(x0, y0, x1, y1)) {
        // The box ends are exclusive, so they may equal the width or height; clamping keeps the
        // fill inside the buffer.
        x0 = std::clamp(x0, 0, w);
        x1 = std::clamp(x1, 0, w);
        y0 = std::clamp(y0, 0, h);
        y1 = std::clamp(y1, 0, h);
        rectX0 = x0, rectY0 = y0, rectX1 = x1, rectY1 = y1;
        for (int y = y0; y < y1; ++y)
            std::fill(buffer + size_t(y) * size_t(w) + size_t(x0), buffer + size_t(y) * size_t(w) + size_t(x1),
                      uint8_t(1));
        return;
    }
    // Without a partial box the whole image is the working region.
    std::fill(buffer, buffer + size_t(w) * size_t(h), uint8_t(1));
}

// Paints edges and region tags into an overlay that shows every step-th source pixel. Pixels with
// neither keep their value.
void Segmentation2D::writeOverlay(uint8_t* overlay, int overlayWidth, int overlayHeight, int step)
{
    if (!active || !overlay || !engine.isReady() || step < 1)
        return;
    const int W = engine.getWidth(), H = engine.getHeight();
    // Whole steps only: 1000 source columns at step 3 give 333 overlay columns, the last taken
    // from column 996.
    const int across = std::min(overlayWidth, W / step), down = std::min(overlayHeight, H / step);
    const int32_t* labels = engine.getLabels();
    const uint8_t* edges = engine.getEdges();
    const auto& regions = engine.getRegions();
    // Region tags looked up once per run of equal labels, not once a pixel.
    int32_t lastLabel = -1;
    int32_t lastTag = 0;
    for (int i = 0; i < down; ++i)
        for (int j = 0; j < across; ++j) {
            // With W = 1000 and step 2, overlay row 1, column 3 reads source index 1 * 2 * 1000 +
            // 3 * 2 = 2006.
            const size_t source = size_t(i) * size_t(step) * size_t(W) + size_t(j) * size_t(step);
            uint8_t& out = overlay[size_t(i) * size_t(overlayWidth) + size_t(j)];
            // Written first, so the tag of a region covering the same pixel replaces the boundary
            // code.
            if (edges[source])
                out = segmentationBoundaryCode;
            const int32_t label = labels[source];
            if (label < 0)
                continue;
            // The starting -1 can't match here, as negative labels are skipped above, so the first
            // region is always looked up.
            if (label != lastLabel) {
                auto it = regions.find(label);
                lastTag = it != regions.end() ? it->second.getTag() : 0;
                lastLabel = label;
            }
            if (lastTag)
                out = uint8_t(lastTag);
        }
}

// Type 1 asks for a plane and 2 for a cylinder; another value leaves both kinds off. The engine's
// region id is returned even when no 3D object came of it.
int Segmentation2D::fitRegion(int x1, int y1, int x2, int y2, int surfaceType)
{
    RegionFitKinds kinds;
    kinds.plane = surfaceType == 1;
    kinds.cylinder = surfaceType == 2;
    RobustFitter settings;
    // The engine takes row before column, so each y goes ahead of its x.
    int r0 = y1, c0 = x1, r1 = y2, c1 = x2;
    const int id = engine.segment(r0, c0, r1, c1, kinds, segmentationRegionTag, &settings);
    // Called for a failed id as well, since it reports the failure and rolls the history back.
    createNew3DModel(id);
    if (owner)
        owner->refreshImage();
    return id;
}

// Builds the plane or pipe of a fitted region, adds it to the 3D window and hangs the region's
// points on it as a cloud. Returns the object, or null after undoing the step.
void* Segmentation2D::createNew3DModel(int id)
{
    auto* window = owner ? static_cast<threeDrawClass_c*>(owner->getThreeDrawWindow()) : nullptr;
    auto* node = owner ? static_cast<ImageNode*>(owner->getOwnerNode()) : nullptr;
    auto settle = [&] {
        if (owner) {
            owner->refreshImage();
            owner->refreshAfterEdit();
        }
    };
    auto region = engine.getRegions().find(id);
    if (id < 0 || region == engine.getRegions().end()) {
        // Ids below -1 get the message about the line; -1 or an id the engine doesn't know only
        // clears the status.
        if (id < -1)
            segmentationMessage("The chosen line crosses a border or a region.");
        showStatusMessage("");
        if (window)
            window->rollBackHistoryState(0);
        settle();
        return nullptr;
    }
    RegionFit& fit = region->second;
    ImageCore* image = owner->segmentationImage();
    Global3DEntity* object = nullptr;
    // Owns the traced outline. It is kept to the end because the cloud's pick polygon is copied
    // from it.
    std::unique_ptr<BoundaryPoint[]> boundary;
    int boundaryCount = 0;
    if (fit.kind == 1) {
        boundary.reset(fit.boundaryPoints(boundaryCount));
        BODY* body = nullptr;
        auto makeSlab = [&](ApiLocation at) {
            // Cleared for each try, so a body from a failed first try can't pass for the result of
            // the second.
            body = nullptr;
            // Fewer than three points enclose no area.
            if (!boundary || boundaryCount < 3)
                return false;
            const outcome made = runSolidApi(
                [&](outcome& o) { o = api_make_plane_slab(boundary.get(), boundaryCount, body, 0.001); }, at);
            return made.ok() && body != nullptr;
        };
        // The traced outline may not make a body; the outline's rectangle is
        // tried before giving up.
        bool made = makeSlab({});
        if (!made) {
            // This changes the region's outline, so the boundary points have to be fetched again
            // before the second try.
            engine.fitRegionRectangle(id);
            boundary.reset(fit.boundaryPoints(boundaryCount));
            made = makeSlab({segmentationErrorSource, segmentationErrorLine});
            if (!made)
                std::cerr << '\a' << std::flush;
        }
        if (made && node)
            object = new PlaneObject(body, node, ArPLANE);
    } else if (fit.kind == 2) {
        segmentationMessage("createNew3DModel SurfaceCore::CYLINDER");
        CylinderCore* cylinder = fit.cylinderCore();
        if (node)
            object = new PipeObject(cylinder->start, cylinder->end, cylinder->radius, node);
    } else {
        segmentationMessage("createNew3DModel NO TYPE");
    }
    if (object && window) {
        object->setColour(RGBColour{0.5, 0.5, 0.5});
        window->setNodeExtras(true);
        window->addObjectToNode(object, node, nullptr);
    }
    char text[96];
    std::snprintf(text, sizeof text, "createNew3DModel %p %p ", static_cast<void*>(object),
                  static_cast<void*>(boundary.get()));
    segmentationMessage(text);
    if (!object) {
        segmentationMessage("Surface creation failed");
        showStatusMessage("");
        settle();
        if (window)
            window->rollBackHistoryState(0);
        return nullptr;
    }
    // A cylinder has no traced outline and a count of 0, so its kind is tested as well.
    if (boundaryCount > 0 || fit.kind == 2) {
        List<SubMask> points;
        // The mask belongs to this function until it joins the list. One that is empty or can't be
        // attached is deleted here.
        SubMask* mask = image ? fit.toSubMask(image) : nullptr;
        if (mask && mask->setCellCount > 0 && mask->attachToImage(image))
            points.addTail(mask);
        else
            delete mask;
        char name[32];
        std::snprintf(name, sizeof name, "%s%i", "cloudNo", 999);
        // Noted before the cloud is built, so the failure message appears only when there were
        // points to build from.
        const bool hadPoints = points.count > 0;
        auto* cloud = points.count > 0 ? new Cloud(points, node, object, 1, name) : nullptr;
        // A cloud without sub clouds counts as a failure, and the object goes with it.
        if (cloud && cloud->getSubClouds().count > 0) {
            if (fit.kind == 1) {
                // Only a plane has an outline to give the cloud as its pick polygon.
                auto* outline = new SelectionOutline;
                outline->points.reserve(size_t(boundaryCount));
                for (int i = 0; i < boundaryCount; ++i)
                    outline->points.push_back(boundary[size_t(i)].position);
                cloud->setPickPolygon(outline);
            }
            if (window)
                window->noteHistoryState(1);
        } else {
            if (hadPoints)
                segmentationMessage("The cloud creation failed !");
            points.freeNodes(1);
            points.freeNodes(0);
            // The cloud was built on the object, so it is deleted before it.
            delete cloud;
            if (window)
                window->showCloudPointCount(0);
            delete object;
            object = nullptr;
            if (window)
                window->rollBackHistoryState(1);
        }
    } else if (window) {
        window->noteHistoryState(1);
    }
    settle();
    return object;
}

// ---- the window's side ---------------------------------------------------------------------

namespace {

// One picker for all windows, made on first use. While it is empty, selectRegion lets the user
// drag the line.
twoDrawClass_c::RegionLinePicker& regionLinePicker()
{
    static twoDrawClass_c::RegionLinePicker picker;
    return picker;
}

// The user drags a line over the drawing area in a nested loop; its ends
// as source pixels.
bool dragLine(twoDrawClass_c& window, int& x1, int& y1, int& x2, int& y2)
{
    if (!window.drawingArea)
        return false;
    QPoint start, end;
    {
        // The filter and the line live only in this block, so both are gone before the ends are
        // converted to pixels.
        ModalEventObject filter(qApp, window.drawingArea, "segmentation line");
        LineEventWidget line(window.drawingArea, "segmentation line");
        window.drawingArea->setCursor(Qt::CrossCursor);
        runPickLoop();
        window.drawingArea->setCursor(Qt::OpenHandCursor);
        // The loop ended without a line being started; the cursor has been put back by then.
        if (!line.hasStart())
            return false;
        start = line.startPoint();
        end = line.endPoint();
    }
    bool clamped = false;
    window.get3Dpixel(start.x(), start.y(), x1, y1, clamped);
    window.get3Dpixel(end.x(), end.y(), x2, y2, clamped);
    return true;
}

}  // namespace

// Setting an empty picker brings the dragged line back.
void twoDrawClass_c::setRegionLinePicker(RegionLinePicker picker) { regionLinePicker() = std::move(picker); }

// The first image present wins: the interface image, then the scan image, then the point grid;
// null when the window has none.
ImageCore* twoDrawClass_c::segmentationImage() const
{
    if (imageInterface)
        return imageInterface;
    if (scanImage)
        return static_cast<ImageInterface*>(scanImage);
    if (pointGridImage)
        return pointGridImage;
    return nullptr;
}

// Made on first use. overlayChanged tests the pointer itself, so painting never creates the state.
Segmentation2D& twoDrawClass_c::segmentationState()
{
    if (!segmentation)
        segmentation = std::make_unique<Segmentation2D>(this);
    return *segmentation;
}

// Returns true only when the engine has started. Without a chosen region it can be called again
// and starts over.
bool twoDrawClass_c::startSegmentation()
{
    Segmentation2D& s = segmentationState();
    // A changed partial view makes the earlier result void, so the flags are cleared here and in
    // the window's copies, and the start goes ahead.
    if (partialChanged) {
        s.active = segmentationActive = false;
        s.regionChosen = segmentationRegionChosen = false;
        partialChanged = false;
    } else if (s.regionChosen) {
        ImageCore* image = segmentationImage();
        if (image && image->isPointGrid())
            showStatusMessage("Segmentation is already active.");
        else
            showStatusMessage("Segmentation is already active.\n To start again select a new partial view.");
        return false;
    }
    // The boundaries are marked with 5 x 5 windows before the engine starts on the image; a false
    // result here doesn't stop the start.
    findBoundaries(5);
    segmentationActive = s.run();
    return segmentationActive;
}

bool twoDrawClass_c::findBoundaries(int n)
{
    ImageCore* image = segmentationImage();
    return image != nullptr && markSurfaceBoundaries(*image, n);
}

void twoDrawClass_c::selectRegion(int surfaceType)
{
    Segmentation2D& s = segmentationState();
    if (s.active) {
        // Set before the line is picked, so a cancelled pick also blocks a new start until the
        // partial view changes.
        s.regionChosen = true;
        int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        const bool picked = regionLinePicker() ? regionLinePicker()(*this, x1, y1, x2, y2)
                                               : dragLine(*this, x1, y1, x2, y2);
        if (picked) {
            s.fitRegion(x1, y1, x2, y2, surfaceType);
            refreshAfterEdit();
        }
        showStatusMessage("Select a region to fit in the 2D window.");
    } else {
        showStatusMessage("Segmentation is not active.\n Apply segmentation first.");
    }
    segmentationRegionChosen = s.regionChosen;
}

void twoDrawClass_c::overlayChanged(const uint8_t* overlay)
{
    if (!segmentation || !segmentation->active || !overlay)
        return;
    // Both overlays are the view's own buffers, written while it composes.
    auto* bytes = const_cast<uint8_t*>(overlay);
    // The address tells which buffer is being composed. overlayData has one byte for each source
    // pixel, hence step 1.
    if (!overlayData.empty() && overlay == overlayData.data()) {
        segmentation->writeOverlay(bytes, std::max(0, regionWidth), std::max(0, regionHeight), 1);
    } else if (overlay == displayOverlay) {
        // The display is scaled down, so source pixels are skipped: scale 0.25 gives step 4, and
        // 0.4 gives 2.5, cut to 2. Scales above 1 would give 0 and are raised to 1.
        const int step = std::max(1, int(1.0 / scale));
        segmentation->writeOverlay(bytes, std::max(0, imageWidth), std::max(0, imageHeight), step);
    }
}

// 0 starts the segmentation; another value is passed on as the surface type, 1 for a plane and 2
// for a cylinder. Without an active 2D window nothing happens.
void segmentationCommand(int what)
{
    twoDrawClass_c* window = activeTwoDrawWindow;
    if (!window)
        return;
    if (what == 0)
        window->startSegmentation();
    else
        window->selectRegion(what);
}

// The seams declared here, in the list the start-up checks.
namespace {
// Built during static initialisation. Its test gives true once a function other than the printing
// default is installed.
const SeamListing listedSeam("setSegmentationMessageFunction", [] { return static_cast<bool>(messageFunction != &printSegmentationMessage); });
}  // namespace
