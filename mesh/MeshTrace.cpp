#include "MeshTrace.h"

#include <cstdarg>
#include <cstdio>
#include <utility>

namespace {

// Set by a caller (a test, a diagnostic run) before a reconstruction starts
// and cleared after it ends; workers only read it, through meshTrace.
MeshTraceSink& sink()
{
    static MeshTraceSink s;
    return s;
}

}  // namespace

void setMeshTraceSink(MeshTraceSink s) { sink() = std::move(s); }

void meshTrace(const char* format, ...)
{
    if (!sink())
        return;
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    sink()(text);
}
