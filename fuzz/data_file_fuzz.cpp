// Feeds arbitrary bytes to the reader of photograph placement (".data") files
// and maps pixels with what it read.

#include "scanprocessor/tests/ProcessorFilesExercise.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    exerciseDataFileBytes(data, size);
    return 0;
}
