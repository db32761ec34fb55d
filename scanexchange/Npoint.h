#pragma once

#include <cstdint>

// A pixel position with a vector: a point, or in the registration's plane
// grid the plane vector of the pixel's local plane.
class Npoint {
public:
    Npoint() = default;
    Npoint(uint16_t column, uint16_t row, float x, float y, float z)
        : column(column), row(row), x(x), y(y), z(z)
    {
    }
    Npoint(const Npoint&) = default;
    Npoint& operator=(const Npoint&) = default;
    virtual ~Npoint() = default;

    uint16_t column = 0;
    uint16_t row = 0;
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};
