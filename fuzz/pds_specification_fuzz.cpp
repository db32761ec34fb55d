// Reads arbitrary bytes as a PDS piping-class table: the first line is the
// query (description, rating and size separated by '|'), the rest the table.
// The look-up must never fail on the table, and a found entry must hand back
// fields the table holds under the query's key.

#include "modeller/pipework/PdsSpecification.h"

#include <algorithm>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::size_t newline = input.find('\n');
    const std::string query = input.substr(0, newline);
    std::istringstream in(newline == std::string::npos ? std::string() : input.substr(newline + 1));
    PdsSpecificationTable table;
    readPdsSpecification(in, table);
    std::string parts[3];
    std::size_t from = 0;
    for (int i = 0; i < 3; ++i) {
        const std::size_t bar = i < 2 ? query.find('|', from) : std::string::npos;
        parts[i] = query.substr(from, bar == std::string::npos ? std::string::npos : bar - from);
        if (bar == std::string::npos)
            break;
        from = bar + 1;
    }
    std::string first, second;
    if (findPdsSpecEntry(table, parts[0], parts[1], parts[2], first, second)) {
        bool held = false;
        const auto range = table.equal_range(parts[0] + "_" + parts[1]);
        for (auto it = range.first; it != range.second && !held; ++it)
            held = std::find(it->second.begin(), it->second.end(), first) != it->second.end() &&
                   std::find(it->second.begin(), it->second.end(), second) != it->second.end();
        if (!held)
            __builtin_trap();
    }
    return 0;
}
