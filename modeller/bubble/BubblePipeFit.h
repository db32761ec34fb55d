#pragma once
// Pipes fitted from picks in a bubble view: the traced points of each pipe
// fitted as a cylinder in a corridor round the pick line that widens until
// it holds the pipe, optionally held to a standard size, and made a pipe of
// the scan's node; the fitted outline is drawn into the view and the pipe
// reported in the measurement log.

#include <functional>
#include <string>
#include <vector>

#include "core/Vector.h"
#include "modeller/bubble/BubblePipeTracing.h"

class BubbleViewer;
class RotVkNode;
class ThreeDEntity;
class threeDrawClass_c;
class TvBubbleView;

// The signed coordinate axis nearest the unit direction when both other
// components lie within the angle (degrees) of it; else the direction.
Vector snapDirectionToAxis(const Vector& direction, double largestAngleDegrees);

// The corridor fit of a traced pipe: the cylinder of the last fit and the
// corridor half-widths the fits ran with, in order.
struct PipeCorridorFit {
    Vector start, end;
    double radius = 0;
    std::vector<double> corridors;
    int pointCount = 0;  // points of the last fit, at the front of buffer A
};

// Corridors round the line through p along the unit axis, widened by 15 %
// after each fit until the fitted radius lies inside or the corridor reaches
// 0.25 m; false (every buffer released) when a fit finds no cylinder.
// range is the scan range at the middle of the spine.
bool fitPipeCorridor(Delta<int>& delta, const Vector& p, const Vector& axis, double range, PipeCorridorFit& fit);

// The corridor's points fitted again with the radius held to half the
// standard diameter; false when no cylinder comes out.
bool refitPipeToDiameter(Delta<int>& delta, const PipeCorridorFit& fit, double range, double standardDiameter,
                         PipeCorridorFit& refit);

// True when the standard diameter stays within 0.8 to 1.25 of the fitted one.
bool standardDiameterAgrees(double fittedDiameter, double standardDiameter);

// The two ends projected onto the fitted axis; with constraints the line
// between them (in world coordinates through the node transform, p' = M p)
// is snapped to an axis within 15 degrees about its midpoint.
void pipeEndsOnAxis(const Vector& startPoint, const Vector& endPoint, const PipeCorridorFit& fit, bool constrained,
                    const double nodeToWorld[16], Vector& a, Vector& b);

// The four outline corners of a pipe from a to b of radius r as seen from
// the scanner: a + r s, b + r s, a - r s, b - r s.
void pipeOutlineCorners(const Vector& a, const Vector& b, double r, Vector corners[4]);

// The fitted outline (the four corners' bubble pixels, as
// pipeOutlineCorners gives them) drawn in green into the view's marks, its
// sides and its ends, and the view repainted. Nothing is drawn while the
// model overlay paints the view, or for fewer than four corners.
void drawFittedOutline(TvBubbleView* view, const std::vector<std::pair<int, int>>& outline);

// The measurement log's lines for a fitted pipe (positions already
// formatted); the diameter line only when asked for.
std::vector<std::string> pipeReportLines(const std::string& start, const std::string& end, bool withDiameter,
                                         const std::string& diameter, const std::string& unit);

// Where a fitted pipe goes: the model window, the scan's node and the view
// its outline is drawn into (each may be null; a pipe needs the first two).
struct PipeFitPlace {
    threeDrawClass_c* window = nullptr;
    RotVkNode* node = nullptr;
    TvBubbleView* view = nullptr;
    // The measuring run's kind (5 a pipe run: every pipe takes a standard
    // size; 6 the structural run: the fit is a round section of the
    // catalogue).
    int measureKind = 0;
    // A single pipe measured: the log also gives its diameter.
    bool withDiameter = false;
};

// The frame of a round section along a fitted axis (rows: along the axis,
// turned to agree with the pick guess; across, square to the view of the
// axis' middle; the third), as the section catalogue's builder takes it.
void roundSectionFrame(const Vector& start, const Vector& end, const Vector& guess, double rotation[9]);

// The pipe of a traced pick pair (kind 1 pipe, 2 standard pipe): the new
// object made in the place's node, or null with the reason told. The
// standard diameter and nominal size carry over between the pipes of a run.
ThreeDEntity* fitPipeFromTrace(Delta<int>& delta, const PipeFitPlace& place, double& standardDiameter,
                               double& nominalSize, int kind, std::string& standardName);

class Global3DEntity;
class MeasuringLineDataT;
class Object;
class WayPoint;

// The objects a pipe run made, one entry per measured object of the line
// (null where none was made), and all made in order.
struct PipeRunResult {
    std::vector<ThreeDEntity*> perObject;
    std::vector<ThreeDEntity*> created;
    int planes = 0;
};

// The picks of a measuring run made into model objects once its pick loop
// ends: each pipe traced and fitted (a size chosen for one pipe is kept by
// the next until a break), elbows patched between neighbouring pipes,
// flange outlines made planes; the new objects go into the active pipe-run
// group (else equipment group) when there is one. Way points name their
// viewer in their frame (the given viewer when they do not).
PipeRunResult buildBubblePipeRun(BubbleViewer* viewer, const PipeFitPlace& place, MeasuringLineDataT& line);
// The same over the trace services of each way point's scan; sameBubble
// tells whether two picks lie in the same bubble.
PipeRunResult buildPipeRunOver(const std::function<TraceScan*(const WayPoint*)>& scanOf,
                               const std::function<bool(const WayPoint*, const WayPoint*)>& sameBubble,
                               const PipeFitPlace& place, MeasuringLineDataT& line);

// A flange outline's picks fitted as a plane and made a thin plate in the
// scan's node through the picks' rays; null when it could not be made.
ThreeDEntity* fitPickedPlane(TraceScan* scan, const PipeFitPlace& place, const Object& object);
