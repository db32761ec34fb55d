#pragma once

// A measured point the mesh optimiser fits the surface to: where it is, the
// face it is closest to and how far, and the region it was labelled with.
// The point and its face's point set are kept in step: setClosest moves the
// point's index from the old face's set to the new one.

#include "core/Vector.h"

#include <cstdint>

class OptiFace;

struct DataPoint {
    Vector position;
    std::int32_t index = -1;
    OptiFace* closestFace = nullptr;
    double closestSquaredDistance = 1e30;
    double barycentric[3] = {0.0, 0.0, 0.0};
    std::int32_t region = 0;

    // Scratch of the last projection onto explicit corners.
    Vector edgeA;
    Vector edgeB;
    double aa = 1.0;
    double bb = 1.0;
    double ab = 0.0;
    double denominator = 0.0;
    double edgeFraction = 0.0;

    // Forgets the closest face, so the next projection starts afresh.
    void reset()
    {
        closestFace = nullptr;
        closestSquaredDistance = 1e30;
    }
    double squaredDistance() const { return closestSquaredDistance; }

    // Makes the face the closest one when its nearest point is nearer than
    // the current face's; the face's projection frame must be up to date.
    void testFace(OptiFace* face);
    void setClosest(OptiFace* face, double d2);

    // Barycentric weights of the point's projection onto the face's plane
    // (from the face's stored frame) or onto the plane of three corners
    // (computing the frame into the scratch). A degenerate triangle gives
    // (1/3, 1/3, 1/3).
    void barycentricOnFace(const OptiFace* face, double out[3]) const;
    void barycentricOnTriangle(const Vector& p0, const Vector& p1, const Vector& p2, double out[3]);
    // Moves weights that leave the triangle onto its nearest edge or corner.
    void clampToTriangle(double w[3], const Vector& p0, const Vector& p1, const Vector& p2);
    // False when the triangle's bounding box is already at least `current`
    // (squared) away, so no point of the triangle can be nearer.
    bool boxMayBeCloser(double current, const Vector& p0, const Vector& p1, const Vector& p2) const;
};
