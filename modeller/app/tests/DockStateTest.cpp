/*
 * Drives the docks of the main window and the free functions that switch its actions on and off,
 * then reads back sizes, dock areas, the window's state flags and the state of the actions. The
 * log dock is opened through its View action, so the action and the dock are tested as a pair.
 * After the log dock is moved, floated, closed or shown, pending events are run before the result
 * is checked. The later tests pass numeric codes to the switch functions and look at which actions
 * react.
 */
#include "MainWindowFixture.h"

#include <QDockWidget>

namespace {

class DockStateTest : public MainWindowTest {
protected:
    QDockWidget* logDock() { return window->getLogDock(); }
    // Goes through the View action rather than calling show() on the dock, so the check mark and
    // the dock change together. An action that is already checked emits no toggle, so this shows
    // the dock only from the unchecked state.
    void showLog()
    {
        action("viewMeasurementLogTextWindowAction")->setChecked(true);
        QApplication::processEvents();
    }
};

// At start the browser is docked 220 wide and cannot be dragged wider or
// narrower; the hidden log dock waits at 600 by 80.
TEST_F(DockStateTest, DocksTakeTheirStartSizes)
{
    QDockWidget* browser = window->getComponentsBrowser();
    EXPECT_EQ(window->dockWidgetArea(browser), Qt::LeftDockWidgetArea);
    EXPECT_EQ(browser->minimumWidth(), 220);
    EXPECT_EQ(browser->maximumWidth(), 220);
    EXPECT_EQ(browser->width(), 220);
    EXPECT_TRUE(logDock()->isHidden());
    EXPECT_EQ(logDock()->size(), QSize(600, 80));
}

TEST_F(DockStateTest, TheLogDockEndsAtTheBottomOrFloating)
{
    showLog();
    ASSERT_FALSE(logDock()->isHidden());
    // Calls the place handler directly, so that logDockAtBottom is known to be true before the
    // moves below.
    window->logDockPlaceChanged(DockPlace::InDock);
    EXPECT_TRUE(window->logDockAtBottom);

    // Dragged to the left edge: back to the bottom.
    window->addDockWidget(Qt::LeftDockWidgetArea, logDock());
    QApplication::processEvents();
    EXPECT_EQ(window->dockWidgetArea(logDock()), Qt::BottomDockWidgetArea);
    EXPECT_FALSE(logDock()->isFloating());

    // Floated by the user: 600 by 150.
    logDock()->setFloating(true);
    QApplication::processEvents();
    EXPECT_FALSE(window->logDockAtBottom);
    EXPECT_EQ(logDock()->size(), QSize(600, 150));

    // A floating dock docked at the top floats again, 600 by 80.
    window->addDockWidget(Qt::TopDockWidgetArea, logDock());
    // The top area is assigned first and the floating state cleared after it, which asks the dock
    // to land there. The height of 80 tells this forced floating from the user's own, which gives
    // 150.
    logDock()->setFloating(false);
    QApplication::processEvents();
    EXPECT_TRUE(logDock()->isFloating());
    EXPECT_EQ(logDock()->size(), QSize(600, 80));
    // Being floated again must not count as being closed, so the shown flag and the View check
    // both stay set.
    EXPECT_TRUE(window->logDockShown);
    EXPECT_TRUE(action("viewMeasurementLogTextWindowAction")->isChecked());
}

TEST_F(DockStateTest, ClosingTheLogDockClearsTheViewCheckAndRestoringSetsIt)
{
    showLog();
    EXPECT_TRUE(action("viewMeasurementLogTextWindowAction")->isChecked());
    // Closing only hides the dock, so the same object can be shown again below.
    logDock()->close();
    QApplication::processEvents();
    EXPECT_FALSE(window->logDockShown);
    EXPECT_FALSE(action("viewMeasurementLogTextWindowAction")->isChecked());
    logDock()->show();
    QApplication::processEvents();
    EXPECT_TRUE(window->logDockShown);
    EXPECT_TRUE(action("viewMeasurementLogTextWindowAction")->isChecked());
}

TEST_F(DockStateTest, HidingTheBrowserDockClearsItsViewCheck)
{
    window->getComponentsBrowser()->hide();
    // The place passed is InDock, yet the shown flag must end up false: a docked place alone does
    // not make a hidden browser count as shown.
    window->componentsBrowserPlaceChanged(DockPlace::InDock);
    EXPECT_FALSE(window->componentsBrowserShown);
    EXPECT_FALSE(action("viewComponentsBrowserAction")->isChecked());
}

TEST_F(DockStateTest, OffSwitchesReleaseTheirActions)
{
    QAction* inside2 = action("toolsCaptureCloudInside2Action");
    QAction* inside3 = action("toolsCaptureCloudInside3Action");
    inside2->setChecked(true);
    inside3->setChecked(true);
    // Code 7 must leave both capture actions alone, while the single code 16 releases the two of
    // them together.
    setToolActionOff(7);
    EXPECT_TRUE(inside2->isChecked());
    EXPECT_TRUE(inside3->isChecked());
    setToolActionOff(16);
    EXPECT_FALSE(inside2->isChecked());
    EXPECT_FALSE(inside3->isChecked());

    // Pairs a switch-off function with one of its codes and the action that code must uncheck.
    // Codes have a meaning only within their function: 8 is the mesh deletion for
    // setDeleteActionOff but the user-defined fit for setStandardFitActionOff.
    struct Case {
        void (*off)(int);
        int code;
        const char* action;
    };
    const Case cases[] = {
        {setDeleteActionOff, 8, "editDeleteObjectTypeMeshAction"},
        {setDeleteActionOff, 11, "editDeleteObjectAction"},
        {setFitActionOff, 6, "modelFitObjectConeAction;"},
        {setStandardFitActionOff, 8, "modelFitStandardUserDefinedAction"},
        {setPlaneActionOff, 9, "modelPlaneIntersect3ConcaveAction"},
        {setPointActionOff, 2, "modelPointPlaceIntersectionAction"},
        {setSectionActionOff, 1, "modelSectionExtendFreelyAction"},
        {setToolActionOff, 14, "toolsDataPointsShowAllAction"},
    };
    for (const Case& c : cases) {
        QAction* a = action(c.action);
        // Checked by hand first, since an action that was never checked would pass the last
        // expectation without any switching.
        a->setChecked(true);
        // 0 and 99 belong to none of the cases and must change nothing.
        c.off(0);
        c.off(99);
        EXPECT_TRUE(a->isChecked()) << c.action;
        c.off(c.code);
        EXPECT_FALSE(a->isChecked()) << c.action;
    }
}

TEST_F(DockStateTest, SwitchingRotationOnDispatchesItsCommand)
{
    // Rotation has to be off beforehand, or switching it on would be no change and send no
    // command. Switching it off sends a command too, so the recorder is emptied before the call
    // under test.
    action("toolsFlyingRotationAction")->setChecked(false);
    recorder->calls.clear();
    setToolActionOn(1);
    ASSERT_EQ(recorder->calls.size(), 1u);
    EXPECT_EQ(recorder->calls[0].handler, "toolsFlyingRotation");
    EXPECT_EQ(recorder->calls[0].codeB, 1);
}

TEST_F(DockStateTest, ReportExportsNeedAnActive3DWindow)
{
    // With the first argument false, enabling the scan file actions must still leave the two
    // exports disabled.
    enableModelWindowActions(false, true);
    enableScanFileActions(true);
    EXPECT_TRUE(action("fileOpenScanAction")->isEnabled());
    EXPECT_TRUE(action("fileNewModelAction")->isEnabled());
    EXPECT_FALSE(action("fileExportModelInfoAction")->isEnabled());
    EXPECT_FALSE(action("fileExportTargetReportAction")->isEnabled());
    // The same enableScanFileActions(true) now reaches the export, so its result depends on the
    // window state set just before it.
    enableModelWindowActions(true, true);
    enableScanFileActions(true);
    EXPECT_TRUE(action("fileExportTargetReportAction")->isEnabled());
    enableModelWindowActions(false, true);

    enableUndoRedoAction(2, true);
    EXPECT_TRUE(action("editRedoAction")->isEnabled());
    // Code 2 enabled redo; disabling code 3 must not touch it.
    enableUndoRedoAction(3, false);
    EXPECT_TRUE(action("editRedoAction")->isEnabled());
    enableSaveScanAction(false);
    EXPECT_FALSE(action("fileSaveScanAction")->isEnabled());
}

}  // namespace
