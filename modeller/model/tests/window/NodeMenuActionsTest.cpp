/*
 * Runs the actions behind the node menus and checks their effect on the tree, on files and on the
 * messages shown. Tests call an action directly or through linkCallListView, whose first argument
 * here is 0 for the world view, 1 for a viewpoint and 2 for a scan node. Prompts, file dialogs and
 * survey reading go through replaceable entries, which the tests fill with stubs; several stubs
 * leave traces in calls() or messages(). The fixture takes these stubs out after each test, since
 * one left behind would answer for the next.
 */
#include "ModelTreeFixture.h"

#include "modeller/dialogs/RegistrationDlg.h"
#include "modeller/model/ImageNode.h"
#include "modeller/model/ModelItems.h"
#include "modeller/model/NodeMenuHooks.h"
#include "modeller/model/RegistrationTable.h"
#include "modeller/model/TreeRegistration.h"
#include "modeller/shell/EntityListViewItem.h"
#include "modeller/shell/GenericListView.h"
#include "modeller/shell/MainWindowServices.h"
#include "modeller/view3d/ActiveThreeDrawWindow.h"

#include "core/NativeFile.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

namespace {
class NodeMenuActionsTest : public ModelTreeTest {
protected:
    void SetUp() override
    {
        ModelTreeTest::SetUp();
        nodeMenuHooks() = NodeMenuHooks();
        calls().clear();
    }
    // Runs after the locals of the test body are gone, so tests that make a local window active
    // also clear that pointer themselves at their end.
    void TearDown() override
    {
        nodeMenuHooks() = NodeMenuHooks();
        surveyFileReader() = nullptr;
        setFileDialogEntry(nullptr);
        setActiveThreeDrawWindow(nullptr);
        ModelTreeTest::TearDown();
    }

    // A static list, so that lambdas without captures can record into it; being shared by the
    // tests, it is emptied in SetUp.
    static std::vector<std::string>& calls()
    {
        static std::vector<std::string> made;
        return made;
    }
    // Records the message as text and kind, storing a null text as an empty one, and answers 0,
    // which the actions tested here take as No.
    static int answerNo(const char* text, int kind)
    {
        messages().emplace_back(text != nullptr ? text : "", kind);
        return 0;
    }
};

std::vector<std::string> childNames(RotVkNode* node)
{
    std::vector<std::string> names;
    for (int i = 0; i < node->getChildCount(); ++i) names.push_back(node->getChildNode(i)->getName());
    return names;
}
}  // namespace

TEST_F(NodeMenuActionsTest, ScanFilesAreSortedByNameThenByTheirTrailingNumber)
{
    // Two keys make the order. By full path the files run zeta, alpha, scan2, scan10, scan1, so
    // the folder counts and /a/zeta precedes /b/alpha. The trailing number then decides: names
    // without one stay in front in path order, and the others follow as 1, 2, 10, compared by
    // value and not as text.
    std::vector<std::string> names = {"/d/scan10.wzc", "/c/scan2.wzc", "/e/scan1.wzc", "/a/zeta.wzc", "/b/alpha.wzc"};
    sortScanFileNames(names);
    EXPECT_EQ(names, (std::vector<std::string>{"/a/zeta.wzc", "/b/alpha.wzc", "/e/scan1.wzc", "/c/scan2.wzc",
                                               "/d/scan10.wzc"}));
}

TEST_F(NodeMenuActionsTest, EmptyViewpointsThroughTheirQuestion)
{
    threeDrawMulti_c w(false);
    RotVkNode* world = w.getRootNode();
    addViewpoint(w, "Viewpoint-2");
    EXPECT_EQ(world->addToTheseNodes(true), 0);  // nobody to ask: nothing made
    // The prompt gets its defaults by reference and may change them: the quantity goes from 1 to
    // 3. As "Viewpoint-2" exists, the new names are numbered 1, 3 and 4. Returning false cancels,
    // and nothing is made.
    nodeMenuHooks().createViewpointsPrompt = [](std::string& base, int& quantity) {
        EXPECT_EQ(base, "Viewpoint");
        EXPECT_EQ(quantity, 1);
        quantity = 3;
        return true;
    };
    EXPECT_EQ(world->linkCallListView(0, 0), 1);
    EXPECT_EQ(childNames(world), (std::vector<std::string>{"CloudBasket", "Clipboard", "Viewpoint-2", "Viewpoint-1",
                                                           "Viewpoint-3", "Viewpoint-4"}));
    nodeMenuHooks().createViewpointsPrompt = [](std::string&, int&) { return false; };
    EXPECT_EQ(world->addToTheseNodes(true), 0);
}

TEST_F(NodeMenuActionsTest, ViewpointsFromChosenScanFilesInOrder)
{
    threeDrawMulti_c w(false);
    setFileDialogEntry([](FileDialogRequest& request) {
        calls().push_back(request.caption.toStdString());
        // The files are chosen out of order, yet the nodes come as b1, b3, named without folder
        // and extension. The whole batch adds one named state; a dialog that returns an empty list
        // adds none.
        return QStringList{"/s/b3.wzc", "/s/b1.wzc"};
    });
    const int states = w.getNamedStateCount();
    EXPECT_EQ(w.getRootNode()->addToTheseNodes(false), 2);
    EXPECT_EQ(calls(), (std::vector<std::string>{"Select Image Files"}));
    EXPECT_EQ(childNames(w.getRootNode()), (std::vector<std::string>{"CloudBasket", "Clipboard", "b1", "b3"}));
    EXPECT_EQ(w.getNamedStateCount(), states + 1);
    setFileDialogEntry([](FileDialogRequest&) { return QStringList{}; });
    EXPECT_EQ(w.getRootNode()->addToTheseNodes(false), 0);
    EXPECT_EQ(w.getNamedStateCount(), states + 1);
}

TEST_F(NodeMenuActionsTest, SurveyFilesMakeSurveyNodesOrNothing)
{
    if (testApplication() == nullptr) GTEST_SKIP() << "no widget application in this process";
    // Declared before the window, so the list is destroyed after it.
    GenericListView list(nullptr, nullptr, browserPageRole, nullptr, "model page");
    threeDrawMulti_c w(false);
    w.setBrowserList(&list);
    w.getRootNode()->idItem();
    RotVkNode* survey = addViewpoint(w, "Survey");
    survey->idItem();
    ASSERT_EQ(survey->getBrowserItem()->kind, 124);

    // No file chosen: nothing stays.
    nodeMenuHooks().chooseSurveyFile = [](RotVkNode*, std::string&) { return false; };
    EXPECT_EQ(survey->addNode(true), nullptr);
    EXPECT_EQ(survey->getChildCount(), 0);

    nodeMenuHooks().chooseSurveyFile = [](RotVkNode*, std::string& path) {
        path = "C:/surveys/site.crd";
        return true;
    };
    // Static, so that the reader below can use it without a capture. It is the number of points
    // the reader reports: 0 makes addNode drop its new node, 2 lets it stay.
    static int pointsRead = 0;
    surveyFileReader() = [](RotVkNode*, const std::string& path) {
        calls().push_back(path);
        return pointsRead;
    };
    // A file that yields nothing: the node goes again.
    EXPECT_EQ(survey->addNode(true), nullptr);
    EXPECT_EQ(survey->getChildCount(), 0);
    pointsRead = 2;
    RotVkNode* node = survey->addNode(true);
    ASSERT_NE(node, nullptr);
    // The node is named after the file alone, while the reader is handed the full path.
    EXPECT_STREQ(node->getName(), "site.crd");
    EXPECT_EQ(node->getRegistrationState(), 200);
    ASSERT_NE(node->getBrowserItem(), nullptr);
    EXPECT_EQ(node->getBrowserItem()->kind, 140);
    EXPECT_EQ(calls().back(), "C:/surveys/site.crd");

    // An unlocked bundle with targets: the question, answered No, stops it.
    auto* bundle = new ImageNode(&w, survey, "ImageNode");
    bundle->setName("Bundle");
    bundle->setRegistrationState(201);
    bundle->idItem();
    // With state 201 and a target in the bundle, adding a survey file first asks. The answer 0
    // stops it, so the count stays at 2: "site.crd" and the bundle.
    bundle->getTargets()["T1"] = TargetPos("T1", FloatVector(1, 2, 3), FloatVector(), 0);
    setMessageCallback(answerNo);
    EXPECT_EQ(survey->addNode(true), nullptr);
    ASSERT_FALSE(messages().empty());
    EXPECT_EQ(messages().back().second, 3);
    // Searching backwards from position 0 can match only at the start, so this checks the opening
    // words and leaves the rest of the question free.
    EXPECT_EQ(messages().back().first.rfind("The Bundle is not locked.", 0), 0u);
    EXPECT_EQ(survey->getChildCount(), 2);
    // Detaches the list and removes the rows while both the list and the nodes still exist.
    w.setBrowserList(nullptr);
    w.getRootNode()->deleteBrowserItems();
}

TEST_F(NodeMenuActionsTest, AddingTheActiveScanNeedsASingleScanWindow)
{
    threeDrawMulti_c w(false);
    RotVkNode* v = addViewpoint(w, "V");
    EXPECT_EQ(v->addToThisNode(), 0);
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0], std::make_pair(std::string("No active Scan! Please select an active Scan."), 0));
    threeDrawSingle_c single;
    // Without an active window the call above ended in the message. With a single scan window
    // active, the action gets as far as the hook, which makes the node, and one named state is
    // added.
    setActiveThreeDrawWindow(&single);
    nodeMenuHooks().addActiveScan = [](RotVkNode* viewpoint) -> RotVkNode* {
        return new ImageNode(viewpoint->getWindow(), viewpoint, "ImageNode");
    };
    const int states = w.getNamedStateCount();
    EXPECT_EQ(v->linkCallListView(1, 0), 1);
    EXPECT_EQ(v->getChildCount(), 1);
    EXPECT_EQ(w.getNamedStateCount(), states + 1);
    setActiveThreeDrawWindow(nullptr);
}

TEST_F(NodeMenuActionsTest, RegistrationAndExportEntriesReachTheirOwners)
{
    testApplication();
    threeDrawMulti_c w(false);
    RotVkNode* v = addViewpoint(w, "V");
    auto* scan = new ImageNode(&w, v, "ImageNode");
    RotVkNode* reference = addViewpoint(w, "R");
    // The flag makes "R" the reference to which "V" is registered below.
    reference->setActiveViewpointFlag(true);
    NodeMenuHooks& hooks = nodeMenuHooks();
    hooks.exportNodesAndTargets = [](RotVkNode*) { calls().push_back("pxo"); };
    // Three entries run in turn, but only the export has a stub that records, so calls() holds one
    // item. The other two are seen through the registration table and the dialog.
    for (int entry : {2, 3, 18}) v->linkCallListView(1, entry);
    EXPECT_EQ(calls(), (std::vector<std::string>{"pxo"}));
    // "Register with Objects" opens the object registration for the viewpoint.
    ASSERT_NE(currentRegistrationTable(), nullptr);
    EXPECT_EQ(currentRegistrationTable()->getParentNode(), v);
    // "Register to Reference" binds the registration dialog to the pair; the
    // reference has no scan, so it is not shown.
    ASSERT_NE(registrationDialog(), nullptr);
    EXPECT_EQ(registrationDialog()->movingViewpoint, v);
    EXPECT_EQ(registrationDialog()->referenceViewpoint, reference);
    EXPECT_FALSE(registrationDialog()->isVisible());
    // The objects' registration belongs to viewpoints only.
    currentRegistrationTable()->setParentNode(nullptr);
    scan->registerWithObjects();
    EXPECT_EQ(currentRegistrationTable()->getParentNode(), nullptr);
}

TEST_F(NodeMenuActionsTest, TheBundlesCrdExportAsksBeforeOverwriting)
{
    threeDrawMulti_c w(false);
    RotVkNode* v = addViewpoint(w, "Survey");
    auto* bundle = new ImageNode(&w, v, "ImageNode");
    QTemporaryDir dir;
    // Static because the dialog stub captures nothing.
    static std::string path;
    path = QDir(dir.path()).filePath("bundle.crd").toStdString();
    {
        // The enclosing block ends the QFile's life, which flushes and closes the file before the
        // export looks at it.
        QFile old;
        ASSERT_TRUE(openNativeFile(old, path, QIODevice::WriteOnly));
        old.write("old\n");
    }
    setFileDialogEntry([](FileDialogRequest&) { return QStringList{QString::fromStdString(path)}; });
    setMessageCallback(answerNo);
    EXPECT_EQ(bundle->exportPointsToCrd(), 0);
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0],
              std::make_pair(std::string("A file with this name already exists.\nDo you wish to overwrite it?"), 3));
    setMessageCallback(answerMessage);
    // This time the question is accepted. The old text is replaced, not appended to: the file ends
    // up with one line holding the point's name and its three coordinates.
    bundle->getObjectList().addTail(new TestObject("T1", 8));
    bundle->linkCallListView(2, 24);
    QFile file;
    ASSERT_TRUE(openNativeFile(file, path, QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().toStdString(), "T1, 0, 0, 0\n");
}

TEST_F(NodeMenuActionsTest, NamedPointsComeFromTheScanViewpoints)
{
    threeDrawMulti_c w(false);
    RotVkNode* world = w.getRootNode();
    // Neither this point nor the object of kind 7 may show up, while "P2" is found although it
    // sits inside a group. "P1" comes first because a viewpoint's own objects precede those of its
    // scan nodes, even though the group was added earlier.
    w.getClipboard()->getObjectList().addTail(new TestObject("on the clipboard", 8));
    RotVkNode* v = addViewpoint(w, "V");
    auto* scan = new ImageNode(&w, v, "ImageNode");
    auto* group = new TestObject("group", 20, nullptr, EkGROUP);
    auto* inner = new TestObject("P2", 8);
    group->getChildren().addTail(inner);
    inner->setParentEntity(group);
    scan->getObjectList().addTail(group);
    v->getObjectList().addTail(new TestObject("P1", 8));
    scan->getObjectList().addTail(new TestObject("not a point", 7));
    std::vector<std::pair<std::string, Vector>> points;
    world->collectNamedPoints(points);
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[0].first, "P1");
    EXPECT_EQ(points[1].first, "P2");
    // points still holds two entries here; the call empties the vector and, on a viewpoint, adds
    // nothing.
    v->collectNamedPoints(points);
    EXPECT_TRUE(points.empty());
}

TEST_F(NodeMenuActionsTest, ADroppedScanNameLoadsOnlyInTheActiveWindow)
{
    EXPECT_FALSE(loadDroppedScanNode("S1"));
    threeDrawMulti_c w(false);
    RotVkNode* v = addViewpoint(w, "V");
    auto* scan = new ImageNode(&w, v, "ImageNode");
    scan->setName("S1");
    // Up to here no window is active and the load fails. From now on the name decides: "S2" has no
    // node in the window, "S1" has.
    setActiveThreeDrawWindow(&w);
    EXPECT_FALSE(loadDroppedScanNode("S2"));
    EXPECT_TRUE(loadDroppedScanNode("S1"));
    setActiveThreeDrawWindow(nullptr);
}

TEST_F(NodeMenuActionsTest, ANewReferenceViewpointMatchesItsSurveyedTargets)
{
    if (testApplication() == nullptr) GTEST_SKIP() << "no widget application in this process";
    GenericListView list(nullptr, nullptr, browserPageRole, nullptr, "model page");
    threeDrawMulti_c w(false);
    w.setBrowserList(&list);
    w.getRootNode()->idItem();
    RotVkNode* survey = addViewpoint(w, "Survey");
    survey->idItem();
    auto* surveyNode = new ImageNode(&w, survey, "ImageNode");
    surveyNode->setRegistrationState(200);
    surveyNode->idItem();
    // Shares its name with a target of V's scan. The set handed to the hook is expected to hold
    // one object, and this is the one point in the survey node.
    auto* point = new TestObject("S1", 8);
    surveyNode->getObjectList().addTail(point);
    RotVkNode* v = addViewpoint(w, "V");
    auto* scan = new ImageNode(&w, v, "ImageNode");
    TargetPos surveyed("S1", FloatVector(1, 2, 3), FloatVector(), 0);
    surveyed.setSymbol(126);
    surveyed.setUseForRegistration(true);
    scan->getTargets()["S1"] = surveyed;
    // Also marked for registration, but it is not given symbol 126 and no survey point has its
    // name; only "S1" may reach the hook.
    TargetPos plain("T9", FloatVector(), FloatVector(), 0);
    plain.setUseForRegistration(true);
    scan->getTargets()["T9"] = plain;
    static std::vector<std::pair<std::string, std::size_t>> matched;
    // The static outlives a run of the test, so it is emptied here in case the test is repeated in
    // one process.
    matched.clear();
    nodeMenuHooks().matchSurveyTarget = [](RotVkNode*, std::set<ThreeDEntity*>& objects, const std::string& name) {
        matched.emplace_back(name, objects.size());
    };
    v->linkCallListView(1, 1);
    EXPECT_TRUE(v->isActiveViewpoint());
    EXPECT_EQ(matched, (std::vector<std::pair<std::string, std::size_t>>{{"S1", 1u}}));
    w.setBrowserList(nullptr);
    w.getRootNode()->deleteBrowserItems();
}
