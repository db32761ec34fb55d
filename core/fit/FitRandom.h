#pragma once

#include <cstdint>

// A 15-bit pseudo-random source (0 .. 32767), one per engine. The sampler's
// index arithmetic is written for that range, which the C library's rand()
// does not honour here; a private state also keeps engines on different
// threads apart and makes runs repeatable from a seed.
class FitRandom {
public:
    static constexpr int maxValue = 32767;

    explicit FitRandom(std::uint32_t seed = 1) : state(seed) {}

    void seed(std::uint32_t value) { state = value; }

    int next()
    {
        state = state * 214013u + 2531011u;
        return static_cast<int>((state >> 16) & 0x7fffu);
    }

private:
    std::uint32_t state;
};
