/*
 * Cuts scan images down to a voxel volume and gathers their points for sections and profiles.
 * Clipping moves a pixel's point by the matrix into the volume's frame and clips the pixel unless
 * the point lies inside. clipImageToBox first gets a column and row window from frustumScanWindow,
 * so pixels outside it are clipped without being transformed. The two collectors append to a
 * vector through a running index that the caller can carry from image to image, and
 * writeProfileGrid turns profile records into a text grid of slices and angles.
 */
#include "VolumeSections.h"

#include "FrustumWindow.h"
#include "scan/images/ImageCore.h"
#include "scan/images/ImageInterface.h"

#include "core/LUDecomposition.h"

#include <algorithm>
#include <cmath>
#include <iostream>

namespace {

constexpr int64_t growthStep = 500000;

// in and out must be different arrays, because out[0] is written before in is read for the other
// rows.
inline void transformPoint(const double* m, const double* in, double* out)
{
    for (int r = 0; r < 3; ++r)
        out[r] = m[4 * r] * in[0] + m[4 * r + 1] * in[1] + m[4 * r + 2] * in[2] + m[4 * r + 3];
}

}  // namespace

// The volume's extent in cells, fractions included: 0 to 10 with a cell size of 0.5 gives 20.
// insideVolume needs the limit of the same volume.
FloatVector volumeAddressLimit(const VoxelGrid& v)
{
    const float g = v.cellSize;
    return FloatVector((v.high.x - v.low.x) / g, (v.high.y - v.low.y) / g, (v.high.z - v.low.z) / g);
}

bool insideVolume(const VoxelGrid& v, const FloatVector& limit, const float* p)
{
    const float g = v.cellSize;
    // The cell position itself, not its truncated index: truncation would let
    // points up to a cell beyond either corner count as inside.
    const float fx = (p[0] - v.low.x) / g, fy = (p[1] - v.low.y) / g, fz = (p[2] - v.low.z) / g;
    // Both corners count as inside. With low = 0, a cell size of 1 and a limit of 10, 10.0 is
    // inside, while 10.5 and -0.5 are not. A NaN fails the comparisons and is outside.
    return fx >= 0 && fy >= 0 && fz >= 0 && fx <= limit.x && fy <= limit.y && fz <= limit.z;
}

// Clips unless the point proves to be inside, so a pixel that is invalid or yields no point is
// clipped too.
void clipPixelToVolume(int column, int row, const VoxelGrid& volume, ImageCore* image, const double* matrix,
                       const FloatVector& limit)
{
    float p[3];
    if (image->isValid(row, column) && image->pixelPoint(column, row, p)) {
        const double in[3] = {p[0], p[1], p[2]};
        double out[3];
        transformPoint(matrix, in, out);
        const float q[3] = {float(out[0]), float(out[1]), float(out[2])};
        if (insideVolume(volume, limit, q))
            return;
    }
    image->clipPixel(row, column);
}

void clipImageToVolume(const VoxelGrid& volume, ImageCore* image, const double* matrix, int step)
{
    if (!image)
        return;
    // A step of 0 would never end the loops. With a step of 3, only columns and rows 0, 3, 6 and
    // so on are tested; the pixels between are left as they are.
    step = std::max(step, 1);
    const FloatVector limit = volumeAddressLimit(volume);
    std::cout << "maxAddress " << limit.x << " " << limit.y << " " << limit.z << "\n";
    std::cout << "vol->maxCorner " << volume.high.x << " " << volume.high.y << " " << volume.high.z << "\n";
    std::cout << "vol->minCorner " << volume.low.x << " " << volume.low.y << " " << volume.low.z << "\n";
    const int w = image->getSizeX(), h = image->getSizeY();
    for (int c = 0; c < w; c += step)
        for (int r = 0; r < h; r += step)
            if (image->isValid(r, c))
                clipPixelToVolume(c, r, volume, image, matrix, limit);
}

void clipImageToBox(const VoxelGrid& volume, ImageInterface* image, const double* matrix)
{
    if (!image)
        return;
    FrustumBox box;
    box.minimum = volume.low;
    box.maximum = volume.high;
    Frustum frustum;
    frustumFromBox(frustum, box);
    double inverse[16];
    // The matrix leads from the scanner to the volume and frustumScanWindow needs the opposite
    // direction. A matrix without an inverse leaves the image unclipped.
    if (!minv(4, matrix, inverse))
        return;
    int c0 = 0, c1 = 0, r0 = 0, r1 = 0;
    bool originInside = false, wraps = false, pierces = false;
    double nearRange = 0, farRange = 0;
    frustumScanWindow(frustum, inverse, image, c0, c1, r0, r1, originInside, wraps, pierces, nearRange, farRange);
    const FloatVector limit = volumeAddressLimit(volume);
    const int w = image->getSizeX(), h = image->getSizeY();
    for (int c = 0; c < w; ++c) {
        // A wrapped window has c0 above c1: with c0 = 308 and c1 = 60, columns 0 to 59 and those
        // from 308 on are inside.
        const bool inWindow = wraps ? (c < c1 || c >= c0) : (c >= c0 && c < c1);
        for (int r = 0; r < h; ++r) {
            if (!inWindow || r < r0 || r >= r1)
                image->clipPixel(r, c);
            else
                clipPixelToVolume(c, r, volume, image, matrix, limit);
        }
    }
}

void collectSectionPoints(std::vector<FloatVector>& points, int64_t& index, ImageCore* image, const double* m1,
                          const double* m2)
{
    if (!image)
        return;
    const int w = image->getSizeX(), h = image->getSizeY();
    for (int c = 0; c < w; ++c)
        for (int r = 0; r < h; ++r) {
            float p[3];
            if (!image->isValid(r, c) || !image->getPoint(c, r, p))
                continue;
            const double in[3] = {p[0], p[1], p[2]};
            double flat[3], out[3];
            transformPoint(m1, in, flat);
            // Setting x to 0 projects the point onto the plane x = 0 of the frame m1 leads to; m2
            // then places the flattened point.
            flat[0] = 0.0;
            transformPoint(m2, flat, out);
            if (index < 0)
                index = 0;
            // Grows by a large block so that a resize is rare. The vector is therefore usually
            // longer than the data, and only the entries below index hold collected points.
            if (index >= int64_t(points.size()))
                points.resize(size_t(index + growthStep));
            points[size_t(index++)] = FloatVector(float(out[0]), float(out[1]), float(out[2]));
        }
}

void collectProfileRecords(std::vector<ProfileRecord>& records, int64_t& index, double scale, ImageCore* image,
                           const double* m1, const double* m2, int step)
{
    if (!image)
        return;
    step = std::max(step, 1);
    const int w = image->getSizeX(), h = image->getSizeY();
    for (int r = 0; r < h; r += step)
        for (int c = 0; c < w; c += step) {
            float p[3];
            if (!image->isValid(r, c) || !image->getPoint(c, r, p))
                continue;
            const double in[3] = {p[0], p[1], p[2]};
            double mid[3], q[3];
            transformPoint(m1, in, mid);
            transformPoint(m2, mid, q);
            if (index < 0)
                index = 0;
            if (index >= int64_t(records.size())) {
                std::cout << "ascOut4....reallocating\n";
                records.resize(size_t(index + growthStep));
            }
            // The x axis after both transforms is the profile's axis: a scale of 10 puts x = 1.27
            // in slice 12, the radius is the distance from the axis, and the angle is 0 along +z
            // and grows towards +y.
            records[size_t(index++)] = ProfileRecord{float(std::trunc(q[0] * scale)),
                                                     float(std::sqrt(q[1] * q[1] + q[2] * q[2])),
                                                     float(std::atan2(q[1], q[2])), float(image->getIntensity(c, r))};
        }
}

void writeProfileGrid(const std::vector<ProfileRecord>& records, int64_t count, float length, int slices,
                      std::ostream& out, int divisor)
{
    // Integer division: a divisor of 8 gives 625 bins, and one above 5000 gives none, so nothing
    // is written.
    const int bins = divisor > 0 ? 5000 / divisor : 0;
    if (bins <= 0 || slices <= 0)
        return;
    out << bins << "\n"
        << slices << "\n";
    const int64_t cells = int64_t(bins) * slices;
    std::vector<float> radius(size_t(cells), 0.0f), intensity(size_t(cells), 0.0f);
    count = std::min<int64_t>(count, int64_t(records.size()));
    for (int64_t k = 0; k < count; ++k) {
        const ProfileRecord& rec = records[size_t(k)];
        // Tested as a float before the conversion, so that a NaN or a huge slice does not reach
        // the integer cast.
        if (!(rec.slice > -1.0f && rec.slice < float(slices)))
            continue;
        const int64_t m = int64_t(rec.slice);
        if (m < 0 || m >= slices)
            continue;
        // A float angle of +-pi may lie a rounding step beyond pi.
        if (!(std::fabs(rec.angle) <= float(M_PI)))
            continue;
        const double angle = std::clamp(double(rec.angle), -M_PI, M_PI);
        // Maps -pi to bin 0 and a full turn to bins: with 625 bins, angle 0 gives 312.5 and so bin
        // 312.
        const double position = (angle + M_PI) * bins / (2.0 * M_PI);
        int64_t bin = int64_t(position);
        if (bin >= bins)
            bin = 0;  // exactly pi: the turn closes at bin 0 of the same slice
        // A later record in the same cell replaces the earlier one; nothing is averaged.
        radius[size_t(m * bins + bin)] = rec.radius;
        intensity[size_t(m * bins + bin)] = rec.intensity;
    }
    // Each cell gets a line, empty ones with zeros. With 625 bins, 4 slices and a length of 10, j
    // = 1900 is bin 25 of slice 3, written at 10 / 4 * 3 = 7.5.
    for (int64_t j = 0; j < cells; ++j)
        out << (j % bins) << " " << length / slices * float(j / bins) << " " << radius[size_t(j)] << " "
            << intensity[size_t(j)] << "\n";
}
