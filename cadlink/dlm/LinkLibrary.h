#pragma once
// The link library: the link client for an application of the CAD host
// that loads it, with no commands or drawing of its own. Imported objects
// go to eight callbacks the loading application registers (a table of
// 72-byte entries whose words at bytes 64 and 68 name the function to
// call), on the import thread, instead of becoming elements.
#include "cadlink/LinkImport.h"

#include <cstdint>

constexpr int kLinkCallbackEntrySize = 72;

// Keeps the table (by pointer) and the count; returns the table.
void* setUpDLM(void* table, int count);
std::int64_t dlmTest(int descriptor, int function);
int dlmInitialize(void*, void*, void* value, int version);
// The link library's import handler: the object to its callback.
bool forwardImportedObject(const LinkImportObject& object);
// Starts the import with the callbacks as the handler.
int dlmImport();
