// Feeds arbitrary bytes to the point grid's simple-scan (.xyz) read, the one
// a scan node of a model uses, and uses whatever reads as a grid.

#include "scan/tests/PointGridExercise.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    exerciseSimpleScanGridBytes(data, size);
    return 0;
}
