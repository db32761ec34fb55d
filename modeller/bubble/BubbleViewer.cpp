/*
 * Shows a laser scan as a turnable bubble or a flat picture, and runs the viewer windows, options,
 * target plates and browser actions around it. A view holds a centre, zoom and rotation; a sample
 * map records which bubble pixel each window pixel shows at a reference centre, and rendering
 * shifts that map to the present centre and looks the intensities up in a palette. A change that
 * alters the geometry must mark the map stale before renderImage is called. The viewer owns the
 * view and the frame, and fills the store's columns from the scan when they are needed. Viewers
 * stand in one list per mode, with at most one active, and work belonging to other modules goes
 * through hooks.
 */
#include "BubbleViewer.h"

#include "core/Seam.h"
#include "scan/bubbles/BubbleFromScan.h"
#include "core/SeamStatus.h"
#include "scan/bubbles/BubbleStore.h"
#include "scan/images/ImageInterface.h"
#include "scan/masks/ImageMask.h"
#include "scan/targets/TargetPos.h"
#include "scan/images/WZCImage.h"

#include "core/HistogramWindow.h"
#include "core/LUDecomposition.h"
#include "core/fit/PlaneFits.h"
#include "modeller/view2d/targets/CheckerboardPeak.h"
#include "core/PathFunctions.h"
#include "modeller/shell/MainWindowServices.h"
#include "modeller/shell/MessageBox.h"
#include "modeller/bubble/FitWaitCursor.h"
#include "modeller/view3d/XorOverlay.h"
#include "modeller/shell/GenericContextMenu.h"
#include "modeller/annotations/Annotation.h"
#include "modeller/dialogs/core/NumberInputRules.h"
#include "modeller/view2d/Options2DPopUp.h"
#include "modeller/model/ImageNode.h"
#include "modeller/primitives/PointObject.h"
#include "modeller/view3d/ThreeDrawClass.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QPainter>
#include <QWheelEvent>

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <map>
#include <thread>

// The record is built on the first call, so code that runs during static initialisation elsewhere
// can reach it whatever the link order. The same pattern serves the other hook records here.
BubbleViewHooks& bubbleViewHooks()
{
    static BubbleViewHooks hooks;
    return hooks;
}

namespace {

BubbleProgressFunctions& progressSlots()
{
    static BubbleProgressFunctions functions;
    return functions;
}

// Shared by every bubble window: the Control key and the flat-pan moves
// gathered below zoom 1.
bool controlHeld = false;
int flatPanX = 0, flatPanY = 0;

}  // namespace

const BubbleProgressFunctions& bubbleProgressFunctions() { return progressSlots(); }
void setBubbleProgressStart(void (*f)(const char*, int, bool, void**, bool)) { progressSlots().start = f; }
void setBubbleProgressStep(void (*f)(void*, int, int, int)) { progressSlots().step = f; }
void setBubbleProgressText(void (*f)(void*, const char*)) { progressSlots().text = f; }
void setBubbleProgressEnd(void (*f)(void*)) { progressSlots().end = f; }

bool TvBubbleView::isControlHeld() { return controlHeld; }
void TvBubbleView::setControlHeld(bool held) { controlHeld = held; }

namespace {

// The pop-up menu of a bubble view reports to the modelling view's handlers.
struct ContextMenuHooksInstaller {
    // Runs from installBubbleViewHooks and again for each main viewer; repeating it just assigns
    // the same functions. Each lambda looks its hook up when the menu is used, so a hook set after
    // this call is still found.
    static void install()
    {
        ContextMenuOwnerHooks& menu = bubbleViewMenuHooks();
        menu.highlight = [](QWidget* owner, QAction*, int fullIndex) {
            if (auto hook = bubbleViewHooks().menuHighlight)
                hook(owner, fullIndex);
            else
                reportUnsetSeam("bubbleViewHooks.menuHighlight");
        };
        menu.choice = [](QWidget* owner) {
            if (auto hook = bubbleViewHooks().menuChoice)
                hook(owner);
            else
                reportUnsetSeam("bubbleViewHooks.menuChoice", true);
        };
        menu.subChoice = [](QWidget* owner, int fullIndex) {
            if (auto hook = bubbleViewHooks().menuSubChoice)
                hook(owner, fullIndex);
            else
                reportUnsetSeam("bubbleViewHooks.menuSubChoice", true);
        };
    }
};

}  // namespace

void installBubbleViewHooks()
{
    ContextMenuHooksInstaller::install();
    PlastorBubbleView::installOverlayHooks();
    PlastorBubbleView::installMenuHooks();
}

// ---------------------------------------------------------------- the view

namespace {

Vector add(const Vector& a, const Vector& b) { return Vector(a.x + b.x, a.y + b.y, a.z + b.z); }
Vector sub(const Vector& a, const Vector& b) { return Vector(a.x - b.x, a.y - b.y, a.z - b.z); }
Vector scale(const Vector& a, double s) { return Vector(a.x * s, a.y * s, a.z * s); }
double dot(const Vector& a, const Vector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vector cross(const Vector& a, const Vector& b)
{
    return Vector(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
double norm(const Vector& a) { return std::sqrt(dot(a, a)); }
// A vector of no length comes back unchanged instead of being divided by zero, so later dot
// products stay finite.
Vector unit(const Vector& a)
{
    const double n = norm(a);
    return n > 0 ? scale(a, 1.0 / n) : a;
}
// The two bounds may come in either order, and both ends count as inside.
bool between(double a, double b, double p) { return (p >= std::min(a, b)) && (p <= std::max(a, b)); }
bool isBetweenPerAxis(const Vector& a, const Vector& b, const Vector& p)
{
    return between(a.x, b.x, p.x) && between(a.y, b.y, p.y) && between(a.z, b.z, p.z);
}

// Multiplying by 0x10101 repeats the level in the three colour bytes, so 128 becomes 0x808080.
// Values outside 0 to 255 are clamped first, as they would otherwise spill into the next byte.
uint32_t grey(int v) { return uint32_t(std::clamp(v, 0, 255)) * 0x10101u; }
// Exchanges the lowest and the third byte and keeps the middle one: 0x112233 becomes 0x332211.
// Anything in the top byte is dropped.
uint32_t swapRedBlue(uint32_t c) { return (c & 0xFF00u) | ((c >> 16) & 0xFFu) | ((c & 0xFFu) << 16); }

}  // namespace

// The centre starts a quarter of the way across, the column the sample maps also start from. The
// palettes are built last because they read the store's colour mode.
TvBubbleView::TvBubbleView(QWidget* parent, void* n, BubbleStore* s, bool zw)
    : QWidget(parent), store(s), node(n), zoomWindow(zw)
{
    setObjectName("TvBubbleView");
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    if (store) {
        bubbleWidth = store->getWidth();
        bubbleHeight = store->getHeight();
    }
    centreColumn = bubbleWidth / 4;
    centreRow = bubbleHeight / 2;
    buildPalettes(1.0625, 1.0625);
}

// The painter is ended first, since a QPainter must not outlive the image it draws on.
TvBubbleView::~TvBubbleView() { marks.reset(); }

// All three must hold: the overlay is switched on, the hook is set, and the hook confirms it for
// this view. While it is true, renderImage leaves the picture to the GL path.
bool TvBubbleView::isModelOverlayPainting() const
{
    auto has = bubbleViewHooks().hasModelOverlay;
    return modelOverlay && has && has(const_cast<TvBubbleView*>(this));
}

void TvBubbleView::setModelOverlayShown(bool shown)
{
    modelOverlay = shown;
    // The marker entries of the palette swap red and blue while the model overlay is painting, so
    // a change of the switch has to rebuild them with the same slopes.
    buildPalettes(contrastSlopeLow, contrastSlopeMiddle);
    if (auto hook = bubbleViewHooks().modelOverlayToggled)
        hook(this, shown);
    else
        reportUnsetSeam("bubbleViewHooks.modelOverlayToggled");
}

// A pixel given as c and r is used as it stands; a negative one means it is looked up from the
// direction. The request is recorded even when the view cannot turn, either for want of a store or
// because the position is nearly the origin.
void TvBubbleView::turnTo(const Vector& position, int c, int r)
{
    lookAt = position;
    column = c;
    row = r;
    if (!store || norm(position) < 0.0001) return;
    int pc = 0, pr = 0;
    if (c >= 0 && r >= 0) {
        pc = c;
        pr = r;
    } else if (!store->directionToPixel(position, pc, pr, true)) {
        return;
    }
    // Stored columns leave out a stretch that the displayed turn does not count, so right-half
    // columns move down by the centre offset. With a width of 4000 and an offset of 100, stored
    // column 2600 is display column 2500. renderPixels adds the same offset back.
    if (!isFlatView() && pc >= bubbleWidth / 2) pc -= store->getCentreOffset();
    centreOn(pc, pr);
}

void TvBubbleView::setViewSize(int w, int h)
{
    // The resize may reach resizeEvent at once, and for a shown view that starts the resize timer.
    // A running timer means the images will be made when it fires, so they are not made here as
    // well.
    resize(w, h);
    // A visible view gathers resizes; a hidden one takes the size at once.
    if (resizeTimer == 0 && (image.width() != w || image.height() != h || w != windowWidth || h != windowHeight))
        remakeImages(w, h);
}

// Gives the view fresh images and an empty map for the new size, draws coarsely at once, and
// leaves full resolution to the refine timer. The painter on the old overlay has to end before
// that image is replaced. Negative sizes become empty images.
void TvBubbleView::remakeImages(int w, int h)
{
    windowWidth = w;
    windowHeight = h;
    ++imageBuilds;
    marks.reset();
    image = QImage(std::max(w, 0), std::max(h, 0), QImage::Format_RGB32);
    image.fill(0xFF000000u);
    overlay = QImage(std::max(w, 0), std::max(h, 0), QImage::Format_ARGB32_Premultiplied);
    overlay.fill(Qt::transparent);
    // Emptying the map and zeroing its size makes windowToBubblePixel refuse every position until
    // the map has been built for the new window.
    columnMap.clear();
    rowMap.clear();
    mapWidth = mapHeight = 0;
    mapStale = true;
    renderImage();
    startRefineTimer();
}

// A mode other than 0 or 1 leaves the mode as it was, but the rest still runs for the current one.
// Going to the bubble undoes any rotation, sets the zoom to 2 and asks for every column, since a
// bubble can turn to any of them without asking again.
void TvBubbleView::setViewMode(int mode)
{
    if (mode == 0 || mode == 1) viewMode = mode;
    if (viewMode == 0) {
        rotation = 0;
        if (!zoomWindow) setViewerMaximumSize(1024, 768);
        visibleColumnsChanged(1, 0, bubbleWidth);
        zoom = 2.0;
    } else if (!zoomWindow) {
        setViewerMaximumSize(bubbleWidth, bubbleHeight);
    }
    viewChanged();
    mapStale = true;
    renderImage();
    update();
}

// Columns wrap round the displayed turn: with 3800 display columns, -10 becomes 3790 and 3900
// becomes 100. Without a store there is no width to wrap by, and the centre is kept as given. The
// row is not limited here; the rendering steps do that.
void TvBubbleView::setCentre(int c, int r)
{
    const int display = store ? store->displayWidth() : 0;
    if (c < 0) c += display;
    centreColumn = c;
    centreRow = r;
    if (display <= 0) return;
    while (centreColumn < 0) centreColumn += display;
    while (centreColumn >= display) centreColumn -= display;
}

// The coarse map is drawn now and the timer redraws it in full once the view has rested. The
// return value is 0 in every case and tells the caller nothing.
int TvBubbleView::centreOn(int c, int r)
{
    setCentre(c, r);
    mapStale = true;
    startRefineTimer();
    renderImage();
    update();
    return 0;
}

void TvBubbleView::setWorldTransform(const double m[16]) { worldMatrix.assign(m, m + 16); }

// The matrix is row by row, with the shift in elements 3, 7 and 11. Until one has been set, scan
// and world coordinates are taken to be the same.
Vector TvBubbleView::scanToWorld(const Vector& p) const
{
    if (worldMatrix.size() != 16) return p;
    const double* m = worldMatrix.data();
    return Vector(m[0] * p.x + m[1] * p.y + m[2] * p.z + m[3], m[4] * p.x + m[5] * p.y + m[6] * p.z + m[7],
                  m[8] * p.x + m[9] * p.y + m[10] * p.z + m[11]);
}

// The matrix is inverted on every call, so code with many points to turn should not do it one by
// one through here. If the matrix has no inverse, the point comes back unchanged.
Vector TvBubbleView::worldToScanPoint(const Vector& p) const
{
    if (worldMatrix.size() != 16) return p;
    double inverse[16];
    if (!minv(4, worldMatrix.data(), inverse)) return p;
    const double* m = inverse;
    return Vector(m[0] * p.x + m[1] * p.y + m[2] * p.z + m[3], m[4] * p.x + m[5] * p.y + m[6] * p.z + m[7],
                  m[8] * p.x + m[9] * p.y + m[10] * p.z + m[11]);
}

void TvBubbleView::centreOnScanPoint(const Vector& direction)
{
    if (!store) return;
    int c = 0, r = 0;
    if (!store->directionToPixel(direction, c, r, true)) return;
    if (!isFlatView() && c >= bubbleWidth / 2) c -= store->getCentreOffset();
    centreOn(c, r);
}

// Finds the camera that matches a flat picture: the pixel in the window's middle and the tangent
// of half the vertical view angle. The middle pixel is aligned to the sampling step, so at zoom 4
// centre column 1003 becomes 1000. It fails when the middle pixel or the one in the next row has
// no direction.
bool TvBubbleView::flatViewCamera(int h, int& column, int& row, double& halfHeightTangent) const
{
    if (!store) return false;
    // The window's middle shows the pixel the flat placement puts there.
    const int s = std::max(1, int(zoom));
    column = centreColumn - centreColumn % s;
    row = centreRow - centreRow % s;
    Vector here, below;
    if (!store->pixelToDirection(column, row, here) || !store->pixelToDirection(column, row + 1, below)) return false;
    const double rowAngle = std::acos(std::clamp(dot(unit(here), unit(below)), -1.0, 1.0));
    const double z = zoom > 0 ? zoom : 1.0;
    // The camera's rows are as many radians apart at its middle as the
    // view's: what lies near the middle lands on its own pixels at every
    // zoom. Matching the angle out to the window's edges instead squeezes
    // the middle, by more the further the view is zoomed out, and cannot
    // reach the half turn a window showing the whole panorama spans.
    halfHeightTangent = 0.5 * h * z * rowAngle;
    return halfHeightTangent > 0;
}

double TvBubbleView::getVerticalFieldOfView() const
{
    if (!store) return 0;
    // A flat view's rows are source rows at the zoom, not a turn of the
    // bubble divided by it.
    if (isFlatView()) {
        int column = 0, row = 0;
        double t = 0;
        // The tangent covers half the height, so the angle is doubled and turned into degrees: a
        // tangent of 0.6 gives about 62 degrees.
        return flatViewCamera(windowHeight, column, row, t) ? 2.0 * std::atan(t) * 57.29577951308232 : 0;
    }
    Vector c;
    float u[3];
    if (!store->pixelToDirectionPair(centreColumn, centreRow, c, u, false)) return 0;
    const double z = zoom > 0 ? zoom : 1.0;
    // The bubble's frame reaches 1 / zoom to either side of the centre direction. With the edge
    // vector at right angles to the centre, zoom 1 gives 90 degrees and zoom 2 about 53.
    const Vector cu = unit(c), uu = scale(unit(Vector(u[0], u[1], u[2])), 1.0 / z);
    const Vector top = unit(add(cu, uu)), bottom = unit(sub(cu, uu));
    return std::acos(std::clamp(dot(top, bottom), -1.0, 1.0)) * 57.29577951308232;
}

// A pixel outside the bubble, or beyond the end of a mask that is shorter than the picture, counts
// as unmarked.
bool TvBubbleView::isBubblePixelMarked(int x, int y) const
{
    if (pixelMask.empty() || x < 0 || y < 0 || x >= bubbleWidth || y >= bubbleHeight) return false;
    const std::size_t k = std::size_t(y) * std::size_t(bubbleWidth) + std::size_t(x);
    return k < pixelMask.size() && pixelMask[k] != 0;
}

// ---- palettes

bool TvBubbleView::getDefaultContrast(int& mode, double& slopeLow, double& slopeMiddle)
{
    mode = 0;
    slopeLow = slopeMiddle = 1.0625;
    return true;
}

// Turns the 256 stored levels into colours according to the store's colour mode. Mode 2 brings its
// own palette, mode 0 gets a grey curve with marker colours on top, and other modes leave both
// palettes at zero. The GL palette must be kept in step with the main one.
void TvBubbleView::buildPalettes(double a, double b)
{
    contrastSlopeLow = a;
    contrastSlopeMiddle = b;
    mainPalette.fill(0);
    glPalette.fill(0);
    const int mode = store ? store->getColourMode() : 0;
    if (mode == 2) {
        for (int i = 0; i < 256; ++i) {
            mainPalette[std::size_t(i)] = uint32_t(store->paletteEntry(i)) & 0xFFFFFFu;
            glPalette[std::size_t(i)] = swapRedBlue(mainPalette[std::size_t(i)]);
        }
        return;
    }
    if (mode != 0) return;
    // The third slope is whatever makes the three stretches of 80 levels add up to 255, as 80 *
    // 3.1875 = 255. Slopes 1.0625 and 1.0625 leave 1.0625, a straight line. Slopes 1.7 and 0.5875
    // leave 0.9, so level 80 shows as 136, level 160 as 183 and level 239 as 254.
    const double g = 3.1875 - (a + b);
    for (int i = 0; i < 240; ++i) {
        double v;
        if (i < 80)
            v = i * a;
        else if (i < 160)
            v = 80 * a + (i - 80) * b;
        else
            v = 80 * a + 80 * b + (i - 160) * g;
        mainPalette[std::size_t(i)] = grey(int(std::trunc(v)));
    }
    // Entries 240 to 255 are no intensities but marker colours. The mask overlay codes of the
    // viewer fall in this range, which is why the grey curve stops at 239.
    for (int i = 0; i < 16; ++i)
        mainPalette[std::size_t(240 + i)] =
            isModelOverlayPainting() ? swapRedBlue(BubbleMarkerColour[i]) : BubbleMarkerColour[i];
    glPalette = mainPalette;
}

// Spreads the greys over the levels now in the window and returns false, changing nothing, when
// there is no grey picture, no map or no spread of levels. The picture is not redrawn here, and
// the next buildPalettes call replaces the result.
bool TvBubbleView::stretchPaletteToView()
{
    if (!store || !store->pixels() || store->getColourMode() != 0 || mapWidth <= 0 || mapHeight <= 0) return false;
    // The level of every window pixel first: the rows are walked on threads.
    std::vector<uint8_t> shown(std::size_t(mapWidth) * std::size_t(mapHeight), 0);
    const uint8_t* levels = store->pixels();
    const std::size_t bw = std::size_t(bubbleWidth);
    // The walk may run on several threads. Each call writes just its own window pixel, so no lock
    // is needed; counting the levels here directly would need one.
    renderPixels([&](int i, int j, uint32_t, int c, int r) {
        shown[std::size_t(j) * std::size_t(mapWidth) + std::size_t(i)] = levels[std::size_t(r) * bw + std::size_t(c)];
    });
    // Level 0 is no return, 240 and above are markers.
    std::vector<uint64_t> counts(240, 0);
    for (const uint8_t v : shown)
        if (v != 0 && v < 240) ++counts[v];
    const auto [low, high] = histogramWindow(counts, 0.01, 0.99);
    if (high <= low) return false;
    for (std::size_t i = 1; i < 240; ++i) {
        // With a window from 40 to 200, level 120 becomes 80 * 255 / 160 = 127.5 and shows as 128.
        // Levels below 40 end up at 1 and those above 200 at 255.
        const double g = (double(i) - double(low)) * 255.0 / double(high - low);
        // A level with a return never shows as black, the colour of none.
        mainPalette[i] = grey(std::max(1, int(std::lround(g))));
    }
    // Entry 0 and the marker entries from 240 up are left alone, so pixels without a return and
    // masks keep their colours.
    for (std::size_t i = 1; i < 240; ++i) glPalette[i] = mainPalette[i];
    return true;
}

// ---- coordinates

bool TvBubbleView::getCurrentCorners(Vector& centre, Vector& p0, Vector& p1, Vector& p2, Vector& p3, int w, int h)
{
    // Works out the window's four corners on the plane one unit along the view direction. p0 is
    // the top left, p1 the bottom left, p2 the top right and p3 the bottom right, because the
    // sample map walks from p0 to p2 across and from p0 to p1 down. At zoom 2 an 800 by 400 window
    // reaches 0.5 up and down and 1.0 to each side.
    if (w == 0 || h == 0) {
        std::cout << "useSizeXY == 0 in TvBubbleView::getCurrentCorners" << std::endl;
        return false;
    }
    if (!store) return false;
    int column = centreColumn, row = centreRow;
    double x = 1.0 / (zoom > 0 ? zoom : 1.0);
    // In a flat view the zoom counts bubble pixels and is no frame size, so the camera supplies
    // the half height as well as the aligned centre pixel.
    if (isFlatView() && !flatViewCamera(h, column, row, x)) return false;
    Vector c;
    float u[3];
    if (!store->pixelToDirectionPair(column, row, c, u, false)) return false;
    Vector uu = unit(Vector(u[0], u[1], u[2]));
    // A flat view turned half round shows the scan upside down.
    if (isFlatView() && rotation == 2) uu = scale(uu, -1.0);
    const Vector cu = unit(c);
    const Vector s = unit(cross(uu, cu));
    const double a = double(float(w) / float(h));
    centre = c;
    p0 = sub(sub(cu, scale(uu, x)), scale(s, a * x));
    p1 = sub(add(cu, scale(uu, x)), scale(s, a * x));
    p2 = add(sub(cu, scale(uu, x)), scale(s, a * x));
    p3 = add(add(cu, scale(uu, x)), scale(s, a * x));
    return true;
}

// Reads the map and moves the result by the distance between the present centre and the reference
// the map was made for. A map column of 1000 with reference 1000 and centre 1500 gives 1500.
// Window row 0 and column 0 are refused like positions outside the window, and a refusal leaves c
// and r at 0.
bool TvBubbleView::windowToBubblePixel(int x, int y, int& c, int& r)
{
    c = r = 0;
    if (!(x > 0 && x < mapWidth && y > 0 && y < mapHeight) || !store) return false;
    const std::size_t k = std::size_t(y) * std::size_t(mapWidth) + std::size_t(x);
    c = columnMap[k] + centreColumn - referenceColumn;
    r = rowMap[k] + centreRow - referenceRow;
    const int wrap = isFlatView() ? bubbleWidth : store->displayWidth();
    if (wrap > 0) {
        if (c < 0)
            c += wrap;
        else if (c >= wrap)
            c -= wrap;
    }
    // So far the column counts along the displayed turn; adding the offset in the right half makes
    // it a stored column, as the store's functions expect.
    if (!isFlatView() && c > bubbleWidth / 2) c += store->getCentreOffset();
    if (bubbleHeight > 0) {
        while (r < 0) r += bubbleHeight;
        while (r >= bubbleHeight) r -= bubbleHeight;
    }
    return true;
}

// The reverse of the bubble sample map: finds where the line from the scanner through a point
// crosses the window's plane, and turns that into window pixels. A point that is behind the view
// or too near its edge plane leaves x and y at -1. With a window of no size they are not touched
// at all.
void TvBubbleView::get3DLocationInBubble(const Vector& point, int& x, int& y)
{
    const int w = windowWidth, h = windowHeight;
    if (w == 0 || h == 0) {
        std::cout << "sizeXY == 0 in TvBubbleView::get3DLocationInBubble" << std::endl;
        return;
    }
    Vector centre, p0, p1, p2, p3;
    x = y = -1;
    if (!getCurrentCorners(centre, p0, p1, p2, p3, w, h)) return;
    const Vector c = unit(centre);
    // The point's depth along the view direction. Near zero the line runs parallel to the window's
    // plane and would never meet it.
    const double along = dot(c, point);
    if (std::abs(along) < 1e-12) return;
    const Vector X = scale(point, 1.0 / along);
    const Vector origin;
    const bool visible = isBetweenPerAxis(point, origin, X) || isBetweenPerAxis(X, origin, point);
    if (!visible || along < 0 || norm(X) > 10000000.0) return;
    Vector e(0, 0, 1);
    // Looking almost straight up or down, the vertical axis lies along the view and cannot tell
    // window rows apart. The horizontal part of the view direction takes its place.
    if (norm(add(Vector(0, 0, 1), c)) < 0.1 || norm(add(Vector(0, 0, -1), c)) < 0.1) e = Vector(c.x, c.y, 0);
    e = unit(e);
    const Vector wv = unit(cross(scale(c, -1), e));
    const Vector hv = unit(cross(e, wv));
    const Vector a1 = cross(e, hv), a2 = e;
    const Vector d = sub(p3, p0), q = sub(X, p0);
    // The window's diagonal and the point's offset from p0 are measured along the same two axes,
    // so the tilt of those axes cancels out. Dividing the diagonal's parts by w and h gives the
    // length of one pixel on each.
    const double da1 = dot(d, a1) / w, da2 = dot(d, a2) / h;
    if (da1 == 0 || da2 == 0) return;
    x = int(std::floor(dot(q, a1) / da1 - 0.5));
    y = int(std::floor(dot(q, a2) / da2 - 0.5));
}

// Searches the 40 by 40 pixels around the estimate for one that shows exactly this bubble pixel.
// If none does, x and y keep the estimate, and the callers here carry on with it. The search reads
// the sample map, so the map has to be current.
bool TvBubbleView::findWindowPixelShowing(int c, int r, int& x, int& y)
{
    for (int i = x - 20; i < x + 20; ++i)
        for (int j = y - 20; j < y + 20; ++j) {
            int bc = 0, br = 0;
            if (windowToBubblePixel(i, j, bc, br) && bc == c && br == r) {
                x = i;
                y = j;
                return true;
            }
        }
    return false;
}

// A flat view computes the place and returns true even when it lies outside the window, so the
// drawing functions test the range themselves. A bubble view estimates the place from the
// direction and then refines it by searching.
bool TvBubbleView::bubblePixelToWindow(int c, int r, int& x, int& y)
{
    if (isFlatView()) {
        const double z = zoom < 0.00001 ? 1.0 : zoom;
        const int s = std::max(1, int(zoom));
        const int w2 = windowWidth / 2, h2 = windowHeight / 2;
        if (rotation == 0) {
            // At zoom 2, with centre column 500 and a window 800 wide, the left edge shows column
            // 500 - 800 = -300. Bubble column 100 therefore falls on window column 400 / 2 = 200.
            x = int((c - (centreColumn - centreColumn % s - int(z * w2))) / z);
            y = int((r - (centreRow - centreRow % s - int(z * h2))) / z);
        } else {
            x = int((centreColumn + int(z * w2) - centreColumn % s - c) / z);
            y = int((centreRow + int(z * h2) - centreRow % s - r) / z);
        }
        return true;
    }
    if (!store) return false;
    Vector d;
    if (!store->pixelToDirection(c, r, d)) return false;
    get3DLocationInBubble(d, x, y);
    if (x == -1 && y == -1) return false;
    findWindowPixelShowing(c, r, x, y);
    return true;
}

// The store's direction for the pixel under a window position, as it comes from the overload that
// fills an array. Without a store the result is the origin.
Vector TvBubbleView::scanPointAt(int x, int y)
{
    int c = 0, r = 0;
    windowToBubblePixel(x, y, c, r);
    float d[3] = {0, 0, 0};
    if (store) store->pixelToDirection(c, r, d);
    return Vector(d[0], d[1], d[2]);
}

Vector TvBubbleView::worldPointAt(int x, int y) { return scanToWorld(scanPointAt(x, y)); }

// ---- navigation

void TvBubbleView::panHorizontal(int steps)
{
    // One step is one window pixel's worth in a flat view. In a bubble it shrinks as the zoom
    // grows: 3 columns at zoom 2 and 1 column from zoom 6 up. The rotation then decides which
    // centre coordinate the step changes, and in which direction.
    const int step = isFlatView() ? int(std::ceil(zoom)) : int(std::ceil(6.0 / zoom));
    const int delta = step * steps;
    switch (rotation) {
    case 1: centreRow -= delta; break;
    case 3: centreRow += delta; break;
    case 2: centreColumn -= delta; break;
    default: centreColumn += delta; break;
    }
    // A full turn looks the same from every column, so its map stays good and the new centre
    // merely shifts it. A partial turn has its map built around the centre itself and needs a new
    // one.
    if (!isFlatView() && store && store->isPartialTurn()) mapStale = true;
    renderImage();
    update();
}

void TvBubbleView::panVertical(int steps)
{
    const int step = isFlatView() ? int(std::ceil(zoom)) : int(std::ceil(6.0 / zoom));
    const int delta = step * steps;
    switch (rotation) {
    case 1: centreColumn -= delta; break;
    case 3: centreColumn += delta; break;
    case 2: centreRow -= delta; break;
    default: centreRow += delta; break;
    }
    // The shape of a bubble map depends on the row looked at, so moving up or down needs a new
    // map. A flat map just shifts.
    if (!isFlatView()) mapStale = true;
    renderImage();
    update();
}

// In a flat view the pixel under the pointer becomes the centre. It has to be read before the map
// is rebuilt, since the old map still describes the picture the user points at.
void TvBubbleView::zoomBy(double delta)
{
    zoom = std::clamp(zoom + delta, 1.0, 32.0);
    viewChanged();
    if (isFlatView() && isInsideWindow(lastX, lastY)) {
        int c = 0, r = 0;
        windowToBubblePixel(lastX, lastY, c, r);
        centreOn(c, r);
        return;
    }
    mapStale = true;
    renderImage();
    update();
}

// Zoom means opposite things in the two modes. A flat view counts bubble pixels per window pixel,
// so zooming out doubles it; in a bubble it narrows the frame, so zooming out takes 1.5 away. A
// flat view that would pass 32 goes back to the level it had and does nothing more.
void TvBubbleView::zoomOut()
{
    if (isFlatView()) {
        if (zoom < 32) {
            zoom *= 2;
            if (zoom > 32) {
                zoom /= 2;
                return;
            }
            const int t = int(zoom * (windowWidth / 2));
            // A wider stretch of the picture will be in view, so its columns are asked for before
            // the picture is drawn. At zoom 4 an 800 wide window spans 1600 columns to each side
            // of the centre.
            visibleColumnsChanged(int(zoom), centreColumn - t, centreColumn + t);
        }
    } else if (zoom > 1) {
        zoom -= 1.5;
    }
    // The view frame is 1 / zoom: the zoom stays within [1, 32] as zoomBy
    // keeps it, except that a flat window that magnifies (zoom window,
    // child window) zooms out from below 1 one level at a time.
    zoom = std::min(zoom, 32.0);
    if (!isFlatView() || !(zoomWindow || isChildViewer())) zoom = std::max(zoom, 1.0);
    viewChanged();
    if (isInsideWindow(lastX, lastY)) {
        int c = 0, r = 0;
        windowToBubblePixel(lastX, lastY, c, r);
        centreOn(c, r);
        return;
    }
    mapStale = true;
    renderImage();
    update();
}

// The counterpart of zoomOut: a flat view halves its zoom and a bubble adds 1.5. A main flat
// window stops at one bubble pixel per window pixel, while zoom and child windows may go on to
// magnify.
void TvBubbleView::zoomIn()
{
    if (isFlatView()) {
        if (isChildViewer() || zoomWindow || zoom > 1) zoom /= 2;
    } else if (zoom < 32) {
        zoom += 1.5;
    }
    // Within [1, 32], except that a flat window that magnifies (zoom window,
    // child window) goes below 1.
    zoom = std::min(zoom, 32.0);
    if (!isFlatView() || !(zoomWindow || isChildViewer())) zoom = std::max(zoom, 1.0);
    viewChanged();
    if (isInsideWindow(lastX, lastY)) {
        int c = 0, r = 0;
        windowToBubblePixel(lastX, lastY, c, r);
        centreOn(c, r);
        return;
    }
    mapStale = true;
    renderImage();
    update();
}

void TvBubbleView::panFlat(int dx, int dy)
{
    if (zoom < 1 && zoom > 0) {
        // Below zoom 1 a window pixel is less than a bubble pixel: moves
        // gather until they make whole ones.
        flatPanX += dx;
        flatPanY += dy;
        // At zoom 0.25 four window pixels make one bubble pixel. A gathered move of 6 pans by 1
        // and keeps 2 for later; a gathered move of exactly 4 waits, as the test asks for more.
        const int e = std::max(1, int(1.0 / zoom));
        dx = dy = 0;
        if (flatPanX > e || flatPanX < -e) {
            dx = flatPanX / e;
            flatPanX %= e;
        }
        if (flatPanY > e || flatPanY < -e) {
            dy = flatPanY / e;
            flatPanY %= e;
        }
    }
    const int step = isFlatView() ? int(std::ceil(zoom)) : int(std::ceil(6.0 / zoom));
    const int gx = step * dx, gy = step * dy;
    // The move is measured along the window, but the centre is kept in picture coordinates. With
    // the picture turned a quarter, a move across the window changes the row and one down the
    // window changes the column.
    switch (rotation) {
    case 1:
        centreRow -= gx;
        centreColumn += gy;
        break;
    case 3:
        centreRow += gx;
        centreColumn -= gy;
        break;
    case 2:
        centreColumn -= gx;
        centreRow -= gy;
        break;
    default:
        centreColumn += gx;
        centreRow += gy;
        break;
    }
    if (!isFlatView()) mapStale = true;
    renderImage();
    update();
}

// Centres on the middle of the segment and picks a zoom at which it fills the window, between 1
// and 4. The corners are taken at the present zoom, so the new zoom is worked out relative to it.
void TvBubbleView::zoomToSegment(const Vector& a, const Vector& b)
{
    if (!store) return;
    const Vector m = scale(add(a, b), 0.5);
    int ca = 0, ra = 0, cb = 0, rb = 0, cm = 0, rm = 0;
    if (!store->directionToPixel(a, ca, ra, true) || !store->directionToPixel(b, cb, rb, true) ||
        !store->directionToPixel(m, cm, rm, true))
        return;
    centreColumn = cm > bubbleWidth / 2 ? cm - store->getCentreOffset() : cm;
    centreRow = rm;
    Vector centre, p0, p1, p2, p3;
    if (!getCurrentCorners(centre, p0, p1, p2, p3, windowWidth, windowHeight)) return;
    const auto angle = [](const Vector& u, const Vector& v) {
        return std::acos(std::clamp(dot(unit(u), unit(v)), -1.0, 1.0));
    };
    const double diagonal = angle(p0, p3), segment = angle(a, b);
    if (ra == rb) return;
    const double th = std::atan2(double(cb - ca) / double(rb - ra), 1.0);
    // The cosine allows for the segment's slant: one at 45 degrees may use the whole diagonal, an
    // upright or level one about 0.71 of it. At zoom 1, a 45 degree segment of 0.4 radians in a
    // window with a diagonal of 1.2 gives a fraction of one third and so zoom 3.
    const double fraction = segment / (std::cos(std::abs(th) - M_PI / 4) * diagonal);
    // A segment of no length zooms as far as the limit allows.
    zoom = fraction > 0 ? std::min(zoom / fraction, 4.0) : 4.0;
    zoom = std::max(zoom, 1.0);
    mapStale = true;
    startRefineTimer();
    renderImage();
}

// Keeps the window from running past the picture's left and right edges and asks the viewer for
// the columns in view. A bubble view is left alone. It comes last in prepareWalk so that the
// centre and zoom it reads are settled.
void TvBubbleView::clampFlatView()
{
    if (!isFlatView() || bubbleWidth <= 0) return;
    if (centreColumn < 0)
        centreColumn += bubbleWidth;
    else if (centreColumn >= bubbleWidth)
        centreColumn -= bubbleWidth;
    const double z = zoom < 0.00001 ? 1.0 : zoom;
    const int h = (rotation == 0 || rotation == 2) ? windowWidth / 2 : windowHeight / 2;
    // With a picture 4000 wide and an 800 wide window at zoom 2, half the window covers 800
    // columns. A centre of 500 moves to 800 and one of 3900 to 3200.
    if (centreColumn - h * z < 0) centreColumn = int(h * z);
    if (bubbleWidth <= h * z + centreColumn) centreColumn = bubbleWidth - int(h * z);
    const int t = int(h * zoom);
    int first = centreColumn - t, last = centreColumn + t;
    if (last > bubbleWidth / 2 && store) last += store->getCentreOffset();
    if (rotation == 0 || rotation == 2) {
        first = std::max(first, 0);
        last = std::min(last, bubbleWidth - 1);
    }
    visibleColumnsChanged(int(zoom), first, last);
}

// ---- sample map and rendering

void TvBubbleView::wrapCentre()
{
    const int display = store ? store->displayWidth() : 0;
    // A flat picture wraps at its full stored width, a bubble at the shorter displayed turn,
    // because their centres count columns differently.
    const int limit = isFlatView() ? bubbleWidth : display;
    if (display <= 0 || limit <= 0) return;
    while (centreColumn < 0) centreColumn += limit;
    while (centreColumn >= limit) centreColumn -= limit;
}

// Rebuilds the map if something has marked it stale. The full resolution request lasts for one
// rebuild: a caller that wants it must set both flags, as the refine timer does, since the next
// stale map is coarse again.
void TvBubbleView::updateSampleMap()
{
    if (!mapStale) return;
    mapStale = false;
    const std::size_t n = std::size_t(std::max(windowWidth, 0)) * std::size_t(std::max(windowHeight, 0));
    columnMap.assign(n, 0);
    rowMap.assign(n, 0);
    mapWidth = windowWidth;
    mapHeight = windowHeight;
    if (viewMode == 0) {
        buildBubbleSampleMap();
        if (!fullResolution) interpolateSampleMap();
    } else {
        buildFlatSampleMap();
    }
    fullResolution = false;
}

// Finds the bubble pixel behind each window pixel by sending a direction through it, at every
// fourth pixel or at each one for full resolution. A coarse map is no use until
// interpolateSampleMap has filled the gaps. Directions that hit no pixel of the bubble are mapped
// to pixel 0, 0.
void TvBubbleView::buildBubbleSampleMap()
{
    if (mapWidth == 0 || mapHeight == 0 || !store) return;
    const int display = store->displayWidth();
    if (display > 0) {
        while (centreColumn < 0) centreColumn += display;
        while (centreColumn >= display) centreColumn -= display;
    }
    // The centre stays off the lowest fifteenth of the bubble: in one 3000 rows high, the centre
    // row goes no further than 2800.
    centreRow = std::clamp(centreRow, 0, std::max(0, bubbleHeight - bubbleHeight / 15));
    // A full turn gets its map at one fixed column, so turning sideways can reuse it with a shift.
    // A partial turn has edges and must be mapped where it is looked at.
    referenceColumn = store->isPartialTurn() ? centreColumn : bubbleWidth / 4;
    referenceRow = centreRow;
    // getCurrentCorners reads the centre from the view, so the reference column is put there for
    // the one call. It must be put back before any return.
    const int savedColumn = centreColumn;
    centreColumn = referenceColumn;
    Vector centre, p0, p1, p2, p3;
    const bool framed = getCurrentCorners(centre, p0, p1, p2, p3, mapWidth, mapHeight);
    centreColumn = savedColumn;
    if (!framed) return;
    const Vector eh = sub(p2, p0), ev = sub(p1, p0);
    const int step = fullResolution ? 1 : 4;
    int settleColumn = 0, settleRow = 0;
    store->directionToPixel(centre, settleColumn, settleRow, false);
    const BubbleStore& picture = *store;
    auto rows = [&](int firstRow, int endRow) {
        for (int j = firstRow; j < endRow; j += step)
            for (int i = 0; i < mapWidth; i += step) {
                // The direction runs evenly across the window's plane from the top left corner,
                // with i along the width and j down the height.
                const Vector d(float(p0.x + eh.x * i / mapWidth + ev.x * j / mapHeight),
                               float(p0.y + eh.y * i / mapWidth + ev.y * j / mapHeight),
                               float(p0.z + eh.z * i / mapWidth + ev.z * j / mapHeight));
                int c = 0, r = 0;
                if (!picture.settledDirectionToPixel(d, c, r, false) || r < 0 || r >= bubbleHeight || c < 0 ||
                    c >= bubbleWidth)
                    c = r = 0;
                const std::size_t k = std::size_t(j) * std::size_t(mapWidth) + std::size_t(i);
                columnMap[k] = int16_t(c);
                rowMap[k] = int16_t(r);
            }
    };
    // Bands of whole map steps, one per thread.
    const int threads = mapHeight < 64 ? 1 : int(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
    // The band is rounded up to a whole number of steps so that each thread starts on a row the
    // interpolation reads. With 602 rows, 4 threads and a step of 4, 151 becomes 152 and the bands
    // start at 0, 152, 304 and 456. The threads write separate rows, so they need no lock, and all
    // must be joined before the map is used.
    const int band = ((mapHeight + threads - 1) / threads + step - 1) / step * step;
    std::vector<std::thread> workers;
    for (int t = 1; t < threads; ++t)
        if (t * band < mapHeight) workers.emplace_back(rows, t * band, std::min(mapHeight, (t + 1) * band));
    rows(0, std::min(mapHeight, band));
    for (std::thread& w : workers) w.join();
}

// Fills in the pixels between the coarse samples, in blocks of 4 by 4. Each block reads its own
// corner and the corners of the next blocks, and writes only within itself, so working from top
// left to bottom right never spoils a sample still needed.
void TvBubbleView::interpolateSampleMap()
{
    if (mapHeight < 5) return;
    auto at = [&](int r, int c) { return std::size_t(r) * std::size_t(mapWidth) + std::size_t(c); };
    for (int r0 = 0; r0 < mapHeight - 4; r0 += 4)
        for (int c0 = 0; c0 < mapWidth - 4; c0 += 4) {
            const int x00 = columnMap[at(r0, c0)], x01 = columnMap[at(r0, c0 + 4)];
            const int x10 = columnMap[at(r0 + 4, c0)], x11 = columnMap[at(r0 + 4, c0 + 4)];
            const int y00 = rowMap[at(r0, c0)], y10 = rowMap[at(r0 + 4, c0)];
            for (int m = 0; m < 4; ++m) {
                const int left = x00 + m * ((x10 - x00) / 4);
                const int span = x01 + m * ((x11 - x01) / 4) - left;
                const int y = y00 + ((y10 - y00) * m) / 4;
                for (int n = 0; n < 4; ++n) {
                    // Integer steps from the left edge of the block: samples 100 and 112 give 100,
                    // 103, 106 and 109. The next block begins with 112 itself.
                    columnMap[at(r0 + m, c0 + n)] = int16_t(left + (n * span) / 4);
                    rowMap[at(r0 + m, c0 + n)] = int16_t(y);
                }
            }
        }
}

// Maps the window onto the flat picture with a fixed reference pixel in its middle; renderPixels
// later shifts it to the real centre. A zoom window may first change its zoom and size, so the
// map's measures are read after that.
void TvBubbleView::buildFlatSampleMap()
{
    // Bubble pixels per window pixel: a power of two from 1 to 32, so that
    // panning shows the same samples.
    const int s0 = std::max(1, int(zoom));
    if (zoomWindow && zoom >= 1) {
        // A zoom window samples at a power of two.
        double snapped = 32;
        // Takes the largest power of two not above the zoom: 5 becomes 4, 1.5 becomes 1, and 32 or
        // more stays at 32.
        for (double p : {2.0, 4.0, 8.0, 16.0, 32.0})
            if (zoom < p) {
                snapped = p / 2;
                break;
            }
        zoom = snapped;
        fitZoomWindowToPicture();
    }
    // The reference pixel is aligned to the sampling step. For a picture 4000 wide and a step of
    // 16, column 1000 becomes 992.
    const int a = bubbleWidth / 4 - (bubbleWidth / 4) % s0;
    const int b = bubbleHeight / 2 - (bubbleHeight / 2) % s0;
    referenceColumn = a;
    referenceRow = b;
    viewChanged();
    const double z = zoom;
    const int w2 = mapWidth / 2, h2 = mapHeight / 2;
    for (int j = 0; j < mapHeight; ++j)
        for (int i = 0; i < mapWidth; ++i) {
            int c, r;
            // Each case turns the window offsets by one quarter more. Both products are cut to
            // whole numbers before they are subtracted, so the window's middle lands exactly on
            // the reference pixel at any zoom.
            switch (rotation) {
            case 1:
                c = a + int(z * j) - int(z * h2);
                r = b + int(z * w2) - int(z * i);
                break;
            case 2:
                c = a + int(z * w2) - int(z * i);
                r = b + int(z * h2) - int(z * j);
                break;
            case 3:
                c = a + int(z * h2) - int(z * j);
                r = b + int(z * i) - int(z * w2);
                break;
            default:
                c = a + int(z * i) - int(z * w2);
                r = b + int(z * j) - int(z * h2);
                break;
            }
            // Columns wrap round the picture's edge, whereas rows beyond the top or bottom fall
            // back to row 0. The entries are 16 bits wide, which bounds the columns and rows a map
            // can hold at 32767.
            if (c < 0)
                c += bubbleWidth;
            else if (c > bubbleWidth - 1)
                c -= bubbleWidth;
            if (r < 0 || r > bubbleHeight - 1) r = 0;
            const std::size_t k = std::size_t(j) * std::size_t(mapWidth) + std::size_t(i);
            columnMap[k] = int16_t(c);
            rowMap[k] = int16_t(r);
        }
}

// Runs in the middle of building the flat map, so it replaces the tables at the new size instead
// of asking for another build. With a picture 4000 wide at zoom 8, a 600 wide window shrinks to
// 500. A quarter turn swaps the picture's width and height.
void TvBubbleView::fitZoomWindowToPicture()
{
    // A zoom window larger than the picture it shows at this zoom shrinks to it.
    const bool quarter = rotation == 1 || rotation == 3;
    const int across = quarter ? bubbleHeight : bubbleWidth;
    const int down = quarter ? bubbleWidth : bubbleHeight;
    int w = windowWidth, h = windowHeight;
    if (across + 1 <= windowWidth * zoom) w = int(across / zoom);
    if (down <= windowHeight * zoom) h = int(down / zoom);
    if (w == windowWidth && h == windowHeight) return;
    remakeFlatTables(w, h, {});
    const int t = int(zoom * (quarter ? mapHeight : mapWidth) / 2);
    visibleColumnsChanged(int(zoom), centreColumn - t, centreColumn + t);
}

// Sets the window, the map and both images to a new size in one go. The resizing flag makes
// resizeEvent return early for the resize made here, which would otherwise make the images again.
// The tables come back filled with zeros, and the caller must fill them.
void TvBubbleView::remakeFlatTables(int w, int h, const std::function<void()>& first)
{
    resizing = true;
    if (first) first();
    const std::size_t n = std::size_t(std::max(w, 0)) * std::size_t(std::max(h, 0));
    columnMap.assign(n, 0);
    rowMap.assign(n, 0);
    mapWidth = w;
    mapHeight = h;
    resize(w, h);
    marks.reset();
    image = QImage(std::max(w, 0), std::max(h, 0), QImage::Format_RGB32);
    image.fill(0xFF000000u);
    overlay = QImage(std::max(w, 0), std::max(h, 0), QImage::Format_ARGB32_Premultiplied);
    overlay.fill(Qt::transparent);
    ++imageBuilds;
    windowWidth = w;
    windowHeight = h;
    resizing = false;
}

// Walks the window and hands the sink each pixel's place, colour and stored bubble pixel. The sink
// can be called from several threads at once, so it may write only what belongs to its own pixel.
// prepareWalk must have run first, as the map has to fit the window.
template <typename Sink> void TvBubbleView::renderPixels(Sink&& sink)
{
    if (!store || !store->pixels() || bubbleWidth <= 0 || bubbleHeight <= 0) return;
    const uint8_t* intensity = store->pixels();
    int x0 = centreColumn, y0 = centreRow;
    int mask = ~0;
    if (isFlatView()) {
        const int s = std::max(1, int(zoom));
        x0 -= x0 % s;
        y0 -= y0 % s;
        const double z = zoom < 0.00001 ? 1.0 : zoom;
        const int h = (rotation == 0 || rotation == 2) ? windowHeight / 2 : windowWidth / 2;
        // Keeps a flat view within the picture's top and bottom edges. The corrected row is
        // written back to the centre, so that later coordinate conversions agree with what was
        // drawn.
        if (y0 - h * z < 0) y0 = int(h * z);
        if (bubbleHeight <= y0 + h * z) y0 = bubbleHeight - int(h * z) - 1;
        if (y0 != centreRow) centreRow = y0;
        const int t = int(zoom);
        // The negative numbers clear the lowest bits: -4 turns column 1003 into 1000. Columns and
        // rows sampled this way stay the same ones while the view pans, so the picture does not
        // flicker. From zoom 16 up the step stays at 16.
        mask = t <= 1 ? ~0 : t == 2 ? -2
                         : t == 4   ? -4
                         : t == 8   ? -8
                                    : -16;
    }
    const int dx = x0 - referenceColumn, dy = y0 - referenceRow;
    const int u = store->getCentreOffset();
    // The number of columns in the displayed turn. With a width of 4000 and an offset of 100 it is
    // 3800.
    const int n = bubbleWidth - 2 * u;
    const bool flat = isFlatView();
    const bool overlayColours = hasOverlayColours();
    const uint32_t* palette = isModelOverlayPainting() ? glPalette.data() : mainPalette.data();
    const std::size_t bw = std::size_t(bubbleWidth);
    auto rows = [&](int firstRow, int endRow) {
        for (int j = firstRow; j < endRow; ++j) {
            const std::size_t rowStart = std::size_t(j) * std::size_t(mapWidth);
            const int16_t* columns = columnMap.data() + rowStart;
            const int16_t* mapRows = rowMap.data() + rowStart;
            for (int i = 0; i < mapWidth; ++i) {
                int c = columns[i] + dx;
                int r = std::clamp(mapRows[i] + dy, 0, bubbleHeight - 1);
                if (flat) {
                    if (c < 0) c += bubbleWidth;
                    if (c >= bubbleWidth) c -= bubbleWidth;
                    c &= mask;
                    r &= mask;
                } else if (n > 0) {
                    // In that example column 3850 wraps to 50, while column 2500 lies in the right
                    // half and is read from stored column 2600. The wrap has to come first, since
                    // the offset depends on the half the column ends in.
                    if (c < 0) c += n;
                    if (c >= n) c -= n;
                    if (c >= bubbleWidth / 2) c += u;
                }
                c = std::clamp(c, 0, bubbleWidth - 1);
                const uint8_t v = intensity[std::size_t(r) * bw + std::size_t(c)];
                // An overlay index of 1 or more replaces the intensity and is looked up in the
                // main palette; 0 means the pixel shows its own level.
                const int o = overlayColours ? overlayColourIndexAt(c, r) : 0;
                sink(i, j, o >= 1 ? mainPalette[std::size_t(o & 255)] : palette[v], c, r);
            }
        }
    };
    // Rows split among threads; a view that colours pixels itself (its
    // overlay colours may read state of its own) walks on this thread.
    const int threads = overlayColours || mapHeight < 64
                            ? 1
                            : int(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
    if (threads == 1) {
        rows(0, mapHeight);
        return;
    }
    std::vector<std::thread> workers;
    const int band = (mapHeight + threads - 1) / threads;
    for (int t = 1; t < threads; ++t)
        workers.emplace_back(rows, std::min(mapHeight, t * band), std::min(mapHeight, (t + 1) * band));
    rows(0, std::min(mapHeight, band));
    for (std::thread& w : workers) w.join();
}

// While a resize is waiting, the image no longer fits the window, so nothing is drawn until the
// timer has fired. With the model overlay painting, the picture comes from renderToArrays instead,
// but imageRendering is still told.
void TvBubbleView::renderImage()
{
    if (resizeTimer != 0) return;
    imageRendering();
    if (isModelOverlayPainting() || image.isNull()) return;
    prepareWalk();
    uint32_t* bits = reinterpret_cast<uint32_t*>(image.bits());
    // Rows are addressed by the image's real line length in pixels, which may be more than its
    // width.
    const int stride = int(image.bytesPerLine() / 4);
    renderPixels([&](int i, int j, uint32_t colour, int, int) {
        // No intensity shows as dark red.
        bits[std::size_t(j) * std::size_t(stride) + std::size_t(i)] = colour == 0 ? 0xFF400000u : (colour | 0xFF000000u);
    });
}

// The order matters: limits and wrapping settle the centre, the map is built for it and may move
// its row or snap the zoom, and only then are the columns in view asked for. Both ways of drawing
// go through here so that they show the same picture.
void TvBubbleView::prepareWalk()
{
    enforcePanLimits();
    wrapCentre();
    updateSampleMap();
    clampFlatView();
}

void TvBubbleView::renderToArrays(uint32_t* colours, float* depths)
{
    if (resizeTimer != 0) return;
    // The GL picture shows what the painted one would: the same centre,
    // and the columns of the zoom it shows filled from the scan.
    prepareWalk();
    const int w = mapWidth, h = mapHeight;
    renderPixels([&](int i, int j, uint32_t colour, int c, int r) {
        // GL counts rows from the bottom, so the top window row goes to the last row of the
        // arrays. In a window 600 high, row 0 is written to row 599.
        const std::size_t index = std::size_t(i) + std::size_t(h - j - 1) * std::size_t(w);
        if (colours) colours[index] = colour;
        // Each depth is set 0.03 metres behind the measured range. Either array may be null if the
        // caller wants just the other.
        if (depths) depths[index] = float(store->rangeInMetres(c, r) + 0.03);
    });
}

// Each call starts the second afresh, so the full resolution picture is drawn once the view has
// been left alone and not in the middle of a movement.
void TvBubbleView::startRefineTimer()
{
    if (refineTimer) killTimer(refineTimer);
    refineTimer = startTimer(1000);
}

// The timer's number must be zero before the images are made, because renderImage refuses to draw
// while it is set.
void TvBubbleView::applyPendingResize()
{
    killTimer(resizeTimer);
    resizeTimer = 0;
    if (pendingWidth > 0 && pendingHeight > 0) remakeImages(pendingWidth, pendingHeight);
    repaint();
}

void TvBubbleView::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == resizeTimer) {
        applyPendingResize();
        return;
    }
    if (event->timerId() != refineTimer) return;
    killTimer(refineTimer);
    refineTimer = 0;
    if (resizeTimer != 0) return;
    // Both flags are needed: the stale mark makes the map be rebuilt, and the other makes that
    // rebuild visit every pixel.
    mapStale = true;
    fullResolution = true;
    renderImage();
    update();
}

// ---- marks

QPainter* TvBubbleView::overlayPainter()
{
    // The same painter is handed out until a paint, a clearing or a new image ends it, so callers
    // should fetch it again each time and not keep it. A painter that somebody has ended is
    // replaced. Null means there is no overlay image yet.
    if (overlay.isNull()) return nullptr;
    if (marks && !marks->isActive()) marks.reset();
    if (!marks) {
        marks = std::make_unique<QPainter>(&overlay);
        marks->setRenderHint(QPainter::Antialiasing, false);
    }
    return marks.get();
}

void TvBubbleView::clearOverlay()
{
    marks.reset();
    overlay.fill(Qt::transparent);
}

namespace {

// Selection wins over the kind. A kind other than 0 or 1 takes the colour passed in, which the
// callers set to the pen's present one.
QColor markColour(bool selected, int kind, const QColor& otherwise)
{
    if (selected) return QColor(255, 255, 0);
    if (kind == 0) return QColor(255, 0, 0);
    if (kind == 1) return QColor(0, 255, 0);
    return otherwise;
}

}  // namespace

// Like the flat part of bubblePixelToWindow, but it takes fractions of a pixel and rounds the
// result. It is false within 10 pixels of the window's edge, so a cross with arms of 10 fits
// whole.
bool TvBubbleView::flatCrossPlace(float c, float r, int& x, int& y) const
{
    const double z = zoom < 0.00001 ? 1.0 : zoom;
    const int s = std::max(1, int(zoom));
    double fx, fy;
    if (rotation == 0) {
        fx = (c - (centreColumn - centreColumn % s - int(z * (windowWidth / 2)))) / z;
        fy = (r - (centreRow - centreRow % s - int(z * (windowHeight / 2)))) / z;
    } else {
        fx = (centreColumn + int(z * (windowWidth / 2)) - centreColumn % s - c) / z;
        fy = (centreRow + int(z * (windowHeight / 2)) - centreRow % s - r) / z;
    }
    x = int(std::lround(fx));
    y = int(std::lround(fy));
    return x > 10 && x < windowWidth - 10 && y > 10 && y < windowHeight - 10;
}

bool TvBubbleView::crossPlaceAtPoint(int c, int r, const Vector& direction, int& x, int& y)
{
    if (mapWidth == 0 || mapHeight == 0) return false;
    x = y = -1;
    get3DLocationInBubble(direction, x, y);
    if (x == -1 && y == -1) return false;
    // The estimate is kept if no window pixel shows exactly this bubble pixel, so the cross is
    // then drawn in the approximate place.
    findWindowPixelShowing(c, r, x, y);
    return x > 10 && x < windowWidth - 10 && y > 10 && y < windowHeight - 10;
}

void TvBubbleView::drawLabelledCross(QPainter* p, float c, float r, const QString& label, bool selected, int kind)
{
    int x = 0, y = 0;
    if (!p || !flatCrossPlace(c, r, x, y)) return;
    // A rubber band leaves the painter in exclusive-or mode, so the mode is set back before
    // anything that should stay is drawn.
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    p->setPen(markColour(selected, kind, p->pen().color()));
    p->drawLine(x, y - 10, x, y + 10);
    p->drawLine(x - 10, y, x + 10, y);
    if (!label.isEmpty()) p->drawText(x + 15, y, label);
}

bool TvBubbleView::drawLabelledCrossAtPoint(QPainter* p, int c, int r, const Vector& direction, const QString& label,
                                            bool selected, int kind)
{
    int x = 0, y = 0;
    if (!p || !crossPlaceAtPoint(c, r, direction, x, y)) return false;
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    p->setPen(markColour(selected, kind, p->pen().color()));
    p->drawLine(x, y - 10, x, y + 10);
    p->drawLine(x - 10, y, x + 10, y);
    if (!label.isEmpty()) p->drawText(x + 15, y, label);
    return true;
}

// Draws the outline with whatever pen is set; the callers choose the colour. The text may run
// beyond its 500 pixel box, and the space it took is reported through the two pointers, as zeros
// when there is no text.
bool TvBubbleView::drawDiamondLabel(QPainter* p, int x, int y, int cornerX, int cornerY, const QString& text,
                                    int* textWidth, int* textHeight)
{
    if (!p || !(x >= 1 && x < windowWidth - 1 && y >= 1 && y <= windowHeight - 1)) return false;
    const QPoint points[5] = {{x - 10, y}, {x, y + 10}, {x + 10, y}, {x, y - 10}, {x - 10, y}};
    p->drawPolyline(points, 5);
    p->drawPoint(x, y);
    QRect used;
    if (!text.isEmpty())
        p->drawText(QRect(cornerX, cornerY, 500, 500),
                    Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap | Qt::TextDontClip, text, &used);
    if (textWidth) *textWidth = used.width();
    if (textHeight) *textHeight = used.height();
    return true;
}

// A colour of 0 means none was given, so pure black cannot be asked for this way. A kind outside 0
// to 2 leaves the pen as it was.
void TvBubbleView::setMarkPen(QPainter* p, bool selected, int kind, uint32_t colour)
{
    if (!p) return;
    if (colour != 0)
        p->setPen(QColor(QRgb(colour & 0xFFFFFFu)));
    else if (selected)
        p->setPen(QColor(255, 255, 0));
    else if (kind == 0)
        p->setPen(QColor(255, 0, 0));
    else if (kind == 1)
        p->setPen(QColor(0, 255, 0));
    else if (kind == 2)
        p->setPen(QColor(0, 0, 255));
}

bool TvBubbleView::drawDiamondMark(QPainter* p, int c, int r, int cornerX, int cornerY, const QString& text,
                                   bool selected, int kind, uint32_t colour)
{
    int x = 0, y = 0;
    if (!p || !bubblePixelToWindow(c, r, x, y)) return false;
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (colour != 0)
        p->setPen(QColor(QRgb(colour & 0xFFFFFFu)));
    else
        p->setPen(markColour(selected, kind, p->pen().color()));
    return drawDiamondLabel(p, x, y, cornerX, cornerY, text);
}

bool TvBubbleView::drawTextLabel(QPainter* p, int x, int y, int& cornerX, int& cornerY, int& textWidth,
                                 int& textHeight, const QString& text)
{
    if (!p || !(x >= 1 && x < windowWidth - 1 && y >= 1 && y <= windowHeight - 1)) return false;
    const QFont saved = p->font();
    QFont font = saved;
    font.setPointSize(10);
    p->setFont(font);
    // A cornerX of -1 means the label has no place yet. The first drawing puts it 3 pixels from
    // the mark and reports its size; later drawings use the stored corner and leave the size
    // alone, so a label the user has moved stays put.
    const bool place = cornerX == -1;
    if (place) {
        cornerX = x + 3;
        cornerY = y + 3;
    }
    QRect used;
    p->drawText(QRect(cornerX, cornerY, 500, 500), Qt::AlignLeft | Qt::AlignTop, text, &used);
    p->setFont(saved);
    if (place) {
        textWidth = used.width();
        textHeight = used.height();
    }
    return true;
}

// The corner and text size belong to the caller and are passed on to drawTextLabel, which fills
// them in the first time. Nothing is drawn if the mark's middle falls outside the window.
bool TvBubbleView::drawEllipseMark(QPainter* p, int c, int r, int& cornerX, int& cornerY, int& textWidth,
                                   int& textHeight, const QString& text, bool selected, int kind, uint32_t colour)
{
    if (!p) return false;
    int x = -1, y = -1;
    if (isFlatView()) {
        // Placed by the image's size, as the picture stands unturned.
        const double z = zoom < 0.00001 ? 1.0 : zoom;
        const int s = std::max(1, int(zoom));
        x = int((c - (centreColumn - centreColumn % s - int(z * (image.width() / 2)))) / z);
        y = int((r - (centreRow - centreRow % s - int(z * (image.height() / 2)))) / z);
    } else {
        Vector d;
        if (!store || !store->pixelToDirection(c, r, d)) return false;
        get3DLocationInBubble(d, x, y);
    }
    if (!(x >= 1 && x < windowWidth - 1 && y >= 1 && y <= windowHeight - 1)) return false;
    setMarkPen(p, selected, kind, colour);
    p->drawEllipse(QPoint(x, y), 10, 5);
    p->drawPoint(x, y);
    if (!text.isEmpty()) drawTextLabel(p, x, y, cornerX, cornerY, textWidth, textHeight, text);
    return true;
}

// A rubber band is drawn in white exclusive-or and leaves the painter in that mode. Both ends must
// have a place in the window, otherwise nothing is drawn.
bool TvBubbleView::drawMeasureLine(QPainter* p, int c0, int r0, int c1, int r1, bool rubberBand, bool selected,
                                   int kind)
{
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    if (!p || !bubblePixelToWindow(c0, r0, x0, y0) || !bubblePixelToWindow(c1, r1, x1, y1)) return false;
    if (rubberBand) {
        // Exclusive-or: drawing the same band again takes it away.
        p->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        p->setPen(QColor(255, 255, 255));
    } else {
        p->setCompositionMode(QPainter::CompositionMode_SourceOver);
        p->setPen(markColour(selected, kind, p->pen().color()));
    }
    p->drawLine(x0, y0, x1, y1);
    return true;
}

bool TvBubbleView::drawMeasureLine(QPainter* p, int c0, int r0, int c1, int r1, const QString& label, bool labelled,
                                   bool selected, int kind, bool rubberBand)
{
    if (!drawMeasureLine(p, c0, r0, c1, r1, rubberBand, selected, kind)) return false;
    if (!labelled || label.isEmpty()) return true;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bubblePixelToWindow(c0, r0, x0, y0);
    bubblePixelToWindow(c1, r1, x1, y1);
    const QFont saved = p->font();
    QFont smaller = saved;
    // Fonts set in pixels report a point size of -1, and a point size of 0 is not valid, so only
    // sizes above 1 are made smaller. The old font is put back afterwards.
    if (smaller.pointSize() > 1) smaller.setPointSize(smaller.pointSize() - 1);
    p->setFont(smaller);
    p->drawText(QRect((x0 + x1) / 2, (y0 + y1) / 2, 500, 500),
                Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap | Qt::TextDontClip, label);
    p->setFont(saved);
    return true;
}

// ---- GL forms

namespace {

// The two GL matrices in force before an overlay was begun, to be put back by endPixelOverlay.
// They live on the caller's stack, so the GL matrix stack is not used.
struct SavedMatrices {
    double modelView[16];
    double projection[16];
};

// Window pixels with y counted up from the bottom, lighting and depth off.
SavedMatrices beginPixelOverlay(int w, int h)
{
    SavedMatrices saved;
    glGetDoublev(GL_MODELVIEW_MATRIX, saved.modelView);
    glGetDoublev(GL_PROJECTION_MATRIX, saved.projection);
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // A projection without width or height is a GL error, so an empty window counts as one pixel.
    glOrtho(0, std::max(w, 1), 0, std::max(h, 1), -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    return saved;
}

// Leaves the model view matrix selected and depth testing on. Lighting stays off, so a caller that
// draws lit objects next has to turn it on again.
void endPixelOverlay(const SavedMatrices& saved)
{
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixd(saved.projection);
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixd(saved.modelView);
    glEnable(GL_DEPTH_TEST);
    glFlush();
}

// Returns false, with the current GL colour unchanged, when neither a colour, the selection nor
// the kind decides one.
bool glMarkColour(bool selected, int kind, uint32_t colour)
{
    if (colour != 0)
        glColor3ub(GLubyte((colour >> 16) & 255), GLubyte((colour >> 8) & 255), GLubyte(colour & 255));
    else if (selected)
        glColor3f(1, 1, 0);
    else if (kind == 0)
        glColor3f(1, 0, 0);
    else if (kind == 1)
        glColor3f(0, 1, 0);
    else
        return false;
    return true;
}

// The half pixel puts the lines through the middle of the pixels, where GL draws them without
// doubt as to which pixel they belong to.
void glCross(int x, int y)
{
    glBegin(GL_LINES);
    glVertex2f(float(x) + 0.5f, float(y - 10) + 0.5f);
    glVertex2f(float(x) + 0.5f, float(y + 10) + 0.5f);
    glVertex2f(float(x - 10) + 0.5f, float(y) + 0.5f);
    glVertex2f(float(x + 10) + 0.5f, float(y) + 0.5f);
    glEnd();
}

}  // namespace

// A text hook takes over the drawing when it is set. Otherwise each Latin-1 byte calls the display
// list numbered base plus that byte, and with no lists prepared the text is left out.
void TvBubbleView::glText(int x, int y, const QString& text, const QFont& font)
{
    if (text.isEmpty()) return;
    if (auto hook = bubbleViewHooks().overlayText) {
        hook(this, x, y, text, font);
        return;
    }
    const unsigned base = bubbleFontLists();
    if (base == 0) return;
    const QByteArray bytes = text.toLatin1();
    glRasterPos2i(x, y);
    glListBase(base);
    glCallLists(GLsizei(bytes.size()), GL_UNSIGNED_BYTE, bytes.constData());
}

bool TvBubbleView::glDrawLabelledCross(float c, float r, const QString& label, bool selected, int kind,
                                       const QFont& font)
{
    int x = 0, y = 0;
    if (!flatCrossPlace(c, r, x, y)) return false;
    const SavedMatrices saved = beginPixelOverlay(windowWidth, windowHeight);
    glMarkColour(selected, kind, 0);
    // Window rows count down from the top and the overlay's from the bottom, so every y is turned
    // over: with a height of 600, row 100 becomes 500.
    glCross(x, windowHeight - y);
    glText(x + 15, windowHeight - y, label, font);
    endPixelOverlay(saved);
    return true;
}

bool TvBubbleView::glDrawLabelledCrossAtPoint(int c, int r, const Vector& direction, const QString& label,
                                              bool selected, int kind, const QFont& font)
{
    int x = 0, y = 0;
    if (!crossPlaceAtPoint(c, r, direction, x, y)) return false;
    const SavedMatrices saved = beginPixelOverlay(windowWidth, windowHeight);
    glMarkColour(selected, kind, 0);
    glCross(x, windowHeight - y);
    glText(x + 15, windowHeight - y, label, font);
    endPixelOverlay(saved);
    return true;
}

bool TvBubbleView::glDrawDiamondLabel(int c, int r, int cornerX, int cornerY, const QString& text, bool selected,
                                      int kind, uint32_t colour, const QFont& font)
{
    int x = 0, y = 0;
    if (!bubblePixelToWindow(c, r, x, y)) return false;
    if (!(x >= 1 && x < windowWidth - 1 && y >= 1 && y <= windowHeight - 1)) return false;
    // Marks drawn with the painter between paints take the same colour.
    if (marks && marks->isActive()) {
        if (colour != 0)
            marks->setPen(QColor(QRgb(colour & 0xFFFFFFu)));
        else
            marks->setPen(markColour(selected, kind, marks->pen().color()));
    }
    glDiamondAtWindowPixel(x, y, cornerX, cornerY, text, selected, kind, colour, font);
    return true;
}

void TvBubbleView::glDiamondAtWindowPixel(int x, int y, int cornerX, int cornerY, const QString& text, bool selected,
                                          int kind, uint32_t colour, const QFont& font)
{
    const SavedMatrices saved = beginPixelOverlay(windowWidth, windowHeight);
    glMarkColour(selected, kind, colour);
    const float fx = float(x) + 0.5f, fy = float(windowHeight - y) + 0.5f;
    glBegin(GL_LINE_STRIP);
    glVertex2f(fx - 10, fy);
    glVertex2f(fx, fy - 10);
    glVertex2f(fx + 10, fy);
    glVertex2f(fx, fy + 10);
    glVertex2f(fx - 10, fy);
    glEnd();
    glBegin(GL_POINTS);
    glVertex2f(fx, fy);
    glEnd();
    const QStringList lines = text.split('\n');
    // The display lists do not break lines, so the text is split and each line set lower by the
    // point size plus 2. With a 10 point font the third line stands 24 pixels below the first.
    const int spacing = font.pointSize() + 2;
    for (int i = 0; i < lines.size(); ++i)
        glText(cornerX + 3, windowHeight - (cornerY + 3 + i * spacing), lines[i], font);
    endPixelOverlay(saved);
}

bool TvBubbleView::glDrawMeasureLine(int c0, int r0, int c1, int r1, const QString& label, bool labelled,
                                     bool selected, int kind, const QFont& font)
{
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    if (!bubblePixelToWindow(c0, r0, x0, y0) || !bubblePixelToWindow(c1, r1, x1, y1)) return false;
    const SavedMatrices saved = beginPixelOverlay(windowWidth, windowHeight);
    glMarkColour(selected, kind, 0);
    glBegin(GL_LINES);
    glVertex2f(float(x0) + 0.5f, float(windowHeight - y0) + 0.5f);
    glVertex2f(float(x1) + 0.5f, float(windowHeight - y1) + 0.5f);
    glEnd();
    if (labelled) glText((x0 + x1) / 2, windowHeight - (y0 + y1) / 2, label, font);
    endPixelOverlay(saved);
    return true;
}

// Draws a line that is combined with the picture by exclusive-or, for a rubber band in GL. The
// matrices in force are read first and handed to endXorOverlay afterwards.
void TvBubbleView::glDrawLine(int x0, int y0, int x1, int y1)
{
    double modelView[16], projection[16];
    glGetDoublev(GL_MODELVIEW_MATRIX, modelView);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glDisable(GL_LIGHTING);
    const double w = std::max(windowWidth, 1), h = std::max(windowHeight, 1);
    // Turns window pixels into GL's range from -1 to 1, column by column: with a width of 800, x =
    // 400 gives 2 / 800 * 400 - 1 = 0.
    const double pixels[16] = {2 / w, 0, 0, 0, 0, 2 / h, 0, 0, 0, 0, -1, 0, -1, -1, 0, 1};
    const double identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    beginXorOverlay(identity, pixels);
    glColor3f(1, 1, 1);
    glBegin(GL_LINES);
    glVertex2f(float(x0) + 0.5f, float(windowHeight - y0) + 0.5f);
    glVertex2f(float(x1) + 0.5f, float(windowHeight - y1) + 0.5f);
    glEnd();
    endXorOverlay(modelView, projection);
}

// A straight run in the bubble's pixels is curved on the screen of a bubble view, so it is drawn
// as ten short lines. The multiplication comes before the division, so from 100 to 205 the first
// piece ends at 110 and the last exactly at 205, without gaps.
void TvBubbleView::drawBubbleSegment(QPainter* p, int c0, int r0, int c1, int r1)
{
    for (int i = 0; i < 10; ++i) {
        const int ax = c0 + (c1 - c0) * i / 10, ay = r0 + (r1 - r0) * i / 10;
        const int bx = c0 + (c1 - c0) * (i + 1) / 10, by = r0 + (r1 - r0) * (i + 1) / 10;
        if (isModelOverlayPainting())
            glDrawMeasureLine(ax, ay, bx, by, QString(), false, false, -1, QFont());
        else
            drawMeasureLine(p, ax, ay, bx, by, false, false, -1);
    }
}

void TvBubbleView::drawBubbleBox(QPainter* p, int x1, int y1, int x2, int y2)
{
    drawBubbleSegment(p, x1, y1, x2, y1);
    drawBubbleSegment(p, x1, y1, x1, y2);
    drawBubbleSegment(p, x2, y1, x2, y2);
    drawBubbleSegment(p, x1, y2, x2, y2);
}

void TvBubbleView::drawOverlays(QPainter*) {}

void PlastorBubbleView::drawOverlays(QPainter* painter)
{
    if (auto hook = bubbleViewHooks().drawMarks)
        hook(this, painter);
    else
        reportUnsetSeam("bubbleViewHooks.drawMarks");
}

int PlastorBubbleView::overlayColourIndexAt(int column, int row)
{
    // The mask source takes the row first and the column second, the other way round from this
    // method.
    return maskSource ? maskSource->maskOverlayCode(row, column) : 0;
}

// With no mask shown this is false, and renderPixels can skip the overlay lookups and use several
// threads.
bool PlastorBubbleView::hasOverlayColours() const { return maskSource && maskSource->getShownMaskCount() > 0; }

// ---- events

void TvBubbleView::paintEvent(QPaintEvent*)
{
    // While a resize is waiting, the image still has the old size and nothing is painted. The
    // stored picture goes down first, then the overlay, then the marks drawn fresh through
    // drawOverlays.
    if (resizeTimer != 0 || image.isNull()) return;
    // Marks drawn since the last paint stay in the overlay until it is cleared.
    marks.reset();
    QPainter painter(this);
    painter.drawImage(0, 0, image);
    painter.drawImage(0, 0, overlay);
    drawOverlays(&painter);
}

// Any timer still running is stopped first, so a burst of resizes ends in one rebuild. The new
// window size is noted at once, while the images follow when the timer fires.
void TvBubbleView::resizeEvent(QResizeEvent*)
{
    if (resizeTimer != 0) {
        killTimer(resizeTimer);
        resizeTimer = 0;
    }
    // The view resizing itself to its picture has made its image already.
    if (resizing) return;
    const int w = width(), h = height();
    if (w == 0 || h == 0 || (w == windowWidth && h == windowHeight && image.width() == w && image.height() == h))
        return;
    windowWidth = w;
    windowHeight = h;
    pendingWidth = w;
    pendingHeight = h;
    // Resizes of a shown window come in bursts: the image is made once the
    // size has stayed for a moment.
    if (isVisible()) {
        resizeTimer = startTimer(resizeDelayMs);
        return;
    }
    // A hidden view has nobody watching the burst, so it is built straight away and then drawn
    // again at full resolution.
    remakeImages(w, h);
    update();
    fullResolution = true;
    mapStale = true;
    renderImage();
    startRefineTimer();
}

void TvBubbleView::mousePressEvent(QMouseEvent* event)
{
    lastX = event->position().toPoint().x();
    lastY = event->position().toPoint().y();
    if (event->button() == Qt::LeftButton) {
        // A pending full resolution redraw would hold up the drag, so it is stopped here and
        // started again when the button is released.
        if (refineTimer) killTimer(refineTimer);
        refineTimer = 0;
        leftDown = true;
        int c = 0, r = 0;
        const bool valid = windowToBubblePixel(lastX, lastY, c, r);
        if (pickEnabled) printCoordinates(c, r, valid);
        if (auto hook = bubbleViewHooks().pixelPicked; hook && valid) hook(this, c, r);
    } else if (event->button() == Qt::MiddleButton && !isFlatView()) {
        if (refineTimer) killTimer(refineTimer);
        refineTimer = 0;
        middleDown = true;
    }
}

void TvBubbleView::mouseReleaseEvent(QMouseEvent* event)
{
    if (leftDown || middleDown) startRefineTimer();
    event->accept();
    leftDown = middleDown = false;
    horizontalLock = verticalLock = false;
}

void TvBubbleView::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    const int dx = lastX - at.x(), dy = lastY - at.y();
    if (controlHeld) {
        // The Control magnifier follows the pointer: no panning meanwhile.
        if (zoomWindow) keyReleased = false;
        else return;
    } else if (leftDown && !zoomWindow) {
        if (isFlatView()) {
            panFlat(dx, dy);
        } else if (!horizontalLock && !verticalLock && (dx != 0 || dy != 0)) {
            // The first movement of a drag decides the axis by its larger part, and the drag keeps
            // to that axis until the button is released. If both parts are equal, it goes up and
            // down.
            if (std::abs(dy) < std::abs(dx)) {
                horizontalLock = true;
                panHorizontal(dx);
            } else {
                verticalLock = true;
                panVertical(dy);
            }
        } else if (verticalLock && dy != 0) {
            panVertical(dy);
        } else if (horizontalLock && dx != 0) {
            panHorizontal(dx);
        }
    } else if (middleDown && !isFlatView() && dy != 0) {
        // With the middle button down, 12 pixels upwards raise the zoom by 4, or by 2 while the
        // model overlay is painting.
        zoomBy(dy / (isModelOverlayPainting() ? 6.0 : 3.0));
    }
    if (controlHeld && !zoomWindow) {
        keyReleased = false;
        return;
    }
    // After a key release the next move is measured from where the pointer
    // was before it.
    if (!keyReleased) {
        lastX = at.x();
        lastY = at.y();
    }
    keyReleased = false;
}

void TvBubbleView::mouseDoubleClickEvent(QMouseEvent* event)
{
    int c = 0, r = 0;
    const QPoint at = event->position().toPoint();
    if (windowToBubblePixel(at.x(), at.y(), c, r)) centreOn(c, r);
}

void TvBubbleView::wheelEvent(QWheelEvent* event)
{
    event->accept();
    const int delta = event->angleDelta().y();
    if (isFlatView()) {
        // Halves the zoom to come nearer and doubles it to go away, within zoomBy's limits of 1
        // and 32. Going away stops once the window would show more than the picture is wide: with
        // 4000 columns at zoom 2, it needs a window narrower than 1000.
        if (delta >= 1)
            zoomBy(-zoom / 2);
        else if (windowWidth < bubbleWidth / (2 * zoom))
            zoomBy(zoom);
    } else {
        zoomBy(delta > 1 ? 0.3 : -0.3);
    }
    startRefineTimer();
}

void TvBubbleView::keyPressEvent(QKeyEvent* event)
{
    event->accept();
    // The arrow keys pan by single steps in a zoom window, where the picture is adjusted finely,
    // and by 50 elsewhere.
    const int step = zoomWindow ? 1 : 50;
    switch (event->key()) {
    case Qt::Key_Plus:
    case Qt::Key_Equal: zoomIn(); break;
    case Qt::Key_Minus: zoomOut(); break;
    case Qt::Key_Left: panHorizontal(-step); break;
    case Qt::Key_Right: panHorizontal(step); break;
    case Qt::Key_Up:
        panVertical(-step);
        startRefineTimer();
        break;
    case Qt::Key_Down:
        panVertical(step);
        startRefineTimer();
        break;
    case Qt::Key_Shift: shiftHeld = true; break;
    case Qt::Key_Control: controlHeld = true; break;
    default: break;
    }
}

// The release of any key clears both held flags, whichever key it was. The Control flag is shared,
// so it is cleared for all bubble windows.
void TvBubbleView::keyReleaseEvent(QKeyEvent*)
{
    controlHeld = false;
    shiftHeld = false;
    keyReleased = true;
}

void TvBubbleView::leaveEvent(QEvent*)
{
    if (refineTimer) killTimer(refineTimer);
    refineTimer = 0;
}

void TvBubbleView::printCoordinates(int c, int r, bool)
{
    showStatusMessage(QString::asprintf("%d %d", c, r).toUtf8().constData());
}

void TvBubbleView::cancelPick()
{
    pickEnabled = false;
    secondPick = false;
    update();
}

// ---------------------------------------------------------------- the viewer

void BubbleFrameContents::activate()
{
    // The frame can outlive the viewer for a moment when it is closing. The viewer then sets its
    // pointer here to null, which is why each of these calls tests it.
    if (viewer) viewer->activateFromFrame();
}

void BubbleFrameContents::hideContents()
{
    if (viewer && viewer->getView()) viewer->getView()->hide();
}

void BubbleFrameContents::showContents()
{
    if (viewer && viewer->getView()) viewer->getView()->show();
}

void BubbleFrameContents::setUpMenus()
{
    BackingFrame* frame = viewer ? viewer->getFrame() : nullptr;
    if (!frame) return;
    QAction* options = frame->getPopupMenu()->addAction("&Options");
    // The frame is the receiver of the connection, so it ends with the frame. The entry does the
    // same as the F1 key and arrives at showOptions.
    QObject::connect(options, &QAction::triggered, frame, &BackingFrame::f1);
}

void BubbleFrameContents::resizeContents(int width, int height)
{
    if (viewer && viewer->getView()) viewer->getView()->setViewSize(width, height);
}

void BubbleFrameContents::f1()
{
    if (viewer) viewer->showOptions();
}

namespace {

// The two lists hold viewers without owning them. A viewer enters its list in its constructor and
// leaves it in its destructor, and its position there is the index its window place is saved
// under.
std::vector<BubbleViewer*>& modeList(bool bubbleMode)
{
    static std::vector<BubbleViewer*> bubbleModeViewers, flatModeViewers;
    return bubbleMode ? bubbleModeViewers : flatModeViewers;
}

BubbleViewer* activeBubbleViewer = nullptr;

}  // namespace

BubbleViewerHooks& bubbleViewerHooks()
{
    static BubbleViewerHooks hooks;
    return hooks;
}

void deactivateActiveBubbleViewer()
{
    if (activeBubbleViewer) activeBubbleViewer->showActive(false);
}

const std::vector<BubbleViewer*>& BubbleViewer::viewersOfMode(bool bubbleMode) { return modeList(bubbleMode); }

BubbleViewer* BubbleViewer::getActiveViewer() { return activeBubbleViewer; }

// bubbleMode has to be final by now, because the destructor uses it to find the list to leave.
// Changing it later would leave a dead pointer in the other list.
void BubbleViewer::joinModeList()
{
    std::vector<BubbleViewer*>& list = modeList(bubbleMode);
    listIndex = int(list.size());
    list.push_back(this);
}

void BubbleViewer::showActive(bool active)
{
    shownActive = active;
    if (auto hook = bubbleViewerHooks().shownActive)
        hook(this, active);
    else
        reportUnsetSeam("bubbleViewerHooks.shownActive");
}

// The viewer that was active hears that it no longer is before the new one is announced, so two
// are not shown as active at the same time.
void BubbleViewer::becomeActive()
{
    if (activeBubbleViewer && activeBubbleViewer != this) activeBubbleViewer->showActive(false);
    activeBubbleViewer = this;
    showActive(true);
}

// Used when the viewer is activated from code: its model window is activated along with it, and
// the viewer is raised afterwards.
void BubbleViewer::activate()
{
    becomeActive();
    if (auto hook = bubbleViewerHooks().activateModelWindow; hook && window)
        hook(window);
    else if (window)
        reportUnsetSeam("bubbleViewerHooks.activateModelWindow");
    // Its model's window raises its frame as it becomes active: the viewer
    // the user works in stays in front of it.
    if (frame != nullptr) frame->raise();
}

// Used when the user activates the frame itself. It tells the 2D window to step back and does not
// touch the model window.
void BubbleViewer::activateFromFrame()
{
    if (auto hook = bubbleViewerHooks().deactivateTwoDrawWindow)
        hook();
    else
        reportUnsetSeam("bubbleViewerHooks.deactivateTwoDrawWindow");
    becomeActive();
}

// Children and viewers without a node have no saved place. The place is saved under the model
// window, the kind of view and the index in the mode list, which is why the destructor saves the
// viewers that move up again.
void BubbleViewer::saveSize(int x, int y, int width, int height)
{
    if (isChild() || node == nullptr) return;
    auto save = bubbleViewerHooks().savePlace;
    if (!save) {
        reportUnsetSeam("bubbleViewerHooks.savePlace");
        return;
    }
    const bool bubbleView = view && view->getViewMode() == 0;
    if (!save(window, bubbleView, listIndex, x, y, width, height, view ? view->getZoom() : 1.0))
        std::cout << "Failed to save new size" << std::endl;
}

// An empty text means there is nothing to report, either because the versions agree or because
// neither is set. The comparison is made in 64 bits so that a negative file version cannot equal a
// large unsigned one. Versions 3 and 4 give a message.
std::string BubbleViewer::convertedVersionMismatch(const std::string& bubbleName, int32_t fileVersion,
                                                   uint32_t scanVersion)
{
    if (!(fileVersion > 0 || scanVersion != 0) || int64_t(fileVersion) == int64_t(scanVersion)) return {};
    return bubbleName + ": Mismatch between int file convertedVersion: " + std::to_string(fileVersion) +
           " and scan convertedVersion: " + std::to_string(scanVersion);
}

namespace {

// Mask kinds by the order in which they decide a pixel's colour, and the
// overlay colour index each shows.
constexpr std::array<std::pair<int, int>, 9> maskCodes{
    {{9, 252}, {4, 245}, {11, 242}, {12, 254}, {13, 242}, {14, 254}, {6, 249}, {3, 247}, {7, 246}}};

}  // namespace

// Slot i of shownMasks belongs to entry i of maskCodes, so the table's order holds here too. The
// masks stay the scan's property; this must be called again whenever the scan's masks are
// replaced. A kind the scan has no mask for is not counted.
void BubbleViewer::setShownMaskKinds(const std::vector<int>& kinds)
{
    shownMaskCount = 0;
    shownMasks.fill(nullptr);
    for (std::size_t i = 0; i < maskCodes.size(); ++i) {
        const int kind = maskCodes[i].first;
        if (!scanImage || std::find(kinds.begin(), kinds.end(), kind) == kinds.end()) continue;
        shownMasks[i] = scanImage->findMask(kind);
        if (shownMasks[i]) ++shownMaskCount;
    }
    redrawAll();
}

int BubbleViewer::maskOverlayCode(int row, int column) const
{
    if (shownMaskCount == 0) return 0;
    // A mask keeps the pixels whose bits are set; a clear bit excludes one.
    for (std::size_t i = 0; i < maskCodes.size(); ++i) {
        // The first mask in the table that excludes the pixel decides its colour. A pixel excluded
        // by both kind 4 and kind 3 therefore gets 245, as kind 4 stands earlier. Pixels outside a
        // mask are not excluded by it.
        const ImageMask* mask = shownMasks[i];
        if (mask && row >= 0 && column >= 0 && row < mask->getHeight() && column < mask->getWidth() &&
            !mask->testPixel(row, column))
            return maskCodes[i].second;
    }
    return 0;
}

// Compares the new limits with the scan's own, writes those that differ into its header, and has
// the scan limited again for whichever of range and intensity changed. It returns false when
// nothing changed, which lets the caller leave the picture alone.
bool BubbleViewer::applyClipping(bool rangeOn, int near, int far, bool intensityOn, int high, int low)
{
    if (!scanImage) return false;
    WZCImage& scan = *scanImage;
    // A reference to the scan's own option part, not a copy: the assignments below change the
    // scan. They have to stand before limitRangeIntensity so that it sees the new limits.
    ClipOptions& clip = scan;
    bool rangeChanged = false, intensityChanged = false;
    if (near != clip.rangeMin) {
        scan.setHeaderParameter(15050, int32_t(near));
        rangeChanged = true;
    }
    if ((clip.rangeLimitOn != 0) != rangeOn) rangeChanged = true;
    // A new far or low limit is a change too: the scan is limited again with it.
    if (far != clip.rangeMax) {
        scan.setHeaderParameter(15051, int32_t(far));
        rangeChanged = true;
    }
    if (high != clip.intensityMax) {
        scan.setHeaderParameter(15052, int32_t(high));
        intensityChanged = true;
    }
    if ((clip.intensityLimitOn != 0) != intensityOn) intensityChanged = true;
    if (low != clip.intensityMin) {
        scan.setHeaderParameter(15053, int32_t(low));
        intensityChanged = true;
    }
    clip.rangeLimitOn = rangeOn ? 1 : 0;
    clip.rangeMin = near;
    clip.rangeMax = far;
    clip.intensityLimitOn = intensityOn ? 1 : 0;
    clip.intensityMax = high;
    clip.intensityMin = low;
    if (!rangeChanged && !intensityChanged) return false;
    scan.limitRangeIntensity(rangeChanged ? 1 : 0, intensityChanged ? 1 : 0, 0);
    return true;
}

void BubbleViewer::getImageLimits(double& intensityLow, double& intensityHigh, double& rangeNear,
                                  double& rangeFar) const
{
    intensityLow = intensityHigh = rangeNear = rangeFar = 0;
    if (!scanImage) return;
    intensityLow = scanImage->getHeaderDouble(15053, 0);
    intensityHigh = scanImage->getHeaderDouble(15052, 0);
    rangeNear = scanImage->getHeaderDouble(15050, 0);
    rangeFar = scanImage->getHeaderDouble(15051, 0);
}

// Starts at 12 and goes down by 2 until the margin plus 6 fits both sides. A box 15 wide ends at
// 8. A side of 10 gives 4, the smallest margin fitTargetPlateInBox accepts.
int BubbleViewer::targetPlateMargin(int w, int h)
{
    int m = 12;
    while (m + 6 > w && m > 0) m -= 2;
    while (m + 6 > h && m > 0) m -= 2;
    return m;
}

void BubbleViewer::getCropBox(int& c0, int& c1, int& r0, int& r1) const
{
    c0 = cropFirstColumn;
    c1 = cropLastColumn;
    r0 = cropFirstRow;
    r1 = cropLastRow;
}

// A child cannot open another, so viewers are at most one level deep and parentViewer is the main
// one. The corners may come in any order. The new child is entered among this viewer's children,
// and the destructor deletes it.
BubbleViewer* BubbleViewer::openChildViewer(int x0, int x1, int y0, int y1)
{
    if (isChild() || !getStore()) return nullptr;
    auto* child = new BubbleViewer(this, std::min(x0, x1), std::max(x0, x1), std::min(y0, y1), std::max(y0, y1));
    child->setWorldTransform(worldTransform);
    children.push_back(child);
    return child;
}

// Makes a viewer on part of the parent's picture. The scan and node are the parent's own; the data
// record is copied, but its store is a share of the parent's, so columns need not be read twice.
// The parent must have a store, which openChildViewer has checked.
BubbleViewer::BubbleViewer(BubbleViewer* parent, int c0, int c1, int r0, int r1)
    : frame(new BackingFrame(parent->frame->parentWidget(), 0, 0, 0)), node(parent->node), window(parent->window),
      parentViewer(parent), cropFirstColumn(c0), cropLastColumn(c1), cropFirstRow(r0), cropLastRow(r1)
{
    bubbleMode = parent->view ? parent->view->getViewMode() == 0 : parent->bubbleMode;
    joinModeList();
    scanImage = parent->scanImage;
    data = std::make_shared<BubbleData>(*parent->data);
    data->store = parent->getStore()->share();
    initialiseFromGlobals();
    refreshMaskList();
    frameContents.setViewer(this);
    // The view needs the data, the frame and the bubble mode, so all three are set up before this.
    makeView();
    frame->setParent(&frameContents);
    boxes = parent->boxes;
    // A child shows the picture only.
    if (view) view->setModelOverlayShown(false);
    setTitle(parent->data->sourcePath);
}

void BubbleViewer::makeView()
{
    if (!data) return;
    auto made = std::make_unique<PlastorBubbleView>(frame->contentsArea(), node, data->store.get(), false);
    made->setMaskSource(this);
    view = std::move(made);
    view->move(0, 0);
    view->setViewSize(frame->contentsWidth(), frame->contentsHeight());
    // Keys sent to the frame go to the view, which handles them.
    frame->setFocusProxy(view.get());
    int contrast = 0;
    double low = 1.0625, middle = 1.0625;
    TvBubbleView::getDefaultContrast(contrast, low, middle);
    view->contrastPreset = contrast;
    view->buildPalettes(low, middle);
    // This comes last because setting the mode draws the picture and, for a bubble, asks for its
    // columns. By now the view needs its size and palettes.
    view->setViewMode(bubbleMode ? 0 : 1);
}

// The bubble's file name is the scan's with the ending .int, or empty if the scan has no path. If
// no store can be had, the data is dropped and no view is made, so later code must test for the
// view.
void BubbleViewer::initialiseBubble(ImageInterface* scan, const std::string& scanPath)
{
    data = std::make_shared<BubbleData>();
    data->width = scan->getSizeX();
    data->height = scan->getSizeY();
    data->sourcePath = scanPath;
    const std::string bubbleName = scanPath.empty() ? std::string() : replaceExtension(scanPath, ".int");
    if (!openOrCreateBubble(bubbleName)) {
        // Without a picture there is nothing to view.
        data.reset();
        showMessage("Operation cancelled: Unable to allocate enough memory", 0);
        return;
    }
    makeView();
}

bool BubbleViewer::openOrCreateBubble(const std::string& bubbleName)
{
    if (!scanImage || data->width <= 0 || data->height <= 0) return false;
    std::unique_ptr<BubbleStore> store;
    {
        // Building a bubble walks the scan (every 16th column first; the
        // rest as the view asks for them).
        FitWaitCursor waiting;
        store = createBubbleFromScan(scanImage, bubbleName, nullptr, bubbleFirstWalkStep, false, false);
    }
    if (!store) return false;
    // A version above 0 means the bubble came from a file. Otherwise it was just built from the
    // scan with a coarse first walk, and that step is remembered, so a later request for every
    // column is seen as new.
    if (store->getVersionRead() > 0) {
        const std::string line =
            convertedVersionMismatch(bubbleName, store->getConvertedVersion(), scanImage->ConvertedWith);
        if (!line.empty()) std::cout << line << std::endl;
    } else {
        columnStep = bubbleFirstWalkStep;
    }
    firstColumn = 0;
    endColumn = store->getWidth();
    data->store = std::move(store);
    return true;
}

// Opens a main viewer, either on data another viewer already has or on a bubble opened or built
// for the scan. Without a view the options are not applied and the viewer does not become active.
BubbleViewer::BubbleViewer(QWidget* parent, void* n, ImageInterface* scan, const std::string& scanPath, bool mode,
                           std::shared_ptr<BubbleData> otherData, void* w)
    : frame(new BackingFrame(parent, 0, 0, 0)), bubbleMode(mode), node(n), window(w)
{
    joinModeList();
    initialiseFromGlobals();
    frameContents.setViewer(this);
    scanImage = dynamic_cast<WZCImage*>(scan);
    if (otherData) {
        data = std::move(otherData);
        makeView();
    } else if (scan != nullptr) {
        initialiseBubble(scan, scanPath);
    }
    refreshMaskList();
    setTitle(scanPath);
    if (view) {
        // The mark makes applyOptions go through the mask list and set the shown masks, where it
        // would otherwise just redraw.
        masksChanged = true;
        applyOptions(true);
    }
    frame->setParent(&frameContents);
    frame->resizeEnabled = true;
    ContextMenuHooksInstaller::install();
    if (view) activateFromFrame();
}

// Leaves the mode list, the active place and the parent before anything is destroyed, then deletes
// the children, the view and finally the frame. Other viewers must not be able to reach this one
// while its parts are going.
BubbleViewer::~BubbleViewer()
{
    // The viewers after this one in its list move up and keep their places
    // under their new indexes.
    std::vector<BubbleViewer*>& list = modeList(bubbleMode);
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i]->listIndex != int(i)) {
            list[i]->listIndex = int(i);
            const QRect place = list[i]->frame ? list[i]->frame->geometry() : QRect();
            list[i]->saveSize(place.x(), place.y(), place.width(), place.height());
        }
    if (activeBubbleViewer == this) {
        showActive(false);
        activeBubbleViewer = nullptr;
    }
    // A child normally takes itself out of its parent's list. While the parent is deleting its
    // children, it is walking that same list, so the flag tells them to leave it alone.
    if (parentViewer) {
        if (!parentViewer->tearingDownChildren) {
            auto& siblings = parentViewer->children;
            siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
        }
    } else {
        tearingDownChildren = true;
        for (BubbleViewer* child : children) delete child;
        children.clear();
    }
    // The view is a child of the frame: it goes first.
    view.reset();
    // The handlers are taken off first, so that the frame cannot call back into a viewer that is
    // half gone. If the frame is in the middle of its own close event, it may not be deleted
    // there, and Qt does it later.
    if (frame != nullptr) {
        frameContents.setCloseHandler(nullptr);
        frameContents.setViewer(nullptr);
        frame->nullParent();
        if (frameContents.isClosing()) {
            frame->hide();
            frame->deleteLater();
        } else {
            delete frame;
        }
    }
}

// Both kinds of slash end the folder part. A name of 60 characters keeps its last 47 behind three
// dots, which makes 50 in all; a name of 50 is left whole.
std::string BubbleViewer::titleFor(const std::string& scanFileName)
{
    const std::size_t cut = scanFileName.find_last_of("/\\");
    std::string name = cut == std::string::npos ? scanFileName : scanFileName.substr(cut + 1);
    if (name.size() > 50) name = "..." + name.substr(name.size() - 47);
    return name;
}

void BubbleViewer::setTitle(const std::string& scanFileName)
{
    title = titleFor(scanFileName);
    frame->setWindowTitle(QString::fromStdString(title));
}

// True when one request reaches the picture's right edge, the other starts at column 0, and there
// is a gap between them. With a width of 4000, 3600 to 4000 and 0 to 400 are such a pair. The
// order they come in does not matter.
bool BubbleViewer::isSeamSplit(const ColumnRequest& a, const ColumnRequest& b) const
{
    const BubbleStore* store = getStore();
    if (!store || a.step != b.step) return false;
    const int width = store->getWidth();
    const auto halves = [width](const ColumnRequest& upper, const ColumnRequest& lower) {
        return upper.end == width && lower.first == 0 && upper.first > lower.end;
    };
    return halves(a, b) || halves(b, a);
}

// Fills the store's columns for a view, skipping a request that repeats the last one. With force
// the fill is made regardless. The request is remembered before the fill, and the step is at least
// 1.
void BubbleViewer::initialiseColumns(int step, int first, int end, bool force)
{
    step = std::max(step, 1);
    const ColumnRequest request{step, first, end};
    const ColumnRequest last{columnStep, firstColumn, endColumn};
    if (!force) {
        // A view asks again each time it is drawn, so without this test every redraw would walk
        // the scan.
        if (request == last) return;
        // A view across the seam asks for its two halves in turn: the half
        // asked for before the last one was filled then and still is.
        if (request == previousRequest && isSeamSplit(previousRequest, last)) {
            previousRequest = last;
            columnStep = step;
            firstColumn = first;
            endColumn = end;
            return;
        }
    }
    // A forced fill follows cleared columns: nothing asked for before counts.
    previousRequest = force ? ColumnRequest{} : last;
    ++columnFills;
    columnStep = step;
    firstColumn = first;
    endColumn = end;
    // A fill the user waits for shows its progress, one step per column.
    const BubbleProgressFunctions& progress = bubbleProgressFunctions();
    void* handle = nullptr;
    int done = 0;
    BubbleColumnProgress advance;
    // Progress is shown only for the fills that refreshPicture and showImage announce through the
    // initialising flag. Those made while panning go without it.
    const bool shown = initialising && progress.start && scanImage;
    if (shown) {
        progress.start("Initialising Bubble View", scanImage->getSizeX() / step, false, &handle, false);
        if (progress.step) {
            progress.step(handle, 0, 0, 0);
            // The function refers to the local handle and count, so it may be used only while this
            // call lasts.
            advance = [&] { progress.step(handle, ++done, 0, 0); };
        }
    }
    setWaitCursor();
    fillBubbleColumns(getStore(), scanImage, advance, step, first, end, false, false);
    restoreCursor();
    if (shown && progress.end) progress.end(handle);
}

// Does one of two things. A bubble read from a file cannot be filled again from here, so each call
// moves on to the next of three contrast presets. A bubble built from the scan has all its columns
// cleared and filled again, which is how new limits become visible.
void BubbleViewer::refreshPicture()
{
    BubbleStore* store = getStore();
    if (!store || !view) return;
    if (store->isMapped() && store->getVersionRead() > 0) {
        // A bubble file: the next contrast preset.
        switch (view->contrastPreset) {
        case 0:
            view->contrastPreset = 1;
            view->buildPalettes(1.7, 0.5875);
            break;
        case 1:
            view->contrastPreset = 2;
            view->buildPalettes(2.5, 0.5875);
            break;
        default:
            view->contrastPreset = 0;
            view->buildPalettes(1.0625, 1.0625);
            break;
        }
    } else {
        store->clearFilled();
        initialising = true;
        // The fill is forced because the range may be the same as last time, and it would then be
        // skipped even though the columns have just been cleared.
        initialiseColumns(1, 0, store->getWidth(), true);
        initialising = false;
    }
    view->setFullResolutionPending();
    redrawAll();
}

// Keeps its own copy for the plate fit and for children opened later, and hands the matrix to the
// view for picks.
void BubbleViewer::setWorldTransform(const double matrix[16])
{
    std::copy(matrix, matrix + 16, worldTransform);
    if (view) view->setWorldTransform(matrix);
    ++transformUpdates;
}

// The frame is sized and moved before its callback is set, so that placing a window does not save
// its place over again.
void BubbleViewer::placeWindow(int x, int y, int width, int height, int z)
{
    resizeFrameToContents(width, height);
    frame->move(x, y);
    frame->setGeometryCallback(this, &BubbleViewer::frameMoved);
    // Both projections take the zoom: a scan-mode (flat) viewer opens at the
    // zoom that shows its scan's width across its window.
    if (view) {
        view->setZoom(std::clamp(double(z), 1.0, 32.0));
        view->markSampleMapStale();
    }
    zoom = z;
}

void BubbleViewer::resizeFrameToContents(int width, int height)
{
    // The frame is larger than the picture by a border on each side and by the title bar on top.
    frame->setBorder(width + 2 * BackingFrame::borderThickness,
                     height + 2 * BackingFrame::borderThickness + BackingFrame::titleHeight, true, -1, -1);
}

void BubbleViewer::frameMoved(void* viewer, int x, int y, int width, int height)
{
    static_cast<BubbleViewer*>(viewer)->saveSize(x, y, width, height);
}

// ---- the option record

void BubbleViewer::refreshMaskList()
{
    // Rebuilds the list of masks the user can switch, from those types named below, and refreshes
    // the options window if it is open. Other types stay out of the list.
    clearMaskList();
    if (!scanImage) return;
    for (const ImageMask* mask : scanImage->getMasks()) {
        if (!mask) continue;
        switch (mask->getType()) {
        case 3:
        case 4:
        case 8:
        case 9:
        case 11:
        case 12:
        case 13:
        case 14: addMaskEntry(mask->getType(), mask->isVisible()); break;
        default: break;
        }
    }
    if (popUp) refreshOptions2DMaskList(popUp);
}

// With force, the display options are applied: a changed choice of masks is set, or else the
// picture is just redrawn. Without it, the limits are applied, and nothing happens if they are the
// same. Children do nothing, since the options belong to the main viewer.
void BubbleViewer::applyOptions(bool force)
{
    if (isChild()) return;
    if (force) {
        if (masksChanged) {
            masksChanged = false;
            std::vector<int> kinds;
            for (const MaskListEntry& entry : maskList)
                if (entry.shown) kinds.push_back(entry.maskKind);
            setShownMaskKinds(kinds);
            maskOverlayCount = shownMaskCount;
        } else {
            redrawAll();
        }
    } else {
        if (!applyClipping(rangeClipOn, rangeClipNear, rangeClipFar, intensityClipOn, intensityClipHigh,
                           intensityClipLow))
            return;
        // The scan's values changed: a picture built from them is filled again.
        refreshPicture();
        return;
    }
    if (auto hook = bubbleViewerHooks().refreshModelWindow; hook && window)
        hook(window);
    else if (window)
        reportUnsetSeam("bubbleViewerHooks.refreshModelWindow");
}

void BubbleViewer::getImageLimits(int& intensityLow, int& intensityHigh, int& rangeNear, int& rangeFar)
{
    double low = 0, high = 0, nearLimit = 0, farLimit = 0;
    // The cast picks the const overload with doubles, which does the reading. Without it the call
    // would be looked up among the int version first. The values are then cut to whole numbers.
    static_cast<const BubbleViewer*>(this)->getImageLimits(low, high, nearLimit, farLimit);
    intensityLow = int(low);
    intensityHigh = int(high);
    rangeNear = int(nearLimit);
    rangeFar = int(farLimit);
}

// A child passes the request to its parent, so there is one options window per main viewer. If it
// is open already, it is brought to the front.
void BubbleViewer::showOptions()
{
    if (isChild()) {
        parentViewer->showOptions();
        return;
    }
    refreshMaskList();
    if (popUp) {
        raisePopUp();
        return;
    }
    if (options2DPromptBox(this, title, frame ? frame->getBorderColour() : 0) != 0 || !popUp) return;
    showScanInformation(getInformationText());
}

// ---- partial boxes

void BubbleViewer::addBoxFromView(bool accepted, const PartialBox_c& box)
{
    // Boxes are kept in the main viewer. A box drawn in a child goes there, is copied to the other
    // viewers of the scan, and is entered in the scan itself. The copy is made because the
    // caller's box may change afterwards.
    if (isChild()) {
        parentViewer->addBoxFromView(accepted, box);
        return;
    }
    if (!accepted) return;
    PartialBox_c copy;
    copy.assign(box);
    boxes.push_back(copy);
    shareBoxes();
    if (scanImage) scanImage->addPartialBox(copy.ix1, copy.iy1, copy.ix2, copy.iy2);
    redrawAll();
}

void BubbleViewer::shareBoxes()
{
    if (isChild()) return;
    for (BubbleViewer* child : children) child->boxes = boxes;
    // The node's viewer of the other mode shows the same boxes.
    if (node)
        for (BubbleViewer* other : modeList(!bubbleMode))
            if (other != this && other->node == node && !other->isChild()) other->boxes = boxes;
}

void BubbleViewer::markBoxes()
{
    if (!scanImage) return;
    for (const PartialBox_c& box : boxes) scanImage->addPartialBox(box.ix1, box.iy1, box.ix2, box.iy2);
}

void BubbleViewer::clearBoxesAll()
{
    // The clearing starts from the main viewer, so it also reaches the children when it is asked
    // for in one of them. Sharing the empty list is what removes the boxes there.
    BubbleViewer* main = isChild() ? parentViewer : this;
    main->boxes.clear();
    main->shareBoxes();
    if (main->scanImage) main->scanImage->clearPartialBoxes();
    main->markBoxes();
    main->redrawAll();
}

// ---- target plates

BubbleTargetPlateHooks& bubbleTargetPlateHooks()
{
    static BubbleTargetPlateHooks hooks;
    return hooks;
}

// Returns how many plates were fitted in the main viewer and its children together, 0 meaning
// none. It may be called on any of them.
int BubbleViewer::fitTargetPlatesAll()
{
    BubbleViewer* main = isChild() ? parentViewer : this;
    int fitted = main->fitTargetPlateInBox();
    for (BubbleViewer* child : main->children) fitted += child->fitTargetPlateInBox();
    return fitted;
}

namespace {

// The plane holds the points where the normal times the point plus the offset is 0. With normal
// (0, 0, 1) and offset -5, the direction (0, 0, 1) meets it at distance 5. A ray that runs along
// the plane or meets it behind the scanner is refused.
bool rayMeetsPlane(const Vector& direction, const Vector& normal, double offset, Vector& point)
{
    const double along = normal.x * direction.x + normal.y * direction.y + normal.z * direction.z;
    if (std::fabs(along) < 1e-12) return false;
    const double t = -offset / along;
    if (!(t > 0) || !std::isfinite(t)) return false;
    point = Vector(direction.x * t, direction.y * t, direction.z * t);
    return true;
}

}  // namespace

// Fits a plane through the box's points, finds the checkerboard's centre in its intensities, and
// places that centre on the plane. It needs exactly one box, which must lie inside the bubble and
// be large enough for a margin above 3. It returns 1 when a plate was fitted and 0 when any step
// fails.
int BubbleViewer::fitTargetPlateInBox()
{
    BubbleStore* store = getStore();
    if (!store || boxes.size() != 1) return 0;
    const PartialBox_c& box = boxes.front();
    const int x0 = std::min(box.ix1, box.ix2), x1 = std::max(box.ix1, box.ix2);
    const int y0 = std::min(box.iy1, box.iy2), y1 = std::max(box.iy1, box.iy2);
    const int w = x1 - x0, h = y1 - y0;
    const int margin = targetPlateMargin(w, h);
    if (margin <= 3) return 0;
    if (x0 < 0 || y0 < 0 || x1 > store->getWidth() || y1 > store->getHeight()) return 0;

    // The box's intensities, and the 3D points of its pixels with a range.
    const uint8_t* picture = store->intensityArray();
    std::vector<int32_t> intensities(std::size_t(w) * std::size_t(h));
    std::vector<Vector> points;
    points.reserve(intensities.size());
    for (int r = y0; r < y1; ++r)
        for (int c = x0; c < x1; ++c) {
            intensities[std::size_t(r - y0) * std::size_t(w) + std::size_t(c - x0)] =
                picture ? int32_t(picture[std::size_t(r) * std::size_t(store->getWidth()) + std::size_t(c)]) : 0;
            const double range = store->rangeInMetres(c, r);
            Vector direction;
            // Pixels without a range or a direction give no point, so there can be fewer points
            // than pixels. Their intensities still count for finding the centre.
            if (range > 0 && store->pixelToDirection(c, r, direction))
                points.emplace_back(direction.x * range, direction.y * range, direction.z * range);
        }
    if (points.size() < 3) return 0;
    Vector normal;
    double offset = 0, inliers = 0, rms = 0;
    std::vector<uint8_t> flags(points.size());
    if (!fitPlaneToPoints(points.data(), int(points.size()), nullptr, normal, offset, inliers, rms, flags.data()))
        return 0;

    // The corners, in the order that turns with the plane's normal.
    TargetPlateFit fit;
    fit.normal = normal;
    fit.offset = offset;
    fit.margin = margin;
    const int corner[4][2] = {{x1, y1}, {x0, y1}, {x0, y0}, {x1, y0}};
    for (int i = 0; i < 4; ++i) {
        Vector direction;
        // A box may end at the bubble's width or height, which is one past the last pixel, so the
        // corner is moved back to a pixel that exists.
        if (!store->pixelToDirection(std::min(corner[i][0], store->getWidth() - 1),
                                     std::min(corner[i][1], store->getHeight() - 1), direction) ||
            !rayMeetsPlane(direction, normal, offset, fit.corners[i]))
            return 0;
    }
    const Vector a = fit.corners[1] - fit.corners[0], b = fit.corners[2] - fit.corners[0];
    const Vector turn(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
    // The corners should run round in the sense the normal gives. If they run the other way,
    // exchanging the second and fourth reverses the order and leaves the first and third in place.
    if (turn.x * normal.x + turn.y * normal.y + turn.z * normal.z < 0) std::swap(fit.corners[1], fit.corners[3]);

    // The checkerboard's centre to a fraction of a pixel, turned into a
    // direction between the centre pixel's and its neighbours'.
    const targets::CheckerboardPeak peak =
        targets::findCheckerboardPeak(intensities.data(), h, w, margin, targetType == 0);
    // The peak is counted from the box's corner, so the box's start is added to its whole part. A
    // peak at column 10.75 in a box starting at 200 gives pixel 210 and a fraction of 0.75.
    const int pc = x0 + int(std::floor(peak.subPixelColumn)), pr = y0 + int(std::floor(peak.subPixelRow));
    const double fx = peak.subPixelColumn - std::floor(peak.subPixelColumn);
    const double fy = peak.subPixelRow - std::floor(peak.subPixelRow);
    Vector centre, right, below;
    if (!store->pixelToDirection(pc, pr, centre) || !store->pixelToDirection(pc + 1, pr, right) ||
        !store->pixelToDirection(pc, pr + 1, below))
        return 0;
    // A pixel's own direction belongs to its middle, at 0.5. A fraction of 0.75 therefore moves a
    // quarter of the way to the next pixel, and one of 0.25 a quarter of the way back.
    const Vector turned(centre.x + (fx - 0.5) * (right.x - centre.x) + (fy - 0.5) * (below.x - centre.x),
                        centre.y + (fx - 0.5) * (right.y - centre.y) + (fy - 0.5) * (below.y - centre.y),
                        centre.z + (fx - 0.5) * (right.z - centre.z) + (fy - 0.5) * (below.z - centre.z));
    if (!rayMeetsPlane(turned, normal, offset, fit.centre)) return 0;
    fit.centreColumn = x0 + peak.subPixelColumn;
    fit.centreRow = y0 + peak.subPixelRow;
    fit.rmsResidual = rms;
    // Into world coordinates.
    auto toWorld = [this](const Vector& p) {
        const double* m = worldTransform;
        return Vector(m[0] * p.x + m[1] * p.y + m[2] * p.z + m[3], m[4] * p.x + m[5] * p.y + m[6] * p.z + m[7],
                      m[8] * p.x + m[9] * p.y + m[10] * p.z + m[11]);
    };
    // The centre is kept in scan coordinates before it is turned to world ones, because a point
    // added to the scan node needs the former.
    fit.centreInScan = fit.centre;
    for (Vector& p : fit.corners) p = toWorld(p);
    fit.centre = toWorld(fit.centre);
    lastPlateFit = fit;
    // If the modelling tools have set a hook, it decides what becomes of the fit, and its answer
    // is the result.
    if (auto hook = bubbleTargetPlateHooks().plateFitted) return hook(this, fit) ? 1 : 0;
    // Without the modelling tools' plate: the centre becomes a point of the
    // scan node in its model window, one step of the history.
    if (!window || !node) return 1;
    auto* model = static_cast<threeDrawClass_c*>(window);
    auto* host = static_cast<ImageNode*>(node);
    auto* point = new PointObject(fit.centreInScan, host);
    // If the point has no body or the node does not take it, it is still ours to delete, and the
    // history goes back. Once it has been added, it is the model's and must not be deleted here.
    if (!point->getBody() || !model->addObjectToNode(point, host, nullptr)) {
        delete point;
        model->rollBackHistoryState(0);
        return 0;
    }
    model->noteHistoryState(0);
    model->repaint();
    return 1;
}

namespace {
bool hasUnfilledColumns(BubbleStore* store)
{
    // A store without marks for its columns has nothing left to fill as far as this can tell, so
    // the answer is false.
    const uint8_t* filled = store->filledColumns();
    const int width = store->getWidth();
    return filled && width > 0 && std::find(filled, filled + width, uint8_t(0)) != filled + width;
}
}  // namespace

void BubbleViewer::showImage()
{
    imageShown = true;
    if (view) {
        // A bubble built from the scan gets its remaining columns now. The
        // store's marks tell: a viewer opened on data another viewer shares
        // has no fill step of its own to go by.
        if (BubbleStore* store = getStore(); store && hasUnfilledColumns(store)) {
            // The flag turns on the progress display in initialiseColumns. It is set for a bubble
            // view alone and must be cleared again, or later fills would show progress too.
            initialising = view->getViewMode() == 0;
            initialiseColumns(1, 0, store->getWidth(), false);
            initialising = false;
        }
        view->setFullResolutionPending();
        view->renderImage();
        view->show();
    }
}

void BubbleViewer::showViewer()
{
    // The frame has to be shown first, because the view counts as visible only when its parents
    // are, and the test below depends on that.
    frame->show();
    // Until now the view was hidden and asked for no columns: a bubble built
    // from the scan still holds only its every-16th-column start, which
    // would show as stripes. Drawn again shown, the view asks its viewer to
    // fill the columns it shows.
    if (view && view->isVisible()) {
        view->markSampleMapStale();
        view->renderImage();
        view->update();
    }
}

// Draws this viewer and its children again; the other viewers of the scan are not reached. On a
// child it redraws that child alone, as a child has no children of its own.
void BubbleViewer::redrawAll()
{
    ++redraws;
    if (view) {
        view->renderImage();
        view->update();
    }
    for (BubbleViewer* child : children)
        if (child->view) {
            child->view->renderImage();
            child->view->update();
        }
    frame->update();
}

void BubbleViewer::setCloseHandler(std::function<void()> f) { frameContents.setCloseHandler(std::move(f)); }

// ---- the components browser's entries ---------------------------------------------------------

namespace {

ScanHolderNodeFunction scanHolderNode = nullptr;

}  // namespace

void setScanHolderNodeFunction(ScanHolderNodeFunction f) { scanHolderNode = f; }

// The parent comes without its type, and parentKind says what it is: 0 for a node, 1 for a scan
// holder whose node is looked up by the function set above. For kind 0 the pointer must have been
// made from a RotVkNode pointer, since the cast cannot check it.
RotVkNode* browserParentNode(void* parent, int parentKind)
{
    if (!parent) return nullptr;
    if (parentKind == 0) return static_cast<RotVkNode*>(parent);
    if (parentKind == 1) return scanHolderNode ? scanHolderNode(parent) : nullptr;
    return nullptr;
}

// Marks the annotation as the active one and redraws; only for a tie-in does it also report the
// position in the status field. The text is returned as well, and is empty when there was nothing
// to show.
std::string showTieInPosition(CompBrowserEntry* entry)
{
    BubbleViewer* viewer = BubbleViewer::getActiveViewer();
    if (!viewer || !viewer->getWindow() || !entry) return {};
    auto* window = static_cast<threeDrawClass_c*>(viewer->getWindow());
    auto* annotation = dynamic_cast<Annotation*>(entry);
    if (annotation) {
        // The others are switched off first, so that this annotation ends up as the only active
        // one.
        annotation->deactivateAll();
        annotation->active = true;
    }
    viewer->redrawAll();
    if (!annotation || annotation->type != AnnotationTieIn) return {};
    const std::string position = window->formatPosition(annotation->end1.point, nullptr, 0, 0);
    const std::string text = QString::asprintf("Tie-In: %s\nPosition: [%s] %s.", annotation->label.c_str(),
                                               position.c_str(), printUnits())
                                 .toStdString();
    showStatusMessage(text.c_str());
    return text;
}

std::string modelTargetInformation(const std::string& name, const Vector& world,
                                   const std::map<std::string, TargetPos>& survey,
                                   const std::map<std::string, TargetPos>& bundle,
                                   const std::function<std::string(const Vector&)>& format)
{
    // The survey is looked through before the bundle, so a name found in both is compared with the
    // survey. Both texts take the same five values in the same order, and one formatting call
    // serves for either.
    const struct {
        const std::map<std::string, TargetPos>* points;
        const char* text;
    } sources[2] = {{&survey, "Target: %s\nDistance of target from corresponding survey point: %s %s. Components: [%s] %s."},
                    {&bundle, "Target: %s\nDistance of target from corresponding bundle point: %s %s. Components: [%s] %s."}};
    for (const auto& source : sources) {
        const auto it = source.points->find(name);
        if (it == source.points->end()) continue;
        const Vector other(it->second.position.x, it->second.position.y, it->second.position.z);
        const Vector d = world - other;
        const double distance = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        return QString::asprintf(source.text, name.c_str(), filterUnitsString(distance, false).c_str(), printUnits(),
                                 format(d).c_str(), printUnits())
            .toStdString();
    }
    return QString::asprintf("Target: %s, position: [%s] %s,\nno correspondence exists with survey data or bundle.",
                             name.c_str(), format(world).c_str(), printUnits())
        .toStdString();
}

// Kind 150 is a control point, compared with the bundle, and kind 151 a bundle point, compared
// with the survey. Any other kind gives an empty text. The counterpart is found by name.
std::string surveyPointInformation(const std::string& name, int kind, const Vector& world,
                                   const std::map<std::string, TargetPos>& survey,
                                   const std::map<std::string, TargetPos>& bundle,
                                   const std::function<std::string(const Vector&)>& format)
{
    if (kind != 150 && kind != 151) return {};
    const bool control = kind == 150;
    const std::map<std::string, TargetPos>& others = control ? bundle : survey;
    const std::string position = format(world);
    const char* units = printUnits();
    const auto it = others.find(name);
    if (it == others.end())
        return QString::asprintf(control ? "Survey Control Point: %s\nPosition: %s %s.   No Corresponding Bundle Point."
                                         : "Survey Bundle Point: %s\nPosition: %s %s.   No Corresponding Control Point.",
                                 name.c_str(), position.c_str(), units)
            .toStdString();
    // Only a bundle point is checked for this: its counterpart is a control point, which may be
    // excluded from the registration, and then no difference is given.
    if (!control && !it->second.isUsedForRegistration())
        return QString::asprintf("Survey Bundle Point: %s\nPosition: %s %s.   Corresponding Control Point is marked "
                                 "'Do not use for registration'",
                                 name.c_str(), position.c_str(), units)
            .toStdString();
    const Vector other(it->second.position.x, it->second.position.y, it->second.position.z);
    const std::string difference = format(world - other);
    return QString::asprintf(control ? "Survey Control Point: %s\nPosition: %s %s.   Distance from Corresponding "
                                       "Bundle Point: [%s] %s."
                                     : "Survey Bundle Point: %s\nPosition: %s %s.   Distance from Corresponding "
                                       "Control Point: [%s] %s.",
                             name.c_str(), position.c_str(), units, difference.c_str(), units)
        .toStdString();
}

namespace {

// The scan node a target entry belongs to: the scan node it hangs under, or
// the scan node of the scan holder it is listed under. A target of any other
// node (a viewpoint's, the model's, the survey's) is a model target: null.
// The entry's kind is its display symbol, which says nothing of where it
// hangs, so the node decides.
ImageNode* scanNodeOfTarget(const TargetPos* target)
{
    // An entry under a scan holder leads to a scan node only if the holder function has been set.
    // Without it the result is null, and the target is treated as a model target.
    if (target->getParentEntry() != nullptr)
        return dynamic_cast<ImageNode*>(browserParentNode(target->getParentEntry(), 1));
    return dynamic_cast<ImageNode*>(target->getParentNode());
}

// A model target of a node: its text beside the survey and the bundle, in
// the status field and the model window's information box; a survey point
// beside its counterpart.
std::string modelTargetEntryInformation(TargetPos* target)
{
    RotVkNode* node = target->getParentNode();
    if (!node) return {};
    double m[16];
    node->getCombinedTransform(m, 0, false, false);
    const Vector p(target->position.x, target->position.y, target->position.z);
    // This transform is stored column by column, with the shift in elements 12 to 14. The viewer's
    // transform is stored row by row, so the two formulas must not be exchanged.
    const Vector world(m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12], m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
                       m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]);
    TargetMap survey, bundle;
    node->collectSurveyAndBundleTargets(survey, bundle);
    threeDrawClass_c* window = node->getWindow();
    const auto format = [window](const Vector& v) {
        return window ? window->formatPosition(v, nullptr, 0, 0)
                      : QString::asprintf("%f, %f, %f", v.x, v.y, v.z).toStdString();
    };
    const int kind = target->getKind();
    if (kind == 150 || kind == 151) {
        const std::string text = surveyPointInformation(target->getName(), kind, world, survey, bundle, format);
        showStatusMessage(text.c_str());
        return text;
    }
    const std::string text = modelTargetInformation(target->getName(), world, survey, bundle, format);
    showStatusMessage(text.c_str());
    if (window) window->showInformation(text);
    return text;
}

}  // namespace

// Sorts the entry first: survey points and targets that belong to no scan node take the model's
// text, the rest that of a scan target. An empty text means the entry is no target or could not be
// found.
std::string showBrowserEntryInformation(CompBrowserEntry* entry)
{
    auto* target = dynamic_cast<TargetPos*>(entry);
    if (!target) return {};
    ImageNode* node = scanNodeOfTarget(target);
    if (!node || target->getKind() == 150 || target->getKind() == 151) return modelTargetEntryInformation(target);
    if (!node->getImage()) return {};
    // The target must still be in its scan's table under its name. One that has been taken out is
    // not reported.
    TargetTable* table = node->getImage()->getTargetTable();
    if (!table || table->find(target->getName()) == table->end()) return {};
    if (BubbleViewer* viewer = node->getBubbleViewer()) viewer->redrawAll();
    threeDrawClass_c* window = node->getWindow();
    if (window) window->repaint();
    double m[16];
    node->getViewerTransform(m);
    const Vector p(target->position.x, target->position.y, target->position.z);
    // The viewer's transform is stored row by row, with the shift in elements 3, 7 and 11.
    const Vector world(m[0] * p.x + m[1] * p.y + m[2] * p.z + m[3], m[4] * p.x + m[5] * p.y + m[6] * p.z + m[7],
                       m[8] * p.x + m[9] * p.y + m[10] * p.z + m[11]);
    const std::string position = window ? window->formatPosition(world, nullptr, 0, 0)
                                        : QString::asprintf("%f, %f, %f", world.x, world.y, world.z).toStdString();
    const std::string text =
        QString::asprintf("Target: %s\nTarget position: [%s] %s.", target->getName(), position.c_str(), printUnits())
            .toStdString();
    showStatusMessage(text.c_str());
    if (BubbleViewer* active = BubbleViewer::getActiveViewer(); active && active->getWindow())
        static_cast<threeDrawClass_c*>(active->getWindow())->showInformation(text);
    return text;
}

// Does the follow-up when a target's row is taken out of the browser, and returns true if it was a
// target with something to update. A scan target is cut loose from its node, and the node is
// marked as changed before the views are redrawn.
bool browserEntryRemoved(CompBrowserEntry* entry)
{
    auto* target = dynamic_cast<TargetPos*>(entry);
    if (!target) return false;
    if (ImageNode* node = scanNodeOfTarget(target)) {
        target->setParentNode(nullptr);
        node->setTargetsChanged(true);
        if (BubbleViewer* viewer = node->getBubbleViewer()) {
            viewer->redrawAll();
            if (auto* view = qobject_cast<PlastorBubbleView*>(viewer->getView())) view->refreshTargetGrades();
        }
        if (threeDrawClass_c* window = node->getWindow()) window->repaint();
        return true;
    }
    // A model target: its row's removal takes it out of the node's table
    // next (which destroys it), so it stays whole here; the window redraws.
    RotVkNode* node = target->getParentNode();
    threeDrawClass_c* window = node ? node->getWindow() : nullptr;
    if (!window) return false;
    window->repaint();
    return true;
}

// The target's position is in scan coordinates, as the view expects, so no transform is applied.
// It returns false if the entry is not a scan target or its scan has no open view.
bool centreViewOnTarget(CompBrowserEntry* entry)
{
    auto* target = dynamic_cast<TargetPos*>(entry);
    ImageNode* node = target ? scanNodeOfTarget(target) : nullptr;
    BubbleViewer* viewer = node ? node->getBubbleViewer() : nullptr;
    if (!viewer || !viewer->getView()) return false;
    viewer->getView()->centreOnScanPoint(Vector(target->position.x, target->position.y, target->position.z));
    if (threeDrawClass_c* window = node->getWindow()) window->repaint();
    return true;
}

// The seams declared here, in the list the start-up checks.
namespace {
// Each listing is made when the program starts, but the function inside it reads the hooks only
// when it is called. Hooks set after that are therefore seen by the check.
const SeamListing listedSeam1("bubbleViewHooks", [] { return bubbleViewHooks().members(); });
const SeamListing listedSeam2("bubbleViewerHooks", [] { return bubbleViewerHooks().members(); });
const SeamListing listedSeam3("bubbleTargetPlateHooks", [] { return bubbleTargetPlateHooks().members(); });
}  // namespace
