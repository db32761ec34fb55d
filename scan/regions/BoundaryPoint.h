#pragma once

#include "core/List.h"
#include "core/Vector.h"

#include <cstdint>

// A corner of an outline: its position and what it marks (0 a plain point,
// 1 the centre of an arc).
class BoundaryPoint : public MyNode<BoundaryPoint> {
public:
    BoundaryPoint() = default;
    BoundaryPoint(const Vector& point, int icon) : position(point), tag(int32_t(icon)) {}
    BoundaryPoint(const BoundaryPoint& other) : MyNode<BoundaryPoint>(other), position(other.position), tag(other.tag) {}
    BoundaryPoint& operator=(const BoundaryPoint& other)
    {
        position = other.position;
        tag = other.tag;
        return *this;
    }
    ~BoundaryPoint() override = default;

    void copyTo(const Vector& point) { position = point; }
    // Copies position and tag; answers a copy of the result.
    BoundaryPoint assign(const BoundaryPoint& other)
    {
        position = other.position;
        tag = other.tag;
        return *this;
    }
    // Replaces the position only; the tag stays.
    BoundaryPoint assignPosition(const Vector& point)
    {
        position = point;
        return *this;
    }

    Vector position;
    int32_t tag = 0;
};
