/*
 * Fits a cylinder to the scan points round a pick in a bubble view, files it as a pipe in the
 * model and logs its size or its distance from a first pipe. The commands set the run's state,
 * make the group for measured pipes active and start measuring with a callback. For a pick, the
 * callback finds the scan pixel, fits the pipe, hands it to the sink, logs the report and answers
 * a world point. Fit and report work in the scan's frame. File-level flags and the reference pipe
 * carry the first pick over to the second, so a run must begin by resetting the flags.
 */
#include "modeller/bubble/BubblePipeMeasurement.h"

#include "core/PlaneLineGeometry.h"
#include "core/fit/CylinderCore.h"
#include "core/fit/RobustFitter.h"
#include "core/fit/ShapeFits.h"
#include "modeller/bubble/BubbleMeasuring.h"
#include "modeller/bubble/BubbleThreeD.h"
#include "modeller/bubble/BubbleViewer.h"
#include "modeller/dialogs/core/NumberInputRules.h"
#include "modeller/entities/EntityTypes.h"
#include "modeller/entities/GenericGroupObjectL.h"
#include "modeller/model/ImageNode.h"
#include "modeller/model/RotVkNode.h"
#include "modeller/solids/FitTypes.h"
#include "modeller/pipework/PipeObject.h"
#include "modeller/shell/MainWindowServices.h"
#include "modeller/view3d/ThreeDrawClass.h"
#include "scan/masks/ImageMask.h"
#include "scan/images/WZCImage.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// Stays true until a pipe has been fitted and reported; the callback then clears it, which makes
// the next pick the second pipe.
bool reportStart = true;
bool singleMeasure = false;
bool measureRequested = true;
// Overwritten by the report of a first pipe, in a single measurement too, and read by the report
// of a second one.
ReferencePipe reference;

constexpr int mixedPixelMaskKind = 4;
// A pick in row 6 gets a half-height of at most 1 and so rows 5 and 6; one in row 5 would get 0
// and an empty window.
constexpr int firstUsableRow = 5;

template <typename... Args> std::string format(const char* pattern, Args... args)
{
    // The first call only measures. For "%.3f" with 1.5 it returns 5, the buffer takes 6 bytes for
    // the terminating null, and the resize drops that byte again. Strings must come in as c_str(),
    // since the arguments pass through C varargs.
    const int n = std::snprintf(nullptr, 0, pattern, args...);
    if (n <= 0) return std::string();
    std::string out(std::size_t(n) + 1, '\0');
    std::snprintf(out.data(), out.size(), pattern, args...);
    out.resize(std::size_t(n));
    return out;
}

// The angle (radians) between the directions of two pixels of the scan; 0
// when either has no point.
double pixelAngle(WZCImage* scan, int c0, int r0, int c1, int r1)
{
    Vector a, b;
    if (!scan->getPointD(c0, r0, a) || !scan->getPointD(c1, r1, b)) return 0;
    if (!(vectorLength(a) > 0) || !(vectorLength(b) > 0)) return 0;
    return angleBetween(a, b);
}

// The angular step between neighbouring pixels at the pick, across columns
// or rows, from whichever neighbour lies in the grid.
double angularStep(WZCImage* scan, int column, int row, bool acrossColumns)
{
    const int w = scan->getSizeX(), h = scan->getSizeY();
    const int dc = acrossColumns ? 1 : 0, dr = acrossColumns ? 0 : 1;
    double step = 0;
    if (column + dc < w && row + dr < h) step = pixelAngle(scan, column, row, column + dc, row + dr);
    // Tried also when the next pixel lies in the grid but has no point. If this neighbour fails
    // too, the step of 0 makes measurePipeAtPixel give up.
    if (!(step > 0) && column - dc >= 0 && row - dr >= 0) step = pixelAngle(scan, column, row, column - dc, row - dr);
    return step;
}

// PositionFormat is a plain function pointer without room for context, so the callback leaves the
// viewer here for formatThroughServices while the report is written.
BubbleViewer* reportingViewer = nullptr;

std::string formatThroughServices(const Vector& v, bool position)
{
    if (BubbleMeasuringServices& s = bubbleMeasuringServices(); s.formatPosition)
        return s.formatPosition(reportingViewer, v, position ? 1 : 0);
    // Without a formatting service the vector is printed in the frame it came in, and the position
    // flag has no effect.
    return format("%.3f, %.3f, %.3f", v.x, v.y, v.z);
}

void logLine(const std::string& text)
{
    if (BubbleMeasuringServices& s = bubbleMeasuringServices(); s.log) s.log(text.c_str());
}

// The model side: a pipe object on the scan node, filed into the group.
void addPipeToScanNode(BubbleViewer* viewer, const Vector& start, const Vector& end, double radius, bool first)
{
    auto* window = static_cast<threeDrawClass_c*>(viewer ? viewer->getWindow() : nullptr);
    auto* node = window ? static_cast<RotVkNode*>(viewer->getNode()) : nullptr;
    fileMeasuredPipe(window, node, start, end, radius, first);
}

// Also the search key for the group, compared exactly: after a change here, a group under the old
// name would no longer be found.
constexpr const char* measuredPipesName = "Measured Pipes";

MeasuredPipeSink pipeSink = addPipeToScanNode;

// Restores the cursor on every way out of the fit.
struct WaitCursor {
    WaitCursor() { setWaitCursor(); }
    ~WaitCursor() { restoreCursor(); }
    // A copy would restore the cursor a second time.
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace

ThreeDEntity* findOrMakeMeasuredPipesGroup(threeDrawClass_c* window)
{
    RotVkNode* world = window ? window->getRootNode() : nullptr;
    if (!world) return nullptr;
    // Searches the root node's own list and takes the first match; the null test on the name must
    // precede strcmp.
    for (ThreeDEntity* object : listElements(world->getObjectList()))
        if (object->getEntityKind() == EkGROUP && object->getName() &&
            std::strcmp(object->getName(), measuredPipesName) == 0)
            return object;
    auto* made = new GenericGroupObjectL(world, nullptr, 0, ArCOMPOSITE_GROUP, measuredPipesName, GbGROUP);
    made->setAttributeMap({{"Equipment", "Equipment"}});
    world->getObjectList().addTail(made);
    window->noteHistoryState(1);
    made->createTreeItem(world);
    return made;
}

ThreeDEntity* fileMeasuredPipe(threeDrawClass_c* window, RotVkNode* node, const Vector& start, const Vector& end,
                               double radius, bool first)
{
    if (!window || !node) return nullptr;
    auto* pipe = new PipeObject(start, end, radius, node);
    window->setNodeExtras(true);
    window->addObjectToNode(pipe, node, nullptr);
    window->noteHistoryState(1);
    if (first)
        window->repaint();
    else
        window->redrawAndRefreshViews();
    // With no active equipment group the pipe stays on the scan node and is returned all the same.
    if (ThreeDEntity* group = window->getActiveGroup(GcEQUIPMENT)) {
        RotVkNode* host = group->getHostNode();
        pipe->reparent(host, group, nullptr);
        BubbleThreeD::addEntityToBubbleOverlays(pipe);
        pipe->rebuildTreeItem(host);
    }
    return pipe;
}

bool& pipeReportStart() { return reportStart; }
bool& singlePipeMeasure() { return singleMeasure; }
bool& pipeMeasureRequested() { return measureRequested; }
const ReferencePipe& referencePipe() { return reference; }

MeasuredPipeSink setMeasuredPipeSink(MeasuredPipeSink sink)
{
    // The replaced sink is returned so that a caller can put it back later.
    MeasuredPipeSink previous = pipeSink;
    pipeSink = sink ? sink : addPipeToScanNode;
    return previous;
}

// Tries windows of 0.5, 1 and 2 m. For each it marks the pixels connected to the pick, collects
// their points at a similar range and fits a cylinder, going on to the next window while the
// diameter exceeds the present one. On failure no field of pipe but fits has been written.
bool measurePipeAtPixel(WZCImage* scan, int column, int row, MeasuredPipe& pipe)
{
    if (!scan) return false;
    const int w = scan->getSizeX(), h = scan->getSizeY();
    // Above row five the window rule leaves no rows: no measurement there.
    if (column < 0 || column >= w || row <= firstUsableRow || row >= h) return false;
    if (!scan->hasImageMask(mixedPixelMaskKind)) scan->maskMixedPixels(5.0f, 2, 0);
    // If the scan still has no such mask, this is null and validity alone decides which pixels are
    // usable.
    const ImageMask* mixed = scan->hasImageMask(mixedPixelMaskKind) ? scan->findImageMask(mixedPixelMaskKind) : nullptr;
    auto usable = [&](int c, int r) {
        if (c < 0 || c >= w || r < 0 || r >= h) return false;
        // The row comes first here and in testPixel, but the column comes first in getPointD.
        if (!scan->isValidAt(r, c)) return false;
        return !mixed || mixed->testPixel(r, c) != 0;
    };

    Vector pick;
    if (!scan->getPointD(column, row, pick)) return false;
    const double range = vectorLength(pick);
    const double rowStep = angularStep(scan, column, row, false);
    const double columnStep = angularStep(scan, column, row, true);
    // Range and steps are divisors below, so zero must stop here; the negated comparisons catch
    // NaN as well.
    if (!(range > 0) || !(rowStep > 0) || !(columnStep > 0)) return false;
    const double columnSpacing = range * std::tan(columnStep);

    double size = 0.5;
    int enlargements = 0;
    pipe.fits = 0;
    Vector axisStart, axisEnd;
    double radius = 0;
    std::vector<uint8_t> region;
    std::vector<Vector> points;
    for (;;) {
        // At a range of 10 m and a step of 0.0006 rad the columns lie 0.006 m apart, so a 0.5 m
        // window gives int(41.67) = 41 columns to either side.
        const int halfWidth = int(size / (2 * columnSpacing));
        int halfHeight = int(std::atan(size / (2 * range)) / rowStep);
        // Cuts both halves alike, so the window stays centred on the pick: in row 20 the
        // half-height is at most 15.
        if (row - halfHeight < firstUsableRow) halfHeight = row - firstUsableRow;
        // The upper bounds are exclusive. A half-width or half-height of 0 therefore leaves no
        // pixels, and the function returns false once points is found empty.
        const int c0 = std::max(column - halfWidth, 0), c1 = std::min(column + halfWidth, w);
        const int r0 = std::max(row - halfHeight, 1), r1 = std::min(row + halfHeight, h);

        // The region, over the window and one pixel round it (a ring can
        // reach one past the window before its side locks).
        const int left = c0 - 1, top = r0 - 1;
        const int spanW = c1 - c0 + 3, spanH = r1 - r0 + 3;
        region.assign(std::size_t(spanW) * std::size_t(spanH), 0);
        auto cell = [&](int c, int r) -> uint8_t& {
            return region[std::size_t(r - top) * std::size_t(spanW) + std::size_t(c - left)];
        };
        auto inSpan = [&](int c, int r) { return c >= left && c < left + spanW && r >= top && r < top + spanH; };
        auto inWindow = [&](int c, int r) { return c >= c0 && c < c1 && r >= r0 && r < r1; };
        // The seed is marked without asking usable, as the other cells can only join through a
        // marked neighbour.
        cell(column, row) = 1;
        bool lockTop = false, lockBottom = false, lockLeft = false, lockRight = false;
        // Grows the region in square rings round the pick, ring k holding the cells whose larger
        // offset is k. A side locks once its ring has passed the window. Rings are walked once,
        // outwards, so a strip that leaves an inner ring and turns back into it is not followed
        // there.
        for (int k = 1; !(lockTop && lockBottom && lockLeft && lockRight); ++k) {
            for (int dr = -k; dr <= k; ++dr)
                for (int dc = -k; dc <= k; ++dc) {
                    if (std::max(std::abs(dc), std::abs(dr)) != k) continue;
                    const bool open = (dr == -k && !lockTop) || (dr == k && !lockBottom) || (dc == -k && !lockLeft) ||
                                      (dc == k && !lockRight);
                    if (!open) continue;
                    const int c = column + dc, r = row + dr;
                    if (r >= h) return false;  // the region reaches past the last row
                    if (!inSpan(c, r) || !usable(c, r)) continue;
                    bool joined = false;
                    for (int nr = r - 1; nr <= r + 1 && !joined; ++nr)
                        for (int nc = c - 1; nc <= c + 1 && !joined; ++nc)
                            if ((nc != c || nr != r) && inWindow(nc, nr) && cell(nc, nr)) joined = true;
                    if (joined) cell(c, r) = 1;
                }
            if (row - k < r0) lockTop = true;
            if (row + k > r1) lockBottom = true;
            if (column - k < c0) lockLeft = true;
            if (column + k > c1) lockRight = true;
        }

        points.clear();
        for (int r = r0; r < r1; ++r)
            for (int c = c0; c < c1; ++c) {
                if (!cell(c, r)) continue;
                Vector p;
                if (!scan->getPointD(c, r, p)) continue;
                // Drops connected pixels well in front of or behind the pipe: with the pick at 5 m
                // and a 0.5 m window, ranges between 4.5 and 5.5 m stay.
                if (std::fabs(vectorLength(p) - range) < size) points.push_back(p);
            }
        if (points.empty()) return false;
        // Grows with the number of points: 1,999 give 1 and 4,500 give 4.
        const int step = std::max(1, int(points.size() / 1000));
        RobustFitter settings;
        // The tolerance widens with range: at 7 m it is 0.002 + 0.005 = 0.007.
        settings.inlierThreshold = range / 3500 + 0.005;
        RobustFitter engine(points.data(), int(points.size()), &settings, step);
        std::unique_ptr<CylinderCore> cylinder(fitCylinder(engine));
        ++pipe.fits;
        if (!cylinder) return false;
        radius = cylinder->radius;
        axisStart = cylinder->start;
        axisEnd = cylinder->end;
        // A radius of 0.3 m found in the 0.5 m window gives 0.6 > 0.5, so the fit runs again with
        // 1 m. After two enlargements the cylinder is kept even if it is wider than the window.
        if (enlargements < 2 && 2 * radius > size) {
            size *= 2;
            ++enlargements;
            continue;
        }
        break;
    }
    const Vector u = unitVector(axisEnd - axisStart);
    if (!(vectorLength(u) > 0)) return false;
    // The pick lies on the surface, so it is carried to the axis within the plane through it
    // square to the axis.
    const Vector foot = intersectLineWithPlaneAtPoint(axisStart, u, u, pick);
    const double half = size / 2;
    // The start lies on the +u side, so the pipe runs against the fitted direction. With a 1 m
    // window the ends lie 0.5 m either side of the foot.
    pipe.start = foot + u * half;
    pipe.end = foot - u * half;
    pipe.radius = radius;
    pipe.window = size;
    return true;
}

std::vector<std::string> reportMeasuredPipe(const Vector& start, const Vector& end, double radius, bool first,
                                            bool single, PositionFormat formatter, Vector& answer)
{
    std::vector<std::string> lines;
    const std::string diameter = filterUnitsString(2 * radius, false);
    if (first) {
        lines.push_back(format("<qt>      <i>Centre Point Start: = </i> [%s]</qt>", formatter(start, true).c_str()));
        lines.push_back(format("<qt>      <i>Centre Point End: = </i> [%s]</qt>", formatter(end, true).c_str()));
        lines.push_back(format(single ? "<qt><b><i>Pipe Diameter: = </i></b>%s %s</qt>"
                                      : "<qt><b><i>First Pipe Diameter: = </i></b>%s %s</qt>",
                               diameter.c_str(), printUnits()));
        reference.radius = radius;
        reference.origin = end;
        reference.start = start - end;
        // Comes out as minus the pipe's length, because the two vectors are opposed: -0.5 for a
        // pipe of 0.5 m.
        reference.axisStart = dotProduct(start - end, unitVector(end - start));
        answer = start;
        return lines;
    }
    lines.push_back(format("<qt><i>      Centre Point Start: = </i> [%s]</qt>", formatter(start, true).c_str()));
    lines.push_back(format("<qt><i>      Centre Point End: = </i> [%s]</qt>", formatter(end, true).c_str()));
    lines.push_back(
        format("<qt><b><i>Second Pipe Diameter: = </i></b>%s %s</qt>", diameter.c_str(), printUnits()));
    const Vector s2 = start - reference.origin, e2 = end - reference.origin;
    const Vector u2 = unitVector(e2 - s2);
    // Slides along the second axis to the point whose coordinate equals the reference's. Take a
    // reference from (0,0,0) to (0.5,0,0) and a second pipe from (0.1,0.3,0) to (0.6,0.3,0): s2 is
    // (-0.4,0.3,0), g becomes (-0.5,0.3,0) and the distance is 0.3.
    const Vector g = s2 + u2 * (reference.axisStart - dotProduct(s2, u2));
    const Vector d = reference.start - g;
    const double distance = vectorLength(d);
    lines.push_back(format("<qt><b><i>Distance between Centres</i></b>: = %s%s [%s]</qt>",
                           filterUnitsString(distance, false).c_str(), printUnits(), formatter(d, false).c_str()));
    // Surface to surface: centres 0.3 apart with radii 0.05 and 0.1 leave 0.15. Exactly 0 is still
    // reported as a gap, not as a clash.
    const double gap = distance - (radius + reference.radius);
    if (gap < 0) {
        lines.push_back(format("<qt>%s<b><i>Gap between pipes</i></b>: = <b><font color =\"red\">CLASHING</font> "
                               "</b></qt>%s",
                               "<blockquote>", "</blockquote>"));
    } else {
        const Vector gapVector = d - unitVector(d) * (radius + reference.radius);
        lines.push_back(format("<qt>%s<b><i>Gap between pipes</i></b>: = %s%s [%s]%s</qt>", "<blockquote>",
                               filterUnitsString(gap, false).c_str(), printUnits(),
                               formatter(gapVector, false).c_str(), "</blockquote>"));
    }
    // Undoes the shift to the reference's origin, so the answer is in the scan's frame again.
    answer = g + reference.origin;
    return lines;
}

Vector bubblePipeCallback(Vector& result, BubbleViewer* viewer, int x, int y, void*)
{
    // Set first, so that the early returns below answer the zero vector.
    result = Vector(0, 0, 0);
    TvBubbleView* view = viewer ? viewer->getActiveView() : nullptr;
    WZCImage* scan = viewer ? viewer->getScanImage() : nullptr;
    if (!view || !scan) return result;
    WaitCursor wait;
    int column = 0, row = 0;
    view->windowToBubblePixel(x, y, column, row);
    if (row == 0) return result;
    // The heading goes out before the fit. When the fit fails the flag stays true, so the next
    // pick counts as the first again.
    if (reportStart) {
        logLine("<qt><hr></qt>");
        logLine(singleMeasure ? "<qt><b><u>Measure pipe</u></b></qt>" : "<qt><b><u>Measure between two pipes</u></b></qt>");
    }
    MeasuredPipe pipe;
    if (!measurePipeAtPixel(scan, column, row, pipe)) return result;
    // Must run before reportStart is cleared below, since the sink is told whether this is the
    // first pipe.
    if (pipeSink) pipeSink(viewer, pipe.start, pipe.end, pipe.radius, reportStart);
    reportingViewer = viewer;
    Vector answer;
    for (const std::string& line :
         reportMeasuredPipe(pipe.start, pipe.end, pipe.radius, reportStart, singleMeasure, formatThroughServices, answer))
        logLine(line);
    reportingViewer = nullptr;
    if (reportStart) {
        reportStart = false;
        measureRequested = false;
    }
    result = view->scanToWorld(answer);
    return result;
}

namespace {

void measurePipes(bool single)
{
    BubbleViewer* viewer = BubbleViewer::getActiveViewer();
    auto* window = static_cast<threeDrawClass_c*>(viewer ? viewer->getWindow() : nullptr);
    if (!window) {
        // A stand-alone scan's view has no model for the pipes, as a pipe
        // run's picks have none.
        if (viewer && bubbleMeasuringServices().message)
            bubbleMeasuringServices().message("Invalid operation on a standalone scan");
        return;
    }
    // The callback reads these flags, so they are set before measuring starts.
    reportStart = true;
    measureRequested = true;
    singleMeasure = single;
    setBubbleMeasureKind(single ? 1 : 2);
    // The pipes go into "Measured Pipes" for the run; the user's equipment
    // group is active again afterwards.
    ThreeDEntity* remembered = window->getActiveGroup(GcEQUIPMENT);
    // fileMeasuredPipe uses whichever equipment group is active at the pick, so the switch has to
    // enclose startMeasuring. When no group comes back, the user's own stays active.
    if (ThreeDEntity* group = findOrMakeMeasuredPipesGroup(window)) window->setActiveGroup(GcEQUIPMENT, group);
    viewer->startMeasuring(bubblePipeCallback, single ? 1 : 2);
    window->setActiveGroup(GcEQUIPMENT, remembered);
}

}  // namespace

void measureBubblePipe() { measurePipes(true); }
void measureBubbleTwoPipes() { measurePipes(false); }
