// What one frame of a 3D window draws, and the view operations that live
// with it.
#include "OglClass.h"
#include "ThreeDrawClass.h"

#include "modeller/model/RotVkNode.h"

#include "core/PrincipalAxes.h"

#include <GL/gl.h>

#include <cmath>

namespace {

double length(const Vector& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

Vector cross(const Vector& a, const Vector& b)
{
    return Vector(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

double dot(const Vector& a, const Vector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

}  // namespace

void threeDrawClass_c::drawScene(int mode)
{
    OglClass* view = oglClass;
    const bool pickPass = view != nullptr && view->isPickPassActive();
    glDisable(GL_LIGHTING);
    if (mode != 2 && !pickPass) {
        // The view centre's cross and its line to the origin; a selection
        // pass leaves them out, they are no part of the model.
        OglClass::drawAxisCross(viewCentre);
        glColor3f(1.0f, 1.0f, 1.0f);
        OglClass::drawLine(viewCentre, Vector());
    }
    if (view != nullptr) {
        ViewEventHook& hook = view->getEventHook();
        if (hook.object != nullptr && hook.draw != nullptr)
            hook.draw(hook.object);
    }
    glMatrixMode(GL_MODELVIEW);
    if (worldView != nullptr)
        worldView->draw3D(0);
    if (view != nullptr) {
        ViewEventHook& hook = view->getEventHook();
        if (hook.object != nullptr && hook.draw != nullptr)
            hook.draw(hook.object);
    }
    glEnable(GL_LIGHTING);
    glFlush();
}

int threeDrawClass_c::zoomToPoint(const Vector& point)
{
    const Vector eye = getEyePosition();
    Vector d = point - eye;
    const double dl = length(d);
    if (dl == 0.0 || !std::isfinite(dl))
        return 1;  // at the eye already: no line of sight to follow
    d = d / dl;
    Vector side = cross(d, Vector(0, 0, 1));
    Vector up;
    if (length(side) > 1e-9) {
        side = side / length(side);
        up = cross(side, d);
        up = up / length(up);
    } else {
        // Straight above or below: world z gives no side; the camera's own
        // up, made square to the line of sight, stays the up.
        const Vector current = getViewUp();
        up = current - dot(current, d) * d;
        if (length(up) <= 1e-9) {
            const Vector right(viewRotation[0], viewRotation[4], viewRotation[8]);
            up = cross(right, d);
        }
        if (length(up) <= 1e-9)
            up = Vector(0, 1, 0);
        up = up / length(up);
    }
    const Vector newEye = point - 4.0 * d;
    if (oglClass != nullptr) {
        oglClass->setEyePosition(newEye);
        oglClass->setViewpoint(d, up);
    } else {
        setEyePosition(newEye.x, newEye.y, newEye.z);
        setViewpoint(d, up);
    }
    repaint();
    return 1;
}

int threeDrawClass_c::toggleCloudsOnly()
{
    if (oglClass != nullptr && oglClass->getPointsShown() == 0)
        oglClass->setPointsShown(1);
    cloudsOnly = !cloudsOnly;
    return cloudsOnly ? 1 : 0;
}

int threeDrawClass_c::togglePointsShown()
{
    if (oglClass == nullptr)
        return 0;
    const int before = oglClass->getPointsShown();
    oglClass->setPointsShown(before ? 0 : 1);
    if (before)
        cloudsOnly = false;
    return oglClass->getPointsShown();
}

int threeDrawClass_c::toggleNodeExtrasShown()
{
    drawNodeExtras = !drawNodeExtras;
    return drawNodeExtras ? 1 : 0;
}

void threeDrawClass_c::drawOriginAxes(bool longAxis)
{
    glBegin(GL_LINES);
    if (longAxis)
        glColor3f(1, 1, 0);
    else
        glColor3f(1, 1, 1);
    glVertex3d(0, 0, 0);
    glVertex3d(longAxis ? -1.5 : -0.5, 0, 0);
    glColor3f(1, 0, 0);
    glVertex3d(0, 0, 0);
    glVertex3d(0.5, 0, 0);
    glColor3f(0, 1, 0);
    glVertex3d(0, 0, 0);
    glVertex3d(0, 0.5, 0);
    glColor3f(0, 0, 1);
    glVertex3d(0, 0, 0);
    glVertex3d(0, 0, 0.5);
    glEnd();
}

bool threeDrawClass_c::pipeAxesMeetingPoint(const Vector& startA, const Vector& endA, const Vector& startB,
                                            const Vector& endB, Vector& meeting)
{
    Vector points[4] = {startA, endA, startB, endB};
    PrincipalAxes axes(4, points);
    double covariance[9], R[9];
    axes.computeCovariance(covariance);
    axes.axesOfStoredCovariance(R);
    auto toFrame = [&](const Vector& p) {
        return Vector(R[0] * p.x + R[1] * p.y + R[2] * p.z, R[3] * p.x + R[4] * p.y + R[5] * p.z,
                      R[6] * p.x + R[7] * p.y + R[8] * p.z);
    };
    const Vector q1 = toFrame(startA), q2 = toFrame(endA), q3 = toFrame(startB), q4 = toFrame(endB);
    double scale = 0.0;
    for (const Vector& q : {q1, q2, q3, q4})
        scale = std::max({scale, std::abs(q.x), std::abs(q.y)});
    const double tiny = 1e-12 * (scale > 0.0 ? scale : 1.0);
    // A line vertical in the plane has no slope, parallel lines no crossing.
    if (std::abs(q2.x - q1.x) <= tiny || std::abs(q4.x - q3.x) <= tiny)
        return false;
    const double m1 = (q2.y - q1.y) / (q2.x - q1.x), b1 = q1.y - m1 * q1.x;
    const double m2 = (q4.y - q3.y) / (q4.x - q3.x), b2 = q3.y - m2 * q3.x;
    if (std::abs(m1 - m2) <= 1e-12 * std::max({1.0, std::abs(m1), std::abs(m2)}))
        return false;
    const double x = (b2 - b1) / (m1 - m2);
    const double y = b2 + m2 * x;
    const Vector q(x, y, q1.z);
    meeting = Vector(R[0] * q.x + R[3] * q.y + R[6] * q.z, R[1] * q.x + R[4] * q.y + R[7] * q.z,
                     R[2] * q.x + R[5] * q.y + R[8] * q.z);
    return std::isfinite(meeting.x) && std::isfinite(meeting.y) && std::isfinite(meeting.z);
}

int threeDrawClass_c::countNodes(const RotVkNode* node)
{
    if (node == nullptr)
        return 0;
    int count = 1 + node->getChildCount();
    for (int i = 0; i < node->getChildCount(); ++i)
        count += node->getChildNode(i)->getChildCount();
    return count;
}
