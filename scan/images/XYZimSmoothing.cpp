// Range smoothing of point grids: the distances of the points are filtered
// as an image and every point moves along its own line of sight.

#include "RangeFilter.h"
#include "XYZim.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

// Forgets the kernel without deleting it, so a kernel still owned has to go through release()
// first.
void RangeFilter::clear()
{
    kernel = nullptr;
    radiusX = radiusY = 0;
    data = nullptr;
    width = height = 0;
}

// Takes ownership of ownedKernel, which must come from new[], but only borrows the values: the
// caller keeps them alive while the filter is in use.
void RangeFilter::init(const double* values, int w, int h, double* ownedKernel, int rx, int ry)
{
    release();
    data = values;
    width = w;
    height = h;
    kernel = ownedKernel;
    radiusX = rx;
    radiusY = ry;
}

// The radii stay as they were; without a kernel they have no effect, because valueAt and convolve
// then pass the data through.
void RangeFilter::release()
{
    delete[] kernel;
    kernel = nullptr;
}

// Sums the window around the pixel, with the kernel stored row by row. Nothing is checked against
// the image size, so the whole window must lie inside it.
double RangeFilter::valueAt(int r, int c) const
{
    if (!kernel)
        return data[c + int64_t(r) * width];
    double sum = 0.0, weights = 0.0;
    const int across = 2 * radiusX + 1;
    for (int j = -radiusY; j <= radiusY; ++j)
        for (int i = -radiusX; i <= radiusX; ++i) {
            const double wgt = kernel[across * (j + radiusY) + i + radiusX];
            sum += data[(c + i) + int64_t(r + j) * width] * wgt;
            // Absolute values, because the weights of a difference kernel add up to zero. For a
            // normalised Gaussian the division changes nothing but rounding.
            weights += std::fabs(wgt);
        }
    return weights != 0.0 ? sum / weights : data[c + int64_t(r) * width];
}

// The result goes to a new array because later pixels still need the unfiltered neighbours. Pixels
// closer to an edge than the radius keep their input value. The caller frees the array with
// delete[]; null means there was no memory.
double* RangeFilter::convolve() const
{
    const int64_t n = int64_t(width) * height;
    double* out = new (std::nothrow) double[size_t(std::max<int64_t>(n, 1))];
    if (!out)
        return nullptr;
    std::memcpy(out, data, size_t(n) * sizeof(double));
    if (!kernel)
        return out;
    for (int r = radiusY; r < height - radiusY; ++r)
        for (int c = radiusX; c < width - radiusX; ++c)
            out[c + int64_t(r) * width] = valueAt(r, c);
    return out;
}

// The kernel reaches to where the Gaussian has dropped to p percent of its peak, but at most 5
// pixels. For sigma 1 and p 10, sqrt(4.605) = 2.146 gives radius 2 and five weights, the middle
// one 1 / 2.484 = 0.403. When the result is 0 the previous kernel is still in place and the caller
// has to release it.
int RangeFilter::gaussianRadius(double sigma, double p)
{
    if (!(p > 0.0 && p < 100.0))
        return 0;
    int radius = int(std::sqrt(-2.0 * sigma * sigma * std::log(p / 100.0)));
    if (radius == 0)
        return 0;
    radius = std::min(radius, 5);
    double* fresh = new double[size_t(2 * radius + 1)];
    double sum = 0.0;
    for (int i = -radius; i <= radius; ++i)
        sum += fresh[i + radius] = std::exp(-double(i * i) / (2.0 * sigma * sigma));
    for (int i = 0; i < 2 * radius + 1; ++i)
        fresh[i] /= sum;
    delete[] kernel;
    kernel = fresh;
    return radius;
}

// Filters along the rows first and then filters that result along the columns, so each pass needs
// only a one-dimensional kernel.
double* RangeFilter::gaussianSmooth(double sigmaX, double sigmaY, double p)
{
    radiusX = gaussianRadius(sigmaX, p);
    radiusY = 0;
    if (radiusX == 0) {
        release();
    }
    double* first = convolve();
    if (!first)
        return nullptr;
    const double* original = data;
    // convolve() reads through data, so data points at the first pass during the second one and
    // must be restored before that array is deleted.
    data = first;
    radiusX = 0;
    radiusY = gaussianRadius(sigmaY, p);
    if (radiusY == 0)
        release();
    double* second = convolve();
    data = original;
    delete[] first;
    return second;
}

// The weights are +1 before the centre and -1 after it, and valueAt divides by their absolute sum:
// half 1 on the values 3, 5, 9 gives (3 - 9) / 2 = -3. The filter's own kernel and radii are put
// back afterwards.
double* RangeFilter::differences(bool alongRows, int half)
{
    double* own = kernel;
    const int rx = radiusX, ry = radiusY;
    const int g = 2 * half + 1;
    kernel = new double[size_t(g)];
    for (int i = 0; i < g; ++i)
        kernel[i] = i < half ? 1.0 : i == half ? 0.0
                                               : -1.0;
    radiusX = alongRows ? half : 0;
    radiusY = alongRows ? 0 : half;
    double* out = convolve();
    delete[] kernel;
    kernel = own;
    radiusX = rx;
    radiusY = ry;
    return out;
}

double* RangeFilter::columnDifferences(int half, int)
{
    return differences(true, half);
}

double* RangeFilter::rowDifferences(int, int half)
{
    return differences(false, half);
}

// The window reaches e - 1 pixels each way and the differences one more, so the pixel must lie at
// least e pixels from every edge. With e = 2 it reads offsets from -2 to 2.
void RangeFilter::structureTensor(int c, int r, int e, double& coherence, double& orientation) const
{
    double sxy = 0, sum = 0, diff = 0;
    auto at = [&](int cc, int rr) { return data[cc + int64_t(rr) * width]; };
    for (int j = -(e - 1); j <= e - 1; ++j)
        for (int i = -(e - 1); i <= e - 1; ++i) {
            const double dx = at(c + i - 1, r + j) - at(c + i + 1, r + j);
            const double dy = at(c + i, r + j - 1) - at(c + i, r + j + 1);
            sxy += 2 * dx * dy;
            sum += dx * dx + dy * dy;
            diff += dx * dx - dy * dy;
        }
    coherence = sum != 0.0 ? (sxy * sxy + diff * diff) / sum : 1.0;
    // Where nothing varies this is 0 / 0, and coherenceSmooth recognises such a pixel by the
    // orientation not being finite.
    orientation = 0.5 * std::atan(sxy / diff) + 1.57;
}

// Builds a square kernel with spread sigma along the angle and sigma2 across it, replacing the
// current one. On false the kernel and radii must not be used for the pixel.
bool RangeFilter::orientedKernel(double sigma, double p, double coherence, double angle)
{
    if (!(p > 0.0 && p < 100.0))
        return false;
    int radius = int(std::sqrt(-2.0 * sigma * sigma * std::log(p / 100.0)));
    if (radius == 0)
        return false;
    radius = std::min(radius, 5);
    radiusX = radiusY = radius;
    const int g = 2 * radius + 1;
    delete[] kernel;
    kernel = new double[size_t(g) * size_t(g)];
    // Full coherence still leaves 0.0001 of sigma across the line, which keeps the division by
    // sigma2 defined; coherence 0 gives an almost round kernel.
    const double sigma2 = (1.0001 - coherence) * sigma;
    const double ca = std::cos(angle), sa = std::sin(angle);
    double sum = 0.0;
    for (int j = -radius; j <= radius; ++j)
        for (int i = -radius; i <= radius; ++i) {
            const double mf = std::ceil(ca * i + sa * j), of = std::ceil(-sa * i + ca * j);
            double wgt = 0.0;
            if (std::isfinite(mf) && std::isfinite(of) && std::fabs(mf) <= radius && std::fabs(of) <= radius)
                wgt = std::exp(-(mf * mf / (2 * sigma * sigma) + of * of / (2 * sigma2 * sigma2)));
            if (!std::isfinite(wgt))
                wgt = 0.0;
            kernel[g * (j + radius) + i + radius] = wgt;
            sum += wgt;
        }
    if (sum == 0.0)
        return false;
    for (int k = 0; k < g * g; ++k)
        kernel[k] /= sum;
    return true;
}

// A pixel whose orientation is undefined (no variation around it) or whose
// kernel cannot be built keeps its range.
double* RangeFilter::coherenceSmooth(double sigma, double p, int e, double scale)
{
    double* out = convolve();
    if (!out)
        return nullptr;
    release();
    radiusX = radiusY = 0;
    std::memcpy(out, data, size_t(int64_t(width) * height) * sizeof(double));
    for (int c = e; c < width - e; ++c)
        for (int r = e; r < height - e; ++r) {
            double coherence = 0, orientation = 0;
            structureTensor(c, r, e, coherence, orientation);
            if (!std::isfinite(orientation))
                continue;
            // A coherence of 3 with scale 4 gives 0.75, and the kernel is then about a quarter as
            // wide across as along.
            const double k = std::min(coherence / scale, 1.0);
            if (!orientedKernel(sigma, p, k, orientation))
                continue;
            if (kernelInside(c, r))
                out[c + int64_t(r) * width] = valueAt(r, c);
        }
    return out;
}

// Computes the gradient direction of the ranges, then the differences of those directions. The
// second pair sets the kernel's angle and shrinks sigma where the direction changes quickly.
double* RangeFilter::gradientSmooth(double sigma, double p, int e, double scale)
{
    release();
    radiusX = radiusY = 0;
    const int64_t n = int64_t(width) * height;
    std::unique_ptr<double[]> gx(columnDifferences(e, 0)), gy(rowDifferences(0, e));
    if (!gx || !gy)
        return nullptr;
    std::unique_ptr<double[]> angles(new (std::nothrow) double[size_t(std::max<int64_t>(n, 1))]);
    if (!angles)
        return nullptr;
    for (int64_t i = 0; i < n; ++i)
        angles[i] = std::atan(gx[i] / gy[i]) + 1.57;
    const double* original = data;
    // The difference methods now run on the angles. data must be back on the ranges before
    // structureTensor and valueAt read it below.
    data = angles.get();
    std::unique_ptr<double[]> ax(columnDifferences(e, 0)), ay(rowDifferences(0, e));
    data = original;
    if (!ax || !ay)
        return nullptr;
    double* out = new (std::nothrow) double[size_t(std::max<int64_t>(n, 1))];
    if (!out)
        return nullptr;
    std::memcpy(out, data, size_t(n) * sizeof(double));
    for (int c = e; c < width - e; ++c)
        for (int r = e; r < height - e; ++r) {
            const int64_t i = c + int64_t(r) * width;
            double coherence = 0, orientation = 0;
            structureTensor(c, r, e, coherence, orientation);
            coherence = std::min(coherence, 1.0);
            const double angle = std::atan(ay[i] / ax[i]) + 1.57;
            // A change of scale or more gives d = 1, so sigma and the radius become 0,
            // orientedKernel refuses and the pixel keeps its range. With d = 0.25 a sigma of 2
            // becomes 1.5.
            const double d = std::min((std::fabs(ax[i]) + std::fabs(ay[i])) / scale, 1.0);
            if (!std::isfinite(angle) || !std::isfinite(d))
                continue;
            if (!orientedKernel((1 - d) * sigma, p, coherence, angle))
                continue;
            if (kernelInside(c, r))
                out[i] = valueAt(r, c);
        }
    release();
    return out;
}

// Modes 0 and 1 use the Gaussian, 2 the coherence and 3 the gradient filter. The points change
// only after the filter has succeeded, so a false return leaves them as they were.
bool XYZim::smoothRanges(double sigma1, double sigma2, double percent, int radius, double scale, int mode)
{
    if (!points || mode < 0 || mode > 3)
        return false;
    // This array goes back through std::free, whereas the filter's result comes from new[] and
    // needs delete[].
    std::unique_ptr<double[], void (*)(void*)> ranges(pointRanges(points), std::free);
    if (!ranges)
        return false;
    RangeFilter filter;
    filter.init(ranges.get(), width(), height());
    double* smoothed = nullptr;
    if (mode == 0 || mode == 1)
        smoothed = filter.gaussianSmooth(sigma1, sigma2, percent);
    else if (mode == 2)
        smoothed = filter.coherenceSmooth(sigma1, percent, radius, scale);
    else
        smoothed = filter.gradientSmooth(sigma1, percent, radius, scale);
    if (!smoothed)
        return false;
    const int w = width(), h = height();
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) {
            // Mode 1 filters like mode 0 but moves valid points only.
            if (mode == 1 && !isValid(r, c))
                continue;
            const int64_t i = c + int64_t(r) * w;
            float* p = points + 3 * i;
            const double len = ranges[i];
            // A point at range 0 has no line of sight and would divide by zero.
            if (len == 0.0)
                continue;
            // Scaling all three coordinates keeps the direction: (3, 0, 4) with range 5 smoothed
            // to 5.5 gets f = 1.1 and becomes (3.3, 0, 4.4).
            const double f = smoothed[i] / len;
            for (int k = 0; k < 3; ++k)
                p[k] = float(p[k] * f);
        }
    delete[] smoothed;
    return true;
}
