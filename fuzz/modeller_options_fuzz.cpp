// Feeds arbitrary bytes to the modelling program's options file reader.

#include "modeller/shell/tests/ShellFilesExercise.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    exerciseModellerOptionsBytes(data, size);
    return 0;
}
