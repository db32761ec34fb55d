#pragma once

#include <cstdint>
#include <vector>

// A range of scan lines (image columns) [firstColumn, endColumn) to load or
// already loaded; a list holds at most two, for a range that wraps.
struct LoadBox {
    int32_t firstColumn = 0;
    int32_t endColumn = 0;
    uint8_t processed = 0;
};

using LoadBoxList = std::vector<LoadBox>;
