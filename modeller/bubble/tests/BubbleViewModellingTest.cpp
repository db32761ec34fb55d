// The modelling bubble view's own tools: its two menus and their filter,
// the Control shortcuts, the zoom window and its buttons, the pick cursors,
// the rubber-band selection of partial boxes and child windows, target
// picks and flying to reference targets, and annotation labels drawn,
// dragged and restyled.

#include "modeller/bubble/BubbleViewer.h"

#include "modeller/annotations/Annotation.h"
#include "modeller/annotations/AnnotationStore.h"
#include "modeller/bubble/BubbleMeasuring.h"
#include "modeller/bubble/BubbleTargetIdentification.h"
#include "modeller/shell/BrowserEntries.h"
#include "modeller/shell/GenericContextMenu.h"
#include "modeller/shell/MeasurementLogText.h"
#include "modeller/view3d/ActiveThreeDrawWindow.h"
#include "modeller/view3d/ThreeDrawClass.h"

#include "core/PathFunctions.h"
#include "scan/bubbles/BubbleStore.h"
#include "scan/targets/TargetPos.h"
#include "scan/tests/ScanImageFixtures.h"
#include "modeller/bubble/tests/BubblePictureData.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QPainter>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

QApplication* application()
{
    if (!QApplication::instance()) {
        static int argc = 1;
        static char* argv[] = {const_cast<char*>("bubble_view_modelling_test"), nullptr};
        new QApplication(argc, argv);
    }
    return static_cast<QApplication*>(QApplication::instance());
}

std::shared_ptr<BubbleData> pictureData(int width = 720, int height = 300)
{
    return bubbleData({.width = width, .height = height, .sourcePath = "/scans/s1.wzc"});
}

std::string taskName;

class BubbleViewModelling : public ::testing::Test {
protected:
    void SetUp() override
    {
        application();
        data = pictureData();
        ASSERT_TRUE(data);
        taskName = "Modelling";
        setCurrentTaskEntry([] { return taskName; });
    }
    void TearDown() override
    {
        setCurrentTaskEntry(nullptr);
        bubbleViewerHooks() = {};
    }
    std::unique_ptr<BubbleViewer> viewer(bool bubbleMode = false)
    {
        auto v = std::make_unique<BubbleViewer>(nullptr, nullptr, nullptr, "", bubbleMode, data, nullptr);
        if (v->getView()) {
            v->getView()->setViewSize(300, 200);
            v->getView()->renderImage();
        }
        return v;
    }
    static PlastorBubbleView* plastor(BubbleViewer& v) { return qobject_cast<PlastorBubbleView*>(v.getView()); }
    // The texts of the entries a menu shows, separators as "".
    static std::vector<std::string> shownTexts(GenericContextMenu* menu)
    {
        std::vector<std::string> texts;
        for (QAction* action : menu->actions()) texts.push_back(action->isSeparator() ? "" : action->text().toStdString());
        return texts;
    }
    std::shared_ptr<BubbleData> data;
};

// ---- menus

TEST_F(BubbleViewModelling, MenusHoldTheirEntriesInOrder)
{
    auto v = viewer();
    PlastorBubbleView* view = plastor(*v);
    ASSERT_TRUE(view);
    GenericContextMenu* labels = view->getMenu(1);
    ASSERT_TRUE(labels);
    EXPECT_EQ(shownTexts(labels),
              (std::vector<std::string>{"Move Label", "Larger Text", "Smaller Text", "Format Font", "Text Colour"}));
    GenericContextMenu* menu = view->getMenu(0);
    ASSERT_TRUE(menu);
    ASSERT_TRUE(menu->getFuncList());
    EXPECT_EQ(menu->getFuncList()->size(), 24u);
    EXPECT_EQ(menu->getFuncList()->front().text, "Select &Partial");
    EXPECT_EQ(menu->getFuncList()->back().text, "Hide Targets");
    EXPECT_EQ(view->getMenu(2), nullptr);
}

TEST_F(BubbleViewModelling, ChildWindowMenuOutsideRegistrationLeavesOutWhatDoesNotApply)
{
    auto v = viewer();
    BubbleViewer* child = v->openChildViewer(100, 400, 50, 250);
    ASSERT_TRUE(child);
    PlastorBubbleView* view = plastor(*child);
    ASSERT_TRUE(view);
    ASSERT_TRUE(view->isFlatView());
    ASSERT_TRUE(child->getBoxes().empty());
    const std::vector<int> hidden = view->viewMenuFilter();
    EXPECT_EQ(hidden, (std::vector<int>{1, 2, 4, 5, 9, 10, 14, 16, 17, 20, 22, 23}));
    GenericContextMenu* menu = view->getMenu(0);
    menu->setFilter(int(hidden.size()), hidden.data());
    EXPECT_EQ(shownTexts(menu),
              (std::vector<std::string>{"Select &Partial", "", "Print &Local Coordinates", "Print &World Coordinates",
                                        "", "Save Current View as PNG", "", "Rotate", "Switch to Bubble View", "",
                                        "Clear Active Measurement", "Hide All Annotations"}));

    // In the registration task the main view offers identification and the
    // targets' entry, never the plate finder.
    taskName = "Registration";
    PlastorBubbleView* main = plastor(*v);
    main->setTargetsShown(true);
    const std::vector<int> mainHidden = main->viewMenuFilter();
    auto has = [&](int i) { return std::find(mainHidden.begin(), mainHidden.end(), i) != mainHidden.end(); };
    EXPECT_FALSE(has(1)) << "a flat main view makes child windows";
    EXPECT_FALSE(has(4));
    EXPECT_FALSE(has(9));
    EXPECT_TRUE(has(10));
    EXPECT_TRUE(has(22));
    EXPECT_FALSE(has(23));
}

TEST_F(BubbleViewModelling, PerspectiveViewOffersTheModelOverlayAndFlatView)
{
    auto v = viewer(true);
    PlastorBubbleView* view = plastor(*v);
    ASSERT_TRUE(view);
    ASSERT_FALSE(view->isFlatView());
    const std::vector<int> hidden = view->viewMenuFilter();
    auto has = [&](int i) { return std::find(hidden.begin(), hidden.end(), i) != hidden.end(); };
    EXPECT_TRUE(has(1)) << "no child windows from the perspective view";
    EXPECT_TRUE(has(13)) << "no rotation";
    EXPECT_FALSE(has(14));
    EXPECT_TRUE(has(15));
    EXPECT_FALSE(has(16));
    EXPECT_TRUE(has(17));
}

TEST_F(BubbleViewModelling, MenuEntriesActOnTheView)
{
    auto v = viewer();
    PlastorBubbleView* view = plastor(*v);
    ASSERT_TRUE(view);
    view->linkCallBubbleWindow(21);
    EXPECT_FALSE(view->areAnnotationsShown());
    view->linkCallBubbleWindow(20);
    EXPECT_TRUE(view->areAnnotationsShown());
    view->linkCallBubbleWindow(22);
    EXPECT_TRUE(view->areTargetsShown());
    view->linkCallBubbleWindow(23);
    EXPECT_FALSE(view->areTargetsShown());

    const int rotation = view->getRotation();
    view->linkCallBubbleWindow(13);
    EXPECT_EQ(view->getRotation(), (rotation + 2) % 4);
    view->linkCallBubbleWindow(13);
    EXPECT_EQ(view->getRotation(), rotation) << "two half turns restore the view";

    view->linkCallBubbleWindow(6);
    EXPECT_TRUE(view->isPickEnabled());
    EXPECT_FALSE(view->isPrintingWorld());
    view->linkCallBubbleWindow(7);
    EXPECT_TRUE(view->isPrintingWorld());

    view->linkCallBubbleWindow(1);
    EXPECT_TRUE(view->isBoxSelecting());
    EXPECT_EQ(view->getBoxSelectionKind(), 1);

    // Unknown entries and -1 change nothing.
    view->linkCallBubbleWindow(99);
    view->linkCallBubbleWindow(-1);
    EXPECT_TRUE(view->isBoxSelecting());
}

TEST_F(BubbleViewModelling, RightPressOnALabelGivesTheLabelMenuOnlyWhileAnnotationsShow)
{
    auto v = viewer();
    PlastorBubbleView* view = plastor(*v);
    ASSERT_TRUE(view);
    AnnotationEnd end;
    view->setLabelPlace(&end, {40, 40, 60, 14});
    EXPECT_EQ(view->popUpMenuAt(QPoint(50, 45)), 1);
    view->getMenu(1)->hide();
    EXPECT_EQ(view->popUpMenuAt(QPoint(200, 150)), 0) << "no label there";
    view->getMenu(0)->hide();
    view->setAnnotationsShown(false);
    EXPECT_EQ(view->popUpMenuAt(QPoint(50, 45)), 0);
    view->getMenu(0)->hide();
}

TEST(BubbleZoomCombo, ChildWindowsOfferMagnificationsWithinFourMillionPixels)
{
    using Items = std::vector<std::string>;
    EXPECT_EQ(PlastorBubbleView::zoomComboItems(true, 1000, 500), (Items{"0.5", "1", "2", "4", "8", "16", "32"}));
    EXPECT_EQ(PlastorBubbleView::zoomComboItems(true, 200, 100),
              (Items{"0.125", "0.25", "0.5", "1", "2", "4", "8", "16", "32"}));
    EXPECT_EQ(PlastorBubbleView::zoomComboItems(false, 1000, 500), (Items{"1", "2", "4", "8", "16", "32"}));
    EXPECT_DOUBLE_EQ(PlastorBubbleView::initialZoomFor(1200), 2.0);
    EXPECT_DOUBLE_EQ(PlastorBubbleView::initialZoomFor(300), 1.0);
    EXPECT_DOUBLE_EQ(PlastorBubbleView::initialZoomFor(20000), 1.0);
}

TEST_F(BubbleViewModelling, ChildWindowOpensAtItsCropsZoomAndItsComboChoosesZooms)
{
    data = pictureData(2400, 1000);
    ASSERT_TRUE(data);
    auto v = viewer();
    BubbleViewer* child = v->openChildViewer(100, 1300, 100, 600);
    ASSERT_TRUE(child);
    PlastorBubbleView* view = plastor(*child);
    ASSERT_TRUE(view);
    EXPECT_DOUBLE_EQ(view->getZoom(), 2.0) << "a crop 1200 columns wide";
    ASSERT_TRUE(child->getFrame()->comboBox());
    QStringList items;
    for (int i = 0; i < child->getFrame()->comboBox()->count(); ++i) items << child->getFrame()->comboBox()->itemText(i);
    EXPECT_EQ(items.join(",").toStdString(), "0.5,1,2,4,8,16,32");
    view->zoomComboChosen("4");
    EXPECT_DOUBLE_EQ(view->getZoom(), 4.0);
    view->zoomComboChosen("none");
    EXPECT_DOUBLE_EQ(view->getZoom(), 4.0) << "a text without a number is ignored";
}

TEST_F(BubbleViewModelling, ReplaySwallowsPressesUntilEscapeEndsIt)
{
    auto v = viewer();
    PlastorBubbleView* view = plastor(*v);
    ASSERT_TRUE(view);
    view->setRecordedViews({{200, 150, 1.0}, {300, 150, 1.0}});
    view->startBoxSelection(0);
    // The press reaches the view while it replays: it is not a corner.
    QApplication::postEvent(view, new QMouseEvent(QEvent::MouseButtonPress, QPointF(20, 30), QPointF(20, 30),
                                                  Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
    QApplication::postEvent(view, new QMouseEvent(QEvent::MouseButtonRelease, QPointF(120, 90), QPointF(120, 90),
                                                  Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
    QApplication::postEvent(view, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    view->replayRecordedViews();
    EXPECT_FALSE(view->isPlaying());
    EXPECT_TRUE(v->getBoxes().empty()) << "no rectangle was made during the replay";
    EXPECT_FALSE(view->isBoxSelecting()) << "Escape ended the selection too";
}

// ---- zoom window

TEST(BubbleZoomPlace, StaysInsideTheViewAndOpensBesideATargetClick)
{
    struct Case {
        int x, y, w, h;
        bool target;
        QRect expected;
    };
    const Case cases[] = {
        {300, 200, 800, 600, false, QRect(200, 100, 200, 200)},
        {790, 590, 800, 600, false, QRect(600, 400, 200, 200)},  // near the right and bottom edges
        {20, 10, 800, 600, false, QRect(0, 0, 200, 200)},
        {100, 300, 800, 600, true, QRect(200, 200, 200, 200)},  // left half: to the right
        {600, 300, 800, 600, true, QRect(300, 200, 200, 200)},  // right half: to the left
        {50, 50, 150, 120, false, QRect(0, 0, 150, 120)},       // a small view
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlastorBubbleView::zoomWindowPlace(c.x, c.y, c.w, c.h, c.target), c.expected) << c.x << "," << c.y;
}

TEST_F(BubbleViewModelling, ControlOpensTheZoomWindowWithItsButtonsAndReleaseClosesIt)
{
    auto v = viewer();
    PlastorBubbleView* view = plastor(*v);
    ASSERT_TRUE(view);
    view->setZoom(2);
    view->setLastMousePosition(150, 100);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
    QApplication::sendEvent(view, &press);
    ASSERT_TRUE(view->isZoomWindowOpen());
    PlastorBubbleView* zoom = view->getZoomWindow();
    ASSERT_TRUE(zoom);
    EXPECT_TRUE(zoom->isZoomWindow());
    EXPECT_EQ(zoom->getZoomOwner(), view);
    EXPECT_EQ(zoom->geometry(), QRect(50, 0, 200, 200));
    EXPECT_DOUBLE_EQ(zoom->getZoom(), 1.0) << "a view zoomed above 1 gives a zoom window at 1";
    EXPECT_TRUE(zoom->isPickEnabled());

    const std::vector<QAbstractButton*>& buttons = zoom->getZoomButtons();
    ASSERT_EQ(buttons.size(), 8u);
    const char* texts[8] = {"Up", "Left", "Down", "Right", "In", "Out", "Next", "Next"};
    const QRect places[8] = {{20, 136, 13, 13}, {4, 151, 13, 13}, {20, 166, 13, 13}, {36, 151, 13, 13}, {20, 151, 13, 13}, {20, 181, 13, 13}, {165, 165, 20, 20}, {182, 181, 13, 13}};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(buttons[std::size_t(i)]->text().toStdString(), texts[i]);
        EXPECT_EQ(buttons[std::size_t(i)]->geometry(), places[i]) << i;
        EXPECT_EQ(buttons[std::size_t(i)]->autoRepeat(), i < 4) << i;
        EXPECT_FALSE(buttons[std::size_t(i)]->isVisibleTo(zoom)) << "outside target identification " << i;
    }

    // The zoom buttons work at the window's middle.
    zoom->setLastMousePosition(3, 3);
    buttons[4]->click();
    EXPECT_EQ(zoom->getLastMousePosition(), QPoint(100, 100));

    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier);
    QApplication::sendEvent(view, &release);
    EXPECT_FALSE(view->isZoomWindowOpen());
    EXPECT_FALSE(zoom->isVisible());

    // Below zoom 1 the magnifier shows at 1/8.
    view->setZoom(0.5);
    view->showZoomWindow();
    EXPECT_DOUBLE_EQ(zoom->getZoom(), 0.125);
    view->closeZoomWindow();
}

TEST_F(BubbleViewModelling, ZoomWindowCentreKeepsAHundredPixelsFromTheEdges)
{
    auto v = viewer();
    PlastorBubbleView* view = plastor(*v);
    ASSERT_TRUE(view);
    view->setLastMousePosition(2, 2);
    view->showZoomWindow();
    PlastorBubbleView* zoom = view->getZoomWindow();
    ASSERT_TRUE(zoom);
    EXPECT_EQ(zoom->getCentreColumn(), 100);
    EXPECT_EQ(zoom->getCentreRow(), 100);
    view->closeZoomWindow();
}

TEST_F(BubbleViewModelling, PickCursorsAreTwentyOneWithTheTargetTypesOnes)
{
    auto v = viewer();
    PlastorBubbleView* view = plastor(*v);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->getCursorIndex(), 1) << "the first cursor is target type 0's";
    EXPECT_EQ(view->cursor().hotSpot(), QPoint(6, 5));
    EXPECT_EQ(view->cursor().pixmap().size(), QSize(32, 32));
    view->useCursor(20);
    EXPECT_EQ(view->getCursorIndex(), 20);
    EXPECT_EQ(view->cursor().hotSpot(), QPoint(6, 5));
    view->useCursor(21);
    EXPECT_TRUE(view->cursor().pixmap().isNull()) << "outside 0-20 a plain cursor";
}

// ---- box selection

TEST(BubbleBoxSelection, RectanglesBecomeBoxesAndTheSeamSplitsThem)
{
    using Boxes = std::vector<std::array<int, 4>>;
    EXPECT_EQ(PlastorBubbleView::boxesForSelection(10, 20, 50, 60, 0, 720, 0), (Boxes{{10, 20, 50, 60}}));
    EXPECT_EQ(PlastorBubbleView::boxesForSelection(10, 20, 50, 60, 0, 720, 1), (Boxes{{10, 20, 50, 60}}));
    // Turned by half a turn the corners are exchanged.
    EXPECT_EQ(PlastorBubbleView::boxesForSelection(50, 60, 10, 20, 2, 720, 0), (Boxes{{10, 20, 50, 60}}));
    // Across the seam: two boxes, and no child window.
    EXPECT_EQ(PlastorBubbleView::boxesForSelection(700, 20, 30, 60, 0, 720, 0),
              (Boxes{{700, 20, 719, 60}, {0, 20, 30, 60}}));
    EXPECT_TRUE(PlastorBubbleView::boxesForSelection(700, 20, 30, 60, 0, 720, 1).empty());
    // A shared column or row makes nothing.
    EXPECT_TRUE(PlastorBubbleView::boxesForSelection(10, 20, 10, 60, 0, 720, 0).empty());
    EXPECT_TRUE(PlastorBubbleView::boxesForSelection(10, 20, 50, 20, 0, 720, 0).empty());
}

TEST_F(BubbleViewModelling, RubberBandMakesAPartialBoxOfTheViewer)
{
    auto v = viewer();
    PlastorBubbleView* view = plastor(*v);
    ASSERT_TRUE(view);
    const int centre = view->getCentreColumn();
    view->startBoxSelection(0);
    ASSERT_TRUE(view->isBoxSelecting());
    int c0 = 0, r0 = 0, c1 = 0, r1 = 0;
    ASSERT_TRUE(view->windowToBubblePixel(20, 30, c0, r0));
    ASSERT_TRUE(view->windowToBubblePixel(120, 90, c1, r1));
    QTest::mousePress(view, Qt::LeftButton, {}, QPoint(20, 30));
    QTest::mouseMove(view, QPoint(80, 60));
    QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(120, 90));
    EXPECT_FALSE(view->isBoxSelecting());
    ASSERT_EQ(v->getBoxes().size(), 1u);
    const PartialBox_c& box = v->getBoxes().front();
    EXPECT_EQ(box.ix1, c0);
    EXPECT_EQ(box.iy1, r0);
    EXPECT_EQ(box.ix2, c1);
    EXPECT_EQ(box.iy2, r1);
    EXPECT_EQ(view->getCentreColumn(), centre) << "the band does not pan the picture";

    // Control + P starts a new selection without the old boxes; with Shift
    // held they stay.
    view->setFocus();
    QTest::keyPress(view, Qt::Key_Shift);
    QTest::keyPress(view, Qt::Key_Control);
    view->closeZoomWindow();
    TvBubbleView::setControlHeld(true);
    QTest::keyPress(view, Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(view->isBoxSelecting());
    EXPECT_EQ(v->getBoxes().size(), 1u);
    QTest::keyRelease(view, Qt::Key_Shift);
    TvBubbleView::setControlHeld(true);
    QTest::keyPress(view, Qt::Key_P, Qt::ControlModifier);
    EXPECT_TRUE(v->getBoxes().empty());
    TvBubbleView::setControlHeld(false);

    // Escape ends the selection.
    QTest::keyPress(view, Qt::Key_Escape);
    EXPECT_FALSE(view->isBoxSelecting());
}

TEST_F(BubbleViewModelling, RubberBandOfKindOneOpensAChildWindow)
{
    auto v = viewer();
    PlastorBubbleView* view = plastor(*v);
    ASSERT_TRUE(view);
    view->startBoxSelection(1);
    QTest::mousePress(view, Qt::LeftButton, {}, QPoint(20, 30));
    QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(120, 90));
    EXPECT_EQ(v->getChildViewers().size(), 1u);
    EXPECT_TRUE(v->getBoxes().empty());
}

TEST_F(BubbleViewModelling, PolygonCaptureGivesTheClickedCornersAsBubblePixels)
{
    auto v = viewer();
    PlastorBubbleView* view = plastor(*v);
    ASSERT_TRUE(view);
    const QPoint corners[3] = {{20, 30}, {150, 40}, {90, 160}};
    auto post = [&](QEvent::Type type, QPoint at, Qt::MouseButton button) {
        QApplication::postEvent(view, new QMouseEvent(type, QPointF(at), QPointF(view->mapToGlobal(at)), button,
                                                      type == QEvent::MouseButtonPress ? button : Qt::NoButton,
                                                      Qt::NoModifier));
    };
    for (const QPoint& p : corners) post(QEvent::MouseButtonPress, p, Qt::LeftButton);
    post(QEvent::MouseButtonPress, QPoint(90, 100), Qt::RightButton);
    const std::vector<Vector> outline = view->capturePolygon();
    ASSERT_EQ(outline.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        int column = 0, row = 0;
        ASSERT_TRUE(view->windowToBubblePixel(corners[i].x(), corners[i].y(), column, row));
        EXPECT_EQ(int(outline[std::size_t(i)].x), column) << i;
        EXPECT_EQ(int(outline[std::size_t(i)].y), row) << i;
    }

    // Escape cancels with nothing captured.
    post(QEvent::MouseButtonPress, corners[0], Qt::LeftButton);
    QApplication::postEvent(view, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    EXPECT_TRUE(view->capturePolygon().empty());
}

// ---- targets

class BubbleViewTargetPicks : public BubbleViewModelling {
protected:
    void SetUp() override
    {
        BubbleViewModelling::SetUp();
        makeScan(scan, 720, 300);
        prompts.clear();
        answer = "";
        accept = true;
        previous = setRenamePromptEntry([](const std::string& current, const char* caption, const char* label,
                                           std::string& result) {
            prompts.push_back(current + "|" + caption + "|" + label);
            result = answer;
            return accept;
        });
    }
    void TearDown() override
    {
        setRenamePromptEntry(previous);
        BubbleViewModelling::TearDown();
    }
    std::unique_ptr<BubbleViewer> scanViewer()
    {
        auto v = std::make_unique<BubbleViewer>(nullptr, nullptr, &scan, "", false, data, nullptr);
        if (v->getView()) {
            v->getView()->setViewSize(300, 200);
            v->getView()->renderImage();
        }
        return v;
    }
    static TargetPos target(const std::string& name, float column, float row, float distance)
    {
        TargetPos t;
        t.name = name;
        t.x = column;
        t.y = row;
        t.position = FloatVector(distance, 0, 0);
        return t;
    }
    WZCImage scan;
    RenamePromptEntry previous = nullptr;
    static inline std::vector<std::string> prompts;
    static inline std::string answer;
    static inline bool accept = true;
};

TEST_F(BubbleViewTargetPicks, IdentificationOpensTheZoomWindowWithSevenButtons)
{
    auto v = scanViewer();
    PlastorBubbleView* view = plastor(*v);
    ASSERT_TRUE(view);
    currentBubbleTargetType() = 1;
    view->setLastMousePosition(50, 100);
    view->startTargetIdentification();
    EXPECT_TRUE(view->isTargetMode());
    ASSERT_TRUE(view->isZoomWindowOpen());
    PlastorBubbleView* zoom = view->getZoomWindow();
    ASSERT_TRUE(zoom);
    EXPECT_TRUE(zoom->isTargetMode());
    EXPECT_EQ(zoom->geometry().x(), 100) << "to the right of a click in the left half";
    EXPECT_EQ(view->getCursorIndex(), 0) << "target type 1's cursor";
    int shown = 0;
    for (QAbstractButton* b : zoom->getZoomButtons()) shown += b->isVisibleTo(zoom) ? 1 : 0;
    EXPECT_EQ(shown, 7);
    EXPECT_FALSE(zoom->getZoomButtons().back()->isVisibleTo(zoom)) << "the skip button stays hidden";

    // Escape in the zoom window ends identification in both.
    QTest::keyPress(zoom, Qt::Key_Escape);
    EXPECT_FALSE(view->isTargetMode());
    EXPECT_FALSE(view->isZoomWindowOpen());
}

TEST_F(BubbleViewTargetPicks, ZoomWindowWheelShowsTheNewTypesCursor)
{
    auto v = scanViewer();
    PlastorBubbleView* view = plastor(*v);
    ASSERT_TRUE(view);
    currentBubbleTargetType() = 1;
    view->startTargetIdentification();
    PlastorBubbleView* zoom = view->getZoomWindow();
    ASSERT_TRUE(zoom);
    QWheelEvent forward(QPointF(50, 50), QPointF(50, 50), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                        Qt::NoScrollPhase, false);
    QApplication::sendEvent(zoom, &forward);
    EXPECT_EQ(currentBubbleTargetType(), 4);
    EXPECT_EQ(zoom->getCursorIndex(), 3) << "the square with a cross";
    EXPECT_EQ(view->getCursorIndex(), 3);
    QTest::keyPress(view, Qt::Key_Escape);
    currentBubbleTargetType() = 1;
}

TEST_F(BubbleViewTargetPicks, PickNearAKnownTargetTakesItsNameAndKeepsTheClickedPixel)
{
    auto v = scanViewer();
    PlastorBubbleView* view = plastor(*v);
    ASSERT_TRUE(view);
    int column = 0, row = 0;
    ASSERT_TRUE(view->windowToBubblePixel(100, 80, column, row));
    scan.getTargets()["T7"] = target("T7", float(column + 10), float(row + 5), 5);
    const TargetPos near = view->makePickAt(100, 80);
    EXPECT_EQ(near.name, "T7");
    EXPECT_EQ(int(near.x), column);
    EXPECT_EQ(int(near.y), row);
    const TargetPos far = view->makePickAt(200, 150);
    EXPECT_EQ(far.name, "") << "without the naming option a new pick has no name";
}

TEST_F(BubbleViewTargetPicks, CancelledPromptChangesNothingAndAnUnlocatedTargetLosesItsPrediction)
{
    auto v = scanViewer();
    PlastorBubbleView* view = plastor(*v);
    ASSERT_TRUE(view);
    scan.getReferenceTargets()["R1"] = target("R1", 300, 100, 5);
    TargetPos pick;
    pick.name = "R1";
    accept = false;
    EXPECT_FALSE(view->identifyTarget(pick, false));
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0], "R1|Identify Target|Name Target");
    EXPECT_EQ(scan.getReferenceTargets().count("R1"), 1u);

    // Kept names are not asked for again; a target that cannot be located
    // leaves the predictions without its name.
    accept = true;
    currentBubbleTargetType() = 99;
    EXPECT_TRUE(view->identifyTarget(pick, true));
    EXPECT_EQ(prompts.size(), 1u);
    EXPECT_EQ(scan.getReferenceTargets().count("R1"), 0u);
    currentBubbleTargetType() = 1;
}

TEST_F(BubbleViewTargetPicks, ZoomWindowLeftClickAlwaysAsksForTheName)
{
    auto v = scanViewer();
    PlastorBubbleView* view = plastor(*v);
    ASSERT_TRUE(view);
    view->setLastMousePosition(150, 100);
    view->startTargetIdentification();
    PlastorBubbleView* zoom = view->getZoomWindow();
    ASSERT_TRUE(zoom);
    int column = 0, row = 0;
    ASSERT_TRUE(zoom->windowToBubblePixel(100, 100, column, row));
    scan.getTargets()["K2"] = target("K2", float(column), float(row), 5);
    accept = false;
    QTest::mouseClick(zoom, Qt::LeftButton, {}, QPoint(100, 100));
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0], "K2|Identify Target|Name Target") << "pre-filled with the known target's name";
    // A press on the button area is no pick.
    QTest::mouseClick(zoom, Qt::LeftButton, {}, QPoint(10, 150));
    EXPECT_EQ(prompts.size(), 1u);
    // In the main view a left click only moves the zoom window.
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(250, 100));
    EXPECT_EQ(prompts.size(), 1u);
    EXPECT_TRUE(view->isZoomWindowOpen());
    EXPECT_EQ(zoom->geometry().x(), 0) << "to the left of a click in the right half, kept inside";
}

TEST_F(BubbleViewTargetPicks, NextFliesToTheNearestUnvisitedReferenceTarget)
{
    auto v = scanViewer();
    PlastorBubbleView* view = plastor(*v);
    ASSERT_TRUE(view);
    view->setCentre(300, 150);
    scan.getReferenceTargets()["far"] = target("far", 500, 100, 30);
    scan.getReferenceTargets()["near"] = target("near", 400, 120, 10);
    scan.getReferenceTargets()["centre"] = target("centre", 300, 130, 2);
    // Flown from the main view itself the view centres on the target.
    QMetaObject::invokeMethod(view, "flyToNextTarget");
    EXPECT_EQ(view->getCentreColumn(), 400) << "the one on the centre column is never chosen";
    EXPECT_EQ(view->getCentreRow(), 120);
    // A known target at the centre is visited: its prediction goes.
    scan.getTargets()["near"] = target("near", 400, 120, 10);
    QMetaObject::invokeMethod(view, "flyToNextTarget");
    EXPECT_EQ(scan.getReferenceTargets().count("near"), 0u);
    EXPECT_EQ(view->getVisitedTargetNames(), (std::vector<std::string>{"near"}));
    EXPECT_EQ(view->getCentreColumn(), 300) << "then the nearest left";
    EXPECT_EQ(view->getCentreRow(), 130);
}

TEST_F(BubbleViewTargetPicks, TargetsAreDrawnAsCrossesRedAndGreen)
{
    auto v = scanViewer();
    PlastorBubbleView* view = plastor(*v);
    ASSERT_TRUE(view);
    int column = 0, row = 0;
    ASSERT_TRUE(view->windowToBubblePixel(100, 80, column, row));
    scan.getTargets()["A"] = target("A", float(column), float(row), 5);
    ASSERT_TRUE(view->windowToBubblePixel(200, 120, column, row));
    scan.getReferenceTargets()["B"] = target("B", float(column), float(row), 5);
    QImage picture(300, 200, QImage::Format_ARGB32);
    picture.fill(Qt::black);
    {
        QPainter painter(&picture);
        view->drawTargets(&painter);
    }
    auto countColour = [&](QRect area, QRgb colour) {
        int n = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) n += (picture.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
        return n;
    };
    EXPECT_GT(countColour(QRect(90, 70, 21, 21), qRgb(255, 0, 0)), 0) << "a scan target in red";
    EXPECT_GT(countColour(QRect(190, 110, 21, 21), qRgb(0, 255, 0)), 0) << "a predicted one in green";
    EXPECT_EQ(countColour(QRect(190, 110, 21, 21), qRgb(255, 0, 0)), 0);
}

TEST_F(BubbleViewTargetPicks, PrintedPositionsGoToTheLogAndTheCallbackWithTheDistanceFromThePrevious)
{
    QWidget dock;
    MeasurementLogText log(&dock);
    registerMeasurementLog(&log, &dock);
    auto v = scanViewer();
    PlastorBubbleView* view = plastor(*v);
    ASSERT_TRUE(view);
    static std::vector<std::string> called;
    called.clear();
    view->setPointCallback([](void*, const char* text) { called.push_back(text); }, nullptr);
    view->linkCallBubbleWindow(6);
    view->printCoordinates(100, 50, true);
    ASSERT_EQ(called.size(), 1u);
    EXPECT_NE(log.toPlainText().indexOf("Local Position: ["), -1) << log.toPlainText().toStdString();
    EXPECT_NE(log.toPlainText().indexOf("Image Coords: [100, 50]"), -1);
    view->linkCallBubbleWindow(7);
    view->printCoordinates(110, 60, true);
    EXPECT_NE(log.toPlainText().indexOf("World Pos'n: ["), -1);
    EXPECT_NE(log.toPlainText().indexOf("Dist. from previous pos'n: "), -1);
    ASSERT_EQ(called.size(), 2u);
    EXPECT_EQ(std::count(called[1].begin(), called[1].end(), ' '), 3) << called[1];

    // A pixel without a point prints its range and intensity only.
    auto plain = viewer();
    PlastorBubbleView* other = plastor(*plain);
    ASSERT_TRUE(other);
    other->linkCallBubbleWindow(6);
    log.setPlainText("");
    other->printCoordinates(10, 10, true);
    EXPECT_TRUE(log.toPlainText().startsWith("Range: ")) << log.toPlainText().toStdString();
    registerMeasurementLog(nullptr, nullptr);
}

TEST_F(BubbleViewTargetPicks, CentreOnAPointWithoutAPixelLeavesTheView)
{
    auto v = scanViewer();
    PlastorBubbleView* view = plastor(*v);
    ASSERT_TRUE(view);
    const int column = view->getCentreColumn(), row = view->getCentreRow();
    view->centreOnPoint(Vector(0, 0, 0), 10, 10);
    EXPECT_EQ(view->getCentreColumn(), column);
    EXPECT_EQ(view->getCentreRow(), row);
}

TEST_F(BubbleViewTargetPicks, DoubleClickTurnsTheModelWindowToLookFromTheScanner)
{
    threeDrawMulti_c window(true);
    auto v = std::make_unique<BubbleViewer>(nullptr, nullptr, &scan, "", false, data, &window);
    PlastorBubbleView* view = plastor(*v);
    ASSERT_TRUE(view);
    view->setViewSize(300, 200);
    view->renderImage();
    int column = 0, row = 0;
    ASSERT_TRUE(view->windowToBubblePixel(150, 100, column, row));
    Vector point;
    ASSERT_TRUE(scan.getPointD(column, row, point));
    const int repaints = window.getRepaintCount();
    QTest::mouseDClick(view, Qt::LeftButton, {}, QPoint(150, 100));
    EXPECT_NEAR(window.getViewCentre().x, point.x, 1e-9);
    EXPECT_NEAR(window.getViewCentre().y, point.y, 1e-9);
    EXPECT_NEAR(window.getViewCentre().z, point.z, 1e-9);
    const Vector eye = -4.0 * unitVector(point);
    EXPECT_NEAR(vectorLength(window.getEyePosition() - eye), 0.0, 1e-6);
    EXPECT_GT(window.getRepaintCount(), repaints);
}

TEST_F(BubbleViewTargetPicks, SingleScanWindowWithoutPlacementOffersNoWorldCoordinates)
{
    threeDrawSingle_c single;
    auto v = std::make_unique<BubbleViewer>(nullptr, nullptr, &scan, "", false, data, &single);
    PlastorBubbleView* view = plastor(*v);
    ASSERT_TRUE(view);
    std::vector<int> hidden = view->viewMenuFilter();
    EXPECT_NE(std::find(hidden.begin(), hidden.end(), 7), hidden.end());
    threeDrawMulti_c model(true);
    auto w = std::make_unique<BubbleViewer>(nullptr, nullptr, &scan, "", false, data, &model);
    hidden = plastor(*w)->viewMenuFilter();
    EXPECT_EQ(std::find(hidden.begin(), hidden.end(), 7), hidden.end());
}

// ---- annotation labels

struct ModelWindowServices {
    static inline AnnotationStore* store = nullptr;
    BubbleMeasuringServices saved = bubbleMeasuringServices();
    ModelWindowServices(AnnotationStore* s, void* window)
        : window(window)
    {
        store = s;
        bubbleMeasuringServices().isModelWindow = [](BubbleViewer*) { return true; };
        bubbleMeasuringServices().annotationStore = [](BubbleViewer*) { return store; };
        registerThreeDrawWindow(static_cast<threeDrawClass_c*>(window));
    }
    ~ModelWindowServices()
    {
        unregisterThreeDrawWindow(static_cast<const threeDrawClass_c*>(window));
        bubbleMeasuringServices() = saved;
        store = nullptr;
    }
    void* window;
};

class BubbleViewLabelDrawing : public BubbleViewModelling {
protected:
    std::unique_ptr<BubbleViewer> modelViewer()
    {
        auto v = std::make_unique<BubbleViewer>(nullptr, nullptr, nullptr, "", false, data, &fakeWindow);
        if (v->getView()) {
            v->getView()->setViewSize(300, 200);
            v->getView()->renderImage();
        }
        return v;
    }
    void draw(PlastorBubbleView* view)
    {
        QImage picture(300, 200, QImage::Format_ARGB32);
        picture.fill(Qt::black);
        QPainter painter(&picture);
        view->drawAnnotations(&painter);
    }
    // Ranges for every pixel, so that a window pixel shows a 3D point.
    void giveRanges()
    {
        BubbleStore* store = data->store.get();
        store->setRangeUnit(1.0f);
        for (int r = 0; r < data->height; ++r)
            for (int c = 0; c < data->width; ++c) store->setRange(c, r, 5000);
    }
    // The viewer's active measurement "M1" in this scan, its start at the
    // bubble pixel under the window pixel (100, 80).
    Annotation* activeMeasurementAt100x80(AnnotationStore& store, BubbleViewer& viewer, PlastorBubbleView* view)
    {
        int column = 0, row = 0;
        if (!view->windowToBubblePixel(100, 80, column, row)) return nullptr;
        auto* m = new Annotation(AnnotationMeasurement, "M1", "", Vector(1, 0, 0), lastTwoPathComponents("/scans/s1.wzc"),
                                 column, row, nullptr, &store);
        store.addAnnotation(m);
        store.setActiveAnnotation(nullptr);
        viewer.setActiveAnnotation(m);
        return m;
    }
    int fakeWindow = 0;
};

TEST_F(BubbleViewLabelDrawing, MeasurementWithOneEndHereShowsOnlyThatLabel)
{
    AnnotationStore store;
    ModelWindowServices services(&store, &fakeWindow);
    auto v = modelViewer();
    PlastorBubbleView* view = plastor(*v);
    ASSERT_TRUE(view);
    int column = 0, row = 0;
    ASSERT_TRUE(view->windowToBubblePixel(100, 80, column, row));
    auto* m = new Annotation(AnnotationMeasurement, "M1", "", Vector(1, 0, 0), lastTwoPathComponents("/scans/s1.wzc"), column, row, nullptr,
                             &store);
    m->end2.scanName = lastTwoPathComponents("/scans/other.wzc");
    store.addAnnotation(m);
    draw(view);
    EXPECT_FALSE(view->areLabelsDirty());
    EXPECT_NE(view->labelAt(105, 85), nullptr) << "the start label beside its mark";
    EXPECT_EQ(view->labelAt(105, 85), &m->end1);

    // Hidden annotations give no label to hit: the right button gives the
    // view menu.
    view->setAnnotationsShown(false);
    EXPECT_EQ(view->popUpMenuAt(QPoint(105, 85)), 0);
    view->getMenu(0)->hide();
}

TEST_F(BubbleViewLabelDrawing, TieInLabelNeverPlacedIsPlacedAndWrittenBack)
{
    giveRanges();
    AnnotationStore store;
    ModelWindowServices services(&store, &fakeWindow);
    auto v = modelViewer();
    PlastorBubbleView* view = plastor(*v);
    ASSERT_TRUE(view);
    int column = 0, row = 0;
    ASSERT_TRUE(view->windowToBubblePixel(100, 80, column, row));
    const std::string scanName = lastTwoPathComponents("/scans/s1.wzc");
    // A tie-in is drawn from its world point: the one the view shows at the
    // mark's window pixel.
    const Vector world = view->worldPointAt(100, 80);
    auto* t = new Annotation(AnnotationTieIn, "T1", "", world, scanName, column, row, nullptr, &store);
    AnnotationParent parent;
    parent.scanName = scanName;
    parent.entry = std::make_unique<AnnotationScan>(scanName, t, nullptr);
    parent.entry->textColumn = 0;
    parent.entry->textRow = 0;
    parent.entry->fontSize = 11;
    t->parents().push_back(std::move(parent));
    store.addAnnotation(t);
    draw(view);
    const AnnotationScan* placed = t->parents().back().entry.get();
    EXPECT_TRUE(placed->textColumn != 0 || placed->textRow != 0) << "placed at this drawing";
    EXPECT_EQ(placed->fontSize, 11);
    EXPECT_NE(view->labelAt(105, 85), nullptr);
}

TEST_F(BubbleViewLabelDrawing, TieInMarkStandsAtItsWorldPointNotItsStoredPixel)
{
    giveRanges();
    AnnotationStore store;
    ModelWindowServices services(&store, &fakeWindow);
    auto v = modelViewer();
    PlastorBubbleView* view = plastor(*v);
    ASSERT_TRUE(view);
    int column = 0, row = 0;
    ASSERT_TRUE(view->windowToBubblePixel(100, 80, column, row));
    const std::string scanName = lastTwoPathComponents("/scans/s1.wzc");
    // The stored pixel says (100, 80); the world point is shown at (200, 120).
    const Vector world = view->worldPointAt(200, 120);
    int x = 0, y = 0;
    ASSERT_TRUE(view->windowPositionOfPoint(world, x, y));
    EXPECT_NEAR(x, 200, 2);
    EXPECT_NEAR(y, 120, 2);
    auto* t = new Annotation(AnnotationTieIn, "T1", "", world, scanName, column, row, nullptr, &store);
    AnnotationParent parent;
    parent.scanName = scanName;
    parent.entry = std::make_unique<AnnotationScan>(scanName, t, nullptr);
    parent.entry->fontSize = 11;
    t->parents().push_back(std::move(parent));
    store.addAnnotation(t);
    draw(view);
    EXPECT_EQ(view->labelAt(x + 4, y + 4), &t->end1) << "the label at the world point's mark";
    EXPECT_EQ(view->labelAt(103, 83), nullptr) << "nothing at the stored pixel";
    // The picture under the label's text box is kept with the end.
    const QImage& kept = t->end1.background;
    ASSERT_FALSE(kept.isNull());
    EXPECT_GT(kept.width(), 0);
    EXPECT_EQ(kept.pixel(0, 0), view->getImage().pixel(x, y)) << "the picture, not the label drawn over it";
    EXPECT_EQ(kept.pixel(kept.width() - 1, kept.height() - 1),
              view->getImage().pixel(x + kept.width() - 1, y + kept.height() - 1));
    // The placement written back is the bubble pixel of the corner used.
    int c = 0, r = 0;
    view->windowToBubblePixel(x, y, c, r);
    EXPECT_EQ(t->parents().back().entry->textColumn, c);
    EXPECT_EQ(t->parents().back().entry->textRow, r);
}

TEST_F(BubbleViewLabelDrawing, DiamondAtPointTakesThePointForAnUnplacedCorner)
{
    giveRanges();
    auto v = modelViewer();
    PlastorBubbleView* view = plastor(*v);
    ASSERT_TRUE(view);
    const Vector world = view->worldPointAt(150, 60);
    int x = 0, y = 0;
    ASSERT_TRUE(view->windowPositionOfPoint(world, x, y));
    QImage picture(300, 200, QImage::Format_ARGB32);
    picture.fill(Qt::black);
    {
        QPainter painter(&picture);
        int cornerX = 0, cornerY = 0, w = 0, h = 0;
        EXPECT_TRUE(view->drawDiamondMarkAtPoint(&painter, world, cornerX, cornerY, "A", false, 1, 0, &w, &h));
        EXPECT_EQ(cornerX, x);
        EXPECT_EQ(cornerY, y);
        EXPECT_GT(w, 0);
        // A placed corner is kept.
        cornerX = 20;
        cornerY = 30;
        EXPECT_TRUE(view->drawDiamondMarkAtPoint(&painter, world, cornerX, cornerY, "A", false, 1, 0));
        EXPECT_EQ(cornerX, 20);
        EXPECT_EQ(cornerY, 30);
        EXPECT_FALSE(view->drawDiamondMarkAtPoint(nullptr, world, cornerX, cornerY, "A", false, 1, 0));
    }
    // The diamond's left tip is green (kind 1, not selected).
    EXPECT_EQ(QColor(picture.pixel(x - 10, y)), QColor(0, 255, 0));
    // Without a GL context the GL form draws nothing.
    int cx = 0, cy = 0;
    EXPECT_FALSE(view->glDrawDiamondLabelAtPoint(world, cx, cy, "A", false, 1, 0, QFont()));
}

TEST_F(BubbleViewLabelDrawing, DraggedLabelStaysInsideTheBubbleAndIsWrittenBack)
{
    AnnotationStore store;
    ModelWindowServices services(&store, &fakeWindow);
    auto v = modelViewer();
    PlastorBubbleView* view = plastor(*v);
    ASSERT_TRUE(view);
    Annotation* m = activeMeasurementAt100x80(store, *v, view);
    ASSERT_NE(m, nullptr);
    draw(view);
    ASSERT_NE(view->labelAt(105, 85), nullptr);
    // The press grabs the active measurement's label; the drag moves it.
    QTest::mousePress(view, Qt::LeftButton, {}, QPoint(105, 85));
    EXPECT_NE(view->getMovingLabel(), nullptr);
    QTest::mouseMove(view, QPoint(150, 100));
    int c = 0, r = 0;
    view->windowToBubblePixel(150, 100, c, r);
    EXPECT_EQ(m->end1.textColumn, c);
    EXPECT_EQ(m->end1.textRow, r);
    QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(150, 100));
    EXPECT_EQ(view->getMovingLabel(), nullptr);
    v->setActiveAnnotation(nullptr);
}

TEST_F(BubbleViewLabelDrawing, DraggedLabelsOldTextBoxShowsThePictureAgain)
{
    AnnotationStore store;
    ModelWindowServices services(&store, &fakeWindow);
    auto v = modelViewer();
    PlastorBubbleView* view = plastor(*v);
    ASSERT_TRUE(view);
    Annotation* m = activeMeasurementAt100x80(store, *v, view);
    ASSERT_NE(m, nullptr);
    draw(view);
    // The label's text box: from its text position, as wide and high as
    // the pixels kept under it (within the view).
    int x = 0, y = 0;
    ASSERT_TRUE(m->end1.textColumn != 0 || m->end1.textRow != 0);
    ASSERT_TRUE(view->bubblePixelToWindow(m->end1.textColumn, m->end1.textRow, x, y));
    const QImage& overlay = view->getOverlay();
    const QRect box =
        QRect(x, y, m->end1.background.width(), m->end1.background.height()).intersected(overlay.rect());
    ASSERT_GT(box.width(), 4);
    ASSERT_GT(box.height(), 4);
    const QImage& picture = view->getImage();
    auto overlayIs = [&](auto expected) {
        int wrong = 0;
        for (int j = box.top(); j <= box.bottom(); ++j)
            for (int i = box.left(); i <= box.right(); ++i)
                if (!expected(overlay.pixel(i, j), picture.pixel(i, j))) ++wrong;
        return wrong;
    };
    const auto showsPicture = [](QRgb over, QRgb under) { return qAlpha(over) == 255 && over == under; };
    const auto clear = [](QRgb over, QRgb) { return qAlpha(over) == 0; };
    ASSERT_EQ(overlayIs(clear), 0);

    // The first step of the drag puts the picture back over the old text box.
    QTest::mousePress(view, Qt::LeftButton, {}, QPoint(105, 85));
    ASSERT_EQ(view->getMovingLabel(), &m->end1);
    QTest::mouseMove(view, QPoint(220, 150));
    EXPECT_EQ(overlayIs(showsPicture), 0) << "every pixel of the old box is the picture's";

    // Once the drag ends nothing of it stays over later pictures.
    QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(220, 150));
    EXPECT_EQ(overlayIs(clear), 0);

    // A view without a picture has nothing to put the old place back
    // with: it says so.
    view->setViewSize(0, 0);
    ASSERT_EQ(view->overlayPainter(), nullptr);
    view->setLabelPlace(&m->end1, PlastorBubbleView::LabelPlace{10, 10, 50, 20});
    QTest::mousePress(view, Qt::LeftButton, {}, QPoint(15, 15));
    ASSERT_EQ(view->getMovingLabel(), &m->end1);
    std::ostringstream console;
    std::streambuf* saved = std::cout.rdbuf(console.rdbuf());
    QTest::mouseMove(view, QPoint(40, 30));
    std::cout.rdbuf(saved);
    EXPECT_NE(console.str().find("Paint is null\n"), std::string::npos) << console.str();
    QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(40, 30));
    v->setActiveAnnotation(nullptr);
}

TEST_F(BubbleViewLabelDrawing, FontAndColourDialogsRestyleTheLabelUnderThePress)
{
    AnnotationStore store;
    ModelWindowServices services(&store, &fakeWindow);
    auto v = modelViewer();
    PlastorBubbleView* view = plastor(*v);
    ASSERT_TRUE(view);
    int column = 0, row = 0;
    ASSERT_TRUE(view->windowToBubblePixel(100, 80, column, row));
    auto* m = new Annotation(AnnotationLabelled, "Valve", "Pipes", Vector(1, 0, 0), lastTwoPathComponents("/scans/s1.wzc"), column, row,
                             nullptr, &store);
    m->end1.fontSize = 9;
    store.addAnnotation(m);
    draw(view);
    ASSERT_EQ(view->labelAt(105, 85), &m->end1);
    PlastorBubbleView::setLabelDialogs(
        [](QWidget*, QFont& font) {
            font.setPointSize(14);
            font.setItalic(true);
            return true;
        },
        [](QWidget*, uint32_t& colour) {
            colour = 0x00FF00FFu;
            return true;
        });
    // The menu's entries act on the label under the last press.
    QTest::mousePress(view, Qt::RightButton, {}, QPoint(105, 85));
    EXPECT_EQ(view->getActiveMenu(), 1);
    view->getMenu(1)->hide();
    QTest::mouseRelease(view, Qt::RightButton, {}, QPoint(105, 85));
    view->linkCallBubbleWindow(3);
    EXPECT_EQ(m->end1.fontSize, 14);
    EXPECT_TRUE(m->end1.fontItalic);
    view->linkCallBubbleWindow(4);
    EXPECT_EQ(m->end1.fontColour, 0x00FF00FFu);
    view->linkCallBubbleWindow(2);
    EXPECT_EQ(m->end1.fontSize, 12) << "Smaller Text";

    // A cancelled dialog changes nothing.
    PlastorBubbleView::setLabelDialogs([](QWidget*, QFont&) { return false; },
                                       [](QWidget*, uint32_t&) { return false; });
    view->linkCallBubbleWindow(3);
    view->linkCallBubbleWindow(4);
    EXPECT_EQ(m->end1.fontSize, 12);
    EXPECT_EQ(m->end1.fontColour, 0x00FF00FFu);
    PlastorBubbleView::setLabelDialogs(nullptr, nullptr);
}

TEST_F(BubbleViewLabelDrawing, AnEndOfTheEllipseMarkStyleIsDrawnAsAnEllipseOthersAsADiamond)
{
    AnnotationStore store;
    ModelWindowServices services(&store, &fakeWindow);
    auto v = modelViewer();
    PlastorBubbleView* view = plastor(*v);
    ASSERT_TRUE(view);
    int column = 0, row = 0;
    ASSERT_TRUE(view->windowToBubblePixel(100, 80, column, row));
    int x = 0, y = 0;
    ASSERT_TRUE(view->bubblePixelToWindow(column, row, x, y));
    auto* m = new Annotation(AnnotationLabelled, "Valve", "Pipes", Vector(1, 0, 0),
                             lastTwoPathComponents("/scans/s1.wzc"), column, row, nullptr, &store);
    store.addAnnotation(m);
    auto drawn = [&] {
        QImage picture(300, 200, QImage::Format_ARGB32);
        picture.fill(Qt::black);
        QPainter painter(&picture);
        view->drawAnnotations(&painter);
        painter.end();
        return picture;
    };
    const QRgb red = qRgb(255, 0, 0);
    const QImage diamond = drawn();
    EXPECT_EQ(diamond.pixel(x, y - 10), red) << "the diamond's top";
    EXPECT_NE(diamond.pixel(x, y - 5), red);

    m->end1.markStyle = 1;
    const QImage ellipse = drawn();
    EXPECT_EQ(ellipse.pixel(x, y - 5), red) << "the ellipse's top, 10 high";
    EXPECT_NE(ellipse.pixel(x, y - 10), red);
    EXPECT_EQ(ellipse.pixel(x, y), red) << "its centre point";
    AnnotationEnd* hit = view->labelAt(x + 5, y + 6);
    EXPECT_EQ(hit, &m->end1) << "its label beside the mark can be picked";
}

}  // namespace
