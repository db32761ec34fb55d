// Any bytes as a PTZ stand-in scan through elvetta's conversion and its
// describe.

#include "reader_fuzz_common.h"

#include "readers/PyxElvetta.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    reader_fuzz::convertAndDescribe<PyxElvetta>(data, size, ".ptz");
    return 0;
}
