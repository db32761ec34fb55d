#pragma once
// The Modelling Control's window as its controller drives it: the window's
// modellingControlBox... functions, installed by the window's side
// (installModellingControlWindowHooks). Unset, a control makes no window
// and keeps working without one (batch work, tests), as it does with a
// null window.

#include "ModellingControl.h"

#include "core/SeamStatus.h"

class EntityListViewItem;
class GenericListView;
class ModellingControlPopUp;

struct ModellingControlWindowHooks {
    using Layer = ModellingControl::Layer;
    // Makes the control's window, titled and shown: 0, or -2 when it cannot
    // be made (reported).
    int (*create)(ModellingControl* control, const char* title, int borderColour) = nullptr;
    // Lets go of the control and deletes the window (the control is ending).
    void (*destroy)(ModellingControlPopUp* window) = nullptr;
    void (*show)(ModellingControlPopUp* window, bool moveIntoView) = nullptr;
    void (*refresh)(ModellingControlPopUp* window) = nullptr;
    void (*setTitle)(ModellingControlPopUp* window, const char* text) = nullptr;
    void (*setUndoEnabled)(ModellingControlPopUp* window, bool on) = nullptr;
    void (*setRedoEnabled)(ModellingControlPopUp* window, bool on) = nullptr;
    void (*setCurrentViewpoint)(ModellingControlPopUp* window, Layer* layer) = nullptr;
    void (*addViewpointLayer)(ModellingControlPopUp* window, Layer* layer) = nullptr;
    GenericListView* (*addCloudbasket)(ModellingControlPopUp* window, Layer* layer) = nullptr;
    GenericListView* (*addClipboard)(ModellingControlPopUp* window, Layer* layer) = nullptr;
    void (*removeViewpointLayer)(ModellingControlPopUp* window, Layer* layer) = nullptr;
    void (*renameViewpoint)(ModellingControlPopUp* window, Layer* layer, const char* name) = nullptr;
    int (*setCurrentEntity)(ModellingControlPopUp* window, EntityListViewItem* row) = nullptr;
    void (*showImageNodes)(ModellingControlPopUp* window, Layer* layer, EntityListViewItem* row) = nullptr;
    // Each slot by name and whether it is filled.
    SeamMembers members() const
    {
        return {SEAM_MEMBER(create),
                SEAM_MEMBER(destroy),
                SEAM_MEMBER(show),
                SEAM_MEMBER(refresh),
                SEAM_MEMBER(setTitle),
                SEAM_MEMBER(setUndoEnabled),
                SEAM_MEMBER(setRedoEnabled),
                SEAM_MEMBER(setCurrentViewpoint),
                SEAM_MEMBER(addViewpointLayer),
                SEAM_MEMBER(addCloudbasket),
                SEAM_MEMBER(addClipboard),
                SEAM_MEMBER(removeViewpointLayer),
                SEAM_MEMBER(renameViewpoint),
                SEAM_MEMBER(setCurrentEntity),
                SEAM_MEMBER(showImageNodes)};
    }
};
static_assert(sizeof(ModellingControlWindowHooks) == 15 * sizeof(void (*)()), "a new slot is listed in members()");
ModellingControlWindowHooks& modellingControlWindowHooks();
