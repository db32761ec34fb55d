/*
 * Holds the process-wide state that browser rows and modelled objects share: the set of live
 * addresses, the owner of the connector rows, and two replaceable functions for the current task
 * and the rename prompt. An address is turned back into a pointer only while it is in the set, so
 * an object must unregister before it dies. Giving a setter null restores the default function,
 * and the setter returns the previous one so that a caller can put it back.
 */
#include "BrowserServices.h"

#include "GlobalVariables.h"
#include "ShellToolkit.h"

#include <cstdint>
#include <unordered_set>

CompBrowserEntry* linkedConnectorOwner = nullptr;

namespace {

std::unordered_set<const void*>& liveObjects()
{
    // Never deleted, so objects destroyed during static destruction can still unregister.
    static auto* objects = new std::unordered_set<const void*>;
    return *objects;
}

std::string optionsTask()
{
    GlobalVariables* options = currentOptions();
    return options ? options->getOption("Miscellaneous", "LastActiveDiscipline") : std::string();
}
CurrentTaskEntry currentTaskEntry = optionsTask;

bool toolkitRenamePrompt(const std::string& current, const char* caption, const char* label, std::string& result)
{
    const auto box = shellToolkit().renamePrompt;
    if (box == nullptr)
        return false;
    std::string name = current;
    // Zero means confirmed; with any other answer the caller's result stays untouched.
    if (box(name, label, caption, 0) != 0)
        return false;
    // An empty name is written too, so callers must go by the return value.
    result = name;
    return !result.empty();
}
RenamePromptEntry renameEntry = toolkitRenamePrompt;

}  // namespace

void registerLiveObject(const void* object)
{
    if (object)
        liveObjects().insert(object);
}

void unregisterLiveObject(const void* object)
{
    liveObjects().erase(object);
    if (linkedConnectorOwner == object)
        linkedConnectorOwner = nullptr;
}

CompBrowserEntry* findLiveObject(unsigned long long address)
{
    // A row's lookup in a model of many objects: one probe, not a walk.
    const auto& objects = liveObjects();
    const auto found = objects.find(reinterpret_cast<const void*>(static_cast<std::uintptr_t>(address)));
    return found == objects.end() ? nullptr : static_cast<CompBrowserEntry*>(const_cast<void*>(*found));
}

CurrentTaskEntry setCurrentTaskEntry(CurrentTaskEntry entry)
{
    CurrentTaskEntry previous = currentTaskEntry;
    currentTaskEntry = entry ? entry : optionsTask;
    return previous;
}

std::string browserCurrentTask() { return currentTaskEntry(); }

RenamePromptEntry setRenamePromptEntry(RenamePromptEntry entry)
{
    RenamePromptEntry previous = renameEntry;
    renameEntry = entry ? entry : toolkitRenamePrompt;
    return previous;
}

bool renameObjectPromptBox(const std::string& current, const char* caption, const char* label, std::string& result)
{
    return renameEntry(current, caption, label, result);
}
