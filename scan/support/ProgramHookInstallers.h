#pragma once

// What the modelling program's start-up calls once to give the scan
// library its progress and message functions. The scan file object and the
// compressed line images share the library's hooks; the Cartesian image
// keeps its own.

#include "ScanHooks.h"

void setCoreProgressBegin(int (*hook)(const char* title, int total, int withCancel));
void setCoreProgressStep(void (*hook)(int step, int added, int absolute));
void setCoreProgressEnd(void (*hook)());
void setCoreProgressCurrent(int (*hook)());

// setScanProgressBegin, Step, Text, End and Current: ScanHooks.h.

void setCoreMessageHook(int (*hook)(const char* text, int kind));
void setScanNoteHook(void (*hook)(const char* text));

void setCartProgressBegin(int (*hook)(const char* title, int total, int withCancel));
void setCartProgressStep(void (*hook)(int step, int added, int absolute));
void setCartProgressEnd(void (*hook)());
void setCartProgressCurrent(int (*hook)());
