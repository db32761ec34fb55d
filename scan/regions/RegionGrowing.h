#pragma once

// Region growing for the 2D segmentation tool: from the line between two
// picked pixels a region is dilated over the scan image up to the nearest
// edge, a plane or a cylinder is fitted to its points, the region is grown
// again in 3D against that model, refitted, grown once more and fitted a
// last time; its pixels then take the new label.

#include "core/Vector.h"

#include <cstdint>

class CylinderCore;
class ImageCore;
class PlaneCore;
class RegionFit;
class RobustFitter;
struct RegionFitKinds;

// 1 when a segment with a model was made, 0 when the growth found no model
// (nothing labelled), -1 when the seed line is not usable (every map
// unchanged). Pixels on the image's first or last row or column never join.
int growRegion(ImageCore* scan, const std::uint8_t* edges, std::int32_t* labels, int row0, int column0, int row1,
               int column1, std::int32_t label, RegionFit& segment, const RegionFitKinds& modes,
               const RobustFitter* settings);

// Whether the point lies within the tolerance of the plane (n . p + d) or of
// the cylinder's surface around its axis segment.
bool fitsModel(const Vector& p, bool planeOn, bool cylinderOn, const PlaneCore& plane, const CylinderCore& cylinder,
               double tolerance);

// The unit normal of (p1 - p0) x (p2 - p1), zero for a degenerate triangle.
Vector triangleNormal(const Vector& p0, const Vector& p1, const Vector& p2);
// Distance to the segment a-b: to the nearer end where the foot falls
// outside, to a when the segment is shorter than 2e-7 on every axis.
double distanceToSegment(const Vector& p, const Vector& a, const Vector& b);
// The angle between two vectors in radians; 0 for a zero vector.
double angleBetweenVectors(const Vector& a, const Vector& b);
