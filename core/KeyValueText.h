#pragma once

// The compact parameter texts stored with pipework, standard components,
// catalogue components and model-tree nodes: keys and values joined by '+'
// and '-' (SPEC+A1-SIZE+100), with "\+" and "\-" for literal signs.

#include <map>
#include <string>

// Fills `pairs` (emptied first) and returns true when the text holds an even
// number of fields; false with `pairs` empty otherwise. The first value of a
// repeated key wins.
bool splitKeyValuePairs(const std::string& text, std::map<std::string, std::string>& pairs);

// A key or value as it goes into such a text: a backslash before every '+'
// and '-', nothing else changed. The reader removes a backslash only before
// a sign, so any other backslash (a standard such as "ANSI\B16.9") is kept
// as it is and a value reads back as it was written.
std::string escapeKeySigns(const std::string& text);

// The value stored under name, else under "m_" + name (usedPrefix then
// true); false, with value empty and usedPrefix false, when neither is there.
bool findParameterValue(const std::map<std::string, std::string>& map, const std::string& name, std::string& value,
                        bool& usedPrefix);
