/*
 * Wraps the handling of a placement dialog in plain functions that accept a null dialog and report
 * by return value. The caller holds the dialog pointer between calls, as nothing is kept here.
 * Failures are written to the run log in any case, whereas progress lines appear only while
 * placementDebug is set.
 */
#include "PlacementPromptBox.h"

#include "ObjectPlacementPopUp.h"
#include "ViewpointPlacementPopUp.h"

#include "modeller/shell/BrowserEntries.h"
#include "modeller/shell/DebugFlags.h"
#include "modeller/shell/MainWindowWidgets.h"
#include "modeller/shell/MessageBox.h"
#include "modeller/shell/RunLog.h"

#include <new>

namespace {

void trace(const char* line)
{
    if (placementDebug)
        runLog << line << std::endl;
}

}  // namespace

PlacementPopUp* createPlacementPromptBox(bool object)
{
    trace("createPlacementPromptBox start ...");
    // Only an allocation failure is turned into a null result; any other exception from a
    // constructor passes on to the caller.
    try {
        if (object)
            return new ObjectPlacementPopUp(getWorkspaceBackground());
        return new ViewpointPlacementPopUp(getWorkspaceBackground());
    } catch (const std::bad_alloc&) {
        reportOutOfMemory();
        runLog << "createPlacementPromptBox ==> Memory allocation failure when attempting to create new PlacementPopUp"
               << std::endl;
        return nullptr;
    }
}

int populatePlacementPromptBox(PlacementTarget* target, PlacementPopUp* dialog, const char* title, int borderColour)
{
    // Replaced before first use, because the title is both streamed to the log and handed on.
    if (!title)
        title = "";
    if (placementDebug)
        runLog << "populatePlacementPromptBox : title = " << title << std::endl;
    if (!dialog) {
        runLog << "populatePlacementPromptBox ==> no pop-up box to populate !!" << std::endl;
        return -2;
    }
    dialog->setFrameTitle(title);
    dialog->setTarget(target);
    dialog->populateFields(title);
    dialog->setFrameBorderColour(borderColour);
    return 0;
}

int showPlacementPromptBox(PlacementPopUp* dialog)
{
    trace("showPlacementPromptBox");
    if (!dialog) {
        runLog << "showPlacementPromptBox ==> no pop-up box to show !!" << std::endl;
        return -2;
    }
    // The task is looked up only for a viewpoint dialog; an object dialog has its controls enabled
    // in any task. The state is set at each show, so a change of task since the last one takes
    // effect.
    const bool onlyShown = dialog->isViewpointPlacement() && browserCurrentTask() != "Registration";
    dialog->setControlsEnabled(!onlyShown);
    dialog->showPopUp();
    return 0;
}

int hidePlacementPromptBox(PlacementPopUp* dialog)
{
    trace("hidePlacementPromptBox");
    if (!dialog) {
        runLog << "hidePlacementPromptBox ==> no pop-up box to hide !!" << std::endl;
        return -2;
    }
    dialog->dismiss();
    return 0;
}

int clearPlacementPromptBox(PlacementPopUp* dialog)
{
    trace("clearPlacementPromptBox");
    if (!dialog) {
        runLog << "clearPlacementPromptBox ==> no pop-up box to clear !!" << std::endl;
        return -2;
    }
    dialog->setFrameTitle("-");
    dialog->setTarget(nullptr);
    dialog->blankFields();
    return 0;
}
