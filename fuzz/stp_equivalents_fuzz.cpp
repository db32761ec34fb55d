// Reads arbitrary bytes as a STEP equivalents table ("stpEquivalents.xml"),
// writes what it read and reads that again.

#include "modeller/entities/StepExport.h"

#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    StepEquivalents table;
    readStepEquivalents(in, table);
    std::ostringstream out;
    writeStepEquivalents(out, "Euro", "2002", "1.0", table);
    std::istringstream again(out.str());
    StepEquivalents reread;
    readStepEquivalents(again, reread);
    // Every written entry is one line of at most one pair.
    if (reread.size() > table.size()) __builtin_trap();
    // Plain names come back exactly.
    bool plain = true;
    for (const auto& [external, name] : table)
        for (const std::string* text : {&external, &name}) {
            plain = plain && *text != "name" && *text != "externalname";
            for (char c : *text)
                plain = plain && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'));
        }
    if (plain && reread != table) __builtin_trap();
    return 0;
}
