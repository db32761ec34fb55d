// Reads arbitrary bytes as the z-buffer an orthophoto is added to
// (orthophoto_zbuffer_case.h).

#include "orthophoto_zbuffer_case.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    orthophoto_zbuffer_case::read(data, size);
    return 0;
}
