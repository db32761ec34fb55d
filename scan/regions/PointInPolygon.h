#pragma once

#include "BoundaryPoint.h"
#include "Point.h"

// 1 when the point lies inside the closed polygon in the xy plane by the
// even-odd rule, else 0; an empty polygon holds nothing.
int isPointInPolygon(const List<BoundaryPoint>& polygon, const Point& point);
