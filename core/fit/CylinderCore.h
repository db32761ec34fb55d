#pragma once

#include "SurfaceCore.h"
#include "core/Vector.h"

#include <cstdint>

// A fitted cylinder (pipe); also the pipe input of the bend and flange fits,
// whose `start` is the end facing the fitting.
class CylinderCore : public SurfaceCore {
public:
    double radius = 0.0;
    Vector start;
    Vector end;
    std::int32_t spareCode = 0;
    double spareValue = 0.0;
    Vector direction;
    std::int32_t spareMarker = 1;

    CylinderCore();
    // From the fitted parameters (theta, phi, radius, axis point x, y, z).
    explicit CylinderCore(const double* parameters);

    int getKind() const override { return 2; }
    char* describe(bool print) override;

    void setGeometry(double newRadius, const Vector& newStart, const Vector& newEnd);
    void setEndPoints(const Vector& newStart, const Vector& newEnd);
    void getEndPoints(Vector& outStart, Vector& outEnd) const;
    Vector getEndPoint() const { return end; }
    void copy(const CylinderCore& other);

    static void setDescribeHook(CoreDescribeHook hook);
    static CoreDescribeHook getDescribeHook();
};
