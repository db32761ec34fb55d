/*
 * Finds candidate targets in a scan by turning pixels into bright spots, spots into 3D points, and
 * points into triangles of known side lengths. findDotTriangles cuts the image into overlapping
 * column strips and shares them among threads. For a strip, classifyStrip packs a range band and a
 * brightness bit into one byte per pixel for findSpotCentres, mergeCloseSpots joins or drops spots
 * that crowd each other, and matchTargetTriangles compares the averaged points of what is left.
 * The indices in a matched triple refer to the spot list, so merging has to be finished before
 * averaging starts.
 */
#include "AutoTargetKernels.h"

#include <algorithm>
#include <cmath>
#include <charconv>
#include <string_view>
#include <thread>

namespace targets {

// The row index runs fastest: with y0 = 10 and y1 = 15, pixel (x0 + 2, 13) lands at 2 * 5 + 3 =
// 13. An override has to keep this layout, because classifyStrip indexes the two buffers the same
// way.
void AutoTargetPixels::readBlock(int x0, int x1, int y0, int y1, double* rangeOut, double* intensityOut) const
{
    const size_t h = size_t(std::max(0, y1 - y0));
    for (int x = x0; x < x1; ++x)
        for (int y = y0; y < y1; ++y) {
            const size_t i = size_t(x - x0) * h + size_t(y - y0);
            rangeOut[i] = range(x, y);
            intensityOut[i] = intensity(x, y);
        }
}

// The passes are worked out from counts instead of repeated scans. A pixel stores the index of the
// first threshold it beats, so the bright pixels of pass p are the sum of the counts for 0 to p.
// An empty window returns the default result, with passes at 0.
StripClassification classifyStrip(const AutoTargetPixels& scan, int x0, int x1, int y0, int y1, double t,
                                  double defaultThreshold, double maxRange, int minRow)
{
    StripClassification out;
    const int width = scan.columns(), height = scan.rows();
    x0 = std::max(x0, 0);
    // The loops exclude x1 itself, so this clamp leaves the last image column unclassified. The
    // clamp of last does the same for the last row.
    x1 = std::min(x1, width - 1);
    y0 = std::max(y0, minRow);
    const int last = std::min(height - 1, y1);
    // A bright pixel is stored as 2 * floor(5 * range) + 1. Just under 25.5 that is 2 * 127 + 1 =
    // 255, the largest byte, so a longer limit would let bright pixels wrap round to a wrong band.
    if (maxRange > 25.5)
        maxRange = 25.0;
    if (t < 0.001)
        t = defaultThreshold;
    const double full = scan.scannerType() == 2 ? 65536.0 : 16384.0;
    const int w = x1 - x0, h = last - y0;
    if (w <= 0 || h <= 0)
        return out;

    // The thresholds of the passes, lowered by 0.1 as decimals would (so
    // that 0.45 stays above 0.4), while at most 24 pixels are bright.
    std::vector<double> thresholds{t};
    // The 1e-9 keeps the 0.4 pass even when repeated subtraction lands a hair below it: a start of
    // 0.6 gives 0.6, 0.5 and 0.4.
    while (thresholds.back() - 0.1 >= 0.4 - 1e-9)
        thresholds.push_back(thresholds.back() - 0.1);
    const int passes = int(thresholds.size());

    // One read of the pixels serves every pass: a pixel keeps its range
    // band and the first pass at which it is bright (passes: never).
    std::vector<unsigned char> classes(size_t(w) * size_t(h));
    std::vector<unsigned char> firstBright(classes.size());
    std::vector<long> brightFrom(size_t(passes) + 1, 0);
    // Reading 32 columns at a time bounds the two buffers by the strip's height, whatever its
    // width.
    constexpr int blockColumns = 32;
    std::vector<double> range(size_t(blockColumns) * size_t(h)), intensity(range.size());
    for (int bx = x0; bx < x1; bx += blockColumns) {
        const int bx1 = std::min(x1, bx + blockColumns);
        scan.readBlock(bx, bx1, y0, last, range.data(), intensity.data());
        for (int x = bx; x < bx1; ++x) {
            const double* r = range.data() + size_t(x - bx) * size_t(h);
            const double* v = intensity.data() + size_t(x - bx) * size_t(h);
            for (int k = 0; k < h; ++k) {
                // The block is stored column by column but the spot finder expects rows, hence the
                // different index.
                const size_t at = size_t(k) * size_t(w) + size_t(x - x0);
                // Bands are 0.2 wide: a range of 7.35 gives floor(36.75) = 36 and a byte of 72.
                // Doubling keeps bit 0 free for the bright flag, and a far range that wraps in the
                // byte still comes out even.
                classes[at] = static_cast<unsigned char>(2 * static_cast<int>(std::floor(5.0 * r[k])));
                int pass = passes;
                if (r[k] < maxRange) {
                    const double fraction = v[k] / full;
                    // The thresholds fall, so a fraction that beats the last one is sure to end
                    // the search inside the list. With 0.6, 0.5 and 0.4, a fraction of 0.55 gets
                    // pass 1.
                    if (fraction > thresholds.back())
                        for (pass = 0; !(fraction > thresholds[size_t(pass)]); ++pass) {
                        }
                }
                firstBright[at] = static_cast<unsigned char>(pass);
                ++brightFrom[size_t(pass)];
            }
        }
    }
    // With 10 pixels above 0.6 and 20 more above 0.5 the totals are 10 and 30, so pass 1 is
    // chosen. The loop ends at the last real pass and does not add the slot of the pixels that are
    // never bright.
    long bright = 0;
    int pass = 0;
    for (;; ++pass) {
        bright += brightFrom[size_t(pass)];
        if (bright > 24 || pass + 1 == passes)
            break;
    }
    out.passes = pass + 1;
    out.brightCount = int(bright);
    out.threshold = thresholds[size_t(pass)];
    // With nine or fewer bright pixels spots stays empty, but the count, threshold and passes are
    // still reported.
    if (out.brightCount > 9) {
        for (size_t i = 0; i < classes.size(); ++i)
            classes[i] = static_cast<unsigned char>(classes[i] + (firstBright[i] <= pass ? 1 : 0));
        out.spots = findSpotCentres(classes.data(), w, h);
        // The finder counts from the corner of the strip, so the clamped x0 and y0 are added back,
        // not the values the caller passed.
        for (SpotCentre& s : out.spots) {
            s.x += x0;
            s.y += y0;
        }
    }
    return out;
}

Vector averagePointAround(const AutoTargetPixels& scan, int x, int y)
{
    const int width = scan.columns(), height = scan.rows();
    Vector sum, mean;
    int count = 0;
    for (int c = x - 2; c <= x + 2; ++c)
        for (int r = y - 2; r <= y + 2; ++r) {
            if (r <= 0 || r >= height || c <= 0 || c >= width || !scan.usable(c, r))
                continue;
            const Vector p = scan.point(c, r);
            const Vector d = p - mean;
            if (count == 0 || std::sqrt(d * d) < 0.05) {
                sum += p;
                ++count;
                mean = sum / count;
            }
        }
    return count ? mean : Vector();
}

// Distance in space decides whether two spots clash, distance in the image whether a midpoint
// replaces them. Spots 0.08 apart in space and 4 pixels apart in both x and y (16 + 16 = 32, below
// 36) are joined; 10 pixels apart, both disappear.
void mergeCloseSpots(const AutoTargetPixels& scan, std::vector<SpotCentre>& spots)
{
    const size_t n = spots.size();
    std::vector<Vector> points(n);
    for (size_t i = 0; i < n; ++i)
        points[i] = scan.point(spots[i].x, spots[i].y);
    // Spots are marked, not erased, so indices stay valid and a marked spot is still compared with
    // the rest of its group.
    std::vector<char> marked(n, 0);
    std::vector<SpotCentre> merged;
    bool any = false;
    for (size_t d = 0; d < n; ++d)
        for (size_t h = 0; h < n; ++h) {
            if (d == h)
                continue;
            const Vector e = points[d] - points[h];
            if (std::sqrt(e * e) >= 0.1)
                continue;
            marked[d] = marked[h] = 1;
            any = true;
            const long dx = spots[d].x - spots[h].x, dy = spots[d].y - spots[h].y;
            if (dx * dx + dy * dy < 36) {
                SpotCentre m;
                m.x = (spots[d].x + spots[h].x) / 2;
                m.y = (spots[d].y + spots[h].y) / 2;
                merged.push_back(m);
            }
        }
    if (!any)
        return;
    std::vector<SpotCentre> kept;
    for (size_t i = 0; i < n; ++i)
        if (!marked[i])
            kept.push_back(spots[i]);
    kept.insert(kept.end(), merged.begin(), merged.end());
    spots.swap(kept);
}

// A comma sorts below the digits, so "1,9,9" comes before "10,2,3". Three ints of at most 11
// characters and two commas need 35 of the 40 bytes.
bool tripleKeyLess(const std::array<int, 3>& l, const std::array<int, 3>& r)
{
    // The keys as text, on the stack: "10,..." sorts before "2,...".
    const auto key = [](const std::array<int, 3>& t, char* text) {
        char* p = text;
        for (int k = 0; k < 3; ++k) {
            if (k)
                *p++ = ',';
            p = std::to_chars(p, text + 40, t[size_t(k)]).ptr;
        }
        return std::string_view(text, size_t(p - text));
    };
    char a[40], b[40];
    return key(l, a) < key(r, b);
}

// A triple is built once, from its smallest index i. The accepted ranges 0.15 to 0.23 and 0.25 to
// 0.33 do not overlap, so it fits at most one pattern: sides 0.20, 0.30 and 0.28 fit the first
// alone.
std::vector<std::array<int, 3>> matchTargetTriangles(const std::vector<Vector>& points)
{
    static const double patterns[3][3] = {{0.19, 0.29, 0.29}, {0.29, 0.19, 0.29}, {0.29, 0.29, 0.19}};
    // Every side of a match is within 0.04 of 0.29 at most; the neighbour
    // search reaches a little beyond so that rounding cannot lose one.
    constexpr double reach = 0.35;
    const auto length = [](const Vector& v) { return std::sqrt(v * v); };
    const int n = static_cast<int>(points.size());

    // Points by grid cell of the reach: a point's neighbours lie in the 27
    // cells round its own.
    const auto cellOf = [&](const Vector& p) {
        return std::array<long, 3>{long(std::floor(p.x / reach)), long(std::floor(p.y / reach)),
                                   long(std::floor(p.z / reach))};
    };
    std::vector<std::pair<std::array<long, 3>, int>> cells;
    cells.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        const Vector& p = points[size_t(i)];
        // A coordinate that is not finite has no cell number. Such points stay out of the grid but
        // keep their index, so the triples still refer to the caller's list.
        if (std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z))
            cells.push_back({cellOf(p), i});
    }
    // Sorting by cell and then by index puts the points of a cell side by side, which lets
    // lower_bound with index 0 land on the first of them.
    std::sort(cells.begin(), cells.end());

    struct Match {
        std::array<int, 3> triple;
        int pattern;
    };
    std::vector<Match> matches;
    std::vector<int> near;
    for (int i = 0; i < n; ++i) {
        const Vector& pi = points[size_t(i)];
        if (!(std::isfinite(pi.x) && std::isfinite(pi.y) && std::isfinite(pi.z)))
            continue;
        // The points after i within reach, in index order.
        near.clear();
        const std::array<long, 3> c = cellOf(pi);
        for (long dx = -1; dx <= 1; ++dx)
            for (long dy = -1; dy <= 1; ++dy)
                for (long dz = -1; dz <= 1; ++dz) {
                    const std::array<long, 3> key{c[0] + dx, c[1] + dy, c[2] + dz};
                    auto it = std::lower_bound(cells.begin(), cells.end(), std::make_pair(key, 0));
                    for (; it != cells.end() && it->first == key; ++it)
                        if (it->second > i && length(points[size_t(it->second)] - pi) <= reach)
                            near.push_back(it->second);
                }
        // The cells deliver their points in grid order; sorting them by index is what makes j
        // smaller than k below.
        std::sort(near.begin(), near.end());
        for (size_t u = 0; u < near.size(); ++u)
            for (size_t v = u + 1; v < near.size(); ++v) {
                const int j = near[u], k = near[v];
                const double a = length(points[size_t(j)] - pi);
                const double b = length(points[size_t(k)] - pi);
                const double cc = length(points[size_t(k)] - points[size_t(j)]);
                if (!(a < 1.0 && b < 1.0 && cc < 1.0))
                    continue;
                for (int q = 0; q < 3; ++q) {
                    const double* p = patterns[q];
                    if (std::fabs(a - p[0]) <= 0.04 && std::fabs(b - p[1]) <= 0.04 && std::fabs(cc - p[2]) <= 0.04)
                        matches.push_back({{i, j, k}, q});
                }
            }
    }
    // In the order of the patterns and, within one, of the keys as text.
    std::sort(matches.begin(), matches.end(), [](const Match& l, const Match& r) {
        // No triple occurs twice, so this order leaves no ties and the result does not depend on
        // how std::sort treats equal elements.
        return l.pattern != r.pattern ? l.pattern < r.pattern : tripleKeyLess(l.triple, r.triple);
    });
    std::vector<std::array<int, 3>> found;
    found.reserve(matches.size());
    for (const Match& m : matches)
        found.push_back(m.triple);
    return found;
}

namespace {

// The threshold is passed both as t and as the default, so the fallback in classifyStrip changes
// nothing here. Triangles are matched on averaged points, while the centroid uses the single scan
// points at the three spot pixels.
std::vector<DotTriangle> trianglesOfStrip(const AutoTargetPixels& scan, int x0, int firstRow, int lastRow,
                                          double threshold, double maxRange, int minRow)
{
    const int x1 = std::min(x0 + 2000, scan.columns() - 1);
    std::vector<SpotCentre> spots =
        classifyStrip(scan, x0, x1, firstRow, lastRow, threshold, threshold, maxRange, minRow).spots;
    mergeCloseSpots(scan, spots);
    std::vector<DotTriangle> out;
    if (spots.size() <= 2)
        return out;
    std::vector<Vector> averaged(spots.size());
    for (size_t i = 0; i < spots.size(); ++i)
        averaged[i] = averagePointAround(scan, spots[i].x, spots[i].y);
    for (const std::array<int, 3>& t : matchTargetTriangles(averaged)) {
        DotTriangle d;
        Vector sum;
        for (int k = 0; k < 3; ++k) {
            d.dots[k] = spots[static_cast<size_t>(t[k])];
            sum += scan.point(d.dots[k].x, d.dots[k].y);
        }
        d.centroid = sum / 3;
        out.push_back(d);
    }
    return out;
}

}  // namespace

std::vector<DotTriangle> findDotTriangles(const AutoTargetPixels& scan, int stopColumn, int firstRow,
                                          int lastRow, double threshold, double maxRange, int minRow,
                                          int threads)
{
    std::vector<int> starts;
    // Neighbouring strips share 100 columns, so a target narrower than that which is cut by one
    // strip's edge lies whole in the next. A target inside the shared columns can be reported by
    // both strips, and the results are joined without removing repeats.
    for (int x0 = 0; x0 < stopColumn && x0 < scan.columns(); x0 += 1900)
        starts.push_back(x0);
    std::vector<std::vector<DotTriangle>> perStrip(starts.size());
    // hardware_concurrency may return 0, hence the lower bound of 1.
    unsigned n = threads > 0 ? static_cast<unsigned>(threads) : std::max(1u, std::thread::hardware_concurrency());
    n = std::min<unsigned>(n, static_cast<unsigned>(std::max<size_t>(1, starts.size())));
    // With n threads, thread t takes strips t, t + n, t + 2n and so on. perStrip has its full size
    // before the threads start and no two of them write the same element, so no lock is needed.
    const auto work = [&](unsigned first) {
        for (size_t s = first; s < starts.size(); s += n)
            perStrip[s] = trianglesOfStrip(scan, starts[s], firstRow, lastRow, threshold, maxRange, minRow);
    };
    if (n <= 1) {
        work(0);
    } else {
        std::vector<std::thread> pool;
        for (unsigned t = 0; t < n; ++t)
            pool.emplace_back(work, t);
        for (std::thread& t : pool)
            t.join();
    }
    std::vector<DotTriangle> out;
    for (auto& strip : perStrip)
        out.insert(out.end(), strip.begin(), strip.end());
    return out;
}

}  // namespace targets
