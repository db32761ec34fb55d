#pragma once
// Pipe measurement in the bubble view: a pick fits a pipe to the scan points
// around it (the window grows from 0.5 m to 1 m and 2 m while the pipe is
// wider than it), the pipe joins the model, and its size and position, or
// with a second pick the distance and gap between two pipes, go to the
// measurement log.

#include "core/Vector.h"

#include <string>
#include <vector>

class BubbleViewer;
class RotVkNode;
class ThreeDEntity;
class WZCImage;
class threeDrawClass_c;

// The next fitted pipe is the first of a measurement (its heading is logged
// and it becomes the reference pipe).
bool& pipeReportStart();
// Measure pipe (true) or between two pipes (false).
bool& singlePipeMeasure();
// A report is wanted (shared with the 2D window's pipe measurement).
bool& pipeMeasureRequested();

// A pipe fitted at a pick, in the scan's frame: its ends (the segment as
// long as the last window and centred on the pick) and radius, the last
// window size and the number of fits made.
struct MeasuredPipe {
    Vector start, end;
    double radius = 0;
    double window = 0;
    int fits = 0;
};
// The pipe at bubble pixel (column, row) of the scan: false for a pick in the
// first five rows, a region that reaches past the last row, or no cylinder.
// Pixels are usable where the scan has data and its mixed-pixel mask (made
// first when the scan has none) keeps them; pixels beyond the grid are not.
bool measurePipeAtPixel(WZCImage* scan, int column, int row, MeasuredPipe& pipe);

// The first pipe of a measurement, kept between runs.
struct ReferencePipe {
    double radius = 0;
    Vector origin;         // its end point
    Vector start;          // its start relative to the origin
    double axisStart = 0;  // the start's coordinate along its axis
};
const ReferencePipe& referencePipe();
// The log lines of a fitted pipe: a first pipe becomes the reference, a
// second one is compared with it. format writes positions (world) and
// vectors. The point the measurement answers goes to answer.
using PositionFormat = std::string (*)(const Vector& v, bool position);
std::vector<std::string> reportMeasuredPipe(const Vector& start, const Vector& end, double radius, bool first,
                                            bool single, PositionFormat format, Vector& answer);

// The result callback of the pipe runs: the pipe at the pick as a world
// point, the zero vector when none could be fitted.
Vector bubblePipeCallback(Vector& result, BubbleViewer* viewer, int x, int y, void* reserved);
// The commands; nothing without an active bubble viewer with a 3D window.
void measureBubblePipe();
void measureBubbleTwoPipes();

// Where a fitted pipe goes: by default a pipe object on the viewer's scan
// node in the "Measured Pipes" group of the model; tests put their own in.
using MeasuredPipeSink = void (*)(BubbleViewer* viewer, const Vector& start, const Vector& end, double radius,
                                  bool first);
MeasuredPipeSink setMeasuredPipeSink(MeasuredPipeSink sink);

// The model's "Measured Pipes" group under its world view: found by name,
// or made (a composite group, "Equipment" = "Equipment") with its tree item
// and a history state. Null without a world view.
ThreeDEntity* findOrMakeMeasuredPipesGroup(threeDrawClass_c* window);

// A measured pipe made a pipe object of the scan node and committed; then
// moved into the model's active equipment group when there is one (the
// pipe runs set "Measured Pipes" active), shown in the open bubble views
// and given its tree items. The pipe, or null without a window and node.
ThreeDEntity* fileMeasuredPipe(threeDrawClass_c* window, RotVkNode* node, const Vector& start, const Vector& end,
                               double radius, bool first);
