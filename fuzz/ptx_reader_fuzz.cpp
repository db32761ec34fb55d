// Feeds arbitrary bytes to the ptx file reader of the point grids.

#include "scan/tests/PointFileExercise.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    exercisePointFileBytes(PointFileKind::Ptx, data, size);
    return 0;
}
