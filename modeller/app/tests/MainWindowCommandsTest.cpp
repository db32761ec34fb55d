/*
 * Drives a real main window through its slots, actions, buttons and menus and checks what comes
 * out: recorded commands, run log lines, message boxes, opened links and the state of actions,
 * docks and toolbars. The fixture empties the recorder and the log after the window has started,
 * so the first recorded call is the first one a test caused. A test picks the outcome of a command
 * through recorder->answer, where 0 is success and 1 a failure. Globals that a test switches on
 * for itself, such as the right-click flag, are put back in its own body.
 */
#include "MainWindowFixture.h"
#include "StructuralOptionsPopup.h"

#include <ProcessFlags.h>

#include <ActionLists.h>
#include <modeller/view2d/ScanWindowCommands.h>

#include <QCheckBox>
#include <QDockWidget>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QToolBar>

namespace {

// Finds the tool button that shows an action by comparing pointers over all descendants of the
// window. The first match wins, and the result is null when the action has no button, so callers
// check it.
QToolButtonExtended* buttonOf(PyxInterface& window, QAction* action)
{
    for (auto* button : window.findChildren<QToolButtonExtended*>())
        if (button->action() == action)
            return button;
    return nullptr;
}

TEST_F(MainWindowTest, RepeatCommandsPassTheMouseButtonOfTheLastPress)
{
    // The fixture starts with the model actions off. They are enabled so that the presses and
    // triggers below reach the command.
    enableModelActions(true);
    QAction* addVertex = action("modelPlaneAddVertexAction");
    QToolButtonExtended* button = buttonOf(*window, addVertex);
    ASSERT_NE(button, nullptr);
    const bool checkedBefore = addVertex->isChecked();

    QTest::mousePress(button, Qt::RightButton);
    QTest::mousePress(button, Qt::LeftButton);
    // A trigger carries no mouse button of its own, so the command reuses the one remembered from
    // the press before it.
    addVertex->trigger();  // from the menu: the value of the last press
    QTest::mousePress(button, Qt::RightButton);
    addVertex->trigger();

    // Three presses and two triggers. A press dispatches by itself, without waiting for the
    // release.
    ASSERT_EQ(recorder->calls.size(), 5u);
    // Right press 1, left press 0, trigger repeats 0, right press 1, trigger repeats 1.
    const int expected[] = {1, 0, 0, 1, 1};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(recorder->calls[i].handler, "modelPlanesAddVertex");
        EXPECT_EQ(recorder->calls[i].codeB, expected[i]) << i;
    }
    // A press starts the command without changing the toggle's state, and the
    // button is back to its normal colour afterwards
    // (the two menu triggers toggled it on and off again).
    EXPECT_EQ(addVertex->isChecked(), checkedBefore);
    EXPECT_EQ(button->property("buttonColour").toString(), "grey80");
}

TEST_F(MainWindowTest, SwitchingRotationOnTurnsTranslationOffWithOneDispatch)
{
    enableModelActions(true);
    qobject_cast<QActionGroupExtended*>(window->groupNamed("toolsActionGroup"))->setGroupEnabled(true);
    QAction* rotation = action("toolsFlyingRotationAction");
    QAction* translation = action("toolsFlyingTranslationAction");
    // Puts the pair into the opposite state first, so that switching rotation on is a real change.
    // The commands this causes are dropped below.
    translation->setChecked(true);  // rotation goes off by the slot
    EXPECT_FALSE(rotation->isChecked());
    recorder->calls.clear();

    rotation->setChecked(true);
    EXPECT_FALSE(translation->isChecked());
    // Translation goes off as a result of the slot, and that nested toggle must not send a command
    // of its own. A second entry here would mean the pair was dispatched twice.
    ASSERT_EQ(recorder->calls.size(), 1u);
    EXPECT_EQ(recorder->calls[0].handler, "toolsFlyingRotation");
    EXPECT_EQ(recorder->calls[0].codeB, 1);
    auto* rotationButton = qobject_cast<QActionExtended*>(rotation)->getToolButton();
    auto* translationButton = qobject_cast<QActionExtended*>(translation)->getToolButton();
    ASSERT_NE(rotationButton, nullptr);
    // The darker grey60 marks the button whose action is on, grey80 the one that is off.
    EXPECT_EQ(rotationButton->property("buttonColour").toString(), "grey60");
    EXPECT_EQ(translationButton->property("buttonColour").toString(), "grey80");
}

TEST_F(MainWindowTest, EveryFlyingToggleDispatchesOnceEvenWithoutANestedCall)
{
    QAction* rotation = action("toolsFlyingRotationAction");
    QAction* translation = action("toolsFlyingTranslationAction");
    // A new window starts with rotation on and translation off, and the rest of the test relies on
    // that.
    ASSERT_TRUE(rotation->isChecked());
    ASSERT_FALSE(translation->isChecked());
    // Translation reported off while rotation is already on: no nested call.
    window->toolsFlyingTranslation(false);
    // The user's next toggle must still reach its command.
    rotation->setChecked(false);
    // Only the handler and code B matter here, so the calls are reduced to pairs that compare in
    // one step.
    std::vector<std::pair<std::string, int>> seen;
    for (const Command& c : recorder->calls)
        seen.emplace_back(c.handler, c.codeB);
    // The slot called directly sends translation 0, then the toggle sends rotation 0. Translation
    // comes on as the counterpart of rotation but adds no third entry.
    const std::vector<std::pair<std::string, int>> expected = {{"toolsFlyingTranslation", 0},
                                                               {"toolsFlyingRotation", 0}};
    EXPECT_EQ(seen, expected);
    EXPECT_TRUE(translation->isChecked());
}

TEST_F(MainWindowTest, SlotsWriteTheirEntryAndFailureLines)
{
    // The entry lines are written only in debug mode.
    mainWindowDebug = true;
    // Makes the dispatches report failure, so that the failure lines appear as well.
    recorder->answer = 1;
    window->editUndo();
    window->fileSaveAsWZC();
    window->fileExportTargetReport();
    const std::string text = log();
    // Both lines are searched as one string, which also proves that the failure line directly
    // follows the entry line.
    EXPECT_NE(text.find("PyxInterface::editUndo()\nPyxInterface::editUndo ==> problem setting pyxFunctionality\n"),
              std::string::npos)
        << text;
    // The log spells this slot fileAsSaveWZC although the method is fileSaveAsWZC, so the search
    // must use the spelling of the log.
    EXPECT_NE(text.find("PyxInterface::fileAsSaveWZC()\n"), std::string::npos);
    EXPECT_NE(text.find("PyxInterface::fileAsSaveWZC ==> problem setting pyxFunctionality"), std::string::npos);
    // This slot writes no entry line even in debug mode, only its failure line.
    EXPECT_EQ(text.find("PyxInterface::fileExportTargetReport()"), std::string::npos);
    EXPECT_NE(text.find("PyxInterface::fileExportTargetReport ==> problem setting pyxFunctionality"),
              std::string::npos);
}

TEST_F(MainWindowTest, PlacePointRepeatsTheWayLastChosenEvenWhenTheDispatchFails)
{
    recorder->answer = 1;
    // The dispatch fails, yet the choice of the second way is kept: the click flag is off
    // afterwards.
    window->modelPointPlaceManually2();
    EXPECT_FALSE(window->placePointByClick);
    recorder->answer = 0;
    recorder->calls.clear();
    // The wrapper repeats the remembered way, which arrives as code C 2.
    window->modelPointPlaceManuallyWrapper();
    ASSERT_EQ(recorder->calls.size(), 1u);
    EXPECT_EQ(recorder->calls[0].handler, "modelSurveyBallsPlaceManually");
    EXPECT_EQ(recorder->calls[0].codeC, 2);

    // Marks that the menu is opening. The next wrapper call uses up the mark instead of
    // dispatching, so the count stays at one and the flag is false again.
    window->showingPlacePointMenu();
    window->modelPointPlaceManuallyWrapper();  // absorbed: the menu is about to show
    EXPECT_EQ(recorder->calls.size(), 1u);
    EXPECT_FALSE(window->placePointMenuShowing);
    // The right-click flag travels as code B, while code C holds the way, here 1.
    rightClickActivation = 1;
    window->modelPointPlaceManually1();
    EXPECT_TRUE(window->placePointByClick);
    EXPECT_EQ(recorder->calls.back().codeB, 1);
    EXPECT_EQ(recorder->calls.back().codeC, 1);
    // A global that the test set itself, so it is cleared again by hand.
    rightClickActivation = 0;
}

TEST_F(MainWindowTest, FitOptionsPopupIsMadeOnceAndReused)
{
    window->model2PipeFitOptions();
    StructuralOptionsPopup* popup = window->getFitOptionsPopup();
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->pipeMode());
    EXPECT_FALSE(popup->structureMode());
    EXPECT_TRUE(popup->isVisible());
    EXPECT_EQ(popup->constraintsBox()->text(), "Using constraints");
    EXPECT_FALSE(popup->constraintsBox()->isChecked());  // the switches start off
    // The one box writes the switch of the mode the popup is in, so here the pipework switch
    // changes and the structural one does not.
    popup->constraintsBox()->setChecked(true);
    EXPECT_TRUE(pipeworkFitConstraints);
    EXPECT_FALSE(structureFitConstraints);

    window->modelStructuralFitOptions();
    // The same object is shown again in the other mode. A pointer to the popup therefore stays
    // valid across both entries.
    EXPECT_EQ(window->getFitOptionsPopup(), popup);
    EXPECT_TRUE(popup->structureMode());
    EXPECT_FALSE(popup->constraintsBox()->isChecked());  // the structural switch, still off
    // The switch is a global and would stay on for the tests that follow.
    pipeworkFitConstraints = false;
    // The popup is handled inside the window and sends no command.
    EXPECT_TRUE(recorder->calls.empty());
}

TEST_F(MainWindowTest, DockTogglesMoveTheDocks)
{
    // The state after start-up: the browser is shown on the left and the log dock is hidden.
    EXPECT_TRUE(window->componentsBrowserShown);
    EXPECT_EQ(window->dockWidgetArea(window->getComponentsBrowser()), Qt::LeftDockWidgetArea);
    EXPECT_FALSE(window->logDockShown);
    EXPECT_TRUE(window->getLogDock()->isHidden());

    window->viewMeasurementLogTextWindow(true);
    EXPECT_TRUE(window->logDockShown);
    EXPECT_FALSE(window->getLogDock()->isHidden());
    EXPECT_EQ(window->dockWidgetArea(window->getLogDock()), Qt::BottomDockWidgetArea);
    window->viewMeasurementLogTextWindow(true);  // already shown: nothing
    EXPECT_TRUE(window->logDockShown);

    // The second call repeats a request that is already met and must leave the browser hidden and
    // its flag false.
    window->viewModelComponentsBrowser(false);
    EXPECT_TRUE(window->getComponentsBrowser()->isHidden());
    window->viewModelComponentsBrowser(false);
    EXPECT_FALSE(window->componentsBrowserShown);
    EXPECT_TRUE(window->getComponentsBrowser()->isHidden());
}

TEST_F(MainWindowTest, HelpAboutQtPassesZeroAndStructureTaskSwapsToolbars)
{
    window->helpAboutQT();
    ASSERT_EQ(recorder->calls.size(), 1u);
    EXPECT_EQ(recorder->calls[0].handler, "helpAboutQt");
    EXPECT_EQ(recorder->calls[0].codeB, 0);

    window->structureTask();
    EXPECT_EQ(window->getCurrentTask(), "Structure");
    EXPECT_EQ(window->taskMenuItem()->text(), "Task: Structure");
    // isVisible() is true only while the window itself is shown, which the fixture sees to.
    // Choosing the task brings up its toolbars, hides those of pipework and leaves the main one
    // alone.
    EXPECT_TRUE(window->toolbarNamed("Structure Operations")->isVisible());
    EXPECT_TRUE(window->toolbarNamed("Plane Operations")->isVisible());
    EXPECT_FALSE(window->toolbarNamed("Pipework Operations")->isVisible());
    EXPECT_TRUE(window->toolbarNamed("Main Operations")->isVisible());
    // The choice is also stored in the options, under the name of the task.
    EXPECT_EQ(real->options()->getOption("Miscellaneous", "LastActiveDiscipline"), "Structure");
    window->administrationTask();
    EXPECT_FALSE(window->toolbarNamed("Structure Operations")->isVisible());
    EXPECT_TRUE(action("fileNewModelAction")->isEnabled());
}

TEST_F(MainWindowTest, HiddenActionsAndMenus)
{
    int hidden = 0;
    // Walks all objects below the window and narrows them down to the named actions and groups
    // that belong to it.
    for (QObject* object : window->findChildren<QObject*>()) {
        if (!qobject_cast<QAction*>(object) && !qobject_cast<QActionGroup*>(object))
            continue;
        // Separators, spacers, the miscellaneous group and the place-point action are left out of
        // the count.
        if (isSeparatorAction(object) || object->objectName() == "spacerAction" ||
            object->objectName() == "miscActionGroup" || object == window->placePointAction())
            continue;
        // The children of the place-point action are left out as well.
        if (object->parent() && object->parent() == window->placePointAction())
            continue;
        // An object counts only if looking up its name gives that same object. Actions that Qt
        // adds by itself, or a second object under a used name, drop out here.
        if (window->actionNamed(object->objectName()) != object && window->groupNamed(object->objectName()) != object)
            continue;
        hidden += window->isActionShown(object) ? 0 : 1;
    }
    // An exact total, so adding an action that is not shown, or showing one of these, changes the
    // number expected here.
    EXPECT_EQ(hidden, 36);
    // An object the window does not know is reported as not shown.
    QObject stranger;
    EXPECT_FALSE(window->isActionShown(&stranger));

    QStringList titles;
    for (QAction* item : window->menuBar()->actions())
        if (!item->isSeparator())
            titles << item->text();
    EXPECT_EQ(titles, (QStringList{"File", "Edit", "View", "Options", "Task: Piping", "Help"}));
    // An empty key sequence means that the action has no shortcut.
    EXPECT_EQ(action("fileOpenPlanAction")->shortcut(), QKeySequence());
    EXPECT_EQ(action("fileSaveAsModelAction")->shortcut(), QKeySequence("Ctrl+A"));
    // The semicolon is part of the object name, and a lookup without it would not find this
    // action.
    EXPECT_EQ(action("modelFitObjectConeAction;")->text(), "Fit Cone to Cloud");
    EXPECT_EQ(action("helpAboutPyxAction")->text(), "About Pyx Plastor ...");
}

TEST_F(MainWindowTest, ExportMenuKeepsTheSeparatorsAroundHiddenEntries)
{
    QMenu* file = nullptr;
    for (QAction* item : window->menuBar()->actions())
        if (item->text() == "File")
            file = item->menu();
    ASSERT_NE(file, nullptr);
    QMenu* exports = nullptr;
    for (QAction* item : file->actions())
        if (item->menu() && item->text() == "Export")
            exports = item->menu();
    ASSERT_NE(exports, nullptr);
    QStringList entries;
    // Separators are written as "---" so that their places can be compared along with the texts.
    for (QAction* item : exports->actions())
        entries << (item->isSeparator() ? "---" : item->text());
    // The three separators in a row show that the entries between them are hidden while their
    // separators stay.
    EXPECT_EQ(entries, (QStringList{"Layer", "SAT Model", "IGRIP Model ...", "STL Model ...", "VRML Model ...", "---",
                                    "ASCII  ...", "PTX  ...", "---", "---", "---", "Model Report ...",
                                    "Registration Report ..."}));
    // The entry is listed in the menu but cannot be chosen in a window that has just started.
    EXPECT_FALSE(action("fileExportStlAction")->isEnabled());
}

TEST_F(MainWindowTest, TestCalibrationHelpAndLinkCommands)
{
    mainWindowDebug = true;
    window->testFunc1();
    window->calibFunc1();
    window->calibFunc2();
    window->calibFunc3();
    window->testFunc2();
    // Compares the whole log, so it proves the order of the lines and that nothing else was
    // written.
    EXPECT_EQ(log(), "PyxInterface::testFunc1()\nPyxInterface::calibFunc1()\nPyxInterface::calibFunc2()\n"
                     "PyxInterface::calibFunc3()\nPyxInterface::testFunc2()\n");
    EXPECT_TRUE(recorder->calls.empty());
    EXPECT_TRUE(messages.empty());

    // The manual must exist, or the help slots report it missing and do not call the opener.
    // Nothing reads the content here, since the fixture only records the link.
    std::ofstream(helpManualPath().toLocal8Bit().toStdString()) << "%PDF-1.4\n";
    window->helpManual();
    window->helpHotKeys();
    ASSERT_EQ(openedUrls.size(), 2u);
    // Both help entries open the same document.
    EXPECT_EQ(openedUrls[0], openedUrls[1]);
    EXPECT_TRUE(openedUrls[0].isLocalFile());

    // A new connection enables the reset action, and resetting disables it again. The second reset
    // has no connection to end and must change nothing.
    window->newConnect();
    EXPECT_TRUE(action("resetUStationLinkAction")->isEnabled());
    window->resetUStationLink();
    EXPECT_FALSE(action("resetUStationLinkAction")->isEnabled());
    window->resetUStationLink();  // no peer: still disabled
    EXPECT_FALSE(action("resetUStationLinkAction")->isEnabled());
}

// An opener that refuses every link, to stand in for a system without a reader.
bool openerFails(const QUrl&) { return false; }

TEST_F(MainWindowTest, AManualThatCannotBeOpenedIsReported)
{
    // Replaces the recording opener from the fixture, which the next SetUp installs again.
    setUrlOpenerEntry(openerFails);
    // With the file present, the failure can only come from the opener.
    std::ofstream(helpManualPath().toLocal8Bit().toStdString()) << "%PDF-1.4\n";
    window->helpManual();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Error starting Acrobat Reader\n Please ensure it is installed on your computer");
}

TEST_F(MainWindowTest, AMissingManualIsNamedAndNoReaderIsBlamed)
{
    const QString path = helpManualPath();
    // Checks the premise: with a manual on disk the slot would go on to the opener.
    ASSERT_FALSE(QFileInfo::exists(path));
    window->helpManual();
    // The check for the file comes first, so the opener is not called at all.
    EXPECT_TRUE(openedUrls.empty());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "The manual " + path.toStdString() +
                               " was not found.\n Please ensure it is installed on your computer");
}

TEST_F(MainWindowTest, ClosingAsksAndClosesOnlyOnYes)
{
    int closed = 0;
    // Takes the place of the fixture's empty callback and counts the confirmed closes.
    window->closeConfirmed = [&] { ++closed; };
    // The answer 0 is a no: the window stays up and the callback does not run.
    messageAnswer = 0;
    window->fileExit();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(closed, 0);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Are you sure you wish to exit Pyx Plastor?\nNB. Modified models will not be saved.");
    // The answer 1 is a yes. The count of one also shows that the first attempt added nothing.
    messageAnswer = 1;
    window->fileExit();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(closed, 1);
}

}  // namespace

namespace {

// The 2D window's segmentation entries end their tool when they have run,
// with or without a 2D window to act on.
TEST_F(MainWindowTest, TheScanWindowEntriesSwitchTheirToolOff)
{
    // Pairs the object name of an action with the free function that runs its tool.
    struct Case {
        const char* action;
        void (*entry)();
    };
    const Case cases[] = {
        {"toolsDataPointsSegmentApplyAction", segmentationFindBoundariesCB},
        {"toolsDataPointsSegmentJoinAction", segmentationJoinRegionsCB},
        {"toolsDataPointsSegmentPlaneAction", segmentationSelectPlaneCB},
        {"toolsDataPointsSegmentPipeAction", segmentationSelectCylinderCB},
    };
    for (const Case& c : cases) {
        QAction* tool = action(c.action);
        ASSERT_NE(tool, nullptr) << c.action;
        // Qt ignores setChecked(true) on an action that is not checkable, and the check at the end
        // would then pass without proving anything.
        tool->setCheckable(true);
        {
            // Keeps the toggle from starting the tool, as the test only needs the checked state.
            // The inner block ends the silence before the entry runs.
            const QSignalBlocker quiet(tool);
            tool->setChecked(true);
        }
        // Takes no argument, so the entry has to find the action to switch off by itself.
        c.entry();
        EXPECT_FALSE(tool->isChecked()) << c.action;
    }
}

}  // namespace
