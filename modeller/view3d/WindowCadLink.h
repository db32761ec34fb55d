#pragma once
// The 3D window's side of the CAD link: what the link server's commands do
// to the active 3D window, through the server's worker table.

#include "modeller/cadlinkserver/LinkServer.h"

#include <vector>

// Fills the link server's workers that the 3D window answers: the link
// view's picture size, the scene extents, measuring a scan point and the
// triangles the peer sends. Workers the window does not answer stay as
// they are.
void installWindowLinkWorkers();

// The peer's triangle sets in the order received; a "renderObject" of no
// triangles clears them.
const std::vector<std::vector<LinkTriangle>>& linkTriangleSets();
// Draws the kept triangles with lighting on (the scene's link drawing mode,
// in place of the model); needs a current GL context.
void drawLinkTriangles();
