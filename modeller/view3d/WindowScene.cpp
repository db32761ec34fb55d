// What one frame of a 3D window draws, and the view operations that live
// with it.
#include "GlGlyphLists.h"
#include "OglClass.h"
#include "ThreeDrawClass.h"

#include "XorOverlay.h"

#include "modeller/model/RotVkNode.h"
#include "modeller/shell/MainWindowServices.h"

#include "core/PrincipalAxes.h"

#include <GL/gl.h>

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

double length(const Vector& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// The order of the operands sets the sign: (1,0,0) with (0,1,0) gives (0,0,1), swapped it gives
// (0,0,-1). The view rotations built below rely on this to stay right-handed.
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
    startPulseFrame();
    // OpenGL rejects a point size of zero or less with an error and keeps the old one, so an unset
    // size is drawn as 1.
    glPointSize(static_cast<GLfloat>(pointSize > 0 ? pointSize : 1));
    glDisable(GL_LIGHTING);
    if (mode != 2 && !pickPass) {
        // The view centre's cross and its line to the origin; a selection
        // pass leaves them out, they are no part of the model.
        OglClass::drawAxisCross(viewCentre);
        glColor3f(1.0f, 1.0f, 1.0f);
        OglClass::drawLine(viewCentre, Vector());
    }
    // The picked points joined in turn, in selection passes too.
    if (pickedPoints.size() >= 2) {
        glColor3f(1.0f, 1.0f, 0.5f);
        glBegin(GL_LINE_STRIP);
        for (const Vector& p : pickedPoints)
            glVertex3d(p.x, p.y, p.z);
        glEnd();
    }
    // The hook runs twice in a frame, here before the node tree and again after it, and in
    // selection passes as well. Whatever is hooked in has to bear being drawn twice.
    if (view != nullptr) {
        ViewEventHook& hook = view->getEventHook();
        if (hook.object != nullptr && hook.draw != nullptr)
            hook.draw(hook.object);
    }
    glMatrixMode(GL_MODELVIEW);
    if (getRootNode() != nullptr)
        getRootNode()->draw3D(0);
    if (view != nullptr) {
        ViewEventHook& hook = view->getEventHook();
        if (hook.object != nullptr && hook.draw != nullptr)
            hook.draw(hook.object);
    }
    // The outlines of the fitted cubes.
    drawCubes();
    // Lighting is switched back on whatever its state was on entry, so code that draws flat
    // colours after this has to disable it itself.
    glEnable(GL_LIGHTING);
    glFlush();
    // The new frame has no measuring line on it.
    measuringFrom = Vector();
    // drawMeasuringLine erases the remembered line by drawing it a second time in XOR. If the old
    // ends survived a fresh frame, that second drawing would put the stale line back on the
    // screen.
    measuringTo = Vector();
}

// Moves the eye along its present line of sight to 4 units short of the point and looks at the
// point from there. With the eye at (0,0,0) and the point at (10,0,0), d is (1,0,0) and the new
// eye is (6,0,0). A point nearer than 4 units makes the eye back away: at (1,0,0) it ends at
// (-3,0,0). The result is 1 on every path, so it tells nothing about whether the view moved.
int threeDrawClass_c::zoomToPoint(const Vector& point)
{
    const Vector eye = getEyePosition();
    Vector d = point - eye;
    const double dl = length(d);
    if (dl == 0.0 || !std::isfinite(dl))
        return 1;  // at the eye already: no line of sight to follow
    d = d / dl;
    // Two cross products keep world z as upright as the line of sight allows. For d = (1,0,0),
    // side is (0,-1,0) and up comes out as (0,0,1).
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
        // The camera's own up vanishes here if it lies along d. Its right axis, the first row of
        // the column-major rotation, then supplies an up, and if that fails too world y does,
        // which is square to a vertical d.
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

// Showing clouds only makes no sense with the points hidden, so hidden points are switched on
// first. togglePointsShown keeps the other half of the rule: hiding the points also drops the
// clouds-only state.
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
    // A stub along negative x, 0.5 long in white or 1.5 long in yellow. The three positive axes
    // that follow are red, green and blue for x, y and z.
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

// Turns the four end points into their principal axes' frame, crosses the two lines there as y = m
// x + b, and turns the crossing back. The lines are treated as endless, so the meeting point may
// lie outside both segments. On false for vertical or parallel lines, meeting is left untouched.
bool threeDrawClass_c::pipeAxesMeetingPoint(const Vector& startA, const Vector& endA, const Vector& startB,
                                            const Vector& endB, Vector& meeting)
{
    Vector points[4] = {startA, endA, startB, endB};
    PrincipalAxes axes(4, points);
    double covariance[9], R[9];
    axes.computeCovariance(covariance);
    // Works on the covariance that computeCovariance has just stored, so the two calls must stay
    // in this order.
    axes.axesOfStoredCovariance(R);
    auto toFrame = [&](const Vector& p) {
        return Vector(R[0] * p.x + R[1] * p.y + R[2] * p.z, R[3] * p.x + R[4] * p.y + R[5] * p.z,
                      R[6] * p.x + R[7] * p.y + R[8] * p.z);
    };
    const Vector q1 = toFrame(startA), q2 = toFrame(endA), q3 = toFrame(startB), q4 = toFrame(endB);
    double scale = 0.0;
    for (const Vector& q : {q1, q2, q3, q4})
        scale = std::max({scale, std::abs(q.x), std::abs(q.y)});
    // The tolerance grows with the largest in-plane coordinate, so the test for a vertical line
    // behaves alike for small and large models. The fallback of 1.0 keeps it above zero when every
    // coordinate is zero.
    const double tiny = 1e-12 * (scale > 0.0 ? scale : 1.0);
    // A line vertical in the plane has no slope, parallel lines no crossing.
    if (std::abs(q2.x - q1.x) <= tiny || std::abs(q4.x - q3.x) <= tiny)
        return false;
    const double m1 = (q2.y - q1.y) / (q2.x - q1.x), b1 = q1.y - m1 * q1.x;
    const double m2 = (q4.y - q3.y) / (q4.x - q3.x), b2 = q3.y - m2 * q3.x;
    if (std::abs(m1 - m2) <= 1e-12 * std::max({1.0, std::abs(m1), std::abs(m2)}))
        return false;
    // With m1 = 1, b1 = 0, m2 = -1 and b2 = 4, x is 4 / 2 = 2 and y is 4 - 2 = 2.
    const double x = (b2 - b1) / (m1 - m2);
    const double y = b2 + m2 * x;
    // The crossing is found in two dimensions only, so the height out of the plane is taken from
    // startA. The way back uses the transpose of R as its inverse, which holds because the axes
    // are orthonormal.
    const Vector q(x, y, q1.z);
    meeting = Vector(R[0] * q.x + R[3] * q.y + R[6] * q.z, R[1] * q.x + R[4] * q.y + R[7] * q.z,
                     R[2] * q.x + R[5] * q.y + R[8] * q.z);
    return std::isfinite(meeting.x) && std::isfinite(meeting.y) && std::isfinite(meeting.z);
}

// Counts the node, its children and its grandchildren, and goes no deeper. A node with 3 children
// that have 2 each gives 1 + 3 + 6 = 10.
int threeDrawClass_c::countNodes(const RotVkNode* node)
{
    if (node == nullptr)
        return 0;
    int count = 1 + node->getChildCount();
    for (int i = 0; i < node->getChildCount(); ++i)
        count += node->getChildNode(i)->getChildCount();
    return count;
}

namespace {

bool atOrigin(const Vector& v) { return v.x == 0.0 && v.y == 0.0 && v.z == 0.0; }

void drawLengthLabel(int fontBase, const Vector& a, const Vector& b)
{
    if (fontBase <= 0)
        return;
    char text[64];
    std::snprintf(text, sizeof text, "%.3f", length(b - a));
    // The label sits a tenth of the way from a to b, so swapping the ends moves it to the other
    // end of the line.
    const Vector at = a + 0.1 * (b - a);
    glRasterPos3d(at.x, at.y, at.z);
    // Each character code is added to the list base to find its glyph: with a base of 1000, "A"
    // (65) calls list 1065.
    glListBase(static_cast<GLuint>(fontBase));
    glCallLists(static_cast<GLsizei>(std::strlen(text)), GL_UNSIGNED_BYTE, text);
}

}  // namespace

// Moves the rubber line by XOR, without redrawing the scene: the remembered line is drawn over
// itself, then the new one is drawn and remembered. Two ends at the origin stand for no line, so
// passing two zero vectors takes the old line away and draws none.
void threeDrawClass_c::drawMeasuringLine(const Vector& from, const Vector& to)
{
    if (oglClass == nullptr || !oglClass->isValid()) {
        measuringFrom = from;
        measuringTo = to;
        return;
    }
    oglClass->makeCurrent();
    // The glyph lists are made on first use, after makeCurrent, because display lists are created
    // in the current GL context.
    if (labelFontBase < 0)
        labelFontBase = static_cast<int>(bubbleFontLists());
    double modelView[16], projection[16];
    oglClass->viewMatrices(oglClass->pixelWidth(), oglClass->pixelHeight(), projection, modelView);
    glViewport(0, 0, oglClass->pixelWidth(), oglClass->pixelHeight());
    beginXorOverlay(modelView, projection);
    glDisable(GL_LIGHTING);
    const bool remembered = !(atOrigin(measuringFrom) && atOrigin(measuringTo));
    const bool drawn = !(atOrigin(from) && atOrigin(to));
    if (remembered)
        drawLengthLabel(labelFontBase, measuringFrom, measuringTo);
    glColor3d(0.9, 0.7, 0.3);
    glBegin(GL_LINES);
    if (remembered) {
        glVertex3d(measuringFrom.x, measuringFrom.y, measuringFrom.z);
        glVertex3d(measuringTo.x, measuringTo.y, measuringTo.z);
    }
    if (drawn) {
        glVertex3d(from.x, from.y, from.z);
        glVertex3d(to.x, to.y, to.z);
    }
    glEnd();
    if (drawn)
        drawLengthLabel(labelFontBase, from, to);
    measuringFrom = from;
    measuringTo = to;
    endXorOverlay(modelView, projection);
    glEnable(GL_LIGHTING);
    oglClass->showDrawnOverlay();
}

void threeDrawClass_c::viewPlaneFaceOn(const Vector& referenceNormal, const Vector& planeNormal,
                                       const std::vector<Vector>& vertices, double oldRotation[16],
                                       double oldTranslation[16])
{
    // Saved ahead of the early return, so the caller gets matrices it can put back even when the
    // view is left unchanged.
    std::memcpy(oldRotation, viewRotation, sizeof viewRotation);
    std::memcpy(oldTranslation, viewTranslation, sizeof viewTranslation);
    const double nl = length(planeNormal);
    if (nl == 0.0 || vertices.empty())
        return;
    const Vector n2 = planeNormal / nl;
    Vector c;
    for (const Vector& v : vertices)
        c = c + v;
    c = c / static_cast<double>(vertices.size());
    double r = 0.0;
    for (const Vector& v : vertices)
        r = std::max(r, length(v - c));
    // Row 1 square to the plane's normal and turned towards the reference
    // normal; with the two normals parallel any square direction serves.
    Vector u = cross(n2, referenceNormal);
    if (length(u) <= 1e-12) {
        u = cross(n2, std::abs(n2.x) < 0.9 ? Vector(1, 0, 0) : Vector(0, 1, 0));
    }
    u = u / length(u);
    Vector row1 = cross(u, n2);
    row1 = row1 / length(row1);
    const Vector row0 = cross(row1, n2);
    const Vector rows[3] = {row0, row1, n2};
    // The matrix is stored by columns, so row i fills elements i, i + 4 and i + 8. For a plane
    // normal (0,0,1) and a reference (0,1,0), the rows are (1,0,0), (0,1,0) and (0,0,1).
    for (int i = 0; i < 3; ++i) {
        viewRotation[i] = rows[i].x;
        viewRotation[i + 4] = rows[i].y;
        viewRotation[i + 8] = rows[i].z;
    }
    setEyePosition(c.x, c.y, c.z);
    // r is the distance from the centroid to the farthest vertex, so the box leaves half as much
    // again around the face: r = 2 gives 3. A single vertex has r = 0 and takes 1.
    const double half = r > 0.0 ? 1.5 * r : 1.0;
    if (oglClass != nullptr)
        oglClass->setOrthographicBox(half, -half, -half, half, -0.05, 0.05);
    else
        perspective = false;
}

void threeDrawClass_c::refacetModel()
{
    if (getRootNode() == nullptr)
        return;
    showStatusMessage("Refaceting model: please wait ...");
    setWaitCursor();
    // The refinement is selected before the old display lists go, so that whatever the repaint
    // builds anew already uses it. The lists belong to a GL context, hence makeCurrent before the
    // deletion.
    selectRefinement(facetFlag);
    if (oglClass != nullptr && oglClass->isValid())
        oglClass->makeCurrent();
    getRootNode()->deleteDisplayListsRecursive();
    repaint();
    repaint();
    restoreCursor();
    showStatusMessage("Refaceting model: done.");
}
