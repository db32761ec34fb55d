// A node in the 3D window and on the plan: its axes, marker crosses and
// objects drawn in the node's frame, and the view moved about or onto it.

#include "modeller/model/NodeTransforms.h"
#include "modeller/model/RotVkNode.h"

#include "modeller/model/ModelServices.h"
#include "modeller/model/ModelTrace.h"

#include "core/MatrixStack.h"
#include "modeller/entities/ThreeDEntity.h"
#include "modeller/view3d/ThreeDrawClass.h"

#include <GL/gl.h>

#include <cmath>
#include <numbers>

// The view motion sends a point x to D x + v. D first undoes the node's own rotation (RrInv) and
// then turns by angles, read as a rotation vector; v is point minus D t, so the node's translation
// t lands on point whatever the angles are.
void RotVkNode::rotateAboutInWindow(const Vector& angles, const Vector& point)
{
    if (window == nullptr) return;
    Vector r, t;
    rigidTransformFromMatrices(rotationMatrix, translationMatrix, r, t);
    double A[9], Rr[9], RrInv[9], D[9];
    const double a[3] = {angles.x, angles.y, angles.z};
    const double rv[3] = {r.x, r.y, r.z};
    rotvec2mat(a, A);
    rotvec2mat(rv, Rr);
    // The inverse of a rotation is its transpose, so swapping i and j is enough. This holds only
    // while rotationMatrix carries no scale or shear.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) RrInv[i * 3 + j] = Rr[j * 3 + i];
    mmul33(A, RrInv, D);
    Vector Dt;
    mxform33(D, t, Dt);
    const Vector v = point - Dt;
    setViewMotion(window, D, v);
}

void RotVkNode::moveToViewpointInWindow()
{
    rvkTrace("RotVkNode::moveToViewpoint ==> this = ", static_cast<const void*>(this));
    viewFromNode();
    // The angles form a rotation vector, so this is a turn of -90 degrees about the x axis, made
    // after the view has been set from the node.
    rotateAbout(Vector(-std::numbers::pi / 2, 0, 0), Vector(0, 0, 0));
    repaintWindow();
}

// Looks from the node towards the target, with the eye one unit short of it. For a node at (0, 0,
// 0) and a target at (10, 0, 0), d is (1, 0, 0), the eye stands at (9, 0, 0), up comes out as (0,
// 0, 1) and the view centre is the target itself.
void RotVkNode::moveToTargetInWindow(const TargetPos* target)
{
    if (window == nullptr || target == nullptr) return;
    rvkTrace("RotVkNode::moveToTarget ==> this = ", static_cast<const void*>(this));
    double m[16];
    getCombinedTransform(m, 0, false, false);
    const Vector p(target->position);
    // Row-vector form: p' = p M.
    const Vector s(p.x * m[0] + p.y * m[4] + p.z * m[8] + m[12], p.x * m[1] + p.y * m[5] + p.z * m[9] + m[13],
                   p.x * m[2] + p.y * m[6] + p.z * m[10] + m[14]);
    Vector o;
    getWorldPosition(o);
    // The length test avoids a division by zero when the target lies on the node.
    auto unit = [](const Vector& v) {
        const double l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
        return l > 0 ? v / l : Vector();
    };
    auto cross = [](const Vector& a, const Vector& b) {
        return Vector(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
    };
    const Vector d = unit(s - o);
    const Vector eye = s - d;
    // d x z points sideways, and that crossed with d again gives the direction square to d that
    // leans towards +z.
    const Vector up = unit(cross(unit(cross(d, Vector(0, 0, 1))), d));
    window->setEyePosition(eye.x, eye.y, eye.z);
    window->setViewpoint(d, up);
    window->setViewCentre(s);
    repaintWindow();
}

void RotVkNode::drawOnPlanInWindow(int flag)
{
    // Returning here leaves out the whole subtree, since the children are reached by the loop
    // below.
    if (!visible) return;
    RotVkNode* viewing = getViewingNode();
    // From the viewing node down, flag is 1 for all descendants; a level 0 node does not raise it.
    if (viewing == this && level != 0) flag = 1;
    for (int i = 0; i < getChildCount(); ++i) getChildNode(i)->drawOnPlan(flag);
}

void RotVkNode::drawObjects(List<ThreeDEntity>& list)
{
    // A missing acisNode is only reported; the objects are still drawn.
    if (level != 0 && acisNode == nullptr) modelMessage("RotVkNode points to NULL acisNode!", 0);
    for (ThreeDEntity* object : listElements(list)) object->draw();
}

void RotVkNode::drawMarkerCross(const Vector& p, float red, float green, float blue)
{
    glColor3f(red, green, blue);
    glBegin(GL_LINES);
    glVertex3d(p.x - 0.1, p.y, p.z);
    glVertex3d(p.x + 0.1, p.y, p.z);
    glVertex3d(p.x, p.y - 0.1, p.z);
    glVertex3d(p.x, p.y + 0.1, p.z);
    glVertex3d(p.x, p.y, p.z - 0.1);
    glVertex3d(p.x, p.y, p.z + 0.1);
    glEnd();
}

void RotVkNode::drawNodeAxes(bool highlight)
{
    glBegin(GL_LINES);
    glColor3f(1, 0, 0);
    glVertex3d(0, 0, 0);
    glVertex3d(0.5, 0, 0);
    glColor3f(0, 1, 0);
    glVertex3d(0, 0, 0);
    glVertex3d(0, 0.5, 0);
    glColor3f(0, 0, 1);
    glVertex3d(0, 0, 0);
    glVertex3d(0, 0, 0.5);
    // The fourth line runs along -x, and its length and colour show whether the node is in the
    // highlighted subtree.
    if (highlight) {
        glColor3f(1, 1, 0);
        glVertex3d(0, 0, 0);
        glVertex3d(-1.5, 0, 0);
    } else {
        glColor3f(1, 1, 1);
        glVertex3d(0, 0, 0);
        glVertex3d(-0.5, 0, 0);
    }
    glEnd();
}

void RotVkNode::draw3DInWindow(int flag)
{
    if (window == nullptr || !visible) return;
    RotVkNode* viewing = window->getViewingNode();
    RotVkNode* world = window->getRootNode();
    if (viewing == this && level != 0) flag = 1;
    // The root sets the view frame when it is viewed itself, when no node is, or when the viewing
    // node has viewStatic 1. With viewStatic 0 the viewing node sets it.
    const bool definesView = (this == world && (viewing == world || viewing == nullptr)) ||
                             (viewing == this && viewing->viewStatic == 0) ||
                             (viewing != nullptr && viewing->viewStatic == 1 && this == world);
    if (definesView) {
        Vector centre;
        transformPointTo(centre, world, window->getViewCentre(), -2);
        double orientation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        if (level == 0) {
            double m[16];
            getCombinedTransform(m, -1, true, false);
            // Copies the upper left 3x3 of the 4x4 matrix, so m[6] goes to orientation[5]. Nodes
            // at other levels pass the identity.
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j) orientation[i * 3 + j] = m[i * 4 + j];
        }
        window->setViewFrame(centre, orientation);
    }
    if (level > 0 && viewStatic == 0) rigidTransformFromMatrices(rotationMatrix, translationMatrix, rotation, translation);
    glPushMatrix();
    // GL multiplies on the right, so a vertex is translated first and rotated second; swapping the
    // two lines would move the node. The children draw before the pop and so inherit this frame.
    glMultMatrixd(rotationMatrix);
    glMultMatrixd(translationMatrix);
    if (window->nodeAxesShown() && !window->isDrawingOverBubble() && !window->axesSuppressed())
        drawNodeAxes(flag != 0);
    for (int i = 0; i < getChildCount(); ++i) getChildNode(i)->draw3D(flag);
    for (int i = 0; i < markerCount; ++i)
        drawMarkerCross(markerPositions[i], static_cast<float>(markerColours[i].x),
                        static_cast<float>(markerColours[i].y), static_cast<float>(markerColours[i].z));
    if (window->nodeExtrasShown()) drawObjects(objects);
    glPopMatrix();
}

void setViewMotion(threeDrawClass_c* window, const double D[9], const Vector& v)
{
    double d[3];
    mat2rotvec(D, d);
    rigidTransformMatrices(Vector(d[0], d[1], d[2]), v, window->getViewRotation(), window->getViewTranslation());
    // In mode 1 the eye has to follow the new matrices. It is the negated translation, elements 12
    // to 14: a shift of (2, 0, 0) puts the eye at (-2, 0, 0).
    if (window->getViewMode() == 1) {
        const double* vt = window->getViewTranslation();
        window->setEyePosition(-vt[12], -vt[13], -vt[14]);
        const double* vr = window->getViewRotation();
        window->setViewpoint(Vector(vr[0], vr[4], vr[8]), Vector(1, 0, 0));
    }
}
