// Reads arbitrary bytes as the recorded view positions of a bubble view.

#include "recorded_views_case.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (recorded_views_case::readRecordedViews(data, size) < 0) __builtin_trap();
    return 0;
}
