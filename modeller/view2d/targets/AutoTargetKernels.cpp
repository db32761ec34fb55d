#include "AutoTargetKernels.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <thread>

namespace targets {

StripClassification classifyStrip(const AutoTargetPixels& scan, int x0, int x1, int y0, int y1, double t,
                                  double defaultThreshold, double maxRange, int minRow)
{
    StripClassification out;
    const int width = scan.columns(), height = scan.rows();
    x0 = std::max(x0, 0);
    x1 = std::min(x1, width - 1);
    y0 = std::max(y0, minRow);
    const int last = std::min(height - 1, y1);
    if (maxRange > 25.5)
        maxRange = 25.0;
    if (t < 0.001)
        t = defaultThreshold;
    const double full = scan.scannerType() == 2 ? 65536.0 : 16384.0;
    const int w = x1 - x0, h = last - y0;
    if (w <= 0 || h <= 0)
        return out;

    std::vector<unsigned char> classes(static_cast<size_t>(w) * h);
    for (;;) {
        int bright = 0;
        for (int y = y0; y < last; ++y)
            for (int x = x0; x < x1; ++x) {
                const double r = scan.range(x, y);
                const double v = scan.intensity(x, y) / full;
                const int band = 2 * static_cast<int>(std::floor(5.0 * r));
                const bool isBright = r < maxRange && v > t;
                bright += isBright;
                classes[static_cast<size_t>(y - y0) * w + (x - x0)] =
                    static_cast<unsigned char>(band + (isBright ? 1 : 0));
            }
        ++out.passes;
        out.brightCount = bright;
        out.threshold = t;
        // Compare against the lowered value in single steps of 0.1 as
        // decimals would, so that 0.45 stays above 0.4.
        if (bright > 24 || t - 0.1 < 0.4 - 1e-9)
            break;
        t -= 0.1;
    }
    if (out.brightCount > 9) {
        out.spots = findSpotCentres(classes.data(), w, h);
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

void mergeCloseSpots(const AutoTargetPixels& scan, std::vector<SpotCentre>& spots)
{
    const size_t n = spots.size();
    std::vector<Vector> points(n);
    for (size_t i = 0; i < n; ++i)
        points[i] = scan.point(spots[i].x, spots[i].y);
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

std::vector<std::array<int, 3>> matchTargetTriangles(const std::vector<Vector>& points)
{
    struct Entry {
        std::string key;
        std::array<int, 3> triple;
        double a, b, c;
    };
    const auto length = [](const Vector& v) { return std::sqrt(v * v); };
    std::vector<Entry> table;
    const int n = static_cast<int>(points.size());
    for (int i = 0; i < n; ++i)
        for (int j = i; j < n; ++j)
            for (int k = j; k < n; ++k) {
                const double a = length(points[j] - points[i]);
                const double b = length(points[k] - points[i]);
                const double c = length(points[k] - points[j]);
                if (a < 1.0 && b < 1.0 && c < 1.0)
                    table.push_back({std::to_string(i) + "," + std::to_string(j) + "," + std::to_string(k),
                                     {i, j, k}, a, b, c});
            }
    std::stable_sort(table.begin(), table.end(), [](const Entry& l, const Entry& r) { return l.key < r.key; });

    static const double patterns[3][3] = {{0.19, 0.29, 0.29}, {0.29, 0.19, 0.29}, {0.29, 0.29, 0.19}};
    std::vector<std::array<int, 3>> found;
    for (const auto& p : patterns)
        for (const Entry& e : table)
            if (std::fabs(e.a - p[0]) <= 0.04 && std::fabs(e.b - p[1]) <= 0.04 && std::fabs(e.c - p[2]) <= 0.04)
                found.push_back(e.triple);
    return found;
}

namespace {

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
    for (int x0 = 0; x0 < stopColumn && x0 < scan.columns(); x0 += 1900)
        starts.push_back(x0);
    std::vector<std::vector<DotTriangle>> perStrip(starts.size());
    unsigned n = threads > 0 ? static_cast<unsigned>(threads) : std::max(1u, std::thread::hardware_concurrency());
    n = std::min<unsigned>(n, static_cast<unsigned>(std::max<size_t>(1, starts.size())));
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
