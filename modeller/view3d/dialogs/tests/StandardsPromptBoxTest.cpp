/*
 * Calls the standards prompt functions as commands would and checks their results, messages and
 * the dialog's state. makeBox writes a catalogue and creates the one shared dialog. Since a prompt
 * may block in a modal run, answerModal has to be armed before the call; ModalRun then holds what
 * the run showed, or that there was none. The choice is read back through the getStandard
 * functions.
 */
#include "StandardsDialogFixture.h"

#include "StandardsPromptBox.h"
#include "StandardsTablesPopUp.h"

#include "modeller/entities/ComponentConnection.h"
#include "modeller/entities/EntityTypes.h"
#include "modeller/shell/MessageBoxWidget.h"
#include "modeller/view3d/ActiveThreeDrawWindow.h"
#include "modeller/view3d/ThreeDrawClass.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// The views' modal input filter as the prompts see it: the pass-through
// count and the receivers.
struct FakeFilter {
    // Static because the hooks are lambdas without captures. install must come before makeBox, as
    // creating the dialog already raises the count and registers receivers.
    static inline int count = 0;
    static inline int raised = 0;
    static inline std::vector<QObject*> receivers;
    static void install()
    {
        count = raised = 0;
        receivers.clear();
        // count goes up and down and is 0 once every raise has been lowered; raised counts the
        // raises alone, so it shows that the filter was used at all.
        modalFilterHooks().allowEvents = [](bool on) {
            count += on ? 1 : -1;
            raised += on ? 1 : 0;
        };
        modalFilterHooks().addReceiver = [](QObject* object) { receivers.push_back(object); };
    }
};

// What the answered modal run saw.
struct ModalRun {
    // Stays false when the prompt returned without a modal run; the other fields mean something
    // only when it is true.
    bool ran = false;
    bool okVisible = false, cancelVisible = false, closeVisible = false;
    bool categoryEnabled = false, disciplineEnabled = false;
};

class StandardsPromptBoxTest : public StandardsDialogTest {
protected:
    void SetUp() override
    {
        StandardsDialogTest::SetUp();
        setActiveThreeDrawWindow(&window);
    }
    void TearDown() override
    {
        // The timer's handler refers to this fixture and the dialog, so it goes before either is
        // taken down.
        settle();
        // Takes back what installStandardsTablesDialog put in, for the test that uses it; for the
        // others it changes nothing.
        standardsTablesDialog() = StandardsTablesDialog{};
        StandardsDialogTest::TearDown();
    }

    void makeBox(const std::vector<TestTable>& tables)
    {
        useTables(tables);
        // The index has to be in place before the dialog is created, because the creating call
        // takes no argument and lists its tables from there.
        useStandardsTableIndex(index.get());
        ASSERT_EQ(createStandardsTablesPromptBox(), 0);
    }

    // Answers the next modal run of the dialog with the action, from a
    // zero-delay timer that waits for the run (work before the run may
    // process events first).
    void answerModal(std::function<void(StandardsTablesPopUp&)> action)
    {
        // Drops an answer left from an earlier call, so two timers never compete for one run.
        settle();
        run = ModalRun{};
        pending = std::make_unique<QTimer>();
        pending->setInterval(0);
        // The timer repeats until the active modal widget is this dialog: a single shot could fire
        // too early and be lost. The action is captured by value because it is needed after
        // answerModal has returned.
        QObject::connect(pending.get(), &QTimer::timeout, [this, action] {
            auto* dialog = qobject_cast<StandardsTablesPopUp*>(QApplication::activeModalWidget());
            if (dialog == nullptr)
                return;
            // Stopped before the action runs, so events processed by the action cannot answer a
            // second time. The state is recorded first too, since the action usually closes the
            // dialog.
            pending->stop();
            run.ran = true;
            run.okVisible = dialog->okPushButton->isVisible();
            run.cancelVisible = dialog->cancelPushButton->isVisible();
            run.closeVisible = dialog->closePushButton->isVisible();
            run.categoryEnabled = dialog->categoryComboBox->isEnabled();
            run.disciplineEnabled = dialog->disciplineCombo->isEnabled();
            action(*dialog);
        });
        pending->start();
    }
    // Withdraws an answer that found no modal run.
    void settle() { pending.reset(); }

    static void reject(StandardsTablesPopUp& dialog) { dialog.reject(); }

    threeDrawMulti_c window{true};
    ModalRun run;
    std::unique_ptr<QTimer> pending;
};

// Components are numbered in this order: Pipe_B has 0 and 1, Pipe_C 2, the strainer 3 and the
// elbow 4 and 5. Sizes make the rows and ratings the columns, so Pipe_B has two rows and the elbow
// one row with two columns. The number after "da+" is the diameter that a chosen pipe gives back.
std::vector<TestTable> pipeTables()
{
    return {
        {"Pipe_B", 1, 107, 7, {{"40", "2", "da+0.0603"}, {"40", "3", "da+0.0889"}}},
        {"Pipe_C", 1, 107, 8, {{"40", "2", "da+0.0603"}}},
        {"Strainer", 1, 99, 8, {{"", "2", "da+0.06"}}},
        {"Elbow", 1, 101, 7, {{"150", "2", "m_an+90"}, {"300", "2", "m_an+45"}}},
    };
}

TEST_F(StandardsPromptBoxTest, TheOnlyVisibleCellIsChosenWithoutShowing)
{
    makeBox({{"Pipe_B", 1, 107, 7, {{"40", "2", "da+0.0603"}}}});
    window.setModelStandard(ArPIPE, "ANSI B16.5");
    // No run is expected. The rejection is armed so that a dialog shown by mistake ends the call
    // instead of blocking the test.
    answerModal(&StandardsPromptBoxTest::reject);
    EXPECT_EQ(showStandardsTablesPromptBox({ArPIPE}, -1, -1, "", {0, 0}), 0);
    settle();
    EXPECT_FALSE(run.ran);
    std::string name, standard;
    EXPECT_EQ(getStandardComponentData(name, standard), 0);
    EXPECT_EQ(name, componentName(0));
    EXPECT_EQ(standard, "ANSI B16.5");
}

TEST_F(StandardsPromptBoxTest, UnclassifiedPartsNeedAWorkingStandardOnlyToPolish)
{
    makeBox(pipeTables());
    answerModal(&StandardsPromptBoxTest::reject);
    // Works without a working standard: the strainer is the only unclassified part and is taken at
    // once. Polishing the same type below is refused with a message and answers 0.
    EXPECT_EQ(showStandardsTablesPromptBox({ArUNCLASSIFIED}, -1, -1, "", {0, 0}), 0);
    settle();
    EXPECT_FALSE(run.ran);  // one strainer, one cell
    messages.clear();
    EXPECT_EQ(polishStandardsTablesPromptBox({ArUNCLASSIFIED}, {0, 0}), 0);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].first,
              "No working standard set for Unclassified.\nPlease choose a standard from:\n3D Options -> Standards");

    // A pipe without a working standard is refused before anything is shown.
    messages.clear();
    EXPECT_EQ(showStandardsTablesPromptBox({ArPIPE}, -1, -1, "", {0, 0}), -1);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].first,
              "No working standard set for Pipe.\nPlease choose a standard from:\n3D Options -> Standards");
    EXPECT_EQ(messages[0].second, 1);
}

TEST_F(StandardsPromptBoxTest, APreparedDialogIsShownUnfilteredOnce)
{
    makeBox(pipeTables());
    window.setModelStandard(ArPIPE, "ANSI B16.5");
    // Size 3 leaves only the second row of Pipe_B. Polishing prepares the dialog but chooses
    // nothing, so OK stays disabled.
    ASSERT_EQ(polishStandardsTablesPromptBox({ArPIPE}, {3, -1}), 1);
    EXPECT_FALSE(standardsTablesBox()->okPushButton->isEnabled());
    // Makes the next show keep the polished filter. The show sets the flag back to true, so this
    // holds for one call.
    standardsFilterOnShow = false;
    // The polished filter left one cell: taken without a modal run.
    EXPECT_EQ(showStandardsTablesPromptBoxNoConstraints({ArPIPE}, -1, -1, {0, 0}), 0);
    EXPECT_TRUE(standardsFilterOnShow);
    float diameter = 0;
    std::string key;
    EXPECT_EQ(getStandardPipeData(diameter, key), 0);
    EXPECT_FLOAT_EQ(diameter, 0.0889f);
    EXPECT_EQ(key, "da+0.0889");

    // The next show filters again: both rows, so the user is asked.
    answerModal([](StandardsTablesPopUp& dialog) {
        // Row 0, column 0 is size 2, whose diameter 0.0603 is read back below.
        dialog.getCurrentTable()->doubleClickInTable(0, 0, Qt::LeftButton, QPoint());
    });
    EXPECT_EQ(showStandardsTablesPromptBoxNoConstraints({ArPIPE}, -1, -1, {0, 0}), 0);
    EXPECT_TRUE(run.ran);
    EXPECT_TRUE(run.okVisible);
    EXPECT_TRUE(run.cancelVisible);
    EXPECT_FALSE(run.closeVisible);
    EXPECT_FALSE(run.categoryEnabled);
    EXPECT_EQ(getStandardPipeData(diameter, key), 0);
    EXPECT_FLOAT_EQ(diameter, 0.0603f);
}

TEST_F(StandardsPromptBoxTest, BrowsingShowsCloseAloneWithTheChoicesEnabled)
{
    makeBox(pipeTables());
    answerModal(&StandardsPromptBoxTest::reject);
    // Type 0 stands for no particular part: all four tables get a tab, nothing can be chosen, and
    // closing answers -1.
    EXPECT_EQ(showStandardsTablesPromptBoxNoConstraints({0}, -1, -1, {0, 0}), -1);
    EXPECT_TRUE(run.ran);
    EXPECT_FALSE(run.okVisible);
    EXPECT_FALSE(run.cancelVisible);
    EXPECT_TRUE(run.closeVisible);
    EXPECT_TRUE(run.categoryEnabled);
    EXPECT_TRUE(run.disciplineEnabled);
    EXPECT_EQ(standardsTablesBox()->tablesTabWidget->count(), 4);
}

TEST_F(StandardsPromptBoxTest, ComponentCommandsPickThroughTheDialog)
{
    makeBox(pipeTables());
    window.setModelStandard(ArELBOW, "ANSI B16.5");
    installStandardsTablesDialog();
    answerModal([](StandardsTablesPopUp& dialog) {
        // Column 1 of the elbow's only row is rating 300, component 5.
        dialog.getCurrentTable()->doubleClickInTable(0, 1, Qt::LeftButton, QPoint());
    });
    std::string out;
    EXPECT_EQ(selectComponentFromStandardsTable(out, ArELBOW, "", "", ""), componentName(5));
    EXPECT_TRUE(run.ran);

    answerModal(&StandardsPromptBoxTest::reject);
    // A rejected dialog gives an empty name, not the earlier choice.
    EXPECT_EQ(selectComponentFromStandardsTable(out, ArELBOW, "", "", ""), "");

    // Listing with an elbow angle: only the 90 degree column.
    setKeyStringConstraints({{"m_an", "90.000000"}}, {}, "", "");
    std::vector<std::string> rows;
    // 90.000000 matches the key string "m_an+90" of component 4 and leaves out component 5 with
    // its 45 degrees. Listing applies the filter without showing the dialog.
    EXPECT_EQ(selectComponentsFromStandardsTable(rows, ArELBOW, "", "2"), std::vector<std::string>{componentName(4)});
    EXPECT_FALSE(standardsTablesBox()->isVisible());
    std::string standard;
    // No elbow has size 3, so the list is empty, yet the working standard is still given back.
    EXPECT_EQ(listStandardsTablesComponents({ArELBOW}, {3, -1}, standard), std::vector<std::string>{});
    EXPECT_EQ(standard, "ANSI B16.5");
}

TEST_F(StandardsPromptBoxTest, NoCompatibleComponentNamesTheConstraint)
{
    makeBox(pipeTables());
    window.setModelStandard(ArELBOW, "ANSI B16.5");
    // No elbow turns 30 degrees: the two have 90 and 45. The last two arguments are the
    // constraint's name and category, which the message shows in the opposite order.
    setKeyStringConstraints({{"m_an", "30.000000"}}, {}, "ELL-30", "Elbow");
    messages.clear();
    answerModal(&StandardsPromptBoxTest::reject);
    EXPECT_EQ(showStandardsTablesPromptBox({ArELBOW}, -1, -1, "", {2, -1}), -1);
    settle();
    EXPECT_FALSE(run.ran);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].first, "No compatible components found for\n\n Elbow: ELL-30\n\n"
                                 "Please check your component constraints.\n");
    // The flag is cleared and the category choice enabled again on this way out as well, so the
    // failure does not carry over to the next prompt.
    EXPECT_FALSE(noCompatibleComponents);
    EXPECT_TRUE(standardsTablesBox()->categoryComboBox->isEnabled());
}

TEST_F(StandardsPromptBoxTest, ThePassThroughCountIsLoweredOnEveryWayOut)
{
    FakeFilter::install();
    makeBox(pipeTables());
    EXPECT_EQ(FakeFilter::count, 0);
    // Creating the dialog raised the count exactly once and has already lowered it again.
    EXPECT_EQ(FakeFilter::raised, 1);
    // The dialog and everything below it, pages included, let input through.
    EXPECT_EQ(FakeFilter::receivers.front(), standardsTablesBox());
    EXPECT_NE(std::find(FakeFilter::receivers.begin(), FakeFilter::receivers.end(),
                        standardsTablesBox()->getAllTables().begin()[0]),
              FakeFilter::receivers.end());

    // The paths run in order over one dialog and one window. The two without a working standard
    // come first, because the standard set in the fourth stays for those after it. No pipe has
    // size 8, size 3 leaves a sole cell, and {0, 0} filters no size, so two cells remain and the
    // dialog has to run.
    struct Path {
        const char* what;
        std::function<int()> call;
        int result;
    } paths[] = {
        {"made already", [] { return createStandardsTablesPromptBox(); }, 0},
        {"no working standard", [] { return showStandardsTablesPromptBox({ArPIPE}, -1, -1, "", {0, 0}); }, -1},
        {"polish without standard", [] { return polishStandardsTablesPromptBox({ArPIPE}, {0, 0}); }, 0},
        {"no compatible component",
         [this] {
             window.setModelStandard(ArPIPE, "ANSI B16.5");
             return showStandardsTablesPromptBox({ArPIPE}, -1, -1, "", {8, -1});
         },
         -1},
        {"sole cell", [] { return showStandardsTablesPromptBox({ArPIPE}, -1, -1, "", {3, -1}); }, 0},
        {"run and cancelled",
         [this] {
             answerModal(&StandardsPromptBoxTest::reject);
             return showStandardsTablesPromptBox({ArPIPE}, -1, -1, "", {0, 0});
         },
         -1},
        {"polished", [] { return polishStandardsTablesPromptBox({ArPIPE}, {0, 0}); }, 1},
    };
    for (const Path& p : paths) {
        FakeFilter::raised = 0;
        EXPECT_EQ(p.call(), p.result) << p.what;
        settle();
        // An unbalanced raise would show here as a positive count, with the path's name.
        EXPECT_EQ(FakeFilter::count, 0) << p.what;
    }
}

// The dialog goes with the main window; the next program in the same
// process, or a dialog made anew, lists every table again.
TEST_F(StandardsPromptBoxTest, ADialogMadeAgainListsEveryTable)
{
    makeBox(pipeTables());
    ASSERT_NE(standardsTablesBox(), nullptr);
    const std::size_t tables = standardsTablesBox()->getAllTables().size();
    ASSERT_EQ(tables, pipeTables().size());
    // Two rounds, so that anything a remade dialog leaves behind would show in the next one.
    for (int round = 0; round < 2; ++round) {
        destroyStandardsTablesPromptBox();
        ASSERT_EQ(createStandardsTablesPromptBox(), 0);
        ASSERT_NE(standardsTablesBox(), nullptr);
        EXPECT_EQ(standardsTablesBox()->getAllTables().size(), tables) << round;
    }
}

// makeBox is not called here, so there is no dialog. Most calls answer -1, but polishing answers
// 0, the filter false and the listing an empty list.
TEST_F(StandardsPromptBoxTest, WithoutTheDialogNothingIsAnswered)
{
    std::string text, standard;
    float value = 0;
    EXPECT_EQ(showStandardsTablesPromptBox({ArPIPE}, -1, -1, "", {0, 0}), -1);
    EXPECT_EQ(polishStandardsTablesPromptBox({ArPIPE}, {0, 0}), 0);
    EXPECT_FALSE(filterStandardsTablesPromptBox(ArPIPE, {0, 0}));
    EXPECT_EQ(setClosestPipeData(0.1f), -1);
    EXPECT_EQ(setClosestSphereData(0.1f), -1);
    EXPECT_EQ(setClosestStructureData({ArANGLE}, 0.1, 0.1), -1);
    EXPECT_EQ(getStandardPipeData(value, text), -1);
    EXPECT_EQ(getStandardSphereData(value), -1);
    EXPECT_EQ(getStandardComponentData(text, standard), -1);
    EXPECT_TRUE(listStandardsTablesComponents({ArPIPE}, {0, 0}, standard).empty());
}

TEST_F(StandardsPromptBoxTest, SizeFilterTextsBecomeFittedSizes)
{
    // One size leaves the second at -1, and "1 1/2" is read as 1.5. Three sizes are cut down to
    // two: "6 x 6 x 4" gives 6 and 4. Text that cannot be read gives {0, 0}, the same as no
    // filter; "6 x" is dropped as a whole and does not count as a single 6.
    struct Case {
        const char* text;
        FittedSizes sizes;
    } cases[] = {
        {"", {0, 0}},
        {"4", {4, -1}},
        {"1 1/2", {1.5, -1}},
        {"6 x 4", {6, 4}},
        {"6 x 6 x 4", {6, 4}},
        {"big", {0, 0}},
        {"6 x", {0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sizesFromFilterText(c.text), c.sizes) << c.text;
}

}  // namespace
