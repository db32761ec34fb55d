// The command slots of the main window: each writes its entry line, hands its
// command to the dispatcher and logs a refused dispatch.

#include "PyxInterface.h"

#include "StructuralOptionsPopup.h"
#include "ModelWindowEntries.h"
#include "ViewServices.h"

#include <DebugFlags.h>
#include <GlobalVariables.h>
#include <HelpManual.h>
#include <MainWindowServices.h>
#include <MessageBox.h>
#include <ProcessFlags.h>
#include <PyxFunctionality.h>
#include <RunLog.h>
#include <SplashScreen.h>
#include <StartupRoutines.h>

#include <modeller/view3d/ActiveThreeDrawWindow.h>
#include <modeller/view3d/ThreeDrawClass.h>

#include <QApplication>
#include <QCloseEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QThread>
#include <QDockWidget>
#include <QTimer>

#include <cstdio>
#include <iostream>
#include <memory>

namespace {

// Only the nested call that the flying pair makes on itself is skipped.
bool flyingToggleGuard = false;
// True while logDockVisibilityChanged runs. Its own resize and check-mark change can raise further
// dock signals, and a nested call then returns at once instead of overwriting logDockShown
// halfway.
bool logDockVisibilityGuard = false;

// Writes to the run log only while mainWindowDebug is set. The slot name comes without class
// prefix or parentheses, since both are added here.
void entryLine(const char* slot)
{
    if (mainWindowDebug)
        runLog << "PyxInterface::" << slot << "()" << std::endl;
}

// A nonzero answer from setPyxFnc means the command was refused. That is logged under the slot's
// name and goes no further: callers get no result, so whatever they do after the dispatch happens
// for a refused command too.
void dispatch(const char* slot, int codeA, int codeB, int codeC)
{
    if (setPyxFnc(0.0, codeA, codeB, codeC, 0) != 0)
        runLog << "PyxInterface::" << slot << " ==> problem setting pyxFunctionality" << std::endl;
}

// Read afresh on each call, so a command sees the right-click state of the moment it is triggered.
int repeatFlag() { return rightClickActivation; }

}  // namespace

// The slot name is both pasted as the method name and turned into the logged string, so the two
// cannot drift apart. The codes are pasted as expressions, not values: repeatFlag() in the table
// below runs inside the slot each time it is called, after the entry line, and not once at
// start-up.
#define PYX_SLOT(slot, codeA, codeB, codeC)   \
    void PyxInterface::slot()                 \
    {                                         \
        entryLine(#slot);                     \
        dispatch(#slot, codeA, codeB, codeC); \
    }

// Edit menu.
PYX_SLOT(editUndo, 2001, 0, 0)
PYX_SLOT(editRedo, 2002, 0, 0)
PYX_SLOT(editDeleteObject, 2003, 0, 0)
PYX_SLOT(editDeleteObjectTypePlane, 2009, 0, 0)
PYX_SLOT(editDeleteObjectTypePipe, 2008, 0, 0)
PYX_SLOT(editDeleteObjectTypeBend, 2004, 0, 0)
PYX_SLOT(editDeleteObjectTypeDished, 2006, 0, 0)
PYX_SLOT(editDeleteObjectTypeFlange, 2007, 0, 0)
PYX_SLOT(editDeleteObjectTypeCone, 2005, 0, 0)
PYX_SLOT(editDeleteObjectTypeSphere, 2012, 0, 0)
PYX_SLOT(editDeleteObjectTypeMesh, 2017, 0, 0)
PYX_SLOT(editDeleteObjectTypePoint, 2010, 0, 0)
PYX_SLOT(editDeleteObjectTypeSection, 2011, 0, 0)
// View menu.
PYX_SLOT(viewStandardFitting, 3003, 0, 0)
PYX_SLOT(viewUserDefinedSections, 3004, 0, 0)
// Tools menu.
PYX_SLOT(toolsFlyingSelectRotation, 4006, 0, 0)
PYX_SLOT(toolsFlyingZoomToPoint, 4022, 0, 0)
PYX_SLOT(toolsCaptureCloudInside3, 4001, 0, 0)
PYX_SLOT(toolsCaptureCloudInside, 4002, 0, 0)
PYX_SLOT(toolsDataPointsThinPoints, 4008, 0, 0)
PYX_SLOT(toolsDataPointsMixedPixels, 4011, 0, 0)
PYX_SLOT(toolsDataPointsSegmentApply, 4012, 0, 0)
PYX_SLOT(toolsDataPointsSegmentJoin, 4013, 0, 0)
PYX_SLOT(toolsDataPointsSegmentPlane, 4015, 0, 0)
PYX_SLOT(toolsDataPointsSegmentPipe, 4014, 0, 0)
PYX_SLOT(toolsDataPointsShowAll, 4009, 0, 0)
PYX_SLOT(toolsMiscVolumeClipping, 4018, 0, 0)
PYX_SLOT(toolsMiscCancelVolumeClipping, 4019, 0, 0)
PYX_SLOT(toolsMiscCreateSlice, 4020, 0, 0)
PYX_SLOT(toolsMiscGeneratePlanView, 4021, 0, 0)
PYX_SLOT(toolsMiscSingleTargetReg, 4030, 0, 0)
PYX_SLOT(toolsShowObjectInfo, 4016, 0, 0)
PYX_SLOT(toolsManipulateObjects, 4029, 0, 0)
PYX_SLOT(toolsShowPositionalInfo, 4017, 0, 0)
PYX_SLOT(toolsMeasure1, 4023, 0, 0)
PYX_SLOT(toolsMeasure2, 4024, 0, 0)
PYX_SLOT(toolsMeasure3, 4025, 0, 0)
PYX_SLOT(toolsMeasure4, 4026, 0, 0)
PYX_SLOT(toolsMeasure5, 4027, 0, 0)
PYX_SLOT(toolsMeasure7, 4028, 0, 0)
// Model menu, fitting.
PYX_SLOT(modelFitObjectPlane, 5015, 0, 0)
PYX_SLOT(modelFitObjectPipe, 5001, 0, 0)
PYX_SLOT(modelFitObjectBend, 5003, 0, 0)
PYX_SLOT(modelFitObjectDishedEnd, 5004, 0, 0)
PYX_SLOT(modelFitObjectFlange, 5005, 0, 0)
PYX_SLOT(modelFitObjectCone, 5037, 0, 0)
PYX_SLOT(modelFitObjectMesh, 5038, 0, 0)
PYX_SLOT(modelFitObjectSphere, 5039, 0, 0)
PYX_SLOT(modelFitObjectPlaneConstrained, 5016, 0, 0)
PYX_SLOT(modelFitObjectPipeConstrained, 5002, 0, 0)
PYX_SLOT(modelFitStandardPipe, 5028, 0, 0)
PYX_SLOT(modelFitStandardBoxBeam, 5029, 0, 0)
PYX_SLOT(modelFitStandardIBeam, 5030, 0, 0)
PYX_SLOT(modelFitStandardCBeam, 5031, 0, 0)
PYX_SLOT(modelFitStandardLBeam, 5032, 0, 0)
PYX_SLOT(modelFitStandardTBeam, 5033, 0, 0)
PYX_SLOT(modelFitStandardSphere, 5034, 0, 0)
PYX_SLOT(modelFitUserDefinedSection, 5040, 0, 0)
// Model menu, plane, pipe, point and section operations (repeat: right-click flag).
PYX_SLOT(modelPlaneAddVertex, 5017, repeatFlag(), 0)
PYX_SLOT(modelPlaneMoveVertex, 5018, repeatFlag(), 0)
PYX_SLOT(modelPlaneProjectVertex, 5019, repeatFlag(), 0)
PYX_SLOT(modelPlaneRedefineAllVertices, 5020, repeatFlag(), 0)
PYX_SLOT(modelPlaneDeleteVertex, 5021, repeatFlag(), 0)
PYX_SLOT(modelPlaneCutHole, 5022, repeatFlag(), 0)
PYX_SLOT(modelPlaneSweepPlane, 5023, repeatFlag(), 0)
PYX_SLOT(modelPlaneIntersect2Planes, 5024, repeatFlag(), 0)
PYX_SLOT(modelPlaneIntersect3Concave, 5025, repeatFlag(), 0)
PYX_SLOT(modelPlaneIntersect3Convex, 5026, repeatFlag(), 0)
PYX_SLOT(modelPlaneDefineGround, 5027, repeatFlag(), 0)
PYX_SLOT(modelPipeExtendPipe, 5006, repeatFlag(), 0)
PYX_SLOT(modelPipeHollowPipe, 5007, repeatFlag(), 0)
PYX_SLOT(modelPipeBlend, 5008, repeatFlag(), 0)
PYX_SLOT(modelPipeIntersect, 5009, repeatFlag(), 0)
PYX_SLOT(modelPipePatchDished, 5010, repeatFlag(), 0)
PYX_SLOT(modelPipePatchFlange, 5011, repeatFlag(), 0)
PYX_SLOT(modelPipePatchReducer, 5012, repeatFlag(), 0)
PYX_SLOT(modelPipePatchBend, 5013, repeatFlag(), 0)
PYX_SLOT(modelPipeHealing, 5014, repeatFlag(), 0)
PYX_SLOT(modelCutPipe, 5049, repeatFlag(), 0)
PYX_SLOT(modelSnapFlangeBackFace, 5051, repeatFlag(), 0)
PYX_SLOT(modelPipePatchValve, 5045, 0, 0)
PYX_SLOT(model2PipePatchPipeBend, 5150, repeatFlag(), 0)
PYX_SLOT(model2PipeExtendPipe, 5106, repeatFlag(), 0)
PYX_SLOT(model2PipeHollowPipe, 5107, repeatFlag(), 0)
PYX_SLOT(model2PipeBlend, 5108, repeatFlag(), 0)
PYX_SLOT(model2PipeIntersect, 5109, repeatFlag(), 0)
PYX_SLOT(model2PipePatchDished, 5110, repeatFlag(), 0)
PYX_SLOT(model2PipePatchFlange, 5111, repeatFlag(), 0)
PYX_SLOT(model2PipePatchReducer, 5112, repeatFlag(), 0)
PYX_SLOT(model2PipePatchBend, 5113, repeatFlag(), 0)
PYX_SLOT(model2PipeHealing, 5114, repeatFlag(), 0)
PYX_SLOT(model2CutPipe, 5149, repeatFlag(), 0)
PYX_SLOT(model2PipePatchValve, 5145, 0, 0)
PYX_SLOT(model2PipePatchSpacer, 5053, 0, 0)
PYX_SLOT(model2PipePatchTee, 5115, 0, 0)
PYX_SLOT(model2PipePatchNozzle, 5118, 0, 0)
PYX_SLOT(model2PipePatchPipe, 5117, 0, 0)
PYX_SLOT(model2PipePatchOlet, 5119, 0, 0)
PYX_SLOT(model2PipePatchUnclassified, 5151, 0, 0)
PYX_SLOT(modelPointPlaceIntersection, 5036, repeatFlag(), 0)
PYX_SLOT(modelSectionExtendFreely, 2013, repeatFlag(), 0)
PYX_SLOT(modelSectionExtendToPlane, 2014, repeatFlag(), 0)
// Options and Help.
PYX_SLOT(optionsGlobalOptions, 6004, 0, 0)
PYX_SLOT(helpAboutQT, 7004, 0, 0)
// File menu, one step.
PYX_SLOT(fileNewModel, 5, 0, 0)

#undef PYX_SLOT

void PyxInterface::slotPrint(const QString&)
{}
void PyxInterface::fileExportVxGL() {}

// Shared body of the two flying slots, which keep the pair exclusive by giving the other action
// the opposite check state. Rotation switched on, for example, unchecks translation and dispatches
// 4004 with 1; rotation switched off checks translation and dispatches 4004 with 0. Both actions
// must already be registered under these names.
void PyxInterface::flyingMode(bool on, bool rotation)
{
    const char* slot = rotation ? "toolsFlyingRotation" : "toolsFlyingTranslation";
    entryLine(slot);
    if (flyingToggleGuard)
        return;  // the other mode switched off by the outer call
    QAction* own = actionNamed(rotation ? "toolsFlyingRotationAction" : "toolsFlyingTranslationAction");
    QAction* other = actionNamed(rotation ? "toolsFlyingTranslationAction" : "toolsFlyingRotationAction");
    // The guard must enclose setChecked: changing the other action can call straight back into
    // this method, which would then flip the first action again and dispatch a second command for
    // one click.
    flyingToggleGuard = true;
    other->setChecked(!on);
    flyingToggleGuard = false;
    dispatch(slot, rotation ? 4004 : 4005, on ? 1 : 0, 0);
    // qobject_cast gives null for a plain QAction as well as for a null pointer, so only actions
    // that own a tool button are painted.
    if (auto* extended = qobject_cast<QActionExtended*>(own))
        paintToolButton(extended->getToolButton(), "grey60");
    if (auto* extended = qobject_cast<QActionExtended*>(other))
        paintToolButton(extended->getToolButton(), "grey80");
}

void PyxInterface::toolsFlyingRotation(bool on) { flyingMode(on, true); }
void PyxInterface::toolsFlyingTranslation(bool on) { flyingMode(on, false); }

// Stands apart from the rotation and translation pair: no other action is switched, and the new
// state travels as the second code, 1 for on and 0 for off.
void PyxInterface::toolsFlyingSelfRotation(bool on)
{
    entryLine("toolsFlyingSelfRotation");
    dispatch("toolsFlyingSelfRotation", 4007, on ? 1 : 0, 0);
}

void PyxInterface::viewModelComponentsBrowser(bool on)
{
    entryLine("viewModelComponentsBrowser");
    if (on) {
        // Showing the browser puts it back into the left area and ends any floating state,
        // wherever the user had left it. Hiding leaves its place alone.
        addDockWidget(Qt::LeftDockWidgetArea, componentsBrowser_);
        componentsBrowser_->setFloating(false);
        componentsBrowser_->show();
    } else {
        componentsBrowser_->hide();
    }
    // componentsBrowserPlaceChanged writes the same flag from the dock's real state, so the two
    // must agree on its meaning: shown means not explicitly hidden.
    componentsBrowserShown = on;
}

void PyxInterface::viewMeasurementLogTextWindow(bool on)
{
    entryLine("viewMeasurementLogTextWindow");
    // Ends the circle between the menu action and the dock. The dock handlers below store
    // logDockShown before they set the action's check mark, so a call that comes back from there
    // finds the state already equal and does not pull a floating dock down to the bottom.
    if (on == logDockShown)
        return;
    addDockWidget(Qt::BottomDockWidgetArea, logDock_);
    if (on)
        logDock_->show();
    else
        logDock_->hide();
    // Stored last; the test at the top compares the next request with this value.
    logDockShown = on;
}

void PyxInterface::viewScanInformation()
{
    entryLine("viewScanInformation");
    runShowScanInformation(true);
}

void PyxInterface::viewScanInformationShort()
{
    entryLine("viewScanInformationShort");
    runShowScanInformation(false);
}

// Besides dispatching, sets the current task again: from the stored LastActiveDiscipline option
// when there are options, otherwise from the task already current. It goes to tasks_ directly, so
// the menu text and action updates made by taskSlot are not run from here.
void PyxInterface::viewModellingControl()
{
    entryLine("viewModellingControl");
    dispatch("viewModellingControl", 3002, 0, 0);
    GlobalVariables* options = currentOptions();
    const std::string task = options ? options->getOption("Miscellaneous", "LastActiveDiscipline") : getCurrentTask();
    tasks_.setCurrentTask(task);
}

// Serves both fit option slots with one popup, made on first use and kept. The constructor gets
// the button of whichever slot came first, while popup() gets the button of the present call.
// Without a tool button the main window itself takes that role.
void PyxInterface::fitOptions(const char* slot, const char* actionName, bool structure)
{
    entryLine(slot);
    auto* extended = qobject_cast<QActionExtended*>(actionNamed(actionName));
    QWidget* button = extended ? extended->getToolButton() : nullptr;
    if (!fitOptionsPopup)
        fitOptionsPopup = new StructuralOptionsPopup(button ? button : this);
    // The two flags are opposites: the structural slot sends true, false and the pipe slot false,
    // true. The mode is set before each popup because the other slot may have used the same popup
    // last.
    fitOptionsPopup->setMode(structure, !structure);
    fitOptionsPopup->popup(button ? button : this);
}

void PyxInterface::model2PipeFitOptions() { fitOptions("model2PipeFitOptions", "model2PipeFitOptionsAction", false); }
void PyxInterface::modelStructuralFitOptions()
{
    fitOptions("modelStructuralFitOptions", "modelStructuralFitOptionsAction", true);
}

// Arms a one-time skip: the next call of modelPointPlaceManuallyWrapper clears the flag and does
// nothing else.
void PyxInterface::showingPlacePointMenu() { placePointMenuShowing = true; }

void PyxInterface::modelPointPlaceManually1()
{
    std::cout << "modelPointPlaceManually1 entry" << std::endl;
    entryLine("modelPointPlaceManually1");
    // Both manual placing commands share code 5035 and differ in the last code, 1 here and 2
    // below. Only this one passes on the right-click repeat flag.
    dispatch("modelPointPlaceManually1", 5035, repeatFlag(), 1);
    // Remembers the variant for the wrapper, which repeats the one used last. It is stored even if
    // the dispatch was refused.
    placePointByClick = true;
    std::cout << "modelPointPlaceManually1 exit" << std::endl;
}

void PyxInterface::modelPointPlaceManually2()
{
    std::cout << "modelPointPlaceManually2 entry" << std::endl;
    entryLine("modelPointPlaceManually2");
    dispatch("modelPointPlaceManually2", 5035, 0, 2);
    placePointByClick = false;
    std::cout << "modelPointPlaceManually2 exit" << std::endl;
}

// Repeats the last used placing variant, unless the menu has just been opened. Opening the menu
// sets the flag, the wrapper call that follows clears it and returns, and the call after that
// places a point with variant 1 or 2 according to placePointByClick.
void PyxInterface::modelPointPlaceManuallyWrapper()
{
    if (placePointMenuShowing) {
        placePointMenuShowing = false;
        return;
    }
    std::cout << "modelPointPlaceManuallyWrapper entry" << std::endl;
    if (placePointByClick)
        modelPointPlaceManually1();
    else
        modelPointPlaceManually2();
    std::cout << "modelPointPlaceManuallyWrapper exit" << std::endl;
}

// Starts its tool directly: unlike the other measuring slots it writes no entry line and sends no
// code to the dispatcher.
void PyxInterface::toolsMeasure6() { startBubblePipeRunFit(); }

// Test, calibration, help and link commands: no dispatcher.
void PyxInterface::testFunc1() { entryLine("testFunc1"); }
void PyxInterface::testFunc2()
{
    entryLine("testFunc2");
    tunnelProfileTest();
}
void PyxInterface::testFunc3()
{
    entryLine("testFunc3");
    runManipulateObjectTool();
}
void PyxInterface::testFunc4()
{
    entryLine("testFunc4");
    importAllPointsTest();
}
void PyxInterface::testFunc5()
{
    entryLine("testFunc5");
    savePictureTest();
}
void PyxInterface::calibFunc1() { entryLine("calibFunc1"); }
void PyxInterface::calibFunc2() { entryLine("calibFunc2"); }
void PyxInterface::calibFunc3() { entryLine("calibFunc3"); }
void PyxInterface::calibFunc4()
{
    entryLine("calibFunc4");
    showTargetDistanceReport(true);
}
void PyxInterface::calibFunc5()
{
    entryLine("calibFunc5");
    showTargetDistanceReport(false);
}
void PyxInterface::helpManual()
{
    entryLine("helpManual");
    // The argument picks what the manual opens at: 0 from this slot, 1 from the hot keys slot.
    openHelpManual(0);
}
void PyxInterface::helpHotKeys()
{
    entryLine("helpHotKeys");
    openHelpManual(1);
}
void PyxInterface::resetUStationLink()
{
    entryLine("resetUStationLink");
    // The reset command is disabled before the peers are closed, so it is already unavailable
    // while the link is being taken down. newConnect enables it again.
    disableLinkReset();
    closeLinkPeers();
}
void PyxInterface::newConnect() { enableLinkReset(); }
void PyxInterface::connectLost() { disableLinkReset(); }

// Pause between two event rounds of the about screen's waiting loop. The sleep is on the window's
// own thread, so at 500 a click made during it is noticed up to half a second later, and the rest
// of the interface waits as long.
int aboutPollMilliseconds = 500;
// Set by enableModelWindowActions for both kinds of 3D window, a model's and a single scan's. The
// export and capture switches below combine it with the current task.
bool threeDWindowIsActive = false;
// A model's 3D window (not a single scan's) is the active window.
static bool modelWindowIsActive = false;
// A 2D scan window or a bubble view is the active window.
static bool scanWindowIsActive = false;

// Shows the about screen and stays in this method until it is clicked or destroyed. The loop
// handles events itself, so the menus keep working meanwhile and this slot can even be entered a
// second time.
void PyxInterface::helpAboutPyx()
{
    entryLine("helpAboutPyx");
    std::unique_ptr<QPixmap> picture(createSplashPixmap(fileVersionString(""), true));
    // A second call made from inside the loop below deletes the first call's screen here. The
    // outer loop watches its screen through a QPointer, which turns null at that moment, so it
    // ends instead of reading a dead object.
    delete aboutScreen_;
    aboutScreen_ = new WZSplashScreen(*picture);
    aboutScreen_->show();
    // The screen goes with a click on it; the close handler clicks it too.
    QPointer<WZSplashScreen> screen = aboutScreen_;
    while (screen && !screen->clicked) {
        QCoreApplication::processEvents();
        // Tested again because the events just handled may have clicked or deleted the screen; in
        // that case the loop ends without a last sleep.
        if (screen && !screen->clicked)
            QThread::msleep(aboutPollMilliseconds);
    }
    // Deleting null does nothing, so a screen that has already gone needs no case of its own. The
    // member is cleared next because closeEvent sends a click to whatever it points to.
    delete screen.data();
    aboutScreen_ = nullptr;
}

// Tasks.
void PyxInterface::taskSlot(const std::string& task)
{
    // The task is stored first: enableTaskDependentActions reads it back through getCurrentTask
    // and would otherwise switch the actions for the previous task.
    tasks_.setCurrentTask(task);
    taskMenuItem_->setText("Task: " + QString::fromStdString(task));
    // The scan file actions belong to the Registration task, so choosing another task disables
    // them. The call after it then settles the two export actions from the task and the active
    // window.
    enableScanFileActions(task == "Registration");
    enableTaskDependentActions();
}
void PyxInterface::pipeworkTask() { taskSlot("Pipework"); }
void PyxInterface::structureTask() { taskSlot("Structure"); }
void PyxInterface::equipmentTask() { taskSlot("Equipment"); }
void PyxInterface::miscellaneousTask() { taskSlot("Miscellaneous"); }
void PyxInterface::registrationTask() { taskSlot("Registration"); }
void PyxInterface::administrationTask()
{
    // Has to come first: taskSlot disables the scan file actions for this task, and the loop then
    // gives back the two of them that administration needs. In the reverse order both would end up
    // disabled.
    taskSlot("Administration");
    for (const char* name : {"fileNewModelAction", "fileImportXmlAction"})
        if (QAction* action = actionNamed(name))
            action->setEnabled(true);
}

// Dock state.
void PyxInterface::componentsBrowserPlaceChanged(DockPlace)
{
    // isHidden tells whether the dock itself was hidden. isVisible would also be false while the
    // main window is minimised or not yet shown, and would clear the check mark for a dock the
    // user never closed.
    const bool shown = !componentsBrowser_->isHidden();
    componentsBrowserShown = shown;
    actionNamed("viewComponentsBrowserAction")->setChecked(shown);
}

// Lets the log dock rest in two places only, floating or in the bottom area. Dropped in another
// area it goes back to where it came from: dragged from the bottom to the left it returns to the
// bottom, dragged from floating to the left it floats again.
void PyxInterface::logDockPlaceChanged(DockPlace place)
{
    // addDockWidget and setFloating below report a new place while they run. Without this return
    // the nested call would handle the half-finished move as if the user had made it.
    if (movingLogDock_)
        return;  // the signals of our own move below
    const bool shown = !logDock_->isHidden();
    // Must be stored before the check mark is set, so that viewMeasurementLogTextWindow sees no
    // change and leaves the dock where it is.
    logDockShown = shown;
    actionNamed("viewMeasurementLogTextWindowAction")->setChecked(shown);
    if (place == DockPlace::OutsideDock) {
        // Written only when the dock reaches one of its two accepted places. In the last two
        // branches it therefore still holds the previous place, which decides where the dock is
        // sent back to.
        logDockAtBottom = false;
        logDock_->resize(600, 150);
    } else if (dockWidgetArea(logDock_) == Qt::BottomDockWidgetArea) {
        logDockAtBottom = true;
        logDock_->resize(600, 80);
    } else if (logDockAtBottom) {
        movingLogDock_ = true;
        addDockWidget(Qt::BottomDockWidgetArea, logDock_);
        movingLogDock_ = false;
        logDock_->resize(600, 80);
    } else {
        movingLogDock_ = true;
        logDock_->setFloating(true);
        movingLogDock_ = false;
        // The toolkit puts a re-floated dock back at its last floating size
        // once control returns to it; the size is set after that.
        QDockWidget* dock = logDock_;
        // A zero timer runs once the event loop is reached again. The dock is given as context
        // object, so Qt drops the call if the dock is destroyed before then, and the lambda needs
        // only the local pointer.
        QTimer::singleShot(0, dock, [dock] { dock->resize(600, 80); });
    }
}

void PyxInterface::logDockVisibilityChanged(bool visible)
{
    if (logDockVisibilityGuard)
        return;
    logDockVisibilityGuard = true;
    // A dock can be reported invisible without being hidden, for instance when it lies behind
    // another tab. A hidden dock counts as not shown whatever the signal says; otherwise the
    // signal's value is taken and the size set again.
    if (logDock_->isHidden()) {
        logDockShown = false;
    } else {
        logDockShown = visible;
        logDock_->resize(600, 80);
    }
    actionNamed("viewMeasurementLogTextWindowAction")->setChecked(logDockShown);
    logDockVisibilityGuard = false;
}

void PyxInterface::closeEvent(QCloseEvent* event)
{
    // helpAboutPyx may still be waiting in its loop further up the call stack. The press marks the
    // screen as clicked so that the loop can end; it is sent before the question, so the about
    // screen goes even if the user then decides to stay.
    if (aboutScreen_) {
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(0, 0), QPointF(0, 0), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(aboutScreen_, &press);
    }
    // snprintf cuts the text to 199 characters and the closing null, so a very long program name
    // shortens the question instead of overrunning the buffer.
    char text[200];
    std::snprintf(text, sizeof text, "Are you sure you wish to exit %s?\nNB. Modified models will not be saved.",
                  programDisplayName);
    // Only the answer 1 leaves the program; with any other answer the event is ignored and the
    // window stays open.
    if (showMessage(text, 3) != 1) {
        event->ignore();
        return;
    }
    // The hook is optional. It runs after the user has agreed and before the event is accepted and
    // the application told to quit, so the main window still exists for it.
    if (closeConfirmed)
        closeConfirmed();
    event->accept();
    // The program ends with its main window: another top-level window left
    // open or only hidden (a report viewer) must not keep it running.
    QCoreApplication::quit();
}

// Goes through close(), so the menu command asks the same question in closeEvent as the window's
// own close button.
void PyxInterface::fileExit()
{
    entryLine("fileExit");
    close();
}

// Switches for the rest of the program.
namespace {

// Null when there is no main window. The switches below test for it, so calling them before the
// window is made or after it has gone does nothing.
QAction* named(const char* name)
{
    PyxInterface* window = mainInterface();
    return window ? window->actionNamed(QString::fromLatin1(name)) : nullptr;
}

// QAction::setEnabled is not virtual, so a call through the base pointer would pass by the one
// belonging to QActionExtended. The cast picks the right one, and an unknown name is ignored.
void setEnabledNamed(const char* name, bool on)
{
    if (QAction* action = named(name)) {
        if (auto* extended = qobject_cast<QActionExtended*>(action))
            extended->setEnabled(on);
        else
            action->setEnabled(on);
    }
}

void setCheckedNamed(const char* name, bool on)
{
    if (QAction* action = named(name))
        action->setChecked(on);
}

// Codes count from 1: code 1 unchecks table[0], and with 14 entries code 14 unchecks table[13]
// while 0 and 15 do nothing. A null entry marks a code without an action. N comes from the array
// itself, so the limit follows when a table grows.
template <std::size_t N>
void offFromTable(const char* const (&table)[N], int code)
{
    if (code >= 1 && code <= static_cast<int>(N) && table[code - 1])
        setCheckedNamed(table[code - 1], false);
}

}  // namespace

void enableModelActions(bool on)
{
    // Recorded before the window is looked up, so the wish is kept even when there is no window
    // yet to apply it to.
    modelActionsEnabled = on;
    PyxInterface* window = mainInterface();
    if (!window)
        return;
    if (auto* model = qobject_cast<QActionGroupExtended*>(window->groupNamed("modelActionGroup")))
        model->setGroupEnabled(on);
}

void enableScanFileActions(bool on)
{
    for (const char* name : {"fileNewModelAction", "fileOpenScanAction", "fileSaveScanAction", "fileSaveAsWZCAction",
                             "fileImportXmlAction"})
        setEnabledNamed(name, on);
    // The two exports also need a fitting active window: the model info any 3D window, the target
    // report a model's. The flags hold the state last given to enableModelWindowActions.
    setEnabledNamed("fileExportModelInfoAction", on && threeDWindowIsActive);
    setEnabledNamed("fileExportTargetReportAction", on && modelWindowIsActive);
}

void enableSaveScanAction(bool on) { setEnabledNamed("fileSaveScanAction", on); }

// The request alone is not enough: the active 3D window must show a single scan and really hold
// its image. In all other cases, including no window at all, both actions are switched off.
void enableScanInformationActions(bool on)
{
    threeDrawClass_c* window = activeThreeDrawWindow();
    const bool scan = on && window != nullptr && window->isSingleScan() && window->getScanImageAsScan() != nullptr;
    for (const char* name : {"viewScanInformationAction", "viewScanInformationShortAction"})
        setEnabledNamed(name, scan);
}

void enableUndoRedoAction(int which, bool on)
{
    if (which == 1)
        setEnabledNamed("editUndoAction", on);
    else if (which == 2)
        setEnabledNamed("editRedoAction", on);
}

// Uses the numbering of setToolActionOff but knows only the flying modes that stay on: 1, 2 and 4.
// Code 3, the select rotation, and all others are ignored.
void setToolActionOn(int code)
{
    switch (code) {
    case 1:
        setCheckedNamed("toolsFlyingRotationAction", true);
        break;
    case 2:
        setCheckedNamed("toolsFlyingTranslationAction", true);
        break;
    case 4:
        setCheckedNamed("toolsFlyingSelfRotationAction", true);
        break;
    default:
        break;
    }
}

void setToolActionOff(int code)
{
    // The position in the table is the code, so an entry may not be removed or inserted in the
    // middle without shifting those after it; the null entry keeps code 7 free for this reason.
    static const char* const table[] = {"toolsFlyingRotationAction", "toolsFlyingTranslationAction",
                                        "toolsFlyingSelectRotationAction", "toolsFlyingSelfRotationAction",
                                        "toolsCaptureCloudInside2Action", "toolsCaptureCloudInside3Action",
                                        nullptr, "toolsDataPointsThinPointsAction",
                                        "toolsDataPointsMixedPixelsAction", "toolsDataPointsSegmentApplyAction",
                                        "toolsDataPointsSegmentJoinAction", "toolsDataPointsSegmentPlaneAction",
                                        "toolsDataPointsSegmentPipeAction", "toolsDataPointsShowAllAction"};
    // Code 16 stands for both cloud captures at once. It is handled ahead of the table, which ends
    // at 14 and would ignore it; codes 5 and 6 still switch them off singly.
    if (code == 16) {
        setCheckedNamed("toolsCaptureCloudInside2Action", false);
        setCheckedNamed("toolsCaptureCloudInside3Action", false);
        return;
    }
    offFromTable(table, code);
}

void setDeleteActionOff(int code)
{
    // This order is not that of the dispatcher codes: the plane is 1 here and 2009 there. The
    // general delete action comes last, as code 11.
    static const char* const table[] = {
        "editDeleteObjectTypePlaneAction", "editDeleteObjectTypePipeAction", "editDeleteObjectTypeBendAction",
        "editDeleteObjectTypeDishedAction", "editDeleteObjectTypeFlangeAction", "editDeleteObjectTypeConeAction",
        "editDeleteObjectTypeSphereAction", "editDeleteObjectTypeMeshAction", "editDeleteObjectTypePointAction",
        "editDeleteObjectTypeSectionAction", "editDeleteObjectAction"};
    offFromTable(table, code);
}

void setFitActionOff(int code)
{
    static const char* const table[] = {
        "modelFitObjectPlaneAction", "modelFitObjectPipeAction", "modelFitObjectBendAction",
        "modelFitObjectDishedEndAction", "modelFitObjectFlangeAction", "modelFitObjectConeAction;",
        "modelFitObjectMeshAction", "modelFitObjectSphereAction", "modelFitObjectPlaneConstrainedAction",
        "modelFitObjectPipeConstrainedAction"};
    offFromTable(table, code);
}

void setStandardFitActionOff(int code)
{
    static const char* const table[] = {"modelFitStandardPipeAction", "modelFitStandardBoxBeamAction",
                                        "modelFitStandardIBeamAction", "modelFitStandardCBeamAction",
                                        "modelFitStandardLBeamAction", "modelFitStandardTBeamAction",
                                        "modelFitStandardSphereAction", "modelFitStandardUserDefinedAction"};
    offFromTable(table, code);
}

void setPlaneActionOff(int code)
{
    // Runs parallel to the dispatcher codes 5017 to 5027, so the code here is the dispatcher's
    // less 5016: cutting a hole is 5022 there and 6 here.
    static const char* const table[] = {
        "modelPlaneAddVertexAction", "modelPlaneMoveVertexAction", "modelPlaneProjectVertexAction",
        "modelPlaneRedefineAllVerticesAction", "modelPlaneDeleteVertexAction", "modelPlaneCutHoleAction",
        "modelPlaneSweepPlaneAction", "modelPlaneIntersect2PlanesAction", "modelPlaneIntersect3ConcaveAction",
        "modelPlaneIntersect3ConvexAction", "modelPlaneDefineGroundAction"};
    offFromTable(table, code);
}

void setPointActionOff(int code)
{
    // The manual placing action is reached through the window's own accessor, the intersection one
    // by its name like the rest.
    if (code == 1) {
        if (PyxInterface* window = mainInterface(); window && window->placePointAction())
            window->placePointAction()->setChecked(false);
    } else if (code == 2) {
        setCheckedNamed("modelPointPlaceIntersectionAction", false);
    }
}

void setSectionActionOff(int code)
{
    static const char* const table[] = {"modelSectionExtendFreelyAction", "modelSectionExtendToPlaneAction"};
    offFromTable(table, code);
}

void saveModelAs()
{
    if (PyxInterface* window = mainInterface())
        window->fileSaveAsModel();
}

// Without a main window the answer is an empty string, which matches none of the task names tested
// below.
std::string getCurrentTask()
{
    PyxInterface* window = mainInterface();
    return window ? window->getCurrentTask() : std::string();
}

namespace {

// The data-point tools an active 3D or 2D scan window enables.
constexpr const char* dataPointTools[] = {
    "toolsDataPointsThinPointsAction", "toolsDataPointsMixedPixelsAction", "toolsDataPointsShowAllAction",
    "fileExportASCIIAction", "fileExportSimpleAction", "fileExportPTXAction",
    "toolsMiscVolumeClippingAction", "toolsMiscCancelVolumeClippingAction", "toolsMiscCreateSliceAction",
    "toolsMiscGeneratePlanViewAction", "toolsMiscSingleTargetRegAction"};

bool isEnabledNamed(const char* name)
{
    QAction* action = named(name);
    return action && action->isEnabled();
}

// The group counterpart of setEnabledNamed: an extended group is switched through its own
// setGroupEnabled, a plain QActionGroup through setEnabled, and an unknown name is ignored.
void setGroupEnabledNamed(const char* name, bool on)
{
    PyxInterface* window = mainInterface();
    if (!window)
        return;
    if (auto* group = qobject_cast<QActionGroupExtended*>(window->groupNamed(name)))
        group->setGroupEnabled(on);
    else if (QActionGroup* plain = window->groupNamed(name))
        plain->setEnabled(on);
}

// Both the 3D and the 2D window use these tools, so either may switch them on but neither may
// simply switch them off. The caller names the capture action of the other kind of window, whose
// enabled state serves as the sign that such a window is still in use.
void enableDataPointTools(bool on, const char* otherWindowsLasso)
{
    // Off leaves them alone while the other kind of window is still active.
    if (!on && isEnabledNamed(otherWindowsLasso))
        return;
    for (const char* name : dataPointTools)
        setEnabledNamed(name, on);
}

bool taskIs(std::initializer_list<const char*> tasks)
{
    const std::string task = getCurrentTask();
    for (const char* t : tasks)
        if (task == t)
            return true;
    return false;
}

}  // namespace

void enableModelWindowActions(bool on, bool isModelWindow)
{
    // Both flags are stored before anything else because enableTaskDependentActions, called
    // further down, works from them and not from the arguments.
    threeDWindowIsActive = on;
    modelWindowIsActive = on && isModelWindow;
    for (const char* name : {"fileSaveModelAction", "fileSaveAsModelAction", "fileExportIgripAction",
                             "fileExportStlAction", "fileExportVrmlAction", "viewModellingControlAction"})
        setEnabledNamed(name, on);
    for (const char* group : {"fileExportSatActionGroup", "fileExportLayerActionGroup", "editActionGroup",
                              "toolsFlyingActionGroup"})
        setGroupEnabledNamed(group, on);
    for (const char* name : {"toolsShowObjectPropertiesAction", "toolsShowObjectManipulationAction",
                             "toolsShowPositionalInfoAction"})
        setEnabledNamed(name, on);
    // For a single scan's window this action is left as it was, both on and off.
    if (isModelWindow)
        setEnabledNamed("toolsMeasure2Action", on);
    enableModelActions(on);
    // Comes before the data point tools, which look at the enabled state of
    // toolsCaptureCloudInside2Action; this call has just brought that state up to date.
    enableTaskDependentActions();
    enableDataPointTools(on, "toolsCaptureCloudInside2Action");
    enableScanInformationActions(on && !isModelWindow);
}

// Derives each state anew from the window flags and the current task, so it can be called after
// either changes. With the Registration task and a model window active, the second capture and
// both exports are on and the first capture is off; with a single scan's 3D window the target
// report goes off as well.
void enableTaskDependentActions()
{
    setEnabledNamed("toolsCaptureCloudInside2Action", scanWindowIsActive && taskIs({"Equipment", "Structure"}));
    const bool on = threeDWindowIsActive;
    setEnabledNamed("toolsCaptureCloudInside3Action", on && taskIs({"Equipment", "Structure", "Registration"}));
    setEnabledNamed("fileExportModelInfoAction", on && taskIs({"Registration"}));
    // A single scan has no registration to report: its window would refuse without a word.
    setEnabledNamed("fileExportTargetReportAction", modelWindowIsActive && taskIs({"Registration"}));
}

void enableImageWindowActions(bool on, bool belongsToModel)
{
    // enableScanWindowActions writes the same flag, so it holds whatever the later of the two
    // calls said.
    scanWindowIsActive = on;
    setEnabledNamed("toolsCaptureCloudInside2Action", on && taskIs({"Equipment", "Structure"}));
    for (const char* name : {"fileImportTargetCalAction", "fileExportTargetCalAction", "fileExportPngAction",
                             "toolsMeasure1Action", "toolsMeasure4Action", "toolsMeasure5Action",
                             "toolsMeasure6Action", "toolsMeasure7Action", "modelPipeSnapFlangeBackFace"})
        setEnabledNamed(name, on);
    setGroupEnabledNamed("toolsDataPointsSegmentActionGroup", on);
    // Touched only for a window that belongs to a model; for other windows the action keeps its
    // state.
    if (belongsToModel)
        setEnabledNamed("toolsMeasure3Action", on);
    // Names the 3D window's capture action: when this window goes, the shared tools stay on as
    // long as that action is still enabled.
    enableDataPointTools(on, "toolsCaptureCloudInside3Action");
}

// Switches a smaller set than enableImageWindowActions: the target calibration files, the segment
// group and the data point tools are left alone here.
void enableScanWindowActions(bool on, bool belongsToModel)
{
    scanWindowIsActive = on;
    setEnabledNamed("toolsMeasure1Action", on);
    if (belongsToModel)
        setEnabledNamed("toolsMeasure3Action", on);
    setEnabledNamed("toolsCaptureCloudInside2Action", on && taskIs({"Equipment", "Structure"}));
    for (const char* name : {"fileExportPngAction", "toolsMeasure4Action", "toolsMeasure5Action",
                             "toolsMeasure6Action", "toolsMeasure7Action", "modelPipeSnapFlangeBackFace"})
        setEnabledNamed(name, on);
}
