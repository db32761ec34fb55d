#pragma once
// The placement dialogs that place the tree's nodes and the modelled
// objects, and the placement dialogs' view of the 3D window they place in.

#include "modeller/dialogs/core/PlacementTarget.h"

class PlacementPopUp;
class threeDrawClass_c;

// The placement dialogs' view of a 3D window (the window's adapter), for
// the placement targets of the tree's nodes and of the modelled objects.
// Filled by the program; unset, a target has no window.
using PlacementWindowLookup = PlacementWindow* (*)(threeDrawClass_c* window);
PlacementWindowLookup& placementWindowLookup();
// The lookup's answer; null for a null window or without a lookup.
PlacementWindow* lookUpPlacementWindow(threeDrawClass_c* window);

// The placement dialogs (object or viewpoint) through the window side's
// prompt boxes (entityPrompts); each answers -2 (null for the dialog) when
// there is no dialog or no box to do it.
PlacementPopUp* placementDialogOf(bool object, bool make);
int populatePlacementDialog(PlacementTarget* target, PlacementPopUp* dialog, const char* title, int borderColour);
int showPlacementDialog(PlacementPopUp* dialog);
int clearPlacementDialog(PlacementPopUp* dialog, bool hideFrame);
void destroyPlacementDialog(bool object);
