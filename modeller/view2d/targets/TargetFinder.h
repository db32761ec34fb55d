#pragma once
// Locates a checkerboard target inside a small patch of a scan: the
// sub-pixel centre within the patch, the target's 3D position where the ray
// from the scanner through that centre meets the plane of the patch, and
// the normal of that plane. Patches are stored column-major in scan terms:
// element (i, j) is scan column i, scan row j, at i * inner + j.

#include "core/Vector.h"

namespace targets {

// The angle marker of a point that has no azimuth or zenith.
constexpr double noAngle = 2001.0;

// Azimuth from +y towards +x in [0, 2 pi); zenith from +z.
double pointAzimuth(const FloatVector& p);
double pointZenith(const FloatVector& p);

// Weights of a sample over the 3 x 3 cells around it when resampling: a
// Gaussian of 0.3 cells centred fo, fi past the centre cell's lower
// corner. weights[r][k]: outer offset r - 1, inner offset k - 1.
void resampleWeights(double fo, double fi, double weights[3][3]);

class PatchData {
public:
    double minValue;
    double maxValue;
    int outerCount = 0;
    int innerCount = 0;
    FloatVector* points = nullptr;
    double* values = nullptr;
    double azimuthMin = 7.0;
    double azimuthMax = -7.0;
    double zenithMin = 7.0;
    double zenithMax = -7.0;

    PatchData();
    PatchData(const PatchData& other);
    PatchData& operator=(const PatchData& other);
    ~PatchData();
    void swap(PatchData& other) noexcept;

    // Checked element access: out of range is reported on the console and
    // gives the zero point or -1.
    FloatVector point(int i, int j) const;
    double value(int i, int j) const;

private:
    bool inRange(int i, int j) const;
};

class PatchAnalyser {
public:
    bool resampled = false;
    double sourceOuterCount = 0.0;
    double sourceInnerCount = 0.0;
    PatchData patch;
    double candidates[4][2] = {};

    // Copies the arrays; width columns (outer) by height rows (inner).
    void load(const FloatVector* points, const double* values, int width, int height);
    // Regular angular grid of the intensities (margin of 5 steps each side).
    void resample();
};

class TargetFinder {
public:
    TargetFinder();
    virtual ~TargetFinder();
    TargetFinder(const TargetFinder&) = delete;
    TargetFinder& operator=(const TargetFinder&) = delete;

    // Copies the patch (width scan columns by height scan rows); nothing is
    // loaded when either array is missing or the patch is empty.
    virtual void setData(const FloatVector* points, const double* values, int width, int height,
                         int resample);
    // -1 nothing loaded, 0 not found, 1 found.
    int locate();
    // Runs the analysis first if it has not run yet.
    bool getResult(double& xOffset, double& yOffset, FloatVector& position, FloatVector& normal);

    int getState() const { return state; }
    const PatchAnalyser* getAnalyser() const { return analyser; }

    // The half-open index ranges of the central area the plane is fitted to.
    static void centralRange(int count, int& first, int& end);

private:
    int resampleFlag = 0;
    int state = -1;
    PatchAnalyser* analyser = nullptr;
    Vector position;
    Vector normal;
    double xOffset = 0.0;
    double yOffset = 0.0;
};

}  // namespace targets
