// The bubble viewers as a family: their mode lists and saved places, the
// active viewer, child viewers on part of a picture, the fill progress and
// the converted-version check of a bubble file.

#include "modeller/bubble/BubbleViewer.h"
#include "modeller/view2d/TwoDrawClass.h"

#include "scan/bubbles/BubbleStore.h"
#include "scan/masks/ImageMask.h"
#include "scan/tests/ScanImageFixtures.h"
#include "modeller/bubble/tests/BubblePictureData.h"

#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Opens and closes viewers in different orders and checks the state they share: a list for each
// mode, one active viewer, and the hook that saves a place when an index changes. List indexes and
// lengths are compared with counts taken inside the test, since the lists belong to the whole
// process. Further tests fill a bubble from a made scan, reopen the file it left, and check mask
// colours and clipping against such a scan. The fixture puts the earlier viewer hooks back after
// each test; the progress callbacks are separate, and the test that sets them removes them itself.
QApplication* application()
{
    if (!QApplication::instance()) {
        static int argc = 1;
        static char* argv[] = {const_cast<char*>("bubble_viewer_lists_test"), nullptr};
        new QApplication(argc, argv);
    }
    return static_cast<QApplication*>(QApplication::instance());
}

std::shared_ptr<BubbleData> gradientData()
{
    return bubbleData({.rangeSubsample = 4, .sourcePath = "/scans/gradient.wzc"});
}

struct SavedPlace {
    bool bubbleMode;
    int index;
};
std::vector<SavedPlace> savedPlaces;
// What the savePlace hook answers; false plays a failed save.
bool saveAnswer = true;

class BubbleViewerListsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        application();
        // The hooks the test environment filled (a 2D window and a viewer
        // showing each other inactive) come back after each test.
        savedHooks = bubbleViewerHooks();
        data = gradientData();
        ASSERT_TRUE(data);
        savedPlaces.clear();
        saveAnswer = true;
        // Records the call before answering, so refused saves are recorded too.
        bubbleViewerHooks().savePlace = [](void*, bool bubbleMode, int index, int, int, int, int, double) {
            savedPlaces.push_back({bubbleMode, index});
            return saveAnswer;
        };
    }
    void TearDown() override { bubbleViewerHooks() = savedHooks; }
    std::unique_ptr<BubbleViewer> viewer(bool bubbleMode)
    {
        return std::make_unique<BubbleViewer>(nullptr, &node, nullptr, "", bubbleMode, data, nullptr);
    }
    BubbleViewerHooks savedHooks;
    std::shared_ptr<BubbleData> data;
    int node = 0;
};

TEST_F(BubbleViewerListsTest, ClosingAViewerRenumbersTheLaterOnesAndSavesTheirPlaces)
{
    // Viewers may already be open in this process, so the indexes below are counted from here and
    // not from 0.
    const std::size_t before = BubbleViewer::viewersOfMode(true).size();
    auto first = viewer(true), second = viewer(true), third = viewer(true);
    auto flat = viewer(false);
    EXPECT_EQ(second->getListIndex(), int(before) + 1);
    EXPECT_EQ(third->getListIndex(), int(before) + 2);
    // Closing the middle one moves third from before + 2 to before + 1. first stands earlier in
    // the list and keeps its index, so it saves nothing.
    second.reset();
    EXPECT_EQ(third->getListIndex(), int(before) + 1);
    ASSERT_EQ(savedPlaces.size(), 1u) << "only the moved viewer saves its place";
    EXPECT_TRUE(savedPlaces[0].bubbleMode);
    EXPECT_EQ(savedPlaces[0].index, int(before) + 1);
    EXPECT_EQ(flat->getListIndex(), int(BubbleViewer::viewersOfMode(false).size()) - 1) << "its own list";

    savedPlaces.clear();
    saveAnswer = false;
    testing::internal::CaptureStdout();
    // third is still listed, so the hook is asked, and its false answer turns into the printed
    // line.
    third->saveSize(1, 2, 3, 4);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Failed to save new size\n");
}

TEST_F(BubbleViewerListsTest, TheLastViewerMadeIsActive)
{
    auto a = viewer(true);
    EXPECT_EQ(BubbleViewer::getActiveViewer(), a.get());
    EXPECT_TRUE(a->isShownActive());
    auto b = viewer(false);
    EXPECT_EQ(BubbleViewer::getActiveViewer(), b.get());
    EXPECT_FALSE(a->isShownActive());
    a->activate();
    EXPECT_TRUE(a->isShownActive());
    EXPECT_FALSE(b->isShownActive());
    // This changes how the viewer is shown, not which one is active.
    deactivateActiveBubbleViewer();
    EXPECT_EQ(BubbleViewer::getActiveViewer(), a.get()) << "it stays the active one";
    EXPECT_FALSE(a->isShownActive());
    a.reset();
    // b is still open, but closing the active viewer doesn't pass the role on to it.
    EXPECT_EQ(BubbleViewer::getActiveViewer(), nullptr);
}

TEST_F(BubbleViewerListsTest, AViewerAndA2DWindowBecomingActiveShowEachOtherInactive)
{
    // The program's hooks between the two kinds of window, as its start-up
    // fills them: other suites' fixtures in this process may have emptied them.
    bubbleViewerHooks().deactivateTwoDrawWindow = deactivateActiveTwoDrawWindow;
    twoDrawWindowHooks().deactivateBubbleViewer = deactivateActiveBubbleViewer;
    // The local variable hides the fixture's method of the same name, so this-> is needed to reach
    // it.
    auto viewer = this->viewer(true);
    ASSERT_TRUE(viewer->isShownActive());
    twoDrawClass_c window(nullptr);
    window.activateWindow();
    EXPECT_EQ(activeTwoDrawWindow, &window);
    EXPECT_FALSE(viewer->isShownActive()) << "the 2D window took over";
    viewer->activateFromFrame();
    EXPECT_TRUE(viewer->isShownActive());
    EXPECT_EQ(activeTwoDrawWindow, nullptr) << "the viewer took over";
    window.activateView();
    EXPECT_FALSE(viewer->isShownActive()) << "so does the 2D window's view";
}

TEST_F(BubbleViewerListsTest, ChildViewersShowAPartOfTheSamePicture)
{
    auto main = viewer(false);
    // Row by row, with the shift (5, 6, 7) in the last column, so element 3 is the x shift that
    // the child is checked for.
    const double matrix[16] = {1, 0, 0, 5, 0, 1, 0, 6, 0, 0, 1, 7, 0, 0, 0, 1};
    main->setWorldTransform(matrix);
    // Counted with main open and no child yet; the last check compares with it.
    const std::size_t open = BubbleViewer::viewersOfMode(false).size();
    // The arguments are two columns, then two rows, given here high to low; the crop box comes
    // back sorted, 200 to 300 and 120 to 180.
    BubbleViewer* child = main->openChildViewer(300, 200, 180, 120);
    ASSERT_TRUE(child);
    EXPECT_TRUE(child->isChild());
    EXPECT_EQ(child->getParentViewer(), main.get());
    ASSERT_EQ(main->getChildViewers().size(), 1u);
    int c0, c1, r0, r1;
    child->getCropBox(c0, c1, r0, r1);
    EXPECT_EQ(c0, 200);
    EXPECT_EQ(c1, 300);
    EXPECT_EQ(r0, 120);
    EXPECT_EQ(r1, 180);
    ASSERT_TRUE(child->getStore());
    EXPECT_NE(child->getStore(), main->getStore());
    // The child has its own store object but the same pixel memory, so a change to the pixels
    // shows in both.
    EXPECT_EQ(child->getStore()->pixels(), main->getStore()->pixels()) << "a share of the one picture";
    EXPECT_EQ(child->getWorldTransform()[3], 5.0);
    ASSERT_TRUE(child->getView());
    EXPECT_FALSE(child->getView()->isModelOverlayOn());
    EXPECT_EQ(child->openChildViewer(0, 10, 0, 10), nullptr) << "no child of a child";
    child->saveSize(0, 0, 10, 10);
    EXPECT_TRUE(savedPlaces.empty()) << "a child keeps no place";

    BubbleViewer* second = main->openChildViewer(0, 50, 0, 50);
    // A child may be deleted directly: the parent drops it from its list and so won't delete it a
    // second time on closing.
    delete second;
    EXPECT_EQ(main->getChildViewers().size(), 1u) << "a closed child leaves its parent's list";
    main.reset();
    // open - 1 leaves room for neither main nor its remaining child, so the child pointer must not
    // be used from here on.
    EXPECT_EQ(BubbleViewer::viewersOfMode(false).size(), open - 1) << "the main viewer takes its children";
}

TEST(BubbleViewerVersions, MismatchLineOnlyWhenTheConvertersDiffer)
{
    struct Case {
        int32_t file;
        uint32_t scan;
        bool line;
    };
    // A zero on one side counts as a difference like another number; equal pairs, 0 and 0
    // included, give no line.
    for (const Case& c : {Case{0, 0, false}, Case{5, 5, false}, Case{5, 6, true}, Case{0, 7, true}, Case{7, 0, true}})
        EXPECT_EQ(!BubbleViewer::convertedVersionMismatch("a.int", c.file, c.scan).empty(), c.line)
            << c.file << " " << c.scan;
    EXPECT_EQ(BubbleViewer::convertedVersionMismatch("/s/a.int", 3960006, 4010002),
              "/s/a.int: Mismatch between int file convertedVersion: 3960006 and scan convertedVersion: 4010002");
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

struct Progress {
    std::string text;
    int steps = 0, lastStep = -1, ends = 0;
};
// File-wide so that the callbacks reach it without a capture; its address also serves as the
// progress handle.
Progress progressSeen;

TEST_F(BubbleViewerListsTest, FillingTheRestOfANewBubbleShowsItsProgress)
{
    progressSeen = {};
    setBubbleProgressStart([](const char* text, int steps, bool, void** handle, bool) {
        progressSeen.text = text;
        progressSeen.steps = steps;
        *handle = &progressSeen;
    });
    setBubbleProgressStep([](void* handle, int step, int, int) {
        // Steps that carry another handle are left out, so they can't satisfy the checks below.
        if (handle == &progressSeen) progressSeen.lastStep = step;
    });
    // The comparison is made first, so this adds 1 for our handle and 0 for another.
    setBubbleProgressEnd([](void* handle) { progressSeen.ends += handle == &progressSeen; });
    QTemporaryDir dir;
    HalfTurnScan scan;
    makeScan(scan, 400, 200);
    scan.buildDisplayLookupTable();
    const std::string path = dir.path().toStdString() + "/progress.wzc";
    auto panorama = std::make_unique<BubbleViewer>(nullptr, nullptr, &scan, path, true, nullptr, nullptr);
    ASSERT_TRUE(panorama->getView());
    // The viewer starts with each 16th column, 25 of the 400, and leaves the rest to showImage.
    ASSERT_EQ(panorama->getColumnStep(), 16);
    panorama->showImage();
    EXPECT_EQ(progressSeen.text, "Initialising Bubble View");
    // The length given is the full 400 columns, not the 375 still to be filled.
    EXPECT_EQ(progressSeen.steps, 400);
    EXPECT_GT(progressSeen.lastStep, 300) << "a step per column filled";
    EXPECT_EQ(progressSeen.ends, 1);
    setBubbleProgressStart(nullptr);
    setBubbleProgressStep(nullptr);
    setBubbleProgressEnd(nullptr);
    // Closed before the same path is opened again, so that the next viewer starts from the kept
    // file.
    panorama.reset();

    // The kept bubble opens again; a scan of another converter says so.
    scan.ConvertedWith = 123;
    // The line is printed while the viewer is being made, so the capture has to surround the
    // constructor.
    testing::internal::CaptureStdout();
    auto again = std::make_unique<BubbleViewer>(nullptr, nullptr, &scan, path, true, nullptr, nullptr);
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(again->getStore());
    ASSERT_GT(again->getStore()->getVersionRead(), 0) << "the completed bubble was kept";
    EXPECT_NE(out.find(": Mismatch between int file convertedVersion: "), std::string::npos) << out;
}

}  // namespace

namespace {

TEST_F(BubbleViewerListsTest, ShownMasksColourTheirPixelsInOrder)
{
    QTemporaryDir dir;
    HalfTurnScan scan;
    makeScan(scan, 400, 200);
    scan.buildDisplayLookupTable();
    ImageMask* mixed = scan.getImageMask(4, true);
    ImageMask* removed = scan.getImageMask(9, true);
    ASSERT_TRUE(mixed && removed);
    // A mask keeps its set pixels and excludes the others.
    mixed->setAll(1);
    removed->setAll(1);
    // With the next two calls this leaves (100, 150) masked by kind 4 alone, (101, 150) by both
    // kinds and (102, 150) by neither.
    mixed->clearPixel(100, 150);
    mixed->clearPixel(101, 150);
    removed->clearPixel(101, 150);
    auto flat = std::make_unique<BubbleViewer>(nullptr, nullptr, &scan, dir.path().toStdString() + "/m.wzc", false,
                                               nullptr, nullptr);
    ASSERT_TRUE(flat->getView());
    // The scan's visible masks are shown from the start.
    EXPECT_EQ(flat->maskOverlayCode(100, 150), 245);
    flat->setShownMaskKinds({});
    EXPECT_EQ(flat->maskOverlayCode(100, 150), 0) << "no mask shown";
    // Kind 4 is named before 9, yet 9 wins where both mask a pixel, so the order of this list
    // doesn't decide.
    flat->setShownMaskKinds({4, 9, 3});
    EXPECT_EQ(flat->getShownMaskCount(), 3) << "the scan's deletion mask (kind 3) keeps every pixel";
    EXPECT_EQ(flat->maskOverlayCode(100, 150), 245);
    EXPECT_EQ(flat->maskOverlayCode(101, 150), 252) << "kind 9 decides before kind 4";
    EXPECT_EQ(flat->maskOverlayCode(102, 150), 0);

    // The view shows a masked pixel in its overlay colour.
    TvBubbleView* view = flat->getView();
    view->setViewSize(100, 80);
    // setCentre takes column then row, while clearPixel and maskOverlayCode take row then column,
    // so this is the pixel (100, 150) masked above.
    view->setCentre(150, 100);
    view->markSampleMapStale();
    view->renderImage();
    int x = 0, y = 0;
    ASSERT_TRUE(view->bubblePixelToWindow(150, 100, x, y));
    int c = 0, r = 0;
    // Going back from the window makes sure that x, y shows exactly this bubble pixel; on a
    // neighbour the colour check would mean nothing.
    ASSERT_TRUE(view->windowToBubblePixel(x, y, c, r));
    ASSERT_EQ(c, 150);
    ASSERT_EQ(r, 100);
    // QImage returns the pixel with its alpha byte, so full opacity is added to the palette
    // colour.
    EXPECT_EQ(view->getImage().pixel(x, y), 0xFF000000u | view->paletteColour(245));
    flat->setShownMaskKinds({});
    EXPECT_EQ(flat->maskOverlayCode(100, 150), 0);
}

}  // namespace

namespace {

TEST_F(BubbleViewerListsTest, ViewerWithoutAScanNodeHasNoInformation)
{
    auto withNode = viewer(false);
    withNode->setInformationText("Scanner: test");
    EXPECT_EQ(withNode->getInformationText(), "Scanner: test");
    BubbleViewer alone(nullptr, nullptr, nullptr, "", false, data, nullptr);
    alone.setInformationText("Scanner: test");
    EXPECT_EQ(alone.getInformationText(), "Sorry No Info Available");
}

}  // namespace

namespace {

TEST_F(BubbleViewerListsTest, ClippingChangesOnlyWhatDiffersAndKeepsItsLimits)
{
    QTemporaryDir dir;
    HalfTurnScan scan;
    makeScan(scan, 400, 200);
    scan.buildDisplayLookupTable();
    BubbleViewer flat(nullptr, nullptr, &scan, dir.path().toStdString() + "/c.wzc", false, nullptr, nullptr);
    // The scan is itself a ClipOptions, so this reference shows its limits as applyClipping
    // changes them.
    ClipOptions& clip = scan;
    double low, high, near, far;
    flat.getImageLimits(low, high, near, far);
    EXPECT_EQ(near, 0.0) << "never clipped";
    const bool rangeOn = clip.rangeLimitOn != 0, intensityOn = clip.intensityLimitOn != 0;
    // The arguments run range switch, near, far, intensity switch, high, low: the intensity
    // maximum comes before the minimum, unlike the range pair.
    EXPECT_FALSE(flat.applyClipping(rangeOn, clip.rangeMin, clip.rangeMax, intensityOn, clip.intensityMax,
                                    clip.intensityMin))
        << "the limits in effect";
    EXPECT_TRUE(flat.applyClipping(rangeOn, clip.rangeMin, 9000, intensityOn, clip.intensityMax, 7))
        << "a new far or low limit clips the scan again";
    EXPECT_EQ(clip.rangeMax, 9000);
    flat.getImageLimits(low, high, near, far);
    EXPECT_EQ(far, 9000.0);
    EXPECT_EQ(low, 7.0);
    EXPECT_TRUE(flat.applyClipping(rangeOn, 500, 9000, intensityOn, clip.intensityMax, 7));
    EXPECT_EQ(clip.rangeMin, 500);
    flat.getImageLimits(low, high, near, far);
    EXPECT_EQ(near, 500.0);
    // The four limits repeat the last call, so the switch alone is what makes this a change.
    EXPECT_TRUE(flat.applyClipping(rangeOn, 500, 9000, !intensityOn, clip.intensityMax, 7)) << "switched";
    EXPECT_EQ(clip.intensityLimitOn != 0, !intensityOn);
}

}  // namespace

namespace {

TEST(BubbleViewerTargetPlates, MarginShrinksToTheBox)
{
    struct Case {
        int w, h, margin;
    };
    // The values fit one rule: the largest even margin up to 12 that leaves at least 6 pixels of
    // the shorter side. 18 - 12 = 6 allows 12; 17 - 12 = 5 is too little, so 10; 10 - 4 = 6 allows
    // 4; 9 - 4 = 5 is too little, so 2. A 1 x 1 box can't leave 6 and ends at 0.
    for (const Case& c : {Case{10, 10, 4}, Case{10, 40, 4}, Case{9, 40, 2}, Case{40, 9, 2}, Case{18, 30, 12},
                          Case{17, 30, 10}, Case{1, 1, 0}})
        EXPECT_EQ(BubbleViewer::targetPlateMargin(c.w, c.h), c.margin) << c.w << " x " << c.h;
}

}  // namespace
