/*
 * Grows one plane or cylinder region from a line between two pixels of a scan. growRegion drives a
 * Grower through fixed stages: seedLine fills the front, growRegion2D dilates it until it meets an
 * edge or labelled pixel, and three fits alternate with two growths that admit pixels by their
 * distance to the fitted model. The stages share work_, which marks membership, tested_, which
 * marks pixels already used or judged, and region_, which lists the members, so their order
 * matters. labels is written at the very end, so a growth that fails leaves it as it was.
 */
#include "RegionGrowing.h"

#include "ImageRegionGrow.h"
#include "RegionFit.h"
#include "scan/images/ImageCore.h"

#include "core/ChunkQueue.h"
#include "core/fit/PlaneFits.h"
#include "core/fit/RobustFitter.h"
#include "core/fit/ShapeFits.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <vector>

namespace {

// The 8-neighbourhood, (row step, column step), in the order every stage
// examines it.
constexpr int kRowStep[8] = {1, 1, 0, -1, -1, -1, 0, 1};
constexpr int kColumnStep[8] = {0, 1, 1, 1, 0, -1, -1, -1};

// A cylinder this wide is taken for a plane, whatever its residual.
constexpr double kWidestCylinder = 0.8;

// A pixel goes from Untouched through NextFront and Front to ProcessedNow and Processed, with
// seeds starting at Front. flood turns it into Border or Interior, which are final: growRegion2D
// grows from pixels in state Front only.
enum State : std::uint8_t {
    Untouched = 0,
    Front,
    NextFront,
    ProcessedNow,  // processed in the running pass
    Processed,
    Border,
    Interior,
};

// kind is 0 for no model, 1 for the plane and 2 for the cylinder; the member that kind does not
// name has no meaning.
struct Model {
    int kind = 0;
    PlaneCore plane;
    CylinderCore cylinder;
};

// Prints the processor time used up to the end of the enclosing scope, which is why growRegion
// puts single stages in braces. The name is kept as a pointer and must outlive the timer.
class CpuTimer {
public:
    explicit CpuTimer(const char* name) : name_(name), start_(std::clock()) {}
    ~CpuTimer()
    {
        std::cout << name_ << " ==> CPU Seconds: " << static_cast<double>(std::clock() - start_) / CLOCKS_PER_SEC
                  << std::endl;
    }

private:
    const char* name_;
    std::clock_t start_;
};

class Grower {
public:
    // The scan, edges, labels and settings are kept by pointer and must outlive the Grower. edges
    // and settings may be null, scan and labels may not; without settings the tolerance stays at
    // 0.005.
    Grower(ImageCore* scan, const std::uint8_t* edges, const std::int32_t* labels, std::int32_t label,
           const RegionFitKinds& modes, const RobustFitter* settings)
        : scan_(scan), edges_(edges), labels_(labels), label_(label), modes_(modes), settings_(settings),
          width_(scan->getSizeX()), height_(scan->getSizeY()),
          count_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_)), state_(count_, Untouched),
          tested_(count_, 0), work_(count_, -2), queue_(sizeof(std::int64_t))
    {
        if (settings)
            tolerance_ = settings->getInlierThreshold();
    }

    bool seedLine(int r0, int c0, int r1, int c1);
    void growRegion2D();
    bool fitRegion(const std::vector<std::int64_t>& pixels, bool onlyUnlabelled, Model& model, int* used = nullptr);
    bool planeIsPlausible(const Model& model);
    void growRegion3D(const Model& model);
    void resetTested() { std::fill(tested_.begin(), tested_.end(), std::uint8_t(0)); }
    void finalGrowth(const Model& model);

    const std::vector<std::int64_t>& reached() const { return reached_; }
    const std::vector<std::int64_t>& region() const { return region_; }
    int width() const { return width_; }

private:
    bool inside(int r, int c) const { return r >= 0 && c >= 0 && r < height_ && c < width_; }
    // Keeps growth off the outermost rows and columns; only pixels of the seed line itself can lie
    // there.
    bool strictlyInside(int r, int c) const { return r > 0 && c > 0 && r < height_ - 1 && c < width_ - 1; }
    std::int64_t at(int r, int c) const { return static_cast<std::int64_t>(r) * width_ + c; }
    bool isEdge(std::int64_t i) const { return edges_ && edges_[i] != 0; }
    bool isLabelled(std::int64_t i) const { return labels_[i] != -1; }
    bool pointOf(std::int64_t i, Vector& p) const
    {
        float f[3] = {0, 0, 0};
        const int r = static_cast<int>(i / width_), c = static_cast<int>(i % width_);
        // isValid takes row then column, getPoint column then row.
        if (!scan_->isValid(r, c) || !scan_->getPoint(c, r, f))
            return false;
        p = Vector(f[0], f[1], f[2]);
        return true;
    }
    void flood(std::int64_t from);

    ImageCore* scan_;
    const std::uint8_t* edges_;
    const std::int32_t* labels_;
    std::int32_t label_;
    RegionFitKinds modes_;
    const RobustFitter* settings_;
    double tolerance_ = 0.005;
    int width_, height_;
    // Must stay declared after width_ and height_ and before the buffers: members are initialised
    // in declaration order, and the buffers take their size from it.
    std::size_t count_;
    std::vector<std::uint8_t> state_;
    // Set once a pixel has served in a fit or been judged against a model; both 3D growths pass
    // such pixels by.
    std::vector<std::uint8_t> tested_;
    // -2 until the 2D growth takes a pixel on, then -1, and the region's label once it is a
    // member; the label must therefore be neither -1 nor -2.
    std::vector<std::int32_t> work_;
    std::vector<std::int64_t> front_;
    std::vector<std::int64_t> nextFront_;
    std::vector<std::int64_t> border_;
    std::vector<std::int64_t> region_;
    std::vector<std::int64_t> reached_;
    ChunkQueue queue_;
};

bool Grower::seedLine(int r0, int c0, int r1, int c1)
{
    if (!inside(r0, c0) || !inside(r1, c1))
        return false;
    if (isEdge(at(r0, c0)) || isLabelled(at(r0, c0)) || isEdge(at(r1, c1)) || isLabelled(at(r1, c1)))
        return false;
    std::vector<std::pair<int, int>> line;
    {
        int r = r0, c = c0;
        const int dr = std::abs(r1 - r0), dc = std::abs(c1 - c0);
        const int sr = r0 < r1 ? 1 : -1, sc = c0 < c1 ? 1 : -1;
        // Bresenham's line, where err tells when each axis has to step. From (0, 0) to (1, 3) it
        // yields (0, 0), (0, 1), (1, 2) and (1, 3).
        int err = dc - dr;
        for (;;) {
            line.emplace_back(r, c);
            if (r == r1 && c == c1)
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
    auto offEnds = [&](int r, int c) { return r != r0 && r != r1 && c != c0 && c != c1; };
    for (const auto& [r, c] : line)
        if (offEnds(r, c) && (isEdge(at(r, c)) || isLabelled(at(r, c))))
            return false;
    for (const auto& [r, c] : line) {
        const std::int64_t i = at(r, c);
        if (state_[i] == Untouched) {
            state_[i] = Front;
            front_.push_back(i);
        }
    }
    for (const auto& [r, c] : line) {
        if (!offEnds(r, c))
            continue;
        for (int k = 0; k < 8; ++k) {
            const int rr = r + kRowStep[k], cc = c + kColumnStep[k];
            if (!strictlyInside(rr, cc))
                continue;
            const std::int64_t j = at(rr, cc);
            if (state_[j] == Untouched) {
                state_[j] = Front;
                front_.push_back(j);
            }
        }
    }
    return true;
}

// Makes the connected pixels marked -1 around the given one members, breadth first. Those still in
// a front or processed in the running pass become Border, older ones Interior, so border_ collects
// the rim from which growRegion3D starts.
void Grower::flood(std::int64_t from)
{
    work_[from] = label_;
    queue_.init(sizeof(std::int64_t));
    queue_.push(&from);
    std::int64_t i;
    while (queue_.pop(&i)) {
        region_.push_back(i);
        const std::uint8_t s = state_[i];
        if (s == Front || s == NextFront || s == ProcessedNow) {
            state_[i] = Border;
            border_.push_back(i);
        } else {
            state_[i] = Interior;
        }
        const int r = static_cast<int>(i / width_), c = static_cast<int>(i % width_);
        for (int k = 0; k < 8; ++k) {
            const int rr = r + kRowStep[k], cc = c + kColumnStep[k];
            if (!inside(rr, cc))
                continue;
            const std::int64_t j = at(rr, cc);
            if (work_[j] == -1) {
                // Marked on queueing and not on popping, so two neighbours cannot both queue it
                // and region_ holds no pixel twice.
                work_[j] = label_;
                queue_.push(&j);
            }
        }
    }
}

// Moves the front outwards by one ring of pixels per pass. A growth that meets no edge and no
// labelled pixel never floods: region_ stays empty, the second fit has no points and growRegion
// returns 0.
void Grower::growRegion2D()
{
    CpuTimer timer("2D dilation");
    for (;;) {
        std::size_t processed = 0;
        nextFront_.clear();
        for (std::int64_t i : front_) {
            if (state_[i] != Front)
                continue;
            ++processed;
            state_[i] = ProcessedNow;
            work_[i] = -1;
            reached_.push_back(i);
            const int r = static_cast<int>(i / width_), c = static_cast<int>(i % width_);
            for (int k = 0; k < 8; ++k) {
                const int rr = r + kRowStep[k], cc = c + kColumnStep[k];
                if (!inside(rr, cc))
                    continue;
                const std::int64_t j = at(rr, cc);
                if (isEdge(j) || isLabelled(j)) {
                    // A boundary: the blob grown so far becomes the region.
                    flood(i);
                    break;
                }
                if (state_[j] == Untouched && strictlyInside(rr, cc)) {
                    state_[j] = NextFront;
                    // With -1 already set, a flood later in this pass takes the next ring in too,
                    // as Border.
                    work_[j] = -1;
                    nextFront_.push_back(j);
                }
            }
        }
        // Held back until the pass is over, so that a flood within it still sees this ring as rim
        // and not as interior.
        for (std::int64_t i : front_)
            if (state_[i] == ProcessedNow)
                state_[i] = Processed;
        if (processed == 0)
            break;
        // Pixels flooded in the meantime are Border and stay out of the next front, which brings
        // the growth to a stop.
        for (std::int64_t j : nextFront_)
            if (state_[j] == NextFront)
                state_[j] = Front;
        front_.swap(nextFront_);
    }
}

// Fits a plane and a cylinder to a sample of the pixels and keeps one of them. When neither
// reaches the wanted fraction, model.kind is 0 and the result false; used receives the number of
// sampled points even then.
bool Grower::fitRegion(const std::vector<std::int64_t>& pixels, bool onlyUnlabelled, Model& model, int* used)
{
    std::vector<Vector> points;
    // Up to 100 pixels are all used, beyond that every fourth from index 3: 101 pixels give
    // indices 3, 7 and so on to 99, at most 25 points.
    const bool all = pixels.size() <= 100;
    for (std::size_t k = all ? 0 : 3; k < pixels.size(); k += all ? 1 : 4) {
        const std::int64_t i = pixels[k];
        if (onlyUnlabelled && isLabelled(i))
            continue;
        Vector p;
        if (!pointOf(i, p))
            continue;
        // A sampled pixel that is not a member stays closed to growRegion3D, until resetTested
        // opens it to finalGrowth.
        tested_[i] = 1;
        points.push_back(p);
    }
    if (used)
        *used = static_cast<int>(points.size());
    const int n = static_cast<int>(points.size());
    const double wanted = settings_ ? settings_->minInlierFraction : 0.3;
    bool planeFits = false, cylinderFits = false;
    double planeRms = 0.0, cylinderRms = 0.0, radius = 0.0;
    Vector normal, start, end;
    double offset = 0.0;
    std::vector<std::uint8_t> flags(static_cast<std::size_t>(std::max(n, 1)));
    if (modes_.plane && n >= 3) {
        double fraction = 0.0;
        planeFits = fitPlaneToPoints(points.data(), n, settings_, normal, offset, fraction, planeRms, flags.data()) && fraction >= wanted;
    }
    if (modes_.cylinder && n >= 6) {
        double fraction = 0.0;
        cylinderFits = fitCylinderSpan(points.data(), flags.data(), n, settings_, start, end, radius, fraction,
                                       cylinderRms) &&
                       fraction >= wanted;
    }
    model.kind = 0;
    // With a plane rms of 0.004 and a cylinder rms of 0.002, a radius of 0.5 gives the cylinder
    // and 1.2 the plane. If no plane fits, the cylinder is taken at any radius.
    if (cylinderFits && (!planeFits || (cylinderRms < planeRms && radius < kWidestCylinder))) {
        model.kind = 2;
        model.cylinder.setGeometry(radius, start, end);
    } else if (planeFits) {
        model.kind = 1;
        model.plane.set(normal, offset);
    }
    return model.kind != 0;
}

// Compares the plane's normal with the sum of the unit normals of small triangles, each made of a
// member and its right and lower neighbours, which must be members too. Either sign of the normal
// will do: 20 and 160 degrees pass, 90 fails. A cylinder passes untested.
bool Grower::planeIsPlausible(const Model& model)
{
    CpuTimer timer("In case of plane fitting, test if the obtained one is valid");
    if (model.kind != 1)
        return true;
    Vector sum;
    for (std::int64_t i : region_) {
        const int r = static_cast<int>(i / width_), c = static_cast<int>(i % width_);
        if (r >= height_ - 1 || c >= width_ - 1)
            continue;
        const std::int64_t right = at(r, c + 1), below = at(r + 1, c);
        if (work_[right] != label_ || work_[below] != label_)
            continue;
        Vector p0, p1, p2;
        if (!pointOf(i, p0) || !pointOf(right, p1) || !pointOf(below, p2))
            continue;
        sum = sum + triangleNormal(p0, p1, p2);
    }
    const double angle = angleBetweenVectors(model.plane.normal, sum) * 180.0 / M_PI;
    return !(angle > 50.0 && angle < 130.0);
}

// Spreads ring by ring from the flooded rim to pixels whose points lie within tolerance_ of the
// model. It depends on border_ from growRegion2D; when that is empty nothing is added.
void Grower::growRegion3D(const Model& model)
{
    CpuTimer timer("First 3D growing stage");
    std::vector<std::int64_t> current = border_;
    std::vector<std::int64_t> next;
    while (!current.empty()) {
        next.clear();
        for (std::int64_t i : current) {
            Vector p;
            if (work_[i] < -1 || !pointOf(i, p))
                continue;
            const int r = static_cast<int>(i / width_), c = static_cast<int>(i % width_);
            for (int k = 0; k < 8; ++k) {
                const int rr = r + kRowStep[k], cc = c + kColumnStep[k];
                if (!strictlyInside(rr, cc))
                    continue;
                const std::int64_t j = at(rr, cc);
                if (tested_[j] || work_[j] == label_ || isEdge(j) || isLabelled(j))
                    continue;
                Vector q;
                if (!pointOf(j, q))
                    continue;
                // One comparison settles a pixel for this stage; a pixel without a point stays
                // unmarked and may be looked up again from another neighbour.
                tested_[j] = 1;
                if (fitsModel(q, model.kind == 1, model.kind == 2, model.plane, model.cylinder, tolerance_)) {
                    work_[j] = work_[i];
                    region_.push_back(j);
                    next.push_back(j);
                }
            }
        }
        current.swap(next);
    }
}

// Grows once more with the refitted model, starting from any member with an open neighbour, so
// holes inside the region can fill as well as the rim. resetTested must run first, or pixels
// turned down by the first model would stay shut out.
void Grower::finalGrowth(const Model& model)
{
    CpuTimer timer("Final 3D growing stage");
    std::vector<std::int64_t> current;
    for (std::int64_t i : region_) {
        const int r = static_cast<int>(i / width_), c = static_cast<int>(i % width_);
        for (int k = 0; k < 8; ++k) {
            const int rr = r + kRowStep[k], cc = c + kColumnStep[k];
            if (strictlyInside(rr, cc) && work_[at(rr, cc)] != label_ && !tested_[at(rr, cc)]) {
                current.push_back(i);
                break;
            }
        }
    }
    std::vector<std::int64_t> next;
    while (!current.empty()) {
        next.clear();
        for (std::int64_t i : current) {
            const int r = static_cast<int>(i / width_), c = static_cast<int>(i % width_);
            for (int k = 0; k < 8; ++k) {
                const int rr = r + kRowStep[k], cc = c + kColumnStep[k];
                if (!strictlyInside(rr, cc))
                    continue;
                const std::int64_t j = at(rr, cc);
                if (tested_[j] || work_[j] == label_ || isEdge(j) || isLabelled(j))
                    continue;
                tested_[j] = 1;
                Vector q;
                if (!pointOf(j, q))
                    continue;
                if (fitsModel(q, model.kind == 1, model.kind == 2, model.plane, model.cylinder, tolerance_)) {
                    work_[j] = label_;
                    region_.push_back(j);
                    next.push_back(j);
                }
            }
        }
        current.swap(next);
    }
}

// A kind of 0 leaves the segment's plane and cylinder untouched.
void storeModel(const Model& model, RegionFit& segment)
{
    segment.kind = model.kind;
    if (model.kind == 1)
        segment.setPlane(model.plane.normal, model.plane.distance);
    else if (model.kind == 2)
        segment.setCylinder(model.cylinder.radius, model.cylinder.start, model.cylinder.end);
}

}  // namespace

Vector triangleNormal(const Vector& p0, const Vector& p1, const Vector& p2)
{
    Vector n = crossProduct(p1 - p0, p2 - p1);
    if (normaliseInPlace(n) == 0.0)
        return Vector();
    return n;
}

double distanceToSegment(const Vector& p, const Vector& a, const Vector& b)
{
    const Vector ab = b - a;
    // An axis this short is treated as the point a, which keeps the division by ab * ab away from
    // zero.
    if (std::fabs(ab.x) < 2e-7 && std::fabs(ab.y) < 2e-7 && std::fabs(ab.z) < 2e-7)
        return vectorLength(p - a);
    // The foot of p lies at a + t ab: for a = (0, 0, 0), b = (4, 0, 0) and p = (1, 3, 0), t is
    // 0.25 and the distance 3. Outside 0 to 1 the nearer end counts.
    const double t = ((p - a) * ab) / (ab * ab);
    if (t <= 0.0)
        return vectorLength(p - a);
    if (t >= 1.0)
        return vectorLength(p - b);
    return vectorLength(p - (a + t * ab));
}

double angleBetweenVectors(const Vector& a, const Vector& b)
{
    const double la = vectorLength(a), lb = vectorLength(b);
    if (la == 0.0 || lb == 0.0)
        return 0.0;
    const double c = (a * b) / (la * lb);
    // Rounding can push c slightly past 1 or -1, where acos gives NaN, so values this close are
    // answered directly.
    if (c > 1.0 - 1e-10)
        return 0.0;
    if (c < -(1.0 - 1e-10))
        return M_PI;
    return std::acos(c);
}

// The plane test measures a distance only if the normal has unit length. The cylinder test
// measures from the axis segment, so beyond its ends the surface closes in half-spheres; with
// radius 0.3 and tolerance 0.005 a point 0.304 from the axis fits.
bool fitsModel(const Vector& p, bool planeOn, bool cylinderOn, const PlaneCore& plane, const CylinderCore& cylinder,
               double tolerance)
{
    if (planeOn && std::fabs(plane.normal * p + plane.distance) <= tolerance)
        return true;
    return cylinderOn && std::fabs(cylinder.radius - distanceToSegment(p, cylinder.start, cylinder.end)) <= tolerance;
}

// Returns 1 with labels and segment filled, 0 when a fit or the plausibility test fails, and -1
// when the input or the seed line is refused. On 0 and -1 the segment's pixel list and box keep
// their earlier contents.
int growRegion(ImageCore* scan, const std::uint8_t* edges, std::int32_t* labels, int row0, int column0, int row1,
               int column1, std::int32_t label, RegionFit& segment, const RegionFitKinds& modes,
               const RobustFitter* settings)
{
    if (!scan || !labels || scan->getSizeX() <= 0 || scan->getSizeY() <= 0)
        return -1;
    segment.kind = 0;
    Grower grower(scan, edges, labels, label, modes, settings);
    if (!grower.seedLine(row0, column0, row1, column1))
        return -1;
    grower.growRegion2D();

    Model model;
    {
        CpuTimer timer("First fitting");
        if (!grower.fitRegion(grower.reached(), false, model))
            return 0;
    }
    if (!grower.planeIsPlausible(model))
        return 0;
    grower.growRegion3D(model);

    Model refit;
    {
        CpuTimer timer("Second Fitting after the 3D growing stage");
        int used = 0;
        const std::clock_t start = std::clock();
        const bool ok = grower.fitRegion(grower.region(), true, refit, &used);
        std::cout << "Fitted points: " << used << std::endl;
        std::cout << "Fitting with THIRD of the points ==> CPU Seconds: "
                  << static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC << std::endl;
        std::cout << "normal.x: " << refit.plane.normal.x << ", normal.y: " << refit.plane.normal.y
                  << ", normal.z: " << refit.plane.normal.z << std::endl;
        std::cout << "distance: " << refit.plane.distance << std::endl
                  << std::endl;
        if (!ok)
            return 0;
    }
    storeModel(refit, segment);
    {
        CpuTimer timer("Initialize variables");
        grower.resetTested();
    }
    grower.finalGrowth(refit);

    Model last;
    {
        CpuTimer timer("Final fitting stage");
        if (!grower.fitRegion(grower.region(), false, last)) {
            // A segment is only made with pixels: without a last model the
            // growth ends with none rather than an empty segment.
            segment.kind = 0;
            return 0;
        }
    }
    storeModel(last, segment);
    segment.pixels.clear();
    segment.workPixels.clear();
    const int width = grower.width();
    bool first = true;
    for (std::int64_t i : grower.region()) {
        labels[i] = label;
        const int r = static_cast<int>(i / width), c = static_cast<int>(i % width);
        segment.pixels.emplace_back(r, c);
        // The box starts from the first member, so bounds left from an earlier use of the segment
        // cannot widen it.
        if (first) {
            segment.firstRow = segment.lastRow = r;
            segment.firstColumn = segment.lastColumn = c;
            first = false;
        }
        segment.firstRow = std::min(segment.firstRow, r);
        segment.lastRow = std::max(segment.lastRow, r);
        segment.firstColumn = std::min(segment.firstColumn, c);
        segment.lastColumn = std::max(segment.lastColumn, c);
    }
    return segment.kind != 0 ? 1 : 0;
}
