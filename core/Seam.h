#pragma once
// Every seam lists itself where it is declared, in one list of the process:
// a registry of slots by its members(), a single slot by whether it is
// filled. What the list holds is what is linked into the process, so each
// program's start-up check sees the seams of the libraries it uses and no
// others. The list lives in a function-local static, so a seam declared at
// namespace scope in any library lists itself safely during static
// initialisation.

#include "SeamStatus.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

// One entry of the list. A registry's slots are named "<registry>.<slot>";
// a single slot by the name alone. Declare it beside the seam's definition:
//   const SeamListing listed("listEntityHooks", [] { return listEntityHooks().members(); });
//   const SeamListing listed("setDatabaseWaitBoxHook", [] { return waitBoxHook != nullptr; });
// A seam that every host may leave empty gives its reason as well.
class SeamListing {
public:
    SeamListing(std::string registry, std::function<SeamMembers()> members);
    SeamListing(std::string single, std::function<bool()> isSet, std::string optionalReason = {});
    ~SeamListing();
    SeamListing(const SeamListing&) = delete;
    SeamListing& operator=(const SeamListing&) = delete;

private:
    std::size_t id_;
};

// A seam every host may leave empty, declared beside it: "<registry>.<slot>"
// or a single slot's name, and why nothing is missing when it is empty.
struct OptionalSeam {
    OptionalSeam(std::string name, std::string reason);
};

// Every slot listed in the process and whether it is filled now.
SeamMembers listedSeams();
// The seams declared optional where they are declared, with their reasons.
std::vector<std::pair<std::string, std::string>> declaredOptionalSeams();

// The listed slots that are empty and neither declared optional with their
// seam nor named in the program's own optional list.
std::vector<std::string> unfilledSeams(const std::vector<std::pair<std::string, std::string>>& programOptional);
// What is wrong with a program's optional list: a name no listed seam has,
// a seam that is filled after all, or an empty reason.
std::vector<std::string> staleOptionalSeams(const std::vector<std::pair<std::string, std::string>>& programOptional);

// A single slot that lists itself: a function pointer or std::function
// behind one setter, called as the function it holds.
template <typename F>
class Seam {
public:
    explicit Seam(const char* name, std::string optionalReason = {})
        : listing_(
              name, [this] { return static_cast<bool>(slot_); }, std::move(optionalReason))
    {
    }
    Seam(const Seam&) = delete;
    Seam& operator=(const Seam&) = delete;

    // Sets the slot and answers what it held.
    F set(F slot) { return std::exchange(slot_, std::move(slot)); }
    const F& get() const { return slot_; }
    explicit operator bool() const { return static_cast<bool>(slot_); }
    template <typename... Args>
    decltype(auto) operator()(Args&&... args) const
    {
        return slot_(std::forward<Args>(args)...);
    }

private:
    F slot_{};
    SeamListing listing_;
};

// A registry that lists its slots as (name, filled) pairs.
inline SeamMembers seamMembersOf(const std::vector<std::pair<std::string, bool>>& states)
{
    SeamMembers members;
    for (const auto& [name, isSet] : states)
        members.push_back({name, isSet});
    return members;
}
