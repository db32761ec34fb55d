/*
 * Draws the move-and-turn gizmo about the origin of its own coordinates, once visibly and once in
 * handle id colours for picking, and turns a mouse position into a point on a ring or axis. Both
 * passes take the axis flags from the chain and share the ring drawing, so what can be clicked
 * follows what is shown. The edges feed the radius, which scales every ring and axis line; it is 0
 * until updateRadius has run, so that call must come before drawing or picking. A picked face then
 * stands for moving along its normal, a picked edge for turning about its direction.
 */
#include "TransformFrame.h"

#include "OglClass.h"
#include "ShapeChain.h"
#include "core/PlaneLineGeometry.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

namespace {

// Indexed by axis number, and also the source of the colours: colourOf turns x into red, y into
// green and z into blue.
const Vector unitAxes[3] = {Vector(1, 0, 0), Vector(0, 1, 0), Vector(0, 0, 1)};
const float white[3] = {1.0f, 1.0f, 1.0f};

double component(const Vector& v, int axis) { return axis == 0 ? v.x : (axis == 1 ? v.y : v.z); }

// The absolute values make opposite directions share a colour: (0, 0, -1) gives the same blue as
// (0, 0, 1).
void colourOf(const Vector& v)
{
    glColor3f(static_cast<float>(std::fabs(v.x)), static_cast<float>(std::fabs(v.y)),
              static_cast<float>(std::fabs(v.z)));
}

// The axis (0, 1, 2) a direction lies along, or -1.
int axisOf(const Vector& v)
{
    // The sign does not matter, so (0, -1, 0) gives 1. A vector with no component above 0.5 in
    // size gives -1.
    for (int a = 0; a < 3; ++a)
        if (std::fabs(component(v, a)) > 0.5)
            return a;
    return -1;
}

}  // namespace

TransformFrame::TransformFrame(ShapeChain* chain, int id, double halfX, double halfZ, double halfY)
    : BboxObject(chain, id, halfX, halfZ, halfY)
{
    kind = frameKind;
}

double TransformFrame::edgeOnThreshold() const { return chain ? chain->edgeOnThreshold : 3.0; }

// A frame without a chain has every axis enabled.
bool TransformFrame::rotationFlag(int axis) const { return !chain || chain->settings().rotationAxes[axis]; }
bool TransformFrame::translationFlag(int axis) const { return !chain || chain->settings().translationAxes[axis]; }

// The loop runs on after a match on purpose: two opposite faces lie along one axis, and the pick
// pass needs a single id for it. Null when no face matches, which the pick pass treats as an axis
// that cannot be grabbed.
FaceObject* TransformFrame::translationHandle(int axis) const
{
    FaceObject* handle = nullptr;
    for (FaceObject* f : faces)
        if (f && std::fabs(component(f->normal, axis)) > 0.5)
            handle = f;
    return handle;
}

EdgeObject* TransformFrame::rotationHandle(int axis) const
{
    EdgeObject* handle = nullptr;
    for (EdgeObject* e : edges)
        if (e && std::fabs(component(e->direction, axis)) > 0.5)
            handle = e;
    return handle;
}

// Half the distance of the farthest edge midpoint: a midpoint at (6, 8, 0) is halved to (3, 4, 0)
// and gives 5. With no edges the radius is 0, and the handles shrink to a point.
void TransformFrame::updateRadius()
{
    double r = 0.0;
    for (const EdgeObject* e : edges)
        if (e)
            r = std::max(r, vectorLength(e->midpoint * 0.5));
    radius = r;
}

// Elements 2, 6 and 10 are the third row of the column-major model-view, the viewing axis in frame
// coordinates. The result is perpendicular to both that and the ring's axis: for axis (0, 0, 1)
// and V (0, -1, 0) it is (1, 0, 0). An axis parallel to V has no projection to work from, so the
// callers here test isEdgeOn first.
Vector TransformFrame::edgeOnDirection(const ManipulatorView& view, const Vector& axis)
{
    const Vector V(view.modelView[2], view.modelView[6], view.modelView[10]);
    const Vector p = unitVector(projectOntoPlane(axis, V, 0.0));
    return unitVector(crossProduct(p, V));
}

// A circle seen from the side collapses to its diameter, so a line from -radius to radius replaces
// it. handlePoint makes the same edge-on test and must keep doing so, or the mouse would follow
// another shape than the one drawn.
void TransformFrame::ring(const ManipulatorView& view, const Vector& axis)
{
    if (isEdgeOn(view, axis, Vector(), edgeOnThreshold())) {
        const Vector w = edgeOnDirection(view, axis);
        drawLine3(w * -radius, w * radius);
    } else {
        manipulator::drawCircle(Vector(), axis, radius);
    }
}

void TransformFrame::draw(int transformKind)
{
    glPushMatrix();
    applyShapeMatrices(this);
    if (transformKind == 0 || transformKind == 2)
        drawTranslationAxes();
    if (transformKind == 1 || transformKind == 2)
        drawRotationRings();
    drawScreenDisk(Vector(), white, 4);
    glPopMatrix();
}

void TransformFrame::drawTranslationAxes()
{
    // The axes reach twice the radius, so their ends stick out of the rings and can be grabbed
    // there.
    const double L = 2.0 * radius;
    // Depth testing is switched to always pass so the gizmo shows through the model; later drawing
    // then covers earlier, and GL_LEQUAL has to be put back at the end.
    glDepthFunc(GL_ALWAYS);
    glLineWidth(2.0f);
    for (int a = 0; a < 3; ++a)
        if (translationFlag(a)) {
            colourOf(unitAxes[a]);
            drawLine3(unitAxes[a] * -L, unitAxes[a] * L);
        }
    glLineWidth(1.0f);
    drawScreenDisk(Vector(), markerColour, 4);
    glDepthFunc(GL_LEQUAL);
}

void TransformFrame::drawRotationRings()
{
    const ManipulatorView view = ManipulatorView::current();
    glDepthFunc(GL_ALWAYS);
    for (int a = 0; a < 3; ++a)
        if (rotationFlag(a)) {
            colourOf(unitAxes[a]);
            glLineWidth(3.0f);
            ring(view, unitAxes[a]);
            glLineWidth(1.0f);
            drawLine3(unitAxes[a] * (-2.0 * radius), unitAxes[a] * (2.0 * radius));
            glLineWidth(3.0f);
        }
    glLineWidth(1.0f);
    glDepthFunc(GL_LEQUAL);
}

// Clears the colour, accumulation and depth buffers, so a visible picture in the current buffer is
// lost and must be painted again. The clear colour stays white afterwards.
void TransformFrame::drawPickPass(int transformKind)
{
    glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_ACCUM_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glPushMatrix();
    applyShapeMatrices(this);
    if (transformKind == 0 || transformKind == 2)
        pickTranslationAxes();
    if (transformKind == 1 || transformKind == 2)
        pickRotationRings();
    glPopMatrix();
}

void TransformFrame::pickTranslationAxes()
{
    // Ten pixels wide, against two in the visible pass, to make a thin axis easy to hit.
    glLineWidth(10.0f);
    for (int a = 0; a < 3; ++a) {
        FaceObject* handle = translationHandle(a);
        if (!translationFlag(a) || !handle)
            continue;
        OglClass::setPickColour(0, handle->id);
        drawLine3(unitAxes[a] * (-2.0 * radius), unitAxes[a] * (2.0 * radius));
    }
    glLineWidth(1.0f);
}

void TransformFrame::pickRotationRings()
{
    const ManipulatorView view = ManipulatorView::current();
    glLineWidth(5.0f);
    for (int a = 0; a < 3; ++a) {
        EdgeObject* handle = rotationHandle(a);
        if (!rotationFlag(a) || !handle)
            continue;
        // The ring carries the id of one edge along its axis; that edge comes back as the picked
        // part, and its direction gives handlePoint the turning axis.
        OglClass::setPickColour(0, handle->id);
        ring(view, unitAxes[a]);
    }
    glLineWidth(1.0f);
}

bool TransformFrame::handlePoint(const ManipulatorView& view, PickObject* part, int mouseX, int mouseY,
                                 Vector& point) const
{
    if (!part)
        return false;
    if (part->kind == edgeKind) {
        const Vector A = unitVector(static_cast<EdgeObject*>(part)->direction);
        if (isEdgeOn(view, A, Vector(), edgeOnThreshold())) {
            const Vector w = edgeOnDirection(view, A);
            double d = 0.0;
            if (!mouseDistanceAlongAxis(view, Vector(), w, mouseX, mouseY, d))
                return false;
            // Clamped to the drawn line: with radius 5 a mouse distance of 8 gives w * 5.
            point = w * std::clamp(d, -radius, radius);
            return true;
        }
        Vector n, f;
        if (!mouseRay(view, mouseX, mouseY, n, f))
            return false;
        // The mouse ray meets the ring's plane at H, which is then pulled onto the ring: H = (6,
        // 8, 0) with radius 5 gives (3, 4, 0).
        const Vector H = intersectLineWithPlaneAtPoint(n, unitVector(f - n), A, Vector());
        point = unitVector(H) * radius;
        return true;
    }
    if (part->kind == faceKind) {
        const Vector normal = static_cast<FaceObject*>(part)->normal;
        double d = 0.0;
        if (!mouseDistanceAlongAxis(view, Vector(), normal, mouseX, mouseY, d))
            return false;
        // Not clamped, unlike the edge-on ring, so a drag can run past the drawn end of the axis.
        point = normal * d;
        return true;
    }
    return false;
}

void TransformFrame::drawHoveredHandle(PickObject* part)
{
    glPushMatrix();
    applyShapeMatrices(this);
    const ManipulatorView view = ManipulatorView::current();
    glDepthFunc(GL_ALWAYS);
    if (part && part->kind == edgeKind) {
        const Vector d = static_cast<EdgeObject*>(part)->direction;
        colourOf(d);
        glLineWidth(3.0f);
        drawInfiniteLine(Vector(), d);
        ring(view, d);
        glLineWidth(1.0f);
    } else if (part && part->kind == faceKind) {
        const Vector n = static_cast<FaceObject*>(part)->normal;
        colourOf(n);
        glLineWidth(3.0f);
        drawInfiniteLine(Vector(), n);
        glLineWidth(1.0f);
    }
    drawScreenDisk(Vector(), white, 4);
    glDepthFunc(GL_LEQUAL);
    glPopMatrix();
}

// Applies no matrices itself, unlike drawHoveredHandle, so the caller must have the frame's
// model-view current.
void TransformFrame::drawDraggedHandle(PickObject* part)
{
    const ManipulatorView view = ManipulatorView::current();
    const int mx = chain ? chain->mouseX : 0, my = chain ? chain->mouseY : 0;
    glDepthFunc(GL_ALWAYS);
    if (part && part->kind == edgeKind) {
        const Vector A = unitVector(static_cast<EdgeObject*>(part)->direction);
        if (!isEdgeOn(view, A, Vector(), edgeOnThreshold())) {
            const int a = axisOf(A);
            for (int other = 0; other < 3; ++other)
                if (other != a) {
                    colourOf(unitAxes[other]);
                    drawInfiniteLine(Vector(), unitAxes[other]);
                }
            Vector n, f;
            if (mouseRay(view, mx, my, n, f)) {
                // The line goes to the raw plane hit under the mouse, while the disk drawn below
                // sits on the ring.
                const Vector H = intersectLineWithPlaneAtPoint(n, unitVector(f - n), A, Vector());
                glColor3f(1.0f, 1.0f, 1.0f);
                drawLine3(Vector(), H);
            }
        }
    }
    Vector point;
    if (handlePoint(view, part, mx, my, point))
        drawScreenDisk(point, white, 4);
    drawScreenDisk(Vector(), white, 4);
    glDepthFunc(GL_LEQUAL);
}

// Leaves the depth function as it finds it, so the current depth test decides whether the disk
// shows.
void TransformFrame::drawHandlePoint(PickObject* part)
{
    const ManipulatorView view = ManipulatorView::current();
    Vector point;
    if (chain && handlePoint(view, part, chain->mouseX, chain->mouseY, point))
        drawScreenDisk(point, white, 4);
}
