/*
 * Keeps a region's pixels, fitted surface and outline together and hands them on as 3D points or a
 * sub-mask. The boundary methods act only when kind is 1, the plane, and pass its normal and
 * distance to the outline. traceBoundary has to come before fitBoundaryRectangle, which works on
 * the contour it leaves; boundaryPoints returns whichever outline was made last.
 */
#include "RegionFit.h"

#include "scan/images/ImageCore.h"
#include "scan/masks/SubMask.h"

#include <cmath>
#include <limits>

RegionFit::RegionFit(const RegionFit& other)
    : firstRow(other.firstRow), firstColumn(other.firstColumn), lastRow(other.lastRow),
      lastColumn(other.lastColumn), pixels(other.pixels), kind(other.kind), boundary(other.boundary),
      plane(other.plane), tag(other.tag)
{
    cylinder.copy(other.cylinder);
}

// workPixels keeps what this object already held, while a copy-constructed region starts with
// none.
RegionFit& RegionFit::operator=(const RegionFit& other)
{
    if (this == &other)
        return *this;
    firstRow = other.firstRow;
    firstColumn = other.firstColumn;
    lastRow = other.lastRow;
    lastColumn = other.lastColumn;
    pixels = other.pixels;
    kind = other.kind;
    boundary = other.boundary;
    plane = other.plane;
    cylinder.copy(other.cylinder);
    tag = other.tag;
    return *this;
}

void RegionFit::traceBoundary(const int32_t* labels, int id, ImageCore* image)
{
    if (kind != 1)
        return;
    boundary.fromLabels(labels, *this, id, image, plane.normal, plane.distance);
}

void RegionFit::fitBoundaryRectangle(ImageCore* image)
{
    if (kind != 1)
        return;
    boundary.minimumRectangle(image, plane.normal, plane.distance);
}

BoundaryPoint* RegionFit::boundaryPoints(int& count) const
{
    count = int(boundary.outline.size());
    if (count == 0)
        return nullptr;
    auto* points = new BoundaryPoint[size_t(count)];
    for (int i = 0; i < count; ++i) {
        const auto& [u, v] = boundary.outline[size_t(i)];
        // The outline's frame must still be that of its last projection, since it turns (u, v)
        // back into space.
        points[i].copyTo(boundary.origin + u * boundary.axisU + v * boundary.axisV);
    }
    return points;
}

SubMask* RegionFit::toSubMask(ImageCore* image) const
{
    // Without an image the full size ends at the region's own last row and column.
    const int w = image ? image->getSizeX() : lastColumn + 1;
    const int h = image ? image->getSizeY() : lastRow + 1;
    auto* mask = new SubMask(firstColumn, firstRow, lastColumn - firstColumn + 1, lastRow - firstRow + 1, w, h);
    mask->clearAll();
    for (const auto& [row, column] : pixels)
        mask->setPixel(row, column);
    mask->recount();
    return mask;
}
