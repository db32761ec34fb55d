#pragma once
// A synthetic panorama for the trace and fit tests: a grid of azimuths and
// elevations seen from the origin onto a scene of walls and cylinders, its
// points ray-cast once into a contiguous array.

#include <cmath>
#include <optional>
#include <vector>

#include "core/Vector.h"
#include "modeller/bubble/BubblePipeTracing.h"

struct TraceWall {
    Vector normal;  // unit; points p with normal . p = offset
    double offset = 0;
    // Only hits with x in this range count.
    double xMin = -1e9, xMax = 1e9;
    double zMin = -1e9, zMax = 1e9;
    double yMin = -1e9, yMax = 1e9;
};
struct TraceCylinder {
    Vector base, axis;  // axis unit
    double radius = 0;
};

class SyntheticTraceScan : public TraceScan {
public:
    // Azimuth and elevation ranges in degrees, one pixel every stepDegrees.
    SyntheticTraceScan(double azimuthFrom, double azimuthTo, double elevationFrom, double elevationTo,
                       double stepDegrees)
        : az0(azimuthFrom), el0(elevationTo), step(stepDegrees)
    {
        width = int(std::lround((azimuthTo - azimuthFrom) / stepDegrees)) + 1;
        height = int(std::lround((elevationTo - elevationFrom) / stepDegrees)) + 1;
    }
    std::vector<TraceWall> walls;
    std::vector<TraceCylinder> cylinders;
    // Pixels reported invalid though they hold a point.
    std::vector<TracePixel> invalid;

    void cast()
    {
        points.assign(std::size_t(width) * std::size_t(height), Vector());
        valid.assign(points.size(), 0);
        for (int r = 0; r < height; ++r)
            for (int c = 0; c < width; ++c) {
                const Vector d = direction(c, r);
                double best = 1e300;
                for (const TraceWall& w : walls) {
                    const double den = w.normal * d;
                    if (std::fabs(den) < 1e-12) continue;
                    const double t = w.offset / den;
                    const double x = t * d.x, y = t * d.y, z = t * d.z;
                    if (t > 0 && t < best && x >= w.xMin && x <= w.xMax && y >= w.yMin && y <= w.yMax &&
                        z >= w.zMin && z <= w.zMax)
                        best = t;
                }
                for (const TraceCylinder& cy : cylinders) {
                    // |(t d - base) x axis| = radius
                    const Vector m = crossProduct(d, cy.axis);
                    const Vector n = crossProduct(Vector() - cy.base, cy.axis);
                    const double A = m * m, B = 2 * (m * n), C = n * n - cy.radius * cy.radius;
                    const double disc = B * B - 4 * A * C;
                    if (A < 1e-15 || disc < 0) continue;
                    const double t = (-B - std::sqrt(disc)) / (2 * A);
                    if (t > 0 && t < best) best = t;
                }
                if (best < 1e299) {
                    points[index(c, r)] = best * d;
                    valid[index(c, r)] = 1;
                }
            }
        for (const TracePixel& p : invalid)
            if (p.column >= 0 && p.row >= 0 && p.column < width && p.row < height) valid[index(p.column, p.row)] = 0;
    }

    Vector direction(int c, int r) const
    {
        const double az = (az0 + c * step) * M_PI / 180, el = (el0 - r * step) * M_PI / 180;
        return Vector(std::cos(el) * std::sin(az), std::cos(el) * std::cos(az), std::sin(el));
    }
    // The pixel whose point is nearest a scene point (by direction).
    TracePixel pixelOf(const Vector& p)
    {
        int c = 0, r = 0;
        directionToPixel(p, c, r);
        return TracePixel{c, r};
    }

    int storeWidth() const override { return width; }
    int storeHeight() const override { return height; }
    int imageHeight() const override { return height; }
    bool isValid(int row, int column) const override
    {
        if (column < 0 || row < 0 || column >= width || row >= height) return false;
        return valid[index(column, row)] != 0;
    }
    Vector pointAt(int column, int row) const override
    {
        if (column < 0 || row < 0 || column >= width || row >= height) return Vector();
        return points[index(column, row)];
    }
    double rangeAt(int column, int row) const override { return vectorLength(pointAt(column, row)); }
    bool directionToPixel(const Vector& d, int& column, int& row) override
    {
        const double len = vectorLength(d);
        if (!(len >= 0.0001)) return false;
        const double az = std::atan2(d.x, d.y) * 180 / M_PI, el = std::asin(d.z / len) * 180 / M_PI;
        column = int(std::lround((az - az0) / step));
        row = int(std::lround((el0 - el) / step));
        return true;
    }

    int width = 0, height = 0;

private:
    std::size_t index(int c, int r) const { return std::size_t(r) * std::size_t(width) + std::size_t(c); }
    double az0, el0, step;
    std::vector<Vector> points;
    std::vector<uint8_t> valid;
};
