// Feeds arbitrary bytes to the converted scan reader, whole and by boxes,
// and uses whatever reads as a scan.

#include "scan/tests/WzcExercise.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    exerciseWzcBytes(QByteArray(reinterpret_cast<const char*>(data), int(size)));
    return 0;
}
