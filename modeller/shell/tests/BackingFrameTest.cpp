// The workspace frame: its geometry rule, the minimised layout, the title
// bar's combo and icon, drags by the hot spots and the calls into the contents.

#include "ListFixtures.h"
#include "modeller/shell/BackingFrame.h"
#include "modeller/shell/MainWindowServices.h"

#include <QComboBox>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace {

// Contents that note each call by name, in order, so that a test can compare the whole sequence.
// Sizes are kept apart from the names, so a resize does not disturb checks on the last call; -1
// means that no size has arrived yet.
struct RecordingContents : ParentFunctions {
    std::vector<std::string> calls;
    int lastWidth = -1, lastHeight = -1;
    int colourType = 1;
    void dismiss() override { calls.push_back("dismiss"); }
    void baseDestroyed() override { calls.push_back("baseDestroyed"); }
    void activate() override { calls.push_back("activate"); }
    void hideContents() override { calls.push_back("hide"); }
    void showContents() override { calls.push_back("show"); }
    void setUpMenus() override { calls.push_back("menus"); }
    void resizeContents(int w, int h) override
    {
        lastWidth = w;
        lastHeight = h;
    }
    void f1() override { calls.push_back("f1"); }
    int frameColourType() override { return colourType; }
};

// Collects what the geometry callback reports. The callback is a plain function with a data
// pointer, so record is static and gets its log back from that pointer.
struct GeometryLog {
    struct Entry {
        int x, y, w, h;
    };
    std::vector<Entry> entries;
    static void record(void* data, int x, int y, int w, int h)
    {
        static_cast<GeometryLog*>(data)->entries.push_back({x, y, w, h});
    }
};

class Frame : public ::testing::Test {
protected:
    // The workspace has to be shown, because isVisible is true for a child only when its ancestors
    // are visible too. Its 2000 x 1500 size is what the centring test calculates with.
    void SetUp() override
    {
        listTestApplication();
        workspace = std::make_unique<QWidget>();
        workspace->resize(2000, 1500);
        workspace->show();
    }
    std::unique_ptr<QWidget> workspace;
};

}  // namespace

TEST_F(Frame, DefaultAndGivenSizesAndTheGeometryRule)
{
    // One zero is enough to bring in the default contents of 400 x 300. The frame adds 8 to the
    // width (two borders of 4) and 28 to the height (the same borders and a title bar of 20),
    // which gives 408 x 328.
    for (auto [w, h] : {std::pair{0, 0}, std::pair{0, 200}, std::pair{300, 0}}) {
        BackingFrame frame(workspace.get(), 0, w, h);
        EXPECT_EQ(frame.size(), QSize(408, 328)) << w << " x " << h;
        EXPECT_EQ(frame.objectName(), "BackingFrame");
    }
    struct Case {
        int maxW, maxH, fullW, fullH, contentsW, contentsH, frameW, frameH;
    };
    // setBorder is given the full size here, so 8 and 28 come off before the limits apply. In the
    // first row 100 - 8 = 92 is raised to 160 and 50 - 28 = 22 stays, so the frame ends at 168 x
    // 50. In the third row 992 x 972 is cut to the maximum of 300 x 200.
    const Case cases[] = {
        {0, 0, 100, 50, 160, 22, 168, 50},  // the minimum width wins
        {0, 0, 168, 10, 160, 0, 168, 28},   // no negative height
        {300, 200, 1000, 1000, 300, 200, 308, 228},
        {100, 100, 1000, 1000, 160, 100, 168, 128},  // minimum over maximum
        {0, 0, 508, 428, 500, 400, 508, 428},
    };
    for (const Case& c : cases) {
        // New contents for each case, so that a size left from the case before cannot satisfy the
        // checks.
        RecordingContents contents;
        BackingFrame frame(workspace.get(), 0, 400, 300);
        frame.setParent(&contents);
        // Zeros in the table leave the frame's maximum as it was.
        if (c.maxW)
            frame.setMaximumSize(c.maxW, c.maxH);
        frame.setBorder(c.fullW, c.fullH, true, 10, 20);
        EXPECT_EQ(frame.contentsWidth(), c.contentsW) << c.fullW;
        EXPECT_EQ(frame.contentsHeight(), c.contentsH) << c.fullW;
        EXPECT_EQ(frame.size(), QSize(c.frameW, c.frameH)) << c.fullW;
        EXPECT_EQ(frame.pos(), QPoint(10, 20));
        EXPECT_EQ(contents.lastWidth, c.contentsW);
        EXPECT_EQ(contents.lastHeight, c.contentsH);
        EXPECT_EQ(frame.titleFrame()->geometry(), QRect(4, 4, c.contentsW, 20));
        // The contents start at row 24, below the border of 4 and the title bar of 20.
        EXPECT_EQ(frame.contentsArea()->geometry(), QRect(4, 24, c.contentsW, c.contentsH));
        EXPECT_EQ(frame.contentsArea()->maximumSize(), QSize(c.contentsW, c.contentsH));
        // Positions inside the title bar count from its own left edge: with contents 160 wide the
        // two buttons start at 120 and 140. The label runs from 60 to the right end and so spans
        // their columns as well.
        EXPECT_EQ(frame.minimiseButton()->geometry(), QRect(c.contentsW - 40, 0, 20, 20));
        EXPECT_EQ(frame.dismissButton()->geometry(), QRect(c.contentsW - 20, 0, 20, 20));
        EXPECT_EQ(frame.titleLabel()->geometry(), QRect(60, 0, c.contentsW - 60, 20));
        EXPECT_EQ(frame.hotSpot(7)->geometry(), QRect(c.frameW - 4, c.frameH - 4, 4, 4));
    }
}

TEST_F(Frame, NegativePositionKeepsThePlaceButResizes)
{
    RecordingContents contents;
    BackingFrame frame(workspace.get(), 0, 400, 300);
    frame.setParent(&contents);
    frame.move(30, 40);
    // One negative coordinate is enough: the y of 50 is not used either. The size still applies,
    // leaving contents of 300 - 8 = 292 by 200 - 28 = 172.
    frame.setBorder(300, 200, false, -1, 50);
    EXPECT_EQ(frame.pos(), QPoint(30, 40));
    EXPECT_EQ(frame.size(), QSize(300, 200));
    EXPECT_EQ(contents.lastWidth, 292);
    EXPECT_EQ(contents.lastHeight, 172);
}

TEST_F(Frame, MinimiseAndRestoreLayTheTitleBarOutAndTellTheContents)
{
    RecordingContents contents;
    GeometryLog log;
    BackingFrame frame(workspace.get(), 0, 400, 300);
    frame.setParent(&contents);
    frame.setGeometryCallback(&log, &GeometryLog::record);
    frame.show();
    // Pending show, move and resize events are delivered before anything is checked; the same
    // holds for the later calls.
    QCoreApplication::processEvents();
    frame.minimiseToggle();
    QCoreApplication::processEvents();
    EXPECT_TRUE(frame.isMinimised());
    // Only the title bar of 160 x 20 remains, with a border of 4 on each side.
    EXPECT_EQ(frame.size(), QSize(168, 28));
    EXPECT_EQ(frame.titleFrame()->size(), QSize(160, 20));
    EXPECT_EQ(frame.minimiseButton()->pos(), QPoint(120, 0));
    EXPECT_EQ(frame.dismissButton()->pos(), QPoint(140, 0));
    // With the combo hidden the label moves left to 20 and ends at 120, where the minimise button
    // begins.
    EXPECT_EQ(frame.titleLabel()->geometry(), QRect(20, 0, 100, 20));
    EXPECT_FALSE(frame.comboBox()->isVisible());
    EXPECT_FALSE(frame.iconButton()->isVisible());
    EXPECT_EQ(contents.calls.back(), "hide");
    // Moves while minimised reach the callback with the small size; resizes do not.
    log.entries.clear();
    frame.move(50, 60);
    QCoreApplication::processEvents();
    // A fatal check, since back() on an empty vector is undefined.
    ASSERT_FALSE(log.entries.empty());
    EXPECT_EQ(log.entries.back().w, 168);
    EXPECT_EQ(log.entries.back().h, 28);
    log.entries.clear();
    frame.resize(300, 300);
    QCoreApplication::processEvents();
    EXPECT_TRUE(log.entries.empty());
    // Contents keep their size through a minimise.
    EXPECT_EQ(contents.lastWidth, 400);
    frame.minimiseToggle();
    QCoreApplication::processEvents();
    EXPECT_FALSE(frame.isMinimised());
    // The resize to 300 x 300 made while minimised leaves no trace: the frame returns to the size
    // it had before.
    EXPECT_EQ(frame.size(), QSize(408, 328));
    EXPECT_EQ(frame.titleLabel()->pos(), QPoint(60, 0));
    // 400 - 20: the button is back at the end of the full title bar.
    EXPECT_EQ(frame.dismissButton()->pos(), QPoint(380, 0));
    EXPECT_EQ(frame.contentsArea()->size(), QSize(400, 300));
    EXPECT_EQ(contents.calls.back(), "show");
}

TEST_F(Frame, TopIconChoosesComboOrCrossAndRestoreShowsTheRememberedOne)
{
    BackingFrame frame(workspace.get(), 0, 400, 300);
    frame.show();
    std::vector<QString> picked;
    // The lambda captures nothing, so it converts to a plain function pointer; the vector reaches
    // it through the data argument.
    frame.setComboItems(
        {"1", "2", "4", "8", "16", "32"},
        [](void* data, const QString& text) { static_cast<std::vector<QString>*>(data)->push_back(text); },
        &picked, "Subsample factor");
    EXPECT_EQ(frame.comboBox()->count(), 6);
    EXPECT_EQ(frame.comboBox()->toolTip(), "Subsample factor");
    EXPECT_EQ(frame.iconButton()->toolTip(), "Subsample factor");
    // "4" is one of the combo's items, so the combo is shown. "3", used further down, is not among
    // them and brings up the icon button.
    frame.setTopIcon("4");
    EXPECT_TRUE(frame.comboBox()->isVisible());
    EXPECT_FALSE(frame.iconButton()->isVisible());
    EXPECT_EQ(frame.comboBox()->currentText(), "4");
    // Index 2 counts from zero in 1, 2, 4, so the callback receives "4".
    frame.comboPicked(2);
    ASSERT_EQ(picked.size(), 1u);
    EXPECT_EQ(picked[0], "4");
    frame.setTopIcon("3");
    EXPECT_FALSE(frame.comboBox()->isVisible());
    EXPECT_TRUE(frame.iconButton()->isVisible());
    frame.minimiseToggle();
    frame.setTopIcon("4");  // ignored while minimised
    frame.minimiseToggle();
    EXPECT_TRUE(frame.iconButton()->isVisible());
    EXPECT_FALSE(frame.comboBox()->isVisible());
}

TEST_F(Frame, ContentsAttachOnceAndCallsStopAfterDetaching)
{
    RecordingContents first, second;
    // Created with new because the calls made by its destructor are part of what is checked. The
    // contents are declared first and outlive it.
    auto* frame = new BackingFrame(workspace.get(), 0, 400, 300);
    frame->setParent(&first);
    // The second contents are refused while the first are attached, so "menus" is recorded once
    // and by the first only.
    frame->setParent(&second);
    EXPECT_EQ(first.calls, std::vector<std::string>{"menus"});
    EXPECT_TRUE(second.calls.empty());
    // An empty menu shows nothing (it would block otherwise).
    frame->getPopupMenu()->clear();
    QMetaObject::invokeMethod(frame, "showMenu", Q_ARG(QPoint, QPoint(0, 0)));
    frame->comboPicked(0);  // no combo callback: activates the contents
    frame->f1();
    // The click tells the contents but does not delete the frame, which is why the test deletes it
    // itself.
    QTest::mouseClick(frame->dismissButton(), Qt::LeftButton);
    EXPECT_EQ(first.calls, (std::vector<std::string>{"menus", "activate", "f1", "dismiss"}));
    delete frame;
    EXPECT_EQ(first.calls.back(), "baseDestroyed");
    EXPECT_EQ(first.calls[first.calls.size() - 2], "dismiss");

    RecordingContents detached;
    frame = new BackingFrame(workspace.get(), 0, 400, 300);
    frame->setParent(&detached);
    // After nullParent neither dismiss nor the destructor reaches the contents, so "menus" from
    // the attachment stays the only call.
    frame->nullParent();
    frame->dismiss();
    delete frame;
    EXPECT_EQ(detached.calls, std::vector<std::string>{"menus"});
}

TEST_F(Frame, ActivationColoursTheTitleByTheContentsKind)
{
    RecordingContents contents;
    BackingFrame frame(workspace.get(), 0, 400, 300);
    frame.activateButton();  // no contents: stays grey
    EXPECT_EQ(frame.titleLabel()->palette().color(QPalette::Window), QColor(128, 128, 128));
    frame.setParent(&contents);
    // The place in the array is the colour type: 0 grey, 1 yellow, 2 red, 3 green, 4 magenta.
    const QColor expected[] = {{128, 128, 128}, {255, 255, 0}, {255, 0, 0}, {0, 255, 0}, {255, 0, 255}};
    for (int type = 0; type < 5; ++type) {
        contents.colourType = type;
        frame.activateButton();
        EXPECT_EQ(frame.titleLabel()->palette().color(QPalette::Window), expected[type]) << type;
        EXPECT_EQ(frame.comboBox()->palette().color(QPalette::Window), expected[type]) << type;
        // The icon button takes the colour as its text, whereas the label and the combo take it as
        // their background.
        EXPECT_EQ(frame.iconButton()->palette().color(QPalette::WindowText), expected[type]) << type;
    }
    // The last type was 4, so grey here shows that deactivation does not depend on the kind.
    frame.deActivateButton();
    EXPECT_EQ(frame.titleLabel()->palette().color(QPalette::Window), QColor(128, 128, 128));
    // The border line takes the colour of its number mod 35.
    frame.setBorderColour(35 + 2);
    // The number is kept whole and only the drawn colour wraps: 37 mod 35 is 2, which is blue.
    EXPECT_EQ(frame.getBorderColour(), 37);
    EXPECT_EQ(frame.borderLineColour(), QColor("blue"));
    // Both ends of the range and their first repeats: 35 wraps to 0, and 69 to 34.
    const std::pair<int, const char*> borders[] = {
        {0, "white"}, {34, "red"}, {35, "white"}, {35 + 34, "red"}};
    for (const auto& [number, name] : borders) {
        frame.setBorderColour(number);
        EXPECT_EQ(frame.borderLineColour(), QColor(name)) << number;
    }
}

TEST_F(Frame, NewFrameRectangleByHotSpot)
{
    QWidget widget(workspace.get());
    widget.setGeometry(100, 200, 300, 400);
    struct Case {
        int index, x, y, w, h;
    };
    // The drag is 10 right and 20 down. Index -1 moves the whole widget. Spots 0 to 2 lie along
    // the top, 3 and 4 at the left and right sides, 5 to 7 along the bottom. A left or top spot
    // moves that edge and shrinks the size: spot 0 gives x 110 and width 290. A right or bottom
    // spot only grows it: spot 7 gives 310 x 420 at the old place.
    const Case cases[] = {{-1, 110, 220, 300, 400}, {0, 110, 220, 290, 380}, {1, 100, 220, 300, 380}, {2, 100, 220, 310, 380}, {3, 110, 200, 290, 400}, {4, 100, 200, 310, 400}, {5, 110, 200, 290, 420}, {6, 100, 200, 300, 420}, {7, 100, 200, 310, 420}};
    for (const Case& c : cases) {
        // Left without values on purpose of the call: getNewFrameSize has to fill all four for
        // every index.
        int x, y, w, h;
        getNewFrameSize(&widget, x, y, w, h, 10, 20, c.index);
        EXPECT_EQ(QRect(x, y, w, h), QRect(c.x, c.y, c.w, c.h)) << c.index;
    }
}

TEST_F(Frame, DragsKeepTheMinimumWidthAndAPlaceInsideTheWorkspace)
{
    BackingFrame frame(workspace.get(), 0, 200, 100);
    frame.show();
    frame.move(100, 100);
    // The left edge dragged right past the minimum: left moves, width stays 160.
    QTest::mousePress(frame.hotSpot(3), Qt::LeftButton, {}, QPoint(1, 10));
    // The pointer travels 100 to the right, which would leave contents 200 - 100 = 100 wide. The
    // width is raised to 160, yet the left edge still moves the full 100, from 100 to 200.
    QTest::mouseRelease(frame.hotSpot(3), Qt::LeftButton, {}, QPoint(101, 10));
    EXPECT_EQ(frame.pos(), QPoint(200, 100));
    EXPECT_EQ(frame.contentsWidth(), 160);
    EXPECT_EQ(frame.width(), 168);
    // A title drag beyond the origin stops at x 0, y 0.
    QTest::mousePress(frame.titleLabel(), Qt::LeftButton, {}, QPoint(50, 10));
    // A travel of -500 and -400 from (200, 100) would end at (-300, -300); both coordinates are
    // held at 0 and the size does not change.
    QTest::mouseRelease(frame.titleLabel(), Qt::LeftButton, {}, QPoint(-450, -390));
    EXPECT_EQ(frame.pos(), QPoint(0, 0));
    EXPECT_EQ(frame.size(), QSize(168, 128));
    // Without resizing, hot spots still activate but do not resize.
    frame.resizeEnabled = false;
    QTest::mousePress(frame.hotSpot(7), Qt::LeftButton, {}, QPoint(1, 1));
    QTest::mouseRelease(frame.hotSpot(7), Qt::LeftButton, {}, QPoint(100, 100));
    EXPECT_EQ(frame.size(), QSize(168, 128));
    frame.resetHotSpotCursors();
    // With resizing disabled the reset gives the spots the plain arrow, so they no longer offer a
    // resize.
    EXPECT_EQ(frame.hotSpot(0)->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(Frame, MoveIntoViewCentresOnlyWindowsOutsideTheVisibleArea)
{
    QWidget inside(workspace.get());
    inside.setGeometry(0, 0, 2000, 100);  // touching the edges counts as inside
    moveIntoWorkspaceView(&inside);
    EXPECT_EQ(inside.pos(), QPoint(0, 0));
    QWidget outside(workspace.get());
    // The right edge would lie at 1900 + 200 = 2100, beyond 2000, while the bottom edge at 1500
    // only touches. One side outside is enough to centre both ways: (2000 - 200) / 2 = 900 and
    // (1500 - 100) / 2 = 700.
    outside.setGeometry(1900, 1400, 200, 100);
    moveIntoWorkspaceView(&outside);
    EXPECT_EQ(outside.pos(), QPoint(900, 700));
}
