/*
 * Turns the picks of a bubble measuring run into pipes, round sections, elbows and planes in the
 * model. buildBubblePipeRun prepares a trace service per viewer and buildPipeRunOver then walks
 * the recorded objects in three passes: pipes first, then the elbows that need the finished pipes
 * on both sides, then planes. A pipe goes through fitPipeFromTrace, which fits a cylinder in a
 * widening corridor, may choose a standard size and refit with that diameter, and then builds the
 * object. The corridor's points stay in the delta's bufferA for the refit, so the buffers may be
 * released only after the last one. Fitting works in the scan frame, with the scanner at the
 * origin.
 */
#include "modeller/bubble/BubblePipeFit.h"

#include <cmath>
#include <cstdio>
#include <new>
#include <functional>
#include <map>
#include <memory>

#include <QPainter>
#include <QString>

#include "core/KeyValueText.h"
#include "core/LUDecomposition.h"
#include "core/Matrix.h"
#include "core/TextFunctions.h"
#include "core/fit/RobustFitter.h"
#include "core/fit/ShapeFits.h"
#include "modeller/bubble/BubbleSections.h"
#include "modeller/bubble/FitWaitCursor.h"
#include "modeller/bubble/BubbleViewer.h"
#include "modeller/dialogs/core/NumberInputRules.h"
#include "modeller/entities/ComponentConnection.h"
#include "modeller/model/RotVkNode.h"
#include "modeller/pipework/PipeObject.h"
#include "modeller/pipework/StandardComponent.h"
#include "modeller/primitives/PlaneObject.h"
#include "modeller/solids/FitTypes.h"
#include "modeller/solids/KernelCalls.h"
#include "modeller/solids/PlaneBuilders.h"
#include "modeller/view3d/MeasuringRecords.h"
#include "modeller/bubble/BubbleThreeD.h"
#include "core/fit/PlaneFits.h"
#include "scan/regions/BoundaryPoint.h"
#include "scan/images/WZCImage.h"
#include "modeller/components/standards/NominalSizeText.h"
#include "modeller/shell/MainWindowServices.h"
#include "modeller/shell/MeasurementLogText.h"
#include "modeller/shell/MessageBox.h"
#include "modeller/shell/ProcessFlags.h"
#include "modeller/view3d/ThreeDrawClass.h"

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr int pipeStandardType = 7;  // ArPIPE
constexpr const char* insufficientData = "Insufficient data. Fitting aborted!";

// Applies the first three rows of a 4x4 placement stored row by row. The translation is added, so
// this is for points and not for directions; the last row is not read.
Vector transformColumn(const double m[16], const Vector& p)
{
    return Vector(m[0] * p.x + m[1] * p.y + m[2] * p.z + m[3], m[4] * p.x + m[5] * p.y + m[6] * p.z + m[7],
                  m[8] * p.x + m[9] * p.y + m[10] * p.z + m[11]);
}

// Copies the axis ends and radius out of the fitted cylinder, which is freed on return. Without a
// cylinder, fit stays as it was.
bool cylinderFrom(RobustFitter& engine, PipeCorridorFit& fit)
{
    std::unique_ptr<CylinderCore> cylinder(fitCylinder(engine));
    if (!cylinder) return false;
    fit.start = cylinder->start;
    fit.end = cylinder->end;
    fit.radius = cylinder->radius;
    return true;
}

// The tolerance of a fit grows with the distance from the scanner: a range of 7 gives 0.002 +
// 0.005 = 0.007, a range of 35 gives 0.015. The free fit and the refit share these settings, so
// their results can be compared.
void setPipeSettings(RobustFitter& settings, double range)
{
    settings.setInlierThreshold(range / 3500 + 0.005);
    settings.setMinInlierFraction(0.7);
    // A failed trial is answered by the next corridor or a message of its own.
    settings.quietMessages = true;
}

}  // namespace

// Returns the signed coordinate axis nearest to d when both other components lie within the angle,
// else d unchanged. With 15 degrees, (0.1, 0, -0.99) is off by atan(0.101), about 5.8 degrees, and
// becomes (0, 0, -1); (0.3, 0, 0.95) is off by about 17.5 degrees and is returned as it is.
Vector snapDirectionToAxis(const Vector& d, double largestAngleDegrees)
{
    const double ax = std::fabs(d.x), ay = std::fabs(d.y), az = std::fabs(d.z);
    int axis = 0;
    // The comparisons are strict, so on a tie x wins over y and z, and y wins over z.
    if (az > std::max(ax, ay))
        axis = 2;
    else if (ay > ax)
        axis = 1;
    const double c[3] = {d.x, d.y, d.z};
    const double dominant = std::fabs(c[axis]);
    // A zero vector has no dominant axis, and the division below needs a positive one.
    if (!(dominant > 0)) return d;
    const double limit = largestAngleDegrees * pi / 180;
    // The two components are tested one by one, so the combined tilt may exceed the limit: 14
    // degrees in both gives about 19 degrees and still snaps.
    for (int i = 0; i < 3; ++i)
        if (i != axis && !(std::atan(std::fabs(c[i] / dominant)) < limit)) return d;
    double snapped[3] = {0, 0, 0};
    snapped[axis] = c[axis] > 0 ? 1 : -1;
    return Vector(snapped[0], snapped[1], snapped[2]);
}

// Fits a cylinder to the traced points near the picked line and widens the corridor until it is
// wider than the fitted radius. On success bufferA keeps the fit.pointCount points of the last
// pass for refitPipeToDiameter, and the caller must release the buffers; on failure they are
// already released.
bool fitPipeCorridor(Delta<int>& delta, const Vector& p, const Vector& axis, double range, PipeCorridorFit& fit)
{
    fit = PipeCorridorFit();
    // The buffer is sized once for the whole trace, since a wider corridor can never take more
    // points than the trace holds.
    const int needed = delta.countPoints(false);
    if (needed <= 0 || !delta.bufferA.reserve(std::size_t(needed))) {
        delta.releaseBuffers();
        return false;
    }
    RobustFitter settings;
    setPipeSettings(settings, range);
    double w = 0.03;
    for (;;) {
        int n = 0;
        // Distances are measured from the line through the picks, not from the last fitted axis,
        // so a wider corridor keeps the points of the narrower one.
        auto take = [&](const Vector& q) {
            if (distanceFromLine(q, p, axis) < w && n < needed) delta.bufferA[std::size_t(n++)] = q;
        };
        for (const SpinePoint<int>& s : delta.spine) {
            if (s.used) take(s.position);
            for (const Vector& q : s.side2Points) take(q);
            for (const Vector& q : s.side1Points) take(q);
        }
        // The width is noted before the fit, so the list also shows the corridor in which a fit
        // failed.
        fit.corridors.push_back(w);
        RobustFitter engine(delta.bufferA.get(), n, &settings, 1);
        PipeCorridorFit next = fit;
        // A failure in a later, wider corridor fails the whole fit, even though an earlier pass
        // found a cylinder.
        if (n == 0 || !cylinderFrom(engine, next)) {
            delta.releaseBuffers();
            return false;
        }
        fit.start = next.start;
        fit.end = next.end;
        fit.radius = next.radius;
        fit.pointCount = n;
        // The radius is compared with the next width. If the fit keeps giving 0.04, the corridors
        // are 0.03, 0.0345 and 0.039675, and the loop ends because 0.04 is below 0.0456. The limit
        // of 0.25 stops a radius that keeps growing after at most 16 passes, the last at about
        // 0.244.
        w *= 1.15;
        if (fit.radius < w || !(w < 0.25)) break;
    }
    return true;
}

// Fits the same points again with the radius held at half the standard diameter, so that only the
// axis can move. It must run while bufferA still holds what fitPipeCorridor left there; refit
// starts as a copy of fit and keeps those values on failure.
bool refitPipeToDiameter(Delta<int>& delta, const PipeCorridorFit& fit, double range, double standardDiameter,
                         PipeCorridorFit& refit)
{
    refit = fit;
    if (fit.pointCount <= 0 || delta.bufferA.capacity() < std::size_t(fit.pointCount)) return false;
    RobustFitter settings;
    setPipeSettings(settings, range);
    RobustFitter engine(delta.bufferA.get(), fit.pointCount, &settings, 1);
    engine.fixParameter(2, standardDiameter / 2);
    return cylinderFrom(engine, refit);
}

// The bounds are reciprocal (1.25 = 1 / 0.8), so it does not matter which diameter is the larger.
// A fitted 0.11 accepts a standard of 0.1143 (ratio 1.04) and refuses 0.1683 (ratio 1.53).
bool standardDiameterAgrees(double fittedDiameter, double standardDiameter)
{
    if (!(fittedDiameter > 0)) return false;
    const double ratio = standardDiameter / fittedDiameter;
    return !(ratio < 0.8 || ratio > 1.25);
}

// Drops the two picked points at right angles onto the fitted axis, which gives the pipe its
// length. When constrained, the pipe is also turned onto a world axis if it lies within 15 degrees
// of one.
void pipeEndsOnAxis(const Vector& startPoint, const Vector& endPoint, const PipeCorridorFit& fit, bool constrained,
                    const double nodeToWorld[16], Vector& a, Vector& b)
{
    const Vector u = unitVector(fit.end - fit.start);
    a = fit.start + ((startPoint - fit.start) * u) * u;
    b = fit.start + ((endPoint - fit.start) * u) * u;
    if (!constrained) return;
    static const double identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const double* m = nodeToWorld ? nodeToWorld : identity;
    double inverse[16];
    // A placement that cannot be inverted leaves the plain projections in a and b.
    if (!minv(4, m, inverse)) return;
    const Vector wa = transformColumn(m, a), wb = transformColumn(m, b);
    const double length = vectorLength(wb - wa);
    if (!(length > 0)) return;
    // Turning about the middle keeps the length and spreads the shift over both ends. World ends
    // (0, 0, 0) and (2, 0.1, 0) have length 2.0025 and middle (1, 0.05, 0), so they become
    // (-0.00125, 0.05, 0) and (2.00125, 0.05, 0).
    const Vector mid = 0.5 * (wa + wb);
    const Vector d = snapDirectionToAxis(unitVector(wb - wa), 15);
    a = transformColumn(inverse, mid - (length / 2) * d);
    b = transformColumn(inverse, mid + (length / 2) * d);
}

// The middle of the pipe, seen from the scanner at the origin, gives the line of sight. The offset
// s is at right angles to it and to the axis, so the corners lie on the pipe's visible left and
// right edges. The order is a and b on one side, then a and b on the other.
void pipeOutlineCorners(const Vector& a, const Vector& b, double r, Vector corners[4])
{
    const Vector s = unitVector(crossProduct(unitVector(0.5 * (a + b)), unitVector(a - b)));
    corners[0] = a + r * s;
    corners[1] = b + r * s;
    corners[2] = a - r * s;
    corners[3] = b - r * s;
}

// Expects the corners in the order of pipeOutlineCorners: edges 0-1 and 2-3 run along the pipe,
// 0-2 and 1-3 close its ends. Fewer than four corners draw nothing.
void drawFittedOutline(TvBubbleView* view, const std::vector<std::pair<int, int>>& outline)
{
    if (!view || outline.size() < 4) return;
    // While the model overlay is being painted only a repaint is requested, and nothing is drawn
    // directly.
    if (!view->isModelOverlayPainting()) {
        if (QPainter* p = view->overlayPainter()) {
            TvBubbleView::setMarkPen(p, false, 1, 0);
            constexpr int edges[4][2] = {{0, 1}, {2, 3}, {0, 2}, {1, 3}};
            for (const auto& e : edges)
                view->drawBubbleSegment(p, outline[std::size_t(e[0])].first, outline[std::size_t(e[0])].second,
                                        outline[std::size_t(e[1])].first, outline[std::size_t(e[1])].second);
        }
    }
    view->update();
}

std::vector<std::string> pipeReportLines(const std::string& start, const std::string& end, bool withDiameter,
                                         const std::string& diameter, const std::string& unit)
{
    std::vector<std::string> lines;
    lines.push_back("<qt><b><u>Measure pipe</u></b></qt>");
    lines.push_back("<qt>      <i>Centre Point Start: = </i> [" + start + "]</qt>");
    lines.push_back("<qt>      <i>Centre Point End: = </i> [" + end + "]</qt>");
    if (withDiameter) lines.push_back("<qt><b><i>Pipe Diameter: = </i></b>" + diameter + " " + unit + "</qt>");
    return lines;
}

namespace {

// A round section of the structural run from its fitted cylinder: chosen
// from the catalogue's round sections for the fitted diameter and built
// along the fitted axis between the picks' projections. Its diameter (the
// name's "d") is kept for the next round sections of the run.
ThreeDEntity* roundSectionFromFit(Delta<int>& delta, const PipeFitPlace& place, const PipeCorridorFit& fit,
                                  const Vector& p, const Vector& q, const Vector& guess, double& standardDiameter,
                                  std::string& standardName, FitWaitCursor& cursor)
{
    // No refit follows for a round section, so the trace points can go before any of the early
    // returns.
    delta.releaseBuffers();
    const SectionCatalogue& catalogue = sectionCatalogue();
    if (!catalogue.choose || !catalogue.build) return nullptr;
    Vector a, b;
    // Sections are not snapped to world axes, so no placement matrix is needed here.
    pipeEndsOnAxis(p, q, fit, false, nullptr, a, b);
    const double length = vectorLength(a - b);
    if (!(length > 0.02)) {
        appendMeasurementLog("Measurement failed - pipe too short");
        return nullptr;
    }
    double rotation[9];
    roundSectionFrame(fit.start, fit.end, guess, rotation);
    // Swept back from the placement along the frame's first row: placed at
    // the end of the first pick, the section reaches to the second.
    const Vector along(rotation[0], rotation[1], rotation[2]);
    // The frame's first row follows guess, which points from the second pick to the first. With a
    // at (3, 0, 0), b at (1, 0, 0) and the row (1, 0, 0) the product is 2, so the section is
    // placed at a.
    const Vector placement = (a - b) * along >= 0 ? a : b;
    cursor.lift();
    const std::string name = catalogue.choose({ArROUND_SECTION}, 2 * fit.radius, -1);
    cursor.resume();
    // Stored before the test for an empty name, so a choice without a result also clears the
    // caller's name.
    standardName = name;
    if (name.empty()) return nullptr;
    std::string standard;
    if (place.window) place.window->getModelStandard(ArROUND_SECTION, standard);
    if (catalogue.isKnown && !catalogue.isKnown(name, standard)) return nullptr;
    std::map<std::string, std::string> pairs;
    splitKeyValuePairs(name, pairs);
    std::string d;
    bool prefixed = false;
    // A name without a positive "d" leaves the diameter of an earlier section in force.
    if (findParameterValue(pairs, "d", d, prefixed) && std::atof(d.c_str()) > 0) standardDiameter = std::atof(d.c_str());
    return catalogue.build(place.window, place.node, ArROUND_SECTION, length, placement, rotation, name);
}

}  // namespace

// Builds a right-handed frame, stored row by row: the axis, a direction across the line of sight,
// and a third that points back towards the scanner. For a section from (5, 1, 0) to (5, -1, 0)
// with guess (0, 1, 0) the rows are (0, 1, 0), (0, 0, -1) and (-1, 0, 0).
void roundSectionFrame(const Vector& start, const Vector& end, const Vector& guess, double rotation[9])
{
    Vector d = unitVector(start - end);
    // The sign of a fitted axis is arbitrary; guess fixes it so that the placement does not depend
    // on how the fit came out.
    if (d * guess < 0) d = -d;
    const Vector view = unitVector(0.5 * (start + end));
    Vector y = crossProduct(d, view);
    // An axis that points straight at the scanner gives no cross direction, so any perpendicular
    // has to do.
    if (!(vectorLength(y) > 1e-9)) y = perpendicularVector(d);
    y = unitVector(y);
    const Vector z = crossProduct(d, y);
    const Vector rows[3] = {d, y, z};
    for (int i = 0; i < 3; ++i) {
        rotation[3 * i] = rows[i].x;
        rotation[3 * i + 1] = rows[i].y;
        rotation[3 * i + 2] = rows[i].z;
    }
}

// Fits one traced pipe or round section and adds the pipe to the node. A standardDiameter above
// zero on entry is imposed on the fit; zero means that no size has been chosen yet, and the chosen
// one is written back for the next pipe of the run. Null means that nothing was created, whether
// by a failed fit, a cancelled choice or a missing node.
ThreeDEntity* fitPipeFromTrace(Delta<int>& delta, const PipeFitPlace& place, double& standardDiameter,
                               double& nominalSize, int kind, std::string& standardName)
{
    TraceScan* scan = delta.getScan();
    // Both picks on one pixel give no direction for the corridor, so this is refused like an empty
    // trace.
    if (!scan || delta.spine.empty() ||
        (delta.spine.front().column == delta.spine.back().column &&
         delta.spine.front().row == delta.spine.back().row)) {
        showMessage(insufficientData, 7);
        return nullptr;
    }
    threeDrawClass_c* window = place.window;
    // A pipe standard stored as "No standard set" is refused (the user is
    // sent to the standards page); a model without one asks for a size below.
    if (kind == 2 && window) {
        std::string path;
        if (window->getModelStandard(pipeStandardType, path) >= 0 && !window->checkStandardSet(path.c_str()))
            return nullptr;
    }
    FitWaitCursor cursor;
    const SpinePoint<int>& first = delta.spine.front();
    const SpinePoint<int>& last = delta.spine.back();
    // The range at the middle of the trace stands for the whole pipe when the fit tolerance is
    // set.
    const SpinePoint<int>& middle = delta.spine[delta.spine.size() / 2];
    const double range = scan->rangeAt(middle.column, middle.row);
    const Vector p = scan->pointInside(first.column, first.row);
    const Vector q = scan->pointInside(last.column, last.row);
    const Vector axis = unitVector(p - q);

    PipeCorridorFit fit;
    if (!fitPipeCorridor(delta, p, axis, range, fit)) {
        cursor.lift();
        showMessage(insufficientData, 7);
        return nullptr;
    }

    ThreeDEntity* runGroup = window ? window->getActiveGroup(1) : nullptr;
    // Without an active group the size counts as "Unspecified", which turns off the comparison
    // with the standard further down.
    auto groupPipeD = [&] {
        if (!runGroup) return std::string("Unspecified");
        return runGroup->getAttribute("PipeD");
    };
    // A pass that chooses a size is followed by one that refits with it. With a fitted radius of
    // 0.056 and a chosen "da" of 0.1143, the next pass holds the radius at 0.05715 and leaves the
    // loop.
    for (;;) {
        if (kind == 2 && window) {
            std::string path;
            if (window->getModelStandard(pipeStandardType, path) < 0) {
                cursor.lift();
                std::string name;
                double diameter = 2 * fit.radius;
                if (!chooseStandardPipe(window, name, diameter) || name.empty()) {
                    delta.releaseBuffers();
                    return nullptr;
                }
                cursor.resume();
                break;
            }
        }
        if (standardDiameter > 0) {
            const double fitted = 2 * fit.radius;
            PipeCorridorFit refit;
            if (!refitPipeToDiameter(delta, fit, range, standardDiameter, refit)) {
                cursor.lift();
                delta.releaseBuffers();
                showMessage(insufficientData, 7);
                return nullptr;
            }
            const std::string pipeD = groupPipeD();
            // Compares the free fit with the imposed size, and only when the group states a pipe
            // size; otherwise the standard diameter is taken however far off it is.
            if (!pipeD.empty() && pipeD != "Unspecified" && !standardDiameterAgrees(fitted, 2 * refit.radius)) {
                cursor.lift();
                delta.releaseBuffers();
                const std::string text =
                    "Fitted size: " + filterUnitsString(fitted, true) + ", standard size: " +
                    filterUnitsString(2 * refit.radius, true) + ": more than 20% difference. Pipe fitting cancelled";
                showMessageString(text, 0);
                return nullptr;
            }
            // The point count and the corridor list stay those of the free fit, because the refit
            // used the same points.
            fit.start = refit.start;
            fit.end = refit.end;
            fit.radius = refit.radius;
        }
        // Structural runs leave here, after a refit to the diameter of an earlier round section if
        // there was one.
        if (place.measureKind == 6)
            return roundSectionFromFit(delta, place, fit, p, q, axis, standardDiameter, standardName, cursor);
        // A pipe that is neither part of a pipe run nor of object kind 2 keeps its freely fitted
        // radius.
        if (place.measureKind != 5 && kind != 2) break;
        if (standardDiameter > 0) break;

        const bool insulated = runGroup && runGroup->getInsulationThickness() > 0;
        const std::string pipeD = groupPipeD();
        double nominal = 0;
        std::string name;
        double diameter = 2 * fit.radius;
        // A group size that reads as a number replaces the fitted diameter as the starting value
        // of the choice. The wait cursor is lifted only in the other case.
        if (!pipeD.empty() && fractionStringToDouble(pipeD, &nominal)) {
            nominalSize = nominal;
            name = pipeD;
            diameter = nominal;
        } else {
            cursor.lift();
        }
        const bool chosen = chooseStandardPipe(window, name, diameter);
        cursor.resume();
        if (!chosen || name.empty()) {
            delta.releaseBuffers();
            return nullptr;
        }
        std::map<std::string, std::string> pairs;
        splitKeyValuePairs(name, pairs);
        std::string da;
        bool prefixed = false;
        if (findParameterValue(pairs, "da", da, prefixed)) standardDiameter = std::atof(da.c_str());
        standardName = name;
        // With insulation in the group the fit is not repeated with the standard diameter:
        // fit.radius stays as measured and travels in the name behind "-fr+".
        if (insulated) {
            standardName += "-fr+" + doubleToString(fit.radius, 8);
            break;
        }
    }

    // The ends where the planes through the picked ends cut the fitted axis.
    double nodeToWorld[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // Copied row by row, as transformColumn reads it. Without a node, or with a matrix of another
    // size, the identity stays and axes are snapped in the scan frame.
    if (place.node) {
        const Matrix m = place.node->getCombinedRT(0, false, false);
        if (m.getRows() == 4 && m.getCols() == 4)
            for (int i = 0; i < 16; ++i) nodeToWorld[i] = m(i / 4, i % 4);
    }
    Vector a, b;
    pipeEndsOnAxis(p, q, fit, pipeworkFitConstraints, nodeToWorld, a, b);
    delta.releaseBuffers();
    if (vectorLength(a - b) <= 0.02) {
        cursor.lift();
        appendMeasurementLog("Measurement failed - pipe too short");
        return nullptr;
    }

    Vector corners[4];
    pipeOutlineCorners(a, b, fit.radius, corners);
    std::vector<std::pair<int, int>> outline;
    // A corner without a pixel is left out, and an outline with fewer than four corners is stored
    // in the view but not drawn.
    for (const Vector& c : corners) {
        int column = 0, row = 0;
        if (scan->directionToPixel(c, column, row)) outline.emplace_back(column, row);
    }
    if (auto* view = dynamic_cast<PlastorBubbleView*>(place.view)) view->setFittedOutline(outline);
    if (outline.size() == 4) drawFittedOutline(place.view, outline);

    // Without a node the result is only the outline in the view.
    if (!place.node) {
        cursor.lift();
        return nullptr;
    }
    PipeObject* pipe = nullptr;
    // A standard pipe needs both the diameter and the name; otherwise a plain pipe with the fitted
    // radius is built.
    if (standardDiameter > 0 && !standardName.empty()) {
        const Vector off = a + perpendicularVector(unitVector(b - a));
        pipe = new PipeObject(&a, &b, &off, standardDiameter / 2, place.node, standardName.c_str(), nullptr,
                              standardName.c_str());
    } else {
        pipe = new PipeObject(a, b, fit.radius, place.node, "pipe", nullptr);
    }
    pipe->updateConnectorSizes();
    Vector from, to;
    pipe->getStartPoint(from, nullptr);
    pipe->getEndPoint(to, nullptr);
    // Measured again on the finished object. It can still be deleted here because it has not yet
    // been added to the node.
    if (vectorLength(from - to) <= 0.02) {
        delete pipe;
        cursor.lift();
        appendMeasurementLog("Measurement failed");
        return nullptr;
    }
    if (window) {
        window->setNodeExtras(true);
        window->addObjectToNode(pipe, place.node, nullptr);
    } else {
        place.node->addObject(pipe, nullptr, 1);
    }

    const std::string start = window ? window->formatPosition(from, "", 0, 9) : std::string();
    const std::string end = window ? window->formatPosition(to, "", 0, 9) : std::string();
    for (const std::string& line :
         pipeReportLines(start, end, place.withDiameter, filterUnitsString(2 * fit.radius, false), printUnits()))
        appendMeasurementLog(line.c_str());
    cursor.lift();
    return pipe;
}

// Without a viewer the place keeps its defaults, so the trace is fitted but no object is made.
template <typename T>
ThreeDEntity* Delta<T>::fitPipe(BubbleViewer* viewer, double& standardDiameter, double& nominalSize, int kind,
                                std::string& standardName)
{
    PipeFitPlace place;
    if (viewer) {
        place.window = static_cast<threeDrawClass_c*>(viewer->getWindow());
        place.node = static_cast<RotVkNode*>(viewer->getNode());
        place.view = viewer->getView();
    }
    return fitPipeFromTrace(*this, place, standardDiameter, nominalSize, kind, standardName);
}

// The body of the template is in this source file, so other sources can link only against the
// instantiation made here.
template ThreeDEntity* Delta<int>::fitPipe(BubbleViewer*, double&, double&, int, std::string&);

// Makes a thin plane from the picked outline: it fits a plane to the scan points under the picks
// and moves the picks onto it. Null when fewer than three picks hit a scan point, or when the fit
// or the solid fails.
ThreeDEntity* fitPickedPlane(TraceScan* scan, const PipeFitPlace& place, const Object& object)
{
    if (!scan || !place.node) return nullptr;
    FitWaitCursor cursor;
    std::vector<Vector> points;
    std::vector<std::pair<int, int>> pixels;
    for (const Node<WayPoint>* at = object.wayPoints.head; at; at = at->next) {
        if (!at->element) continue;
        // The way point's x is the column and y the row. isValid takes the row first, pointInside
        // the column first.
        const int c = at->element->x, r = at->element->y;
        // A pick without a scan point (off the scan, no return) is left out.
        if (c < 0 || r < 0 || c >= scan->storeWidth() || r >= scan->storeHeight() || !scan->isValid(r, c)) continue;
        pixels.emplace_back(c, r);
        points.push_back(scan->pointInside(c, r));
    }
    std::printf("List Size %d\n", int(points.size()));
    for (std::size_t i = 0; i < points.size(); ++i)
        std::printf("Pixel %d StartX,Y: %d %d  %g %g %g\n", int(i), pixels[i].first, pixels[i].second, points[i].x,
                    points[i].y, points[i].z);
    if (points.size() < 3) return nullptr;
    RobustFitter settings;
    // The range of the first usable pick sets the tolerance for the whole outline.
    settings.setInlierThreshold(scan->rangeAt(pixels[0].first, pixels[0].second) / 3500 + 0.005);
    Vector normal;
    double offset = 0, fraction = 0, rms = 0;
    settings.quietMessages = true;
    std::vector<std::uint8_t> flags(points.size(), 0);
    if (!fitPlaneToPoints(points.data(), int(points.size()), &settings, normal, offset, fraction, rms, flags.data()))
        return nullptr;
    // Each pick moved along its ray from the scanner onto the plane.
    std::vector<BoundaryPoint> boundary;
    boundary.reserve(points.size());
    for (const Vector& p : points) {
        const double along = normal * p;
        // A ray parallel to the plane never meets it, and one such pick gives up the whole
        // outline.
        if (std::fabs(along) < 1e-12) return nullptr;
        // The plane is read as normal . p + offset = 0, so the factor is -offset / along. With
        // normal (1, 0, 0), offset -5 and a pick at (4.9, 1, 0) the factor is 1.0204 and the point
        // becomes (5, 1.0204, 0).
        boundary.emplace_back((-offset / along) * p, 0);
    }
    BODY* body = nullptr;
    const outcome made = runSolidApi(
        [&](outcome& o) { o = api_make_plane_slab(boundary.data(), int(boundary.size()), body, 0.001); },
        ApiLocation{__FILE__, __LINE__});
    if (!made.ok() || body == nullptr) return nullptr;
    auto* plane = new PlaneObject(body, place.node, ArPLANE);
    if (place.window) {
        place.window->setNodeExtras(true);
        place.window->addObjectToNode(plane, place.node, nullptr);
        // Planes note their own history state, whereas for pipes buildPipeRunOver does it.
        place.window->noteHistoryState(0);
    } else {
        place.node->addObject(plane, nullptr, 1);
    }
    return plane;
}

namespace {

// Null outside the list, so an elbow at either end of the run can ask for its missing neighbour.
ThreeDEntity* objectAt(const std::vector<ThreeDEntity*>& list, int i)
{
    return i >= 0 && i < int(list.size()) ? list[std::size_t(i)] : nullptr;
}

// Null when the list is shorter than i + 1.
WayPoint* wayPointAt(Object& object, int i)
{
    Node<WayPoint>* at = object.wayPoints.head;
    for (int k = 0; at && k < i; ++k) at = at->next;
    return at ? at->element : nullptr;
}

// A pick made in a joined viewer carries that viewer in frame; one without it belongs to the
// viewer of the run.
BubbleViewer* viewerOf(const WayPoint* w, BubbleViewer* fallback)
{
    return w && w->frame ? static_cast<BubbleViewer*>(w->frame) : fallback;
}

}  // namespace

PipeRunResult buildBubblePipeRun(BubbleViewer* viewer, const PipeFitPlace& place, MeasuringLineDataT& line)
{
    // The masking of mixed pixels is run only when the image has no mask 4 yet, and before the
    // first trace.
    if (viewer && viewer->getScanImage()) {
        WZCImage* image = viewer->getScanImage();
        if (!image->findImageMask(4)) image->maskMixedPixels(5.0f, 2, 0);
    }
    // One set of trace services for each viewer the picks name.
    std::map<BubbleViewer*, std::unique_ptr<TraceScan>> scans;
    // The map owns the services, so the pointers handed out stay valid until the run is built, and
    // picks in one viewer share a service.
    auto scanOf = [&](const WayPoint* w) -> TraceScan* {
        BubbleViewer* v = viewerOf(w, viewer);
        if (!v) return nullptr;
        std::unique_ptr<TraceScan>& held = scans[v];
        if (!held) held = makeViewerTraceScan(v);
        return held.get();
    };
    // Two viewers that show the same store count as one bubble, so a trace may start in one and
    // end in the other.
    auto sameBubble = [&](const WayPoint* a, const WayPoint* b) {
        BubbleViewer* va = viewerOf(a, viewer);
        BubbleViewer* vb = viewerOf(b, viewer);
        return va == vb || (va && vb && va->getStore() == vb->getStore());
    };
    return buildPipeRunOver(scanOf, sameBubble, place, line);
}

// Works on the recorded objects by kind: 1 and 2 are pipes, 3 an elbow, 4 a flange outline, and 0
// separates runs. The viewers are reached only through scanOf and sameBubble.
PipeRunResult buildPipeRunOver(const std::function<TraceScan*(const WayPoint*)>& scanOf,
                               const std::function<bool(const WayPoint*, const WayPoint*)>& sameBubble,
                               const PipeFitPlace& place, MeasuringLineDataT& line)
{
    PipeRunResult result;
    const int count = line.objects.length();
    // perObject runs parallel to the recorded objects. A null slot means that nothing was made
    // there, which is how the elbow pass sees a failed pipe.
    result.perObject.assign(std::size_t(count > 0 ? count : 0), nullptr);
    std::vector<Object*> objects;
    for (Node<Object>* at = line.objects.head; at && int(objects.size()) < count; at = at->next)
        objects.push_back(at->element);
    objects.resize(std::size_t(count > 0 ? count : 0), nullptr);

    double standardDiameter = 0, nominalSize = 0;
    for (int i = 0; i < count; ++i) {
        Object* object = objects[std::size_t(i)];
        if (!object) continue;
        // A separator forgets the chosen size, so the next pipe is not forced to the diameter of
        // the run before it.
        if (object->kind == 0) {
            standardDiameter = nominalSize = 0;
            continue;
        }
        if ((object->kind != 1 && object->kind != 2) || object->wayPoints.length() < 2) continue;
        WayPoint* a = wayPointAt(*object, 0);
        WayPoint* b = wayPointAt(*object, 1);
        if (!a || !b) continue;
        ThreeDEntity* made = nullptr;
        try {
            Delta<int> delta(TracePixel{a->x, a->y}, TracePixel{b->x, b->y}, scanOf(a));
            // Ends picked in different bubbles give no trace (and the fit
            // reports too little data).
            if (sameBubble(a, b)) delta.traceSpine(3, 0.25);
            std::string name;
            made = fitPipeFromTrace(delta, place, standardDiameter, nominalSize, object->kind, name);
        } catch (const std::bad_alloc&) {
            // Running out of memory costs only this object; the loop goes on with the next one.
            restoreCursor();
            showMessage("Not enough memory available", 0);
            made = nullptr;
        }
        if (!made) continue;
        result.perObject[std::size_t(i)] = made;
        result.created.push_back(made);
        if (place.window) place.window->noteHistoryState(0);
    }

    // Elbows between the pipes made before and after them.
    for (int i = 0; i < count; ++i) {
        Object* object = objects[std::size_t(i)];
        if (!object || object->kind != 3 || object->wayPoints.length() < 1) continue;
        // An elbow needs a pipe in the slots directly before and after it. For kinds 1, 3, 1 the
        // elbow at index 1 joins the pipes at 0 and 2; if either was not made, it is skipped.
        auto* before = dynamic_cast<PipeObject*>(objectAt(result.perObject, i - 1));
        auto* after = dynamic_cast<PipeObject*>(objectAt(result.perObject, i + 1));
        if (!before || !after) continue;
        WayPoint* firstPick = wayPointAt(*object, 0);
        WayPoint* lastPick = wayPointAt(*object, object->wayPoints.length() - 1);
        if (!firstPick || !lastPick) continue;
        TraceScan* scan = scanOf(firstPick);
        const Vector firstPoint = scan ? scan->pointInside(firstPick->x, firstPick->y) : Vector();
        const Vector lastPoint = scan ? scan->pointInside(lastPick->x, lastPick->y) : Vector();
        Vector afterStart, beforeStart;
        after->getStartPoint(afterStart, nullptr);
        before->getStartPoint(beforeStart, nullptr);
        // Each pipe offers its free connector nearest to the other pipe's start point. A pipe with
        // no free connector gets no elbow.
        ATTRIB_CONNECT* own1 = before->findNearestFreeConnector(afterStart, 0);
        ATTRIB_CONNECT* own2 = after->findNearestFreeConnector(beforeStart, 0);
        if (!own1 || !own2) continue;
        StandardComponent* elbow = nullptr;
        // The text and the elbow are handled separately, so a message does not keep a finished
        // elbow out of the result.
        const std::string text = before->patchTracedElbow(after, own1, own2, elbow, firstPoint, lastPoint);
        if (!text.empty()) showMessageString(text, 0);
        if (elbow) {
            result.perObject[std::size_t(i)] = elbow;
            result.created.push_back(elbow);
        }
    }

    // Flange outlines become planes of the scan's node.
    for (int i = 0; i < count; ++i) {
        Object* object = objects[std::size_t(i)];
        if (!object || object->kind != 4) continue;
        // Planes are counted but not listed in created, so the move into the group below does not
        // touch them.
        if (fitPickedPlane(scanOf(wayPointAt(*object, 0)), place, *object)) ++result.planes;
    }

    // Into the active pipe-run group, else the equipment group.
    ThreeDEntity* group = place.window ? place.window->getActiveGroup(1) : nullptr;
    if (!group && place.window) group = place.window->getActiveGroup(2);
    // Without an active group the new objects stay under the node they were built in.
    if (group) {
        RotVkNode* host = group->getHostNode();
        for (ThreeDEntity* made : result.created) {
            if (auto* g = dynamic_cast<Global3DEntity*>(made)) BubbleThreeD::addEntityToBubbleOverlays(g);
            made->reparent(host, group, nullptr);
            made->rebuildTreeItem(host);
        }
    }
    // One more history state covers the elbows and the move into the group, which come after the
    // states noted for the pipes.
    if (!result.created.empty() && place.window) place.window->noteHistoryState(0);
    return result;
}
