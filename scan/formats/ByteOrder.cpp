/*
 * Tells the host's byte order from how a known integer lies in memory.
 */
#include "ByteOrder.h"

#include <cstdint>
#include <cstring>

int hostByteOrder()
{
    const uint32_t probe = 0x04030201u;
    unsigned char bytes[4];
    // A little-endian host stores the low byte 0x01 first, so the text becomes "1234".
    std::memcpy(bytes, &probe, 4);
    char text[5];
    for (int i = 0; i < 4; ++i)
        text[i] = static_cast<char>('0' + bytes[i]);
    text[4] = '\0';
    if (std::strcmp(text, "1234") == 0)
        return 1;
    if (std::strcmp(text, "4321") == 0)
        return 0;
    return 999;
}
