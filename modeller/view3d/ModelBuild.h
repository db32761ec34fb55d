// What the build of a model window from a restored entity list shares with
// the rest of the program: the switch that tells a model is being built,
// and where the model's stored plan view comes from.
#pragma once

class threeDrawMulti_c;

// True while any model window builds its model from a read file.
bool isBuildingModel();

// The plan view the model's layout settings keep: a centre, a zoom and the
// 0-based index of the plan that was active.
struct StoredPlanView {
    float x = 0, y = 0, z = 0;
    float zoom = 0;
    int planIndex = 0;
};
// Fills view from the model's layout settings; false when there is none.
// The program installs it with its layout store; without one every model
// gets its plan views from its scan sites.
using StoredPlanViewSource = bool (*)(threeDrawMulti_c* window, StoredPlanView& view);
StoredPlanViewSource setStoredPlanViewSource(StoredPlanViewSource source);
