/*
 * Maps command numbers to methods of the object in pyxFnc and returns their int result.
 * PyxCommandTable.def is expanded once into the case labels of isPyxCommand() and once into the
 * calls of setPyxFnc(), so both follow the same table. Without an object, setPyxFnc() and
 * getPyxFnc() log the call and return 1.
 */
#include "PyxFunctionality.h"

#include "DebugFlags.h"
#include "RunLog.h"

#include <cstdint>

PyxFunctionality* pyxFnc = nullptr;

bool isPyxCommand(int codeA)
{
    switch (codeA) {
#define PYX_COMMAND(number, enumerator, handler) case number:
#define PYX_SPECIAL_COMMAND(number, enumerator, handler) case number:
#include "PyxCommandTable.def"
#undef PYX_COMMAND
#undef PYX_SPECIAL_COMMAND
        return true;
    default:
        return false;
    }
}

int setPyxFnc(unionType value, int codeA, int codeB, int codeC, int codeD)
{
    if (!pyxFnc) {
        runLog << "setPyxFnc ==> pyxFnc is NULL !! (" << codeA << ", " << codeB << ", " << codeC << ", " << codeD
               << ")" << std::endl;
        return 1;
    }
    switch (codeA) {
    case PYX_FILE_SELECT: {
        if (domainCommsDebug)
            runLog << "setPyxFnc ==> codeA=2: File operation ||" << std::endl;
        // The pointer must be null or lead to a std::string, as nothing in the value tells which
        // member was set. The default value 0.0 has all bits zero, so it reads as null and gives
        // an empty name.
        std::string name = value.p ? *static_cast<const std::string*>(value.p) : std::string();
        return pyxFnc->fileSelect(std::string(), name);
    }
    case PYX_OPEN_MODEL_WINDOW: {
        std::string path = value.p ? *static_cast<const std::string*>(value.p) : std::string();
        return pyxFnc->openModelWindow(path);
    }
    case PYX_ADD_NEW_MODEL:
        return pyxFnc->addNewModel();
    case PYX_EXPORT_MODEL_REPORT:
        return pyxFnc->exportModelReport();
    case PYX_EXPORT_TARGET_REPORT:
        return pyxFnc->exportTargetReport();
#define PYX_COMMAND(number, enumerator, handler) \
    case number:                                 \
        return pyxFnc->handler(value, codeB, codeC, codeD);
// Special entries expand to nothing because their cases are written out above. A new one needs its
// own case there, or it returns 1 from the default although isPyxCommand() accepts it.
#define PYX_SPECIAL_COMMAND(number, enumerator, handler)
#include "PyxCommandTable.def"
#undef PYX_COMMAND
#undef PYX_SPECIAL_COMMAND
    default:
        return 1;
    }
}

int getPyxFnc(unionType* out, int codeE, int codeB, int codeC, int codeD)
{
    if (!pyxFnc) {
        runLog << "getPyxFnc ==> pyxFnc is NULL !!" << codeE << ", " << codeB << ", " << codeC << ", " << codeD
               << ")" << std::endl;
        return 1;
    }
    switch (codeE) {
    case 1:
        if (domainCommsDebug)
            runLog << "getPyxFnc ==> codeE=1: Getting GlobalVariables ..." << std::endl;
        return pyxFnc->getGlobalVariable(out, codeB, codeC, codeD);
    case 2:
        // Named for the 2D scan window, which no caller asks for: nothing is written.
        if (domainCommsDebug)
            runLog << "getPyxFnc ==> codeE=2: Getting twoDrawClass_c ..." << std::endl;
        return 1;
    case 100: {
        // The reader must cast this back to PyxFunctionality*, the type it was stored from, not to
        // a derived class.
        out->p = pyxFnc;
        // The address itself does not fit the int result; any non-zero value says "written".
        const auto address = reinterpret_cast<std::uintptr_t>(pyxFnc);
        // The mask keeps 31 bits, so the int is not negative. An address of 0x180000000 leaves 0,
        // which becomes 100.
        const int low = static_cast<int>(address & 0x7fffffffu);
        return low != 0 ? low : 100;
    }
    default:
        return 1;
    }
}
