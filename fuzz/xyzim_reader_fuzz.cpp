// Feeds arbitrary bytes to the point grid readers (whole file, window and
// images only) and uses whatever reads as a grid.

#include "scan/tests/PointGridExercise.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    exercisePointGridBytes(data, size);
    return 0;
}
