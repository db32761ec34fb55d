// Drawing the points of a sub-mask through its scan image's grid.

#include "scan/masks/SubMask.h"

#include "scan/images/CartImage.h"
#include "scan/images/WZCImage.h"

#include <GL/gl.h>

// Emits only colours and vertices, so the caller must already have glBegin(GL_POINTS) open, as
// WZCImage::drawInView does.
void SubMask::drawPoints() const
{
    forEachScanPixel([](const CartImage& grid, int64_t index) {
        glColor3f(0.0f, grid.cellAt(index) / 256.0f, 0.0f);
        const FloatVector p = grid.getPointAt(index);
        glVertex3f(p.x, p.y, p.z);
    });
}

void SubMask::drawForPicking() const
{
    forEachScanPixel([](const CartImage& grid, int64_t index) {
        // The name stack can't change between glBegin and glEnd, so each point gets its own pair.
        glPushName(GLuint(index));
        glBegin(GL_POINTS);
        const FloatVector p = grid.getPointAt(index);
        glVertex3f(p.x, p.y, p.z);
        glEnd();
        glPopName();
    });
}
