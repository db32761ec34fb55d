#pragma once

#include "core/Vector.h"

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <vector>

class ImageCore;

// A regular sub-sampled window of a scan image as 3D points with a grey
// value each: cell (i, j), i across and j down, has the index
// j x cellsAcross + i and shows the image pixel at column
// startColumn + i x columnStep, row startRow + j x rowStep. Only reads the
// image: its point, intensity and validity per pixel. Views draw the grid,
// pick its cells by GL names and save it as ASCII points.
class CartImage {
public:
    // Saving reports through these when the program installs them.
    using ProgressStartFn = int (*)(const char* text, int maximum, int flag);
    using ProgressStepFn = void (*)(int value, int maximum, int flag);
    using ProgressEndFn = void (*)();
    using ProgressCurrentFn = int (*)();

    // A window given by its first and last column and row, inclusive.
    struct Window {
        int firstColumn = 0, lastColumn = 0, firstRow = 0, lastRow = 0;
    };
    struct Overlap {
        Window window;
        int columnOffset = 0;  // in cells of the other window
        int rowOffset = 0;
    };

    CartImage();
    // Copies the window, points, grey values and the changed and filled
    // flags; no pick set, no image, the identity matrix.
    CartImage(const CartImage& other);
    CartImage& operator=(const CartImage& other);
    ~CartImage();
    bool copyFrom(const CartImage& other);

    // Clears, then allocates zero points and grey values for
    // cellsAcross x cellsDown cells over the window; the limits become 0 and
    // 65553. False (grid cleared) for a negative size or when memory runs
    // out; a 0 x 0 window succeeds with nothing allocated.
    bool allocate(int imageWidth, int imageHeight, int startColumn, int startRow, int cellsAcross,
                  int cellsDown, int columnStep, int rowStep, ImageCore* image);
    // Stores changed limits and, when the grid was filled, recomputes the
    // grey values from the palette.
    void setIntensityWindow(int32_t low, int32_t high, const uint8_t* palette);
    // Every cell's point and grey value, column by column. Direct: the
    // image's point of the pixel and the grey of the intensity window;
    // otherwise the image's other point form and palette[intensity / 64]
    // (1024 entries).
    void fill(const uint8_t* palette, bool direct);
    // As above, but not direct takes the point between the limits a and b,
    // and direct takes its grey from the palette too.
    void fill(double limitA, double limitB, const uint8_t* palette, bool direct);
    // grey = palette[intensity / 64] for every cell.
    void refreshGrey(const uint8_t* palette);

    // The point and grey value of the cell that shows an image pixel (index
    // row x imageWidth + column); zero for a pixel outside the window.
    FloatVector getPointAt(int64_t pixelIndex) const;
    uint8_t cellAt(int64_t pixelIndex) const;
    // -1 for a pixel outside the window.
    int64_t cellOfPixel(int64_t pixelIndex) const;

    void clear();
    // clear, and the auxiliary index list freed too.
    void release();
    bool isEmpty() const { return !points_; }
    void setMatrix(const double* matrix16);
    const double* matrix() const { return matrix_; }
    ImageCore* setOwner(ImageCore* owner)
    {
        image_ = owner;
        return image_;
    }
    ImageCore* owner() const { return image_; }

    // Pick set: one bit per cell, bit 31 - (cell % 32) of word cell / 32.
    bool allocatePickSet();
    void clearPickSet();
    void freePickSet();
    // Counts every call, also for a cell already picked; a cell outside the
    // grid is ignored.
    void setPicked(int64_t cell);
    bool isPicked(int64_t cell) const;
    int pickedCount() const { return pickedCount_; }
    void setCurrentCell(int64_t cell) { currentCell_ = cell; }
    // Image column and row of the current cell.
    void currentCellPosition(int& column, int& row) const;

    // GL points of the valid pixels in grey (g, g, g), g = grey / 256, or
    // (g, g, 0) in colour mode 1.
    void draw(int colourMode) const;
    // The same with each cell index as its GL name, for selection; the pick
    // set is cleared first. The second form visits every sub-th cell.
    void draw(int column, int pick);
    void draw(int column, int pick, int sub);

    // One line "x y z [grey]" (4 decimals, each followed by a blank) per
    // valid pixel, column of cells after column, each point turned by the
    // row-major matrix (the held one when null). 1 when the stream took it.
    int saveAscii(std::ostream& out, const double* matrix, bool withGrey) const;

    Overlap intersectWindow(const Window& other, int columnStep, int rowStep) const;

    static void setProgressStart(ProgressStartFn fn);
    static void setProgressStep(ProgressStepFn fn);
    static void setProgressEnd(ProgressEndFn fn);
    static void setProgressCurrent(ProgressCurrentFn fn);

    int imageWidth() const { return imageWidth_; }
    int imageHeight() const { return imageHeight_; }
    int startColumn() const { return startColumn_; }
    int startRow() const { return startRow_; }
    int cellsAcross() const { return cellsAcross_; }
    int cellsDown() const { return cellsDown_; }
    int columnStep() const { return columnStep_; }
    int rowStep() const { return rowStep_; }
    int64_t cellCount() const { return int64_t(cellsAcross_) * int64_t(cellsDown_); }
    int32_t lowLimit() const { return lowLimit_; }
    int32_t highLimit() const { return highLimit_; }
    bool isFilled() const { return filled_; }
    bool isChanged() const { return changed_; }
    void setChanged(bool changed) { changed_ = changed; }
    const float* cellPoint(int64_t cell) const { return &points_[3 * cell]; }
    uint8_t cellGrey(int64_t cell) const { return grey_[cell]; }
    std::vector<int32_t>& auxiliaryList() { return auxiliary_; }

    // Kept by the scan image for its own drawing: the grid of a box that
    // exists only for an operation is not drawn; fills counts the fills.
    bool temporary = false;
    int fillCount = 0;

private:
    // Made and freed by the drawing (scan/drawing/), which leaves its own
    // free function with what it keeps: this library needs no GL.
    struct DrawBuffers;
    struct DrawBuffersDeleter {
        void (*free)(DrawBuffers*);  // null until the drawing keeps something
        void operator()(DrawBuffers* buffers) const { free(buffers); }
    };
    static void freeDrawBuffers(DrawBuffers* buffers);
    // The valid cells as x, y, z, r, g, b each, in the drawing's order.
    void gatherValidCells(int colourMode, std::vector<float>& out) const;
    // Bumps the version of the points and grey values that drawing keeps.
    void contentChanged() { ++contentVersion_; }
    bool pixelOfCell(int64_t cell, int& column, int& row) const;
    template <typename PointOf, typename GreyOf>
    void fillCells(PointOf pointOf, GreyOf greyOf);

    int imageWidth_ = 0;
    int imageHeight_ = 0;
    int startColumn_ = 0;
    int startRow_ = 0;
    int cellsAcross_ = 0;
    int cellsDown_ = 0;
    int columnStep_ = 1;
    int rowStep_ = 1;
    bool changed_ = false;
    int64_t currentCell_ = 0;
    std::unique_ptr<uint8_t[]> grey_;
    int32_t lowLimit_ = 0;
    int32_t highLimit_ = 0;
    std::unique_ptr<float[]> points_;
    ImageCore* image_ = nullptr;
    std::vector<int32_t> auxiliary_;
    std::unique_ptr<uint32_t[]> pickSet_;
    int64_t pickWords_ = 0;
    int pickedCount_ = 0;
    double matrix_[16];
    bool filled_ = false;
    uint64_t contentVersion_ = 0;
    // The valid cells as uploaded for drawing, one buffer a GL context
    // group; not copied with the grid.
    mutable std::unique_ptr<DrawBuffers, DrawBuffersDeleter> drawBuffers_;
};
