// The bubble view window and viewer on small pictures the tests make: the
// palettes, the view frame, the zoom limits, marks and a screenshot of a
// viewer on a synthetic scan.

#include "modeller/bubble/BubbleViewer.h"
#include "modeller/shell/GenericContextMenu.h"

#include "scan/bubbles/BubbleFromScan.h"
#include "scan/bubbles/BubbleStore.h"
#include "scan/tests/ScanImageFixtures.h"

#include "tests/support/OffscreenGlContext.h"

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>
#include <memory>
#include <set>

namespace {

// Reuses a QApplication that is already there, since Qt allows one per process; the name in argv
// counts just for the call that makes it. This must have run before a test makes a widget, which
// the fixture's SetUp sees to.
QApplication* application()
{
    if (!QApplication::instance()) {
        static int argc = 1;
        static char* argv[] = {const_cast<char*>("bubble_view_test"), nullptr};
        new QApplication(argc, argv);
    }
    return static_cast<QApplication*>(QApplication::instance());
}

// A 720 x 300 bubble of a half turn with a gradient picture.
std::unique_ptr<BubbleStore> gradientBubble()
{
    auto store = std::make_unique<BubbleStore>();
    store->setRangeSubsample(4);
    store->setCentreOffset(0);
    if (!store->open("", 720, 300)) return nullptr;
    store->setAngles(0, 180, 0, 150);
    uint8_t* picture = store->intensityArray();
    // Integer division makes blocks of 3 x 2 pixels with one grey, and the remainder keeps the
    // values below the mark indices that start at 240. Pixel (180, 150) holds 60 + 75 = 135. The
    // value 0 does occur, first in the top left block.
    for (int r = 0; r < 300; ++r)
        for (int c = 0; c < 720; ++c) picture[r * 720 + c] = uint8_t((c / 3 + r / 2) % 240);
    return store;
}

class BubbleViewTest : public ::testing::Test {
protected:
    // Opens no bubble: the tests make their own, since some of them change its picture, colour
    // mode or palette.
    void SetUp() override { application(); }
};

TEST_F(BubbleViewTest, DefaultPaletteIsOneGreySlopeAndTheSixteenMarkColours)
{
    auto store = gradientBubble();
    ASSERT_TRUE(store);
    TvBubbleView view(nullptr, nullptr, store.get());
    // The product is cut to a whole number, and multiplying by 0x10101 copies that grey into the
    // red, green and blue bytes. For i = 239 it is 253.9375, cut to 253.
    for (int i = 0; i < 240; ++i) EXPECT_EQ(view.paletteColour(i), uint32_t(int(1.0625 * i)) * 0x10101u) << i;
    EXPECT_EQ(view.paletteColour(239), 253u * 0x10101u);
    EXPECT_EQ(view.paletteColour(240), 0xFF0000u);
    EXPECT_EQ(view.paletteColour(255), 0xFF1493u);
    EXPECT_EQ(view.glPaletteColour(255), 0xFF1493u);
    view.setModelOverlayShown(true);
    EXPECT_EQ(view.paletteColour(240), 0xFF0000u) << "no overlay yet: the view paints itself";
    bubbleViewHooks().hasModelOverlay = [](TvBubbleView*) { return true; };
    // Asked again now that the hook reports an overlay. The shown flag alone left the colours as
    // they were; flag and overlay together exchange red and blue, so 0xFF0000 reads 0x0000FF.
    view.setModelOverlayShown(true);
    EXPECT_EQ(view.paletteColour(240), 0x0000FFu) << "red and blue exchanged for GL";
    // The hooks are shared by the whole process, so a test that sets them empties them again;
    // otherwise later tests would run with its handlers.
    bubbleViewHooks() = {};

    store->setColourMode(2);
    std::vector<int32_t> palette(256, 0);
    palette[9] = 0x102030;
    store->setPalette(palette);
    // The view was made before the store got its own palette, so the tables are built again here.
    // Entry 9 then comes from the store instead of the grey slope, and the GL table holds it with
    // red and blue exchanged: 0x102030 becomes 0x302010.
    view.buildPalettes(1.0625, 1.0625);
    EXPECT_EQ(view.paletteColour(9), 0x102030u);
    EXPECT_EQ(view.glPaletteColour(9), 0x302010u);
}

TEST_F(BubbleViewTest, PointOnTheViewAxisIsShownAtTheWindowCentre)
{
    auto store = gradientBubble();
    ASSERT_TRUE(store);
    TvBubbleView view(nullptr, nullptr, store.get());
    view.setViewMode(0);
    view.setViewSize(400, 300);
    Vector centre, p0, p1, p2, p3;
    ASSERT_TRUE(view.getCurrentCorners(centre, p0, p1, p2, p3, 400, 300));
    int x = 0, y = 0;
    // The centre vector is the view axis. Five times its length still lands on the middle, since
    // for the window position the direction counts and not the distance.
    view.get3DLocationInBubble(Vector(centre.x * 5, centre.y * 5, centre.z * 5), x, y);
    EXPECT_EQ(x, 199);
    EXPECT_EQ(y, 149);
    view.get3DLocationInBubble(Vector(-centre.x, -centre.y, -centre.z), x, y);
    EXPECT_EQ(x, -1) << "behind the viewer";
    EXPECT_EQ(y, -1);

    // The perspective view of the gradient, full resolution, kept for a look.
    view.setFullResolutionPending();
    // Both calls come before renderImage, which is to make the whole picture anew for the new mode
    // and size.
    view.markSampleMapStale();
    view.renderImage();
    view.getImage().save(QDir(QString::fromUtf8(TEST_SCREENSHOT_DIR)).filePath("bubble_view_gradient.png"));
    int c = 0, r = 0;
    ASSERT_TRUE(view.windowToBubblePixel(200, 150, c, r));
    EXPECT_NEAR(c, view.getCentreColumn(), 2) << "the window centre shows the centre pixel";
    EXPECT_NEAR(r, view.getCentreRow(), 2);
}

TEST_F(BubbleViewTest, ZoomStaysWithinOneToThirtyTwoInBothViews)
{
    auto store = gradientBubble();
    ASSERT_TRUE(store);
    TvBubbleView view(nullptr, nullptr, store.get());
    view.setViewSize(200, 100);
    struct Case {
        int mode;
        double start;
        int outs;
    };
    // Zooming out lowers the zoom in mode 0 and raises it in mode 1, where it counts bubble pixels
    // per window pixel. The starts are chosen so that the steps run into the limit on that side:
    // 1.3 and 2 toward 1, 16 and 32 toward 32.
    for (const Case& c : {Case{0, 1.3, 3}, Case{0, 2.0, 5}, Case{1, 16.0, 4}, Case{1, 32.0, 1}}) {
        view.setViewMode(c.mode);
        view.setZoom(c.start);
        for (int i = 0; i < c.outs; ++i) view.zoomOut();
        EXPECT_GE(view.getZoom(), 1.0) << c.mode << " " << c.start;
        EXPECT_LE(view.getZoom(), 32.0) << c.mode << " " << c.start;
    }
    view.setViewMode(0);
    // A step far beyond the range has to stop exactly on the limit, so both ends are compared for
    // equality.
    view.zoomBy(100);
    EXPECT_EQ(view.getZoom(), 32.0);
    view.zoomBy(-100);
    EXPECT_EQ(view.getZoom(), 1.0);
}

TEST_F(BubbleViewTest, FlatViewShowsThePicturePixelsAndNoIntensityAsDarkRed)
{
    auto store = gradientBubble();
    ASSERT_TRUE(store);
    // Written before the view renders. The pixel would otherwise hold 135 and be drawn grey; 0
    // means no intensity and gives 0x400000.
    store->intensityArray()[150 * 720 + 180] = 0;
    TvBubbleView view(nullptr, nullptr, store.get());
    view.setViewSize(100, 80);
    view.setCentre(180, 150);
    view.renderImage();
    int c = 0, r = 0;
    ASSERT_TRUE(view.windowToBubblePixel(50, 40, c, r));
    EXPECT_EQ(c, 180);
    EXPECT_EQ(r, 150);
    EXPECT_EQ(view.getImage().pixel(50, 40), 0xFF400000u);
    ASSERT_TRUE(view.windowToBubblePixel(60, 45, c, r));
    // Ten columns and five rows off the centre this is bubble pixel (190, 155), with the value 63
    // + 77 = 140 and so the grey int(148.75) = 148.
    EXPECT_EQ(view.getImage().pixel(60, 45), 0xFF000000u | view.paletteColour(store->pixelAt(c, r)));
    EXPECT_FALSE(view.windowToBubblePixel(0, 10, c, r)) << "the first column answers nothing";
}

TEST_F(BubbleViewTest, RubberBandDrawnTwiceLeavesTheOverlayAsItWas)
{
    auto store = gradientBubble();
    ASSERT_TRUE(store);
    TvBubbleView view(nullptr, nullptr, store.get());
    view.setViewSize(100, 80);
    view.setCentre(180, 150);
    view.renderImage();
    QPainter* p = view.overlayPainter();
    ASSERT_TRUE(p);
    // A background that is neither black nor empty shows up a band that merely paints black or
    // clears when it is drawn again.
    p->fillRect(0, 0, 100, 80, QColor(10, 200, 30));
    p->end();
    // The deep copy keeps the old pixels while later calls paint on the overlay. The painter is
    // ended first, as an image should not be read or given another painter while one is active on
    // it.
    const QImage before = view.getOverlay().copy();
    // Around the centre (180, 150) the line runs from window pixel (40, 35) to (60, 45), well
    // inside the 100 x 80 view, so it is really drawn.
    ASSERT_TRUE(view.drawMeasureLine(view.overlayPainter(), 170, 145, 190, 155, true, false, 0));
    view.overlayPainter()->end();
    EXPECT_NE(view.getOverlay(), before);
    ASSERT_TRUE(view.drawMeasureLine(view.overlayPainter(), 170, 145, 190, 155, true, false, 0));
    view.overlayPainter()->end();
    EXPECT_EQ(view.getOverlay(), before) << "the second band takes the first away";
}

TEST_F(BubbleViewTest, CrossesNearTheEdgeAreNotDrawn)
{
    auto store = gradientBubble();
    ASSERT_TRUE(store);
    TvBubbleView view(nullptr, nullptr, store.get());
    view.setViewSize(100, 80);
    view.setCentre(180, 150);
    view.renderImage();
    const QImage empty = view.getOverlay().copy();
    view.drawLabelledCross(view.overlayPainter(), 180 - 45, 150, "edge", false, 0);  // x = 5
    view.overlayPainter()->end();
    EXPECT_EQ(view.getOverlay(), empty);
    view.drawLabelledCross(view.overlayPainter(), 180, 150, "T1", false, 0);
    view.overlayPainter()->end();
    // The cross is centred on window pixel (50, 40); five pixels above it is a point on its
    // upright arm.
    EXPECT_EQ(view.getOverlay().pixel(50, 35), qRgb(255, 0, 0));
}

TEST_F(BubbleViewTest, LaterPartsAreReachedThroughTheirHooks)
{
    auto store = gradientBubble();
    ASSERT_TRUE(store);
    // Static, so that the lambdas can count without capturing anything.
    static int toggles = 0, marks = 0, picks = 0;
    static bool lastShown = false;
    bubbleViewHooks().modelOverlayToggled = [](TvBubbleView*, bool shown) {
        ++toggles;
        lastShown = shown;
    };
    bubbleViewHooks().drawMarks = [](TvBubbleView*, QPainter* painter) { marks += painter != nullptr; };
    bubbleViewHooks().pixelPicked = [](TvBubbleView*, int, int) { ++picks; };
    PlastorBubbleView view(nullptr, nullptr, store.get());
    // inherits() compares the class name held in Qt's meta object, so renaming the class or
    // dropping its Q_OBJECT would break this lookup.
    EXPECT_TRUE(view.inherits("PlastorBubbleView")) << "the menu finds the bubble view's handlers by class";
    view.setViewSize(100, 80);
    view.setCentre(180, 150);
    view.renderImage();
    view.toggleModelOverlay();
    EXPECT_EQ(toggles, 1);
    EXPECT_TRUE(lastShown);
    EXPECT_TRUE(view.isModelOverlayOn());
    view.renderImage();
    EXPECT_NE(view.getImage().pixel(50, 40), 0xFF000000u) << "the picture is still drawn without an overlay";
    // grab() paints the widget at once. The renders before it have not counted, so the marks hook
    // belongs to painting the window and not to making the image.
    view.grab();
    EXPECT_EQ(marks, 1);
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(50, 40));
    EXPECT_EQ(picks, 1);
    // With the hooks emptied, the same paint and click have to run without a handler and leave
    // both counters at 1.
    bubbleViewHooks() = {};
    view.grab();
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(50, 40));
    EXPECT_EQ(marks, 1);
    EXPECT_EQ(picks, 1);
}

TEST(BubbleViewerTitle, LongNamesKeepTheirLastCharacters)
{
    const std::string name(60, 'a');
    // The folder is cut off at a backslash as well as at a slash. Of the 60 characters the last 47
    // remain, which with the three dots makes a title of 50.
    EXPECT_EQ(BubbleViewer::titleFor("C:\\scans\\" + name), "..." + name.substr(13));
    EXPECT_EQ(BubbleViewer::titleFor("/data/one.wzc"), "one.wzc");
}

TEST_F(BubbleViewTest, MenuOfTheBubbleViewReachesTheInstalledHandlers)
{
    // Emptied first, so that the handler found below must have been installed by the objects this
    // test makes.
    bubbleViewMenuHooks() = {};
    static int chosen = 0;
    bubbleViewHooks().menuChoice = [](QWidget*) { ++chosen; };
    auto store = gradientBubble();
    TvBubbleView widget;
    BubbleViewer viewer(nullptr, nullptr, nullptr, "", true, nullptr, nullptr);
    ASSERT_TRUE(bubbleViewMenuHooks().choice);
    bubbleViewMenuHooks().choice(&widget);
    EXPECT_EQ(chosen, 1);
    bubbleViewHooks() = {};
    // The menu's handler stays installed and looks up menuChoice when it is called, so emptying
    // the view hooks is enough to make it do nothing.
    bubbleViewMenuHooks().choice(&widget);
    EXPECT_EQ(chosen, 1) << "no handler installed: nothing";
}

// A scan whose turn is its first half of columns.
class HalfTurnScan : public WZCImage {
public:
    void getAzimuthRange(bool, double& start, double& end, int& startLine, int& stopLine, int& endLine) override
    {
        start = 0.0;
        end = 3.14159265358979;
        startLine = 0;
        stopLine = getSizeX() / 2;
        endLine = getSizeX() / 2;
    }
};

TEST_F(BubbleViewTest, ViewerOfASyntheticScanShowsItsPicture)
{
    // Declared first and so destroyed last: the files written beside the scan stay until the
    // checks are done and then go with the folder. The scan too is declared before the viewers,
    // which hold a pointer to it.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    HalfTurnScan scan;
    makeScan(scan, 400, 200);
    scan.buildDisplayLookupTable();
    const std::string scanPath = dir.path().toStdString() + "/synthetic.wzc";
    auto viewer = std::make_unique<BubbleViewer>(nullptr, nullptr, &scan, scanPath, false, nullptr, nullptr);
    ASSERT_TRUE(viewer->getView());
    ASSERT_TRUE(viewer->getStore());
    EXPECT_EQ(viewer->getStore()->getWidth(), 400);
    EXPECT_EQ(viewer->getColumnStep(), 16) << "a new bubble starts with every 16th column";
    viewer->placeWindow(0, 0, 320, 200, 1);
    viewer->showImage();
    viewer->showViewer();
    QApplication::processEvents();
    const QImage shot = viewer->getFrame()->grab().toImage();
    const QString kept = QDir(QString::fromUtf8(TEST_SCREENSHOT_DIR)).filePath("bubble_viewer.png");
    shot.save(kept);
    std::set<QRgb> colours;
    // Every third pixel is enough here: more than 20 different colours cannot come from a blank
    // window with a plain frame.
    for (int y = 0; y < shot.height(); y += 3)
        for (int x = 0; x < shot.width(); x += 3) colours.insert(shot.pixel(x, y));
    EXPECT_GT(colours.size(), 20u) << "kept at " << kept.toStdString();
    // The view sits in the frame at (4, 24); its pixels are the picture's greys.
    int c = 0, r = 0;
    ASSERT_TRUE(viewer->getView()->windowToBubblePixel(160, 100, c, r));
    EXPECT_EQ(shot.pixel(4 + 160, 24 + 100),
              0xFF000000u | viewer->getView()->paletteColour(viewer->getStore()->pixelAt(c, r)));

    // The node's other viewer, in bubble mode, on the same picture.
    auto panorama = std::make_unique<BubbleViewer>(nullptr, nullptr, &scan, scanPath, true, viewer->getBubbleData(),
                                                   nullptr);
    ASSERT_TRUE(panorama->getView());
    // The second viewer was given the first one's bubble data, so both have to show the same store
    // and not a second copy.
    EXPECT_EQ(panorama->getStore(), viewer->getStore());
    EXPECT_EQ(panorama->getView()->getViewMode(), 0);
    panorama->placeWindow(0, 0, 320, 200, 2);
    panorama->showImage();
    panorama->showViewer();
    QApplication::processEvents();
    const QImage bubbleShot = panorama->getFrame()->grab().toImage();
    const QString keptBubble = QDir(QString::fromUtf8(TEST_SCREENSHOT_DIR)).filePath("bubble_viewer_panorama.png");
    bubbleShot.save(keptBubble);
    std::set<QRgb> bubbleColours;
    // Starts below the title and inside the border, so the colours counted come from the picture
    // and not from the frame.
    for (int y = 30; y < bubbleShot.height() - 4; y += 3)
        for (int x = 6; x < bubbleShot.width() - 6; x += 3) bubbleColours.insert(bubbleShot.pixel(x, y));
    EXPECT_GT(bubbleColours.size(), 20u) << "kept at " << keptBubble.toStdString();
    // The panorama uses the first viewer's bubble data, so it goes first. The check for the .int
    // file comes after both are gone and before the temporary folder is removed.
    panorama.reset();
    viewer.reset();
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(dir.path().toStdString() + "/synthetic.int")))
        << "the completed bubble is kept beside the scan";
}

TEST_F(BubbleViewTest, GlyphListsAreBuiltOncePerContextGroup)
{
    if (!OffscreenGlContext::open("bubble_view_test")) GTEST_SKIP() << "no GL context";
    // glGenLists returns 0 on failure, so a usable base is not 0. A character's list is the base
    // plus its code: 'A' is base + 65, and base + 255 is the last one for 8 bit characters.
    const unsigned base = bubbleFontLists();
    ASSERT_NE(base, 0u);
    EXPECT_EQ(bubbleFontLists(), base) << "the same lists for every window of the group";
    EXPECT_TRUE(glIsList(base + 'A'));
    EXPECT_TRUE(glIsList(base + 255));
    OffscreenGlContext::close();
    EXPECT_EQ(bubbleFontLists(), 0u) << "nothing without a current context";
}

}  // namespace
