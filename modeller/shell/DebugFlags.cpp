/*
 * Expands the one flag list three times, to define the switches, to clear them and to print them,
 * so a flag added to that list needs no edit here.
 */
#include "DebugFlags.h"

#include <string>

#define VANDREL_DEFINE_FLAG(name, tabs) bool name = false;
VANDREL_DEBUG_FLAGS(VANDREL_DEFINE_FLAG)
#undef VANDREL_DEFINE_FLAG

void clearDebugFlags()
{
#define VANDREL_CLEAR_FLAG(name, tabs) name = false;
    VANDREL_DEBUG_FLAGS(VANDREL_CLEAR_FLAG)
#undef VANDREL_CLEAR_FLAG
}

void writeDebugFlags(std::ostream& out)
{
    out << "Debug flags:";
#define VANDREL_WRITE_FLAG(name, tabs) \
    out << "\n"                        \
        << #name << std::string(tabs, '\t') << "= " << (name ? 1 : 0);
    VANDREL_DEBUG_FLAGS(VANDREL_WRITE_FLAG)
#undef VANDREL_WRITE_FLAG
    out << "\n\n";
}
