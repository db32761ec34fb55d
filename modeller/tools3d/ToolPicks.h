#pragma once
// Picks and selections the modelling tools share beside the window's own
// members (declared with threeDrawClass_c): the outline inclusion test, the
// pick store of the active window, and the object pick that registration by
// matched objects goes through.

#include "core/Vector.h"

#include <vector>

class PickingStore;
class ThreeDEntity;
class threeDrawClass_c;

// Crossing-number test of the point against the closed polygon through the
// points (the last joins the first): 1 inside, 0 outside. An edge (p, q)
// counts when p.y <= y < q.y or q.y <= y < p.y and its x at the point's
// level lies right of the point, so a vertex shared by two edges is counted
// once. An empty polygon: 0. The one test every outline selection uses.
int isInsidePolygon(const Vector* polygon, int count, double x, double y);
inline int isInsidePolygon(const std::vector<Vector>& polygon, const Vector& point)
{
    return isInsidePolygon(polygon.data(), static_cast<int>(polygon.size()), point.x, point.y);
}

// The pick store of the active 3D window's GL view, or null.
PickingStore* getActivePickStore();
// Sets the mode word of the window's pick store to 0 (nothing for a null
// window or one without a view).
void clearPickStoreMode(threeDrawClass_c* window);

// The object pick of registration by matched objects: clicks in the window
// until one hits an object of the fit type (-1: any); null for Esc, the
// right button or a window without a view.
ThreeDEntity* pickObjectOfFitType(threeDrawClass_c* window, int fitType);
