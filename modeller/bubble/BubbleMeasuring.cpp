/*
 * Lets the user pick points in bubble viewers with the mouse and turns the picks into measured
 * distances, annotations, pipe runs or structural elements. A command sets the measure kind and
 * calls startMeasuring, which sets up an event filter, runs the pick loop and then passes the
 * record to a builder. Events enter at the viewer that began the run, go on to the viewer owning
 * the widget, and are handled by the record's state: 0 before the first pick, 1 while a line
 * follows the pointer, 2 when ended. The kind, callback and flags below are shared by all viewers,
 * so they describe one run at a time. The model window's part goes through a table of replaceable
 * services, whose defaults stand here.
 */
#include "modeller/bubble/BubbleMeasuring.h"

#include "core/Seam.h"
#include "modeller/annotations/Annotation.h"
#include "modeller/annotations/AnnotationStore.h"
#include "modeller/bubble/BubbleViewer.h"
#include "modeller/bubble/BubblePipeFit.h"
#include "modeller/bubble/BubblePipeMeasurement.h"
#include "modeller/bubble/BubbleSections.h"
#include "modeller/bubble/MeasuredAnnotation.h"
#include "modeller/dialogs/core/NumberInputRules.h"
#include "modeller/entities/EntityTypes.h"
#include "modeller/entities/ObjectMenus.h"
#include "modeller/model/ImageNode.h"
#include "modeller/model/RotVkNode.h"
#include "modeller/model/support/VxCursor.h"
#include "modeller/shell/InputFilters.h"
#include "modeller/shell/MainWindowServices.h"
#include "modeller/shell/MessageBox.h"
#include "modeller/shell/MeasurementLogText.h"
#include "modeller/view3d/MeasuringRecords.h"
#include "modeller/view3d/OglClass.h"
#include "modeller/view3d/ThreeDrawClass.h"
#include "scan/bubbles/BubbleStore.h"
#include "scan/images/WZCImage.h"

#include <Eigen/Dense>

#include <QApplication>
#include <QEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QPainter>
#include <QPointer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <iostream>
#include <set>

namespace {

// Set by a command before its run: 0 for point distances, 3 for an annotation, 5 for a pipe run, 6
// for structure. It keeps its value after the run.
int measureKind = 0;
BubbleResultCallback resultCallback = nullptr;
// With 2 the first pick moves the record to state 1, where a line follows the pointer; with
// another number pickFirstPoint ends the run.
int pointsPerMeasurement = 2;
// Made with the run on the viewer's view, which may go first.
QPointer<MeasuringLineEventWidget> measuringFilter;
// True from the press of Space to its release. Mouse events then go to navigate instead of making
// picks, in whichever viewer of the run they arrive.
bool navigationMode = false;
// Keeps pickFirstPoint from logging and reporting its point; pickPoint does not look at it.
bool pickOnly = false;

// The pick callbacks answer "no point" with exact zeros, so the comparison has no tolerance; a
// point exactly at the world origin counts as a failed pick too.
bool isZero(const Vector& v) { return v.x == 0 && v.y == 0 && v.z == 0; }

// printf into a string; user texts only ever go in as arguments.
template <typename... Args> std::string format(const char* pattern, Args... args)
{
    // The first call only measures. For "abc" it gives 3, the string is made 4 long to hold the
    // closing zero, and the resize cuts it back to 3. An empty result or a formatting error gives
    // an empty string.
    const int n = std::snprintf(nullptr, 0, pattern, args...);
    if (n <= 0) return std::string();
    std::string out(std::size_t(n) + 1, '\0');
    std::snprintf(out.data(), out.size(), pattern, args...);
    out.resize(std::size_t(n));
    return out;
}

// ---- the model window's services

threeDrawClass_c* modelWindowOf(BubbleViewer* viewer)
{
    // The cast is not checked at run time: a viewer's window must be a threeDrawClass_c or null.
    return viewer ? static_cast<threeDrawClass_c*>(viewer->getWindow()) : nullptr;
}

// Viewers without a model window share one static record, which lives as long as the program.
MeasuringLineDataT* defaultRecord(BubbleViewer* viewer)
{
    if (threeDrawClass_c* window = modelWindowOf(viewer)) return window->getMeasuringLineData();
    static MeasuringLineDataT standalone;
    return &standalone;
}

// Having a window is not enough, it must also be a multi window. Annotations and the pipe and
// structure commands depend on this answer.
bool defaultIsModelWindow(BubbleViewer* viewer)
{
    threeDrawClass_c* window = modelWindowOf(viewer);
    return window && window->isMulti();
}

AnnotationStore* defaultAnnotationStore(BubbleViewer* viewer)
{
    threeDrawClass_c* window = modelWindowOf(viewer);
    return window ? window->getAnnotationStore() : nullptr;
}

// Without a model window the flags have no effect and the coordinates come out with three
// decimals.
std::string defaultFormatPosition(BubbleViewer* viewer, const Vector& p, int flags)
{
    if (threeDrawClass_c* window = modelWindowOf(viewer)) return window->formatPosition(p, "", 0, flags);
    return format("%.3f, %.3f, %.3f", p.x, p.y, p.z);
}

void defaultDrawMeasuringLine(BubbleViewer* viewer, const Vector& from, const Vector& to)
{
    if (threeDrawClass_c* window = modelWindowOf(viewer)) window->drawMeasuringLine(from, to);
}

void defaultShowPickMarker(BubbleViewer* viewer, const Vector& point, bool visible)
{
    if (threeDrawClass_c* window = modelWindowOf(viewer))
        if (OglClass* gl = window->getOglClass()) gl->showPickMarker(point, visible);
}

// Copies the matrix row by row, as pickPoint reads it: the translation is in m[3], m[7] and m[11].
// The viewer must not be null here.
void defaultScanToWorld(BubbleViewer* viewer, double m[16])
{
    const double* t = viewer->getWorldTransform();
    std::copy(t, t + 16, m);
}

// The scanner stands at the origin of its own scan coordinates, so its world position is where (0,
// 0, 0) lands.
Vector defaultScannerPosition(BubbleViewer* viewer)
{
    return viewer->getView() ? viewer->getView()->scanToWorld(Vector(0, 0, 0)) : Vector(0, 0, 0);
}

void defaultStatus(const char* text, const char* colour)
{
    if (colour)
        showStatusMessageColoured(text, colour);
    else
        showStatusMessage(text);
}

// The node is looked at only for a viewer with a window. A null answer makes the callers leave the
// cursor alone.
VxCursor* cursorOf(BubbleViewer* viewer)
{
    auto* node = viewer && viewer->getWindow() ? static_cast<ImageNode*>(viewer->getNode()) : nullptr;
    return node ? node->getCursor() : nullptr;
}

void defaultPushCursor(BubbleViewer* viewer)
{
    if (VxCursor* cursor = cursorOf(viewer)) {
        buildSharedCursors();
        cursor->pushCrossCursor();
    }
}

void defaultPopCursor(BubbleViewer* viewer)
{
    if (VxCursor* cursor = cursorOf(viewer)) cursor->popCursor();
}

// The open viewers of the other scan nodes of the world view (each
// viewpoint's scan nodes), with their child viewers.
std::vector<BubbleViewer*> otherScanViewersOf(BubbleViewer* viewer)
{
    std::vector<BubbleViewer*> out;
    threeDrawClass_c* window = modelWindowOf(viewer);
    RotVkNode* root = window ? window->getRootNode() : nullptr;
    if (!root) return out;
    for (int i = 0; i < root->getChildCount(); ++i) {
        VkNode* viewpoint = root->getChild(i);
        for (int j = 0; viewpoint && j < viewpoint->getChildCount(); ++j) {
            auto* scanNode = dynamic_cast<ImageNode*>(viewpoint->getChild(j));
            if (!scanNode) continue;
            // A scan node can have both a bubble and a panorama viewer open. The asking viewer is
            // skipped together with its children, which beginMeasuringRun adds by itself.
            for (BubbleViewer* other : {scanNode->getBubbleViewer(), scanNode->getPanoramaViewer()}) {
                if (!other || other == viewer) continue;
                out.push_back(other);
                for (BubbleViewer* child : other->getChildViewers()) out.push_back(child);
            }
        }
    }
    return out;
}

void defaultJoinCursorStack(BubbleViewer* joined, VxCursor* stack)
{
    auto* node = joined && joined->getWindow() ? static_cast<ImageNode*>(joined->getNode()) : nullptr;
    // A node that already uses this stack is not attached to it again.
    if (node && stack && node->getCursor() != stack) node->attachCursorTo(stack);
}

void defaultOwnCursorStack(BubbleViewer* viewer)
{
    if (auto* node = viewer && viewer->getWindow() ? static_cast<ImageNode*>(viewer->getNode()) : nullptr)
        node->resetCursor();
}

void defaultMessage(const char* text) { showStatusMessage(text); }

// While it lives, a message box that opens stands with its top-right corner
// at the top-right corner of the frame (beside the view the question is
// about rather than over it).
class BoxAtFrameCorner : public QObject {
public:
    // The filter goes on the application because the box does not exist yet; there it sees the
    // events of every widget, and eventFilter picks out the message boxes.
    explicit BoxAtFrameCorner(QWidget* frame) : frame(frame)
    {
        if (frame && QCoreApplication::instance()) QCoreApplication::instance()->installEventFilter(this);
    }
    ~BoxAtFrameCorner() override
    {
        if (QCoreApplication::instance()) QCoreApplication::instance()->removeEventFilter(this);
    }
    BoxAtFrameCorner(const BoxAtFrameCorner&) = delete;
    BoxAtFrameCorner& operator=(const BoxAtFrameCorner&) = delete;

protected:
    // Returns false so that the box still handles its own show and resize after being moved.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The box takes its size as it is shown: placed again on each resize.
        if ((event->type() == QEvent::Show || event->type() == QEvent::Resize) && frame)
            if (auto* box = qobject_cast<QMessageBox*>(watched); box && box->isWindow()) {
                const QPoint corner = frame->mapToGlobal(QPoint(frame->width(), 0));
                const int width = event->type() == QEvent::Resize ? static_cast<QResizeEvent*>(event)->size().width()
                                                                  : box->width();
                // A window is moved by its outer frame, so the width of the borders is taken off
                // as well. With the corner at x 1000, a box 300 wide and a frame 316 wide, it goes
                // to 1000 - 300 - 16 = 684 and its outer edge ends at 1000.
                box->move(corner.x() - width - (box->frameGeometry().width() - box->width()), corner.y());
            }
        return false;
    }

private:
    // Becomes null when the frame is destroyed while the box is open; eventFilter then leaves the
    // box where it is.
    QPointer<QWidget> frame;
};

// Kind 5 needs an active pipework group, any other kind an active structure group. When there is
// none the user is asked; choosing to activate an existing group returns false, so the command
// stops and has to be started again afterwards.
bool defaultReceivingGroupReady(BubbleViewer* viewer, int kind)
{
    threeDrawClass_c* window = modelWindowOf(viewer);
    if (!window) return false;
    const int category = kind == 5 ? GcPIPEWORK : GcSTRUCTURE;
    if (window->getActiveGroup(category)) return true;
    const BoxAtFrameCorner placement(viewer ? viewer->getFrame() : nullptr);
    const int answer = showMessageWithButtons(kind == 5 ? "First create a new pipe run to model, or activate an "
                                                          "existing one"
                                                        : "First create a new structure group, or activate an "
                                                          "existing one",
                                              "Create", "Activate", nullptr, 2);
    RotVkNode* root = window->getRootNode();
    if (root) root->refreshModellingControl();
    if (answer != 1 || !root) return false;
    // The model tree's entry that makes the group (and activates it).
    int done = 0;
    linkCallModCtrlByPosition(root, nullptr, 0, 0, &done, kind == 5 ? 0 : 2);
    // The window is asked again instead of reading done, so a group that was made but is not
    // active still counts as not ready.
    return window->getActiveGroup(category) != nullptr;
}

// Where the objects of a run's picks go: the viewer's model window and
// scan node, with the run's kind.
PipeFitPlace fitPlaceOf(BubbleViewer* viewer)
{
    PipeFitPlace place;
    place.window = modelWindowOf(viewer);
    place.node = viewer ? static_cast<RotVkNode*>(viewer->getNode()) : nullptr;
    place.view = viewer ? viewer->getActiveView() : nullptr;
    // The kind is read at the moment of the call, so the builders must be called before another
    // command sets a new one.
    place.measureKind = getBubbleMeasureKind();
    return place;
}

void defaultBuildPipeRun(BubbleViewer* viewer, MeasuringLineDataT* record)
{
    if (viewer == nullptr || record == nullptr) return;
    buildBubblePipeRun(viewer, fitPlaceOf(viewer), *record);
}

void defaultBuildStructuralElements(BubbleViewer* viewer, MeasuringLineDataT* record)
{
    if (viewer == nullptr || record == nullptr) return;
    buildStructuralElements(viewer, fitPlaceOf(viewer), *record);
}

BubbleMeasuringServices makeDefaultServices()
{
    // labelAnnotation gets no default here; storeMeasuredAnnotation reports it when it is still
    // unset.
    BubbleMeasuringServices s;
    s.record = defaultRecord;
    s.isModelWindow = defaultIsModelWindow;
    s.annotationStore = defaultAnnotationStore;
    s.formatPosition = defaultFormatPosition;
    s.drawMeasuringLine = defaultDrawMeasuringLine;
    s.showPickMarker = defaultShowPickMarker;
    s.scannerPosition = defaultScannerPosition;
    s.scanToWorld = defaultScanToWorld;
    s.status = defaultStatus;
    s.log = appendMeasurementLog;
    s.pushCursor = defaultPushCursor;
    s.popCursor = defaultPopCursor;
    s.cursorStack = cursorOf;
    s.otherScanViewers = otherScanViewersOf;
    s.joinCursorStack = defaultJoinCursorStack;
    s.ownCursorStack = defaultOwnCursorStack;
    s.buildPipeRun = defaultBuildPipeRun;
    s.buildStructuralElements = defaultBuildStructuralElements;
    s.message = defaultMessage;
    s.receivingGroupReady = defaultReceivingGroupReady;
    return s;
}

BubbleMeasuringServices& services() { return bubbleMeasuringServices(); }

// Asked afresh by each handler instead of being kept in the viewer. A null record makes the
// handlers return without doing anything.
MeasuringLineDataT* recordOf(BubbleViewer* viewer) { return services().record ? services().record(viewer) : nullptr; }
bool inModelWindow(BubbleViewer* viewer) { return services().isModelWindow && services().isModelWindow(viewer); }
AnnotationStore* storeOf(BubbleViewer* viewer)
{
    return services().annotationStore ? services().annotationStore(viewer) : nullptr;
}
std::string positionText(BubbleViewer* viewer, const Vector& p, int flags)
{
    return services().formatPosition ? services().formatPosition(viewer, p, flags)
                                     : format("%.3f, %.3f, %.3f", p.x, p.y, p.z);
}
void logLine(const std::string& text)
{
    if (services().log) services().log(text.c_str());
}
void status(const std::string& text, const char* colour = nullptr)
{
    if (services().status) services().status(text.c_str(), colour);
}
// A line from the origin to the origin has no length and so shows nothing; the marker is hidden by
// its own flag.
void clear3DLine(BubbleViewer* viewer)
{
    if (services().drawMeasuringLine) services().drawMeasuringLine(viewer, Vector(0, 0, 0), Vector(0, 0, 0));
    if (services().showPickMarker) services().showPickMarker(viewer, Vector(0, 0, 0), false);
}
void popCursorOf(BubbleViewer* viewer)
{
    if (services().popCursor) services().popCursor(viewer);
}
std::string scanNameOf(BubbleViewer* viewer)
{
    const std::string& title = viewer->getTitle();
    return title;
}

// The pick-mode table: mode, cursor, element kind, orientation.
constexpr BubblePickMode pickModes[] = {
    {0, 5, 0, 0},
    {1, 6, 2, 0},
    {2, 7, 3, 0},
    {3, 8, 4, 0},
    {10, 9, 5, 0},
    {11, 10, 6, 2},
    {12, 11, 6, 1},
    {13, 12, 7, 2},
    {14, 13, 7, 1},
    {15, 14, 8, 0},
    {16, 15, 10, 1},
    {17, 16, 10, 2},
    {18, 17, 9, 0},
    {20, 18, 11, 0},
    {21, 19, 12, 0},
};

}  // namespace

BubbleMeasuringServices& bubbleMeasuringServices()
{
    // Built at the first call, so it can be used whatever order the program's statics are set up
    // in. The caller gets the table itself, and an entry it replaces changes for everyone.
    static BubbleMeasuringServices s = makeDefaultServices();
    return s;
}

void setBubbleMeasureKind(int kind) { measureKind = kind; }
int getBubbleMeasureKind() { return measureKind; }
BubbleResultCallback getBubbleResultCallback() { return resultCallback; }
void setBubbleResultCallback(BubbleResultCallback callback) { resultCallback = callback; }
int getBubblePointsPerMeasurement() { return pointsPerMeasurement; }
MeasuringLineEventWidget* getBubbleMeasuringFilter() { return measuringFilter; }
bool isBubbleNavigationMode() { return navigationMode; }
void setBubblePickOnly(bool on) { pickOnly = on; }
bool isBubblePickOnly() { return pickOnly; }

// Leaves entry untouched when the mode is not in the table.
bool bubblePickModeEntry(int mode, BubblePickMode& entry)
{
    for (const BubblePickMode& m : pickModes)
        if (m.mode == mode) {
            entry = m;
            return true;
        }
    return false;
}

// Gives the mode one wheel step away, going round in a ring. A mode that does not belong to the
// kind is treated as the ring's first.
int wheelPickMode(int kind, int mode, bool forward)
{
    switch (kind) {
    // With two modes both wheel directions come to the same thing.
    case 0: return mode == 20 ? 21 : 20;
    case 5: {
        const int m = (mode >= 0 && mode <= 2) ? mode : 0;
        // Adding 2 modulo 3 is one step back without a negative remainder: from 0 forward gives 1,
        // from 0 backward gives 2, and from 2 forward gives 0.
        return (m + (forward ? 1 : 2)) % 3;
    }
    case 6: {
        const int m = (mode >= 10 && mode <= 18) ? mode - 10 : 0;
        // The same over the nine modes 10 to 18, where adding 8 steps back: 10 backward gives 10 +
        // 8 % 9 = 18, and 18 forward gives 10 + 9 % 9 = 10.
        return 10 + (m + (forward ? 1 : 8)) % 9;
    }
    default: return mode;
    }
}

// Moves on from the two start modes only: 0 to 1 and 10 to 11. A mode the user has already chosen
// with the wheel stays.
int pickModeAfterFirstPick(int mode)
{
    if (mode == 0) return 1;
    if (mode == 10) return 11;
    return mode;
}

// Pipe picks swing between 1 and 0, so a run started in 0 goes 0, 1, 0, 1 unless the wheel changes
// it. Structure picks in 11 to 18 fall back to 10, and 10 itself stays 10.
int pickModeAfterFurtherPick(int mode)
{
    if (mode == 0 || mode == 2) return 1;
    if (mode == 1) return 0;
    if (mode >= 11 && mode <= 18) return 10;
    // A point or plane pick leaves the next one a point pick.
    if (mode == 20 || mode == 21) return 20;
    return mode;
}

int initialPickMode(int kind)
{
    if (kind == 0) return 20;
    if (kind == 6) return 10;
    return 0;
}

// Zeros in result mean that no point was found. The active view does the lookup, so window
// coordinates from an open zoom child are read in that child.
Vector bubblePointCallback(Vector& result, BubbleViewer* viewer, int x, int y, void*)
{
    result = Vector(0, 0, 0);
    if (!viewer) return result;
    TvBubbleView* view = viewer->getActiveView();
    if (!view) return result;
    result = view->worldPointAt(x, y);
    return result;
}

// Fits a plane by least squares to the scan points within radius of the pixel's own point. The
// result is in scan coordinates, with normal · p = offset for points p on the plane; the normal
// has length 1 but may point to either side. When it returns false, normal and offset are
// unchanged.
bool fitPlaneAroundPixel(BubbleViewer* viewer, int column, int row, double radius, Vector& normal, double& offset)
{
    WZCImage* scan = viewer ? viewer->getScanImage() : nullptr;
    if (!scan) return false;
    const int w = scan->getSizeX(), h = scan->getSizeY();
    // The bounds are tested first so that isValidAt is asked only about pixels inside the image.
    // Note the order of arguments: isValidAt takes row and column, getPointD column and row.
    if (column < 0 || row < 0 || column >= w || row >= h || !scan->isValidAt(row, column)) return false;
    Vector centre;
    if (!scan->getPointD(column, row, centre)) return false;
    // The pixel window that can hold points within the radius: the angular
    // size of the radius at the pixel's range, at least a few pixels.
    const double range = std::sqrt(centre.x * centre.x + centre.y * centre.y + centre.z * centre.z);
    // Used as it is when the range is 0 or the image is one column wide, where no angle can be
    // worked out.
    int half = 3;
    if (range > 0 && w > 1) {
        const double pixelAngle = 2 * M_PI / std::max(w, 1);
        // With 3600 columns to the full turn a pixel is 0.00175 rad. A radius of 0.12 at range 5
        // spans 0.0240 rad, giving 14 pixels; at range 50 the 2 pixels are raised to 3, and at
        // range 0.5 the 135 are cut to 60 to bound the work.
        half = std::clamp(int(std::ceil(std::atan(radius / range) / pixelAngle)), 3, 60);
    }
    Eigen::Vector3d sum = Eigen::Vector3d::Zero();
    Eigen::Matrix3d products = Eigen::Matrix3d::Zero();
    int count = 0;
    const double r2 = radius * radius;
    for (int r = std::max(0, row - half); r <= std::min(h - 1, row + half); ++r)
        for (int c = std::max(0, column - half); c <= std::min(w - 1, column + half); ++c) {
            if (!scan->isValidAt(r, c)) continue;
            Vector p;
            if (!scan->getPointD(c, r, p)) continue;
            const double dx = p.x - centre.x, dy = p.y - centre.y, dz = p.z - centre.z;
            // The window holds whatever lies in that direction, including surfaces far in front or
            // behind; the distance in space keeps those out of the fit.
            if (dx * dx + dy * dy + dz * dz > r2) continue;
            const Eigen::Vector3d q(p.x, p.y, p.z);
            sum += q;
            // Sums of the points and of their products are enough for the covariance, so the
            // points need not be stored or visited twice.
            products += q * q.transpose();
            ++count;
        }
    if (count < 3) return false;
    const Eigen::Vector3d mean = sum / count;
    // The mean of the products less the product of the means, which gives the spread of the points
    // about their centre.
    const Eigen::Matrix3d covariance = products / count - mean * mean.transpose();
    Eigen::SelfAdjointEigenSolver<Eigen::Matrix3d> solver(covariance);
    if (solver.info() != Eigen::Success) return false;
    // Eigen gives these in ascending order: the first is the spread across the plane, the second
    // the smaller spread within it. Values of 0.0001, 0.002 and 0.003 pass, as 0.0001 is below a
    // quarter of 0.002; with 0.001 in first place the patch is too thick and is refused.
    const Eigen::Vector3d values = solver.eigenvalues();
    // A line of points or a single point gives no plane.
    if (!(values(1) > 1e-12) || values(0) > 0.25 * values(1)) return false;
    // The direction in which the points spread least is the plane's normal.
    Eigen::Vector3d n = solver.eigenvectors().col(0).normalized();
    normal = Vector(n.x(), n.y(), n.z());
    // The fitted plane goes through the mean of the points, so any point's distance from it is
    // measured against this value.
    offset = n.dot(mean);
    return true;
}

// ---- the run

void BubbleViewer::applyPickMode(MeasuringLineDataT* record, int mode, bool raisePoints)
{
    BubblePickMode entry;
    // An unknown mode changes neither the viewer nor the record.
    if (!bubblePickModeEntry(mode, entry)) return;
    pickMode = mode;
    if (auto* plastor = qobject_cast<PlastorBubbleView*>(view.get())) plastor->setPickCursor(entry.cursor);
    if (!record) return;
    record->objectKind = entry.elementKind;
    record->orientation = entry.orientation;
    // Makes the next event over a bubble pixel close the current object, so that picks made under
    // the new mode do not join the old element.
    record->newElement = true;
    // Lifts the limit of the usual two picks, so that the run goes on until the user ends it.
    if (raisePoints) record->setPointsWanted(100);
}

// Ends the run in the record; the filter learns of it from exitFlag, which handleMeasuringEvent
// returns. It also pops the cursor pushed by beginMeasuringRun, so a second call in the same run
// would pop one too many.
void BubbleViewer::endRun(MeasuringLineDataT* record, bool resetRecord)
{
    if (!record) return;
    // Comes before the two lines that mark the end, so that whatever the reset does to them the
    // run still ends. Without the reset the picks stay for the builders.
    if (resetRecord) record->reset();
    record->state = 2;
    record->exitFlag = true;
    popCursorOf(this);
}

// Returns 1 whenever a run was made, even if nothing was picked; callers look at the store or the
// record for the outcome. The kind is read before the run, so the check at the end goes by the
// kind the run started with.
int BubbleViewer::startMeasuring(BubbleResultCallback callback, int points)
{
    if (!callback) return 0;
    const int kind = getBubbleMeasureKind();
    beginMeasuringRun(callback, points);
    if (measuringFilter) runPickLoop();
    finishMeasuringRun();
    // A pipe measured or the structure built: the annotations' display is
    // brought up to date.
    if ((kind == 1 || kind == 6) && inModelWindow(this))
        if (AnnotationStore* store = storeOf(this)) store->refreshDisplay();
    return 1;
}

// Prepares the record, the filter, the cursors and the other viewers. It relies on the measure
// kind being set already, as the first pick mode comes from it.
void BubbleViewer::beginMeasuringRun(BubbleResultCallback callback, int points)
{
    resultCallback = callback;
    if (auto* plastor = qobject_cast<PlastorBubbleView*>(view.get())) plastor->setOnePointRun(points == 1);
    pointsPerMeasurement = points;
    MeasuringLineDataT* record = recordOf(this);
    if (record) {
        record->reset();
        // Set after the reset, so that the reset cannot undo it.
        record->setPointsWanted(points);
    }
    QWidget* area = view.get();
    // This viewer is given as the callback's data, so events from all widgets listed below reach
    // it first and handleMeasuringEvent sends them on to their owner.
    if (!measuringFilter && area)
        measuringFilter =
            new MeasuringLineEventWidget(QApplication::instance(), area, "lineEvent", &bubbleMeasuringCallback, this);
    if (services().pushCursor) services().pushCursor(this);
    if (measuringFilter) {
        // Without tracking Qt sends mouse moves only while a button is down, and the line could
        // not follow the free pointer. The other listed widgets need it for the same reason.
        if (area) area->setMouseTracking(true);
        if (auto* plastor = qobject_cast<PlastorBubbleView*>(view.get()))
            if (QWidget* overlay = plastor->getModelOverlayWidget()) {
                measuringFilter->addWidget(overlay);
                overlay->setMouseTracking(true);
            }
        if (PlastorBubbleView* zoom = zoomChild()) {
            measuringFilter->addWidget(zoom);
            zoom->setMouseTracking(true);
        }
        for (BubbleViewer* child : children)
            if (child->getView()) {
                measuringFilter->addWidget(child->getView());
                child->getView()->setMouseTracking(true);
            }
        if (linkedViewer && linkedViewer->getView()) {
            measuringFilter->addWidget(linkedViewer->getView());
            linkedViewer->getView()->setMouseTracking(true);
        }
    }
    const int kind = getBubbleMeasureKind();
    // The points wanted stay as passed in. A point measurement thus ends at its second pick, while
    // kinds 5 and 6 raise the number when the first pick changes their mode.
    applyPickMode(record, initialPickMode(kind), false);
    // Cleared at the start and not at the end, because finishMeasuringRun still needs the list to
    // give the cursor stacks back.
    joinedViewers.clear();
    // The joined scans show this run's cursors: one stack for all of them,
    // each scan node joined once (its child viewers share its node).
    VxCursor* stack = services().cursorStack ? services().cursorStack(this) : nullptr;
    // Starts with this viewer's own node, so that another viewer on the same node is not attached
    // to the stack it already has.
    std::vector<void*> joinedNodes{getNode()};
    if (services().otherScanViewers)
        for (BubbleViewer* other : services().otherScanViewers(this)) {
            if (!other || other == this || !other->getView()) continue;
            if (measuringFilter) {
                measuringFilter->addWidget(other->getView());
                other->getView()->setMouseTracking(true);
            }
            joinedViewers.push_back(other);
            // Tested after the widget is listed and the viewer noted: a viewer whose node has
            // already joined still gets its events handled, only its cursor stack is left alone.
            if (std::find(joinedNodes.begin(), joinedNodes.end(), other->getNode()) != joinedNodes.end()) continue;
            joinedNodes.push_back(other->getNode());
            if (stack && services().joinCursorStack) services().joinCursorStack(other, stack);
        }
    // Removes a line or marker that an earlier run or pointer display left in the 3D window.
    clear3DLine(this);
}

void BubbleViewer::finishMeasuringRun()
{
    // Goes first, so that mouse events no longer become picks while the builders work through the
    // record.
    delete measuringFilter.data();
    measuringFilter = nullptr;
    MeasuringLineDataT* record = recordOf(this);
    const int kind = getBubbleMeasureKind();
    if (record) {
        // Kind 6 has its own builder. Every other kind, point measurements and annotations
        // included, goes to buildPipeRun, whose default passes the kind along.
        if (kind == 6) {
            if (services().buildStructuralElements) services().buildStructuralElements(this, record);
        } else if (services().buildPipeRun) {
            services().buildPipeRun(this, record);
        }
    }
    // The joined scans take their own cursor stacks back, and this scan's
    // stack lets theirs go.
    if (!joinedViewers.empty() && services().ownCursorStack) {
        // Viewers of one scan share its node, so each node is given its own stack once.
        std::vector<void*> owned;
        for (BubbleViewer* joined : joinedViewers) {
            if (std::find(owned.begin(), owned.end(), joined->getNode()) != owned.end()) continue;
            owned.push_back(joined->getNode());
            services().ownCursorStack(joined);
        }
        services().ownCursorStack(this);
    }
    if (view) view->update();
    if (auto* plastor = qobject_cast<PlastorBubbleView*>(view.get()); plastor && plastor->isZoomWindowOpen())
        plastor->closeZoomWindow();
    if (linkedViewer && linkedViewer->getView()) linkedViewer->getView()->update();
    for (BubbleViewer* child : children)
        if (child->getView()) child->getView()->update();
    for (BubbleViewer* joined : joinedViewers)
        if (joined->getView()) joined->getView()->update();
    // Cleared last. Without a callback a pick stays at zeros and counts as failed, so a late click
    // makes no measured point.
    resultCallback = nullptr;
}

// The data pointer is the viewer that began the run, as handed to the filter in beginMeasuringRun.
// The result is true once the run has ended.
bool BubbleViewer::bubbleMeasuringCallback(void* userData, QObject* watched, int type, int detail, int x, int y)
{
    if (!userData) return false;
    return static_cast<BubbleViewer*>(userData)->handleMeasuringEvent(watched, type, detail, x, y);
}

// Covers the widgets of this viewer alone and not those of its children, so that
// handleMeasuringEvent finds exactly the viewer that has to convert the coordinates.
bool BubbleViewer::ownsWidget(QObject* widget) const
{
    if (!widget) return false;
    if (widget == view.get()) return true;
    if (auto* plastor = qobject_cast<PlastorBubbleView*>(view.get()))
        if (widget == plastor->getModelOverlayWidget()) return true;
    // The zoom child belongs to its viewer while it is open.
    if (PlastorBubbleView* zoom = zoomChild(); zoom && widget == zoom) return true;
    return false;
}

bool BubbleViewer::handleMeasuringEvent(QObject* watched, int type, int detail, int x, int y)
{
    MeasuringLineDataT* record = recordOf(this);
    if (!record) return false;
    // Keys are not sent on by widget, since the focus need not be where the pointer is. This
    // viewer takes them, and the Control handlers pass them on to the record's owner.
    const bool keyEvent = type == QEvent::KeyPress || type == QEvent::KeyRelease;
    if (!keyEvent && !ownsWidget(watched)) {
        // Another viewer of the run owns the widget: it handles the event.
        std::vector<BubbleViewer*> others;
        if (linkedViewer) others.push_back(linkedViewer);
        others.insert(others.end(), children.begin(), children.end());
        others.insert(others.end(), joinedViewers.begin(), joinedViewers.end());
        // The viewer found passes the ownership test itself, so the call goes one level deep and
        // cannot go round in circles.
        for (BubbleViewer* other : others)
            if (other && other != this && other->ownsWidget(watched))
                return other->handleMeasuringEvent(watched, type, detail, x, y);
        return false;
    }
    PlastorBubbleView* zoom = zoomChild();
    // Coordinates from the zoom child must be converted by the zoom child. After a wheel step or a
    // handled event the main view is made active again.
    activeView = zoom && watched == zoom ? static_cast<TvBubbleView*>(zoom) : view.get();

    if (type == QEvent::KeyPress && detail == Qt::Key_Space) {
        // Navigation: the pointer pans and zooms under the default cursor
        // until Space is released.
        if (VxCursor* cursor = services().cursorStack ? services().cursorStack(this) : nullptr) {
            // The stack is kept in this viewer and put back when Space is released, so that the
            // run's cursor returns as it was.
            cursor->saveStack(navigationCursors);
            cursor->reset();
            cursor->applyTop();
        }
        navigationMode = true;
        return false;
    }
    bool spaceReleased = false;
    if (type == QEvent::KeyRelease && detail == Qt::Key_Space) {
        if (VxCursor* cursor = services().cursorStack ? services().cursorStack(this) : nullptr)
            if (!navigationCursors.empty()) cursor->restoreStack(navigationCursors);
        navigationMode = false;
        spaceReleased = true;
    }

    const int kind = getBubbleMeasureKind();
    if (type == QEvent::Wheel) {
        record->orientation = 0;
        // Wheel events zoom under Space only in a point measurement; for kinds 5 and 6 the wheel
        // steps through the pick modes even then.
        if (kind == 0 && navigationMode) return navigate(type, detail, x, y);
        if (kind == 0 || kind == 5 || kind == 6) {
            discardActiveAnnotations();
            const int next = wheelPickMode(kind, pickMode, detail > 0);
            // Modes 20 and 21 belong to a distance that is complete with two picks, so the points
            // wanted are not raised for them.
            applyPickMode(record, next, next != 20 && next != 21);
        }
        activeView = view.get();
        return record->exitFlag;
    }

    if (navigationMode && !spaceReleased) return navigate(type, detail, x, y);

    int column = -1, row = -1;
    bool hasPixel = false;
    if (!keyEvent && view) hasPixel = getActiveView()->windowToBubblePixel(x, y, column, row);
    // A click beside the bubble picture has no pixel to pick and is dropped before it can change
    // the state.
    if ((type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease) && !hasPixel) return false;
    if (hasPixel) {
        // An unclicked way point marks where the pointer is. It is not a pick: the polyline stops
        // at the first unclicked one, and lastClicked is used wherever a real pick is needed.
        WayPoint floating(false);
        floating.frame = this;
        floating.x = column;
        floating.y = row;
        if (record->newElement && record->currentObject) record->endCurrentObject();
        record->addWayPoint(floating);
        // Taken as valid until a handler finds that the pixel has no scan point; the status text
        // is then shown in red.
        record->pickValid = 1;
    }

    std::string text;
    bool handled = true;
    switch (record->state) {
    case 0:
        switch (type) {
        case QEvent::MouseButtonPress: text = pickFirstPoint(detail, x, y); break;
        case QEvent::MouseButtonRelease: text = pickPoint(detail, x, y); break;
        case QEvent::MouseMove: text = trackPointer(x, y, false); break;
        case QEvent::KeyPress: text = startStateHandleKeyPress(detail); break;
        case QEvent::KeyRelease: text = measuringKeyReleased(); break;
        default: handled = false; break;
        }
        break;
    case 1:
        switch (type) {
        case QEvent::MouseButtonPress:
            // Must come before the pick, because pickPoint may apply the next pick mode and with
            // it a new orientation.
            record->recordOrientation();
            text = pickPoint(detail, x, y);
            break;
        case QEvent::MouseButtonRelease:
            // Kind 1 is measured by dragging and ends on release. For the other kinds the release
            // belongs to a click already handled on press, and picking here would take the point
            // twice.
            if (kind == 1) text = pickPoint(detail, x, y);
            break;
        case QEvent::MouseMove: text = trackLineEnd(x, y); break;
        case QEvent::KeyPress: text = lineStateHandleKeyPress(detail); break;
        case QEvent::KeyRelease: text = measuringKeyReleased(); break;
        case QEvent::Leave: text = pointerLeftView(); break;
        default: handled = false; break;
        }
        break;
    default: handled = false; break;
    }
    if (handled && !text.empty()) status(text, record->pickValid ? nullptr : "red");
    activeView = view.get();
    return record->exitFlag;
}

// Hands an event back to the view's own panning and zooming while Space is held. Only the left
// button and the wheel are repeated; any other event just takes the rubber band away.
bool BubbleViewer::navigate(int type, int detail, int x, int y)
{
    MeasuringLineDataT* record = recordOf(this);
    // The band is drawn at window positions, which no longer fit once the picture has moved.
    if (record) drawRubberBand(record, true);
    TvBubbleView* target = activeView ? activeView : view.get();
    if (!target) return false;
    // The filter lets the view's own handling see the event again.
    const bool before = measuringFilterPass;
    // Set back to its earlier value afterwards and not simply to false, so that a nested call does
    // not end the outer one's pass.
    measuringFilterPass = true;
    if (type == QEvent::MouseButtonPress && detail == Qt::LeftButton) {
        QMouseEvent e(QEvent::MouseButtonPress, QPointF(x, y), QPointF(x, y), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
        QApplication::sendEvent(target, &e);
    } else if (type == QEvent::MouseButtonRelease && detail == Qt::LeftButton) {
        QMouseEvent e(QEvent::MouseButtonRelease, QPointF(x, y), QPointF(x, y), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
        QApplication::sendEvent(target, &e);
    } else if (type == QEvent::Wheel) {
        // The wheel is turned into a zoom step directly, without making up an event for it.
        target->zoomBy(detail > 0 ? 1 : -1);
    }
    measuringFilterPass = before;
    return false;
}

// Takes the first point of a measurement and moves the run on: to state 1 for a two-point
// measurement, otherwise to its end. An empty text means that nothing is reported, either because
// the pick failed or because the kind makes no report.
std::string BubbleViewer::pickFirstPoint(int button, int x, int y)
{
    MeasuringLineDataT* record = recordOf(this);
    if (!record || !view) return {};
    // The tracking methods set this again as soon as the pointer moves with a button down;
    // pickPoint tells a drag from a plain click by it for kind 1.
    dragging = false;
    lastButton = button;
    int column = 0, row = 0;
    getActiveView()->windowToBubblePixel(x, y, column, row);
    if (scanImage && !scanImage->isValidAt(row, column)) {
        record->pickValid = 0;
        return {};
    }
    record->pickX = x;
    record->pickY = y;
    WayPoint clicked(true);
    clicked.frame = this;
    clicked.x = column;
    clicked.y = row;
    const int kind = getBubbleMeasureKind();
    // Keeps events that arrive while the callback works from being taken as further picks. Each
    // way out below has to resume the filter, or the run would stop reacting.
    suspendMeasuringLineFilter();
    // Such a click of kind 1 records its pixel without asking the callback for a world point, and
    // the state stays 0.
    if (kind == 1 && record->wayPointCount() != 2) {
        resumeMeasuringLineFilter();
        record->objectKind = 1;
        record->addWayPoint(clicked);
        return {};
    }
    Vector result(0, 0, 0);
    if (resultCallback) resultCallback(result, this, x, y, nullptr);
    if (isZero(result)) {
        // A failed pick makes no way point and no report.
        resumeMeasuringLineFilter();
        return {};
    }
    clicked.point = result;
    // Marks a new element and sets its kind again: mode 20 gives a point of kind 11, mode 21 a
    // plane of kind 12. pickPoint later tells the two apart by these numbers.
    if (kind == 0 && (pickMode == 20 || pickMode == 21)) applyPickMode(record, pickMode, false);
    record->addWayPoint(clicked);
    resumeMeasuringLineFilter();

    if (inModelWindow(this))
        if (AnnotationStore* store = storeOf(this)) {
            if (!store->filePath().empty()) store->refreshFromPeers();
            // Drops the annotation of an abandoned measurement before a new one takes its place,
            // so that no viewer still points at it.
            discardActiveAnnotations();
            if (record->currentWayPoint) {
                const int type = pointsPerMeasurement == 2 ? AnnotationMeasurement : AnnotationLabelled;
                // The store takes charge of the annotation. It stays the active one until it is
                // filed by storeMeasuredAnnotation or thrown away by discardActiveAnnotations.
                auto* annotation = new Annotation(type, "Active Measurement", "None", record->currentWayPoint->point,
                                                  scanNameOf(this), column, row, nullptr, store);
                store->setActiveAnnotation(annotation);
            }
        }

    std::string text;
    if (kind != 1 && kind != 2 && !pickOnly) {
        logLine("<qt><hr></qt>");
        if (record->currentWayPoint) {
            const std::string position = positionText(this, record->currentWayPoint->point, 1);
            text = pointsPerMeasurement == 2
                       ? format("<qt><b><u>Measure Points in 2D</u></b><br><b><i>      Point 1</i></b>: [%s]. [X,Y]: "
                                "[%d, %d]</qt>",
                                position.c_str(), column, row)
                       : format("<qt><b><u>Add Annotation</u></b><br><b><i>      Point</i></b>: [%s]. [X,Y]: [%d, "
                                "%d]</qt>",
                                position.c_str(), column, row);
            logLine(text);
        }
    }
    if (kind == 0 || kind == 5 || kind == 6) {
        const int next = pickModeAfterFirstPick(pickMode);
        // Kind 5 goes from 0 to 1 and kind 6 from 10 to 11, which also raises the points wanted to
        // 100. A point measurement stays in 20 or 21 and so keeps its limit of two.
        if (next != pickMode) applyPickMode(record, next, true);
    }
    record->redraw = false;
    if (pointsPerMeasurement == 2) {
        record->state = 1;
    } else {
        drawRubberBand(record, true);
        // The record can be reset here, because in a model window the active annotation already
        // carries the position.
        endRun(record, true);
    }
    return text;
}

// Takes every point after the first, and the mouse commands of a running measurement: the right
// button ends it and keeps the picks, the middle button takes the last pick back.
std::string BubbleViewer::pickPoint(int button, int x, int y)
{
    MeasuringLineDataT* record = recordOf(this);
    if (!record || !view) return {};
    lastButton = button;
    const int kind = getBubbleMeasureKind();
    // No drag has begun, so this is still the first point.
    if (kind == 1 && !dragging) return pickFirstPoint(button, x, y);
    if (button == Qt::RightButton) {
        drawRubberBand(record, true);
        endRun(record, false);
        return {};
    }
    if (button == Qt::MiddleButton) {
        // The band starts at the last clicked point, so it is removed before that point goes and
        // drawn afresh from the one before it.
        drawRubberBand(record, true);
        record->removeLastClicked();
        drawRubberBand(record, false);
        return {};
    }
    if (button != Qt::LeftButton) return {};

    int column = 0, row = 0;
    getActiveView()->windowToBubblePixel(x, y, column, row);
    if (scanImage && !scanImage->isValidAt(row, column)) {
        record->pickValid = 0;
        return {};
    }
    record->pickX = x;
    record->pickY = y;
    WayPoint clicked(true);
    clicked.frame = this;
    clicked.x = column;
    clicked.y = row;
    suspendMeasuringLineFilter();
    // The end of a drag needs a plain world point, so the run's own callback is replaced from here
    // on.
    if (kind == 1 && dragging) resultCallback = bubblePointCallback;
    Vector result(0, 0, 0);
    if (resultCallback) resultCallback(result, this, x, y, nullptr);
    // A miss leaves the record and the state as they were, and the user can click again.
    if (isZero(result)) {
        resumeMeasuringLineFilter();
        return {};
    }
    WayPoint* previous = record->lastClicked();
    // Copied before the new way point is added, because the new point becomes the last clicked
    // one.
    const Vector previousPoint = previous ? previous->point : Vector(0, 0, 0);
    std::string note;
    // With the previous point at (1, 2, 3) and a pick at (4, 5, 6), Alt gives (1, 2, 6) and Shift
    // gives (4, 5, 3). If both are held, the x and y constraint wins.
    if (previous && record->constrainXY) {
        result.x = previousPoint.x;
        result.y = previousPoint.y;
        note = "(Constrained in x and y). ";
    } else if (previous && record->constrainZ) {
        result.z = previousPoint.z;
        note = "(Constrained in z). ";
    }
    clicked.point = result;
    record->addWayPoint(clicked);
    resumeMeasuringLineFilter();

    AnnotationStore* store = inModelWindow(this) ? storeOf(this) : nullptr;
    if (store && store->getActiveAnnotation() && record->currentWayPoint)
        store->getActiveAnnotation()->setSecondEnd(record->currentWayPoint->point, scanNameOf(this), column, row);

    // A plane and a point: the perpendicular distance of the point.
    bool plane = false;
    double planeDistance = 0;
    // Two objects can be a plane and a point, in either order. If they are not, or if no plane can
    // be fitted, the distance between the two points is reported instead.
    if (kind == 0 && record->objects.length() == 2) {
        Vector normal;
        double offset = 0;
        bool havePlane = false, havePoint = false;
        Vector point;
        for (Node<Object>* node = record->objects.head; node; node = node->next) {
            Object* element = node->element;
            if (element->wayPoints.isEmpty()) continue;
            WayPoint* w = element->wayPoints.length() >= 2 ? element->wayPoints.head->next->element
                                                           : element->wayPoints.head->element;
            if (element->kind == 12) {
                // The plane may have been picked in another viewer of the run. It has to be fitted
                // in that viewer's scan, where its pixel belongs.
                auto* owner = static_cast<BubbleViewer*>(w->frame);
                Vector n;
                double d = 0;
                if (owner && fitPlaneAroundPixel(owner, w->x, w->y, 0.12, n, d)) {
                    // Into world coordinates through the scan's placement.
                    double m[16];
                    if (services().scanToWorld)
                        services().scanToWorld(owner, m);
                    else
                        defaultScanToWorld(owner, m);
                    // As the normal has length 1, the normal times the offset is a point on the
                    // plane, the one nearest to the scanner.
                    const Vector onPlane(n.x * d, n.y * d, n.z * d);
                    // A normal is a direction, so only the turning part of the matrix applies to
                    // it; the point on the plane below takes the translation too.
                    Vector wn(m[0] * n.x + m[1] * n.y + m[2] * n.z, m[4] * n.x + m[5] * n.y + m[6] * n.z,
                              m[8] * n.x + m[9] * n.y + m[10] * n.z);
                    // Brought back to length 1, so that a matrix that scales does not falsify the
                    // distance.
                    const double len = std::sqrt(wn.x * wn.x + wn.y * wn.y + wn.z * wn.z);
                    if (len > 0) {
                        wn = Vector(wn.x / len, wn.y / len, wn.z / len);
                        const Vector wp(m[0] * onPlane.x + m[1] * onPlane.y + m[2] * onPlane.z + m[3],
                                        m[4] * onPlane.x + m[5] * onPlane.y + m[6] * onPlane.z + m[7],
                                        m[8] * onPlane.x + m[9] * onPlane.y + m[10] * onPlane.z + m[11]);
                        normal = wn;
                        offset = wn.x * wp.x + wn.y * wp.y + wn.z * wp.z;
                        havePlane = true;
                    }
                }
            } else if (element->kind == 11) {
                point = w->point;
                havePoint = true;
            }
        }
        if (havePlane && havePoint) {
            plane = true;
            // The normal may point to either side, hence the absolute value. With normal (0, 0,
            // 1), offset 2 and point (5, 1, 3.5) the distance is 1.5.
            planeDistance = std::fabs(normal.x * point.x + normal.y * point.y + normal.z * point.z - offset);
        }
    }

    if (store && store->getActiveAnnotation()) linkActiveAnnotation();
    // pickFirstPoint makes an active annotation for every two-point run in a model window; pipe
    // and structure picks have no use for it.
    if (kind == 5 || kind == 6) discardActiveAnnotations();

    std::string text;
    if (record->currentWayPoint) {
        const Vector current = record->currentWayPoint->point;
        const Vector deltas = previous ? Vector(previousPoint.x - current.x, previousPoint.y - current.y,
                                                previousPoint.z - current.z)
                                       : Vector(0, 0, 0);
        const double length = std::sqrt(deltas.x * deltas.x + deltas.y * deltas.y + deltas.z * deltas.z);
        const std::string distance = filterUnitsString(plane ? planeDistance : length, false);
        const std::string position = positionText(this, current, 1);
        const std::string deltaText = positionText(this, deltas, 0);
        // Both patterns must take the same values in the same order, because one call of format
        // fills in whichever is chosen.
        const char* pattern =
            plane ? "<qt>      <b><i>Point %d</i></b>: [%s]. [X,Y]: [%d, %d]<br>%s      <b><i>Perpendicular "
                    "Distance to Plane</i></b> = %s%s (deltas: [%s]).</qt>"
                  : "<qt>      <b><i>Point %d</i></b>: [%s]. [X,Y]: [%d, %d]<br>%s      <b><i>Distance between "
                    "points</i></b> = %s%s (deltas: [%s]).</qt>";
        if (kind != 1) {
            text = format(pattern, record->clickedCount(), position.c_str(), column, row, note.c_str(),
                          distance.c_str(), printUnits(), deltaText.c_str());
            logLine(text);
        }
    }
    clear3DLine(this);
    drawRubberBand(record, true);
    // The picks stay in the record for the builder that runs in finishMeasuringRun.
    if (record->clickedCount() >= record->getPointsWanted()) endRun(record, false);
    if (kind == 5 || kind == 6) {
        const int next = pickModeAfterFurtherPick(pickMode);
        // Mode 10 is applied again even when unchanged, because that marks a new element: each
        // pick in this mode stands for itself.
        if (next != pickMode || next == 10) applyPickMode(record, next, false);
    } else if (kind == 0) {
        const int next = pickModeAfterFurtherPick(pickMode);
        if (next != pickMode) applyPickMode(record, next, false);
    }
    if (kind == 1) {
        record->redraw = false;
        // The count above may already have ended the run, and ending it twice would pop a second
        // cursor.
        if (record->state != 2) endRun(record, false);
    }
    return text;
}

// Describes the point under the pointer before the first pick. Passive calls come from
// showPointerInfo and leave the record alone.
std::string BubbleViewer::trackPointer(int x, int y, bool passive)
{
    if (!view) return {};
    MeasuringLineDataT* record = passive ? nullptr : recordOf(this);
    if (QApplication::mouseButtons() != Qt::NoButton) dragging = true;
    if (record) {
        record->redraw = true;
        record->owner = this;
    }
    TvBubbleView* shown = getActiveView();
    int column = 0, row = 0;
    shown->windowToBubblePixel(x, y, column, row);
    // Row 0 and anything above it gives no text, so the status line keeps its last message.
    if (row < 1) return {};
    std::string text;
    const Vector world = shown->worldPointAt(x, y);
    try {
        double range = 0;
        int intensity = 0;
        // Beyond the image's size, or without a scan, range and intensity are reported as 0.
        if (scanImage && column < scanImage->getSizeX() && row < scanImage->getSizeY()) {
            range = scanImage->getRange(column, row);
            intensity = scanImage->intensityAt(column, row);
        }
        const std::string position = positionText(this, world, 1);
        text = format("Position: [%s]. Image Coords: [%d, %d], Range: %s, Intensity: %d", position.c_str(), column,
                      row, filterUnitsString(range, true).c_str(), intensity);
    } catch (const std::exception&) {
        if (services().message) services().message("Print Out failed");
    }
    // Without a scan image there is nothing to check against, and the pixel counts as valid.
    const bool valid = !scanImage || (column < scanImage->getSizeX() && row < scanImage->getSizeY() &&
                                      scanImage->isValidAt(row, column));
    if (record) {
        record->pickValid = valid ? 1 : 0;
        shown->setLastMousePosition(x, y);
        // Before the first pick there is a band only while a button is held.
        if (dragging) {
            record->markX = column;
            record->markY = row;
            drawRubberBand(record, false);
        }
    }
    // The 3D window's line from the scanner and its pick marker; a failure
    // there is the graphics driver's, and the picking goes on.
    int stage = 0;
    Vector origin(0, 0, 0);
    try {
        stage = 1;
        if (services().scannerPosition) origin = services().scannerPosition(this);
        stage = 2;
        stage = 3;
        // Outside a run the line from the scanner is drawn only to pixels that hold a point;
        // during a run it follows the pointer everywhere.
        if ((!passive || valid) && services().drawMeasuringLine) services().drawMeasuringLine(this, origin, world);
        stage = 4;
        if (services().showPickMarker) services().showPickMarker(this, world, true);
    } catch (const std::exception&) {
        if (services().message)
            services().message(format("Graphics Driver Bug has been caught, Please consider changing your graphics "
                                      "driver %f %f %f, %f %f %f %d",
                                      world.x, world.y, world.z, origin.x, origin.y, origin.z, stage)
                                   .c_str());
    }
    return text;
}

// Follows the pointer after the first pick: it moves the band and the 3D line and reports the
// distance so far. It adds no way point itself.
std::string BubbleViewer::trackLineEnd(int x, int y)
{
    MeasuringLineDataT* record = recordOf(this);
    if (!record || !view) return {};
    if (QApplication::mouseButtons() != Qt::NoButton) dragging = true;
    record->redraw = true;
    record->owner = this;
    record->pickX = x;
    record->pickY = y;
    TvBubbleView* shown = getActiveView();
    shown->setLastMousePosition(x, y);
    int column = 0, row = 0;
    shown->windowToBubblePixel(x, y, column, row);
    Vector current = shown->worldPointAt(x, y);
    WayPoint* previous = record->lastClicked();
    std::string note;
    double distance = 0;
    Vector deltas(0, 0, 0);
    if (previous) {
        // The same constraints in the same order as in pickPoint, so the distance shown while
        // moving is the one a click here would give.
        if (record->constrainXY) {
            current.x = previous->point.x;
            current.y = previous->point.y;
            note = "(Constrained in x and y). ";
        } else if (record->constrainZ) {
            current.z = previous->point.z;
            note = "(Constrained in z). ";
        }
        deltas = Vector(current.x - previous->point.x, current.y - previous->point.y, current.z - previous->point.z);
        distance = std::sqrt(deltas.x * deltas.x + deltas.y * deltas.y + deltas.z * deltas.z);
    }
    const std::string text =
        format("Position: [%s]. Image Coords: [%d, %d]<br>%sChange from previous position: [%s] (distance: %s%s).",
               positionText(this, current, 1).c_str(), column, row, note.c_str(), positionText(this, deltas, 0).c_str(),
               filterUnitsString(distance, false).c_str(), printUnits());
    // Taken from the scan, else from the bubble's data; 0 means the height is unknown and the
    // lower edge is not checked. With a height of 1000, rows 1 to 999 pass.
    const int height = scanImage ? scanImage->getSizeY() : (getStore() ? data->height : 0);
    if (row < 1 || (height > 0 && row >= height))
        record->pickValid = 0;
    else
        record->pickValid = !scanImage || scanImage->isValidAt(row, column) ? 1 : 0;
    // Noted even when the pixel is not valid, so that the band keeps up with the pointer over gaps
    // in the scan.
    record->markX = column;
    record->markY = row;
    drawRubberBand(record, false);
    if (previous && services().drawMeasuringLine) services().drawMeasuringLine(this, previous->point, current);
    return text;
}

std::string BubbleViewer::startStateHandleKeyPress(int key)
{
    std::cout << "BubbleViewer::startStateHandleKeyPress()" << std::endl;
    MeasuringLineDataT* record = recordOf(this);
    if (!record) return {};
    record->redraw = true;
    if (key == Qt::Key_Escape) {
        clear3DLine(this);
        drawRubberBand(record, true);
        // There are no finished picks to keep yet, so the record is cleared, unlike with Escape in
        // the line state.
        endRun(record, true);
    } else if (key == Qt::Key_Control) {
        // The owner is the viewer the pointer last moved over. The zoom has to open there,
        // although the key arrives at the viewer that began the run.
        auto* owner = static_cast<BubbleViewer*>(record->owner);
        if (owner && owner != this) return owner->startStateHandleKeyPress(key);
        openMeasuringZoom();
    }
    return {};
}

std::string BubbleViewer::lineStateHandleKeyPress(int key)
{
    MeasuringLineDataT* record = recordOf(this);
    if (!record) return {};
    record->redraw = true;
    switch (key) {
    case Qt::Key_Escape:
        clear3DLine(this);
        drawRubberBand(record, true);
        // The points picked so far are kept, since Escape is the usual end of a pipe run or a
        // structure.
        endRun(record, false);
        break;
    // Holds until a key is released; measuringKeyReleased then clears both constraints, whichever
    // key it was.
    case Qt::Key_Shift: record->constrainZ = true; break;
    case Qt::Key_Alt: record->constrainXY = true; break;
    case Qt::Key_Control: {
        auto* owner = static_cast<BubbleViewer*>(record->owner);
        if (owner && owner != this) return owner->lineStateHandleKeyPress(key);
        openMeasuringZoom();
        break;
    }
    default: break;
    }
    return {};
}

// Walks from each record's owner to the next and clears the constraints on the way, as another
// viewer may have a record of its own. A record met a second time ends the walk, so owners that
// point at each other cannot keep it going.
std::string BubbleViewer::measuringKeyReleased()
{
    std::set<MeasuringLineDataT*> seen;
    BubbleViewer* viewer = this;
    while (viewer) {
        MeasuringLineDataT* record = recordOf(viewer);
        if (!record || !seen.insert(record).second) break;
        record->constrainXY = record->constrainZ = false;
        auto* owner = static_cast<BubbleViewer*>(record->owner);
        viewer = owner != viewer ? owner : nullptr;
    }
    closeMeasuringZoom();
    return {};
}

// Null while the zoom window is closed, so callers need not ask separately whether it is open.
PlastorBubbleView* BubbleViewer::zoomChild() const
{
    auto* plastor = qobject_cast<PlastorBubbleView*>(view.get());
    if (!plastor || !plastor->isZoomWindowOpen()) return nullptr;
    return plastor->getZoomWindow();
}

void BubbleViewer::openMeasuringZoom()
{
    auto* plastor = qobject_cast<PlastorBubbleView*>(view.get());
    if (!plastor) return;
    // The zoom child opens at the last pointer position of the main view;
    // its picks belong to this run.
    if (!plastor->isZoomWindowOpen()) plastor->showZoomWindow();
    PlastorBubbleView* zoom = plastor->getZoomWindow();
    // Asked again because opening it may not have worked, for example when there is nothing to
    // zoom.
    if (!zoom || !plastor->isZoomWindowOpen()) return;
    // beginMeasuringRun lists only a zoom window that was open at that time; one opened later
    // would send its clicks past the run.
    if (measuringFilter && !measuringFilter->isListed(zoom)) measuringFilter->addWidget(zoom);
    zoom->setMouseTracking(true);
    // The zoom window opens without the modelled objects; a measurement
    // shows them, to pick against.
    zoom->toggleModelOverlay(false);
    zoom->show();
}

void BubbleViewer::closeMeasuringZoom()
{
    auto* plastor = qobject_cast<PlastorBubbleView*>(view.get());
    if (!plastor) return;
    // Fetched before closing, so that the widget can still be taken off the filter's list
    // afterwards.
    PlastorBubbleView* zoom = plastor->getZoomWindow();
    plastor->closeZoomWindow();
    if (measuringFilter && zoom) measuringFilter->removeWidget(zoom);
}

// The band needs a clicked point and the floating one after it, so it is taken away only when the
// last way point but one was clicked.
std::string BubbleViewer::pointerLeftView()
{
    MeasuringLineDataT* record = recordOf(this);
    if (!record) return {};
    const int n = record->wayPointCount();
    if (n >= 2 && record->markX >= 0) {
        Node<WayPoint>* secondLast = record->wayPoints.tail->prev;
        if (secondLast && secondLast->element->isClicked()) drawRubberBand(record, true);
    }
    // Negative marks keep drawRubberBand from drawing a band until the pointer is over the view
    // again.
    record->markX = record->markY = -1;
    return {};
}

void BubbleViewer::showPointerInfo(int x, int y)
{
    const std::string text = trackPointer(x, y, true);
    if (!text.empty()) status(text);
}

// Shows or removes the clicked polyline and the band to the pointer. The record's view flag and
// rubberBandShown are kept in step with it, as glDrawMeasuringBand goes by them when the overlay
// paints.
void BubbleViewer::drawRubberBand(MeasuringLineDataT* record, bool erase)
{
    TvBubbleView* target = activeView ? activeView : view.get();
    if (!record || !target) return;
    if (auto* plastor = qobject_cast<PlastorBubbleView*>(target); plastor && plastor->isModelOverlayPainting()) {
        // Over the model overlay the polyline and the band are drawn with GL
        // in the overlay's own frame, the one place its context is current:
        // here the record only says whether they show (its view flag) and
        // the overlay is asked for a frame.
        WayPoint* from = record->lastClicked();
        record->setViewFlag(!erase);
        rubberBandShown = !erase && from && record->markX >= 0 && record->markY >= 0;
        if (QWidget* overlay = plastor->getModelOverlayWidget()) overlay->update();
        target->update();
        return;
    }
    // The band lives in the view's overlay: erasing clears it, drawing draws
    // it afresh: the clicked picks as a polyline and the band from the last
    // clicked point to the band's end. A cleared overlay shows no polyline.
    target->clearOverlay();
    // Must be false before the polyline is drawn. With the flag still set, drawMeasuringPolyline
    // would first go over the old line to take it away, and on the cleared overlay that would draw
    // it instead.
    record->setViewFlag(false);
    rubberBandShown = false;
    if (!erase) {
        WayPoint* from = record->lastClicked();
        if (QPainter* painter = target->overlayPainter()) {
            // The polyline walks the way points; the run's current one stays.
            WayPoint* current = record->currentWayPoint;
            // The erase argument is true to get the white exclusive-or pen; with the flag just
            // cleared, the line is drawn once and nothing is removed.
            if (auto* plastor = qobject_cast<PlastorBubbleView*>(target))
                plastor->drawMeasuringPolyline(painter, record, QString(), false, 0, true, false);
            record->currentWayPoint = current;
            if (from && record->markX >= 0 && record->markY >= 0) {
                target->drawMeasureLine(painter, from->x, from->y, record->markX, record->markY, true, false, 0);
                rubberBandShown = true;
            }
        }
    }
    target->update();
}

void BubbleViewer::discardActiveAnnotations()
{
    // The viewers only show the annotation being measured; the store owns it
    // and deletes it once.
    auto clear = [](BubbleViewer* viewer) {
        if (!viewer) return;
        viewer->activeAnnotation = nullptr;
        for (BubbleViewer* child : viewer->children) child->activeAnnotation = nullptr;
    };
    // All viewers let go of the annotation before the store deletes it at the end, so that none is
    // left with a pointer to it.
    clear(this);
    if (parentViewer) clear(parentViewer);
    if (linkedViewer) clear(linkedViewer);
    for (BubbleViewer* joined : joinedViewers) clear(joined);
    if (AnnotationStore* store = inModelWindow(this) ? storeOf(this) : nullptr) store->discardActiveAnnotation();
}

// Gives the active annotation to the last viewer in the chain of linked ones and to its children.
// The set stops a ring: with A linked to B and B back to A, the walk ends at B. A linked viewer
// outside a model window ends it without any change.
void BubbleViewer::linkActiveAnnotation()
{
    if (!inModelWindow(this)) return;
    BubbleViewer* last = this;
    std::set<BubbleViewer*> seen{this};
    while (last->linkedViewer && seen.insert(last->linkedViewer).second) {
        last = last->linkedViewer;
        if (!inModelWindow(last)) return;
    }
    AnnotationStore* store = storeOf(last);
    if (!store) return;
    Annotation* active = store->getActiveAnnotation();
    last->activeAnnotation = active;
    for (BubbleViewer* child : last->children) child->activeAnnotation = active;
}

// The point is in scan coordinates, not world ones. Without a bubble both results are -1.
bool BubbleViewer::pointToPixel(const Vector& point, int& column, int& row)
{
    BubbleStore* bubble = getStore();
    column = row = -1;
    if (!bubble) return false;
    return bubble->directionToPixel(point, column, row, true);
}

// Carries a pixel of this viewer into the other viewer's bubble, by way of its scan point, the
// world and the other's scan coordinates. If there is no point or no place for it there, the pixel
// stays as it was.
void BubbleViewer::mapPixelFrom(BubbleViewer* other, int& column, int& row)
{
    if (!other) return;
    BubbleStore* mine = getStore();
    BubbleStore* theirs = other->getStore();
    if (mine && mine == theirs) {
        std::cout << "Doing nothing" << std::endl;
        return;
    }
    // A coordinate of -1 means none and comes out as -1 again. For column -1 and row 40 the point
    // is looked up at column 0, and only the row takes the mapped value.
    const bool noColumn = column == -1, noRow = row == -1;
    if (!scanImage || !view || !other->getView()) return;
    Vector p;
    if (!scanImage->getPointD(noColumn ? 0 : column, noRow ? 0 : row, p)) return;
    const Vector world = view->scanToWorld(p);
    const Vector there = other->getView()->worldToScanPoint(world);
    int c = -1, r = -1;
    if (other->pointToPixel(there, c, r)) {
        column = c;
        row = r;
    }
    if (noColumn) column = -1;
    if (noRow) row = -1;
}

// ---- commands

namespace {

BubbleViewer* activeViewer() { return BubbleViewer::getActiveViewer(); }

}  // namespace

void measureBubblePoints()
{
    BubbleViewer* viewer = activeViewer();
    if (!viewer) return;
    // Must come before the start, as the run takes its first pick mode from the kind.
    setBubbleMeasureKind(0);
    viewer->startMeasuring(bubblePointCallback, 2);
}

// Asks for a label and files the active annotation. Only a label already in use brings the
// question back; giving up or a database failure leaves the loop, and the annotation is then
// discarded. Returns whether it was filed.
bool storeMeasuredAnnotation(AnnotationStore* store, bool locked, BubbleViewer* viewer)
{
    if (!store) return false;
    std::vector<std::string> categories;
    store->getCategoryNames(categories);
    bool saved = false;
    while (Annotation* annotation = store->getActiveAnnotation()) {
        std::string label, category;
        if (!services().labelAnnotation) {
            reportUnsetSeam("bubbleMeasuringServices.labelAnnotation", true);
            break;
        }
        const bool answered = services().labelAnnotation(label, category, categories);
        // Leaving both fields empty counts as giving up; one of them is enough to go on.
        if (!answered || (label.empty() && category.empty())) break;
        annotation->label = label;
        annotation->category = category;
        if (!store->isNewAnnotation(*annotation)) {
            if (services().message) services().message("That label is already in use for an annotation.");
            continue;
        }
        const int code = annotation->insertIntoDatabase();
        // Both 0 and 7 are taken as success here.
        if (code != 0 && code != 7) {
            if (services().message)
                services().message(code == 28 ? "Failed to add annotation to database.\nAccess denied, check "
                                                "permissions."
                                              : "Failed to add annotation to database.\nUnknown error.");
            break;
        }
        store->findOrAddCategory(category);
        store->fileUnderFolder(*annotation);
        // Taken out of the active place before it is listed, so that a later
        // discardActiveAnnotation does not find and delete an annotation that is now filed.
        store->setActiveAnnotation(nullptr);
        store->addAnnotation(annotation);
        if (viewer) viewer->setActiveAnnotation(nullptr);
        saved = true;
        break;
    }
    if (!saved) {
        // The viewer's pointer goes first, because the next call deletes the annotation.
        if (viewer) viewer->setActiveAnnotation(nullptr);
        store->discardActiveAnnotation();
    }
    // Runs on success and failure alike, so that the lock taken by addBubbleAnnotation is not left
    // behind; it is skipped if the store no longer holds it.
    if (locked && store->holdsLock()) store->saveAndUnlock();
    return saved;
}

void addBubbleAnnotation()
{
    BubbleViewer* viewer = activeViewer();
    if (!viewer || !inModelWindow(viewer)) return;
    setBubbleMeasureKind(3);
    AnnotationStore* store = storeOf(viewer);
    bool refreshed = false;
    // The lock is asked for before the picking and held through it. Without it the annotation is
    // still measured and filed, but there is no save and unlock at the end.
    const bool locked = store && store->lockAndRefresh(refreshed) == 7;
    viewer->startMeasuring(bubblePointCallback, 1);
    storeMeasuredAnnotation(store, locked, viewer);
}

namespace {

// Shared by the pipe and structure commands. Everything that can refuse the command is asked
// before the kind is set, so a refusal leaves the earlier kind in place.
void collectPicks(int kind)
{
    BubbleViewer* viewer = activeViewer();
    if (!viewer) return;
    if (!inModelWindow(viewer)) {
        if (services().message) services().message("Invalid operation on a standalone scan");
        return;
    }
    if (services().receivingGroupReady && !services().receivingGroupReady(viewer, kind)) return;
    setBubbleMeasureKind(kind);
    if (kind == 6) {
        // Round sections are fitted as pipes: a new measurement of one pipe.
        pipeReportStart() = true;
        pipeMeasureRequested() = true;
        singlePipeMeasure() = true;
    }
    status(kind == 5 ? "Fit Pipe Run.  Use the mouse to pick pipe and elbow ends in the bubble window to make a pipe "
                       "run.  Press escape or right-click to finish."
                     : "Fit Structural Elements.  Use the mouse to pick element ends in the bubble window.  Press "
                       "escape or right-click to finish.");
    // Begins as a two-point run; the first pick raises the number wanted to 100, so in practice
    // the user ends it.
    viewer->startMeasuring(bubblePointCallback, 2);
}

}  // namespace

void fitBubblePipeRun() { collectPicks(5); }
void fitBubbleStructure() { collectPicks(6); }

// The seams declared here, in the list the start-up checks.
namespace {
// Given as a function, so that the table's members are read when the list calls it.
const SeamListing listedSeam("bubbleMeasuringServices", [] { return bubbleMeasuringServices().members(); });
}  // namespace
