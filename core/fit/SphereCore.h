/*
 * Keeps a fitted sphere as a radius and a centre and renders it as HTML text; the describe hook is
 * static, so changing it affects every sphere at once.
 */
#pragma once

#include "SurfaceCore.h"
#include "core/Vector.h"

#include <cstdint>

class SphereCore : public SurfaceCore {
public:
    double radius = 0.0;
    Vector centre;
    std::int32_t spareCode = 0;
    double spareValue = 0.0;
    std::int32_t spareMarker = 1;

    SphereCore();
    // From the fitted parameters (radius, centre x, y, z).
    explicit SphereCore(const double* parameters);

    int getKind() const override { return 3; }
    char* describe(bool print) override;

    static void setDescribeHook(CoreDescribeHook hook);
    static CoreDescribeHook getDescribeHook();
};
