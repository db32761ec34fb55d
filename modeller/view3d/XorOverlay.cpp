/*
 * Switches OpenGL into exclusive-or drawing on the front buffer and back again. The state is set
 * outright, not saved, so each begin needs its end.
 */
#include "XorOverlay.h"

#include <GL/gl.h>

namespace {

// A null matrix leaves the identity in its place.
void loadMatrices(const double modelView[16], const double projection[16])
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    if (projection)
        glMultMatrixd(projection);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    if (modelView)
        glMultMatrixd(modelView);
}

}  // namespace

void beginXorOverlay(const double modelView[16], const double projection[16])
{
    glDrawBuffer(GL_FRONT);
    loadMatrices(modelView, projection);
    glEnable(GL_COLOR_LOGIC_OP);
    glLogicOp(GL_XOR);
    glDisable(GL_DEPTH_TEST);
    glColor3d(0.9, 0.7, 0.3);
}

void endXorOverlay(const double modelView[16], const double projection[16])
{
    loadMatrices(modelView, projection);
    glDisable(GL_COLOR_LOGIC_OP);
    glEnable(GL_DITHER);
    glEnable(GL_DEPTH_TEST);
    // Front-buffer drawing has no buffer swap to push it out, so it is flushed here.
    glFlush();
    glDrawBuffer(GL_BACK);
}
