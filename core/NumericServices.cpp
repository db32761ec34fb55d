/*
 * Supplies a fixed error code, row pointers into a flat array and printf-style formatting.
 */
#include "NumericServices.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

int numericError(const char* /*message*/, int /*code*/)
{
    return 42;
}

double** makeRowPointers(int count, int step, double* base)
{
    if (count < 0)
        return nullptr;
    // Release with std::free; a count of 0 still yields a non-null table.
    auto rows = static_cast<double**>(std::malloc(sizeof(double*) * (count > 0 ? count : 1)));
    if (!rows)
        return nullptr;
    for (int i = 0; i < count; ++i)
        rows[i] = base + static_cast<long>(i) * step;
    return rows;
}

const char* formatToStaticBuffer(const char* format, ...)
{
    // The next call on the same thread overwrites the text, and longer results are cut at 2559
    // characters.
    thread_local char buffer[2560];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}
