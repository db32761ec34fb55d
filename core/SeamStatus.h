#pragma once
// A seam is a slot that a lower module calls and a higher one fills when the
// program starts (a hook, service or worker of a registry, or a single
// hook). Each registry lists its slots by name and whether each is filled,
// so that the program can check at start-up that nothing a user reaches is
// left empty; a slot called while empty says so once in the run log.

#include <ostream>
#include <string>
#include <vector>

struct SeamMember {
    std::string name;
    bool isSet = false;
};
using SeamMembers = std::vector<SeamMember>;

// One slot of a registry's members(): its name and whether it is filled
// (a function pointer or a std::function).
// The formatter reads the braces as a block.
// clang-format off
#define SEAM_MEMBER(slot) SeamMember{#slot, static_cast<bool>(slot)}
// clang-format on

// Appends a registry's slots, each named "<registry>.<slot>".
void appendSeamMembers(SeamMembers& into, const std::string& registry, const SeamMembers& members);

// Where the notes of empty slots go: the program sets the log once its run
// log is open and the message box once it has one; until then the log is
// standard error and no box is shown.
struct UnsetSeamSinks {
    std::ostream* log = nullptr;
    int (*message)(const char* text, int kind) = nullptr;
};
UnsetSeamSinks& unsetSeamSinks();

// A new run of the program: its sinks, and each empty slot told once more.
void startUnsetSeamNotes(std::ostream* log, int (*message)(const char* text, int kind));

// An empty slot was called: one run-log line naming it (the first time in
// a run only), and a message box too when the user started the action.
void reportUnsetSeam(const std::string& name, bool userAction = false);

// The slot as given, told first (as reportUnsetSeam tells) when it is empty;
// for the callers that test a slot before they call it:
// `if (seamOrReport(hooks.slot, "registry.slot")) hooks.slot(...)`.
template <typename Slot>
const Slot& seamOrReport(const Slot& slot, const char* name, bool userAction = false)
{
    if (!slot)
        reportUnsetSeam(name, userAction);
    return slot;
}
