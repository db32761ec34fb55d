/*
 * Takes plan drawings through their life on a plane object: attached from an open stand-alone
 * window, relocated, detached, and found again from a stored body or a reopened model file. One
 * fixture builds a window with a view node, points the search path at a temporary folder and
 * answers the placement dialog from a shared script. A test adjusts the script, calls a plane
 * operation, then checks its numeric result, the recorded messages and the plan hooked to the
 * window. Attaching needs a plan window opened beforehand, which needs a display with shared GL
 * contexts, so tests that depend on one skip without it.
 */
#include "modeller/entities/tests/window/EntityFixture.h"

#include "modeller/dialogs/AttachPlanPopUp.h"
#include "modeller/dialogs/EntityPromptBoxes.h"
#include "modeller/model/support/SearchPath.h"
#include "modeller/plans/DXFSingle.h"
#include "modeller/entities/ModCntrlFunctions.h"
#include "modeller/plans/DXFHooked.h"
#include "modeller/plans/DXFHookedMultiWid.h"
#include "modeller/plans/tests/PlanTestSupport.h"
#include "modeller/shell/DebugFlags.h"
#include "modeller/shell/MessageBox.h"
#include "modeller/shell/RunLog.h"
#include "modeller/view3d/ThreeDrawClass.h"
#include "modeller/primitives/PlaneObject.h"
#include "modeller/solids/ATTRIB_FLOORPLANPTR.h"
#include "modeller/solids/ATTRIB_GIFIMAGE.h"
#include "modeller/solids/ENTITY_FLOORPLAN.h"
#include "modeller/solids/PlaneBuilders.h"

#include "core/NativePath.h"
#include "scan/regions/BoundaryPoint.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

namespace {

// What the placement dialog showed, and the values it enters.
struct DialogScript {
    bool accept = true;
    // These defaults give the origin the tests expect: 4500 - 2 * 1000 = 2500 in x and 6500 - 3 *
    // 1000 = 3500 in y. Changing one changes the expected numbers.
    double scaling = 1000, modelX = 2, modelY = 3, planX = 4500, planY = 6500;
    std::string shownDimensions;
    // Counts the dialogs opened, so a test can prove that a refusal came before any dialog.
    int shown = 0;
};
// Shared by the free answer function and the tests. SetUp restores the defaults, so one test's
// changes do not reach the next.
DialogScript script;

int answerPlacement(QDialog& dialog)
{
    ++script.shown;
    if (auto* l = dialog.findChild<QLineEdit*>("planDimensionsTextBox"))
        script.shownDimensions = l->text().toStdString();
    // Recording comes before this exit, so a cancelled dialog still counts as shown and still
    // yields its dimensions text.
    if (!script.accept)
        return QDialog::Rejected;
    // Values go in as text with four decimals, so 4500 is entered as 4500.0000 and has to be
    // parsed back by the dialog.
    const auto set = [&](const char* name, double value) {
        dialog.findChild<QLineEdit*>(name)->setText(QString::number(value, 'f', 4));
    };
    set("planScaleTextBox", script.scaling);
    set("modelRefPointXTextField", script.modelX);
    set("modelRefPointYTextField", script.modelY);
    set("planRefPointXTextField", script.planX);
    set("planRefPointYTextField", script.planY);
    // The result is read back after accept instead of being assumed, so it is whatever the
    // dialog's own accept handling left.
    dialog.accept();
    return dialog.result();
}

class PlanePlansTest : public EntityTest {
protected:
    void SetUp() override
    {
        application();
        EntityTest::SetUp();
        window = std::make_unique<threeDrawMulti_c>(true);
        node = new RotVkNode(window.get(), window->getRootNode(), "ViewNode");
        script = DialogScript();
        previous = setPromptAnswerer(answerPlacement);
        ASSERT_TRUE(temp.isValid());
        dir = suitePath(temp.path().toStdString());
        SearchPathHooks h;
        // The lambda keeps a pointer to this fixture and reads dir when called, so the hook must
        // not outlive the test; TearDown replaces it. The two vectors run in parallel, one flag
        // for each entry.
        h.searchPaths = [this](std::vector<std::string>& entries, std::vector<bool>& flags) {
            entries = {dir};
            flags = {true};
        };
        h.editSearchPath = [](const std::string&) { return 4; };
        setSearchPathHooks(h);
        // Names resolved under earlier hooks could still point into another folder, so the cache
        // is emptied after each change of hooks, here and in TearDown.
        clearSearchPathCache();
    }
    void TearDown() override
    {
        // A cancelled attach leaves the stand-alone plan active, so a test can end with its window
        // still open.
        closeDXFSingle(activeDXFSingle());
        setPromptAnswerer(previous);
        setSearchPathHooks({});
        clearSearchPathCache();
        window.reset();
        EntityTest::TearDown();
    }
    // Uses the given body or, without one, a 4 by 4 square slab 0.1 thick. The plane goes into the
    // object list of the current node, so tests use the returned pointer without deleting it.
    PlaneObject* addPlane(BODY* body = nullptr)
    {
        if (body == nullptr) {
            // Each corner is listed once, without repeating the first at the end, and the count of
            // 4 passed on has to match the list.
            std::vector<BoundaryPoint> b = {{{0, 0, 0}, 0}, {{4, 0, 0}, 0}, {{4, 4, 0}, 0}, {{0, 4, 0}, 0}};
            body = makePlaneSlab(b.data(), 4, 0.1);
        }
        auto* plane = new PlaneObject(body, node, ArPLANE);
        plane->setName("floor");
        node->getObjectList().addTail(plane);
        return plane;
    }
    // Writes the same two DXF lines whatever the extension, so a .jpg made here exists as a file
    // but holds no image.
    void write(const std::string& suiteName)
    {
        const std::filesystem::path p(nativePath(dir + "\\" + suiteName));
        std::filesystem::create_directories(p.parent_path());
        // The unnamed stream is destroyed at the end of the statement, which flushes and closes
        // the file before a test looks for it.
        std::ofstream(p) << "0\nEOF\n";
    }
    // A stand-alone plan window on a plan without entities (so its extents
    // stay unknown) under the temporary folder; null without GL.
    DXFSingle* openPlan(const std::string& suiteName)
    {
        // Tested before a file is written or a window made, so a caller can turn the null result
        // straight into a skip.
        if (!std::getenv("DISPLAY") || QOpenGLContext::globalShareContext() == nullptr)
            return nullptr;
        const std::filesystem::path p(nativePath(dir + "\\" + suiteName));
        std::filesystem::create_directories(p.parent_path());
        // Pairs of group code and value: one layer named 0, then an ENTITIES section with nothing
        // in it to measure.
        std::ofstream(p) << dxfText({{0, "SECTION"}, {2, "TABLES"}, {0, "TABLE"}, {2, "LAYER"}, {0, "LAYER"}, {2, "0"}, {62, "7"}, {6, "CONTINUOUS"}, {0, "ENDTAB"}, {0, "ENDSEC"}, {0, "SECTION"}, {2, "ENTITIES"}, {0, "ENDSEC"}, {0, "EOF"}});
        return createStandaloneDXF(nullptr, (dir + "\\" + suiteName).c_str(), nullptr);
    }
    // A stored plane body with its plan entity and pictures.
    BODY* storedPlane(const char* planName, const std::vector<const char*>& pictures)
    {
        std::vector<BoundaryPoint> b = {{{0, 0, 0}, 0}, {{4, 0, 0}, 0}, {{4, 4, 0}, 0}, {{0, 4, 0}, 0}};
        BODY* body = makePlaneSlab(b.data(), 4, 0.1);
        // The entities are made inside one bracket whose outcome is checked. The body leads to the
        // plan through ATTRIB_FLOORPLANPTR, and the plan carries its pictures as ATTRIB_GIFIMAGE
        // attributes, so a plane built on the body can reach them.
        EXPECT_TRUE(inBracket([&] {
                        // The first position is the plan origin; its 12.5 comes back as the hooked
                        // plan's x. The named file need not exist, which the gone.dxf case relies
                        // on.
                        auto* plan = ACIS_NEW ENTITY_FLOORPLAN(2, 1, planName, SPAposition(12.5, -3, 0), 30.5f, 2.0f,
                                                               1, SPAposition(-1, -2, 0), SPAposition(3, 4, 0), -5.0f,
                                                               50.0f, 1.75f, 1.0f, 2.0f, 3.0f, 4.0f);
                        for (const char* p : pictures)
                            ACIS_NEW ATTRIB_GIFIMAGE(1, plan, 1, p, SPAposition(1.5, 2.5, 0), 45.25f);
                        ACIS_NEW ATTRIB_FLOORPLANPTR(1, body, plan);
                    }).ok());
        return body;
    }

    std::unique_ptr<threeDrawMulti_c> window;
    // The node addPlane hangs its planes on. A test may point it elsewhere, as the save test does.
    RotVkNode* node = nullptr;
    PromptAnswerer previous = nullptr;
    QTemporaryDir temp;
    // The temporary folder in the suite's own path form: the one search path entry, and the prefix
    // of the full names expected.
    std::string dir;
};

TEST_F(PlanePlansTest, PlacementRecordOriginAndDimensions)
{
    PlanPlacement p;
    EXPECT_EQ(planDimensionsText(p), "100000 (width) x 100000");
    p.scaling = 1000;
    p.modelRefX = 2;
    p.modelRefY = 3;
    p.planRefX = 4500;
    p.planRefY = 6500;
    // The angle does not enter the origin: with 30 degrees set, the result is still 4500 - 2 *
    // 1000 and 6500 - 3 * 1000.
    p.angle = 30;
    float o[3];
    planOrigin(p, o);
    EXPECT_FLOAT_EQ(o[0], 2500);
    EXPECT_FLOAT_EQ(o[1], 3500);
    EXPECT_FLOAT_EQ(o[2], 0);
    // A zero width alone makes the size unknown, although the height keeps its default.
    p.width = 0;
    EXPECT_EQ(planDimensionsText(p), "UNKNOWN: determine manually.");
}

// The codes met in turn are 1 without an active plan, 4 on cancel, 0 on success and 7 once the
// plane has a plan; a second plane then gets 5 for a plan name the model already has. Later steps
// build on the state earlier ones leave, so the order matters.
TEST_F(PlanePlansTest, AttachingAnswersItsRefusalsInOrder)
{
    PlaneObject* plane = addPlane();
    // No active plan.
    EXPECT_EQ(plane->attachStandaloneDxf(), 1);
    EXPECT_EQ(messages().back(), std::make_pair(std::string("No active Plan! First select a Plan."), 0));

    // Cancelled: nothing attached.
    DXFSingle* single = openPlan("plans\\floor.dxf");
    if (single == nullptr)
        GTEST_SKIP() << "no X display with shared GL contexts";
    EXPECT_EQ(activeDXFSingle(), single);
    script.accept = false;
    EXPECT_EQ(plane->attachStandaloneDxf(), 4);
    EXPECT_FALSE(plane->hasPlan());
    EXPECT_EQ(script.shownDimensions, "100000 (width) x 100000") << "unknown extents show the defaults";

    // Accepted: the origin from the reference points, the link on the body.
    script.accept = true;
    // The plan window opened above is still active after the cancel, so it is not opened again.
    ASSERT_EQ(plane->attachStandaloneDxf(), 0);
    EXPECT_TRUE(plane->hasPlan());
    EXPECT_EQ(activeDXFSingle(), nullptr) << "the stand-alone plan is dismissed";
    auto* attrib = static_cast<ATTRIB_FLOORPLANPTR*>(find_leaf_attrib(plane->getBody(), ATTRIB_FLOORPLANPTR_TYPE));
    ASSERT_NE(attrib, nullptr);
    DXFHooked* hooked = window->retrieveDxfHooked(attrib->getFloorPlan());
    ASSERT_NE(hooked, nullptr);
    EXPECT_FLOAT_EQ(hooked->getHookedData()->getOrigin().x, 2500);
    EXPECT_FLOAT_EQ(hooked->getHookedData()->getOrigin().y, 3500);
    EXPECT_FLOAT_EQ(hooked->getHookedData()->getOrigin().z, 0);
    // The entity keeps the plan's folder and name, the plan the whole name.
    EXPECT_STREQ(attrib->getFloorPlan()->getPlanFileName(), "plans\\floor.dxf");
    EXPECT_EQ(std::string(hooked->getHookedData()->getFileName()), dir + "\\plans\\floor.dxf");
    EXPECT_EQ(window->getActivePlan(), hooked) << "the model's first plan is on view";

    // A plane with a plan refuses before looking for a plan window.
    const int shown = script.shown;
    // No plan window is active at this point, so getting 7 instead of 1 shows that the plane's own
    // plan is checked first.
    EXPECT_EQ(plane->attachStandaloneDxf(), 7);
    EXPECT_EQ(messages().back(), std::make_pair(std::string("A Plan is already attached to this Plane!"), 0));
    EXPECT_EQ(script.shown, shown);

    // The same plan onto another plane of the model.
    PlaneObject* other = addPlane();
    // The attach above has proved that a display is present, so a null here is a failure and not a
    // reason to skip.
    ASSERT_NE(openPlan("plans\\floor.dxf"), nullptr);
    EXPECT_EQ(other->attachStandaloneDxf(), 5);
    EXPECT_EQ(messages().back(), std::make_pair(std::string("A Plan with this name is already attached to the Model!"), 0));

    // Relocation writes the new placement back.
    script.modelX = 0;
    script.modelY = 0;
    // With the model point at 0 and the scale still 1000, x becomes 4500 - 0 * 1000 = 4500.
    ASSERT_EQ(plane->relocateDxf(), 0);
    EXPECT_FLOAT_EQ(hooked->getHookedData()->getOrigin().x, 4500);
    EXPECT_EQ(window->retrieveDxfHooked(attrib->getFloorPlan()), hooked) << "relocated in place";
    // Relocating answers 7 when the plane has no plan, whereas attaching answers 7 when it has
    // one.
    EXPECT_EQ(other->relocateDxf(), 7);
}

TEST_F(PlanePlansTest, DetachAsksOrTellsAndRemovesBoth)
{
    PlaneObject* plane = addPlane();
    EXPECT_EQ(plane->detachDxf(0), 3);
    if (openPlan("plans\\floor.dxf") == nullptr)
        GTEST_SKIP() << "no X display with shared GL contexts";
    ASSERT_EQ(plane->attachStandaloneDxf(), 0);

    buttonAnswers().clear();
    // The lambda captures nothing, so it records through the static messages(). Kind 3 is the
    // question and gets 0; other kinds get 1.
    setMessageBoxEntry([](const char* text, int kind) {
        EntityTest::messages().emplace_back(text, kind);
        return kind == 3 ? 0 : 1;  // No to the question
    });
    // Argument 3 asks first, and a No gives result 1 with the plan untouched. Argument 1, used
    // below, only tells the user and removes the plan.
    EXPECT_EQ(plane->detachDxf(3), 1);
    EXPECT_EQ(messages().back(), std::make_pair(std::string("Are you sure you wish to remove \"floor.dxf\"?"), 3));
    EXPECT_TRUE(plane->hasPlan());
    EXPECT_EQ(window->getPlanCount(), 1);

    ASSERT_EQ(plane->detachDxf(1), 0);
    EXPECT_EQ(messages().back().first,
              "NB. You are deleting a Plane that has\nPlan \"floor.dxf\" attached to it.\n\nThe Plan is being removed "
              "from the model.");
    EXPECT_FALSE(plane->hasPlan());
    // The model is left with its empty plan, shown as a new model shows it.
    ASSERT_EQ(window->getPlanCount(), 1);
    ASSERT_NE(window->getActivePlan(), nullptr);
    EXPECT_STREQ(window->getActivePlan()->getHookedData()->getFileName(), "");
}

TEST_F(PlanePlansTest, ThePlaneMenuEntriesRunThePlanesPlanOperations)
{
    // installPlanePlanServices changes the shared table, so a copy is taken first and written back
    // at the end.
    const MenuActionServices saved = menuActionServices();
    installPlanePlanServices();
    PlaneObject* plane = addPlane();
    messages().clear();
    plane->attachPlanCallback();
    ASSERT_FALSE(messages().empty());
    EXPECT_EQ(messages().back(), std::make_pair(std::string("No active Plan! First select a Plan."), 0));
    plane->relocatePlanCallback();
    EXPECT_EQ(messages().back(), std::make_pair(std::string("There is no Plan attached to this Plane!"), 0));
    // The relocate entry has just left the same text, so without clearing, the check below would
    // pass even if detaching said nothing.
    messages().clear();
    plane->detachPlanCallback();
    ASSERT_FALSE(messages().empty());
    EXPECT_EQ(messages().back(), std::make_pair(std::string("There is no Plan attached to this Plane!"), 0));
    menuActionServices() = saved;
}

TEST_F(PlanePlansTest, StoredPlanIsFoundThroughTheSearchPathOnly)
{
    if (!std::getenv("DISPLAY") || QOpenGLContext::globalShareContext() == nullptr)
        GTEST_SKIP() << "no X display with shared GL contexts";
    // The files have to exist before the plane is built, because building it is what looks for the
    // plan and hooks it on.
    write("plans\\floor.dxf");
    write("photos\\p1.jpg");
    // The stored name keeps its backslashes; the picture p2 is missing.
    PlaneObject* plane = addPlane(storedPlane("plans\\floor.dxf", {"photos\\p1.jpg", "photos\\p2.jpg"}));
    auto* attrib = static_cast<ATTRIB_FLOORPLANPTR*>(find_leaf_attrib(plane->getBody(), ATTRIB_FLOORPLANPTR_TYPE));
    ASSERT_NE(attrib, nullptr);
    DXFHooked* hooked = window->retrieveDxfHooked(attrib->getFloorPlan());
    ASSERT_NE(hooked, nullptr) << "hooked on when the plane was built";
    EXPECT_EQ(std::string(hooked->getHookedData()->getFileName()), dir + "\\plans\\floor.dxf");
    EXPECT_STREQ(attrib->getFloorPlan()->getPlanFileName(), "plans\\floor.dxf");
    // Of the two pictures listed only p1 was written, and its content is not an image, so finding
    // the file is enough for it to count.
    ASSERT_EQ(hooked->getHookedData()->pictureCount(), 1) << "a missing picture does not stop the plan";
    EXPECT_EQ(std::string(hooked->getHookedData()->pictureAt(0)->getFileName()), dir + "\\photos\\p1.jpg");
    EXPECT_FLOAT_EQ(hooked->getHookedData()->getOrigin().x, 12.5f);

    // A plan whose file is nowhere on the search path.
    PlaneObject* lost = addPlane(storedPlane("plans\\gone.dxf", {}));
    // True although no file was found, so hasPlan must not be read as proof that a plan is loaded.
    EXPECT_TRUE(lost->hasPlan()) << "the plane is still built";
    auto* lostAttrib = static_cast<ATTRIB_FLOORPLANPTR*>(find_leaf_attrib(lost->getBody(), ATTRIB_FLOORPLANPTR_TYPE));
    // Called directly to see the codes that building a plane does not return: 5 when the file is
    // not found, 7 without an attribute.
    EXPECT_EQ(lost->attachReferencedDxf(lostAttrib), 5);
    EXPECT_EQ(lost->attachReferencedDxf(nullptr), 7);
}

}  // namespace

#include "modeller/model/SatFileReader.h"
#include "modeller/entities/Cloud.h"
#include "modeller/solids/ATTRIB_SUBMASK.h"
#include "modeller/primitives/SphereObject.h"

#include "kernel/KernelFile.h"

#include <cstdlib>

namespace {

// Saves the model, reads it into a second window and counts what comes back. There is no display
// check, so this also runs where the plan window tests skip.
TEST_F(PlanePlansTest, ModelOfCloudsSphereAndPlanePlaneSavesAndOpensAgain)
{
    write("plans\\floor.dxf");
    auto* viewpoint = new RotVkNode(window.get(), window->getRootNode(), "ViewNode");
    viewpoint->setName("VP1");
    // addPlane hangs on node, so redirecting it puts the plane beside the sphere and clouds under
    // the named viewpoint.
    node = viewpoint;
    PlaneObject* plane = addPlane(storedPlane("plans\\floor.dxf", {"photos\\p1.jpg"}));
    ASSERT_TRUE(plane->hasPlan());
    auto* ball = new SphereObject(Vector(1, 2, 3), 0.25, viewpoint);
    ball->setName("Ball");
    viewpoint->getObjectList().addTail(ball);
    auto* cloud = new Cloud(viewpoint, nullptr, "c1");
    viewpoint->getObjectList().addTail(cloud);
    auto* second = new Cloud(viewpoint, nullptr, "c2");
    viewpoint->getObjectList().addTail(second);

    // The project file fuzz corpus keeps this model (kernel text, form byte 0).
    if (const char* out = std::getenv("PRIMITIVES_CORPUS_OUT")) {
        ENTITY_LIST list;
        window->getRootNode()->collectSaveEntities(list, 0);
        // Clouds are not saved with a model; their group nodes go into the
        // corpus all the same, one with a patch.
        inBracket([&] {
            ACIS_NEW ATTRIB_SUBMASK(cloud->getGroupEntity(), "unsaved", "folder\\scan.XYZim", 0.1, 0.2, 0.3, 1, 2, 3, 0,
                                    0, 10, 20);
        });
        list.add(cloud->getGroupEntity());
        list.add(second->getGroupEntity());
        std::string text;
        ASSERT_TRUE(save_entity_list_to_string(text, TRUE, list).ok());
        // The zero char goes out as one raw byte ahead of the kernel text, and binary mode keeps
        // the text as it was saved.
        std::ofstream(out, std::ios::binary) << '\0' << text;
    }

    const std::string path = dir + "\\primitives.sat";
    ASSERT_TRUE(window->saveModelFile(path));
    SatFileReader reader;
    ASSERT_EQ(reader.read(path.c_str(), true), SatRead);
    threeDrawMulti_c reopened(false);
    reopened.loadModel(reader);
    RotVkNode* again = nullptr;
    // SetUp has already put another view node under the root, so the child is picked by name. The
    // name is tested for null before a string is made from it.
    for (int i = 0; i < reopened.getRootNode()->getChildCount(); ++i)
        if (RotVkNode* c = reopened.getRootNode()->getChildNode(i); c->getName() && std::string(c->getName()) == "VP1")
            again = c;
    ASSERT_NE(again, nullptr);
    int planes = 0, spheres = 0, clouds = 0;
    for (ThreeDEntity* e : listElements(again->getObjectList())) {
        if (auto* p = dynamic_cast<PlaneObject*>(e)) {
            ++planes;
            EXPECT_TRUE(p->hasPlan());
            // The sign of the thickness is left open; the size must be the 0.1 given to
            // makePlaneSlab.
            EXPECT_NEAR(std::fabs(p->getThickness()), 0.1, 1e-9);
        }
        spheres += dynamic_cast<SphereObject*>(e) != nullptr;
        clouds += dynamic_cast<Cloud*>(e) != nullptr;
    }
    EXPECT_EQ(planes, 1);
    EXPECT_EQ(spheres, 1);
    EXPECT_EQ(clouds, 0) << "clouds are not saved";
}

// A plane of a single-scan window asks its host node, which refuses the plan
// (and says so in the run log with plan debugging on) before any dialog.
TEST_F(PlanePlansTest, ASingleScanWindowsPlaneIsRefusedByItsNode)
{
    threeDrawSingle_c single;
    std::vector<BoundaryPoint> b = {{{0, 0, 0}, 0}, {{4, 0, 0}, 0}, {{4, 4, 0}, 0}, {{0, 4, 0}, 0}};
    // Built without addPlane, because this plane must belong to the single window's root and not
    // to the fixture's node.
    auto* plane = new PlaneObject(makePlaneSlab(b.data(), 4, 0.1), single.getRootNode(), ArPLANE);
    single.getRootNode()->getObjectList().addTail(plane);
    // Without an active plan the attach would stop at result 1 and never reach the node's refusal.
    if (openPlan("plans\\floor.dxf") == nullptr)
        GTEST_SKIP() << "no X display with shared GL contexts";
    QTemporaryDir logDir;
    ASSERT_TRUE(logDir.isValid());
    const std::string logPath = logDir.path().toStdString() + "/run.log";
    // runLog is shared, so a log already open is closed and its error flags are cleared before it
    // is pointed at this test's file.
    if (runLog.is_open())
        runLog.close();
    runLog.clear();
    runLog.open(logPath, std::ios::out | std::ios::trunc);
    dxfPlanDebug = true;
    // The result is kept and checked later, so the debug flag is off and the log closed whatever
    // it is. Closing also flushes the text before it is read back.
    const int result = plane->attachStandaloneDxf();
    dxfPlanDebug = false;
    runLog.close();
    EXPECT_EQ(result, 6);
    EXPECT_FALSE(plane->hasPlan());
    EXPECT_EQ(script.shown, 0) << "refused before the placement dialog";
    std::ifstream in(logPath);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("attempting to attach Plan to 3DrawSingle"), std::string::npos) << text;
}

}  // namespace
