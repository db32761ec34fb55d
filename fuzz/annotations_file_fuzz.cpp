// Reads arbitrary bytes as an annotations file (annotations_file_case.h).

#include "annotations_file_case.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (annotations_file_case::readAnnotationsFile(data, size) < 0)
        __builtin_trap();
    return 0;
}
