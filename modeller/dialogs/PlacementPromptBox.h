#pragma once
// The functions through which the model tree and the objects drive the
// placement dialogs: create one, fill it for a target, show, hide and clear
// it. Each takes the dialog and answers -2 when it is null.

class PlacementPopUp;
class PlacementTarget;

// An object dialog when object is set, else a viewpoint dialog, framed in
// the workspace background; its frame shows at once. Null (and the user
// told) when it cannot be made.
PlacementPopUp* createPlacementPromptBox(bool object);
// Titles the frame, points the dialog at the target and fills it; the
// dialog is not shown. The caller keeps the target alive while the dialog
// points at it.
int populatePlacementPromptBox(PlacementTarget* target, PlacementPopUp* dialog, const char* title, int borderColour);
// Shows the dialog; a viewpoint dialog outside the "Registration" task only
// shows the placement (its controls disabled).
int showPlacementPromptBox(PlacementPopUp* dialog);
// Closes the dialog as its Close button does (asking about unrecorded changes).
int hidePlacementPromptBox(PlacementPopUp* dialog);
// Leaves the dialog without a target: title "-", fields blank.
int clearPlacementPromptBox(PlacementPopUp* dialog);
