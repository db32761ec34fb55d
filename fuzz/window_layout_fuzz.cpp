// Feeds arbitrary bytes to the window layout file reader.

#include "modeller/shell/tests/ShellFilesExercise.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    exerciseLayoutBytes(data, size);
    return 0;
}
