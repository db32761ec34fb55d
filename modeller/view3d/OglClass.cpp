/*
 * Draws a window's 3D scene with legacy OpenGL inside a Qt widget, and handles the camera, the
 * projection and the lasso feedback over the picture. The camera is two column-major matrices
 * reached through the window: a rotation, and a translation whose last column is minus the eye. A
 * picture comes either from paintGL or straight from drawNow, which sets skipNextPaint so that the
 * next paintGL keeps what was drawn. render stores the viewport, and the overlays measure in it.
 * The view of a closed window can wait with its context for the next window, so the GL state
 * pushed at set-up must balance.
 */
#include "OglClass.h"

#include "SingleScanWindow.h"
#include "ThreeDrawClass.h"
#include "ToolFramework.h"
#include "XorOverlay.h"

#include "modeller/shell/DebugFlags.h"
#include "modeller/shell/RunLog.h"

#include "modeller/model/RotVkNode.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <QCoreApplication>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QPointer>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace {

// Mesa's software renderers sort each frame's points into scene memory,
// tens of megabytes a scene and more than a hundred for the scenes of a
// frame of tens of millions of points, taken from the heap in small blocks
// and freed when a scene is drawn. With the C library's starting settings
// the freed top of the heap goes back to the system at once, and the next
// scene faults every page of it in again: a fifth or more of a large
// redraw's time. On such a renderer the heap keeps its freed top (up to
// 256 MB, no more than a frame takes anyway) and serves blocks below 32 MB
// itself, as its own adjustment does in a long run; a GPU's driver leaves
// the settings alone. Once per program, from the first view's GL set-up.
void keepSoftwareRendererScratch()
{
#if defined(__GLIBC__)
    static bool decided = false;
    if (decided)
        return;
    // Set before the renderer is looked at, so a missing name or a hardware driver settles the
    // question too and later views don't ask again.
    decided = true;
    const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    if (renderer == nullptr)
        return;
    // The name is searched rather than compared, because the driver's string holds more than the
    // bare name.
    const bool software = std::strstr(renderer, "llvmpipe") != nullptr || std::strstr(renderer, "softpipe") != nullptr ||
                          std::strstr(renderer, "Software Rasterizer") != nullptr;
    if (!software)
        return;
    // Setting either threshold by hand ends glibc's own adjustment of both, so the two are set
    // together.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
#endif
}

// c = a b, column-major 4 x 4.
void multiply4(const double* a, const double* b, double* c)
{
    // Gathered in a local array, so c may be the same array as a or b.
    double r[16];
    for (int col = 0; col < 4; ++col)
        for (int row = 0; row < 4; ++row) {
            // Element (row, col) sits at col * 4 + row. For example r[12], row 0 of column 3, is
            // a[0] b[12] + a[4] b[13] + a[8] b[14] + a[12] b[15].
            double sum = 0.0;
            for (int k = 0; k < 4; ++k)
                sum += a[k * 4 + row] * b[col * 4 + k];
            r[col * 4 + row] = sum;
        }
    std::memcpy(c, r, sizeof r);
}

// The 3 x 3 rotation (row-major m[row][col]) by angle about the unit axis.
void axisAngle(const Vector& u, double angle, double m[3][3])
{
    // The angle is in radians and positive turns follow the right-hand rule. About (0, 0, 1) by 90
    // degrees c = 0, s = 1 and t = 1, so the rows become (0, -1, 0), (1, 0, 0), (0, 0, 1) and x
    // turns into y. An axis that is not of unit length would distort as well as turn.
    const double c = std::cos(angle), s = std::sin(angle), t = 1.0 - c;
    m[0][0] = t * u.x * u.x + c;
    m[0][1] = t * u.x * u.y - s * u.z;
    m[0][2] = t * u.x * u.z + s * u.y;
    m[1][0] = t * u.x * u.y + s * u.z;
    m[1][1] = t * u.y * u.y + c;
    m[1][2] = t * u.y * u.z - s * u.x;
    m[2][0] = t * u.x * u.z - s * u.y;
    m[2][1] = t * u.y * u.z + s * u.x;
    m[2][2] = t * u.z * u.z + c;
}

// m v with v as a column. It takes the row-major m of axisAngle, not the column-major arrays that
// GL gets.
Vector applyRows(const double m[3][3], const Vector& v)
{
    return Vector(m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z, m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
                  m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z);
}

// Row i of the upper 3 x 3 of a column-major matrix: a camera axis in world terms.
Vector rowOf(const double* r, int i) { return Vector(r[i], r[i + 4], r[i + 8]); }

// The camera turned by m about its centre: every world direction d is seen
// as R m^T d, so the rotation's upper 3 x 3 becomes R m^T.
void turnCamera(double* r, const double m[3][3])
{
    // Each element of a row of r goes into three results, so writing in place would spoil the
    // later ones. Reading m[j][k] instead of m[k][j] is the transpose.
    double out[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double sum = 0.0;
            for (int k = 0; k < 3; ++k)
                sum += r[i + 4 * k] * m[j][k];
            out[i][j] = sum;
        }
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r[i + 4 * j] = out[i][j];
}

// Zero for a zero vector, so callers that normalise test the result before they divide.
double length(const Vector& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// The matrix gluPerspective makes, but without a context. fovy is the full vertical angle in
// degrees, and pi / 360 halves it and turns it into radians: 90 gives tan 45 = 1, so f = 1. A zero
// aspect or near equal to far would divide by zero.
void perspectiveMatrix(double fovy, double aspect, double near, double far, double* m)
{
    std::fill(m, m + 16, 0.0);
    const double f = 1.0 / std::tan(fovy * std::numbers::pi / 360.0);
    m[0] = f / aspect;
    m[5] = f;
    m[10] = (far + near) / (near - far);
    m[11] = -1.0;
    m[14] = 2.0 * far * near / (near - far);
}

// The matrix glOrtho makes, with its argument order. With l = 0 and r = 800, m[0] is 0.0025 and
// m[12] is -1, so x = 0 lands on -1 and x = 800 on 1. Each pair of bounds must differ, or a
// division by zero follows.
void orthoMatrix(double l, double r, double b, double t, double n, double f, double* m)
{
    std::fill(m, m + 16, 0.0);
    m[0] = 2.0 / (r - l);
    m[5] = 2.0 / (t - b);
    m[10] = -2.0 / (f - n);
    m[12] = -(r + l) / (r - l);
    m[13] = -(t + b) / (t - b);
    m[14] = -(f + n) / (f - n);
    m[15] = 1.0;
}

}  // namespace

// A null window is allowed, and prepareFor makes such a view. Perspective and the slots are then
// set later, in makeFor, which must do the same steps as the end of this constructor.
OglClass::OglClass(threeDrawClass_c* w, QWidget* parent)
    : QOpenGLWidget(parent), window(w), pickStore(std::make_unique<PickingStore>(this))
{
    setObjectName("OglClass");
    // Depth 24, no multisampling, a compatibility profile: the legacy GL of
    // display lists and selection.
    QSurfaceFormat format = QSurfaceFormat::defaultFormat();
    format.setDepthBufferSize(24);
    format.setSamples(0);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    // Has to come before the widget creates its context, which is when Qt reads the format.
    setFormat(format);
    // A highlight redraw paints over the last picture instead of a cleared one.
    setUpdateBehavior(QOpenGLWidget::PartialUpdate);
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(100, 100);
    if (window == nullptr)
        return;
    // A window's view starts in perspective.
    window->setPerspective(true);
    // The bindings reach the window's own operations.
    window->connectViewSlots(this);
}

// The pick buffer is dropped while the context is current, since GL objects can only be freed
// there. The second reset matters only for a view without a context.
OglClass::~OglClass()
{
    pickStore->setMode(0);
    if (pickBuffer && context() != nullptr) {
        makeCurrent();
        pickBuffer.reset();
        doneCurrent();
    }
    pickBuffer.reset();
    pickStore.reset();
    lassoPoints.clear();
}

// Hands out the window's own array, not a copy: the camera methods here write through it. The
// window must not be null.
double* OglClass::rotation() const { return window->getViewRotation(); }
double* OglClass::translation() const { return window->getViewTranslation(); }

int OglClass::pixelWidth() const { return std::max(1, static_cast<int>(width() * devicePixelRatioF())); }
int OglClass::pixelHeight() const { return std::max(1, static_cast<int>(height() * devicePixelRatioF())); }

// ---------------------------------------------------------------- camera

Vector OglClass::getViewDirection() const { return window->getViewDirection(); }

const Vector& OglClass::getViewCentre() const { return window->getViewCentre(); }

Vector OglClass::getEyePosition() const { return window->getEyePosition(); }

void OglClass::setEyePosition(double x, double y, double z)
{
    cancelPickMode();
    window->setEyePosition(x, y, z);
    update();
}

void OglClass::setViewCentre(const Vector& centre)
{
    window->setViewCentre(centre);
    // The flags and the tool actions change together here: no centre pick pending, no viewpoint
    // rotation, action 1 on, actions 3 and 4 off.
    centrePickPending = 0;
    viewpointRotation = false;
    setToolAction(1, true);
    setToolAction(3, false);
    setToolAction(4, false);
    update();
}

void OglClass::setViewpoint(const Vector& direction, const Vector& up)
{
    if (flightMode == 0) {
        window->setViewpoint(direction, up);
    } else {
        // In flight mode the up vector is not used. The direction becomes two angles, from which
        // updateFlightView builds the camera; h is its horizontal length.
        const double h = std::sqrt(direction.x * direction.x + direction.y * direction.y);
        if (h == 0.0 && direction.z == 0.0)
            return;  // no direction to look along
        // The azimuth counts from world y: (0, 1, 0) gives 0 and (1, 0, 0) gives -90. With h = 0
        // there is no heading to read, so the last azimuth stays.
        if (h > 0.0)
            azimuth = -std::atan2(direction.x / h, direction.y / h) * 180.0 / std::numbers::pi;
        // Straight up or down: as steep as the flight camera goes.
        elevation = h > 0.0 ? std::atan2(direction.z / h, 1.0) * 180.0 / std::numbers::pi + 90.0
                            : (direction.z > 0.0 ? 175.0 : 5.0);
        // The elevation is 90 for a level look, 135 for 45 degrees upward. A direction 89 degrees
        // up would come to 179 and is cut to 175.
        elevation = std::clamp(elevation, 5.0, 175.0);
        // keepEye is true, so the camera turns on the spot and the angle and centre arguments have
        // no effect.
        updateFlightView(true, 0.0, getEyePosition(), true);
    }
    update();
}

// Orbits the camera about a point by an angle in radians, round its own axis: 0 right, 1 up, 2
// backwards. The eye moves and the orientation turns by the same rotation, so the point keeps its
// place in the picture. Nothing is repainted here.
void OglClass::rotateAboutPoint(const Vector& point, int axis, double angle)
{
    if (axis < 0 || axis > 2)
        return;
    double* r = rotation();
    double* t = translation();
    const Vector eye(-t[12], -t[13], -t[14]);
    // The axis is read before turnCamera overwrites the rotation it comes from.
    Vector u = rowOf(r, axis);
    const double l = length(u);
    if (l == 0.0)
        return;
    u = u / l;
    double m[3][3];
    axisAngle(u, angle, m);
    turnCamera(r, m);
    // With the point at the eye, eye - point is zero and the eye stays where it is;
    // updateFlightView pitches the camera this way.
    const Vector moved = point + applyRows(m, eye - point);
    t[12] = -moved.x;
    t[13] = -moved.y;
    t[14] = -moved.z;
}

// Moves the view along a camera axis. In perspective the translation changes and the repaint is
// left to the caller; in orthographic mode the box shifts, or is resized for axis 2, and the new
// picture is drawn at once.
void OglClass::translateView(int axis, double amount)
{
    if (axis < 0 || axis > 2)
        return;
    if (isPerspective()) {
        double* t = translation();
        const Vector row = rowOf(rotation(), axis);
        t[12] += amount * row.x;
        t[13] += amount * row.y;
        t[14] += amount * row.z;
        window->setEyePosition(-t[12], -t[13], -t[14]);
        return;
    }
    if (deltaIncrement == 0.0)
        return;
    // The amount in steps of deltaIncrement, each worth one pixel of the box. An amount of 0.5
    // with an increment of 0.1 is 5 steps; on a box 10 wide shown over 1000 pixels that shifts it
    // by 0.05.
    const double n = amount / deltaIncrement;
    const double w = pixelWidth(), h = pixelHeight();
    if (axis == 0) {
        const double d = n * (orthoRight - orthoLeft) / w;
        orthoLeft += d;
        orthoRight += d;
    } else if (axis == 1) {
        const double d = n * (orthoTop - orthoBottom) / h;
        orthoTop += d;
        orthoBottom += d;
    } else {
        // Moving along the view direction changes no size without perspective, so the box is
        // scaled about its centre instead. A positive d shrinks it and enlarges the picture.
        const double d = n * (orthoTop - orthoBottom) / h;
        const double cx = (orthoLeft + orthoRight) / 2.0, cy = (orthoTop + orthoBottom) / 2.0;
        const double half = (orthoRight - orthoLeft) / 2.0;
        // Refuses a half width below 0.1, which would soon turn the box inside out, and a zero
        // one, which the ratio below divides by.
        if (half - d < 0.1 || half == 0.0)
            return;
        // Keeps the height in proportion. A box 20 wide and 10 high has half = 10 and ratio = 0.5;
        // with d = 1 it becomes 18 wide and 9 high.
        const double ratio = (orthoTop - cy) / half;
        const double w2 = half - d;
        orthoLeft = cx - w2;
        orthoRight = cx + w2;
        orthoTop = cy + ratio * w2;
        orthoBottom = cy - ratio * w2;
    }
    setOrthographicBox(orthoTop, orthoBottom, orthoLeft, orthoRight, orthoNear, orthoFar);
}

// Unless keepEye is set, the eye first orbits the centre by angle degrees, about world z or the
// camera's own x axis. The orientation is then built afresh from azimuth and elevation, not turned
// on from the old one, so rounding errors don't pile up and no roll creeps in.
void OglClass::updateFlightView(bool keepEye, double angle, const Vector& centre, bool aboutZ)
{
    double* r = rotation();
    double* t = translation();
    Vector eye(-t[12], -t[13], -t[14]);
    if (!keepEye && angle != 0.0) {
        Vector u = aboutZ ? Vector(0, 0, 1) : rowOf(r, 0);
        const double l = length(u);
        if (l > 0.0) {
            double m[3][3];
            axisAngle(u / l, angle * std::numbers::pi / 180.0, m);
            eye = centre + applyRows(m, eye - centre);
            t[12] = -eye.x;
            t[13] = -eye.y;
            t[14] = -eye.z;
        }
    }
    // The camera turned by the azimuth about world z, then pitched by the
    // elevation (90 looks level) about its own x axis.
    double m[3][3];
    axisAngle(Vector(0, 0, 1), azimuth * std::numbers::pi / 180.0, m);
    // turnCamera's R m^T with R the identity, hence the swapped indices.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r[i + 4 * j] = m[j][i];
    rotateAboutPoint(eye, 0, elevation * std::numbers::pi / 180.0);
}

// Returns the change that really took place, so that a caller can turn other things by the same
// amount: at 170 a delta of 10 sets 175 and returns 5.
double OglClass::clampElevation(double delta)
{
    const double before = elevation;
    elevation = std::clamp(elevation + delta, 5.0, 175.0);
    return elevation - before;
}

// The window is given the eye as well, with the signs of elements 12 to 14 turned. Like the single
// setters below, this does not repaint.
void OglClass::setViewMatrices(const double r[16], const double t[16])
{
    std::memcpy(rotation(), r, 16 * sizeof(double));
    std::memcpy(translation(), t, 16 * sizeof(double));
    window->setEyePosition(-t[12], -t[13], -t[14]);
}

void OglClass::getViewRotation(double out[16]) const { std::memcpy(out, rotation(), 16 * sizeof(double)); }
void OglClass::getViewTranslation(double out[16]) const { std::memcpy(out, translation(), 16 * sizeof(double)); }
void OglClass::setViewRotation(const double in[16]) { std::memcpy(rotation(), in, 16 * sizeof(double)); }
void OglClass::setViewTranslation(const double in[16])
{
    std::memcpy(translation(), in, 16 * sizeof(double));
    window->setEyePosition(-in[12], -in[13], -in[14]);
}
// The link matrices are a second camera: renderForLink uses them when its view is not fixed, and
// the window's own camera stays untouched.
void OglClass::setLinkRotation(const double in[16]) { std::memcpy(linkRotation, in, sizeof linkRotation); }
void OglClass::setLinkTranslation(const double in[16]) { std::memcpy(linkTranslation, in, sizeof linkTranslation); }

// ---------------------------------------------------------------- projection

// A view without its window yet projects as a window's view starts.
bool OglClass::isPerspective() const { return window == nullptr || window->isPerspective(); }

void OglClass::setNear(double d, bool redraw)
{
    nearPlane = std::max(d, 0.001);
    // Written as a negated comparison so that a NaN ends up here too. With the far plane at 10, a
    // request for 12 gives 9.998.
    if (!(nearPlane < farPlane))
        nearPlane = farPlane - 0.002;
    if (redraw && isValid()) {
        makeCurrent();
        reloadProjection(1, 1);
        paint();
    }
}

void OglClass::setFar(double d, bool redraw)
{
    farPlane = std::max(d, 0.001);
    // The counterpart of the test in setNear: with the near plane at 10, a request for 5 gives
    // 10.002.
    if (!(farPlane > nearPlane))
        farPlane = nearPlane + 0.002;
    if (redraw && isValid()) {
        makeCurrent();
        reloadProjection(1, 1);
        paint();
    }
}

// Works out what render would load, for a picture of any size and without touching GL, so no
// context need be current. The size matters only in perspective; the orthographic box is used as
// it stands. A height of zero counts as an aspect of 1.
void OglClass::viewMatrices(int w, int h, double projection[16], double modelView[16]) const
{
    const double aspect = h > 0 ? static_cast<double>(w) / h : 1.0;
    if (isPerspective())
        perspectiveMatrix(fieldOfView, aspect, nearPlane, farPlane, projection);
    else
        orthoMatrix(orthoLeft, orthoRight, orthoBottom, orthoTop, orthoNear, orthoFar, projection);
    multiply4(rotation(), translation(), modelView);
}

// Multiplies onto the current matrix, so the caller decides what is loaded beneath;
// reloadProjection puts the identity there. A kind of -1 asks the window, 0 is orthographic and
// other values are perspective. An orientation of -1 swaps bottom and top, which turns an
// orthographic picture upside down and does nothing in perspective.
void OglClass::setProjection(int orientation, int kind)
{
    const bool persp = kind == -1 ? isPerspective() : kind != 0;
    if (persp) {
        gluPerspective(fieldOfView, static_cast<double>(pixelWidth()) / pixelHeight(), nearPlane, farPlane);
    } else {
        const double bottom = orientation == -1 ? orthoTop : orthoBottom;
        const double top = orientation == -1 ? orthoBottom : orthoTop;
        glOrtho(orthoLeft, orthoRight, bottom, top, orthoNear, orthoFar);
    }
    glGetDoublev(GL_PROJECTION_MATRIX, projectionMatrix);
}

// Leaves the modelview matrix as the current one, and setUpContext loads its identity straight
// after on the strength of that.
void OglClass::reloadProjection(int orientation, int kind)
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    setProjection(orientation, kind);
    glMatrixMode(GL_MODELVIEW);
}

// Only stores the box; neither the kind of projection nor the picture changes. The order is top,
// bottom, left, right, unlike orthoMatrix, and a mix-up would still compile.
void OglClass::storeOrthographicBox(double top, double bottom, double left, double right, double near, double far)
{
    orthoTop = top;
    orthoBottom = bottom;
    orthoLeft = left;
    orthoRight = right;
    orthoNear = near;
    orthoFar = far;
}

void OglClass::getOrthographicBox(double& top, double& bottom, double& left, double& right) const
{
    top = orthoTop;
    bottom = orthoBottom;
    left = orthoLeft;
    right = orthoRight;
}

void OglClass::setOrthographicBox(double top, double bottom, double left, double right, double near, double far)
{
    storeOrthographicBox(top, bottom, left, right, near, far);
    window->setPerspective(false);
    // Without a context there is nothing to draw into. The box and the kind are stored already, so
    // the requested update will show them.
    if (!isValid()) {
        update();
        return;
    }
    makeCurrent();
    glViewport(0, 0, pixelWidth(), pixelHeight());
    glGetIntegerv(GL_VIEWPORT, viewport);
    reloadProjection(1, -1);
    paint();
}

// Leaves the stored orthographic box alone, so it is still there for a later switch back.
void OglClass::setPerspectiveProjection()
{
    window->setPerspective(true);
    if (!isValid()) {
        update();
        return;
    }
    makeCurrent();
    glViewport(0, 0, pixelWidth(), pixelHeight());
    glGetIntegerv(GL_VIEWPORT, viewport);
    reloadProjection(1, -1);
    paint();
}

void OglClass::setViewDistance(double distance)
{
    if (!(distance > 0.0) || !std::isfinite(distance))
        return;
    // Sizes the orthographic box to show what perspective shows at this distance. With a field of
    // view of 90 and a distance of 10, half is 10 and the box 20 high; at an aspect of 2 it is 40
    // wide. The depth range reaches 10000 to either side.
    const double half = distance * std::tan(fieldOfView * std::numbers::pi / 360.0);
    const double aspect = static_cast<double>(pixelWidth()) / pixelHeight();
    const double depth = std::max(1000.0, 1000.0 * distance);
    storeOrthographicBox(half, -half, -half * aspect, half * aspect, -depth, depth);
    update();
}

// The inverse of setViewDistance: a box 20 high at a field of view of 90 gives 10. It reads the
// box alone, so orthographic zooming changes the result and panning does not.
double OglClass::getViewDistance() const
{
    return (orthoTop - orthoBottom) / 2.0 / std::tan(fieldOfView * std::numbers::pi / 360.0);
}

void OglClass::viewCentreFrom(const Vector& centre, double distance)
{
    if (!(distance > 0.0) || !std::isfinite(distance))
        return;
    // The eye goes the same way along all three axes, and the square root of 3 makes the full
    // distance right: a distance of 3 gives 1.732 an axis, and 1.732 squared three times is 9.
    const double offset = distance / std::sqrt(3.0);
    window->setViewCentre(centre);
    window->setEyePosition(centre.x + offset, centre.y + offset, centre.z + offset);
    // Asks the window directly, so flight mode and its angles play no part here.
    window->setViewpoint(Vector(-1, -1, -1), Vector(0, 0, 1));
    setViewDistance(distance);
}

void OglClass::getBackgroundColour(double out[3]) const { std::copy(backgroundColour, backgroundColour + 3, out); }
void OglClass::setBackgroundColour(const double in[3]) { std::copy(in, in + 3, backgroundColour); }

// ---------------------------------------------------------------- points and flags

int OglClass::getSubDraw() const { return window->getOglClassSubDraw(); }
void OglClass::setSubDraw(int n) { window->setOglClassSubDraw(n); }

// Switches between 1 and the last other value, and returns whether a value other than 1 is now in
// force. From 5 the first call sets 1 and returns false, the next sets 5 and returns true.
bool OglClass::toggleSubDraw()
{
    if (getSubDraw() == 1) {
        setSubDraw(storedSubDraw);
        return storedSubDraw != 1;
    }
    storedSubDraw = getSubDraw();
    setSubDraw(1);
    return false;
}

void OglClass::setGroundPlaneShown(int on) { window->setGroundPlaneShown(on != 0); }
bool OglClass::isGroundPlaneShown() const { return window->isGroundPlaneShown(); }

bool OglClass::isCloudsOnly() const { return window->isCloudsOnly(); }

int OglClass::getViewMode() const { return window->getViewMode(); }

// ---------------------------------------------------------------- rendering

void OglClass::redraw()
{
    // Otherwise a flag left by a direct render would make the coming paint keep the old picture.
    skipNextPaint = false;
    ++redrawRequests;
    update();
}

void OglClass::render()
{
    ++paints;
    // A new picture carries no rubber feedback.
    if (!highlightOnly)
        segmentDrawn = false;
    // A change of the facet option reaches the next faceting.
    threeDrawClass_c::selectRefinement(window->facetFlag);
    glViewport(0, 0, pixelWidth(), pixelHeight());
    // Other drawing (overlays, passes) may have left its own projection.
    reloadProjection(1, -1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // Rotation first, then translation: a point is moved by minus the eye and only then turned.
    // Swapped, the scene would turn about the world's origin.
    glMultMatrixd(rotation());
    glMultMatrixd(translation());
    // After the camera matrices, because GL transforms a light's position by the modelview matrix
    // in force when it is set.
    setUpLights();
    glGetDoublev(GL_PROJECTION_MATRIX, projectionMatrix);
    glGetDoublev(GL_MODELVIEW_MATRIX, modelviewMatrix);
    glGetIntegerv(GL_VIEWPORT, viewport);
    glClearColor(static_cast<float>(backgroundColour[0]), static_cast<float>(backgroundColour[1]),
                 static_cast<float>(backgroundColour[2]), 0.0f);
    // The objects read the redraw's kind from their window as they draw.
    window->setHighlightOnlyRedraw(highlightOnly != 0);
    window->setClearHighlights(clearingHighlights != 0);
    if (!highlightOnly)
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_ACCUM_BUFFER_BIT);
    drawScene(1);
    glFlush();
    // The flags hold for this one drawing; left set, they would make the next ordinary one count
    // as a highlight pass.
    window->setHighlightOnlyRedraw(false);
    window->setClearHighlights(false);
}

// Needs the context made current by its caller. Unlike render it clears to black, not to the
// background colour, and passes mode 2 to the scene, except in a highlight pass, which keeps the
// picture and draws with mode 1.
void OglClass::renderForLink(bool fixedView)
{
    ++paints;
    glViewport(0, 0, pixelWidth(), pixelHeight());
    reloadProjection(1, -1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    if (fixedView) {
        glMultMatrixd(rotation());
        glMultMatrixd(translation());
    } else {
        glMultMatrixd(linkRotation);
        glMultMatrixd(linkTranslation);
    }
    setUpLights();
    glGetDoublev(GL_PROJECTION_MATRIX, projectionMatrix);
    glGetDoublev(GL_MODELVIEW_MATRIX, modelviewMatrix);
    glGetIntegerv(GL_VIEWPORT, viewport);
    if (threeDrawDebug) {
        runLog << "renderForLink modelview:";
        for (double v : modelviewMatrix)
            runLog << " " << v;
        runLog << "\nrenderForLink projection:";
        for (double v : projectionMatrix)
            runLog << " " << v;
        runLog << std::endl;
    }
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    window->setHighlightOnlyRedraw(highlightOnly != 0);
    window->setClearHighlights(clearingHighlights != 0);
    if (highlightOnly) {
        drawScene(1);
    } else {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_ACCUM_BUFFER_BIT);
        drawScene(2);
    }
    glFlush();
    window->setHighlightOnlyRedraw(false);
    window->setClearHighlights(false);
}

// Draws before it returns, so members set just before the call and put back just after work like
// arguments; the highlight methods below depend on this.
void OglClass::drawNow()
{
    // Into the widget's own framebuffer, shown at the next paint, which
    // keeps the picture (partial updates).
    if (!isValid())
        return;
    makeCurrent();
    render();
    drawLassoOutline(0, 0);
    // The update only queues a paint. With the flag set, paintGL shows the finished picture
    // instead of drawing the scene a second time.
    skipNextPaint = true;
    QWidget::update();
}

void OglClass::paint() { drawNow(); }

void OglClass::showDrawnOverlay()
{
    // Without the flag the queued paint would render the scene afresh and wipe the overlay just
    // drawn.
    skipNextPaint = true;
    QWidget::update();
}

// Draws over the standing picture with the point count held at zero for the one pass, then puts
// the count back.
void OglClass::redrawHighlighted()
{
    const int shown = pointsShown;
    pointsShown = 0;
    clearingHighlights = 0;
    highlightOnly = 1;
    drawNow();
    pointsShown = shown;
    highlightOnly = 0;
}

void OglClass::clearHighlights()
{
    const int shown = pointsShown;
    pointsShown = 0;
    clearingHighlights = 1;
    highlightOnly = 1;
    drawNow();
    pointsShown = shown;
    highlightOnly = 0;
    clearingHighlights = 0;
}

// Unlike clearHighlights this is a full redraw: the buffers are cleared and the points keep their
// count.
void OglClass::repaintClearingHighlights()
{
    highlightOnly = 0;
    clearingHighlights = 1;
    drawNow();
    clearingHighlights = 0;
}

void OglClass::drawScene(int mode)
{
    if (window != nullptr) {
        window->drawScene(mode);
        return;
    }
    glEnable(GL_LIGHTING);
    glBegin(GL_QUADS);
    glColor3f(1, 0, 0);
    glNormal3d(-0.577, -0.577, -0.577);
    glVertex3d(-1, -1, 5);
    glColor3f(1, 0, 0);
    glNormal3d(0.577, -0.577, -0.577);
    glVertex3d(1, -1, 5);
    glColor3f(0, 1, 0);
    glNormal3d(0.577, 0.577, -0.577);
    glVertex3d(1, 1, 5);
    glColor3f(1, 0, 1);
    glNormal3d(-0.577, 0.577, -0.577);
    glVertex3d(-1, 1, 5);
    glEnd();
    glDisable(GL_LIGHTING);
    drawAxisCross(getViewCentre());
}

void OglClass::setUpLights()
{
    // A window lights its view from its option record.
    if (window != nullptr) {
        window->setUpLights();
        return;
    }
    const GLfloat ambient[] = {0.5f, 0.0f, 0.5f, 1.0f}, diffuse[] = {0.4f, 0.4f, 0.4f, 1.0f},
                  specular[] = {0.1f, 0.1f, 0.1f, 1.0f};
    glMaterialfv(GL_FRONT, GL_AMBIENT, ambient);
    glMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse);
    glMaterialfv(GL_FRONT, GL_SPECULAR, specular);
    glMaterialf(GL_FRONT, GL_SHININESS, 4.0f);
    const GLfloat black[] = {0.0f, 0.0f, 0.0f, 1.0f};
    const GLfloat d0[] = {0.8f, 0.8f, 0.8f, 1.0f}, s0[] = {0.5f, 0.5f, 0.5f, 1.0f},
                  p0[] = {10000.2f, 100000.2f, 100000.2f, 1.0f};
    glLightfv(GL_LIGHT0, GL_AMBIENT, black);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, d0);
    glLightfv(GL_LIGHT0, GL_SPECULAR, s0);
    glLightfv(GL_LIGHT0, GL_POSITION, p0);
    const GLfloat d1[] = {0.3f, 0.8f, 0.3f, 1.0f}, s1[] = {0.2f, 0.2f, 0.5f, 1.0f},
                  p1[] = {0.577f, 0.577f, -0.577f, 0.0f};
    glLightfv(GL_LIGHT1, GL_AMBIENT, black);
    glLightfv(GL_LIGHT1, GL_DIFFUSE, d1);
    glLightfv(GL_LIGHT1, GL_SPECULAR, s1);
    // A fourth component of 0 makes this a directional light, while light 0, with 1, has a place
    // in space.
    glLightfv(GL_LIGHT1, GL_POSITION, p1);
    const GLfloat model[] = {0.2f, 0.2f, 0.2f, 1.0f};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, model);
    const GLfloat red[] = {1.0f, 0.0f, 0.0f, 1.0f};
    // With black diffuse and specular parts this light adds only its red ambient term, so it needs
    // no position.
    glLightfv(GL_LIGHT2, GL_AMBIENT, red);
    glLightfv(GL_LIGHT2, GL_DIFFUSE, black);
    glLightfv(GL_LIGHT2, GL_SPECULAR, black);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glEnable(GL_LIGHT1);
    glEnable(GL_LIGHT2);
}

// The lasso's own drawing lives with the lasso; the view only asks for it.
void OglClass::xorWindowLine(int x0, int y0, int x1, int y1)
{
    // Window coordinates count y down from the top and the overlay projection counts it up from
    // the bottom: in a viewport 600 high, y = 10 is drawn at 590. Works only between
    // beginXorOverlay2D and endXorOverlay.
    const double h = viewport[3];
    glBegin(GL_LINES);
    glVertex2d(x0, h - y0);
    glVertex2d(x1, h - y1);
    glEnd();
}

// Neither argument is used. A full redraw wipes the outline, so paintGL and drawNow call this
// after render.
void OglClass::drawLassoOutline(int, int)
{
    if (!isValid() || lassoPoints.empty())
        return;
    makeCurrent();
    // The scene's matrices are read before the overlay loads its own, to be handed to
    // endXorOverlay at the end.
    double modelView[16], projection[16];
    glGetDoublev(GL_MODELVIEW_MATRIX, modelView);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glDisable(GL_LIGHTING);
    beginFrontOverlay2D();
    glColor3d(0.0, 0.0, 1.0);
    const double h = viewport[3];
    glBegin(GL_LINE_STRIP);
    for (const Vector& p : lassoPoints)
        glVertex2d(p.x, h - p.y);
    glEnd();
    if (lassoClosed && lassoPoints.size() >= 2) {
        const Vector& first = lassoPoints.front();
        const Vector& last = lassoPoints.back();
        glBegin(GL_LINES);
        glVertex2d(last.x, h - last.y);
        glVertex2d(first.x, h - first.y);
        glEnd();
        // The closing line answers one request, so the flag is dropped once it is drawn.
        lassoClosed = false;
    }
    endXorOverlay(modelView, projection);
    showDrawnOverlay();
}

// Moves the rubber line that runs from the last vertex to the cursor. Drawing a line a second time
// in XOR brings back the pixels beneath, so the old line to prevX, prevY is repeated first and the
// new one to curX, curY follows. prevX and prevY must be exactly where the last line ended, or
// traces stay behind. The arguments are not used.
void OglClass::eraseLassoSegment(int, int)
{
    if (!isValid())
        return;
    makeCurrent();
    double modelView[16], projection[16];
    glGetDoublev(GL_MODELVIEW_MATRIX, modelView);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    beginXorOverlay2D();
    if (segmentDrawn && !lassoPoints.empty()) {
        const Vector& last = lassoPoints.back();
        xorWindowLine(static_cast<int>(last.x), static_cast<int>(last.y), prevX, prevY);
    }
    segmentDrawn = false;
    if (!lassoPoints.empty()) {
        const Vector& last = lassoPoints.back();
        xorWindowLine(static_cast<int>(last.x), static_cast<int>(last.y), curX, curY);
        segmentDrawn = true;
    }
    endXorOverlay(modelView, projection);
    showDrawnOverlay();
}

// Draws two arms, from the first and the last vertex to the cursor. With a single vertex a second
// arm would cancel the first in XOR, hence the test on the size. The caller keeps prevX and prevY
// up to date, as x and y are not stored here.
void OglClass::drawRubberBand(int x, int y)
{
    if (!isValid() || lassoPoints.empty())
        return;
    makeCurrent();
    double modelView[16], projection[16];
    glGetDoublev(GL_MODELVIEW_MATRIX, modelView);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    beginXorOverlay2D();
    const Vector& first = lassoPoints.front();
    const Vector& last = lassoPoints.back();
    auto vee = [&](int px, int py) {
        xorWindowLine(static_cast<int>(first.x), static_cast<int>(first.y), px, py);
        // One vertex: both arms are the same line, drawn once.
        if (lassoPoints.size() > 1)
            xorWindowLine(static_cast<int>(last.x), static_cast<int>(last.y), px, py);
    };
    if (segmentDrawn)
        vee(prevX, prevY);
    vee(x, y);
    segmentDrawn = true;
    endXorOverlay(modelView, projection);
    showDrawnOverlay();
}

void OglClass::beginXorOverlay2D()
{
    const double identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    double ortho[16];
    // One unit is one pixel of the stored viewport, so a viewport of 800 by 600 at 0, 0 has x from
    // 0 to 800 and y from 0 to 600, counted up from the bottom. render and resizeGL keep that
    // viewport up to date.
    orthoMatrix(viewport[0], viewport[0] + viewport[2], viewport[1], viewport[1] + viewport[3], -1.0, 1.0, ortho);
    beginXorOverlay(identity, ortho);
}

// The same pixel projection, but with the logic operation off the lines replace what is beneath,
// so drawing one again does not erase it.
void OglClass::beginFrontOverlay2D()
{
    beginXorOverlay2D();
    glDisable(GL_COLOR_LOGIC_OP);
    glColor3d(0.9, 0.0, 0.0);
}

// Red along x, green along y, blue along z, each 0.2 long. Blue stays the current colour, so a
// caller sets its own before drawing on.
void OglClass::drawAxisCross(const Vector& p)
{
    glBegin(GL_LINES);
    glColor3f(1, 0, 0);
    glVertex3d(p.x - 0.1, p.y, p.z);
    glVertex3d(p.x + 0.1, p.y, p.z);
    glColor3f(0, 1, 0);
    glVertex3d(p.x, p.y - 0.1, p.z);
    glVertex3d(p.x, p.y + 0.1, p.z);
    glColor3f(0, 0, 1);
    glVertex3d(p.x, p.y, p.z - 0.1);
    glVertex3d(p.x, p.y, p.z + 0.1);
    glEnd();
}

void OglClass::drawLine(const Vector& a, const Vector& b)
{
    glBegin(GL_LINES);
    glVertex3d(a.x, a.y, a.z);
    glVertex3d(b.x, b.y, b.z);
    glEnd();
}

// ---------------------------------------------------------------- the widget

void OglClass::initializeGL()
{
    probeGlDriver();
    // Asks GL for the renderer's name, so it needs the current context that Qt provides during
    // this call.
    keepSoftwareRendererScratch();
    setUpContext();
}

// Runs on a fresh context from initializeGL and on a kept one from makeFor. Each run pushes one
// level of attributes and one of client attributes, which releaseContext pops again.
void OglClass::setUpContext()
{
    // The fresh context's state, given back before the next window draws.
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
    glClearDepth(1.0);
    glEnable(GL_DEPTH_TEST);
    // A highlight pass keeps the old depth values, and geometry drawn once more at the same depth
    // has to pass; GL_LESS would reject it.
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_DITHER);
    glEnable(GL_NORMALIZE);
    glPointSize(2.0f);
    // Objects set their colour; lighting shades it.
    glEnable(GL_COLOR_MATERIAL);
    glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_ACCUM_BUFFER_BIT);
    reloadProjection(1, -1);
    glLoadIdentity();
    setUpLights();
    // release keeps only a view whose set-up got this far.
    glInitialised = 1;
}

// Brings the context back to its state before setUpContext. False means that it could not, and
// release then deletes the view.
bool OglClass::releaseContext()
{
    makeCurrent();
    pickBuffer.reset();
    // Only a context whose stacks hold what its start pushed can give its
    // fresh state back.
    GLint attributes = 0, clientAttributes = 0, projections = 0, modelViews = 0, textures = 0;
    glGetIntegerv(GL_ATTRIB_STACK_DEPTH, &attributes);
    glGetIntegerv(GL_CLIENT_ATTRIB_STACK_DEPTH, &clientAttributes);
    glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &projections);
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &modelViews);
    glGetIntegerv(GL_TEXTURE_STACK_DEPTH, &textures);
    // Attribute stacks start at depth 0 and matrix stacks at 1, so 1 throughout means one push
    // from setUpContext and nothing left over from drawing.
    if (attributes != 1 || clientAttributes != 1 || projections != 1 || modelViews != 1 || textures != 1) {
        doneCurrent();
        return false;
    }
    QOpenGLFunctions* gl = context()->functions();
    // The current program belongs to no attribute group, so the pops below would not give it back.
    gl->glUseProgram(0);
    gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
    gl->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    GLint mode = GL_RENDER;
    glGetIntegerv(GL_RENDER_MODE, &mode);
    if (mode != GL_RENDER)
        glRenderMode(GL_RENDER);
    glInitNames();
    glPopClientAttrib();
    glPopAttrib();
    // Matrix contents are not covered by the attribute pops either. The modelview matrix comes
    // last so that it is left current, as in a fresh context.
    for (const GLenum stack : {GL_TEXTURE, GL_PROJECTION, GL_MODELVIEW}) {
        glMatrixMode(stack);
        glLoadIdentity();
    }
    doneCurrent();
    return true;
}

namespace {

// The view a closed window left, with the workspace it waits on.
QPointer<OglClass> keptView;
// At most one view waits at a time. Both pointers turn null by themselves when Qt deletes their
// object, so a destroyed workspace leaves nothing dangling.
QPointer<QWidget> keptOn;

}  // namespace

// Hands out the waiting view if it waits on this very workspace, and otherwise a new one. Either
// way the result is a child of parent, bound to w.
OglClass* OglClass::makeFor(threeDrawClass_c* w, QWidget* workspace, QWidget* parent)
{
    if (!keptView || !workspace || keptOn != workspace)
        return new OglClass(w, parent);
    OglClass* view = keptView.data();
    keptView = nullptr;
    keptOn = nullptr;
    view->setParent(parent);
    // Checked after the move to the new parent, since that move can cost the widget its context.
    if (view->context() == nullptr || !view->context()->isValid()) {
        delete view;
        return new OglClass(w, parent);
    }
    view->window = w;
    if (w != nullptr) {
        w->setPerspective(true);
        w->connectViewSlots(view);
    }
    view->makeCurrent();
    // Qt does not call initializeGL again for a context that survived, so set-up and sizing are
    // done by hand, with the context current.
    view->setUpContext();
    view->resizeGL(view->width(), view->height());
    view->doneCurrent();
    view->show();
    return view;
}

// Takes the view over: it is either deleted or parked on the workspace, so the caller must not use
// its pointer afterwards.
void OglClass::release(OglClass* view, QWidget* workspace)
{
    if (view == nullptr)
        return;
    // Only where the application shares its contexts does the context
    // survive the move onto the workspace.
    const bool keep = workspace != nullptr && !keptView && view->glInitialised != 0 && view->context() != nullptr &&
                      view->context()->isValid() && view->QWidget::window() == workspace->window() &&
                      QCoreApplication::testAttribute(Qt::AA_ShareOpenGLContexts);
    view->pickStore->setMode(0);
    // releaseContext runs only if the other conditions hold, as it alters the context; its failure
    // also ends in deletion.
    if (!keep || !view->releaseContext()) {
        delete view;
        return;
    }
    view->hide();
    view->setParent(workspace);
    view->unsetCursor();
    view->setMouseTracking(false);
    view->window = nullptr;
    view->eventHook = ViewEventHook();
    view->viewSlots = ViewSlots();
    view->pickStore = std::make_unique<PickingStore>(view);
    // Assigns only the base part of the object, which resets its fields to their defaults in one
    // go and leaves the widget and its context alone.
    static_cast<OglViewState&>(*view) = OglViewState();
    keptView = view;
    keptOn = workspace;
}

// The window's camera can't be read here, as there is no window: the modelview is the identity,
// the eye sits at the origin, and everything is placed at z = -5 in front of it.
void OglClass::drawFirstPicture()
{
    glViewport(0, 0, pixelWidth(), pixelHeight());
    reloadProjection(1, -1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    setUpLights();
    glClearColor(static_cast<float>(backgroundColour[0]), static_cast<float>(backgroundColour[1]),
                 static_cast<float>(backgroundColour[2]), 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_ACCUM_BUFFER_BIT);
    // A window's frame without its objects: the view centre's cross and its
    // line to the origin, unlit.
    glPointSize(2.0f);
    glDisable(GL_LIGHTING);
    const Vector centre(0, 0, -5);
    drawAxisCross(centre);
    glColor3f(1.0f, 1.0f, 1.0f);
    drawLine(centre, Vector(0.5, 0.5, -5));
    // A scan's points, a colour each: three floats of position and three of
    // colour a point.
    constexpr GLfloat points[] = {-0.5f, -0.5f, -5.0f, 0.5f, -0.5f, -5.0f, 0.5f, 0.5f, -5.0f, -0.5f, 0.5f, -5.0f};
    constexpr GLfloat colours[] = {1.0f, 1.0f, 1.0f, 0.5f, 0.5f, 0.5f, 0.2f, 0.2f, 0.2f, 0.8f, 0.8f, 0.8f};
    // The two arrays live only until this function returns. The matching pop switches them off and
    // restores the old pointers, and it keeps the client stack at the depth releaseContext asks
    // for.
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, points);
    glEnableClientState(GL_COLOR_ARRAY);
    glColorPointer(3, GL_FLOAT, 0, colours);
    glDrawArrays(GL_POINTS, 0, 4);
    glPopClientAttrib();
    glEnable(GL_LIGHTING);
    glFlush();
}

void OglClass::prepareFor(QWidget* workspace)
{
    // Where the share group has no context of its own (no GL on the
    // platform), no view could be kept.
    const QOpenGLContext* shared = QOpenGLContext::globalShareContext();
    // A view already waiting ends it here: there is room for one, and release would delete a
    // second.
    if (workspace == nullptr || keptView || !QCoreApplication::testAttribute(Qt::AA_ShareOpenGLContexts) ||
        shared == nullptr || !shared->isValid())
        return;
    // Hidden, also when the workspace is shown later: it waits as a closed
    // window's view does.
    auto* view = new OglClass(nullptr, workspace);
    view->hide();
    view->resize(view->minimumSize());
    // The context, its start and the one picture come with the first grab.
    view->grabFramebuffer();
    // Parks the view for makeFor, or deletes it if its context can't be kept.
    release(view, workspace);
}

// True when makeFor would find a view for this workspace, though it still replaces one whose
// context has gone invalid.
bool OglClass::isViewWaitingOn(const QWidget* workspace)
{
    return keptView && workspace != nullptr && keptOn == workspace;
}

void OglClass::resizeGL(int w, int h)
{
    // Qt passes logical sizes, so both arguments are ignored in favour of device pixels.
    const int pw = pixelWidth(), ph = pixelHeight();
    (void)w;
    (void)h;
    pickStore->freeBuffers();
    // One entry for each device pixel. The width is widened before the product, so the
    // multiplication is not done in int.
    pickStore->allocate(static_cast<long long>(pw) * ph);
    pickBuffer.reset();
    cancelPickMode();
    glViewport(0, 0, pw, ph);
    glGetIntegerv(GL_VIEWPORT, viewport);
    reloadProjection(1, -1);
    // The resized framebuffer no longer holds the picture, so the next paint must really draw.
    skipNextPaint = false;
}

void OglClass::paintGL()
{
    // The picture was drawn already by a direct render: only show it.
    if (skipNextPaint) {
        // Good for one paint; the following one draws again.
        skipNextPaint = false;
        return;
    }
    // A view prepared ahead of its window draws its one picture.
    if (window == nullptr) {
        drawFirstPicture();
        return;
    }
    render();
    // With lasso points present this sets skipNextPaint and queues one more paint, which the early
    // return above answers without drawing, so the repainting comes to rest.
    drawLassoOutline(0, 0);
}
