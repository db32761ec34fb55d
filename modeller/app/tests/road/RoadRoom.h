#pragma once
// The small room of the road tests, in world coordinates (metres, z up): a
// floor, a plane wall in front of the scanners with survey targets on it, and
// whatever a test adds (a pipe run). A scanner at a pose looks at it and its
// scan is written as a PTX file: a grid of lines of sight at the angular step
// of the converted scan (a turn in 10000 columns), one point a cell, in the
// scanner's own frame, with the identity as its registration.
//
// A survey target as the target finder knows it: three bright retro dots in
// an isosceles triangle (base 0.19 m, legs 0.29 m) round a checkerboard whose
// centre is the dots' centroid, with a ring of six grey cells round the board
// that carries the target's number.
//
// The pipe run of the model road stands in the room between the scanners
// and the wall, moved so that its riser is seen by both scanners beside the
// targets, not in front of them.

#include "../road_model/RoadPipeRun.h"

#include "core/Vector.h"

#include <cmath>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace road {

// PTX intensities 0..1. The converted scan keeps them on a 15-bit scale and
// the target finder calls a pixel bright above 0.95 of 16384, that is above
// 0.475 here: only the dots are.
constexpr double wallIntensity = 0.2, floorIntensity = 0.15;
constexpr double dotIntensity = 0.9, whiteIntensity = 0.4, blackIntensity = 0.05;

// Something in the room: where a line of sight first meets it (the distance
// along the unit direction, or below 0 when it does not) and the intensity
// there.
class Surface {
public:
    virtual ~Surface() = default;
    virtual double hit(const Vector& origin, const Vector& direction) const = 0;
    virtual double intensity(const Vector& point) const = 0;
};

// The plane through `point` with unit normal `normal`.
class PlaneSurface : public Surface {
public:
    PlaneSurface(Vector point, Vector normal, double value) : at(point), n(normal), shade(value) {}
    double hit(const Vector& origin, const Vector& direction) const override
    {
        const double d = direction * n;
        if (std::fabs(d) < 1e-12)
            return -1;
        return ((at - origin) * n) / d;
    }
    double intensity(const Vector&) const override { return shade; }

protected:
    Vector at, n;
    double shade;
};

// The intensity of the pipe run's steel: below the target finder's bright.
constexpr double pipeIntensity = 0.3;

// The lateral surface of the cylinder from a to b.
class CylinderSurface : public Surface {
public:
    CylinderSurface(Vector from, Vector to, double r)
        : a(from), axis(unitVector(to - from)), length(vectorLength(to - from)), radius(r)
    {
    }
    double hit(const Vector& origin, const Vector& direction) const override
    {
        const Vector w = origin - a;
        const Vector dp = direction - (direction * axis) * axis, wp = w - (w * axis) * axis;
        const double qa = dp * dp, qb = 2 * (wp * dp), qc = wp * wp - radius * radius;
        const double disc = qb * qb - 4 * qa * qc;
        if (qa < 1e-15 || disc < 0)
            return -1;
        const double root = std::sqrt(disc);
        for (const double t : {(-qb - root) / (2 * qa), (-qb + root) / (2 * qa)}) {
            const double along = (w + t * direction) * axis;
            if (t > 1e-6 && along >= 0 && along <= length)
                return t;
        }
        return -1;
    }
    double intensity(const Vector&) const override { return pipeIntensity; }

private:
    Vector a, axis;
    double length, radius;
};

// The ring between radii r0 and r1 in the plane through centre square to
// the normal.
class RingSurface : public Surface {
public:
    RingSurface(Vector c, Vector normal, double inner, double outer)
        : centre(c), n(unitVector(normal)), r0(inner), r1(outer)
    {
    }
    double hit(const Vector& origin, const Vector& direction) const override
    {
        const double d = direction * n;
        if (std::fabs(d) < 1e-12)
            return -1;
        const double t = ((centre - origin) * n) / d;
        const double r = vectorLength(origin + t * direction - centre);
        return r >= r0 && r <= r1 ? t : -1;
    }
    double intensity(const Vector&) const override { return pipeIntensity; }

private:
    Vector centre, n;
    double r0, r1;
};

// The run's elbow: the pipe swept along the quarter arc from its start to
// its end, found along a line of sight by stepping its distance function.
class ElbowSurface : public Surface {
public:
    explicit ElbowSurface(const PipeRun& run)
        : centre(run.elbowCentre), e1(unitVector(run.elbowStart - run.elbowCentre)),
          e2(unitVector(run.elbowEnd - run.elbowCentre))
    {
    }
    double hit(const Vector& origin, const Vector& direction) const override
    {
        // Only lines through the sphere round the whole torus are stepped.
        const double bound = elbowRadius + pipeRadius;
        const Vector w = origin - centre;
        const double b = w * direction, c = w * w - bound * bound;
        if (b * b - c < 0)
            return -1;
        double t = std::max(0.0, -b - std::sqrt(b * b - c));
        const double end = -b + std::sqrt(b * b - c);
        for (int step = 0; step < 400 && t <= end; ++step) {
            const double d = distance(origin + t * direction);
            if (d < 1e-7)
                return t > 1e-6 ? t : -1;
            t += d;
        }
        return -1;
    }
    double intensity(const Vector&) const override { return pipeIntensity; }

private:
    // From a point to the elbow's surface: to its nearest point on the arc
    // (an end of it when the point lies beyond the arc), less the radius.
    double distance(const Vector& p) const
    {
        const Vector q = p - centre;
        const double angle = std::atan2(q * e2, q * e1);
        if (angle >= 0 && angle <= M_PI / 2)
            return vectorLength(q - elbowRadius * (std::cos(angle) * e1 + std::sin(angle) * e2)) - pipeRadius;
        return std::min(vectorLength(q - elbowRadius * e1), vectorLength(q - elbowRadius * e2)) - pipeRadius;
    }
    Vector centre, e1, e2;
};

// The run moved by an offset, every point of it.
inline PipeRun movedBy(const PipeRun& run, const Vector& offset)
{
    PipeRun moved = run;
    for (Vector* p : {&moved.start, &moved.elbowStart, &moved.elbowCentre, &moved.elbowEnd, &moved.riserEnd,
                      &moved.teeCentre, &moved.branchEnd, &moved.flangeFace, &moved.flangeBack})
        *p = *p + offset;
    moved.wallX += offset.x;
    return moved;
}

// The pipe run where it stands in the room: the main pipe 0.3 m above the
// floor, the riser 2.5 m in front of the scanners and 0.65 m to their right.
inline PipeRun roomPipeRun() { return movedBy(PipeRun(), Vector(0, -0.6, 0.3)); }

struct Target {
    int number;   // printed on its ring: 980 and up; 0: a target without a ring
    double y, z;  // its centre on the wall
};

// The grey levels (0 white .. 3 black) of the ring's cells 1 to 6 for a
// number: cell 1 is the check digit, the others the base-4 digits above
// 980, each shifted by the sixth cell.
inline std::vector<int> ringLevels(int number)
{
    const int n = number - 980;
    const int d[5] = {n % 4, (n / 4) % 4, (n / 16) % 4, (n / 64) % 4, (n / 256) % 4};
    const int s6 = d[0];
    const int check = (1 + d[0] + d[1] + d[2] + d[3] + d[4]) % 4;
    return {check, (d[4] + s6 + 5) % 4, (d[3] + s6 + 4) % 4, (d[2] + s6 + 3) % 4, (d[1] + s6 + 2) % 4, s6};
}

// The wall x = wallX (facing the scanners, -x) with its targets.
class TargetWall : public PlaneSurface {
public:
    static constexpr double dotRadius = 0.012, boardRadius = 0.06, ringRadius = 0.1;
    TargetWall(double wallX, std::vector<Target> onIt)
        : PlaneSurface(Vector(wallX, 0, 0), Vector(-1, 0, 0), wallIntensity), x(wallX), targets(std::move(onIt))
    {
        for (const Target& t : targets)
            levels.push_back(t.number != 0 ? ringLevels(t.number) : std::vector<int>{});
    }
    // The three dots round a centre (wall y, z): the base below it, the
    // apex above, their centroid at the centre.
    static std::vector<std::pair<double, double>> dots(double y, double z)
    {
        const double height = std::sqrt(0.29 * 0.29 - 0.095 * 0.095);
        return {{y - 0.095, z - height / 3}, {y + 0.095, z - height / 3}, {y, z + 2 * height / 3}};
    }
    double intensity(const Vector& p) const override
    {
        // A level's share of the way from white to black.
        static constexpr double darkness[4] = {0.0, 0.27, 0.57, 1.0};
        for (size_t k = 0; k < targets.size(); ++k) {
            const Target& t = targets[k];
            // The target's own frame: a up the wall, b along it (a, b and
            // the line of sight into the wall right-handed).
            const double a = p.z - t.z, b = t.y - p.y;
            const double radius = std::hypot(a, b);
            if (radius < boardRadius)
                return std::fabs(a) > std::fabs(b) ? blackIntensity : whiteIntensity;
            if (radius < ringRadius && !levels[k].empty()) {
                // The cells run from the apex's direction turned by 3/4 pi.
                double psi = std::fmod(std::atan2(b, a) - 0.75 * M_PI, 2 * M_PI);
                if (psi < 0)
                    psi += 2 * M_PI;
                const int cell = std::min(5, int(psi / (M_PI / 3)));
                return whiteIntensity + darkness[levels[k][size_t(cell)]] * (blackIntensity - whiteIntensity);
            }
            for (const auto& [dy, dz] : dots(t.y, t.z))
                if ((p.y - dy) * (p.y - dy) + (p.z - dz) * (p.z - dz) < dotRadius * dotRadius)
                    return dotIntensity;
        }
        return shade;
    }
    Vector centre(const Target& t) const { return Vector(x, t.y, t.z); }

    double x;
    std::vector<Target> targets;

private:
    std::vector<std::vector<int>> levels;
};

// A scanner's place in the world: turned by `yaw` (radians) about z, then
// moved to `position`. world = R(yaw) local + position.
struct Pose {
    Vector position;
    double yaw = 0;
    Vector toWorld(const Vector& local) const
    {
        const double c = std::cos(yaw), s = std::sin(yaw);
        return Vector(c * local.x - s * local.y, s * local.x + c * local.y, local.z) + position;
    }
    Vector directionToWorld(const Vector& local) const { return toWorld(local) - position; }
    Vector toLocal(const Vector& world) const
    {
        const Vector d = world - position;
        const double c = std::cos(yaw), s = std::sin(yaw);
        return Vector(c * d.x + s * d.y, -s * d.x + c * d.y, d.z);
    }
};

// The cells of the scan that a PTX file holds: columns column0.. and rows
// row0.. of the converted scan's grid (column: azimuth from +y towards +x;
// row: angle from the zenith).
struct ScanWindow {
    int column0 = 2100, columns = 900;
    int row0 = 2400, rows = 700;
};
constexpr int columnsPerTurn = 10000;
constexpr double angularStep = 2 * M_PI / columnsPerTurn;

// The line of sight through the middle of a cell, in the scanner's frame.
inline Vector cellDirection(int column, int row)
{
    const double a = (column + 0.5) * angularStep, b = (row + 0.5) * angularStep;
    return Vector(std::sin(b) * std::sin(a), std::sin(b) * std::cos(a), std::cos(b));
}

// The cell a point of the scanner's frame falls in.
inline void cellOf(const Vector& local, double& column, double& row)
{
    double a = std::atan2(local.x, local.y);
    if (a < 0)
        a += 2 * M_PI;
    column = a / angularStep;
    row = std::acos(local.z / vectorLength(local)) / angularStep;
}

struct Room {
    std::vector<std::unique_ptr<Surface>> surfaces;
    const TargetWall* wall = nullptr;

    // The nearest surface along the line of sight; false when none.
    bool trace(const Vector& origin, const Vector& direction, double& distance, double& value) const
    {
        distance = -1;
        for (const auto& s : surfaces) {
            const double t = s->hit(origin, direction);
            if (t > 1e-6 && (distance < 0 || t < distance)) {
                distance = t;
                value = s->intensity(origin + t * direction);
            }
        }
        return distance > 0;
    }

    // Writes the scan of the room from `pose` as a PTX file: points in the
    // scanner's frame, ranges with Gaussian noise of `rangeNoise` (metres,
    // the same for the same seed), a cell that sees nothing as 0 0 0.
    bool writePtx(const std::string& path, const Pose& pose, const ScanWindow& window, double rangeNoise,
                  unsigned seed) const
    {
        std::FILE* out = std::fopen(path.c_str(), "wb");
        if (!out)
            return false;
        std::fprintf(out, "%d\n%d\n0 0 0\n1 0 0\n0 1 0\n0 0 1\n1 0 0 0\n0 1 0 0\n0 0 1 0\n0 0 0 1\n", window.columns,
                     window.rows);
        std::mt19937 random(seed);
        std::normal_distribution<double> noise(0.0, rangeNoise);
        for (int c = window.column0; c < window.column0 + window.columns; ++c)
            for (int r = window.row0; r < window.row0 + window.rows; ++r) {
                const Vector local = cellDirection(c, r);
                double distance = 0, value = 0;
                if (!trace(pose.position, pose.directionToWorld(local), distance, value)) {
                    std::fputs("0 0 0 0\n", out);
                    continue;
                }
                const Vector p = (distance + noise(random)) * local;
                std::fprintf(out, "%.5f %.5f %.5f %.4f\n", p.x, p.y, p.z, value);
            }
        return std::fclose(out) == 0;
    }
};

// The surfaces of the pipe run (its own wall left out: the room has one).
inline void addPipeRun(Room& room, const PipeRun& run)
{
    room.surfaces.push_back(std::make_unique<CylinderSurface>(run.start, run.elbowStart, pipeRadius));
    room.surfaces.push_back(std::make_unique<ElbowSurface>(run));
    room.surfaces.push_back(std::make_unique<CylinderSurface>(run.elbowEnd, run.riserEnd, pipeRadius));
    const Vector out = unitVector(run.branchEnd - run.teeCentre);
    room.surfaces.push_back(
        std::make_unique<CylinderSurface>(run.teeCentre + 0.9 * pipeRadius * out, run.branchEnd, pipeRadius));
    room.surfaces.push_back(std::make_unique<CylinderSurface>(run.flangeBack, run.flangeFace, flangeRadius));
    const Vector face = run.flangeFace - run.flangeBack;
    room.surfaces.push_back(std::make_unique<RingSurface>(run.flangeFace, face, pipeRadius, flangeRadius));
    room.surfaces.push_back(std::make_unique<RingSurface>(run.flangeBack, face, 0.0, flangeRadius));
}

// The road's targets: four numbered ones and one without a number in their middle.
inline std::vector<Target> roadTargets()
{
    return {{1001, -0.45, 0.95}, {1002, 0.45, 0.9}, {1003, -0.4, 0.35}, {1004, 0.5, 0.4}, {0, 0.02, 0.63}};
}

// A floor and the wall 4 m in front of the first scanner with the targets
// given, nothing else in the room.
inline Room targetWallRoom(std::vector<Target> targets)
{
    Room room;
    room.surfaces.push_back(std::make_unique<PlaneSurface>(Vector(0, 0, 0), Vector(0, 0, 1), floorIntensity));
    auto wall = std::make_unique<TargetWall>(4.0, std::move(targets));
    room.wall = wall.get();
    room.surfaces.push_back(std::move(wall));
    return room;
}

// The room of the road: the floor and the wall with the road's targets, seen
// by two scanners whose views overlap on the wall, and the pipe run.
inline Room roadRoom()
{
    Room room = targetWallRoom(roadTargets());
    addPipeRun(room, roomPipeRun());
    return room;
}

inline Pose firstScanner() { return Pose{Vector(0, 0, 1.0), 0.0}; }
inline Pose secondScanner() { return Pose{Vector(0.3, -0.3, 1.05), 5.0 * M_PI / 180}; }

}  // namespace road
