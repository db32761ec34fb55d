// Outline geometry of the lasso, outline and rubber-band picks.
#include "Lasso.h"

#include "ActiveThreeDrawWindow.h"
#include "OglClass.h"
#include "ThreeDrawClass.h"
#include "ToolFramework.h"

#include "modeller/model/ModelServices.h"
#include "modeller/entities/SelectionOutline.h"
#include "modeller/shell/InputFilters.h"
#include "modeller/shell/MainWindowServices.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace {

// The z part of (a - o) x (b - o): zero when the three points lie on one line, otherwise its sign
// tells the side of o-a that b is on. With o (0,0), a (10,0) and b (0,10) it gives 100.
double cross2(const Vector& o, const Vector& a, const Vector& b)
{
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// An exact comparison with zero, no tolerance: OutlinePick stores whole pixels, for which cross2
// has no rounding error.
int sign(double v) { return v > 0 ? 1 : v < 0 ? -1
                                              : 0; }

// p lies within the bounding box of a-b (for a point known to be on the line).
bool withinBox(const Vector& a, const Vector& b, const Vector& p)
{
    // The bounds are inclusive, so an end point of a-b counts as within; min and max make the
    // direction of a-b irrelevant.
    return std::min(a.x, b.x) <= p.x && p.x <= std::max(a.x, b.x) && std::min(a.y, b.y) <= p.y &&
           p.y <= std::max(a.y, b.y);
}

// The closed segments a-b and c-d share at least one point.
bool segmentsTouch(const Vector& a, const Vector& b, const Vector& c, const Vector& d)
{
    // Each sign tells the side of the other segment's line on which an end lies; 0 means the end
    // is on that line.
    const int d1 = sign(cross2(c, d, a));
    const int d2 = sign(cross2(c, d, b));
    const int d3 = sign(cross2(a, b, c));
    const int d4 = sign(cross2(a, b, d));
    // A proper crossing: the ends of each segment lie strictly on opposite sides of the other.
    if (d1 * d2 < 0 && d3 * d4 < 0) return true;
    // What remains are touches, where an end on the other's line must also lie within its box. For
    // (0,0)-(10,0) and (5,0)-(5,8), d3 is 0 and (5,0) is in the box, so they touch. Overlapping
    // collinear segments are found here too.
    return (d1 == 0 && withinBox(c, d, a)) || (d2 == 0 && withinBox(c, d, b)) || (d3 == 0 && withinBox(a, b, c)) ||
           (d4 == 0 && withinBox(a, b, d));
}

bool samePoint(const Vector& a, const Vector& b) { return a.x == b.x && a.y == b.y; }

// Two edges a-b and b-c that meet at b fold back onto each other.
bool foldsBack(const Vector& a, const Vector& b, const Vector& c)
{
    // Edges that are not collinear have just b in common, which is allowed.
    if (cross2(b, a, c) != 0) return false;
    // Collinear: they overlap when a and c lie on the same side of b.
    return (a.x - b.x) * (c.x - b.x) + (a.y - b.y) * (c.y - b.y) > 0;
}

Vector unitOf(const Vector& v)
{
    const double l = std::sqrt(v * v);
    // A vector of no length has no direction; a default vector comes back instead of a division by
    // zero.
    return l > 0 ? v / l : Vector();
}

Vector crossOf(const Vector& a, const Vector& b)
{
    return Vector(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

// The projection of p onto the line through q with the unit normal n (in the plane z = 0).
Vector projectOntoLine(const Vector& p, const Vector& q, const Vector& n) { return p - n * ((p - q) * n); }

double distanceOf(const Vector& a, const Vector& b) { return std::sqrt((a - b) * (a - b)); }

bool onSegment(const Vector& t, const Vector& a, const Vector& b)
{
    // A point on the segment splits its length exactly, while one off it or past an end makes the
    // sum longer. The tolerance absorbs the rounding of the square roots.
    return std::fabs(distanceOf(t, a) + distanceOf(t, b) - distanceOf(a, b)) <= 0.0001;
}

}  // namespace

int isInsidePolygon(const Vector* polygon, int count, double x, double y)
{
    int inside = 0;
    if (polygon == nullptr) return 0;
    // j trails i by one and starts at the last point, so the closing edge is tested first. With
    // count 0 the body does not run.
    for (int i = 0, j = count - 1; i < count; j = i++) {
        const Vector& p = polygon[j];
        const Vector& q = polygon[i];
        // The half-open ranges also leave out horizontal edges, so the division below cannot be by
        // zero.
        if ((p.y <= y && y < q.y) || (q.y <= y && y < p.y)) {
            const double at = p.x + (q.x - p.x) * (y - p.y) / (q.y - p.y);
            // Each edge to the right flips the parity. In the square (0,0), (10,0), (10,10),
            // (0,10), the point (5,5) has the edge at x = 10 to its right and the one at x = 0 to
            // its left: one flip, inside.
            if (at > x) inside ^= 1;
        }
    }
    return inside;
}

bool isOutlineSelfIntersecting(const Vector* p, int count, bool closed)
{
    if (p == nullptr || count < 3) return false;
    // Repeated neighbours are looked for first because foldsBack would miss them: an edge of no
    // length makes its dot product 0.
    for (int i = 0; i + 1 < count; ++i)
        if (samePoint(p[i], p[i + 1])) return true;
    if (closed && samePoint(p[count - 1], p[0])) return true;
    // Edge e runs from point e to the next one; the modulo below matters just for the closing
    // edge, which an open outline does not have.
    const int edges = closed ? count : count - 1;
    auto from = [&](int e) -> const Vector& { return p[e]; };
    auto to = [&](int e) -> const Vector& { return p[(e + 1) % count]; };
    for (int i = 0; i < edges; ++i) {
        for (int j = i + 1; j < edges; ++j) {
            // Neighbouring edges share a vertex, so segmentsTouch would report every such pair;
            // they are tested for folding back instead.
            const bool nextTo = j == i + 1;
            // The first and the closing edge are neighbours as well, meeting at point 0. That is
            // why the call for them takes edge j before edge i.
            const bool wrapsTo = closed && i == 0 && j == edges - 1;
            if (nextTo) {
                if (foldsBack(from(i), to(i), to(j))) return true;
            } else if (wrapsTo) {
                if (foldsBack(from(j), to(j), to(i))) return true;
            } else if (segmentsTouch(from(i), to(i), from(j), to(j))) {
                return true;
            }
        }
    }
    // Edges that meet only at their shared vertex: a vertex visited twice.
    for (int i = 0; i < count; ++i)
        for (int j = i + 2; j < count; ++j)
            if (samePoint(p[i], p[j]) && !(closed && i == 0 && j == count - 1)) return true;
    return false;
}

void snapToAnchor(int& x, int& y, int ax, int ay)
{
    const double dx = x - ax;
    const double dy = y - ay;
    const double s = dx == 0 ? 1000000.0 : std::fabs(dy / dx);
    const double r = std::sqrt(dx * dx + dy * dy);
    // The slope is taken without its sign; these two factors put the result back into the
    // pointer's quadrant.
    const double sx = dx < 0 ? -1.0 : 1.0;
    const double sy = dy < 0 ? -1.0 : 1.0;
    auto along = [&](double degrees) {
        const double a = degrees * std::numbers::pi / 180.0;
        // The casts cut off the fraction. Anchor (100,100) and pointer (200,150) give slope 0.5
        // and distance 111.8; at 22.5 degrees that is (203.3, 142.8), stored as (203,142).
        x = static_cast<int>(ax + sx * r * std::cos(a));
        y = static_cast<int>(ay + sy * r * std::sin(a));
    };
    // The limits are slopes, not degrees. The horizontal and vertical cases replace one coordinate
    // and keep the other, so there the distance from the anchor becomes the pointer's offset along
    // that axis.
    if (s < 0.25)
        y = ay;
    else if (s < 0.75)
        along(22.5);
    else if (s < 1.25)
        along(45.0);
    else if (s < 1.75)
        along(67.5);
    else
        x = ax;
}

Vector rubberBandCorner(const Vector& a, const Vector& b, const Vector& p)
{
    const Vector v = b - a;
    Vector c;
    // On a horizontal or vertical line the rectangle has no area and its corners fall on a and b,
    // so the middle is taken.
    if (v.x == 0)
        c = Vector(a.x, (a.y + b.y) / 2, 0);
    else if (v.y == 0)
        c = Vector((a.x + b.x) / 2, a.y, 0);
    else {
        // z1 has the sign of the side on which the corner (b.x, a.y) lies, z2 that of the pointer.
        // For a (0,0), b (10,6) and pointer (8,1) they are -60 and -38: the same side, so the
        // corner is (10,0). A pointer on the line gives z2 = 0 and counts with the negative side.
        const double z1 = crossOf(v, Vector(b.x - a.x, 0, 0)).z;
        const double z2 = crossOf(v, p - a).z;
        c = (z1 > 0) == (z2 > 0) ? Vector(b.x, a.y, 0) : Vector(a.x, b.y, 0);
    }
    return Vector(std::trunc(c.x), std::trunc(c.y), 0);
}

bool roundCornerPoints(const Vector& p, const Vector& q, const Vector& r, const Vector& s, Vector& centre,
                       Vector& tangent1, Vector& tangent2, bool check)
{
    const Vector up(0, 0, 1);
    // Unit vectors from the corner along both edges; equal lengths make their sum point along the
    // bisector.
    const Vector u1 = unitOf(q - r);
    const Vector u2 = unitOf(s - r);
    const Vector w = r + u1 + u2;
    const Vector b = unitOf(w - r);
    const Vector n = unitOf(crossOf(b, up));
    // The pointer is dropped perpendicularly onto the bisector, which puts the centre at equal
    // distance from both edges. Corner (0,0), edges to (100,0) and (0,100) and pointer (40,20)
    // give centre (30,30) and tangent points (30,0) and (0,30).
    centre = projectOntoLine(p, w, n);
    tangent1 = projectOntoLine(centre, q, unitOf(crossOf(u1, up)));
    tangent2 = projectOntoLine(centre, s, unitOf(crossOf(u2, up)));
    if (!check) return true;
    // The projections are onto endless lines, so a tangent point can land behind the corner or
    // beyond the far end of its edge.
    return onSegment(tangent1, q, r) && onSegment(tangent2, r, s);
}

std::vector<Vector> arcPoints(const Vector& centre, const Vector& axis, const Vector& from, const Vector& to)
{
    const Vector a = from - centre;
    const Vector b = to - centre;
    const double radius = std::sqrt(a * a);
    const Vector ua = unitOf(a);
    const Vector ub = unitOf(b);
    // Rounding can carry the dot product of two unit vectors slightly past 1 or -1, where acos
    // gives NaN.
    const double angle = std::acos(std::clamp(ua * ub, -1.0, 1.0));
    // At least one step, so the division by steps below holds even when both directions coincide.
    // A quarter turn gives 0.25 * 36 = 9 steps and 10 points.
    const int steps = std::max(1, static_cast<int>(std::ceil(angle / (2 * std::numbers::pi) * 36)));
    const Vector k = unitOf(axis);
    // Rodrigues' turn of v about k.
    auto turn = [&](const Vector& v, double t) {
        return v * std::cos(t) + crossOf(k, v) * std::sin(t) + k * ((k * v) * (1 - std::cos(t)));
    };
    double direction = 1.0;
    // acos gives the angle without its sense. If a forward turn about the axis does not land on
    // the end's direction, the arc runs backwards, so it spans at most half a turn either way.
    if (turn(ua, angle) * ub < 0.9999) direction = -1.0;
    std::vector<Vector> out;
    out.reserve(static_cast<std::size_t>(steps) + 1);
    // The radius is that of the start point throughout; the last point lies in the direction of
    // `to`, at that radius.
    for (int i = 0; i <= steps; ++i) out.push_back(centre + turn(ua, direction * angle * i / steps) * radius);
    return out;
}

bool OutlinePick::addVertex(int x, int y)
{
    points.emplace_back(x, y, 0);
    // The vertex is appended first so that the test sees the new edge, and taken off again on
    // refusal. The closing edge is left out here, as it changes with each further vertex; ending()
    // tests it.
    if (isOutlineSelfIntersecting(points, false)) {
        points.pop_back();
        return false;
    }
    return true;
}

bool OutlinePick::removeLastVertex()
{
    // One vertex stays, so pickOutline can take the last vertex for its anchor after a removal.
    if (points.size() < 2) return false;
    points.pop_back();
    return true;
}

OutlinePick::Ending OutlinePick::ending() const
{
    // This must come before the crossing test, which reports no crossing for fewer than three
    // points.
    if (points.size() < 3) return Ending::tooFew;
    if (isOutlineSelfIntersecting(points, true)) return Ending::crossing;
    return Ending::done;
}

bool finishOutline(const OutlinePick& pick)
{
    switch (pick.ending()) {
    // Cancel makes this true although the outline is too short, so pickOutline can return an
    // outline with fewer than three vertices.
    case OutlinePick::Ending::tooFew: return modelMessage(tooFewVerticesText, 2) == 0;
    case OutlinePick::Ending::crossing: showStatusMessage(selfIntersectingText); return false;
    case OutlinePick::Ending::done: return true;
    }
    return true;
}

// ---------------------------------------------------------------- the outline pick

int outlineFirstX = -1;
// The filter sets both on the first left press and snaps to them when Control and the right button
// close the outline; pickOutline resets them to -1 for each pick.
int outlineFirstY = -1;

namespace {

bool isInput(QEvent::Type t)
{
    switch (t) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::Shortcut:
    case QEvent::ShortcutOverride:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
        return true;
    // Paint, timer and other events are not input, so the rest of the program keeps drawing and
    // running during a pick.
    default:
        return false;
    }
}

}  // namespace

Modal3DLassoObject::Modal3DLassoObject(threeDrawClass_c*, QObject* watched, QWidget* t, const char* name)
    : target(t), watchedObject(watched)
{
    setObjectName(name != nullptr ? name : "Modal3DLassoObject");
    // On the application object the filter sees the events of other widgets too, which is what
    // lets it hold their input back.
    if (watchedObject != nullptr) watchedObject->installEventFilter(this);
    // Without tracking, Qt sends a widget move events just while a button is down, and the rubber
    // segment could not follow the pointer.
    if (target != nullptr) target->setMouseTracking(true);
}

Modal3DLassoObject::~Modal3DLassoObject()
{
    if (watchedObject != nullptr) watchedObject->removeEventFilter(this);
    if (target != nullptr) target->setMouseTracking(false);
}

namespace {

// The part both modal filters share: 1 the event is swallowed, 0 it passes,
// -1 it is the target's mouse event for the filter to judge.
int filterModalInput(QObject* watched, QEvent* event, QWidget* target, int& heldKey)
{
    if (modalFilterPass || target == nullptr) return 0;
    const QEvent::Type type = event->type();
    if (watched != target) {
        // Window-system windows carry the input to the widgets: it passes here
        // and is judged when it reaches its widget.
        if (watched->isWindowType() || !isInput(type)) return 0;
        if (type == QEvent::KeyRelease) {
            // The key state is followed whichever object has the focus. It holds the last key
            // pressed, and the release of any key clears it.
            heldKey = 0;
        } else if (type == QEvent::KeyPress) {
            heldKey = static_cast<QKeyEvent*>(event)->key();
            // The forwarded key press comes through this filter again with the target as the
            // watched object, and there it passes to the view.
            QCoreApplication::sendEvent(target, event);
        }
        return 1;
    }
    if (type == QEvent::KeyPress) {
        heldKey = static_cast<QKeyEvent*>(event)->key();
        return 0;
    }
    if (type == QEvent::KeyRelease) {
        heldKey = 0;
        return 0;
    }
    // Presses and moves on the target are left to the caller; its releases, wheel and other events
    // pass unchanged.
    return type == QEvent::MouseButtonPress || type == QEvent::MouseMove ? -1 : 0;
}

void sendPress(QWidget* target, int x, int y, bool& reentrant)
{
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(x, y), QPointF(x, y), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    // sendEvent delivers before it returns, so the event can live on the stack and the flag covers
    // just this press. The press runs through the application's filter again, and the flag keeps
    // it from being replaced a second time.
    reentrant = true;
    QCoreApplication::sendEvent(target, &press);
    reentrant = false;
}

}  // namespace

bool Modal3DLassoObject::eventFilter(QObject* watched, QEvent* event)
{
    const int verdict = filterModalInput(watched, event, target, heldKey);
    if (verdict >= 0) return verdict == 1;
    const QEvent::Type type = event->type();
    if (type == QEvent::MouseButtonPress) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        int x = static_cast<int>(mouse->position().x());
        int y = static_cast<int>(mouse->position().y());
        const bool control = heldKey == Qt::Key_Control;
        if (mouse->button() == Qt::LeftButton) {
            if (anchorX == -1) {
                outlineFirstX = x;
                outlineFirstY = y;
            }
            // A press without Control, the filter's own press and the first vertex, which has
            // nothing to snap to, go to the view as they are.
            if (!control || reentrant || anchorX == -1) {
                setAnchor(x, y);
                return false;
            }
            snapToAnchor(x, y, anchorX, anchorY);
            // The anchor moves before the view has judged the vertex; pickOutline puts it back if
            // the vertex is refused.
            setAnchor(x, y);
            pressAt(x, y);
            // The original press is swallowed because the snapped one has taken its place; passing
            // both would add two vertices.
            return true;
        }
        if (mouse->button() == Qt::RightButton && control && anchorX != -1 && !reentrant) {
            std::printf("(k->button() == QEvent::RightButton)\n");
            snapToAnchor(x, y, anchorX, anchorY);
            // The second snap starts from the result of the first, so the direction from the first
            // vertex is the one that holds in the end.
            snapToAnchor(x, y, outlineFirstX, outlineFirstY);
            setAnchor(x, y);
            pressAt(x, y);
            // The press sent above is a left one, so pickOutline adds it as a vertex, then finds
            // this mark and tries to end the pick.
            closed = 1;
            return true;
        }
        return false;
    }
    if (type == QEvent::MouseMove) {
        // Before the first vertex there is no segment to draw; the move is still kept from the
        // view.
        if (anchorX == -1) return true;
        const auto* mouse = static_cast<QMouseEvent*>(event);
        int x = static_cast<int>(mouse->position().x());
        int y = static_cast<int>(mouse->position().y());
        if (heldKey == Qt::Key_Control) snapToAnchor(x, y, anchorX, anchorY);
        previousX = x;
        previousY = y;
        return true;
    }
    return false;
}

// The snapped press reaches the view as one of the filter's own.
void Modal3DLassoObject::pressAt(int x, int y) { sendPress(target, x, y, reentrant); }

Modal3DRubberBandObject::Modal3DRubberBandObject(threeDrawClass_c*, QObject* watched, QWidget* t,
                                                 const Vector& anchorA, const Vector& anchorB, const char* name)
    : target(t), watchedObject(watched), a(anchorA), b(anchorB)
{
    setObjectName(name != nullptr ? name : "Modal3DRubberBandObject");
    if (watchedObject != nullptr) watchedObject->installEventFilter(this);
    if (target != nullptr) target->setMouseTracking(true);
}

Modal3DRubberBandObject::~Modal3DRubberBandObject()
{
    if (watchedObject != nullptr) watchedObject->removeEventFilter(this);
    if (target != nullptr) target->setMouseTracking(false);
}

bool Modal3DRubberBandObject::eventFilter(QObject* watched, QEvent* event)
{
    const int verdict = filterModalInput(watched, event, target, heldKey);
    if (verdict >= 0) return verdict == 1;
    const auto* mouse = static_cast<QMouseEvent*>(event);
    const Vector pointer(std::trunc(mouse->position().x()), std::trunc(mouse->position().y()), 0);
    if (event->type() == QEvent::MouseButtonPress) {
        if (mouse->button() != Qt::LeftButton) return false;
        // The replaced press returns here with Control still held; the reentrant flag sends it
        // past this branch and on to the view.
        if (heldKey == Qt::Key_Control && !reentrant) {
            const Vector c = rubberBandCorner(a, b, pointer);
            sendPress(target, static_cast<int>(c.x), static_cast<int>(c.y), reentrant);
            return true;
        }
        // Set anew by each left press that passes, so a later plain press withdraws an earlier
        // choice of the rounded corner.
        roundedCorner = heldKey == Qt::Key_Shift && arcValid;
        return false;
    }
    // A move: the band follows the pointer, the corner of the right angle or
    // the rounded corner.
    Vector used = pointer;
    if (heldKey == Qt::Key_Control) {
        used = rubberBandCorner(a, b, pointer);
    } else if (heldKey == Qt::Key_Shift) {
        Vector centre, t1, t2;
        // The neighbours a and b are the far ends of the two edges, with cornerPoint between them.
        // arcPoint changes just for a valid arc, so it must be read together with arcValid.
        arcValid = roundCornerPoints(pointer, a, cornerPoint, b, centre, t1, t2, true);
        if (arcValid) arcPoint = centre;
    }
    previousX = static_cast<int>(used.x);
    previousY = static_cast<int>(used.y);
    return true;
}

std::unique_ptr<SelectionOutline> pickOutline(threeDrawClass_c* window)
{
    if (window == nullptr || window->getOglClass() == nullptr) return nullptr;
    OutlinePick pick;
    outlineFirstX = outlineFirstY = -1;
    {
        // The filter lives as long as the inner block: its destructor gives input back to the
        // other widgets before the outline is put together.
        Modal3DLassoObject filter(window, QCoreApplication::instance(), window->getOglClass(), "Modal3DLassoObject");
        for (;;) {
            int kind = 0;
            // The unique_ptr takes ownership of the point; null stands for a click that ends the
            // pick.
            std::unique_ptr<Vector> at(window->waitForClick(kind));
            // Tested straight after the wait, before the window is used again, because events
            // handled meanwhile can change the active window.
            if (activeThreeDrawWindow() != window) return nullptr;  // the window went away
            if (!at) {
                // The right button or Escape: the outline ends when it may.
                if (finishOutline(pick)) break;
                continue;
            }
            if (kind == clickKind::left) {
                if (!pick.addVertex(static_cast<int>(at->x), static_cast<int>(at->y))) {
                    showStatusMessage(selfIntersectingText);
                    // The filter has already taken the refused press as its anchor, so the anchor
                    // goes back to the last accepted vertex. There is one, since a refusal needs
                    // at least three points.
                    const Vector& last = pick.vertices().back();
                    filter.setAnchor(static_cast<int>(last.x), static_cast<int>(last.y));
                }
                // Tested after a refused vertex too; the pick then tries to end with the vertices
                // accepted so far.
                if (filter.isClosed()) {
                    filter.clearClosed();
                    if (finishOutline(pick)) break;
                }
            } else if (kind == clickKind::middle && pick.removeLastVertex()) {
                // The next snap and rubber segment must start from the vertex that is now the
                // last.
                const Vector& last = pick.vertices().back();
                filter.setAnchor(static_cast<int>(last.x), static_cast<int>(last.y));
                window->repaint();
            }
        }
    }
    auto outline = std::make_unique<SelectionOutline>();
    outline->points = pick.vertices();
    outline->viewerPosition = window->getViewerPosition(window->getRootNode());
    window->repaint();
    return outline;
}
