// The modelling bubble view's flat projection: the column fills it asks its
// viewer for (wrapped and split at the seam, a repeat across the seam
// filling nothing), its sampling tables at zooms above and below 1 and the
// shrinking of a window larger than its picture.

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
#include <array>
#include <memory>
#include <utility>
#include <vector>

namespace {

QApplication* application()
{
    if (!QApplication::instance()) {
        static int argc = 1;
        static char* argv[] = {const_cast<char*>("bubble_flat_map_test"), nullptr};
        new QApplication(argc, argv);
    }
    return static_cast<QApplication*>(QApplication::instance());
}

PlastorBubbleView* plastor(BubbleViewer& v) { return qobject_cast<PlastorBubbleView*>(v.getView()); }

// The column requests a view makes, before they go to its viewer.
class RecordingView : public PlastorBubbleView {
public:
    using PlastorBubbleView::PlastorBubbleView;
    void visibleColumnsChanged(int zoomLevel, int first, int last) override
    {
        requests.push_back({zoomLevel, first, last});
        PlastorBubbleView::visibleColumnsChanged(zoomLevel, first, last);
    }
    std::vector<std::array<int, 3>> requests;
};

class BubbleFlatMap : public ::testing::Test {
protected:
    void SetUp() override { application(); }
    void TearDown() override { bubbleViewerHooks() = {}; }
    std::unique_ptr<BubbleViewer> flatViewer(int width, int height)
    {
        data = rampPictureData(width, height);
        if (!data) return nullptr;
        return std::make_unique<BubbleViewer>(nullptr, nullptr, nullptr, "", false, data, nullptr);
    }
    std::shared_ptr<BubbleData> data;
};

using Ranges = std::vector<std::pair<int, int>>;

TEST(BubbleFlatMapColumns, RequestsWrapRoundTheSeamAndSplitAcrossIt)
{
    struct Case {
        int first, last;
        Ranges want;
    };
    const Case cases[] = {
        {-10, 20, {{3590, 3600}, {0, 20}}},        // a negative first
        {3500, 3700, {{3500, 3600}, {0, 100}}},    // a last beyond the width
        {100, 900, {{100, 900}}},                  // inside: as asked
        {0, 3600, {{0, 3600}}},                    // the whole picture, not beyond
        {-300, 3400, {{0, 3600}}},                 // a whole turn wide: every column
        {-7300, -7000, {{3500, 3600}, {0, 200}}},  // two turns round
        {100, 50, {{100, 3600}, {0, 50}}},         // first past last: round the seam
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlastorBubbleView::visibleColumnRanges(c.first, c.last, 3600), c.want) << c.first << " " << c.last;
    EXPECT_TRUE(PlastorBubbleView::visibleColumnRanges(0, 10, 0).empty()) << "no picture";
}

TEST_F(BubbleFlatMap, TheViewAsksItsViewerForBothHalvesAndAZoomWindowAsksNothing)
{
    auto v = flatViewer(3600, 100);
    ASSERT_TRUE(v && plastor(*v));
    PlastorBubbleView* view = plastor(*v);
    // Nothing is asked for before the viewer shows its picture.
    const int hidden = v->getColumnFills();
    view->visibleColumnsChanged(2, -10, 20);
    EXPECT_EQ(v->getColumnFills(), hidden);
    v->showImage();
    const int before = v->getColumnFills();
    view->visibleColumnsChanged(2, -10, 20);
    EXPECT_EQ(v->getColumnFills(), before + 2);
    EXPECT_EQ(v->getColumnStep(), 2);
    EXPECT_EQ(v->getFillFirstColumn(), 0) << "the second half comes last";
    EXPECT_EQ(v->getFillEndColumn(), 20);
    view->visibleColumnsChanged(1, 3500, 3700);
    EXPECT_EQ(v->getColumnFills(), before + 4);
    EXPECT_EQ(v->getFillFirstColumn(), 0);
    EXPECT_EQ(v->getFillEndColumn(), 100);

    // A zoom window of the view: its owner's columns are filled round it.
    PlastorBubbleView zoom(view, nullptr, data->store.get(), true);
    zoom.setMaskSource(v.get());
    const int fills = v->getColumnFills();
    zoom.visibleColumnsChanged(1, -10, 20);
    zoom.visibleColumnsChanged(1, 100, 200);
    EXPECT_EQ(v->getColumnFills(), fills);
}

TEST_F(BubbleFlatMap, ARepeatedRequestAcrossTheSeamFillsNothingTheSecondTime)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    WZCImage scan;
    makeScan(scan, 3600, 40);
    scan.buildDisplayLookupTable();
    auto v = std::make_unique<BubbleViewer>(nullptr, nullptr, &scan, dir.path().toStdString() + "/seam.wzc", false,
                                            nullptr, nullptr);
    PlastorBubbleView* view = plastor(*v);
    ASSERT_TRUE(view && v->getStore());
    BubbleStore* store = v->getStore();
    ASSERT_EQ(store->getWidth(), 3600);
    ASSERT_TRUE(store->filledColumns());
    v->showImage();
    const auto filledCount = [store] {
        const uint8_t* filled = store->filledColumns();
        return std::count_if(filled, filled + store->getWidth(), [](uint8_t f) { return f != 0; });
    };
    store->clearFilled();
    view->visibleColumnsChanged(1, -10, 20);
    EXPECT_EQ(filledCount(), 30) << "3590 to 3599 and 0 to 19";
    EXPECT_NE(store->filledColumns()[3595], 0);
    EXPECT_NE(store->filledColumns()[10], 0);

    // The marks cleared by hand show whether anything is filled again.
    store->clearFilled();
    const int fills = v->getColumnFills();
    for (int again = 0; again < 3; ++again) view->visibleColumnsChanged(1, -10, 20);
    EXPECT_EQ(v->getColumnFills(), fills);
    EXPECT_EQ(filledCount(), 0) << "the same split request was filled already";

    // A single request still fills once, and only once.
    view->visibleColumnsChanged(1, 200, 260);
    EXPECT_EQ(filledCount(), 60);
    store->clearFilled();
    view->visibleColumnsChanged(1, 200, 260);
    EXPECT_EQ(filledCount(), 0);
    // A single request between two split ones: the split is filled again.
    view->visibleColumnsChanged(1, -10, 20);
    EXPECT_EQ(filledCount(), 30);
    // A forced fill forgets what was asked for before.
    store->clearFilled();
    v->initialiseColumns(1, 200, 260, true);
    EXPECT_EQ(filledCount(), 60);
    view->visibleColumnsChanged(1, -10, 20);
    EXPECT_EQ(filledCount(), 90);
}

TEST_F(BubbleFlatMap, FlatTablesHoldTheReferenceCentreAtTheWindowCentre)
{
    auto v = flatViewer(720, 300);
    ASSERT_TRUE(v && plastor(*v));
    PlastorBubbleView* view = plastor(*v);
    view->setViewSize(100, 80);
    struct Case {
        double zoom;
        int rotation;
        int cornerColumn, cornerRow;  // the entry of window pixel (0, 0)
    };
    // Reference centre (180, 150); half the window is 50 x 40 pixels.
    const Case cases[] = {
        {1, 0, 130, 110},
        {2, 0, 80, 70},
        {2, 2, 280, 230},
        {1, 1, 180 - 40, 150 + 50},
        {3, 0, 80, 70},  // sampled at 2, the reference a multiple of 3
    };
    for (const Case& c : cases) {
        view->setZoom(c.zoom);
        view->setRotation(c.rotation);
        view->setCentre(360, 150);
        view->markSampleMapStale();
        view->renderImage();
        SCOPED_TRACE(testing::Message() << "zoom " << c.zoom << " rotation " << c.rotation);
        ASSERT_EQ(view->getViewWidth(), 100);
        ASSERT_EQ(view->getViewHeight(), 80);
        const int e = 180, d = 150;
        EXPECT_EQ(view->getReferenceColumn(), e);
        EXPECT_EQ(view->getReferenceRow(), d);
        const auto& columns = view->sampleMapColumns();
        const auto& rows = view->sampleMapRows();
        ASSERT_EQ(columns.size(), 100u * 80u);
        const std::size_t centre = 40 * 100 + 50;
        EXPECT_EQ(columns[centre], e);
        EXPECT_EQ(rows[centre], d);
        if (c.zoom != 3) {
            EXPECT_EQ(columns[0], c.cornerColumn);
            EXPECT_EQ(rows[0], c.cornerRow);
        }
        // The view shows the real centre there.
        int column = 0, row = 0;
        ASSERT_TRUE(view->windowToBubblePixel(50, 40, column, row));
        EXPECT_EQ(column, 360);
        EXPECT_EQ(row, 150);
    }
    EXPECT_EQ(view->getZoom(), 2.0) << "zoom 3 is sampled at 2";
}

TEST_F(BubbleFlatMap, MagnifiedTablesKeepAMarginOfTheReferenceCentre)
{
    auto v = flatViewer(720, 300);
    ASSERT_TRUE(v);
    BubbleViewer* child = v->openChildViewer(100, 500, 50, 250);
    ASSERT_TRUE(child && plastor(*child));
    PlastorBubbleView* view = plastor(*child);
    view->setViewSize(120, 100);
    // A child window magnifies below 1: 1/8 is kept, 0.3 is sampled at 1/4.
    struct Case {
        double given, used;
        int margin;
    };
    for (const Case& c : {Case{0.125, 0.125, 3}, Case{0.3, 0.25, 1}, Case{0.05, 0.0625, 7}}) {
        const double given = c.given, used = c.used;
        const int margin = c.margin;
        view->setZoom(given);
        view->setRotation(0);
        view->markSampleMapStale();
        view->renderImage();
        SCOPED_TRACE(testing::Message() << "zoom " << given);
        EXPECT_EQ(view->getZoom(), used);
        const int n = view->getViewWidth(), m = view->getViewHeight();
        ASSERT_EQ(n, 120);
        ASSERT_EQ(m, 100);
        const auto& columns = view->sampleMapColumns();
        const auto& rows = view->sampleMapRows();
        const auto at = [n](int i, int j) { return std::size_t(j) * std::size_t(n) + std::size_t(i); };
        // The last margin columns and rows hold the reference centre (180, 150).
        for (int k = 0; k < margin; ++k) {
            EXPECT_EQ(columns[at(n - 1 - k, 10)], 180);
            EXPECT_EQ(rows[at(n - 1 - k, 10)], 150);
            EXPECT_EQ(columns[at(10, m - 1 - k)], 180);
            EXPECT_EQ(rows[at(10, m - 1 - k)], 150);
        }
        // Elsewhere window pixel (i, j) holds the sample of (i + margin, j + margin).
        const auto expectColumn = [&](int i) { return 180 + int(used * (i + margin)) - int(used * (n / 2)); };
        EXPECT_EQ(columns[at(0, 0)], expectColumn(0));
        EXPECT_EQ(columns[at(n - 1 - margin, 0)], expectColumn(n - 1 - margin));
        EXPECT_EQ(rows[at(0, m - 1 - margin)], 150 + int(used * (m - 1)) - int(used * (m / 2)));
    }
    // A main view does not magnify.
    PlastorBubbleView* mainView = plastor(*v);
    mainView->setViewSize(100, 80);
    mainView->setZoom(0.25);
    mainView->markSampleMapStale();
    mainView->renderImage();
    EXPECT_EQ(mainView->getZoom(), 1.0);
}

TEST_F(BubbleFlatMap, AMagnifyingZoomWindowZoomsOutOneLevelAtATime)
{
    data = rampPictureData(720, 300);
    ASSERT_TRUE(data);
    PlastorBubbleView owner(nullptr, nullptr, data->store.get());
    PlastorBubbleView zoom(&owner, nullptr, data->store.get(), true);
    zoom.setViewSize(200, 200);
    zoom.setZoom(0.125);
    zoom.markSampleMapStale();
    zoom.renderImage();
    ASSERT_EQ(zoom.getZoom(), 0.125);
    for (double want : {0.25, 0.5, 1.0, 2.0}) {
        zoom.zoomOut();
        EXPECT_EQ(zoom.getZoom(), want);
    }
    // A main view stays at 1 or more.
    PlastorBubbleView plain(nullptr, nullptr, data->store.get());
    plain.setViewSize(200, 200);
    plain.setZoom(0.25);
    plain.zoomOut();
    EXPECT_EQ(plain.getZoom(), 1.0);
}

TEST_F(BubbleFlatMap, ColumnsBeforeTheSeamWrapInTheTables)
{
    // A narrow picture: zoom 2 reaches 100 columns either side of column 50.
    auto v = flatViewer(200, 300);
    ASSERT_TRUE(v && plastor(*v));
    PlastorBubbleView* view = plastor(*v);
    view->setViewSize(90, 80);
    view->setZoom(2);
    view->setRotation(0);
    view->markSampleMapStale();
    view->renderImage();
    ASSERT_EQ(view->getViewWidth(), 90);
    const auto& columns = view->sampleMapColumns();
    // Reference column 50; window column 0 is 50 - 90 = -40, wrapped to 160.
    EXPECT_EQ(columns[0], 160);
    EXPECT_EQ(columns[20], 0);
    EXPECT_EQ(columns[89], 138);
}

TEST_F(BubbleFlatMap, AWindowLargerThanItsPictureShrinksToItAndAsksForItsColumns)
{
    data = rampPictureData(200, 100);
    ASSERT_TRUE(data);
    RecordingView view(nullptr, nullptr, data->store.get());
    view.setZoom(1);
    view.setCentre(50, 50);
    const int builds = view.getImageBuilds();
    view.requests.clear();
    view.setViewSize(300, 200);
    EXPECT_EQ(view.getViewWidth(), 200);
    EXPECT_EQ(view.getViewHeight(), 100);
    EXPECT_EQ(view.getImage().size(), QSize(200, 100));
    EXPECT_EQ(view.size(), QSize(200, 100));
    EXPECT_EQ(view.sampleMapColumns().size(), 200u * 100u);
    EXPECT_EQ(view.getImageBuilds(), builds + 2) << "made at the size asked for, then at the picture's";
    EXPECT_FALSE(view.isResizingItself());
    ASSERT_FALSE(view.requests.empty());
    // b = trunc(1 x (200 / 2)) either side of the centre column.
    EXPECT_EQ(view.requests.front(), (std::array<int, 3>{1, 50 - 100, 50 + 100}));
    // The tables of the new size: window column 100 shows the reference column.
    EXPECT_EQ(view.sampleMapColumns()[50 * 200 + 100], 50);
    EXPECT_EQ(view.sampleMapRows()[50 * 200 + 100], 50);

    // Quarter turned: the picture's height decides the width.
    view.setRotation(1);
    view.requests.clear();
    view.setViewSize(300, 300);
    EXPECT_EQ(view.getViewWidth(), 100);
    EXPECT_EQ(view.getViewHeight(), 200);
    ASSERT_FALSE(view.requests.empty());
    const int centre = view.requests.front()[1] + 100;
    EXPECT_EQ(view.requests.front()[2], centre + 100) << "b from half the table height";
}

// The frame resizes seen while the view resizes itself.
class FrameViewer : public BubbleViewer {
public:
    using BubbleViewer::BubbleViewer;
    void resizeFrameToContents(int width, int height) override
    {
        if (getView()) frameResizes.push_back({width, height, getView()->isResizingItself()});
        BubbleViewer::resizeFrameToContents(width, height);
    }
    struct Resize {
        int width, height;
        bool viewResizing;
    };
    std::vector<Resize> frameResizes;
};

TEST_F(BubbleFlatMap, TheViewerFrameFollowsTheShrunkWindow)
{
    data = rampPictureData(200, 100);
    ASSERT_TRUE(data);
    auto v = std::make_unique<FrameViewer>(nullptr, nullptr, nullptr, "", false, data, nullptr);
    ASSERT_TRUE(plastor(*v) && v->getFrame());
    PlastorBubbleView* view = plastor(*v);
    v->frameResizes.clear();
    view->setViewSize(300, 200);
    ASSERT_FALSE(v->frameResizes.empty());
    EXPECT_EQ(v->frameResizes.front().width, 200);
    EXPECT_EQ(v->frameResizes.front().height, 100);
    EXPECT_TRUE(v->frameResizes.front().viewResizing) << "the view's own resize events are ignored meanwhile";
    EXPECT_FALSE(view->isResizingItself());
    view->setZoom(1);
    view->markSampleMapStale();
    view->renderImage();
    EXPECT_EQ(view->getViewWidth(), 200);
    EXPECT_EQ(view->getViewHeight(), 100);
    EXPECT_EQ(v->getFrame()->width(), 200 + 2 * BackingFrame::borderThickness);
    EXPECT_EQ(v->getFrame()->height(), 100 + 2 * BackingFrame::borderThickness + BackingFrame::titleHeight);

    // A zoom window of the view shrinks without touching the frame.
    PlastorBubbleView zoom(view, nullptr, data->store.get(), true);
    v->frameResizes.clear();
    zoom.setViewSize(300, 200);
    EXPECT_EQ(zoom.getViewWidth(), 200);
    EXPECT_TRUE(v->frameResizes.empty());
}

}  // namespace
