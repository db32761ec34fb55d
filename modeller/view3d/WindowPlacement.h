#pragma once
// The 3D window as the placement dialogs see it: its system translation for
// world coordinates, its redraw and its undo steps. One adapter per window,
// made on first use and dropped with the window.

class PlacementWindow;
class threeDrawClass_c;

// Null for a null window.
PlacementWindow* placementWindowOf(threeDrawClass_c* window);
// Drops the window's adapter (the window's destructor calls this).
void forgetPlacementWindow(const threeDrawClass_c* window);
// The adapter of the active 3D window, for the dialogs' own lookup.
void installActivePlacementWindow();
