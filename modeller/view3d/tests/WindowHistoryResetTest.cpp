// How many undo steps the window's history keeps, and its reset.

#include "modeller/model/tests/window/ModelTreeFixture.h"

#include "kernel/History.h"

#include <memory>

namespace {

// Each test gets a fresh window whose first state is noted before any edit, so the first operation
// has something to roll back to. The tests then add viewpoints, note states and compare the steps
// undoAll() manages with the root's child count.
class WindowHistoryLimit : public ModelTreeTest {
public:
    void SetUp() override
    {
        ModelTreeTest::SetUp();
        window = std::make_unique<threeDrawMulti_c>(true);
        window->noteHistoryState(1);
    }
    void TearDown() override
    {
        // The window goes while the base fixture is still set up; left to the member's destructor,
        // it would outlive the base TearDown().
        window.reset();
        ModelTreeTest::TearDown();
    }
    int viewpoints() const { return window->getRootNode()->getChildCount(); }
    // Operations undone until the stream refuses, each checked against the
    // tree.
    int undoAll()
    {
        // Asking isUndoEnabled() first ends the loop without a failed undo, which would leave a
        // message and break the tests' empty-messages checks.
        int steps = 0;
        while (window->isUndoEnabled() && window->undo() != 0) ++steps;
        return steps;
    }

    std::unique_ptr<threeDrawMulti_c> window;
};

TEST_F(WindowHistoryLimit, TheLevelBoundsTheUndoSteps)
{
    struct Case {
        int level;
        int operations;
        int undoable;
    };
    // Undoable steps are the smaller of operations and level - 1: level 5 gives 3 after 3
    // operations but 4 after 7, leaving start + 3 viewpoints.
    for (const Case c : {Case{2, 2, 1}, Case{2, 4, 1}, Case{3, 4, 2}, Case{5, 3, 3}, Case{5, 7, 4}}) {
        SCOPED_TRACE(c.level);
        window = std::make_unique<threeDrawMulti_c>(true);
        window->setHistoryLevel(c.level);
        window->noteHistoryState(1);
        const int start = viewpoints();
        for (int i = 0; i < c.operations; ++i) {
            addViewpoint(*window, "V");
            window->noteHistoryState(1);
        }
        EXPECT_EQ(undoAll(), c.undoable);
        EXPECT_EQ(viewpoints(), start + c.operations - c.undoable);
        while (window->isRedoEnabled() && window->redo() != 0) {
        }
        EXPECT_EQ(viewpoints(), start + c.operations);
    }
    EXPECT_TRUE(messages().empty());
}

TEST_F(WindowHistoryLimit, AnOperationsIntermediateStatesStayWithItsStep)
{
    window->setHistoryLevel(3);
    const int start = viewpoints();
    addViewpoint(*window, "A");
    window->noteHistoryState(1);
    addViewpoint(*window, "B");
    window->rollBackHistoryState(0);
    addViewpoint(*window, "C");
    window->rollBackHistoryState(0);
    addViewpoint(*window, "D");
    window->noteHistoryState(1);
    addViewpoint(*window, "E");
    window->noteHistoryState(1);
    // Level 3 allows two steps, and the states kept after B and C use up neither, so only A
    // remains.
    EXPECT_EQ(undoAll(), 2);  // E, then B to D in one
    EXPECT_EQ(viewpoints(), start + 1);
    EXPECT_TRUE(messages().empty());
}

TEST_F(WindowHistoryLimit, AResetEmptiesTheStream)
{
    addViewpoint(*window, "A");
    window->noteHistoryState(1);
    window->rollBackHistoryState(0);
    window->resetHistory();
    EXPECT_EQ(window->getHistoryStream()->get_current_ds(), nullptr);
    EXPECT_EQ(window->countUnnamedStates(), 0);
    EXPECT_FALSE(window->isUndoEnabled());
    EXPECT_FALSE(window->isRedoEnabled());
    addViewpoint(*window, "B");
    window->noteHistoryState(1);
    addViewpoint(*window, "C");
    window->noteHistoryState(1);
    // The reset left no base state, so the one noted after B becomes the oldest and only C can be
    // undone.
    EXPECT_EQ(undoAll(), 1);
}

}  // namespace
