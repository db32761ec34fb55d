// Reads arbitrary bytes as the stored text of a group's attributes; the map
// read must compose to a text that reads back as the same map.

#include "modeller/entities/GroupAttributes.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const AttributeMap map = parseGroupAttributeText(text);
    const std::string stored = composeGroupAttributeText(map);
    if (parseGroupAttributeText(stored) != map) __builtin_trap();
    return 0;
}
