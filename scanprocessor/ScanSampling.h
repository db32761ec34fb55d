#pragma once

#include <cstdint>

class ImageMask;

// Cells of directions: cone bands around the x and y axes, half a column
// step wide. buildOverlapMask sets the scale before it samples.
extern double directionCellScale;
void directionCellAngles(const double direction[3], int32_t& cellY, int32_t& cellX);

// Keeps, near the top of a full-turn scan where both half turns sample the
// same directions, the first pixel of each direction cell and its mirror
// pixel; clears the other examined pixels.
void buildOverlapMask(ImageMask& mask, float columnsPerTurn, float overlapColumns, bool doubleRowSpacing);

// Writes a map of the free address space to the run log when 384 blocks of
// 8 MiB cannot all be had.
void memCheck(const char* message);
