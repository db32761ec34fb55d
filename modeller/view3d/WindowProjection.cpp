// The 3D window's projection of world points to window positions and
// back, for the tools that work from a click beside the model, and the
// point markers that every point object of the window shares.

#include "ThreeDrawClass.h"

#include "OglClass.h"

#include "modeller/model/RotVkNode.h"

#include "core/LUDecomposition.h"

#include <GL/gl.h>

namespace {

// c = a b for column-major 4 x 4 matrices.
void multiply(const double* a, const double* b, double* c)
{
    for (int col = 0; col < 4; ++col)
        for (int row = 0; row < 4; ++row) {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k)
                sum += a[k * 4 + row] * b[col * 4 + k];
            c[col * 4 + row] = sum;
        }
}

void apply(const double* m, const double in[4], double out[4])
{
    for (int row = 0; row < 4; ++row)
        out[row] = m[row] * in[0] + m[4 + row] * in[1] + m[8 + row] * in[2] + m[12 + row] * in[3];
}

// The widget's viewport and the matrix from world to clip coordinates: the
// projection and the view's two matrices, as a paint loads them.
bool worldToClip(const threeDrawClass_c& window, double clip[16], int& width, int& height)
{
    const OglClass* widget = window.getOglClass();
    if (widget == nullptr)
        return false;
    width = widget->pixelWidth();
    height = widget->pixelHeight();
    if (width <= 0 || height <= 0)
        return false;
    double projection[16], modelView[16];
    widget->viewMatrices(width, height, projection, modelView);
    multiply(projection, modelView, clip);
    return true;
}

}  // namespace

Vector threeDrawClass_c::projectToScreen(const Vector& world) const
{
    double clip[16];
    int width = 0, height = 0;
    if (!worldToClip(*this, clip, width, height))
        return Vector();
    const double p[4] = {world.x, world.y, world.z, 1.0};
    double c[4];
    apply(clip, p, c);
    if (c[3] == 0.0)
        return Vector();
    const double x = (c[0] / c[3] + 1.0) / 2.0 * width;
    const double y = (c[1] / c[3] + 1.0) / 2.0 * height;
    const double depth = (c[2] / c[3] + 1.0) / 2.0;
    return Vector(x, height - y, depth);
}

Vector threeDrawClass_c::unprojectFromScreen(double x, double y, double depth) const
{
    double clip[16], inverse[16];
    int width = 0, height = 0;
    if (!worldToClip(*this, clip, width, height) || minv(4, clip, inverse) == nullptr)
        return Vector();
    const double ndc[4] = {2.0 * x / width - 1.0, 2.0 * (height - y) / height - 1.0, 2.0 * depth - 1.0, 1.0};
    double w[4];
    apply(inverse, ndc, w);
    if (w[3] == 0.0)
        return Vector();
    return Vector(w[0] / w[3], w[1] / w[3], w[2] / w[3]);
}

Vector threeDrawClass_c::getViewerPosition(const RotVkNode* node) const
{
    // The eye is the point the view's matrices take to the origin; a node
    // other than the root answers its own origin in the world.
    if (node != nullptr && node != getRootNode()) {
        Vector origin;
        node->getWorldPosition(origin);
        return origin;
    }
    return getEyePosition();
}
