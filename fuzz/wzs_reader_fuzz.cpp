// Feeds arbitrary bytes to the raw scan reader through a temporary .wzs
// file and uses whatever reads as a scan.

#include "scan/tests/WzsFixtures.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    exerciseWzsBytes(data, size);
    return 0;
}
