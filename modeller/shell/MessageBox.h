#pragma once
// The program-wide message box. Every module tells the user something or asks
// a question through showMessage(text, kind); the kind fixes caption, icon,
// buttons and answers:
//   0 error (OK 1); 1, 4 information (OK 1); 2, 5 question Yes 1 / No 0;
//   3 warning Yes 1 / No 0; 6 plain message (OK 1, no default); 7 warning OK 1;
//   8 warning Retry 1 / Ignore 0 / Abort 2; 9 "&Update" 1 / "Save &As" 0 /
//   "&Ignore" 2; 10 warning OK 1 / Abort 2 (Enter presses Abort, Escape OK);
//   any other kind an information box with an "Error " caption.
// A box closed from its window frame answers 0; one shown without waiting 1.
// The boxes go through replaceable entries, so tests (and any host without a
// screen) can answer them. The boxes themselves are the widget part's
// (MessageBoxWidget.h); without it a message is printed and answered 1.

#include <string>

using MessageBoxEntry = int (*)(const char* text, int kind);
using MessageWithButtonsEntry = int (*)(const char* text, const char* label1, const char* label2,
                                        const char* label3, int kind);

int showMessage(const char* text, int kind);
int showMessageString(const std::string& text, int kind);
// The caller's button labels by kind (a null label is empty); kind 9 keeps its own.
int showMessageWithButtons(const char* text, const char* label1, const char* label2, const char* label3, int kind);
// Installs another box (null restores the toolkit's); answers the previous one.
MessageBoxEntry setMessageBoxEntry(MessageBoxEntry entry);
MessageWithButtonsEntry setMessageWithButtonsEntry(MessageWithButtonsEntry entry);
// "%s needs more memory!" with the program's name, as an error; answers 1.
int reportOutOfMemory();
