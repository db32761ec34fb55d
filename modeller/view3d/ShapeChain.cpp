/*
 * Turns mouse and key input into moves and turns of a target entity, using a transform frame whose
 * faces slide along an axis and whose edges turn about one. A pick pass finds the handle under the
 * pointer, a press records where it was grabbed, and each drag step recomputes the frame and
 * copies its placement or orientation to the enclosing box that carries the member shapes. Amounts
 * sent to the target are totals: accumulated holds the running drag and offset the finished ones
 * on the same handle, with index 0 for translation and 1 for rotation. A release commits the drag
 * and refits the box. The hovered id, mode and kind are shared by picking, dragging and drawing,
 * so a press has to come before its drags and a release after them.
 */
#include "ShapeChain.h"

#include "ManipulatorShapes.h"
#include "TransformFrame.h"
#include "core/MatrixStack.h"
#include "core/PlaneLineGeometry.h"
#include "modeller/entities/Global3DEntity.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

void identity16(double m[16])
{
    std::fill(m, m + 16, 0.0);
    m[0] = m[5] = m[10] = m[15] = 1.0;
}

// The signed angle of a rotation vector about axis, folded into (-pi, pi].
double foldedAngle(const Vector& axis, double angle)
{
    // Going through a matrix and back drops whole turns, and the product with axis restores the
    // sign. About z, an angle of 270 degrees comes back as -90. axis must have unit length.
    double R[9], q[3];
    const double r[3] = {axis.x * angle, axis.y * angle, axis.z * angle};
    rotvec2mat(r, R);
    mat2rotvec(R, q);
    return axis * Vector(q[0], q[1], q[2]);
}

}  // namespace

// ---- settings ----------------------------------------------------------------

ManipulationSettings::ManipulationSettings()
    : modes{{{"Translation mode", 'T', false},
             {"Rotation mode", 'R', false},
             {"Free transform mode", 'F', false},
             {"Edit mode", 'E', false},
             {"Select shape mode", 'X', false},
             {"Spawn mode", 'S', false},
             {"Change shape mode", 'C', false},
             {"Delete mode", 4099, false},
             {"Draw mode", 'N', false}}}
{
}

// Switches the entries from edit to drawing together, which relies on their being consecutive and
// in the order of the modes table. The translation, rotation and free transform entries keep their
// state.
void ManipulationSettings::setManipulateOnly(bool b)
{
    manipulateOnly = b;
    editingAllowed = !b;
    for (int entry = edit; entry <= drawing; ++entry)
        modes[entry].enabled = !b;
}

void ManipulationSettings::setRotationAxes(bool x, bool y, bool z)
{
    rotationAxes[0] = x;
    rotationAxes[1] = y;
    rotationAxes[2] = z;
}

void ManipulationSettings::setTranslationAxes(bool x, bool y, bool z)
{
    translationAxes[0] = x;
    translationAxes[1] = y;
    translationAxes[2] = z;
}

void ManipulationSettings::setSymmetric(int axis, bool b)
{
    if (axis >= 0 && axis < 3)
        symmetric[axis] = b;
}

// The upper limit comes first. The values are kept for a symmetric axis too, but getLimits does
// not return them until symmetry is switched off.
void ManipulationSettings::setLimits(int axis, double upperLimit, double lowerLimit)
{
    if (axis < 0 || axis > 2)
        return;
    limits[axis][0] = upperLimit;
    limits[axis][1] = lowerLimit;
}

// A symmetric axis answers with plus and minus symmetricLimit, one value shared by the three axes.
// For an axis outside 0 to 2 the result is false and the output arguments are left untouched.
bool ManipulationSettings::getLimits(int axis, double& upperLimit, double& lowerLimit, bool& isSymmetric) const
{
    if (axis < 0 || axis > 2)
        return false;
    isSymmetric = symmetric[axis];
    if (isSymmetric) {
        upperLimit = symmetricLimit;
        lowerLimit = -symmetricLimit;
    } else {
        upperLimit = limits[axis][0];
        lowerLimit = limits[axis][1];
    }
    return true;
}

// ---- chain -------------------------------------------------------------------

ShapeChain::ShapeChain(Global3DEntity* target, const Vector& centre, const Vector& orientationVector,
                       const Vector& size, const double frame16[16])
    : target(target), settings_(std::make_unique<ManipulationSettings>())
{
    identity16(startOrientation);
    referenceBox.reset(buildBox(Vector(), Vector(3, 0, 0), Vector(0, 0, 3), Vector(0, 3, 0), this));

    std::memcpy(frameMatrix, frame16, sizeof frameMatrix);
    // Elements 12 to 14 are the translation of a column-major matrix; clearing them leaves only
    // the directional part.
    frameMatrix[12] = frameMatrix[13] = frameMatrix[14] = 0.0;

    double R[9];
    const double r[3] = {orientationVector.x, orientationVector.y, orientationVector.z};
    rotvec2mat(r, R);
    const Vector C0(R[0], R[3], R[6]), C1(R[1], R[4], R[7]), C2(R[2], R[5], R[8]);
    const Vector a = C0 * (size.x / 2.0), b = C1 * (size.z / 2.0), c = C2 * (size.y / 2.0);
    const Vector da = unitVector(a), db = unitVector(b), dc = unitVector(c);
    const double la = vectorLength(a), lb = vectorLength(b), lc = vectorLength(c);
    // Half axes are passed in the order x, z, y here and throughout the chain. They carry lengths
    // alone, as the directions go into the orientation matrix: a size of (4, 6, 2) gives 2 along
    // x, 1 along z and 3 along y.
    const Vector ha(la, 0, 0), hb(0, 0, lb), hc(0, lc, 0);

    enclosingBox.reset(buildBox(centre, ha, hb, hc, this));
    enclosingBox->kind = 0;
    double o[16];
    identity16(o);
    o[0] = da.x;
    o[1] = da.y;
    o[2] = da.z;
    o[4] = dc.x;
    o[5] = dc.y;
    o[6] = dc.z;
    o[8] = db.x;
    o[9] = db.y;
    o[10] = db.z;
    enclosingBox->setOrientationMatrix(o);

    frame.reset(buildTransformFrame(centre, ha, hb, hc, this));
    // The frame's handles must be found by id, but the frame is no member shape, so it stays out
    // of shapeMap and out of the fitting loops.
    registerParts(frame.get(), false);

    // Members live in the coordinates of the enclosing box, so this one sits at the origin and
    // takes its place and orientation from the box.
    members.emplace_back(buildBox(Vector(), ha, hb, hc, this));
    registerParts(members.back().get(), true);
    fitEnclosingBox();

    kind = 0;
    mode = transformMode;
    // Comes last because the frame copies its placement and half axes from the enclosing box,
    // which has just been fitted.
    placeFrame();
}

ShapeChain::~ShapeChain() = default;

// Enters a shape and its vertices, edges and faces under their ids. The maps hold plain pointers
// and own nothing, so entries must not outlive their shape. An id already present keeps its first
// entry.
void ShapeChain::registerParts(Shape* shape, bool asMember)
{
    for (int i = 0; i < shape->getVertexCount(); ++i)
        partMap.emplace(shape->getVertex(i)->id, shape->getVertex(i));
    for (int i = 0; i < shape->getEdgeCount(); ++i)
        partMap.emplace(shape->getEdge(i)->id, shape->getEdge(i));
    for (int i = 0; i < shape->getFaceCount(); ++i)
        partMap.emplace(shape->getFace(i)->id, shape->getFace(i));
    partMap.emplace(shape->id, shape);
    if (asMember)
        shapeMap.emplace(shape->id, shape);
}

PickObject* ShapeChain::part(int id) const
{
    const auto it = partMap.find(id);
    return it == partMap.end() ? nullptr : it->second;
}

ManipulatorView ShapeChain::view() const
{
    return viewSource ? viewSource() : ManipulatorView::current();
}

bool ShapeChain::mouseDistance(const Vector& point, const Vector& direction, double& distance) const
{
    return mouseDistanceAlongAxis(view(), point, direction, mouseX, mouseY, distance);
}

// targetSink, when set, replaces the direct change of the target. restart goes out with the first
// amount after a change of handle and is cleared here, so later amounts count as a continuation.
void ShapeChain::sendToTarget(const Vector& axis, double amount, int transformKind)
{
    if (targetSink)
        targetSink(axis, amount, transformKind, restart);
    else if (target)
        applyManipulationToObject(target, axis, amount, transformKind, restart ? 1 : 0);
    restart = false;
}

void ShapeChain::startFreeTransform()
{
    hovered = 0;
    mode = transformMode;
    kind = 2;
    freeTransform = true;
    placeFrame();
}

void ShapeChain::startTranslation()
{
    hovered = 0;
    mode = transformMode;
    kind = 0;
    freeTransform = false;
    placeFrame();
}

void ShapeChain::startRotation()
{
    hovered = 0;
    mode = transformMode;
    kind = 1;
    freeTransform = false;
    placeFrame();
}

// The window added last becomes the current one, and its repaint function replaces the earlier one
// for all windows.
void ShapeChain::addWindow(Repaint repaintWindow, ThreeDrawClass* window)
{
    repaint = std::move(repaintWindow);
    currentWindow = window;
    windows.push_back(window);
}

void ShapeChain::repaintAll()
{
    if (!repaint)
        return;
    // The current window is painted last and with feedbackPass set, which is what makes draw add
    // the feedback for the hovered or dragged handle there and in no other window.
    for (ThreeDrawClass* w : windows)
        if (w != currentWindow)
            repaint(w);
    if (currentWindow) {
        feedbackPass = true;
        repaint(currentWindow);
        feedbackPass = false;
    }
}

void ShapeChain::placeFrame()
{
    // Both running and finished amounts start again from zero, since they were measured from the
    // frame's former place.
    accumulated[0] = accumulated[1] = 0.0;
    offset[0] = offset[1] = 0.0;
    if (selected && shapeMap.count(selected)) {
        onSelection = 1;
        placeFrameOn(referenceBox.get());
    } else {
        onSelection = 0;
        placeFrameOn(enclosingBox.get());
    }
}

// Makes the frame coincide with a shape, taking over its id, placement, orientation and half axes.
// Sizes, major axis and radius are refreshed after the new half axes are in.
void ShapeChain::placeFrameOn(Shape* shape)
{
    frame->id = shape->id;
    frame->setPlacementMatrix(shape->placement);
    frame->setOrientationMatrix(shape->orientation);
    Vector a, b, c;
    shape->getLocalAxes(a, b, c);
    frame->setHalfAxes(a, b, c);
    frame->recentre();
    frame->updateSizes();
    frame->updateMajorAxis();
    frame->updateRadius();
    frameTarget = shape;
}

// ---- picking -----------------------------------------------------------------

void ShapeChain::drawPickPass()
{
    if (!settings_->manipulateOnly) {
        // Members are drawn under the enclosing box's matrices; the frame is drawn after the pop
        // because it carries the same placement itself.
        glPushMatrix();
        applyShapeMatrices(enclosingBox.get());
        for (auto& [id, shape] : shapeMap)
            shape->drawPickPass(mode);
        glPopMatrix();
    }
    if (mode == transformMode && onSelection == 0)
        frame->drawPickPass(kind);
}

// Draws the parts in colours that encode their ids and reads the one pixel under the pointer,
// unless a picker is installed. The result is left in hovered, where 0 means nothing. The GL path
// overwrites the colour and depth buffers, so the picture has to be painted again afterwards.
int ShapeChain::pickAtMouse()
{
    int index = -1;
    if (picker) {
        index = picker(*this);
    } else {
        GLint vp[4];
        glGetIntegerv(GL_VIEWPORT, vp);
        // The colour buffer group includes the clear colour, so the white set below does not leak
        // into normal drawing. Blending, lighting, dithering, smoothing and texturing are off
        // because a slightly changed colour would decode to another id.
        glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_LINE_BIT | GL_DEPTH_BUFFER_BIT);
        glDisable(GL_BLEND);
        glDisable(GL_LIGHTING);
        glDisable(GL_DITHER);
        glDisable(GL_LINE_SMOOTH);
        glDisable(GL_TEXTURE_2D);
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glMatrixMode(GL_MODELVIEW);
        glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        drawPickPass();
        glFinish();
        unsigned char pixel[4] = {255, 255, 255, 255};
        // Window rows count from the bottom, the mouse from the top: in a height of 600, mouseY =
        // 0 reads row 599. The clamp keeps the read inside the viewport even for a pointer on its
        // far edge.
        const int row = std::clamp(vp[3] - 1 - mouseY, 0, std::max(0, vp[3] - 1));
        const int column = std::clamp(mouseX, 0, std::max(0, vp[2] - 1));
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(vp[0] + column, vp[1] + row, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        glPopAttrib();
        // Red is the lowest byte, so a pixel of (5, 1, 0) is id 5 + 256 = 261. White is the
        // cleared background and means no hit.
        const int id = pixel[0] | (pixel[1] << 8) | (pixel[2] << 16);
        index = id == 0xFFFFFF ? -1 : id;
    }
    hovered = index < 0 ? 0 : index;
    return hovered;
}

// ---- mouse -------------------------------------------------------------------

int ShapeChain::onMouseMove(int x, int y, bool leftHeld)
{
    const ManipulatorView v = view();
    mouseX = std::clamp(x, 0, std::max(0, v.viewport[2]));
    mouseY = std::clamp(y, 0, std::max(0, v.viewport[3]));
    // No picking while the left button is held: the handle taken at the press stays in use even
    // when the pointer slides off it.
    if (lastKey != keyControl && !leftHeld && mode != idle) {
        pickAtMouse();
        repaintAll();
    }
    if (hovered <= 0 && mode != drawMode)
        return 0;
    if (leftHeld)
        onDrag();
    repaintAll();
    return 1;
}

// Finds the grabbed point in the frame's local coordinates, with the frame's centre as origin. For
// an edge it also decides edgeOn, which selects the drag method later. The result is false when
// the hovered part is neither an edge nor a face, and then no drag is set up.
bool ShapeChain::grabPoint(Vector& grab)
{
    PickObject* p = part(hovered);
    if (!p)
        return false;
    const ManipulatorView local = view().times(frame->placement).times(frame->orientation);
    grab = Vector();
    if (p->kind == edgeKind) {
        const Vector A = unitVector(static_cast<EdgeObject*>(p)->direction);
        double r = 0.0;
        for (int i = 0; i < frame->getEdgeCount(); ++i)
            r = std::max(r, vectorLength(frame->getEdge(i)->midpoint * 0.5));
        // Seen edge-on, the ring's plane is nearly parallel to the mouse ray and their
        // intersection is unreliable, so the grab is measured along a line across the ring and
        // held within its radius. Otherwise the ray meets the plane and the hit is moved out to
        // radius r.
        if (isEdgeOn(local, A, Vector(), edgeOnThreshold)) {
            edgeOn = true;
            const Vector w = TransformFrame::edgeOnDirection(local, A);
            double d = 0.0;
            mouseDistanceAlongAxis(local, Vector(), w, mouseX, mouseY, d);
            grab = w * std::clamp(d, -r, r);
            lineDirection = w;  // kept when the grab is the centre itself
        } else {
            edgeOn = false;
            Vector n, f;
            if (mouseRay(local, mouseX, mouseY, n, f))
                grab = unitVector(intersectLineWithPlaneAtPoint(n, unitVector(f - n), A, Vector())) * r;
        }
        return true;
    }
    if (p->kind == faceKind) {
        const Vector n = static_cast<FaceObject*>(p)->normal;
        double d = 0.0;
        mouseDistanceAlongAxis(local, Vector(), n, mouseX, mouseY, d);
        grab = n * d;
        return true;
    }
    return false;
}

void ShapeChain::beginTranslation(FaceObject* face, const Vector& grab)
{
    const Vector n = face->normal;
    // The local normal selects the axis whose limits apply, whatever its sign: (0, -1, 0) gives
    // axis 1. This must use the local normal, since the direction in the parent's frame may be
    // turned away from the axes.
    const int axis = std::fabs(n.x) > 0.5 ? 0 : (std::fabs(n.y) > 0.5 ? 1 : 2);
    axisDirection = frame->toParent(n);
    axisPoint = frame->toParent(face->centroid) + frame->getPosition();
    // Kept to be subtracted on each drag step, so the frame moves by the pointer's travel instead
    // of jumping to it. With the face centre 2 along the axis and a grab at 2.5, a pointer at 3.5
    // gives 2 + 1.5 - 2.5, a move of 1.
    grabOffset = frame->toParent(grab);
    limited = false;
    if (settings_->constrained) {
        limited = settings_->getLimits(axis, upper, lower, symmetricAxis);
        limitReference = settings_->reference;
    }
}

void ShapeChain::beginRotation(EdgeObject* edge, const Vector& grab)
{
    ringStart = frame->toParent(unitVector(grab));
    ringAxis = frame->toParent(unitVector(edge->direction));
    ringCentre = frame->getPosition();
    if (edgeOn) {
        Vector a, b, c;
        frame->getLocalAxes(a, b, c);
        double sizes[3] = {vectorLength(a), vectorLength(b), vectorLength(c)};
        std::sort(sizes, sizes + 3);
        // Built from half of the two larger axis lengths: lengths 2, 6 and 8 give the root of 9 +
        // 16, a radius of 5.
        lineRadius = std::sqrt(std::pow(0.5 * sizes[1], 2) + std::pow(0.5 * sizes[2], 2));
        lineStart = frame->toParent(grab);
        linePoint = lineStart + frame->getPosition();
        // A grab exactly at the centre has no direction, so the one left by grabPoint is used.
        // Both are still local at this point and need the same conversion.
        lineDirection = frame->toParent(vectorLength(grab) > 0.0 ? unitVector(grab) : lineDirection);
    }
    // The turn is later applied to this snapshot as a whole, so the steps of a drag do not pile up
    // rounding errors.
    frame->getOrientationMatrix(startOrientation);
}

int ShapeChain::onMousePress(int x, int y, int pressedButton)
{
    buttonDown = pressedButton == leftButton;
    button = pressedButton;
    if (pressedButton != leftButton)
        return 0;
    const ManipulatorView v = view();
    mouseX = std::clamp(x, 0, std::max(0, v.viewport[2]));
    mouseY = std::clamp(y, 0, std::max(0, v.viewport[3]));
    pickAtMouse();
    if (!visible)
        return 0;
    if (mode == transformMode) {
        if (hovered <= 0)
            return 0;
        onSelection = selected != 0 ? 1 : 0;
        Vector grab;
        if (grabPoint(grab)) {
            PickObject* p = part(hovered);
            if (p->kind == edgeKind) {
                kind = 1;
                beginRotation(static_cast<EdgeObject*>(p), grab);
            } else {
                kind = 0;
                beginTranslation(static_cast<FaceObject*>(p), grab);
            }
        }
    }
    const int k = kind == 1 ? 1 : 0;
    // A different handle starts a new total and tells the target so. Grabbing the same handle
    // again keeps offset, and the next drag continues from there.
    if (hovered != lastHandle) {
        restart = true;
        offset[k] = 0.0;
        accumulated[k] = 0.0;
    }
    lastHandle = hovered;
    lastKind = kind;
    repaintAll();
    return 0;
}

void ShapeChain::onDrag()
{
    spawnDistance = 0.0;
    if (mode == transformMode && onSelection == 0)
        dragTransform(enclosingBox.get());
}

// The frame is moved first and the shape then takes over its placement or orientation. Members
// follow because they are held in the box's coordinates.
void ShapeChain::dragTransform(Shape* shape)
{
    if (kind == 0) {
        dragTranslate();
        shape->setPlacementMatrix(frame->placement);
    } else if (kind == 1) {
        if (edgeOn)
            dragRotateEdgeOn();
        else
            dragRotate();
        shape->setOrientationMatrix(frame->orientation);
    }
}

void ShapeChain::dragTranslate()
{
    double t = 0.0;
    if (!mouseDistance(axisPoint, axisDirection, t))
        return;
    Vector f = axisPoint + axisDirection * t - grabOffset;
    if (limited) {
        const Vector fromReference = f - limitReference;
        // With symmetric limits u points from the reference to the wanted position, so s is a
        // plain distance; otherwise s is signed along the axis. With an upper limit of 10 and s =
        // 12, the position is pulled back by 2.
        const Vector u = symmetricAxis ? unitVector(fromReference) : axisDirection;
        const double s = fromReference * u;
        // Past a limit the frame and the target stop at the limit itself.
        if (s > upper)
            f += u * (upper - s);
        else if (s < lower)
            f += u * (lower - s);
    }
    const Vector g = frame->getPosition();
    double step = vectorLength(g - f);
    // The distance has no sign, so the direction decides it. Moving from 5 to 3, g - f points
    // along the axis, the sum with the axis has length 2 and the step becomes -2; moving forward,
    // the two cancel.
    if (vectorLength(unitVector(g - f) + axisDirection) > 1.0)
        step = -step;
    accumulated[0] += step;
    frame->applyToTarget(axisDirection, accumulated[0] + offset[0], 0);
    frame->setPosition(f);
}

void ShapeChain::finishRotation(double angle)
{
    // The angle is measured from the start of the drag, so it replaces the running amount rather
    // than adding to it.
    accumulated[1] = foldedAngle(ringAxis, angle);
    double start[9], turn[9], product[9];
    matrixBlockByRows(startOrientation, start);
    const double r[3] = {ringAxis.x * angle, ringAxis.y * angle, ringAxis.z * angle};
    rotvec2mat(r, turn);
    mmul33(start, turn, product);
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            frame->orientation[row * 4 + col] = product[row * 3 + col];
    const double total = accumulated[1] + offset[1];
    // The sum needs folding again: 170 degrees finished plus 20 running is 190, which is sent as
    // -170.
    frame->applyToTarget(ringAxis, foldedAngle(ringAxis, total), 1);
}

void ShapeChain::dragRotate()
{
    Vector n, f;
    if (!mouseRay(view(), mouseX, mouseY, n, f))
        return;
    // The turn is read where the mouse ray meets the plane of the ring. The length of h cancels in
    // atan2, so the pointer need not stay on the ring, but at the exact centre there is no
    // direction and the step is dropped.
    const Vector H = intersectLineWithPlaneAtPoint(n, unitVector(f - n), ringAxis, ringCentre);
    const Vector h = H - ringCentre;
    if (vectorLength(h) == 0.0)
        return;
    // The start angle minus the current one, measured about the ring axis;
    // the same as turning the axis onto z and comparing the polar angles, but
    // without the turn, which has no unique answer for an axis along z.
    const double angle = std::atan2(crossProduct(h, ringStart) * ringAxis, h * ringStart);
    finishRotation(angle);
}

void ShapeChain::dragRotateEdgeOn()
{
    double d = 0.0;
    if (!mouseDistance(linePoint, lineDirection, d) || lineRadius <= 0.0)
        return;
    const double g = lineStart * lineDirection;
    // g is where the grab lies on the line, so g + d is kept between minus and plus lineRadius.
    // With a radius of 5 and g = 1, d may run from -6 to 4; a full radius of travel is a quarter
    // turn, so 4 gives 72 degrees.
    if (d > lineRadius - g)
        d = lineRadius - g;
    else if (d < -(lineRadius + g))
        d = -(lineRadius + g);
    finishRotation(d / lineRadius * M_PI / 2.0);
}

int ShapeChain::onMouseRelease()
{
    if (button == leftButton && mode == transformMode && hovered > 0) {
        commitDrag();
        fitEnclosingBox();
        // The press narrowed kind to the grabbed handle; free transform needs both sorts of handle
        // again.
        if (freeTransform)
            kind = 2;
        limited = false;
        upper = lower = 0.0;
        limitReference = Vector();
        fitEnclosingBox();
        recentreEnclosingBox();
        repaintAll();
    }
    if (button != rightButton) {
        button = noButton;
        buttonDown = false;
    } else if (!windows.empty() || endManipulation) {
        if (endManipulation)
            endManipulation(true);  // may delete this chain
        return 0;
    }
    return 0;
}

// Moves the running amount into offset, so that another drag on the same handle sends a total that
// includes this one.
void ShapeChain::commitDrag()
{
    const int k = kind == 1 ? 1 : 0;
    offset[k] += accumulated[k];
    accumulated[k] = 0.0;
    identity16(startOrientation);
}

void ShapeChain::fitEnclosingBox()
{
    Vector lo, hi;
    enclosingBox->getBounds(hi, lo);  // swapped, as the bounds update starts
    for (auto& [id, shape] : shapeMap)
        for (int i = 0; i < shape->getVertexCount(); ++i) {
            // Vertices are brought from the member's coordinates into the enclosing box's, the
            // frame in which the bounds are kept.
            const Vector p = shape->toParent(shape->getVertex(i)->position) + shape->getPosition();
            lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
            hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
        }
    enclosingBox->recentre();
    enclosingBox->updateSizes();
    enclosingBox->setBounds(lo, hi);
    enclosingBox->setHalfAxes(Vector((hi.x - lo.x) / 2.0, 0, 0), Vector(0, 0, (hi.z - lo.z) / 2.0),
                              Vector(0, (hi.y - lo.y) / 2.0, 0));
}

// Makes the bounds symmetric about the box's origin without moving anything on screen: members
// shift by -c and the box by c, turned into its parent's frame. For x from -1 to 5, c is 2, the
// bounds become -3 to 3, members go back by 2 and the box forward by 2.
void ShapeChain::recentreEnclosingBox()
{
    Vector lo, hi;
    enclosingBox->getBounds(lo, hi);
    const Vector c = (lo + hi) / 2.0;
    enclosingBox->setBounds(lo - c, hi - c);
    enclosingBox->setHalfAxes(Vector((hi.x - lo.x) / 2.0, 0, 0), Vector(0, 0, (hi.z - lo.z) / 2.0),
                              Vector(0, (hi.y - lo.y) / 2.0, 0));
    for (auto& [id, shape] : shapeMap)
        shape->setPosition(shape->getPosition() - c);
    enclosingBox->setPosition(enclosingBox->getPosition() + enclosingBox->toParent(c));
}

// ---- keys --------------------------------------------------------------------

void ShapeChain::endSelection()
{
    selected = 0;
    onSelection = 0;
}

int ShapeChain::onKeyPress(int key)
{
    const ManipulationSettings& s = *settings_;
    switch (key) {
    case keyT:
        if (s.isEnabled(ManipulationSettings::translation))
            startTranslation();
        break;
    case keyR:
        if (s.isEnabled(ManipulationSettings::rotation))
            startRotation();
        break;
    case keyF:
        if (s.isEnabled(ManipulationSettings::freeTransform))
            startFreeTransform();
        break;
    case keyD:
        visible = !visible;
        break;
    case keyEscape:
        hovered = 0;
        if (!windows.empty() || endManipulation) {
            if (endManipulation)
                endManipulation(false);  // may delete this chain
        }
        // Returns without the repaint and the lastKey update below, as both would touch a chain
        // the callback may have deleted.
        return 0;
    case keyX:
        if (s.isEnabled(ManipulationSettings::selectShape)) {
            kind = 0;
            freeTransform = false;
            hovered = 0;
            mode = selectMode;
        }
        break;
    case keyN:
        if (s.isEnabled(ManipulationSettings::drawing)) {
            kind = 0;
            freeTransform = false;
            hovered = 0;
            mode = drawMode;
        }
        break;
    case keyE:
    case keyS:
    case keyC:
    case keyH:
    case keyDelete: {
        const int entry = key == keyE        ? ManipulationSettings::edit
                          : key == keyS      ? ManipulationSettings::spawn
                          : key == keyDelete ? ManipulationSettings::remove
                                             : ManipulationSettings::changeShape;
        if (!s.isEnabled(entry))
            break;
        // A maxShapes of 0 means no limit; otherwise spawning is refused once the member count has
        // reached it.
        if (key == keyS && s.maxShapes != 0 && int(shapeMap.size()) >= s.maxShapes)
            break;
        endSelection();
        kind = 0;
        freeTransform = false;
        hovered = 0;
        mode = key == keyE ? editMode : key == keyS    ? spawnMode
                                    : key == keyDelete ? deleteMode
                                                       : changeMode;
        break;
    }
    default:
        break;
    }
    repaintAll();
    // Kept for onMouseMove, which stops hover picking while the last key was control; the next key
    // that gets here lifts that again.
    lastKey = key;
    return 0;
}

// ---- drawing -----------------------------------------------------------------

void ShapeChain::draw()
{
    if (!visible)
        return;
    // The depth function is saved and put back at the end, so a change made by the drawing calls
    // between does not reach the caller. Blending and line width are not saved: they end as off
    // and 1.
    GLint depthFunction = GL_LEQUAL;
    glGetIntegerv(GL_DEPTH_FUNC, &depthFunction);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    if (!settings_->manipulateOnly) {
        glPushMatrix();
        applyShapeMatrices(enclosingBox.get());
        for (auto& [id, shape] : shapeMap)
            shape->draw(mode);
        glPopMatrix();
    }
    if (onSelection == 0 && mode == transformMode) {
        PickObject* p = hovered > 0 ? part(hovered) : nullptr;
        if (!p)
            frame->draw(kind);
        else
            frame->drawHoveredHandle(p);
        if (feedbackPass && p) {
            glPushMatrix();
            applyShapeMatrices(frame.get());
            if (buttonDown)
                frame->drawDraggedHandle(p);
            else
                frame->drawHandlePoint(p);
            glPopMatrix();
        }
    }
    glDisable(GL_BLEND);
    glDepthFunc(static_cast<GLenum>(depthFunction));
    glLineWidth(1.0f);
}
