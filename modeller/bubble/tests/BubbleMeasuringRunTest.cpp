// A measuring run over the viewers of several scans of a model: the joined
// scans show the run's cursor stack while it lasts and their own after it.
#include "modeller/bubble/BubbleMeasuring.h"
#include "modeller/bubble/BubbleViewer.h"
#include "modeller/view3d/MeasuringRecords.h"
#include "scan/bubbles/BubbleStore.h"
#include "modeller/bubble/tests/BubblePictureData.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

// QApplication keeps references to argc and argv, so both are static and outlive this call. An
// application that already exists is used again, as there may be only one in a process.
QApplication* application()
{
    if (!QApplication::instance()) {
        static int argc = 1;
        static char* argv[] = {const_cast<char*>("bubble_run_test"), nullptr};
        new QApplication(argc, argv);
    }
    return static_cast<QApplication*>(QApplication::instance());
}

std::shared_ptr<BubbleData> flatData()
{
    return bubbleData({.width = 360, .height = 150, .grey = 100});
}

MeasuringLineDataT runRecord;
// Only the address of this byte matters: it serves as a cursor stack that is not null and can be
// recognised in the recorded joins. Nothing here reads through it.
char runStack = 0;
// What the otherScanViewers service answers. The lambda copies it at the time of the call, so the
// test changes the set of viewers between two runs.
std::vector<BubbleViewer*> others;
// The viewer and stack of each joinCursorStack call, in the order of the calls.
std::vector<std::pair<BubbleViewer*, VxCursor*>> joins;
// The viewers given back their own stack, in the order of the calls.
std::vector<BubbleViewer*> owns;

}  // namespace

TEST(BubbleMeasuringRun, JoinedScansShareTheRunsCursorStackUntilItEnds)
{
    application();
    const BubbleMeasuringServices saved = bubbleMeasuringServices();
    BubbleMeasuringServices& s = bubbleMeasuringServices();
    s.record = [](BubbleViewer*) { return &runRecord; };
    s.pushCursor = [](BubbleViewer*) {};
    s.popCursor = [](BubbleViewer*) {};
    s.cursorStack = [](BubbleViewer*) { return reinterpret_cast<VxCursor*>(&runStack); };
    s.status = [](const char*, const char*) {};
    s.log = [](const char*) {};
    s.drawMeasuringLine = [](BubbleViewer*, const Vector&, const Vector&) {};
    s.showPickMarker = [](BubbleViewer*, const Vector&, bool) {};
    s.buildPipeRun = nullptr;
    s.buildStructuralElements = nullptr;
    s.otherScanViewers = [](BubbleViewer*) { return others; };
    s.joinCursorStack = [](BubbleViewer* v, VxCursor* stack) { joins.emplace_back(v, stack); };
    s.ownCursorStack = [](BubbleViewer* v) { owns.push_back(v); };

    std::shared_ptr<BubbleData> data = flatData();
    ASSERT_TRUE(data);
    // The addresses of these integers serve as scan nodes and window. Two viewers show the same
    // scan when they were given the same node address, as first and firstsPanorama are.
    int nodes[3] = {0, 0, 0}, window = 0;
    BubbleViewer mine(nullptr, &nodes[0], nullptr, "", true, data, &window);
    BubbleViewer first(nullptr, &nodes[1], nullptr, "", true, data, &window);
    BubbleViewer firstsPanorama(nullptr, &nodes[1], nullptr, "", true, data, &window);
    BubbleViewer second(nullptr, &nodes[2], nullptr, "", true, data, &window);

    // Alone, the run shares and gives back nothing.
    others.clear();
    mine.beginMeasuringRun(bubblePointCallback, 2);
    mine.finishMeasuringRun();
    // Not even the run's own viewer is given its stack back here, since nothing was shared.
    EXPECT_TRUE(joins.empty());
    EXPECT_TRUE(owns.empty());

    others = {&first, &firstsPanorama, &second};
    mine.beginMeasuringRun(bubblePointCallback, 2);
    // Joining and sharing count differently: the three viewers all join the run, but the stack is
    // shared once per node. first and firstsPanorama both have nodes[1], so only first and second
    // appear in joins.
    EXPECT_EQ(mine.getJoinedViewers().size(), 3u);
    const VxCursor* stack = reinterpret_cast<VxCursor*>(&runStack);
    ASSERT_EQ(joins.size(), 2u) << "one join per scan node";
    EXPECT_EQ(joins[0], std::make_pair(&first, const_cast<VxCursor*>(stack)));
    EXPECT_EQ(joins[1], std::make_pair(&second, const_cast<VxCursor*>(stack)));
    EXPECT_TRUE(owns.empty()) << "nothing is given back while the run lasts";
    mine.finishMeasuringRun();
    // The scans come first, in the order they joined, and the run's own viewer last.
    EXPECT_EQ(owns, (std::vector<BubbleViewer*>{&first, &second, &mine}));

    // These globals hold pointers to viewers that are destroyed when the test returns, so they are
    // emptied first.
    others.clear();
    joins.clear();
    owns.clear();
    bubbleMeasuringServices() = saved;
    setBubbleMeasureKind(0);
}

namespace {

std::vector<std::string> runMessages;
// Chooses the service that throws: 3 the measuring line, 4 the pick marker, and 0 neither. The
// same number is expected at the end of the reported message.
int failingStage = 0;

}  // namespace

TEST(BubbleMeasuringRun, AFailureDrawingInThe3DWindowIsReportedAndPickingGoesOn)
{
    application();
    const BubbleMeasuringServices saved = bubbleMeasuringServices();
    BubbleMeasuringServices& s = bubbleMeasuringServices();
    s.record = [](BubbleViewer*) { return &runRecord; };
    s.formatPosition = [](BubbleViewer*, const Vector&, int) { return std::string("p"); };
    s.scannerPosition = [](BubbleViewer*) { return Vector(1, 2, 3); };
    s.drawMeasuringLine = [](BubbleViewer*, const Vector&, const Vector&) {
        if (failingStage == 3) throw std::runtime_error("line");
    };
    s.showPickMarker = [](BubbleViewer*, const Vector&, bool) {
        if (failingStage == 4) throw std::runtime_error("marker");
    };
    s.message = [](const char* text) { runMessages.push_back(text); };

    std::shared_ptr<BubbleData> data = flatData();
    ASSERT_TRUE(data);
    int node = 0, window = 0;
    BubbleViewer viewer(nullptr, &node, nullptr, "", true, data, &window);
    viewer.getView()->setViewMode(1);
    viewer.getView()->setZoom(1);
    viewer.getView()->setViewSize(100, 50);
    // Column 180 and row 75 are the middle of the 360 by 150 picture, and the pointer at (50, 25)
    // is the middle of the 100 by 50 window, so the pointer is well inside the picture.
    viewer.getView()->setCentre(180, 75);
    viewer.getView()->renderImage();
    // Stage 0 is the control: without an exception there is a position text and no message. In the
    // other two the text must still come back although drawing threw.
    for (int stage : {0, 3, 4}) {
        runMessages.clear();
        failingStage = stage;
        EXPECT_FALSE(viewer.trackPointer(50, 25, false).empty()) << stage;
        if (stage == 0) {
            EXPECT_TRUE(runMessages.empty());
            continue;
        }
        ASSERT_EQ(runMessages.size(), 1u) << stage;
        const std::string& text = runMessages[0];
        // Searching backwards from position 0 can match only at the start, so this is a test for
        // the prefix.
        EXPECT_EQ(text.rfind("Graphics Driver Bug has been caught, Please consider changing your graphics driver ", 0), 0u)
            << text;
        // The scanner position (1, 2, 3) is reported with six decimals and followed by the stage,
        // so a failing line ends in "3.000000 3" and a failing marker in "3.000000 4".
        EXPECT_NE(text.find(", 1.000000 2.000000 3.000000 " + std::to_string(stage)), std::string::npos) << text;
    }
    failingStage = 0;
    runMessages.clear();
    bubbleMeasuringServices() = saved;
}
