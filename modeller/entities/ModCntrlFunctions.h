#pragma once
// The dialogs the entity menu actions ask through. The dialogs live above
// the model; they fill these slots at start-up (tests answer through them).
// An empty slot answers -1 (cancelled).

#include "core/SeamStatus.h"
#include <list>
#include <map>
#include <set>
#include <string>
#include <vector>

struct ColourRecord {
    char name[64] = {};
    float red = 0.5f;
    float green = 0.5f;
    float blue = 0.5f;
};

struct EntityPrompts {
    // 0 accepted (the record holds the chosen colour), -1 cancelled, -2 refused.
    int (*colourPalette)(ColourRecord& record) = nullptr;
    // The length prompt: value in and out in metres; 0 accepted, -1 cancelled, -2 refused.
    int (*lengthPrompt)(double& value, const char* caption, const char* title, const char* tooltip,
                        const char* label, int width, int height) = nullptr;
    // A length in the current units as text (with the unit text when asked).
    std::string (*formatLength)(double metres, bool withUnits) = nullptr;
    // Writes the branch's bodies into the folder (the branch save of the exports).
    int (*saveBranchBodies)(class ThreeDEntity* entity, const std::string& folder) = nullptr;
    // The object placement dialog for the entity: 0 when it was populated and
    // shown, -2 when there is no dialog to populate, other values when it
    // could not be shown.
    int (*showObjectPlacement)(class ThreeDEntity* entity) = nullptr;
    // The text prompt: text in and out; 0 accepted, -1 cancelled, -2 refused.
    int (*stringPrompt)(std::string& text, const char* caption, const char* title, const char* tooltip,
                        const char* label, int width, int height) = nullptr;
    // The number prompt: value in and out within [minimum, maximum]; 0 accepted,
    // -1 cancelled, -2 refused (start value outside the bounds).
    int (*numberPrompt)(double& value, const char* caption, const char* label, const char* unit, double minimum,
                        double maximum, const char* tooltip, const char* extra, int width, int height) = nullptr;
    // A choice among texts, the entry at current first; editable lets the
    // user type one. 0 with the chosen text, -1 cancelled.
    int (*choicePrompt)(std::string& result, const char* label, const char* caption,
                        const std::list<std::string>& items, int current, bool editable) = nullptr;
    // The bend radius factor of a fitted bend; 0 accepted, -1 cancelled.
    int (*bendRadiusPrompt)(float& factor) = nullptr;
    // The pipework details dialog behind runPipeworkDetails, with the same
    // arguments and answer.
    bool (*pipeworkDetails)(std::map<std::string, std::string>& map, class threeDrawClass_c* window,
                            class ThreeDEntity* group, bool ask) = nullptr;
    // The plan placement dialog on the record: 0 accepted (the record holds
    // the edited values), -1 cancelled.
    int (*attachPlanPrompt)(struct PlanPlacement& placement) = nullptr;
    // The picture placement dialog on the picture's target: 0 when it ran.
    int (*attachPicturePrompt)(class PicturePlacementTarget* target) = nullptr;
    // The placement dialogs, one for objects and one for viewpoints, kept by
    // the window side (the workspace may delete them): the dialog of the
    // kind, made first when make is set; null when there is none.
    class PlacementPopUp* (*placementBox)(bool object, bool make) = nullptr;
    // Titles the dialog and points it at the target (kept alive by the
    // caller) without showing it; 0 when done, -2 without a dialog.
    int (*populatePlacementBox)(class PlacementTarget* target, class PlacementPopUp* dialog, const char* title,
                                int borderColour) = nullptr;
    int (*showPlacementBox)(class PlacementPopUp* dialog) = nullptr;
    // Leaves the dialog without a target, its frame hidden when asked.
    int (*clearPlacementBox)(class PlacementPopUp* dialog, bool hideFrame) = nullptr;
    // Clears and deletes the dialog of the kind.
    void (*destroyPlacementBox)(bool object) = nullptr;
    // The length units and the five CAD element settings of a macro export
    // (scale in and out, then level, colour, weight, line level and line
    // colour); 0 after OK.
    int (*cadLayersPrompt)(float* scale, int* objectLevel, int* objectColour, int* objectWeight, int* lineLevel,
                           int* lineColour) = nullptr;
    // The prompt boxes by name and whether they are filled (the start-up
    // fills them; the others are the window's, the exports' and the tests').
    SeamMembers members() const
    {
        return {SEAM_MEMBER(colourPalette), SEAM_MEMBER(lengthPrompt), SEAM_MEMBER(stringPrompt),
                SEAM_MEMBER(numberPrompt), SEAM_MEMBER(choicePrompt), SEAM_MEMBER(bendRadiusPrompt),
                SEAM_MEMBER(pipeworkDetails), SEAM_MEMBER(attachPlanPrompt), SEAM_MEMBER(attachPicturePrompt),
                SEAM_MEMBER(placementBox), SEAM_MEMBER(populatePlacementBox), SEAM_MEMBER(showPlacementBox),
                SEAM_MEMBER(clearPlacementBox), SEAM_MEMBER(destroyPlacementBox), SEAM_MEMBER(cadLayersPrompt)};
    }
};
EntityPrompts& entityPrompts();

// The per-user folder the branch save writes into, created 0700 when
// missing; empty when it cannot be made or is not the user's own and private.
std::string entitySaveFolder();

// The fitting front-end of the 3D window, filled by the window (and by
// tests); an empty slot answers 0 (nothing fitted).
struct FittingFrontEnd {
    int (*confirmRefit)(class ThreeDEntity* entity) = nullptr;
    int (*fitWithReferenceOrientation)(class ThreeDEntity* entity) = nullptr;
};
FittingFrontEnd& fittingFrontEnd();

// Fills the menu dispatch with the entity actions that have no case of their own.
void installEntityMenuActions();

// The plan services behind the plane actions and the mask option of the
// cloud actions, filled by the modules that own plans and options (and by
// tests); an empty slot does nothing.
struct MenuActionServices {
    void (*attachStandaloneDxf)(class ThreeDEntity& plane) = nullptr;
    void (*relocateDxf)(class ThreeDEntity& plane) = nullptr;
    int (*detachDxf)(class ThreeDEntity& plane, int mode) = nullptr;
    // Whether masks of the kind show on a view when they are made.
    bool (*isMaskOnViewWhenCreated)(int kind) = nullptr;
    // Each slot by name and whether it is filled.
    SeamMembers members() const
    {
        return {SEAM_MEMBER(attachStandaloneDxf), SEAM_MEMBER(relocateDxf), SEAM_MEMBER(detachDxf),
                SEAM_MEMBER(isMaskOnViewWhenCreated)};
    }
};
static_assert(sizeof(MenuActionServices) == 4 * sizeof(void (*)()), "a new slot is listed in members()");
MenuActionServices& menuActionServices();

// The pipework details dialog for a new group (group null) or for editing
// group: the map in and out, the model's pipe and flange standards shown, a
// name accepted when it is the group's own or free in the window.
bool runPipeworkDetails(std::map<std::string, std::string>& map, class threeDrawClass_c* window,
                        class ThreeDEntity* group, bool ask);

// The catalogue's lists behind the pipework details dialog, filled by the
// component engine's slots (installCatalogueModelHooks); an empty slot is
// told and lists nothing.
struct PipeworkCatalogueLists {
    // The sizes and the pressure ratings of a pipe standard.
    std::vector<std::string> (*pipeSizes)(const std::string& standard) = nullptr;
    std::vector<std::string> (*pipeRatings)(const std::string& standard) = nullptr;
    // The gasket thicknesses of a pipe standard, in value order.
    std::set<std::string> (*gasketThicknesses)(const std::string& standard) = nullptr;
    // Each slot by name and whether it is filled.
    SeamMembers members() const
    {
        return {SEAM_MEMBER(pipeSizes), SEAM_MEMBER(pipeRatings), SEAM_MEMBER(gasketThicknesses)};
    }
};
static_assert(sizeof(PipeworkCatalogueLists) == 3 * sizeof(void (*)()), "a new slot is listed in members()");
PipeworkCatalogueLists& pipeworkCatalogueLists();
