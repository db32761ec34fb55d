#pragma once
// A bounded plane: a wall, floor, slab or plate fitted to scan points, built
// by a modelling tool or loaded with a model. Everything about it lives in
// its kernel body (a planar face swept into a thin slab, or a sheet of that
// one face): the reference face carries the plane, its outer loop is the
// boundary and its other loops are holes. An edit replaces the body, so the
// object is at once the new plane.
//
// Outlines are arrays of BoundaryPoint in loop order, closed, kind 0 for a
// vertex and kind 1 for the centre of the arc from the point before it to
// the point after it; arrays are new[] and the caller's (delete[]).

#include "modeller/entities/Global3DEntity.h"

#include "core/List.h"

#include <string>

class ATTRIB_FLOORPLANPTR;
class BoundaryPoint;
class COEDGE;
class LOOP;
class VERTEX;
struct SelectionOutline;

class PlaneObject : public Global3DEntity {
public:
    // A new or fitted plane (the factory, copies, splits, the tools): the
    // body gets the node pointer with fitType. The body may be null.
    PlaneObject(BODY* body, RotVkNode* host, int fitType);
    // Rebuilt with the model tree: fit type and name from the node pointer.
    PlaneObject(BODY* body, RotVkNode* host);
    ~PlaneObject() override;

    std::string getKeyword() const override { return "PLANE"; }
    int getInformation(int show) override;
    int getCsvPrintout(int show) override;
    bool hasPlan() override;
    ThreeDEntity* copy(RotVkNode* node, ThreeDEntity* parent, int deep) override;
    int exportMacro() override;
    // The mean of the outer outline's points (arc centres included).
    Vector getCentre(Vector& out, const SPAtransf* transform) override;
    bool isDuplicateOf(Global3DEntity* other) override;
    FACE* getReferenceFace(FACE*& out) override;

    // ---- geometric queries ---------------------------------------------------
    // A given transform is applied to body coordinates; none means the
    // body's own transform when it has one.
    FACE* getReferenceFace();
    // The outer loop of face (the reference face when null); null and the
    // self-intersection message when the kernel calls no loop external.
    LOOP* getOuterLoop(FACE* face);
    // The unit normal (reversed for a reversed face) and the root point;
    // zero without a reference face.
    Vector getNormal(Vector& out, const SPAtransf* transform);
    Vector getRootPoint(Vector& out, const SPAtransf* transform);
    double getDistance(const SPAtransf* transform);
    // Signed extent of the slab along the normal; 0 for a sheet.
    double getThickness();
    // The outer outline with one fillet radius a point (arc radius at
    // centres); null and count 0 without an outer loop.
    BoundaryPoint* getVertices(int& count, float*& radii, const SPAtransf* transform);
    // The outline of any loop in body coordinates, clockwise about the face
    // normal when asked. A loop of one full circle, which has no
    // centre-point form of its own, comes out as four quarter arcs.
    int loopOutline(LOOP* loop, BoundaryPoint*& points, float*& radii, bool clockwise);
    // Nearest coedge start vertex of all loops (body coordinates).
    VERTEX* findNearestVertex(const BoundaryPoint& point, COEDGE*& coedge);
    COEDGE* findNearestEdge(const BoundaryPoint& point);
    BoundaryPoint projectOntoPlane(BoundaryPoint& out, const BoundaryPoint& point);
    BoundaryPoint* projectPointsOntoLine(const Vector& direction, const BoundaryPoint& linePoint,
                                         const BoundaryPoint* points, int count);
    // The 3 x 3 row-major rotation (new[], the caller's) that turns the
    // normal into direction, applied to the positions in place.
    double* rotatePointsToDirection(BoundaryPoint* points, int count, const Vector& direction);
    static void rotatePoints(BoundaryPoint* points, int count, const double* matrix);
    // The picked points on the plane in body coordinates, wound against the
    // normal; the count, or -1 when memory runs out.
    int pickedPointsToBoundary(const SelectionOutline& outline, BoundaryPoint*& points);
    // Coplanar within 3 degrees and 0.05 (either facing).
    bool isDuplicateOf(Global3DEntity* other, const SPAtransf* mine, const SPAtransf* theirs);
    // The line where the planes meet, in this plane's frame; 0 when parallel.
    int intersectPlane(PlaneObject* other, Vector& direction, BoundaryPoint& linePoint, const SPAtransf* transform);
    // 0 when the line is within 2 degrees of parallel to the plane.
    int intersectLine(const Vector& direction, const Vector& point, Vector& out, const SPAtransf* transform);

    // ---- body rebuilds --------------------------------------------------------
    // Sweeps the reference face toward point (node coordinates) by its
    // distance from the plane.
    int sweepToPoint(const Vector& point);
    // The plane again without the given hole; the old body stays on failure.
    int rebuildWithoutLoop(LOOP* loop);

    // ---- splitting and boundary redefinition -------------------------------------
    // Every part of a body that fell apart after the first becomes a plane
    // of its own, named after this one with "-2", "-3", ...; this one "-1".
    int splitIntoParts();
    // A new outer boundary (projected onto the plane), the holes cut again,
    // the normal's direction kept; reverseThickness turns the slab over.
    int rebuildFromBoundary(BoundaryPoint* points, int count, int reverseThickness);
    int redefineAllVertices(const SelectionOutline& outline);
    int cutHole(const SelectionOutline& outline);

    // ---- vertex editing (body coordinates) ------------------------------------
    int redefineLoop(LOOP* loop, BoundaryPoint* points, int count);
    int redefineLoopFromList(LOOP* loop, List<BoundaryPoint>& points);
    int moveVertex(const BoundaryPoint& position, const BoundaryPoint* pick);
    int insertVertex(BoundaryPoint vertex, COEDGE* coedge);
    int deleteVertex(BoundaryPoint pick);

    // ---- trimming to a line (node coordinates) -----------------------------------
    int trimToLine(const BoundaryPoint* points, int count, const BoundaryPoint* projections, const Vector& direction,
                   const BoundaryPoint& linePoint);

    // ---- plans -----------------------------------------------------------------
    // The active stand-alone plan attached: 0 attached; 1 no active plan;
    // 2 hooking failed; 4 dialog cancelled; 5 a plan of that name is hooked
    // already; 6 a single-scan window; 7 a plan is attached to this plane.
    int attachStandaloneDxf();
    // 0 relocated; 1 no hooked plan for it; 4 cancelled; 7 no plan attached.
    int relocateDxf();
    // mode 0 silent, 1 and 2 informational, 3 asks: 0 detached; 1 declined;
    // 2 no hooked plan for it; 3 no plan attached.
    int detachDxf(int mode);
    // The stored plan hooked on again: 0 hooked; 1 hooking failed; 2 a
    // picture failed; 5 the plan file not found; 6 no plan entity; 7 no attribute.
    int attachReferencedDxf(ATTRIB_FLOORPLANPTR* attrib);

    // The texts of getInformation and getCsvPrintout.
    std::string informationText(bool show);
    std::string csvPrintout(bool show);

private:
    // A new slab of the outline with every hole of the old face but skip
    // cut again; null on failure (nothing installed).
    BODY* buildWithHoles(LOOP* outer, BoundaryPoint* points, int count, double thickness, LOOP* skip);
    // The thickness for rebuilding: 0.001 for a sheet.
    double rebuildThickness();
    // Applies a new outline to a loop of the reference face (outer or hole).
    // With deleteIfBodiless a plane the new outline leaves without a body
    // (or with an empty one) deletes itself and answers 1: the caller must
    // not touch it again.
    int applyOutline(LOOP* loop, bool outer, BoundaryPoint* points, int count, double thickness,
                     bool deleteIfBodiless = false);
    void projectAll(BoundaryPoint* points, int count);
};

// A full circle as four quarter arcs: start, centre, ..., turning about
// normal (or against it when clockwise).
int circleOutline(const Vector& start, const Vector& centre, const Vector& normal, bool clockwise,
                  BoundaryPoint*& points, float*& radii);

// The plane menu's attach, relocate and detach plan entries run the plane's
// plan operations (start-up installs them into the menu services).
void installPlanePlanServices();
