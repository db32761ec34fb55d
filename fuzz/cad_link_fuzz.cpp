// CAD-link sessions: line framing and the command dispatcher over hostile
// bytes, with hostile render-area contents; every reply must be whole and
// no worker may be handed more than the areas hold.

#include "cad_link_case.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!cad_link_case::run(data, size))
        __builtin_trap();
    return 0;
}
