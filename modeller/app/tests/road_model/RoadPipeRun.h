#pragma once
// A 4 inch pipe run in front of a plane wall, in world coordinates (metres,
// z up): a pipe along y, a long-radius 90 degree elbow turning it up, a
// vertical pipe, an equal tee's branch towards the scanner's side and a
// weld-neck flange on the run's open end. Every surface is sampled into
// points at a spacing; a scan made from them sees what a scanner at its
// position would see once the nearer points hide the farther ones.

#include "core/Vector.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace road {

// ASME B36.10 4 inch outside diameter, B16.9 long-radius elbow centre to
// end, B16.5 class 150 flange outside diameter and thickness.
constexpr double pipeRadius = 0.1143 / 2;
constexpr double elbowRadius = 0.1524;
constexpr double flangeRadius = 0.229 / 2;
constexpr double flangeThickness = 0.024;

struct PipeRun {
    // The main pipe runs along +y from start to the elbow.
    Vector start{2.5, -1.5, 0.0};
    Vector elbowStart{2.5, -0.2, 0.0};
    // The elbow turns +y into +z about the centre of its arc.
    Vector elbowCentre{2.5, -0.2, elbowRadius};
    Vector elbowEnd{2.5, -0.2 + elbowRadius, elbowRadius};
    Vector riserEnd{2.5, -0.2 + elbowRadius, 1.2};
    // The tee's branch leaves the main pipe towards -x.
    Vector teeCentre{2.5, -0.9, 0.0};
    Vector branchEnd{2.2, -0.9, 0.0};
    // The flange sits on the main pipe's open end, its face towards +y.
    Vector flangeFace{2.5, -1.5, 0.0};
    Vector flangeBack{2.5, -1.5 - flangeThickness, 0.0};
    // The wall: the plane x = 3 over y in [-2.4, 1.8], z in [-0.6, 1.5].
    double wallX = 3.0;
    double wallY0 = -2.4, wallY1 = 1.8, wallZ0 = -0.6, wallZ1 = 1.5;
};

// Two unit vectors square to the unit axis and to each other.
inline void squareTo(const Vector& axis, Vector& u, Vector& v)
{
    const Vector other = std::abs(axis.x) < 0.9 ? Vector(1, 0, 0) : Vector(0, 1, 0);
    u = unitVector(crossProduct(axis, other));
    v = crossProduct(axis, u);
}

inline int stepsFor(double length, double spacing) { return std::max(1, int(std::ceil(length / spacing))); }

// The lateral surface of a cylinder from a to b.
template <class Emit>
void sampleCylinder(const Vector& a, const Vector& b, double radius, double spacing, Emit&& emit)
{
    const Vector axis = unitVector(b - a);
    Vector u, v;
    squareTo(axis, u, v);
    const int along = stepsFor(vectorLength(b - a), spacing);
    const int around = stepsFor(2 * std::numbers::pi * radius, spacing);
    for (int i = 0; i <= along; ++i) {
        const Vector c = a + (b - a) * (double(i) / along);
        for (int j = 0; j < around; ++j) {
            const double t = 2 * std::numbers::pi * j / around;
            emit(c + radius * (std::cos(t) * u + std::sin(t) * v));
        }
    }
}

// A ring in the plane through centre square to the normal, radii r0 to r1.
template <class Emit>
void sampleAnnulus(const Vector& centre, const Vector& normal, double r0, double r1, double spacing, Emit&& emit)
{
    Vector u, v;
    squareTo(unitVector(normal), u, v);
    for (int i = 0, n = stepsFor(r1 - r0, spacing); i <= n; ++i) {
        const double r = r0 + (r1 - r0) * i / n;
        const int around = stepsFor(2 * std::numbers::pi * r, spacing);
        for (int j = 0; j < around; ++j) {
            const double t = 2 * std::numbers::pi * j / around;
            emit(centre + r * (std::cos(t) * u + std::sin(t) * v));
        }
    }
}

// The elbow's torus quarter: the arc from the elbow's start to its end about
// its centre, as the pipe of the run's radius swept along it.
template <class Emit>
void sampleElbow(const PipeRun& run, double spacing, Emit&& emit)
{
    const Vector toStart = run.elbowStart - run.elbowCentre;  // radius vector at the start
    const Vector toEnd = run.elbowEnd - run.elbowCentre;
    const Vector normal = unitVector(crossProduct(toStart, toEnd));
    const int along = stepsFor(elbowRadius * std::numbers::pi / 2, spacing / 2);
    for (int i = 0; i <= along; ++i) {
        const double s = std::numbers::pi / 2 * i / along;
        const Vector radial = std::cos(s) * unitVector(toStart) + std::sin(s) * unitVector(toEnd);
        const Vector centre = run.elbowCentre + elbowRadius * radial;
        const int around = stepsFor(2 * std::numbers::pi * pipeRadius, spacing);
        for (int j = 0; j < around; ++j) {
            const double t = 2 * std::numbers::pi * j / around;
            emit(centre + pipeRadius * (std::cos(t) * radial + std::sin(t) * normal));
        }
    }
}

// Every surface of the run and the wall, each point handed to emit.
template <class Emit>
void samplePipeRunAndWall(const PipeRun& run, double spacing, Emit&& emit)
{
    sampleCylinder(run.start, run.elbowStart, pipeRadius, spacing, emit);
    sampleElbow(run, spacing, emit);
    sampleCylinder(run.elbowEnd, run.riserEnd, pipeRadius, spacing, emit);
    // The branch starts inside the main pipe's wall, so no gap shows.
    const Vector out = unitVector(run.branchEnd - run.teeCentre);
    sampleCylinder(run.teeCentre + 0.9 * pipeRadius * out, run.branchEnd, pipeRadius, spacing, emit);
    const Vector face = unitVector(run.flangeFace - run.flangeBack);
    sampleCylinder(run.flangeBack, run.flangeFace, flangeRadius, spacing, emit);
    sampleAnnulus(run.flangeFace, face, pipeRadius, flangeRadius, spacing, emit);
    sampleAnnulus(run.flangeBack, -face, 0.0, flangeRadius, spacing, emit);
    for (int i = 0, ny = stepsFor(run.wallY1 - run.wallY0, spacing); i <= ny; ++i)
        for (int j = 0, nz = stepsFor(run.wallZ1 - run.wallZ0, spacing); j <= nz; ++j)
            emit(Vector(run.wallX, run.wallY0 + (run.wallY1 - run.wallY0) * i / ny,
                        run.wallZ0 + (run.wallZ1 - run.wallZ0) * j / nz));
}

inline std::vector<Vector> pipeRunAndWallPoints(const PipeRun& run, double spacing)
{
    std::vector<Vector> points;
    samplePipeRunAndWall(run, spacing, [&](const Vector& p) { points.push_back(p); });
    return points;
}

}  // namespace road
