#pragma once
// The outline a user drew in a 3D window to pick points: the picked points
// as world positions, where the viewer stood at the time, and a flag. A
// cloud keeps the outline it was picked with; the plane fit reads it.

#include "core/Vector.h"

#include <vector>

struct SelectionOutline {
    std::vector<Vector> points;
    Vector viewerPosition;
    int flag = 0;

    int pointCount() const { return static_cast<int>(points.size()); }
    void clearPoints() { points.clear(); }
};
