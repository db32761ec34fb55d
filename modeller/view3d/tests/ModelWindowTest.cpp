// The model window's plan pane and hooked plans, its annotation store, the
// tie-in command and the tie-in cones.
#include "modeller/entities/tests/window/PipeRunFixture.h"

#include "modeller/dialogs/PointEntryPopUps.h"
#include "modeller/dialogs/EntityPromptBoxes.h"
#include "modeller/model/ImageNode.h"
#include "modeller/model/ModelServices.h"
#include "modeller/model/NodeMenuHooks.h"
#include "modeller/annotations/AnnotationWindow.h"
#include "modeller/plans/DXFHooked.h"
#include "modeller/plans/DXFHookedMultiWid.h"
#include "modeller/primitives/ConeObject.h"
#include "modeller/solids/ENTITY_FLOORPLAN.h"
#include "modeller/view3d/ActiveThreeDrawWindow.h"
#include "modeller/annotations/Annotation.h"
#include "modeller/annotations/AnnotationStore.h"
#include "modeller/view3d/ModelWindow.h"
#include "modeller/view3d/OglClass.h"
#include "modeller/view3d/ThreeDrawFrame.h"

#include <QApplication>
#include <QGuiApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QOpenGLContext>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QPointer>
#include <QResizeEvent>
#include <QSplitter>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

// Drives a model window through its own calls and checks what its plan pane, annotation store,
// tie-in cones and the active-window queries then report. The fixture takes the window and
// viewpoint node from its base, diverts the message callback into a recorded list and writes two
// minimal DXF files, which hook() hands to the window. Tests that cannot do without hooked plans
// skip themselves where planGlAvailable() says no. The toggle record, the tie-in answers and the
// export root stand at namespace scope, since the lambdas that use them capture nothing; the tests
// that read them set them afresh first.
class ModelWindowTest : public PipeRunTest {
public:
    void SetUp() override
    {
        PipeRunTest::SetUp();
        // The callback in place before is kept so that TearDown can put it back. Meanwhile each
        // message becomes a pair of text and kind, which lets a test compare exact wording without
        // a box coming up.
        previousSlot = setMessageCallback([](const char* text, int kind) {
            messages().emplace_back(text, kind);
            return 1;
        });
        // A folder of the test's own: tests run side by side in processes of
        // their own and would otherwise share, write and remove these files.
        ASSERT_TRUE(folder.isValid());
        // The slash is added once here, so that file names can be joined on directly.
        dir = folder.path().toStdString() + "/";
        planA = dir + "modelWindowPlanA.dxf";
        planB = dir + "modelWindowPlanB.dxf";
        // Group code 0 with the value EOF is the end mark of a DXF file. A file with nothing else
        // in it holds no drawing, yet the plan reader takes it, as the hook() calls that expect 0
        // show.
        for (const std::string& file : {planA, planB}) std::ofstream(file) << "0\nEOF\n";
    }
    void TearDown() override
    {
        std::remove(planA.c_str());
        std::remove(planB.c_str());
        setMessageCallback(previousSlot);
        PipeRunTest::TearDown();
    }
    // Hooks a plan with one fixed box, 10 by 10 by 3, so the tests vary only the file. The
    // window's own code comes back: 0 for a plan hooked, 2 for a file that could not be read, in
    // which case the entity pointer stays as the caller set it.
    int hook(const std::string& file, ENTITY_FLOORPLAN*& entity)
    {
        const float lower[3] = {0, 0, 0};
        const float upper[3] = {10, 10, 3};
        return window->addHookedPlan(file, entity, 0.0f, 1.0f, true, lower, upper);
    }
    QTemporaryDir folder;
    std::string dir, planA, planB;
    MessageFunction previousSlot = nullptr;
};

// The hooked plans read their files through GL: under an X display only.
bool planGlAvailable()
{
    // Both halves are needed. DISPLAY tells of an X server, and Qt has a global share context only
    // if sharing was asked for before the application object was made. A session without DISPLAY
    // counts as having no GL here, even if it could draw by other means.
    return std::getenv("DISPLAY") != nullptr && QOpenGLContext::globalShareContext() != nullptr;
}

// Keeps the last values given to the storeToggles hook and how often it was called. The index
// starts at -2, which differs from the indexes the tests expect, so a hook that was not called
// cannot pass for one that stored plan 0.
struct StoredToggles {
    int calls = 0, planIndex = -2;
    bool sites = false, names = false, pictures = false;
};
StoredToggles storedToggles;

// Follows the plan list from empty and back. The count runs 0, then 1 with the empty plan, still 1
// when plan A takes its place, 2 with plan B, 1 when A is removed and 0 when B is.
TEST_F(ModelWindowTest, FirstPlanTakesTheEmptyPlanAndTheNextIsAdded)
{
    if (!planGlAvailable()) GTEST_SKIP() << "no X display with shared GL contexts";
    DXFHookedMultiWid* pane = window->getPlanPane();
    EXPECT_TRUE(pane->isMinimised()) << "a new frame starts small";
    EXPECT_EQ(window->getPlanCount(), 0);
    // False comes back both when the empty plan is added and when it is there already, so it is
    // the count, not the result, that tells the two cases apart.
    EXPECT_FALSE(window->initEmptyPlan());
    ASSERT_EQ(window->getPlanCount(), 1);
    ASSERT_NE(window->getEmptyPlan(), nullptr);
    EXPECT_FALSE(pane->isMinimised()) << "the first plan brings the frame back";
    ASSERT_EQ(pane->getPlanComboBox()->count(), 1);
    EXPECT_EQ(pane->getPlanComboBox()->itemText(0), "Empty Plan");
    EXPECT_FALSE(window->initEmptyPlan());
    EXPECT_EQ(window->getPlanCount(), 1) << "the empty plan is there already";

    // A file that cannot be read is told and adds nothing.
    messages().clear();
    ENTITY_FLOORPLAN* none = nullptr;
    // The message gives the bare file name, without the folder that was passed in.
    EXPECT_EQ(hook(dir + "noSuchPlan.dxf", none), 2);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(window->getPlanCount(), 1);
    ASSERT_FALSE(messages().empty());
    EXPECT_EQ(messages().back().first, "Failed to read DXF Plan: noSuchPlan.dxf");

    ENTITY_FLOORPLAN* a = nullptr;
    ASSERT_EQ(hook(planA, a), 0);
    ASSERT_NE(a, nullptr);
    // The first real plan takes over the empty plan's place and its combo box entry, so nothing is
    // appended and there is no empty plan left to find.
    EXPECT_EQ(window->getPlanCount(), 1) << "the empty plan was reused";
    EXPECT_EQ(window->getEmptyPlan(), nullptr);
    ASSERT_EQ(pane->getPlanComboBox()->count(), 1);
    EXPECT_EQ(pane->getPlanComboBox()->itemText(0), "modelWindowPlanA.dxf");
    DXFHooked* first = window->retrieveDxfHooked(a);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(window->getActivePlan(), first);
    // The viewer is a child of the pane's frame, so it is shown, sized and destroyed along with
    // that frame.
    EXPECT_EQ(first->getViewer()->parentWidget(), pane->getPlanFrame());

    ENTITY_FLOORPLAN* b = nullptr;
    ASSERT_EQ(hook(planB, b), 0);
    EXPECT_EQ(window->getPlanCount(), 2);
    EXPECT_EQ(window->getPlanEntities().size(), 2u);
    DXFHooked* second = window->retrieveDxfHooked(b);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(window->findHookedPlan("modelWindowPlanB.dxf"), second);
    EXPECT_EQ(window->getActivePlan(), second) << "a plan added goes on view";
    EXPECT_EQ(pane->getPlanComboBox()->currentIndex(), 1);
    // isVisibleTo asks whether the viewer would show if the pane did, so the check holds even
    // while the pane itself is not on screen.
    EXPECT_TRUE(second->getViewer()->isVisibleTo(pane));
    EXPECT_FALSE(first->getViewer()->isVisibleTo(pane));

    EXPECT_EQ(window->removeHookedPlan(first), 0);
    EXPECT_EQ(window->getPlanCount(), 1);
    EXPECT_EQ(window->retrieveDxfHooked(a), nullptr);
    EXPECT_EQ(window->getPlanEntities().size(), 1u);
    // A plan the window no longer holds is answered with 1, and the plan on view and the combo box
    // stay as they were.
    EXPECT_EQ(window->removeHookedPlan(first), 1);
    EXPECT_EQ(window->getActivePlan(), second);
    EXPECT_EQ(pane->getPlanComboBox()->count(), 1);

    // The last plan gone: no plan on view, toggles off, the frame small again.
    EXPECT_EQ(window->removeHookedPlan(second), 0);
    EXPECT_EQ(pane->getPlanComboBox()->count(), 0);
    EXPECT_EQ(window->getActivePlan(), nullptr);
    // The index is 0 both for the first plan and for no plan at all. Code that must tell them
    // apart has to look at the active plan for null.
    EXPECT_EQ(window->getActivePlanIndex(), 0);
    EXPECT_FALSE(pane->getScanSitesCheckBox()->isChecked());
    EXPECT_FALSE(pane->getPhotosCheckBox()->isChecked());
    EXPECT_TRUE(pane->isMinimised());
}

// Follows a toggle from the pane's check box to each hooked plan and on to the hook that stores it
// in the layout, then the other way, from a plan to the boxes when it comes on view.
TEST_F(ModelWindowTest, PlanFrameTogglesReachEveryPlanAndTheLayout)
{
    if (!planGlAvailable()) GTEST_SKIP() << "no X display with shared GL contexts";
    // The record outlives a test, so a repeated run in the same process would otherwise start from
    // old counts.
    storedToggles = StoredToggles();
    threeDrawMulti_c::PlanSettingsHooks hooks;
    hooks.storeToggles = [](threeDrawMulti_c*, int index, bool sites, bool names, bool pictures) {
        ++storedToggles.calls;
        storedToggles.planIndex = index;
        storedToggles.sites = sites;
        storedToggles.names = names;
        storedToggles.pictures = pictures;
    };
    // Setting the hooks returns the ones replaced. They are shared by the whole class of windows,
    // so they go back at the end of the test.
    const threeDrawMulti_c::PlanSettingsHooks previous = threeDrawMulti_c::setPlanSettingsHooks(hooks);
    ENTITY_FLOORPLAN* a = nullptr;
    ENTITY_FLOORPLAN* b = nullptr;
    ASSERT_EQ(hook(planA, a), 0);
    ASSERT_EQ(hook(planB, b), 0);
    DXFHookedMultiWid* pane = window->getPlanPane();
    DXFHooked* first = window->getHookedPlans()[0];
    DXFHooked* second = window->getHookedPlans()[1];
    // Indexes count from 0, so plan B, hooked second and put on view, is stored as 1. The hook has
    // thus run by the time hook() returns, before a box is touched.
    EXPECT_EQ(storedToggles.planIndex, 1) << "the layout holds the plan on view";
    EXPECT_TRUE(pane->getScanSitesCheckBox()->isChecked());

    // Unchecking "Scans" switches the sites off everywhere and disables "Names".
    pane->getScanSitesCheckBox()->setChecked(false);
    EXPECT_FALSE(first->getShowScanSites());
    EXPECT_FALSE(second->getShowScanSites());
    EXPECT_FALSE(pane->getScanNamesCheckBox()->isEnabled());
    EXPECT_FALSE(storedToggles.sites);
    pane->getScanSitesCheckBox()->setChecked(true);
    EXPECT_TRUE(pane->getScanNamesCheckBox()->isEnabled());
    pane->getPhotosCheckBox()->setChecked(true);
    EXPECT_TRUE(first->getShowPictures());
    EXPECT_TRUE(storedToggles.pictures);

    // Switching plans sets the boxes from the plan switched to.
    first->setShowNames(true);
    pane->changePlan(0);
    EXPECT_EQ(window->getActivePlan(), first);
    EXPECT_TRUE(pane->getScanNamesCheckBox()->isChecked());
    EXPECT_TRUE(second->getShowNames()) << "the toggles hold for every plan";
    EXPECT_EQ(storedToggles.planIndex, 0);

    // Nothing is stored while the plans are being built.
    const int calls = storedToggles.calls;
    window->setPlanSettingsBusy(true);
    // The box was ticked earlier, so this is a real change and would be stored if the window were
    // not marked busy.
    pane->getPhotosCheckBox()->setChecked(false);
    EXPECT_EQ(storedToggles.calls, calls);
    window->setPlanSettingsBusy(false);

    // The frame finds plans by the name after the last separator, exactly.
    EXPECT_EQ(pane->findDxfHooked("C:/plans/modelWindowPlanA.dxf"), first);
    EXPECT_EQ(pane->findDxfHooked("D:\\old\\modelWindowPlanB.dxf"), second);
    // Letter case counts: the plan was hooked as modelWindowPlanA.dxf, and this name has a small
    // w.
    EXPECT_EQ(pane->findDxfHooked("modelwindowplanA.dxf"), nullptr);
    EXPECT_EQ(pane->findDxfHooked("other.dxf"), nullptr);

    // Minimising and restoring, and the viewers follow the frame's size.
    pane->minMaxPlan();
    EXPECT_TRUE(pane->isMinimised());
    EXPECT_TRUE(window->isPlanPaneCollapsed());
    // A hidden frame gets its resize event only when shown: it is sent here.
    pane->resize(400, 300);
    QResizeEvent resized(QSize(400, 300), QSize());
    QCoreApplication::sendEvent(pane, &resized);
    // The viewer is given the plan area, not the whole pane. The area is as wide as the pane, 400,
    // and the next line checks that width alone.
    EXPECT_EQ(first->getViewer()->size(), pane->planAreaSize());
    EXPECT_EQ(pane->planAreaSize().width(), 400);
    // A plan added while the frame is small brings it back.
    const std::string planC = dir + "modelWindowPlanC.dxf";
    std::ofstream(planC) << "0\nEOF\n";
    ENTITY_FLOORPLAN* c = nullptr;
    ASSERT_EQ(hook(planC, c), 0);
    EXPECT_FALSE(pane->isMinimised());
    // TearDown removes plans A and B only, so a third file is removed by the test that wrote it.
    std::remove(planC.c_str());
    threeDrawMulti_c::setPlanSettingsHooks(previous);
}

TEST_F(ModelWindowTest, ClosingTheWindowTakesItsPlansWithIt)
{
    if (!planGlAvailable()) GTEST_SKIP() << "no X display with shared GL contexts";
    ENTITY_FLOORPLAN* a = nullptr;
    ASSERT_EQ(hook(planA, a), 0);
    ASSERT_EQ(window->getPlanCount(), 1);
    // A QPointer turns null when its widget is destroyed, so it can still be asked after the
    // window has gone, which a plain pointer could not.
    QPointer<QWidget> viewer(window->getHookedPlans()[0]->getViewer());
    // The node was made on this window, so it goes first.
    delete node;
    node = nullptr;
    delete window;
    EXPECT_TRUE(viewer.isNull()) << "the plan's viewer went with the window";
    // The fixture's two pointers get live objects again, so that whatever uses them after this
    // body does not meet deleted ones. The new window starts with no plans, which shows that the
    // list belonged to the old one.
    window = new threeDrawMulti_c(true);
    node = new RotVkNode(window, window->getRootNode(), "ViewNode");
    EXPECT_EQ(window->getPlanCount(), 0);
}

// On the workspace the plan frame lies under the 3D view in the frame's
// splitter, small until the first plan comes, and goes with the window.
TEST_F(ModelWindowTest, TheFrameHoldsThePlanPaneUnderTheViewSmallUntilAPlanComes)
{
    // Showing a GL view on the offscreen platform takes the process down.
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        GTEST_SKIP() << "a shown GL view needs a display platform";
    // The splitter hands out real sizes only once it has been laid out, so the frame needs a
    // parent that is shown and has room.
    QWidget background;
    background.resize(800, 600);
    background.show();
    auto owned = std::make_unique<threeDrawMulti_c>(true);
    // The plain pointer is taken before ownership moves into the frame; afterwards the unique_ptr
    // is empty. It stays good until the frame is deleted.
    threeDrawMulti_c* model = owned.get();
    auto* frame = new ThreeDrawFrame(&background, std::move(owned), "site.sat", 400, 400);
    auto* splitter = qobject_cast<QSplitter*>(frame->getOglClass()->parentWidget());
    ASSERT_NE(splitter, nullptr);
    EXPECT_EQ(splitter->orientation(), Qt::Vertical);
    // With collapsing off, dragging the handle cannot squeeze either pane to nothing.
    EXPECT_FALSE(splitter->childrenCollapsible());
    ASSERT_EQ(splitter->count(), 2);
    EXPECT_EQ(splitter->widget(0), frame->getOglClass());
    QPointer<DXFHookedMultiWid> pane(model->getPlanPane());
    EXPECT_EQ(splitter->widget(1), pane.data());
    EXPECT_TRUE(model->isPlanPaneCollapsed());
    // Showing and laying out widgets partly waits for posted events, so these are run before the
    // sizes are read.
    QApplication::processEvents();
    QList<int> sizes = splitter->sizes();
    ASSERT_EQ(sizes.size(), 2);
    // The bound is a ratio, since exact heights depend on style and fonts. Heights of 380 over 20
    // pass as small, 380 being more than 100; after the first plan 300 over 100 pass, 300 being
    // less than 500.
    EXPECT_GT(sizes[0], 5 * sizes[1]) << "kept small";
    if (planGlAvailable()) {
        EXPECT_FALSE(model->initEmptyPlan());
        EXPECT_FALSE(model->isPlanPaneCollapsed());
        QApplication::processEvents();
        sizes = splitter->sizes();
        EXPECT_LT(sizes[0], 5 * sizes[1]) << "given its room with the first plan";
    }
    // Deleted while the background still stands. The pane going too shows that the frame took the
    // window, and the window its pane, with it.
    delete frame;
    EXPECT_TRUE(pane.isNull());
}

// A new viewpoint has every hooked plan fetch its scan sites again (their
// current and loaded colours follow).
TEST_F(ModelWindowTest, AViewpointChangeHasThePlansFetchTheirScanSitesAgain)
{
    if (!planGlAvailable()) GTEST_SKIP() << "no X display with shared GL contexts";
    ENTITY_FLOORPLAN* a = nullptr;
    ASSERT_EQ(hook(planA, a), 0);
    DXFHooked* plan = window->getHookedPlans().at(0);
    // The same limits go to the count below, which makes sure that one site is in range before
    // anything is drawn.
    plan->getHookedData()->setScanSitesLimits(-5, 5);
    auto* site = new RotVkNode(window, node, "ViewNode");
    site->setName("s1.wzc");
    ASSERT_EQ(threeDrawClass_c::countScanSites(window, -5, 5), 1);
    DXFViewerP* viewer = plan->getViewer();
    // The flag is cleared by drawing, so the plan is drawn once off screen. Without that clean
    // start, the check after the change of viewpoint would prove nothing.
    ASSERT_TRUE(viewer->openOffscreen(QOpenGLContext::globalShareContext(), 100, 100));
    viewer->redraw();
    ASSERT_FALSE(plan->areScanSitesDirty());
    // The change only marks the sites as out of date, and the flag is still up when the call
    // returns.
    window->setViewpointNode(node);
    EXPECT_TRUE(plan->areScanSitesDirty());
    // The window is made to let go of the node, so that it is not left pointing at it when the
    // nodes are destroyed.
    window->setViewpointNode(nullptr);
    // A node does not own its child nodes.
    delete site;
}

// Coordinates are held as typed text, not as numbers, so that a test can leave one empty. With
// accept false the fields are still filled in, and the dialog is then cancelled.
struct TieInAnswer {
    std::string label, x, y, z;
    bool accept;
};
std::vector<TieInAnswer> tieInAnswers;
// Index of the next answer, and so also the number of answers used. A cancel for want of an answer
// does not add to it.
std::size_t tieInAsked = 0;

// Answers the "Enter Point" dialog each time it is up, in turn; with no
// answer left it is cancelled.
class TieInAnswerer : public QObject {
public:
    // addTieIn does not return while its dialog is up, so the test cannot fill it in from its own
    // code. The timer fires inside the dialog's event loop instead, which is why an answerer has
    // to exist before addTieIn is called.
    TieInAnswerer()
    {
        connect(&timer, &QTimer::timeout, this, [] {
            EnterPointDlg* d = enterPointDialog();
            if (d == nullptr || !d->isVisible()) return;
            // Without this a dialog asked for once too often would wait for ever and hang the
            // test.
            if (tieInAsked >= tieInAnswers.size()) {
                d->reject();
                return;
            }
            // The index moves on before the dialog closes, so the next time it comes up it meets
            // the next answer.
            const TieInAnswer& a = tieInAnswers[tieInAsked++];
            d->labelLineEdit->setText(QString::fromStdString(a.label));
            d->xBox->setText(QString::fromStdString(a.x));
            d->yBox->setText(QString::fromStdString(a.y));
            d->zBox->setText(QString::fromStdString(a.z));
            if (a.accept)
                d->accept();
            else
                d->reject();
        });
        // An interval of 0 fires on each pass of the event loop; passes that find no visible
        // dialog do nothing.
        timer.start(0);
    }

private:
    QTimer timer;
};

TEST_F(ModelWindowTest, ASecondTieInWithALabelInUseAsksAgainUntilCancelled)
{
    // The store is made on demand: there is none until the first tie-in is added.
    EXPECT_FALSE(window->hasAnnotationStore());
    TieInAnswerer answerer;
    tieInAnswers = {{"T1", "1", "2", "3", true}};
    tieInAsked = 0;
    ASSERT_TRUE(addTieIn(window, nullptr));
    ASSERT_TRUE(window->hasAnnotationStore());
    ASSERT_EQ(window->getAnnotationStore()->count(), 1u);
    Annotation* t = window->getAnnotationStore()->firstAnnotation();
    ASSERT_NE(t, nullptr);
    EXPECT_STREQ(t->getName(), "T1");

    messages().clear();
    // One call of addTieIn uses up the whole list. The first three answers are turned down for
    // different reasons, and only the cancel ends the loop, with false.
    tieInAnswers = {
        {"", "1", "2", "3", true},     // no label: asked again
        {"T2", "1", "", "3", true},    // badly formed: asked again
        {"T1", "0", "0", "1", true},   // in use: told, asked again
        {"T1", "0", "0", "1", false},  // cancelled
    };
    tieInAsked = 0;
    EXPECT_FALSE(addTieIn(window, nullptr));
    EXPECT_EQ(tieInAsked, 4u);
    EXPECT_EQ(window->getAnnotationStore()->count(), 1u);
    // Only the label in use goes through the message callback. The other two complaints are looked
    // for with shows().
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0].first, "That label is already in use for a tie-in.");
    EXPECT_TRUE(shows("A label must be supplied"));
    EXPECT_TRUE(shows("Badly formed position"));

    // A single-scan window has no tie-ins.
    threeDrawSingle_c single;
    // The answers above are still in the list, so a dialog that came up would be answered and the
    // index would leave 0. Its staying there shows the window is refused before anything is asked.
    tieInAsked = 0;
    EXPECT_FALSE(addTieIn(&single, nullptr));
    EXPECT_EQ(tieInAsked, 0u);
}

// A tie-in takes as its scans the converted scans of every viewpoint whose
// scanner stands less than 15 units away in the world, nearest first.
TEST_F(ModelWindowTest, ATieInTakesTheConvertedScansNearItInTheWorldNearestFirst)
{
    struct Placed {
        RotVkNode* parent;
        const char* name;
        Vector at;
    };
    auto* second = new RotVkNode(window, window->getRootNode(), "ViewNode");
    second->setName("Station 2");
    // This viewpoint stands at y = 10, so a scan placed at y = 2 below it is at y = 12 in the
    // world.
    second->setTransform(Vector(0, 0, 0), Vector(0, 10, 0));
    second->refreshMatrices();
    std::vector<RotVkNode*> made;
    // Measured from the tie-in at the origin, near.wzc is 3 away and other.wzc 12, so both are
    // taken in that order. far.wzc at 30 is beyond 15, and raw.wzs, though nearest at 1, is not a
    // converted scan.
    for (const Placed& p : {Placed{node, "far.wzc", Vector(30, 0, 0)}, Placed{node, "near.wzc", Vector(3, 0, 0)},
                            Placed{node, "raw.wzs", Vector(1, 0, 0)}, Placed{second, "other.wzc", Vector(0, 2, 0)}}) {
        auto* scan = new ImageNode(window, p.parent, "ImageNode");
        scan->setName(p.name);
        scan->setTransform(Vector(0, 0, 0), p.at);
        scan->refreshMatrices();
        made.push_back(scan);
    }
    TieInAnswerer answerer;
    tieInAnswers = {{"T1", "0", "0", "0", true}};
    tieInAsked = 0;
    ASSERT_TRUE(addTieIn(window, nullptr));
    Annotation* tieIn = window->getAnnotationStore()->firstAnnotation();
    ASSERT_NE(tieIn, nullptr);
    std::vector<std::string> parents;
    for (const AnnotationParent& parent : tieIn->parents()) {
        parents.push_back(parent.scanName);
        EXPECT_FALSE(parent.verified) << parent.scanName;  // none loaded
    }
    // "other.wzc" lies 12 away through its viewpoint, 2 away in its own.
    EXPECT_EQ(parents, (std::vector<std::string>{"near.wzc", "other.wzc"}));
    // No scan is loaded, so the file lists none.
    EXPECT_NE(window->getAnnotationStore()->fileText().find("LoadedScansCount,0\n"), std::string::npos);
    window->getAnnotationStore()->removeTieIn("T1");
    // A node does not own its child nodes.
    for (RotVkNode* scan : made) delete scan;
    // Deleted after its child scan in the loop above, so the scan does not outlive its parent.
    delete second;
}

// Cones are found by their label: it names the entity with "Tie-In_" in front, and renaming and
// deleting take the bare label.
TEST_F(ModelWindowTest, FirstTieInConeMakesItsGroupTheSecondReusesIt)
{
    const int before = window->getNamedStateCount();
    ThreeDEntity* c1 = window->addTieInCone({Vector(0, 0, 0), Vector(0, 0, 1), 0.1, "A"});
    ASSERT_NE(c1, nullptr);
    EXPECT_STREQ(c1->getName(), "Tie-In_A");
    ThreeDEntity* group = c1->getParentEntity();
    ASSERT_NE(group, nullptr);
    EXPECT_STREQ(group->getName(), "Tie-In Cones");
    EXPECT_EQ(group->getAttributeMap().at("Equipment"), "Equipment");
    RGBColour colour;
    ASSERT_TRUE(c1->getColour(colour));
    EXPECT_EQ(colour.red, 1.0);
    EXPECT_EQ(colour.green, 0.0);
    EXPECT_TRUE(window->isModified());
    const int afterFirst = window->getNamedStateCount();
    // Adding a cone records at least one named state; the test leaves open how many.
    EXPECT_GT(afterFirst, before);

    ThreeDEntity* c2 = window->addTieInCone({Vector(1, 0, 0), Vector(1, 0, 1), 0.1, "B"});
    ASSERT_NE(c2, nullptr);
    EXPECT_EQ(c2->getParentEntity(), group);

    EXPECT_TRUE(window->renameTieInCone("B", "C"));
    EXPECT_STREQ(c2->getName(), "Tie-In_C");
    // No cone answers to B after the rename, so a second try changes nothing and returns false.
    EXPECT_FALSE(window->renameTieInCone("B", "D"));
    window->deleteTieInCone("A");
    // Of the two cones, A is deleted and the one now labelled C is left. c1 must not be used from
    // here on.
    EXPECT_EQ(group->getChildren().count, 1);
}

RotVkNode* exportedFrom = nullptr;

TEST_F(ModelWindowTest, TheAnnotationStoreAnswersToItsModelWindow)
{
    AnnotationStore* store = window->getAnnotationStore();
    AnnotationWindow* view = store->getWindow();
    ASSERT_NE(view, nullptr) << "the store reaches its window";
    EXPECT_FALSE(view->isScanLoaded("scans\\none.wzc"));
    view->loadScan("scans\\none.wzc");  // no such scan: nothing happens
    view->showScan("scans\\none.wzc", 1);

    exportedFrom = nullptr;
    auto previous = nodeMenuHooks().exportNodesAndTargets;
    // The hook table is shared by the whole process, so the entry is saved first and put back once
    // the call has been checked.
    nodeMenuHooks().exportNodesAndTargets = [](RotVkNode* root) { exportedFrom = root; };
    view->exportNodesAndTargets();
    // The view passes on the root node of the window that owns the store, so the export covers the
    // whole tree.
    EXPECT_EQ(exportedFrom, window->getRootNode());
    nodeMenuHooks().exportNodesAndTargets = previous;
}

TEST_F(ModelWindowTest, ActiveModelQueriesAnswerForModelWindowsOnly)
{
    // A marker value: it shows that the name is left alone when there is no plan to report.
    std::string name = "unchanged";
    setActiveThreeDrawWindow(nullptr);
    EXPECT_EQ(getActiveModelPlan(name), nullptr);
    EXPECT_EQ(name, "unchanged");
    // 1 is the answer both for no active window and for a single-scan one; a model window gives
    // -1.
    EXPECT_EQ(getActiveModelDatabaseIndex(), 1);

    threeDrawSingle_c single;
    setActiveThreeDrawWindow(&single);
    EXPECT_EQ(getActiveModelDatabaseIndex(), 1);
    EXPECT_EQ(getActiveModelPlan(name), nullptr);

    window->setHolderName("model.sat");
    setActiveThreeDrawWindow(window);
    EXPECT_EQ(getActiveModelDatabaseIndex(), -1);
    // Asking for the database index does not bring an annotation store into being.
    EXPECT_FALSE(window->hasAnnotationStore());
    if (planGlAvailable()) {
        ENTITY_FLOORPLAN* a = nullptr;
        ASSERT_EQ(hook(planA, a), 0);
        EXPECT_EQ(getActiveModelPlan(name), window->retrieveDxfHooked(a));
        // The name reported is the window's holder name, not the file name of the plan.
        EXPECT_EQ(name, "model.sat");
    }
    // The active window is a plain process-wide pointer, so it is cleared before the fixture's
    // window goes.
    setActiveThreeDrawWindow(nullptr);
}

}  // namespace
