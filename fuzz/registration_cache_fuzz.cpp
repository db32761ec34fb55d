// Reads arbitrary bytes as one of the two registration cache files
// (registration_cache_case.h).

#include "registration_cache_case.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    registration_cache_case::read(data, size);
    return 0;
}
