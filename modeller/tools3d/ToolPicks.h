#pragma once
// Picks and selections the modelling tools share beside the window's own
// members (declared with threeDrawClass_c): the outline inclusion test (the
// outlines' geometry's), the pick store of the active window, and the object
// pick that registration by matched objects goes through.

#include "core/Vector.h"
#include "modeller/view3d/Lasso.h"

#include <vector>

class PickingStore;
class ThreeDEntity;
class threeDrawClass_c;

// The pick store of the active 3D window's GL view, or null.
PickingStore* getActivePickStore();
// Sets the mode word of the window's pick store to 0 (nothing for a null
// window or one without a view).
void clearPickStoreMode(threeDrawClass_c* window);

// The object pick of registration by matched objects: clicks in the window
// until one hits an object of the fit type (-1: any); null for Esc, the
// right button or a window without a view.
ThreeDEntity* pickObjectOfFitType(threeDrawClass_c* window, int fitType);
