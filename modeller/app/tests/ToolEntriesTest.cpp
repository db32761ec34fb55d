// The command entries of the cutting, hollowing and blending tools on a real
// model window: a tool that answers 1 is kept as one undo step, one that
// answers 0 is rolled back, and undo restores the model.

#include "ModelWindowEntries.h"

#include <MainWindowWidgets.h>
#include <MessageBox.h>

#include <modeller/entities/EntitySync.h>
#include <modeller/pipework/ObjectClassSlotsInstall.h>
#include <modeller/model/RotVkNode.h>
#include <modeller/pipework/PipeObject.h>
#include <modeller/solids/SolidRegistry.h>
#include <modeller/view3d/ActiveThreeDrawWindow.h>
#include <modeller/view3d/OglClass.h>
#include <modeller/view3d/ThreeDrawClass.h>
#include <modeller/view3d/ToolFramework.h>

#include <kernel/Startup.h>

#include <QApplication>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Returns the one application of the process, creating it on first use if there is none. When one
// already exists the static pointer stays null, hence the return through qApp. The arguments are
// static because QApplication keeps referring to them for its whole life, and it is never deleted
// here.
QApplication& testApplication()
{
    static int argc = 1;
    static char name[] = "app_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = qApp ? nullptr : new QApplication(argc, argv);
    (void)app;
    return *qApp;
}

// A click left of x = 100 hits the object named here, at the world point.
std::string hitName;
Vector hitPoint;
// Stands in for picking by pixels: returns the index of the first candidate with the wanted name,
// or -1 for a miss. Unnamed candidates are skipped, and the geometry plays no part, so overlapping
// pipes can still be told apart.
int pickByName(threeDrawClass_c*, int x, int, ThreeDEntity* const* candidates, int count, Vector* world)
{
    if (x >= 100) return -1;
    for (int i = 0; i < count; ++i)
        if (candidates[i]->getName() != nullptr && hitName == candidates[i]->getName()) {
            if (world != nullptr) *world = hitPoint;
            return i;
        }
    return -1;
}
// Answers every message box with 1, so no tool stops to wait for a person.
int answerBox(const char*, int) { return 1; }

// Builds a fresh modeller, window and 200 by 200 view for each test. A test adds pipes, queues its
// clicks with script(), then calls a tool entry; while the tool waits for picks, the timer feeds
// it the clicks. Afterwards the test compares the count of named states and the pipes in the list
// with what they were before.
class ToolEntriesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testApplication();
        // This runs before every test, so repeated registration in one process must also give 14.
        ASSERT_EQ(registerSolidClasses(), 14);
        // Ends a modeller that an earlier test may have left running, so that each test starts
        // with a new one.
        api_stop_modeller();
        ASSERT_TRUE(api_start_modeller(0).ok());
        setMessageBoxEntry(answerBox);
        status = std::make_unique<QTextEdit>();
        registerMainWindow(nullptr, nullptr, nullptr, status.get());
        installEntitySync();
        installObjectClassSlots();
        window = std::make_unique<threeDrawMulti_c>();
        window->setHistoryLevel(1000);
        node = new RotVkNode(window.get(), window->getRootNode(), "ViewNode");
        gl = std::make_unique<OglClass>(window.get());
        gl->resize(200, 200);
        window->setOglClass(gl.get());
        setActiveThreeDrawWindow(window.get());
        previousPicker = setCandidatePixelPicker(pickByName);
        window->noteHistoryState(1);
    }
    void TearDown() override
    {
        setCandidatePixelPicker(previousPicker);
        setActiveThreeDrawWindow(nullptr);
        // The timer's callback uses both the window and the view, so it goes before either of
        // them.
        delete timer;
        // The window lets go of the view before the view is destroyed, and the view goes before
        // the window it was built on.
        window->setOglClass(nullptr);
        gl.reset();
        window.reset();
        threeDrawClass_c::objectSyncHook() = nullptr;
        registerMainWindow(nullptr, nullptr, nullptr, nullptr);
        setMessageBoxEntry(nullptr);
        api_stop_modeller();
    }
    // Adds a pipe of radius 0.05 along the X axis and notes a state, so the pipe is a step of its
    // own. Take a "before" count after this call, not ahead of it.
    PipeObject* solidPipe(const char* name, double x0, double x1)
    {
        auto* p = new PipeObject(Vector(x0, 0, 0), Vector(x1, 0, 0), 0.05, node, name, nullptr);
        node->getObjectList().addTail(p);
        window->noteHistoryState(1);
        return p;
    }
    // Clicks on the named objects at the points, one a wait; "" presses Escape.
    void script(std::vector<std::pair<std::string, Vector>> clicks)
    {
        steps = std::move(clicks);
        next = 0;
        delete timer;
        timer = new QTimer();
        // With interval 0 the timer fires whenever the event loop has nothing else to do,
        // including a loop run inside a waiting tool.
        timer->setInterval(0);
        QObject::connect(timer, &QTimer::timeout, [this] {
            // A tick that comes before the tool asks for a pick uses up no step.
            if (!window->isWaitingForPick()) return;
            // When the script is used up, Escape is sent at each further wait, so a tool that asks
            // for more picks is ended instead of hanging the test.
            if (next >= steps.size()) {
                QTest::keyClick(gl.get(), Qt::Key_Escape);
                return;
            }
            // The index moves on before the click is sent, so a tick that arrives while the click
            // is being handled takes the next entry, not this one again.
            const auto& [name, at] = steps[next++];
            if (name.empty()) {
                QTest::keyClick(gl.get(), Qt::Key_Escape);
                return;
            }
            // Name and point are set first because pickByName reads them while the click is
            // handled. The click at x = 20 is below its limit of 100.
            hitName = name;
            hitPoint = at;
            QTest::mouseClick(gl.get(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 10));
        });
        timer->start();
    }
    // Reads the list afresh on each call and keeps its order, which the tests rely on when they
    // index the result.
    std::vector<PipeObject*> pipes() const
    {
        std::vector<PipeObject*> out;
        for (ThreeDEntity* e : listElements(node->getObjectList()))
            if (auto* p = dynamic_cast<PipeObject*>(e)) out.push_back(p);
        return out;
    }
    // Undoes step by step until the model is as it was (a tool's kernel
    // operations may note more than one step); false when it never is.
    bool undoUntil(const std::function<bool()>& restored)
    {
        // Tests the model before each undo, so one that is already restored costs no step. A
        // negative result from undo() lets the loop go on; zero or more ends it with false. The
        // local counter hides the fixture's click list of the same name.
        for (int steps = 0; steps < 20; ++steps) {
            if (restored()) return true;
            if (window->undo() >= 0) return false;
        }
        // Looks once more, since the twentieth undo has not been checked yet.
        return restored();
    }
    static double endX(PipeObject* p)
    {
        Vector e;
        p->getEndPoint(e, nullptr);
        return e.x;
    }

    std::unique_ptr<QTextEdit> status;
    std::unique_ptr<threeDrawMulti_c> window;
    RotVkNode* node = nullptr;
    std::unique_ptr<OglClass> gl;
    CandidatePixelPicker previousPicker = nullptr;
    QTimer* timer = nullptr;
    std::vector<std::pair<std::string, Vector>> steps;
    std::size_t next = 0;
};

TEST_F(ToolEntriesTest, ACutIsKeptAndUndoneAndACancelledOneLeavesNothingToUndo)
{
    solidPipe("p", 0, 1);
    const int before = window->getNamedStateCount();
    script({{"p", Vector(0.5, 0, 0)}, {"p", Vector(0.4, 0, 0)}, {"p", Vector(0.6, 0, 0)}});
    runCutPipe(0);
    ASSERT_EQ(pipes().size(), 2u);
    const int kept = window->getNamedStateCount();
    EXPECT_GT(kept, before);

    // Escape at the first wait must leave the count alone, so the undo below starts from the cut.
    script({{"", Vector()}});
    runCutPipe(0);
    EXPECT_EQ(window->getNamedStateCount(), kept);

    // The count alone would not show that the full length is back, so the end must also be at x =
    // 1 again.
    EXPECT_TRUE(undoUntil([this] { return pipes().size() == 1 && std::fabs(endX(pipes()[0]) - 1) < 1e-9; }));
    EXPECT_EQ(pipes().size(), 1u);
}

TEST_F(ToolEntriesTest, ARefusedCutIsRolledBack)
{
    solidPipe("p", 0, 1);
    solidPipe("q", 0, 1);
    const int named = window->getNamedStateCount();
    // The second pick falls on the other pipe, which the tool refuses. Both pipes fill the same
    // space; only the name separates them.
    script({{"p", Vector(0.5, 0, 0)}, {"q", Vector(0.4, 0, 0)}});
    runCutPipe(0);
    EXPECT_EQ(window->getNamedStateCount(), named);
    EXPECT_EQ(pipes().size(), 2u);
}

TEST_F(ToolEntriesTest, HollowingAndBlendingAreKeptAndUndone)
{
    PipeObject* p = solidPipe("p", 0, 1);
    script({{"p", Vector(0.5, 0.05, 0)}});
    runHollowPipe(0);
    double bore = 0;
    ASSERT_TRUE(p->getBoreRadius(bore));
    // The bore is 0.005 less than the pipe's radius: 0.05 - 0.005 = 0.045.
    EXPECT_NEAR(bore, 0.045, 1e-9);
    EXPECT_TRUE(undoUntil([this] {
        double b = 0;
        return pipes().size() == 1 && !pipes()[0]->getBoreRadius(b);
    }));

    // Leaves a gap from x = 1 to 1.2, which the blend closes by making one pipe of the two.
    solidPipe("q", 1.2, 2);
    script({{"p", Vector(0.5, 0, 0)}, {"q", Vector(1.5, 0, 0)}});
    runBlend(0);
    ASSERT_EQ(pipes().size(), 1u);
    EXPECT_TRUE(undoUntil([this] { return pipes().size() == 2; }));
}

TEST_F(ToolEntriesTest, AMitreIsKeptAndUndoneAndACancelledEndMoveIsRolledBack)
{
    PipeObject* a = solidPipe("a", 0, 0.8);
    // Runs along Y at x = 1, so its axis would meet that of the first pipe at (1, 0, 0), though
    // neither pipe reaches that point. solidPipe only makes pipes along X.
    auto* b = new PipeObject(Vector(1, 0.2, 0), Vector(1, 1, 0), 0.05, node, "b", nullptr);
    node->getObjectList().addTail(b);
    window->noteHistoryState(1);
    const int before = window->getNamedStateCount();
    script({{"a", Vector(0.4, 0.05, 0)}, {"b", Vector(1.05, 0.6, 0)}});
    runIntersectPipes(0);
    EXPECT_GT(window->getNamedStateCount(), before);
    // The box starts inside out, so any real extent replaces these limits.
    Vector max(-1e9, -1e9, -1e9), min(1e9, 1e9, 1e9);
    pipes()[0]->getBodyBox(max, min);
    // The mitred pipe now reaches the far side of the upright one: 1 + 0.05 = 1.05.
    EXPECT_NEAR(max.x, 1.05, 1e-6);
    EXPECT_TRUE(undoUntil([this] {
        Vector max(-1e9, -1e9, -1e9), min(1e9, 1e9, 1e9);
        if (pipes().size() != 2) return false;
        pipes()[0]->getBodyBox(max, min);
        // Checks the solid body and the stored end point separately, since both have to return to
        // 0.8.
        return std::fabs(max.x - 0.8) < 1e-6 && std::fabs(endX(pipes()[0]) - 0.8) < 1e-9;
    }));
    ASSERT_EQ(pipes().size(), 2u);

    const int kept = window->getNamedStateCount();
    // The pipe is picked, then Escape answers the next wait, so the tool is left half way.
    script({{"a", Vector(0.7, 0.05, 0)}, {"", Vector()}});
    runExtendPipe(0);
    EXPECT_EQ(window->getNamedStateCount(), kept);
    EXPECT_NEAR(endX(pipes()[0]), 0.8, 1e-9);
    (void)a;
}

TEST_F(ToolEntriesTest, AHealedRunIsKeptAndUndoneAndARefusedOneLeavesNoStep)
{
    solidPipe("p", 0, 1);
    PipeObject* q = solidPipe("q", 1.5, 3);
    const int before = window->getNamedStateCount();
    script({{"p", Vector(0.9, 0, 0)}, {"q", Vector(1.6, 0, 0)}});
    runPipeworkHealing(0);
    EXPECT_GT(window->getNamedStateCount(), before);
    Vector start;
    q->getStartPoint(start, nullptr);
    // The second pipe's start has moved from 1.5 to the first pipe's end at 1.0, closing the gap.
    EXPECT_NEAR(start.x, 1.0, 1e-6);
    EXPECT_TRUE(undoUntil([this] {
        Vector s;
        return pipes().size() == 2 && std::fabs(pipes()[1]->getStartPoint(s, nullptr).x - 1.5) < 1e-9;
    }));

    const int kept = window->getNamedStateCount();
    // Picking the same pipe twice is refused with a message in the status pane, and no state is
    // added.
    script({{"p", Vector(0.9, 0, 0)}, {"p", Vector(0.2, 0, 0)}});
    runPipeworkHealing(0);
    EXPECT_EQ(window->getNamedStateCount(), kept);
    EXPECT_NE(status->toPlainText().toStdString().find("Cannot blend a pipe to itself!"), std::string::npos);
}

TEST_F(ToolEntriesTest, ACancelledStandardSphereRefitLeavesNoStep)
{
    const int before = window->getNamedStateCount();
    script({{"", Vector()}});
    runStandardFittingsSpheres();
    EXPECT_EQ(window->getNamedStateCount(), before);
}

}  // namespace

#include <modeller/primitives/DishedEndObject.h>

namespace {

// Fit Dished End to Cloud runs the dished-end tool at once, whatever is
// selected: the picked pipe end is closed in one undo step.
TEST_F(ToolEntriesTest, FitDishedEndClosesThePickedPipeEndAsOneStep)
{
    solidPipe("p", 0, 1);
    auto dishedEnds = [this] {
        int count = 0;
        for (ThreeDEntity* e : listElements(node->getObjectList()))
            if (dynamic_cast<DishedEndObject*>(e) != nullptr) ++count;
        return count;
    };
    const int before = window->getNamedStateCount();
    // The pick is on the surface, 0.05 from the axis, and nearer the end at x = 1.
    script({{"p", Vector(0.9, 0, 0.05)}});
    runFitDishedEndToCloud();
    EXPECT_EQ(dishedEnds(), 1);
    // An exact count, where the other tools are only held to more than before.
    EXPECT_EQ(window->getNamedStateCount(), before + 1);
    EXPECT_NE(status->toPlainText().toStdString().find("Dished-end patch: done."), std::string::npos);
    EXPECT_TRUE(undoUntil([&] { return dishedEnds() == 0; }));

    // Escape ends it with nothing made.
    script({{"", Vector()}});
    runFitDishedEndToCloud();
    EXPECT_EQ(dishedEnds(), 0);
}

}  // namespace
