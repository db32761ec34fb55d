// The 3D windows reach the main window's actions through the hooks the
// main window installs when it is made: the views' tool toggles, Undo and
// Redo of a window's history, and the command groups' toggles.

#include "MainWindowFixture.h"
#include "ModelWindowEntries.h"

#include <kernel/Startup.h>
#include <modeller/solids/SolidRegistry.h>
#include <modeller/view3d/ThreeDrawClass.h>
#include <modeller/view3d/ViewInteraction.h>
#include <modeller/view3d/WindowCommands.h>

#include <QAction>

namespace {

// Tool 1 is the rotation and tool 2 the translation. Each is switched on and off again, so an
// action that merely started in the right state cannot pass.
TEST_F(MainWindowTest, ViewsSwitchTheMainWindowsToolActions)
{
    ASSERT_NE(toolActionHook(), nullptr);
    QAction* rotate = action("toolsFlyingRotationAction");
    ASSERT_NE(rotate, nullptr);
    rotate->setChecked(false);
    setToolAction(1, true);
    EXPECT_TRUE(rotate->isChecked());
    setToolAction(1, false);
    EXPECT_FALSE(rotate->isChecked());
    QAction* translate = action("toolsFlyingTranslationAction");
    setToolAction(2, true);
    EXPECT_TRUE(translate->isChecked());
    setToolAction(2, false);
    EXPECT_FALSE(translate->isChecked());
}

TEST_F(MainWindowTest, AWindowsHistorySwitchesUndoAndRedo)
{
    ASSERT_NE(threeDrawClass_c::undoRedoActionHook(), nullptr);
    // The model window needs a running kernel, so the test starts one itself and stops it only
    // after the model is gone.
    registerSolidClasses();
    api_stop_modeller();
    ASSERT_TRUE(api_start_modeller(0).ok());
    auto model = std::make_unique<threeDrawMulti_c>(true);
    QAction* undo = action("editUndoAction");
    QAction* redo = action("editRedoAction");
    // Undo and redo are set to opposite values and then swapped, so a hook that mixed up the two
    // actions would fail.
    model->setUndoEnabled(true);
    model->setRedoEnabled(false);
    EXPECT_TRUE(undo->isEnabled());
    EXPECT_FALSE(redo->isEnabled());
    model->setUndoEnabled(false);
    model->setRedoEnabled(true);
    EXPECT_FALSE(undo->isEnabled());
    EXPECT_TRUE(redo->isEnabled());
    model.reset();
    api_stop_modeller();
}

TEST_F(MainWindowTest, CommandGroupsSwitchTheirToggleActionsOff)
{
    ASSERT_NE(windowCommandHooks().actionOff, nullptr);
    // Ties a group and its index to the action that must go off: "fit" with 2 is
    // modelFitObjectPipeAction.
    struct Case {
        const char* group;
        int index;
        const char* actionName;
    };
    // The groups count their actions from 1.
    const Case cases[] = {
        {"fit", 2, "modelFitObjectPipeAction"},
        {"plane", 1, "modelPlaneAddVertexAction"},
        {"standard", 7, "modelFitStandardSphereAction"},
        {"delete", 11, "editDeleteObjectAction"},
        {"extend", 2, "modelSectionExtendToPlaneAction"},
        {"survey", 2, "modelPointPlaceIntersectionAction"},
        {"tools", 8, "toolsDataPointsThinPointsAction"},
    };
    for (const Case& c : cases) {
        QAction* toggle = action(c.actionName);
        ASSERT_NE(toggle, nullptr) << c.actionName;
        // Qt ignores setChecked(true) on an action that is not checkable, and the check below
        // would then pass without anything being switched.
        toggle->setCheckable(true);
        toggle->setChecked(true);
        switchActionOff(c.group, c.index);
        EXPECT_FALSE(toggle->isChecked()) << c.group << " " << c.index;
    }
    // An unknown group switches nothing.
    QAction* pipe = action("modelFitObjectPipeAction");
    // The loop has switched this action off, so it is set again to show that an unknown or null
    // group leaves it on.
    pipe->setChecked(true);
    switchActionOff("nothing", 2);
    switchActionOff(nullptr, 2);
    EXPECT_TRUE(pipe->isChecked());
}

// The hooks lead to the main window's actions, so they must be empty once it is destroyed, or a
// view would reach into a window that is gone.
TEST_F(MainWindowTest, TheHooksGoWithTheMainWindow)
{
    window.reset();
    EXPECT_EQ(toolActionHook(), nullptr);
    EXPECT_EQ(threeDrawClass_c::undoRedoActionHook(), nullptr);
    EXPECT_EQ(windowCommandHooks().actionOff, nullptr);
    EXPECT_EQ(windowCommandHooks().cancelPickMode, nullptr);
    // Without a main window a view's switch does nothing.
    setToolAction(1, true);
}

}  // namespace
