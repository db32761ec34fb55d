// Feeds arbitrary bytes to the pipe list reader.

#include "modeller/tools3d/PipeListImport.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (const PipeListEntry& pipe : parsePipeList(text))
        if (pipe.name.compare(0, 4, "Pipe") != 0) __builtin_trap();  // every pipe is named after its line
    return 0;
}
