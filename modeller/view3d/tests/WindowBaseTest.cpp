// The 3D window base: the list of windows, activation, the view settings'
// clamps, the model's settings, scan sites, the model file name, and the
// run wrappers through which the commands run the window's tools.

#include "modeller/model/tests/window/ModelTreeFixture.h"

#include "modeller/entities/ModCntrlFunctions.h"
#include "modeller/model/ImageNode.h"
#include "scan/images/XYZImage.h"
#include "modeller/shell/ExtendedActions.h"
#include "modeller/shell/RunLog.h"
#include "modeller/solids/FitTypes.h"
#include "modeller/shell/MessageBox.h"
#include "modeller/view3d/ActiveThreeDrawWindow.h"
#include "modeller/view3d/OglClass.h"
#include "modeller/view3d/WindowCommands.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Holds the texts of the boxes shown during one test. It sits at file scope because recordBox is a
// plain function with no object to write into; SetUp empties it.
std::vector<std::string> shownBoxes;

void expectVector(const Vector& v, double x, double y, double z)
{
    EXPECT_DOUBLE_EQ(v.x, x);
    EXPECT_DOUBLE_EQ(v.y, y);
    EXPECT_DOUBLE_EQ(v.z, z);
}

// Takes the place of the message box entry: it keeps the text, ignores the second argument and
// answers 1 at once, so a test does not wait for a user.
int recordBox(const char* text, int)
{
    shownBoxes.emplace_back(text);
    return 1;
}

// An object that answers to its name.
class NamedObject : public TestObject {
public:
    using TestObject::TestObject;
    bool hasName(const char* text) const override
    {
        // Both pointers are checked before the comparison because building a std::string from null
        // is undefined. A null on either side counts as no match.
        return text != nullptr && getName() != nullptr && std::string(text) == getName();
    }
};

// Base of the window tests. What these tests change is mostly process-wide (active window,
// listener, command hooks, cancel flags, message box entry), so SetUp and TearDown bracket each
// test to keep one from influencing the next.
class WindowBase : public ModelTreeTest {
public:
    void SetUp() override
    {
        ModelTreeTest::SetUp();
        testApplication();
        shownBoxes.clear();
        // The previous entry is kept so that TearDown can put it back; until then every box a test
        // raises through it lands in shownBoxes.
        savedBox = setMessageBoxEntry(recordBox);
        clearToolRunCancelFlags();
    }
    void TearDown() override
    {
        // Windows local to a test body are already destroyed when this runs, so the active pointer
        // is cleared before anything else here. The base fixture goes down last, in reverse order
        // of SetUp.
        setActiveThreeDrawWindow(nullptr);
        setActiveThreeDrawWindowListener(nullptr);
        windowCommandHooks() = WindowCommandHooks{};
        clearToolRunCancelFlags();
        setMessageBoxEntry(savedBox);
        ModelTreeTest::TearDown();
    }
    MessageBoxEntry savedBox = nullptr;
};

TEST_F(WindowBase, WindowsAreListedInCreationOrderUntilTheyGo)
{
    // Positions are taken relative to this count, so windows that exist before the test do not
    // disturb the result.
    const std::size_t before = allThreeDrawWindows().size();
    auto a = std::make_unique<threeDrawMulti_c>();
    auto b = std::make_unique<threeDrawSingle_c>();
    auto c = std::make_unique<threeDrawMulti_c>(false);
    ASSERT_EQ(allThreeDrawWindows().size(), before + 3);
    EXPECT_EQ(allThreeDrawWindows()[before], a.get());
    EXPECT_EQ(allThreeDrawWindows()[before + 1], b.get());
    EXPECT_EQ(allThreeDrawWindows()[before + 2], c.get());
    // Removing the middle window closes the gap: c moves from before + 2 to before + 1 and the
    // order of the others stays.
    b.reset();
    ASSERT_EQ(allThreeDrawWindows().size(), before + 2);
    EXPECT_EQ(allThreeDrawWindows()[before + 1], c.get());
    EXPECT_TRUE(a->isMulti());
    EXPECT_FALSE(a->isSingle());
    threeDrawSingle_c single;
    EXPECT_TRUE(single.isSingle());
    EXPECT_FALSE(single.isMulti());
}

// One pair (on, model) for each listener call. It is at file scope because the listener is a
// lambda without captures; the test clears it first.
std::vector<std::pair<bool, bool>> listenerCalls;

TEST_F(WindowBase, ActivatingTheActiveWindowSwitchesTheActionsOffAndOnAgain)
{
    listenerCalls.clear();
    setActiveThreeDrawWindowListener([](bool on, bool model) { listenerCalls.emplace_back(on, model); });
    threeDrawMulti_c window;
    window.activateThreeDrawClass();
    EXPECT_EQ(activeThreeDrawWindow(), &window);
    window.activateThreeDrawClass();
    EXPECT_EQ(activeThreeDrawWindow(), &window);
    // Two activations give three calls: the first switches on, the second switches off and then on
    // again, while the active window stays the same.
    const std::vector<std::pair<bool, bool>> expected = {{true, true}, {false, true}, {true, true}};
    EXPECT_EQ(listenerCalls, expected);
}

// Records the key presses its widget receives.
class KeyRecorder : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            keys.push_back(key->key());
            texts.push_back(key->text());
        }
        // Returning false passes the event on to the widget, so recording a key does not change
        // how the view handles it.
        return false;
    }
    // keys and texts grow together: the same index in both belongs to the same key press.
    std::vector<int> keys;
    std::vector<QString> texts;
};

TEST_F(WindowBase, AClickIntoAnotherWindowSendsTheActiveOneAnEscape)
{
    threeDrawMulti_c first, second;
    OglClass firstView(&first), secondView(&second);
    first.setOglClass(&firstView);
    second.setOglClass(&secondView);
    KeyRecorder firstKeys, secondKeys;
    firstView.installEventFilter(&firstKeys);
    secondView.installEventFilter(&secondKeys);

    first.activateOnClick();  // nothing was active: no key for anybody
    EXPECT_EQ(activeThreeDrawWindow(), &first);
    first.activateOnClick();  // a click into the active window itself
    // Covers both clicks above: neither the first activation nor a click into the already active
    // window sends a key.
    EXPECT_TRUE(firstKeys.keys.empty());

    second.activateOnClick();
    EXPECT_EQ(activeThreeDrawWindow(), &second);
    // The Escape goes to the window being left, not to the one clicked. It carries character 27 as
    // its text besides the key code, for receivers that read the text.
    ASSERT_EQ(firstKeys.keys.size(), 1u);
    EXPECT_EQ(firstKeys.keys[0], Qt::Key_Escape);
    EXPECT_EQ(firstKeys.texts[0], QString(QChar(27)));
    EXPECT_TRUE(secondKeys.keys.empty());
    // The views are declared after the windows and so are destroyed before them. Detaching them
    // here keeps the windows from holding pointers to destroyed views.
    first.setOglClass(nullptr);
    second.setOglClass(nullptr);
}

TEST_F(WindowBase, NearAndFarStayApartAndPositive)
{
    // One row: the planes before, which of them is set to value, and both planes afterwards.
    // Checking both shows that the plane not being set keeps its place and the new value gives
    // way.
    struct Case {
        double nearBefore, farBefore;
        bool settingNear;
        double value, nearAfter, farAfter;
    };
    const Case cases[] = {
        {0.1, 3.0, true, 5.0, 2.998, 3.0},  // near not below far: far - 0.002
        {0.1, 3.0, true, 0.0, 0.001, 3.0},  // raised to 0.001
        {0.1, 3.0, true, 1.0, 1.0, 3.0},
        {0.1, 3.0, false, 0.0, 0.1, 0.102},  // raised to 0.001, then to near + 0.002
        {0.1, 3.0, false, 50.0, 0.1, 50.0},
        {2.0, 3.0, false, 2.0, 2.0, 2.002},  // equal to near
    };
    // Each row gets a fresh window, so a clamp from one row cannot carry over into the next. The
    // value streamed after a check tells which row failed.
    for (const Case& c : cases) {
        threeDrawMulti_c window;
        window.setOglClassFarr(c.farBefore);
        window.setOglClassNearr(c.nearBefore);
        if (c.settingNear)
            window.setNear(c.value);
        else
            window.setFar(c.value);
        EXPECT_DOUBLE_EQ(window.getOglClassNearr(), c.nearAfter) << c.value;
        EXPECT_DOUBLE_EQ(window.getOglClassFarr(), c.farAfter) << c.value;
    }
}

TEST_F(WindowBase, SmallSlotsKeepTheirState)
{
    threeDrawMulti_c window;
    // An empty name counts as taken even though no object was given one.
    EXPECT_FALSE(window.isNameFree("", 0));
    EXPECT_TRUE(window.isNameFree("free", 0));
    // Objects of the viewpoints count as much as those of the world view.
    RotVkNode* viewpoint = addViewpoint(window, "V");
    // NamedObject is used here because its hasName compares the actual text.
    viewpoint->getObjectList().addTail(new NamedObject("pipe7"));
    EXPECT_FALSE(window.isNameFree("pipe7", 0));
    // The starting flag is read, not assumed. Toggling twice must lead back to it, which also
    // means it starts as 0 or 1.
    const int flag = window.getScanDrawFlag();
    EXPECT_EQ(window.toggleScanDrawFlag(), flag ? 0 : 1);
    EXPECT_EQ(window.toggleScanDrawFlag(), flag);
    // The stored value has an effect only while the switch is on: getSubDraw gives 7 when enabled
    // and 1 when disabled, and 7 is not lost by storing it beforehand.
    window.setOglClassSubDrawStore(7);
    EXPECT_TRUE(window.toggleSubDrawEnabled());
    EXPECT_EQ(window.getSubDraw(), 7);
    EXPECT_FALSE(window.toggleSubDrawEnabled());
    EXPECT_EQ(window.getSubDraw(), 1);
    window.addPickedPoint(Vector(1, 2, 3));
    window.resetPickedPoints();
    EXPECT_TRUE(window.getPickedPoints().empty());
    window.setWindowSize(640, 480);
    EXPECT_EQ(window.getWindowWidth(), 640);
    EXPECT_EQ(window.getWindowHeight(), 480);
    EXPECT_DOUBLE_EQ(window.getThinningDistance(), 0.02);
    EXPECT_EQ(window.refreshScanViews(), 1);
    EXPECT_FALSE(window.isNamedScanActive("a.wzc"));
    // A model window makes its annotation store when first asked, and keeps it.
    AnnotationStore* store = window.getAnnotationStore();
    EXPECT_NE(store, nullptr);
    EXPECT_EQ(window.getAnnotationStore(), store);
    // The static form accepts a null object and answers 0 for it.
    EXPECT_EQ(threeDrawClass_c::getBorderColourOf(nullptr), 0);
}

TEST_F(WindowBase, TheHistoryMenuFollowsTheStream)
{
    threeDrawMulti_c window;
    // Notes a state before any change, as the point an undo can go back to. This state alone
    // offers nothing to undo, hence the disabled Undo item below.
    window.noteHistoryState(1);
    QMenu frameMenu;
    window.setUpMenus(&frameMenu);
    ASSERT_NE(window.getHistoryMenu(), nullptr);
    ASSERT_EQ(window.getHistoryMenu()->actions().size(), 2);
    EXPECT_EQ(window.getHistoryMenu()->actions()[0]->text(), "&Undo");
    EXPECT_EQ(window.getHistoryMenu()->actions()[1]->text(), "&Redo");
    EXPECT_FALSE(window.getHistoryMenu()->actions()[0]->isEnabled());
    addViewpoint(window, "A");
    // The change is noted first and the menu refreshed after it; the refresh then finds a step to
    // undo but none to redo.
    window.noteHistoryState(1);
    window.updateUndoRedoSensitivity();
    EXPECT_TRUE(window.getHistoryMenu()->actions()[0]->isEnabled());
    EXPECT_FALSE(window.getHistoryMenu()->actions()[1]->isEnabled());
    // Triggering the item performs the undo itself, after which the refresh finds a step to redo.
    window.getHistoryMenu()->actions()[0]->trigger();  // undo
    window.updateUndoRedoSensitivity();
    EXPECT_TRUE(window.getHistoryMenu()->actions()[1]->isEnabled());
    QStringList items;
    for (QAction* action : frameMenu.actions()) items << action->text();
    EXPECT_EQ(items, QStringList({"&History", "&Options"}));
    // The menus are taken down while frameMenu still exists, and the getter then answers null
    // instead of a stale pointer.
    window.destroyMenus();
    EXPECT_EQ(window.getHistoryMenu(), nullptr);
}

TEST_F(WindowBase, TheFramesOptionsItemOpensTheWindowsOptionsDialogOnce)
{
    threeDrawMulti_c window;
    QMenu frameMenu;
    window.setUpMenus(&frameMenu);
    ASSERT_EQ(window.getDialog(), nullptr);
    // Options is the last item of the frame menu, so back() reaches it. The dialog is null until
    // this first trigger creates it.
    frameMenu.actions().back()->trigger();
    Options3DPopUp* dialog = window.getDialog();
    ASSERT_NE(dialog, nullptr);
    frameMenu.actions().back()->trigger();
    EXPECT_EQ(window.getDialog(), dialog) << "shown again, not made anew";
    window.destroyMenus();
}

// Log of the hook calls in the order they arrive, shared by the three captureless lambdas of the
// next test.
std::vector<std::string> optionCalls;

TEST_F(WindowBase, TheOptionsDialogsChangesReachTheView)
{
    threeDrawMulti_c window;
    optionCalls.clear();
    // The option hooks are static, so they apply to every window and outlast this one; they are
    // reset later in the test.
    threeDrawClass_c::optionHooks().rebuildProjection = [](threeDrawClass_c*) { optionCalls.push_back("projection"); };
    threeDrawClass_c::optionHooks().refacetModel = [](threeDrawClass_c*, bool refined) {
        optionCalls.push_back(refined ? "refacet refined" : "refacet");
    };
    threeDrawClass_c::optionHooks().applyPointSetting = [](threeDrawClass_c*, int setting) {
        optionCalls.push_back("points " + std::to_string(setting));
    };
    const int repaints = window.getRepaintCount();
    // Nine notifications cause six hook calls: four before the point settings, then points 1 and
    // points 2. Point field 3 reaches no hook with a setting of its own.
    for (int field : {0, 1, 2, 3, 4, 9}) window.controlContentsChanged(field);
    for (int field : {1, 2, 3}) window.pointsContentsChanged(field);
    const std::vector<std::string> expected = {"projection", "refacet", "projection", "refacet refined",
                                               "points 1", "points 2"};
    EXPECT_EQ(optionCalls, expected);
    // Field 0 repaints twice in a model window: its overlay switch repaints as it flips.
    EXPECT_EQ(window.getRepaintCount(), repaints + 9);
    threeDrawClass_c::optionHooks() = threeDrawClass_c::OptionHooks{};

    // A quarter turn about z. Element 1 is 1 here but 0 in an identity matrix, so reading it back
    // proves that the matrix was stored.
    const double turned[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    double back[16];
    window.setOglClassTR(turned);
    window.getOglClassTR(back);
    EXPECT_EQ(back[1], 1.0);
    window.setOglClassGlobalEyePosn(1, 2, 3);
    double x = 0, y = 0, z = 0;
    window.getOglClassGlobalEyePosn(x, y, z);
    EXPECT_EQ(z, 3.0);
}

TEST_F(WindowBase, DataThinningKeepsTheAnsweredDistance)
{
    threeDrawMulti_c window;
    // Static so that the captureless lambda below can write to it. It shows that the prompt is
    // offered the current distance, 0.02, as its starting value.
    static double offered = 0;
    entityPrompts().numberPrompt = [](double& value, const char*, const char*, const char*, double, double,
                                      const char*, const char*, int, int) {
        offered = value;
        value = 0.05;
        return 0;
    };
    EXPECT_TRUE(window.thinData());
    EXPECT_DOUBLE_EQ(offered, 0.02);
    EXPECT_DOUBLE_EQ(window.getThinningDistance(), 0.05);
    // The second prompt changes the value and then returns -1. The 7 must be dropped and 0.05
    // kept: the return code decides, not what was left in the reference.
    entityPrompts().numberPrompt = [](double& value, const char*, const char*, const char*, double, double,
                                      const char*, const char*, int, int) {
        value = 7;
        return -1;
    };
    EXPECT_FALSE(window.thinData());
    EXPECT_DOUBLE_EQ(window.getThinningDistance(), 0.05);
    // The prompt hook outlives the window and WindowBase::TearDown does not reset it, so the test
    // clears it itself.
    entityPrompts().numberPrompt = nullptr;
}

TEST_F(WindowBase, BubbleViewsTakeTheFirstFreeOfThirtyTwoSlots)
{
    threeDrawMulti_c window;
    auto& registry = window.getBubbleOverlayRegistry();
    // Only the addresses matter, as identities of views. There are two more than slots: one to be
    // refused and one to take a freed slot.
    int views[34] = {};
    // Slot i answers with bit i: view 0 gets 1, view 3 gets 8, view 31 the top bit, which is why
    // the shift is done on an unsigned 32-bit value. Zero means no slot.
    for (int i = 0; i < 32; ++i) EXPECT_EQ(registry.registerView(&views[i]), std::uint32_t{1} << i) << i;
    EXPECT_EQ(registry.registerView(&views[32]), 0u);  // all taken
    EXPECT_EQ(registry.registerView(&views[3]), 8u);   // a view keeps its slot
    registry.removeView(&views[5]);
    EXPECT_EQ(registry.bitOf(&views[5]), 0u);
    // Removing view 5 frees bit 5, so the next newcomer gets 1 << 5 = 32 and is found at index 5.
    EXPECT_EQ(registry.registerView(&views[33]), 32u);
    EXPECT_EQ(registry.viewAt(5), &views[33]);
    // Null gets no slot.
    EXPECT_EQ(registry.registerView(nullptr), 0u);
}

TEST_F(WindowBase, OnlyASingleScanWindowHasAScanImage)
{
    threeDrawMulti_c model;
    EXPECT_EQ(model.getScanImage(), nullptr);
    EXPECT_EQ(model.getScanImageAsPointGrid(), nullptr);
    threeDrawSingle_c single;
    XYZImage grid;
    single.setScanImage(&grid);
    // Asks through the base class, as code does that does not know the kind of window. A grid
    // answers as image and as point grid, but gives null when asked for as a scan.
    threeDrawClass_c& base = single;
    EXPECT_EQ(base.getScanImage(), &grid);
    EXPECT_EQ(base.getScanImageAsPointGrid(), &grid);
    EXPECT_EQ(base.getScanImageAsScan(), nullptr);
    // The grid is declared after the window and is destroyed first, so the window lets go of it
    // here.
    single.setScanImage(nullptr);
}

// ---------------------------------------------------------------- model settings

TEST_F(WindowBase, ModelSettingsKeepWhatWasSetFirst)
{
    threeDrawMulti_c window;
    std::string standard;
    window.setModelStandard(7, "ANSI");
    EXPECT_EQ(window.getModelStandard(7, standard), 1);
    EXPECT_EQ(standard, "ANSI");
    // Storing an empty text makes the key count as not set: the lookup answers -1 instead of 1
    // with an empty string.
    window.setModelStandard(7, "");
    EXPECT_EQ(window.getModelStandard(7, standard), -1);

    // Set before the defaults on purpose: the defaults fill gaps and leave "own" in place, while
    // the untouched keys receive theirs.
    window.setModelStandard(ArPIPE, "own");
    window.setDefaultModelStandards();
    EXPECT_EQ(window.getModelStandard(ArPIPE, standard), 1);
    EXPECT_EQ(standard, "own");
    EXPECT_EQ(window.getModelStandard(ArSPACER, standard), 1);
    EXPECT_EQ(standard, "ASME B16.48");
    EXPECT_EQ(window.getModelStandard(ArROUND_SECTION, standard), 1);
    EXPECT_EQ(standard, "AS-1163");
    EXPECT_EQ(window.getModelStandards().size(), 18u);

    EXPECT_TRUE(window.checkStandardSet("ANSIB16.9"));
    EXPECT_FALSE(window.checkStandardSet("No standard set"));
    ASSERT_FALSE(messages().empty());
    EXPECT_EQ(messages().back().first, "Please set Appropriate Standard and Retry");

    TestObject g1("g1"), g2("g2");
    window.setActiveGroup(2, &g1);
    EXPECT_EQ(window.getActiveGroup(2), &g1);
    EXPECT_EQ(window.getActiveGroup(1), nullptr);
    window.setActiveGroup(1, &g2);  // one category at a time
    EXPECT_EQ(window.getActiveGroup(2), nullptr);
    EXPECT_EQ(window.getFirstActiveGroup(), &g2);
    window.forgetActiveGroup(&g2);
    EXPECT_EQ(window.getFirstActiveGroup(), nullptr);
    // Category 5 is not accepted: nothing becomes active. Reading an unknown category such as 7
    // gives null.
    window.setActiveGroup(5, &g1);
    EXPECT_EQ(window.getFirstActiveGroup(), nullptr);
    EXPECT_EQ(window.getActiveGroup(7), nullptr);

    Vector out;
    window.getSystemTranslation(out, Vector(1, 2, 3));
    // The first translation handed in is kept. This call offers 4, 5, 6 but still gets 1, 2, 3
    // back.
    window.getSystemTranslation(out, Vector(4, 5, 6));
    expectVector(out, 1, 2, 3);
    expectVector(window.getSystemTranslationCopy(), 1, 2, 3);
}

TEST_F(WindowBase, TheModelFileOfAScanEndsInSat)
{
    struct Case {
        const char* path;
        const char* sat;
    };
    // The suffix is matched without regard to case and only at the very end: "a.wzc.wzc" loses
    // just its last one, and "notes.wzcx" stays as it is. Names without a scan suffix pass
    // unchanged.
    const Case cases[] = {
        {"C:\\scans\\site.wzc", "C:\\scans\\site.sat"},
        {"/scans/site.WZC", "/scans/site.sat"},
        {"grid.XYZim", "grid.sat"},
        {"grid.xyzim", "grid.sat"},
        {"a.wzc.wzc", "a.wzc.sat"},
        {"plant.sat", "plant.sat"},
        {"notes.wzcx", "notes.wzcx"},
        {"", ""},
    };
    // With no active window the name is empty. The function is static and takes the file name from
    // the active window, so the window must be activated before the loop.
    EXPECT_EQ(threeDrawClass_c::modelSatName(), "");
    threeDrawSingle_c window;
    setActiveThreeDrawWindow(&window);
    for (const Case& c : cases) {
        window.setFileName(c.path);
        EXPECT_EQ(threeDrawClass_c::modelSatName(), c.sat) << c.path;
    }
}

TEST_F(WindowBase, ScanSitesAreTheScansOfTheViewpointsWithinTheHeights)
{
    threeDrawMulti_c window;  // cloud basket, clipboard, the survey viewpoint
    EXPECT_EQ(threeDrawClass_c::countScanSites(&window, -100, 100), 0);
    RotVkNode* viewpoint = addViewpoint(window, "Site");
    // Makes a scan directly under the viewpoint. The height goes into the z of the second vector,
    // which is the position the site search compares.
    auto addScan = [&](const char* name, double height) {
        auto* scan = new ImageNode(&window, viewpoint, "ImageNode");
        scan->setName(name);
        scan->setTransform(Vector(), Vector(1, 2, height));
        return scan;
    };
    addScan("low.wzc", 1.0);
    addScan("high.wzc", 5.0);
    addScan("grid.XYZim", 1.0);
    // A scan under the cloud basket is never a site.
    auto* basketScan = new ImageNode(&window, window.getCloudBasket(), "ImageNode");
    basketScan->setName("basket.wzc");
    // Of the three scans under the viewpoint, low.wzc at 1.0 counts, high.wzc at 5.0 is too high,
    // and grid.XYZim is not counted although its height fits.
    EXPECT_EQ(threeDrawClass_c::countScanSites(&window, 0.0, 2.0), 1);
    EXPECT_EQ(threeDrawClass_c::countScanSites(&window, 0.0, 10.0), 2);
    EXPECT_EQ(threeDrawClass_c::countScanSites(&window, 1.0, 5.0), 0);  // strictly between
    // Makes this viewpoint the window's current one, which is what sets the current flag of its
    // sites below.
    window.setViewpointNode(viewpoint);
    std::vector<threeDrawClass_c::ScanSite> sites;
    // The return value counts viewpoints, while the vector holds the sites. Both are 2 here, but
    // for different reasons.
    EXPECT_EQ(threeDrawClass_c::getScanSites(&window, sites, 0.0, 10.0), 2);  // Survey and Site
    ASSERT_EQ(sites.size(), 2u);
    EXPECT_EQ(sites[0].name, "low.wzc");
    EXPECT_DOUBLE_EQ(sites[0].position.z, 1.0);
    EXPECT_FALSE(sites[0].loaded);
    EXPECT_TRUE(sites[0].current);
    EXPECT_EQ(sites[1].name, "high.wzc");
}

// ---------------------------------------------------------------- run wrappers

struct ToolLog {
    // The window of each run, in order. closingTool enters null, so the size is the number of runs
    // for either tool.
    std::vector<threeDrawClass_c*> runs;
    int result = 1;
    int cancelAfter = -1;                  // raise the tool button's cancel flag after that many runs
    threeDrawClass_c* switchTo = nullptr;  // made active by the first run
    bool throwing = false;
    bool changeModel = true;
};
// Script and record of the tool functions, which are plain functions and can carry no state.
// Assigning a fresh ToolLog sets both back to their defaults.
ToolLog toolLog;

// The order matters: the run is logged and the model changed before the throw, so a failing run
// leaves a real change behind. The cancel flag is raised last, within the run that reaches the
// count.
int recordingTool(threeDrawClass_c* window)
{
    toolLog.runs.push_back(window);
    if (toolLog.changeModel) {
        // Gives each run a change in the model, so that committing or rolling back has something
        // to work on.
        auto* node = new RotVkNode(window, window->getRootNode(), "ViewNode");
        node->setName("made");
        node->updateAcisNode();
    }
    if (toolLog.throwing) throw std::runtime_error("tool failed");
    if (toolLog.switchTo != nullptr) {
        setActiveThreeDrawWindow(toolLog.switchTo);
        // Cleared after use, so only one run switches windows and the following run stays where it
        // is.
        toolLog.switchTo = nullptr;
    }
    // The default of -1 matches no count, so by default the tool does not raise the flag.
    if (static_cast<int>(toolLog.runs.size()) == toolLog.cancelAfter) modalFilterCancel[1].cancelledByButton = true;
    return toolLog.result;
}

// Plays a tool during which the window goes away: it reports success, but no window is active when
// it returns.
int closingTool(threeDrawClass_c*)
{
    toolLog.runs.push_back(nullptr);
    setActiveThreeDrawWindow(nullptr);
    return 1;
}

// Adds to the base a fresh tool log and one active model window whose first history state is
// already noted, so the tests can count named states from there.
class RunWrappers : public WindowBase {
public:
    void SetUp() override
    {
        WindowBase::SetUp();
        toolLog = ToolLog{};
        window = std::make_unique<threeDrawMulti_c>();
        window->noteHistoryState(1);
        setActiveThreeDrawWindow(window.get());
    }
    void TearDown() override
    {
        // The window is destroyed while the base fixture is still up; the base then clears the
        // active pointer.
        window.reset();
        WindowBase::TearDown();
    }
    std::unique_ptr<threeDrawMulti_c> window;
};

TEST_F(RunWrappers, ARepeatRunsUntilTheToolButtonCancelsIt)
{
    // A flag left raised by an earlier command does not stop this one.
    modalFilterCancel[0].cancelledByButton = true;
    // The flag goes up during the third run. That run is still finished and committed, which gives
    // three undo steps, and no fourth begins.
    toolLog.cancelAfter = 3;
    const int named = window->getNamedStateCount();
    const int repaints = window->getRepaintCount();
    runViewCommand(1, recordingTool);
    EXPECT_EQ(toolLog.runs.size(), 3u);
    EXPECT_EQ(window->getNamedStateCount(), named + 3);  // one undo step a run
    EXPECT_EQ(window->getRepaintCount(), repaints + 6);  // twice a run
    EXPECT_TRUE(shownBoxes.empty());
}

TEST_F(RunWrappers, ACancelledRunIsRolledBackAndRepeatsUntilAFlag)
{
    // A result of 0 marks the run as cancelled. It is rolled back, so the named state count does
    // not move, yet it does not end the repeat; the flag raised in the second run does.
    toolLog.result = 0;
    toolLog.cancelAfter = 2;
    const int named = window->getNamedStateCount();
    // The tool is reached only if the 5 arrives, so an argument lost in the wrapper would show as
    // a missing run. The other wrapper tests with a text check it the same way.
    runViewCommandInt(
        1, [](threeDrawClass_c* w, int a) { return a == 5 ? recordingTool(w) : -1; }, 5);
    EXPECT_EQ(toolLog.runs.size(), 2u);
    EXPECT_EQ(window->getNamedStateCount(), named);
    // Without repeat one run only.
    toolLog = ToolLog{};
    // Here the tool succeeds and changes the model, and still no named state is added.
    runViewCommandNoHistory(0, recordingTool);
    EXPECT_EQ(toolLog.runs.size(), 1u);
    EXPECT_EQ(window->getNamedStateCount(), named);  // no history kept
}

TEST_F(RunWrappers, TheToolFollowsTheUserIntoASecondWindow)
{
    threeDrawMulti_c second;
    second.noteHistoryState(1);
    toolLog.switchTo = &second;
    const int named = second.getNamedStateCount();
    runViewCommandIntText(
        0, [](threeDrawClass_c* w, int, const char* text) {
            return std::string(text) == "Pipe" ? recordingTool(w) : -1;
        },
        7, "Pipe");
    // The first run starts in window and makes second active, so the tool starts again there. That
    // run does not switch, so there is no third.
    ASSERT_EQ(toolLog.runs.size(), 2u);  // starts over in the new window without repeat mode
    EXPECT_EQ(toolLog.runs[0], window.get());
    EXPECT_EQ(toolLog.runs[1], &second);
    // Both steps are counted in second, although the first run began in the other window: second
    // was the active one when that run ended.
    EXPECT_EQ(second.getNamedStateCount(), named + 2);
    // second is local and gone before TearDown runs, so it must not stay the active window.
    setActiveThreeDrawWindow(nullptr);
}

TEST_F(RunWrappers, AnExceptionIsToldAndNeitherCommittedNorRolledBack)
{
    toolLog.throwing = true;
    const int named = window->getNamedStateCount();
    const int repaints = window->getRepaintCount();
    runViewCommandIntInt(
        1, [](threeDrawClass_c* w, int, int) { return recordingTool(w); }, 0, 1);
    // Repeat is on and no cancel flag is raised, so it is the exception that ends the loop after
    // one run.
    EXPECT_EQ(toolLog.runs.size(), 1u);
    ASSERT_EQ(shownBoxes.size(), 1u);
    EXPECT_EQ(shownBoxes[0], std::string("Unknown error, please save your work and restart ") + programDisplayName);
    EXPECT_EQ(window->getNamedStateCount(), named);
    // The repaint that follows a normal run is left out too.
    EXPECT_EQ(window->getRepaintCount(), repaints);
    // The wrappers without history let it through.
    EXPECT_THROW(runViewCommandIntNoHistory(
                     0, [](threeDrawClass_c* w, int) { return recordingTool(w); }, 0),
                 std::runtime_error);
}

TEST_F(RunWrappers, NoWindowOrAClosedWindowEndsTheRun)
{
    // Repeat is on and the tool reports success, but with no active window left there is nothing
    // to run in, so it stops after one run.
    runViewCommand(1, closingTool);
    EXPECT_EQ(toolLog.runs.size(), 1u);
    toolLog = ToolLog{};
    runViewCommand(1, recordingTool);  // no window active
    EXPECT_TRUE(toolLog.runs.empty());
}

// ---------------------------------------------------------------- test slot files

TEST(TestSlotFiles, AnnotationPointsAreLinesOfThreeNumbers)
{
    // Accepted are blanks around numbers, exponents, a plus sign, further fields after the third,
    // a carriage return, and a last line without a newline. Skipped are lines with two numbers, a
    // first field that is no number, letters stuck to a number (11abc), and empty lines.
    const std::string text = "1,2,3\n"
                             "  -4.5 , 5e1, +6 ,extra\r\n"
                             "7,8\n"
                             "x,1,2,3\n"
                             "9,10,11abc\n"
                             "\n"
                             "12,13,14";
    const std::vector<Vector> points = parseAnnotationPoints(text);
    ASSERT_EQ(points.size(), 3u);
    expectVector(points[0], 1, 2, 3);
    expectVector(points[1], -4.5, 50, 6);
    expectVector(points[2], 12, 13, 14);
    // Common number parsers read nan and inf as valid values; here such lines are dropped, as are
    // lines of empty fields.
    EXPECT_TRUE(parseAnnotationPoints("nan,1,2\ninf,1,2\n,,\n").empty());
}

TEST(TestSlotFiles, TheFolderIsTheUsersTempAndNoLinkIsFollowed)
{
    // mkdtemp writes the generated name over the X characters, so this has to be a writable array
    // and not a pointer to a literal.
    char pattern[] = "/tmp/slotXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string dir = pattern;
    const char* savedTemp = std::getenv("TEMP");
    // Copied because setenv may invalidate the text getenv points to. Afterwards savedTemp serves
    // only to tell whether the variable existed.
    const std::string kept = savedTemp != nullptr ? savedTemp : "";
    setenv("TEMP", dir.c_str(), 1);
    EXPECT_EQ(testSlotFolder(), dir + "/");
    const std::string target = dir + "/elsewhere.asc";
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // file is read.
    std::ofstream(target) << "1,2,3\n";
    const std::string file = testSlotFolder() + "allPoints.asc";
    // The link points to a readable file with valid contents, so the refusal below can come only
    // from the link itself. Reading the target directly succeeds.
    ASSERT_EQ(symlink(target.c_str(), file.c_str()), 0);
    std::string contents;
    EXPECT_FALSE(readFileNoFollow(file, contents));
    EXPECT_FALSE(readFileNoFollow(dir, contents));  // not a plain file
    EXPECT_FALSE(readFileNoFollow(dir + "/missing", contents));
    EXPECT_TRUE(readFileNoFollow(target, contents));
    EXPECT_EQ(contents, "1,2,3\n");
    // unlink removes the link and not its target, so both are removed; rmdir needs an empty folder
    // and comes last.
    unlink(file.c_str());
    unlink(target.c_str());
    rmdir(dir.c_str());
    // A variable that did not exist is removed again, since one set to an empty text is not the
    // same as one that is missing.
    if (savedTemp != nullptr)
        setenv("TEMP", kept.c_str(), 1);
    else
        unsetenv("TEMP");
}

}  // namespace
