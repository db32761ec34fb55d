#pragma once

#include "core/Vector.h"

#include <cstdint>

// A cubic B-spline through control points (x abscissa, y value) with a
// lookup table of the value at every hundredth of the abscissa.
class WZSpline {
public:
    WZSpline() = default;
    WZSpline(const WZSpline&) = delete;
    WZSpline& operator=(const WZSpline&) = delete;
    virtual ~WZSpline();

    bool build(const Vector* points, int n, int count);
    double lookup(int index) const;

    Vector* controlPoints = nullptr;
    int32_t controlCount = 0;
    Vector* curvePoints = nullptr;
    int32_t curveCount = 0;
    double* lookupTable = nullptr;
    int32_t lookupCount = 0;
    double splineScale = 1.0;
    int32_t splineKey = 0;

private:
    void freeArrays();
};

// The two values the bubble image writer takes from a scan.
class BubbleParams {
public:
    virtual ~BubbleParams() = default;
    float getBubbleRangeScale() const { return bubbleRangeScale; }
    int getBubbleVersion() const { return bubbleVersion; }
    void setBubbleRangeScale(float scale) { bubbleRangeScale = scale; }
    void setBubbleVersion(int version) { bubbleVersion = version; }

    float bubbleRangeScale = 1.0f;
    int32_t bubbleVersion = 3;
};
