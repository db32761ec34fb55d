#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

// Conversions of values that come from files: NaN gives 0 and anything
// beyond the target type is held at its ends, instead of undefined results.
template <class Int>
Int clampToInt(double value)
{
    if (std::isnan(value))
        return 0;
    constexpr double low = double(std::numeric_limits<Int>::min());
    constexpr double high = double(std::numeric_limits<Int>::max());
    if (value <= low)
        return std::numeric_limits<Int>::min();
    if (value >= high)
        return std::numeric_limits<Int>::max();
    return static_cast<Int>(value);
}

inline int32_t toInt32(double value)
{
    return clampToInt<int32_t>(value);
}

// Integer division that cannot trap: 0 for a zero divisor, and the one
// overflowing quotient held at the maximum.
inline int64_t safeDivide(int64_t a, int64_t b)
{
    if (b == 0)
        return 0;
    if (b == -1 && a == std::numeric_limits<int64_t>::min())
        return std::numeric_limits<int64_t>::max();
    return a / b;
}
