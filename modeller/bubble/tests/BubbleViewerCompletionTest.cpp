// A bubble viewer completing its bubble when it shows its picture (also on
// data another viewer shares), the maximum size its frame takes in each view
// mode, and a child window zooming in below 1.

#include "modeller/bubble/BubbleViewer.h"
#include "modeller/bubble/tests/BubblePictureData.h"

#include "modeller/shell/BackingFrame.h"
#include "scan/bubbles/BubbleStore.h"
#include "scan/images/WZCImage.h"
#include "scan/tests/ScanImageFixtures.h"

#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <utility>

namespace {

QApplication* application()
{
    if (!QApplication::instance()) {
        static int argc = 1;
        static char* argv[] = {const_cast<char*>("bubble_viewer_completion_test"), nullptr};
        new QApplication(argc, argv);
    }
    return static_cast<QApplication*>(QApplication::instance());
}

PlastorBubbleView* plastor(BubbleViewer& v) { return qobject_cast<PlastorBubbleView*>(v.getView()); }

long filledCount(BubbleStore* store)
{
    const uint8_t* filled = store->filledColumns();
    return filled ? long(std::count_if(filled, filled + store->getWidth(), [](uint8_t f) { return f != 0; })) : 0;
}

// The full frame size a contents maximum gives.
std::pair<int, int> framedMaximum(int width, int height)
{
    BackingFrame frame(nullptr, 0, 0, 0);
    frame.setMaximumSize(width, height);
    return {frame.maximumFullWidth(), frame.maximumFullHeight()};
}

std::pair<int, int> frameMaximum(const BubbleViewer& v)
{
    return {v.getFrame()->maximumFullWidth(), v.getFrame()->maximumFullHeight()};
}

class BubbleViewerCompletion : public ::testing::Test {
protected:
    void SetUp() override { application(); }
    void TearDown() override { bubbleViewerHooks() = {}; }
};

}  // namespace

TEST_F(BubbleViewerCompletion, ABubbleViewerOnSharedPartlyFilledDataCompletesItsBubble)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    WZCImage scan;
    makeScan(scan, 320, 24);
    scan.buildDisplayLookupTable();
    const std::string path = dir.path().toStdString() + "/shared.wzc";
    // A flat viewer builds the bubble from the scan, every 16th column first.
    auto flat = std::make_unique<BubbleViewer>(nullptr, nullptr, &scan, path, false, nullptr, nullptr);
    BubbleStore* store = flat->getStore();
    ASSERT_TRUE(store && store->filledColumns());
    ASSERT_EQ(store->getWidth(), 320);
    EXPECT_EQ(filledCount(store), 20);

    // A bubble-mode viewer on the same data fills the rest when shown.
    auto bubble = std::make_unique<BubbleViewer>(nullptr, nullptr, &scan, path, true, flat->getBubbleData(), nullptr);
    ASSERT_EQ(bubble->getStore(), store);
    bubble->showImage();
    EXPECT_EQ(filledCount(store), 320);

    // Shown again with every column filled, nothing more is asked for.
    const int fills = bubble->getColumnFills();
    bubble->showImage();
    EXPECT_EQ(bubble->getColumnFills(), fills);
}

TEST_F(BubbleViewerCompletion, TheFrameTakesTheMaximumSizeOfItsViewMode)
{
    auto data = rampPictureData(720, 300);
    ASSERT_TRUE(data);
    struct Case {
        bool bubbleMode;
        int mode;
        std::pair<int, int> want;
    };
    for (const Case& c : {Case{true, 0, framedMaximum(1024, 768)}, Case{false, 1, framedMaximum(720, 300)}}) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode);
        BubbleViewer v(nullptr, nullptr, nullptr, "", c.bubbleMode, data, nullptr);
        ASSERT_TRUE(plastor(v));
        EXPECT_EQ(frameMaximum(v), c.want) << "made in its mode";
        v.getFrame()->setMaximumSize(10, 10);
        plastor(v)->setViewMode(c.mode);
        EXPECT_EQ(frameMaximum(v), c.want) << "set again";
        // The other mode takes the other maximum.
        plastor(v)->setViewMode(1 - c.mode);
        EXPECT_EQ(frameMaximum(v), c.mode == 0 ? framedMaximum(720, 300) : framedMaximum(1024, 768));
    }

    // A zoom window leaves its owner's frame alone.
    BubbleViewer v(nullptr, nullptr, nullptr, "", true, data, nullptr);
    ASSERT_TRUE(plastor(v));
    PlastorBubbleView zoom(plastor(v), nullptr, data->store.get(), true);
    zoom.setMaskSource(&v);
    v.getFrame()->setMaximumSize(10, 10);
    zoom.setViewMode(0);
    zoom.setViewMode(1);
    EXPECT_EQ(frameMaximum(v), framedMaximum(10, 10));
}

TEST_F(BubbleViewerCompletion, AChildWindowZoomsInBelowOneAndTheMainWindowDoesNot)
{
    auto data = rampPictureData(720, 300);
    ASSERT_TRUE(data);
    BubbleViewer v(nullptr, nullptr, nullptr, "", false, data, nullptr);
    ASSERT_TRUE(plastor(v));
    BubbleViewer* child = v.openChildViewer(100, 500, 50, 250);
    ASSERT_TRUE(child && plastor(*child));
    PlastorBubbleView* view = plastor(*child);
    view->setViewSize(120, 100);
    view->setZoom(1);
    view->zoomIn();
    EXPECT_EQ(view->getZoom(), 0.5);
    view->zoomIn();
    EXPECT_EQ(view->getZoom(), 0.25);

    PlastorBubbleView* main = plastor(v);
    main->setViewSize(120, 100);
    main->setZoom(1);
    main->zoomIn();
    EXPECT_EQ(main->getZoom(), 1.0);
}
