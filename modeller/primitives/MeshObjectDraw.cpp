// The mesh as the 3D window and the bubble overlays draw it: a mesh model
// from its own display lists, moved by the model's origin offset; a mesh
// turned into a body as any body.

#include "MeshObject.h"

#include "modeller/entities/ObjectDrawing.h"

#include <GL/gl.h>

namespace {

// The translation by the model's origin offset, as GL reads a matrix.
void multiplyByOffset(const MeshModel& model)
{
    const FloatVector& o = model.offset();
    const double m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, o.x, o.y, o.z, 1};
    glMultMatrixd(m);
}

}  // namespace

bool MeshObject::shownInOverlay() const
{
    const unsigned mask = bubbleOverlayMask();
    return mask == 0 || (getDrawMarks() & mask) != 0;
}

int MeshObject::drawSelf()
{
    if (!shownInOverlay())
        return 0;
    if (getType() == ArDMESH) {
        if (meshModel) {
            glPushMatrix();
            multiplyByOffset(*meshModel);
            meshModel->drawTextured(0);
            glPopMatrix();
        }
        return 1;
    }
    Global3DEntity::drawSelf();
    return 1;
}

void MeshObject::drawGeometry(int mode)
{
    if (!shownInOverlay() || getType() != ArDMESH || !meshModel)
        return;
    glPushMatrix();
    multiplyByOffset(*meshModel);
    meshModel->drawList(mode);
    glPopMatrix();
}

void MeshObject::draw()
{
    drawSelf();
    ThreeDEntity::draw();
}

bool MeshObject::setResolution(int value)
{
    if (meshModel)
        meshModel->drawTextured(value);
    return true;
}
