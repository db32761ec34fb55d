// The outline of a fitted pipe drawn into the bubble view's marks.

#include "modeller/bubble/BubblePipeFit.h"
#include "modeller/bubble/BubbleViewer.h"

#include "scan/bubbles/BubbleStore.h"

#include <QApplication>
#include <QPainter>

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace {

// Draws an outline into a small view over a uniformly grey bubble and checks the overlay's pixels,
// apart from the picture beneath. Expected places are given in bubble pixels and mapped to the
// window by the view itself, so the view must be sized, centred and rendered first.
QApplication* application()
{
    if (!QApplication::instance()) {
        static int argc = 1;
        static char* argv[] = {const_cast<char*>("bubble_outline_test"), nullptr};
        new QApplication(argc, argv);
    }
    return static_cast<QApplication*>(QApplication::instance());
}

// Returns null if the store cannot be opened. The fill covers all 720 x 300 = 216000 bytes of the
// picture.
std::unique_ptr<BubbleStore> greyBubble()
{
    auto store = std::make_unique<BubbleStore>();
    store->setRangeSubsample(4);
    store->setCentreOffset(0);
    if (!store->open("", 720, 300)) return nullptr;
    store->setAngles(0, 180, 0, 150);
    uint8_t* picture = store->intensityArray();
    for (int i = 0; i < 720 * 300; ++i) picture[i] = 100;
    return store;
}

}  // namespace

TEST(BubbleFittedOutline, TheSidesAndEndsAreDrawnInGreenIntoTheMarks)
{
    application();
    std::unique_ptr<BubbleStore> store = greyBubble();
    ASSERT_TRUE(store);
    // The view gets a bare pointer, so the store is declared first and outlives it.
    TvBubbleView view(nullptr, nullptr, store.get());
    view.setViewSize(100, 80);
    view.setCentre(360, 150);
    view.renderImage();
    const QImage empty = view.getOverlay().copy();
    ASSERT_FALSE(empty.isNull());

    // Fewer than four corners draw nothing.
    drawFittedOutline(&view, {{350, 145}, {370, 145}});
    // Painting is ended before the overlay is read or compared.
    if (QPainter* p = view.overlayPainter()) p->end();
    EXPECT_EQ(view.getOverlay(), empty);

    // Sides along rows 145 and 155, ends along columns 350 and 370.
    const std::vector<std::pair<int, int>> outline{{350, 145}, {370, 145}, {350, 155}, {370, 155}};
    // The corners go row by row, not round the outline. Joining them in list order would run a
    // diagonal from (370, 145) to (350, 155), straight through the centre tested last.
    drawFittedOutline(&view, outline);
    if (QPainter* p = view.overlayPainter()) p->end();
    const QImage drawn = view.getOverlay();
    for (const auto& [column, row] : {std::pair{360, 145}, std::pair{360, 155}, std::pair{350, 150}, std::pair{370, 150}}) {
        int x = 0, y = 0;
        ASSERT_TRUE(view.bubblePixelToWindow(column, row, x, y));
        bool green = false;
        // A pixel of tolerance each way allows for rounding in the mapping and the line drawing.
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                green = green || (drawn.valid(x + dx, y + dy) && drawn.pixel(x + dx, y + dy) == qRgb(0, 255, 0));
        EXPECT_TRUE(green) << column << " " << row;
    }
    // Inside the outline nothing is drawn.
    int x = 0, y = 0;
    ASSERT_TRUE(view.bubblePixelToWindow(360, 150, x, y));
    // Alpha 0 means the overlay is still transparent at (360, 150), the middle of the outline.
    EXPECT_EQ(qAlpha(drawn.pixel(x, y)), 0);
}
