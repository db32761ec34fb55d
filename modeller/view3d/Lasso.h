#pragma once
// The geometry of the outlines a user draws over a 3D view, in window pixels
// (x from the left, y from the top, z = 0): the lasso and outline picks, the
// rubber band between two plane vertices, snapping to multiples of 22.5
// degrees, the right-angle corner and the rounded corner, and the tests an
// outline must pass before it selects anything.

#include "core/Vector.h"

#include <QObject>

#include <memory>
#include <vector>

// Whether the outline through the points crosses itself (closed: the edge
// from the last point back to the first counts too). Fewer than 3 points
// never cross. Edges that meet at their shared vertex do not cross; an edge
// that touches or overlaps another one does; so does a repeated point.
bool isOutlineSelfIntersecting(const Vector* points, int count, bool closed);
inline bool isOutlineSelfIntersecting(const std::vector<Vector>& points, bool closed)
{
    return isOutlineSelfIntersecting(points.data(), static_cast<int>(points.size()), closed);
}

// Crossing-number test of the point against the closed polygon through the
// points (the last joins the first): 1 inside, 0 outside. An edge (p, q)
// counts when p.y <= y < q.y or q.y <= y < p.y and its x at the point's
// level lies right of the point, so a vertex shared by two edges is counted
// once. An empty polygon: 0. The one test every outline selection uses.
int isInsidePolygon(const Vector* polygon, int count, double x, double y);
inline int isInsidePolygon(const std::vector<Vector>& polygon, const Vector& point)
{
    return isInsidePolygon(polygon.data(), static_cast<int>(polygon.size()), point.x, point.y);
}

// The pointer snapped to the anchor (Control held): the same distance from
// the anchor and the pointer's x and y directions, along the horizontal,
// 22.5, 45, 67.5 degrees or the vertical, whichever the slope is nearest
// to; whole pixels.
void snapToAnchor(int& x, int& y, int anchorX, int anchorY);

// The corner of the axis-aligned rectangle over the anchors a and b that
// lies on the pointer's side of the line a-b (the middle of a-b when the
// line is horizontal or vertical); whole pixels.
Vector rubberBandCorner(const Vector& a, const Vector& b, const Vector& pointer);

// The rounded corner between the edges first-corner and corner-last whose
// centre lies on the corner's bisector level with the pointer: the centre
// and the two tangent points. With check, false when a tangent point falls
// outside its edge (no arc is offered then).
bool roundCornerPoints(const Vector& pointer, const Vector& first, const Vector& corner, const Vector& last,
                       Vector& centre, Vector& tangent1, Vector& tangent2, bool check);

// The points of an arc from `from` to `to` about centre (axis the turning
// axis): ceil(angle / 2 pi * 36) equal steps, at most 10 degrees each, the
// ends included.
std::vector<Vector> arcPoints(const Vector& centre, const Vector& axis, const Vector& from, const Vector& to);

// The vertices of an outline being picked, with the tests the pick applies
// as vertices come and when it ends.
class OutlinePick {
public:
    // Appends the vertex unless the open polyline would then cross itself:
    // false and the vertex refused (the last accepted vertex stays the anchor).
    bool addVertex(int x, int y);
    // Removes the last vertex when there are at least 2; false otherwise.
    bool removeLastVertex();
    // What ending the pick means now: tooFew (fewer than 3 vertices, the
    // user is asked), crossing (the closed outline crosses itself) or done.
    enum class Ending {
        done,
        tooFew,
        crossing
    };
    Ending ending() const;
    const std::vector<Vector>& vertices() const { return points; }
    void clear() { points.clear(); }

private:
    std::vector<Vector> points;
};

// The texts of an outline pick.
inline constexpr const char* selfIntersectingText = "\n\aSelf-intersecting perimeter!";
inline constexpr const char* tooFewVerticesText =
    "At least three vertices are required to pick a cloud.\nClick 'OK to pick further vertices.\nClick 'Cancel' to "
    "abort cloud picking.";

// Decides the end of an outline pick: true when the pick ends (done, or the
// user gave up with too few vertices through the OK/Cancel question,
// message kind 2 answering 0 for Cancel); false when it goes on (the status
// line told a crossing, or the user chose to add vertices).
bool finishOutline(const OutlinePick& pick);

// ---- the outline pick ------------------------------------------------------------

class QWidget;
class threeDrawClass_c;
struct SelectionOutline;

// The event filter of an outline pick: installed on the watched object (the
// application), it keeps input away from everything but the GL view (key
// presses are passed on to it), and while Control is held snaps each new
// vertex and the rubber segment to multiples of 22.5 degrees about the last
// vertex (a snapped press reaches the view as a press of its own). Control
// with the right button adds a last vertex snapped to the last and then to
// the first vertex and closes the outline.
class Modal3DLassoObject : public QObject {
public:
    Modal3DLassoObject(threeDrawClass_c* view, QObject* watched, QWidget* target, const char* name);
    ~Modal3DLassoObject() override;
    void setAnchor(int x, int y)
    {
        anchorX = x;
        anchorY = y;
    }
    int isClosed() const { return closed; }
    void clearClosed() { closed = 0; }
    int getAnchorX() const { return anchorX; }
    int getAnchorY() const { return anchorY; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void pressAt(int x, int y);

    int closed = 0;
    QWidget* target;
    QObject* watchedObject;
    bool reentrant = false;
    int heldKey = 0;
    int anchorX = -1;
    int anchorY = -1;
    int previousX = -1;
    int previousY = -1;
};

// The event filter of the rubber band that places a plane vertex between its
// two neighbours a and b (window pixels): as the outline pick's filter it
// keeps input away from everything but the GL view. With Control held a
// press or the pointer goes to the corner of the right angle over a and b
// (rubberBandCorner; the replaced press reaches the view as one of the
// filter's own); with Shift held the pointer shapes a rounded corner at the
// vertex being placed (corner), which the next press takes when it is valid.
class Modal3DRubberBandObject : public QObject {
public:
    Modal3DRubberBandObject(threeDrawClass_c* view, QObject* watched, QWidget* target, const Vector& anchorA,
                            const Vector& anchorB, const char* name);
    ~Modal3DRubberBandObject() override;
    // The vertex the rounded corner is made at.
    void setCorner(const Vector& corner) { cornerPoint = corner; }
    // The last rounded corner the pointer shaped was valid; its centre.
    bool isArcValid() const { return arcValid; }
    const Vector& getArcPoint() const { return arcPoint; }
    // The last press asked for the rounded corner (Shift with a valid arc).
    bool isRoundedCornerChosen() const { return roundedCorner; }
    // Where the pointer was last taken (snapped or not); x -1 before any move.
    int getPreviousX() const { return previousX; }
    int getPreviousY() const { return previousY; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool reentrant = false;
    QWidget* target;
    QObject* watchedObject;
    Vector a, b;
    Vector cornerPoint;
    int heldKey = 0;
    int previousX = -1;
    int previousY = -1;
    bool arcValid = false;
    bool roundedCorner = false;
    Vector arcPoint;
};

// The process-wide first vertex of the outline being drawn.
extern int outlineFirstX;
extern int outlineFirstY;

// Picks an outline in the window's view: left clicks add vertices (one that
// would make the outline cross itself is refused with the status
// "\n\aSelf-intersecting perimeter!"), the middle button takes the last one
// back, the right button (or Control with the right button) and Escape end
// the pick when finishOutline agrees. The outline's vertices are window
// pixels; its viewer position is the eye's in world coordinates. Null when
// the window has no view or went away during the pick.
std::unique_ptr<SelectionOutline> pickOutline(threeDrawClass_c* window);
