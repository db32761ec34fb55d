// The CAD link's volume capture: scan images held by scan nodes of a model
// window, the block each scan sees given by a stand-in finder, and boxes
// around chosen points of the scans.
#include "modeller/entities/tests/window/CloudFixture.h"

#include "modeller/model/ModelServices.h"
#include "modeller/tools3d/CloudCapture.h"
#include "modeller/tools3d/VolumeCapture.h"
#include "modeller/view3d/OglClass.h"
#include "scan/volumes/FrustumWindow.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using Messages = std::vector<std::pair<std::string, int>>;
// The list is static because the message callback is a plain function with no object to write to.
// SetUp empties it, so a test sees its own messages alone.
Messages& shown()
{
    static Messages m;
    return m;
}
// Takes the place of the real message output while a test runs. A null text is kept as an empty
// string, since a std::string can't be built from null.
int recordMessage(const char* text, int kind)
{
    shown().emplace_back(text != nullptr ? text : "", kind);
    return 1;
}

// What the stand-in finder answers, and what it saw when it was asked.
struct FinderState {
    // Handed back unchanged on every call, so a test fills it in before it calls captureVolume.
    VolumeScanWindow answer;
    int calls = 0;
    Vector lower, upper;
    bool perspective = true;
    double box[4] = {0, 0, 0, 0};  // top, bottom, left, right
    // The window whose view is sampled during the call; null skips the sampling and leaves
    // perspective and box as they were.
    threeDrawClass_c* window = nullptr;
};
FinderState& finder()
{
    static FinderState s;
    return s;
}
// Ignores the image and answers what the test prepared. The view has to be read here, in the
// middle of the capture, because the capture puts the window's view back before it returns.
// Corners 0 and 7 are taken as the lowest and highest corner of the volume.
VolumeScanWindow standInFinder(const Frustum& volume, const double*, ImageInterface*)
{
    FinderState& s = finder();
    ++s.calls;
    s.lower = volume.cornerPoints[0];
    s.upper = volume.cornerPoints[7];
    if (s.window != nullptr) {
        s.perspective = s.window->isPerspective();
        if (OglClass* gl = s.window->getOglClass()) gl->getOrthographicBox(s.box[0], s.box[1], s.box[2], s.box[3]);
    }
    return s.answer;
}

class VolumeCaptureTest : public CloudTest {
protected:
    void SetUp() override
    {
        // The base comes first: the window used below belongs to it.
        CloudTest::SetUp();
        shown().clear();
        previousMessage = setMessageCallback(recordMessage);
        gl = std::make_unique<OglClass>(window);
        gl->resize(200, 200);
        window->setOglClass(gl.get());
        window->setPerspective(true);
        window->setEyePosition(1.5, 1.5, 20);
        window->setViewpoint(Vector(0, 0, -1), Vector(0, 1, 0));
        // Names count up from here, which is why a test can expect its first cloud to be
        // "cloudNo0".
        cloudNameCounter() = 0;
        // Reset before the window is set, as the fresh state has a null window.
        finder() = FinderState{};
        finder().window = window;
        previousFinder = setVolumeScanWindowFinder(standInFinder);
    }
    void TearDown() override
    {
        // The finder goes back first and the base is torn down last, because the window is still
        // needed in between.
        setVolumeScanWindowFinder(previousFinder);
        // The window holds a bare pointer to the drawing class, so it must let go before gl is
        // destroyed.
        window->setOglClass(nullptr);
        gl.reset();
        setMessageCallback(previousMessage);
        CloudTest::TearDown();
    }

    // A scan of width x height pixels in a new scan node under the view.
    WZCImage* scanOf(int width, int height)
    {
        auto* scan = new WZCImage;
        makeScan(*scan, width, height);
        scan->setImageType(1);
        scan->setNameAndPath("C:/scans/volume.wzc");
        auto* scanNode = new ImageNode(window, view, "ImageNode");
        // The test never deletes the scan; the returned pointer is only for looking at it while
        // its node stands in the window.
        scanNode->adoptImage(scan);
        return scan;
    }
    // The bounds of the scan's valid points.
    static void pointBounds(WZCImage& scan, Vector& lower, Vector& upper)
    {
        // The bounds start inside out, so the first valid point sets both. A scan without valid
        // points leaves lower above upper, which a caller can test for.
        const double big = std::numeric_limits<double>::max();
        lower = Vector(big, big, big);
        upper = Vector(-big, -big, -big);
        for (int r = 0; r < scan.getSizeY(); ++r)
            for (int c = 0; c < scan.getSizeX(); ++c) {
                if (!scan.isValid(r, c)) continue;
                float p[3] = {0, 0, 0};
                // Mind the order: getValidPoint takes the column first, isValid the row.
                scan.getValidPoint(c, r, p);
                lower = Vector(std::min<double>(lower.x, p[0]), std::min<double>(lower.y, p[1]),
                               std::min<double>(lower.z, p[2]));
                upper = Vector(std::max<double>(upper.x, p[0]), std::max<double>(upper.y, p[1]),
                               std::max<double>(upper.z, p[2]));
            }
    }
    static std::vector<PartialBox*> boxesOf(WZCImage& scan)
    {
        std::vector<PartialBox*> out;
        for (Node<PartialBox>* n = scan.partialBoxes.head; n != nullptr; n = n->next) out.push_back(n->element);
        return out;
    }
    // The cells of the box's grid that show a valid point inside the box.
    static int cellsInside(WZCImage& scan, const PartialBox* box, const Vector& lower, const Vector& upper)
    {
        const CartImage* grid = scan.findGridOfBox(box);
        // -1 tells a missing grid from a grid with no point inside, which gives 0.
        if (grid == nullptr) return -1;
        int n = 0;
        for (std::int64_t cell = 0; cell < grid->cellCount(); ++cell) {
            // Cells run row by row. In a grid 4 cells across that starts at column 12, row 0 with
            // step 1, cell 6 is column 12 + 2 = 14, row 1.
            const int column = grid->startColumn() + static_cast<int>(cell % grid->cellsAcross()) * grid->columnStep();
            const int row = grid->startRow() + static_cast<int>(cell / grid->cellsAcross()) * grid->rowStep();
            if (!scan.isValid(row, column)) continue;
            const float* p = grid->cellPoint(cell);
            // The comparison is strict: a point exactly on a face of the box isn't counted, so
            // tests make their boxes slightly larger than the points.
            if (p[0] > lower.x && p[0] < upper.x && p[1] > lower.y && p[1] < upper.y && p[2] > lower.z &&
                p[2] < upper.z)
                ++n;
        }
        return n;
    }
    std::vector<Cloud*> clouds() const
    {
        std::vector<Cloud*> out;
        // The root's list may hold other entities too; the cast keeps the clouds.
        for (ThreeDEntity* e : listElements(window->getRootNode()->getObjectList()))
            if (auto* c = dynamic_cast<Cloud*>(e)) out.push_back(c);
        return out;
    }

    std::unique_ptr<OglClass> gl;
    MessageFunction previousMessage = nullptr;
    VolumeScanWindowFinder previousFinder = nullptr;
};

}  // namespace

TEST(VolumeGrid, TheStepThinsTheSpanToAboutThreeHundredColumns)
{
    // The step doubles until the span is at most 300 steps long, and stops at 32. So 600 / 2 = 300
    // gives 2, while 601 needs 4 rather than 3, and 100000 still gets 32.
    const std::pair<int, int> cases[] = {{0, 1}, {1, 1}, {300, 1}, {301, 2}, {600, 2}, {601, 4}, {1200, 4}, {2400, 8}, {4800, 16}, {4801, 32}, {100000, 32}};
    for (auto [span, step] : cases) EXPECT_EQ(volumeSubsampleFactor(span), step) << span;
}

TEST(VolumeGrid, TheSpanRunsAcrossTheSeamOfAWrappedBlock)
{
    VolumeScanWindow plain;
    plain.firstColumn = 100;
    plain.lastColumn = 700;
    // The span is last minus first, without counting the last column: 700 - 100 = 600.
    EXPECT_EQ(volumeColumnSpan(plain, 1000), 600);
    VolumeScanWindow wrapped = plain;
    wrapped.firstColumn = 900;
    wrapped.lastColumn = 200;
    wrapped.wrapped = true;
    // Over the seam the image width is added: 200 - 900 + 1000 = 300.
    EXPECT_EQ(volumeColumnSpan(wrapped, 1000), 300);
}

TEST(VolumeGrid, BothBoxesOfAWrappedBlockCountTheirCellsAsASingleBoxDoes)
{
    VolumeScanWindow w;
    w.firstRow = 2;
    w.lastRow = 9;
    struct Case {
        int first, last;
        bool wrapped;
        int width, step;
        std::vector<std::array<int, 6>> boxes;  // column0, row0, column1, row1, across, down
    } cases[] = {
        {10, 19, false, 100, 1, {{10, 2, 20, 10, 10, 8}}},
        {10, 19, false, 100, 2, {{10, 2, 20, 10, 5, 4}}},
        {10, 20, false, 100, 2, {{10, 2, 21, 10, 6, 4}}},
        // Over the seam: columns 0..9 and 90..99, the same rows, every box
        // with its last pixel counted.
        {90, 9, true, 100, 1, {{0, 2, 10, 10, 10, 8}, {90, 2, 100, 10, 10, 8}}},
        {91, 8, true, 100, 2, {{0, 2, 9, 10, 5, 4}, {91, 2, 100, 10, 5, 4}}},
    };
    // Window columns and rows include their last pixel, box ends lie one past it: columns 10..19
    // become 10 to 20. Cells are rounded up, so 11 columns at step 2 give 6 cells, and the 9
    // columns 91..99 give 5. A wrapped block gives the box at column 0 first.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.first) + ".." + std::to_string(c.last) + " step " + std::to_string(c.step));
        w.firstColumn = c.first;
        w.lastColumn = c.last;
        w.wrapped = c.wrapped;
        const std::vector<VolumeBoxLayout> boxes = volumeBoxLayouts(w, c.width, c.step);
        // Must stop the test on a mismatch, because the loop indexes both lists with the same i.
        ASSERT_EQ(boxes.size(), c.boxes.size());
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            const VolumeBoxLayout& b = boxes[i];
            EXPECT_EQ((std::array<int, 6>{b.column0, b.row0, b.column1, b.row1, b.cellsAcross, b.cellsDown}),
                      c.boxes[i]);
            // The last cell lies on a pixel of the box.
            EXPECT_LT(b.column0 + (b.cellsAcross - 1) * c.step, b.column1);
            EXPECT_LT(b.row0 + (b.cellsDown - 1) * c.step, b.row1);
        }
    }
    // A block with no rows makes no box.
    w.firstRow = 5;
    // The last row before the first means empty; the columns are still those of the last case.
    w.lastRow = 4;
    EXPECT_TRUE(volumeBoxLayouts(w, 100, 1).empty());
}

TEST_F(VolumeCaptureTest, WithoutAScanNothingIsMadeAndNothingIsSaid)
{
    const Vector eye = window->getEyePosition();
    window->captureVolume(Vector(1, 2, 3), 4, 5, 6, 1, 1);
    // The capture gives up before it asks the finder, so the view and the name counter stay
    // untouched as well.
    EXPECT_EQ(finder().calls, 0);
    EXPECT_TRUE(clouds().empty());
    EXPECT_TRUE(shown().empty());
    EXPECT_EQ(cloudNameCounter(), 0);
    EXPECT_TRUE(window->isPerspective());
    EXPECT_NEAR(vectorLength(window->getEyePosition() - eye), 0.0, 1e-12);
}

TEST_F(VolumeCaptureTest, TheBoxIsLookedAtDownItsZAxisAndNegativeSizesGiveTheSameBox)
{
    WZCImage* scan = scanOf(16, 8);
    finder().answer.firstColumn = 2;
    finder().answer.lastColumn = 5;
    finder().answer.firstRow = 1;
    finder().answer.lastRow = 3;
    finder().answer.maxRange = 1e12;
    const Vector eye = window->getEyePosition();
    const Vector direction = window->getViewDirection();
    window->captureVolume(Vector(1, 2, 3), 2, 4, 6, 1, 1);
    ASSERT_EQ(finder().calls, 1);
    // Copies, because the second capture overwrites what the finder recorded.
    const Vector lower = finder().lower, upper = finder().upper;
    // The first argument is the centre: (1, 2, 3) less half of (2, 4, 6) is the origin, and plus
    // half of it is (2, 4, 6).
    EXPECT_NEAR(vectorLength(lower - Vector(0, 0, 0)), 0.0, 1e-6);
    EXPECT_NEAR(vectorLength(upper - Vector(2, 4, 6)), 0.0, 1e-6);
    // During the capture: orthographic onto exactly the box; afterwards the
    // perspective view as it was.
    EXPECT_FALSE(finder().perspective);
    // Top and bottom come from the box's y, 4 and 0; left and right from its x, 0 and 2.
    EXPECT_DOUBLE_EQ(finder().box[0], 4);
    EXPECT_DOUBLE_EQ(finder().box[1], 0);
    EXPECT_DOUBLE_EQ(finder().box[2], 0);
    EXPECT_DOUBLE_EQ(finder().box[3], 2);
    EXPECT_TRUE(window->isPerspective());
    EXPECT_NEAR(vectorLength(window->getEyePosition() - eye), 0.0, 1e-12);
    EXPECT_NEAR(vectorLength(window->getViewDirection() - direction), 0.0, 1e-12);

    window->captureVolume(Vector(1, 2, 3), -2, -4, -6, 1, 1);
    ASSERT_EQ(finder().calls, 2);
    EXPECT_NEAR(vectorLength(finder().lower - lower), 0.0, 1e-6);
    EXPECT_NEAR(vectorLength(finder().upper - upper), 0.0, 1e-6);
    // Captures add up: the second one puts its box beside the first, even for the same block.
    EXPECT_EQ(boxesOf(*scan).size(), 2u);
}

TEST_F(VolumeCaptureTest, ABlockOverTheSeamGivesTwoMarkedBoxesAndTheirPointsInsideBecomeACloud)
{
    WZCImage* scan = scanOf(16, 8);
    Vector lower, upper;
    pointBounds(*scan, lower, upper);
    // Fails early if the scan has no valid points or no extent in x, as the halving below would
    // then mean nothing.
    ASSERT_LT(lower.x, upper.x);
    // A box around the lower half of the points in x, a little wider than
    // them in y and z.
    const double pad = 1e-3;
    const Vector boxLower(lower.x - pad, lower.y - pad, lower.z - pad);
    // The middle in x plus a hair, so that part of the points stays outside and the clipping has
    // something to leave out.
    const Vector boxUpper(0.5 * (lower.x + upper.x) + 1e-4, upper.y + pad, upper.z + pad);
    const Vector centre = 0.5 * (boxLower + boxUpper);
    const Vector size = boxUpper - boxLower;

    VolumeScanWindow& seen = finder().answer;
    // In a scan 16 columns wide, 12 to 3 over the seam means columns 12..15 and 0..3.
    seen.firstColumn = 12;
    seen.lastColumn = 3;
    seen.firstRow = 0;
    seen.lastRow = 7;
    seen.wrapped = true;
    seen.minRange = -1;
    seen.maxRange = 1e12;
    window->captureVolume(centre, size.x, size.y, size.z, 1, 1);

    const std::vector<PartialBox*> boxes = boxesOf(*scan);
    ASSERT_EQ(boxes.size(), 2u);
    // The box at column 0 comes first, and the ends are one past the last pixel.
    const std::array<int, 4> expected[2] = {{0, 0, 4, 8}, {12, 0, 16, 8}};
    int inside = 0;
    for (int i = 0; i < 2; ++i) {
        const PartialBox* b = boxes[i];
        EXPECT_EQ((std::array<int, 4>{b->column0, b->row0, b->column1, b->row1}), expected[i]);
        EXPECT_EQ(b->volumeMark, 1);
        // The span is 3 - 12 + 16 = 7 columns, well under 300, so nothing is thinned.
        EXPECT_EQ(b->gridStep, 1);
        const CartImage* grid = scan->findGridOfBox(b);
        ASSERT_NE(grid, nullptr);
        EXPECT_EQ(grid->cellsAcross(), 4);
        EXPECT_EQ(grid->cellsDown(), 8);
        EXPECT_TRUE(grid->isFilled());
        EXPECT_EQ(grid->owner(), static_cast<ImageCore*>(scan));
        inside += cellsInside(*scan, b, boxLower, boxUpper);
    }
    // Without this an empty cloud could match a count of zero and the test would prove nothing.
    ASSERT_GT(inside, 0);
    const std::vector<Cloud*> made = clouds();
    ASSERT_EQ(made.size(), 1u);
    EXPECT_STREQ(made[0]->getName(), "cloudNo0");
    // A single cloud takes the points of both boxes.
    EXPECT_EQ(made[0]->getPointCount(), inside);
    EXPECT_TRUE(window->isPerspective());
}

TEST_F(VolumeCaptureTest, WithoutTheClipFlagBoxesAreMadeButNoCloud)
{
    WZCImage* scan = scanOf(16, 8);
    finder().answer.firstColumn = 0;
    finder().answer.lastColumn = 15;
    finder().answer.lastRow = 7;
    finder().answer.wholeImage = true;
    finder().answer.maxRange = 1e12;
    // The last two arguments are the clip flag and the box flag, here 0 and 1.
    window->captureVolume(Vector(0, 0, 0), 1e6, 1e6, 1e6, 0, 1);
    EXPECT_EQ(boxesOf(*scan).size(), 1u);
    EXPECT_TRUE(clouds().empty());
    // Without clipping the view isn't switched: the finder still saw the perspective window.
    EXPECT_TRUE(finder().perspective);
    // Without the box flag the scan keeps its boxes as they are.
    window->captureVolume(Vector(0, 0, 0), 1e6, 1e6, 1e6, 1, 0);
    EXPECT_EQ(boxesOf(*scan).size(), 1u);
    EXPECT_TRUE(clouds().empty());
}

TEST_F(VolumeCaptureTest, TheScansOwnWindowRoutineFindsABlockForABoxAroundItsPoints)
{
    // With no finder set, the capture falls back on the scan's own routine. TearDown still
    // restores the finder saved in SetUp.
    setVolumeScanWindowFinder(nullptr);
    WZCImage* scan = scanOf(16, 8);
    Vector lower, upper;
    pointBounds(*scan, lower, upper);
    const Vector centre = 0.5 * (lower + upper);
    // Adds 0.005 on each side, so the outermost points don't lie on the faces.
    const Vector size = (upper - lower) + Vector(0.01, 0.01, 0.01);
    window->captureVolume(centre, size.x, size.y, size.z, 1, 1);
    const std::vector<PartialBox*> boxes = boxesOf(*scan);
    ASSERT_FALSE(boxes.empty());
    // One box, or two if the block found runs over the seam.
    EXPECT_LE(boxes.size(), 2u);
    for (const PartialBox* b : boxes) {
        EXPECT_GE(b->column0, 0);
        // The end column is one past the last, so 16 is allowed in a scan 16 wide.
        EXPECT_LE(b->column1, 16);
        EXPECT_GE(b->row0, 0);
        EXPECT_LE(b->row1, 8);
        EXPECT_LT(b->column0, b->column1);
    }
}
