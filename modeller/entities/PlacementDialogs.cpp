/*
 * Passes placement-dialog requests on to function pointers filled in elsewhere, the window lookup
 * held here and the box functions of entityPrompts(), reading each pointer anew on every call so
 * that one set later takes effect at once.
 */
#include "PlacementDialogs.h"

#include "ModCntrlFunctions.h"

#include "core/Seam.h"

PlacementWindowLookup& placementWindowLookup()
{
    static PlacementWindowLookup lookup = nullptr;
    return lookup;
}

PlacementWindow* lookUpPlacementWindow(threeDrawClass_c* window)
{
    if (window == nullptr)
        return nullptr;
    PlacementWindowLookup lookup = seamOrReport(placementWindowLookup(), "placementWindowLookup");
    return lookup != nullptr ? lookup(window) : nullptr;
}

PlacementPopUp* placementDialogOf(bool object, bool make)
{
    auto box = entityPrompts().placementBox;
    return box ? box(object, make) : nullptr;
}

int populatePlacementDialog(PlacementTarget* target, PlacementPopUp* dialog, const char* title, int borderColour)
{
    auto fill = entityPrompts().populatePlacementBox;
    // A null target is not tested here and goes on to the box function as it is; -2 reports just a
    // missing function or dialog.
    return fill && dialog ? fill(target, dialog, title, borderColour) : -2;
}

int showPlacementDialog(PlacementPopUp* dialog)
{
    auto show = entityPrompts().showPlacementBox;
    return show && dialog ? show(dialog) : -2;
}

int clearPlacementDialog(PlacementPopUp* dialog, bool hideFrame)
{
    auto clear = entityPrompts().clearPlacementBox;
    return clear && dialog ? clear(dialog, hideFrame) : -2;
}

void destroyPlacementDialog(bool object)
{
    if (auto destroy = entityPrompts().destroyPlacementBox)
        destroy(object);
}
