// Traces over a bubble viewer's own store: the viewer's trace services and
// picks in the viewers of two different bubbles.

#include "modeller/bubble/BubblePipeTracing.h"
#include "modeller/bubble/BubbleViewer.h"

#include "scan/bubbles/BubbleStore.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

QApplication* application()
{
    if (!QApplication::instance()) {
        static int argc = 1;
        static char* argv[] = {const_cast<char*>("bubble_viewer_trace_test"), nullptr};
        new QApplication(argc, argv);
    }
    return static_cast<QApplication*>(QApplication::instance());
}

// A bubble of 720 x 300 pixels every point of which lies 5 m away.
std::shared_ptr<BubbleData> roundRoom()
{
    auto store = std::make_shared<BubbleStore>();
    store->setRangeSubsample(1);
    store->setCentreOffset(0);
    if (!store->open("", 720, 300)) return nullptr;
    store->setAngles(0, 180, 0, 150);
    store->setRangeUnit(1.0f);
    for (int r = 0; r < 300; ++r)
        for (int c = 0; c < 720; ++c) store->setRange(c, r, 5000);
    auto data = std::make_shared<BubbleData>();
    data->width = 720;
    data->height = 300;
    data->store = std::move(store);
    return data;
}

}  // namespace

TEST(BubbleViewerTrace, AViewersTraceServicesReadItsBubble)
{
    application();
    auto data = roundRoom();
    ASSERT_TRUE(data);
    int node = 0;
    BubbleViewer viewer(nullptr, &node, nullptr, "", true, data, nullptr);
    std::unique_ptr<TraceScan> scan = makeViewerTraceScan(&viewer);
    ASSERT_TRUE(scan);
    EXPECT_EQ(scan->storeWidth(), 720);
    EXPECT_EQ(scan->storeHeight(), 300);
    const Vector p = scan->pointAt(100, 150);
    EXPECT_NEAR(vectorLength(p), 5.0, 1e-6);
    EXPECT_TRUE(scan->isValid(150, 100));
    int c = 0, r = 0;
    ASSERT_TRUE(scan->directionToPixel(p, c, r));
    EXPECT_NEAR(c, 100, 1);
    EXPECT_NEAR(r, 150, 1);
    // The refinement settles on the pixel of the point.
    int rc = c + 2, rr = r - 2;
    scan->refinePixelTowardsPoint(rc, rr, p);
    EXPECT_EQ(rc, 100);
    EXPECT_EQ(rr, 150);

    Delta<int> same(TracePixel{100, 150}, TracePixel{104, 150}, &viewer, &viewer);
    same.traceSpine(3, 0.25);
    EXPECT_GT(same.spine.size(), 5u);
}

TEST(BubbleViewerTrace, PicksInViewersOfTwoBubblesGiveNoSpine)
{
    application();
    auto first = roundRoom();
    auto second = roundRoom();
    ASSERT_TRUE(first && second);
    int node = 0;
    BubbleViewer a(nullptr, &node, nullptr, "", true, first, nullptr);
    BubbleViewer b(nullptr, &node, nullptr, "", true, second, nullptr);
    Delta<int> across(TracePixel{100, 150}, TracePixel{104, 150}, &a, &b);
    across.traceSpine(3, 0.25);
    EXPECT_TRUE(across.spine.empty());
    // Two viewers of the same bubble trace as one.
    BubbleViewer c(nullptr, &node, nullptr, "", false, first, nullptr);
    Delta<int> shared(TracePixel{100, 150}, TracePixel{104, 150}, &a, &c);
    shared.traceSpine(3, 0.25);
    EXPECT_FALSE(shared.spine.empty());
}

// A viewer's view answers the scanned point under a window pixel, not a
// point one unit along its ray: a distance measured between two picks is a
// real length.
TEST(BubbleViewerTrace, TheViewsPointUnderAPixelLiesAtItsRange)
{
    application();
    auto data = roundRoom();
    ASSERT_TRUE(data);
    int node = 0;
    BubbleViewer viewer(nullptr, &node, nullptr, "", true, data, nullptr);
    TvBubbleView* view = viewer.getView();
    ASSERT_NE(view, nullptr);
    view->resize(200, 150);
    view->setViewSize(200, 150);
    const Vector p = view->worldPointAt(100, 75);
    EXPECT_NEAR(vectorLength(p), 5.0, 1e-3);
    EXPECT_NEAR(vectorLength(view->scanPointAt(30, 40)), 5.0, 1e-3);
}
