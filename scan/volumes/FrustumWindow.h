#pragma once

#include "core/Vector.h"

#include <vector>

class ImageInterface;

// The box record of search boxes and orthophotos: the second vector is the
// minimum corner, the third the maximum corner.
struct FrustumBox {
    FloatVector first;
    FloatVector minimum;
    FloatVector maximum;
    FloatVector fourth;
};

struct FrustumFace {
    Vector normal;
    double d = 0.0;
    std::vector<Vector*> corners;
};

// A convex volume of six planar faces and eight corners; normals point in.
// Corner index bits: 0 x maximum, 1 y maximum, 2 z maximum.
struct Frustum {
    Frustum();
    Frustum(const Frustum&) = delete;
    Frustum& operator=(const Frustum&) = delete;

    FrustumFace faces[6];
    Vector cornerPoints[8];
    Vector* corners[8];
    Vector* edges[12][2];
    // One flag per edge for the users of the volume; cleared when it is filled.
    unsigned char edgeFlags[12] = {};
};

void frustumFromBox(Frustum& frustum, const FrustumBox& box);
void frustumBuildFaces(Frustum& frustum);
void frustumComputePlanes(Frustum& frustum);
bool frustumContains(const Frustum& frustum, const Vector& point);
// The six face planes again after the corners were moved.
inline void frustumUpdatePlanes(Frustum& frustum) { frustumComputePlanes(frustum); }

// The block of image columns and rows whose rays can reach the volume; the
// transform carries model coordinates into the scanner frame. Works only on
// scan images; on any other image nothing is written.
void frustumScanWindow(const Frustum& frustum, const double* transform, ImageInterface* image, int& partialMinX,
                       int& partialMaxX, int& partialMinY, int& partialMaxY, bool& originWithinVolume,
                       bool& crossesStartLine, bool& zPiercesFrustum, double& minRange, double& maxRange);

bool frustumZPierces(const Frustum& frustum, const double* transform);
bool frustumCrossesStartLine(const Frustum& frustum, const double* transform, const Vector& startDirection);
void frustumRangeLimits(const Frustum& frustum, const double* transform, double& minRange, double& maxRange);

// Scan geometry the corner pass needs.
struct FrustumScanGeometry {
    int width = 0;
    int height = 0;
    int lineRecords = 0;
    double startAzimuth = 0.0;  // degrees
    double sweep = 0.0;         // degrees
    double rowAngle = 0.0;      // degrees
};
void frustumWindowFromCorners(const Frustum& frustum, const double* transform, const FrustumScanGeometry& scan,
                              bool crossesStartLine, int& partialMinX, int& partialMaxX, int& partialMinY,
                              int& partialMaxY, double& minRange, double& maxRange);

// The scanner's position in model coordinates: where the transform takes the origin.
Vector frustumScannerPosition(const double* transform);
Vector frustumApply(const double* transform, const Vector& p);

void frustumPrint(const Frustum& frustum, bool withoutNormals);
