// Differential target: LineInflater must give every block the verdict, and
// every good block the bytes, that a fresh zlib stream gives.

#include "line_inflater_case.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static LineInflater inflater;
    line_inflater_case::Case c;
    if (!line_inflater_case::decode(data, size, c))
        return 0;
    if (line_inflater_case::compare(inflater, c) != line_inflater_case::Difference::none)
        __builtin_trap();
    return 0;
}
