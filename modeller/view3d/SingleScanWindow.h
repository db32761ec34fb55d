#pragma once
// Operations the single-scan window and the model window share.

#include "SelectionOutline.h"

#include "core/Vector.h"

#include <memory>
#include <vector>

class threeDrawClass_c;

// Makes a GL context once (on a hidden surface), reads the driver's
// renderer name and version and writes them to the run log as two lines,
// "GL_RENDERER: " and "GL_VERSION: " each followed by the driver's text
// (or "unavailable" when no context can be made). Run once at start-up.
void probeGlDriver();

// The outline of a lasso drawn in the window (window positions, y from the
// top, in drawing order): each point, its x and y truncated to whole pixels,
// taken back onto the near plane in world coordinates; the outline's
// position is the eye in world coordinates, its flag 0. Owned by the caller.
std::unique_ptr<SelectionOutline> makeSelectionOutline(const threeDrawClass_c& window,
                                                       const std::vector<Vector>& lasso);
