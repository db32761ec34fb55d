// Feeds arbitrary bytes to the scan processor's options file reader.

#include "scanprocessor/tests/ProcessorFilesExercise.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    exerciseOptionsBytes(data, size);
    return 0;
}
