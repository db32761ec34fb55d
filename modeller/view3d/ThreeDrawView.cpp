// The window's side of its GL widget: the camera kept in the window's two
// view matrices, the repaints and the mouse-mode operations.
#include "ThreeDrawClass.h"

#include "OglClass.h"
#include "ViewInteraction.h"

#include <cmath>

namespace {

double length(const Vector& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

Vector cross(const Vector& a, const Vector& b)
{
    return Vector(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

}  // namespace

void threeDrawClass_c::setEyePosition(double x, double y, double z)
{
    eyePosition = Vector(x, y, z);
    // The matrix moves the world opposite to the camera, so it holds the negated eye: an eye at
    // (0, 0, 10) stores -10 at index 14. getEyePosition undoes the sign from the matrix and does
    // not consult eyePosition.
    viewTranslation[12] = -x;
    viewTranslation[13] = -y;
    viewTranslation[14] = -z;
}

Vector threeDrawClass_c::getEyePosition() const
{
    return Vector(-viewTranslation[12], -viewTranslation[13], -viewTranslation[14]);
}

void threeDrawClass_c::setViewpoint(const Vector& direction, const Vector& up)
{
    // Only a direction and an up that span a plane give an orientation; the
    // rows are made orthonormal so that the view stays a rotation.
    const double dl = length(direction);
    // A zero or non-finite direction cannot be normalised, so the previous orientation stays.
    if (dl == 0.0 || !std::isfinite(dl))
        return;
    const Vector f = direction / dl;
    Vector s = cross(f, up);
    const double sl = length(s);
    // As f has unit length, sl is the length of up times the sine of the angle between them.
    // Scaling the tolerance by up's length rejects near-parallel pairs whatever up's size; the
    // test against zero also catches a zero up.
    if (sl <= 1e-12 * length(up) || sl == 0.0 || !std::isfinite(sl))
        return;
    s = s / sl;
    // s and f are perpendicular unit vectors, so u needs no normalising. It replaces an up that
    // leans towards the direction.
    const Vector u = cross(s, f);
    const Vector rows[3] = {s, u, -f};
    // Each vector becomes a row of a column-major matrix, hence the step of 4. Direction (0, 0,
    // -1) with up (0, 1, 0) gives s = (1, 0, 0), u = (0, 1, 0) and -f = (0, 0, 1), the identity.
    for (int i = 0; i < 3; ++i) {
        viewRotation[i] = rows[i].x;
        viewRotation[i + 4] = rows[i].y;
        viewRotation[i + 8] = rows[i].z;
    }
}

Vector threeDrawClass_c::getViewDirection() const
{
    return Vector(-viewRotation[2], -viewRotation[6], -viewRotation[10]);
}

Vector threeDrawClass_c::getViewUp() const { return Vector(viewRotation[1], viewRotation[5], viewRotation[9]); }

void threeDrawClass_c::repaint()
{
    // While a hold is in force, any number of requests collapse into one flag, and the repaint
    // counter does not move.
    if (redrawHolds > 0) {
        redrawWanted = true;
        return;
    }
    ++repaints;
    if (oglClass != nullptr)
        oglClass->redraw();
}

void threeDrawClass_c::releaseRedraws()
{
    // The middle test does the decrement, so nested holds repaint only at the outermost release,
    // and only if a repaint was requested meanwhile. A release without a hold changes nothing.
    if (redrawHolds == 0 || --redrawHolds > 0 || !redrawWanted)
        return;
    redrawWanted = false;
    repaint();
}

void threeDrawClass_c::clearHighlights()
{
    // The objects clear their flags as the widget draws them; with nothing
    // drawn they stay highlighted.
    if (oglClass != nullptr)
        oglClass->clearHighlights();
}

void threeDrawClass_c::redrawHighlighted()
{
    if (oglClass != nullptr)
        oglClass->redrawHighlighted();
}

bool threeDrawClass_c::isGLInitialised() const { return oglClass != nullptr && oglClass->isGLInitialised(); }

// ---------------------------------------------------------------- mouse modes

void threeDrawClass_c::setMouseMode(int code)
{
    // The low byte and the bits above it are handled separately: codes 2, 4 and 8 replace the low
    // byte only, so 0x402 with code 8 becomes 0x408.
    switch (code) {
    case 0: ViewMouseMode = 0; break;
    case 1: ViewMouseMode |= 1; break;
    case 2:
    case 4:
    case 8: ViewMouseMode = (ViewMouseMode & 0xff00) | code; break;
    case 254: ViewMouseMode &= 0xfe; break;
    case 256:
        if (oglClass != nullptr)
            oglClass->setMouseTracking(true);
        savedViewMouseMode = ViewMouseMode;
        ViewMouseMode = 0x100;
        lassoClosed = false;
        break;
    case 512:
        if (oglClass != nullptr)
            oglClass->setMouseTracking(false);
        // Only the low byte comes back: mode 2 becomes 0x100 under code 256 and 2 again here.
        // There is one saved value, so a later save overwrites an earlier one.
        ViewMouseMode = savedViewMouseMode & 0xff;
        break;
    case 1024:
    case 2048:
    case 4096:
        savedViewMouseMode = ViewMouseMode;
        ViewMouseMode = code | (ViewMouseMode & 0xff);
        break;
    case 8192:
        if (oglClass != nullptr)
            oglClass->setMouseTracking(true);
        lassoClosed = false;
        savedViewMouseMode = ViewMouseMode;
        ViewMouseMode = code | (ViewMouseMode & 0xff);
        break;
    case 16384:
        if (oglClass != nullptr)
            oglClass->setMouseTracking(true);
        savedViewMouseMode = ViewMouseMode;
        ViewMouseMode = 16384;
        lassoClosed = false;
        break;
    default: break;
    }
}

void threeDrawClass_c::cancelPickMode()
{
    if (oglClass != nullptr)
        oglClass->cancelPickMode();
}

void threeDrawClass_c::clearLassoPoints()
{
    if (oglClass != nullptr)
        oglClass->getLassoPoints().clear();
}

void threeDrawClass_c::requestCentrePick()
{
    if (oglClass != nullptr)
        oglClass->setCentrePickPending(1);
}

void threeDrawClass_c::selectRotationMode(bool keepViewpoint)
{
    ViewMouseMode = (ViewMouseMode & 0xff00) | (keepViewpoint ? 8 : 2);
    setToolAction(1, true);
    setToolAction(4, keepViewpoint);
    setToolAction(2, false);
    viewpointRotation = keepViewpoint;
}
