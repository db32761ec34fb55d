// Orthophoto painting of a whole scan: 10000 columns by 4400 rows seen
// from 3 m in front of a 20 m x 8 m wall, painted at 1 cm pixels with the
// range-based enlargement, one window over the whole scan. Reported as
// samples per second.
#include "modeller/orthophoto/PlanViewGenerator.h"

#include "scan/images/ImageInterface.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

// Every pixel a point of the wall x = 3 along its ray.
class WallScan : public ImageInterface {
public:
    // 44 million pixels, each with a stored point and a sample value, so painting does no
    // trigonometry in this class.
    static constexpr int cols = 10000, rows = 4400;
    WallScan() : points(std::size_t(cols) * rows), values(std::size_t(cols) * rows)
    {
        for (int c = 0; c < cols; ++c) {
            // Radians, from -1.2 up to just under 1.2, with column 5000 looking straight at the
            // wall. Column 0 meets it at y = 3 * tan(-1.2), about -7.7.
            const double azimuth = -1.2 + 2.4 * c / cols;
            for (int r = 0; r < rows; ++r) {
                const double elevation = -0.9 + 1.8 * r / rows;
                // Elevation is measured from the horizontal, so z grows with the horizontal
                // distance to the wall point. The top rows pass above the painted outline, which
                // ends at z = 4.
                const double x = 3.0, y = x * std::tan(azimuth), z = std::hypot(x, y) * std::tan(elevation);
                points[index(c, r)] = Vector(x, y, z);
                // A repeating pattern from 0 to 1999, which fits the 0 to 2000 intensity range set
                // in the benchmark. Column 300, row 10 gives 2130 % 2000 = 130.
                values[index(c, r)] = uint16_t((c * 7 + r * 3) % 2000);
            }
        }
    }
    // Row by row: column 5 of row 2 is at 20005. Nothing checks the bounds, so callers must stay
    // inside the grid.
    std::size_t index(int c, int r) const { return std::size_t(r) * cols + std::size_t(c); }
    std::string getHeaderText() override { return {}; }
    int getSizeX() const override { return cols; }
    int getSizeY() const override { return rows; }
    uint16_t* getIntensityArray() override { return values.data(); }
    uint16_t* getRangeArray() override { return nullptr; }
    int isValid(int, int) override { return 1; }
    bool getPointByIndex(int64_t, FloatVector&) override { return false; }
    bool getPoint(int c, int r, float* p) override
    {
        const Vector& v = points[index(c, r)];
        p[0] = float(v.x), p[1] = float(v.y), p[2] = float(v.z);
        return true;
    }
    bool getPointD(int c, int r, Vector& p) override
    {
        p = points[index(c, r)];
        return true;
    }
    bool hasRangeData() const override { return true; }
    bool hasIntensityData() const override { return true; }
    bool hasPointData() const override { return true; }
    uint16_t getIntensity(int c, int r) override { return values[index(c, r)]; }
    uint16_t getIntensityAt(int64_t i) override { return values[std::size_t(i)]; }
    uint16_t getCorrectedIntensity(int c, int r) override { return values[index(c, r)]; }
    uint16_t getCorrectedIntensityAt(int64_t i) override { return values[std::size_t(i)]; }
    // The rays start at the origin, so a point's length is its range.
    double getRange(int c, int r) override { return vectorLength(points[index(c, r)]); }
    void autoContrast(int) override {}
    float getColumnAzimuth(int) override { return 0.0f; }
    // The constructor's row step turned into degrees: 1.8 / 4400 radians is about 0.0234. It must
    // follow the elevation formula if that changes.
    double getRowAngleStep() const override { return 1.8 / rows * 57.29577951308232; }
    Vector getScannerPosition() const override { return Vector(); }
    Vector getScannerOrientation() const override { return Vector(); }
    // The constructor's 2.4 radians of azimuth in degrees.
    float getAzimuthSpan() override { return 137.5f; }
    void clearPartialBoxes() override {}
    int getPartialBoxCount() const override { return 0; }
    void resetMasks() override {}
    ImageMask* maskMixedPixelsInBox(float, int, int, int, int, int, int, int) override { return nullptr; }

private:
    std::vector<Vector> points;
    std::vector<uint16_t> values;
};

void BM_OrthophotoPainting(benchmark::State& state)
{
    // Static, so the 44 million points are computed once, before the timed loop, even if the
    // function is called again.
    static WallScan scan;
    PlanViewParameters p;
    p.pixelSize = 0.01;
    // Every wall point satisfies normal · point = distance: (-1, 0, 0) · (3, y, z) = -3. The
    // outline below lies in the same plane.
    p.planeNormal = FloatVector(-1, 0, 0);
    p.planeDistance = -3.0;
    p.enlargePixels = true;
    for (const Vector& v : {Vector(3, -10, -4), Vector(3, 10, -4), Vector(3, 10, 4), Vector(3, -10, 4)})
        p.planeOutline.emplace_back(v, 0);
    const double identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    PlanViewGenerator g(p);
    // Comes before the loop, which sizes the image and the depth buffer from g.width and g.height.
    g.computePlaneFrame();
    g.intensityMin = 0;
    g.intensityMax = 2000;
    for (auto _ : state) {
        // Each pass needs a blank image and a depth buffer without the depths of the pass before,
        // or later passes would do different work. The clearing is kept out of the measured time.
        state.PauseTiming();
        g.createBlankImage(g.width, g.height);
        orthophotoZBuffer.assign(std::size_t(g.width) * std::size_t(g.height), orthophotoNoDepth);
        state.ResumeTiming();
        ImagePartialInfo w(nullptr, identity, identity, 0, 0, 9999, WallScan::rows);
        g.paintWindowFrom(scan, w);
        benchmark::DoNotOptimize(orthophotoZBuffer.data());
    }
    // Samples of one pass times the number of passes, which the library divides by the measured
    // time. Three passes make 132 million samples.
    state.counters["samples/s"] = benchmark::Counter(double(WallScan::cols) * WallScan::rows * double(state.iterations()),
                                                     benchmark::Counter::kIsRate);
}
BENCHMARK(BM_OrthophotoPainting)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
