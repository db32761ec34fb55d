#pragma once

#include <cstdint>

// Range (millimetres) and intensity bands of the limiting step. A copy
// starts from the defaults; assignment keeps the target's own values.
struct ClipOptions {
    ClipOptions() = default;
    ClipOptions(const ClipOptions&) {}
    ClipOptions& operator=(const ClipOptions&) { return *this; }

    int32_t rangeLimitOn = 1;
    int32_t rangeMin = 1;
    int32_t rangeMax = 32000;
    int32_t intensityLimitOn = 1;
    int32_t intensityMin = 1;
    int32_t intensityMax = 32000;
};
