// Feeds arbitrary bytes to the bubble image reader as a ".int" file.

#include "scan/tests/BubbleExercise.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    exerciseBubbleBytes(data, size);
    return 0;
}
