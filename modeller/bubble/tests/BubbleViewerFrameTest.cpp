// A bubble viewer in its frame: the frame sized round the view and keeping
// its place, the frame's menu and activation, the option record's masks,
// boxes drawn on the picture, a target plate fitted in a box, and a zoom
// window taking its picture's size.

#include "modeller/annotations/AnnotationStore.h"
#include "modeller/bubble/BubbleViewer.h"
#include "modeller/dialogs/core/NumberInputRules.h"
#include "modeller/model/ImageNode.h"
#include "modeller/view2d/Options2DPopUp.h"
#include "modeller/view3d/ThreeDrawClass.h"

#include "scan/bubbles/BubbleStore.h"
#include "scan/masks/ImageMask.h"
#include "scan/targets/TargetPos.h"
#include "scan/tests/ScanImageFixtures.h"
#include "modeller/bubble/tests/BubblePictureData.h"

#include <QAction>
#include <QApplication>
#include <QMenu>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

// Makes viewers over in-memory picture data or a small made scan, acts on them through their
// frame, view and options, and reads the effect back from the viewers, the scan or the hooks. The
// fixture's hooks write into the file-wide calls record, which SetUp clears and some tests clear
// again just before the step they measure. Viewers made by the fixture share one node and one
// model window, and the tests on shared boxes and on activation rely on that. The
// BubbleBrowserEntries tests open no viewer: they call free functions on browser entries and check
// the text, node or answer returned.
QApplication* application()
{
    if (!QApplication::instance()) {
        static int argc = 1;
        static char* argv[] = {const_cast<char*>("bubble_viewer_frame_test"), nullptr};
        // QApplication keeps references to argc and argv for as long as it lives, so both are
        // static.
        new QApplication(argc, argv);
    }
    return static_cast<QApplication*>(QApplication::instance());
}

std::shared_ptr<BubbleData> pictureData(int width = 720, int height = 300)
{
    return bubbleData({.width = width, .height = height, .sourcePath = "/scans/plate.wzc"});
}

// What the hooks saw. savedIndex starts at -1, which no listed viewer has, so a hook that was
// never called can't pass for viewer 0.
struct Calls {
    int saved = 0, savedIndex = -1, savedWidth = 0, savedHeight = 0;
    int twoDrawDeactivated = 0;
    std::vector<void*> modelWindowsActivated;
    std::vector<void*> modelWindowsRefreshed;
    int platesFitted = 0;
};
Calls calls;

class BubbleViewerFrameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        application();
        data = pictureData();
        ASSERT_TRUE(data);
        calls = {};
        // The width and height handed over are those of the whole frame, not of its contents:
        // contents 240 wide are saved as 248.
        bubbleViewerHooks().savePlace = [](void*, bool, int index, int, int, int width, int height, double) {
            ++calls.saved;
            calls.savedIndex = index;
            calls.savedWidth = width;
            calls.savedHeight = height;
            return true;
        };
        bubbleViewerHooks().deactivateTwoDrawWindow = [] { ++calls.twoDrawDeactivated; };
        bubbleViewerHooks().activateModelWindow = [](void* w) { calls.modelWindowsActivated.push_back(w); };
        bubbleViewerHooks().refreshModelWindow = [](void* w) { calls.modelWindowsRefreshed.push_back(w); };
    }
    void TearDown() override
    {
        bubbleViewerHooks() = {};
        bubbleTargetPlateHooks() = {};
    }
    std::unique_ptr<BubbleViewer> viewer(bool bubbleMode)
    {
        // The scan is null and the path empty, so the picture comes from data alone.
        return std::make_unique<BubbleViewer>(nullptr, &node, nullptr, "", bubbleMode, data, &window);
    }
    std::shared_ptr<BubbleData> data;
    int node = 0, window = 0;
};

TEST_F(BubbleViewerFrameTest, PlacedFrameFitsItsViewAndKeepsItsPlace)
{
    auto v = viewer(false);
    ASSERT_TRUE(v->getView());
    // At zoom 1 the picture is larger than every window below, so no window
    // shrinks to the picture it shows.
    v->placeWindow(10, 20, 300, 200, 1);
    BackingFrame* frame = v->getFrame();
    // The frame adds 8 to the width and 28 to the height of its contents: 300 x 200 gives 308 x
    // 228, and 240 x 160 below gives 248 x 188.
    EXPECT_EQ(frame->geometry(), QRect(10, 20, 308, 228));
    EXPECT_EQ(v->getView()->parentWidget(), frame->contentsArea()) << "the view sits in the frame's centre";
    EXPECT_EQ(v->getView()->size(), QSize(300, 200));

    // A new contents size keeps the frame where it is.
    v->resizeFrameToContents(240, 160);
    EXPECT_EQ(frame->geometry(), QRect(10, 20, 248, 188));
    EXPECT_EQ(v->getView()->size(), QSize(240, 160));

    // Once placed, the frame's moves are kept under the viewer's index.
    frame->show();
    // Showing the frame can itself save a place, so those events are run before the count is set
    // back to zero.
    QApplication::processEvents();
    calls.saved = 0;
    frame->move(40, 50);
    QApplication::processEvents();
    EXPECT_GE(calls.saved, 1);
    EXPECT_EQ(calls.savedIndex, v->getListIndex());
    EXPECT_EQ(calls.savedWidth, 248);
    EXPECT_EQ(calls.savedHeight, 188);
}

TEST_F(BubbleViewerFrameTest, FrameCallsReachTheViewer)
{
    auto v = viewer(true);
    BackingFrame* frame = v->getFrame();
    ASSERT_TRUE(frame->contents());
    EXPECT_EQ(frame->contents()->frameColourType(), 1);

    // Hide and show go to the view.
    v->getView()->show();
    frame->contents()->hideContents();
    // isHidden reads the view's own flag, so the answer doesn't depend on whether the frame round
    // it is on screen.
    EXPECT_TRUE(v->getView()->isHidden());
    frame->contents()->showContents();
    EXPECT_FALSE(v->getView()->isHidden());

    // The frame's activation leaves the model window alone; the viewer's own
    // one activates it.
    auto other = viewer(true);
    // Making a viewer makes it the active one, so v has lost that place before its frame is
    // activated.
    EXPECT_EQ(BubbleViewer::getActiveViewer(), other.get());
    calls.twoDrawDeactivated = 0;
    calls.modelWindowsActivated.clear();
    frame->contents()->activate();
    EXPECT_EQ(BubbleViewer::getActiveViewer(), v.get());
    EXPECT_EQ(calls.twoDrawDeactivated, 1);
    EXPECT_TRUE(calls.modelWindowsActivated.empty());
    EXPECT_FALSE(other->isShownActive());
    other->activate();
    ASSERT_EQ(calls.modelWindowsActivated.size(), 1u);
    EXPECT_EQ(calls.modelWindowsActivated[0], &window);
}

TEST_F(BubbleViewerFrameTest, OptionsEntryOpensThePopUpOnce)
{
    auto v = viewer(false);
    QMenu* menu = v->getFrame()->getPopupMenu();
    QAction* options = nullptr;
    // The text is compared with its ampersand, because QAction keeps the shortcut marker in
    // text().
    for (QAction* action : menu->actions())
        if (action->text() == "&Options") options = action;
    ASSERT_TRUE(options) << "the frame's menu offers the options";
    options->trigger();
    ASSERT_TRUE(v->popUp);
    Options2DPopUp* first = v->popUp;
    options->trigger();
    EXPECT_EQ(v->popUp, first) << "a second choice raises the same pop-up";
    // A child viewer's entry opens its parent's pop-up.
    BubbleViewer* child = v->openChildViewer(0, 100, 0, 100);
    ASSERT_TRUE(child);
    child->showOptions();
    // The child gets no pop-up of its own; its parent's existing one is used again.
    EXPECT_EQ(child->popUp, nullptr);
    EXPECT_EQ(v->popUp, first);
}

class FlatScan : public WZCImage {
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

TEST_F(BubbleViewerFrameTest, MaskListFollowsTheScanAndTickedMasksShow)
{
    FlatScan scan;
    makeScan(scan, 400, 200);
    scan.buildDisplayLookupTable();
    ImageMask* mixed = scan.getImageMask(4, true);
    ImageMask* removed = scan.getImageMask(9, true);
    ASSERT_TRUE(mixed && removed);
    // A set pixel is kept and a cleared one is masked, so after these calls each mask hides a
    // single pixel, and a different one: kind 4 the first, kind 9 its neighbour.
    mixed->setAll(1);
    removed->setAll(1);
    mixed->clearPixel(100, 150);
    removed->clearPixel(101, 150);
    BubbleViewer v(nullptr, &node, &scan, "", false, nullptr, &window);
    ASSERT_TRUE(v.getView());

    // The list holds the scan's masks of the listed kinds only.
    std::vector<int> listed;
    for (const MaskListEntry& entry : v.maskList) listed.push_back(entry.maskKind);
    EXPECT_NE(std::find(listed.begin(), listed.end(), 4), listed.end());
    EXPECT_NE(std::find(listed.begin(), listed.end(), 9), listed.end());
    for (int kind : listed) EXPECT_TRUE(kind == 3 || kind == 4 || kind == 8 || kind == 9 || (kind >= 11 && kind <= 14));

    // Ticking only kind 4 shows it; the changed flag is used up.
    for (MaskListEntry& entry : v.maskList) entry.shown = entry.maskKind == 4;
    v.masksChanged = true;
    calls.modelWindowsRefreshed.clear();
    // Forced, so it goes through whether or not the clipping differs from what is in effect.
    v.applyOptions(true);
    EXPECT_FALSE(v.masksChanged);
    EXPECT_EQ(v.getShownMaskCount(), 1);
    EXPECT_EQ(v.maskOverlayCode(100, 150), 245);
    EXPECT_EQ(v.maskOverlayCode(101, 150), 0) << "kind 9 is not ticked";
    ASSERT_EQ(calls.modelWindowsRefreshed.size(), 1u);

    // Unforced with the same clipping: nothing happens.
    calls.modelWindowsRefreshed.clear();
    v.applyOptions(false);
    EXPECT_TRUE(calls.modelWindowsRefreshed.empty());
    // A new near limit reaches the scan and its header.
    v.rangeClipOn = true;
    v.rangeClipNear = 1500;
    v.rangeClipFar = 30000;
    // Not forced: the changed limits are enough to make the call take effect.
    v.applyOptions(false);
    int low = -1, high = -1, nearLimit = -1, farLimit = -1;
    v.getImageLimits(low, high, nearLimit, farLimit);
    EXPECT_EQ(nearLimit, 1500);
    EXPECT_EQ(farLimit, 30000);
}

// Takes first column, first row, last column, last row; the x members hold columns and the y
// members rows.
PartialBox_c boxOf(int c0, int r0, int c1, int r1)
{
    PartialBox_c box;
    box.ix1 = c0;
    box.iy1 = r0;
    box.ix2 = c1;
    box.iy2 = r1;
    return box;
}

TEST_F(BubbleViewerFrameTest, BoxesGoToTheMainViewerAndAreShared)
{
    auto main = viewer(true);
    BubbleViewer* child = main->openChildViewer(0, 200, 0, 100);
    ASSERT_TRUE(child);
    // It has no parent or child link to the other two, so finding the box here shows that sharing
    // reaches beyond such links.
    auto flat = viewer(false);  // the node's viewer of the other mode

    child->addBoxFromView(false, boxOf(1, 2, 30, 40));
    EXPECT_TRUE(main->getBoxes().empty()) << "a box not accepted is dropped";
    child->addBoxFromView(true, boxOf(1, 2, 30, 40));
    ASSERT_EQ(main->getBoxes().size(), 1u);
    EXPECT_EQ(main->getBoxes()[0].ix2, 30);
    EXPECT_EQ(child->getBoxes().size(), 1u);
    EXPECT_EQ(flat->getBoxes().size(), 1u);

    child->clearBoxesAll();
    EXPECT_TRUE(main->getBoxes().empty());
    EXPECT_TRUE(child->getBoxes().empty());
    EXPECT_TRUE(flat->getBoxes().empty());
}

TEST_F(BubbleViewerFrameTest, BoxesMarkPartialRegionsOnTheScan)
{
    FlatScan scan;
    makeScan(scan, 400, 200);
    BubbleViewer v(nullptr, &node, &scan, "", false, nullptr, &window);
    // Drops whatever boxes the scan already holds, so the count of 1 below is the box just added.
    scan.clearPartialBoxes();
    v.addBoxFromView(true, boxOf(10, 20, 60, 70));
    ASSERT_EQ(scan.getPartialBoxCount(), 1);
    int c0 = 0, r0 = 0, c1 = 0, r1 = 0;
    scan.getFirstPartialBox(c0, r0, c1, r1);
    EXPECT_EQ(c0, 10);
    EXPECT_EQ(r0, 20);
    EXPECT_EQ(c1, 60);
    EXPECT_EQ(r1, 70);
    v.clearBoxesAll();
    EXPECT_EQ(scan.getPartialBoxCount(), 0);
}

TEST_F(BubbleViewerFrameTest, TargetPlateIsFittedInTheOneBox)
{
    // A checkerboard centred on the corner at bubble (316, 116), every pixel
    // of the box 5 m away.
    BubbleStore* store = data->store.get();
    uint8_t* picture = store->intensityArray();
    // The box covers columns 300 to 331 and rows 100 to 131, so 316, 116 lies 16 pixels in from
    // its first edges, at the middle.
    const int x0 = 300, y0 = 100, side = 32, cx = 316, cy = 116;
    for (int r = y0; r < y0 + side; ++r)
        for (int c = x0; c < x0 + side; ++c) {
            // Two opposite quarters are dark. At (300, 100) both comparisons are true, so it is
            // dark; at (320, 100) they differ, so it gets 230; at (320, 120) both are false and it
            // is dark again.
            const bool dark = (c < cx) == (r < cy);
            picture[r * store->getWidth() + c] = dark ? 20 : 230;
        }
    // The box's points on a plane 5 m out, square to the box's middle.
    store->setRange(x0, y0, 5000);
    // Finds the size of a range unit by reading back the 5000 just written: if it reads as 5.0 m,
    // a unit is 0.001 m. The loop below gives that pixel its real range.
    const double metresPerUnit = store->rangeInMetres(x0, y0) / 5000.0;
    ASSERT_GT(metresPerUnit, 0.0);
    Vector middle;
    ASSERT_TRUE(store->pixelToDirection(cx, cy, middle));
    // Goes two pixels beyond the box on each side, rows 98 to 133 for instance, so the plane
    // doesn't stop at the box's edge.
    for (int r = y0 - 2; r < y0 + side + 2; ++r)
        for (int c = x0 - 2; c < x0 + side + 2; ++c) {
            Vector d;
            ASSERT_TRUE(store->pixelToDirection(c, r, d));
            // For directions of unit length this is the cosine of the angle between the pixel and
            // the middle.
            const double along = d.x * middle.x + d.y * middle.y + d.z * middle.z;
            // A plane 5 m out along the middle is met at 5 / cosine in another direction: 5 m at
            // cosine 1, 6.25 m at 0.8. The same range everywhere would give a piece of a sphere
            // instead. Dividing by the unit turns metres into the stored value, rounded to the
            // nearest step.
            store->setRange(c, r, uint16_t(std::lround(5.0 / along / metresPerUnit)));
        }

    auto v = viewer(true);
    EXPECT_EQ(v->fitTargetPlatesAll(), 0) << "no box, no fit";
    v->addBoxFromView(true, boxOf(x0, y0, x0 + side, y0 + side));
    v->addBoxFromView(true, boxOf(0, 0, 40, 40));
    EXPECT_EQ(v->fitTargetPlatesAll(), 0) << "two boxes, no fit";
    v->clearBoxesAll();
    v->addBoxFromView(true, boxOf(x0, y0, x0 + side, y0 + side));

    bubbleTargetPlateHooks().plateFitted = [](BubbleViewer*, const TargetPlateFit&) {
        ++calls.platesFitted;
        return true;
    };
    ASSERT_EQ(v->fitTargetPlatesAll(), 1);
    EXPECT_EQ(calls.platesFitted, 1);
    const TargetPlateFit& fit = v->getLastPlateFit();
    // The box is 32 x 32, large enough for the full margin; targetPlateMargin gives 10 for a
    // shorter side of 17.
    EXPECT_EQ(fit.margin, 12);
    EXPECT_NEAR(fit.centreColumn, cx, 0.5);
    EXPECT_NEAR(fit.centreRow, cy, 0.5);
    // Corners and centre lie on the fitted plane, about 5 m out.
    for (const Vector& p : fit.corners) {
        EXPECT_NEAR(fit.normal.x * p.x + fit.normal.y * p.y + fit.normal.z * p.z + fit.offset, 0.0, 1e-6);
        // Corners lie off the middle direction and so a little farther out than 5 m, hence the
        // wide tolerance.
        EXPECT_NEAR(std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z), 5.0, 0.5);
    }
    const Vector& c = fit.centre;
    EXPECT_NEAR(fit.normal.x * c.x + fit.normal.y * c.y + fit.normal.z * c.z + fit.offset, 0.0, 1e-6);

    // A box 9 pixels wide is too small.
    v->clearBoxesAll();
    // The height of 20 doesn't help: the width alone gets the box refused.
    v->addBoxFromView(true, boxOf(x0, y0, x0 + 9, y0 + 20));
    EXPECT_EQ(v->fitTargetPlatesAll(), 0);
}

TEST_F(BubbleViewerFrameTest, TieInPickedInTheBrowserShowsItsPosition)
{
    threeDrawMulti_c model(true);
    BubbleViewer v(nullptr, &node, nullptr, "", true, data, &model);
    ASSERT_EQ(BubbleViewer::getActiveViewer(), &v);
    AnnotationStore store;
    auto* tieIn = new Annotation(AnnotationTieIn, "T1", "none", Vector(1, 2, 3), "s1", 0, 0, nullptr, &store);
    store.addAnnotation(tieIn);
    auto* note = new Annotation(AnnotationLabelled, "valve", "Pipes", Vector(1, 2, 3), "s1", 5, 5, nullptr, &store);
    store.addAnnotation(note);
    note->active = true;

    const std::string text = showTieInPosition(tieIn);
    // rfind at position 0 tests the start of the text. The numbers after the bracket are left
    // open, and the next check pins the final full stop.
    EXPECT_EQ(text.rfind("Tie-In: T1\nPosition: [", 0), 0u) << text;
    EXPECT_EQ(text.substr(text.size() - 1), ".");
    EXPECT_TRUE(tieIn->active);
    EXPECT_FALSE(note->active) << "the others go inactive";
    // Another kind of entry is made active without a text.
    EXPECT_TRUE(showTieInPosition(note).empty());
    // Making the note active puts the tie-in out again, so one of the two is active at a time.
    EXPECT_TRUE(note->active);
    EXPECT_FALSE(tieIn->active);
}

TEST(BubbleBrowserEntries, OnlyAScanTargetOfANodeHasInformation)
{
    TargetPos loose;
    loose.name = "T1";
    loose.symbol = 1;
    EXPECT_EQ(showBrowserEntryInformation(&loose), "") << "a target on no scan node";
    TargetPos model;
    model.symbol = 114;
    EXPECT_EQ(showBrowserEntryInformation(&model), "") << "a target on no node";
    CompBrowserEntry other;
    EXPECT_EQ(showBrowserEntryInformation(&other), "");
    EXPECT_EQ(showBrowserEntryInformation(nullptr), "");
    EXPECT_FALSE(centreViewOnTarget(&loose)) << "no node, no viewer to turn";
    EXPECT_FALSE(centreViewOnTarget(&model));
    EXPECT_FALSE(centreViewOnTarget(nullptr));
}

TEST(BubbleBrowserEntries, RemovedScanTargetNotesChangedTargetsOnItsNode)
{
    ImageNode node(nullptr, nullptr, "ImageNode");
    TargetPos scanTarget;
    scanTarget.symbol = 114;  // the symbol of a target read from a scan
    scanTarget.setParentNode(&node);
    EXPECT_FALSE(node.targetsHaveChanged());
    EXPECT_TRUE(browserEntryRemoved(&scanTarget));
    EXPECT_TRUE(node.targetsHaveChanged());
    // The entry is detached from its node but not destroyed: it is a local here and is still read
    // afterwards.
    EXPECT_EQ(scanTarget.getParentNode(), nullptr);

    // A model target (of a viewpoint) goes only through its node's model
    // window, whatever its symbol.
    RotVkNode viewpoint(nullptr, nullptr, "ViewNode");
    TargetPos modelTarget;
    modelTarget.symbol = 114;
    modelTarget.setParentNode(&viewpoint);
    // The answer is false and the parent stays, so a caller must not take the entry for removed.
    EXPECT_FALSE(browserEntryRemoved(&modelTarget));
    EXPECT_EQ(modelTarget.getParentNode(), &viewpoint);

    TargetPos loose;
    loose.symbol = 1;
    EXPECT_FALSE(browserEntryRemoved(&loose)) << "a target on no node";
    CompBrowserEntry other;
    EXPECT_FALSE(browserEntryRemoved(&other));
    EXPECT_FALSE(browserEntryRemoved(nullptr));
}

TEST(BubbleBrowserEntries, ModelTargetIsComparedWithSurveyThenBundle)
{
    const auto at = [](const char* name, float x, float y, float z) {
        TargetPos t;
        t.name = name;
        t.position = FloatVector(x, y, z);
        return std::make_pair(std::string(name), t);
    };
    std::map<std::string, TargetPos> survey, bundle;
    survey.insert(at("S", 1, 1, 1));
    survey.insert(at("B", 9, 9, 9));
    // B is in both maps at different places, so the numbers in its text show which map was asked.
    bundle.insert(at("B", 0, 0, 0));
    bundle.insert(at("O", 1, 2, 3));
    const auto format = [](const Vector& v) { return QString::asprintf("%g %g %g", v.x, v.y, v.z).toStdString(); };
    // The unit and distance texts come from the program's own functions, so the expected texts
    // hold for whichever unit is set.
    const std::string units = printUnits();
    const std::string five = filterUnitsString(5.0, false);
    struct Case {
        const char* name;
        Vector world;
        std::string text;
    };
    // Positions are chosen so that each difference from the point found is 5 long and one distance
    // text serves three rows. S: (4, 5, 1) - (1, 1, 1) = (3, 4, 0). B: (9, 12, 13) - (9, 9, 9) =
    // (0, 3, 4), where the bundle's point would give (9, 12, 13). O is in the bundle alone: (1, 5,
    // 7) - (1, 2, 3) = (0, 3, 4). N is in neither map.
    const Case cases[] = {
        {"S", Vector(4, 5, 1),
         "Target: S\nDistance of target from corresponding survey point: " + five + " " + units +
             ". Components: [3 4 0] " + units + "."},
        // The survey is asked first.
        {"B", Vector(9, 12, 13),
         "Target: B\nDistance of target from corresponding survey point: " + five + " " + units +
             ". Components: [0 3 4] " + units + "."},
        {"O", Vector(1, 5, 7),
         "Target: O\nDistance of target from corresponding bundle point: " + five + " " + units +
             ". Components: [0 3 4] " + units + "."},
        {"N", Vector(1, 2, 3),
         "Target: N, position: [1 2 3] " + units + ",\nno correspondence exists with survey data or bundle."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(modelTargetInformation(c.name, c.world, survey, bundle, format), c.text) << c.name;
}

TEST(BubbleBrowserEntries, SurveyPointsAreComparedWithTheirCounterparts)
{
    const auto at = [](const char* name, float x, float y, float z, bool use) {
        TargetPos t;
        t.name = name;
        t.position = FloatVector(x, y, z);
        t.usedForRegistration = use ? 1 : 0;
        return std::make_pair(std::string(name), t);
    };
    std::map<std::string, TargetPos> survey, bundle;
    survey.insert(at("A", 1, 1, 1, true));
    // X is switched off in the survey and on in the bundle, so its row shows that the survey's
    // flag is the one that counts.
    survey.insert(at("X", 0, 0, 0, false));
    bundle.insert(at("A", 1, 2, 3, true));
    bundle.insert(at("X", 0, 0, 0, true));
    const auto format = [](const Vector& v) { return QString::asprintf("%g %g %g", v.x, v.y, v.z).toStdString(); };
    const std::string u = printUnits();
    struct Case {
        const char* name;
        int kind;
        Vector world;
        std::string text;
    };
    // Kind 150 is a control point, looked up in the bundle; 151 is a bundle point, looked up in
    // the survey; kind 0 gives an empty text. The difference is the given position minus the
    // counterpart, so A reads (1, 1, 1) - (1, 2, 3) = (0, -1, -2) one way and (0, 1, 2) the other.
    // A missing counterpart, or for X a control point switched off, gives a sentence in place of
    // numbers.
    const Case cases[] = {
        {"A", 150, Vector(1, 1, 1),
         "Survey Control Point: A\nPosition: 1 1 1 " + u + ".   Distance from Corresponding Bundle Point: [0 -1 -2] " +
             u + "."},
        {"Z", 150, Vector(1, 1, 1), "Survey Control Point: Z\nPosition: 1 1 1 " + u + ".   No Corresponding Bundle Point."},
        {"A", 151, Vector(1, 2, 3),
         "Survey Bundle Point: A\nPosition: 1 2 3 " + u + ".   Distance from Corresponding Control Point: [0 1 2] " + u +
             "."},
        {"X", 151, Vector(0, 0, 0),
         "Survey Bundle Point: X\nPosition: 0 0 0 " + u +
             ".   Corresponding Control Point is marked 'Do not use for registration'"},
        {"Z", 151, Vector(0, 0, 0), "Survey Bundle Point: Z\nPosition: 0 0 0 " + u + ".   No Corresponding Control Point."},
        {"A", 0, Vector(0, 0, 0), ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(surveyPointInformation(c.name, c.kind, c.world, survey, bundle, format), c.text)
            << c.name << " " << c.kind;
}

// With kind 0 the parent pointer is itself the node; with kind 1 it is a holder that an installed
// function turns into a node; kind 2 gives no node.
TEST(BubbleBrowserEntries, ParentNodeByParentKind)
{
    int someNode = 0, holder = 0;
    static RotVkNode* const holderNode = reinterpret_cast<RotVkNode*>(&someNode);
    EXPECT_EQ(browserParentNode(nullptr, 0), nullptr);
    EXPECT_EQ(browserParentNode(&someNode, 0), reinterpret_cast<RotVkNode*>(&someNode));
    EXPECT_EQ(browserParentNode(&holder, 1), nullptr) << "no holder look-up installed";
    setScanHolderNodeFunction([](void*) { return holderNode; });
    EXPECT_EQ(browserParentNode(&holder, 1), holderNode);
    EXPECT_EQ(browserParentNode(&holder, 2), nullptr);
    // Taken out again, because the function is shared by the whole process and would outlast the
    // test.
    setScanHolderNodeFunction(nullptr);
}

TEST_F(BubbleViewerFrameTest, ZoomWindowShrinksToItsPicture)
{
    auto small = pictureData(120, 80);
    ASSERT_TRUE(small);
    // The last argument makes this a zoom window; the plain view below differs from it in nothing
    // else.
    TvBubbleView zoomView(nullptr, nullptr, small->store.get(), true);
    zoomView.setViewMode(1);
    zoomView.setViewSize(200, 200);
    zoomView.setZoom(1);
    zoomView.markSampleMapStale();
    zoomView.renderImage();
    // At zoom 1 a picture pixel takes one window pixel, so the picture covers 120 x 80 of the 200
    // x 200 window, and the window comes down to that.
    EXPECT_EQ(zoomView.size(), QSize(120, 80)) << "a picture smaller than the window at zoom 1";
    EXPECT_EQ(zoomView.getImage().size(), QSize(120, 80));

    // An ordinary view keeps its size.
    TvBubbleView plain(nullptr, nullptr, small->store.get(), false);
    plain.setViewMode(1);
    plain.setViewSize(200, 200);
    plain.setZoom(1);
    plain.markSampleMapStale();
    plain.renderImage();
    EXPECT_EQ(plain.size(), QSize(200, 200));
}

}  // namespace
