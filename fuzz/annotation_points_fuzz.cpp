// Feeds arbitrary bytes to the reader of the annotation points file.

#include "modeller/view3d/WindowCommands.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (const Vector& point : parseAnnotationPoints(text))
        if (point.x != point.x || point.y != point.y || point.z != point.z)
            __builtin_trap();  // the reader never hands on a NaN
    return 0;
}
