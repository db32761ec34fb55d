// The scan node in the 3D window and on the plan: its scan's points, its
// position cross and the ring its point grid covers; turning the view about
// a point with the node's viewpoint taken into account.

#include "modeller/model/ImageNode.h"

#include "modeller/model/ModelTrace.h"
#include "modeller/model/NodeTransforms.h"

#include "core/MatrixStack.h"
#include "modeller/solids/AcisNode.h"
#include "modeller/view3d/ThreeDrawClass.h"
#include "scan/images/WZCImage.h"
#include "scan/images/XYZImage.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>

namespace {
void rotation3(const Vector& v, double out[9])
{
    const double r[3] = {v.x, v.y, v.z};
    rotvec2mat(r, out);
}

void inverse3(const double m[9], double out[9])
{
    const double det = m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) +
                       m[2] * (m[3] * m[7] - m[4] * m[6]);
    if (det == 0.0) {
        for (int i = 0; i < 9; ++i) out[i] = m[i];
        return;
    }
    out[0] = (m[4] * m[8] - m[5] * m[7]) / det;
    out[1] = (m[2] * m[7] - m[1] * m[8]) / det;
    out[2] = (m[1] * m[5] - m[2] * m[4]) / det;
    out[3] = (m[5] * m[6] - m[3] * m[8]) / det;
    out[4] = (m[0] * m[8] - m[2] * m[6]) / det;
    out[5] = (m[2] * m[3] - m[0] * m[5]) / det;
    out[6] = (m[3] * m[7] - m[4] * m[6]) / det;
    out[7] = (m[1] * m[6] - m[0] * m[7]) / det;
    out[8] = (m[0] * m[4] - m[1] * m[3]) / det;
}
}  // namespace

void ImageNode::rotateScanAboutInWindow(const Vector& angles, const Vector& point)
{
    if (window == nullptr) return;
    RotVkNode* parent = getParentNode();
    Vector rp, tp, r, t;
    if (parent != nullptr) rigidTransformFromMatrices(parent->getRotationMatrix(), parent->getTranslationMatrix(), rp, tp);
    rigidTransformFromMatrices(rotationMatrix, translationMatrix, r, t);
    double A[9], Rp[9], Rr[9], RpRr[9], inv[9], D[9];
    rotation3(angles, A);
    rotation3(rp, Rp);
    rotation3(r, Rr);
    mmul33(Rp, Rr, RpRr);
    inverse3(RpRr, inv);
    mmul33(A, inv, D);
    // The node's origin in the world: Rot(rp) t + tp.
    Vector origin;
    mxform33(Rp, t, origin);
    origin = origin + tp;
    Vector moved;
    mxform33(D, origin, moved);
    const Vector v = point - moved;
    setViewMotion(window, D, v);
}

void ImageNode::drawScan3DInWindow(int highlight)
{
    if (window == nullptr || !visible) return;
    if (window->getViewingNode() == this) highlight = 1;
    glDisable(GL_LIGHTING);
    glPushMatrix();
    glMultMatrixd(rotationMatrix);
    glMultMatrixd(translationMatrix);
    if (image != nullptr && window->isScanDrawingOn() && window->isDrawingOverBubble()) {
        // Over the scan's own picture its points are left out, but its
        // targets' marks are part of the model and show where they lie.
        if (auto* scan = dynamic_cast<WZCImage*>(image)) scan->drawTargetCrosses();
    } else if (image != nullptr && window->isScanDrawingOn()) {
        const int* colour = window->getScanColourIndex() == -1 ? nullptr : window->getScanColour();
        if (image->isPointGrid()) {
            if (auto* grid = dynamic_cast<XYZim*>(image))
                grid->drawPoints(colour, window->getScanColourMode() != 0, window->getOglClassSubDraw(),
                                 window->isCloudsOnly() ? 1 : 0, highlight != 0);
        } else if (auto* scan = dynamic_cast<WZCImage*>(image)) {
            // The scan library keeps no reduced levels: scans are drawn at
            // the window's sub-draw stride.
            scan->drawInView(window->getOglClassSubDraw(), window->getScanColourMode(), !window->isCloudsOnly(),
                             window->getScanDrawFlag());
        }
    }
    glPopMatrix();
    RotVkNode::draw3D(highlight);
}

void ImageNode::drawScanOnPlanInWindow(int flag)
{
    (void)flag;
    if (!visible) return;
    drawCoverage();
    Vector p;
    getWorldPosition(p);
    glBegin(GL_LINES);
    glColor3f(1.0f, 0.0f, 0.0f);
    glVertex3d(p.x - 0.5, p.y, 0.0);
    glVertex3d(p.x + 0.5, p.y, 0.0);
    glColor3f(0.0f, 1.0f, 0.0f);
    glVertex3d(p.x, p.y - 0.5, 0.0);
    glVertex3d(p.x, p.y + 0.5, 0.0);
    glEnd();
    // The colour is left red, as the plan's next drawing expects.
    glColor3f(1.0f, 0.0f, 0.0f);
}

void ImageNode::drawCoverage()
{
    if (!visible || acisNode == nullptr) return;
    double start = 0, sweep = 0, inner = 0, band = 0;
    if (!acisNode->getImageView(start, sweep, inner, band)) return;
    if (window != nullptr && window->getViewingNode() == this)
        glColor4d(0.7, 0.7, 0.0, 0.1);
    else
        glColor4d(0.0, 0.0, 0.0, 0.1);
    glPushMatrix();
    double combined[16];
    getCombinedTransform(combined, 0);
    glMultMatrixd(combined);
    const double swapYZ[16] = {1, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1};
    glMultMatrixd(swapYZ);
    GLUquadric* quadric = gluNewQuadric();
    if (quadric != nullptr) {
        gluPartialDisk(quadric, inner, inner + band, 80, 80, start, sweep);
        gluDeleteQuadric(quadric);
    }
    glFlush();
    glPopMatrix();
}
