/*
 * Turns cursor positions in the host's views into scan points and uses them to measure, zoom, fit
 * a view, set an active depth and define a sampling volume. The interactive commands near the end
 * connect first, then give the host a callback that runs on the user's next data point and reads
 * view and cursor from the host's state block. Commands of several clicks keep their progress in
 * the variables below, and each step installs the function for the next. Picked points stay in
 * link metres until designPoint converts them for a host call.
 */
#include "Plugin.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// In link coordinates, and valid only while hasLastPicked is set. Id point and zoom share it, so a
// zoom after an id point reports the distance between the two picks.
DPoint3d lastPicked;
bool hasLastPicked = false;
// Stays -1 until the user has clicked the window whose depth is to be set.
int activeDepthView = -1;
// The lock's value from before the volume command, put back by the step that finishes it.
int savedLock507 = 0;
// True until the first cursor motion of the depth step, which must set both corners rather than
// one.
bool firstDepth = false;
int firstCornerPixel[2] = {0, 0};

// The offset counts bytes, and memcpy reads the value without requiring that address to be
// aligned.
std::int32_t stateInt(std::size_t offset)
{
    std::int32_t v = 0;
    std::memcpy(&v, statedataP + offset, 4);
    return v;
}
double stateDouble(std::size_t offset)
{
    double v = 0;
    std::memcpy(&v, statedataP + offset, 8);
    return v;
}
int stateView() { return stateInt(kHostStateView); }
int stateCode() { return stateInt(kHostStateCode); }

// Every command connects first; false (and the prompt says so) without.
bool connectedForCommand()
{
    if (makeConnection())
        return true;
    mdlOutput_prompt("Not Connected To Pyx");
    return false;
}

// The pixel of the modelling program's padded picture under the cursor.
void cursorPixel(int view, int* x, int* y, bool* hasWindow)
{
    HostWindow* window = mdlWindow_viewWindowGet(view);
    HostRect rect;
    if (window)
        mdlView_getViewRectangle(&rect, window, 1);
    *x = static_cast<int>(stateDouble(kHostStateCursorX) - (window ? rect.left : 0));
    *y = static_cast<int>(stateDouble(kHostStateCursorY) - (window ? rect.top : 0));
    *hasWindow = window != nullptr;
    // Only x is shifted for the padding. A cursor x of 500 in a window starting at 120 gives 380
    // before the shift; without a window the cursor value is used as it stands.
    if (window) {
        int width = 0, height = 0, padded = 0;
        getViewPictureSize(view, &width, &height, &padded, nullptr);
        *x += viewPickOffset(width, padded);
    }
}

// With sendView the viewpoint goes out before the lookup, so that the answer belongs to what the
// view shows now. On failure linkPoint is left untouched, and report decides whether the user is
// told.
bool pick(DPoint3d* linkPoint, bool sendView, bool report)
{
    const int view = stateView();
    int x = 0, y = 0;
    bool hasWindow = false;
    cursorPixel(view, &x, &y, &hasWindow);
    if (sendView)
        syncViewpoint(view);
    double X = 0, Y = 0, Z = 0;
    getPointPlastor(x, y, &X, &Y, &Z);
    // Exactly 0, 0, 0 stands for no hit; a point with just one or two zero coordinates is still
    // accepted.
    if (X == 0 && Y == 0 && Z == 0) {
        if (report)
            mdlOutput_error("No Point Found");
        return false;
    }
    *linkPoint = {X, Y, Z};
    return true;
}

double distance(const DPoint3d& a, const DPoint3d& b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

DPoint3d designPoint(const DPoint3d& link)
{
    DPoint3d d;
    linkPointToDesign(&link, &d, uorsPerMetre(nullptr));
    return d;
}

void drawPointAxes(const DPoint3d& link)
{
    const DPoint3d directions[3] = {{0, 0, 0.2}, {0, 0.2, 0}, {0.2, 0, 0}};
    for (int i = 0; i < 3; ++i) {
        const DPoint3d end{link.x + directions[i].x, link.y + directions[i].y, link.z + directions[i].z};
        const DPoint3d ends[2] = {designPoint(link), designPoint(end)};
        HostElement line;
        if (mdlLine_create(&line, nullptr, ends) != 0)
            continue;
        const int colour = i + 1;
        mdlElement_setSymbology(&line, &colour, nullptr, nullptr);
        mdlElement_setProperties(&line, &optionsLayerNumber, nullptr);
        mdlElement_display(&line, 0);
        mdlElement_add(&line);
    }
}

void idPointAtCursor()
{
    DPoint3d p;
    if (!pick(&p, true, true))
        return;
    if (stateCode() == 8)
        drawPointAxes(p);
    // The first pick has nothing to be measured from. Later ones are converted from metres: 2 m at
    // 1000 master units per metre prints 2000.000000 and the unit label.
    if (hasLastPicked) {
        const double length = distance(p, lastPicked) * masterUnitsPerMetre();
        HostUnitInfo unit;
        mdlModelRef_getMasterUnit(nullptr, &unit);
        char text[256];
        std::snprintf(text, sizeof text, "length %f%s\n", length, unit.label.c_str());
        mdlOutput_error(text);
    }
    lastPicked = p;
    hasLastPicked = true;
}

void zoomAtScanPoint()
{
    DPoint3d p;
    if (!pick(&p, true, true))
        return;
    const int view = stateView();
    const DPoint3d centre = designPoint(p);
    // The factor multiplies the visible extent: 0.25 shows a quarter of it, while 1.0 only
    // recentres the view on the point.
    mdlView_zoom(view, view, &centre, stateCode() == 8 ? 1.0 : 0.25);
    mdlView_updateSingle(view);
    // Read after the zoom, because the other views are matched to the new extent. If this view is
    // now 50 wide and another 200, the other is zoomed by 0.25.
    DPoint3d delta;
    mdlView_getParameters(nullptr, nullptr, &delta, nullptr, nullptr, view);
    for (int v = 0; v < kLinkViewCount; ++v) {
        if (v == view || !mdlView_isActive(v))
            continue;
        DPoint3d other;
        mdlView_getParameters(nullptr, nullptr, &other, nullptr, nullptr, v);
        // A zero width would make the ratio below a division by zero.
        if (other.x == 0)
            continue;
        mdlView_zoom(v, v, &centre, delta.x / other.x);
        mdlView_updateSingle(v);
    }
    if (hasLastPicked) {
        char text[128];
        // This length is in metres, without the master unit conversion used by idPointAtCursor.
        std::snprintf(text, sizeof text, "length %f\n", distance(p, lastPicked));
        mdlOutput_error(text);
    }
    lastPicked = p;
    hasLastPicked = true;
}

void fitViewToScanExtents()
{
    const int view = stateView();
    double mn[3] = {0, 0, 0}, mx[3] = {0, 0, 0};
    getExtents(&mn[0], &mn[1], &mn[2], &mx[0], &mx[1], &mx[2]);
    // Empty only when all six are 0: a scene may touch the origin.
    if (mn[0] == 0 && mn[1] == 0 && mn[2] == 0 && mx[0] == 0 && mx[1] == 0 && mx[2] == 0) {
        mdlOutput_error("No Images Loaded");
        return;
    }
    const DPoint3d lo = designPoint({mn[0], mn[1], mn[2]}), hi = designPoint({mx[0], mx[1], mx[2]});
    const DPoint3d centre{(lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2};
    DPoint3d delta;
    RotMatrix rotation;
    getLinkViewParameters(nullptr, nullptr, &delta, &rotation, nullptr, view);
    const DPoint3d corners[2] = {lo, hi};
    // The depth is set before the zoom because zoomViewToBox redraws the view as its last step.
    mdlView_setDisplayDepthPoints(view, corners);
    zoomViewToBox(view, lo, hi, centre);
}

// The one-click way to a volume: a cube with 1.5 m sides centred on the picked point. A missed
// pick returns with the lock still off and this callback still installed, so the user can click
// again.
void defineVolumeAtScanPoint()
{
    if (!mdlWindow_viewWindowGet(stateView())) {
        mdlSystem_setLock(507, savedLock507);
        return;
    }
    DPoint3d p;
    if (!pick(&p, true, true))
        return;
    defineVolume(p.x, p.y, p.z, 1.5, 1.5, 1.5, densitySampleCount(optionsDensity));
    mdlSystem_setLock(507, savedLock507);
}

// The four-point box of a clash-server peer: two corners in one view,
// then the depth in another.
int boxAxis = 2;
int boxView = 0;
// In design coordinates, unlike lastPicked; volumeBoxDepthEnd converts them back to metres.
DPoint3d boxCorners[2];
bool outlineShown = false;

DPoint3d cursorDesignPoint(int view)
{
    DPoint3d p;
    mdlView_screenToPoint(&p, view, stateDouble(kHostStateCursorX), stateDouble(kHostStateCursorY));
    return p;
}

// Returns a reference so that callers can assign through it. An axis other than 0 or 1 selects z.
double& along(DPoint3d& p, int axis) { return axis == 0 ? p.x : axis == 1 ? p.y
                                                                          : p.z; }

void drawOutline(int view, int edges)
{
    HostWindow* window = mdlWindow_viewWindowGet(view);
    if (!window)
        return;
    mdlWindow_lineStyleSet(window, 0, 7, 1, 1);
    const HostRect line{0, 0, 0, 0};
    for (int i = 0; i < edges; ++i)
        mdlWindow_lineDraw(window, &line);
}

// Does nothing unless an outline is marked as shown, because an unmatched second drawing would add
// one instead of removing it.
void eraseOutline()
{
    if (outlineShown)
        drawOutline(boxView, 4);  // drawn once more, it goes
    outlineShown = false;
}

void volumeBoxDepthMotion()
{
    if (stateView() != boxView)
        return;
    DPoint3d c = cursorDesignPoint(boxView);
    // The first motion gives both corners the same depth, so the box starts flat and later motions
    // move corner 1 only. With boxAxis 2, a first z of 100 and a later one of 130 leave the
    // corners at 100 and 130.
    if (firstDepth) {
        along(boxCorners[0], boxAxis) = along(c, boxAxis);
        firstDepth = false;
    }
    along(boxCorners[1], boxAxis) = along(c, boxAxis);
    eraseOutline();
    drawOutline(boxView, 4);
    outlineShown = true;
    if (boxView != 1)
        drawOutline(1, 12);
}

void volumeBoxDepthEnd()
{
    // Motion callbacks are stopped first, so the corners can no longer change while the volume is
    // worked out.
    mdlState_dynamicUpdate(nullptr);
    eraseOutline();
    const double s = uorsPerMetre(nullptr);
    const DPoint3d o = linkGlobalOrigin();
    const DPoint3d& a = boxCorners[0];
    const DPoint3d& b = boxCorners[1];
    // The midpoint is scaled to metres and the global origin taken off; sizes need no origin, and
    // fabs lets the corners come in either order. With s 1000, origin 1000 and corners at 2000 and
    // 6000, the centre is 4 - 1 = 3 and the size 4.
    defineVolume((a.x + b.x) / (2 * s) - o.x / s, (a.y + b.y) / (2 * s) - o.y / s, (a.z + b.z) / (2 * s) - o.z / s,
                 std::fabs(b.x - a.x) / s, std::fabs(b.y - a.y) / s, std::fabs(b.z - a.z) / s,
                 densitySampleCount(optionsDensity));
    mdlSystem_setLock(507, savedLock507);
    mdlState_startDefaultCommand();
}

// This click only chooses the view in which the depth is followed. The next one ends the command
// through volumeBoxDepthEnd.
void volumeBoxDepthStart()
{
    boxView = stateView();
    RotMatrix rotation;
    mdlView_getParameters(nullptr, nullptr, nullptr, &rotation, nullptr, boxView);
    boxAxis = viewAxisCode(rotation);
    mdlState_setFunction(0, reinterpret_cast<void*>(&volumeBoxDepthEnd));
    mdlState_dynamicUpdate(&volumeBoxDepthMotion);
}

void volumeBoxFaceMotion()
{
    if (stateView() != boxView)
        return;
    eraseOutline();
    drawOutline(boxView, 4);
    outlineShown = true;
}

void volumeBoxSecondCorner()
{
    // Stopped before the erase below, since another motion would draw the outline again.
    mdlState_dynamicUpdate(nullptr);
    boxCorners[0] = {0, 0, 0};
    // The first corner was kept as a pixel and becomes a design point only now, through the same
    // view as the second.
    mdlView_screenToPoint(&boxCorners[0], boxView, firstCornerPixel[0], firstCornerPixel[1]);
    boxCorners[1] = cursorDesignPoint(boxView);
    eraseOutline();
    mdlState_setFunction(0, reinterpret_cast<void*>(&volumeBoxDepthStart));
}

// First of four clicks: this corner, the opposite corner, the depth view, the depth. The view is
// remembered so that motion in other views is ignored.
void volumeBoxFirstCorner()
{
    boxView = stateView();
    RotMatrix rotation;
    mdlView_getParameters(nullptr, nullptr, nullptr, &rotation, nullptr, boxView);
    boxAxis = viewAxisCode(rotation);
    firstCornerPixel[0] = static_cast<int>(stateDouble(kHostStateCursorX));
    firstCornerPixel[1] = static_cast<int>(stateDouble(kHostStateCursorY));
    outlineShown = false;
    mdlState_setFunction(0, reinterpret_cast<void*>(&volumeBoxSecondCorner));
    mdlState_dynamicUpdate(&volumeBoxFaceMotion);
}

// A miss changes no depth but still ends the command, with the error already shown by the pick.
void setActiveDepthAtScanPoint()
{
    DPoint3d p;
    if (pickScanPointUnderCursor(&p)) {
        const DPoint3d d = designPoint(p);
        mdlView_setActiveDepthPoint(activeDepthView, &d);
    }
    mdlState_startDefaultCommand();
}

// The window is stored because the point at the wanted depth may be clicked in a different view.
void activeDepthWindow()
{
    activeDepthView = stateView();
    mdlOutput_prompt("Set Active Depth > Select 3D Point at Depth ");
    mdlState_setFunction(0, reinterpret_cast<void*>(&setActiveDepthAtScanPoint));
}

}  // namespace

// Rotates the box's eight corners into view axes, takes their bounds there and zooms until the
// tighter direction fits. Rotating only lo and hi would miss the true bounds in a turned view.
void zoomViewToBox(int view, const DPoint3d& lo, const DPoint3d& hi, const DPoint3d& centre)
{
    DPoint3d delta;
    RotMatrix rotation;
    getLinkViewParameters(nullptr, nullptr, &delta, &rotation, nullptr, view);
    const double big = 4294967296.0;
    // Starts inside out, so that the first rotated corner replaces both limits.
    DPoint3d bmin{big, big, big}, bmax{-big, -big, -big};
    for (int i = 0; i < 8; ++i) {
        // Each bit of i picks lo or hi for one axis: i = 5 gives hi.x, lo.y, hi.z.
        DPoint3d c{(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z};
        mdlRMatrix_rotatePoint(&c, &rotation);
        bmin = {std::fmin(bmin.x, c.x), std::fmin(bmin.y, c.y), std::fmin(bmin.z, c.z)};
        bmax = {std::fmax(bmax.x, c.x), std::fmax(bmax.y, c.y), std::fmax(bmax.z, c.z)};
    }
    // A view without extent would divide by zero below, so it is left as it is.
    if (delta.x == 0 || delta.y == 0)
        return;
    // The larger ratio wins and 1.4 leaves a margin. A box 200 by 50 in a view 100 by 100 has
    // ratios 2 and 0.5, giving 2.8.
    const double factor = 1.4 * std::fmax((bmax.x - bmin.x) / delta.x, (bmax.y - bmin.y) / delta.y);
    mdlView_zoom(view, view, &centre, factor);
    mdlView_updateSingle(view);
}

// Codes 0 to 3 double the count from one million to eight; an unknown code gets the count of code
// 1.
int densitySampleCount(int density)
{
    switch (density) {
    case 0: return 1000000;
    case 1: return 2000000;
    case 2: return 4000000;
    case 3: return 8000000;
    default: return 2000000;
    }
}

// One less than the density for 0 to 3; an unknown density is treated like 1.
int lassoDensityCode(int density)
{
    switch (density) {
    case 0: return -1;
    case 1: return 0;
    case 2: return 1;
    case 3: return 2;
    default: return 0;
    }
}

// Finds the model axis closest to the view's third axis, ignoring its sign. A third row of 0, -1,
// 0 gives 1; a tie for the largest, such as 0.7, 0.7, 0.1, falls through to 2.
int viewAxisCode(const RotMatrix& rotation)
{
    const double a = std::fabs(rotation.form3d[2][0]), b = std::fabs(rotation.form3d[2][1]),
                 c = std::fabs(rotation.form3d[2][2]);
    if (a > b && a > c)
        return 0;
    if (b > a && b > c)
        return 1;
    return 2;
}

void clearLastPickedPoint() { hasLastPicked = false; }

bool pickScanPointUnderCursor(DPoint3d* linkPoint) { return pick(linkPoint, true, true); }

void pluginIdPoint()
{
    if (!connectedForCommand())
        return;
    // Each start of the command begins a new chain of measurements, so its first click prints no
    // length.
    hasLastPicked = false;
    mdlState_startPrimitive(&idPointAtCursor, nullptr);
}

void pluginZoom()
{
    if (!connectedForCommand())
        return;
    mdlState_startPrimitive(&zoomAtScanPoint, nullptr);
}

void pluginZextents()
{
    if (!connectedForCommand())
        return;
    mdlState_startPrimitive(&fitViewToScanExtents, nullptr);
}

void pluginVolume()
{
    if (!connectedForCommand())
        return;
    // Must be read before the next line overwrites the lock.
    savedLock507 = mdlSystem_getLock(507);
    mdlSystem_setLock(507, 0);
    firstDepth = true;
    firstCornerPixel[0] = firstCornerPixel[1] = 0;
    // Peer kind 2 needs a single click; the others get the four-click box.
    mdlState_startPrimitive(linkPeerKind == 2 ? &defineVolumeAtScanPoint : &volumeBoxFirstCorner, nullptr);
}

void pluginResetVolume()
{
    if (!connectedForCommand())
        return;
    resetVolume();
}

void pluginSetActiveZDepth()
{
    if (!connectedForCommand())
        return;
    activeDepthView = -1;
    // The command passes itself as the reset function, so a reset goes back to choosing the
    // window.
    mdlState_startPrimitive(&activeDepthWindow, &pluginSetActiveZDepth);
    mdlOutput_prompt("Set Active Depth > Select Window ");
}

void pluginTogglePoints()
{
    if (!connectedForCommand())
        return;
    // The message names the state after the flip on the next line, hence the reversed test.
    mdlOutput_error(pointsHidden ? "Points On" : "Points Off");
    pointsHidden = !pointsHidden;
}

void pluginImport()
{
    if (!connectedForCommand())
        return;
    import();
}

// Acts only on state code 8 and returns 1 only when no point is found there. It picks without
// sending the view or showing an error.
int pluginTentativePointSelected(void*, DPoint3d* point)
{
    if (stateCode() != 8)
        return 0;
    DPoint3d p;
    if (!pick(&p, false, false))
        return 1;
    // The tentative point is kept in link coordinates, while the host's own point receives the
    // design position.
    const double kept[3] = {p.x, p.y, p.z};
    setTentativePoint(kept);
    // Drawing is switched on before the views update and off again after, so the mark belongs to
    // this update alone.
    drawTentativePoint(1);
    if (point)
        *point = designPoint(p);
    updateActiveViews();
    drawTentativePoint(0);
    return 0;
}

// Reads fields from the raw element bytes and lets everything but type 514 with code 8 through
// with 0. It returns 1 only when the depth buffer has no point under the cursor.
int pluginInputMonitor(const unsigned char* element)
{
    if (!element)
        return 0;
    std::int32_t type = 0, code = 0, view = 0;
    std::memcpy(&type, element, 4);
    std::memcpy(&code, element + 156, 4);
    if (type != 514 || code != 8)
        return 0;
    std::memcpy(&view, element + 40, 4);
    const int stateViewNumber = stateView();
    int x = 0, y = 0;
    bool hasWindow = false;
    cursorPixel(stateViewNumber, &x, &y, &hasWindow);
    syncViewpoint(stateViewNumber);
    int width = 0, height = 0, padded = 0;
    getViewPictureSize(stateViewNumber, &width, &height, &padded, nullptr);
    double X = 0, Y = 0, Z = 0;
    // The padded width is passed because cursorPixel has already moved x into the padded picture.
    if (getPointZBuffer(x, y, &X, &Y, &Z, padded, height, view)) {
        DPoint3d found = designPoint({X, Y, Z});
        (void)found;  // handed to a point hook that does nothing
        return 0;
    }
    mdlOutput_error("No Point Found");
    return 1;
}
