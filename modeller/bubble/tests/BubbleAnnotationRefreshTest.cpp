// After a pipe measured in the bubble view or a structural run the
// annotations' display is brought up to date (the store takes in what
// other copies saved and the active views are repainted); other runs leave it.

#include "modeller/annotations/Annotation.h"
#include "modeller/annotations/AnnotationStore.h"
#include "modeller/annotations/AnnotationWindow.h"
#include "modeller/bubble/BubbleMeasuring.h"
#include "modeller/bubble/BubbleViewer.h"
#include "modeller/view3d/MeasuringRecords.h"
#include "scan/bubbles/BubbleStore.h"
#include "modeller/bubble/tests/BubblePictureData.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Runs one measurement for each of several kinds through a real viewer and counts the repaints its
// annotation store asks for. The viewer reaches its record, store and cursor through replaceable
// services, which the test swaps for stubs and puts back at the end. The stubs capture nothing, so
// what they return lives at namespace level. The application is created once and not deleted, and
// its argc and argv are static because Qt keeps referring to them.
QApplication* application()
{
    if (!QApplication::instance()) {
        static int argc = 1;
        static char* argv[] = {const_cast<char*>("bubble_annotation_refresh_test"), nullptr};
        new QApplication(argc, argv);
    }
    return static_cast<QApplication*>(QApplication::instance());
}

std::shared_ptr<BubbleData> flatData()
{
    return bubbleData({.grey = 100, .sourcePath = "/scans/s1.wzc"});
}

struct CountingWindow : AnnotationWindow {
    int repaints = 0;
    void repaintActiveViews() override { ++repaints; }
};

CountingWindow countingWindow;
AnnotationStore* theStore = nullptr;
MeasuringLineDataT theRecord;

TEST(BubbleAnnotationRefresh, APipeMeasurementAndAStructuralRunRefreshTheDisplayOnly)
{
    application();
    const BubbleMeasuringServices saved = bubbleMeasuringServices();
    AnnotationStore store(&countingWindow);
    theStore = &store;
    BubbleMeasuringServices& s = bubbleMeasuringServices();
    s.record = [](BubbleViewer*) { return &theRecord; };
    s.isModelWindow = [](BubbleViewer*) { return true; };
    s.annotationStore = [](BubbleViewer*) { return theStore; };
    s.pushCursor = [](BubbleViewer*) {};
    s.popCursor = [](BubbleViewer*) {};
    s.cursorStack = [](BubbleViewer*) -> VxCursor* { return nullptr; };
    s.status = [](const char*, const char*) {};
    s.log = [](const char*) {};
    s.message = [](const char*) {};
    s.otherScanViewers = [](BubbleViewer*) { return std::vector<BubbleViewer*>(); };
    // With no builders set, the repaints expected below cannot depend on elements or pipe runs
    // being built.
    s.buildStructuralElements = nullptr;
    s.buildPipeRun = nullptr;

    std::shared_ptr<BubbleData> data = flatData();
    ASSERT_TRUE(data);
    BubbleViewer viewer(nullptr, nullptr, nullptr, "", true, data, nullptr);
    viewer.getView()->setViewSize(200, 100);
    viewer.getView()->setCentre(300, 150);
    viewer.getView()->renderImage();
    struct Case {
        int kind;
        int repaints;
    };
    // Kinds 1 and 6 expect one repaint. Each is followed by a kind that expects none, so a refresh
    // left pending by the run before would show up there.
    for (const Case& c : {Case{0, 0}, Case{1, 1}, Case{5, 0}, Case{6, 1}, Case{2, 0}}) {
        // The counter is shared by the cases; without the reset, kind 5 would still see the
        // repaint of kind 1.
        countingWindow.repaints = 0;
        setBubbleMeasureKind(c.kind);
        // The run ends on Escape.
        QTimer::singleShot(0, [&] {
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(viewer.getView(), &escape);
        });
        // The Escape is queued before this call because startMeasuring handles events until the
        // run ends; queued afterwards it would come too late. The call returns 1 even though the
        // run ends by Escape.
        EXPECT_EQ(viewer.startMeasuring(bubblePointCallback, c.kind == 1 ? 1 : 2), 1);
        EXPECT_EQ(countingWindow.repaints, c.repaints) << "kind " << c.kind;
    }
    setBubbleMeasureKind(0);
    bubbleMeasuringServices() = saved;
    // The store is local to the test, so the shared pointer to it must not outlive it.
    theStore = nullptr;
}

}  // namespace
