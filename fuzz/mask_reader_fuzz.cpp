// Feeds arbitrary bytes to the sub-mask record reader and the cloud list
// reader and uses whatever reads.

#include "scan/tests/PointGridExercise.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    exerciseMaskBytes(data, size);
    return 0;
}
