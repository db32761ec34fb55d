// A child window's view within its crop: it opens at the zoom and the frame
// size that show the crop, pans only inside the crop, and shrinks to the
// crop when the crop no longer fills the window.

#include "modeller/bubble/BubbleViewer.h"
#include "modeller/bubble/tests/BubblePictureData.h"

#include "modeller/shell/BackingFrame.h"
#include "scan/bubbles/BubbleStore.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <memory>

namespace {

QApplication* application()
{
    if (!QApplication::instance()) {
        static int argc = 1;
        static char* argv[] = {const_cast<char*>("bubble_view_crop_limits_test"), nullptr};
        new QApplication(argc, argv);
    }
    return static_cast<QApplication*>(QApplication::instance());
}

class BubbleViewCropLimits : public ::testing::Test {
protected:
    void SetUp() override { application(); }
    void TearDown() override { bubbleViewerHooks() = {}; }
    std::unique_ptr<BubbleViewer> mainViewer(int width, int height)
    {
        data = rampPictureData(width, height);
        if (!data) return nullptr;
        auto v = std::make_unique<BubbleViewer>(nullptr, nullptr, nullptr, "", false, data, nullptr);
        if (v->getView()) {
            v->getView()->setViewSize(300, 200);
            v->getView()->renderImage();
        }
        return v;
    }
    static PlastorBubbleView* plastor(BubbleViewer& v) { return qobject_cast<PlastorBubbleView*>(v.getView()); }
    std::shared_ptr<BubbleData> data;
};

}  // namespace

TEST_F(BubbleViewCropLimits, AChildFrameOpensSizedToItsCropAtItsZoom)
{
    auto v = mainViewer(2400, 1000);
    ASSERT_TRUE(v);
    // 1200 x 500 pixels shown at zoom 2: 600 x 250 window pixels.
    BubbleViewer* child = v->openChildViewer(100, 1300, 100, 600);
    ASSERT_TRUE(child);
    PlastorBubbleView* view = plastor(*child);
    ASSERT_TRUE(view);
    EXPECT_DOUBLE_EQ(view->getZoom(), 2.0);
    ASSERT_TRUE(child->getFrame());
    EXPECT_EQ(child->getFrame()->width(), 600 + 2 * BackingFrame::borderThickness);
    EXPECT_EQ(child->getFrame()->height(), 250 + 2 * BackingFrame::borderThickness + BackingFrame::titleHeight);
}

TEST_F(BubbleViewCropLimits, TheViewPansOnlyInsideTheCropThatFillsIt)
{
    auto v = mainViewer(720, 300);
    ASSERT_TRUE(v);
    BubbleViewer* child = v->openChildViewer(100, 400, 50, 250);
    ASSERT_TRUE(child);
    PlastorBubbleView* view = plastor(*child);
    ASSERT_TRUE(view && view->isFlatView());
    view->setZoom(0.5);
    view->setViewSize(300, 200);
    ASSERT_EQ(view->getViewWidth(), 300) << "600 x 400 crop pixels at zoom 0.5 fill the window";
    ASSERT_EQ(view->getViewHeight(), 200);
    // Half the window at zoom 0.5 covers 75 columns and 50 rows.
    struct Case {
        int column, row, wantColumn, wantRow;
    };
    const Case cases[] = {
        {100, 60, 175, 100},   // before the crop's first column and row
        {390, 240, 325, 200},  // at its last column and row
        {250, 150, 250, 150},  // inside: unchanged
    };
    for (const Case& c : cases) {
        view->setCentre(c.column, c.row);
        view->markSampleMapStale();
        view->renderImage();
        EXPECT_EQ(view->getCentreColumn(), c.wantColumn) << c.column << ", " << c.row;
        EXPECT_EQ(view->getCentreRow(), c.wantRow) << c.column << ", " << c.row;
    }
}

TEST_F(BubbleViewCropLimits, AWindowLargerThanTheCropShrinksToItAndCentresOnIt)
{
    auto v = mainViewer(720, 300);
    ASSERT_TRUE(v);
    BubbleViewer* child = v->openChildViewer(100, 400, 50, 250);
    ASSERT_TRUE(child);
    PlastorBubbleView* view = plastor(*child);
    ASSERT_TRUE(view);
    view->setZoom(1);
    view->setViewSize(500, 400);
    EXPECT_EQ(view->getViewWidth(), 300) << "the crop is 300 x 200 pixels at zoom 1";
    EXPECT_EQ(view->getViewHeight(), 200);
    EXPECT_EQ(view->getImage().width(), 300);
    EXPECT_EQ(view->getImage().height(), 200);
    EXPECT_EQ(view->getCentreColumn(), 250);
    EXPECT_EQ(view->getCentreRow(), 150);
    ASSERT_TRUE(child->getFrame());
    EXPECT_EQ(child->getFrame()->width(), 300 + 2 * BackingFrame::borderThickness);
}
