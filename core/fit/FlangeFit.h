#pragma once

#include "CylinderCore.h"
#include "RobustFitter.h"
#include "SurfaceCore.h"

#include <cstdint>

// The flange fit's result: a band of a radius between two points on the pipe axis.
class FlangeBand {
public:
    double radius = 0.0;
    Vector firstEnd;
    Vector secondEnd;
    std::int32_t spareCode = 0;
    double spareValue = 0.0;
    std::int32_t spareMarker = 1;

    FlangeBand(double bandRadius, const Vector& first, const Vector& second);

    static void setDescribeHook(CoreDescribeHook hook);
    static CoreDescribeHook getDescribeHook();
};

// Fits a flange band around the end of a fitted pipe; shortens the pipe so
// that it ends at the band. The engine's points are left as (t, rho, -1)
// pairs of axial position and distance from the axis.
FlangeBand* fitFlange(CylinderCore& pipe, RobustFitter& engine);

int flangeEstimate(RobustFitter* engine);
double flangeResidual(RobustFitter* engine, int pointIndex);
