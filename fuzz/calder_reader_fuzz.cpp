// Any bytes as a FARO stand-in scan through calder's conversion (with
// colour, so detection and the picture run too) and its describe.

#include "reader_fuzz_common.h"

#include "readers/PyxCalder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool registered = (registerFaroScanLibrary(), true);
    (void)registered;
    reader_fuzz::convertAndDescribe<PyxCalder>(data, size, ".fls");
    return 0;
}
