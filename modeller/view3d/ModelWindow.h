#pragma once
// What a model window keeps beside its 3D view: the pane of the plans
// hooked onto the model and the model's annotation store.

#include "core/Vector.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

struct HookedPlanRecord;
class threeDrawClass_c;

// The plan pane of a model window: the plans hooked onto its model in the
// order hooked, after the empty plan (a plan with no file) that a new model
// shows until the first plan file is hooked onto it. The pane is a view of
// the hooked plans, so a plan detached elsewhere leaves no pointer behind;
// when the pane goes, the model's plans go with it.
class DXFHookedMultiWid {
public:
    explicit DXFHookedMultiWid(const threeDrawClass_c* model);
    ~DXFHookedMultiWid();
    DXFHookedMultiWid(const DXFHookedMultiWid&) = delete;
    DXFHookedMultiWid& operator=(const DXFHookedMultiWid&) = delete;

    int count() const;
    // Null outside [0, count).
    HookedPlanRecord* plan(int index) const;
    // -1 when the pane does not hold it.
    int indexOf(const HookedPlanRecord* plan) const;
    // The plan whose file name (as stored, or without its directories) is name.
    HookedPlanRecord* find(const std::string& name) const;
    // The empty plan while the pane shows it, or null.
    HookedPlanRecord* emptyPlan() const { return empty.get(); }
    // Shows the empty plan (first); false when it shows one already.
    bool addEmptyPlan();
    void dropEmptyPlan();

private:
    std::vector<HookedPlanRecord*> plans() const;
    const threeDrawClass_c* model;
    std::unique_ptr<HookedPlanRecord> empty;
};

// The tie-in command of a model window: the "Enter Point" prompt starting
// at (0, 0, 1) until it is cancelled or the store takes the label ("That
// label is already in use for a tie-in." otherwise). True when a tie-in was
// added; a single-scan window or no window adds none.
bool addTieIn(threeDrawClass_c* window, const char* text);

// The active model window's active plan (modelName: its holder name), or
// null when the active window is no model window or has no active plan.
HookedPlanRecord* getActiveModelPlan(std::string& modelName);
// The connection index of the active model's annotation database (-1 when
// it has none, no store made yet included); 1 when the active window is no
// model window.
int getActiveModelDatabaseIndex();
