#pragma once
// Commands whose window or dialog this program does not have yet are reached
// through stand-ins: each answers as its command does when no such window is
// open and notes the call here, so that the way from a menu command to its
// entry, with its arguments, can be checked. Only the latest calls are kept.

#include <initializer_list>
#include <string>
#include <vector>

// Notes "entry(a, b, ...)".
void notePendingCommand(const char* entry, std::initializer_list<long long> arguments = {});
// Notes "entry(text)".
void notePendingCommand(const char* entry, const std::string& text);
// The calls noted since the last take, oldest first; clears them.
std::vector<std::string> takePendingCommands();
