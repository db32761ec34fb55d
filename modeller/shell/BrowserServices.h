#pragma once
// What the components browser's entries and the modelled objects ask of the
// browser without its widgets: the table of live objects an information row
// may name, the main window's current task, and the rename prompt. The
// prompt's box is the shell's widget part's (shellToolkit().renamePrompt);
// without it every prompt is answered as cancelled.

#include <string>

class CompBrowserEntry;

// Objects whose information rows may name them register while they live.
// A modelled object is no entry: the row that names it only carries its
// address (the connector rows hand it to the object hooks), never calls it.
void registerLiveObject(const void* object);
void unregisterLiveObject(const void* object);
CompBrowserEntry* findLiveObject(unsigned long long address);

// The owner of the connector rows a page's filling carries from one
// information row to the next; forgotten when it stops living.
extern CompBrowserEntry* linkedConnectorOwner;

// The main window's current task ("Registration", ...); replaceable for tests
// and by the main window. The default reads the options' last active task.
using CurrentTaskEntry = std::string (*)();
CurrentTaskEntry setCurrentTaskEntry(CurrentTaskEntry entry);
std::string browserCurrentTask();

// true and result := the new name when the user confirms. Runs through one
// replaceable entry so that tests can answer it; the default asks the
// toolkit's box and takes only a name that is not empty.
using RenamePromptEntry = bool (*)(const std::string& current, const char* caption, const char* label,
                                   std::string& result);
RenamePromptEntry setRenamePromptEntry(RenamePromptEntry entry);
bool renameObjectPromptBox(const std::string& current, const char* caption, const char* label, std::string& result);
