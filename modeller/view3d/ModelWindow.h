#pragma once
// What a model window keeps beside its 3D view: the model's annotation
// store and its tie-ins (the plan frame is modeller/plans/DXFHookedMultiWid.h).

#include "core/Vector.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class DXFHooked;
class threeDrawClass_c;

// The tie-in command of a model window: the "Enter Point" prompt starting
// at (0, 0, 1) until it is cancelled or the store takes the label ("That
// label is already in use for a tie-in." otherwise). True when a tie-in was
// added; a single-scan window or no window adds none.
bool addTieIn(threeDrawClass_c* window, const char* text);

// The active model window's active plan (modelName: its holder name), or
// null when the active window is no model window or has no active plan.
DXFHooked* getActiveModelPlan(std::string& modelName);
// The connection index of the active model's annotation database (-1 when
// it has none, no store made yet included); 1 when the active window is no
// model window.
int getActiveModelDatabaseIndex();

// The window commands' annotation hooks over the model window's store (a
// free name; a point with its normal, refused for a name in use), unless
// others are installed. Every model window installs them when it is made.
void installModelAnnotationHooks();
