#pragma once

#include "core/Vector.h"

#include <cstdint>
#include <vector>

// An axis-aligned box cell: a centre, eight corners and a 4 x 4 transform.
// Corner 1 is the maximum corner and corner 5 the minimum corner.
class Cube {
public:
    std::int32_t code = 0;
    double transform[16];
    FloatVector centre;
    FloatVector corners[8];
    // Storage the lattice does not fill.
    FloatVector sparePoints[10];
    std::vector<FloatVector> spareArrayA;
    std::vector<FloatVector> spareArrayB;

    explicit Cube(std::int32_t cellCode);
    virtual ~Cube();

    void setCentre(const FloatVector& p) { centre = p; }
    // k = 1 .. 8; other values are ignored.
    void setCorner(int k, const FloatVector& p);

    FloatVector getCentre(bool transformed) const;
    FloatVector getCorner1(bool transformed) const;
    FloatVector getCorner2(bool transformed) const;

    void clear();

private:
    FloatVector mapped(const FloatVector& p, bool transformed) const;
};
