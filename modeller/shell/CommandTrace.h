#pragma once
// A trace of the entries that commands reach, with their arguments, that
// tests read to check the way from a menu command to its entry. Entries
// whose window or dialog this program does not have yet answer as their
// command does when no such window is open and leave only this trace.
// Only the latest calls are kept.

#include <initializer_list>
#include <string>
#include <vector>

// Notes "entry(a, b, ...)".
void traceCommand(const char* entry, std::initializer_list<long long> arguments = {});
// Notes "entry(text)".
void traceCommand(const char* entry, const std::string& text);
// The calls noted since the last take, oldest first; clears them.
std::vector<std::string> takeCommandTrace();
