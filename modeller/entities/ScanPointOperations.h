#pragma once
// The per-point operations of the window's walk over its loaded point grids
// (threeDrawClass_c::forEachLoadedScan), each on one pixel index of a grid.

#include "scan/images/XYZim.h"

// Clipping and retrieving: the pixel (index / width, index % width) cleared
// or set in the grid's current deletion mask.
inline constexpr XYZim::PixelOperation clearScanMaskPixel = &XYZim::clearDeletionBit;
inline constexpr XYZim::PixelOperation setScanMaskPixel = &XYZim::setDeletionBit;
// Pushing: the point moves out along its ray by the grid's range limit, its
// stored range (when the grid has ranges) up by the limit in millimetres.
inline constexpr XYZim::PixelOperation pushScanPoint = &XYZim::addAmbiguityInterval;
// Pulling: the point moves in along its ray by 12.48 m, its range down by 12480.
inline constexpr XYZim::PixelOperation pullScanPoint = &XYZim::removeAmbiguityStep;
