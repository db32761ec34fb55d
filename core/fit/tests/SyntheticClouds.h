/*
 * Builds random clouds on known surfaces and provides the measures and the message recorder that
 * tests compare fits with. Each shape method of Generator picks a surface point and its unit
 * normal, then shifts the point along that normal by Gaussian noise; addOutliers afterwards
 * overwrites part of the finished cloud. Every draw comes from the one rng member, so a cloud
 * depends on the seed and on the calls made before it.
 */
#pragma once

#include "core/Vector.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

// Clouds with a known answer: surface points with Gaussian noise and a
// share of outliers spread through the surface's bounding box.
namespace synthetic {

struct Box {
    Vector lo, hi;
};

class Generator {
public:
    explicit Generator(unsigned seed = 12345) : rng(seed) {}

    double uniform(double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng); }
    // The distribution is built anew for each draw, so nothing it might keep back carries over and
    // rng alone holds the state.
    double gauss(double sigma) { return std::normal_distribution<double>(0.0, sigma)(rng); }

    // The normal must have unit length, or sigma is no longer the noise as a distance.
    Vector noisy(const Vector& p, const Vector& normal, double sigma) { return p + normal * gauss(sigma); }

    // Replaces a share of the points by uniform outliers in the cloud's box grown by margin.
    void addOutliers(std::vector<Vector>& cloud, double share, double margin)
    {
        // Taken before the first replacement, so outliers do not widen the box for those that
        // follow.
        Box b = bounds(cloud);
        const size_t n = static_cast<size_t>(cloud.size() * share);
        std::vector<size_t> order(cloud.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        // Taking the first n entries of a shuffled index list picks n different points, so none is
        // replaced twice and the share is exact up to truncation.
        std::shuffle(order.begin(), order.end(), rng);
        for (size_t i = 0; i < n; ++i) {
            const size_t k = order[i];
            cloud[k] = Vector(uniform(b.lo.x - margin, b.hi.x + margin), uniform(b.lo.y - margin, b.hi.y + margin),
                              uniform(b.lo.z - margin, b.hi.z + margin));
        }
    }

    static Box bounds(const std::vector<Vector>& cloud)
    {
        // Starts inverted so that the first point sets both corners. An empty cloud returns the
        // inverted box, which addOutliers does not use because n is then 0.
        Box b{Vector(1e30, 1e30, 1e30), Vector(-1e30, -1e30, -1e30)};
        for (const Vector& p : cloud) {
            b.lo = Vector(std::min(b.lo.x, p.x), std::min(b.lo.y, p.y), std::min(b.lo.z, p.z));
            b.hi = Vector(std::max(b.hi.x, p.x), std::max(b.hi.y, p.y), std::max(b.hi.z, p.z));
        }
        return b;
    }

    // Two unit vectors perpendicular to a unit axis.
    static void frame(const Vector& axis, Vector& u, Vector& v)
    {
        u = perpendicularVector(axis);
        v = unitVector(crossProduct(axis, u));
    }

    std::vector<Vector> plane(const Vector& normal, const Vector& origin, double size, int n, double sigma)
    {
        Vector u, v;
        frame(unitVector(normal), u, v);
        std::vector<Vector> out;
        out.reserve(static_cast<size_t>(n));
        // Covers a square centred on origin with sides of 2 * size.
        for (int i = 0; i < n; ++i)
            out.push_back(noisy(origin + u * uniform(-size, size) + v * uniform(-size, size), unitVector(normal), sigma));
        return out;
    }

    std::vector<Vector> sphere(const Vector& centre, double radius, int n, double sigma)
    {
        std::vector<Vector> out;
        out.reserve(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            // A cap as a scanner sees it: the upper half only.
            Vector d(gauss(1.0), gauss(1.0), std::fabs(gauss(1.0)));
            // Three equal Gaussians scaled to unit length give directions spread evenly over the
            // sphere, without crowding at the poles.
            d = unitVector(d);
            out.push_back(noisy(centre + d * radius, d, sigma));
        }
        return out;
    }

    std::vector<Vector> cylinder(const Vector& start, const Vector& axis, double radius, double length, int n,
                                 double sigma, double arc = 2 * M_PI)
    {
        Vector a = unitVector(axis), u, v;
        frame(a, u, v);
        std::vector<Vector> out;
        out.reserve(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            // An arc below a full turn leaves a strip of the wall, starting at u and turning
            // towards v.
            const double t = uniform(0.0, length), w = uniform(0.0, arc);
            const Vector radial = u * std::cos(w) + v * std::sin(w);
            out.push_back(noisy(start + a * t + radial * radius, radial, sigma));
        }
        return out;
    }

    // Cone with apex, unit axis into the cone and half-angle, between axial distances t0 and t1.
    std::vector<Vector> cone(const Vector& apex, const Vector& axis, double halfAngle, double t0, double t1, int n,
                             double sigma)
    {
        Vector a = unitVector(axis), u, v;
        frame(a, u, v);
        std::vector<Vector> out;
        out.reserve(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            const double t = uniform(t0, t1), w = uniform(0.0, 2 * M_PI);
            const Vector radial = u * std::cos(w) + v * std::sin(w);
            const Vector p = apex + a * t + radial * (t * std::tan(halfAngle));
            // The surface line runs along a * cos + radial * sin, and its product with this normal
            // is cos * sin - sin * cos = 0. At 45 degrees the normal leans equally outwards and
            // back towards the apex.
            const Vector normal = unitVector(radial * std::cos(halfAngle) - a * std::sin(halfAngle));
            out.push_back(noisy(p, normal, sigma));
        }
        return out;
    }

    std::mt19937 rng;
};

// Distance between two lines' directions, ignoring orientation.
inline double axisAngle(const Vector& a, const Vector& b)
{
    const double c = std::fabs(unitVector(a) * unitVector(b));
    // Rounding can lift the product of two unit vectors slightly above 1, where acos returns NaN.
    return std::acos(std::min(1.0, c));
}

inline double distanceToLine(const Vector& p, const Vector& origin, const Vector& axis)
{
    const Vector a = unitVector(axis);
    const Vector d = p - origin;
    // Removes the part of d along the axis and measures the rest, so the line counts as infinite.
    // For d = (3, 4, 7) and the z axis this leaves (3, 4, 0) and a distance of 5.
    return vectorLength(d - a * (d * a));
}

// Records the messages of the fitter's hook while it lives.
struct MessageRecorder {
    static std::vector<std::string>& messages()
    {
        // One list for the whole process: it outlives each test and has to be cleared before
        // messages are counted.
        static std::vector<std::string> m;
        return m;
    }
    static int hook(const char* text, int)
    {
        // A std::string must not be built from a null pointer, so null text is recorded as an
        // empty message and still counts.
        messages().emplace_back(text ? text : "");
        return 1;
    }
};

}  // namespace synthetic
