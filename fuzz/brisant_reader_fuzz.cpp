// Any bytes as an RXP stand-in stream through brisant's two passes and its
// describe.

#include "reader_fuzz_common.h"

#include "readers/PyxDunmoreRXP.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    reader_fuzz::convertAndDescribe<PyxDunmoreRXP>(data, size, ".rxp");
    return 0;
}
