/*
 * Locates one target in a scan image, starting from the pixel held in a TargetPos record.
 * locateTarget checks the image and the type, then hands over to the patch, sphere or plane
 * search; each builds a new TargetPos and inserts it into the image under the record's name. A
 * null result means that nothing was inserted, and many failures are also reported through a
 * replaceable message hook. The hook and the target sizes are shared by the whole process, so
 * changing either affects later searches.
 */
#include "TargetLocate.h"

#include "core/Seam.h"
#include "TargetLocation.h"

#include "core/fit/CubeLattice.h"
#include "core/PlaneLineGeometry.h"
#include "core/fit/FitStatus.h"
#include "core/fit/PlaneCore.h"
#include "core/fit/RobustFitter.h"
#include "core/fit/ShapeFits.h"
#include "core/fit/SphereCore.h"
#include "scan/targets/TargetPos.h"
#include "scan/images/WZCImage.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <vector>
#include <cstdio>
#include <iostream>
#include <string>

namespace targets {

namespace {

// The default hook. It ignores the second argument, prints a null text as nothing, and flushes
// because a message need not end in a newline.
int printTargetMessage(const char* text, int)
{
    std::cout << (text ? text : "") << std::flush;
    return 0;
}

// Atomic, so one thread may replace the hook while another reads it.
std::atomic<TargetMessageHook> messageHook{printTargetMessage};

// The name is an argument of the message, never its format.
void reportNotLocated(const std::string& name)
{
    // The first call only measures. The second is given size() + 1 because the string's buffer
    // also has room for the terminator. A negative length, which signals an error, is treated as
    // 0.
    const int n = std::snprintf(nullptr, 0, "Problem locating target %s !\n", name.c_str());
    std::string text(static_cast<size_t>(n > 0 ? n : 0), '\0');
    std::snprintf(text.data(), text.size() + 1, "Problem locating target %s !\n", name.c_str());
    targetMessageHook()(text.c_str(), 1);
}

}  // namespace

bool scanPixelPoint(WZCImage& image, int column, int row, float* point)
{
    // The bounds are tested before the image is asked, and a pixel outside leaves point unwritten;
    // callers therefore zero their array first.
    if (column < 0 || row < 0 || column >= image.getSizeX() || row >= image.getSizeY())
        return false;
    return image.getPoint(column, row, point);
}

namespace {

// Presents the image to locatePatch through the PatchPixelSource interface. A pixel without a
// point is passed on as a default FloatVector, so the interface needs no separate failure result.
class ScanPixels : public PatchPixelSource {
public:
    explicit ScanPixels(WZCImage& scan) : image(scan) {}
    int columns() const override { return image.getSizeX(); }
    int rows() const override { return image.getSizeY(); }
    FloatVector point(int column, int row) const override
    {
        float p[3] = {0.0f, 0.0f, 0.0f};
        if (!scanPixelPoint(image, column, row, p))
            return FloatVector();
        return FloatVector(p[0], p[1], p[2]);
    }
    double intensity(int column, int row) const override { return image.getIntensity(column, row); }

private:
    // Not owned, so the image has to outlive this object. Being a reference, it can still be
    // passed as non-const from the const methods.
    WZCImage& image;
};

}  // namespace

void setTargetMessageHook(TargetMessageHook hook)
{
    // Null brings back the default, so the stored pointer is never null and callers can call it
    // without a test.
    messageHook.store(hook ? hook : printTargetMessage);
}

TargetMessageHook targetMessageHook()
{
    return messageHook.load();
}

TargetPos* locatePatchTarget(TargetPos& record, WZCImage& image, int type)
{
    const std::string name = record.name;
    const int x = static_cast<int>(record.x), y = static_cast<int>(record.y);
    int columns = 0, rows = 0;
    // The search window is sized from 0.2 for automatic targets and 0.45 for the other patch
    // types, and comes back as pixel counts around the pick.
    image.windowForSize(x, y, type == AutomaticTarget ? 0.2 : 0.45, columns, rows);
    const ScanPixels pixels(image);
    const PatchLocation found =
        locatePatch(pixels, record.x, record.y, columns, rows, image.getScannerType() == 2, patchPickState());

    TargetPos located;
    located.position = found.position;
    located.orientation = found.normal;
    located.hasOrientation = 0;
    image.projectToPixel(&located);
    // Set after projectToPixel, so the sub-pixel centre from the search stands whatever that call
    // stored in x and y.
    located.x = found.imageX;
    located.y = found.imageY;
    located.name = name;
    // Bit 0 of the type byte: located.
    located.flags = found.located ? 1 : 0;
    located.kind = type;
    // An empty name counts as a failure here and is reported, so an inserted entry has both a name
    // and the located bit.
    if (!found.located || name.empty()) {
        reportNotLocated(name);
        return nullptr;
    }
    TargetPos* entry = image.insertTarget(located, false);
    if (entry)
        entry->setSymbol(targetTypeSymbol(type));
    return entry;
}

TargetSizes& targetSizes()
{
    // Built on the first call and shared from then on. Callers get the object itself, so writing
    // through the reference changes the sizes for later searches.
    static TargetSizes sizes;
    return sizes;
}

// Grows a connected region from pixel (a, b), keeps the points at a plausible range and fits a
// sphere to them, repeating with a larger window while the fitted sphere does not fit in it.
// centre is meaningful only when the result is true: a later pass can fail after an earlier one
// has already written it.
bool fitSphereTarget(WZCImage& image, int a, int b, double radius, void* /*progress*/, Vector& centre)
{
    const int width = image.getSizeX(), height = image.getSizeY();
    if (a < 0 || b < 0 || a >= width || b >= height)
        return false;
    const double r0 = image.getRange(a, b);
    const double c = image.getRowAngleStep() * M_PI / 180.0;
    const double delta = (image.getColumnAzimuth(a + 1) - image.getColumnAzimuth(a)) * M_PI / 180.0;
    // The inlier tolerance widens with distance: at a range of 35 it is 0.01 + 0.005 = 0.015.
    const double threshold = r0 / 3500.0 + 0.005;
    // All three serve as divisors or scale the window below. The negated form turns away NaN as
    // well as zero and negative values.
    if (!(r0 > 0.0) || !(c > 0.0) || !(delta > 0.0))
        return false;

    // The eight neighbour offsets: the lattice's first ring.
    std::vector<std::pair<int, int>> neighbours;
    {
        CubeLattice lattice(1.0f, 1.0f, 1.0f);
        lattice.growLevel();
        lattice.clear();
        lattice.growLevel();
        for (const Cube* cube : lattice.cubes)
            neighbours.emplace_back(static_cast<int>(std::lround(cube->centre.x)),
                                    static_cast<int>(std::lround(cube->centre.y)));
    }

    // g is the full width of the window in scan units. It starts at just over one radius, about
    // half the sphere, and is doubled only if the fit shows that more is needed.
    double g = 1.05 * radius;
    bool haveSphere = false;
    std::vector<FloatVector> collected;
    std::vector<Vector> kept;
    for (int enlargements = 0;; ++enlargements) {
        // Half the width is converted to pixels. With g = 0.0735, r0 = 10 and both steps 0.001
        // radians, l and t are both 3, since 3.675 is rounded down.
        const int l = static_cast<int>(std::floor(g / (2.0 * r0 * std::tan(delta))));
        const int t = static_cast<int>(std::floor(std::atan(g / (2.0 * r0)) / c));
        const int x0 = std::max(0, a - l), x1 = std::min(width, a + l);
        const int y0 = std::max(0, b - t), y1 = std::min(height, b + t);
        const int bw = x1 - x0, bh = y1 - y0;
        // The upper bounds are exclusive, so a window that rounds to 0 pixels no longer contains
        // the seed, and the search ends.
        if (bw <= 0 || bh <= 0 || a >= x1 || b >= y1)
            return false;
        std::vector<std::uint8_t> member(static_cast<size_t>(bw) * bh, 0);
        const auto inBox = [&](int x, int y) { return x >= x0 && x < x1 && y >= y0 && y < y1; };
        // Indexes the box without a check of its own, so inBox has to be tested first, as the
        // short-circuit conditions below do.
        const auto at = [&](int x, int y) -> std::uint8_t& {
            return member[static_cast<size_t>(y - y0) * bw + (x - x0)];
        };
        // The seed is marked without asking whether it is usable, because the growth needs
        // something to attach to.
        at(a, b) = 1;

        // Grow ring by ring from the seed; a side stops once its ring has
        // left the box.
        CubeLattice lattice(1.0f, 1.0f, 1.0f);
        lattice.growLevel();
        lattice.clear();
        while (!(lattice.isTopLocked() && lattice.isBottomLocked() && lattice.isLeftLocked() &&
                 lattice.isRightLocked())) {
            lattice.growLevel();
            int minDx = 0, maxDx = 0, minDy = 0, maxDy = 0;
            for (const Cube* cube : lattice.cubes) {
                const int dx = static_cast<int>(std::lround(cube->centre.x));
                const int dy = static_cast<int>(std::lround(cube->centre.y));
                minDx = std::min(minDx, dx);
                maxDx = std::max(maxDx, dx);
                minDy = std::min(minDy, dy);
                maxDy = std::max(maxDy, dy);
                const int x = a + dx, y = b + dy;
                // isPixelUsable takes the row first, while getRange and scanPixelPoint take the
                // column first.
                if (!inBox(x, y) || at(x, y) || !image.isPixelUsable(y, x))
                    continue;
                // A pixel joins when it touches one marked so far, including one marked earlier in
                // the same ring. This connection keeps separate surfaces in the window out of the
                // fit.
                for (const auto& [nx, ny] : neighbours)
                    if (inBox(x + nx, y + ny) && at(x + nx, y + ny)) {
                        at(x, y) = 1;
                        break;
                    }
            }
            lattice.clear();
            if (b + minDy < y0)
                lattice.setBottomLocked(true);
            if (b + maxDy > y1)
                lattice.setTopLocked(true);
            if (a + minDx < x0)
                lattice.setLeftLocked(true);
            if (a + maxDx > x1)
                lattice.setRightLocked(true);
        }

        collected.clear();
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                if (!at(x, y))
                    continue;
                const double r = image.getRange(x, y);
                // Both limits matter once g has grown. With radius 0.07 and g = 0.147, points up
                // to 0.147 nearer than the seed pass, but only those less than 0.08 behind it,
                // which cuts off background.
                if (std::fabs(r - r0) < g && r < r0 + radius + 0.01) {
                    float p[3] = {0.0f, 0.0f, 0.0f};
                    if (scanPixelPoint(image, x, y, p))
                        collected.emplace_back(p[0], p[1], p[2]);
                }
            }
        // Thins large regions evenly: 2500 points give a step of 2 and 1250 kept. Below 1000 the
        // quotient is 0 and is raised to 1, and fewer than 2000 points are ever kept.
        const size_t step = std::max<size_t>(1, collected.size() / 1000);
        kept.clear();
        for (size_t k = 0; k < collected.size(); k += step)
            kept.emplace_back(collected[k]);

        std::unique_ptr<SphereCore> sphere;
        if (!kept.empty()) {
            RobustFitter fitter(kept.data(), static_cast<int>(kept.size()), nullptr, 1);
            fitter.setInlierThreshold(threshold);
            fitter.fixParameter(0, radius);
            if (fitter.status == FitOk)
                sphere.reset(fitSphere(fitter));
        }
        haveSphere = sphere != nullptr;
        if (haveSphere)
            centre = sphere->centre;
        // If the fitted radius equals the given one, 2r exceeds the first g of 1.05r but not the
        // doubled 2.1r, so two passes are made. The counter stops a larger fit after the third
        // pass.
        if (haveSphere && enlargements < 2 && 2.0 * sphere->radius > g) {
            g *= 2.0;
            continue;
        }
        break;
    }
    return haveSphere;
}

TargetPos* locateSphereTarget(WZCImage& image, TargetPos& record, void* progress)
{
    const std::string name = record.name;
    const int a = static_cast<int>(record.x), b = static_cast<int>(record.y);
    const double radius = targetSizes().sphereTargetSize / 2.0;
    // Covers the whole image, but only while mask 4 is absent. It runs before the fit, whose
    // region growth asks isPixelUsable.
    if (!image.hasMask(4))
        image.maskMixedPixelsInBox(5.0f, 2, 0, 0, 0, image.getSizeX(), image.getSizeY(), 0);
    Vector centre;
    // A sphere that could not be fitted has no centre to store: a target
    // at the scanner would pass for a located one.
    if (!fitSphereTarget(image, a, b, radius, progress, centre)) {
        reportNotLocated(name);
        return nullptr;
    }
    TargetPos located;
    // The stored pixel is the pick cut to whole numbers; only position holds the fitted centre.
    located.x = static_cast<float>(a);
    located.y = static_cast<float>(b);
    located.elevation = image.rowElevationCount(a, b);
    located.azimuth = image.pixelAzimuthCount(static_cast<float>(a), b);
    located.position = FloatVector(centre);
    located.name = name;
    located.flags = 1;
    located.kind = SphereTarget;
    if (name.empty())
        return nullptr;
    TargetPos* entry = image.insertTarget(located, false);
    if (entry)
        entry->setSymbol(targetTypeSymbol(SphereTarget));
    return entry;
}

TargetPos* locatePlaneTarget(WZCImage& image, TargetPos& record, void* /*progress*/)
{
    const std::string name = record.name;
    const int x = static_cast<int>(record.x), y = static_cast<int>(record.y);
    const int width = image.getSizeX(), height = image.getSizeY();
    int columns = 0, rows = 0;
    image.windowForSize(x, y, targetSizes().flatTargetSize, columns, rows);
    const int f = flatTargetHalfSize(std::max(columns, rows));
    // Brings both ends of the window onto existing pixels.
    const auto clampTo = [](int v, int n) { return v < 0 ? 0 : std::min(v, n - 1); };
    const int x0 = clampTo(x - f, width), x1 = clampTo(x + f, width);
    const int y0 = clampTo(y - f, height), y1 = clampTo(y + f, height);
    // The ends meet when the window lies wholly beyond an edge: with width 1000, x = 1200 and f =
    // 10, both become 999.
    if (x0 == x1 || y0 == y1) {
        const std::string format = "Problem locating target %s !\n(Probably too near edge of image.)";
        const int n = std::snprintf(nullptr, 0, format.c_str(), name.c_str());
        std::string text(static_cast<size_t>(n > 0 ? n : 0), '\0');
        std::snprintf(text.data(), text.size() + 1, format.c_str(), name.c_str());
        targetMessageHook()(text.c_str(), 1);
        return nullptr;
    }
    // Limited to the window and run on every call, before the loop that skips unusable pixels.
    image.maskMixedPixelsInBox(5.0f, 2, 0, x0, y0, x1, y1, 0);

    std::vector<Vector> points;
    points.reserve(static_cast<size_t>(x1 - x0) * (y1 - y0));
    for (int r = y0; r < y1; ++r)
        for (int c = x0; c < x1; ++c) {
            if (!image.isPixelUsable(r, c))
                continue;
            float p[3] = {0.0f, 0.0f, 0.0f};
            if (scanPixelPoint(image, c, r, p))
                points.emplace_back(p[0], p[1], p[2]);
        }
    RobustFitter fitter(points.data(), static_cast<int>(points.size()), nullptr, 1);
    if (fitter.status != FitOk) {
        targetMessageHook()("Plane fit failed", 0);
        return nullptr;
    }
    // An empty point list gives no plane, even if the fitter reported success.
    std::unique_ptr<PlaneCore> plane(points.empty() ? nullptr : fitter.fitPlane(true));
    if (!plane)
        return nullptr;
    float q[3] = {0.0f, 0.0f, 0.0f};
    scanPixelPoint(image, x, y, q);
    const Vector p(q[0], q[1], q[2]);
    // p is the picked point seen from the scanner at the origin, so a positive product means that
    // the normal points away. For p = (0, 10, 0) the normal (0, 1, 0) is turned to (0, -1, 0).
    if (plane->normal * p > 0.0)
        plane->flip();

    TargetPos located;
    located.x = static_cast<float>(x);
    located.y = static_cast<float>(y);
    located.elevation = image.rowElevationCount(x, y);
    located.azimuth = image.pixelAzimuthCount(static_cast<float>(x), y);
    located.name = name;
    located.flags = 1;
    located.kind = FlatTarget;
    located.orientation = FloatVector(plane->normal);
    located.hasOrientation = 1;
    // The position is where the line from the scanner through the picked pixel meets the plane, so
    // that pixel's own range error does not enter it.
    located.position = FloatVector(intersectSegmentWithPlane(Vector(), p, plane->normal, plane->distance));
    if (name.empty())
        return nullptr;
    TargetPos* entry = image.insertTarget(located, false);
    if (entry)
        entry->setSymbol(targetTypeSymbol(FlatTarget));
    return entry;
}

TargetPos* locateTarget(TargetPos& record, bool keepType, WZCImage& image, int type, void* progress)
{
    // Happens before the checks, so the record takes the new type even when nothing is located.
    // The search itself is chosen by type, not by record.kind.
    if (!keepType)
        record.kind = type;
    if (!image.isScanImage() || !image.hasIntensityData() || !image.hasRangeData() || !isTargetTypeCode(type))
        return nullptr;
    if (isPatchTargetType(type))
        return locatePatchTarget(record, image, type);
    if (type == SphereTarget)
        return locateSphereTarget(image, record, progress);
    // Reached only by valid type codes that are neither patch nor sphere, because the test above
    // has turned away unknown ones.
    return locatePlaneTarget(image, record, progress);
}

}  // namespace targets

// The seams declared here, in the list the start-up checks.
namespace {
// Constructed during static initialisation. The function returns true once a hook other than the
// default is installed; it has to live in this source because printTargetMessage is local to it.
const SeamListing listedSeam("setTargetMessageHook", [] { return targets::targetMessageHook() != &targets::printTargetMessage; });
}  // namespace
