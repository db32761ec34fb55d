// Measuring in the bubble view: the pick modes and the wheel, first and
// further picks with their log texts, constraints, the middle and right
// buttons, Escape, failed picks, the plane distance, the provisional
// annotation and a whole run through the nested loop.

#include "modeller/bubble/BubbleMeasuring.h"
#include "modeller/bubble/BubbleViewerCommands.h"
#include "modeller/bubble/BubbleViewer.h"

#include "modeller/annotations/Annotation.h"
#include "modeller/annotations/AnnotationStore.h"
#include "modeller/dialogs/core/NumberInputRules.h"
#include "modeller/shell/InputFilters.h"
#include "modeller/view3d/MeasuringRecords.h"
#include "scan/bubbles/BubbleStore.h"
#include "scan/tests/ScanImageFixtures.h"
#include "modeller/bubble/tests/BubblePictureData.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

QApplication* application()
{
    if (!QApplication::instance()) {
        static int argc = 1;
        static char* argv[] = {const_cast<char*>("bubble_measuring_test"), nullptr};
        new QApplication(argc, argv);
    }
    return static_cast<QApplication*>(QApplication::instance());
}

std::shared_ptr<BubbleData> pictureData(int width = 720, int height = 300)
{
    return bubbleData({.width = width, .height = height, .rangeMm = 5000});
}

// A scan whose points lie on the wall y = 5 (x and z from the pixel), valid
// everywhere but column 10.
class WallScan : public WZCImage {
public:
    // Takes the column first, while isValid below takes the row first. Column 300 and row 150 give
    // the point (3, 5, 1.5).
    bool getPointD(int column, int row, Vector& point) override
    {
        point = Vector(column * 0.01, 5.0, row * 0.01);
        return true;
    }
    int isValid(int row, int column) override { return column != 10 && row >= 0; }
};

// What the replaced services record and what they answer with. SetUp makes a new one for each
// test, so counts and logs start empty.
struct Seen {
    MeasuringLineDataT record;
    std::vector<std::string> log;
    std::vector<std::string> status;
    std::vector<std::string> messages;
    int pushes = 0, pops = 0;
    // Set to false to act as a standalone scan, where structural picks are refused.
    bool modelWindow = true;
    AnnotationStore* store = nullptr;
    // Counts the labels already given and so is also the index of the next answer.
    int labelAsks = 0;
    std::vector<std::pair<std::string, std::string>> labels;  // answers in order
};
// The service lambdas capture nothing and reach the current test's state through this pointer. It
// is set from SetUp to TearDown and null otherwise.
Seen* seen = nullptr;

// Window pixel (x, y) measures as the world point (x, y, 100 - y) / 10;
// (x 7, any y) fails as a pipe fit would.
Vector planeCallback(Vector& result, BubbleViewer*, int x, int y, void*)
{
    // A zero vector is what the run takes as a failed fit. Window pixel (40, 50) gives (4, 5, 5)
    // and (70, 30) gives (7, 3, 7); the expected values in the tests follow from this.
    result = x == 7 ? Vector(0, 0, 0) : Vector(x / 10.0, y / 10.0, (100 - y) / 10.0);
    return result;
}

class BubbleMeasuringTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        application();
        state = std::make_unique<Seen>();
        seen = state.get();
        // Copied before the first service is replaced, so that TearDown can put the earlier set
        // back.
        saved = bubbleMeasuringServices();
        BubbleMeasuringServices& s = bubbleMeasuringServices();
        s.record = [](BubbleViewer*) { return &seen->record; };
        s.isModelWindow = [](BubbleViewer*) { return seen->modelWindow; };
        s.annotationStore = [](BubbleViewer*) { return seen->store; };
        s.formatPosition = [](BubbleViewer*, const Vector& p, int) {
            char text[96];
            std::snprintf(text, sizeof text, "%.2f, %.2f, %.2f", p.x, p.y, p.z);
            return std::string(text);
        };
        s.drawMeasuringLine = [](BubbleViewer*, const Vector&, const Vector&) {};
        s.showPickMarker = [](BubbleViewer*, const Vector&, bool) {};
        s.scannerPosition = [](BubbleViewer*) { return Vector(0, 0, 0); };
        s.status = [](const char* text, const char*) { seen->status.push_back(text); };
        s.log = [](const char* text) { seen->log.push_back(text); };
        s.pushCursor = [](BubbleViewer*) { ++seen->pushes; };
        s.popCursor = [](BubbleViewer*) { ++seen->pops; };
        s.cursorStack = [](BubbleViewer*) -> VxCursor* { return nullptr; };
        s.otherScanViewers = [](BubbleViewer*) { return std::vector<BubbleViewer*>(); };
        s.buildPipeRun = nullptr;
        s.buildStructuralElements = nullptr;
        s.message = [](const char* text) { seen->messages.push_back(text); };
        // Plays the label dialog from the scripted answers. Once they are used up it returns
        // false, which counts as the user cancelling, so a command that asks again comes to an
        // end.
        s.labelAnnotation = [](std::string& label, std::string& category, const std::vector<std::string>&) {
            if (seen->labelAsks >= int(seen->labels.size())) return false;
            label = seen->labels[std::size_t(seen->labelAsks)].first;
            category = seen->labels[std::size_t(seen->labelAsks)].second;
            ++seen->labelAsks;
            return true;
        };
        setBubblePickOnly(false);
        data = pictureData();
        ASSERT_TRUE(data);
    }
    void TearDown() override
    {
        // The services go back first, since the replaced ones read through seen, which is cleared
        // below.
        bubbleMeasuringServices() = saved;
        setBubbleResultCallback(nullptr);
        setBubbleMeasureKind(0);
        seen = nullptr;
    }
    // Makes a viewer with a 200 by 100 window centred on column 300, row 150 at zoom 1. The
    // addresses of node and window serve only as identities, so the viewers of one test belong to
    // the same scan. The image is rendered here so that the pixel mapping can be used at once.
    std::unique_ptr<BubbleViewer> viewer(WZCImage* scan = nullptr)
    {
        auto v = std::make_unique<BubbleViewer>(nullptr, &node, scan, "", true, data, &window);
        v->getView()->setViewMode(1);
        v->getView()->setZoom(1);
        v->getView()->setViewSize(200, 100);
        v->getView()->setCentre(300, 150);
        v->getView()->renderImage();
        return v;
    }
    // The state a run starts in, without its nested loop.
    void begin(BubbleViewer& v, int kind, int points, BubbleResultCallback callback = planeCallback)
    {
        // The kind has to be set before the run begins, because the first pick mode follows from
        // it: kind 0 begins in mode 20, kind 5 in mode 0.
        setBubbleMeasureKind(kind);
        v.beginMeasuringRun(callback, points);
    }
    // Calls the handler directly, without an event loop. The detail is the button, the key or the
    // wheel step, depending on the type, and key events pass -1 for both coordinates. A true
    // result means that the run is over.
    bool event(BubbleViewer& v, int type, int detail, int x, int y)
    {
        return v.handleMeasuringEvent(v.getView(), type, detail, x, y);
    }
    // Moves the pointer to the place before pressing, as a real mouse does. Only the result of the
    // press is returned.
    bool click(BubbleViewer& v, int x, int y, int button = Qt::LeftButton)
    {
        event(v, QEvent::MouseMove, 0, x, y);
        return event(v, QEvent::MouseButtonPress, button, x, y);
    }

    std::unique_ptr<Seen> state;
    BubbleMeasuringServices saved;
    std::shared_ptr<BubbleData> data;
    int node = 0, window = 0;
};

TEST(BubblePickModes, TableWheelAndPicksLeadFromModeToMode)
{
    struct Row {
        int mode, cursor, kind, orientation;
    };
    for (const Row& r : {Row{0, 5, 0, 0}, Row{1, 6, 2, 0}, Row{2, 7, 3, 0}, Row{3, 8, 4, 0}, Row{10, 9, 5, 0},
                         Row{11, 10, 6, 2}, Row{12, 11, 6, 1}, Row{13, 12, 7, 2}, Row{14, 13, 7, 1}, Row{15, 14, 8, 0},
                         Row{16, 15, 10, 1}, Row{17, 16, 10, 2}, Row{18, 17, 9, 0}, Row{20, 18, 11, 0},
                         Row{21, 19, 12, 0}}) {
        // Declared inside the loop, so an entry that is not filled in cannot pass with the values
        // of the row before.
        BubblePickMode m;
        ASSERT_TRUE(bubblePickModeEntry(r.mode, m)) << r.mode;
        EXPECT_EQ(m.cursor, r.cursor) << r.mode;
        EXPECT_EQ(m.elementKind, r.kind) << r.mode;
        EXPECT_EQ(m.orientation, r.orientation) << r.mode;
    }
    BubblePickMode none;
    // 4 and 19 are gaps in the numbering: the lookup reports them as unknown although they lie
    // between valid modes.
    EXPECT_FALSE(bubblePickModeEntry(4, none));
    EXPECT_FALSE(bubblePickModeEntry(19, none));

    // The wheel: kind 5 cycles 0-2, kind 6 10-18, kind 0 toggles point and plane.
    EXPECT_EQ(wheelPickMode(5, 2, true), 0);
    EXPECT_EQ(wheelPickMode(5, 0, false), 2);
    EXPECT_EQ(wheelPickMode(5, 1, true), 2);
    EXPECT_EQ(wheelPickMode(6, 18, true), 10);
    EXPECT_EQ(wheelPickMode(6, 10, false), 18);
    EXPECT_EQ(wheelPickMode(6, 13, true), 14);
    EXPECT_EQ(wheelPickMode(0, 20, true), 21);
    EXPECT_EQ(wheelPickMode(0, 21, false), 20);
    EXPECT_EQ(wheelPickMode(3, 0, true), 0) << "no wheel modes in an annotation run";

    // The first pick of a pipe run goes from mode 0 to 1, and further picks then swap between 1
    // and 0. The structural modes behave differently: 10 leads to 11, and any of 11 to 18 leads
    // back to 10.
    EXPECT_EQ(pickModeAfterFirstPick(0), 1);
    EXPECT_EQ(pickModeAfterFirstPick(10), 11);
    EXPECT_EQ(pickModeAfterFirstPick(2), 2);
    for (int mode : {0, 2}) EXPECT_EQ(pickModeAfterFurtherPick(mode), 1);
    EXPECT_EQ(pickModeAfterFurtherPick(1), 0);
    for (int mode = 11; mode <= 18; ++mode) EXPECT_EQ(pickModeAfterFurtherPick(mode), 10) << mode;
    EXPECT_EQ(pickModeAfterFurtherPick(3), 3);
    EXPECT_EQ(pickModeAfterFurtherPick(10), 10);
    EXPECT_EQ(pickModeAfterFurtherPick(21), 20) << "a plane pick is followed by a point pick";
    EXPECT_EQ(initialPickMode(0), 20);
    EXPECT_EQ(initialPickMode(6), 10);
    EXPECT_EQ(initialPickMode(5), 0);
    EXPECT_EQ(initialPickMode(3), 0);
}

TEST_F(BubbleMeasuringTest, TwoPointsReportTheirDistanceAndEndTheRun)
{
    auto v = viewer();
    begin(*v, 0, 2);
    auto* view = qobject_cast<PlastorBubbleView*>(v->getView());
    ASSERT_TRUE(view);
    EXPECT_EQ(v->getPickMode(), 20);
    EXPECT_EQ(view->getPickCursor(), 18);

    EXPECT_FALSE(click(*v, 40, 50));
    EXPECT_EQ(seen->record.state, 1);
    // The first pick writes two entries, a rule that separates the measurements and then the
    // heading with the point.
    ASSERT_EQ(seen->log.size(), 2u);
    EXPECT_EQ(seen->log[0], "<qt><hr></qt>");
    int c = 0, r = 0;
    // The expected bubble pixel comes from the view's own mapping, so the test does not depend on
    // how the view places the picture in its window.
    v->getView()->windowToBubblePixel(40, 50, c, r);
    EXPECT_EQ(seen->log[1], "<qt><b><u>Measure Points in 2D</u></b><br><b><i>      Point 1</i></b>: [4.00, 5.00, "
                            "5.00]. [X,Y]: [" +
                                std::to_string(c) + ", " + std::to_string(r) + "]</qt>");

    EXPECT_TRUE(click(*v, 70, 50)) << "the second point completes the measurement";
    EXPECT_EQ(seen->record.state, 2);
    EXPECT_EQ(seen->pops, 1);
    ASSERT_EQ(seen->log.size(), 3u);
    v->getView()->windowToBubblePixel(70, 50, c, r);
    // The points are (4, 5, 5) and (7, 5, 5). The distance is 3, and the deltas are the first
    // point minus the second, hence -3.00 in x.
    EXPECT_EQ(seen->log[2], "<qt>      <b><i>Point 2</i></b>: [7.00, 5.00, 5.00]. [X,Y]: [" + std::to_string(c) + ", " +
                                std::to_string(r) +
                                "]<br>      <b><i>Distance between points</i></b> = " + filterUnitsString(3.0, false) +
                                " m (deltas: [-3.00, 0.00, 0.00]).</qt>");
    EXPECT_EQ(seen->record.clickedCount(), 2);
}

TEST_F(BubbleMeasuringTest, AFailedPickMakesNoPointFirstOrLater)
{
    auto v = viewer();
    begin(*v, 0, 2);
    // The first pick's fit fails: nothing is recorded, not a point at the origin.
    click(*v, 7, 50);
    EXPECT_EQ(seen->record.state, 0);
    EXPECT_EQ(seen->record.clickedCount(), 0);
    EXPECT_TRUE(seen->log.empty());

    click(*v, 40, 50);
    ASSERT_EQ(seen->record.state, 1);
    const std::size_t logged = seen->log.size();
    // A further pick that fails leaves the record as it was.
    click(*v, 7, 60);
    EXPECT_EQ(seen->record.state, 1);
    EXPECT_EQ(seen->record.clickedCount(), 1);
    EXPECT_EQ(seen->log.size(), logged);
    ASSERT_TRUE(seen->record.lastClicked());
    // The last clicked point is still the one from column 40, so the failed pick neither replaced
    // nor moved it.
    EXPECT_DOUBLE_EQ(seen->record.lastClicked()->point.x, 4.0);
}

TEST_F(BubbleMeasuringTest, ShiftAndAltConstrainTheSecondPointUntilAKeyIsReleased)
{
    struct Case {
        int key;
        const char* note;
        double x, y, z;
    };
    // The first point is (4, 5, 5) and the free second one would be (7, 3, 7). Shift keeps the
    // first point's z and gives (7, 3, 5); Alt keeps its x and y and gives (4, 5, 7).
    for (const Case& k : {Case{Qt::Key_Shift, "(Constrained in z). ", 7.0, 3.0, 5.0},
                          Case{Qt::Key_Alt, "(Constrained in x and y). ", 4.0, 5.0, 7.0}}) {
        auto v = viewer();
        // All cases share one Seen, so the log is emptied to keep the last case's note from
        // satisfying this one.
        seen->log.clear();
        begin(*v, 0, 2);
        click(*v, 40, 50);
        // Releasing any key lifts both constraints.
        seen->record.constrainZ = seen->record.constrainXY = true;
        // The key is neither Shift nor Alt, which shows that the release of any key lifts both
        // constraints, not only the one that belongs to it.
        event(*v, QEvent::KeyRelease, Qt::Key_A, -1, -1);
        EXPECT_FALSE(seen->record.constrainZ);
        EXPECT_FALSE(seen->record.constrainXY);

        // The key stays down through the move and the click. Releasing it before the press would
        // lift the constraint.
        event(*v, QEvent::KeyPress, k.key, -1, -1);
        event(*v, QEvent::MouseMove, 0, 70, 30);
        ASSERT_FALSE(seen->status.empty());
        EXPECT_NE(seen->status.back().find(k.note), std::string::npos) << seen->status.back();
        click(*v, 70, 30);
        ASSERT_TRUE(seen->record.lastClicked());
        EXPECT_DOUBLE_EQ(seen->record.lastClicked()->point.x, k.x) << k.note;
        EXPECT_DOUBLE_EQ(seen->record.lastClicked()->point.y, k.y) << k.note;
        EXPECT_DOUBLE_EQ(seen->record.lastClicked()->point.z, k.z) << k.note;
        EXPECT_NE(seen->log.back().find(k.note), std::string::npos);
    }
}

TEST_F(BubbleMeasuringTest, MiddleRemovesTheLastPointRightEndsTheRun)
{
    auto v = viewer();
    begin(*v, 5, 2);
    click(*v, 40, 50);
    // The run was started for 2 points, but kind 5 raises the number wanted to 100. That is why
    // the second and third pick below do not end it.
    EXPECT_EQ(seen->record.getPointsWanted(), 100) << "pipe-run picks go on pick after pick";
    click(*v, 60, 50);
    click(*v, 80, 50);
    EXPECT_EQ(seen->record.clickedCount(), 3);
    // Takes back the third pick and adds none of its own: the count goes from 3 to 2 and the run
    // stays in state 1, ready for more.
    click(*v, 90, 50, Qt::MiddleButton);
    EXPECT_EQ(seen->record.clickedCount(), 2);
    EXPECT_EQ(seen->record.state, 1);
    EXPECT_TRUE(click(*v, 90, 50, Qt::RightButton));
    EXPECT_EQ(seen->record.state, 2);
    EXPECT_EQ(seen->record.clickedCount(), 2) << "the right click adds no point";
}

TEST_F(BubbleMeasuringTest, PipeRunPicksAlternateBetweenElements)
{
    auto v = viewer();
    begin(*v, 5, 2);
    EXPECT_EQ(v->getPickMode(), 0);
    click(*v, 40, 50);  // a break, then the pipe's first end
    EXPECT_EQ(v->getPickMode(), 1);
    click(*v, 60, 50);
    EXPECT_EQ(v->getPickMode(), 0);
    click(*v, 80, 50);
    EXPECT_EQ(v->getPickMode(), 1);
    // The wheel chooses the next element: forward from 1 is the elbow.
    event(*v, QEvent::Wheel, 120, 80, 50);
    EXPECT_EQ(v->getPickMode(), 2);
    EXPECT_EQ(qobject_cast<PlastorBubbleView*>(v->getView())->getPickCursor(), 7);
    click(*v, 100, 50);
    std::vector<int> kinds;
    // The four picks were made in modes 0, 1, 0 and 2, whose element kinds in the mode table are
    // 0, 2, 0 and 3. The mode at the time of the pick decides the kind, not the mode that follows
    // it.
    for (Node<Object>* n = seen->record.objects.head; n; n = n->next) kinds.push_back(n->element->kind);
    EXPECT_EQ(kinds, (std::vector<int>{0, 2, 0, 3}));
}

TEST_F(BubbleMeasuringTest, EscapeResetsInTheFirstStateAndKeepsTheLineLater)
{
    auto v = viewer();
    begin(*v, 0, 2);
    // Only a move and no press, so the run is still in its first state when Escape comes.
    event(*v, QEvent::MouseMove, 0, 40, 50);
    EXPECT_TRUE(event(*v, QEvent::KeyPress, Qt::Key_Escape, -1, -1));
    EXPECT_EQ(seen->record.state, 2);
    // Counts all way points, clicked or not, so one that merely follows the pointer must be gone
    // as well.
    EXPECT_EQ(seen->record.wayPointCount(), 0);

    auto w = viewer();
    begin(*w, 5, 2);
    click(*w, 40, 50);
    click(*w, 60, 50);
    // The same key in a later state also ends the run, but here the clicked points are kept.
    EXPECT_TRUE(event(*w, QEvent::KeyPress, Qt::Key_Escape, -1, -1));
    EXPECT_EQ(seen->record.state, 2);
    EXPECT_EQ(seen->record.clickedCount(), 2) << "the picks stay for the fits after the run";
}

TEST_F(BubbleMeasuringTest, WheelTogglesPointAndPlanePicks)
{
    auto v = viewer();
    begin(*v, 0, 2);
    auto* view = qobject_cast<PlastorBubbleView*>(v->getView());
    event(*v, QEvent::Wheel, 120, 40, 50);
    // Kind 0 has just the modes 20 and 21, so a step in either direction changes to the other one.
    EXPECT_EQ(v->getPickMode(), 21);
    EXPECT_EQ(view->getPickCursor(), 19);
    EXPECT_EQ(seen->record.getPointsWanted(), 2) << "point and plane picks stay a two-point measurement";
    event(*v, QEvent::Wheel, -120, 40, 50);
    EXPECT_EQ(v->getPickMode(), 20);
    EXPECT_EQ(view->getPickCursor(), 18);
}

TEST_F(BubbleMeasuringTest, APlaneAndAPointGiveThePerpendicularDistance)
{
    WallScan scan;
    // The scan is given the size of the bubble picture, 720 by 300, so that the picture's pixels
    // have scan points behind them.
    makeScan(scan, 720, 300);
    auto v = viewer(&scan);
    ASSERT_EQ(v->getScanImage(), &scan);
    begin(*v, 0, 2);
    event(*v, QEvent::Wheel, 120, 40, 50);  // plane
    click(*v, 40, 50);
    // The wheel toggles, so a second turn goes from plane back to point.
    event(*v, QEvent::Wheel, 120, 70, 50);  // point
    click(*v, 70, 50);
    ASSERT_FALSE(seen->log.empty());
    // The wall is y = 5 and the point's y is its window row / 10: row 50
    // lies on the wall, row 80 three metres off it.
    EXPECT_NE(seen->log.back().find("Perpendicular Distance to Plane</i></b> = " + filterUnitsString(0.0, false) + " m"), std::string::npos)
        << seen->log.back();

    auto w = viewer(&scan);
    seen->log.clear();
    begin(*w, 0, 2);
    event(*w, QEvent::Wheel, 120, 40, 50);
    click(*w, 40, 50);
    event(*w, QEvent::Wheel, 120, 70, 80);
    // Row 80 measures as y = 80 / 10 = 8, and 8 - 5 leaves 3 to the wall. The x and z of the pick
    // play no part in a distance perpendicular to y = 5.
    click(*w, 70, 80);  // y 8: three metres off the wall
    ASSERT_FALSE(seen->log.empty());
    EXPECT_NE(seen->log.back().find("Perpendicular Distance to Plane</i></b> = " + filterUnitsString(3.0, false) + " m"), std::string::npos)
        << seen->log.back();

    // A pick on a pixel without scan data is ignored.
    auto u = viewer(&scan);
    // Moves the view to the left part of the picture, so that column 10, the one without scan
    // data, comes into the window.
    u->getView()->setCentre(60, 150);
    u->getView()->renderImage();
    begin(*u, 0, 2);
    int c = 0, r = 0;
    int x = 1;
    // Looks for the window position that shows column 10 instead of working it out. If there is
    // none, x ends at 200 and the assertion below stops the test.
    for (; x < 200; ++x)
        if (u->getView()->windowToBubblePixel(x, 50, c, r) && c == 10) break;
    ASSERT_LT(x, 200);
    seen->log.clear();
    click(*u, x, 50);
    // The callback would have delivered a point for this pixel, so it is the scan's validity test
    // that turns the pick away.
    EXPECT_EQ(seen->record.clickedCount(), 0);
    EXPECT_TRUE(seen->log.empty());
}

TEST_F(BubbleMeasuringTest, AnAnnotationRunEndsAtTheFirstPickWithItsProvisionalAnnotation)
{
    AnnotationStore store;
    seen->store = &store;
    auto v = viewer();
    begin(*v, 3, 1);
    // An annotation run wants one point, so the very first press already returns true and leaves
    // the state at 2.
    EXPECT_TRUE(click(*v, 40, 50));
    EXPECT_EQ(seen->record.state, 2);
    ASSERT_EQ(seen->log.size(), 2u);
    EXPECT_EQ(seen->log[0], "<qt><hr></qt>");
    EXPECT_EQ(seen->log[1].rfind("<qt><b><u>Add Annotation</u></b><br><b><i>      Point</i></b>: [4.00, 5.00, 5.00]",
                                 0),
              0u)
        << seen->log[1];
    ASSERT_TRUE(store.getActiveAnnotation());
    EXPECT_EQ(store.getActiveAnnotation()->label, "Active Measurement");
    EXPECT_EQ(store.getActiveAnnotation()->type, 112);
    EXPECT_DOUBLE_EQ(store.getActiveAnnotation()->end1.point.x, 4.0);

    // The tools' one-point pick logs nothing.
    seen->log.clear();
    // A global switch, so it is set just before the run and taken back right after the click; the
    // log must stay empty in between.
    setBubblePickOnly(true);
    begin(*v, 3, 1);
    click(*v, 50, 50);
    setBubblePickOnly(false);
    EXPECT_TRUE(seen->log.empty());
    ASSERT_TRUE(store.getActiveAnnotation());
    // The store holds one active annotation at a time: the point is now x = 50 / 10 = 5 and no
    // longer the 4 of the first run.
    EXPECT_DOUBLE_EQ(store.getActiveAnnotation()->end1.point.x, 5.0) << "the earlier one was discarded";
    // The store is local to this test, so the service must stop handing out its address before it
    // is destroyed.
    seen->store = nullptr;
}

TEST_F(BubbleMeasuringTest, MappingBetweenViewersOfOneBubbleLeavesThePixel)
{
    auto a = viewer();
    auto b = viewer();
    int c = 123, r = 45;
    a->mapPixelFrom(b.get(), c, r);
    EXPECT_EQ(c, 123);
    EXPECT_EQ(r, 45);
    // -1 stands for no pixel and has to come through the mapping unchanged too.
    c = -1;
    r = -1;
    a->mapPixelFrom(b.get(), c, r);
    EXPECT_EQ(c, -1);
    EXPECT_EQ(r, -1);
}

TEST_F(BubbleMeasuringTest, AWholeRunThroughTheNestedLoop)
{
    auto v = viewer();
    setBubbleMeasureKind(0);
    // Sends real mouse events to the view, so that they pass through the installed filter instead
    // of going straight to the handler. sendEvent returns only after the event has been handled,
    // so the steps keep their order.
    auto send = [&](QEvent::Type type, int x, int y) {
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent e(type, QPointF(x, y), QPointF(x, y), button,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(v->getView(), &e);
    };
    // startMeasuring blocks in its nested loop, so the clicks are queued beforehand and delivered
    // from inside it. The second press completes the two points and ends the loop; without it the
    // call would not return.
    QTimer::singleShot(0, [&] {
        // The filter is there only while a run lasts; after the run it is expected to be null
        // again.
        EXPECT_TRUE(getBubbleMeasuringFilter());
        send(QEvent::MouseMove, 40, 50);
        send(QEvent::MouseButtonPress, 40, 50);
        send(QEvent::MouseButtonRelease, 40, 50);
        send(QEvent::MouseMove, 70, 50);
        send(QEvent::MouseButtonPress, 70, 50);
    });
    EXPECT_EQ(v->startMeasuring(planeCallback, 2), 1);
    EXPECT_EQ(getBubbleMeasuringFilter(), nullptr);
    EXPECT_EQ(getBubbleResultCallback(), nullptr);
    EXPECT_EQ(seen->record.state, 2);
    EXPECT_EQ(seen->pushes, 1);
    EXPECT_EQ(seen->pops, 1);
    ASSERT_EQ(seen->log.size(), 3u);
    EXPECT_NE(seen->log[2].find("Distance between points</i></b> = " + filterUnitsString(3.0, false) + " m"), std::string::npos) << seen->log[2];
    // Returns at once, so no timer has to be queued to end it.
    EXPECT_EQ(v->startMeasuring(nullptr, 2), 0) << "no callback, no run";
}

TEST_F(BubbleMeasuringTest, TheAnnotationCommandReleasesTheStoreLockOnEveryPath)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    AnnotationStore store;
    // Opened on a file in a temporary directory, which is removed together with the test's local
    // objects.
    store.openFile(dir.filePath("model.ann").toStdString());
    ASSERT_FALSE(store.holdsLock());
    seen->store = &store;
    auto v = viewer();
    v->activate();
    ASSERT_EQ(BubbleViewer::getActiveViewer(), v.get());
    struct Case {
        std::vector<std::pair<std::string, std::string>> answers;
        std::size_t annotations;
        std::size_t messages;
    };
    // Cancelled; stored; a label in use asked again and then left empty.
    for (const Case& k : {Case{{}, 0, 0}, Case{{{"valve", "Pipes"}}, 1, 0},
                          Case{{{"valve", "Pipes"}, {"", ""}}, 1, 1}}) {
        seen->labels = k.answers;
        // Starts the scripted answers from the first one again for this case.
        seen->labelAsks = 0;
        seen->messages.clear();
        // One press is enough to end the pick of an annotation run, and the label is asked for
        // after it.
        QTimer::singleShot(0, [&] {
            QMouseEvent move(QEvent::MouseMove, QPointF(40, 50), QPointF(40, 50), Qt::NoButton, Qt::NoButton,
                             Qt::NoModifier);
            QApplication::sendEvent(v->getView(), &move);
            QMouseEvent press(QEvent::MouseButtonPress, QPointF(40, 50), QPointF(40, 50), Qt::LeftButton,
                              Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(v->getView(), &press);
        });
        addBubbleAnnotation();
        // The lock has to be free whether the label was cancelled, stored or refused; one that
        // stayed held would carry over into the next case.
        EXPECT_FALSE(store.holdsLock()) << k.answers.size() << " answers: the lock is released";
        EXPECT_EQ(store.count(), k.annotations) << k.answers.size();
        EXPECT_EQ(store.getActiveAnnotation(), nullptr) << "nothing provisional is left";
        ASSERT_EQ(seen->messages.size(), k.messages);
        if (k.messages) {
            EXPECT_EQ(seen->messages[0], "That label is already in use for an annotation.");
        }
    }
    seen->store = nullptr;
}

TEST_F(BubbleMeasuringTest, CommandsStartTheirRunsOnTheActiveViewer)
{
    // Called before any viewer is activated. The command has to return without pushing a cursor,
    // or it would wait in a loop that nothing here ends.
    bubbleMeasure1();
    EXPECT_EQ(seen->pushes, 0) << "no active viewer, no run";
    auto v = viewer();
    v->activate();
    // The Escape comes from inside the command's own loop and ends the run before a point is
    // picked.
    QTimer::singleShot(0, [&] {
        EXPECT_EQ(getBubbleMeasureKind(), 0);
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(v->getView(), &escape);
    });
    bubbleMeasure1();
    EXPECT_EQ(seen->pushes, 1);
    EXPECT_EQ(seen->record.state, 2);
    EXPECT_EQ(getBubbleMeasureKind(), 0);

    // Structural picks need a model: a scan of its own is refused.
    seen->modelWindow = false;
    bubbleMeasure7();
    // Still the one push from the run before: the refusal comes before a cursor is pushed or a
    // loop entered, so no Escape is queued for this command.
    EXPECT_EQ(seen->pushes, 1);
    ASSERT_EQ(seen->messages.size(), 1u);
    EXPECT_EQ(seen->messages[0], "Invalid operation on a standalone scan");
}

TEST_F(BubbleMeasuringTest, SpaceHeldNavigatesInsteadOfPicking)
{
    auto v = viewer();
    begin(*v, 0, 2);
    // While Space is down a press belongs to navigation. The run itself goes on in state 0, so
    // after the release the same click counts as the first pick.
    event(*v, QEvent::KeyPress, Qt::Key_Space, -1, -1);
    EXPECT_TRUE(isBubbleNavigationMode());
    click(*v, 40, 50);
    EXPECT_EQ(seen->record.clickedCount(), 0) << "a press while navigating picks nothing";
    EXPECT_EQ(seen->record.state, 0);
    event(*v, QEvent::KeyRelease, Qt::Key_Space, -1, -1);
    EXPECT_FALSE(isBubbleNavigationMode());
    click(*v, 40, 50);
    EXPECT_EQ(seen->record.clickedCount(), 1);
    EXPECT_EQ(seen->record.state, 1);
}

}  // namespace
