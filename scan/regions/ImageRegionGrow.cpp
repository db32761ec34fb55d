/*
 * Fills the image's type 4 mask from its 3D points: a pixel is cleared where the line through its
 * neighbours bends by more than the given angle along its row or its column, and every other
 * pixel, including one without a point, is set. A mask whose size differs from the image's is left
 * untouched.
 */
#include "ImageRegionGrow.h"

#include "scan/images/ImageCore.h"
#include "scan/masks/ImageMask.h"

#include "core/Vector.h"

#include <cmath>

namespace {

bool pointOf(ImageCore* image, int column, int row, Vector& p)
{
    float f[3] = {0, 0, 0};
    if (!image->getPoint(column, row, f))
        return false;
    p = Vector(f[0], f[1], f[2]);
    return true;
}

}  // namespace

bool computeEdgeMask(ImageCore* image, double angle, int step, int)
{
    if (!image)
        return false;
    ImageMask* mask = image->getImageMask(4, false);
    if (!mask)
        return false;
    const int width = image->getSizeX(), height = image->getSizeY();
    if (mask->getWidth() != width || mask->getHeight() != height)
        return false;
    if (step < 1)
        step = 1;
    // Bends are compared as cosines: at 60 degrees the limit is 0.5, so a right-angle bend (cosine
    // 0) counts and a 30 degree one (0.87) does not.
    const double limit = std::cos(angle * M_PI / 180.0);
    auto turns = [&](const Vector& a, const Vector& p, const Vector& b) {
        const Vector u = p - a, v = b - p;
        if (vectorLengthSquared(u) == 0 || vectorLengthSquared(v) == 0)
            return false;
        return dotProduct(unitVector(u), unitVector(v)) < limit;
    };
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c) {
            Vector p, a, b;
            bool edge = false;
            if (pointOf(image, c, r, p)) {
                if (c - step >= 0 && c + step < width && pointOf(image, c - step, r, a) && pointOf(image, c + step, r, b))
                    edge = turns(a, p, b);
                if (!edge && r - step >= 0 && r + step < height && pointOf(image, c, r - step, a) &&
                    pointOf(image, c, r + step, b))
                    edge = turns(a, p, b);
            }
            // The mask takes the row first, getPoint the column.
            if (edge)
                mask->clearPixel(r, c);
            else
                mask->setPixel(r, c);
        }
    return true;
}
