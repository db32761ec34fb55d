/*
 * Checks the popup menus of the model tree's nodes: the entries of the three lists, which of them
 * are hidden for a given node, task and clipboard, and what running an entry does to the tree.
 * Entries are addressed by position, so a change in a list's order shifts the numbers used here.
 * The task name and the answer to questions are file-level variables read through callbacks, which
 * lets a test change them between two calls.
 */
#include "ModelTreeFixture.h"

#include "modeller/model/ImageNode.h"
#include "modeller/model/NodeMenus.h"
#include "modeller/shell/BrowserEntries.h"
#include "modeller/shell/GenericListView.h"

#include <QApplication>

#include <iterator>
#include <memory>

namespace {
// The callback installed in SetUp reads this at each call, so a test switches the task by
// assigning here. SetUp puts the value back for the next test.
std::string currentTask = "Registration";

class NodeMenusTest : public ModelTreeTest {
protected:
    void SetUp() override
    {
        ModelTreeTest::SetUp();
        // The list view made next is a widget and needs an application. A skip leaves list null,
        // and TearDown still runs.
        if (testApplication() == nullptr) GTEST_SKIP() << "no widget application in this process";
        list = std::make_unique<GenericListView>(nullptr, nullptr, 0, nullptr, "model page");
        currentTask = "Registration";
        setCurrentTaskEntry([] { return currentTask; });
    }
    void TearDown() override
    {
        // The task callback and the clipboard outlive the fixture, so a node copied by one test
        // would otherwise still count as something to paste in the next.
        setCurrentTaskEntry(nullptr);
        nodeClipboard().clear();
        ModelTreeTest::TearDown();
    }

    // Calls idItem on the root and its direct children only. Nodes a test adds later are not
    // covered, which is why the filter test calls it on v and scan itself.
    std::unique_ptr<threeDrawMulti_c> window()
    {
        auto w = std::make_unique<threeDrawMulti_c>();
        w->setBrowserList(list.get());
        w->getRootNode()->idItem();
        for (int i = 0; i < w->getRootNode()->getChildCount(); ++i) w->getRootNode()->getChildNode(i)->idItem();
        return w;
    }

    // Owned here while a window gets only a plain pointer. A test's local window is destroyed
    // before the fixture, so the list outlives it.
    std::unique_ptr<GenericListView> list;
};

// Walks from the front of the list. i must be below its size, since std::next does not check.
std::string text(PopFunctionList& list, int i) { return std::next(list.begin(), i)->text; }

bool hidden(const std::vector<int>& filter, int i) { return std::find(filter.begin(), filter.end(), i) != filter.end(); }

int answer = 1;
int answerWith(const char*, int) { return answer; }
}  // namespace

TEST_F(NodeMenusTest, ListsInTheirOrder)
{
    buildNodeMenus();
    EXPECT_EQ(worldViewMenuEntries().size(), 17u);
    EXPECT_EQ(viewpointMenuEntries().size(), 19u);
    EXPECT_EQ(scanNodeMenuEntries().size(), 25u);
    EXPECT_EQ(text(worldViewMenuEntries(), 3), "Pa&ste");
    // Separators take up an index too: with one at 2, paste stands at 3.
    EXPECT_TRUE(std::next(worldViewMenuEntries().begin(), 2)->separator);
    EXPECT_EQ(text(viewpointMenuEntries(), 8), "Pa&ste");
    EXPECT_EQ(text(viewpointMenuEntries(), 10), "&Delete");
    EXPECT_EQ(text(scanNodeMenuEntries(), 24), "Export as CRD");
}

TEST_F(NodeMenusTest, FiltersFollowTheNodeAndTheTask)
{
    auto w = window();
    RotVkNode* survey = w->getRootNode()->getChildNode(2);
    RotVkNode* v = addViewpoint(*w, "V");
    v->idItem();
    auto* scan = new ImageNode(w.get(), v, "ImageNode");
    scan->setName("d\\s.wzc");
    scan->idItem();

    // Building the filter also sets the text of viewpoint entry 0 for that node, so the text has
    // to be read after the call and before the next one.
    std::vector<int> filter = createMenuFiltersCmpBrsrNodes(survey);
    EXPECT_EQ(text(viewpointMenuEntries(), 0), "Load Survey");
    EXPECT_TRUE(hidden(filter, 6));  // no copy of the survey viewpoint
    filter = createMenuFiltersCmpBrsrNodes(v);
    EXPECT_EQ(text(viewpointMenuEntries(), 0), "&Add Active Scan");
    EXPECT_FALSE(hidden(filter, 6));
    EXPECT_TRUE(hidden(filter, 8));  // nothing to paste
    // Entry 12 shows a node and 13 hides it, so a visible v has the first hidden and the second
    // open.
    EXPECT_TRUE(hidden(filter, 12));
    EXPECT_FALSE(hidden(filter, 13));
    EXPECT_TRUE(hidden(filter, 3));

    scan->copyToClipboard();
    EXPECT_FALSE(hidden(createMenuFiltersCmpBrsrNodes(v), 8));
    filter = createMenuFiltersCmpBrsrNodes(w->getRootNode());
    EXPECT_TRUE(hidden(filter, 3));    // a scan node is not pasted on the world view
    EXPECT_FALSE(hidden(filter, 12));  // a scan file in a viewpoint from index 3 on
    filter = createMenuFiltersCmpBrsrNodes(scan);
    EXPECT_FALSE(hidden(filter, 0));  // load
    EXPECT_TRUE(hidden(filter, 2));   // unload
    EXPECT_FALSE(hidden(filter, 6));
    EXPECT_TRUE(hidden(filter, 22));

    // Under this task the viewpoint list keeps only hiding (13) and placement (15), and the world
    // list still offers its placement entry (7).
    currentTask = "Pipework";
    filter = createMenuFiltersCmpBrsrNodes(v);
    for (int i = 0; i < 19; ++i) EXPECT_EQ(hidden(filter, i), i != 13 && i != 15) << i;
    filter = createMenuFiltersCmpBrsrNodes(w->getRootNode());
    EXPECT_FALSE(hidden(filter, 7));
    EXPECT_TRUE(hidden(filter, 0));
}

TEST_F(NodeMenusTest, RunningEntries)
{
    setMessageCallback(answerWith);
    auto w = window();
    RotVkNode* world = w->getRootNode();
    RotVkNode* v = addViewpoint(*w, "V");
    // Copy (viewpoint list 6), paste onto the world view (world list 3).
    EXPECT_EQ(runNodeMenuEntry(v, 1, 6, false), 1);
    EXPECT_EQ(runNodeMenuEntry(world, 0, 3, false), 1);
    // Three nodes of the window's own, V and the copy make five. The copy is appended, so it
    // stands at index 4.
    EXPECT_EQ(world->getChildCount(), 5);
    EXPECT_STREQ(world->getChildNode(4)->getName(), "V copy");
    // Hide and show.
    runNodeMenuEntry(v, 1, 13, false);
    EXPECT_FALSE(v->isVisible());
    runNodeMenuEntry(v, 1, 12, false);
    EXPECT_TRUE(v->isVisible());
    // Delete asks first.
    answer = 0;
    EXPECT_EQ(runNodeMenuEntry(v, 1, 10, false), 0);
    EXPECT_EQ(world->getChildCount(), 5);
    answer = 1;
    EXPECT_EQ(runNodeMenuEntry(v, 1, 10, false), 1);
    EXPECT_EQ(world->getChildCount(), 4);
    EXPECT_EQ(runNodeMenuEntry(nullptr, 1, 10, false), 0);
    // A selection deleted at once.
    RotVkNode* a = addViewpoint(*w, "A");
    RotVkNode* b = addViewpoint(*w, "B");
    // The null in the selection is passed over: four nodes plus A and B are six, and the two
    // deletions bring the count back to four.
    runNodeMenuEntryOnSelection({a, nullptr, b}, 1, 10);
    EXPECT_EQ(world->getChildCount(), 4);
}
