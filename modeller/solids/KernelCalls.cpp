/*
 * Holds helpers for the program's API calls: error reports, formatted output to a C stream, the
 * linking of edges to vertices, and debug traces. runSolidApi calls the report for a failed result
 * that has a source location, and the traces when it is given a trace name.
 */
#include "KernelCalls.h"

#include "SolidRegistry.h"

#include "kernel/Queries.h"
#include "kernel/Topology.h"
#include "modeller/shell/RunLog.h"

#include <cstdarg>
#include <iostream>
#include <vector>

void reportApiError(int errorNumber, const char* sourcePath, int line)
{
    runLog << "API Error:" << errorNumber << " in file: " << (sourcePath ? sourcePath : "") << " at line: " << line
           << std::endl;
    runLog << "     ===> " << find_err_mess(errorNumber) << std::endl;
    std::cout << "\a\n"
              << std::flush;
}

void filePrintf(FILE* stream, const char* format, ...)
{
    if (!stream || !format)
        return;
    char buffer[1024];
    va_list args;
    va_start(args, format);
    va_list again;
    // The first vsnprintf uses up args, so the second pass for long text needs this copy. Each way
    // out has to end it with va_end.
    va_copy(again, args);
    const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (n < 0) {
        va_end(again);
        return;
    }
    // n leaves out the terminator: 1023 characters still fit the buffer, 1024 need the second
    // pass.
    if (static_cast<std::size_t>(n) < sizeof buffer) {
        va_end(again);
        std::fwrite(buffer, 1, static_cast<std::size_t>(n), stream);
        return;
    }
    std::vector<char> whole(static_cast<std::size_t>(n) + 1);
    std::vsnprintf(whole.data(), whole.size(), format, again);
    va_end(again);
    std::fwrite(whole.data(), 1, static_cast<std::size_t>(n), stream);
}

namespace {
void linkToVertex(VERTEX* vertex, EDGE* edge)
{
    if (!vertex)
        return;
    if (!vertex->edge(0)) {
        vertex->add_edge(edge);
        return;
    }
    // Counts listed edges that share a group with this one at the vertex, or are this very edge
    // when it has no coedges. A pair in which one edge has a coedge and the other has none does
    // not count.
    int sameGroup = 0;
    for (int i = 0; EDGE* other = vertex->edge(i); ++i) {
        if (other->coedge() && edge->coedge()) {
            if (same_edge_group(vertex, other->coedge(), edge->coedge()))
                ++sameGroup;
        } else if (!other->coedge() && other == edge) {
            ++sameGroup;
        }
    }
    if (sameGroup != 1)
        vertex->add_edge(edge);
}
}  // namespace

void linkEdgeToVertices(EDGE* edge)
{
    if (!edge)
        return;
    linkToVertex(edge->start(), edge);
    linkToVertex(edge->end(), edge);
}

namespace solids_detail {
void traceApiEntry(const char* name)
{
    // Entries show from level 10 and exits from level 20, so a level in between gives entries
    // alone.
    if (api_module_header.debug_level >= 10 && debug_file_ptr)
        std::fprintf(debug_file_ptr, "Calling MY %s\n", name);
}
void traceApiExit(const char* name, int errorNumber)
{
    if (api_module_header.debug_level >= 20 && debug_file_ptr)
        std::fprintf(debug_file_ptr, "Leaving MY %s: %s\n", name, find_err_ident(errorNumber));
}
}  // namespace solids_detail
