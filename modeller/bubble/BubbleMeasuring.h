#pragma once
// Measuring in the bubble views: one run at a time on the active bubble
// viewer turns the picks of the model's open bubble views into the way points
// of the 3D window's measuring line, reports distances (between points or
// from a fitted plane) in the status field and the measurement log, and
// collects the picks of pipe runs and structural elements for the fits that
// run when it ends.

#include "core/SeamStatus.h"
#include "core/Vector.h"

#include <string>
#include <vector>

class AnnotationStore;
class BubbleViewer;
class MeasuringLineDataT;
class MeasuringLineEventWidget;
class VxCursor;

// (result out, viewer, window x, window y, reserved) -> the result: the world
// point of a pick; the zero vector when the pick failed.
using BubbleResultCallback = Vector (*)(Vector& result, BubbleViewer* viewer, int x, int y, void* reserved);

// What a run measures: 0 points, 1 a pipe, 2 between two pipes, 3 an
// annotation (also the 3D tools' one-point pick), 5 pipe-run picks, 6
// structural picks.
void setBubbleMeasureKind(int kind);
int getBubbleMeasureKind();
BubbleResultCallback getBubbleResultCallback();
void setBubbleResultCallback(BubbleResultCallback callback);
int getBubblePointsPerMeasurement();
MeasuringLineEventWidget* getBubbleMeasuringFilter();
bool isBubbleNavigationMode();
// Set by the 3D tools around a one-point pick: no log lines, no first-point text.
void setBubblePickOnly(bool on);
bool isBubblePickOnly();

// One row of the pick modes: the view's cursor, the kind of the element the
// next pick makes and the section orientation.
struct BubblePickMode {
    int mode = 0;
    int cursor = 5;
    int elementKind = 0;
    int orientation = 0;
};
// False (entry unchanged) for a mode the table does not hold.
bool bubblePickModeEntry(int mode, BubblePickMode& entry);
// The mode a wheel step leads to in a run of the kind (unchanged for kinds
// without wheel modes).
int wheelPickMode(int kind, int mode, bool forward);
// The mode after a first pick in kinds 0, 5 and 6, and after a further pick
// in kinds 5 and 6 (point and plane modes go back to the point mode).
int pickModeAfterFirstPick(int mode);
int pickModeAfterFurtherPick(int mode);
// The mode a run of the kind starts in.
int initialPickMode(int kind);

// The world point the viewer's view shows at the window pixel; zero without a viewer.
Vector bubblePointCallback(Vector& result, BubbleViewer* viewer, int x, int y, void* reserved);

// The commands of the main window; each does nothing without an active viewer.
void measureBubblePoints();
void addBubbleAnnotation();
void fitBubblePipeRun();
void fitBubbleStructure();

// The far side of a run: the 3D window, the annotation store, the status
// field and the log, the cursors and the fits after the picks. Installed
// with the model window's versions; tests put their own in.
struct BubbleMeasuringServices {
    MeasuringLineDataT* (*record)(BubbleViewer* viewer) = nullptr;
    // The viewer's 3D window is a model window (not a single scan's).
    bool (*isModelWindow)(BubbleViewer* viewer) = nullptr;
    AnnotationStore* (*annotationStore)(BubbleViewer* viewer) = nullptr;
    // flags 1 world position, 0 a vector.
    std::string (*formatPosition)(BubbleViewer* viewer, const Vector& position, int flags) = nullptr;
    // Both ends at the origin only clear the line.
    void (*drawMeasuringLine)(BubbleViewer* viewer, const Vector& from, const Vector& to) = nullptr;
    void (*showPickMarker)(BubbleViewer* viewer, const Vector& point, bool visible) = nullptr;
    // The scanner of the viewer's scan in world coordinates.
    Vector (*scannerPosition)(BubbleViewer* viewer) = nullptr;
    // The scan-to-world placement of the viewer's scan node (16 values, row by row).
    void (*scanToWorld)(BubbleViewer* viewer, double matrix[16]) = nullptr;
    // colour null: the plain status field.
    void (*status)(const char* text, const char* colour) = nullptr;
    void (*log)(const char* text) = nullptr;
    void (*pushCursor)(BubbleViewer* viewer) = nullptr;
    void (*popCursor)(BubbleViewer* viewer) = nullptr;
    // The cursor stack of the viewer's scan node (null without one).
    VxCursor* (*cursorStack)(BubbleViewer* viewer) = nullptr;
    // A joined viewer's scan node shows the run's cursor stack for the run,
    // and a viewer's scan node takes its own stack back afterwards.
    void (*joinCursorStack)(BubbleViewer* joined, VxCursor* stack) = nullptr;
    void (*ownCursorStack)(BubbleViewer* viewer) = nullptr;
    // The open bubble viewers of the model's other scans (each with its
    // child viewers), which join the run.
    std::vector<BubbleViewer*> (*otherScanViewers)(BubbleViewer* viewer) = nullptr;
    // After the picks: the pipe-run fit (every kind but 6) or the
    // structural fit (kind 6).
    void (*buildPipeRun)(BubbleViewer* viewer, MeasuringLineDataT* record) = nullptr;
    void (*buildStructuralElements)(BubbleViewer* viewer, MeasuringLineDataT* record) = nullptr;
    // The "Label Annotation" dialog: false when cancelled.
    bool (*labelAnnotation)(std::string& label, std::string& category, const std::vector<std::string>& categories) =
        nullptr;
    // Information and error messages.
    void (*message)(const char* text) = nullptr;
    // Before the picks of a pipe run (kind 5) or structure (kind 6): whether
    // the group the new objects go into is active, the user asked to create
    // one ("Create") or to activate one himself ("Activate": false).
    bool (*receivingGroupReady)(BubbleViewer* viewer, int kind) = nullptr;
    // Each slot by name and whether it is filled.
    SeamMembers members() const
    {
        return {SEAM_MEMBER(record), SEAM_MEMBER(isModelWindow), SEAM_MEMBER(annotationStore),
                SEAM_MEMBER(formatPosition), SEAM_MEMBER(drawMeasuringLine), SEAM_MEMBER(showPickMarker),
                SEAM_MEMBER(scannerPosition), SEAM_MEMBER(scanToWorld), SEAM_MEMBER(status), SEAM_MEMBER(log),
                SEAM_MEMBER(pushCursor), SEAM_MEMBER(popCursor), SEAM_MEMBER(cursorStack),
                SEAM_MEMBER(joinCursorStack), SEAM_MEMBER(ownCursorStack), SEAM_MEMBER(otherScanViewers),
                SEAM_MEMBER(buildPipeRun), SEAM_MEMBER(buildStructuralElements), SEAM_MEMBER(labelAnnotation),
                SEAM_MEMBER(message), SEAM_MEMBER(receivingGroupReady)};
    }
};
static_assert(sizeof(BubbleMeasuringServices) == 21 * sizeof(void (*)()), "a new slot is listed in members()");
BubbleMeasuringServices& bubbleMeasuringServices();

// The plane of the scan points within radius (metres) of a bubble pixel of
// the viewer's scan: unit normal and offset (normal . p = offset, scan
// frame); false when too few points or no plane.
bool fitPlaneAroundPixel(BubbleViewer* viewer, int column, int row, double radius, Vector& normal, double& offset);
