#pragma once

#include "VoxelGrid.h"

#include <cstdint>
#include <iosfwd>
#include <vector>

class ImageCore;
class ImageInterface;

// Restricting scans to a box-shaped volume of the model and sampling scan
// points for sections and tunnel profiles. Matrices are row-major 4 x 4
// (translation in the last column) and take scan points into the model.

// The volume's extent in cells per axis.
FloatVector volumeAddressLimit(const VoxelGrid& volume);
// True when the point lies inside the volume: 0 <= (p - low) / g <= the
// address limit on every axis.
bool insideVolume(const VoxelGrid& volume, const FloatVector& limit, const float* point);

// Clips the pixel unless the scan keeps it and its point, moved by the
// matrix, lies inside the volume.
void clipPixelToVolume(int column, int row, const VoxelGrid& volume, ImageCore* image, const double* matrix,
                       const FloatVector& limit);
// Every step-th column and row (from 0): kept pixels whose point lies
// outside are clipped; dropped pixels are left alone.
void clipImageToVolume(const VoxelGrid& volume, ImageCore* image, const double* matrix, int step);
// Clips the scan to the volume looking only at the window of the image
// that can see the volume's box; everything outside that window is clipped.
void clipImageToBox(const VoxelGrid& volume, ImageInterface* image, const double* matrix);

// Appends the kept points of a scan, moved by m1, flattened (x = 0) and
// moved back by m2; index counts the points written. The vector grows by
// 500000 points when the index reaches its end.
void collectSectionPoints(std::vector<FloatVector>& points, int64_t& index, ImageCore* image, const double* m1,
                          const double* m2);

struct ProfileRecord {
    float slice;
    float radius;
    float angle;
    float intensity;
};

// Appends a profile record (slice = x * scale truncated, radius and angle
// about the x axis, intensity) for every step-th row and column kept.
void collectProfileRecords(std::vector<ProfileRecord>& records, int64_t& index, double scale, ImageCore* image,
                           const double* m1, const double* m2, int step);
// The unrolled profile grid: 5000 / divisor angle bins per turn and
// `slices` slices; one line per cell "bin position radius intensity".
// A record at exactly pi falls into bin 0 of its slice; records outside the
// slices (or with no angle) are left out. Nothing is written for a divisor
// that leaves no bins.
void writeProfileGrid(const std::vector<ProfileRecord>& records, int64_t count, float length, int slices,
                      std::ostream& out, int divisor);
