// The 2D scan window: its frame and zoom choice, its overlay bytes and
// colours, the clipping written into the scan's header, the parent a child
// forwards to, and a picture of a synthetic scan in its yellow frame.

#include "modeller/shell/BackingFrame.h"
#include "modeller/view2d/Options2DPopUp.h"
#include "modeller/view2d/TwoDrawClass.h"

#include "scan/images/XYZim.h"
#include "scan/tests/ScanImageFixtures.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QPointer>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

// Drives twoDrawClass_c on synthetic images and checks its state, its frame and finally its
// painted pixels. Each test takes the fixture's visible workspace, creates windows in it, attaches
// pixels through accessors, a plane or a scan object, and then acts on the window as a user or its
// parent would. Messages land in the shared list told, emptied before each test, so that a test
// can also prove that nothing was reported. The application has to exist before the first widget,
// which the fixture's base class ensures.
QApplication& app()
{
    static int argc = 1;
    static char name[] = "view2d_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* instance = QApplication::instance() ? static_cast<QApplication*>(QApplication::instance())
                                                             : new QApplication(argc, argv);
    return *instance;
}

std::vector<std::string> told;
// Stands in for the message box and answers 1 at once, so no test waits for a user.
int recordMessage(const char* text, int kind)
{
    told.push_back(std::string(text) + "/" + std::to_string(kind));
    return 1;
}

// The application exists before the fixture's widgets.
struct ApplicationFirst {
    ApplicationFirst() { app(); }
};

// Base classes are constructed before members, so ApplicationFirst has made the application by the
// time the workspace widget is built. Qt aborts when a widget is created without one.
class TwoDWindow : public ::testing::Test, private ApplicationFirst {
protected:
    void SetUp() override
    {
        app();
        told.clear();
        setTwoDrawMessageFunction(&recordMessage);
        setScrollMessageCallback(&recordMessage);
        workspace.resize(1600, 1200);
        // A child widget counts as visible only while its ancestors are shown, and the pop-up test
        // asks isVisible().
        workspace.show();
    }
    void TearDown() override { setTwoDrawMessageFunction(nullptr); }

    // A scan of the given size whose intensity is its column.
    void attachColumns(twoDrawClass_c& window, int width, int height)
    {
        // Both accessors return 16 bits; the largest image used, 2000 columns wide, stays far
        // below that limit.
        window.attachImage([](int c, int) { return uint16_t(c); }, [](int, int r) { return uint16_t(1000 + r); },
                           width, height);
    }
    QWidget workspace;
};

}  // namespace

TEST_F(TwoDWindow, SitsInAYellowFrameThatGoesWithIt)
{
    // A QPointer becomes null when its object is destroyed. Declared outside the block, it can
    // still be asked about the frame after the window has gone.
    QPointer<BackingFrame> frame;
    {
        twoDrawClass_c window(&workspace);
        frame = window.getFrame();
        ASSERT_TRUE(frame);
        EXPECT_EQ(window.frameColourType(), 1);
        EXPECT_EQ(window.parentWidget(), frame->contentsArea());
        EXPECT_EQ(window.getImageKind(), 3);
        ASSERT_EQ(frame->getPopupMenu()->actions().size(), 1);
        EXPECT_EQ(frame->getPopupMenu()->actions()[0]->text(), "&Options");
        window.setBorderColor(12);
        EXPECT_EQ(frame->getBorderColour(), 12);
        // Only the part after the last backslash is kept, in the window and in the frame's title
        // alike.
        window.setTitle("Scans\\site\\s01.wzc");
        EXPECT_STREQ(window.getTitle(), "s01.wzc");
        EXPECT_EQ(frame->title(), "s01.wzc");
        // The move applies to the frame, not to the window inside it, and getFrameLocation reads
        // it back in the workspace's coordinates.
        window.moveWrapperTo(30, 40);
        int x, y;
        window.getFrameLocation(x, y);
        EXPECT_EQ(QPoint(x, y), QPoint(30, 40));
        window.activateWindow();
        EXPECT_EQ(activeTwoDrawWindow, &window);
        EXPECT_EQ(frame->titleLabel()->palette().color(QPalette::Window), QColor(255, 255, 0));
        int closes = 0;
        // This handler only counts, so the window survives the dismissal and is destroyed at the
        // end of the block.
        window.setCloseHandler([&] { ++closes; });
        // The method is looked up by name at run time, so renaming it breaks this test without a
        // compile error. Within one thread the call is direct and the count is ready on the next
        // line.
        QMetaObject::invokeMethod(frame, "dismiss");
        EXPECT_EQ(closes, 1);
    }
    EXPECT_TRUE(frame.isNull());
    // The destructor must clear the global pointer too, or it would still name the destroyed
    // window.
    EXPECT_EQ(activeTwoDrawWindow, nullptr);
}

TEST_F(TwoDWindow, ZoomChoiceOfRootsAndChildren)
{
    twoDrawClass_c root(&workspace);
    // Halving 2000 columns leaves 1000, still too wide for 800; a quarter leaves 500 x 250, which
    // fits.
    attachColumns(root, 2000, 1000);
    const QStringList powers = {"1", "2", "4", "8", "16", "32"};
    EXPECT_EQ(root.zoomItems(), powers);
    EXPECT_EQ(root.getFrame()->comboBox()->count(), 6);
    EXPECT_EQ(root.getFrame()->comboBox()->toolTip(), "Zoom image");
    // Fitted into 800 x 800: shown at 1/4, which the title bar selects.
    EXPECT_DOUBLE_EQ(root.scale, 0.25);
    EXPECT_EQ(root.getFrame()->comboBox()->currentText(), "4");
    // An entry is a divisor, so picking 2 means half size, and the title bar's selection has to
    // follow.
    root.zoomPicked("2");
    EXPECT_DOUBLE_EQ(root.scale, 0.5);
    EXPECT_EQ(root.getFrame()->comboBox()->currentText(), "2");

    twoDrawClass_c child(&workspace, "childTwoDraw", &root);
    // The child takes over the parent's accessors and source but shows a cut-out, and its list
    // gains two entries below 1. Read as divisors, 0.25 and 0.5 enlarge by 4 and 2.
    child.attachImage(root.pixelAccessor, root.levelAccessor,
                      root.source, nullptr, 2000, 1000, 500, 400, 100, 100, true);
    EXPECT_EQ(child.zoomItems(), QStringList({"0.25", "0.5"}) + powers);
    child.zoomPicked("4");
    EXPECT_DOUBLE_EQ(child.scale, 0.25);
    EXPECT_TRUE(told.empty());
}

TEST_F(TwoDWindow, OverlayBytesAndTheirColours)
{
    // A 40 x 2 point-grid plane; the mask clears pixel 33.
    std::vector<uint16_t> plane(80);
    for (std::size_t i = 0; i < plane.size(); ++i)
        plane[i] = uint16_t(100 + i);
    ImageMask mask("m", 5, 40, 2, true, true);
    // A set bit leaves a pixel unmarked, so all bits are set before the one is cleared.
    mask.setAll(1);
    // Each word holds 32 pixels, the first in the highest bit: 33 = 32 + 1 is word 1, second bit
    // from the top, which is bit 30.
    mask.getWords()[1] &= ~(1u << (31 - 1));  // pixel 33
    twoDrawClass_c window(&workspace);
    window.attachImage(plane.data(), &mask, 40, 2);
    ASSERT_EQ(window.overlayData.size(), 80u);
    EXPECT_EQ(window.overlayData[33], 64);
    // Pixel 32 is the neighbour in the same word; its 0 shows that the bits are counted from the
    // right end.
    EXPECT_EQ(window.overlayData[32], 0);
    EXPECT_EQ(window.overlayData[0], 0);
    EXPECT_EQ(window.displayImage.pixel(33, 0), QColor("green").rgb());
    // In the order of the overlay bytes, so that byte b is found at index b - 64.
    const QRgb codes[] = {QColor("green").rgb(), QColor("yellow").rgb(), QColor("red").rgb(),
                          QColor("purple").rgb(), QColor("orange").rgb(), QColor(39, 64, 139).rgb(),
                          QColor("steelblue").rgb()};
    for (int b = 64; b <= 70; ++b)
        EXPECT_EQ(window.pixelColour(0, b, 0), codes[b - 64]) << b;
    // Byte 71 is the first past the table and is painted black.
    EXPECT_EQ(window.pixelColour(0, 71, 0), qRgb(0, 0, 0));
    // Beyond the display levels: black below, white above; equal levels grey 0.
    window.levelLow = 200;
    // Pixels at 199 and 301 lie just outside these levels, one on either side.
    window.levelHigh = 300;
    EXPECT_EQ(window.pixelColour(0, 0, 199), qRgb(0, 0, 0));
    EXPECT_EQ(window.pixelColour(0, 0, 301), qRgb(255, 255, 255));
    window.levelHigh = 200;
    EXPECT_EQ(window.pixelColour(0, 0, 200), qRgb(0, 0, 0));
    // A mask of another size is not read.
    ImageMask small("s", 5, 4, 2, true, true);
    // The small mask covers 4 x 2 = 8 pixels, too few for the 80 of the image, so the window must
    // not keep its bits.
    twoDrawClass_c other(&workspace);
    other.attachImage(plane.data(), &small, 40, 2);
    EXPECT_EQ(other.maskBits, nullptr);
}

TEST_F(TwoDWindow, ClippingChangesReachTheScanAndItsHeaderKeys)
{
    // One scan serves all the cases, so each case starts from the clipping the one before it left
    // behind.
    WZCImage scan;
    makeScan(scan, 12, 6);
    struct Case {
        const char* what;
        std::function<void(twoDrawClass_c&)> change;
        bool changed;
    };
    // Most cases change a single field, so a comparison that forgets that field fails under its
    // own name.
    const std::vector<Case> cases = {
        {"nothing", [](twoDrawClass_c&) {}, false},
        {"far only", [](twoDrawClass_c& w) { w.rangeClipFar += 100; }, true},
        {"near", [](twoDrawClass_c& w) { w.rangeClipNear += 5; }, true},
        {"range flag only", [](twoDrawClass_c& w) { w.rangeClipOn = !w.rangeClipOn; }, true},
        {"intensity flag only", [](twoDrawClass_c& w) { w.intensityClipOn = !w.intensityClipOn; }, true},
        {"high and low", [](twoDrawClass_c& w) { w.intensityClipHigh += 1; w.intensityClipLow += 1; }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        twoDrawClass_c window(&workspace);
        window.setScanImage(&scan);
        // Bring scan and record in step first.
        window.synchroniseClipping();
        c.change(window);
        EXPECT_EQ(window.synchroniseClipping(), c.changed);
        // The first call has brought both sides into step, so a second one finds nothing to write.
        EXPECT_FALSE(window.synchroniseClipping());
        // The default -1 comes back when a key is missing. The four keys run near, far, high, low,
        // with high ahead of low.
        EXPECT_EQ(scan.getHeaderInt(15050, -1), window.rangeClipNear);
        EXPECT_EQ(scan.getHeaderInt(15051, -1), window.rangeClipFar);
        EXPECT_EQ(scan.getHeaderInt(15052, -1), window.intensityClipHigh);
        EXPECT_EQ(scan.getHeaderInt(15053, -1), window.intensityClipLow);
        // The same limits are read again through the scan's ClipOptions, which is also where the
        // two on/off flags are checked.
        const ClipOptions& clip = scan;
        EXPECT_EQ(clip.rangeMax, window.rangeClipFar);
        EXPECT_EQ(clip.rangeLimitOn != 0, window.rangeClipOn);
        EXPECT_EQ(clip.intensityLimitOn != 0, window.intensityClipOn);
    }
}

TEST_F(TwoDWindow, SecondSelectionModeLeavesAPointGridUnrestricted)
{
    twoDrawClass_c window(&workspace);
    XYZim grid;
    window.setPointGridImage(&grid);
    grid.addPartialBox(0, 0, 5, 5);
    auto* box = new PartialBox_c;
    box->ix1 = 10;
    box->iy1 = 10;
    box->ix2 = 20;
    box->iy2 = 30;
    window.partials.addTail(box);
    // A point grid cannot take a restriction that is not in force: it keeps
    // what it had and the modes end.
    window.secondSelection = true;
    // This call meets the flag still set and clears it, so the next call below takes the ordinary
    // path.
    window.refreshAfterEdit();
    EXPECT_FALSE(window.secondSelection);
    EXPECT_EQ(grid.getPartialBoxCount(), 1);
    // Otherwise the window's boxes become the grid's.
    grid.addPartialBox(1, 1, 2, 2);
    // The grid holds two boxes before this call and one after it: the window's list replaces the
    // grid's and is not added to it.
    window.refreshAfterEdit();
    EXPECT_EQ(grid.getPartialBoxCount(), 1);
}

TEST_F(TwoDWindow, ChildrenForwardToTheirParent)
{
    twoDrawClass_c root(&workspace);
    attachColumns(root, 300, 200);
    twoDrawClass_c child(&workspace, "childTwoDraw", &root);
    // 3 is the last type, so one step on wraps round to 0. The child is asked to step, yet the
    // root's value changes, and both read the same.
    root.setTargetType(3);
    child.cycleTargetType();
    EXPECT_EQ(root.getTargetType(), 0);
    EXPECT_EQ(child.getTargetType(), 0);
    child.setTargetType(2);
    EXPECT_EQ(root.getTargetType(), 2);
    child.applyOptions(true);
    ASSERT_EQ(told.size(), 1u);
    // The calls before this one reported nothing, so this refusal is the only message.
    EXPECT_EQ(told[0], "Shouldn't be called on a child/0");
    // Options in a child open the parent's pop-up.
    child.f1();
    ASSERT_NE(root.popUp, nullptr);
    EXPECT_EQ(child.popUp, nullptr);
    EXPECT_EQ(root.popUp->imageInfo().isEmpty(), false);
    // Kept to show that asking again brings back the same pop-up, hidden in between, and does not
    // build a second one.
    Options2DPopUp* first = root.popUp;
    root.popUp->getFrame()->hide();
    child.f1();
    EXPECT_EQ(root.popUp, first);
    EXPECT_TRUE(first->getFrame()->isVisible());
    EXPECT_EQ(root.popUpNew, 0);
}

TEST_F(TwoDWindow, PictureOfASyntheticScanInItsFrame)
{
    // Declared before the window and so destroyed after it, because the accessors below hold a
    // reference to the scan.
    WZCImage scan;
    makeScan(scan, 360, 180);
    twoDrawClass_c window(&workspace);
    window.setImageKind(0);
    window.attachImage([&scan](int c, int r) { return scan.getIntensity(c, r); },
                       [&scan](int c, int r) { return uint16_t(scan.getRange(c, r)); }, 360, 180);
    window.setScanImage(&scan);
    window.setTitle("synthetic.wzc");
    // At the image's own size one image pixel covers one screen pixel, which the comparisons below
    // rely on.
    window.resizeWindow(360, 180);
    window.moveWrapperTo(10, 10);
    window.showWindow();
    window.activateWindow();
    // Lets the queued show and layout events run before the picture is taken.
    QCoreApplication::processEvents();
    const QImage shot = window.getFrame()->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    // Kept in the build tree for a look at what the window drew.
    const QString file = QDir(QString::fromUtf8(TEST_SCREENSHOT_DIR)).filePath("view2d_scan_window.png");
    EXPECT_TRUE(shot.save(file)) << file.toStdString();
    std::set<QRgb> colours;
    // Every second pixel in each direction is enough to tell a drawn picture from an empty area of
    // a few colours.
    for (int y = 0; y < shot.height(); y += 2)
        for (int x = 0; x < shot.width(); x += 2)
            colours.insert(shot.pixel(x, y));
    EXPECT_GT(colours.size(), 50u);
    // The title bar of the active window is yellow.
    EXPECT_EQ(shot.pixelColor(4 + 200, 4 + 10), QColor(255, 255, 0));
    // The picture starts below the title bar: greys by the view's rule.
    for (auto [sx, sy] : {std::pair{200, 120}, std::pair{100, 50}, std::pair{300, 170}}) {
        // Overlay byte 0 leaves the plain grey of the intensity, so red and green must agree.
        const QRgb expected = window.pixelColour(0, 0, scan.getIntensity(sx, sy));
        EXPECT_EQ(qRed(expected), qGreen(expected));
        // The picture begins 4 pixels in and 24 down in the frame, so image pixel (200, 120) is
        // found at (204, 144).
        EXPECT_EQ(shot.pixel(4 + sx, 24 + sy), expected) << sx << "," << sy;
    }
    // The scan's target at (3, 2) is marked with a red cross.
    EXPECT_EQ(shot.pixel(4 + 3 + 5, 24 + 2), qRgb(255, 0, 0));
}
