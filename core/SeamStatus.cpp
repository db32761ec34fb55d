/*
 * Remembers which empty slots have been told in this run and sends the notes to the sinks the
 * program has set. startUnsetSeamNotes begins a run by replacing the sinks and forgetting the
 * names. After that reportUnsetSeam writes one log line per name, to standard error while no log
 * is set.
 */
#include "SeamStatus.h"

#include <iostream>
#include <mutex>
#include <set>

void appendSeamMembers(SeamMembers& into, const std::string& registry, const SeamMembers& members)
{
    for (const SeamMember& member : members)
        into.push_back({registry + "." + member.name, member.isSet});
}

UnsetSeamSinks& unsetSeamSinks()
{
    static UnsetSeamSinks sinks;
    return sinks;
}

namespace {
// Made on first use: scan-library objects report from their constructors,
// which may run during static initialisation, before this file's statics.
struct ToldSeams {
    std::mutex guard;
    std::set<std::string> names;
};
ToldSeams& toldSeams()
{
    static ToldSeams told;
    return told;
}
}  // namespace

void startUnsetSeamNotes(std::ostream* log, int (*message)(const char* text, int kind))
{
    ToldSeams& told = toldSeams();
    std::lock_guard<std::mutex> lock(told.guard);
    unsetSeamSinks().log = log;
    unsetSeamSinks().message = message;
    told.names.clear();
}

void reportUnsetSeam(const std::string& name, bool userAction)
{
    bool first = false;
    {
        ToldSeams& told = toldSeams();
        std::lock_guard<std::mutex> lock(told.guard);
        // insert().second is true just for the call that adds the name, so of two threads
        // reporting one slot only one writes the line.
        first = told.names.insert(name).second;
    }
    if (first) {
        std::ostream& log = unsetSeamSinks().log != nullptr ? *unsetSeamSinks().log : std::cerr;
        log << "Not installed in this program: " << name << " (the call does nothing)" << std::endl;
    }
    // The box does not depend on first: a user who repeats the action is told again.
    if (userAction && unsetSeamSinks().message != nullptr) {
        const std::string text = "This function is not available in this program (" + name + " is not installed).";
        unsetSeamSinks().message(text.c_str(), 0);
    }
}
