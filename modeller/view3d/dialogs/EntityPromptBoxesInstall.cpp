/*
 * Puts the program's dialogs into the slots of entityPrompts, through which modelled objects ask
 * their questions. Functions whose signature fits go in directly, and small adapters fill in or
 * rearrange arguments for the rest. The two placement dialogs are kept between calls in guarded
 * pointers, which the placement functions share.
 */
#include "EntityPromptBoxesInstall.h"

#include "modeller/dialogs/AttachPlanPopUp.h"
#include "modeller/dialogs/BendRadiusPopUp.h"
#include "modeller/dialogs/EntityPromptBoxes.h"
#include "modeller/dialogs/PipeworkDetailsBox.h"
#include "modeller/dialogs/PlacementPopUp.h"
#include "modeller/dialogs/PlacementPromptBox.h"
#include "modeller/dialogs/PlanPlacementPopUps.h"
#include "modeller/entities/EntityHost.h"
#include "modeller/entities/ModCntrlFunctions.h"
#include "modeller/entities/ThreeDEntity.h"
#include "modeller/model/ModelDocument.h"
#include "modeller/options/LengthUnitsPopUp.h"

#include "core/SeamStatus.h"

#include <QPointer>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// The pipework details dialog, filled from the model's standards and the
// catalogue.
bool pipeworkDetailsPromptBox(std::map<std::string, std::string>& map, threeDrawClass_c* window, ThreeDEntity* group,
                              bool ask)
{
    // Both standards stay empty when the window has no document, and the callbacks below take an
    // empty standard as nothing to look up.
    std::string pipeStandard;
    std::string flangeStandard;
    if (const ModelDocument* document = ModelDocument::ofOwner(window)) {
        document->getModelStandard(ArPIPE, pipeStandard);
        document->getModelStandard(ArFLANGE, flangeStandard);
    }
    PipeworkDetailsSources sources;
    // A model without a standard has nothing to list: the catalogue is not
    // opened for it.
    sources.pipeSizes = [](const std::string& standard) {
        if (standard.empty())
            return std::vector<std::string>{"Unspecified"};
        // An unfilled catalogue slot yields an empty list, so the dialog still opens.
        auto sizes = seamOrReport(pipeworkCatalogueLists().pipeSizes, "pipeworkCatalogueLists.pipeSizes");
        return sizes ? sizes(standard) : std::vector<std::string>{};
    };
    sources.pipeRatings = [](const std::string& standard) {
        if (standard.empty())
            return std::vector<std::string>{"Unspecified"};
        auto ratings = seamOrReport(pipeworkCatalogueLists().pipeRatings, "pipeworkCatalogueLists.pipeRatings");
        return ratings ? ratings(standard) : std::vector<std::string>{};
    };
    // The standard is captured by value and stays valid however long the callback is kept. False
    // leaves thickness untouched.
    sources.gasketThickness = [window, pipeStandard](std::string& thickness) {
        if (!window || pipeStandard.empty())
            return false;
        auto thicknesses =
            seamOrReport(pipeworkCatalogueLists().gasketThicknesses, "pipeworkCatalogueLists.gasketThicknesses");
        const std::set<std::string> values = thicknesses ? thicknesses(pipeStandard) : std::set<std::string>{};
        if (values.empty())
            return false;
        // The set is sorted as text, so this is the first value in string order, whatever order
        // the catalogue had.
        thickness = *values.begin();
        return true;
    };
    sources.isNameFree = [window](const std::string& name) { return windowIsNameFree(window, name.c_str()); };
    std::string groupName;
    if (group && group->getName())
        groupName = group->getName();
    // A null name pointer says there is no group, while a group without a name passes an empty
    // string. The pointer is to a local, good for the length of this call.
    return newPipeworkPromptBox(map, pipeStandard, flangeStandard, sources, group ? &groupName : nullptr, ask);
}

// The object (1) and viewpoint (0) placement dialogs. The workspace owns
// each through its frame and may delete it first.
QPointer<PlacementPopUp>& placementDialog(bool object)
{
    // A QPointer turns null when its dialog is destroyed elsewhere, so a dialog deleted by the
    // workspace reads as absent and can be made again.
    static QPointer<PlacementPopUp> dialogs[2];
    return dialogs[object ? 1 : 0];
}

// With make false this is a mere lookup and may return null; with make true a missing dialog is
// created and remembered.
PlacementPopUp* placementBox(bool object, bool make)
{
    QPointer<PlacementPopUp>& dialog = placementDialog(object);
    if (dialog == nullptr && make)
        dialog = createPlacementPromptBox(object);
    return dialog;
}

int clearPlacementBox(PlacementPopUp* dialog, bool hideFrame)
{
    // The answer is taken before the frame is hidden and is returned unchanged; hiding needs both
    // a dialog and a frame.
    const int answer = clearPlacementPromptBox(dialog);
    if (hideFrame && dialog != nullptr && dialog->getFrame() != nullptr)
        dialog->getFrame()->hide();
    return answer;
}

void destroyPlacementBox(bool object)
{
    QPointer<PlacementPopUp>& dialog = placementDialog(object);
    if (dialog) {
        // Clearing needs the living dialog, so it comes before the delete. The guarded pointer
        // then becomes null by itself, and a second call does nothing.
        clearPlacementPromptBox(dialog);
        delete dialog.data();
    }
}

}  // namespace

void installEntityPromptBoxes()
{
    EntityPrompts& p = entityPrompts();
    // The palette works on the record's own fields, so a chosen colour is written straight into
    // the caller's record.
    p.colourPalette = [](ColourRecord& r) { return colourPalettePromptBox(r.name, r.red, r.green, r.blue); };
    p.lengthPrompt = [](double& value, const char* caption, const char* title, const char* tooltip, const char* label,
                        int width, int height) {
        return genericStringPromptBox(&value, caption, title, 0.0, 0.0, tooltip, label, width, height);
    };
    p.stringPrompt = genericStringPromptBox;
    p.numberPrompt = genericDblePromptBox;
    p.choicePrompt = genericChoicePromptBox;
    p.bendRadiusPrompt = bendRadiusPromptBox;
    p.pipeworkDetails = pipeworkDetailsPromptBox;
    p.attachPlanPrompt = showAttachPlanPromptBox;
    p.attachPicturePrompt = attachPicturePromptBox;
    p.placementBox = placementBox;
    p.populatePlacementBox = populatePlacementPromptBox;
    p.showPlacementBox = showPlacementPromptBox;
    p.clearPlacementBox = clearPlacementBox;
    p.destroyPlacementBox = destroyPlacementBox;
    // The slot has six arguments and the dialog seven; the last is fixed to false here.
    p.cadLayersPrompt = [](float* scale, int* level, int* colour, int* weight, int* lineLevel, int* lineColour) {
        return lengthUnitsCadPromptBox(scale, level, colour, weight, lineLevel, lineColour, false);
    };
}
