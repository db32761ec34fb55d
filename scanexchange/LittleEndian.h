#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

// Field access for the little-endian binary files of the scan exchange.
// The bulk planes are transferred as they lie in memory, which is only right
// on a little-endian machine.
static_assert(std::endian::native == std::endian::little,
              "scan exchange files are read and written as little-endian memory images");

namespace little_endian {

inline int32_t getI32(const unsigned char* p)
{
    int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
inline uint32_t getU32(const unsigned char* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
inline float getF32(const unsigned char* p)
{
    float v;
    std::memcpy(&v, p, 4);
    return v;
}
inline double getF64(const unsigned char* p)
{
    double v;
    std::memcpy(&v, p, 8);
    return v;
}

inline void putI32(unsigned char* p, int32_t v) { std::memcpy(p, &v, 4); }
inline void putU32(unsigned char* p, uint32_t v) { std::memcpy(p, &v, 4); }
inline void putF32(unsigned char* p, float v) { std::memcpy(p, &v, 4); }
inline void putF64(unsigned char* p, double v) { std::memcpy(p, &v, 8); }

}  // namespace little_endian
