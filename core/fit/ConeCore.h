#pragma once

#include "SurfaceCore.h"
#include "core/Vector.h"

#include <cstdint>

class ConeCore : public SurfaceCore {
public:
    Vector direction;
    Vector apex;
    // Tangent of the half-angle: the radius grows by slope per unit from the apex.
    double slope = 0.0;
    std::int32_t spareCode = 0;
    double spareValue = 0.0;
    std::int32_t spareMarker = 1;

    ConeCore();
    // From (theta, phi, slope, apex x, y, z).
    explicit ConeCore(const double* parameters);

    int getKind() const override { return 4; }
    char* describe(bool print) override { return describeSpan(print, nullptr, nullptr); }
    char* describeSpan(bool print, const Vector* first, const Vector* second);

    Vector getAxis() const { return direction; }
    double getSlope() const { return slope; }

    static void setDescribeHook(CoreDescribeHook hook);
    static CoreDescribeHook getDescribeHook();
};
