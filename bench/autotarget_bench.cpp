// The automatic target search over a synthetic full-circle scan of about M
// points: a wall 8 m away, 1 cm a pixel, its intensity and range kept as a
// converted scan keeps them (compressed lines of the scan's columns),
// carrying dot-triangle targets in every strip and N bright clutter spots
// in the first strip. Location answers the wall's point under the pick.
// Prints the wall time of findTargets, the targets confirmed (and a
// checksum of their names and places, to compare builds) and the peak
// resident memory of the process. A third argument of 1 keeps the search
// on one thread.
//
//   autotarget_bench [M points, default 2500000] [N clutter spots, default 500] [1]

#include "modeller/view2d/targets/AutoTargetFinder.h"

#include "scan/formats/VxImage.h"

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr double kPitch = 0.01;
constexpr double kWall = 8.0;
constexpr uint16_t kDull = 3000, kBright = 16000;

class BenchScan : public targets::AutoTargetScan {
public:
    BenchScan(int w, int h) : width(w), height(h)
    {
        intensityImage.createRaw(w, h, 0);
        rangeImage.createRaw(w, h, 0);
        for (int c = 0; c < w; ++c)
            for (int r = 0; r < h; ++r) {
                intensityImage.setPixel(c, r, kDull);
                rangeImage.setPixel(c, r, uint32_t(kWall * 1000));
            }
    }
    void finish()
    {
        intensityImage.compressAll();
        rangeImage.compressAll();
    }

    int columns() const override { return width; }
    int rows() const override { return height; }
    int scannerType() const override { return 0; }
    double range(int c, int r) const override { return rangeImage.getPixel(c, r) / 1000.0; }
    double intensity(int c, int r) const override { return intensityImage.getPixel(c, r); }
    void readBlock(int x0, int x1, int y0, int y1, double* range, double* intensity) const override
    {
        std::vector<uint16_t> samples(size_t(x1 - x0) * size_t(y1 - y0));
        rangeImage.readBlock(x0, x1, y0, y1, samples.data());
        std::transform(samples.begin(), samples.end(), range, [](uint16_t v) { return v / 1000.0; });
        intensityImage.readBlock(x0, x1, y0, y1, samples.data());
        std::copy(samples.begin(), samples.end(), intensity);
    }
    bool prepareConcurrentReads() override
    {
        if (oneThread)
            return false;
        intensityImage.decompressAll();
        rangeImage.decompressAll();
        return true;
    }
    bool usable(int, int) const override { return true; }
    Vector point(int c, int r) const override { return Vector(c * kPitch, kWall, r * kPitch); }

    double horizontalExtent() override { return 6.283185307179586; }
    bool projectToPixel(const Vector& p, double& column, double& row) override
    {
        column = std::floor(p.x / kPitch + 0.5);
        row = std::floor(p.z / kPitch + 0.5);
        return column >= 0 && column < width && row >= 0 && row < height;
    }
    bool locateTarget(double column, double row, std::string& name, Vector& position, Vector& normal) override
    {
        name = "located_" + std::to_string(++located);
        position = point(int(column), int(row));
        normal = Vector(0, -1, 0);
        identified[name] = {column, row};
        return true;
    }
    bool isIdentified(const std::string& name) override { return identified.count(name) != 0; }
    int identifiedCount() override { return int(identified.size()); }
    void removeIdentified(const std::string& name) override { identified.erase(name); }
    bool renameIdentified(const std::string& from, const std::string& to) override
    {
        if (identified.count(to))
            return false;
        const auto at = identified[from];
        identified.erase(from);
        identified[to] = at;
        return true;
    }
    void setUsedForRegistration(const std::string&, bool) override {}
    int readTargetCode(const CodeRingRead&) override { return 0; }
    int nextDefaultTargetNumber() override { return ++defaultNumber; }
    std::vector<Reference> referenceTargets() override { return references; }
    void storeReferenceTargets() override
    {
        references.clear();
        std::map<std::string, std::pair<double, double>> renamed;
        for (const auto& [name, at] : identified) {
            renamed[name + "_0"] = at;
            references.push_back({name, at.first, at.second, 128});
        }
        identified = renamed;
    }
    void log(const std::string& line) override { std::printf("log: %s\n", line.c_str()); }

    void spot(int c, int r, int half)
    {
        for (int x = c - half; x <= c + half; ++x)
            for (int y = r - half; y <= r + half; ++y)
                if (x >= 0 && x < width && y >= 0 && y < height)
                    intensityImage.setPixel(x, y, kBright);
    }
    void target(int c, int r)
    {
        spot(c, r, 2);
        spot(c + 19, r, 2);
        spot(c + 10, r + 27, 2);
    }

    int width, height;
    bool oneThread = false;
    mutable VxImage intensityImage, rangeImage;
    int located = 0, defaultNumber = 0;
    std::map<std::string, std::pair<double, double>> identified;
    std::vector<Reference> references;
};

long peakKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv)
{
    const long points = argc > 1 ? std::atol(argv[1]) : 2500000;
    const int clutter = argc > 2 ? std::atoi(argv[2]) : 500;
    // Rows from 1000 on are searched: a scan of at least 2000 rows, twice
    // as wide as high where the points allow.
    const int height = std::max(2000, int(std::sqrt(double(points) / 2)));
    const int width = int(std::max<long>(200, points / height));
    BenchScan scan(width, height);
    scan.oneThread = argc > 3 && std::atoi(argv[3]) == 1;

    // Targets in every 1900-column strip of the searched half, three rows of them.
    int planted = 0;
    for (int c = 300; c + 40 < width / 2; c += 950)
        for (int r = 1200; r + 40 < height; r += 300) {
            scan.target(c, r);
            ++planted;
        }
    // Clutter: spots of a target's dot size 12 pixels apart (more than the
    // 0.1 m at which spots merge), in a block of the first strip, row by row.
    const int perRow = 50;
    for (int k = 0; k < clutter; ++k)
        scan.spot(400 + (k % perRow) * 12, 1050 + (k / perRow) * 12, 2);
    scan.finish();
    const long beforeKb = peakKilobytes();

    targets::AutoTargetFinder finder(scan, nullptr, 20, 0.95, 1, 980, 0.06, 0.1, 0.005);
    const auto start = std::chrono::steady_clock::now();
    finder.findTargets();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    uint64_t checksum = 1469598103934665603ull;
    for (const auto& [name, at] : scan.identified) {
        for (unsigned char ch : name + "@" + std::to_string(int(at.first)) + "," + std::to_string(int(at.second)))
            checksum = (checksum ^ ch) * 1099511628211ull;
    }
    std::printf("scan %d x %d (%ld points), %d targets planted, %d clutter spots\n", width, height,
                long(width) * height, planted, clutter);
    std::printf("findTargets: %.3f s, %zu targets in the list, checksum %016llx\n", seconds,
                scan.identified.size(), static_cast<unsigned long long>(checksum));
    std::printf("peak memory: %.1f MB (%.1f MB before the search)\n", peakKilobytes() / 1024.0, beforeKb / 1024.0);
    return 0;
}
