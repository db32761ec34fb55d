#pragma once

#include "SurfaceCore.h"
#include "core/Vector.h"

#include <cstdint>

// A fitted plane. The robust and principal-axes fits store
// normal . p = distance; the image region fit normal . p + distance = 0.
class PlaneCore : public SurfaceCore {
public:
    Vector normal;
    double distance = 0.0;
    std::int32_t spareCode = 0;
    Vector centre;
    std::int32_t spareMarker = 1;

    PlaneCore();
    PlaneCore(const Vector& planeNormal, double planeDistance);
    PlaneCore(const PlaneCore& other);
    PlaneCore& operator=(const PlaneCore& other);

    int getKind() const override { return 1; }
    char* describe(bool print) override;

    void set(const Vector& planeNormal, double planeDistance);
    void flip();

    static void setDescribeHook(CoreDescribeHook hook);
    static CoreDescribeHook getDescribeHook();
};
