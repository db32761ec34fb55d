/*
 * Keeps one process-wide list of seams and reports which are filled, which are missing and which
 * optional declarations no longer hold. Listings add an entry on construction and take it out on
 * destruction, while optional names stay once declared. The reports query the callbacks afresh on
 * each call, so they show the state at that moment. A single mutex guards the shared list.
 */
#include "Seam.h"

#include <algorithm>
#include <mutex>

namespace {

struct Listed {
    std::size_t id;
    std::string name;
    std::function<SeamMembers()> members;  // a registry
    std::function<bool()> isSet;           // a single slot
};

struct SeamList {
    std::mutex guard;
    std::vector<Listed> entries;
    std::vector<std::pair<std::string, std::string>> optional;
    std::size_t nextId = 1;
};

SeamList& seamList()
{
    // Built on first use, so listings that are static objects in other source files can register
    // whatever the initialisation order.
    static SeamList list;
    return list;
}

std::size_t add(Listed entry)
{
    SeamList& list = seamList();
    std::lock_guard<std::mutex> lock(list.guard);
    // Overwrites the 0 the constructors pass in; ids start at 1 and are not reused.
    entry.id = list.nextId++;
    list.entries.push_back(std::move(entry));
    return list.entries.back().id;
}

}  // namespace

SeamListing::SeamListing(std::string registry, std::function<SeamMembers()> members)
    : id_(add({0, std::move(registry), std::move(members), {}}))
{
}

SeamListing::SeamListing(std::string single, std::function<bool()> isSet, std::string optionalReason)
{
    // Declared before the entry is added; each step takes the lock by itself, as the mutex is not
    // recursive.
    if (!optionalReason.empty())
        OptionalSeam(single, std::move(optionalReason));
    id_ = add({0, std::move(single), {}, std::move(isSet)});
}

SeamListing::~SeamListing()
{
    SeamList& list = seamList();
    std::lock_guard<std::mutex> lock(list.guard);
    // Matched by id, because two entries may share a name.
    std::erase_if(list.entries, [this](const Listed& entry) { return entry.id == id_; });
}

OptionalSeam::OptionalSeam(std::string name, std::string reason)
{
    SeamList& list = seamList();
    std::lock_guard<std::mutex> lock(list.guard);
    list.optional.emplace_back(std::move(name), std::move(reason));
}

SeamMembers listedSeams()
{
    std::vector<Listed> entries;
    {
        SeamList& list = seamList();
        std::lock_guard<std::mutex> lock(list.guard);
        // Copied so that the callbacks run without the lock; one that registers or lists seams
        // would otherwise deadlock.
        entries = list.entries;
    }
    SeamMembers all;
    for (const Listed& entry : entries) {
        if (entry.members)
            appendSeamMembers(all, entry.name, entry.members());
        else
            all.push_back({entry.name, entry.isSet()});
    }
    // Makes the order of differently named seams independent of registration order.
    std::sort(all.begin(), all.end(), [](const SeamMember& a, const SeamMember& b) { return a.name < b.name; });
    return all;
}

std::vector<std::pair<std::string, std::string>> declaredOptionalSeams()
{
    SeamList& list = seamList();
    std::lock_guard<std::mutex> lock(list.guard);
    return list.optional;
}

std::vector<std::string> unfilledSeams(const std::vector<std::pair<std::string, std::string>>& programOptional)
{
    const auto declared = declaredOptionalSeams();
    const auto isOptional = [&](const std::string& name) {
        const auto named = [&](const auto& entry) { return entry.first == name; };
        return std::any_of(declared.begin(), declared.end(), named) ||
               std::any_of(programOptional.begin(), programOptional.end(), named);
    };
    std::vector<std::string> unfilled;
    for (const SeamMember& member : listedSeams())
        if (!member.isSet && !isOptional(member.name))
            unfilled.push_back(member.name);
    return unfilled;
}

std::vector<std::string> staleOptionalSeams(const std::vector<std::pair<std::string, std::string>>& programOptional)
{
    const SeamMembers listed = listedSeams();
    std::vector<std::string> stale;
    for (const auto& entry : programOptional) {
        const std::string& name = entry.first;
        const std::string& reason = entry.second;
        const auto found = std::find_if(listed.begin(), listed.end(),
                                        [&name](const SeamMember& member) { return member.name == name; });
        // Only the program's own list is checked here, not the declared one.
        if (found == listed.end())
            stale.push_back(name + " is no seam of this program");
        else if (found->isSet)
            stale.push_back(name + " is filled");
        // Tested separately, so one entry can give two messages: a filled seam with an empty
        // reason yields both "is filled" and "gives no reason".
        if (reason.empty())
            stale.push_back(name + " gives no reason");
    }
    return stale;
}
