#include "CartImage.h"

#include "core/Seam.h"
#include "scan/images/ImageCore.h"
#include "scan/images/ImageInterface.h"

#include "core/MatrixStack.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <ostream>

namespace {

constexpr double kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Installed by the host at start-up; atomic, as a host may set them while
// another thread saves a grid.
std::atomic<CartImage::ProgressStartFn> progressStart{nullptr};
std::atomic<CartImage::ProgressStepFn> progressStep{nullptr};
std::atomic<CartImage::ProgressEndFn> progressEnd{nullptr};
std::atomic<CartImage::ProgressCurrentFn> progressCurrent{nullptr};

uint8_t paletteGrey(const uint8_t* palette, uint16_t intensity)
{
    return palette ? palette[intensity / 64] : 0;
}

}  // namespace

void CartImage::setProgressStart(ProgressStartFn fn) { progressStart = fn; }
void CartImage::setProgressStep(ProgressStepFn fn) { progressStep = fn; }
void CartImage::setProgressEnd(ProgressEndFn fn) { progressEnd = fn; }
void CartImage::setProgressCurrent(ProgressCurrentFn fn) { progressCurrent = fn; }

CartImage::CartImage() { std::copy(kIdentity, kIdentity + 16, matrix_); }

CartImage::CartImage(const CartImage& other) : CartImage() { copyFrom(other); }

CartImage& CartImage::operator=(const CartImage& other)
{
    if (this != &other)
        copyFrom(other);
    return *this;
}

CartImage::~CartImage() = default;

bool CartImage::copyFrom(const CartImage& other)
{
    if (this == &other)
        return true;
    if (!allocate(other.imageWidth_, other.imageHeight_, other.startColumn_, other.startRow_,
                  other.cellsAcross_, other.cellsDown_, other.columnStep_, other.rowStep_, nullptr))
        return false;
    const int64_t cells = cellCount();
    if (cells > 0 && other.points_) {
        std::memcpy(points_.get(), other.points_.get(), std::size_t(cells) * 3 * sizeof(float));
        std::memcpy(grey_.get(), other.grey_.get(), std::size_t(cells));
    }
    changed_ = other.changed_;
    filled_ = other.filled_;
    lowLimit_ = other.lowLimit_;
    highLimit_ = other.highLimit_;
    temporary = other.temporary;
    fillCount = other.fillCount;
    contentChanged();
    std::copy(kIdentity, kIdentity + 16, matrix_);
    return true;
}

bool CartImage::allocate(int imageWidth, int imageHeight, int startColumn, int startRow,
                         int cellsAcross, int cellsDown, int columnStep, int rowStep,
                         ImageCore* image)
{
    clear();
    if (cellsAcross < 0 || cellsDown < 0)
        return false;
    const uint64_t cells = uint64_t(cellsAcross) * uint64_t(cellsDown);
    if (cells > 0) {
        if (cells > SIZE_MAX / (3 * sizeof(float)))
            return false;
        points_.reset(new (std::nothrow) float[3 * cells]());
        grey_.reset(new (std::nothrow) uint8_t[cells]());
        if (!points_ || !grey_) {
            clear();
            return false;
        }
    }
    imageWidth_ = imageWidth;
    imageHeight_ = imageHeight;
    startColumn_ = startColumn;
    startRow_ = startRow;
    cellsAcross_ = cellsAcross;
    cellsDown_ = cellsDown;
    columnStep_ = columnStep > 0 ? columnStep : 1;
    rowStep_ = rowStep > 0 ? rowStep : 1;
    image_ = image;
    changed_ = false;
    filled_ = false;
    lowLimit_ = 0;
    highLimit_ = 65553;
    contentChanged();
    return true;
}

void CartImage::clear()
{
    imageWidth_ = imageHeight_ = 0;
    startColumn_ = startRow_ = 0;
    cellsAcross_ = cellsDown_ = 0;
    columnStep_ = rowStep_ = 1;
    changed_ = false;
    image_ = nullptr;
    points_.reset();
    grey_.reset();
    freePickSet();
    contentChanged();
}

void CartImage::release()
{
    clear();
    auxiliary_.clear();
    auxiliary_.shrink_to_fit();
}

void CartImage::setMatrix(const double* matrix16)
{
    std::copy(matrix16 ? matrix16 : kIdentity, (matrix16 ? matrix16 : kIdentity) + 16, matrix_);
}

bool CartImage::pixelOfCell(int64_t cell, int& column, int& row) const
{
    if (cellsAcross_ <= 0 || cell < 0 || cell >= cellCount())
        return false;
    column = startColumn_ + int(cell % cellsAcross_) * columnStep_;
    row = startRow_ + int(cell / cellsAcross_) * rowStep_;
    return true;
}

template <typename PointOf, typename GreyOf>
void CartImage::fillCells(PointOf pointOf, GreyOf greyOf)
{
    if (!image_ || !points_)
        return;
    for (int i = 0; i < cellsAcross_; ++i) {
        const int column = startColumn_ + i * columnStep_;
        for (int j = 0; j < cellsDown_; ++j) {
            const int row = startRow_ + j * rowStep_;
            const int64_t cell = int64_t(j) * cellsAcross_ + i;
            float* p = &points_[3 * cell];
            p[0] = p[1] = p[2] = 0.0f;
            // A window reaching past the image keeps empty cells there.
            if (column < 0 || row < 0 || column >= imageWidth_ || row >= imageHeight_) {
                grey_[cell] = 0;
                continue;
            }
            pointOf(column, row, p);
            grey_[cell] = greyOf(image_->getIntensity(column, row));
        }
    }
    filled_ = true;
    ++fillCount;
    contentChanged();
}

void CartImage::fill(const uint8_t* palette, bool direct)
{
    ImageCore* image = image_;
    if (direct) {
        const int32_t low = lowLimit_, high = highLimit_;
        fillCells([image](int c, int r, float* p) { image->pixelPoint(c, r, p); },
                  [low, high](uint16_t v) -> uint8_t {
                      if (v < low)
                          return 0;
                      if (v > high)
                          return 255;
                      if (high <= low)
                          return 0;
                      return uint8_t(std::trunc(double(v - low) / double(high - low) * 255.0));
                  });
    } else {
        fillCells([image](int c, int r, float* p) { image->getPoint(c, r, p); },
                  [palette](uint16_t v) { return paletteGrey(palette, v); });
    }
}

void CartImage::fill(double limitA, double limitB, const uint8_t* palette, bool direct)
{
    ImageCore* image = image_;
    auto grey = [palette](uint16_t v) { return paletteGrey(palette, v); };
    if (direct) {
        fillCells([image](int c, int r, float* p) { image->pixelPoint(c, r, p); }, grey);
        return;
    }
    // The point between two limits is an operation of the whole-scan
    // interface; other images give their plain point.
    auto* scan = dynamic_cast<ImageInterface*>(image);
    fillCells(
        [image, scan, limitA, limitB](int c, int r, float* p) {
            if (scan)
                scan->getPointInRange(c, r, limitA, limitB, p);
            else
                image->getPoint(c, r, p);
        },
        grey);
}

void CartImage::setIntensityWindow(int32_t low, int32_t high, const uint8_t* palette)
{
    if (low == lowLimit_ && high == highLimit_)
        return;
    lowLimit_ = low;
    highLimit_ = high;
    if (filled_)
        refreshGrey(palette);
}

void CartImage::refreshGrey(const uint8_t* palette)
{
    if (!image_ || !grey_)
        return;
    for (int64_t cell = 0; cell < cellCount(); ++cell) {
        int column, row;
        pixelOfCell(cell, column, row);
        grey_[cell] = paletteGrey(palette, image_->getIntensity(column, row));
    }
    contentChanged();
}

int64_t CartImage::cellOfPixel(int64_t pixelIndex) const
{
    if (imageWidth_ <= 0 || pixelIndex < 0 || !points_)
        return -1;
    const int64_t column = pixelIndex % imageWidth_, row = pixelIndex / imageWidth_;
    if (column < startColumn_ || row < startRow_)
        return -1;
    const int64_t i = (column - startColumn_) / columnStep_;
    const int64_t j = (row - startRow_) / rowStep_;
    if (i >= cellsAcross_ || j >= cellsDown_)
        return -1;
    return j * cellsAcross_ + i;
}

FloatVector CartImage::getPointAt(int64_t pixelIndex) const
{
    const int64_t cell = cellOfPixel(pixelIndex);
    if (cell < 0)
        return {};
    const float* p = &points_[3 * cell];
    return {p[0], p[1], p[2]};
}

uint8_t CartImage::cellAt(int64_t pixelIndex) const
{
    const int64_t cell = cellOfPixel(pixelIndex);
    return cell < 0 ? 0 : grey_[cell];
}

bool CartImage::allocatePickSet()
{
    freePickSet();
    const int64_t words = (cellCount() + 31) / 32;
    if (words > 0) {
        pickSet_.reset(new (std::nothrow) uint32_t[std::size_t(words)]());
        if (!pickSet_)
            return false;
    }
    pickWords_ = words;
    pickedCount_ = 0;
    return true;
}

void CartImage::clearPickSet()
{
    if (pickSet_)
        std::fill(pickSet_.get(), pickSet_.get() + pickWords_, 0u);
    pickedCount_ = 0;
}

void CartImage::freePickSet()
{
    pickSet_.reset();
    pickWords_ = 0;
    pickedCount_ = 0;
}

void CartImage::setPicked(int64_t cell)
{
    if (!pickSet_ || cell < 0 || cell >= cellCount())
        return;
    pickSet_[cell / 32] |= 1u << (31 - cell % 32);
    ++pickedCount_;
}

bool CartImage::isPicked(int64_t cell) const
{
    if (!pickSet_ || cell < 0 || cell >= cellCount())
        return false;
    return (pickSet_[cell / 32] >> (31 - cell % 32)) & 1u;
}

void CartImage::currentCellPosition(int& column, int& row) const
{
    if (cellsAcross_ <= 0) {
        column = startColumn_;
        row = startRow_;
        return;
    }
    column = int(currentCell_ % cellsAcross_) * columnStep_ + startColumn_;
    row = int(currentCell_ / cellsAcross_) * rowStep_ + startRow_;
}

int CartImage::saveAscii(std::ostream& out, const double* matrix, bool withGrey) const
{
    const double* m = matrix ? matrix : matrix_;
    // The hooks as they are at the save's start, for the whole save.
    const ProgressStartFn start = progressStart;
    const ProgressStepFn step = progressStep;
    const ProgressEndFn end = progressEnd;
    const ProgressCurrentFn current = progressCurrent;
    if (start && start("Saving ASCII", cellsAcross_, 0) != 0 && step && current)
        step(current(), cellsAcross_, 0);
    char line[160];
    for (int i = 0; i < cellsAcross_ && image_ && points_; ++i) {
        if (step)
            step((current ? current() : i) + 1, cellsAcross_, 0);
        const int column = startColumn_ + i * columnStep_;
        for (int j = 0; j < cellsDown_; ++j) {
            const int row = startRow_ + j * rowStep_;
            if (!image_->isValid(row, column))
                continue;
            const float* p = &points_[3 * (int64_t(j) * cellsAcross_ + i)];
            const double point[4] = {p[0], p[1], p[2], 1.0};
            double q[4];
            mmul(4, 4, 1, m, point, q);
            int n = std::snprintf(line, sizeof line, "%.4f %.4f %.4f ", q[0], q[1], q[2]);
            if (n < 0 || n >= int(sizeof line))
                n = int(sizeof line) - 1;
            out.write(line, n);
            if (withGrey)
                out << unsigned(grey_[int64_t(j) * cellsAcross_ + i]);
            out << '\n';
        }
    }
    if (end)
        end();
    return out.good() ? 1 : 0;
}

CartImage::Overlap CartImage::intersectWindow(const Window& other, int columnStep, int rowStep) const
{
    const Window self{startColumn_, startColumn_ + cellsAcross_ * columnStep_ - 1, startRow_,
                      startRow_ + cellsDown_ * rowStep_ - 1};
    Overlap result;
    if (other.firstColumn > self.lastColumn || other.lastColumn < self.firstColumn ||
        other.firstRow > self.lastRow || other.lastRow < self.firstRow)
        return result;
    result.window = {std::max(self.firstColumn, other.firstColumn),
                     std::min(self.lastColumn, other.lastColumn),
                     std::max(self.firstRow, other.firstRow), std::min(self.lastRow, other.lastRow)};
    if (other.firstColumn < self.firstColumn && columnStep > 0)
        result.columnOffset = (self.firstColumn - other.firstColumn) / columnStep;
    if (other.firstRow < self.firstRow && rowStep > 0)
        result.rowOffset = (self.firstRow - other.firstRow) / rowStep;
    return result;
}

// The seams declared here, in the list the start-up checks.
namespace {
const SeamListing listedSeam1("CartImage::setProgressStart", [] { return progressStart.load() != nullptr; });
const SeamListing listedSeam2("CartImage::setProgressStep", [] { return progressStep.load() != nullptr; });
const SeamListing listedSeam3("CartImage::setProgressEnd", [] { return progressEnd.load() != nullptr; });
const SeamListing listedSeam4("CartImage::setProgressCurrent", [] { return progressCurrent.load() != nullptr; });
}  // namespace
