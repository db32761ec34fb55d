#pragma once

#include <cstdint>

// A pixel or grid position (column, row): the record of the point hash grids
// and of the lost-point lists of the scan builders.
class Xpoint {
public:
    Xpoint() = default;
    Xpoint(int32_t column, int32_t row) : column(column), row(row) {}
    Xpoint(const Xpoint&) = default;
    Xpoint& operator=(const Xpoint&) = default;
    virtual ~Xpoint() = default;

    int32_t column;
    int32_t row;
};
