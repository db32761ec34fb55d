/*
 * Checks the shared cursors pixel by pixel and then the behaviour of VxCursor on real widgets. The
 * fixture creates the application and builds the cursors, and shownBy turns a widget's present
 * cursor into a short name the tests can compare. Most tests chain the same steps: register
 * widgets, push or pop, then look at both the stack's entries and what the widgets show, since the
 * two can differ until applyTop runs.
 */
#include "SupportTestApplication.h"

#include "modeller/model/support/VxCursor.h"

#include <QBitmap>
#include <QCursor>
#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

class CursorStack : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The application comes first because a QBitmap cannot be made without one.
        supportTestApplication();
        buildSharedCursors();
    }
};

// Which shared cursor a widget shows, by its shape and pictures.
std::string shownBy(const QWidget& widget)
{
    // QWidget returns its cursor by value, so its address cannot be compared with the shared
    // pointers. The shape tells the cross apart, but both hands have the shape BitmapCursor, which
    // leaves their pictures to decide.
    const QCursor cursor = widget.cursor();
    if (cursor.shape() == Qt::CrossCursor)
        return "cross";
    if (cursor.shape() != Qt::BitmapCursor)
        return "other";
    const QImage picture = cursor.bitmap().toImage();
    if (picture == openHandCursor->bitmap().toImage())
        return "open";
    if (picture == closedHandCursor->bitmap().toImage())
        return "closed";
    return "other";
}

// Pixel states: 'b' black (picture and mask), 'w' white (mask only), '.' none.
char pixel(const QCursor& cursor, int x, int y)
{
    // pixelIndex gives the raw bit of a one-bit image, whatever colours its table holds.
    const bool picture = cursor.bitmap().toImage().pixelIndex(x, y) != 0;
    const bool mask = cursor.mask().toImage().pixelIndex(x, y) != 0;
    return mask ? (picture ? 'b' : 'w') : '.';
}

// Rows of 16 pixels from the stored hex bytes, least significant bit leftmost.
std::string rowFromHex(const std::string& picture, const std::string& mask, int row)
{
    std::string out;
    // Four digits a row, read as one number, put the first byte in the high half. Row 1 of the
    // open hand's mask is b007: bits 12, 13 and 15 are pixels 4, 5 and 7, and bits 0 to 2 are
    // pixels 8 to 10.
    const unsigned p = std::stoul(picture.substr(4 * static_cast<std::size_t>(row), 4), nullptr, 16);
    const unsigned m = std::stoul(mask.substr(4 * static_cast<std::size_t>(row), 4), nullptr, 16);
    for (int x = 0; x < 16; ++x) {
        // First byte holds pixels 0-7, second 8-15.
        const int bit = x < 8 ? 8 + x : x - 8;
        const bool pb = (p >> bit) & 1, mb = (m >> bit) & 1;
        out += mb ? (pb ? 'b' : 'w') : '.';
    }
    return out;
}

TEST_F(CursorStack, SharedHandCursorsAreTheGivenBitmapsWithTheHotSpotInTheCentre)
{
    struct Case {
        const QCursor* cursor;
        const char* picture;
        const char* mask;
    } cases[] = {
        {openHandCursor, "00000001b006c80ac82a905a904a2c4832402220042008101010200820080000",
         "0001b007f80ffc3ffc7ff8fffcfffeffffffff7ffe7ffc3ff83ff01ff01f0000"},
        {closedHandCursor, "000000000000000000000000e00fa01a30202820082008101010200820080000",
         "00000000000000000000e00ff01ff03ff87ffc7ffc7ffc3ff83ff01ff01f0000"},
    };
    // The expected strings repeat the tables of VxCursor.cpp independently, so a changed byte
    // there shows up as a named row here.
    for (const Case& c : cases) {
        ASSERT_NE(c.cursor, nullptr);
        EXPECT_EQ(c.cursor->hotSpot(), QPoint(8, 8));
        ASSERT_EQ(c.cursor->bitmap().size(), QSize(16, 16));
        for (int y = 0; y < 16; ++y) {
            std::string shown;
            for (int x = 0; x < 16; ++x)
                shown += pixel(*c.cursor, x, y);
            EXPECT_EQ(shown, rowFromHex(c.picture, c.mask, y)) << "row " << y;
        }
    }
    // Bit order spelled out: the open hand's first row is the mask bit of
    // pixel 8 alone; its second row has that pixel black, 4, 5, 7, 9 and 10 white.
    EXPECT_EQ(pixel(*openHandCursor, 8, 0), 'w');
    EXPECT_EQ(pixel(*openHandCursor, 7, 0), '.');
    EXPECT_EQ(pixel(*openHandCursor, 8, 1), 'b');
    for (int x : {4, 5, 7, 9, 10})
        EXPECT_EQ(pixel(*openHandCursor, x, 1), 'w') << x;
    EXPECT_EQ(pixel(*openHandCursor, 6, 1), '.');
    EXPECT_EQ(crossCursor->shape(), Qt::CrossCursor);

    // Built once: a second build keeps the same objects.
    const QCursor* before = openHandCursor;
    buildSharedCursors();
    EXPECT_EQ(openHandCursor, before);
}

TEST_F(CursorStack, ANewStackHoldsTheOpenHandAndItsBottomIsNeverPopped)
{
    VxCursor stack;
    ASSERT_EQ(stack.stack().size(), 1u);
    EXPECT_EQ(stack.top(), openHandCursor);
    // Null from the start, and still null after the refused pop below, which records nothing.
    EXPECT_EQ(stack.lastPopped(), nullptr);
    EXPECT_EQ(stack.popCursor(), nullptr);
    EXPECT_EQ(stack.stack().size(), 1u);
    EXPECT_EQ(stack.lastPopped(), nullptr);
}

TEST_F(CursorStack, PushesReachChainedStacksWhilePopsStayOnTheOwnWidgets)
{
    VxCursor stack, chained;
    QWidget own, other;
    stack.addWidget(&own);
    chained.addWidget(&other);
    // The link runs one way: pushes onto stack reach the widgets of chained, not the reverse.
    // chained keeps its single open hand entry throughout, so an applyTop of its own would show
    // the open hand again.
    stack.registeredCursors().push_back(&chained);
    // Neither addWidget nor the registration sets a cursor, so this call gives both widgets their
    // starting one.
    stack.applyTop();
    EXPECT_EQ(shownBy(own), "open");
    EXPECT_EQ(shownBy(other), "open");

    stack.pushCrossCursor();
    EXPECT_EQ(shownBy(own), "cross");
    EXPECT_EQ(shownBy(other), "cross");
    stack.pushClosedHandCursor();
    EXPECT_EQ(shownBy(own), "closed");
    EXPECT_EQ(shownBy(other), "closed");

    EXPECT_EQ(stack.popCursor(), closedHandCursor);
    EXPECT_EQ(stack.lastPopped(), closedHandCursor);
    EXPECT_EQ(shownBy(own), "cross");
    EXPECT_EQ(shownBy(other), "closed");  // until the next push or applyTop
    stack.applyTop();
    EXPECT_EQ(shownBy(other), "cross");
    // The chained stack's own entries are not touched.
    EXPECT_EQ(chained.stack().size(), 1u);
}

TEST_F(CursorStack, AddingAWidgetSetsNothingUntilTheTopIsApplied)
{
    VxCursor stack;
    stack.pushCrossCursor();
    QWidget widget;
    stack.addWidget(&widget);
    // The arrow is what a widget without a parent or a cursor of its own reports; the push made
    // before addWidget has not reached it.
    EXPECT_EQ(widget.cursor().shape(), Qt::ArrowCursor);
    stack.applyTop();
    EXPECT_EQ(shownBy(widget), "cross");
}

TEST_F(CursorStack, ReplaceTopOnAOneEntryStackGrowsItToTwo)
{
    VxCursor stack;
    // With one entry popCursor takes nothing away, so the cross lands on top of the open hand
    // instead of replacing it.
    stack.replaceTop(crossCursor);
    ASSERT_EQ(stack.stack().size(), 2u);
    EXPECT_EQ(stack.stack()[0], openHandCursor);
    EXPECT_EQ(stack.top(), crossCursor);

    // Now there is an entry to pop: the cross moves to lastPopped, the closed hand takes its place
    // and the size stays two.
    stack.replaceTop(closedHandCursor);
    ASSERT_EQ(stack.stack().size(), 2u);
    EXPECT_EQ(stack.top(), closedHandCursor);
    EXPECT_EQ(stack.lastPopped(), crossCursor);
}

TEST_F(CursorStack, AWidgetRegisteredTwiceIsRemovedOneEntryAtATime)
{
    VxCursor stack;
    QWidget a, b;
    stack.addWidget(&a);
    stack.addWidget(&b);
    stack.addWidget(&a);
    // The entries a, b, a become b, a: the first match goes and the others keep their order.
    EXPECT_TRUE(stack.removeWidget(&a));
    ASSERT_EQ(stack.registeredWidgets().size(), 2u);
    EXPECT_EQ(stack.registeredWidgets()[0], &b);
    EXPECT_EQ(stack.registeredWidgets()[1], &a);
    EXPECT_TRUE(stack.removeWidget(&a));
    EXPECT_FALSE(stack.removeWidget(&a));
    ASSERT_EQ(stack.registeredWidgets().size(), 1u);
}

TEST_F(CursorStack, SavedStacksComeBackAndAnEmptyOneTouchesNoWidget)
{
    VxCursor stack;
    QWidget widget;
    stack.addWidget(&widget);
    stack.pushCrossCursor();
    stack.pushClosedHandCursor();

    VxCursor::Stack saved{crossCursor};  // replaced, not appended to
    stack.saveStack(saved);
    ASSERT_EQ(saved.size(), 3u);
    EXPECT_EQ(saved[0], openHandCursor);
    EXPECT_EQ(saved[2], closedHandCursor);

    // The saved queue is a copy, so neither this reset nor the push after it changes what is
    // restored at the end.
    stack.reset();
    EXPECT_EQ(stack.stack().size(), 1u);
    EXPECT_EQ(shownBy(widget), "open");
    stack.pushCrossCursor();

    // An empty queue takes away even the open hand at the bottom. applyTop then returns early, and
    // the widget goes on showing the cross of the last push.
    stack.restoreStack({});
    EXPECT_TRUE(stack.stack().empty());
    EXPECT_EQ(stack.top(), nullptr);
    EXPECT_EQ(stack.popCursor(), nullptr);
    stack.applyTop();
    EXPECT_EQ(shownBy(widget), "cross");

    stack.restoreStack(saved);
    EXPECT_EQ(stack.stack(), saved);
    EXPECT_EQ(shownBy(widget), "closed");
}

TEST_F(CursorStack, ResetEmptiesWithoutTouchingWidgetsThenShowsTheOpenHand)
{
    VxCursor stack, chained;
    QWidget own, other;
    stack.addWidget(&own);
    chained.addWidget(&other);
    stack.registeredCursors().push_back(&chained);
    stack.pushCrossCursor();
    stack.pushClosedHandCursor();
    // The open hand arrives through pushCursor, so the chained widget changes as well, unlike
    // after a pop.
    stack.reset();
    ASSERT_EQ(stack.stack().size(), 1u);
    EXPECT_EQ(shownBy(own), "open");
    EXPECT_EQ(shownBy(other), "open");
}

}  // namespace
