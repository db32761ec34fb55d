// The window's undo steps over the kernel history: states kept by a roll
// back go with the next noted one, names never repeat, failures are told.

#include "modeller/model/tests/window/ModelTreeFixture.h"

#include "kernel/History.h"

#include <memory>
#include <random>
#include <string>

namespace {

class WindowHistory : public ModelTreeTest {
public:
    void SetUp() override
    {
        ModelTreeTest::SetUp();
        window = std::make_unique<threeDrawMulti_c>(true);
        window->noteHistoryState(1);
        window->setModified(false);
    }
    void TearDown() override
    {
        window.reset();
        ModelTreeTest::TearDown();
    }
    int viewpoints() const { return window->getRootNode()->getChildCount(); }
    std::string currentName() const
    {
        DELTA_STATE* ds = window->getHistoryStream()->get_current_ds();
        return ds && ds->name() ? ds->name() : "";
    }

    std::unique_ptr<threeDrawMulti_c> window;
};

TEST_F(WindowHistory, StatesKeptByARollBackGoWithTheNextUndoStep)
{
    const int start = viewpoints();
    addViewpoint(*window, "A");
    window->noteHistoryState(1);
    EXPECT_TRUE(window->isModified());
    addViewpoint(*window, "B");
    window->rollBackHistoryState(0);  // kept, unnamed
    addViewpoint(*window, "C");
    window->noteHistoryState(1);
    ASSERT_EQ(viewpoints(), start + 3);

    EXPECT_EQ(window->undo(), -2);  // the kernel counts states rolled back negative
    EXPECT_EQ(viewpoints(), start + 1);
    EXPECT_STREQ(window->getRootNode()->getChildNode(start)->getName(), "A");
    EXPECT_EQ(window->redo(), 2);
    EXPECT_EQ(viewpoints(), start + 3);
    EXPECT_TRUE(messages().empty());
}

TEST_F(WindowHistory, FailuresAreToldAndTheControlsFollowTheStream)
{
    addViewpoint(*window, "A");
    window->noteHistoryState(1);
    EXPECT_TRUE(window->isUndoEnabled());
    EXPECT_FALSE(window->isRedoEnabled());
    EXPECT_EQ(window->redo(), 0);
    EXPECT_NE(window->undo(), 0);
    EXPECT_TRUE(window->isRedoEnabled());
    // Back to the window's first state, then past it.
    while (window->isUndoEnabled())
        ASSERT_NE(window->undo(), 0);
    EXPECT_EQ(window->undo(), 0);
    EXPECT_EQ(messages(), (std::vector<std::pair<std::string, int>>{
                              {"Redo operation failed! (Cannot roll forward.)", 4},
                              {"Undo operation failed! (Cannot roll back.)", 4}}));
}

TEST_F(WindowHistory, NamesNeverRepeatAcrossWindows)
{
    addViewpoint(*window, "A");
    window->noteHistoryState(1);
    const std::string first = currentName();
    threeDrawMulti_c other(true);
    other.noteHistoryState(1);
    DELTA_STATE* ds = other.getHistoryStream()->get_current_ds();
    ASSERT_NE(ds, nullptr);
    ASSERT_NE(ds->name(), nullptr);
    EXPECT_EQ(first.rfind("Last ", 0), 0u);
    EXPECT_NE(first, ds->name());
}

TEST_F(WindowHistory, BelowLevelTwoNothingIsRecorded)
{
    window->setHistoryLevel(1);
    const int named = window->getNamedStateCount();
    addViewpoint(*window, "A");
    window->noteHistoryState(1);
    EXPECT_EQ(window->getNamedStateCount(), named);
    EXPECT_FALSE(window->isModified());
}

}  // namespace

namespace {
// The window with its count of order records in sight.
class ProbedWindow : public threeDrawMulti_c {
public:
    std::size_t orderRecords() const { return document().listOrderRecordCount(); }
};
}  // namespace

TEST_F(WindowHistory, OrderRecordsGoWithTheStatesTheStreamDrops)
{
    ProbedWindow probed;
    probed.setHistoryLevel(4);
    probed.noteHistoryState(1);
    RotVkNode* world = probed.getRootNode();
    const int fixed = world->getChildCount();
    for (int step = 0; step < 300; ++step) {
        addViewpoint(probed, ("V" + std::to_string(step)).c_str());
        if (world->getChildCount() > fixed + 3) rvkDelete(world->getChildNode(fixed));
        probed.noteHistoryState(1);
        int states = 0;
        for (DELTA_STATE* ds = probed.getHistoryStream()->get_newest_ds(); ds != nullptr; ds = ds->prev()) ++states;
        ASSERT_LE(probed.orderRecords(), std::size_t(2 * states + 16)) << "step " << step;
    }
    // The undo steps left still put the viewpoints back in their order.
    std::vector<std::string> before;
    for (int i = 0; i < world->getChildCount(); ++i) before.push_back(world->getChildNode(i)->getName());
    rvkDelete(world->getChildNode(fixed + 1));
    probed.noteHistoryState(1);
    ASSERT_EQ(probed.undo(), -1);
    std::vector<std::string> after;
    for (int i = 0; i < world->getChildCount(); ++i) after.push_back(world->getChildNode(i)->getName());
    EXPECT_EQ(after, before);
}

// Closing a model deletes its tree through the kernel; what the kernel
// records of that teardown goes with the closed model, not into the next
// window's first undo step (whose undo would bring the closed model's
// entities back into another model).
TEST_F(WindowHistory, AClosedModelsTeardownIsNoUndoStepOfTheNextWindow)
{
    addViewpoint(*window, "A");
    addViewpoint(*window, "B");
    window->noteHistoryState(1);
    window.reset();
    EXPECT_EQ(pending_bulletin_board_count(), 0);

    threeDrawMulti_c next(true);
    RotVkNode* world = next.getRootNode();
    const int fixed = world->getChildCount();
    next.noteHistoryState(1);
    while (next.isUndoEnabled())
        if (next.undo() == 0) break;
    EXPECT_EQ(world->getChildCount(), fixed);
    for (int i = 0; i < world->getChildCount(); ++i) {
        EXPECT_STRNE(world->getChildNode(i)->getName(), "A");
        EXPECT_STRNE(world->getChildNode(i)->getName(), "B");
    }
}

namespace {
// The window with the stream's limit in sight, as kept and as a walk down
// the whole stream finds it.
class KeptStatesWindow : public threeDrawMulti_c {
public:
    int limitNow()
    {
        document().limitKeptStates();
        return getHistoryStream()->max_states_to_keep();
    }
    int limitByWalk() const { return document().keptStatesLimitByWalk(); }
    std::size_t walks() const { return document().keptStatesWalks(); }
};
}  // namespace

// The states kept for the undo steps follow every edit, undo, redo, kept
// intermediate state, abandoned operation and new branch of edits exactly
// as a walk down the stream counts them, while a run of edits is counted
// without that walk.
TEST_F(WindowHistory, TheStatesKeptFollowEveryStepAsAWalkCountsThem)
{
    for (const int level : {2, 3, 5, 40}) {
        SCOPED_TRACE(level);
        KeptStatesWindow probed;
        probed.setHistoryLevel(level);
        probed.noteHistoryState(1);
        RotVkNode* world = probed.getRootNode();
        const int fixed = world->getChildCount();
        std::mt19937 random(7u + static_cast<unsigned>(level));
        int made = 0;
        const auto add = [&] { addViewpoint(probed, ("V" + std::to_string(made++)).c_str()); };
        for (int step = 0; step < 400; ++step) {
            switch (random() % 9) {
            case 0:
            case 1:
                add();
                probed.noteHistoryState(1);
                break;
            case 2:  // an operation that keeps an intermediate state
                add();
                probed.rollBackHistoryState(0);
                add();
                probed.noteHistoryState(1);
                break;
            case 3: probed.undo(); break;
            case 4: probed.redo(); break;
            case 5:
                add();
                probed.rollBackHistoryState(1);
                probed.noteHistoryState(1);
                break;
            case 6:  // an operation abandoned
                add();
                probed.rollBackHistoryState(0);
                probed.forgetOperationStates();
                break;
            case 7:
                if (world->getChildCount() > fixed) rvkDelete(world->getChildNode(fixed));
                probed.noteHistoryState(1);
                break;
            default: probed.noteHistoryState(1); break;  // nothing new
            }
            ASSERT_EQ(probed.limitNow(), probed.limitByWalk()) << "step " << step;
        }
        // A run of edits: the limit is counted, not walked.
        const std::size_t walks = probed.walks();
        for (int i = 0; i < 100; ++i) {
            add();
            probed.noteHistoryState(1);
        }
        EXPECT_LE(probed.walks(), walks + 1);
        EXPECT_EQ(probed.limitNow(), probed.limitByWalk());
        // The undo steps the level gives are all there.
        int undone = 0;
        while (probed.isUndoEnabled() && probed.undo() != 0) ++undone;
        EXPECT_EQ(undone, level - 1);
    }
}
