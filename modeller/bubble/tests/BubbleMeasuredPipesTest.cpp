// The pipes measured in a bubble view are filed into the model's "Measured
// Pipes" group.
#include <gtest/gtest.h>

#include <cstring>

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QTimer>

#include <memory>
#include <string>

#include "modeller/bubble/BubbleMeasuring.h"
#include "modeller/bubble/BubblePipeMeasurement.h"
#include "modeller/bubble/BubbleViewer.h"
#include "modeller/entities/ObjectMenus.h"
#include "modeller/shell/MessageBox.h"
#include "modeller/view3d/MeasuringRecords.h"
#include "scan/bubbles/BubbleStore.h"
#include "modeller/entities/EntityTypes.h"
#include "modeller/entities/GenericGroupObjectL.h"
#include "modeller/pipework/PipeObject.h"
#include "modeller/entities/tests/window/CloudFixture.h"
#include "modeller/solids/FitTypes.h"
#include "modeller/bubble/tests/BubblePictureData.h"

namespace {

// Adds one for every entity in the node's own object list that is a group with exactly this name.
// The null check on the name stands before strcmp, which may not be given a null pointer, and the
// bool result counts as 0 or 1.
int groupsNamed(RotVkNode* world, const char* name)
{
    int n = 0;
    for (ThreeDEntity* object : listElements(world->getObjectList()))
        n += object->getEntityKind() == EkGROUP && object->getName() && std::strcmp(object->getName(), name) == 0;
    return n;
}

std::shared_ptr<BubbleData> flatData()
{
    return bubbleData({.grey = 100, .rangeMm = 5000});
}

// Kept at namespace scope so that the record service, a lambda without captures, can hand out its
// address. Both tests that measure use this one record, so its contents carry over from one to the
// other.
MeasuringLineDataT runRecord;

class BubbleMeasuredPipes : public CloudTest {
protected:
    void TearDown() override
    {
        // Needs the window, so it runs before the base's teardown. Only the equipment group is
        // cleared here; the test that activates a structure group clears that one itself.
        window->setActiveGroup(GcEQUIPMENT, nullptr);
        CloudTest::TearDown();
    }
};

}  // namespace

TEST_F(BubbleMeasuredPipes, TheGroupIsMadeOnceUnderTheWorldViewAsEquipment)
{
    RotVkNode* world = window->getRootNode();
    ThreeDEntity* group = findOrMakeMeasuredPipesGroup(window);
    ASSERT_NE(group, nullptr);
    EXPECT_STREQ(group->getName(), "Measured Pipes");
    EXPECT_EQ(group->getType(), ArCOMPOSITE_GROUP);
    EXPECT_EQ(group->getAttribute("Equipment"), "Equipment");
    EXPECT_EQ(group->getHostNode(), world);
    // The second call must find the first group: the equal pointer shows that it is returned
    // again, the count that no twin was added beside it.
    EXPECT_EQ(findOrMakeMeasuredPipesGroup(window), group);
    EXPECT_EQ(groupsNamed(world, "Measured Pipes"), 1);
    EXPECT_EQ(findOrMakeMeasuredPipesGroup(nullptr), nullptr);
}

TEST_F(BubbleMeasuredPipes, APipeGoesIntoTheActiveEquipmentGroupOrStaysOnTheScanNode)
{
    // No equipment group is active yet, so the pipe gets no parent and stays on the scan node.
    ThreeDEntity* alone = fileMeasuredPipe(window, view, Vector(0, 3, 0), Vector(1, 3, 0), 0.05, true);
    ASSERT_NE(alone, nullptr);
    EXPECT_EQ(alone->getHostNode(), view);
    EXPECT_EQ(alone->getParentEntity(), nullptr);

    ThreeDEntity* group = findOrMakeMeasuredPipesGroup(window);
    window->setActiveGroup(GcEQUIPMENT, group);
    ThreeDEntity* filed = fileMeasuredPipe(window, view, Vector(0, 3, 1), Vector(1, 3, 1), 0.05, false);
    ASSERT_NE(filed, nullptr);
    // With a group active both links differ from the first case: the group is the parent, and the
    // host is the window's root node instead of the scan node.
    EXPECT_EQ(filed->getParentEntity(), group);
    EXPECT_EQ(filed->getHostNode(), window->getRootNode());
    // The group is still active here, so the null result comes from the null scan node alone.
    EXPECT_EQ(fileMeasuredPipe(window, nullptr, Vector(), Vector(1, 0, 0), 0.05, true), nullptr);
}

TEST_F(BubbleMeasuredPipes, TheRunFilesIntoMeasuredPipesAndGivesTheUsersGroupBack)
{
    // The services are one global set reached by reference. A copy is kept and written back at the
    // end, or the lambdas below would stay in place for later tests.
    const BubbleMeasuringServices saved = bubbleMeasuringServices();
    BubbleMeasuringServices& s = bubbleMeasuringServices();
    s.record = [](BubbleViewer*) { return &runRecord; };
    s.pushCursor = [](BubbleViewer*) {};
    s.popCursor = [](BubbleViewer*) {};
    s.cursorStack = [](BubbleViewer*) -> VxCursor* { return nullptr; };
    s.status = [](const char*, const char*) {};
    s.log = [](const char*) {};
    s.message = [](const char*) {};
    s.otherScanViewers = [](BubbleViewer*) { return std::vector<BubbleViewer*>(); };

    // The user's own equipment group, active before the run starts. The run has to switch to its
    // own group and then make this one active again.
    auto* mine = new GenericGroupObjectL(window->getRootNode(), nullptr, 0, ArCOMPOSITE_GROUP, "Pumps", GbGROUP);
    window->getRootNode()->getObjectList().addTail(mine);
    window->setActiveGroup(GcEQUIPMENT, mine);
    std::shared_ptr<BubbleData> data = flatData();
    ASSERT_TRUE(data);
    auto viewer = std::make_unique<BubbleViewer>(nullptr, view, nullptr, "", true, data, window);
    viewer->getView()->setViewSize(200, 100);
    viewer->getView()->setCentre(300, 150);
    viewer->getView()->renderImage();
    viewer->activate();
    std::string during;
    // Queued before the run, the timer fires once the run's nested event loop turns. It is the one
    // moment to see which group is active during the run, and its Escape ends the loop so that
    // measureBubblePipe returns.
    QTimer::singleShot(0, [&] {
        // With no active group, or one without a name, the text stays empty and the comparison
        // after the run fails.
        if (ThreeDEntity* g = window->getActiveGroup(GcEQUIPMENT)) during = g->getName() ? g->getName() : "";
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(viewer->getView(), &escape);
    });
    measureBubblePipe();
    EXPECT_EQ(during, "Measured Pipes");
    EXPECT_EQ(window->getActiveGroup(GcEQUIPMENT), mine);
    EXPECT_EQ(groupsNamed(window->getRootNode(), "Measured Pipes"), 1);
    viewer.reset();
    setBubbleMeasureKind(0);
    bubbleMeasuringServices() = saved;
}

namespace {

std::vector<std::string> askedQuestions;
// 1 answers with the first button, "Create", and 2 with the second, "Activate".
int questionAnswer = 2;
// Joins the text and both button labels into one string, so that a single comparison checks the
// wording and the order of the buttons.
int askQuestion(const char* text, const char* first, const char* second, const char*, int)
{
    askedQuestions.push_back(std::string(text) + " / " + first + " / " + second);
    return questionAnswer;
}

// The menu action is a plain function and gets no window, so the test leaves it here before the
// action can be called.
threeDrawClass_c* menuWindow = nullptr;
int menuSubmenu = -1;
// Does what the structure run relies on when the user chooses "Create": a group is added to the
// node and made active before the call returns. The submenu number is kept so that the test can
// check which entry was asked for.
int createStructureGroup(RotVkNode* node, int, int submenu)
{
    menuSubmenu = submenu;
    auto* g = new GenericGroupObjectL(node, nullptr, 0, ArCOMPOSITE_GROUP, "Steel", GbGROUP);
    node->getObjectList().addTail(g);
    menuWindow->setActiveGroup(GcSTRUCTURE, g);
    return 1;
}

}  // namespace

TEST_F(BubbleMeasuredPipes, AStructureRunWithoutAGroupAsksToCreateOrActivateOne)
{
    const BubbleMeasuringServices saved = bubbleMeasuringServices();
    BubbleMeasuringServices& s = bubbleMeasuringServices();
    s.record = [](BubbleViewer*) { return &runRecord; };
    s.isModelWindow = [](BubbleViewer*) { return true; };
    s.pushCursor = [](BubbleViewer*) {};
    s.popCursor = [](BubbleViewer*) {};
    s.cursorStack = [](BubbleViewer*) -> VxCursor* { return nullptr; };
    s.status = [](const char*, const char*) {};
    s.log = [](const char*) {};
    s.message = [](const char*) {};
    s.otherScanViewers = [](BubbleViewer*) { return std::vector<BubbleViewer*>(); };
    s.buildStructuralElements = nullptr;
    const MessageWithButtonsEntry previousQuestion = setMessageWithButtonsEntry(askQuestion);
    // The menu slot is a reference that is read and then assigned, whereas the question's setter
    // hands back the entry it replaces. Both are put back at the end.
    const NodeMenuAction previousMenu = nodeMenuActionSlot();
    nodeMenuActionSlot() = createStructureGroup;
    menuWindow = window;
    askedQuestions.clear();
    setBubbleMeasureKind(0);

    std::shared_ptr<BubbleData> data = flatData();
    ASSERT_TRUE(data);
    auto viewer = std::make_unique<BubbleViewer>(nullptr, view, nullptr, "", true, data, window);
    viewer->getView()->setViewSize(200, 100);
    viewer->getView()->setCentre(300, 150);
    viewer->getView()->renderImage();
    viewer->activate();
    int runs = 0;
    // Must be called before the command, since the command blocks while a run lasts. The counter
    // goes up when the timer fires, so a count of 1 right after the command shows that a nested
    // loop ran.
    const auto escapeSoon = [&] {
        QTimer::singleShot(0, [&] {
            ++runs;
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(viewer->getView(), &escape);
        });
    };

    // "Activate": the user activates one himself; no run.
    pipeReportStart() = false;
    questionAnswer = 2;
    escapeSoon();
    fitBubbleStructure();
    // No run started, so the timer is still waiting. Its Escape is used up here; left pending, it
    // would fire in the next run and be counted there too.
    QApplication::processEvents();
    ASSERT_EQ(askedQuestions.size(), 1u);
    EXPECT_EQ(askedQuestions[0], "First create a new structure group, or activate an existing one / Create / Activate");
    EXPECT_EQ(window->getActiveGroup(GcSTRUCTURE), nullptr);
    EXPECT_EQ(getBubbleMeasureKind(), 0);
    EXPECT_FALSE(pipeReportStart());

    // "Create": the tree's structure-group entry makes one and the run starts
    // as a new measurement of one pipe.
    runs = 0;
    questionAnswer = 1;
    escapeSoon();
    fitBubbleStructure();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(menuSubmenu, 2);
    EXPECT_NE(window->getActiveGroup(GcSTRUCTURE), nullptr);
    EXPECT_TRUE(pipeReportStart());
    EXPECT_TRUE(pipeMeasureRequested());
    EXPECT_TRUE(singlePipeMeasure());

    // With the group active no question is asked.
    askedQuestions.clear();
    runs = 0;
    escapeSoon();
    fitBubbleStructure();
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(askedQuestions.empty());

    viewer.reset();
    // The fixture's teardown clears only the equipment group.
    window->setActiveGroup(GcSTRUCTURE, nullptr);
    setBubbleMeasureKind(0);
    nodeMenuActionSlot() = previousMenu;
    setMessageWithButtonsEntry(previousQuestion);
    bubbleMeasuringServices() = saved;
}

namespace {

QRect questionBoxGeometry;

// Shows the question as the toolkit's box would, without waiting, and
// answers "Activate".
int showQuestionBox(const char* text, const char*, const char*, const char*, int)
{
    QMessageBox box(QMessageBox::Question, "Question", text);
    box.show();
    // Read while the box is shown, and with the window frame included, since it is the outer edge
    // that has to meet the viewer's corner.
    questionBoxGeometry = box.frameGeometry();
    box.hide();
    return 2;
}

}  // namespace

TEST_F(BubbleMeasuredPipes, TheGroupQuestionStandsAtTheViewersTopRightCorner)
{
    const BubbleMeasuringServices saved = bubbleMeasuringServices();
    const MessageWithButtonsEntry previousQuestion = setMessageWithButtonsEntry(showQuestionBox);
    std::shared_ptr<BubbleData> data = flatData();
    ASSERT_TRUE(data);
    auto viewer = std::make_unique<BubbleViewer>(nullptr, view, nullptr, "", true, data, window);
    BackingFrame* frame = viewer->getFrame();
    ASSERT_TRUE(frame);
    frame->setGeometry(120, 90, 500, 300);
    viewer->activate();
    // A default rectangle is invalid, so the check after the command can tell whether the question
    // came up at all.
    questionBoxGeometry = QRect();
    // No structure group is active, so the question is asked. The answer 2 starts no run, and no
    // timer is needed to end one.
    fitBubbleStructure();
    ASSERT_TRUE(questionBoxGeometry.isValid()) << "the question was shown";
    const QPoint corner = frame->mapToGlobal(QPoint(frame->width(), 0));
    // QRect::right() is left + width - 1, while the corner lies one pixel past the frame's last
    // column. A box at left 400 with width 200 has right 599, so 600 is compared with the corner.
    EXPECT_EQ(questionBoxGeometry.right() + 1, corner.x());
    EXPECT_EQ(questionBoxGeometry.top(), corner.y());

    // Boxes shown afterwards are left where the toolkit puts them.
    questionBoxGeometry = QRect();
    showQuestionBox("later", nullptr, nullptr, nullptr, 2);
    EXPECT_NE(questionBoxGeometry.right() + 1, corner.x());

    viewer.reset();
    setBubbleMeasureKind(0);
    setMessageWithButtonsEntry(previousQuestion);
    bubbleMeasuringServices() = saved;
}
