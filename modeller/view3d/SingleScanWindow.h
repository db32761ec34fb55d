#pragma once
// Operations the single-scan window and the model window share.

#include "SelectionOutline.h"

#include "core/Vector.h"

#include <memory>
#include <vector>

class threeDrawClass_c;

// Writes the driver's renderer name and version to the run log as two
// lines, "GL_RENDERER: " and "GL_VERSION: " each followed by the driver's
// text ("unavailable" for none).
void logGlDriver(const char* renderer, const char* version);
// The first time a 3D view sets up its GL context (which is current), logs
// that context's driver; later calls do nothing. No context of its own is
// made: one made and dropped at start-up would load and unload the driver.
void probeGlDriver();

// The outline of a lasso drawn in the window (window positions, y from the
// top, in drawing order): each point, its x and y truncated to whole pixels,
// taken back onto the near plane in world coordinates; the outline's
// position is the eye in world coordinates, its flag 0. Owned by the caller.
std::unique_ptr<SelectionOutline> makeSelectionOutline(const threeDrawClass_c& window,
                                                       const std::vector<Vector>& lasso);
