// Reads arbitrary bytes as a STEP equivalents table ("stpEquivalents.xml"),
// writes what it read and reads that again.

#include "modeller/entities/StepExport.h"

#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    StepEquivalents table;
    SectionStandardXml::read(in, table);
    std::ostringstream out;
    SectionStandardXml::write(out, "Euro", "2002", "1.0", table);
    std::istringstream again(out.str());
    StepEquivalents reread;
    SectionStandardXml::read(again, reread);
    // Every entry comes back as it was read, whatever its names hold.
    if (reread != table) __builtin_trap();
    return 0;
}
