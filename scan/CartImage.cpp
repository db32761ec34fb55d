/*
 * Samples an image window into a row-major grid of cells, then colours, exports, draws and looks
 * up those cells. fill copies points and raw intensities and leaves the greys at 0; fillFromImage
 * turns the stored intensities into greys, so limits or tables can change without reading
 * intensities from the image again. The image pointer is kept for masked refills, so the image
 * must stay alive until clear or the next fill.
 */
#include "CartImage.h"

#include "ImageCore.h"

#include <GL/gl.h>

#include <ostream>

bool CartImage::fill(int width, int height, int x0, int y0, int cols, int rws, int cw, int ch, ImageCore* image)
{
    // Clearing before the checks means a rejected call leaves an empty grid, for which pixel
    // lookups answer -1.
    clear();
    if (!image || cols <= 0 || rws <= 0 || cw <= 0 || ch <= 0 || x0 < 0 || y0 < 0 || x0 >= width || y0 >= height)
        return false;
    imageWidth = width;
    imageHeight = height;
    originX = x0;
    originY = y0;
    columns = cols;
    rows = rws;
    cellWidth = cw;
    cellHeight = ch;
    source = image;
    cells.assign(size_t(cols) * size_t(rws), Cell{{0, 0, 0}, 0, 0, 0});
    for (int c = 0; c < cols; ++c) {
        // With width 100, x0 90, cw 4 and cols 5, x runs 90, 94, 98 and stops at 102; the last two
        // columns keep their zeroed, invalid cells.
        const int x = x0 + c * cw;
        if (x >= width)
            break;
        for (int r = 0; r < rws; ++r) {
            const int y = y0 + r * ch;
            if (y >= height)
                break;
            Cell& cell = cells[size_t(r) * size_t(cols) + size_t(c)];
            // isValid takes row then column, getPoint column then row.
            if (image->isValid(y, x) && image->getPoint(x, y, cell.point))
                cell.valid = 1;
            cell.intensity = image->getIntensity(x, y);
        }
    }
    ++fillCount;
    return true;
}

void CartImage::setSize(int32_t low, int32_t high, const uint8_t* greyTable, int divisor)
{
    // Unchanged limits return early even after a new fill or with another table; those cases need
    // a direct fillFromImage.
    if (low == limitLow && high == limitHigh)
        return;
    limitLow = low;
    limitHigh = high;
    fillFromImage(greyTable, divisor, false);
}

void CartImage::fillFromImage(const uint8_t* greyTable, int divisor, bool maskedOnly)
{
    // A divisor of 64 spreads 16-bit intensities over 1024 table entries: 65535 / 64 = 1023.
    if (divisor <= 0)
        divisor = 64;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            Cell& cell = cells[size_t(r) * size_t(columns) + size_t(c)];
            uint8_t g = 0;
            if (greyTable) {
                size_t index = cell.intensity / unsigned(divisor);
                g = greyTable[index < 1024 ? index : 1023];
            } else if (limitHigh > limitLow) {
                // Limits 100 and 300 turn intensity 200 into 127; intensity 50 gives -63 and is
                // clamped to 0.
                const int v = (int(cell.intensity) - limitLow) * 255 / (limitHigh - limitLow);
                g = uint8_t(v < 0 ? 0 : (v > 255 ? 255 : v));
            }
            if (maskedOnly && source && !source->isValid(originY + r * cellHeight, originX + c * cellWidth))
                g = 0;
            cell.grey = g;
        }
}

void CartImage::clear()
{
    cells.clear();
    columns = rows = 0;
    source = nullptr;
}

int CartImage::writeAscii(std::ostream& out, const double* m, bool withGrey) const
{
    for (const Cell& cell : cells) {
        if (!cell.valid)
            continue;
        double x = cell.point[0], y = cell.point[1], z = cell.point[2];
        if (m) {
            // The matrix's fourth row is not read, so there is no perspective division.
            const double tx = m[0] * x + m[1] * y + m[2] * z + m[3];
            const double ty = m[4] * x + m[5] * y + m[6] * z + m[7];
            const double tz = m[8] * x + m[9] * y + m[10] * z + m[11];
            x = tx;
            y = ty;
            z = tz;
        }
        out << x << " " << y << " " << z;
        if (withGrey)
            out << " " << unsigned(cell.grey);
        out << "\n";
    }
    return out.good() ? 1 : 0;
}

void CartImage::draw(int style) const
{
    glBegin(GL_POINTS);
    for (const Cell& cell : cells) {
        if (!cell.valid)
            continue;
        if (style == 1)
            glColor3ub(255, 0, 0);
        else
            glColor3ub(cell.grey, cell.grey, cell.grey);
        glVertex3fv(cell.point);
    }
    glEnd();
}

int CartImage::cellIndexOfPixel(int64_t pixelIndex) const
{
    if (imageWidth <= 0 || columns <= 0 || rows <= 0)
        return -1;
    // With imageWidth 100, origin (10, 20), 4 x 5 cells and 8 columns, pixel 2718 is x 18, y 27,
    // so c 2, r 1 and cell 10.
    const int x = int(pixelIndex % imageWidth), y = int(pixelIndex / imageWidth);
    const int c = (x - originX) / cellWidth, r = (y - originY) / cellHeight;
    // Integer division rounds towards zero, so a pixel just left of or above the window would land
    // in cell 0; x and y are therefore compared themselves.
    if (x < originX || y < originY || c >= columns || r >= rows)
        return -1;
    return r * columns + c;
}

FloatVector CartImage::getPointAt(int64_t pixelIndex) const
{
    const int i = cellIndexOfPixel(pixelIndex);
    if (i < 0)
        return {};
    const Cell& cell = cells[size_t(i)];
    return {cell.point[0], cell.point[1], cell.point[2]};
}

uint8_t CartImage::cellAt(int64_t pixelIndex) const
{
    const int i = cellIndexOfPixel(pixelIndex);
    return i < 0 ? 0 : cells[size_t(i)].grey;
}
