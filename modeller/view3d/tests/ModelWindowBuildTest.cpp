// A model window built from a read entity list: its busy state and the
// building switch while it builds, and the plan view the model's layout
// settings keep.
#include "modeller/model/tests/window/ModelTreeFixture.h"

#include "modeller/model/ImageNode.h"
#include "modeller/model/ModelServices.h"
#include "modeller/shell/BrowserEntries.h"
#include "modeller/shell/ComponentsBrowser.h"
#include "modeller/shell/GenericListView.h"
#include "modeller/view3d/ActiveThreeDrawWindow.h"
#include "modeller/view3d/ModelBuild.h"
#include "modeller/view3d/ThreeDrawClass.h"

#include "kernel/ENTITY_LIST.h"
#include "scan/images/XYZImage.h"

#include <QMainWindow>
#include <QTabWidget>
#include <QTreeWidgetItem>

#include <algorithm>

#include "modeller/shell/EntityListViewItem.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

int togglesStored = 0;
void countToggles(threeDrawMulti_c*, int, bool, bool, bool) { ++togglesStored; }

struct SeenDuringBuild {
    bool called = false;
    bool building = false;
    int togglesStored = 0;
};
SeenDuringBuild seen;
StoredPlanView viewToGive;
bool giveView = false;

bool storedView(threeDrawMulti_c* window, StoredPlanView& view)
{
    seen.called = true;
    seen.building = isBuildingModel();
    const int before = togglesStored;
    window->storePlanDisplaySettings(true, true, true);
    seen.togglesStored = togglesStored - before;
    if (giveView) view = viewToGive;
    return giveView;
}

class ModelWindowBuildTest : public ModelTreeTest {
protected:
    void SetUp() override
    {
        ModelTreeTest::SetUp();
        testApplication();
        togglesStored = 0;
        seen = {};
        giveView = false;
        threeDrawMulti_c::PlanSettingsHooks hooks;
        hooks.storeToggles = countToggles;
        previousHooks = threeDrawMulti_c::setPlanSettingsHooks(hooks);
        previousSource = setStoredPlanViewSource(storedView);
        window = std::make_unique<threeDrawMulti_c>(false);
    }
    void TearDown() override
    {
        setActiveThreeDrawWindow(nullptr);
        window.reset();
        setStoredPlanViewSource(previousSource);
        threeDrawMulti_c::setPlanSettingsHooks(previousHooks);
        ModelTreeTest::TearDown();
    }
    std::unique_ptr<threeDrawMulti_c> window;
    threeDrawMulti_c::PlanSettingsHooks previousHooks;
    StoredPlanViewSource previousSource = nullptr;
};

TEST_F(ModelWindowBuildTest, TheWindowIsBusyAndTheSwitchOnOnlyWhileItBuilds)
{
    ENTITY_LIST list;
    EXPECT_FALSE(isBuildingModel());
    EXPECT_EQ(window->buildFromEntityList(list), 1);
    ASSERT_TRUE(seen.called);
    EXPECT_TRUE(seen.building);
    // Nothing the build does to the plans reaches the layout settings.
    EXPECT_EQ(seen.togglesStored, 0);
    EXPECT_FALSE(isBuildingModel());
    window->storePlanDisplaySettings(true, false, true);
    EXPECT_EQ(togglesStored, 1);
}

TEST_F(ModelWindowBuildTest, AStoredPlanViewIsAppliedAndItsPlanMadeActive)
{
    ENTITY_LIST list;
    giveView = true;
    viewToGive.x = 4;
    viewToGive.y = 5;
    viewToGive.z = 6;
    viewToGive.zoom = 2.5f;
    viewToGive.planIndex = 0;
    window->buildFromEntityList(list);
    ASSERT_EQ(window->getPlanCount(), 1);
    EXPECT_EQ(window->getActivePlanIndex(), 1);
    // The plan's view is the model view's eye.
    const Vector eye = window->getEyePosition();
    EXPECT_DOUBLE_EQ(eye.x, 4.0);
    EXPECT_DOUBLE_EQ(eye.y, 5.0);
    EXPECT_DOUBLE_EQ(eye.z, 6.0);
}

// A stored zoom of 0 is no view: the plans keep the view they were made
// with (the scan-site fitting leaves a model without sites alone).
TEST_F(ModelWindowBuildTest, AStoredPlanViewWithoutZoomIsNotApplied)
{
    ENTITY_LIST list;
    giveView = true;
    viewToGive.zoom = 0;
    viewToGive.x = 4;
    window->buildFromEntityList(list);
    ASSERT_EQ(window->getPlanCount(), 1);
    EXPECT_NE(window->getEyePosition().x, 4.0);
}

TEST_F(ModelWindowBuildTest, TheLoadedScansOfTheTreeBecomeItsPointGridsOnce)
{
    auto* viewpoint = new RotVkNode(window.get(), window->getRootNode(), "ViewNode");
    auto* loaded = new ImageNode(window.get(), viewpoint, "ImageNode");
    auto* image = new XYZImage;
    ASSERT_TRUE(image->allocateGrid(4, 3, true, true, true));
    loaded->adoptImage(image);
    new ImageNode(window.get(), viewpoint, "ImageNode");  // not loaded
    window->removePointGrid(image);

    ENTITY_LIST list;
    window->buildFromEntityList(list);
    const auto& grids = window->getPointGrids();
    EXPECT_EQ(std::count(grids.begin(), grids.end(), image), 1);
    EXPECT_EQ(std::count(grids.begin(), grids.end(), nullptr), 0);
    // A second build lists it no second time.
    window->buildFromEntityList(list);
    EXPECT_EQ(std::count(window->getPointGrids().begin(), window->getPointGrids().end(), image), 1);
}

// The window's page in the components browser: the root's row is made on
// it and the browser shows it.
TEST_F(ModelWindowBuildTest, TheBrowserPageGetsTheRootsRowAndIsShown)
{
    QMainWindow mainWindow;
    ComponentsBrowser browser(&mainWindow, 248, 572, nullptr, nullptr);
    ComponentsBrowserPage* first = browser.addPage("first");
    ComponentsBrowserPage* page = browser.addPage("plant");
    browser.tabWidget()->setCurrentWidget(first->getPageWidget());
    ASSERT_EQ(window->getRootNode()->getListViewItem(false), nullptr);

    window->setBrowserPage(page);
    EXPECT_NE(window->getRootNode()->getListViewItem(false), nullptr);
    EXPECT_EQ(browser.tabWidget()->currentWidget(), page->getPageWidget());
    // The rows go with the window, before their list.
    setActiveThreeDrawWindow(nullptr);
    window.reset();
}

// A new model's "Survey" viewpoint, made before the window has its page,
// is listed under the root once the page comes; the fixed nodes are not.
TEST_F(ModelWindowBuildTest, ANewModelsSurveyIsListedWhenThePageComes)
{
    QMainWindow mainWindow;
    ComponentsBrowser browser(&mainWindow, 248, 572, nullptr, nullptr);
    ComponentsBrowserPage* page = browser.addPage("plant");
    setActiveThreeDrawWindow(nullptr);
    window = std::make_unique<threeDrawMulti_c>(true);
    RotVkNode* root = window->getRootNode();
    ASSERT_NE(root, nullptr);
    RotVkNode* survey = nullptr;
    for (int i = 0; i < root->getChildCount(); ++i)
        if (std::string(root->getChildNode(i)->getName()) == "Survey") survey = root->getChildNode(i);
    ASSERT_NE(survey, nullptr);
    EXPECT_EQ(survey->getListViewItem(false), nullptr);

    window->setBrowserPage(page);
    ASSERT_NE(survey->getListViewItem(false), nullptr);
    EXPECT_EQ(survey->getListViewItem(false)->parent(), root->getListViewItem(false));
    EXPECT_EQ(window->getCloudBasket()->getListViewItem(false), nullptr);
    EXPECT_EQ(window->getClipboard()->getListViewItem(false), nullptr);
    setActiveThreeDrawWindow(nullptr);
    window.reset();
}

TEST_F(ModelWindowBuildTest, ClosingTheWindowEmptiesTheObjectInfoPage)
{
    QMainWindow mainWindow;
    ComponentsBrowser browser(&mainWindow, 248, 572, nullptr, nullptr);
    ASSERT_NE(browser.getInfoPage(), nullptr);
    GenericListView* info = browser.getInfoPage()->getListView();
    new QTreeWidgetItem(info, QStringList{"Name", "pump"});
    ASSERT_GT(info->topLevelItemCount(), 0);
    setActiveThreeDrawWindow(nullptr);
    window.reset();
    EXPECT_EQ(info->topLevelItemCount(), 0);
}

// The model's page is the one shown; closing the model takes it away while
// it is current.
TEST_F(ModelWindowBuildTest, TheShownPageOfAModelCanBeRemoved)
{
    QMainWindow mainWindow;
    ComponentsBrowser browser(&mainWindow, 248, 572, nullptr, nullptr);
    browser.addPage("first");
    ComponentsBrowserPage* page = browser.addPage("plant");
    window->setBrowserPage(page);
    const int pages = browser.pageCount();
    setActiveThreeDrawWindow(nullptr);
    window.reset();
    EXPECT_TRUE(browser.removePage(page));
    EXPECT_EQ(browser.pageCount(), pages - 1);
}

std::vector<std::string> progressTitles;
int noteProgress(const char* title, int, bool)
{
    progressTitles.emplace_back(title != nullptr ? title : "");
    return 1;  // no meter: nothing to step
}
std::string registrationTask() { return "Registration"; }
std::string structureTask() { return "Structure"; }

// The registration icons are worked out again only where the task shows them.
TEST_F(ModelWindowBuildTest, TheTrafficLightsAreUpdatedInTheRegistrationTaskOnly)
{
    const struct {
        CurrentTaskEntry task;
        bool updated;
    } cases[] = {{registrationTask, true}, {structureTask, false}};
    for (const auto& c : cases) {
        progressTitles.clear();
        const CurrentTaskEntry previousTask = setCurrentTaskEntry(c.task);
        const ProgressStartFunction previousStart = setProgressStartCallback(noteProgress);
        ENTITY_LIST list;
        window->buildFromEntityList(list);
        setProgressStartCallback(previousStart);
        setCurrentTaskEntry(previousTask);
        const bool updated = std::find(progressTitles.begin(), progressTitles.end(), "Updating Traffic Lights") !=
                             progressTitles.end();
        EXPECT_EQ(updated, c.updated) << c.task();
    }
}

}  // namespace
