// libFuzzer target: the CAD side's import channel and reply readers.
#include "cadlink_import_case.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (!cadlink_import_case::run(data, size))
        std::abort();
    return 0;
}
