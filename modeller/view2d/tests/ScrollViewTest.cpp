// The scroll view: the display window found from the values, the colour
// rule, zoom limits and their messages, quarter turns of the picture and its
// boxes, and the conversions between display and source pixels.

#include "modeller/shell/GenericContextMenu.h"
#include "modeller/view2d/Scroll.h"
#include "modeller/view2d/ScrollInteraction.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

namespace {

// Attaches small arrays or accessor functions to scroll views that are never shown, then compares
// the composed displayImage and the view's fields with values worked out by hand or by the view's
// own colour rule. The fixture creates the application, empties the message list and installs the
// message callback and menu hooks before each test. ScanView turns on the scan behaviour that the
// zoom, child and menu tests need, and ValueView also encodes each value in its colour so that
// single pixels can be followed. Views in a family are linked by the parent given at construction.
QApplication& app()
{
    // Static because QApplication goes on referring to argc and the argument array after its
    // constructor returns.
    static int argc = 1;
    static char name[] = "view2d_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* instance = QApplication::instance() ? static_cast<QApplication*>(QApplication::instance())
                                                             : new QApplication(argc, argv);
    return *instance;
}

std::vector<std::string> messages;
// Joins text and kind with a slash, so one string comparison checks both, as in the expected texts
// that end in /1.
int recordMessage(const char* text, int kind)
{
    messages.push_back(std::string(text) + "/" + std::to_string(kind));
    return 1;
}

// A view of a scan: zooms are limited to full resolution and 1/32.
class ScanView : public scroll_c {
public:
    explicit ScanView(scroll_c* parent = nullptr) : scroll_c(nullptr, parent) {}
    bool isScanImage() const override { return true; }
};

// A view whose colour shows the value itself, to follow pixels through turns.
class ValueView : public ScanView {
public:
    // Red holds the low byte and green the high byte: 1000 becomes red 232 and green 3, and 232 +
    // 3 * 256 gives 1000 again. Values below 256 can be read from red alone.
    QRgb pixelColour(int, int, unsigned value) override { return qRgb(int(value & 0xFF), int(value >> 8), 0); }
    bool hasOwnPixelColour() const override { return true; }
};

class ScrollView : public ::testing::Test {
protected:
    // Runs before the test body, so the application exists by the time the body makes its first
    // view.
    void SetUp() override
    {
        app();
        messages.clear();
        setScrollMessageCallback(&recordMessage);
        // The shared menu runs its entries on the view, as the program's start-up has it.
        installScrollMenuHooks();
    }
};

// Gives the same value at every position; with levelOf on the same source, both levels equal that
// value too.
uint16_t flatValue(void* source, void*, int, int) { return static_cast<uint16_t>(*static_cast<int*>(source)); }
uint16_t levelOf(void* source, int) { return static_cast<uint16_t>(*static_cast<int*>(source)); }

}  // namespace

TEST_F(ScrollView, EqualValuesGiveAWindowOfOne)
{
    struct Case {
        uint16_t value;
        unsigned low, high;
    };
    // The window must be one wide even when all values agree. Normally the high level moves up,
    // 1000 to 1001, but 65535 is the top of the 16-bit range, so there the low level moves down to
    // 65534.
    for (const Case& c : {Case{1000, 1000, 1001}, Case{0, 0, 1}, Case{65535, 65534, 65535}}) {
        std::vector<uint16_t> values(20 * 10, c.value);
        scroll_c view(nullptr, nullptr);
        view.attachImage(values.data(), nullptr, 20, 10);
        EXPECT_EQ(view.levelLow, c.low) << c.value;
        EXPECT_EQ(view.levelHigh, c.high) << c.value;
        EXPECT_EQ(view.autoLow, c.low);
        EXPECT_EQ(view.autoHigh, c.high);
    }
}

TEST_F(ScrollView, WindowFollowsMeanAndDeviationAndIsWidened)
{
    // Half the values 100, half 300: mean 200, deviation just over 100.
    std::vector<uint16_t> values(100);
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = i % 2 ? 300 : 100;
    // With both outliers the sum is 79610, the mean 796.1 and the deviation about 5981. Mean minus
    // two deviations is negative, so the smallest value, 10, becomes the low level; the high level
    // is 18739.
    values[0] = 10;     // an outlier far below
    values[1] = 60000;  // and one far above
    scroll_c view(nullptr, nullptr);
    view.attachImage(values.data(), nullptr, 10, 10);
    double sum = std::accumulate(values.begin(), values.end(), 0.0), squares = 0;
    for (uint16_t v : values)
        squares += double(v) * v;
    // This is the sample deviation, dividing by 99 for 100 values.
    const double mean = sum / 100, deviation = std::sqrt((squares - sum * sum / 100) / 99);
    const unsigned low = unsigned(std::floor(std::max(10.0, mean - 2 * deviation)));
    const unsigned high = unsigned(std::floor(mean + 3 * deviation));
    EXPECT_EQ(view.autoLow, low);
    EXPECT_EQ(view.autoHigh, high);
    // The high level is widened first, by a tenth of the automatic window: 18739 + 1872 = 20611.
    const unsigned widenedHigh = std::min(65535u, high + (high - low) / 10);
    EXPECT_EQ(view.levelHigh, widenedHigh);
    // The low step is taken from the window already widened at the top: (20611 - 10) / 10 = 2060.
    // As 10 is less than that, the low level stops at 0 instead of wrapping round as an unsigned
    // number.
    const unsigned step = (widenedHigh - low) / 10;
    EXPECT_EQ(view.levelLow, low > step ? low - step : 0);
}

TEST_F(ScrollView, ColourRuleAtAndBeyondTheLevels)
{
    scroll_c view(nullptr, nullptr);
    view.levelLow = 1000;
    view.levelHigh = 2000;
    EXPECT_EQ(view.pixelColour(0, 0, 1000), qRgb(0, 0, 0));
    EXPECT_EQ(view.pixelColour(0, 0, 2000), qRgb(255, 255, 255));
    // Halfway through the window is 255 * 500 / 1000 = 127.5, cut to 127.
    EXPECT_EQ(view.pixelColour(0, 0, 1500), qRgb(127, 127, 127));
    EXPECT_EQ(view.pixelColour(0, 0, 999), qRgb(39, 64, 139));
    EXPECT_EQ(view.pixelColour(0, 0, 2001), QColor("orange").rgb());
    EXPECT_EQ(view.pixelColour(0, 64, 1500), QColor("green").rgb());
    // An overlay of 64 marks a masked pixel and takes precedence: 5 lies below the window, yet the
    // colour is green.
    EXPECT_EQ(view.pixelColour(0, 64, 5), QColor("green").rgb());
    // Equal levels, as an accessor may report them, divide by one.
    view.levelLow = view.levelHigh = 500;
    EXPECT_EQ(view.pixelColour(0, 0, 500), qRgb(0, 0, 0));
    EXPECT_EQ(view.pixelColour(0, 0, 501), QColor("orange").rgb());
}

TEST_F(ScrollView, AccessorWithEqualLevelsComposesWithoutFault)
{
    int value = 700;
    scroll_c view(nullptr, nullptr);
    // Both levels come from levelOf here, so they are equal and are kept as reported, unlike the
    // window found from an array of equal values.
    view.attachImage(&flatValue, &levelOf, &value, nullptr, 300, 100, 0, 0, 0, 0, false);
    EXPECT_EQ(view.levelLow, 700u);
    EXPECT_EQ(view.levelHigh, 700u);
    ASSERT_EQ(view.displayImage.size(), QSize(300, 100));
    EXPECT_EQ(view.displayImage.pixel(10, 10), qRgb(0, 0, 0));
}

TEST_F(ScrollView, ComposedColoursMatchTheRuleAndTheOverlay)
{
    // Four values across the window and one pixel masked.
    std::vector<uint16_t> values = {100, 200, 300, 400, 100, 200, 300, 400};
    std::vector<uint32_t> mask(1, 0xFFFFFFFFu);
    // The mask has one bit per pixel, the highest bit first, and a cleared bit masks. Pixel 5 is
    // therefore bit 26 of the first word, shown at column 1 of row 1.
    mask[0] &= ~(1u << (31 - 5));  // pixel 5 is masked
    scroll_c view(nullptr, nullptr);
    view.attachImage(values.data(), mask.data(), 4, 2);
    ASSERT_EQ(view.displayImage.size(), QSize(4, 2));
    EXPECT_EQ(view.overlayData[5], 64);
    for (int i = 0; i < 8; ++i) {
        const QRgb expected = i == 5 ? QColor("green").rgb() : view.pixelColour(i, 0, values[i]);
        EXPECT_EQ(view.displayImage.pixel(i % 4, i / 4), expected) << i;
    }
    // The overlay levels of unmasked pixels run 0-63 over the automatic window.
    EXPECT_EQ(view.overlayData[0], view.intensityLevel(0, view.autoLow, view.autoHigh));
}

TEST_F(ScrollView, ZoomLimitsAndTheirMessages)
{
    std::vector<uint16_t> values(64 * 32);
    std::iota(values.begin(), values.end(), 0);
    struct Case {
        double start, factor;
        bool allowed;
        const char* text;
    };
    // The limits themselves may be reached: 0.5 doubles to 1 and 1/16 halves to 1/32. A step from
    // either limit outwards is refused with one message.
    const Case cases[] = {
        {0.5, 2, true, nullptr},
        {1.0, 2, false, "Image is already at maximum resolution./1"},
        {0.0625, 0.5, true, nullptr},
        {0.03125, 0.5, false, "Image is already at minimum resolution./1"},
    };
    for (const Case& c : cases) {
        messages.clear();
        ScanView view;
        view.attachImage(values.data(), nullptr, 64, 32);
        // Set after attaching, so that the zoom starts from the scale of this case.
        view.scale = c.start;
        view.resizeImage(c.factor);
        if (c.allowed) {
            EXPECT_DOUBLE_EQ(view.scale, c.start * c.factor);
            EXPECT_TRUE(messages.empty());
            EXPECT_EQ(view.displayImage.width(), int(view.scale * 64));
        } else {
            EXPECT_DOUBLE_EQ(view.scale, c.start);
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_EQ(messages[0], c.text);
        }
    }
}

TEST_F(ScrollView, ChildZoomStopsBeyondFourMillionPixels)
{
    int value = 5;
    // The root is declared before its children and so is destroyed after them. A root deletes the
    // children it still has, which must not happen to these objects on the stack; each leaves the
    // root's list when it is destroyed.
    ScanView root;
    root.attachImage(&flatValue, &levelOf, &value, nullptr, 4000, 2000, 0, 0, 0, 0, false);
    // 1000 x 1000 at scale 2 is exactly 4,000,000 display pixels.
    ScanView child(&root);
    child.attachImage(&flatValue, &levelOf, &value, nullptr, 4000, 2000, 1000, 1000, 10, 20, true);
    EXPECT_EQ(child.childImageOffsetX, 10);
    EXPECT_EQ(root.getChildren().size(), 1u);
    // Goes beyond full resolution, which resizeImage refuses in the zoom limit test.
    child.resizeImage2(2);
    EXPECT_DOUBLE_EQ(child.scale, 2.0);
    EXPECT_TRUE(messages.empty());
    ScanView wider(&root);
    // One column more is enough to cross the limit: 2002 x 2000 is 4,004,000 display pixels, so
    // the scale stays at 1.
    wider.attachImage(&flatValue, &levelOf, &value, nullptr, 4000, 2000, 1001, 1000, 0, 0, true);
    wider.resizeImage2(2);
    EXPECT_DOUBLE_EQ(wider.scale, 1.0);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Image would be too large.  Select a smaller child window to magnify further/1");
}

TEST_F(ScrollView, QuarterTurnsMovePixelsAndBoxesAndFourRestoreThem)
{
    // 3 x 2 source of distinct values.
    std::vector<uint16_t> values = {1, 2, 3, 4, 5, 6};
    ValueView view;
    view.attachImage(values.data(), nullptr, 3, 2);
    // A deep copy, so later composing cannot change the picture compared against.
    const QImage first = view.displayImage.copy();
    auto* box = new PartialBox_c;
    box->x1 = 0;
    box->y1 = 0;
    box->x2 = 2;
    box->y2 = 1;
    // The list holds this same pointer, so the turns change the box that the test goes on reading.
    view.partials.addTail(box);
    view.rotateImage(0);
    ASSERT_EQ(view.displayImage.size(), QSize(2, 3));
    // Clockwise: display (i, j) shows source (j, W - 1 - i).
    const auto valueAt = [&](int i, int j) { return qRed(view.displayImage.pixel(i, j)); };
    EXPECT_EQ(valueAt(0, 0), 4);  // source (0, 1)
    EXPECT_EQ(valueAt(1, 0), 1);  // source (0, 0)
    EXPECT_EQ(valueAt(1, 2), 3);  // source (2, 0)
    // The new x comes from the old y, counted back from the display width of 2. The old y2 gives
    // x1 = 0 and the old y1 gives x2 = 1, so x1 stays the smaller; the old x values become y
    // unchanged.
    EXPECT_DOUBLE_EQ(box->x1, 2 - 1 - 1);
    EXPECT_DOUBLE_EQ(box->x2, 2 - 0 - 1);
    EXPECT_DOUBLE_EQ(box->y1, 0);
    EXPECT_DOUBLE_EQ(box->y2, 2);
    // Three more turns complete the circle, for the picture and the box alike.
    for (int i = 0; i < 3; ++i)
        view.rotateImage(0);
    EXPECT_EQ(view.displayImage, first);
    EXPECT_DOUBLE_EQ(box->x1, 0);
    EXPECT_DOUBLE_EQ(box->y1, 0);
    EXPECT_DOUBLE_EQ(box->x2, 2);
    EXPECT_DOUBLE_EQ(box->y2, 1);
    // Anticlockwise undoes clockwise.
    view.rotateImage(0);
    view.rotateImage(1);
    EXPECT_EQ(view.displayImage, first);
    EXPECT_DOUBLE_EQ(box->x2, 2);
}

TEST_F(ScrollView, TableAndPerPixelColoursAgreeInEveryTurn)
{
    // Distinct values, one a multiple of 256 plus 64: without mask bits no
    // pixel may show as masked.
    std::vector<uint16_t> values(37 * 23);
    // 7919 and 4000 share no factor, so these 851 products stay distinct after the modulo.
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = static_cast<uint16_t>((i * 7919) % 4000);
    // 832 has 64 as its low byte, the number that marks a masked pixel in the overlay. It must
    // still get an ordinary colour.
    values[3] = 256 * 3 + 64;
    for (int turns = 0; turns < 4; ++turns) {
        // Both views hold the same values and take the same turns. The exact view tells which
        // value belongs at a position, and the fast view must show the rule's colour for that
        // value.
        scroll_c fast(nullptr, nullptr);
        fast.attachImage(values.data(), nullptr, 37, 23);
        ValueView exact;
        exact.attachImage(values.data(), nullptr, 37, 23);
        for (int t = 0; t < turns; ++t) {
            fast.rotateImage(0);
            exact.rotateImage(0);
        }
        ASSERT_EQ(fast.displayImage.size(), exact.displayImage.size());
        for (int j = 0; j < fast.imageHeight; ++j)
            for (int i = 0; i < fast.imageWidth; ++i) {
                const QRgb e = exact.displayImage.pixel(i, j);
                // Undoes the encoding of ValueView: red 64 and green 3 give 832.
                const unsigned v = unsigned(qRed(e)) | unsigned(qGreen(e)) << 8;
                ASSERT_EQ(fast.displayImage.pixel(i, j), fast.pixelColour(0, 0, v)) << turns << " " << i << " " << j;
            }
    }
}

TEST_F(ScrollView, DisplayAndSourcePixelsRoundTripInEveryTurn)
{
    // The values are all alike because this test looks at positions alone.
    std::vector<uint16_t> values(40 * 20, 3);
    for (int turns = 0; turns < 4; ++turns) {
        ScanView view;
        view.attachImage(values.data(), nullptr, 40, 20);
        for (int t = 0; t < turns; ++t)
            view.rotateImage(0);
        // Opposite corners and two inner points; the corners would show a turn that is off by one.
        for (auto [sx, sy] : {std::pair{0, 0}, std::pair{5, 7}, std::pair{39, 19}, std::pair{20, 10}}) {
            int x, y, bx, by;
            bool clamped;
            view.get2Dpixel(sx, sy, x, y, clamped);
            EXPECT_FALSE(clamped) << turns << " " << sx << "," << sy;
            view.get3Dpixel(x, y, bx, by, clamped);
            EXPECT_EQ(bx, sx) << turns;
            EXPECT_EQ(by, sy) << turns;
        }
        int sx, sy;
        bool clamped;
        // A position far outside the display must still give source coordinates within bounds, in
        // every turn.
        view.get3Dpixel(-5, 1000, sx, sy, clamped);
        EXPECT_GE(sx, 0);
        EXPECT_LT(sy, 40);
    }
}

TEST_F(ScrollView, ChildrenLeaveTheirParentAndARootTakesItsChildren)
{
    // Counted first, so that views already alive do not upset the comparison.
    const int before = scroll_c::liveViews();
    auto* root = new ScanView;
    auto* child = new ScanView(root);
    root->boxChild = child;
    // Deleting a child must clear the parent's boxChild as well as its entry in the list, or the
    // root would keep a dangling pointer.
    delete child;
    EXPECT_EQ(root->boxChild, nullptr);
    EXPECT_TRUE(root->getChildren().empty());
    // The pointers are dropped on purpose: the root takes ownership through the parent link and
    // deletes both children with itself.
    new ScanView(root);
    new ScanView(root);
    EXPECT_EQ(scroll_c::liveViews(), before + 3);
    delete root;
    EXPECT_EQ(scroll_c::liveViews(), before);
}

namespace {
// Source values by position; a read outside the source is a fault.
struct Grid {
    int width = 50, height = 40;
    int outsideReads = 0;
};
uint16_t gridValue(void* source, void*, int x, int y)
{
    auto* grid = static_cast<Grid*>(source);
    // Counts the read and returns 0 rather than failing, so the test can check the count after
    // composing.
    if (x < 0 || y < 0 || x >= grid->width || y >= grid->height) {
        ++grid->outsideReads;
        return 0;
    }
    // The value tells the column, and 1000 to 1049 lie inside the levels 900 to 1100. Zero lies
    // below them, so it cannot be mistaken for a source pixel.
    return static_cast<uint16_t>(1000 + x);
}
uint16_t gridLevel(void*, int which) { return which ? 1100 : 900; }
}  // namespace

TEST_F(ScrollView, AFullScaleChildShowsZeroBeyondTheSource)
{
    Grid grid;
    ScanView root;
    root.attachImage(&gridValue, &gridLevel, &grid, nullptr, grid.width, grid.height, 0, 0, 0, 0, false);
    // A 20 x 20 region around (45, 35): half of it lies beyond the source.
    ScanView child(&root);
    // The region asks for columns 35 to 54 and rows 25 to 44, while the source ends at column 49
    // and row 39. Display (19, 19) is therefore outside and shows zero, and (0, 0) shows column 35
    // as 1035.
    child.attachImage(&gridValue, &gridLevel, &grid, nullptr, grid.width, grid.height, 20, 20, 35, 25, true);
    ASSERT_EQ(child.displayImage.size(), QSize(20, 20));
    EXPECT_EQ(grid.outsideReads, 0);
    EXPECT_EQ(child.displayImage.pixel(19, 19), child.pixelColour(0, 0, 0));
    EXPECT_EQ(child.displayImage.pixel(0, 0), child.pixelColour(0, 0, 1035));
    // Left of and above the source as well.
    ScanView corner(&root);
    // With an offset of -10, display (10, 10) is the first pixel that meets the source, at its
    // column 0.
    corner.attachImage(&gridValue, &gridLevel, &grid, nullptr, grid.width, grid.height, 20, 20, -10, -10, true);
    EXPECT_EQ(grid.outsideReads, 0);
    EXPECT_EQ(corner.displayImage.pixel(0, 0), corner.pixelColour(0, 0, 0));
    EXPECT_EQ(corner.displayImage.pixel(10, 10), corner.pixelColour(0, 0, 1000));
}

TEST_F(ScrollView, ContextMenuFiltersAndRunsItsEntries)
{
    EXPECT_EQ(scrollMenuEntries().size(), 18u);
    EXPECT_TRUE(std::next(scrollMenuEntries().begin(), 3)->separator);
    std::vector<uint16_t> values(30 * 20, 9);
    ScanView root;
    root.attachImage(values.data(), nullptr, 30, 20);
    root.imageKind = 0;
    // No partials, no world coordinates, no automatic targets, intensity shown.
    EXPECT_EQ(scrollMenuFilter(root), (std::vector<int>{2, 10, 14, 16}));
    ScanView child(&root);
    EXPECT_EQ(scrollMenuFilter(child), (std::vector<int>{1, 2, 4, 5, 6, 7, 8, 10, 14, 16}));
    root.fullScaleChild = &child;
    // As the root's full scale child, the same view has all 18 entries filtered.
    EXPECT_EQ(scrollMenuFilter(child).size(), 18u);
    root.fullScaleChild = nullptr;
    scroll_c plain(nullptr, nullptr);
    EXPECT_TRUE(scrollMenuFilter(plain).empty());

    // The shared menu's hooks: the highlighted entry runs on the owner.
    ContextMenuOwnerHooks& hooks = scanWindowMenuHooks();
    ASSERT_NE(hooks.highlight, nullptr);
    // The highlight only remembers the entry; the choice that follows runs it on the view given.
    // Entry 6 turns clockwise.
    hooks.highlight(&root, nullptr, 6);
    EXPECT_EQ(highlightedScrollMenuEntry(), 6);
    hooks.choice(&root);
    EXPECT_EQ(root.rotation, 1);
    EXPECT_EQ(child.rotation, 1);  // the whole family turns
    // Entry 7 turns back, and reaches the root although it was called on the child. The filter
    // lists 7 for a child, but that does not stop a direct call.
    linkCallScrollWindow(&child, 7, -1);
    EXPECT_EQ(root.rotation, 0);
    linkCallScrollWindow(&root, 10, -1);
    EXPECT_TRUE(child.printCoordsMode && child.printWorldCoords);
    EXPECT_EQ(linkCallScrollWindow(&root, 99, -1), 1);  // logged, nothing done
    EXPECT_EQ(linkCallScrollWindow(nullptr, 4, -1), 1);
}

TEST_F(ScrollView, ALargePictureIsComposedAgainWhileItsPixmapSharesIt)
{
    // Large enough to be composed by several threads.
    const int w = 1500, h = 1000;
    std::vector<uint16_t> values(static_cast<std::size_t>(w) * h);
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = static_cast<uint16_t>(i % 3000);
    scroll_c view(nullptr, nullptr);
    view.attachImage(values.data(), nullptr, w, h);
    // One display pixel per value, so that the position checked below maps straight to an index.
    view.scale = 1.0;
    view.compileImage();
    // QImage data is shared until written, so composing again must cope with a picture that the
    // pixmap still refers to.
    view.compileImage();  // the pixmap of the first still shares the picture
    ASSERT_EQ(view.displayImage.size(), QSize(w, h));
    // Row 777, column 1234 is index 1,166,734, whose value is 2734.
    const std::size_t index = 777 * std::size_t(w) + 1234;
    EXPECT_EQ(view.displayImage.pixel(1234, 777), view.pixelColour(0, 0, values[index]));
    // The overlay levels filled through the table are the rule's.
    for (std::size_t i : {std::size_t(0), index, values.size() - 1, std::size_t(2999), std::size_t(1500)})
        EXPECT_EQ(view.overlayData[i], view.intensityLevel(int(i), view.autoLow, view.autoHigh)) << i;
}
