// Any bytes as a 3DD stand-in scan through dunmore's conversion and its
// describe.

#include "reader_fuzz_common.h"

#include "readers/PyxDunmore3DD.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool registered = (registerRiegl3ddLibrary(), true);
    (void)registered;
    reader_fuzz::convertAndDescribe<PyxDunmore3DD>(data, size, ".3dd");
    return 0;
}
