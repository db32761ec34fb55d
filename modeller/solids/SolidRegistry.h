#pragma once
// Type codes of the program's kernel classes (the kernel fills them while it
// processes the registrations during static initialisation) and the switches
// the whole family reads.

#include <cstdio>

extern int ATTRIB_TRV_TYPE;
extern int ATTRIB_NODE_PTR_TYPE;
extern int ATTRIB_CONNECT_TYPE;
extern int ATTRIB_FLOORPLANPTR_TYPE;
extern int ATTRIB_FT_TYPE;
extern int ATTRIB_GIFIMAGE_TYPE;
extern int ATTRIB_IDD_TYPE;
extern int ATTRIB_KEY_STRING_TYPE;
extern int ATTRIB_LABEL_TYPE;
extern int ATTRIB_SUBMASK_TYPE;
extern int ENTITY_TRV_TYPE;
extern int ENTITY_FLOORPLAN_TYPE;
extern int GroupNode_TYPE;
extern int AcisNode_TYPE;

// The kernel's debug output stream, standard output from before main.
extern FILE* debug_file_ptr;

// A static library keeps an object file only when something refers to it, and
// the fourteen registrations live in one: every program, test and fuzz
// target that restores models calls this once so that they are linked in.
// Answers the number of registered classes (14).
int registerSolidClasses();

// Set while a model is saved in the pre-beta form: node entities then write
// the old level word.
extern bool preBetaSave;
// Non-zero around builder steps whose new faces must not inherit face markers.
extern int suppressAttribSplit;

// The message function the scan annotation entries report through.
using AnnotationMessageFunction = int (*)(const char* text, int kind);
void setAnnotationMessageFunction(AnnotationMessageFunction function);
AnnotationMessageFunction annotationMessageFunction();
