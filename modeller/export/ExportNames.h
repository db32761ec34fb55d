#pragma once
// Names of the user's objects written into export records.

#include <string>

// The name with carriage returns, line feeds and the format's quote
// character (0: none) replaced by '_': a line break would split the record
// and a quote would end the quoted name, the rest of the line then being
// read as commands of the receiving system.
std::string recordSafeName(const std::string& name, char quote);
