#include "modeller/bubble/BubbleSections.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "modeller/bubble/BubblePipeTracing.h"

namespace {

constexpr double pi = 3.14159265358979323846;

// The bin of a non-negative value; -1 outside the histogram.
int binOf(double value, double width, int bins)
{
    if (!(value >= 0)) return -1;
    const double b = value / width;
    if (!(b < double(bins))) return -1;
    return int(b);
}

}  // namespace

double sectionRadiusBound(int kind, double s, int orientation)
{
    switch (kind) {
    case SectionRound:
        return 0.6;
    case SectionBox:
        return s * 1.05;
    case SectionIBeam:
    case SectionChannel:
    case SectionAngle:
        return orientation == 1 ? s * 0.5 * 1.1 : s * 1.05;
    default:
        return 0;
    }
}

bool sectionFaceEdges(const double* ys, int count, double& lower, double& upper)
{
    lower = upper = 0;
    if (!ys || count <= 0) return false;
    double ymin = ys[0], ymax = ys[0];
    for (int i = 1; i < count; ++i) {
        ymin = std::min(ymin, ys[i]);
        ymax = std::max(ymax, ys[i]);
    }
    const double y0 = ymin - 0.03;
    const int bins = int(std::fabs((ymax - y0) * 100 + 10));
    std::vector<int> histogram(std::size_t(bins), 0);
    for (int i = 0; i < count; ++i) {
        const int b = int((ys[i] - y0) * 100);
        if (b >= 0 && b < bins) ++histogram[std::size_t(b)];
    }
    const int peak = *std::max_element(histogram.begin(), histogram.end());
    const int threshold = int(0.15 * peak);
    const int centre = int(std::fabs(y0) * 100);
    for (int i = centre; i < bins; ++i)
        if (histogram[std::size_t(i)] < threshold) {
            upper = y0 + i * 0.01;
            break;
        }
    for (int i = std::min(centre, bins - 1); i >= 1; --i)
        if (histogram[std::size_t(i)] < threshold) {
            lower = y0 + i * 0.01;
            break;
        }
    return true;
}

bool sectionWantsSecondFace(int kind, double t, double depth, double h, double distance)
{
    switch (kind) {
    case SectionIBeam:
    case SectionChannel: {
        const double a1 = h * std::sin(t * pi / 180), b1 = h * std::cos(t * pi / 180);
        const double alpha = std::atan(a1 / (distance - b1)) * 180 / pi;
        return depth > 1.3 * h * std::tan((90 + alpha - t) * pi / 180);
    }
    case SectionBox:
        return t > 15;
    case SectionAngle:
        return depth > 0 && t > 14;
    default:
        return false;
    }
}

template <typename T>
double Delta<T>::depthFromHistogram(const Vector* points, int count)
{
    constexpr int bins = 2048;
    if (!histogram.reserve(bins)) return -1;
    std::fill(histogram.get(), histogram.get() + bins, 0);
    for (int i = 0; i < count; ++i)
        if (points[i].z < 0) {
            const int b = binOf(std::fabs(points[i].z), 0.001, bins);
            if (b >= 0) ++histogram[std::size_t(b)];
        }
    int best = -1;
    for (int b = 100; b < bins; ++b)
        if (histogram[std::size_t(b)] > 0 && (best < 0 || histogram[std::size_t(b)] > histogram[std::size_t(best)]))
            best = b;
    return best < 0 ? -1 : best * 0.001;
}

template <typename T>
double Delta<T>::firstRiseInHistogram(const Vector* points, int count)
{
    constexpr int bins = 2048;
    if (!histogram.reserve(bins)) return -1;
    std::fill(histogram.get(), histogram.get() + bins, 0);
    for (int i = 0; i < count; ++i)
        if (points[i].y > 0 && std::fabs(points[i].z) < 0.1) {
            const int b = binOf(points[i].y, 0.001, bins);
            if (b >= 0) ++histogram[std::size_t(b)];
        }
    int peak = 0;
    for (int b = 50; b < bins; ++b) peak = std::max(peak, histogram[std::size_t(b)]);
    for (int b = 50; b < bins; ++b)
        if (histogram[std::size_t(b)] > 0.4 * peak && histogram[std::size_t(b)] > 0) return b * 0.001;
    return -1;
}

template <typename T>
double Delta<T>::firstRiseInHistogramAbs(const Vector* points, int count, int kind)
{
    constexpr int bins = 2048;
    if (!histogram.reserve(bins)) return -1;
    std::fill(histogram.get(), histogram.get() + bins, 0);
    int held = 0;
    for (int i = 0; i < count; ++i)
        if (kind == SectionAngle || points[i].y > 0) {
            const int b = binOf(std::fabs(points[i].y), 0.001, bins);
            if (b >= 0) {
                ++histogram[std::size_t(b)];
                ++held;
            }
        }
    if (held == 0) return -1;
    int best = kind == SectionAngle ? 0 : 50;
    for (int b = best + 1; b < bins; ++b)
        if (histogram[std::size_t(b)] > histogram[std::size_t(best)]) best = b;
    return best * 0.001;
}

template <typename T>
double Delta<T>::edgeFromHistogram(const Vector* points, int count, int kind)
{
    constexpr int bins = 1024;
    if (!histogram.reserve(bins)) return -1;
    std::fill(histogram.get(), histogram.get() + bins, 0);
    for (int i = 0; i < count; ++i)
        if (points[i].z < 0) {
            const int b = binOf(std::fabs(points[i].z), 0.0025, bins);
            if (b >= 0) ++histogram[std::size_t(b)];
        }
    int g = 0;
    for (int b = 5; b >= 0; --b)
        if (histogram[std::size_t(b)] > 0) {
            g = histogram[std::size_t(b)];
            break;
        }
    int peakBin = 6;
    for (int b = 7; b < bins; ++b)
        if (histogram[std::size_t(b)] > histogram[std::size_t(peakBin)]) peakBin = b;
    const int peak = histogram[std::size_t(peakBin)];
    if (peak == 0) return -1;
    if (kind == SectionAngle && peak / 2.0 >= g) return -1;
    for (int b = peakBin; b < bins; ++b)
        if (histogram[std::size_t(b)] < 0.05 * peak) return b < 7 ? -1 : b * 0.0025;
    return -1;
}

template <typename T>
double Delta<T>::upperMiddleValue(int count)
{
    if (count <= 0 || values.capacity() < std::size_t(count)) return 0;
    std::vector<double> distinct;
    distinct.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i)
        if (values[std::size_t(i)] > 0.0001) distinct.push_back(values[std::size_t(i)]);
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    const std::size_t at = distinct.size() / 2 + 1;
    return at < distinct.size() ? distinct[at] : 0;
}

template double Delta<int>::depthFromHistogram(const Vector*, int);
template double Delta<int>::firstRiseInHistogram(const Vector*, int);
template double Delta<int>::firstRiseInHistogramAbs(const Vector*, int, int);
template double Delta<int>::edgeFromHistogram(const Vector*, int, int);
template double Delta<int>::upperMiddleValue(int);
