// A hooked plan steering its model window: the menu of the pictures and scan
// sites under the cursor, its answers, turning the view, moving the eye and
// keeping the plan view.

#include "modeller/entities/tests/window/EntityFixture.h"

#include "PlanTestSupport.h"

#include "DXFHooked.h"
#include "modeller/model/DXFPictureData.h"

#include "modeller/dialogs/EntityPromptBoxes.h"

#include <QDialog>
#include <QLineEdit>

#include <QMenu>
#include <QTest>
#include <QWidget>

#include <cmath>
#include <string>
#include <vector>

namespace {

// Drives a hooked plan through a fake frame that serves scan sites from a vector and records what
// the plan asks of it. The fixture puts a 200 x 100 plan at one plan unit a pixel and notes the
// model point under the middle pixel, so the tests can place sites and pictures at known pixel
// distances from a click. populateMenu builds the entries, menuSelect acts on them, and the
// results come back through the frame's recorded calls, eye and redraw count. Picture windows and
// dialogs are replaced by hooks that write to file-level variables, and the tests that install
// them put the previous ones back at the end.
struct SteeredFrame : DXFHookedFrame {
    QWidget parent;
    Vector eye{0, 0, 1.5};
    struct Site {
        std::string name;
        Vector at;
        bool loaded;
    };
    std::vector<Site> sites;
    std::vector<std::string> calls;
    Vector looked;
    int redraws = 0;
    float stored[4] = {0, 0, 0, 0};
    int countScanSites(float lower, float upper) override
    {
        // Counts with the same strict limits as getScanSites, so the arrays sized from this count
        // match what is filled in. A site lying exactly on a limit is left out by both.
        int n = 0;
        for (const Site& s : sites)
            n += s.at.z > lower && s.at.z < upper;
        return n;
    }
    void getScanSites(float lower, float upper, int count, const char** names, Vector* at, unsigned char* loaded,
                      unsigned char* current, unsigned char* shown) override
    {
        int i = 0;
        for (const Site& s : sites)
            if (s.at.z > lower && s.at.z < upper && i < count) {
                // Hands out a pointer into the string held by sites, not a copy. It stays valid
                // only until the test assigns or resizes sites.
                names[i] = s.name.c_str();
                at[i] = s.at;
                loaded[i] = s.loaded;
                // No site is current and each one is shown, so the tests here vary only the loaded
                // flag, which decides between the Load and Unload forms of a block.
                current[i] = 0;
                shown[i] = 1;
                ++i;
            }
    }
    QWidget* planWidgetParent() override { return &parent; }
    Vector modelEyePosition() override { return eye; }
    void setEyePosition(const Vector& p) override { eye = p; }
    void lookTowards(const Vector& v) override { looked = v; }
    void redrawModelWindow() override { ++redraws; }
    bool storeFloorSettings(float a, float b, float c, float d) override
    {
        // Keeps the four values in the order given. The eye test reads the eye's x from the first
        // and the plan's zoom from the last.
        stored[0] = a;
        stored[1] = b;
        stored[2] = c;
        stored[3] = d;
        return true;
    }
    std::string modelName() override { return "models\\plant.sat"; }
    int getBorderColour() override { return 7; }
    void loadScansOfNode(const char* name) override { calls.push_back(std::string("load ") + name); }
    void unloadScansOfNode(const char* name) override { calls.push_back(std::string("unload ") + name); }
    void showScansOfNode(const char* name, int view) override
    {
        // View 0 is the 2D view and any other value counts as the bubble view. The prefix lets one
        // list hold the order of load, unload and show calls.
        calls.push_back(std::string(view == 0 ? "2D " : "bubble ") + name);
    }
};

// Compares exactly, so it suits values that are passed through unchanged. Coordinates that come
// out of the plan transform are checked with a tolerance instead.
bool same(const Vector& a, const Vector& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

std::string openedCaption;
// Starts at -1 so that the 7 from getBorderColour can only have come through the open hook.
int openedBorder = -1;

// Holds a loaded plan at 10 plan units per model unit, with the frame it steers and the model
// point the tests click on.
class HookedPlanMenu : public EntityTest {
protected:
    void SetUp() override
    {
        application();
        EntityTest::SetUp();
        // The plan's viewer needs a display and a shared GL context, so without them the tests are
        // skipped before a plan is made. TearDown then meets null pointers, on which reset does
        // nothing.
        if (!std::getenv("DISPLAY") || QOpenGLContext::globalShareContext() == nullptr)
            GTEST_SKIP() << "no X display with shared GL contexts";
        file = std::make_unique<PlanFile>(rectanglePlan(0, 0, 200, 100));
        frame = std::make_unique<SteeredFrame>();
        auto* data = new DXFHookedData;
        data->setFilename(file->path.c_str());
        data->setModelRefPoint(2, 3);
        data->setPlanRefPoint(150, 60);
        // The plan reference point less the scaled model reference point gives (130, 30).
        // Unrotated, model point (2, 3) then lands on 130 + 10 * 2 = 150 and 30 + 10 * 3 = 60, the
        // plan reference point.
        data->setOrigin(FloatVector(150 - 10 * 2, 60 - 10 * 3, 0));
        data->setScanSitesLimits(-5, 5);
        ENTITY_FLOORPLAN* entity = nullptr;
        plan = std::make_unique<DXFHooked>(frame.get(), data, entity, 0.5f, 10.0f, true, FloatVector(0, 0, 0),
                                           FloatVector(200, 100, 0), Vector(0, 0, 0));
        ASSERT_TRUE(plan->isLoaded());
        plan->getViewer()->resize(200, 100);
        // One plan unit a pixel: 0.1 model units a pixel, names and the plain pick radius.
        plan->getDrawing()->setViewScale(1.0f);
        frame->eye = Vector(5, 2, 1.5);
        // Stores the model point under pixel (100, 50), the same pixel at which the tests open the
        // menu. At 0.1 model units a pixel, offset(1, 0) is therefore 10 pixels from the click.
        plan->planToModel(100, 50, 200, 100, centre);
    }
    // The plan goes before the frame because it holds a pointer to the frame and its viewer is a
    // child of the frame's parent widget.
    void TearDown() override
    {
        plan.reset();
        frame.reset();
        EntityTest::TearDown();
    }
    // A model point at the given distance from the click, in model units. Its height of 1.0 lies
    // inside the -5 to 5 limits, so sites placed here are counted.
    Vector offset(double dx, double dy) const { return Vector(centre.x + dx, centre.y + dy, 1.0); }
    std::unique_ptr<SteeredFrame> frame;
    std::unique_ptr<PlanFile> file;
    std::unique_ptr<DXFHooked> plan;
    Vector centre;
};

}  // namespace

TEST_F(HookedPlanMenu, NoMenuWithBothTogglesOff)
{
    // The site is only 5 pixels from the click, so the first refusal is due to the toggles and not
    // to the distance.
    frame->sites = {{"s\\a", offset(0.5, 0), false}};
    plan->setShowScanSites(false);
    plan->setShowPictures(false);
    EXPECT_FALSE(plan->populateMenu(100, 50, 200, 100));
    plan->setShowScanSites(true);
    EXPECT_TRUE(plan->populateMenu(100, 50, 200, 100));
}

TEST_F(HookedPlanMenu, SitesAtOneDistanceEachGetABlockAndANearerOneReplacesThem)
{
    // The first two sites are both 1 unit from the click, in different directions, and the third
    // is 3 units away. The nearest distance wins and ties are kept, so the third gets no block.
    frame->sites = {{"scans\\a.wzc", offset(1, 0), false},
                    {"scans\\b.wzc", offset(0, 1), true},
                    {"scans\\far.wzc", offset(3, 0), false}};
    ASSERT_TRUE(plan->populateMenu(100, 50, 200, 100));
    // A block is six entries: the file name without its folder, a separator, three commands and a
    // closing separator. Empty texts are the separators. The loaded site offers Unload and plain
    // views instead of the Load forms.
    const std::vector<std::string> both = {"a.wzc", "", "Load", "Load and View 2D", "Load and View Bubble", "",
                                           "b.wzc", "", "Unload", "View 2D", "View Bubble", ""};
    EXPECT_EQ(plan->getMenuTexts(), both);
    EXPECT_EQ(plan->getLastPictureEntry(), -1);
    // The map leads from an entry to its site: entries 0 to 5 belong to site 0 and entries 6 to 11
    // to site 1.
    EXPECT_EQ(plan->getMenuMap(0), 0);
    EXPECT_EQ(plan->getMenuMap(11), 1);

    // The entries act on the sites fetched afresh.
    plan->menuSelect(2);
    plan->menuSelect(3);
    plan->menuSelect(4);
    // Entry 8 is the third of the second block, 6 + 2, hence Unload for b.wzc. Entries 0 and 1
    // below are a name and a separator and must add no call.
    plan->menuSelect(8);
    plan->menuSelect(0);
    plan->menuSelect(1);
    // The calls carry the full site names, though the menu shows only the last part. Load and View
    // 2D reaches the frame as a single show call, with no separate load call from the plan.
    const std::vector<std::string> calls = {"load scans\\a.wzc", "2D scans\\a.wzc", "bubble scans\\a.wzc",
                                            "unload scans\\b.wzc"};
    EXPECT_EQ(frame->calls, calls);
    // A site gone since the menu was made: its entry does nothing.
    frame->sites.resize(1);
    plan->menuSelect(8);
    EXPECT_EQ(frame->calls.size(), calls.size());

    // The nearer site comes second in the list, so the block already made for a.wzc has to be
    // discarded when it is met.
    frame->sites = {{"scans\\a.wzc", offset(1, 0), false}, {"scans\\near.wzc", offset(0.5, 0), false}};
    ASSERT_TRUE(plan->populateMenu(100, 50, 200, 100));
    ASSERT_EQ(plan->getMenuTexts().size(), 6u);
    EXPECT_EQ(plan->getMenuTexts()[0], "near.wzc");
}

TEST_F(HookedPlanMenu, TheMenuStopsAtItsHundredEntries)
{
    // Twenty sites one unit either side of the click: all at one distance.
    for (int i = 0; i < 20; ++i)
        frame->sites.push_back({"s\\site" + std::to_string(i), offset(i % 2 == 0 ? 1.0 : -1.0, 0), false});
    ASSERT_TRUE(plan->populateMenu(100, 50, 200, 100));
    // Twenty blocks would need 120 entries. Sixteen take 16 * 6 = 96, and a seventeenth would end
    // at 102, so it is left out whole.
    EXPECT_EQ(plan->getMenuTexts().size(), 96u) << "whole blocks only, within the map's 100 entries";
    EXPECT_EQ(plan->getMenuMap(95), 15);
    // Index 100 lies beyond the map and gives -1 rather than a site.
    EXPECT_EQ(plan->getMenuMap(100), -1);
}

TEST_F(HookedPlanMenu, PicturesWithinTwentyPixelsOpenWithTheModelsName)
{
    openedCaption.clear();
    DXFPictureWindowHooks hooks;
    hooks.open = [](const char*, const char* caption, DXFPictureData*, int border) -> Picture* {
        // The lambda captures nothing, so it reports through file-level variables. Returning null
        // means no picture window is opened.
        openedCaption = caption;
        openedBorder = border;
        return nullptr;
    };
    const DXFPictureWindowHooks previous = setDXFPictureWindowHooks(hooks);
    plan->setShowPictures(true);
    plan->setShowScanSites(false);
    // Twenty pixels are 2 model units here.
    auto* inside = new DXFPictureData;
    inside->setFilename("photos\\p1.jpg");
    // 1.9 model units are 19 pixels, just inside the pick radius. The other picture, at 2.0 units
    // or 20 pixels, is on the limit and is left out, so the comparison is strict.
    inside->setPosition(FloatVector(static_cast<float>(centre.x + 1.9), static_cast<float>(centre.y), 0));
    inside->setDirection(-30);
    auto* edge = new DXFPictureData;
    edge->setFilename("photos\\p2.jpg");
    edge->setPosition(FloatVector(static_cast<float>(centre.x + 2.0), static_cast<float>(centre.y), 0));
    ATTRIB_GIFIMAGE* none = nullptr;
    ASSERT_EQ(plan->getHookedData()->addPictureData(inside, plan->getPlanEntity(), none), 0);
    none = nullptr;
    ASSERT_EQ(plan->getHookedData()->addPictureData(edge, plan->getPlanEntity(), none), 0);
    ASSERT_TRUE(plan->populateMenu(100, 50, 200, 100));
    ASSERT_EQ(plan->getMenuTexts().size(), 1u) << "20 pixels away is not offered";
    // The direction of -30 is shown brought into the positive range, -30 + 360 = 330.
    EXPECT_EQ(plan->getMenuTexts()[0], "p1.jpg [330 degs]");
    EXPECT_EQ(plan->getLastPictureEntry(), 0);
    plan->menuSelect(0);
    // The caption joins the picture's file name to the last part of the frame's model name,
    // models\plant.sat.
    EXPECT_EQ(openedCaption, "p1.jpg [model plant.sat]");
    EXPECT_EQ(openedBorder, 7);
    setDXFPictureWindowHooks(previous);
}

TEST_F(HookedPlanMenu, ClicksTurnTheViewAndMoveTheEye)
{
    plan->redirectView(0.0f, -1.0f);
    EXPECT_TRUE(same(frame->looked, Vector(0, -1, 0)));
    EXPECT_EQ(frame->redraws, 1);
    // The heading is in degrees counter-clockwise from the x axis, so looking along (0, -1) gives
    // -90.
    EXPECT_FLOAT_EQ(DXFHooked::getLastHeading(), -90.0f);

    Vector expected = frame->eye;
    // The target is worked out before repositionView moves the eye, so both use the same view of
    // the plan.
    plan->planToModel(120, 40, 200, 100, expected);
    plan->repositionView(120, 40, 200, 100);
    EXPECT_NEAR(frame->eye.x, expected.x, 1e-9);
    EXPECT_NEAR(frame->eye.y, expected.y, 1e-9);
    EXPECT_DOUBLE_EQ(frame->eye.z, 1.5) << "the eye keeps its height";
    EXPECT_FLOAT_EQ(frame->stored[0], static_cast<float>(frame->eye.x));
    EXPECT_FLOAT_EQ(frame->stored[3], 1.0f) << "the plan's zoom is stored with the eye";
    EXPECT_EQ(frame->redraws, 2);

    // Fitting a box centres the eye on it and sets the zoom to its width.
    plan->setViewExtents(-5, -5, -5, 5, 5, 5);
    EXPECT_DOUBLE_EQ(frame->eye.x, 0.0);
    // The y coordinate is expected 0.01 below the middle of the box, while x is exactly on it.
    EXPECT_NEAR(frame->eye.y, -0.01, 1e-9);
    // The box is 10 model units wide, which is 100 plan units at scale 10. Spread over 200 pixels
    // that is 0.5 plan units a pixel.
    EXPECT_FLOAT_EQ(plan->getDrawing()->getViewScale(), 10.0f * 10.0f / 200.0f);
    plan->restoreView(FloatVector(1, 2, 3), 0.25f);
    // Unlike a click on the plan, restoring a view also sets the eye's height, here 3.
    EXPECT_TRUE(same(frame->eye, Vector(1, 2, 3)));
    EXPECT_FLOAT_EQ(plan->getDrawing()->getViewScale(), 0.25f);
}

TEST_F(HookedPlanMenu, TheMeasuringLineKeepsOnlyTheLastLine)
{
    plan->drawLine(Vector(1, 1, 0), Vector(2, 2, 0));
    EXPECT_TRUE(same(plan->getLineStart(), Vector(1, 1, 0)));
    plan->drawLine(Vector(3, 3, 0), Vector(4, 4, 0));
    EXPECT_TRUE(same(plan->getLineStart(), Vector(3, 3, 0)));
    EXPECT_TRUE(same(plan->getLineEnd(), Vector(4, 4, 0)));
    plan->resetMeasureLine();
    EXPECT_TRUE(same(plan->getLineEnd(), Vector(0, 0, 0)));
}

TEST_F(HookedPlanMenu, ARightPressShowsTheMenuOfTheSitesUnderTheCursor)
{
    frame->sites = {{"scans\\a.wzc", offset(0.5, 0), false}};
    QWidget* w = plan->getViewer();
    // Qt counts y from the top and the plan from the bottom, so widget row 100 - 1 - 50 = 49 is
    // plan row 50. The press thus falls on the point that offset measures from.
    QTest::mousePress(w, Qt::RightButton, Qt::NoModifier, QPoint(100, 100 - 1 - 50));
    QMenu* menu = plan->getViewer()->getPopupMenu();
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 6);
    EXPECT_EQ(menu->actions()[0]->text(), "a.wzc");
    EXPECT_TRUE(menu->actions()[1]->isSeparator());
    menu->hide();
    // Emitting the signal takes the place of a user's choice. Action 2 is the Load command, as the
    // menu's actions keep the order of the entries.
    emit menu->triggered(menu->actions()[2]);
    ASSERT_EQ(frame->calls.size(), 1u);
    EXPECT_EQ(frame->calls[0], "load scans\\a.wzc");
}

namespace {

// The state of the pretend picture window that the hooks read and the link hook writes.
struct StandaloneWindows {
    Picture* active = nullptr;
    bool showsPlan = false;
    std::string file;
    Picture* linked = nullptr;
    DXFPictureData* linkedTo = nullptr;
};
StandaloneWindows standalone;
std::string proposedDirection, proposedX;
bool acceptPicture = true;

// Answers the picture dialog in place of a user. The proposed values are read before the choice to
// reject, so a cancelled dialog can be checked too. On acceptance the dialog's own accept runs and
// its result is returned.
int answerPictureDialog(QDialog& dialog)
{
    if (auto* l = dialog.findChild<QLineEdit*>("picOrientationTextBox"))
        proposedDirection = l->text().toStdString();
    if (auto* l = dialog.findChild<QLineEdit*>("placementXPosTextField"))
        proposedX = l->text().toStdString();
    if (!acceptPicture)
        return QDialog::Rejected;
    dialog.accept();
    return dialog.result();
}

}  // namespace

TEST_F(HookedPlanMenu, AStandalonePictureIsAttachedAtTheEyeOnce)
{
    // This state lives at file level, so it is reset before the hooks can read it.
    standalone = StandaloneWindows();
    DXFStandalonePictureHooks hooks;
    hooks.activePicture = [] { return standalone.active; };
    hooks.showsPlanPicture = [](Picture*) { return standalone.showsPlan; };
    hooks.fileName = [](Picture*) { return standalone.file; };
    hooks.link = [](Picture* w, DXFPictureData* p) {
        standalone.linked = w;
        standalone.linkedTo = p;
        // Linking makes the window count as showing a plan picture, which is what the second
        // attempt below is refused for.
        standalone.showsPlan = true;
    };
    const DXFStandalonePictureHooks previousHooks = setDXFStandalonePictureHooks(hooks);
    const PromptAnswerer previousAnswerer = setPromptAnswerer(answerPictureDialog);
    messages().clear();

    EXPECT_EQ(plan->attachStandalonePicture(), 1);
    EXPECT_EQ(messages().back().first, "No active Picture! First select a stand-alone Picture.");

    int windowTag = 0;
    // The address of a local serves only as an identity: the hooks here ignore the pointer or
    // store it, and do not read through it.
    standalone.active = reinterpret_cast<Picture*>(&windowTag);
    standalone.file = "photos\\p1.jpg";
    DXFHooked::setLastHeading(-30.0f);
    acceptPicture = false;
    EXPECT_EQ(plan->attachStandalonePicture(), 5);
    EXPECT_DOUBLE_EQ(std::stod(proposedDirection), 330.0) << "a heading of -30 degrees is proposed as 330";
    EXPECT_DOUBLE_EQ(std::stod(proposedX), 5.0) << "at the model window's eye";
    // A cancelled dialog returns 5 and must leave no picture behind in the plan.
    EXPECT_EQ(plan->getHookedData()->pictureCount(), 0);

    acceptPicture = true;
    ASSERT_EQ(plan->attachStandalonePicture(), 0);
    ASSERT_EQ(plan->getHookedData()->pictureCount(), 1);
    DXFPictureData* attached = plan->getHookedData()->pictureAt(0);
    EXPECT_EQ(standalone.linkedTo, attached);
    EXPECT_EQ(attached->getViewer(), standalone.active);
    EXPECT_TRUE(attached->isStandalone());
    EXPECT_FLOAT_EQ(attached->getDirection(), 330.0f);

    // The file name is also unchanged here, yet the answer is 2 and not 6, so the check on the
    // window comes before the check on the name.
    EXPECT_EQ(plan->attachStandalonePicture(), 2) << "the same window twice";
    EXPECT_EQ(messages().back().first, "This Picture is already attached to a Plan!");
    standalone.showsPlan = false;
    // Only the folder differs. Names are compared by their last part, so p1.jpg still clashes.
    standalone.file = "other\\p1.jpg";
    EXPECT_EQ(plan->attachStandalonePicture(), 6) << "another picture of the same name";
    EXPECT_EQ(messages().back().first, "A Picture with this name is already attached to the Plan!");

    // The picture window's attach command without a model window on view.
    std::string model;
    EXPECT_EQ(attachPictureToActivePlan(model), 1);
    EXPECT_EQ(messages().back().first, "No active Plan! First select a Model with attached Plan(s).");
    // Takes the address of the local out of the picture before TearDown destroys the plan.
    attached->clearViewer();
    setPromptAnswerer(previousAnswerer);
    setDXFStandalonePictureHooks(previousHooks);
}
