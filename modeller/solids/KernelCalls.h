#pragma once
// The call convention of the program's own kernel API functions: each runs
// its body inside the kernel's API bracket, so a kernel error inside becomes
// the returned outcome and its changes are undone; failed calls are reported
// in the run log by reportApiError.

#include "kernel/ApiBracket.h"
#include "kernel/ErrorTables.h"
#include "kernel/Startup.h"
#include "kernel/outcome.h"

#include <cstdio>
#include <exception>

class EDGE;

// "API Error:<n> in file: <path> at line: <line>" and "     ===> <message>"
// in the run log, then a bell and a newline on standard output.
void reportApiError(int errorNumber, const char* sourcePath, int line);

// Formats into a buffer of 1024 characters and writes the text as it is;
// a longer text is formatted again into a buffer of its size and written whole.
void filePrintf(FILE* stream, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Makes the edge known to its start and end vertices unless a vertex already
// lists exactly one edge of the same group (the edge itself, for an edge
// without coedges).
void linkEdgeToVertices(EDGE* edge);

// The failure code of the program's API functions.
inline const int solidApiFailure = spaacis_api_errmod.message_code(0);

namespace solids_detail {
void traceApiEntry(const char* name);
void traceApiExit(const char* name, int errorNumber);
}  // namespace solids_detail

// The bracket of a program-defined API function. body(result) does the work
// and may set result; a kernel error it throws becomes the result. Where
// reportAt is given, a failed result is reported at that source location
// before the bracket closes. traceName, when given, writes the entry and exit
// traces of the kernel's API module to the debug file.
struct ApiLocation {
    const char* path = nullptr;
    int line = 0;
};

template <class Body>
outcome runSolidApi(Body&& body, ApiLocation reportAt = {}, const char* traceName = nullptr)
{
    if (traceName)
        solids_detail::traceApiEntry(traceName);
    set_global_error_info(nullptr);
    outcome result(0);
    const logical loggingWasOn = logging_opt_on();
    api_bb_begin(TRUE);
    error_begin();
    const error_mark savedMark = get_error_mark();
    get_error_mark().buffer_init = 1;
    ACISExceptionCheck("API");
    bool caught = false;
    try {
        body(result);
        if (result.ok())
            update_from_bb();
    } catch (const acis_exception& e) {
        result = outcome(e.error_number(), e.get_error_info());
        caught = true;
    } catch (...) {
        // Anything but a kernel error undoes the board and goes on to the caller.
        outcome failed(solidApiFailure);
        api_bb_end(failed, TRUE, !loggingWasOn);
        set_logging(loggingWasOn);
        get_error_mark() = savedMark;
        error_end();
        throw;
    }
    if (!result.ok() && reportAt.path)
        reportApiError(result.error_number(), reportAt.path, reportAt.line);
    api_bb_end(result, TRUE, !loggingWasOn);
    set_logging(loggingWasOn);
    get_error_mark() = savedMark;
    error_end();
    // An interrupt goes on to the caller as the kernel's own calls pass it:
    // with the caught error, else as the interrupt itself (an error number
    // of 0 would read as success further up).
    if (acis_interrupted())
        sys_error(caught ? result.error_number() : kernel_errors::INTERRUPTED, caught ? result.get_error_info() : nullptr);
    if (traceName)
        solids_detail::traceApiExit(traceName, result.error_number());
    return result;
}
