// The mesh as the 3D window and the bubble overlays draw it: a mesh model
// from its own display lists, moved by the model's origin offset; a mesh
// turned into a body as any body.

#include "ObjectDrawersInstall.h"

#include "modeller/primitives/MeshObject.h"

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

int drawMeshObject(MeshObject& self)
{
    if (!self.shownInOverlay())
        return 0;
    if (self.getType() == ArDMESH) {
        if (self.meshModel) {
            glPushMatrix();
            multiplyByOffset(*self.meshModel);
            self.meshModel->drawTextured(0);
            glPopMatrix();
        }
        return 1;
    }
    self.Global3DEntity::drawSelf();
    return 1;
}

void drawMeshResolution(MeshObject& self, int value)
{
    if (self.meshModel)
        self.meshModel->drawTextured(value);
}

void drawMeshGeometry(MeshObject& self, int mode)
{
    if (!self.shownInOverlay() || self.getType() != ArDMESH || !self.meshModel)
        return;
    glPushMatrix();
    multiplyByOffset(*self.meshModel);
    self.meshModel->drawList(mode);
    glPopMatrix();
}
