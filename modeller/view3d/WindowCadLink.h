#pragma once
// The 3D window's side of the CAD link: what the link server's commands do
// to the active 3D window, through the server's worker table.

#include "modeller/cadlinkserver/LinkServer.h"

#include <vector>

// Fills the link server's workers that the 3D window answers: the link
// view's picture size, pictures of the link view, the scene extents,
// measuring a scan point, the link volume and the triangles the peer
// sends. Workers the window does not answer stay as they are.
void installWindowLinkWorkers();

class threeDrawClass_c;

// The camera of a link view: GL-order model-view and projection and the
// picture size. The view is looked at orthographically: the record's view
// centre in the middle, the record's (halved) extent across, and a depth
// of 200 around the scene's centre (the window's view centre while the
// scene extents were never asked for). Once the peer sent its own
// matrices, those are the camera.
struct LinkCamera {
    double modelView[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    double projection[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // left, right, bottom, top, near, far of the orthographic box
    double box[6] = {};
    int width = 0;
    int height = 0;
};
LinkCamera linkCameraFor(const threeDrawClass_c& window, const LinkViewpoint& view);

// Puts the link view on the active window: its rotation becomes the
// window's view rotation (view transform identity) when pictures are
// rendered off-screen, else the GL view's link matrices. Nothing without
// an active window. The camera applied.
LinkCamera applyLinkViewpoint(const LinkViewpoint& view);

// The picture worker: the current link view of the active window, off-screen
// (4 bytes a pixel, bottom row first) while that works, else drawn in the
// window's own GL context (3 bytes a pixel, top row first, column 0 white).
// False (nothing written) without an active window, without GL, or when the
// picture would not fit capacity.
bool renderWindowLinkPicture(const LinkPicture& size, unsigned char* area, std::size_t capacity,
                             LinkPicture& written);

// The peer's triangle sets in the order received; a "renderObject" of no
// triangles clears them.
const std::vector<std::vector<LinkTriangle>>& linkTriangleSets();
// Draws the kept triangles with lighting on (the scene's link drawing mode,
// in place of the model); needs a current GL context.
void drawLinkTriangles();
