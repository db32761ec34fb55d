#pragma once
// The command object as every module sees it, and the numeric dispatcher in
// front of it. The program's one command object derives from this class; the
// dispatcher reaches its handlers through the table in PyxCommandTable.def.

#include "PyxTypes.h"

#include <string>

class PyxFunctionality {
public:
    PyxFunctionality() = default;
    PyxFunctionality(const PyxFunctionality&) = delete;
    PyxFunctionality& operator=(const PyxFunctionality&) = delete;
    virtual ~PyxFunctionality() = default;

#define PYX_HANDLER(name) virtual int name(unionType value, int codeB, int codeC, int codeD) = 0;
#include "PyxHandlers.def"
#undef PYX_HANDLER

    // Command 2: the pending file operation on one chosen name; the first text is unused.
    virtual int fileSelect(std::string first, std::string fileName) = 0;
    virtual int addNewModel() = 0;
    virtual int exportModelReport() = 0;
    virtual int exportTargetReport() = 0;
    virtual int openModelWindow(const std::string& path) = 0;
    // getPyxFnc selector 1: writes option item `item` into *out; 1 for an unknown item.
    virtual int getGlobalVariable(unionType* out, int item, int codeC, int codeD) = 0;
};

// The one command object; null before main creates it and after the main
// window's close has deleted it.
extern PyxFunctionality* pyxFnc;

// Runs command codeA: the handler's result, or 1 without a command object or
// for a number that is not a command.
int setPyxFnc(unionType value, int codeA, int codeB, int codeC, int codeD);
// Fetches a value behind the command object into *out (selector codeE); 0 when written.
int getPyxFnc(unionType* out, int codeE, int codeB, int codeC, int codeD);
// Whether codeA is in the dispatcher's table.
bool isPyxCommand(int codeA);
