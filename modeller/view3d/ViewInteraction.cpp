// The mouse, wheel and key bindings of the 3D view.
#include "OglClass.h"
#include "core/Seam.h"
#include "ThreeDrawClass.h"
#include "ViewInteraction.h"

#include "modeller/shell/GlobalVariables.h"
#include "modeller/shell/InputFilters.h"
#include "modeller/shell/MainWindowServices.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QThread>
#include <QWheelEvent>

#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>

// The low byte holds the navigation mode: bit 1 pans, the values 2 and 8 turn the view. Higher
// bits (0x100, 0x2000, 0x4000) mark lasso and rubber-band work, so code that changes navigation
// must keep them, and masking with 0xff ends them.
int ViewMouseMode = 2;
int savedViewMouseMode = 2;
bool lassoClosed = false;
// When true, drags turn the view about the eye instead of the view centre. Picking a new centre
// sets it back to false.
bool viewpointRotation = false;

// Returned by reference so that installing a hook is a plain assignment. The static lives inside
// the function, so it is ready even for code that runs during static initialisation.
ToolActionHook& toolActionHook()
{
    static ToolActionHook hook = nullptr;
    return hook;
}

void setToolAction(int code, bool on)
{
    if (toolActionHook() != nullptr)
        toolActionHook()(code, on);
}

double usefulRangeOption()
{
    const GlobalVariables* options = currentOptions();
    return options != nullptr ? options->UsefulRange : 25.0;
}

int flightModeOption()
{
    const GlobalVariables* options = currentOptions();
    return options != nullptr && options->FlightMode != 0 ? 1 : 0;
}

namespace {

// Other buttons give 0, which the move handler reads as no button held.
int buttonCode(Qt::MouseButton b)
{
    switch (b) {
    case Qt::LeftButton: return 1;
    case Qt::RightButton: return 2;
    case Qt::MiddleButton: return 4;
    default: return 0;
    }
}

// Half a degree per pixel.
constexpr double radiansPerPixel = 0.008726646259971648;

}  // namespace

// The beforeMouse and timer hooks are not counted here.
bool OglClass::hasNoEventHook() const
{
    return eventHook.mouseMove == nullptr && eventHook.mousePress == nullptr && eventHook.mouseRelease == nullptr &&
           eventHook.keyPress == nullptr && eventHook.keyRelease == nullptr && eventHook.draw == nullptr;
}

// Ends the nested loop of a waiting pick; without a running loop it does nothing.
void OglClass::leavePickLoop()
{
    if (pickLoop != nullptr)
        pickLoop->quit();
}

// The installed hook comes first, and a true answer ends the handling, prevX and prevY included,
// so the next move that gets through is measured from the older position. Otherwise the branches
// below are tried in order and the first match wins.
void OglClass::mouseMoveEvent(QMouseEvent* event)
{
    curX = static_cast<int>(event->position().x());
    curY = static_cast<int>(event->position().y());
    if (isValid())
        makeCurrent();
    if (eventHook.beforeMouse != nullptr && eventHook.object != nullptr)
        eventHook.beforeMouse(eventHook.object, this);
    if (eventHook.object != nullptr && eventHook.mouseMove != nullptr && eventHook.mouseMove(eventHook.object, event))
        return;
    flightMode = flightModeOption();
    if (pickStore->getMode() == 1) {
        if (viewSlots.highlightUnderMouse)
            viewSlots.highlightUnderMouse(curX, curY, buttonHeld);
    }
    // A drag changes the view, so pick mode ends as soon as a button is held.
    if (buttonHeld != 0)
        cancelPickMode();

    bool hookedPlan = false;
    // Panning is tested before the clipping branch, so here Shift means thirty times the speed and
    // does not move the near plane. Left drags shift along view axis 0, right along 2, middle
    // along 1.
    if (buttonHeld != 0 && (ViewMouseMode & 1) != 0) {
        const double k = deltaIncrement * (lastKey == Qt::Key_Shift ? 30.0 : 1.0);
        if (buttonHeld == 1)
            translateView(0, (prevX - curX) * k);
        else if (buttonHeld == 2)
            translateView(2, (prevY - curY) * k);
        else if (buttonHeld == 4)
            translateView(1, (curY - prevY) * k);
        hookedPlan = true;
    } else if (buttonHeld != 0 && (lastKey == Qt::Key_Shift || lastKey == Qt::Key_Alt)) {
        // Shift moves the near plane and Alt the far one: dragging up 20 pixels adds 2.0 with the
        // left button and 0.02 with the middle one. The right button gives a step of 0. The branch
        // returns early, so it must store the previous position itself.
        const double step = buttonHeld == 1 ? 0.1 : buttonHeld == 4 ? 0.001
                                                                    : 0.0;
        const double x = step * (prevY - curY);
        if (lastKey == Qt::Key_Shift)
            setNear(nearPlane + x, false);
        else
            setFar(farPlane + x, false);
        prevX = curX;
        prevY = curY;
        if (isValid()) {
            makeCurrent();
            reloadProjection(1, -1);
        }
        paint();
        return;
    } else if ((ViewMouseMode & 0x100) != 0 || (ViewMouseMode & 0x4000) != 0) {
        // Lasso and rubber-band moves return before paint(), so only the overlay is updated and
        // not the whole scene.
        eraseLassoSegment(0, 0);
        prevX = curX;
        prevY = curY;
        return;
    } else if ((ViewMouseMode & 0x2000) != 0) {
        drawRubberBand(curX, curY);
        prevX = curX;
        prevY = curY;
        return;
    } else if (buttonHeld != 0 && ((ViewMouseMode & 0xff) == 2 || (ViewMouseMode & 0xff) == 8)) {
        if (flightMode == 0) {
            // The pivot is read afresh on each move. At half a degree per pixel a drag of 90
            // pixels turns the view by 45 degrees.
            const Vector centre = viewpointRotation ? getEyePosition() : getViewCentre();
            if (buttonHeld == 1)
                rotateAboutPoint(centre, 1, (prevX - curX) * radiansPerPixel);
            else if (buttonHeld == 2)
                rotateAboutPoint(centre, 2, (prevY - curY) * radiansPerPixel);
            else if (buttonHeld == 4)
                rotateAboutPoint(centre, 0, (prevY - curY) * radiansPerPixel);
        } else if (buttonHeld == 1) {
            const double d = prevX - curX;
            azimuth += d;
            updateFlightView(viewpointRotation, d, getViewCentre(), true);
        } else if (buttonHeld == 4) {
            // The view is turned by what clampElevation returns, not by the raw drag, so that the
            // picture and the limited elevation stay in step.
            const double applied = clampElevation(prevY - curY);
            updateFlightView(viewpointRotation, applied, getViewCentre(), viewpointRotation);
        }
        hookedPlan = true;
    }
    if (hookedPlan && viewSlots.redrawHookedPlan)
        viewSlots.redrawHookedPlan();
    prevX = curX;
    prevY = curY;
    paint();
}

// Position and button are stored before the hook is asked, so they are up to date even when the
// hook consumes the press.
void OglClass::mousePressEvent(QMouseEvent* event)
{
    const int x = static_cast<int>(event->position().x());
    const int y = static_cast<int>(event->position().y());
    const int button = buttonCode(event->button());
    prevX = x;
    prevY = y;
    buttonHeld = button;
    lastMouseX = x;
    lastMouseY = y;
    if (viewSlots.activateOnClick)
        viewSlots.activateOnClick();
    lastButton = button;
    if (button == 2)
        cancelPickMode();
    if (isValid())
        makeCurrent();
    if (eventHook.beforeMouse != nullptr && eventHook.object != nullptr)
        eventHook.beforeMouse(eventHook.object, this);
    if (eventHook.object != nullptr && eventHook.mousePress != nullptr && eventHook.mousePress(eventHook.object, event))
        return;

    // While a centre pick is pending, clicks that reach this point are swallowed. A left click
    // with the value 1 completes it; other buttons leave it pending.
    if (centrePickPending != 0) {
        if (button == 1 && centrePickPending == 1) {
            const Vector point = screenPick(x, y, 0);
            window->setViewCentre(point);
            paint();
            centrePickPending = 0;
            viewpointRotation = false;
            setToolAction(1, true);
            setToolAction(3, false);
            setToolAction(4, false);
        }
        return;
    }
    if ((ViewMouseMode & 0x100) != 0) {
        if (button == 1) {
            setMouseTracking(true);
            lassoPoints.emplace_back(x, y, 0);
        } else if (button == 4) {
            // Takes back the last lasso point but keeps the first: three points become two, and
            // lastMouseX and lastMouseY step back to the second. With a single point nothing is
            // removed.
            if (lassoPoints.size() >= 2) {
                lassoPoints.pop_back();
                lastMouseX = static_cast<int>(lassoPoints.back().x);
                lastMouseY = static_cast<int>(lassoPoints.back().y);
            }
            paint();
            drawLassoOutline(0, 0);
        } else if (button == 2) {
            setMouseTracking(false);
            specialKey = 0;
            lassoClosed = true;
            drawLassoOutline(0, 0);
            // The mode is restored before the selection is handed on, so the callback and the
            // repaint already run outside lasso mode.
            ViewMouseMode = savedViewMouseMode & 0xff;
            if (viewSlots.createCloudFromSelection)
                viewSlots.createCloudFromSelection(1);
            paint();
            setToolAction(16, false);
        }
        return;
    }
    // The lasso started with F8 hangs on specialKey and not on a mode bit: left clicks add points,
    // a right click finishes. It has no step back.
    if (specialKey == Qt::Key_F8) {
        if (button == 1) {
            setMouseTracking(true);
            lassoPoints.emplace_back(x, y, 0);
        } else if (button == 2) {
            setMouseTracking(false);
            specialKey = 0;
            if (viewSlots.createCloudFromSelection)
                viewSlots.createCloudFromSelection(1);
            paint();
        }
        if (viewSlots.redrawHookedPlan)
            viewSlots.redrawHookedPlan();
    } else if (specialKey == Qt::Key_F9 && button == 1) {
        window->setViewCentre(screenPick(x, y, 0));
        paint();
        specialKey = 0;
    }
}

void OglClass::mouseReleaseEvent(QMouseEvent* event)
{
    if (eventHook.object != nullptr && eventHook.mouseRelease != nullptr &&
        eventHook.mouseRelease(eventHook.object, event))
        return;
    // A waited-for pick ends on the release, not on the press; the press has already left its
    // position in lastMouseX and lastMouseY and its button in lastButton.
    buttonHeld = 0;
    if (waitingForPick)
        leavePickLoop();
}

// The point is picked before the centre moves, since moving it changes what lies under the pixel.
// Clearing viewpointRotation makes the next drag turn about the new centre.
void OglClass::mouseDoubleClickEvent(QMouseEvent* event)
{
    const int x = static_cast<int>(event->position().x());
    const int y = static_cast<int>(event->position().y());
    const Vector point = screenPick(x, y, 0);
    window->setViewCentre(point);
    if (viewSlots.highlightScansNearPoint)
        viewSlots.highlightScansNearPoint(point, 1.0, 1.0, 1.0, usefulRangeOption());
    paint();
    viewpointRotation = false;
    // A pick that hits nothing answers the origin: no zoom then.
    if (std::sqrt(point.x * point.x + point.y * point.y + point.z * point.z) > 0.001)
        window->zoomToPoint(point);
}

void OglClass::wheelEvent(QWheelEvent* event)
{
    // Qt reports 120 for one notch of a usual wheel, which gives 12 * deltaIncrement, the same as
    // a right-button pan of 12 pixels.
    translateView(2, event->angleDelta().y() * deltaIncrement * 0.1);
    cancelPickMode();
    paint();
}

void OglClass::keyPressEvent(QKeyEvent* event)
{
    if (eventHook.object != nullptr && eventHook.keyPress != nullptr && eventHook.keyPress(eventHook.object, event))
        return;
    const int key = event->key();
    // While a pick is awaited, keys are only recorded in specialKey for the waiting code, and the
    // bindings below are off.
    if (waitingForPick) {
        specialKey = key;
        if (key == Qt::Key_Escape) {
            // A negative x marks the wait as cancelled. It must be set before the loop is left,
            // because the waiting code goes on from there.
            lastMouseX = -1;
            leavePickLoop();
        } else if (key == Qt::Key_Control) {
            lastKey = Qt::Key_Control;
        }
        return;
    }
    switch (key) {
    case Qt::Key_Escape:
        // Escape in lasso mode drops the collected points and restores the earlier mode, then
        // falls into the general cancelling below.
        if ((ViewMouseMode & 0x100) != 0) {
            lassoPoints.clear();
            setMouseTracking(false);
            ViewMouseMode = savedViewMouseMode & 0xff;
            specialKey = 0;
            setToolAction(16, false);
        }
        cancelPickMode();
        if (viewSlots.resetPickedPoints)
            viewSlots.resetPickedPoints();
        paint();
        break;
    case Qt::Key_Up:
        // The step is halved down to 1 and doubled up to 32, so 8 becomes 4 on Up and 16 on Down.
        scanStep = std::max(1, scanStep / 2);
        paint();
        break;
    case Qt::Key_Down:
        scanStep = std::min(32, scanStep * 2);
        paint();
        break;
    // Does nothing itself: lastKey, set after the switch, is what the move handler looks at.
    case Qt::Key_Shift: break;
    case Qt::Key_Control:
        // Adds the pan bit while Control is down, so mode 2 becomes 3 and drags pan;
        // keyReleaseEvent takes it away again.
        ViewMouseMode |= 1;
        setToolAction(2, true);
        setToolAction(1, false);
        break;
    case Qt::Key_F2:
        toggleSubDraw();
        paint();
        break;
    case Qt::Key_F4:
        window->toggleCloudsOnly();
        paint();
        break;
    case Qt::Key_F5:
        window->togglePointsShown();
        paint();
        break;
    case Qt::Key_F6:
        window->setScanDrawFlag(window->getScanDrawFlag() != 0 ? 0 : 1);
        paint();
        break;
    case Qt::Key_F7:
        window->toggleNodeExtrasShown();
        paint();
        break;
    case Qt::Key_F8:
        specialKey = Qt::Key_F8;
        lassoPoints.clear();
        break;
    case Qt::Key_F9:
        viewChanged = !viewChanged;
        paint();
        break;
    case Qt::Key_F10:
        if (demoMode) {
            demoMode = false;
        } else {
            // The flag must be set before the call, which loops as long as it is true. The second
            // F10 arrives through the loop's own event processing, re-enters this handler and
            // clears it.
            demoMode = true;
            runDemonstration();
        }
        break;
    default:
        if (lastKey == Qt::Key_Control) {
            // Another key right after Control also ends panning; the high bits survive, so 0x103
            // becomes 0x102.
            ViewMouseMode = (ViewMouseMode & 0xff00) | 2;
            setToolAction(1, true);
            setToolAction(2, false);
        }
        break;
    }
    lastKey = key;
}

void OglClass::keyReleaseEvent(QKeyEvent* event)
{
    if (eventHook.object != nullptr && eventHook.keyRelease != nullptr && eventHook.keyRelease(eventHook.object, event))
        return;
    // A held key can send repeated releases; ignoring those keeps the view from dropping out of
    // pan mode while Control is still down.
    if (event->key() == Qt::Key_Control && !event->isAutoRepeat()) {
        ViewMouseMode = (ViewMouseMode & 0xff00) | 2;
        setToolAction(1, true);
        setToolAction(2, false);
    }
    lastKey = 0;
}

void OglClass::timerEvent(QTimerEvent* event)
{
    // Runs even when no hook object is set, so a timer hook has to accept a null object.
    if (eventHook.timer != nullptr)
        eventHook.timer(eventHook.object, event);
}

// Circles the eye about the view centre until F10 is pressed, blocking its caller meanwhile. The
// view is registered with the muncher as a receiver because that F10 comes in as a key event here.
void OglClass::runDemonstration()
{
    auto muncher = std::make_unique<ModalEventMuncher>(QCoreApplication::instance());
    muncher->addReceiver(this);
    const Vector centre = getViewCentre();
    // The screen's up in the world: row 1 of the model-view, whose rotation
    // is the view's rotation (read from the camera, not from a render that
    // may not have run).
    const double* r = rotation();
    const Vector up(r[1], r[5], r[9]);
    double r0[16], t0[16];
    // Each frame is computed from this starting pose and not from the frame before, so rounding
    // errors do not pile up and a full turn ends where it began. The stored translation is the
    // negated eye position.
    getViewRotation(r0);
    getViewTranslation(t0);
    const Vector eye(-t0[12], -t0[13], -t0[14]);
    const Vector offset = eye - centre;
    showStatusMessage("Demo Mode (F10 to cancel).");
    const double upLength = std::sqrt(up.x * up.x + up.y * up.y + up.z * up.z);
    // A zero up vector cannot be normalised, so the world's z axis takes its place.
    const Vector axis = upLength > 0.0 ? up / upLength : Vector(0, 0, 1);
    double measured = 0.0;
    int measuredSteps = 0;
    while (demoMode) {
        const double d = std::sqrt(offset.x * offset.x + offset.y * offset.y + offset.z * offset.z);
        int n = 1200;
        // From 20 units on, each step moves the eye by about 0.07 units: at d = 20 that is about
        // 0.2 degrees and n = 1795. Nearer views use fixed counts.
        if (d >= 20.0)
            n = static_cast<int>(360.0 / (std::atan2(0.07 / d, 1.0) * 180.0 / std::numbers::pi));
        else if (d >= 15.0)
            n = 1600;
        else if (d >= 10.0)
            n = 1400;
        for (int i = 1; i <= n; ++i) {
            QElapsedTimer timer;
            timer.start();
            const double angle = i * 2.0 * std::numbers::pi / n;
            const double c = std::cos(angle), s = std::sin(angle), t = 1.0 - c;
            const Vector& u = axis;
            // The matrix of a turn by angle about the unit axis u; it needs a unit vector, hence
            // the normalising above.
            const double m[3][3] = {{t * u.x * u.x + c, t * u.x * u.y - s * u.z, t * u.x * u.z + s * u.y},
                                    {t * u.x * u.y + s * u.z, t * u.y * u.y + c, t * u.y * u.z - s * u.x},
                                    {t * u.x * u.z - s * u.y, t * u.y * u.z + s * u.x, t * u.z * u.z + c}};
            double r[16], tr[16];
            std::memcpy(r, r0, sizeof r);
            std::memcpy(tr, t0, sizeof tr);
            for (int a = 0; a < 3; ++a)
                for (int b = 0; b < 3; ++b) {
                    double sum = 0.0;
                    for (int k = 0; k < 3; ++k)
                        sum += r0[a + 4 * k] * m[b][k];
                    // The start rotation times the transpose of m, in column-major order. The eye
                    // offset is turned by m itself, so the two cancel for the centre, which stays
                    // at the same place on the screen.
                    r[a + 4 * b] = sum;
                }
            const Vector e = centre + Vector(m[0][0] * offset.x + m[0][1] * offset.y + m[0][2] * offset.z,
                                             m[1][0] * offset.x + m[1][1] * offset.y + m[1][2] * offset.z,
                                             m[2][0] * offset.x + m[2][1] * offset.y + m[2][2] * offset.z);
            tr[12] = -e.x;
            tr[13] = -e.y;
            tr[14] = -e.z;
            setViewRotation(r);
            setViewTranslation(tr);
            paint();
            QCoreApplication::processEvents();
            // Checked right after the events, so F10 stops within one step and the view stays
            // where it got to.
            if (!demoMode) {
                showStatusMessage("Exited Demo Mode.");
                break;
            }
            const double spent = static_cast<double>(timer.nsecsElapsed()) / 1000.0;
            double sleepUs = 16666.0;
            if (measuredSteps < 2) {
                measured += spent;
                ++measuredSteps;
            } else {
                // Aims at about 60 frames a second. The first two frames are timed in microseconds
                // and their mean is used from then on: a mean of 6000 leaves 10666, which msleep
                // gets as 10 milliseconds.
                sleepUs = std::max(0.0, 16666.0 - measured / measuredSteps);
            }
            if (i > 1 || measuredSteps > 1)
                QThread::msleep(static_cast<unsigned long>(sleepUs / 1000.0));
            else
                QThread::msleep(16);
        }
    }
    QCoreApplication::processEvents();
    paint();
}

// The seams declared here, in the list the start-up checks.
namespace {
// The lambda asks for the hook when the check runs, so a hook installed after static
// initialisation still counts.
const SeamListing listedSeam("toolActionHook", [] { return static_cast<bool>(toolActionHook()); });
}  // namespace
