/*
 * Ties an image node to a column and row range, with its own copies of the transforms in both
 * directions.
 */
#include "ImagePartialInfo.h"

#include <cstring>

ImagePartialInfo::ImagePartialInfo(ImageNode* scanNode, const double* toScan, const double* toWorld, int col0,
                                   int row0, int col1, int row1)
    : node(scanNode), minCol(col0), minRow(row0), maxCol(col1), maxRow(row1)
{
    // The member's size sets how much is read, so each source must hold at least that many bytes.
    std::memcpy(worldToScan, toScan, sizeof worldToScan);
    std::memcpy(scanToWorld, toWorld, sizeof scanToWorld);
}

ImagePartialInfo::~ImagePartialInfo() = default;
