// Feeds arbitrary bytes to the reader of "transforms.txt" reports.

#include "scanprocessor/tests/ProcessorFilesExercise.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    exerciseTransformsBytes(data, size);
    return 0;
}
