#pragma once
// The program-wide message box. The box itself is one replaceable entry, so
// tests (and any host without a screen) can answer it.

#include <string>

// Kinds: 0 error, 1 notice, 2 and 5 question Yes/No (1 = Yes), 3 warning
// Yes/No (1 = Yes), 10 warning OK/Abort (1 OK, 2 Abort).
using MessageBoxEntry = int (*)(const char* text, int kind);

int showMessage(const char* text, int kind);
int showMessageString(const std::string& text, int kind);
// Installs another box (null restores the toolkit's); answers the previous one.
MessageBoxEntry setMessageBoxEntry(MessageBoxEntry entry);
// "%s needs more memory!" with the program's name; answers 1.
int reportOutOfMemory();
