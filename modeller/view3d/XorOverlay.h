#pragma once
// Exclusive-or rubber-band drawing straight into the front buffer, between
// two paints: drawing the same figure twice restores the pixels under it.
// Every window that draws rubber bands (the 3D windows, their modelling
// tools, the plan views, the bubble windows) goes through this one pair.

// Starts: draw buffer FRONT, the given matrices loaded (projection, then
// model-view), logic operation XOR, no depth test, colour (0.9, 0.7, 0.3).
// The caller then draws in the coordinates of those matrices.
void beginXorOverlay(const double modelView[16], const double projection[16]);
// Ends: the given matrices loaded again (the matrix mode left at
// MODELVIEW), logic operations off, dithering and depth test on, the
// drawing flushed and the draw buffer BACK. Callers pass the matrices they
// read before beginXorOverlay, so the GL state is as before.
void endXorOverlay(const double modelView[16], const double projection[16]);
